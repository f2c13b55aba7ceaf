// The graph view frame: axes, scrolling, ruler, Now marker and grid.
#include "views/graph/graphview.h"
#include <windowsx.h>
#include <stdio.h>
#include "tarvek.h"
#include "core/song.h"
#include "shell/helpers/services.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/colors.h"

// Turns the time and value axes held in the view into pixels and back, and builds the scrolling,
// ruler, Now marker and grid on them. Painting and mouse code convert through
// GraphViewTimeOfColumn, GraphViewColumnOfTime and GraphViewRowOfValue, which read m_lLeft,
// m_nZoom, m_nTimebase, m_nTopValue and m_nScale; after changing one of these, repaint the panes
// and reset the scroll bar concerned. Messages enter through GraphViewOnMessage for the view
// window, GraphRulerWndProc for the ruler and GraphPaneMouse for the graph pane. A ruler click
// only sets Now in the song; the marker moves when a HINT_NOW message arrives.
CGraphView::CGraphView()
    : m_pTool(NULL), m_lLeft(0), m_lNowShown(0), m_nZoom(50), m_nTopValue(0), m_nScale(1),
      m_nTimebase(120), m_hwndVScroll(NULL), m_hwndHScroll(NULL), m_hwndGraph(NULL),
      m_hwndScale(NULL), m_hwndRuler(NULL)
{
}

CGraphView::~CGraphView()
{
    // the derived view, often the range tool's sink, is gone already: the
    // tool must not tell it of the range it drops
    if (auto* pRange = dynamic_cast<CRangeSelectTool*>(m_pTool))
        pRange->m_pSink = NULL;
    delete m_pTool;
    m_pTool = NULL;
}

CGraphView* GraphViewFromHwnd(HWND hwnd)
{
    // A view of another kind gives NULL, and so does a NULL from ViewFromHwnd, so callers have to
    // test the result.
    return dynamic_cast<CGraphView*>(ViewFromHwnd(hwnd));
}

// ---- the axes

static LONG AtLeast1(LONG n) { return n < 1 ? 1 : n; }
// Zoom, timebase and scale all serve as divisors below, where a 0 would fault.
static LONG Zoom(const CGraphView* p) { return AtLeast1(p->m_nZoom); }
static LONG Timebase(const CGraphView* p) { return AtLeast1(p->m_nTimebase); }
static LONG Scale(const CGraphView* p) { return AtLeast1(p->m_nScale); }

static LONG ClampLong(long long n)
{
    // The limits are symmetric, so the result can be negated without overflow.
    return n > 0x7FFFFFFFLL ? 0x7FFFFFFF : n < -0x7FFFFFFFLL ? -0x7FFFFFFF : (LONG)n;
}

LONG GraphViewTimeOfColumn(int x, const CGraphView* pView)
{
    // The column becomes 120ths of a beat first, then ticks. At zoom 50 and timebase 480, column
    // 60 gives 60 * 100 / 50 = 120, a full beat, and so lies 480 ticks right of m_lLeft.
    long long n = ((long long)x * 100) / Zoom(pView);
    return ClampLong(pView->m_lLeft + n * Timebase(pView) / 120);
}

int GraphViewColumnOfTime(LONG t, const CGraphView* pView)
{
    // Reverses GraphViewTimeOfColumn, but both truncate, so a round trip can lose a pixel: at zoom
    // 30 and timebase 120, column 1 is tick 3, and tick 3 is column 0. Times before m_lLeft give
    // negative columns or 0.
    long long n = (((long long)t - pView->m_lLeft) * 120 / Timebase(pView)) * Zoom(pView) / 100;
    return n > 32767 ? 32767 : n < -32767 ? -32767 : (int)n;
}

int GraphViewRowOfValue(int v, const CGraphView* pView)
{
    // Rows grow downwards while values grow upwards: with 127 at the top and a scale of 2, value
    // 100 falls on row 13. Division truncates toward zero, so a value less than one scale step
    // above the top still gives row 0.
    int n = (pView->m_nTopValue - v) / (int)Scale(pView);
    return n > 32767 ? 32767 : n < -32767 ? -32767 : n;
}

