// Stand-ins until the control bar exists: floating and empty.
#include "shell/hooks.h"

HWND g_hwndControlBar;

int GetControlBarState(int* pcx, int* pcy)
{
    *pcx = *pcy = 0;
    return 0;
}

BOOL CreateControlBar(HWND) { return TRUE; }
