// The graph pane's mouse tools: a time range, a drawn curve, a line, an erased stretch.
#include "views/graph/graphview.h"
#include <new>
#include "resource.h"
#include "orvutil.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/msgbox.h"

// Holding the mouse capture is what marks a stroke as in progress: the move, release and cancel
// handlers of all four tools test it before doing more than set the cursor. A button-up that
// follows a cancelled stroke therefore changes nothing. The test for a null window matters because
// GetCapture also returns NULL when no window has the capture.
static BOOL Captured(HWND hwnd) { return hwnd && GetCapture() == hwnd; }

static RECT ClientRectOf(HWND hwnd)
{
    RECT rc = { 0, 0, 0, 0 };
    if (hwnd) GetClientRect(hwnd, &rc);
    return rc;
}

// the smaller of the value axis in rows and the pane's height
static short LowestRow(HWND hwnd, CGraphView* pView)
{
    // A scale below 1 counts as 1, which also keeps the division from dividing by zero. A maximum
    // of 127 at scale 2 gives row 63; in a pane 50 pixels high the result is 50.
    int nScale = pView->m_nScale < 1 ? 1 : pView->m_nScale;
    int n = pView->GetMaxValue() / nScale;
    int h = ClientRectOf(hwnd).bottom;
    if (h < n) n = h;
    return (short)(n < 0 ? 0 : n);
}

// ---- range

CRangeSelectTool::CRangeSelectTool(CRangeSink* pSink, HCURSOR hCursor)
    : CMouseTool(hCursor), m_bNewRange(0), m_lAnchor(0), m_lCurrent(0), m_pSink(pSink), m_hwndPane(NULL)
{
}

// The sink is told of an empty range here, so it must outlive the tool.
CRangeSelectTool::~CRangeSelectTool()
{
    m_lAnchor = m_lCurrent = 0;
    if (m_pSink)
        m_pSink->SetRange(0, 0);
}

static void Order(LONG* a, LONG* b)
{
    if (*a > *b) { LONG t = *a; *a = *b; *b = t; }
}

// Inverting the same strip twice restores the pixels, so one call both shows and hides a part of
// the band. Equal times draw nothing.
static void InvertStrip(HDC hdc, CGraphView* pView, LONG t1, LONG t2, int nBottom)
{
    Order(&t1, &t2);
    if (t1 == t2)
        return;
    RECT rc = { GraphViewColumnOfTime(t1, pView), 0, GraphViewColumnOfTime(t2, pView), nBottom };
    InvertRect(hdc, &rc);
}

// Inverts only what differs between the old and new band: the stretch between the two left ends
// and the one between the two right ends. Going from 10..20 to 15..30 inverts 10..15 and 20..30.
// It also holds for separate bands: from 10..20 to 30..40 it inverts 10..30 and 20..40, and the
// doubly inverted 20..30 ends unchanged.
void CRangeSelectTool::UpdateBand(HWND hwnd, LONG lOldA, LONG lOldB, LONG lNewA, LONG lNewB)
{
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (!pView)
        return;
    m_hwndPane = hwnd;
    LONG lLeft = pView->m_lLeft, lRight = GraphViewRightTime(pView);
    LONG a[4] = { lOldA, lOldB, lNewA, lNewB };
    Order(&a[0], &a[1]);
    Order(&a[2], &a[3]);
    // Times outside the visible stretch move to its nearer edge, so a strip lying wholly off the
    // pane shrinks to nothing.
    for (LONG& t : a)
        t = t < lLeft ? lLeft : t > lRight ? lRight : t;
    int nScale = pView->m_nScale < 1 ? 1 : pView->m_nScale;
    // The bottom of a rectangle is exclusive, hence the 1 added: a top value of 127 at scale 2
    // gives 64, covering rows 0 to 63.
    int nBottom = pView->m_nTopValue / nScale + 1;
    HDC hdc = GetDC(hwnd);
    InvertStrip(hdc, pView, a[0], a[2], nBottom);
    InvertStrip(hdc, pView, a[1], a[3], nBottom);
    ReleaseDC(hwnd, hdc);
}

