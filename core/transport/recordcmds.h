// The undo steps of a recording: the take's clips, and what an overwrite take erased.
#pragma once
#include "core/undo.h"
#include "tarvek.h"

class CShadowSeq;

// Parks the clips in a holding song on Undo and puts them back on Redo.
class CRecordTakesCmd : public CUndoable {
public:
    CRecordTakesCmd() = default;
    ~CRecordTakesCmd() override;
    LPCSTR GetName() override;
    BOOL CanUndo() override { return m_nState == 0; }
    BOOL CanRedo() override { return m_nState == 1 && m_pHolding; }
    BOOL Undo() override;
    BOOL Redo() override;

    WORD m_nState = 0;              // 0 the clips are in the song, 1 they are parked
    CSEQ* m_pHolding = NULL;
    CSTREAMPTRLIST m_clips;
};

// The erased material as a shadow copy; Undo and Redo swap it.
class CRecordEraseCmd : public CUndoable {
public:
    CRecordEraseCmd() = default;
    ~CRecordEraseCmd() override;
    LPCSTR GetName() override;
    BOOL CanUndo() override { return m_nState == CMDSTATE_DONE; }
    BOOL CanRedo() override { return m_nState == CMDSTATE_UNDONE; }
    BOOL Undo() override;
    BOOL Redo() override;

    WORD m_nState = CMDSTATE_NEW;
    CShadowSeq* m_pShadow = NULL;
};

// A clip that a command keeps out of the song: moved into a track of the same
// number in *ppHolding (made on first use). FALSE when memory fails.
BOOL ParkClip(CSTREAM* pClip, CSEQ** ppHolding);
// Back into the song's track of its number; FALSE when that track is gone.
BOOL UnparkClip(CSTREAM* pClip);
