// The Audio view's event editing: the right-button menu and the properties dialog.
#pragma once

#define IDR_AV_RBUTTON          "AUDIORBUTTON"
#define IDD_AV_EVENTPROPS       "AudEvtParams"
#define IDC_AEP_TIME            117
#define IDC_AEP_SAMPLE          118
#define IDC_AEP_VELOCITY        119
#define IDC_AEP_NAME            120
#define IDC_AEP_DURATION        163
#define IDS_AV_DRAWVOLUME       1460
