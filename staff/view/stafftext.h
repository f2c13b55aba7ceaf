// The Staff view's four text layers (lyrics, chord symbols with fret grids,
// expressions with dynamics and hairpins, pedal marks) at their fixed anchors
// against each row's note top and note bottom, and the colour rule shared by
// notes and texts.
#pragma once
#include <windows.h>
#include "staff/view/staffview.h"

enum : LONG { STAFF_NOT_PLAYING = 0x7FFFFFFF };
enum { STAFF_ROLE_VALUES = 4, STAFF_ROLE_NOTEON = 15 };

// black when printing; grey while the view drags it; "Note that is on" while t lies in
// [lStart, lEnd); "Values" when selected in the active view; black otherwise
COLORREF StaffEventColor(const CStaffView* pv, const CSTREAM* pStream, int nIndex, LONG lStart, LONG lEnd, LONG t);
// the time the full paint shows as playing (STAFF_NOT_PLAYING when stopped)
LONG StaffPaintTime(const CStaffView* pv);
// a note is lit from its start for its duration, at least this long
LONG StaffMinLitTicks(const CStaffView* pv);
// one head with its ledger lines, sign and dot in cr; with bStem an up stem of
// three staff spaces and its flags, with bLonger a tie to the right under the head
void DrawNoteGlyph(HDC hdc, CStaffView* pv, int nRow, const CNoteItem* pNote, int nDur32, int x, int xHead, int nOffset,
                   COLORREF cr, BOOL bStem, BOOL bLonger);

// the layers: full (every item) or incremental (items whose colour differs
// between lOld and lNew); incremental with lOld == lNew draws nothing. They draw
// in the layout's coordinates: the DC's window origin at the view's origin, as
// PaintStaves sets it; an incremental redraw inverts the Now line around itself.
void DrawLyricLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
void DrawChordLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
void DrawExpressionLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
void DrawPedalLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
void DrawStaffTextLayers(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);

// a chord name, or a fret grid with the name above it; (x, y) the bottom centre
void DrawChordSymbol(HDC hdc, const CEVENT& ev, int x, int y, int nStringSpacing, int nFretSpacing, BOOL bGrids);
// the name with the music font's flats and sharps, in the DC's text font
void DrawChordName(HDC hdc, int x, int y, LPCSTR pszText);
// the fret above which the grid starts (0: the nut)
int ChordGridBaseFret(const CEVENT& ev);
void DrawHyphens(int xStart, int xEnd, HDC hdc, int y, const CStaffView* pv);
void DrawExtender(int xStart, int xEnd, HDC hdc, int y, const CStaffView* pv);
// the largest x of a notes item of row nRow in slot nSlot starting before
// lOffset ticks (-1: the whole measure); 0 when none
int LastNoteXBefore(const CStaffView* pv, int nRow, LONG lOffset, int nSlot);
