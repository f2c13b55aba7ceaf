// The control bar's geometry and small decisions, apart from any window.
#include "app/controlbar/controlbar.h"

namespace {

// Turns a docking state, character sizes and mouse points into rectangles, states and bitmap
// names, with no window and no shared state, so each result depends on the arguments alone. The
// two tables hold one cell per control, indexed by control number, for a wide and a tall bar.
// CalcControlBarLayout scales one of them to pixels, while ControlBarHitTest picks a state from a
// drop point and ControlBarOutline gives the rectangle for such a state. The remaining functions
// settle single choices for tempo, clock source and button pictures.
struct Cell { short x, y, w, h; };

// x and width in character widths, y and height in eighths of a line
const Cell s_aHorizontal[CBC_COUNT] = {
    { 1, 2, 15, 12 }, { 1, 16, 4, 10 }, { 5, 16, 11, 10 }, { 18, 0, 18, 12 },
    { 18, 12, 6, 15 }, { 24, 12, 6, 15 }, { 30, 12, 6, 15 },
    { 37, 0, 4, 14 }, { 37, 14, 4, 14 }, { 41, 0, 4, 14 }, { 41, 14, 4, 14 },
    { 48, 2, 4, 8 }, { 53, 2, 13, 10 }, { 48, 14, 4, 8 }, { 53, 14, 13, 10 },
    { 69, 2, 7, 10 }, { 77, 2, 2, 10 },
    { 69, 14, 5, 10 }, { 74, 14, 5, 10 }, { 79, 14, 5, 10 },
    { 69, 24, 5, 4 }, { 74, 24, 5, 4 }, { 79, 24, 5, 4 },
    { 86, 0, 12, 24 }, { 100, 4, 6, 20 },
};

// no SMPTE format display here: control 1 has no size
const Cell s_aVertical[CBC_COUNT] = {
    { 1, 2, 14, 12 }, { 0, 0, 0, 0 }, { 4, 16, 11, 10 }, { 1, 30, 15, 12 },
    { 1, 42, 5, 15 }, { 6, 42, 5, 15 }, { 11, 42, 5, 15 },
    { 4, 62, 4, 14 }, { 4, 76, 4, 14 }, { 8, 62, 4, 14 }, { 8, 76, 4, 14 },
    { 1, 92, 4, 8 }, { 1, 101, 13, 10 }, { 1, 112, 4, 8 }, { 1, 121, 13, 10 },
    { 1, 135, 8, 10 }, { 9, 135, 2, 10 },
    { 1, 147, 5, 10 }, { 6, 147, 5, 10 }, { 11, 147, 5, 10 },
    { 1, 157, 5, 4 }, { 6, 157, 5, 4 }, { 11, 157, 5, 4 },
    { 1, 166, 12, 32 }, { 1, 200, 6, 20 },
};

} // namespace

// A value is accepted only if it equals one of the six states exactly; a mix of their bits becomes
// CBAR_TOP.
int NormalizeControlBarState(int nState)
{
    switch (nState) {
    case CBAR_TOP: case CBAR_BOTTOM: case CBAR_LEFT: case CBAR_RIGHT:
    case CBAR_FLOATH: case CBAR_FLOATV:
        return nState;
    }
    return CBAR_TOP;
}

// prc must have room for CBC_COUNT entries. The state returned is the one really used, so the
// caller has to store it.
int CalcControlBarLayout(int nState, int cxChar, int cyLine, RECT* prc, SIZE* psize)
{
    const Cell* pTable;
    if (nState & CBAR_HORIZONTAL)
        pTable = s_aHorizontal;
    else if (nState & CBAR_VERTICAL)
        pTable = s_aVertical;
    else {
        nState = CBAR_TOP;
        pTable = s_aHorizontal;
    }
    BOOL bHorizontal = pTable == s_aHorizontal;
    int cxMax = 0, cyMax = 0;
    for (int i = 0; i < CBC_COUNT; i++) {
        const Cell& c = pTable[i];
        RECT& r = prc[i];
        r.left = c.x * cxChar;
        // With cyLine 16 the strip takes 10 pixels and the gap 2, so a cell with y 12 starts at 24
        // + 12 = 36.
        r.top = c.y * cyLine / 8 + cyLine * 2 / 3 + 2;      // below the strip
        r.right = c.w * cxChar;                             // width
        r.bottom = c.h * cyLine / 8;                        // height
        if (bHorizontal && (i == CBC_FROMLABEL || i == CBC_THRULABEL))
            r.left -= cxChar / 2;
        if (r.left + r.right > cxMax) cxMax = r.left + r.right;
        if (r.top + r.bottom > cyMax) cyMax = r.top + r.bottom;
    }
    // One character is left free at the right and half a line at the bottom.
    psize->cx = cxMax + cxChar;
    psize->cy = cyMax + cyLine / 2;
    return nState;
}

