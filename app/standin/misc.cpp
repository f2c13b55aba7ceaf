// Stand-in until 3-D controls exist.
#include "app/hooks.h"

HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    return (HBRUSH)DefWindowProc(hwnd, WM_CTLCOLORMSGBOX + nType, (WPARAM)hdc, (LPARAM)hwndCtl);
}
