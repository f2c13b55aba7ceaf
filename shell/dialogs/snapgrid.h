// The snap grid: times pulled to a grid counted from the start of each measure.
#pragma once
#include <windows.h>

class CMETERMAP;

// Each view keeps one; the layout is fixed.
struct SnapSetting {
    short nTicks;           // grid size; 0 or 1 = no snapping
    short nTimebase;        // the timebase at which nTicks is valid
    short bOffAllowed;      // non-zero: the dialog offers "<none>" and accepts 0
};

// on the current song's meter map
LONG SnapToGrid(LONG lTime, const SnapSetting* pSnap);
LONG SnapToGridIn(const CMETERMAP& meters, LONG lTime, const SnapSetting* pSnap);

// for HINT_TIMEBASE
void RescaleSnap(int nOldTimebase, int nNewTimebase, SnapSetting* pSnap);

// The ticks that the dialog's text stands for at nTimebase: 0 for "<none>"
// (only when off is allowed), a note value's length, or the number typed.
// FALSE when the text is none of these or out of the range; *pnMin gets the
// least value allowed.
BOOL SnapTicksFromText(LPCSTR pszText, BOOL bNoneSelected, const SnapSetting* pSnap, int nTimebase,
                       int* pnTicks, int* pnMin);

// the SnapTo dialog; TRUE when OK was pressed and the setting changed
BOOL SnapToDialog(SnapSetting* pSnap);
