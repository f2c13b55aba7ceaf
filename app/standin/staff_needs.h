// What the control bar needs from the staff notation, not in the tree yet.
#pragma once
#include <windows.h>

struct CMETERKEY;

// The meter and key of mk drawn inside *prc; FALSE when nothing was drawn.
BOOL DrawMeterKeyPreview(HDC hdc, const RECT* prc, const CMETERKEY* pmk);
