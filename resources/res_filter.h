// Ids of the event filter and its dialog.
#pragma once

#define IDD_EVTFILT                 "EvtFilt"
#define IDS_FILTER_SELECTSOME       1450
#define IDS_FILTER_SEARCH           1451
#define IDS_FILTER_REPLACE          1452
#define IDS_FILTER_CAPTION          1453
// the check box of include word n is 4200 + n; range n has its Min at 4220 + n,
// its Max at 4240 + n and its "exc" box at 4260 + n
#define IDC_EF_KIND                 4200
#define IDC_EF_MIN                  4220
#define IDC_EF_MAX                  4240
#define IDC_EF_EXC                  4260
#define IDC_EF_ALL                  4280
#define IDC_EF_NONE                 4281
