/*
 * Changes single events directly in a clip and keeps enough data to reverse each change. The
 * functions at the end check their arguments, build a record, perform it and file it in the undo
 * history, taking the change back if filing is refused. Records move between done and undone, and
 * a record whose step fails keeps its state. Compounds own several performed records and undo them
 * last first, so the stored indexes still fit the clips.
 */
#include "core/eventedit.h"
#include <new>
#include "resource.h"
#include "core/song.h"
#include "shell/viewbase/viewproto.h"

// Gives -1 when there is no clip or the clip has no track.
static int TrackNumberOf(const CSTREAM* pClip)
{
    return pClip && pClip->GETTRACK() ? pClip->GETTRACK()->m_nNumber : -1;
}

static BOOL IsAudio(const CEVENT& e)
{
    return e.GETKIND() == EVK_AUDIO;
}

// A full copy of an event whose payload could not be copied is no copy.
static BOOL IsWholeCopy(const CEVENT& copy, const CEVENT& e)
{
    return !e.HASPAYLOAD() || !e.GETPAYLOADHANDLE() || copy.GETPAYLOADHANDLE();
}

// Loads the text once, as each caller passes its own static buffer. If loading fails the buffer
// stays empty and the next call tries again.
static LPCSTR LoadName(char (&szBuf)[32], UINT id)
{
    if (!szBuf[0])
        LoadString(GetModuleHandle(NULL), id, szBuf, sizeof szBuf);
    return szBuf;
}

// ---------------------------------------------------------------------------
// Insert

CInsertEventCmd::CInsertEventCmd(CSTREAM* pClip, int nIndex, const CEVENT& e)
    : CClipEventCmd(pClip, nIndex)
{
    m_event = e;
}

LPCSTR CInsertEventCmd::GetName()
{
    static char s_szName[32];
    return LoadName(s_szName, IDS_INSERT_EVENT);
}

BOOL CInsertEventCmd::Perform(HWND hwndSender)
{
    {
        // audio events change only inside the engine pause
        CPAUSER pause(IsAudio(m_event) ? g_pSeq : NULL);
        // On failure the state is left alone, so a refused redo can be tried again.
        if (!m_pClip->INSERTAT(m_nIndex, m_event, 1))
            return FALSE;
    }
    // Sent after the block above has closed, when the pause is over.
    NotifyViews(hwndSender, HINT_TRACKEVENTS, TrackNumberOf(m_pClip));
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

BOOL CInsertEventCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE)
        return FALSE;
    if (m_nIndex >= m_pClip->GETCOUNT())
        return FALSE;
    // Taken afresh from the clip, so that Redo restores the event as it stood at the moment of the
    // undo.
    m_event = m_pClip->GETAT(m_nIndex);
    if (!IsWholeCopy(m_event, m_pClip->GETAT(m_nIndex)))
        return FALSE;                   // the redo would lack its payload
    {
        CPAUSER pause(IsAudio(m_event) ? g_pSeq : NULL);
        if (!m_pClip->REMOVEAT(m_nIndex, 1))
            return FALSE;
    }
    NotifyViews(NULL, HINT_TRACKEVENTS, TrackNumberOf(m_pClip));
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

// Perform inserts m_event again at the same index. No view is passed as sender, since the step
// does not come from one.
BOOL CInsertEventCmd::Redo()
{
    return m_nState == CMDSTATE_UNDONE && Perform(NULL);
}

// ---------------------------------------------------------------------------
// Delete

CDeleteEventCmd::CDeleteEventCmd(CSTREAM* pClip, int nIndex)
    : CClipEventCmd(pClip, nIndex)
{
}

LPCSTR CDeleteEventCmd::GetName()
{
    static char s_szName[32];
    return LoadName(s_szName, IDS_DELETE_EVENT);
}

