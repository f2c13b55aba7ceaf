// The Audio view's resource ids.
#pragma once

// Ids of the Audio view's texts and its snap dialog; the string numbers are scattered among other
// audio strings.
#define IDS_AV_SAMPLES          81
#define IDS_AV_SNAP             1356
#define IDS_AV_MBT              1491
#define IDS_AV_NOWAVE           1492
#define IDS_AV_SNAPEVENTS       1517
#define IDS_AV_SNAPSAMPLES      1518
#define IDC_AV_SNAPCOMBO        5776
#define IDD_AV_SNAPTO           "AudioSnapTo"
