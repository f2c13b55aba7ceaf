// The graph view frame on a real view of a real frame: axes, scrolling,
// following Now, the ruler, the grid, the tools and a painted curve.
#include <gtest/gtest.h>
#include "support/testviews.h"
#include "support/screenshot.h"
#include "testgraph.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/colors.h"

namespace {

class Graph : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        m_hwnd = OpenTestGraphView();
        ASSERT_TRUE(m_hwnd);
        m_p = TestGraphView(m_hwnd);
        ASSERT_TRUE(m_p);
    }
    void TearDown() override
    {
        g_bPlaying = FALSE;
        if (m_hwnd && IsWindow(m_hwnd))
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        ViewsTest::TearDown();
    }
    int GraphWidth() { RECT rc; GetClientRect(m_p->m_hwndGraph, &rc); return rc.right; }
    int GraphHeight() { RECT rc; GetClientRect(m_p->m_hwndGraph, &rc); return rc.bottom; }
    void Mouse(UINT msg, int x, int y, UINT nKeys = 0)
    {
        SendMessage(m_p->m_hwndGraph, msg, nKeys, MAKELPARAM((WORD)(short)x, (WORD)(short)y));
    }
    void Drag(std::initializer_list<POINT> pts, UINT nKeys = 0)
    {
        auto it = pts.begin();
        Mouse(WM_LBUTTONDOWN, it->x, it->y, nKeys | MK_LBUTTON);
        POINT last = *it;
        for (++it; it != pts.end(); ++it) {
            Mouse(WM_MOUSEMOVE, it->x, it->y, MK_LBUTTON);
            last = *it;
        }
        Mouse(WM_LBUTTONUP, last.x, last.y, 0);
    }
    HWND m_hwnd = NULL;
    CTestGraphView* m_p = nullptr;
};

// ---- the axes

TEST_F(Graph, TimeAndColumnMapBothWaysAtSeveralZooms)
{
    struct { int nZoom, nTb; LONG lLeft; int x; LONG t; int nColOfT; } cases[] = {
        { 50, 120, 0, 60, 120, 60 },            // the default: a beat is 60 pixels
        { 100, 120, 0, 60, 60, 60 },
        { 200, 480, 960, 10, 960 + 20, 10 },
        { 33, 96, 0, 10, 24, 9 },               // truncation in the given order
        { 7, 120, 0, 1, 14, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.nZoom);
        m_p->m_nZoom = (short)c.nZoom;
        m_p->m_nTimebase = (short)c.nTb;
        m_p->m_lLeft = c.lLeft;
        EXPECT_EQ(GraphViewTimeOfColumn(c.x, m_p), c.t);
        EXPECT_EQ(GraphViewColumnOfTime(c.t, m_p), c.nColOfT);
    }
    // far right and far left of the view stay within what GDI draws
    m_p->m_nZoom = 50; m_p->m_nTimebase = 120; m_p->m_lLeft = 1000000;
    EXPECT_EQ(GraphViewColumnOfTime(0x7FFFFFF0, m_p), 32767);
    EXPECT_EQ(GraphViewColumnOfTime(0, m_p), -32767);
    // zoom, timebase or scale 0 (from an INI) divide by nothing
    m_p->m_nZoom = 0; m_p->m_nTimebase = 0; m_p->m_nScale = 0;
    EXPECT_EQ(GraphViewTimeOfColumn(1, m_p), 1000000 + 0);
    EXPECT_EQ(GraphViewRowOfValue(0, m_p), 127);
    EXPECT_NO_FATAL_FAILURE(GraphViewOnHScroll(SB_PAGEDOWN, 0, m_p));
    EXPECT_NO_FATAL_FAILURE(GraphViewSetNow(5, m_p));
}

TEST_F(Graph, ZoomFromTheIniIsAtLeastOne)
{
    struct { LPCSTR psz; int n; } cases[] = { { nullptr, 50 }, { "0", 1 }, { "-5", 1 }, { "200", 200 } };
    for (auto& c : cases) {
        WriteIniString("Test Graph", "Xres", c.psz, NULL);
        EXPECT_EQ(GraphViewReadZoom("Test Graph"), c.n) << (c.psz ? c.psz : "(none)");
    }
    WriteIniString("Test Graph", "Xres", "0", NULL);
    HWND hwnd = OpenTestGraphView();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(TestGraphView(hwnd)->m_nZoom, 1);
    UpdateWindow(TestGraphView(hwnd)->m_hwndRuler);     // paints without dividing by 0
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    WriteIniString("Test Graph", "Xres", NULL, NULL);
}

