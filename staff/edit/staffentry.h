// Typing lyrics and expressions straight into the score: a small edit box
// under the staff that moves on from note to note (or expression to
// expression) as each syllable is ended. Every stored text is one undo step.
#pragma once
#include <windows.h>

class CStaffView;
struct StaffHit;

// bExisting: the hit is a lyric event; else a note (a lyric place) that gets a new lyric
void EnterStaffLyrics(HWND hwndPane, CStaffView* pv, const StaffHit& hit, BOOL bExisting);
// bExisting: the hit is an expression event; else an expression place
void EnterStaffExpression(HWND hwndPane, CStaffView* pv, const StaffHit& hit, BOOL bExisting);
// an inverted caret under a note at (x, y): a second call takes it away
void ToggleStaffLyricCaret(HWND hwndPane, CStaffView* pv, int x, int y);
