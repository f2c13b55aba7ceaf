// Drag Move and Drag Copy of the Staff view: the selected events moved or
// copied by a time, a track (in the view's list) and a pitch delta, as one
// undoable step.
#pragma once
#include <windows.h>
#include "core/editcmd.h"
#include "core/selection.h"
#include "staff/layout/stafflayout.h"

class CStaffView;

class CStaffDragCmd : public CEditCmd, public IEventVisitor {
public:
    // nPitch: semitones when bChromatic, else staff steps in the key at the new time
    CStaffDragCmd(BOOL bCopy, const CStaffView* pv, LONG lTime, int nTrackDelta, int nPitch, BOOL bChromatic,
                  HWND hwndView);
    LPCSTR GetName() override;
    LPCSTR GetScriptName() override { return ""; }
    int GetCommandId() override { return -1; }
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;

private:
    int IndexOfTrack(int nTrack) const;
    BOOL m_bCopy;
    LONG m_lTime;
    int m_nTrackDelta, m_nPitch;
    BOOL m_bChromatic;
    HWND m_hwndView;
    int m_nTracks;
    short m_anTracks[STAFF_MAX_TRACKS];     // the view's track list when the drag ended
    CSelection* m_pViewSel;                 // the view's selection: its clone learns the moved events
    CShadowSeq* m_pPrepared = nullptr;
    CPTRTOPTRDICT* m_pCounts = nullptr;     // clone -> its events from before the walk still in place
};

// the key of a note moved nSteps staff steps in key signature nKeySig, folded into 0..127
int StaffMoveKeyBySteps(int nKey, int nSpelling, int nKeySig, int nSteps);
// a key outside 0..127 folded into the lowest or highest octave, its pitch class kept
int StaffFoldKey(int nKey);
// the staff step's key for steps below 0 too
int StaffStepKeyAnyOctave(int nStep, int nKeySig);
