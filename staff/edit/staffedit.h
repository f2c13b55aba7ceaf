// Editing in the staff pane: the right button's property dialogs, and the
// Draw and Erase tools.
#pragma once
#include <windows.h>

class CStaffView;
class CStaffTool;
struct StaffHit;
struct CEVENT;

// The right button on the pane: the dialog of the event under (x, y); an
// accepted edit is one undoable step that keeps the event's selection.
void EditStaffEventProps(HWND hwndPane, int x, int y);
// the view's first shown measure
int StaffFirstMeasure(const CStaffView* pv);
// replaces the hit's event by e in the clip of its track nearest e's time;
// the selection follows; FALSE (after "Out of memory." and the view closed) on failure
BOOL ReplaceStaffEvent(HWND hwndPane, CStaffView* pv, const StaffHit& hit, const CEVENT& e);

CStaffTool* NewStaffDrawTool();
CStaffTool* NewStaffEraseTool();
CStaffTool* NewStaffScrubTool();
// the scrub engine: x -32767 stops and silences what still sounds
void ScrubStaffTo(HWND hwndPane, int x, BOOL bReset);

// The Draw tool's kind and note-value buttons (ids 6 to 18) at x in the
// view's strip: two rows, the note values above; the right end, -1 on failure.
int CreateStaffKindButtons(HWND hwndView, int x);
// a press of one of them
void StaffViewOnKindButton(HWND hwndView, CStaffView* pv, int id);
// the note buttons the resolution can show enabled, the dot and the triplet
// where they make a value it can show, the pedal kind while pedals are shown
void UpdateDurationButtons(HWND hwndView, CStaffView* pv);
// after the Res box set the view's resolution: an input note shorter than two
// of its units becomes its finest value (the ticks kept)
void StaffViewOnResolutionChanged(HWND hwndView, CStaffView* pv);
// the strip's readouts of the input duration and the snap ticks (empty for 0)
// as beats:ticks, set only when the window or the value changed; no window:
// what they showed is forgotten
void ShowInputDuration(HWND hwndBar, int nTicks);
void ShowSnapValue(HWND hwndBar, int nTicks);
// the draw settings taken from a pressed event: a note's value, position,
// tie, tuplet, length, channel and velocity; any other event refines the grid
void PickStaffSettingsFromHit(HWND hwndPane, CStaffView* pv, int nCode, const StaffHit& hit);
