// The mouse in the staff pane (handed to the current tool) and in the ruler
// (which sets Now), and the position read-out following the pointer.
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"
#include "staff/edit/staffedit.h"
#include "core/transport/transport.h"
#include "orvutil.h"
#include "shell/helpers/fonts.h"
#include "core/song.h"

namespace {

// Routes mouse messages from the two child windows of a Staff view and paints the ruler. The pane
// hands its input to the view's current tool, while the ruler captures the mouse and moves Now
// itself, using the pane's hit test to turn x into a time. Near the edges the ruler scrolls the
// view a beat at a time and asks for another mouse move while the button stays down. Both handlers
// find the view through the parent window and do nothing once it is marked gone or no song is
// open.
CStaffView* ViewOfChild(HWND hwnd)
{
    return StaffViewFromHwnd(GetParent(hwnd));
}

int FirstMeasureOf(const CStaffView* pv)
{
    int m = 1, b, k;
    // Just the measure is wanted; the beat and tick results are dropped.
    g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
    return m < 1 ? 1 : m;
}

// Now to t, shown in the read-out; the view follows through its Now hint
void SetNowFromRuler(CStaffView* pv, LONG t)
{
    if (t < 0) t = 0;
    g_pSeq->SETNOW(t);
    ShowStaffPosition(t, pv->m_hwndPane, -1, NULL);
}

// one beat left or right, the view scrolled with it
void StepNowAndScroll(HWND hwndRuler, CStaffView* pv, BOOL bRight)
{
    // The new time is worked out from Now before the scroll message is sent, so it does not depend
    // on what the scroll changes.
    LONG t = bRight ? g_pSeq->m_meterMap.TICKNEXTBEAT(g_pSeq->m_lNow) : g_pSeq->m_meterMap.TICKPREVBEAT(g_pSeq->m_lNow);
    HWND hwndView = GetParent(hwndRuler);
    SendMessage(hwndView, WM_HSCROLL, bRight ? SB_LINERIGHT : SB_LINELEFT, 0);
    SetNowFromRuler(pv, t);
    // Both windows are redrawn at once, so each step is visible before the next repeated mouse
    // move arrives.
    UpdateWindow(pv->m_hwndPane);
    UpdateWindow(hwndRuler);
    GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwndRuler, NULL, 100);
}

} // namespace

// ---- the pane

LRESULT StaffPaneOnMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CStaffView* pv = ViewOfChild(hwnd);
    if (!pv || pv->m_bGone || !g_pSeq)
        return 0;
    // The casts keep the sign: with the mouse captured, a pointer 5 pixels left of the pane
    // arrives as 0xFFFB and must become -5.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    UINT nFlags = (UINT)wParam;
    CStaffTool* pTool = pv->m_pTool;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (pTool) pTool->OnMouseMove(hwnd, x, y, nFlags);      // the tool shows the position
        else if (GetCapture() != hwnd) ShowStaffPosition(-1, hwnd, -1, NULL);
        break;
    case WM_LBUTTONDOWN:
        if (pTool) pTool->OnLButtonDown(hwnd, x, y, nFlags);
        break;
    case WM_LBUTTONUP:
        if (pTool) pTool->OnLButtonUp(hwnd, x, y, nFlags);
        break;
    case WM_RBUTTONDOWN:
        // A right click during a left-button drag switches the tool's mode; otherwise it opens the
        // event's properties.
        if (pTool && GetCapture() == hwnd && (nFlags & MK_LBUTTON))
            pTool->Toggle(hwnd, x, y);
        else
            EditStaffEventProps(hwnd, x, y);
        break;
    case WM_CANCELMODE:
        if (pTool) pTool->OnCancelMode(hwnd);
        break;
    case WM_TIMER:
        // A timer that outlives its tool is stopped here, or it would keep firing.
        if (pTool) pTool->OnTimer(hwnd, (UINT)wParam);
        else KillTimer(hwnd, wParam);
        break;
    }
    return 0;
}

// ---- the ruler

static void StaffRulerMouseMove(HWND hwnd, CStaffView* pv, int x)
{
    // Now follows the pointer just while the ruler holds the capture and nothing plays; a plain
    // hover clears the read-out.
    if (GetCapture() != hwnd || g_bPlaying) {
        ShowStaffPosition(0, NULL, -1, NULL);
        SetDlgItemText(GetParent(hwnd), SV_ID_POSITION, "");
        return;
    }
    StaffHit h;
    int n = StaffHitTest(FirstMeasureOf(pv), FALSE, pv->m_hwndPane, FALSE, &h, x, 0, pv);
    // Left of the first measure but still inside the window counts as the first tick; a negative x
    // scrolls instead.
    if (n == STAFFHIT_LEFT && x < 0) {
        StepNowAndScroll(hwnd, pv, FALSE);
        return;
    }
    if (n == STAFFHIT_RIGHT) {
        StepNowAndScroll(hwnd, pv, TRUE);
        return;
    }
    LONG t = n == STAFFHIT_LEFT ? pv->m_lFirstTick : h.ev.GETTIME();
    SetNowFromRuler(pv, t);
}