// ---- scrolling

TEST_F(Graph, HorizontalScrollCodes)
{
    int w = GraphWidth();
    ASSERT_GT(w, 100);
    LONG lPage = ((3 * w / 4) * 100 / 50) * 120 / 120;
    LONG lSpan = (w * 100 / 50) * 120 / 120;
    struct { int nCode, nPos; LONG lBefore; BOOL bMoved; LONG lAfter; } cases[] = {
        { SB_LINELEFT, 0, 100, FALSE, 100 },        // less than a beat to the left
        { SB_LINELEFT, 0, 240, TRUE, 120 },
        { SB_LINERIGHT, 0, 0, TRUE, 120 },
        { SB_PAGELEFT, 0, lPage - 1, TRUE, 0 },     // less than a page to the left
        { SB_PAGELEFT, 0, 0, FALSE, 0 },
        { SB_PAGELEFT, 0, lPage + 5, TRUE, 5 },
        { SB_PAGERIGHT, 0, 10, TRUE, 10 + lPage },
        { SB_THUMBTRACK, 3, 0, TRUE, 2 * 4 * 120 },  // measure 3 in 4/4
        { SB_TOP, 0, 0, FALSE, 0 },
        { SB_TOP, 0, 500, TRUE, 0 },
        { SB_BOTTOM, 0, 100, TRUE, 100 + lSpan },   // a whole pane width
        { SB_THUMBPOSITION, 5, 100, FALSE, 100 },
        { SB_ENDSCROLL, 0, 100, FALSE, 100 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.nCode << " from " << c.lBefore);
        m_p->m_lLeft = c.lBefore;
        EXPECT_EQ(GraphViewOnHScroll(c.nCode, c.nPos, m_p), c.bMoved);
        EXPECT_EQ(m_p->m_lLeft, c.lAfter);
    }
    // the view's own bar drives it through WM_HSCROLL
    m_p->m_lLeft = 0;
    SendMessage(m_hwnd, WM_HSCROLL, SB_LINERIGHT, (LPARAM)m_p->m_hwndHScroll);
    EXPECT_EQ(m_p->m_lLeft, 120);
    SendMessage(m_hwnd, WM_VSCROLL, SB_TOP, (LPARAM)m_p->m_hwndVScroll);
    EXPECT_EQ(m_p->m_lLeft, 120);
    // the bar of an empty song reaches measure 128
    GraphViewSetHScroll(0, m_p);
    int nMin = 0, nMax = 0;
    GetScrollRange(m_p->m_hwndHScroll, SB_CTL, &nMin, &nMax);
    EXPECT_EQ(nMin, 1);
    EXPECT_EQ(nMax, 128);
    GraphViewSetHScroll(g_pSeq->m_meterMap.MBT2TICK(300, 2, 0), m_p);
    GetScrollRange(m_p->m_hwndHScroll, SB_CTL, &nMin, &nMax);
    EXPECT_EQ(nMax, 300);
    EXPECT_EQ(GetScrollPos(m_p->m_hwndHScroll, SB_CTL), 300);
}

