/*
 * Copies the current track to another track number in one of two ways. When only properties go to
 * a track that exists, CloneTrack changes that track through a snapshot command; otherwise a
 * CCloneTrackCmd puts a whole new track into the song. That command swaps tracks in and out with
 * SETPARENTSEQ, and m_nState makes Undo and Redo alternate. A track it holds outside the song
 * belongs to it until it is put back or the command is deleted.
 */
#include "core/cmds/trackclonecmd.h"
#include <new>
#include "tarvek.h"
#include "resource.h"
#include "res_cmds.h"
#include "core/selection.h"
#include "core/snapshot.h"
#include "core/song.h"
#include "core/trackhelp.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"
#include "shell/helpers/services.h"     // GetTrackViewCurrentTrack
#include "shell/viewbase/viewproto.h"

// preset at every menu use
static DlgField s_aCloneFields[] = {
    { IDC_CLONE_EVENTS, FK_CHECK, 0, 0, 0 },
    { IDC_CLONE_PARAMS, FK_CHECK, 1, 0, 0 },
    { IDC_CLONE_TO, VT_INT, 1, 1, 256 },
};

static char s_szName[64];

// The flags are reduced to 1 or 0 because they are stored in 16 bits: a BOOL of 0x10000 would
// otherwise become 0. The song is not touched before Perform.
CCloneTrackCmd::CCloneTrackCmd(int nDest, CTRACK* pSource, BOOL bEvents, BOOL bProps)
    : m_nState(CMDSTATE_NEW), m_nDest((WORD)nDest), m_pSource(pSource),
      m_bEvents(bEvents ? 1 : 0), m_bProps(bProps ? 1 : 0), m_pParked(NULL),
      m_pClone(NULL)
{
}

CCloneTrackCmd::~CCloneTrackCmd()
{
    // A track with no parent sequence is held by this command alone and must be destroyed here.
    // One that has a parent belongs to the song and stays.
    if (m_pParked && !m_pParked->m_pSeq)
        CTRACK::DESTROY(m_pParked);
    if (m_pClone && !m_pClone->m_pSeq)
        CTRACK::DESTROY(m_pClone);
}

LPCSTR CCloneTrackCmd::GetName()
{
    lstrcpyn(s_szName, GetMenuItemText(IDM_TRACK_CLONE), sizeof s_szName);
    return s_szName;
}

BOOL CCloneTrackCmd::CanUndo() { return m_nState == CMDSTATE_DONE; }
BOOL CCloneTrackCmd::CanRedo() { return m_nState == CMDSTATE_UNDONE; }

BOOL CCloneTrackCmd::Perform()
{
    if (!g_pSeq || !m_pSource)
        return FALSE;
    CPAUSER pause(g_pSeq);
    // The clone is built and numbered in a scratch sequence, so a failure up to that point leaves
    // the song as it was. Only then does the track at the destination step aside and the clone
    // move in.
    CSEQ* pTemp = CSEQ::CREATE();
    CTRACK* pClone = pTemp ? m_pSource->CREATECLONE(pTemp, m_bEvents, m_bProps) : NULL;
    BOOL bOk = pClone && pClone->SETTRACKNUMBER(m_nDest);
    CTRACK* pOld = bOk ? LookupTrack(m_nDest, g_pSeq) : NULL;
    if (pOld)
        pOld->SETPARENTSEQ(NULL);
    if (bOk && !pClone->SETPARENTSEQ(g_pSeq)) {
        // The song refused the clone, so the track taken out above goes back to its place;
        // m_pParked is set only on success.
        bOk = FALSE;
        if (pOld)
            pOld->SETPARENTSEQ(g_pSeq);
        pOld = NULL;
    }
    if (bOk) {
        m_pParked = pOld;
        m_pClone = pClone;
        NotifyViews(NULL, HINT_TRACKEVENTS, m_nDest);
        m_nState = CMDSTATE_DONE;
    } else if (pClone) {
        CTRACK::DESTROY(pClone);
    }
    // By now the clone has moved into the song or been destroyed, so the scratch sequence goes
    // without it.
    if (pTemp)
        CSEQ::DESTROY(pTemp);
    if (!bOk)
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    return bOk;
}

// The track's clips leave every view's selection, as they would if the track
// were destroyed: each clip goes to an empty scratch copy of the selection.
static void DropFromViewSelections(CTRACK* pTrack)
{
    if (!g_hwndMDIClient || pTrack->m_streams.GETCOUNT() == 0)
        return;
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        CSelection* pSel = (CSelection*)SendMessage(hwnd, WMU_GETSELECTION, 0, 0);
        // The scratch copy is made from each view's own selection. A window that answers with no
        // selection, or whose copy fails, is passed over.
        CSelection* pScratch = pSel ? pSel->Clone(g_pSeq) : NULL;
        if (!pScratch)
            continue;
        pScratch->SelectNone();
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++)
            pSel->ExchangeClip(pScratch, pTrack->m_streams[i], NULL);
        delete pScratch;
    }
}

