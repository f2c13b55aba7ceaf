/*
 * Makes an edit of one clip, track or map undoable by doing it on a copy in a shadow song. A
 * Snapshot function builds the command with its shadow and hands out the copy; the caller edits
 * that and then passes the command to CommitSnapshotCmd or deletes it. Commit, Undo and Redo run
 * the same exchange of shadow and song, so m_nState is what tells which of the two holds the edit.
 */
#include "core/snapshot.h"
#include <new>
#include "tarvek.h"
#include "core/shadow.h"
#include "core/song.h"

CSnapshotCmd::CSnapshotCmd(int nNameId) : m_nState(CMDSTATE_NEW), m_pShadow(NULL), m_nNameId((WORD)nNameId)
{
}

// in state 0 this drops the uncommitted edit, in 1 the old content, in 2 the undone edit
CSnapshotCmd::~CSnapshotCmd()
{
    DestroyShadowSeq(m_pShadow);
}

LPCSTR CSnapshotCmd::GetName()
{
    // One static buffer serves every command: a caller that needs the text past the next GetName
    // must copy it.
    static char s_szName[64];
    if (!LoadString(GetModuleHandle(NULL), m_nNameId, s_szName, sizeof s_szName))
        s_szName[0] = 0;
    return s_szName;
}

// A snapshot copies a clip, a track or a map, never the song's settings: the
// swap exchanges the settings block too (with the copy taken when the snapshot
// was made), so the song's own settings are put back after it.
static void SwapSnapshot(CShadowSeq* pShadow)
{
    CSEQ* pSeq = pShadow->m_pSeq;
    SongSettings settings;
    BOOL bKept = pSeq && GetSongSettings(pSeq, &settings);
    SwapShadowSeq(pShadow);
    if (!bKept)
        return;
    // the mark that tracks were changed only ever goes on: before the swap, or by its own hints
    WORD wTrackChanged = settings.values.wTrackChanged || pSeq->m_wTrackChanged;
    PutSongSettings(pSeq, &settings, SONGSET_ALL);
    pSeq->m_wTrackChanged = wTrackChanged;
}

BOOL CSnapshotCmd::Undo()
{
    if (!m_pShadow || m_nState != CMDSTATE_DONE)
        return FALSE;
    SwapSnapshot(m_pShadow);
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CSnapshotCmd::Redo()
{
    if (!m_pShadow || m_nState != CMDSTATE_UNDONE)
        return FALSE;
    SwapSnapshot(m_pShadow);
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

static CSnapshotCmd* StartSnapshot(int nName, CSEQ* pSeq)
{
    if (!pSeq)
        return NULL;
    CSnapshotCmd* pCmd = new (std::nothrow) CSnapshotCmd(nName);
    if (!pCmd)
        return NULL;
    pCmd->m_pShadow = CreateShadowSeq(pSeq);
    if (!pCmd->m_pShadow) {
        delete pCmd;
        return NULL;
    }
    return pCmd;
}

CSnapshotCmd* SnapshotClip(int nName, CSTREAM* pClip, CSTREAM** ppCopy)
{
    if (!pClip || !ppCopy)
        return NULL;
    CSnapshotCmd* pCmd = StartSnapshot(nName, pClip->GETSEQ());
    if (!pCmd)
        return NULL;
    CSTREAM* pClone = NULL;
    // A clip marked to move succeeds with a NULL clone; there is then no copy to edit, so it
    // counts as a failure.
    if (!ShadowCloneStream(pCmd->m_pShadow, pClip, &pClone) || !pClone) {
        delete pCmd;
        return NULL;
    }
    *ppCopy = pClone;
    return pCmd;
}

CSnapshotCmd* SnapshotTrack(int nName, CTRACK* pTrack, CTRACK** ppCopy)
{
    if (!pTrack || !ppCopy)
        return NULL;
    CSnapshotCmd* pCmd = StartSnapshot(nName, pTrack->GETSEQ());
    if (!pCmd)
        return NULL;
    CTRACK* pClone = NULL;
    BOOL bOk = ShadowCloneTrack(pCmd->m_pShadow, pTrack->m_nNumber, &pClone);
    // The clips are cloned along with their track. Their clones are kept in the shadow's own
    // dictionary, so no pointer is asked for; the first failure ends the loop and the whole
    // snapshot.
    for (int i = 0; bOk && i < pTrack->m_streams.GETCOUNT(); i++)
        bOk = ShadowCloneStream(pCmd->m_pShadow, pTrack->m_streams.GETAT(i), NULL);
    if (!bOk) {
        delete pCmd;
        return NULL;
    }
    *ppCopy = pClone;
    return pCmd;
}

CSnapshotCmd* SnapshotTempoMap(int nName, CTEMPOMAP* pMap, CTEMPOMAP** ppCopy)
{
    if (!pMap || !ppCopy)
        return NULL;
    CSnapshotCmd* pCmd = StartSnapshot(nName, pMap->m_pSeq);
    if (!pCmd)
        return NULL;
    if (!ShadowCopyTempoMap(pCmd->m_pShadow)) {
        delete pCmd;
        return NULL;
    }
    *ppCopy = pCmd->m_pShadow->m_pShadow->m_pTempoMap;
    return pCmd;
}

CSnapshotCmd* SnapshotMeterMap(int nName, CMETERMAP* pMap, CMETERMAP** ppCopy)
{
    if (!pMap || !ppCopy)
        return NULL;
    CSnapshotCmd* pCmd = StartSnapshot(nName, pMap->m_pSeq);
    if (!pCmd)
        return NULL;
    if (!ShadowCopyMeterMap(pCmd->m_pShadow)) {
        delete pCmd;
        return NULL;
    }
    *ppCopy = &pCmd->m_pShadow->m_pShadow->m_meterMap;
    return pCmd;
}

CSnapshotCmd* SnapshotMarkerMap(int nName, CMARKERMAP* pMap, CMARKERMAP** ppCopy)
{
    if (!pMap || !ppCopy)
        return NULL;
    CSnapshotCmd* pCmd = StartSnapshot(nName, pMap->m_pSeq);
    if (!pCmd)
        return NULL;
    if (!ShadowCopyMarkerMap(pCmd->m_pShadow)) {
        delete pCmd;
        return NULL;
    }
    *ppCopy = &pCmd->m_pShadow->m_pShadow->m_markerMap;
    return pCmd;
}

BOOL CommitSnapshotCmd(CSnapshotCmd* pCmd)
{
    if (!pCmd || pCmd->m_nState != CMDSTATE_NEW || !pCmd->m_pShadow)
        return FALSE;
    // Filing comes first because it can fail, and the song is still untouched then. The swap after
    // it cannot fail, so a filed command always reaches the done state.
    if (!AddToUndoHistory(pCmd))
        return FALSE;
    SwapSnapshot(pCmd->m_pShadow);
    pCmd->m_nState = CMDSTATE_DONE;
    return TRUE;
}
