// The Controllers view's tools: the select tool with its click and band, and
// what the pencil, the line and the eraser store.
#include "songviews/controllers/controllers.h"
#include <vector>
#include "resource.h"
#include "res_controllers.h"
#include "core/snapshot.h"
#include "app/controlbar/controlbar.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"
#include "orvutil.h"

// ---- the select tool

CCtrlSelectTool::CCtrlSelectTool()
    : CMouseTool(LoadCursor(NULL, IDC_ARROW)), m_nState(0), m_nLeft(0), m_nTop(0), m_nRight(0), m_nBottom(0)
{
}

CCtrlSelectTool::~CCtrlSelectTool() {}

// Draws in R2_NOT mode, which inverts the pixels under the outline, so drawing the same rectangle
// twice restores the pane. That is how prcOld is erased and prcNew shown without a repaint. Either
// pointer may be NULL and is then skipped.
void CtrlDrawBand(HWND hwndPane, const RECT* prcOld, const RECT* prcNew)
{
    HDC hdc = GetDC(hwndPane);
    HPEN hpen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    HGDIOBJ hOldPen = SelectObject(hdc, hpen);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    int nOldRop = SetROP2(hdc, R2_NOT);
    for (const RECT* p : { prcOld, prcNew })
        if (p)
            Rectangle(hdc, p->left, p->top, p->right, p->bottom);
    SetROP2(hdc, nOldRop);
    // The old objects go back into the DC before the pen is deleted, because GDI can't delete a
    // pen that is still selected.
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpen);
    ReleaseDC(hwndPane, hdc);
}

// The corners as dragged, not sorted: left and top hold the anchor, right and bottom the pointer's
// last place. Dragging up or left gives right < left or bottom < top, which OnLButtonUp puts in
// order.
static RECT BandRect(const CCtrlSelectTool* p)
{
    RECT rc = { p->m_nLeft, p->m_nTop, p->m_nRight, p->m_nBottom };
    return rc;
}

// A press on an event selects at once and takes no capture, so no band follows. A press on empty
// ground sets m_nState to 1 and captures the mouse, and OnMouseMove and OnLButtonUp carry on from
// there.
void CCtrlSelectTool::OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    if (!pView) return;
    CSTREAM* pClip;
    int nIndex;
    LONG lTime;
    if (CtrlHitTest(pView, x, y, &pClip, &nIndex, &lTime)) {
        CtrlSetCurrentClip(pView, pClip);
        // Shift toggles this one event and leaves the rest of the selection alone.
        if (nKeyFlags & MK_SHIFT) {
            if (pView->m_sel.IsEventSelected(pClip, nIndex, SELUNITS_NONE, NULL, NULL))
                pView->m_sel.DeselectEventRange(pClip, nIndex);
            else
                pView->m_sel.SelectEventRange(pClip, nIndex);
        } else {
            // The events that lose their selection may lie anywhere in the pane, so the whole pane
            // is repainted. The newly selected event needs just its own spot, done below.
            if (!pView->m_sel.IsEmpty()) {
                pView->m_sel.SelectNone();
                InvalidateRect(hwnd, NULL, TRUE);
            }
            pView->m_sel.SelectEventRange(pClip, nIndex);
        }
        InvalidateControllerEvent(pView, pClip, nIndex);
        UpdateFromThruDisplay();
        return;
    }
    m_nState = 1;
    SetCapture(hwnd);
    if (!(nKeyFlags & MK_SHIFT) && !pView->m_sel.IsEmpty()) {
        pView->m_sel.SelectNone();
        InvalidateRect(hwnd, NULL, TRUE);
        UpdateFromThruDisplay();
    }
    m_nLeft = m_nRight = (short)x;
    m_nTop = m_nBottom = (short)y;
    // Pending paint has to land before the band is inverted onto the pane. A later repaint would
    // wipe part of the outline, and the erasing pass would then leave marks.
    UpdateWindow(hwnd);
}

void CCtrlSelectTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    if (!pView) return;
    // Without the capture the move just reports the value and time under the pointer. With a top
    // value of 127 and a scale of 2, row 10 reads 127 - 20 = 107, and results outside 0 to the
    // maximum are clamped.
    if (GetCapture() != hwnd) {
        SetToolCursor(this);
        int v = pView->m_nTopValue - pView->m_nScale * y, nMax = pView->GetMaxValue();
        ShowControllerStatus(pView, v < 0 ? 0 : v > nMax ? nMax : v, GraphViewTimeOfColumn(x < 0 ? 0 : x, pView));
        return;
    }
    RECT rcOld = BandRect(this);
    // The old band is erased before any scrolling, while the pixels it inverted are still where it
    // left them.
    if (m_nState == 1)
        CtrlDrawBand(hwnd, &rcOld, NULL);
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    BOOL bScrolled = FALSE;
    int P = pView->m_nTimebase < 1 ? 1 : pView->m_nTimebase;
    // The timebase cancels out, leaving 120 * m_nZoom / 100 columns: a zoom of 50 gives 60. The
    // cap keeps the distance within the short that holds the anchor.
    LONG lBeat = (LONG)(P * 120 / P) * pView->m_nZoom / 100;
    int dxBeat = lBeat > 32767 ? 32767 : (int)lBeat;
    // When the pane does scroll left its contents move right, so the anchor moves right by the
    // same distance and stays over its time. The other edges work alike. If the scroll is refused,
    // the anchor stays. Either way the pointer is then held inside the pane.
    if (x < 0) {
        if (GraphViewOnHScroll(SB_LINEUP, 0, pView)) {
            m_nLeft = (short)(m_nLeft + dxBeat);
            bScrolled = TRUE;
        }
        x = 0;
    } else if (x >= rcClient.right) {
        if (GraphViewOnHScroll(SB_LINEDOWN, 0, pView)) {
            m_nLeft = (short)(m_nLeft - dxBeat);
            bScrolled = TRUE;
        }
        x = rcClient.right - 1;
    }
    if (y < 0) {
        if (GraphViewOnVScroll(SB_LINEUP, 0, pView)) {
            m_nTop = (short)(m_nTop + 1);
            bScrolled = TRUE;
        }
        y = 0;
    } else if (y >= rcClient.bottom) {
        if (GraphViewOnVScroll(SB_LINEDOWN, 0, pView)) {
            m_nTop = (short)(m_nTop - 1);
            bScrolled = TRUE;
        }
        y = rcClient.bottom - 1;
    }
    // The scrolled contents are painted now, so that the new band inverts fresh pixels rather than
    // ones about to be replaced.
    if (bScrolled) {
        UpdateWindow(pView->m_hwndRuler);
        UpdateWindow(hwnd);
    }
    if (m_nState == 1) {
        m_nRight = (short)x;
        m_nBottom = (short)y;
        RECT rcNew = BandRect(this);
        CtrlDrawBand(hwnd, NULL, &rcNew);
    }
    if (bScrolled)
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

// Turns the band into a time range and a value range, adds the events inside both to the
// selection, and lets OnCancelMode release the mouse. Without Shift the press had already cleared
// the old selection, so adding is enough in both cases.
void CCtrlSelectTool::OnLButtonUp(HWND hwnd, int x, int y, UINT)
{
    if (!GetCapture()) return;
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    if (pView && m_nState == 1) {
        RECT rc = BandRect(this);
        CtrlDrawBand(hwnd, &rc, NULL);
        // The final corner comes from this message, not from the last move. Only its negative side
        // is clamped here; a corner past the right or bottom edge is taken as it is.
        rc.right = x < 0 ? 0 : x;
        rc.bottom = y < 0 ? 0 : y;
        if (rc.left > rc.right) { LONG t = rc.left; rc.left = rc.right; rc.right = t; }
        if (rc.top > rc.bottom) { LONG t = rc.top; rc.top = rc.bottom; rc.bottom = t; }
        LONG t1 = GraphViewTimeOfColumn(rc.left, pView), t2 = GraphViewTimeOfColumn(rc.right, pView);
        // Maps a pane row to a value held between 0 and the top value. Values fall as rows grow,
        // so the lower edge gives vLow: with a top of 127 and a scale of 1, rows 10 to 40 give 87
        // to 117.
        auto rowValue = [pView](int yRow) {
            LONG v = (LONG)pView->m_nTopValue - (LONG)pView->m_nScale * yRow;
            if (v > pView->m_nTopValue) v = pView->m_nTopValue;
            return v < 0 ? 0L : v;
        };
        LONG vLow = rowValue(rc.bottom), vHigh = rowValue(rc.top);
        // The band reaches into every clip of the track, not just the current one.
        const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
        for (int i = 0; i < clips.GETCOUNT(); i++) {
            CSTREAM* pClip = clips.GETAT(i);
            for (int k = pClip->INDEXFORTIMEGE(t1); k < pClip->GETCOUNT(); k++) {
                const CEVENT& e = pClip->GETAT(k);
                LONG t = e.GETTIME();
                // Leaving the loop here relies on the clip's events being in time order.
                if (t > t2) break;
                int v;
                if (!GetControllerValue(pView, e, &v) || v < vLow || v > vHigh || t < t1)
                    continue;
                // A selected event is passed over, so a Shift band adds to the selection and
                // doesn't toggle.
                if (pView->m_sel.IsEventSelected(pClip, k, SELUNITS_NONE, NULL, NULL))
                    continue;
                pView->m_sel.SelectEventRange(pClip, k);
                InvalidateControllerEvent(pView, pClip, k);
            }
        }
        UpdateFromThruDisplay();
    }
    OnCancelMode(hwnd);
}

