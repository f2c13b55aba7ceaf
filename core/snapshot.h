// Snapshots: a view edits a shadow copy of one object (a clip, a track or a
// map) and commits it; the commit swaps the copy in and files it for undo.
#pragma once
#include <windows.h>
#include "core/undo.h"

class CShadowSeq;
class CSTREAM;
class CTRACK;
class CTEMPOMAP;
class CMETERMAP;
class CMARKERMAP;

class CSnapshotCmd : public CUndoable {
public:
    explicit CSnapshotCmd(int nNameId);
    ~CSnapshotCmd() override;                       // destroys the shadow
    LPCSTR GetName() override;
    BOOL CanUndo() override { return m_nState == CMDSTATE_DONE; }
    BOOL CanRedo() override { return m_nState == CMDSTATE_UNDONE; }
    BOOL Undo() override;
    BOOL Redo() override;

    WORD m_nState;
    CShadowSeq* m_pShadow;
    WORD m_nNameId;
};

// Each answers the new command with the copy to edit, or NULL with nothing left behind.
CSnapshotCmd* SnapshotClip(int nName, CSTREAM* pClip, CSTREAM** ppCopy);
CSnapshotCmd* SnapshotTrack(int nName, CTRACK* pTrack, CTRACK** ppCopy);
CSnapshotCmd* SnapshotTempoMap(int nName, CTEMPOMAP* pMap, CTEMPOMAP** ppCopy);
CSnapshotCmd* SnapshotMeterMap(int nName, CMETERMAP* pMap, CMETERMAP** ppCopy);
CSnapshotCmd* SnapshotMarkerMap(int nName, CMARKERMAP* pMap, CMARKERMAP** ppCopy);
// TRUE: swapped in and owned by the history; FALSE: the caller deletes it (song unchanged)
BOOL CommitSnapshotCmd(CSnapshotCmd* pCmd);
