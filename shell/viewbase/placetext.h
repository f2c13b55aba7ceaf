// The text form of a window placement in [Window Placements]:
// "show left top width height". No window calls.
#pragma once
#include "orvtypes.h"

enum { PLACEMENT_TEXTMAX = 80 };    // five full-width numbers, their blanks and the terminator fit

// Up to five numbers each followed by a blank or the end, into *apn[i] (a NULL
// entry skips its number); the answer is how many were taken. Reading stops at
// anything else, and at a number too large to be a place or a size.
int ParsePlacementValue(LPCSTR pszValue, int* apn[5]);

// The record as WriteWindowPlacement stores it (cchText at least 1).
void FormatPlacementValue(LPSTR pszText, int cchText, int nShow, int x, int y, int cx, int cy);

// Where a stored place must land to be used: the screen for the frame, the
// MDI client for a view, and the least size a window of the kind is usable at.
struct PlacementArea {
    int left, top, right, bottom;
    int cxMin, cyMin;
};

// A position or size left to the window system (CW_USEDEFAULT); it always passes.
const int PLACEMENT_SYSDEFAULT = (int)0x80000000;

// TRUE when a window at x, y of cx x cy is at least the area's least size and
// at least that much of it lies inside the area.
BOOL IsPlacementSound(const PlacementArea& area, int x, int y, int cx, int cy);
