// Track Clone: the current track's clips, its properties or both copied to
// another track number, at once and with an undo record of its own.
#pragma once
#include <windows.h>
#include "core/undo.h"
#include "qel/qel.h"

class CTRACK;

class CCloneTrackCmd : public CUndoable {
public:
    CCloneTrackCmd(int nDest, CTRACK* pSource, BOOL bEvents, BOOL bProps);
    ~CCloneTrackCmd() override;         // a track held here (parked or undone) goes with it
    LPCSTR GetName() override;
    BOOL CanUndo() override;
    BOOL CanRedo() override;
    BOOL Undo() override;
    BOOL Redo() override;
    BOOL Perform();

    WORD m_nState;
    WORD m_nDest;
    CTRACK* m_pSource;
    WORD m_bEvents;
    WORD m_bProps;
    // a clipless track that stood at the destination: taken out while the
    // clone is in the song, so Undo can put it back
    CTRACK* m_pParked;
    // the clone itself: taken out by Undo and put back by Redo, so later
    // steps that edited it find the same track and clips again
    CTRACK* m_pClone;
};

// menu 665 (no arguments) and the script's TrackClone(events, parameters, destination from 1)
QelValue TrackCloneCmd(int nItems, QelItem** ppItems, QelContext* pCtx);
void CloneTrack(BOOL bEvents, BOOL bProps, int nDest);
// the dialog's destination: the first number after the source whose track is missing or has no clip (from 1)
int ProposeCloneDestination(int nSource);
