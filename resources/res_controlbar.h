// The control bar: its strings and button pictures.
#pragma once

#define IDS_TEMPORATIO_TITLE        53
#define IDS_TEMPORATIO_PROMPT       54
#define IDS_SMPTE_24                1279
#define IDS_SMPTE_25                1280
#define IDS_SMPTE_30D               1281
#define IDS_SMPTE_30N               1282
#define IDS_CBAR_FROM               1283
#define IDS_CBAR_THRU               1284

// help context of the tempo ratio prompt
#define IDH_TEMPORATIO              556
