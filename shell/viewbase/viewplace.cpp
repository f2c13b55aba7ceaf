// Where views open: placements in [Window Placements], the single-instance
// views reopened from [Open Views], the frame's own placement at exit and the
// Remember Layout switch.
#include "shell/viewbase/view.h"
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/lockptr.h"
#include "shell/helpers/settings.h"
#include "shell/helpers/services.h"

HWND g_hwndRestoreActive;
int g_nRestoreShow;

static const char s_szPlacements[] = "Window Placements";
static const char s_szMainWindow[] = "Main Window";
const char g_szOpenViewsSection[] = "Open Views";

// the least usable frame and view
enum { FRAME_MIN_CX = 240, FRAME_MIN_CY = 160, VIEW_MIN_CX = 64, VIEW_MIN_CY = 24 };

// ---- the placement record

// The frame's place is on the screen; a view's in the MDI client, taken at
// least as large as the screen, so that a frame not yet maximised or shrunk
// to an icon does not throw its views' places away.
static PlacementArea PlacementAreaOf(LPCSTR pszName)
{
    int cxScreen = GetSystemMetrics(SM_CXVIRTUALSCREEN), cyScreen = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (cxScreen <= 0 || cyScreen <= 0) {
        cxScreen = GetSystemMetrics(SM_CXSCREEN);
        cyScreen = GetSystemMetrics(SM_CYSCREEN);
    }
    if (!lstrcmpi(pszName, s_szMainWindow)) {
        int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        return { x, y, x + cxScreen, y + cyScreen, FRAME_MIN_CX, FRAME_MIN_CY };
    }
    RECT rc = { 0, 0, 0, 0 };
    if (g_hwndMDIClient)
        GetClientRect(g_hwndMDIClient, &rc);
    return { 0, 0, rc.right > cxScreen ? (int)rc.right : cxScreen,
             rc.bottom > cyScreen ? (int)rc.bottom : cyScreen, VIEW_MIN_CX, VIEW_MIN_CY };
}

void ReadWindowPlacement(LPCSTR pszName, int* pnShow, int* px, int* py, int* pcx, int* pcy)
{
    char szValue[81] = "";
    GetIniString(s_szPlacements, pszName, "", szValue, sizeof szValue, NULL);
    // read over the caller's values; a place off the screen or too small for
    // use leaves them all, as if nothing were stored
    int* apnOut[5] = { pnShow, px, py, pcx, pcy };
    int an[5], *apn[5];
    for (int i = 0; i < 5; i++) {
        an[i] = apnOut[i] ? *apnOut[i] : PLACEMENT_SYSDEFAULT;
        apn[i] = &an[i];
    }
    if (!ParsePlacementValue(szValue, apn) || !IsPlacementSound(PlacementAreaOf(pszName), an[1], an[2], an[3], an[4]))
        return;
    for (int i = 0; i < 5; i++)
        if (apnOut[i])
            *apnOut[i] = an[i];
}

void WriteWindowPlacement(LPCSTR pszName, const WINDOWPLACEMENT* pwp)
{
    const RECT& rc = pwp->rcNormalPosition;
    int x = (int)rc.left, y = (int)rc.top, cx = (int)(rc.right - rc.left), cy = (int)(rc.bottom - rc.top);
    if (!IsPlacementSound(PlacementAreaOf(pszName), x, y, cx, cy)) {
        // nothing kept that the next start would refuse: it takes the default
        WriteIniString(s_szPlacements, pszName, NULL, NULL);
        return;
    }
    char szValue[PLACEMENT_TEXTMAX];
    FormatPlacementValue(szValue, sizeof szValue, (int)pwp->showCmd, x, y, cx, cy);
    WriteIniString(s_szPlacements, pszName, szValue, NULL);
}

int StoredShowState(int nShow, BOOL bActive)
{
    switch (nShow) {
    case SW_SHOWNORMAL: case SW_SHOW: case SW_SHOWNA: case SW_RESTORE:
        return bActive ? SW_SHOWNORMAL : SW_SHOWNA;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE:
        return bActive ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE;
    }
    return nShow;
}

// ---- opening and saving one view

static BOOL IsClassOpen(LPCSTR pszClass)
{
    if (!g_hwndMDIClient)
        return FALSE;
    char szClass[64];
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (GetClassName(hwnd, szClass, sizeof szClass) && !lstrcmpi(szClass, pszClass))
            return TRUE;
    return FALSE;
}

