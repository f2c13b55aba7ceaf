// Ids of the Track view: its frame, track sheet and track dialogs.
#pragma once

#define IDS_DRAG_MOVE               1031    // "Drag Move"
#define IDS_DRAG_COPY               1032    // "Drag Copy"
#define IDS_INSERT_TRACK            1033    // "Insert Track"
#define IDS_DELETE_TRACK            1034    // "Delete Track"
#define IDS_TRACKPARAMS_TITLE       1239    // "Track %d - "
#define IDS_TVCOL_NUMBER            1240
#define IDS_TVCOL_NAME              1241
#define IDS_TVCOL_STATUS            1242
#define IDS_TVCOL_KEY               1244
#define IDS_TVCOL_VEL               1245
#define IDS_TVCOL_TIME              1246
#define IDS_TVCOL_PORT              1247
#define IDS_TVCOL_CHAN              1248
#define IDS_TVCOL_BANK              1249
#define IDS_TVCOL_PATCH             1250
#define IDS_TVCOL_VOL               1251
#define IDS_TVCOL_PAN               1252
#define IDS_TRACKVIEW_CAPTION       1254    // "Track"
#define IDS_TV_ARCHIVED             1263    // "a"
#define IDS_TV_MUTED                1264    // "m"
#define IDS_TV_NOTAPPLICABLE        1316    // "n/a"
#define IDS_TVCOL_SOURCE            1389
#define IDS_TV_AUDIOPREFIX          1488    // "<Audio> "
#define IDS_TV_MIDIPREFIX           1489    // "<MIDI> "
#define IDS_TIP_TRACKSELECT         1970
#define IDS_INSERT_TRACK_FULL       1971
#define IDS_RENUMBER_BLOCKED        1972    // the undo or redo of Insert/Delete Track

#define IDD_TRACKPARAMS             "TrackParams"
#define IDD_TRACK_VIEW_OPTIONS      "TRACK_VIEW_OPTIONS"
#define IDR_TRACKRBUTTON            "TrackRButton"
#define IDR_MEASURERBUTTON          "MeasureRButton"

// Track Properties
#define IDC_TP_TITLE                1045
#define IDC_TP_PORT                 4116
#define IDC_TP_CHANNEL              4117
#define IDC_TP_BANK                 106
#define IDC_TP_PATCH                703
#define IDC_TP_KEYPLUS              4118
#define IDC_TP_VELPLUS              4119
#define IDC_TP_PAN                  110
#define IDC_TP_VOLUME               112
#define IDC_TP_SOURCE               157
#define IDC_TP_ASSIGN               711
#define HELP_TRACKPARAMS            1010

// View Options
#define IDC_TVO_RULES               127
#define IDC_TVO_NAMES               128
#define IDC_TVO_CONTENTS            129
#define IDC_TVO_SNAP                1000

// menu items of the right-button menus and the view's own commands
#define IDM_TV_TRACKPROPS           671
#define IDM_TV_INSERTTRACK          870
#define IDM_TV_DELETETRACK          871
#define IDM_TV_SPLIT                872
#define IDM_TV_COMBINE              873
#define IDM_TV_OPTIONS              874
#define IDM_TV_CLIPNAME             875
#define HELP_TRACKVIEW              551
