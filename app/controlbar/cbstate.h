// What the control bar's files share: its layout, limits, display caches and drag.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "app/controlbar/controlbar.h"

struct CControlBarState {
    RECT arc[CBC_COUNT];        // left, top, width, height
    SIZE size;
    int nMinTempo, nMaxTempo;   // hundredths of BPM
    int nColors;                // of the display
    int nMaxMeasure;            // the scroll bar's range ends one past it
    // what the displays show, so that unchanged values are not drawn again
    int nLastTempo;
    CMETERKEY mkLast;
    int nLastRatioIndex;
    int anLastRatio[3];
    // the docking drag
    BOOL bDragging;
    POINT ptGrab;               // added to the drop point
    POINT ptOutline;            // frame-client point of the outline drawn
    int nOutlineState;

    void Reset()
    {
        nMaxMeasure = 2;
        nLastTempo = 0;
        mkLast = CMETERKEY();
        mkLast.m_nMeasure = 1;
        mkLast.m_bBeats = 4;
        mkLast.m_bBeatValue = 2;
        mkLast.m_cKey = 0;
        nLastRatioIndex = -1;
        anLastRatio[0] = anLastRatio[1] = anLastRatio[2] = -1;
        bDragging = FALSE;
    }
    SIZE WindowSize() const;
    int DropState(POINT pt) const;
    void ShowTempo(HWND hwnd, int nTempo);
};

extern CControlBarState g_cbar;