// The order settles the corners: top and bottom win over left and right. With H 600 and ey 16, y
// from 585 to 600 means bottom. Elsewhere the bar floats and keeps its present orientation.
int ControlBarHitTest(int x, int y, int W, int H, int ex, int ey, int nState)
{
    if (y >= 0 && y < ey) return CBAR_TOP;
    if (y > H - ey && y <= H) return CBAR_BOTTOM;
    if (x >= 0 && x < ex) return CBAR_LEFT;
    if (x > W - ex && x <= W) return CBAR_RIGHT;
    return (nState & CBAR_VERTICAL) ? CBAR_FLOATV : CBAR_FLOATH;
}

RECT ControlBarOutline(int nState, int x, int y, int W, int H, SIZE sizeBar)
{
    switch (nState) {
    case CBAR_TOP: return { 0, 0, W, H / 8 };
    case CBAR_BOTTOM: return { 0, H - H / 8, W, H };
    case CBAR_LEFT: return { 0, 0, W / 8, H };
    case CBAR_RIGHT: return { W - W / 8, 0, W, H };
    }
    return { x, y, x + sizeBar.cx, y + sizeBar.cy };
}

POINT ControlBarFloatingPos(int x, int y, SIZE sizeBar, const RECT& rcDesktop)
{
    RECT rc = rcDesktop;
    int dx = rc.right / 20, dy = rc.bottom / 20;
    rc.left += dx; rc.right -= dx;
    rc.top += dy; rc.bottom -= dy;
    // Any overlap with the desktop less a twentieth on each side is enough. On a width of 1000, x
    // 949 is kept and 950 is not.
    BOOL bMeets = x < rc.right && x + sizeBar.cx > rc.left && y < rc.bottom && y + sizeBar.cy > rc.top;
    if (!bMeets) {
        x = (rc.right - sizeBar.cx) / 2;
        y = (rc.bottom - sizeBar.cy) / 2;
    }
    return { x, y };
}

// A step that would leave the range gives -1 instead of the limit: 24500 + 1000 with nMax 25000
// changes nothing.
int SpinTempo(int nTempo, int nCode, int nMin, int nMax)
{
    int nDelta;
    switch (nCode) {
    case SB_LINEUP: nDelta = 100; break;
    case SB_LINEDOWN: nDelta = -100; break;
    case SB_PAGEUP: nDelta = 1000; break;
    case SB_PAGEDOWN: nDelta = -1000; break;
    default: return -1;
    }
    int n = nTempo + nDelta;
    return n < nMin || n > nMax ? -1 : n;
}

// Goes 0, 1, 2, 3 and back to 0; another value comes back unchanged, which the caller takes as no
// change.
int NextClockSource(int nSource)
{
    return nSource >= 0 && nSource <= 3 ? (nSource + 1) % 4 : nSource;
}

LPCSTR PunchBitmapName(BOOL bOverwrite, BOOL bAutoPunch)
{
    return bAutoPunch ? "AutoPunc" : bOverwrite ? "Overwrit" : "Punch";
}

LPCSTR ClockBitmapName(int nSource)
{
    static const LPCSTR s_apsz[] = { "ClkInt", "ClkMIDI", "ClkSMPTE", "ClkAudio" };
    return nSource >= 0 && nSource <= 3 ? s_apsz[nSource] : NULL;
}
