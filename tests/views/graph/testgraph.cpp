/*
 * Puts a small graph view in a real MDI child window, so that the tests can drive the shared graph
 * code with messages and read back what it did. Creating the window builds the view object with
 * its panes, bars and range tool, and destroying it deletes the object; between the two,
 * TestGraphView leads from a window handle to the object. The child's procedure and the pane's
 * offer their messages to the shared code before the default handling. The tools change no song
 * data: their Apply methods only add to lists in the view, which a test reads after the drag.
 */
#include "testgraph.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/dialogs/colors.h"
#include "support/framefixture.h"

// Only an address to compare with, never one to follow, as the object behind it is gone.
const void* g_pGoneGraphView;
int g_nSinkCallsAfterGone;

void CTestPencil::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    // The column buffer is copied, so the test can still read it after the stroke. The two end
    // fields stay 0, as a pencil has no end point.
    CTestGraphView* pView = TestGraphView(hwnd);
    pView->applied.push_back({ lFrom, lThru, 0, 0 });
    pView->pencilColumns = m_aColumns;
}

void CTestLine::Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY)
{
    TestGraphView(hwnd)->applied.push_back({ lFrom, lThru, nEndX, nEndY });
}

void CTestEraser::Apply(HWND hwnd, LONG lFrom, LONG lThru)
{
    TestGraphView(hwnd)->applied.push_back({ lFrom, lThru, 0, 0 });
}

CTestGraphView* TestGraphView(HWND hwnd)
{
    // The cast gives null for a view of another class, so callers that can get such a window test
    // the result.
    return dynamic_cast<CTestGraphView*>(ViewFromHwnd(hwnd));
}

static void PaintGraph(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    CTestGraphView* pView = TestGraphView(hwnd);
    if (pView) {
        LONG lEnd = GraphViewRightTime(pView);
        GraphViewDrawGrid(pView, hdc, &ps, 16, lEnd);
        HPEN hpen = CreatePen(PS_SOLID, 0, TG_CURVE_COLOR);
        HGDIOBJ hOld = SelectObject(hdc, hpen);
        for (size_t i = 0; i < pView->aValues.size(); i++) {
            // Value i covers one beat: at a timebase of 120, value 2 runs from tick 240 to 360.
            // Beats wholly outside the view are skipped, also one that ends exactly at the left
            // edge.
            LONG t0 = (LONG)i * pView->m_nTimebase, t1 = t0 + pView->m_nTimebase;
            if (t1 <= pView->m_lLeft || t0 >= lEnd) continue;
            int y = GraphViewRowOfValue(pView->aValues[i], pView);
            MoveToEx(hdc, GraphViewColumnOfTime(t0, pView), y, NULL);
            LineTo(hdc, GraphViewColumnOfTime(t1, pView), y);
        }
        // A pen must not be deleted while it is selected into a DC.
        SelectObject(hdc, hOld);
        DeleteObject(hpen);
    }
    EndPaint(hwnd, &ps);
}

static LRESULT CALLBACK GraphPaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (GraphPaneMouse(hwnd, msg, wParam, lParam))
        return 0;
    if (msg == WM_PAINT) {
        PaintGraph(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

static LRESULT CALLBACK TestGraphViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTestGraphView* pView = TestGraphView(hwnd);
    switch (msg) {
    case WM_CREATE: {
        CTestGraphView* p = new CTestGraphView;
        // The allocator may reuse the address of a destroyed view. Without this reset, SetRange
        // would count the new view's calls as calls after the end.
        if (g_pGoneGraphView == p) g_pGoneGraphView = NULL;     // the same memory, a new view
        RegisterView(p, hwnd);
        p->m_lLeft = p->m_lNowShown = g_pSeq->m_lNow;
        p->m_nZoom = (short)GraphViewReadZoom("Test Graph");
        p->m_nTopValue = 127;
        p->m_nScale = 1;
        p->m_nTimebase = (short)g_pSeq->m_nTimebase;
        if (!GraphViewCreateRuler(TG_ID_RULER, "TestGraphRuler", p) || !GraphViewCreateScalePane(TG_ID_SCALE, "Static", p)
            || !GraphViewCreateGraphPane(TG_ID_GRAPH, "TestGraphPane", p) || !GraphViewCreateVScroll(TG_ID_VSCROLL, p)
            || !GraphViewCreateHScroll(TG_ID_HSCROLL, p))
            return -1;
        // The view is also the tool's range sink, so range drags arrive in its SetRange.
        GraphViewSetTool(p, new CRangeSelectTool(p));
        break;
    }
    case WM_SIZE:
        if (pView) GraphViewLayout(pView, LOWORD(lParam), HIWORD(lParam), TG_CXSCALE, TG_CYRULER);
        break;
    case WM_DESTROY:
        if (pView) {
            // Unregistered before the delete, so the handle never leads to freed memory.
            UnregisterView(pView);
            delete pView;
        }
        break;
    default:
        if (pView && GraphViewOnMessage(pView, msg, wParam, lParam))
            return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

static void RegisterClasses()
{
    static bool s_bDone;
    if (s_bDone) return;
    s_bDone = true;
    struct { LPCSTR psz; WNDPROC pfn; int nBrush; } a[] = {
        { "TestGraphView", TestGraphViewProc, COLOR_BTNFACE + 1 },
        { "TestGraphRuler", GraphRulerWndProc, COLOR_BTNFACE + 1 },
        { "TestGraphPane", GraphPaneProc, 0 },
    };
    for (auto& c : a) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = c.pfn;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = c.nBrush ? (HBRUSH)(INT_PTR)c.nBrush : NULL;
        wc.lpszClassName = c.psz;
        RegisterClass(&wc);
    }
}

HWND OpenTestGraphView(int cx, int cy)
{
    RegisterClasses();
    RECT rc = { 0, 0, cx, cy };
    // cx and cy are the client size. The rectangle grows by the frame and caption, which makes
    // left and top negative, hence the differences below.
    AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_MDICHILD);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "TestGraphView";
    mcs.szTitle = "Test Graph";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0; mcs.y = 0; mcs.cx = rc.right - rc.left; mcs.cy = rc.bottom - rc.top;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    CTestFrame::Pump();
    return hwnd;
}