TEST_F(Graph, VerticalScrollCodesAndTheDisabledBar)
{
    int h = GraphHeight();
    ASSERT_GT(h, 50);
    m_p->nMax = 1000;               // P = h rows at scale 1
    int M = 1000, P = h;
    struct { int nCode, nPos, nTop; BOOL bMoved; int nAfter; } cases[] = {
        { SB_LINEUP, 0, 500, TRUE, 501 },
        { SB_LINEUP, 0, M - 1, FALSE, M - 1 },
        { SB_LINEDOWN, 0, 500, TRUE, 499 },
        { SB_LINEDOWN, 0, P + 1, FALSE, P + 1 },
        { SB_PAGEUP, 0, 100, TRUE, 100 + P },
        { SB_PAGEUP, 0, M - 10, TRUE, M },
        { SB_PAGEDOWN, 0, 2 * P + 3, TRUE, P + 3 },
        { SB_PAGEDOWN, 0, 2 * P - 1, TRUE, P },      // as the bottom code
        { SB_THUMBTRACK, 100, 0, TRUE, M - 100 },
        { SB_THUMBTRACK, M, 500, TRUE, P },          // at least P
        { SB_TOP, 0, M, FALSE, M },
        { SB_BOTTOM, 0, P + 50, TRUE, P },
        { SB_THUMBPOSITION, 3, 500, FALSE, 500 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.nCode << " from " << c.nTop);
        m_p->m_nTopValue = (short)c.nTop;
        EXPECT_EQ(GraphViewOnVScroll(c.nCode, c.nPos, m_p), c.bMoved);
        EXPECT_EQ(m_p->m_nTopValue, c.nAfter);
    }
    m_p->m_nTopValue = 700;
    GraphViewSetVScroll(m_p);
    EXPECT_TRUE(IsWindowEnabled(m_p->m_hwndVScroll));
    EXPECT_EQ(GetScrollPos(m_p->m_hwndVScroll, SB_CTL), 300);
    // the whole axis fits: no scrolling
    m_p->nMax = h - 10;
    m_p->m_nTopValue = (short)m_p->nMax;
    GraphViewSetVScroll(m_p);
    EXPECT_FALSE(IsWindowEnabled(m_p->m_hwndVScroll));
}

// ---- Now

TEST_F(Graph, NowFollowsPlaybackUnlessScrollLockOrCapture)
{
    m_p->m_lLeft = 0;
    LONG lRight = GraphViewRightTime(m_p);
    GraphViewSetNow(240, m_p);
    EXPECT_EQ(m_p->m_lLeft, 0);                 // inside: only the marker moves
    EXPECT_EQ(m_p->m_lNowShown, 240);

    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE bScroll = keys[VK_SCROLL];
    keys[VK_SCROLL] |= 1;
    SetKeyboardState(keys);
    GraphViewSetNow(lRight + 1234, m_p);
    EXPECT_EQ(m_p->m_lLeft, 0);                 // Scroll Lock: the view stays
    EXPECT_EQ(m_p->m_lNowShown, lRight + 1234);
    keys[VK_SCROLL] = bScroll & ~1;
    SetKeyboardState(keys);

    SetCapture(m_p->m_hwndGraph);
    GraphViewSetNow(lRight + 100, m_p);
    EXPECT_EQ(m_p->m_lLeft, 0);                 // a drag holds the view
    ReleaseCapture();

    // past the right edge: the left edge goes to Now rounded down to a multiple of the zoom
    m_p->m_lLeft = 0;
    m_p->m_nZoom = 50;
    LONG t = 1234 + (lRight / 50 + 1) * 50;
    GraphViewSetNow(t, m_p);
    EXPECT_EQ(m_p->m_lLeft, 50 * (t / 50));
    // through the view protocol: the song's Now reaches the view as HINT_NOW
    g_pSeq->SETNOW(m_p->m_lLeft + 2 * lRight);
    NotifyViews(NULL, HINT_IDLE, 0);
    CTestFrame::Pump();
    EXPECT_EQ(m_p->m_lNowShown, g_pSeq->m_lNow);
    EXPECT_EQ(m_p->m_lLeft, 50 * (g_pSeq->m_lNow / 50));
}

TEST_F(Graph, NowMarkerIsInvertedAndDrawingItTwiceRemovesIt)
{
    m_p->m_lLeft = 0;
    m_p->m_lNowShown = 100000;                  // off the view: nothing drawn by paint
    InvalidateRect(m_p->m_hwndRuler, NULL, TRUE);
    UpdateWindow(m_p->m_hwndRuler);
    RECT rc;
    GetClientRect(m_p->m_hwndRuler, &rc);
    HDC hdc = GetDC(m_p->m_hwndRuler);
    int x = GraphViewColumnOfTime(480, m_p) + 1, y = rc.bottom - 2;
    COLORREF crBefore = GetPixel(hdc, x, y);
    GraphViewDrawNowMarker(m_p->m_hwndRuler, NULL, 480, m_p);
    COLORREF crMarked = GetPixel(hdc, x, y);
    EXPECT_EQ(crMarked, crBefore ^ 0xFFFFFF);
    GraphViewDrawNowMarker(m_p->m_hwndRuler, NULL, 480, m_p);
    EXPECT_EQ(GetPixel(hdc, x, y), crBefore);
    ReleaseDC(m_p->m_hwndRuler, hdc);
}

