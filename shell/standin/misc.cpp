// Stand-ins until 3-D controls, printing and
// the start-up class table exist.
#include "shell/hooks.h"
#include "shell/dialogs/controls.h"

HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    return (HBRUSH)DefWindowProc(hwnd, WM_CTLCOLORMSGBOX + nType, (WPARAM)hdc, (LPARAM)hwndCtl);
}

void PrintOnWinIniChange(UINT, WPARAM, LPARAM) {}

BOOL EnsureSemiStaticClass(HINSTANCE hInst)
{
    WNDCLASS wc;
    return GetClassInfo(hInst, "SemiStatic", &wc) || RegisterSemiStaticClass(hInst);
}
