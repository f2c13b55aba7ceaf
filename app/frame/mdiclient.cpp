// The MDI client, subclassed to paint the tiled wallpaper behind the views
// and to keep the control bar over the frame when a view is activated.
#include "resource.h"
#include "app/frame/frame.h"
#include "app/frame/wallpaper.h"

static WNDPROC s_pfnClientProc;

static void ClientOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // the whole client, whatever the update region: the tiles stay aligned
    PaintTiledBitmap(hdc, rc.right, rc.bottom, &g_wallpaper);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ClientWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND: return 0;
    case WM_SIZE:
        // the wallpaper repaints whole; the client still resizes a maximised
        // view and sets its scroll bars
        InvalidateRect(hwnd, NULL, FALSE);
        break;
    case WM_PAINT: ClientOnPaint(hwnd); return 0;
    case WM_SETFOCUS: case WM_MDIACTIVATE:
        // a view activated, by a click or by the program: the frame's screen
        // window has come up over the control bar's
        RestackControlBarSoon();
        break;
    }
    return CallWindowProc(s_pfnClientProc, hwnd, msg, wParam, lParam);
}

BOOL CreateMdiClient(HWND hwndFrame, int x, int y, int cx, int cy)
{
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = GetSubMenu(GetMenu(hwndFrame), MENUPOS_WINDOW);
    ccs.idFirstChild = IDM_WINDOW_FIRSTCHILD;
    g_hwndMDIClient = CreateWindow("MDICLIENT", NULL, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER,
                                   x, y, cx, cy, hwndFrame, (HMENU)IDC_MDICLIENT,
                                   GetModuleHandle(NULL), &ccs);
    if (!g_hwndMDIClient)
        return FALSE;
    s_pfnClientProc = (WNDPROC)SetWindowLongPtr(g_hwndMDIClient, GWLP_WNDPROC, (LONG_PTR)ClientWndProc);
    return s_pfnClientProc != NULL;
}
