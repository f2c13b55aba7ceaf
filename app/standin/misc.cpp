// Stand-ins until 3-D controls and
// the start-up class table exist.
#include "app/hooks.h"
#include "shell/dialogs/controls.h"

HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    return (HBRUSH)DefWindowProc(hwnd, WM_CTLCOLORMSGBOX + nType, (WPARAM)hdc, (LPARAM)hwndCtl);
}

BOOL EnsureSemiStaticClass(HINSTANCE hInst)
{
    WNDCLASS wc;
    return GetClassInfo(hInst, "SemiStatic", &wc) || RegisterSemiStaticClass(hInst);
}
