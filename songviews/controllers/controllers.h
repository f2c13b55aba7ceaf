// The Controllers view: one controller, channel aftertouch or the pitch wheel
// of one track on one channel, drawn as bars over time, with its four tools.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "views/graph/graphview.h"
#include "core/eventselection.h"

// the kinds besides the controller numbers 0..120
enum { CTRLKIND_AFTERTOUCH = -1, CTRLKIND_WHEEL = -2 };

// child ids of the "CV.1" frame and of its ruler
enum {
    CV_ID_ZOOMOUT = 0, CV_ID_ZOOMIN = 1,
    CV_ID_SELECT = 2, CV_ID_PENCIL = 3, CV_ID_LINE = 4, CV_ID_ERASER = 5,
    CV_ID_GRAPH = 7, CV_ID_RULER = 8, CV_ID_SCALE = 9, CV_ID_VSCROLL = 10, CV_ID_HSCROLL = 11,
    CV_ID_CHANNELBOX = 98, CV_ID_KINDBOX = 99,
};

class CControllersView : public CGraphView, public IEventPredicate {
public:
    CControllersView(HWND hwndFrame, CTRACK* pTrack);
    ~CControllersView() override;
    int GetMaxValue() override;
    BOOL IsEventInSet(const CEVENT& e) override;

    CTRACK* m_pTrack;
    CEventSelection m_sel;
    CSTREAM* m_pCurrentClip;
    short m_nKind;
    short m_nChannel;
    // the read-out's last value and time
    int m_nShownValue;
    LONG m_lShownTime;
    BOOL m_bCreated;            // every child was made
};

// the section of the view's settings
extern const char g_szControllersSection[];   // "Controllers View"

BOOL OpenControllersView();
BOOL CloseControllersView(HWND hwnd);
LRESULT CALLBACK ControllersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtrlGraphWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtrlRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtrlScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// "CV.1" to "CV.4"; FALSE at the first that cannot be registered
BOOL RegisterControllersClasses(HINSTANCE hInst);

CControllersView* ControllersViewFromHwnd(HWND hwnd);
// accepted: the event's value in *pnValue (0 otherwise)
BOOL GetControllerValue(const CControllersView* pView, const CEVENT& e, int* pnValue);
void SetControllerKind(CControllersView* pView, int nKind);
int CtrlDefaultChannel(const CControllersView* pView);
// the kind read from "Control", the zoom from "Xres", each checked
int CtrlReadKind();
int CtrlReadZoom();
RECT GetControllerRect(const CControllersView* pView, CSTREAM* pClip, int nIndex);
void InvalidateControllerEvent(CControllersView* pView, CSTREAM* pClip, int nIndex);
BOOL CtrlHitTest(CControllersView* pView, int x, int y, CSTREAM** ppClip, int* pnIndex, LONG* plTime);
void CtrlSetCurrentClip(CControllersView* pView, CSTREAM* pClip);
void CtrlStepClip(CControllersView* pView, BOOL bForward);
void ShowControllerStatus(CControllersView* pView, int nValue, LONG lTime);
// the value the drawing tools store for row y, clamped to the kind's range
int CtrlValueOfRow(const CControllersView* pView, int y);
void FillControllerCombo(CControllersView* pView);

// One child's place in the layout.
struct CtrlLayoutRect { int id; int x, y, cx, cy; };
// The eleven places for a client of cx by cy, in the order of the table.
int ControllersLayoutRects(int cx, int cy, int c, int l, int sx, int sy, CtrlLayoutRect* pOut);

// ---- the tools
class CCtrlSelectTool : public CMouseTool {
public:
    CCtrlSelectTool();
    ~CCtrlSelectTool() override;
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override;
    void OnCtrlKey(BOOL) override {}
    short m_nState;             // 0 idle, 1 drawing a band
    short m_nLeft, m_nTop, m_nRight, m_nBottom;
};

class CCtrlPencilTool : public CPencilTool {
public:
    CCtrlPencilTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};
class CCtrlLineTool : public CLineTool {
public:
    CCtrlLineTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY) override;
};
class CCtrlEraserTool : public CEraserTool {
public:
    CCtrlEraserTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};

void CtrlDrawBand(HWND hwndPane, const RECT* prcOld, const RECT* prcNew);
