// Link groups A..P: the controls of a group move together, each within its
// own range, when the user moves one of them.
#pragma once
#include "utilviews/faders/fadercontrol.h"

// empties every group
void ResetFaderGroups();
// moves c into group g (-1 none, other values outside 0..15 too); with
// bRescale the ranges of the group left and the group joined are fitted so
// the members keep their levels relative to each other
void SetFaderGroup(CFaderControl* c, int g, BOOL bRescale = FALSE);
// the control the user moves drives its group; others follow
void SetFaderGroupCurrent(CFaderControl* c);
void ClearFaderGroupCurrent();
BOOL IsFaderGroupCurrent(const CFaderControl* c);
// the followers of c's group when c is the current member (called by SetFaderValue)
void MoveFaderGroupOf(CFaderControl* c, int v, BOOL bSend);
// the members of group g, oldest first
int GetFaderGroupMembers(int g, CFaderControl** ap, int nMax);
// Shift held on a press: the control ranges 0..127 for the drag; at the
// release a grouped control's range is set against the others' (TRUE: the
// layout changed). A cancelled drag gives the range back.
void BeginFaderShiftDrag(CFaderControl* c);
BOOL EndFaderShiftDrag(CFaderControl* c);
void CancelFaderShiftDrag();
