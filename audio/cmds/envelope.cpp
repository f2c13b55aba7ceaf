/*
 * Holds a curve of points, maps it between values and plot pixels, and edits it with the mouse.
 * Hover finds the segment or point under the mouse, Press takes the point or inserts one, DragTo
 * moves it and Release may remove it; they share nHoverSeg and nDragPoint and rely on that order.
 * The mapping needs rcPlot and the x range set first. LoadStockFade and EnvelopeToFade convert
 * from and to segment lists that end at a zero length.
 */
#include "audio/cmds/envelope.h"
#include <new>
#include <stdlib.h>

enum { NEAR_PX = 3, FADE_SCALE = 10000 };

CEnvelope::CEnvelope(short yMinIn, short yMaxIn, BOOL bNoInsertIn, BOOL bMirrorIn)
    : CGROWBUF(sizeof(ENVPOINT), 4, 1), yMin(yMinIn), yMax(yMaxIn), bNoInsert(bNoInsertIn), bMirror(bMirrorIn)
{
    hcurPencil = LoadCursor(GetModuleHandle(NULL), "PENCIL");
}

// the pencil is a shared cursor of the program's resources: not destroyed
CEnvelope::~CEnvelope() = default;

// Appends without checking the order: callers must add points in non-decreasing x.
BOOL CEnvelope::Add(short x, short y)
{
    ENVPOINT p = { x, y };
    return APPEND(&p);
}

void CEnvelope::UpdateRange()
{
    if (Count() > 0) {
        xMin = At(0).x;
        xMax = At(Count() - 1).x;
    }
}

int CEnvelope::PixelX(int x) const
{
    // A range of no width has no scale. Otherwise, with a plot from 3 to 103 and values 0 to
    // 10000, 2500 falls on pixel 28.
    if (xMax == xMin) return rcPlot.left;
    return rcPlot.left + MulDiv(rcPlot.right - rcPlot.left, x - xMin, xMax - xMin);
}

int CEnvelope::PixelY(int y) const
{
    if (yMax == yMin) return rcPlot.bottom;
    return rcPlot.bottom - MulDiv(rcPlot.bottom - rcPlot.top, y - yMin, yMax - yMin);
}

int CEnvelope::ValueX(int px) const
{
    if (rcPlot.right == rcPlot.left) return xMin;
    // The way back is as coarse as the plot: 100 pixels for 10000 values give steps of 100.
    return xMin + MulDiv(px - rcPlot.left, xMax - xMin, rcPlot.right - rcPlot.left);
}

int CEnvelope::ValueY(int py) const
{
    if (rcPlot.bottom == rcPlot.top) return yMin;
    return yMin + MulDiv(rcPlot.bottom - py, yMax - yMin, rcPlot.bottom - rcPlot.top);
}

static BOOL IsNear(int ax, int ay, int bx, int by)
{
    return abs(ax - bx) <= NEAR_PX && abs(ay - by) <= NEAR_PX;
}

BOOL CEnvelope::Hover(int mx, int my)
{
    nHoverSeg = -1;
    nDragPoint = -1;
    for (int i = 0; i + 1 < Count(); i++) {
        int ax = PixelX(At(i).x), bx = PixelX(At(i + 1).x);
        // The right end is excluded, so a step of no width is skipped and bx - ax below is not
        // zero.
        if (mx < ax || mx >= bx)
            continue;
        int ay = PixelY(At(i).y), by = PixelY(At(i + 1).y);
        // both the vertical and the horizontal distance to the line count
        int dv = ay + MulDiv(by - ay, mx - ax, bx - ax) - my;
        int nDist = abs(dv);
        if (by != ay) {
            int dh = ax + MulDiv(bx - ax, my - ay, by - ay) - mx;
            if (abs(dh) > nDist) nDist = abs(dh);
        }
        if (nDist > NEAR_PX)
            return FALSE;
        // The ends are tested before an insert is considered, so a press near a point takes it
        // instead of adding another beside it.
        if (IsNear(mx, my, ax, ay))
            nDragPoint = i;
        else if (IsNear(mx, my, bx, by))
            nDragPoint = i + 1;
        else if (bNoInsert)
            return FALSE;
        nHoverSeg = i;
        x1 = ax; y1 = ay; x2 = bx; y2 = by;
        return TRUE;
    }
    return FALSE;
}

