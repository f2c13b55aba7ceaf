// Stand-ins until the song-map, mixer, audio and note views and the control bar exist.
// A view's window is found by its class, so an open one comes forward; the
// openers make nothing yet.
#include "app/standin/views_needs.h"
#include "app/frame/frame.h"

// the first view of the class in the MDI client, 0 when none is open
static HWND FindViewOfClass(LPCSTR pszClass)
{
    if (!g_hwndMDIClient)
        return NULL;
    char szClass[32];
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (!GetWindow(hwnd, GW_OWNER) && GetClassName(hwnd, szClass, sizeof szClass)
            && !lstrcmpi(szClass, pszClass))
            return hwnd;
    return NULL;
}

HWND GetBigTimeViewWnd() { return FindViewOfClass("BIGDIG.1"); }
HWND GetFadersViewWnd() { return FindViewOfClass("FV.1"); }
HWND GetSysxViewWnd() { return FindViewOfClass("SYSX.1"); }
HWND GetPlayListViewWnd() { return FindViewOfClass("PL.1"); }

BOOL OpenBigTimeView() { return FALSE; }
BOOL OpenFadersView() { return FALSE; }
BOOL OpenSysxView() { return FALSE; }
BOOL OpenPlayListView() { return FALSE; }



