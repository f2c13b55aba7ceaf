// The About box and the start-up splash: one template, one procedure.
#include "app/frame/about.h"
#include <windowsx.h>
#include "orvutil.h"
#include "resource.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "shell/helpers/helpers.h"

HWND g_hwndAbout;
BOOL g_bAboutIsSplash;
BOOL g_bAboutClickParity = TRUE;
BOOL g_bAboutIconPhase = TRUE;

static const UINT_PTR ID_ICON_TIMER = 2;
static const UINT s_nIconTickMs = 500;

// The splash is the window in g_hwndAbout; while CreateDialog is still
// making it that handle is not known yet, but g_bAboutIsSplash is set.
static BOOL IsSplash(HWND hDlg)
{
    return hDlg == g_hwndAbout || (g_bAboutIsSplash && !g_hwndAbout);
}

// Shared icons: the module owns them, so the one replaced needs no freeing.
static void SetAboutIcon(HWND hDlg, LPCSTR pszIcon)
{
    HICON hIcon = LoadIcon(GetModuleHandle(NULL), pszIcon);
    if (hIcon)
        SendDlgItemMessage(hDlg, IDC_ABOUT_ICON, STM_SETICON, (WPARAM)hIcon, 0);
}

static void SetControlFont(HWND hDlg, int id, HFONT hFont)
{
    if (hFont)
        SendDlgItemMessage(hDlg, id, WM_SETFONT, (WPARAM)hFont, FALSE);
}

static BOOL AboutOnInitDialog(HWND hDlg)
{
    CENTERWINDOW(hDlg, FALSE);
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szName[128], szVersion[32], szText[200];
    LoadString(hInst, IDS_ABOUT_NAME, szName, sizeof szName);
    LoadString(hInst, IDS_ABOUT_VERSION, szVersion, sizeof szVersion);
    wsprintf(szText, "%s %s", szName, szVersion);
    SetDlgItemText(hDlg, IDC_ABOUT_NAME, szText);
    LoadString(hInst, IDS_ABOUT_COPYRIGHT, szText, sizeof szText);
    SetDlgItemText(hDlg, IDC_ABOUT_COPYRIGHT, szText);
    SetControlFont(hDlg, IDC_ABOUT_COPYRIGHT, g_hfontNormal);
    SetControlFont(hDlg, IDOK, g_hfontNormal);
    if (IsSplash(hDlg))
        ShowWindow(GetDlgItem(hDlg, IDOK), SW_HIDE);
    return TRUE;
}

// the logo, unscaled, in the middle of its frame
static void AboutOnPaint(HWND hDlg)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hDlg, &ps);
    HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), IDB_ABOUT_LOGO);
    HDC hdcMem = hbm ? CreateCompatibleDC(hdc) : NULL;
    if (hdcMem) {
        BITMAP bm;
        GetObject(hbm, sizeof bm, &bm);
        RECT rc = WindowRectOf(GetDlgItem(hDlg, IDC_ABOUT_LOGOFRAME));
        MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
        HGDIOBJ hbmOld = SelectObject(hdcMem, hbm);
        BitBlt(hdc, rc.left + (rc.right - rc.left - bm.bmWidth) / 2,
               rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2,
               bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
        SelectObject(hdcMem, hbmOld);
        DeleteDC(hdcMem);
    }
    if (hbm)
        DeleteObject(hbm);
    EndPaint(hDlg, &ps);
}

static BOOL AboutOnCommand(HWND hDlg, int id)
{
    if (id != IDOK && id != IDCANCEL)
        return FALSE;
    KillTimer(hDlg, ID_ICON_TIMER);
    EndDialog(hDlg, 1);
    return TRUE;
}

// Only every second press is looked at, wherever it lands, and the count
// goes on from one opening to the next.
static void AboutOnLButtonDown(HWND hDlg, int x, int y)
{
    if (IsSplash(hDlg))
        return;
    if (g_bAboutClickParity) {
        POINT pt = { x, y };
        ClientToScreen(hDlg, &pt);
        if (PointInRect(WindowRectOf(GetDlgItem(hDlg, IDC_ABOUT_ICON)), pt)) {
            SetAboutIcon(hDlg, IDI_ABOUT_ICON1);
            UpdateWindow(hDlg);
            RunCredits(g_creditsEnd);
            SetTimer(hDlg, ID_ICON_TIMER, s_nIconTickMs, NULL);
        }
    }
    g_bAboutClickParity = !g_bAboutClickParity;
}

static void AboutOnTimer(HWND hDlg, UINT_PTR id)
{
    if (id != ID_ICON_TIMER)
        return;
    g_bAboutIconPhase = !g_bAboutIconPhase;
    SetAboutIcon(hDlg, g_bAboutIconPhase ? IDI_ABOUT_ICON1 : IDI_ABOUT_ICON2);
}

static void AboutOnDestroy(HWND hDlg)
{
    if (!IsSplash(hDlg)) {
        KillTimer(hDlg, ID_ICON_TIMER);
    } else if (hDlg == g_hwndAbout) {
        // destroyed by someone else: no handle of a dead window is kept
        g_hwndAbout = NULL;
        g_bAboutIsSplash = FALSE;
    }
}

INT_PTR CALLBACK AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return AboutOnInitDialog(hDlg);
    case WM_PAINT:      AboutOnPaint(hDlg); return TRUE;
    case WM_COMMAND:    return AboutOnCommand(hDlg, LOWORD(wParam));
    case WM_LBUTTONDOWN: AboutOnLButtonDown(hDlg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return TRUE;
    case WM_TIMER:      AboutOnTimer(hDlg, wParam); return TRUE;
    case WM_DESTROY:    AboutOnDestroy(hDlg); return TRUE;
    }
    return FALSE;
}

static void SetSplashTopmost(BOOL bTopmost)
{
    SetWindowPos(g_hwndAbout, bTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

static void DispatchSplashMessages()
{
    MSG msg;
    while (PeekMessage(&msg, g_hwndAbout, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

void ShowAboutBox(int nMode)
{
    BOOL bExists = g_hwndAbout && IsWindow(g_hwndAbout);
    switch (nMode) {
    case 0:
        if (bExists)
            return;     // one splash at a time
        g_bAboutIsSplash = TRUE;
        g_hwndAbout = CreateDialog(GetModuleHandle(NULL), IDD_ABOUTBOX, NULL, AboutDlgProc);
        if (!g_hwndAbout) {
            g_bAboutIsSplash = FALSE;
            return;
        }
        SetWindowPos(g_hwndAbout, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // Start-up dispatches no messages for a while: the splash paints now and
        // takes what is waiting for it (some displays show a window only then).
        UpdateWindow(g_hwndAbout);
        DispatchSplashMessages();
        break;
    case 1:
    case 2:
        if (bExists)
            SetSplashTopmost(nMode == 2);
        break;
    case 3:
        if (bExists)
            DestroyWindow(g_hwndAbout);
        g_hwndAbout = NULL;
        if (g_hwndFrame && IsWindow(g_hwndFrame))
            SetFocus(g_hwndFrame);
        g_bAboutIsSplash = FALSE;
        break;
    }
}
