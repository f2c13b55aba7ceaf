// The frame of the views that plot a value against time: the time and value
// axes, scrolling, the ruler with measures, zoom and the Now marker, the grid,
// and the range, pencil, line and eraser tools. A derived view supplies the
// largest value, the panes' classes and painting, and its tools' Apply.
#pragma once
#include <windows.h>
#include <vector>
#include "shell/viewbase/view.h"
#include "shell/viewbase/mousetool.h"

// a pixel field that has no value yet
#define GRAPH_NONE  ((short)-32767)

class CGraphView : public CView {
public:
    CGraphView();
    // deletes the current tool; a range tool lets go of its sink first
    virtual ~CGraphView();
    // the top of the value axis, which runs from 0 at the bottom
    virtual int GetMaxValue() = 0;

    CMouseTool* m_pTool;
    LONG m_lLeft;               // ticks at column 0, never below 0
    LONG m_lNowShown;           // where the Now marker stands in the ruler
    short m_nZoom;              // percent: a beat is 120 * zoom / 100 pixels
    short m_nTopValue;          // the value at row 0 of the graph pane
    short m_nScale;             // value units per pixel row
    short m_nTimebase;          // ticks per beat, the song's
    HWND m_hwndVScroll;
    HWND m_hwndHScroll;
    HWND m_hwndGraph;
    HWND m_hwndScale;           // beside the graph, showing the values
    HWND m_hwndRuler;           // above the graph
};

// ---- creating the five children (zero size; the view lays them out)
BOOL GraphViewCreateVScroll(int id, CGraphView* pView);
BOOL GraphViewCreateHScroll(int id, CGraphView* pView);
BOOL GraphViewCreateRuler(int id, LPCSTR pszClass, CGraphView* pView);
BOOL GraphViewCreateScalePane(int id, LPCSTR pszClass, CGraphView* pView);
BOOL GraphViewCreateGraphPane(int id, LPCSTR pszClass, CGraphView* pView);
// A plain layout: the ruler on top, the scale pane left of the graph, the
// vertical bar right and the horizontal bar below.
void GraphViewLayout(CGraphView* pView, int cx, int cy, int cxScale, int cyRuler);

// ---- the axes. Zoom, timebase and scale below 1 count as 1.
LONG GraphViewTimeOfColumn(int x, const CGraphView* pView);
// limited to -32767 .. 32767, so GDI never sees a wild coordinate
int GraphViewColumnOfTime(LONG t, const CGraphView* pView);
int GraphViewRowOfValue(int v, const CGraphView* pView);
// the time at the graph pane's right edge
LONG GraphViewRightTime(const CGraphView* pView);
// the zoom a view keeps under "Xres" in its section, at least 1
int GraphViewReadZoom(LPCSTR pszSection, int nDefault = 50);

// ---- scrolling; codes are the SB_ ones. The handlers answer TRUE when the view moved.
void GraphViewSetHScroll(LONG t, CGraphView* pView);
BOOL GraphViewOnHScroll(int nCode, int nPos, CGraphView* pView);
void GraphViewSetVScroll(CGraphView* pView);
BOOL GraphViewOnVScroll(int nCode, int nPos, CGraphView* pView);

// ---- Now
void GraphViewSetNow(LONG t, CGraphView* pView);
void GraphViewDrawNowMarker(HWND hwndRuler, HDC hdc, LONG t, CGraphView* pView);

// ---- the ruler
void GraphViewPaintRuler(HWND hwndRuler, CGraphView* pView);
void GraphViewRulerClick(int x, CGraphView* pView);
void GraphViewRulerDrag(int x, UINT nKeyFlags, CGraphView* pView);
// a ruler's window procedure: paint, click and drag; the class is the view's own
LRESULT CALLBACK GraphRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- the graph pane
void GraphViewDrawGrid(CGraphView* pView, HDC hdc, const PAINTSTRUCT* pps, int nSpacing, LONG lEndTime);
// Hands the pane's mouse messages to the view's tool; TRUE when msg was one of them.
BOOL GraphPaneMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A tool change: the cursor refreshed, the old tool deleted, the new one kept.
void GraphViewSetTool(CGraphView* pView, CMouseTool* pTool);
// The view window's share of the frame's messages: WM_SIZE is left to the
// view; scrolling, HINT_NOW and HINT_TIMEBASE are handled here. TRUE when handled.
BOOL GraphViewOnMessage(CGraphView* pView, UINT msg, WPARAM wParam, LPARAM lParam);
CGraphView* GraphViewFromHwnd(HWND hwnd);

// ---- the tools
// Hears the range tool's range; an empty one when the tool is replaced (not
// when its view is destroyed).
class CRangeSink {
public:
    virtual void SetRange(LONG lFrom, LONG lThru) = 0;
};

class CRangeSelectTool : public CMouseTool {
public:
    CRangeSelectTool(CRangeSink* pSink, HCURSOR hCursor = NULL);
    ~CRangeSelectTool() override;
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override;
    short m_bNewRange;
    LONG m_lAnchor;
    LONG m_lCurrent;
    CRangeSink* m_pSink;
    HWND m_hwndPane;            // the pane the band is drawn in
private:
    void UpdateBand(HWND hwnd, LONG lOldA, LONG lOldB, LONG lNewA, LONG lNewB);
};

class CPencilTool : public CMouseTool {
public:
    explicit CPencilTool(HCURSOR hCursor = NULL) : CMouseTool(hCursor) {}
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override;
    virtual void Apply(HWND hwnd, LONG lFrom, LONG lThru) = 0;
    short m_nLeftmost = GRAPH_NONE, m_nRightmost = GRAPH_NONE;
    short m_nLowestRow = GRAPH_NONE;
    short m_nLastX = GRAPH_NONE, m_nLastY = GRAPH_NONE;
    std::vector<short> m_aColumns;      // 0 untouched, else the stroke's row + 1
    short m_nColumns = 0;
};

class CLineTool : public CMouseTool {
public:
    explicit CLineTool(HCURSOR hCursor = NULL) : CMouseTool(hCursor) {}
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override;
    // the start point is m_nStartX, m_nStartY
    virtual void Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY) = 0;
    short m_nLeftmost = GRAPH_NONE, m_nRightmost = GRAPH_NONE;
    short m_nLowestRow = GRAPH_NONE;
    short m_nLastEndX = GRAPH_NONE, m_nLastEndY = GRAPH_NONE;
    short m_nStartX = GRAPH_NONE, m_nStartY = GRAPH_NONE;
private:
    void Band(HWND hwnd, int x, int y);
};

class CEraserTool : public CMouseTool {
public:
    explicit CEraserTool(HCURSOR hCursor = NULL) : CMouseTool(hCursor) {}
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override;
    virtual void Apply(HWND hwnd, LONG lFrom, LONG lThru) = 0;
    short m_nLeftmost = GRAPH_NONE, m_nRightmost = GRAPH_NONE;
    short m_nLastX = GRAPH_NONE;
};
