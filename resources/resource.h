// Resource ids: menus IDM_, dialogs IDD_, controls IDC_, strings IDS_.
#pragma once

#define IDI_WINMOLV             1

#define IDM_FRAME_MENU          100
#define IDM_FILE_EXIT           57665

#define IDS_APP_TITLE           1000
#define IDS_OUT_OF_MEMORY       1
