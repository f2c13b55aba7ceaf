// View objects and their registry, the default view procedure, and what the
// commands ask of the active view.
#include "shell/viewbase/view.h"
#include <stdio.h>
#include "resource.h"
#include "tarvek.h"
#include "shell/helpers/cursong.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "shell/helpers/lockptr.h"
#include "shell/helpers/settings.h"

// from window handle to CView, for the whole run
static CLockPtrDict& ViewRegistry()
{
    static CLockPtrDict s_registry;
    return s_registry;
}

void RegisterView(CView* pView, HWND hwnd)
{
    if (!pView)
        return;
    pView->m_hwnd = hwnd;
    if (hwnd)
        ViewRegistry().Set(hwnd, pView);
}

void UnregisterView(CView* pView)
{
    if (!pView || !pView->m_hwnd)
        return;
    // only our own entry: a reused handle may belong to another view by now; a
    // view that unregisters late must not leave a pointer to itself behind
    void* pEntry = NULL;
    if (ViewRegistry().Lookup(pView->m_hwnd, &pEntry) && pEntry == pView)
        ViewRegistry().Remove(pView->m_hwnd);
}

static CView* LookupView(HWND hwnd)
{
    void* pEntry = NULL;
    if (!hwnd || !ViewRegistry().Lookup(hwnd, &pEntry))
        return NULL;
    CView* pView = (CView*)pEntry;
    return pView && pView->m_hwnd == hwnd ? pView : NULL;
}

CView* ViewFromHwnd(HWND hwnd)
{
    if (CView* pView = LookupView(hwnd))
        return pView;
    // a pane; a pop-up's "parent" would be its owner, which is no view of it
    if (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return LookupView(GetParent(hwnd));
    return NULL;
}

// ---- the default view procedure

void NoteMouseOverView(HWND hwnd)
{
    g_hwndMouseView = hwnd;
    if (hwnd != g_hwndActiveView && (g_bWinAutoActivate || GetKeyState(VK_RBUTTON) < 0))
        SetFocus(hwnd);         // the MDI child activates itself on the focus
}

static LRESULT ViewOnMouseActivate(HWND hwnd, UINT nHitTest)
{
    // only the click that activates the view is eaten: one in the active view never is
    if (!g_bWinEat1stClick || hwnd == g_hwndMouseView || hwnd == g_hwndActiveView)
        return MA_ACTIVATE;
    switch (nHitTest) {
    case HTCLIENT: case HTHSCROLL: case HTVSCROLL: return MA_ACTIVATEANDEAT;
    }
    return MA_ACTIVATE;
}

static void ViewOnMdiActivate(HWND hwnd, HWND hwndDeactivated, HWND hwndActivated)
{
    if (hwndActivated == hwnd)
        g_hwndActiveView = hwnd;
    else if (hwndDeactivated == hwnd)
        g_hwndMouseView = hwnd;
    UpdateFromThruDisplay();
}

LRESULT DefViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return (LRESULT)DefCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    case WM_SETCURSOR:
        NoteMouseOverView(hwnd);
        break;
    case WM_MOUSEACTIVATE: return ViewOnMouseActivate(hwnd, LOWORD(lParam));
    case WM_MDIACTIVATE: ViewOnMdiActivate(hwnd, (HWND)wParam, (HWND)lParam); return 0;
    case WMU_ISVIEWKIND: return 0;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// ---- what commands ask of the active view

// a handle kept after its window closed answers nothing
static LRESULT SendToView(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return hwnd && IsWindow(hwnd) ? SendMessage(hwnd, msg, wParam, lParam) : 0;
}

CSelection* GetActiveSelection()
{
    LRESULT l = SendToView(g_hwndActiveView, WMU_GETSELECTION, 0, 0);
    if (!l)
        l = SendToView(g_hwndTrackView, WMU_GETSELECTION, 0, 0);
    return (CSelection*)l;
}

BOOL FillTrackSetFromActiveView(BOOL bAll, CLockPtrSet* pSet)
{
    if (SendToView(g_hwndActiveView, WMU_GETTRACKSET, (WPARAM)bAll, (LPARAM)pSet))
        return TRUE;
    return SendToView(g_hwndTrackView, WMU_GETTRACKSET, (WPARAM)bAll, (LPARAM)pSet) != 0;
}

void FormatViewCaption(LPSTR pszBuf, int cchBuf, LPCSTR pszName, int nTrack)
{
    if (!pszBuf || cchBuf <= 0)
        return;
    if (!pszName)
        pszName = "";
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFormat[64] = "";
    if (nTrack == -1) {
        LoadString(hInst, IDS_VIEW_CAPTION_MULTI, szFormat, sizeof szFormat);
        snprintf(pszBuf, (size_t)cchBuf, "%s%s", pszName, szFormat);
        return;
    }
    LoadString(hInst, IDS_VIEW_CAPTION_TRACK, szFormat, sizeof szFormat);
    snprintf(pszBuf, (size_t)cchBuf, szFormat, pszName, nTrack + 1);
    CTRACK* pTrack = NULL;
    if (g_pSeq && g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) && pTrack && *pTrack->m_strName.GETTEXT()) {
        int cch = lstrlen(pszBuf);
        snprintf(pszBuf + cch, (size_t)(cchBuf - cch), ": %s", pTrack->m_strName.GETTEXT());
    }
}

void SetViewCaption(HWND hwnd, LPCSTR pszName, int nTrack)
{
    char sz[256];
    FormatViewCaption(sz, sizeof sz, pszName, nTrack);
    SetWindowText(hwnd, sz);
}
