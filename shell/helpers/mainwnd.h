// The program's main windows as the window kit sees them: the frame, its MDI
// client, the status line and the control bar. The frame sets them as it
// makes them; they are 0 before that, and in a test without a frame.
#pragma once
#include <windows.h>

extern HWND g_hwndFrame;
extern HWND g_hwndMDIClient;        // child 3244 of the frame
extern HWND g_hwndMsgLine;          // the status line, a SemiStatic child with no id
extern HWND g_hwndControlBar;       // 0 before the bar exists
extern HBRUSH g_hbrFace;            // solid brush of COLOR_BTNFACE
extern UINT g_uCommDlgHelpMsg;      // "commdlg_help"