// The style for a stored show state; TRUE when the view is the one to activate.
static BOOL ApplyStoredShow(int nShow, MDICREATESTRUCT* pmcs)
{
    DWORD& style = pmcs->style;
    switch (nShow) {
    case -1: return FALSE;
    case SW_SHOWNORMAL: style &= ~(WS_MAXIMIZE | WS_MINIMIZE); return TRUE;
    case SW_SHOWMINIMIZED: style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE; return TRUE;
    case SW_SHOWMAXIMIZED: style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE; return TRUE;
    case SW_SHOWMINNOACTIVE: style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE; return FALSE;
    }
    style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    return FALSE;
}

HWND CreateViewWindow(LPCSTR pszPlacement, MDICREATESTRUCT* pmcs)
{
    if (!g_hwndMDIClient || !pmcs)
        return NULL;
    int nShow = -1;
    ReadWindowPlacement(pszPlacement, &nShow, &pmcs->x, &pmcs->y, &pmcs->cx, &pmcs->cy);
    // a second window of a kind opens at a new place with the remembered size
    if (IsClassOpen(pszPlacement))
        pmcs->x = pmcs->y = CW_USEDEFAULT;
    BOOL bRemember = ApplyStoredShow(nShow, pmcs);
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)pmcs);
    if (hwnd && bRemember) {
        g_hwndRestoreActive = hwnd;
        g_nRestoreShow = nShow;
    }
    return hwnd;
}

BOOL SaveViewPlacement(HWND hwnd, LPCSTR pszPlacement)
{
    if (!g_bRememberWindows)
        return FALSE;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(hwnd, &wp))
        return FALSE;
    HWND hwndActive = g_hwndMDIClient ? (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0) : NULL;
    wp.showCmd = (UINT)StoredShowState((int)wp.showCmd, hwnd == hwndActive);
    WriteWindowPlacement(pszPlacement, &wp);
    return TRUE;
}

static BOOL IsViewWindow(HWND hwnd)
{
    return hwnd && IsWindow(hwnd) && g_hwndMDIClient && GetParent(hwnd) == g_hwndMDIClient;
}

void ActivateRememberedView()
{
    HWND hwnd = g_hwndRestoreActive;
    int nShow = g_nRestoreShow;
    g_hwndRestoreActive = NULL;         // used once
    g_nRestoreShow = 0;
    if (!g_hwndMDIClient)
        return;
    if (IsViewWindow(hwnd) && nShow) {
        if (nShow == SW_SHOWMAXIMIZED) {
            SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwnd, 0);
        } else {
            ShowWindow(hwnd, nShow);
            SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
        }
        return;
    }
    if (IsViewWindow(g_hwndTrackView))
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)g_hwndTrackView, 0);
}

void SaveMainWindowState()
{
    ClearUndoHistory();
    FreeColorObjects();
    if (!g_hwndFrame || IsIconic(g_hwndFrame) || !g_bRememberWindows)
        return;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (GetWindowPlacement(g_hwndFrame, &wp))
        WriteWindowPlacement(s_szMainWindow, &wp);
}

void ToggleRememberLayout()
{
    g_bRememberWindows = !g_bRememberWindows;
    WriteIniInt(NULL, "RememberWindows", g_bRememberWindows ? 1 : 0, NULL);
    if (g_bRememberWindows)
        return;
    if (MsgBoxYesNo(g_hwndFrame, MAKEINTRESOURCE(IDS_RESTORE_FACTORY_LAYOUT), 0, IDM_VIEW_REMEMBERLAYOUT) == IDYES) {
        WriteIniString(s_szPlacements, NULL, NULL, NULL);
        WriteIniString(g_szOpenViewsSection, NULL, NULL, NULL);
    }
}

BOOL OpenViewOverActiveTrack(LPCSTR pszClass)
{
    CLockPtrSet set;
    if (!FillTrackSetFromActiveView(FALSE, &set) || set.IsEmpty())
        return FALSE;
    MDICREATESTRUCT mcs = {};
    mcs.szClass = pszClass;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    BOOL bMax = FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    mcs.style = bMax ? WS_MAXIMIZE : 0;
    mcs.lParam = (LPARAM)set.GetAt(0);
    return CreateViewWindow(pszClass, &mcs) != NULL;
}
