// The Staff view's event property dialogs and its draw settings: the note
// value, position grid and tuplet the Draw tool makes notes with, and the
// snap grid that follows them.
#pragma once
#include <windows.h>
#include "tarvek.h"

// Each dialog: 1 when accepted (the event changed), 0 when cancelled (untouched).
short EditNoteParams(HWND hwndParent, CEVENT* pEvent, int nKeySignature);
short EditLyricParams(HWND hwndParent, CEVENT* pEvent);
short EditExpressionParams(HWND hwndParent, CEVENT* pEvent);
short EditHairpinParams(HWND hwndParent, CEVENT* pEvent);
short EditPedParams(HWND hwndParent, CEVENT* pEvent);

// The draw settings of a view.
struct StaffDrawSettings {
    BYTE extra32nds = 0;        // the position grid: a picked event's place in its measure, in 32nds
    BYTE dur32 = 8;             // the note value in 32nds (x 3/2 dotted)
    WORD longer = 0;            // the picked note was tied on
    BYTE tupletScale = 32;      // 32 plain, 48 triplets
    WORD durTicks = 0;          // the input duration in ticks
    BYTE channel = 0;
    BYTE velocity = 100;
    WORD snapTicks = 0;
    int drawKind = 13;          // the kind and duration button, 6..16
};
void InitStaffDrawSettings(StaffDrawSettings* ps, int nPpq);
// the finest unit of the position and the note value, never coarser than a quarter
int SnapForInput(const StaffDrawSettings& s, int nPpq);
// the duration button (11 whole .. 16 32nd) and whether the dot goes with it
int DurationButtonOfNote(int nDur32, BOOL* pbDotted);
// "%u:%03u" beats and ticks, or "%u" under a beat; "" for 0 when bEmptyZero
void FormatInputTicks(int nTicks, int nPpq, BOOL bEmptyZero, LPSTR psz, int cch);