// The common end of a band, called by OnLButtonUp too. It acts only while the mouse is captured
// and leaves the selection as it stands.
void CCtrlSelectTool::OnCancelMode(HWND)
{
    if (GetCapture()) {
        ReleaseCapture();
        SetToolCursor(this);
        m_nState = 0;
    }
}

// ---- what the drawing tools store

CCtrlPencilTool::CCtrlPencilTool() : CPencilTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")) {}
CCtrlLineTool::CCtrlLineTool() : CLineTool(LoadCursor(NULL, IDC_CROSS)) {}
CCtrlEraserTool::CCtrlEraserTool() : CEraserTool(LoadCursor(GetModuleHandle(NULL), "ERASER")) {}

namespace {

// The values of the shown kind in t1..t2, to tell whether a stroke changed anything.
struct ShownValue { LONG t; BYTE b1, b2; };

// Both ends of the range count. The walk starts at the first event at or after t1 and relies on
// time order to stop after t2.
std::vector<ShownValue> ShownValues(CControllersView* pView, const CSTREAM* pClip, LONG t1, LONG t2)
{
    std::vector<ShownValue> a;
    for (int k = pClip->INDEXFORTIMEGE(t1); k < pClip->GETCOUNT(); k++) {
        const CEVENT& e = pClip->GETAT(k);
        if (e.GETTIME() > t2) break;
        if (pView->IsEventInSet(e))
            a.push_back({ e.GETTIME(), e.m_bData1, e.m_bData2 });
    }
    return a;
}

// Compares position by position, so two events of equal time in swapped order count as a change.
bool SameValues(const std::vector<ShownValue>& a, const std::vector<ShownValue>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].t != b[i].t || a[i].b1 != b[i].b1 || a[i].b2 != b[i].b2) return false;
    return true;
}

