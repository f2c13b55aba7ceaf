// The Staff view's event property dialogs and its draw settings: the note
// value, position grid and tuplet the Draw tool makes notes with, and the
// snap grid that follows them.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "staff/view/staffview.h"

// Each dialog: 1 when accepted (the event changed), 0 when cancelled (untouched).
short EditNoteParams(HWND hwndParent, CEVENT* pEvent, int nKeySignature);
short EditLyricParams(HWND hwndParent, CEVENT* pEvent);
short EditExpressionParams(HWND hwndParent, CEVENT* pEvent);
short EditHairpinParams(HWND hwndParent, CEVENT* pEvent);
short EditPedParams(HWND hwndParent, CEVENT* pEvent);

// the finest unit of the input note's position and value, never coarser than a quarter
int SnapForInput(const StaffInputNote& in, int nPpq);
// the duration button (11 whole .. 16 32nd) and whether the dot goes with it
int DurationButtonOfNote(int nDur32, BOOL* pbDotted);
// "%u:%03u" beats and ticks, or "%u" under a beat; "" for 0 when bEmptyZero
void FormatInputTicks(int nTicks, int nPpq, BOOL bEmptyZero, LPSTR psz, int cch);
