// Ids of the groove library and the Groove Quantize and Define Groove dialogs.
#pragma once

// Binds the groove dialogs' code to their resources: templates by quoted name, controls, strings
// and the help topic by number. These are separate number spaces, so IDC_GROOVE_SOURCE and
// HELPCTX_GROOVE can both be 1021.
#define IDD_GROOVEQUANTIZE          "GrooveQuantize"
#define IDD_GROOVEDEFINE            "GrooveDefine"
#define IDC_GROOVE_RESOLUTION       153
#define IDC_GROOVE_FILE             154
#define IDC_GROOVE_OUTSIDE          155
#define IDC_GROOVE_PATTERN          156
#define IDC_GROOVE_SENSITIVITY      120
#define IDC_GROOVE_TIME             117
#define IDC_GROOVE_DURATION         118
#define IDC_GROOVE_VELOCITY         119
// The three bars keep the order of the number fields 117 to 119, each 894 higher: 117 + 894 = 1011
// for time.
#define IDC_GROOVE_TIMEBAR          1011
#define IDC_GROOVE_DURATIONBAR      1012
#define IDC_GROOVE_VELOCITYBAR      1013
#define IDC_GROOVE_DEFINE           1014
#define IDC_GROOVE_FORMAT           127
#define IDC_GROOVE_DELETE           1020
#define IDC_GROOVE_SOURCE           1021
#define IDC_GROOVE_SIZE             1022
#define IDC_GROOVE_LENGTH           1023
#define IDC_GROOVE_PPQ              1024
#define IDC_GROOVE_DIRECTORY        1025
#define HELPCTX_GROOVE              1021

#define IDS_GROOVE_TOO_LARGE        84
#define IDS_GROOVE_LOSES_DETAIL     85
#define IDS_GROOVE_REPLACE          86
#define IDS_GROOVE_DELETE           87
#define IDS_GROOVE_CLIPBOARD        88
// A mode from 0 to 3 is added to 89. A fifth mode would land on 93, which is IDS_GROOVE_NEWER.
#define IDS_GROOVE_OUTSIDE_FIRST    89      // 89..92: the outside-window modes
#define IDS_GROOVE_NEWER            93
#define IDS_GROOVE_UPGRADE          94
#define IDS_GROOVE_CANNOT_MODIFY    95
#define IDS_GROOVE_NOT_FOUND        2360
#define IDS_GROOVE_NO_POINTS        2361
#define IDS_GROOVE_NO_CLIP          2362
