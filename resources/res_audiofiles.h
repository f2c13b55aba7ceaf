// Ids of the wave file commands: Insert Wave File and its preview, Export Audio
// to Wave, Compact Audio Data and Clean Audio Disk.
#pragma once

#define IDS_WAVE_CANNOTPLAY         1103
#define IDS_WAVE_FILTER             1470
#define IDS_WAVE_DEFEXT             1471
#define IDS_WAVE_PLAY               1407
#define IDS_WAVE_STOP               1464
#define IDS_WAVE_SPLIT              1467
#define IDS_WAVE_IMPORTFAILED       1525
#define IDS_WAVE_NOTWAVE            1104

// the controls the preview hook adds to the open-file dialog
#define IDC_WAVE_PLAY               1280
#define IDC_WAVE_SPLIT              1281

#define IDS_WAVE_WRITEFAILED        1524
// 1531 is the Step Record box's Close
#define IDS_WAVE_NOAUDIOSELECTED    1533
#define IDS_SCANNING_TRACKS         1466
#define IDS_COMPACT_WARNING         1465
#define IDH_COMPACT_AUDIO           1014

// Clean Audio Disk
#define IDD_CLEANAUDIODISK          "CleanAudioDisk"
#define IDC_CLEAN_LIST              1002
#define IDC_CLEAN_FIND              1003
#define IDC_CLEAN_PLAY              1004
#define IDC_CLEAN_STATUS            1005
#define IDC_CLEAN_DELETE            1006
#define IDC_CLEAN_DELETEALL         1007
#define IDC_CLEAN_HELP              1055
#define IDC_CLEAN_WARNING           163
#define IDC_CLEAN_EXPLAIN           164
#define IDC_CLEAN_NOTE              167
#define IDS_CLEAN_UNREADABLE        1500
#define IDS_CLEAN_DELETEALL         1501
#define IDS_CLEAN_FOUND             1529

// the Audio Meters view
#define IDS_METERS_TEST             1482
#define IDS_METERS_DISKSPACE        1483
#define IDC_METERS_TEST             127
#define IDC_METERS_DISKBAR          128
#define IDC_METERS_DISKTEXT         129
#define IDC_METERS_BAR0             163