static void StaffRulerButtonDown(HWND hwnd, CStaffView* pv, int x)
{
    if (g_bPlaying) {
        MessageBeep(0);
        return;
    }
    // A drag under way in a focused child is cancelled before the ruler takes the capture from it.
    HWND hwndFocus = GetFocus();
    if (hwndFocus && IsChild(GetParent(hwnd), hwndFocus))
        SendMessage(hwndFocus, WM_CANCELMODE, 0, 0);
    SetCapture(hwnd);
    // The press counts as a first move, so a simple click sets Now.
    StaffRulerMouseMove(hwnd, pv, x);
}

void StaffRulerButtonUp(HWND hwndRuler, UINT)
{
    if (GetCapture() == hwndRuler)
        ReleaseCapture();
}

LRESULT StaffRulerOnMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CStaffView* pv = ViewOfChild(hwnd);
    if (!pv || pv->m_bGone || !g_pSeq)
        return 0;
    int x = (short)LOWORD(lParam);
    switch (msg) {
    case WM_MOUSEMOVE: StaffRulerMouseMove(hwnd, pv, x); break;
    case WM_LBUTTONDOWN: StaffRulerButtonDown(hwnd, pv, x); break;
    case WM_LBUTTONUP: StaffRulerButtonUp(hwnd, 0); break;
    // Cancelling only lets go of the mouse; Now stays where the last move put it.
    case WM_CANCELMODE: StaffRulerButtonUp(hwnd, STAFFTOOL_END_CANCEL); break;
    }
    (void)wParam;
    return 0;
}

// ---- the ruler's picture: measure numbers over engraved bar and beat ticks

static void Engraved(HDC hdc, HPEN hpenShadow, HPEN hpenLight, int x1, int y1, int x2, int y2)
{
    // The light line lies one pixel to the right of a vertical line or below a horizontal one,
    // which gives the engraved look.
    BOOL bVertical = x1 == x2;
    SelectObject(hdc, hpenShadow);
    MoveToEx(hdc, x1, y1, NULL);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, hpenLight);
    MoveToEx(hdc, x1 + (bVertical ? 1 : 0), y1 + (bVertical ? 0 : 1), NULL);
    LineTo(hdc, x2 + (bVertical ? 1 : 0), y2 + (bVertical ? 0 : 1));
}

void PaintStaffRuler(HWND hwnd, HDC hdc, const RECT& rcPaint)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    CStaffView* pv = ViewOfChild(hwnd);
    if (!pv || pv->m_bGone || !g_pSeq)
        return;
    int cyText = g_cyLine;
    // The number band is one text line high and sits four tenths of a line above the bottom:
    // height 30 and text 15 give a band from 9 to 24, with the beat ticks below it.
    int yBandBottom = rc.bottom - MulDiv(cyText, 4, 10), yBandTop = yBandBottom - cyText;
    if (rcPaint.bottom <= yBandTop && rcPaint.top >= yBandBottom)
        return;
    HPEN hpenShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN hpenLight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ hOldPen = SelectObject(hdc, hpenShadow);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    const int W = pv->m_metrics.nHeadWidth;
    int nFirst = FirstMeasureOf(pv);
    for (int k = 0; k <= pv->m_nLastSlot && k < STAFF_SLOTS; k++) {
        // Slot 0 holds the measure before the first visible one, so with nFirst 5 the slots start
        // at measure 4.
        int nNumber = nFirst - 1 + k;
        if (nNumber <= 0)
            continue;           // no measure 0
        const CMeasureLayout& m = pv->m_aSlots[k];
        int x0 = m.m_x - pv->m_nOriginX + W / 2;
        int xEnd = m.m_x + StaffBodyWidth(m) - pv->m_nOriginX - W / 2;
        if (xEnd < rcPaint.left || x0 > rcPaint.right)
            continue;
        int xLastBeat = x0;
        // A beat unit of 0 would keep the loop below from advancing, so 8 stands in for it.
        int nBeat = m.m_bBeatUnit ? m.m_bBeatUnit : 8;
        // Starts one beat in because the bar line gets its own taller tick: length 32 and unit 8
        // give ticks at 8, 16 and 24.
        for (int p = nBeat; p < MeasureLen32(m); p += nBeat) {
            int x = x0 + StaffNoteX(m, p) - m.m_x;
            Engraved(hdc, hpenShadow, hpenLight, x, yBandBottom + 1, x, rc.bottom);
            xLastBeat = x;
        }
        char sz[16];
        wsprintf(sz, " %u", (unsigned)nNumber);
        // The number may run up to the last beat tick, or to the measure's end when there is none.
        RECT rcText = { x0, yBandTop, xLastBeat > x0 ? xLastBeat : xEnd, yBandBottom };
        DrawText(hdc, sz, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP);
        Engraved(hdc, hpenShadow, hpenLight, x0 + 2, yBandBottom, xEnd, yBandBottom);
        Engraved(hdc, hpenShadow, hpenLight, x0, yBandTop + cyText / 3, x0, rc.bottom);
    }
    // The old objects go back first, since a pen must not be deleted while it is selected.
    SelectObject(hdc, hOldFont);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpenShadow);
    DeleteObject(hpenLight);
}
