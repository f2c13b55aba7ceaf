// The About box and the start-up splash.
#pragma once

// Names the About box's template, pictures, controls and strings. Control ids need to be unique
// only within their dialog; string ids share one table with the whole program.
#define IDD_ABOUTBOX                "ABOUTBOX"
#define IDB_ABOUT_LOGO              "MOLVLOGO"
#define IDI_ABOUT_ICON1             "Molveran"
#define IDI_ABOUT_ICON2             "Molvera2"

#define IDC_ABOUT_ICON              32521
#define IDC_ABOUT_NAME              724
#define IDC_ABOUT_COPYRIGHT         725
#define IDC_ABOUT_LOGOFRAME         5776

#define IDS_ABOUT_NAME              1950
#define IDS_ABOUT_VERSION           1951
#define IDS_ABOUT_COPYRIGHT         1952
#define IDS_ABOUT_CREDITS           1953
