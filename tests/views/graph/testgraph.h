// A small graph view for the frame's tests: a value curve, one value per beat,
// with tools that record what they were asked to apply.
#pragma once
#include <windows.h>
#include <vector>
#include "views/graph/graphview.h"

struct AppliedRange { LONG lFrom, lThru; int nEndX, nEndY; };

// the last test view destroyed, and the sink calls it got afterwards
extern const void* g_pGoneGraphView;
extern int g_nSinkCallsAfterGone;

class CTestGraphView : public CGraphView, public CRangeSink {
public:
    ~CTestGraphView() override { g_pGoneGraphView = this; }
    int GetMaxValue() override { return nMax; }
    void SetRange(LONG lFrom, LONG lThru) override
    {
        if (g_pGoneGraphView == this) {     // counted only: the members are gone
            g_nSinkCallsAfterGone++;
            return;
        }
        ranges.push_back({ lFrom, lThru, 0, 0 });
    }
    int nMax = 127;
    std::vector<int> aValues;               // one per beat from time 0
    std::vector<AppliedRange> ranges;       // SetRange calls
    std::vector<AppliedRange> applied;      // the tools' Apply calls
    std::vector<short> pencilColumns;       // the pencil's buffer at Apply
};

class CTestPencil : public CPencilTool {
public:
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};
class CTestLine : public CLineTool {
public:
    void Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY) override;
};
class CTestEraser : public CEraserTool {
public:
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};

enum { TG_ID_VSCROLL = 1, TG_ID_HSCROLL, TG_ID_RULER, TG_ID_SCALE, TG_ID_GRAPH };
enum { TG_CXSCALE = 40, TG_CYRULER = 32 };
#define TG_CURVE_COLOR  RGB(0, 0, 255)

// Opens the view in the MDI client, client area cx by cy; zoom from the INI key "Xres" of [Test Graph].
HWND OpenTestGraphView(int cx = 600, int cy = 300);
CTestGraphView* TestGraphView(HWND hwnd);
