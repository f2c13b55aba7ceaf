// What lies under a point of the staff pane: a note head, a text event, or an
// empty place with its time, staff row, step and pitch; and the time <-> x
// mapping of the pane, with the same horizontal formulas as the layout.
#pragma once
#include <windows.h>
#include "tarvek.h"

class CStaffView;
struct CNoteItem;

// StaffHitTest's answers
enum {
    STAFFHIT_HEAD = 1, STAFFHIT_TIEDHEAD = 2, STAFFHIT_NOTEPLACE = 3,
    STAFFHIT_LYRIC = 4, STAFFHIT_LYRICPLACE = 5, STAFFHIT_CHORD = 6, STAFFHIT_CHORDPLACE = 7,
    STAFFHIT_EXPRESSION = 8, STAFFHIT_EXPRESSIONPLACE = 9, STAFFHIT_HAIRPIN = 10, STAFFHIT_HAIRPINPLACE = 11,
    STAFFHIT_PEDAL = 12, STAFFHIT_PEDALPLACE = 13,
    STAFFHIT_OFFSTEPS = 14,         // beyond the usable steps or keys, or the other staff of a pair
    STAFFHIT_NOTHING = 16, STAFFHIT_LEFT = 17, STAFFHIT_RIGHT = 18,
};

// the Draw tool's kind and duration buttons (the view's m_nDrawKind)
enum {
    STAFFKIND_LYRIC = 6, STAFFKIND_CHORD = 7, STAFFKIND_EXPRESSION = 8, STAFFKIND_HAIRPIN = 9,
    STAFFKIND_PEDAL = 10, STAFFKIND_WHOLE = 11, STAFFKIND_QUARTER = 13, STAFFKIND_32ND = 16,
};

struct StaffHit {
    int nEntry;             // the track entry owning the row
    int nRow;
    int nStep;              // 0..77
    BYTE bSpelling;         // the step's accidental as spelled; SPELL_IMPLIED
    int nSlot;              // 1..last
    LONG lOffset;           // ticks from the start of the slot's measure
    CTRACK* pTrack;
    POINT pt;               // pane client point: snapped, or the centre of the head hit
    CEVENT ev;              // the event hit, or a new note at the pointed time and pitch
    CSTREAM* pStream;       // NULL for an empty place
    int nIndex;             // -1 for an empty place
    int nPosition;          // of the segment hit, in its unit
    int nLength;
    BOOL bTied;             // the note hit is tied to the next
    int nUnit;              // 32 or 48
    int x;                  // layout x of the segment hit
    int xHeadLeft;          // layout x of the head's left edge
    int nHeadOffset;
};

void CopyStaffHit(StaffHit* pTo, const StaffHit& from);

// bTexts: find text events and heads (the tools), else only places (the
// read-out, StaffXToTime); bChromatic: a point between two steps picks the
// key in between
int StaffHitTest(int nFirstMeasure, BOOL bTexts, HWND hwndPane, BOOL bChromatic, StaffHit* pHit, int x, int y,
                 CStaffView* pv);
// the head rectangle (layout coordinates) of a note of nRow whose segment is
// nLen32 long at layout x; answers the head's horizontal offset
int NoteHeadBox(int x, int nLen32, int nRow, const CNoteItem* pNote, const CStaffView* pv, RECT* prc);
// the rectangle (layout coordinates) of a hairpin from layout x to the end of
// e (its time plus its duration), in the expression band of nRow
void StaffHairpinRect(int x, int nFirstMeasure, int nRow, const CEVENT& e, const CStaffView* pv, RECT* prc);
// the entry owning nRow, the entry count when none
int StaffEntryOfRow(const CStaffView* pv, int nRow);
BOOL IsKeyOnOtherStaff(int nEntry, int nRow, int nKey, const CStaffView* pv);
// the head of the hit's event again, right of its xHeadLeft: the next of a tie
BOOL FindNoteHit(const CStaffView* pv, StaffHit* pHit);
// the left edge of pNote's next head right of xHeadLeft, from nSlot on; -1 none
int NextTiedHeadLeft(const CStaffView* pv, int nRow, int nSlot, const CNoteItem* pNote, int xHeadLeft);

// the slot (1..last) of the measure holding t and the ticks into it; FALSE
// when t is not laid out
BOOL StaffTimeToSlot(const CStaffView* pv, LONG t, int* pnSlot, LONG* plOffset);
// the layout x of t, STAFF_X_NONE when not shown; bScroll: the view turns to t
// first (it may close: check the window afterwards)
int StaffTimeToX(HWND hwndPane, CStaffView* pv, LONG t, BOOL bScroll, int* pnSlot, LONG* plOffset);
// the pane x of t, one left of the pane before it, the right edge after it
int StaffTimeToXClamped(HWND hwndPane, CStaffView* pv, LONG t);
LONG StaffXToTime(int x, HWND hwndPane);

// the position field of the view: t -1 reads the cursor; hwndPane NULL
// forgets what was shown; nKey -1 shows the time alone
void ShowStaffPosition(LONG t, HWND hwndPane, int nKey, CTRACK* pTrack);
