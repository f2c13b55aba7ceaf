// Ids of command dispatcher, enabling and menu upkeep.
#pragma once

// Help lines of the menu-bar popups (a command's own help line has its command id)
#define IDS_HELP_FILEMENU           100
#define IDS_HELP_EDITMENU           500
#define IDS_HELP_VIEWMENU           550
#define IDS_HELP_INSERTMENU         600
#define IDS_HELP_REALTIMEMENU       200
#define IDS_HELP_GOTOMENU           400
#define IDS_HELP_TRACKMENU          650
#define IDS_HELP_SETTINGSMENU       800
#define IDS_HELP_WINDOWMENU         700
#define IDS_HELP_HELPMENU           850

#define IDS_SEND_ITEM               1094    // "Sen&d..."
#define IDS_SEND_CHANGED            1095
#define IDS_NO_MAPI                 1096
#define IDS_NO_README               1097
#define IDS_README_ERROR            1098
#define IDS_GOTO_TIME_PROMPT        1099
#define IDS_GOTO_TITLE              1102
#define IDS_TIP_TIMESELECT          1940
#define IDS_FILTER_SELECTED_NONE    1941

#define IDD_SELECT_BY_TIME          "SELECT_BY_TIME"
#define IDC_SBT_FROM                32533   // the framework's From and Thru fields
#define IDC_SBT_THRU                32534
#define IDC_SBT_HELP                32536
