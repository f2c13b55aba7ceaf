// The Tempo view: the song's tempo map as a step curve over time, with the
// select, pencil, line and eraser tools; the Tempo dialog and Insert Series
// of Tempos, which write the map too.
#pragma once
#include <windows.h>
#include "views/graph/graphview.h"
#include "core/selection.h"

// child ids of "TEMPO.1"
enum {
    TV_ID_VZOOMOUT = 0, TV_ID_VZOOMIN = 1, TV_ID_HZOOMOUT = 2, TV_ID_HZOOMIN = 3,
    TV_ID_SELECT = 4, TV_ID_PENCIL = 5, TV_ID_LINE = 6, TV_ID_ERASER = 7,
    TV_ID_GRAPH = 9, TV_ID_RULER = 10, TV_ID_SCALE = 11, TV_ID_VSCROLL = 12, TV_ID_HSCROLL = 13,
};

// The Tempo view's selection: a time range; the tempo changes in it are selected.
class CTempoSelection : public CSelection {
public:
    explicit CTempoSelection(CSEQ* pSeq) : CSelection(pSeq), m_lFrom(0), m_lThru(0) {}
    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override { return !HasTempos(); }
    long GetFrom() override { return m_lFrom; }
    long GetThru() override { return m_lThru; }
    long GetFromSample() override { return SelTickToSample(m_pSeq, m_lFrom); }
    long GetThruSample() override { return SelTickToSample(m_pSeq, m_lThru); }
    BOOL CanSelectByFilter() override { return FALSE; }
    void SelectAll() override;
    void SelectNone() override;
    void SelectByTime(long lFrom, long lThru) override { SetRange(lFrom, lThru); }
    void Rescale(int nOldPPQ, int nNewPPQ) override;
    BOOL HasMeterKeys() override { return FALSE; }
    BOOL IsMeterKeySelected(int) override { return FALSE; }
    BOOL ForEachMeterKey(IMeterKeyVisitor*) override { return TRUE; }
    BOOL HasMarkers() override { return FALSE; }
    BOOL IsMarkerSelected(int) override { return FALSE; }
    BOOL ForEachMarker(IMarkerVisitor*) override { return TRUE; }
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
    // Thru, and From never after it
    void SetRange(LONG lFrom, LONG lThru);
    LONG m_lFrom, m_lThru;
};

class CTempoView : public CGraphView, public CRangeSink {
public:
    CTempoView();
    ~CTempoView() override;
    int GetMaxValue() override;
    void SetRange(LONG lFrom, LONG lThru) override;
    CTempoSelection* m_pSel;        // NULL only after WM_QUERYENDSESSION
    BOOL m_bCreated;                // every child was made
};

BOOL OpenTempoView();
HWND GetTempoViewWnd();
BOOL CloseTempoView();
CTempoView* GetTempoView();
// scrolls the value axis so that the tempo lies in the middle of the graph pane
void TempoViewShowTempo(HWND hwndView, int nTempo, CTempoView* pView);
LRESULT CALLBACK TempoViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TempoGraphWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TempoRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TempoScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The zoom settings as stored, each held to the values the view uses.
int TempoReadXres();
int TempoReadYres();
// the tempo of a graph row and the tick of a column, clamped to the valid tempos
int TempoOfRow(const CTempoView* pView, int y);

// ---- the tools: each writes a copy of the tempo map as one undoable step
class CTempoPencilTool : public CPencilTool {
public:
    CTempoPencilTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};
class CTempoLineTool : public CLineTool {
public:
    CTempoLineTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru, int nEndX, int nEndY) override;
};
class CTempoEraserTool : public CEraserTool {
public:
    CTempoEraserTool();
    void Apply(HWND hwnd, LONG lFrom, LONG lThru) override;
};

// Insert > Tempo Change and Insert > Series of Tempos
void InsertTempoChange();
void InsertTempoSeries();
// FALSE (reported) when the series could not be written; the song is as it was then
BOOL ApplyTempoSeries(LONG lFrom, LONG lThru, int nBegin, int nEnd, int nStep);
// the tempo of two taps lTapMs milliseconds apart, in the valid range
int TapTempo(LONG lTapMs);
// the after-frame start-up step; TRUE on success
BOOL InitTempoView(HWND hwndFrame);
