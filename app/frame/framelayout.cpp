/*
 * Shares the frame's client area among the MDI client, a docked control bar and the status band:
 * CalcFrameLayout fetches the bar's state and size, CalcFrameLayoutFor does the arithmetic.
 */
#include "app/frame/framelayout.h"
#include "app/frame/frame.h"
#include "app/hooks.h"

BOOL CalcFrameLayoutFor(int w, int h, int cyStatusBand, int nState, FrameRects* pLayout)
{
    FrameRects& l = *pLayout;
    l.ptClient = { 0, 0 };
    l.sizeClient = { w, h - cyStatusBand };
    l.ptBar = { 0, 0 };
    const int bw = l.sizeBar.cx, bh = l.sizeBar.cy;
    switch (nState) {
    case CBSTATE_TOP:
        l.ptClient.y = bh;
        l.sizeClient.cy -= bh;
        break;
    case CBSTATE_BOTTOM:
        l.sizeClient.cy -= bh;
        // With h 600, a band of 25 and a bar 40 high, the client gets 535 and the bar starts at y
        // 535, directly above the band.
        l.ptBar.y = l.sizeClient.cy;
        break;
    case CBSTATE_LEFT:
        l.sizeClient.cx -= bw;
        l.ptClient.x = bw;
        break;
    case CBSTATE_RIGHT:
        l.sizeClient.cx -= bw;
        l.ptBar.x = l.sizeClient.cx;
        break;
    default:
        return FALSE;   // floating: the client fills the frame above the status band
    }
    if (l.sizeBar.cx > w) l.sizeBar.cx = w;
    if (l.sizeBar.cy > h) l.sizeBar.cy = h;
    return TRUE;
}

BOOL CalcFrameLayout(int w, int h, FrameRects* pLayout)
{
    int cx = 0, cy = 0;
    int nState = GetControlBarState(&cx, &cy);
    pLayout->sizeBar = { cx, cy };
    return CalcFrameLayoutFor(w, h, g_cyStatusBand, nState, pLayout);
}