BOOL CEnvelope::Press(int mx, int my, RECT* prc)
{
    if (nHoverSeg < 0)
        return FALSE;
    if (nDragPoint < 0) {
        ENVPOINT p = { (short)ValueX(mx), (short)ValueY(my) };
        // Pressing on segment 1 inserts at index 2, and the old point 2 becomes 3.
        int i = nHoverSeg + 1;
        if (!INSERT(i, 1, &p))
            return FALSE;
        nDragPoint = i;
    }
    int i = nDragPoint, n = Count();
    prc->top = rcPlot.top;
    prc->bottom = rcPlot.bottom + 1;
    // End points get a strip one pixel wide, so the mouse can move them only up and down; the + 1
    // is needed because ClipCursor excludes the right and bottom edges.
    if (i == 0) {
        prc->left = rcPlot.left;
        prc->right = rcPlot.left + 1;
    } else if (i == n - 1) {
        prc->left = rcPlot.right;
        prc->right = rcPlot.right + 1;
    } else {
        prc->left = PixelX(At(i - 1).x);
        prc->right = PixelX(At(i + 1).x) + 1;
    }
    return TRUE;
}

void CEnvelope::DragTo(int mx, int my, int* pnLeft, int* pnRight)
{
    int i = nDragPoint, n = Count();
    if (i < 0 || i >= n)
        return;
    // the first and last points keep their x; an inner one stays between its neighbours
    int x = i == 0 ? xMin : i == n - 1 ? xMax : ValueX(mx);
    // Keeps x in order after the rounding from pixels; meeting a neighbour is allowed and makes a
    // step.
    if (i > 0 && x < At(i - 1).x) x = At(i - 1).x;
    if (i < n - 1 && x > At(i + 1).x) x = At(i + 1).x;
    int y = ValueY(my);
    if (y < yMin) y = yMin;
    if (y > yMax) y = yMax;
    At(i).x = (short)x;
    At(i).y = (short)y;
    *pnLeft = i > 0 ? PixelX(At(i - 1).x) - NEAR_PX : 0;
    *pnRight = i < n - 1 ? PixelX(At(i + 1).x) + NEAR_PX : 0x7FFF;
}

BOOL CEnvelope::Release(int mx, int my)
{
    int i = nDragPoint, n = Count();
    nDragPoint = -1;
    // End points stay, since they define the x range; this also catches a release without a drag
    // point.
    if (i <= 0 || i >= n - 1)
        return FALSE;
    if (!IsNear(mx, my, PixelX(At(i - 1).x), PixelY(At(i - 1).y))
        && !IsNear(mx, my, PixelX(At(i + 1).x), PixelY(At(i + 1).y)))
        return FALSE;
    REMOVEAT(i, 1);
    UpdateRange();
    return TRUE;
}

void LoadStockFade(CEnvelope* pEnv, int nStockFade)
{
    const AUDFADEPARAMS* p = AUDGETSTOCKFADE(nStockFade);
    if (!p)
        return;
    LONG lTotal = 0;
    int n = 0;
    for (; p[n].lLength != 0; n++)
        lTotal += p[n].lLength;
    pEnv->REMOVEALL();
    if (n == 0 || lTotal <= 0)
        return;
    LONG lBefore = 0;
    for (int i = 0; i < n; i++) {
        // Lengths become shares of the total: segments of 1 and 3 start at 0 and 2500, and the
        // closing point lands on 10000.
        pEnv->Add((short)MULDIV32(FADE_SCALE, lBefore, lTotal), (short)MULDIV32(FADE_SCALE, p[i].lStartLevel, p[i].lFullScale));
        lBefore += p[i].lLength;
    }
    pEnv->Add(FADE_SCALE, (short)MULDIV32(FADE_SCALE, p[n - 1].lEndLevel, p[n - 1].lFullScale));
}

AUDFADEPARAMS* EnvelopeToFade(const CEnvelope& env, BOOL bComplement)
{
    int n = env.Count();
    if (n < 2 || env.At(n - 1).x <= env.At(0).x)
        return nullptr;
    // n points give at most n - 1 segments, which leaves room for the closing entry.
    AUDFADEPARAMS* p = new (std::nothrow) AUDFADEPARAMS[n];
    if (!p)
        return nullptr;
    int k = 0;
    for (int i = 0; i + 1 < n; i++) {
        // The points (0, 0), (5000, 0), (5000, 10000), (10000, 10000) give two segments of 5000,
        // one at level 0 and one at 10000.
        LONG lLen = env.At(i + 1).x - env.At(i).x;
        if (lLen <= 0)
            continue;               // a step: the next segment starts at the new level
        LONG a = env.At(i).y, b = env.At(i + 1).y;
        if (bComplement) { a = FADE_SCALE - a; b = FADE_SCALE - b; }
        p[k++] = AUDFADEPARAMS{ lLen, a, b, FADE_SCALE };
    }
    p[k] = AUDFADEPARAMS{ 0, 0, 0, 0 };
    return p;
}
