// The view framework: the view objects and their registry, opening a view
// window at its remembered place, saving placements and the open views, and
// the default window procedure of every view.
#pragma once
#include <windows.h>
#include "shell/viewbase/placetext.h"       // ParsePlacementValue, the record's text
#include "shell/viewbase/viewproto.h"

class CSelection;
class CLockPtrSet;

// The base of the objects that views keep, registered under their window.
class CView {
public:
    CView() : m_hwnd(NULL) {}
    // the registry entry goes by UnregisterView, which the view calls itself
    virtual ~CView() {}
    HWND m_hwnd;
};

// Stores hwnd in the view and enters it in the registry.
void RegisterView(CView* pView, HWND hwnd);
// Removes the view's window from the registry while that window still exists.
void UnregisterView(CView* pView);
// The registered object of hwnd; null when there is none or the entry is stale.
// A pane (a child window without an object) finds its view's through its parent.
CView* ViewFromHwnd(HWND hwnd);

extern HWND g_hwndRestoreActive;    // the view to activate after start-up
extern int g_nRestoreShow;          // its show state, 0 = none

// Opens a view with the placement stored under pszPlacement; pmcs comes with
// the view's defaults and takes the stored place. The new window, or 0.
HWND CreateViewWindow(LPCSTR pszPlacement, MDICREATESTRUCT* pmcs);
// Opens a view of class (and placement) pszClass over the first track of the
// active view's track set, maximised when the active view is; FALSE without a track.
BOOL OpenViewOverActiveTrack(LPCSTR pszClass);
// Writes hwnd's placement when RememberWindows is on, so that exactly one view
// comes back active; FALSE when it is off.
BOOL SaveViewPlacement(HWND hwnd, LPCSTR pszPlacement);
// The "show left top width height" record; outputs not found stay untouched,
// and all of them do when the place is off the screen (the frame, "Main
// Window") or the MDI client (a view), or too small to use.
void ReadWindowPlacement(LPCSTR pszName, int* pnShow, int* px, int* py, int* pcx, int* pcy);
// A place that reading would refuse is not stored: the key is removed instead.
void WriteWindowPlacement(LPCSTR pszName, const WINDOWPLACEMENT* pwp);
// Rewrites a show state read from the window system for storing (one active view).
int StoredShowState(int nShow, BOOL bActive);

// start-up and exit
// which single-instance views are open, in the INI section "Open Views" (app/frame/openviews.cpp)
extern const char g_szOpenViewsSection[];
void SaveOpenViews();
void RestoreOpenViews();
void ActivateRememberedView();
void SaveMainWindowState();
// Window > Remember Layout (571)
void ToggleRememberLayout();

// A pane that sets its own cursor calls NoteMouseOverView on its view for the
// WM_SETCURSOR it keeps: the pointer is over that view (its first-click rule,
// activation under the mouse).
void NoteMouseOverView(HWND hwndView);
// The default window procedure of every view.
LRESULT DefViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The selection that edit commands work on: the active view's, else the Track view's.
CSelection* GetActiveSelection();
// WMU_GETTRACKSET to the active view, else to the Track view; TRUE when one added tracks.
BOOL FillTrackSetFromActiveView(BOOL bAll, CLockPtrSet* pSet);
// "name - Track n: trackname", or "name - multiple tracks" for nTrack -1.
void SetViewCaption(HWND hwnd, LPCSTR pszName, int nTrack);
// The caption text itself (cchBuf characters at most).
void FormatViewCaption(LPSTR pszBuf, int cchBuf, LPCSTR pszName, int nTrack);
