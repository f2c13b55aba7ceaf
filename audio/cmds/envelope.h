// A gain curve as a list of points {x, y} in non-decreasing x, and the
// envelope control ("EnvCtl") that shows it and lets the user drag points,
// insert one by pressing on a segment and remove one by dropping it onto a
// neighbour. The dialog owns the curve; the control only edits it.
#pragma once
#include <windows.h>
#include "orvutil.h"
#include "orvaud.h"

struct ENVPOINT {
    short x, y;
};

class CEnvelope : public CGROWBUF {
public:
    CEnvelope(short yMin, short yMax, BOOL bNoInsert, BOOL bMirror);
    ~CEnvelope() override;

    int Count() const { return GETCOUNT(); }
    ENVPOINT& At(int i) const { return ((ENVPOINT*)m_pBase)[i]; }
    BOOL Add(short x, short y);

    // values and pixels of the plot rectangle
    int PixelX(int x) const;
    int PixelY(int y) const;
    int ValueX(int px) const;
    int ValueY(int py) const;
    // the x range from the first and last points
    void UpdateRange();

    // the mouse without capture: hover segment and drag point; TRUE when a
    // press would take a point or insert one (the pencil cursor)
    BOOL Hover(int mx, int my);
    // a press: the hovered point, or a new one on the hovered segment; FALSE for none.
    // *prcConfine gets the plot pixels the point may move in.
    BOOL Press(int mx, int my, RECT* prcConfine);
    // the drag point to the mouse, kept between its neighbours and in the y range;
    // *pnLeft and *pnRight: the pixel span to repaint
    void DragTo(int mx, int my, int* pnLeft, int* pnRight);
    // the release: an inner point dropped within 3 pixels of a neighbour goes; TRUE when one went
    BOOL Release(int mx, int my);

    short xMin = 0, xMax = 0;
    short yMin, yMax;
    BOOL bNoInsert, bMirror;
    HCURSOR hcurPencil = NULL;
    int nHoverSeg = -1;
    int nDragPoint = -1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;      // the hovered segment's ends in pixels
    HWND hwnd = NULL;
    RECT rcPlot = {};
};

// The curve from a stock fade of the engine: a point where each segment
// starts, then the end of the last; nothing changes when the engine has none.
void LoadStockFade(CEnvelope* pEnv, int nStockFade);
// The curve as fade segments {length, start, end, 10000}, or their complements
// (10000 - level); segments of no length are left out, so that two points at
// one x never end the fade early. NULL without memory or with fewer than two
// points at different x. The caller frees it with delete[].
AUDFADEPARAMS* EnvelopeToFade(const CEnvelope& env, BOOL bComplement);

// Replaces the dialog's placeholder control with an envelope control of the
// same id and place; 0 when the points' x decrease or do not span a range.
HWND CreateEnvelopeCtl(HWND hDlg, int idCtl, CEnvelope* pEnv);
void UpdateEnvelopeCtl(CEnvelope* pEnv);
BOOL RegisterEnvelopeClass(HINSTANCE hInst);
LRESULT CALLBACK EnvCtlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