BOOL CDeleteEventCmd::Perform(HWND hwndSender)
{
    if (m_nIndex >= m_pClip->GETCOUNT())
        return FALSE;
    // The removed event lives on only in this copy, which Undo inserts again.
    m_event = m_pClip->GETAT(m_nIndex);
    if (!IsWholeCopy(m_event, m_pClip->GETAT(m_nIndex)))
        return FALSE;                   // removing it would lose its payload
    {
        CPAUSER pause(IsAudio(m_event) ? g_pSeq : NULL);
        if (!m_pClip->REMOVEAT(m_nIndex, 1))
            return FALSE;
    }
    NotifyViews(hwndSender, HINT_TRACKEVENTS, TrackNumberOf(m_pClip));
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

BOOL CDeleteEventCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE)
        return FALSE;
    {
        CPAUSER pause(IsAudio(m_event) ? g_pSeq : NULL);
        if (!m_pClip->INSERTAT(m_nIndex, m_event, 1))
            return FALSE;
    }
    NotifyViews(NULL, HINT_TRACKEVENTS, TrackNumberOf(m_pClip));
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

// Going through Perform repeats the bounds check and copies the event anew before it is removed.
BOOL CDeleteEventCmd::Redo()
{
    return m_nState == CMDSTATE_UNDONE && Perform(NULL);
}

// ---------------------------------------------------------------------------
// Modify

CModifyEventCmd::CModifyEventCmd(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip, const CEVENT& eNew,
                                 BOOL bAfterEqual)
    : m_pOldClip(pOldClip), m_nOldIndex(nOldIndex),
      m_oldEvent(), m_pNewClip(pNewClip), m_nNewIndex(0), m_newEvent(eNew),
      m_bAfterEqual(bAfterEqual ? 1 : 0)
{
}

LPCSTR CModifyEventCmd::GetName()
{
    static char s_szName[32];
    return LoadName(s_szName, IDS_MODIFY_EVENT);
}

void CModifyEventCmd::NotifyTracks()
{
    // The owner that sets this must send the notices itself.
    if (m_bQuiet)
        return;
    NotifyViews(m_hwndSender, HINT_TRACKEVENTS, TrackNumberOf(m_pOldClip));
    // Within one clip a single notice is enough.
    if (m_pNewClip != m_pOldClip)
        NotifyViews(m_hwndSender, HINT_TRACKEVENTS, TrackNumberOf(m_pNewClip));
}

// Takes eOut out of pFrom at nFrom and puts eIn into pTo at nTo; a failed
// insertion puts eOut back, so no event ever leaves the song.
static BOOL MoveEvent(CSTREAM* pFrom, int nFrom, const CEVENT& eOut, CSTREAM* pTo, int nTo, const CEVENT& eIn)
{
    if (!pFrom->REMOVEAT(nFrom, 1))
        return FALSE;
    if (pTo->INSERTAT(nTo, eIn, 1))
        return TRUE;
    // The removal has freed this index, so the event returns to its old place.
    pFrom->INSERTAT(nFrom, eOut, 1);
    return FALSE;
}