BOOL CCloneTrackCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE || !g_pSeq || !m_pClone)
        return FALSE;
    CPAUSER pause(g_pSeq);
    // The clips leave the selections while the clone is still in the song; afterwards the views
    // would hold clips of a track that is no longer there.
    DropFromViewSelections(m_pClone);
    m_pClone->SETPARENTSEQ(NULL);       // kept, not destroyed: Redo puts this track back
    NotifyViews(NULL, HINT_TRACKDELETED, m_nDest);
    if (m_pParked && m_pParked->SETPARENTSEQ(g_pSeq)) {
        // The song owns this track again, so the command lets go of it; Redo looks it up afresh by
        // number.
        m_pParked = NULL;
        NotifyViews(NULL, HINT_TRACKEVENTS, m_nDest);
    }
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CCloneTrackCmd::Redo()
{
    if (m_nState != CMDSTATE_UNDONE || !g_pSeq || !m_pClone)
        return FALSE;
    CPAUSER pause(g_pSeq);
    CTRACK* pOld = LookupTrack(m_nDest, g_pSeq);
    if (pOld) {
        // only the clipless track Undo put back may stand there
        if (pOld->m_streams.GETCOUNT() > 0)
            return FALSE;
        pOld->SETPARENTSEQ(NULL);
    }
    if (!m_pClone->SETPARENTSEQ(g_pSeq)) {
        if (pOld)
            pOld->SETPARENTSEQ(g_pSeq);
        return FALSE;
    }
    m_pParked = pOld;
    NotifyViews(NULL, HINT_TRACKEVENTS, m_nDest);
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

void CloneTrack(BOOL bEvents, BOOL bProps, int nDest)
{
    // nDest counts from 0 here, while the dialog and scripts count from 1. A call with neither
    // events nor properties has nothing to copy.
    if (nDest < 0 || nDest > 255 || (!bEvents && !bProps) || !g_pSeq)
        return;
    CTRACK* pDest = LookupTrack(nDest, g_pSeq);
    if (bEvents && pDest && pDest->m_streams.GETCOUNT() > 0) {
        ErrorMsgId(IDS_CLONE_NOT_EMPTY);
        return;
    }
    CTRACK* pSource = LookupTrack(GetTrackViewCurrentTrack(), g_pSeq);
    if (!pSource)
        return;
    // Replacing the track with a clone would take its clips away, so the properties are written to
    // the snapshot's copy of it and then committed.
    if (!bEvents && pDest) {
        CTRACK* pCopy = NULL;
        CSnapshotCmd* pSnap = SnapshotTrack(IDM_TRACK_CLONE, pDest, &pCopy);
        if (pSnap)
            pSource->COPYPROPSTO(pCopy);
        if (!pSnap || !CommitSnapshotCmd(pSnap)) {
            delete pSnap;
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return;
        }
    } else {
        CCloneTrackCmd* pCmd = new (std::nothrow) CCloneTrackCmd(nDest, pSource, bEvents, bProps);
        if (!pCmd) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return;
        }
        if (!pCmd->Perform()) {
            delete pCmd;
            return;
        }
        if (!AddToUndoHistory(pCmd)) {
            // The history did not take the command. Undo first takes the clone out of the song,
            // which lets the destructor destroy it.
            pCmd->Undo();
            delete pCmd;
            return;
        }
    }
    if (bProps) {
        NotifyViews(NULL, HINT_TRACKPORT, nDest);
        NotifyViews(NULL, HINT_TRACKMIX, nDest);
    }
    NotifyViews(NULL, HINT_TRACKEVENTS, nDest);
}

int ProposeCloneDestination(int nSource)
{
    // From source 3, with clips on track 4 and none on 5, this returns 6, the one-based form of 5.
    // If no track up to 254 will do, the answer is 256, the last number.
    for (int n = nSource + 1; n <= 254; n++) {
        CTRACK* pTrack = LookupTrack(n, g_pSeq);
        if (!pTrack || pTrack->m_streams.GETCOUNT() == 0)
            return n + 1;
    }
    return 256;
}

QelValue TrackCloneCmd(int nItems, QelItem** ppItems, QelContext* pCtx)
{
    CTRACK* pSource = g_pSeq ? LookupTrack(GetTrackViewCurrentTrack(), g_pSeq) : NULL;
    if (!pSource)
        return g_qvNil;
    if (nItems > 1) {
        // a script's values are not held to the dialog's limits: CloneTrack checks the destination
        QelBindCommandArgs(nItems, ppItems, pCtx, 3, s_aCloneFields);     // raises the script's error
    } else {
        // Events are preset only when the source has clips, and the destination is worked out
        // anew, so the last use leaves no trace.
        s_aCloneFields[0].lValue = pSource->m_streams.GETCOUNT() > 0;
        s_aCloneFields[1].lValue = 1;
        s_aCloneFields[2].lValue = ProposeCloneDestination(pSource->m_nNumber);
        if (!DoFieldDialog(g_hwndFrame, IDD_CLONE, s_aCloneFields, 3, NULL))
            return g_qvNil;
        QelRecordHook(s_aCloneFields, 3, "TrackClone");
    }
    // A request for events from a track without clips is dropped, so CloneTrack does not refuse a
    // properties copy because the destination has clips.
    BOOL bEvents = s_aCloneFields[0].lValue != 0 && pSource->m_streams.GETCOUNT() > 0;
    // One-based becomes zero-based: 1 gives 0 and 256 gives 255, while 0 gives -1, which
    // CloneTrack rejects.
    CloneTrack(bEvents, s_aCloneFields[1].lValue != 0, (short)s_aCloneFields[2].lValue - 1);
    return g_qvNil;
}