TEST_F(Graph, RulerClickSetsNowButOnlyBeepsWhilePlaying)
{
    m_p->m_lLeft = 480;
    g_pSeq->SETNOW(0);
    g_bPlaying = TRUE;
    SendMessage(m_p->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
    EXPECT_EQ(g_pSeq->m_lNow, 0);
    SendMessage(m_p->m_hwndRuler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 5));
    EXPECT_EQ(g_pSeq->m_lNow, 0);
    g_bPlaying = FALSE;
    SendMessage(m_p->m_hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 5));
    EXPECT_EQ(g_pSeq->m_lNow, 480 + 120);
    SendMessage(m_p->m_hwndRuler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 5));
    EXPECT_EQ(g_pSeq->m_lNow, 480 + 180);
    SendMessage(m_p->m_hwndRuler, WM_MOUSEMOVE, 0, MAKELPARAM(120, 5));
    EXPECT_EQ(g_pSeq->m_lNow, 480 + 180);       // no button, no change
}

// ---- the grid

static int CountColumnsWithColor(HDC hdc, int cx, int y, COLORREF cr)
{
    int n = 0;
    for (int x = 0; x < cx; x++) n += GetPixel(hdc, x, y) == cr;
    return n;
}

TEST_F(Graph, BeatLinesOnlyWhereTheyAreAtLeastAnEighthBeatApart)
{
    // beat lines in the "Rules" colour, measures in "Major Rules": a paint into a bitmap
    struct { int nTb, nZoom; BOOL bBeats; } cases[] = {
        { 120, 7, TRUE }, { 120, 6, FALSE }, { 96, 6, TRUE }, { 96, 5, FALSE },
    };
    m_p->m_nTopValue = 10;                  // value lines stay above the row looked at
    m_p->m_nScale = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tb " << c.nTb << " zoom " << c.nZoom);
        ASSERT_TRUE(g_pSeq->SETPPQ(c.nTb));
        m_p->m_nTimebase = (short)c.nTb;
        m_p->m_nZoom = (short)c.nZoom;
        m_p->m_lLeft = 0;
        const int cx = 400, cy = 60;
        HDC hdcScreen = GetDC(NULL);
        HDC hdc = CreateCompatibleDC(hdcScreen);
        HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, cx, cy);
        ReleaseDC(NULL, hdcScreen);
        HGDIOBJ hOld = SelectObject(hdc, hbm);
        RECT rc = { 0, 0, cx, cy };
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
        PAINTSTRUCT ps = {};
        ps.hdc = hdc;
        ps.rcPaint = rc;
        GraphViewDrawGrid(m_p, hdc, &ps, 16, GraphViewTimeOfColumn(cx, m_p));
        int nRules = CountColumnsWithColor(hdc, cx, cy - 5, GetRoleColor(CR_RULES) & 0xFFFFFF);
        int nMajor = CountColumnsWithColor(hdc, cx, cy - 5, GetRoleColor(CR_MAJORRULES) & 0xFFFFFF);
        LONG lSpan = GraphViewTimeOfColumn(cx, m_p);
        int nMeasures = (int)((lSpan + 4 * c.nTb - 1) / (4 * c.nTb));
        EXPECT_GE(nMajor, nMeasures - 1);
        if (GetRoleColor(CR_RULES) != GetRoleColor(CR_MAJORRULES)) {
            EXPECT_EQ(nRules > 0, c.bBeats) << nRules;
        }
        SelectObject(hdc, hOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
}

// ---- the tools