// One stroke's edit of the current clip's copy: cleared at the start, filled
// by the tool, committed at the end unless it failed or changed nothing.
class CStroke {
public:
    // An early return leaves m_pCmd NULL, which IsMade reports as FALSE; the tools must test that
    // before they call Put. The old values are read first, for Commit to compare with.
    CStroke(HWND hwndPane, LONG t1, LONG t2) : m_t1(t1), m_t2(t2)
    {
        m_pView = ControllersViewFromHwnd(hwndPane);
        if (!m_pView || !m_pView->m_pCurrentClip) return;
        m_pClip = m_pView->m_pCurrentClip;
        m_before = ShownValues(m_pView, m_pClip, t1, t2);
        m_pCmd = SnapshotClip(IDS_DRAW_CONTROLLERS, m_pClip, &m_pCopy);
        if (!m_pCmd) return;
        BeginWaitCursor(&m_wait);
        m_bWaiting = TRUE;
        // After a removal the next event slides into place k, so k advances only past events that
        // are kept.
        for (int k = m_pCopy->INDEXFORTIMEGE(t1); k < m_pCopy->GETCOUNT();) {
            const CEVENT& e = m_pCopy->GETAT(k);
            if (e.GETTIME() > t2) break;
            if (m_pView->IsEventInSet(e))
                m_pCopy->REMOVEAT(k, 1);
            else
                k++;
        }
        // The pattern that Put copies for each new event. A kind of 0 or more goes into m_bData1;
        // wheel and aftertouch get their value bytes in Put.
        m_proto = CEVENT(m_pView->m_nKind == CTRLKIND_WHEEL ? EVK_WHEEL
                         : m_pView->m_nKind == CTRLKIND_AFTERTOUCH ? EVK_CHANAFT : EVK_CONTROL);
        if (m_pView->m_nKind >= 0)
            m_proto.m_bData1 = (BYTE)m_pView->m_nKind;
        m_proto.SETCHANNEL(m_pView->m_nChannel);
    }
    ~CStroke()
    {
        // A command still held here was not committed, so it is deleted and the clip keeps its old
        // events. Commit sets the pointer to NULL once the command has been taken over.
        if (m_pCmd) delete m_pCmd;
        if (m_bWaiting) EndTempCursor(&m_wait);
    }
    BOOL IsMade() const { return m_pCmd != NULL; }
    // FALSE after a failed insertion; the message has been shown
    BOOL Put(int x, int y)
    {
        CEVENT e(m_proto);
        int v = CtrlValueOfRow(m_pView, y);
        if (m_pView->m_nKind == CTRLKIND_WHEEL) e.SETWHEEL(v);
        else if (m_pView->m_nKind == CTRLKIND_AFTERTOUCH) e.m_bData1 = (BYTE)v;
        else e.m_bData2 = (BYTE)v;
        LONG t = GraphViewTimeOfColumn(x, m_pView);
        // Inserting at the first event at or after t keeps the copy in time order; a new event
        // goes in front of others at the same time.
        if (!e.SETTIME(t) || !m_pCopy->INSERTAT(m_pCopy->INDEXFORTIMEGE(t), e, 1)) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            m_bFailed = TRUE;
            return FALSE;
        }
        return TRUE;
    }
    void Commit()
    {
        if (!m_pCmd || m_bFailed) return;
        // a stroke that changed nothing is not filed and tells no view
        if (SameValues(m_before, ShownValues(m_pView, m_pCopy, m_t1, m_t2)))
            return;
        // On success the command no longer belongs to the stroke. On failure it stays and the
        // destructor deletes it.
        if (CommitSnapshotCmd(m_pCmd))
            m_pCmd = NULL;
    }
    CControllersView* m_pView = NULL;

private:
    LONG m_t1, m_t2;
    CSTREAM* m_pClip = NULL;
    CSTREAM* m_pCopy = NULL;
    CSnapshotCmd* m_pCmd = NULL;
    CEVENT m_proto;
    CTempCursor m_wait;
    BOOL m_bWaiting = FALSE;
    BOOL m_bFailed = FALSE;
    std::vector<ShownValue> m_before;
};

} // namespace

// Each column holds its drawn row plus one, with 0 for a column the pencil didn't touch. Runs of
// one row store a single event: columns 5, 5, 0, 5, 6 put row 4 at the first column and row 5 at
// the fifth. A failed Put leaves before Commit, so nothing is kept.
void CCtrlPencilTool::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    CStroke stroke(hwnd, lFrom, lThru);
    if (!stroke.IsMade()) return;
    int sLast = -1;
    int nCols = (int)m_aColumns.size();
    for (int c = m_nLeftmost; c <= m_nRightmost; c++) {
        if (c < 0 || c >= nCols) continue;
        int s = m_aColumns[c];
        if (s == 0 || s == sLast) continue;
        sLast = s;
        if (!stroke.Put(c, s - 1)) return;
    }
    stroke.Commit();
}

// Interpolates a row for each column and stores an event only where the row changes. From (0,0) to
// (10,2), columns 0, 5 and 10 get rows 0, 1 and 2, and the rest add nothing. A line with equal
// start and end columns or rows keeps the start row, which also avoids dividing by zero.
void CCtrlLineTool::Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY)
{
    CStroke stroke(hwnd, lFrom, lThru);
    if (!stroke.IsMade()) return;
    int sx = m_nStartX, sy = m_nStartY, ex = nEndX, ey = nEndY;
    int nLast = GRAPH_NONE;
    for (int c = m_nLeftmost; c <= m_nRightmost; c++) {
        int row = (ex == sx || ey == sy) ? sy : (int)(sy + (LONG)(c - sx) * (ey - sy) / (ex - sx));
        if (row == nLast) continue;
        nLast = row;
        if (!stroke.Put(c, row)) return;
    }
    stroke.Commit();
}

// The stroke's constructor has already cleared the range, so committing it is the whole erasure. A
// range that held nothing compares equal and files no undo step.
void CCtrlEraserTool::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    CStroke stroke(hwnd, lFrom, lThru);
    if (stroke.IsMade())
        stroke.Commit();
    if (GetCapture() == hwnd)
        ReleaseCapture();
}
