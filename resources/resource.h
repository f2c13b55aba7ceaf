// Resource ids: menus IDM_, dialogs IDD_, controls IDC_, strings IDS_.
#pragma once

// Gathers the program's resource ids: the general ones stand here and the includes at the end
// bring in those of each area, so one include gives them all. String ids share a single table, so
// a new IDS_ number must be unused in each of those headers too.
#define IDI_WINMOLV             1

// Shares the number 1 with the icon above without a clash, because Windows keeps icons and strings
// apart by resource type.
#define IDS_OUT_OF_MEMORY       1

// Configuration file, message boxes, progress, user-interface fonts
#define IDS_CANNOT_WRITE_PROFILE    33
#define IDS_CANNOT_ALLOCATE_TRACK   67
#define IDS_MUSICFONT_NO_TRUETYPE   1028
#define IDS_MUSICFONT_NOT_CREATED   1029
#define IDS_MUSICFONT_NOT_ADDED     1030
#define IDS_FONT_SANS               1289
#define IDS_FONT_SERIF              1290
#define IDS_ERROR_CAPTION           1297
#define IDS_PCT_DONE                1298
#define IDS_MB_OK                   1341
#define IDS_MB_CANCEL               1342
#define IDS_MB_IGNORE               1343
#define IDS_MB_RETRY                1344
#define IDS_MB_ABORT                1345
#define IDS_MB_HELP                 1346
#define IDS_MB_YES                  1347
#define IDS_MB_NO                   1348
#define IDS_MB_DEFAULT_CAPTION      1349
#define IDS_MB_FONT                 1350
#define IDS_FIRST_RUN_SEARCH        1510
#define IDS_FIRST_RUN_CONFIRM       1511
#define IDS_FIRST_RUN_NONE          1512
#define IDS_UNEXPECTED_SITUATION    1900
#define IDS_TINY_FONT               1901

#define IDD_INIUPGRADE              "INIUPGRADE"
#define IDD_PCTDONE                 "PctDone"
#define IDD_ONGOINGPROCESS          "OngoingProcess"

#define IDC_INIUPGRADE_LIST         1060
#define IDC_PCTDONE_BAR             1308
// The snap dialog's combo box also has 5776. That works because a control id is looked up within
// one dialog window.
#define IDC_ONGOING_STATUS          5776
#define IDC_MSGBOX_ICON             2704
#define IDC_MSGBOX_HELP             300

// Each area keeps its ids in a header of its own.
#include "res_frame.h"
#include "res_values.h"
#include "res_engine.h"
#include "res_startup.h"
#include "res_views.h"
#include "res_commands.h"
#include "res_undo.h"
#include "res_songfile.h"
#include "res_filter.h"
#include "res_clipboard.h"
#include "res_shaping.h"
#include "res_groove.h"
#include "res_about.h"
#include "res_print.h"
#include "res_controlbar.h"