TEST_F(Graph, RangeToolClicksDragsAndShiftClicks)
{
    m_p->m_lLeft = 0;
    auto Last = [&] { return m_p->ranges.back(); };
    // a drag from 60 to 150: beats 1 to 2.5; the anchor is the first move's time
    Drag({ { 60, 20 }, { 60, 20 }, { 100, 20 }, { 150, 20 } });
    EXPECT_EQ(Last().lFrom, 120);
    EXPECT_EQ(Last().lThru, 300);
    // a drag leftwards gives the range in order
    Drag({ { 160, 20 }, { 160, 20 }, { 90, 20 }, { 30, 20 } });
    EXPECT_EQ(Last().lFrom, 60);
    EXPECT_EQ(Last().lThru, 320);
    // Shift-click exactly half-way moves the later end; nearer the earlier end moves that
    Mouse(WM_LBUTTONDOWN, 95, 20, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(Last().lFrom, 60);
    EXPECT_EQ(Last().lThru, 190);
    Mouse(WM_LBUTTONDOWN, 40, 20, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(Last().lFrom, 80);
    EXPECT_EQ(Last().lThru, 190);
    Mouse(WM_LBUTTONDOWN, 200, 20, MK_LBUTTON | MK_SHIFT);        // outside: grows
    EXPECT_EQ(Last().lFrom, 80);
    EXPECT_EQ(Last().lThru, 400);
    // Ctrl alone does nothing
    size_t n = m_p->ranges.size();
    Mouse(WM_LBUTTONDOWN, 10, 20, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_EQ(m_p->ranges.size(), n);
    // a click without moving: an empty range at the clicked time
    Drag({ { 250, 20 } });
    EXPECT_EQ(Last().lFrom, 500);
    EXPECT_EQ(Last().lThru, 500);
    Drag({ { 60, 20 }, { 60, 20 }, { 150, 20 } });
    // a click at the very time of the current end keeps the previous range
    Drag({ { 150, 20 } });
    EXPECT_EQ(Last().lFrom, 120);
    EXPECT_EQ(Last().lThru, 300);
    // moves and button-ups without capture are ignored
    n = m_p->ranges.size();
    Mouse(WM_MOUSEMOVE, 10, 20);
    Mouse(WM_LBUTTONUP, 10, 20);
    EXPECT_EQ(m_p->ranges.size(), n);
    // a new tool ends the old one: its sink hears an empty range
    GraphViewSetTool(m_p, new CTestEraser);
    EXPECT_EQ(Last().lFrom, 0);
    EXPECT_EQ(Last().lThru, 0);
}

// The range tool outlives the view's own part while the view is destroyed:
// it must not call the sink then (it wrote into freed memory).
TEST_F(Graph, ClosingTheViewNeverCallsItsRangeSinkAfterwards)
{
    static const struct { const char* pszHow; BOOL bRange, bDragging; } s_aCases[] = {
        { "no range", FALSE, FALSE },
        { "a range", TRUE, FALSE },
        { "in the middle of a drag", TRUE, TRUE },
    };
    for (const auto& c : s_aCases) {
        if (!m_hwnd) {
            m_hwnd = OpenTestGraphView();
            ASSERT_TRUE(m_hwnd);
            m_p = TestGraphView(m_hwnd);
        }
        m_p->m_lLeft = 0;
        if (c.bRange) Drag({ { 60, 20 }, { 60, 20 }, { 150, 20 } });
        if (c.bDragging) {
            Mouse(WM_LBUTTONDOWN, 40, 20, MK_LBUTTON);
            Mouse(WM_MOUSEMOVE, 90, 20, MK_LBUTTON);
        }
        g_nSinkCallsAfterGone = 0;
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        m_hwnd = NULL;
        m_p = nullptr;
        EXPECT_EQ(g_nSinkCallsAfterGone, 0) << c.pszHow;
        if (GetCapture()) ReleaseCapture();
    }
    m_hwnd = OpenTestGraphView();
    m_p = TestGraphView(m_hwnd);
}

TEST_F(Graph, RangeBandIsShownInvertedAndFollowsTheDrag)
{
    m_p->m_lLeft = 0;
    m_p->m_nTopValue = 60;          // the band runs down to row 61
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwnd, 0);
    RedrawWindow(m_p->m_hwndGraph, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC hdc = GetDC(m_p->m_hwndGraph);
    const int y = 30, yBelow = 70;
    COLORREF crIn = GetPixel(hdc, 100, y), crOut = GetPixel(hdc, 200, y), crBelow = GetPixel(hdc, 100, yBelow);
    COLORREF crKept = GetPixel(hdc, 70, y);
    Mouse(WM_LBUTTONDOWN, 50, y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 50, y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 150, y, MK_LBUTTON);
    EXPECT_EQ(GetPixel(hdc, 100, y), crIn ^ 0xFFFFFF);
    EXPECT_EQ(GetPixel(hdc, 200, y), crOut);
    EXPECT_EQ(GetPixel(hdc, 100, yBelow), crBelow);
    Mouse(WM_MOUSEMOVE, 90, y, MK_LBUTTON);         // shrinks: the strip given back is restored
    EXPECT_EQ(GetPixel(hdc, 100, y), crIn);
    EXPECT_EQ(GetPixel(hdc, 70, y), crKept ^ 0xFFFFFF);
    Mouse(WM_LBUTTONUP, 90, y);
    ReleaseDC(m_p->m_hwndGraph, hdc);
    EXPECT_EQ(m_p->ranges.back().lFrom, 100);
    EXPECT_EQ(m_p->ranges.back().lThru, 180);
}

TEST_F(Graph, RangeToolScrollsAtTheEdgesWhileDragging)
{
    m_p->m_lLeft = 480;
    int w = GraphWidth();
    Mouse(WM_LBUTTONDOWN, 100, 20, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 60, 20, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, -5, 20, MK_LBUTTON);        // left of the pane: a line left
    EXPECT_EQ(m_p->m_lLeft, 360);
    Mouse(WM_LBUTTONUP, -5, 20);
    EXPECT_EQ(m_p->ranges.back().lFrom, 360);
    EXPECT_EQ(m_p->ranges.back().lThru, 480 + 120);
    Mouse(WM_LBUTTONDOWN, 100, 20, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, w + 3, 20, MK_LBUTTON);     // right of it: a line right
    EXPECT_EQ(m_p->m_lLeft, 480);
    Mouse(WM_LBUTTONUP, w + 3, 20);
    EXPECT_EQ(m_p->ranges.back().lThru, GraphViewTimeOfColumn(w - 1, m_p));
}

TEST_F(Graph, PencilRecordsOnlyTheColumnsUnderThePointer)
{
    GraphViewSetTool(m_p, new CTestPencil);
    m_p->m_lLeft = 0;
    int h = GraphHeight();
    Drag({ { 10, 50 }, { 30, 60 }, { 40, h + 100 } });
    ASSERT_EQ(m_p->applied.size(), 1u);
    EXPECT_EQ(m_p->applied[0].lFrom, 20);
    EXPECT_EQ(m_p->applied[0].lThru, 80);
    const auto& cols = m_p->pencilColumns;
    ASSERT_EQ((int)cols.size(), GraphWidth());
    EXPECT_EQ(cols[10], 51);
    EXPECT_EQ(cols[30], 61);
    int nLowest = std::min(127, h);
    EXPECT_EQ(cols[40], nLowest + 1);               // below the axis: its bottom row
    for (int x = 11; x < 30; x++)
        EXPECT_EQ(cols[x], 0) << x;                 // a fast stroke jumps over these
    // a stroke past both sides is limited to the pane
    m_p->applied.clear();
    Drag({ { -50, 10 }, { GraphWidth() + 50, -10 } });
    ASSERT_EQ(m_p->applied.size(), 1u);
    EXPECT_EQ(m_p->applied[0].lFrom, 0);
    EXPECT_EQ(m_p->applied[0].lThru, GraphViewTimeOfColumn(GraphWidth() - 1, m_p));
    EXPECT_EQ(m_p->pencilColumns.back(), 1);        // row 0
}

TEST_F(Graph, PencilBufferFollowsAResizeDuringAStroke)
{
    GraphViewSetTool(m_p, new CTestPencil);
    m_p->m_lLeft = 0;
    int w = GraphWidth();
    Mouse(WM_LBUTTONDOWN, 10, 20, MK_LBUTTON);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    SetWindowPos(m_hwnd, NULL, 0, 0, 900, 400, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    int w2 = GraphWidth();
    ASSERT_GT(w2, w);
    Mouse(WM_MOUSEMOVE, w2 - 2, 30, MK_LBUTTON);     // past the old width
    Mouse(WM_LBUTTONUP, w2 - 2, 30);
    ASSERT_EQ(m_p->applied.size(), 1u);
    EXPECT_EQ(m_p->applied[0].lThru, GraphViewTimeOfColumn(w2 - 2, m_p));
    EXPECT_EQ((int)m_p->pencilColumns.size(), w2);
    EXPECT_EQ(m_p->pencilColumns[w2 - 2], 31);
}

TEST_F(Graph, LineToolHandsItsEndsLimitedToThePane)
{
    GraphViewSetTool(m_p, new CTestLine);
    m_p->m_lLeft = 240;
    int w = GraphWidth();
    Drag({ { 100, 30 }, { 50, 40 }, { 20, 200 } });
    ASSERT_EQ(m_p->applied.size(), 1u);
    EXPECT_EQ(m_p->applied[0].lFrom, 240 + 40);
    EXPECT_EQ(m_p->applied[0].lThru, 240 + 200);
    EXPECT_EQ(m_p->applied[0].nEndX, 20);
    EXPECT_EQ(m_p->applied[0].nEndY, std::min(127, GraphHeight()));
    Drag({ { 100, 30 }, { w + 40, -9 } });
    EXPECT_EQ(m_p->applied[1].nEndX, w - 1);
    EXPECT_EQ(m_p->applied[1].nEndY, 0);
    EXPECT_EQ(m_p->applied[1].lThru, GraphViewTimeOfColumn(w - 1, m_p));
    // the rubber band is inverted: once the drag ends the pane shows none of it
    UpdateWindow(m_p->m_hwndGraph);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
}

TEST_F(Graph, EraserRangeNeverStartsLeftOfTheView)
{
    GraphViewSetTool(m_p, new CTestEraser);
    struct { LONG lLeft; std::vector<POINT> pts; LONG lFrom, lThru; } cases[] = {
        { 0, { { 50, 10 }, { 80, 10 } }, 100, 160 },
        { 0, { { 50, 10 }, { -40, 10 } }, 0, 100 },         // never below 0
        { 480, { { 50, 10 }, { -40, 10 }, { 20, 10 } }, 480, 580 }, // from the left edge
    };
    for (auto& c : cases) {
        m_p->applied.clear();
        m_p->m_lLeft = c.lLeft;
        Mouse(WM_LBUTTONDOWN, c.pts[0].x, c.pts[0].y, MK_LBUTTON);
        for (size_t i = 1; i < c.pts.size(); i++) Mouse(WM_MOUSEMOVE, c.pts[i].x, c.pts[i].y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, c.pts.back().x, c.pts.back().y);
        ASSERT_EQ(m_p->applied.size(), 1u);
        EXPECT_EQ(m_p->applied[0].lFrom, c.lFrom);
        EXPECT_EQ(m_p->applied[0].lThru, c.lThru);
    }
    // a cancel ends the drag without Apply
    m_p->applied.clear();
    Mouse(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    SendMessage(m_p->m_hwndGraph, WM_CANCELMODE, 0, 0);
    Mouse(WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(m_p->applied.empty());
}

// ---- a painted curve

TEST_F(Graph, PaintedCurveStandsAtItsValuesRows)
{
    m_p->m_lLeft = 0;
    m_p->m_nTopValue = 127;
    m_p->aValues = { 100, 64, 20, 127, 0, 90 };
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwnd, 0);
    InvalidateRect(m_hwnd, NULL, TRUE);
    UpdateWindow(m_hwnd);
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC hdc = GetDC(m_p->m_hwndGraph);
    for (size_t i = 0; i < m_p->aValues.size(); i++) {
        int x = GraphViewColumnOfTime((LONG)i * 120 + 60, m_p);
        int y = GraphViewRowOfValue(m_p->aValues[i], m_p);
        SCOPED_TRACE(testing::Message() << "beat " << i);
        EXPECT_EQ(GetPixel(hdc, x, y), TG_CURVE_COLOR);
        if (y + 3 < GraphHeight()) {
            EXPECT_NE(GetPixel(hdc, x, y + 3), TG_CURVE_COLOR);
        }
    }
    ReleaseDC(m_p->m_hwndGraph, hdc);
    GdiFlush();
    CTestFrame::Pump();
    SaveScreenshot("graph_curve", g_hwndFrame);
}

}  // namespace
