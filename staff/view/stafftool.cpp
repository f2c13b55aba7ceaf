// The staff tools' base and the capture relays of the pane and the ruler.
#include "staff/view/stafftool.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "orvutil.h"

// Finds which child of a Staff view holds the mouse capture and passes it a repeated mouse move or
// an early end of its gesture, and scrolls the view while a drag is outside the pane. Both relays
// start from GetCapture, so without a gesture in the given view they send nothing.
void CStaffTool::Refresh(HWND hwndPane, CStaffView*)
{
    if (hwndPane)
        StaffRefreshCapture(GetParent(hwndPane));
}

BOOL CStaffTool::Toggle(HWND, int, int) { return FALSE; }
void CStaffTool::OnKey(CStaffView*, BOOL) {}
void CStaffTool::OnTimer(HWND hwndPane, UINT nId)
{
    KillTimer(hwndPane, nId);
}

void StaffRefreshCapture(HWND hwndView)
{
    HWND hwndCapture = GetCapture();
    if (!hwndCapture || GetParent(hwndCapture) != hwndView)
        return;
    int nId = GetDlgCtrlID(hwndCapture);
    if (nId != SV_ID_PANE && nId != SV_ID_RULER)
        return;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hwndCapture, &pt);
    // No real message supplies key flags here, so they are rebuilt from the key states; a negative
    // GetKeyState means the key is down.
    UINT nFlags = (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) | (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0)
                  | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    SendMessage(hwndCapture, WM_MOUSEMOVE, nFlags, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
}

BOOL StaffCancelCapture(HWND hwndView, UINT nEnd)
{
    HWND hwndCapture = GetCapture();
    if (!hwndCapture || GetParent(hwndCapture) != hwndView)
        return FALSE;
    CStaffView* pv = StaffViewFromHwnd(hwndView);
    if (!pv)
        return FALSE;
    if (hwndCapture == pv->m_hwndPane) {
        if (pv->m_pTool) pv->m_pTool->OnLButtonUp(hwndCapture, 0, 0, nEnd);
        else ReleaseCapture();
        return TRUE;
    }
    if (hwndCapture == pv->m_hwndRuler) {
        StaffRulerButtonUp(hwndCapture, nEnd);
        return TRUE;
    }
    return FALSE;
}

UINT StaffToolAutoScroll(HWND hwndPane, CStaffView* pv, int* px, int* py)
{
    RECT rc;
    GetClientRect(hwndPane, &rc);
    HWND hwndView = GetParent(hwndPane);
    // Kept from before the scroll messages, so that comparing afterwards tells a real move from a
    // view already at its limit.
    LONG lFirst = pv->m_lFirstTick;
    int nTop = pv->m_nTopRow;
    // In a pane 400 pixels wide, x = 450 becomes 399 and the view steps right once.
    if (*px < 0) { *px = 0; SendMessage(hwndView, WM_HSCROLL, SB_LINELEFT, 0); }
    else if (*px >= rc.right) { *px = rc.right > 0 ? rc.right - 1 : 0; SendMessage(hwndView, WM_HSCROLL, SB_LINERIGHT, 0); }
    if (*py < 0) { *py = 0; SendMessage(hwndView, WM_VSCROLL, SB_LINEUP, 0); }
    else if (*py >= rc.bottom) { *py = rc.bottom > 0 ? rc.bottom - 1 : 0; SendMessage(hwndView, WM_VSCROLL, SB_LINEDOWN, 0); }
    // A sideways scroll lays the view out again, which can mark the record gone, so this is tested
    // before its fields are used.
    if (!IsWindow(hwndPane) || pv->m_bGone)
        return 0;
    UINT nScrolled = (lFirst != pv->m_lFirstTick ? STAFFSCROLLED_HORZ : 0) | (nTop != pv->m_nTopRow ? STAFFSCROLLED_VERT : 0);
    if (nScrolled) {
        UpdateWindow(pv->m_hwndRuler);
        UpdateWindow(hwndPane);
    }
    ShowStaffPosition(StaffXToTime(*px, hwndPane), hwndPane, -1, NULL);
    GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwndPane, NULL, 100);
    return nScrolled;
}