// Replaces the event in place when clip and time are unchanged; otherwise removes it and inserts
// the new one where its time belongs. Both indexes are kept, so Undo and Redo need no search.
BOOL CModifyEventCmd::Perform(HWND hwndSender, int* pnNewIndex)
{
    if (m_nOldIndex >= m_pOldClip->GETCOUNT())
        return FALSE;
    const CEVENT& eNow = m_pOldClip->GETAT(m_nOldIndex);
    {
        // Either event being audio calls for the pause, as a modification may turn one kind into
        // the other.
        CPAUSER pause(IsAudio(eNow) || IsAudio(m_newEvent) ? g_pSeq : NULL);
        // The copy must come before any change: eNow refers into the clip and cannot be relied on
        // once the clip is altered.
        m_oldEvent = eNow;
        if (!IsWholeCopy(m_oldEvent, eNow))
            return FALSE;
        if (m_pNewClip == m_pOldClip && m_newEvent.GETTIME() == m_oldEvent.GETTIME()) {
            m_nNewIndex = m_nOldIndex;
            if (!m_pOldClip->SETAT(m_nOldIndex, m_newEvent))
                return FALSE;
        } else {
            // the place is found with the event already out of the old clip
            if (!m_pOldClip->REMOVEAT(m_nOldIndex, 1))
                return FALSE;
            LONG t = m_newEvent.GETTIME();
            // With times 0, 10, 20 and the first event moved to 20, the clip now holds 10, 20. The
            // new index is 2 after equal times, or 1 before them. Searching before the removal
            // would give one too many.
            int nNew = m_bAfterEqual ? m_pNewClip->INDEXFORTIMEGT(t) : m_pNewClip->INDEXFORTIMEGE(t);
            if (!m_pNewClip->INSERTAT(nNew, m_newEvent, 1)) {
                // Puts the old event back where it was, so a failed move leaves the clip's order
                // unchanged.
                m_pOldClip->INSERTAT(m_nOldIndex, m_oldEvent, 1);
                return FALSE;
            }
            m_nNewIndex = nNew;
        }
    }
    if (pnNewIndex)
        *pnNewIndex = m_nNewIndex;
    m_hwndSender = hwndSender;
    NotifyTracks();
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

BOOL CModifyEventCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE)
        return FALSE;
    {
        CPAUSER pause(IsAudio(m_oldEvent) || IsAudio(m_newEvent) ? g_pSeq : NULL);
        // Also covers a move whose new time led to the same index; replacing the event is then
        // enough.
        if (m_pNewClip == m_pOldClip && m_nNewIndex == m_nOldIndex) {
            if (!m_pOldClip->SETAT(m_nOldIndex, m_oldEvent))
                return FALSE;
        } else if (!MoveEvent(m_pNewClip, m_nNewIndex, m_newEvent, m_pOldClip, m_nOldIndex, m_oldEvent))
            return FALSE;
    }
    // Clears the sender left by Perform, so that the view which made the change is told of the
    // undo as well.
    m_hwndSender = NULL;
    NotifyTracks();
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CModifyEventCmd::Redo()
{
    if (m_nState != CMDSTATE_UNDONE)
        return FALSE;
    {
        // The kinds of both events are known from the record here, so the clip need not be read.
        CPAUSER pause(IsAudio(m_oldEvent) || IsAudio(m_newEvent) ? g_pSeq : NULL);
        if (m_pNewClip == m_pOldClip && m_nNewIndex == m_nOldIndex) {
            if (!m_pOldClip->SETAT(m_nNewIndex, m_newEvent))
                return FALSE;
        } else if (!MoveEvent(m_pOldClip, m_nOldIndex, m_oldEvent, m_pNewClip, m_nNewIndex, m_newEvent))
            return FALSE;
    }
    m_hwndSender = NULL;
    NotifyTracks();
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Compound

CCompoundCmd::CCompoundCmd(int nNameId) : m_nState(0), m_nNameId((WORD)nNameId), m_records(16)
{
}

CCompoundCmd::~CCompoundCmd()
{
    // The array holds untyped pointers; the cast makes delete run the virtual destructor of the
    // record.
    for (int i = 0; i < m_records.GETCOUNT(); i++)
        delete (CUndoable*)m_records.GETAT(i);
    m_records.REMOVEALL();
}

LPCSTR CCompoundCmd::GetName()
{
    static char s_szName[64];
    // The buffer is shared by all compounds, whose names may differ, so it is loaded on each call.
    // The text holds only until the next call.
    if (!LoadString(GetModuleHandle(NULL), m_nNameId, s_szName, sizeof s_szName))
        s_szName[0] = 0;
    return s_szName;
}

// A step that refuses (a renumbering a new track is in the way of, say) stops the
// compound: the steps already taken are put back, and the whole stays as it was.
BOOL CCompoundCmd::Undo()
{
    int n = m_records.GETCOUNT();
    // Later records may rest on indexes made by earlier ones, so they are reversed first.
    for (int i = n - 1; i >= 0; i--) {
        CUndoable* p = (CUndoable*)m_records.GETAT(i);
        if (p->CanUndo() && !p->Undo()) {
            // Of three records, if the first refuses, the second and then the third are redone, in
            // their original order. m_nState is not touched, so the compound still counts as done.
            for (int k = i + 1; k < n; k++)
                ((CUndoable*)m_records.GETAT(k))->Redo();
            return FALSE;
        }
    }
    m_nState = 1;
    return TRUE;
}

BOOL CCompoundCmd::Redo()
{
    int n = m_records.GETCOUNT();
    for (int i = 0; i < n; i++) {
        CUndoable* p = (CUndoable*)m_records.GETAT(i);
        if (p->CanRedo() && !p->Redo()) {
            // The mirror of the undo case: if the third refuses, the second and then the first are
            // undone.
            for (int k = i - 1; k >= 0; k--)
                ((CUndoable*)m_records.GETAT(k))->Undo();
            return FALSE;
        }
    }
    m_nState = 0;
    return TRUE;
}

BOOL AddToCompound(CCompoundCmd* pCompound, CUndoable* pRecord)
{
    // On FALSE the record still belongs to the caller, who must undo or delete it.
    return pCompound && pRecord && pCompound->m_records.ADD(pRecord) >= 0;
}

void AbortCompound(CCompoundCmd* pCompound)
{
    if (!pCompound)
        return;
    CPTRARRAY& records = pCompound->m_records;
    // Each record is undone before it is deleted, while its event data still exists.
    for (int i = records.GETCOUNT() - 1; i >= 0; i--) {
        CUndoable* p = (CUndoable*)records.GETAT(i);
        p->Undo();
        delete p;
    }
    // Without this the compound's destructor would delete the same records again. The compound
    // itself is left, empty, to its owner.
    records.REMOVEALL();
}

// ---------------------------------------------------------------------------
// The functions views call

// Files a performed record; a refused one is taken back and deleted.
static BOOL FileRecord(CUndoable* pRecord)
{
    if (AddToUndoHistory(pRecord))
        return TRUE;
    // The change is already in the song, so deleting the record alone would leave an edit that
    // cannot be undone.
    pRecord->Undo();
    delete pRecord;
    return FALSE;
}

BOOL InsertEventUndoable(CSTREAM* pClip, int nIndex, const CEVENT* pEvent, HWND hwndSender)
{
    // An index equal to the count is allowed and appends the event.
    if (!pClip || !pEvent || nIndex < 0 || nIndex > pClip->GETCOUNT())
        return FALSE;
    CInsertEventCmd* p = new (std::nothrow) CInsertEventCmd(pClip, nIndex, *pEvent);
    if (!p)
        return FALSE;
    // The event was copied when the record was made; a copy that lost its payload is rejected
    // before the song is touched.
    if (!IsWholeCopy(p->m_event, *pEvent) || !p->Perform(hwndSender)) {
        delete p;
        return FALSE;
    }
    return FileRecord(p);
}

BOOL DeleteEventUndoable(CSTREAM* pClip, int nIndex, HWND hwndSender)
{
    // Unlike insertion, the index must name an existing event, so the count itself is refused.
    if (!pClip || nIndex < 0 || nIndex >= pClip->GETCOUNT())
        return FALSE;
    CDeleteEventCmd* p = new (std::nothrow) CDeleteEventCmd(pClip, nIndex);
    if (!p)
        return FALSE;
    if (!p->Perform(hwndSender)) {
        delete p;
        return FALSE;
    }
    return FileRecord(p);
}

// The record is performed but not filed, and the caller owns it; it can go into a compound. Views
// are told during this call, so setting m_bQuiet on the result affects only later undo and redo.
CModifyEventCmd* CreateModifyEventCmd(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip,
                                      const CEVENT* pNewEvent, HWND hwndSender, BOOL bAfterEqual,
                                      int* pnNewIndex)
{
    if (!pOldClip || !pNewClip || !pNewEvent || nOldIndex < 0 || nOldIndex >= pOldClip->GETCOUNT())
        return NULL;
    CModifyEventCmd* p = new (std::nothrow) CModifyEventCmd(pOldClip, nOldIndex, pNewClip, *pNewEvent, bAfterEqual);
    if (!p)
        return NULL;
    if (!IsWholeCopy(p->m_newEvent, *pNewEvent) || !p->Perform(hwndSender, pnNewIndex)) {
        delete p;
        return NULL;
    }
    return p;
}

BOOL ModifyEventUndoable(CSTREAM* pOldClip, int nOldIndex, CSTREAM* pNewClip, const CEVENT* pNewEvent,
                         HWND hwndSender, BOOL bAfterEqual, int* pnNewIndex)
{
    CModifyEventCmd* p = CreateModifyEventCmd(pOldClip, nOldIndex, pNewClip, pNewEvent, hwndSender,
                                              bAfterEqual, pnNewIndex);
    // A failed creation has changed nothing, and a refused filing is reversed by FileRecord, so
    // the index written to pnNewIndex counts only when this returns TRUE.
    return p && FileRecord(p);
}