void CRangeSelectTool::OnLButtonDown(HWND hwnd, int x, int, UINT nKeyFlags)
{
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (!pView)
        return;
    // Shift adjusts the existing range at once and takes no capture, so no drag follows and the
    // sink is told here rather than on release.
    if (nKeyFlags & MK_SHIFT) {
        LONG t = GraphViewTimeOfColumn(x < 0 ? 0 : x, pView);
        LONG a = m_lAnchor, b = m_lCurrent;
        Order(&a, &b);
        // Outside the range the nearer end moves out to the click; inside it the closer end moves
        // in. With 10..20, a click at 13 gives 13..20, while the tie at 15 moves the right end and
        // gives 10..15.
        if (t <= a) a = t;
        else if (t >= b) b = t;
        else if (t - a < b - t) a = t;
        else b = t;
        UpdateBand(hwnd, m_lAnchor, m_lCurrent, a, b);
        m_lAnchor = a;
        m_lCurrent = b;
        if (m_pSink) m_pSink->SetRange(m_lAnchor, m_lCurrent);
        return;
    }
    if (nKeyFlags & MK_CONTROL)
        return;
    // A plain press only arms a new range; the old one stays on screen and in the members until
    // OnMouseMove replaces it.
    SetCapture(hwnd);
    m_bNewRange = 1;
}

void CRangeSelectTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    SetToolCursor(this);
    if (!Captured(hwnd))
        return;
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (!pView)
        return;
    RECT rc = ClientRectOf(hwnd);
    BOOL bScrolled = FALSE;
    if (x < 0) {
        bScrolled |= GraphViewOnHScroll(SB_LINEUP, 0, pView);
        x = 0;
    } else if (x >= rc.right) {
        bScrolled |= GraphViewOnHScroll(SB_LINEDOWN, 0, pView);
        x = rc.right - 1;
    }
    if (y < 0)
        bScrolled |= GraphViewOnVScroll(SB_LINEUP, 0, pView);
    else if (y >= rc.bottom)
        bScrolled |= GraphViewOnVScroll(SB_LINEDOWN, 0, pView);
    // The scrolled pane must be painted before the band changes, because inversion works on the
    // pixels already there.
    if (bScrolled)
        UpdateWindow(pView->m_hwnd);
    LONG t = GraphViewTimeOfColumn(x < 0 ? 0 : x, pView);
    if (t != m_lCurrent) {
        // The old ends are saved before the anchor moves, since UpdateBand needs them to take the
        // old band off the screen.
        LONG lOldA = m_lAnchor, lOldB = m_lCurrent;
        if (m_bNewRange) {
            m_bNewRange = 0;
            m_lAnchor = t;
        }
        m_lCurrent = t;
        UpdateBand(hwnd, lOldA, lOldB, m_lAnchor, m_lCurrent);
    }
    if (bScrolled)
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

void CRangeSelectTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    if (!Captured(hwnd))
        return;
    // Still armed means no move has set the anchor yet, so the release point goes through the move
    // handler. This has to precede ReleaseCapture, as that handler ignores a pane without capture.
    if (m_bNewRange)
        OnMouseMove(hwnd, x, y, nKeyFlags);
    m_bNewRange = 0;
    // A drag to the left leaves the anchor after the current time, so copies are ordered for the
    // sink.
    LONG a = m_lAnchor, b = m_lCurrent;
    Order(&a, &b);
    if (m_pSink) m_pSink->SetRange(a, b);
    ReleaseCapture();
}

void CRangeSelectTool::OnCancelMode(HWND hwnd)
{
    if (Captured(hwnd))
        ReleaseCapture();
}

// ---- pencil

void CPencilTool::OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (!pView)
        return;
    int nColumns = ClientRectOf(hwnd).right;
    if (nColumns < 1) nColumns = 1;
    // Columns are kept in shorts, which sets the upper limit.
    if (nColumns > 32767) nColumns = 32767;
    try {
        m_aColumns.assign((size_t)nColumns, 0);
    } catch (const std::bad_alloc&) {
        m_aColumns.clear();
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    m_nColumns = (short)nColumns;
    // The extent starts inside out, so the first point drawn pulls both ends to itself.
    m_nLeftmost = (short)(nColumns - 1);
    m_nRightmost = 0;
    m_nLastX = m_nLastY = GRAPH_NONE;
    m_nLowestRow = LowestRow(hwnd, pView);
    SetCapture(hwnd);
    OnMouseMove(hwnd, x, y, nKeyFlags);
}

void CPencilTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    SetToolCursor(this);
    if (!Captured(hwnd) || m_aColumns.empty())
        return;
    // the pane was resized during the stroke: the buffer follows it
    int nWidth = ClientRectOf(hwnd).right;
    if (nWidth >= 1 && nWidth <= 32767 && nWidth != m_nColumns) {
        try {
            // Columns already drawn keep their values and added ones start at 0, meaning not
            // drawn.
            m_aColumns.resize((size_t)nWidth, 0);
        } catch (const std::bad_alloc&) {
            nWidth = m_nColumns;
        }
        m_nColumns = (short)m_aColumns.size();
        if (m_nRightmost >= m_nColumns) m_nRightmost = (short)(m_nColumns - 1);
        if (m_nLeftmost >= m_nColumns) m_nLeftmost = (short)(m_nColumns - 1);
    }
    if (m_nLastX == GRAPH_NONE || m_nLastY == GRAPH_NONE) {
        m_nLastX = (short)x;
        m_nLastY = (short)y;
    }
    int c = x < 0 ? 0 : x > m_nColumns - 1 ? m_nColumns - 1 : x;
    int r = y > m_nLowestRow ? m_nLowestRow : y;
    if (r < 0) r = 0;
    // The row is stored plus 1 so that row 0 differs from an untouched column. Only the column
    // under the pointer is stored; those jumped over since the last move are painted below but not
    // written here.
    m_aColumns[(size_t)c] = (short)(r + 1);
    if (c < m_nLeftmost) m_nLeftmost = (short)c;
    if (c > m_nRightmost) m_nRightmost = (short)c;

    int xl = m_nLastX < c ? m_nLastX : c, xr = m_nLastX < c ? c : m_nLastX;
    if (xl < 0) xl = 0;
    if (xr > m_nColumns - 1) xr = m_nColumns - 1;
    HDC hdc = GetDC(hwnd);
    COLORREF cr = GetRoleColor(CR_DRAWING);
    HBRUSH hbr = CreateSolidBrush(cr);
    HPEN hpen = CreatePen(PS_SOLID, 0, cr);
    HGDIOBJ hbrOld = SelectObject(hdc, hbr), hpenOld = SelectObject(hdc, hpen);
    // Rectangle excludes its right and bottom edges. Moving from column 10 to 14 at row 5, with
    // lowest row 50, passes 10, 5, 15, 51 and fills columns 10 to 14 down to row 50.
    Rectangle(hdc, xl, r, xr + 1, m_nLowestRow + 1);
    // The old objects go back first, because a brush or pen must not be deleted while selected
    // into a device context.
    SelectObject(hdc, hbrOld);
    SelectObject(hdc, hpenOld);
    DeleteObject(hbr);
    DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
    m_nLastX = (short)c;
    m_nLastY = (short)r;
}

void CPencilTool::OnLButtonUp(HWND hwnd, int, int, UINT)
{
    if (!Captured(hwnd))
        return;
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (pView && !m_aColumns.empty() && m_nRightmost >= m_nLeftmost)
        Apply(hwnd, GraphViewTimeOfColumn(m_nLeftmost, pView), GraphViewTimeOfColumn(m_nRightmost, pView));
    // The buffer is released only after Apply has run; the repaint then replaces the bars painted
    // during the stroke.
    m_aColumns.clear();
    m_aColumns.shrink_to_fit();
    InvalidateRect(hwnd, NULL, TRUE);
    ReleaseCapture();
}

void CPencilTool::OnCancelMode(HWND hwnd)
{
    if (!Captured(hwnd))
        return;
    ReleaseCapture();
    m_aColumns.clear();
    m_aColumns.shrink_to_fit();
}

// ---- line

void CLineTool::Band(HWND hwnd, int x, int y)
{
    HDC hdc = GetDC(hwnd);
    HPEN hpen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ hpenOld = SelectObject(hdc, hpen);
    // R2_NOT inverts the pixels under the line whatever the pen's colour, so drawing the same line
    // again removes it.
    int nRop = SetROP2(hdc, R2_NOT);
    MoveToEx(hdc, m_nStartX, m_nStartY, NULL);
    LineTo(hdc, x, y);
    SetROP2(hdc, nRop);
    SelectObject(hdc, hpenOld);
    DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
}

void CLineTool::OnLButtonDown(HWND hwnd, int x, int y, UINT)
{
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (!pView)
        return;
    m_nStartX = (short)x;
    m_nStartY = (short)y;
    m_nLastEndX = m_nLastEndY = GRAPH_NONE;
    m_nLowestRow = LowestRow(hwnd, pView);
    SetCapture(hwnd);
}

void CLineTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    SetToolCursor(this);
    if (!Captured(hwnd))
        return;
    // Takes the previous line off before the new one is drawn; GRAPH_NONE means there is none on
    // screen yet.
    if (m_nLastEndX != GRAPH_NONE && m_nLastEndY != GRAPH_NONE)
        Band(hwnd, m_nLastEndX, m_nLastEndY);
    Band(hwnd, x, y);
    m_nLastEndX = (short)x;
    m_nLastEndY = (short)y;
}

void CLineTool::OnLButtonUp(HWND hwnd, int x, int y, UINT)
{
    if (!Captured(hwnd))
        return;
    if (m_nLastEndX != GRAPH_NONE && m_nLastEndY != GRAPH_NONE)
        Band(hwnd, m_nLastEndX, m_nLastEndY);
    m_nLastEndX = m_nLastEndY = GRAPH_NONE;
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    int w = ClientRectOf(hwnd).right;
    int ex = x < 0 ? 0 : x > w - 1 ? w - 1 : x;
    if (ex < 0) ex = 0;
    int ey = y > m_nLowestRow ? m_nLowestRow : y;
    if (ey < 0) ey = 0;
    // The columns are sorted for the time range, but the release point is passed on as it is: from
    // a start at 80 to a release at 30, Apply gets the times of columns 30 and 80, with ex still
    // 30.
    m_nLeftmost = (short)(m_nStartX < ex ? m_nStartX : ex);
    m_nRightmost = (short)(m_nStartX < ex ? ex : m_nStartX);
    if (pView)
        Apply(hwnd, GraphViewTimeOfColumn(m_nLeftmost, pView), GraphViewTimeOfColumn(m_nRightmost, pView), ex, ey);
    InvalidateRect(hwnd, NULL, TRUE);
    ReleaseCapture();
}

void CLineTool::OnCancelMode(HWND hwnd)
{
    if (Captured(hwnd))
        ReleaseCapture();
}

// ---- eraser

void CEraserTool::OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags)
{
    int w = ClientRectOf(hwnd).right;
    m_nLeftmost = (short)(w > 32767 ? 32767 : w);
    m_nRightmost = 0;
    m_nLastX = GRAPH_NONE;
    SetCapture(hwnd);
    OnMouseMove(hwnd, x, y, nKeyFlags);
}

void CEraserTool::OnMouseMove(HWND hwnd, int x, int y, UINT)
{
    SetToolCursor(this);
    if (!Captured(hwnd))
        return;
    // Keeps the casts to short below from wrapping when the pointer is far outside the pane.
    x = x < -32767 ? -32767 : x > 32767 ? 32767 : x;
    if (m_nLastX == GRAPH_NONE)
        m_nLastX = (short)x;
    if (x < m_nLeftmost) m_nLeftmost = (short)x;
    if (x > m_nRightmost) m_nRightmost = (short)x;
    int xl = m_nLastX < x ? m_nLastX : x, xr = m_nLastX < x ? x : m_nLastX;
    RECT rc = ClientRectOf(hwnd);
    HDC hdc = GetDC(hwnd);
    COLORREF cr = GetRoleColor(CR_ERASING);
    HBRUSH hbr = CreateSolidBrush(cr);
    HPEN hpen = CreatePen(PS_SOLID, 0, cr);
    HGDIOBJ hbrOld = SelectObject(hdc, hbr), hpenOld = SelectObject(hdc, hpen);
    // The pointer's height affects only this painting: no row is stored, and Apply receives just a
    // time range.
    Rectangle(hdc, xl, y, xr + 1, rc.bottom);
    SelectObject(hdc, hbrOld);
    SelectObject(hdc, hpenOld);
    DeleteObject(hbr);
    DeleteObject(hpen);
    ReleaseDC(hwnd, hdc);
    m_nLastX = (short)x;
}

void CEraserTool::OnLButtonUp(HWND hwnd, int, int, UINT)
{
    if (!Captured(hwnd))
        return;
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    if (pView && m_nRightmost >= m_nLeftmost) {
        // a sweep that left the pane erases from the left edge, never before it
        int nFrom = m_nLeftmost < 0 ? 0 : m_nLeftmost;
        // With a leftmost column of -12 and a rightmost of 40, Apply gets the times of columns 0
        // and 40.
        if (m_nRightmost >= nFrom)
            Apply(hwnd, GraphViewTimeOfColumn(nFrom, pView), GraphViewTimeOfColumn(m_nRightmost, pView));
    }
    InvalidateRect(hwnd, NULL, TRUE);
    ReleaseCapture();
}

void CEraserTool::OnCancelMode(HWND hwnd)
{
    if (Captured(hwnd))
        ReleaseCapture();
}
