/*
 * Storage only: these globals start at zero and are assigned elsewhere.
 */
#include "shell/helpers/mainwnd.h"

HWND g_hwndFrame;
HWND g_hwndMDIClient;
HWND g_hwndMsgLine;
HWND g_hwndControlBar;
HBRUSH g_hbrFace;
UINT g_uCommDlgHelpMsg;
