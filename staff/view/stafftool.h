// The mouse tools of the Staff view's pane: the base every tool derives from,
// and the relays to whichever of the pane and the ruler holds the capture.
#pragma once
#include <windows.h>
#include "shell/viewbase/mousetool.h"

class CStaffView;

// OnLButtonUp's key flags when a key ends the gesture instead of the button
enum : UINT { STAFFTOOL_END_DELETE = (UINT)-1, STAFFTOOL_END_CANCEL = (UINT)-2 };
enum { STAFFTOOL_TIMER_DRAG = 1 };

class CStaffTool : public CMouseTool {
public:
    explicit CStaffTool(HCURSOR hCursor) : CMouseTool(hCursor) {}
    ~CStaffTool() override = default;
    // the hit test reads the view's kind and duration buttons
    virtual BOOL UsesKindButtons() const { return FALSE; }
    // the view keeps snapping off while the tool is idle
    virtual BOOL IsSelectTool() const { return FALSE; }
    virtual BOOL IsScrubTool() const { return FALSE; }
    // a mouse move at the cursor again, to the window holding the capture
    virtual void Refresh(HWND hwndPane, CStaffView* pv);
    // the right button while the left one holds the capture
    virtual BOOL Toggle(HWND hwndPane, int x, int y);
    virtual void OnKey(CStaffView* pv, BOOL bCtrlDown);
    virtual void OnTimer(HWND hwndPane, UINT nId);
};

inline BOOL StaffToolUsesKindButtons(const CStaffTool* p) { return p && p->UsesKindButtons(); }

// hwndView: the "SV.1" window
void StaffRefreshCapture(HWND hwndView);
// nEnd STAFFTOOL_END_CANCEL or STAFFTOOL_END_DELETE; FALSE when neither child held the capture
BOOL StaffCancelCapture(HWND hwndView, UINT nEnd);
// A drag outside the pane: x and y clamped into it, the view one beat left or
// right and one row up or down, the time at x shown, and mouse moves repeated
// every 100 ms while the button is held. What scrolled, as STAFFSCROLLED_ flags.
enum { STAFFSCROLLED_HORZ = 1, STAFFSCROLLED_VERT = 2 };
UINT StaffToolAutoScroll(HWND hwndPane, CStaffView* pv, int* px, int* py);
// the ruler's end of a gesture (staffpane.cpp)
void StaffRulerButtonUp(HWND hwndRuler, UINT nEnd);
