// Single event changes made by views directly in the song, each with its own
// undo data, and the compound record that groups those of one user action.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "core/undo.h"

// The state word of a single event record: new, done or undone.
class CEventRecordCmd : public CUndoable {
public:
    BOOL CanUndo() override { return m_nState == CMDSTATE_DONE; }
    BOOL CanRedo() override { return m_nState == CMDSTATE_UNDONE; }

    WORD m_nState = CMDSTATE_NEW;
};

// An event at one index of one clip.
class CClipEventCmd : public CEventRecordCmd {
public:
    CClipEventCmd(CSTREAM* pClip, int nIndex) : m_pClip(pClip), m_nIndex(nIndex) {}

    CSTREAM* m_pClip;
    int m_nIndex;                                   // native size: clips may pass 65535 events
    CEVENT m_event;
};

class CInsertEventCmd : public CClipEventCmd {
public:
    CInsertEventCmd(CSTREAM* pClip, int nIndex, const CEVENT& e);
    LPCSTR GetName() override;                      // "Insert Event"
    BOOL Undo() override;
    BOOL Redo() override;
    BOOL Perform(HWND hwndSender);
};

class CDeleteEventCmd : public CClipEventCmd {
public:
    CDeleteEventCmd(CSTREAM* pClip, int nIndex);
    LPCSTR GetName() override;                      // "Delete Event"
    BOOL Undo() override;
    BOOL Redo() override;
    BOOL Perform(HWND hwndSender);
};

class CModifyEventCmd : public CEventRecordCmd {
public:
    CModifyEventCmd(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip, const CEVENT& eNew, BOOL bAfterEqual);
    LPCSTR GetName() override;                      // "Modify Event"
    BOOL Undo() override;
    BOOL Redo() override;
    BOOL Perform(HWND hwndSender, int* pnNewIndex);

    CSTREAM* m_pOldClip;
    int m_nOldIndex;
    CEVENT m_oldEvent;
    CSTREAM* m_pNewClip;
    int m_nNewIndex;
    CEVENT m_newEvent;
    WORD m_bAfterEqual;                             // after events of the same time, else before
    BOOL m_bQuiet = FALSE;                          // its owner tells the views once for many records
private:
    void NotifyTracks();
    HWND m_hwndSender = NULL;                       // of the step being told
};

// Made of records already performed: state 0 done, 1 undone.
class CCompoundCmd : public CUndoable {
public:
    explicit CCompoundCmd(int nNameId);
    ~CCompoundCmd() override;                       // deletes the sub-records
    LPCSTR GetName() override;
    BOOL CanUndo() override { return m_nState == 0; }
    BOOL CanRedo() override { return m_nState == 1; }
    BOOL Undo() override;                           // last first; a refusal puts back the rest
    BOOL Redo() override;                           // first to last, likewise

    WORD m_nState;
    WORD m_nNameId;
    CPTRARRAY m_records;                            // CUndoable*, owned
};

// The sender (the view that made the change, or 0) is not told of it.
BOOL InsertEventUndoable(CSTREAM* pClip, int nIndex, const CEVENT* pEvent, HWND hwndSender);
BOOL DeleteEventUndoable(CSTREAM* pClip, int nIndex, HWND hwndSender);
BOOL ModifyEventUndoable(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip, const CEVENT* pNewEvent,
                         HWND hwndSender, BOOL bAfterEqual, int* pnNewIndex);
// the performed record, or NULL (nothing changed) when it cannot be made or performed
CModifyEventCmd* CreateModifyEventCmd(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip,
                                      const CEVENT* pNewEvent, HWND hwndSender, BOOL bAfterEqual,
                                      int* pnNewIndex);
// appends a performed record; the compound owns it on success
BOOL AddToCompound(CCompoundCmd* pCompound, CUndoable* pRecord);
// takes back and deletes every sub-record, last first
void AbortCompound(CCompoundCmd* pCompound);