static int ClientWidth(HWND hwnd)
{
    // Zeroed first, so that a pane not yet created counts as 0 pixels wide.
    RECT rc = { 0, 0, 0, 0 };
    if (hwnd) GetClientRect(hwnd, &rc);
    return rc.right;
}

static int ClientHeight(HWND hwnd)
{
    RECT rc = { 0, 0, 0, 0 };
    if (hwnd) GetClientRect(hwnd, &rc);
    return rc.bottom;
}

LONG GraphViewRightTime(const CGraphView* pView)
{
    // The client width is one past the last visible column, so this time is an exclusive bound;
    // callers compare with <.
    return GraphViewTimeOfColumn(ClientWidth(pView->m_hwndGraph), pView);
}

int GraphViewReadZoom(LPCSTR pszSection, int nDefault)
{
    int n = GetIniInt(pszSection, "Xres", nDefault, NULL);
    // The upper bound is the most that m_nZoom, a short, can hold.
    return n < 1 ? 1 : n > 32767 ? 32767 : n;
}

// ---- the children

static BOOL CreateChild(HWND* phwnd, int id, LPCSTR pszClass, DWORD dwStyle, DWORD dwExStyle, CGraphView* pView)
{
    *phwnd = NULL;
    if (!pView || !pView->m_hwnd)
        return FALSE;
    *phwnd = CreateWindowEx(dwExStyle, pszClass, "", WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, 0, 0,
                            pView->m_hwnd, (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
    return *phwnd != NULL;
}

BOOL GraphViewCreateVScroll(int id, CGraphView* pView)
{
    // The handle is stored before SetPlainLook runs, so FALSE can still leave a created bar in
    // m_hwndVScroll.
    return CreateChild(&pView->m_hwndVScroll, id, "SCROLLBAR", SBS_VERT, 0, pView) && SetPlainLook(pView->m_hwndVScroll);
}

BOOL GraphViewCreateHScroll(int id, CGraphView* pView)
{
    return CreateChild(&pView->m_hwndHScroll, id, "SCROLLBAR", SBS_HORZ, 0, pView) && SetPlainLook(pView->m_hwndHScroll);
}

BOOL GraphViewCreateRuler(int id, LPCSTR pszClass, CGraphView* pView)
{
    return CreateChild(&pView->m_hwndRuler, id, pszClass, WS_CLIPCHILDREN, 0, pView);
}

BOOL GraphViewCreateScalePane(int id, LPCSTR pszClass, CGraphView* pView)
{
    return CreateChild(&pView->m_hwndScale, id, pszClass, WS_BORDER, 0, pView);
}

BOOL GraphViewCreateGraphPane(int id, LPCSTR pszClass, CGraphView* pView)
{
    return CreateChild(&pView->m_hwndGraph, id, pszClass, WS_BORDER, 0, pView);
}

void GraphViewLayout(CGraphView* pView, int cx, int cy, int cxScale, int cyRuler)
{
    int cxV = GetSystemMetrics(SM_CXVSCROLL), cyH = GetSystemMetrics(SM_CYHSCROLL);
    // The graph gets what the scale pane, ruler and bars leave: a width of 400 with a scale pane
    // of 40 and a bar of 17 gives 343. A window too small for them gives 0, not a negative size.
    int cxGraph = cx - cxScale - cxV, cyGraph = cy - cyRuler - cyH;
    if (cxGraph < 0) cxGraph = 0;
    if (cyGraph < 0) cyGraph = 0;
    if (pView->m_hwndRuler) MoveWindow(pView->m_hwndRuler, cxScale, 0, cxGraph, cyRuler, TRUE);
    if (pView->m_hwndScale) MoveWindow(pView->m_hwndScale, 0, cyRuler, cxScale, cyGraph, TRUE);
    if (pView->m_hwndGraph) MoveWindow(pView->m_hwndGraph, cxScale, cyRuler, cxGraph, cyGraph, TRUE);
    if (pView->m_hwndVScroll) MoveWindow(pView->m_hwndVScroll, cxScale + cxGraph, cyRuler, cxV, cyGraph, TRUE);
    if (pView->m_hwndHScroll) MoveWindow(pView->m_hwndHScroll, cxScale, cyRuler + cyGraph, cxGraph, cyH, TRUE);
    // Has to follow the moves, because the vertical range is worked out from the graph pane's new
    // client height.
    GraphViewSetVScroll(pView);
    GraphViewSetHScroll(pView->m_lLeft, pView);
}

// ---- horizontal scrolling

void GraphViewSetHScroll(LONG t, CGraphView* pView)
{
    if (!pView->m_hwndHScroll || !g_pSeq)
        return;
    const CMETERMAP& map = g_pSeq->m_meterMap;
    LONG lMax = g_pSeq->GETLASTEVENTSTARTTIME();
    // The range reaches at least to measure 128, which leaves room to scroll past the end of a
    // short song, and at least to t, so the thumb's position stays inside it.
    LONG l128 = map.MBT2TICK(128, 1, 0);
    if (l128 > lMax) lMax = l128;
    if (t > lMax) lMax = t;
    // Positions are measure numbers from 1, the form in which GraphViewOnHScroll gets them back as
    // nPos. The range is set without a redraw, since SetScrollPos redraws the bar.
    SetScrollRange(pView->m_hwndHScroll, SB_CTL, 1, map.TICK2MEAS(lMax), FALSE);
    SetScrollPos(pView->m_hwndHScroll, SB_CTL, map.TICK2MEAS(t), TRUE);
}

// the time span of n columns
static LONG SpanOfColumns(int n, const CGraphView* pView)
{
    // The same steps as in GraphViewTimeOfColumn but without m_lLeft, since the result is a length
    // and not a time.
    return ClampLong((((long long)n * 100) / Zoom(pView)) * Timebase(pView) / 120);
}

BOOL GraphViewOnHScroll(int nCode, int nPos, CGraphView* pView)
{
    int w = ClientWidth(pView->m_hwndGraph);
    LONG lTb = Timebase(pView);
    // A page is three quarters of the pane, so a quarter of the old picture stays in sight. For
    // 800 columns at zoom 50 and timebase 120 that is 600 columns, or 1200 ticks: ten beats.
    LONG lPage = SpanOfColumns(3 * w / 4, pView);
    LONG lLeft = pView->m_lLeft;
    switch (nCode) {
    case SB_LINEUP:
        // A line step is a whole beat or nothing, because the picture is shifted by a beat's width
        // below. With 120 ticks to the beat a left edge at 100 stays put; SB_TOP takes it to 0.
        if (lLeft < lTb) return FALSE;
        lLeft -= lTb;
        break;
    case SB_LINEDOWN: lLeft += lTb; break;
    case SB_PAGEUP:
        if (lPage < lLeft) lLeft -= lPage;
        else if (lLeft == 0) return FALSE;
        else lLeft = 0;
        break;
    case SB_PAGEDOWN: lLeft += lPage; break;
    case SB_THUMBTRACK:
        if (!g_pSeq) return FALSE;
        // nPos is a measure number, as set in GraphViewSetHScroll, and the view goes to that
        // measure's first tick.
        lLeft = g_pSeq->m_meterMap.MBT2TICK(nPos, 1, 0);
        break;
    case SB_TOP:
        if (lLeft == 0) return FALSE;
        lLeft = 0;
        break;
    // Goes on by one full pane width from where the view stands; the song's length plays no part.
    case SB_BOTTOM: lLeft += SpanOfColumns(w, pView); break;
    default: return FALSE;
    }
    if (lLeft < 0) lLeft = 0;
    pView->m_lLeft = lLeft;
    if (nCode == SB_LINEUP || nCode == SB_LINEDOWN) {
        // At zoom 50 a beat is 60 pixels wide. ScrollWindow shifts the picture and invalidates the
        // strip it uncovers, so a line step does not repaint the whole pane.
        int cxBeat = (int)(120 * Zoom(pView) / 100);
        UpdateWindow(pView->m_hwndGraph);
        ScrollWindow(pView->m_hwndGraph, nCode == SB_LINEUP ? cxBeat : -cxBeat, 0, NULL, NULL);
    } else {
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
    }
    InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
    // Nothing stops the view from moving right past the bar's old range; this call widens the
    // range to hold the new left edge.
    GraphViewSetHScroll(pView->m_lLeft, pView);
    return TRUE;
}

// ---- vertical scrolling

void GraphViewSetVScroll(CGraphView* pView)
{
    if (!pView->m_hwndVScroll)
        return;
    // nP is the span of values the pane shows. With a largest value of 127 and 50 rows at scale 2,
    // nP is 100 and the bar runs from 0 to 27: position 0 puts 127 at the top, and position 27
    // puts 100 there and 0 at the bottom edge.
    int nP = ClientHeight(pView->m_hwndGraph) * (int)Scale(pView);
    int nM = pView->GetMaxValue();
    int nMax = nM - nP;
    if (nMax < 0) nMax = 0;
    SetScrollRange(pView->m_hwndVScroll, SB_CTL, 0, nMax, FALSE);
    SetScrollPos(pView->m_hwndVScroll, SB_CTL, nM - pView->m_nTopValue, TRUE);
    // When the whole axis fits, the range is 0 to 0 and the bar is greyed.
    EnableWindow(pView->m_hwndVScroll, nMax != 0);
}

BOOL GraphViewOnVScroll(int nCode, int nPos, CGraphView* pView)
{
    int s = (int)Scale(pView);
    int nP = ClientHeight(pView->m_hwndGraph) * s;
    int nM = pView->GetMaxValue();
    int t = pView->m_nTopValue, tNew = t;
    switch (nCode) {
    case SB_LINEUP: if (t < nM - s) tNew = t + s; break;
    case SB_LINEDOWN: if (t > nP + s) tNew = t - s; break;
    case SB_PAGEUP:
        if (t + nP < nM) tNew = t + nP;
        else if (t < nM) tNew = nM;
        break;
    case SB_PAGEDOWN:
        // A full page down needs another full page below it. With nP at 100, a top of 250 goes to
        // 150, but a top of 150 goes to 100, which keeps 0 at the bottom edge instead of showing
        // blank rows under it.
        if (t >= 2 * nP) tNew = t - nP;
        else if (t > nP) tNew = nM < nP ? nM : nP;
        break;
    case SB_THUMBTRACK:
        // Reverses the position set in GraphViewSetVScroll, which counts down from the largest
        // value: 127 and position 27 give a top of 100.
        tNew = nM - nPos;
        if (tNew < nP) tNew = nP;
        break;
    case SB_TOP: if (t < nM) tNew = nM; break;
    case SB_BOTTOM: if (t > nP) tNew = nM < nP ? nM : nP; break;
    default: return FALSE;
    }
    // A view at its limit is neither repainted nor its bar reset, and FALSE tells the caller that
    // nothing moved.
    if (tNew == t)
        return FALSE;
    pView->m_nTopValue = (short)tNew;
    if (nCode == SB_LINEUP) {
        UpdateWindow(pView->m_hwndGraph);
        // A line step changes the top by m_nScale values, which is one pixel row at any scale.
        ScrollWindow(pView->m_hwndGraph, 0, 1, NULL, NULL);
    } else if (nCode == SB_LINEDOWN) {
        ScrollWindow(pView->m_hwndGraph, 0, -1, NULL, NULL);
    } else {
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
    }
    InvalidateRect(pView->m_hwndScale, NULL, TRUE);
    GraphViewSetVScroll(pView);
    return TRUE;
}

// ---- Now

void GraphViewDrawNowMarker(HWND hwndRuler, HDC hdc, LONG t, CGraphView* pView)
{
    if (!hwndRuler)
        return;
    RECT rcClient;
    GetClientRect(hwndRuler, &rcClient);
    int x = GraphViewColumnOfTime(t, pView);
    RECT rc = { x, rcClient.bottom - g_cyLine, x + g_cxChar, rcClient.bottom };
    // Without a DC from the caller one is borrowed for this call; a DC passed in stays the
    // caller's to release.
    HDC hdcOwn = hdc ? NULL : GetDC(hwndRuler);
    // Inverting makes the marker its own eraser: a second call with the same time and axis
    // restores the pixels. Before m_lLeft or the zoom changes, the marker must therefore be
    // inverted away or the ruler invalidated.
    InvertRect(hdc ? hdc : hdcOwn, &rc);
    if (hdcOwn) ReleaseDC(hwndRuler, hdcOwn);
}

void GraphViewSetNow(LONG t, CGraphView* pView)
{
    LONG lRight = GraphViewRightTime(pView);
    // Worked out before m_lLeft can change, as it tells whether the old marker stands on the ruler
    // and has to be inverted away.
    BOOL bShownIn = pView->m_lNowShown >= pView->m_lLeft && pView->m_lNowShown < lRight;
    if (t >= pView->m_lLeft && t < lRight) {
        if (bShownIn)
            GraphViewDrawNowMarker(pView->m_hwndRuler, NULL, pView->m_lNowShown, pView);
        GraphViewDrawNowMarker(pView->m_hwndRuler, NULL, t, pView);
    } else if ((pView->m_hwndGraph && GetCapture() == pView->m_hwndGraph) || (GetKeyState(VK_SCROLL) & 1)) {
        if (bShownIn)
            GraphViewDrawNowMarker(pView->m_hwndRuler, NULL, pView->m_lNowShown, pView);
    } else {
        LONG z = Zoom(pView);
        // The view jumps so that Now lies at or a little right of the left edge: at zoom 50, time
        // 1234 gives 1200. A negative time gives 0, since m_lLeft must not fall below 0.
        pView->m_lLeft = t < 0 ? 0 : z * (t / z);
        GraphViewSetHScroll(pView->m_lLeft, pView);
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
    }
    // Kept even when Now is out of sight. After a jump the ruler has only been invalidated, and
    // its later paint places the marker from this value.
    pView->m_lNowShown = t;
}

// ---- the ruler

void GraphViewPaintRuler(HWND hwndRuler, CGraphView* pView)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwndRuler, &ps);
    RECT rcClient;
    GetClientRect(hwndRuler, &rcClient);
    HBRUSH hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (ps.fErase) FillRect(hdc, &ps.rcPaint, hbrFace);
    DeleteObject(hbrFace);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(hdc, TRANSPARENT);
    HFONT hfontOld = g_hfontNormal ? (HFONT)SelectObject(hdc, g_hfontNormal) : NULL;
    LONG lRight = GraphViewRightTime(pView);

    // The measure band is one text line high and ends a quarter line above the bottom: with a line
    // of 16 and a height of 40 it covers rows 20 to 36. A paint that misses it skips the measures.
    RECT rcBand = { 0, rcClient.bottom - g_cyLine / 4 - g_cyLine, rcClient.right, rcClient.bottom - g_cyLine / 4 };
    RECT rcMeet;
    if (g_pSeq && IntersectRect(&rcMeet, &rcBand, &ps.rcPaint)) {
        HPEN hpenShadow = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
        HPEN hpenLight = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN hpenOld = (HPEN)SelectObject(hdc, hpenShadow);
        const CMETERMAP& map = g_pSeq->m_meterMap;
        // Starts with the measure that holds the left edge. Its first tick may lie left of column
        // 0, so a measure cut by the edge still gets its lines.
        LONG m = map.MBT2TICK(map.TICK2MEAS(pView->m_lLeft), 1, 0);
        // Bounds the loop however many measures fall in view; a map that fails to advance is
        // caught by the n <= m test.
        int nGuard = 0;
        while (m < lRight && nGuard++ < 32768) {
            LONG n = map.TICKNEXTMEAS(m);
            RECT rc = { GraphViewColumnOfTime(m, pView) + 1, rcBand.top, GraphViewColumnOfTime(n, pView) + 1, rcBand.bottom };
            char sz[16];
            snprintf(sz, sizeof sz, "-%u-", (unsigned)map.TICK2MEAS(m));
            DrawText(hdc, sz, -1, &rc, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
            int h = rc.bottom - rc.top;
            // A shadow line with a highlight line one pixel beside or below it gives the band an
            // engraved look.
            SelectObject(hdc, hpenShadow);
            MoveToEx(hdc, rc.left + 2, rc.bottom - 1, NULL); LineTo(hdc, rc.right + 1, rc.bottom - 1);
            MoveToEx(hdc, rc.right, rc.top + h / 3, NULL); LineTo(hdc, rc.right, rc.bottom - 1);
            SelectObject(hdc, hpenLight);
            MoveToEx(hdc, rc.left, rc.bottom, NULL); LineTo(hdc, rc.right, rc.bottom);
            MoveToEx(hdc, rc.right + 1, rc.top + h / 3, NULL); LineTo(hdc, rc.right + 1, rc.bottom);
            if (n <= m) break;
            m = n;
        }
        // The pens have to be out of the DC before they are deleted.
        SelectObject(hdc, hpenOld);
        DeleteObject(hpenShadow);
        DeleteObject(hpenLight);
    }
    HPEN hpenOld = (HPEN)SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveToEx(hdc, 0, 0, NULL);
    LineTo(hdc, 0, rcClient.bottom);
    SelectObject(hdc, hpenOld);

    char sz[16];
    snprintf(sz, sizeof sz, "x=%d%% ", pView->m_nZoom);
    RECT rcZoom = { rcClient.right - 8 * g_cxChar, 0, rcClient.right, g_cyLine };
    DrawText(hdc, sz, -1, &rcZoom, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);

    // Comes last because it inverts what is already painted. The paint's own DC confines it to the
    // update region, so the part of a marker still standing outside that region is not inverted a
    // second time.
    if (pView->m_lNowShown >= pView->m_lLeft && pView->m_lNowShown < lRight)
        GraphViewDrawNowMarker(hwndRuler, hdc, pView->m_lNowShown, pView);
    if (hfontOld) SelectObject(hdc, hfontOld);
    EndPaint(hwndRuler, &ps);
}

void GraphViewRulerClick(int x, CGraphView* pView)
{
    if (g_bPlaying) {
        MessageBeep(0);
        return;
    }
    // Columns left of the ruler count as column 0, so a click cannot set a time before m_lLeft.
    if (g_pSeq)
        g_pSeq->SETNOW(GraphViewTimeOfColumn(x < 0 ? 0 : x, pView));
}

void GraphViewRulerDrag(int x, UINT nKeyFlags, CGraphView* pView)
{
    // Refuses silently during play, unlike a click, because a beep here would sound for every
    // mouse move.
    if ((nKeyFlags & MK_LBUTTON) && !g_bPlaying && g_pSeq)
        g_pSeq->SETNOW(GraphViewTimeOfColumn(x < 0 ? 0 : x, pView));
}

LRESULT CALLBACK GraphRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    // With no graph view behind the window, WM_PAINT goes to DefWindowProc, which validates the
    // window and so keeps the message from repeating.
    if (pView) {
        switch (msg) {
        case WM_PAINT: GraphViewPaintRuler(hwnd, pView); return 0;
        case WM_LBUTTONDOWN: GraphViewRulerClick(GET_X_LPARAM(lParam), pView); return 0;
        case WM_MOUSEMOVE: GraphViewRulerDrag(GET_X_LPARAM(lParam), (UINT)wParam, pView); return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- the grid

void GraphViewDrawGrid(CGraphView* pView, HDC hdc, const PAINTSTRUCT* pps, int nSpacing, LONG lEndTime)
{
    const RECT& rc = pps->rcPaint;
    int s = (int)Scale(pView);
    if (nSpacing < 1) nSpacing = 1;
    HPEN hpenOld = (HPEN)SelectObject(hdc, GetRulesPen());
    // Lines are nSpacing pixels apart, which is nStep values. With scale 2, spacing 10 and a top
    // of 127, nStep is 20, the first line is value 120 on row 3, and the next is value 100 on row
    // 13.
    int nStep = s * nSpacing;
    int v = (pView->m_nTopValue / nStep) * nStep;
    // Division truncates toward zero, so for a negative top the multiple found may lie above it.
    if (v > pView->m_nTopValue) v -= nStep;
    int y = GraphViewRowOfValue(v, pView);
    while (v >= 0 && y <= rc.bottom) {
        MoveToEx(hdc, rc.left, y, NULL);
        LineTo(hdc, rc.right, y);
        y += nSpacing;
        v -= nStep;
    }
    int yZero = pView->m_nTopValue / s;
    if (yZero <= rc.bottom) {
        MoveToEx(hdc, 0, yZero, NULL);
        LineTo(hdc, rc.right, yZero);
    }
    if (g_pSeq) {
        const CMETERMAP& map = g_pSeq->m_meterMap;
        LONG z = Zoom(pView), tb = Timebase(pView);
        for (int nPass = 0; nPass < 2; nPass++) {
            // Beat lines are left out once a pixel covers more than an eighth of a beat. At
            // timebase 120 the limit is 15 ticks: zoom 7 gives 100 / 7 = 14 and keeps them, zoom 6
            // gives 16 and drops them. Measure lines come in the second pass, over the beat lines,
            // and have no such limit.
            if (nPass == 0 && ((100 / z) * tb) / 120 > tb / 8)
                continue;
            SelectObject(hdc, nPass == 0 ? GetRulesPen() : GetMajorRulesPen());
            // Asking from one tick before the left edge catches a beat or measure that starts
            // exactly on it.
            LONG t = pView->m_lLeft <= 0 ? 0
                   : nPass == 0 ? map.TICKNEXTBEAT(pView->m_lLeft - 1) : map.TICKNEXTMEAS(pView->m_lLeft - 1);
            int nGuard = 0;
            while (t < lEndTime && nGuard++ < 65536) {
                int x = GraphViewColumnOfTime(t, pView);
                if (x > rc.right) break;        // the rest lies right of the paint
                MoveToEx(hdc, x, rc.top, NULL);
                LineTo(hdc, x, rc.bottom);
                LONG tNext = nPass == 0 ? map.TICKNEXTBEAT(t) : map.TICKNEXTMEAS(t);
                if (tNext <= t) break;
                t = tNext;
            }
        }
    }
    SelectObject(hdc, hpenOld);
}

// ---- the pane's mouse and the view's messages

void GraphViewSetTool(CGraphView* pView, CMouseTool* pTool)
{
    RefreshCursor();
    CMouseTool* pOld = pView->m_pTool;
    // Deleting a range tool sends its sink an empty range. With m_pTool already NULL, code reached
    // from there cannot find the dying tool.
    pView->m_pTool = NULL;
    delete pOld;
    // The view owns pTool from here on and deletes it later, so it must come from new and must not
    // be the tool just replaced.
    pView->m_pTool = pTool;
}

BOOL GraphPaneMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // For these four messages the answer is TRUE even when no tool is set, so the caller can treat
    // them as dealt with.
    if (msg != WM_LBUTTONDOWN && msg != WM_MOUSEMOVE && msg != WM_LBUTTONUP && msg != WM_CANCELMODE)
        return FALSE;
    CGraphView* pView = GraphViewFromHwnd(hwnd);
    CMouseTool* pTool = pView ? pView->m_pTool : NULL;
    if (!pTool)
        return TRUE;
    // The signed macros matter while the mouse is captured: left of or above the pane the
    // coordinates are negative, and LOWORD would turn them into large positive ones.
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (msg) {
    case WM_LBUTTONDOWN: pTool->OnLButtonDown(hwnd, x, y, (UINT)wParam); break;
    case WM_MOUSEMOVE: pTool->OnMouseMove(hwnd, x, y, (UINT)wParam); break;
    case WM_LBUTTONUP: pTool->OnLButtonUp(hwnd, x, y, (UINT)wParam); break;
    case WM_CANCELMODE: pTool->OnCancelMode(hwnd); break;
    }
    return TRUE;
}

BOOL GraphViewOnMessage(CGraphView* pView, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_HSCROLL:
        if ((HWND)lParam != pView->m_hwndHScroll) return FALSE;     // another control's
        // The handler's answer is dropped: TRUE from here means that the message was this view's,
        // not that the view moved.
        GraphViewOnHScroll(LOWORD(wParam), (short)HIWORD(wParam), pView);
        return TRUE;
    case WM_VSCROLL:
        if ((HWND)lParam != pView->m_hwndVScroll) return FALSE;
        GraphViewOnVScroll(LOWORD(wParam), (short)HIWORD(wParam), pView);
        return TRUE;
    case WMU_SONGCHANGED:
        if (wParam == HINT_NOW) {
            GraphViewSetNow((LONG)lParam, pView);
            return TRUE;
        }
        if (wParam == HINT_TIMEBASE && g_pSeq) {
            // The axis functions read this copy and not the song, so it has to be renewed before
            // the panes repaint.
            pView->m_nTimebase = (short)g_pSeq->m_nTimebase;
            InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
            InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
            return FALSE;       // the view rescales its own times too
        }
        if (wParam == HINT_METER) {
            // A new meter shifts the measure lines and renumbers the bar, but the timebase copy
            // and m_lLeft stay as they are.
            InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
            InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
            GraphViewSetHScroll(pView->m_lLeft, pView);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
