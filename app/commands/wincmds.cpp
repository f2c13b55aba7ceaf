// Window commands and view switching. The Track view is the anchor: never
// closed, minimised or hidden here, and brought on top of the others.
#include "app/commands/wincmds.h"
#include <vector>
#include "resource.h"
#include "app/frame/frame.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/viewproto.h"
#include "songviews/pianoroll/pianorollopen.h"
#include "songviews/eventlist/eventlist.h"

// The MDI client's children in z-order, taken before any is told anything:
// a view may close while it handles the message.
static std::vector<HWND> ClientChildren(BOOL bViewsOnly)
{
    std::vector<HWND> children;
    if (!g_hwndMDIClient)
        return children;
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (!bViewsOnly || !GetWindow(hwnd, GW_OWNER))    // an owned child is an icon title
            children.push_back(hwnd);
    return children;
}

// still one of the client's children (not closed meanwhile)
static BOOL IsStillChild(HWND hwnd)
{
    return IsWindow(hwnd) && GetParent(hwnd) == g_hwndMDIClient;
}

HWND FindViewOfKind(int nKind)
{
    for (HWND hwnd : ClientChildren(TRUE))
        if (IsStillChild(hwnd) && SendMessage(hwnd, WMU_ISVIEWKIND, (WPARAM)nKind, 0))
            return hwnd;
    return NULL;
}

static void DestroyViewsOfKind(int nKind)
{
    // bounded: a view that survives WM_MDIDESTROY must not keep the loop going
    size_t nLimit = ClientChildren(FALSE).size();
    for (size_t i = 0; i < nLimit; i++) {
        HWND hwnd = FindViewOfKind(nKind);
        if (!hwnd)
            return;
        SendMessage(hwnd, WMU_COMMITEDITS, 0, 0);   // an edit in progress is kept, not lost
        if (IsStillChild(hwnd))
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    }
}

static void RestoreAndFocus(HWND hwnd)
{
    ShowWindow(hwnd, SW_RESTORE);
    SetFocus(hwnd);
}

void SwitchToView(int id)
{
    switch (id) {
    case IDM_VIEW_SWITCH_F6:
    case IDM_VIEW_SWITCH_SHIFTF6:
        if (IsStillChild(g_hwndTrackView))
            RestoreAndFocus(g_hwndTrackView);
        DestroyViewsOfKind(VIEWKIND_EVENTLIST);
        DestroyViewsOfKind(VIEWKIND_PIANOROLL);
        break;
    case IDM_VIEW_SWITCH_CTRLF6:
        if (HWND hwnd = FindViewOfKind(VIEWKIND_EVENTLIST))
            RestoreAndFocus(hwnd);
        else
            OpenEventListView(TRUE);
        DestroyViewsOfKind(VIEWKIND_PIANOROLL);
        break;
    case IDM_VIEW_SWITCH_ALTF6:
        if (HWND hwnd = FindViewOfKind(VIEWKIND_PIANOROLL))
            RestoreAndFocus(hwnd);
        else
            OpenPianoRollView(TRUE);
        DestroyViewsOfKind(VIEWKIND_EVENTLIST);
        break;
    }
}

static void TrackViewToTop()
{
    if (IsStillChild(g_hwndTrackView))
        BringWindowToTop(g_hwndTrackView);
}

void CloseAllViews()
{
    for (HWND hwnd : ClientChildren(TRUE))
        if (hwnd != g_hwndTrackView)
            PostMessage(hwnd, WM_CLOSE, 0, 0);
    TrackViewToTop();
}

void DestroyAllViews()
{
    for (HWND hwnd : ClientChildren(TRUE))
        if (IsStillChild(hwnd))
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
}

void MinimizeAllViews()
{
    for (HWND hwnd : ClientChildren(TRUE))
        if (hwnd != g_hwndTrackView)
            PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    TrackViewToTop();
}

void TileViews(BOOL bRows)
{
    if (!g_hwndMDIClient)
        return;
    BOOL bMaximized = FALSE;
    HWND hwndActive = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMaximized);
    if (hwndActive && bMaximized)
        SendMessage(g_hwndMDIClient, WM_MDIRESTORE, (WPARAM)hwndActive, 0);
    TrackViewToTop();
    SendMessage(g_hwndMDIClient, WM_MDITILE, bRows ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
    if (hwndActive && IsStillChild(hwndActive))
        SetFocus(hwndActive);
}

BOOL QueryCloseViews()
{
    for (HWND hwnd : ClientChildren(FALSE))
        if (IsStillChild(hwnd) && !SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0))
            return FALSE;
    return TRUE;
}

static const char s_szPianoClass[] = "OrvathenKeyboard";
static const char s_szPianoFile[] = "TASTIX.EXE";

void RunVirtualPiano()
{
    if (HWND hwnd = FindWindow(s_szPianoClass, NULL)) {
        BringWindowToTop(GetLastActivePopup(hwnd));
        return;
    }
    char szPath[MAX_PATH + 2];
    szPath[0] = '"';                    // quoted: the program's directory may hold blanks
    DWORD cch = GetModuleFileName(NULL, szPath + 1, MAX_PATH);
    char* pName = szPath + 1;
    for (char* p = szPath + 1; p < szPath + 1 + cch; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            pName = p + 1;
    UINT nResult = 0;
    if (cch && cch < MAX_PATH && (pName - szPath) + sizeof s_szPianoFile + 1 <= sizeof szPath) {
        lstrcpy(pName, s_szPianoFile);
        // only a program that is there is started; absent, it is reported straight away
        if (GetFileAttributes(szPath + 1) != INVALID_FILE_ATTRIBUTES) {
            lstrcat(szPath, "\"");
            nResult = WinExec(szPath, SW_SHOW);
        }
    }
    if (nResult < 32)
        ErrorMsgId(IDS_NO_VIRTUAL_PIANO);
}
