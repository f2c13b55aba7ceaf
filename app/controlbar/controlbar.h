// The control bar: the transport panel of class "CPL.1", a pop-up owned by
// the frame, docked along one of the frame's inner edges or floating.
#pragma once
#include <windows.h>

#include "shell/helpers/mainwnd.h"      // g_hwndControlBar, 0 before the bar exists
#include "shell/helpers/services.h"     // ShowControlBar, UpdateFromThruDisplay
extern int g_nControlBarState;      // [Control Bar] State

// States: bit 0x1000 floating, bit 0x0100 vertical.
enum {
    CBAR_TOP = 0x0010, CBAR_BOTTOM = 0x0011, CBAR_LEFT = 0x0100, CBAR_RIGHT = 0x0101,
    CBAR_FLOATH = 0x1010, CBAR_FLOATV = 0x1100,
    CBAR_FLOATING = 0x1000, CBAR_VERTICAL = 0x0100, CBAR_HORIZONTAL = 0x0010,
};

// The controls, by id (each id is its index in the control table).
enum {
    CBC_NOW, CBC_SMPTEFORMAT, CBC_SMPTE, CBC_MEASURES, CBC_REWIND, CBC_PLAY, CBC_RECORD,
    CBC_LOOP, CBC_PUNCH, CBC_STEP, CBC_CLOCK, CBC_FROMLABEL, CBC_FROM, CBC_THRULABEL, CBC_THRU,
    CBC_TEMPO, CBC_TEMPOSPIN, CBC_RATIO0, CBC_RATIO1, CBC_RATIO2, CBC_RATIOSEL0, CBC_RATIOSEL1,
    CBC_RATIOSEL2, CBC_METERKEY, CBC_PANIC, CBC_COUNT
};

BOOL RegisterControlBarClass(HINSTANCE hInst);
// called by the frame's WM_CREATE; TRUE when the bar window was made (hidden)
BOOL CreateControlBar(HWND hwndFrame);
// puts the shown bar back over the frame on the screen (Wine's desktop may
// have drawn the frame over it)
void RestackControlBar();
// the State, after recomputing the layout; *pcx, *pcy the bar's size
int GetControlBarState(int* pcx, int* pcy);
// a new State with the bar's top left (x, y) in frame-client coordinates
void ControlBarSetState(int nState, int x, int y);

// What the transport, the settings dialogs and the selections tell the bar.
void SetLoopButton(BOOL bRewindTo, BOOL bStopAt, BOOL bRestart);
void SetPunchButton(BOOL bOverwrite, BOOL bAutoPunch);
void SetClockButton(int nSource);
void UpdateSmpteFormatDisplay();
void UpdateMeasureScrollRange();
void UpdateNowDisplay(LONG lNow);

// The window-free part (cblayout.cpp).

// A stored State: one of the six known ones, else the default (top).
int NormalizeControlBarState(int nState);
// Lays the controls out for nState in character units cxChar, cyLine: prc
// gets CBC_COUNT rectangles (left, top, width, height in right, bottom),
// psize the bar's size. Answers the State used (16 when it had neither
// orientation bit).
int CalcControlBarLayout(int nState, int cxChar, int cyLine, RECT* prc, SIZE* psize);
// The State for a drop at (x, y) in a frame client of W x H, with bands ex, ey.
int ControlBarHitTest(int x, int y, int W, int H, int ex, int ey, int nState);
// The outline shown for a drop in nState, in frame-client coordinates; a
// floating one is the bar's size at (x, y).
RECT ControlBarOutline(int nState, int x, int y, int W, int H, SIZE sizeBar);
// Where a floating bar goes: (x, y) unless the bar would not meet the desktop
// shrunk by a twentieth on each side, else the middle of the shrunk desktop.
POINT ControlBarFloatingPos(int x, int y, SIZE sizeBar, const RECT& rcDesktop);
// The tempo after a spin code (hundredths of BPM), or -1 when nothing changes.
int SpinTempo(int nTempo, int nCode, int nMin, int nMax);
// The clock source after a click: 0 -> 1 -> 2 -> 3 -> 0; another value stays.
int NextClockSource(int nSource);
// The bitmaps of the Punch and clock buttons.
LPCSTR PunchBitmapName(BOOL bOverwrite, BOOL bAutoPunch);
LPCSTR ClockBitmapName(int nSource);       // NULL for an unknown source
