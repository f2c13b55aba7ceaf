// Where the MDI client and a docked control bar go inside the frame's client area.
#pragma once
#include <windows.h>

// control-bar states
enum {
    CBSTATE_TOP = 16,
    CBSTATE_BOTTOM = 17,
    CBSTATE_LEFT = 256,
    CBSTATE_RIGHT = 257,
};

struct FrameRects {
    POINT ptClient;     // MDI client origin
    SIZE sizeClient;    // MDI client size
    POINT ptBar;        // control-bar origin
    SIZE sizeBar;       // control-bar size, in: as the bar wants it, out: clipped when docked
};

// Window-free: fills pLayout for a frame client of w x h, the bar in nState with the
// size already in pLayout->sizeBar; TRUE when the bar is docked.
BOOL CalcFrameLayoutFor(int w, int h, int cyStatusBand, int nState, FrameRects* pLayout);

// The same with the control bar's own state and size.
BOOL CalcFrameLayout(int w, int h, FrameRects* pLayout);
