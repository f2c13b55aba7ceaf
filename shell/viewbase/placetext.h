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
