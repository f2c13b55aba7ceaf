/*
 * Sorts the song's tracks by giving them new numbers. MakeSortPermutation works out the new order
 * without touching the song, and a CSortTracksCmd keeps that order and its inverse. Perform, Undo
 * and Redo each apply one of the two through ApplyPermutation, then send the same table to the
 * views so they can follow the tracks. In both tables entry i holds the old number of the track
 * that goes to number i.
 */
#include "core/cmds/tracksortcmd.h"
#include <new>
#include <utility>
#include "tarvek.h"
#include "resource.h"
#include "res_cmds.h"
#include "core/selection.h"
#include "core/song.h"
#include "core/trackhelp.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"

// the last choices stay from use to use
static DlgField s_aSortFields[] = {
    { IDC_SORT_NAME, FK_RADIO, SORTKEY_NAME, IDC_SORT_NAME, IDC_SORT_CHANNEL },
    { IDC_SORT_DESCENDING, FK_RADIO, 1, IDC_SORT_DESCENDING, IDC_SORT_ASCENDING },
};

static char s_szName[64];

// Moves every track numbered pawPerm[i] to number i. The moving tracks leave
// the song together first, so no number is ever taken twice.
static void ApplyPermutation(const WORD* pawPerm)
{
    CTRACK* apMoving[SORT_SLOTS] = {};
    for (int i = 0; i < SORT_SLOTS; i++)
        if (pawPerm[i] != i)
            apMoving[i] = LookupTrack(pawPerm[i], g_pSeq);
    for (CTRACK* pTrack : apMoving)
        if (pTrack)
            pTrack->SETPARENTSEQ(NULL);
    for (int i = 0; i < SORT_SLOTS; i++) {
        if (!apMoving[i])
            continue;
        // The number is changed while the track is still outside the song, then it rejoins at its
        // new place.
        apMoving[i]->SETTRACKNUMBER(i);
        apMoving[i]->SETPARENTSEQ(g_pSeq);
    }
}

CSortTracksCmd::CSortTracksCmd(const WORD* pawPerm) : m_nState(CMDSTATE_NEW)
{
    for (int i = 0; i < SORT_SLOTS; i++) {
        m_awPerm[i] = pawPerm[i];
        // pawPerm must hold each number from 0 to SORT_SLOTS - 1 exactly once, or parts of the
        // inverse stay unset. For three slots, 2, 0, 1 gives the inverse 1, 2, 0.
        m_awInverse[pawPerm[i]] = (WORD)i;
    }
}

LPCSTR CSortTracksCmd::GetName()
{
    lstrcpyn(s_szName, GetMenuItemText(IDM_TRACK_SORT), sizeof s_szName);
    return s_szName;
}

BOOL CSortTracksCmd::CanUndo() { return m_nState == CMDSTATE_DONE; }
BOOL CSortTracksCmd::CanRedo() { return m_nState == CMDSTATE_UNDONE; }

BOOL CSortTracksCmd::Perform()
{
    if (!g_pSeq)
        return FALSE;
    {
        // The inner block ends the pause before the views are told.
        CPAUSER pause(g_pSeq);
        ApplyPermutation(m_awPerm);
    }
    NotifyViews(NULL, HINT_TRACKSREORDERED, (LPARAM)m_awPerm);
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

BOOL CSortTracksCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE || !g_pSeq)
        return FALSE;
    {
        CPAUSER pause(g_pSeq);
        ApplyPermutation(m_awInverse);
    }
    NotifyViews(NULL, HINT_TRACKSREORDERED, (LPARAM)m_awInverse);
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CSortTracksCmd::Redo()
{
    // The same table serves again: Undo restored the numbers it was made for.
    return m_nState == CMDSTATE_UNDONE && Perform();
}

static LONG SortKeyOf(int nKey, const CTRACK* pTrack)
{
    switch (nKey) {
    case SORTKEY_MUTED:     return (short)pTrack->m_bMute;
    case SORTKEY_ARCHIVED:  return (short)pTrack->m_bArchived;
    case SORTKEY_SELECTED: {
        // The active view's selection decides; without one every track gets 0 and the keys are all
        // equal.
        CSelection* pSel = GetActiveSelection();
        return pSel && pSel->IsTrackSelected(pTrack->m_nNumber) ? 1 : 0;
    }
    case SORTKEY_SIZE:      return pTrack->GETLASTEVENTSTARTTIME();
    case SORTKEY_PORT:      return pTrack->m_nPort;
    case SORTKEY_CHANNEL:   return pTrack->m_nChannel;
    }
    return 0;
}

// The result is the plain order of the two keys, not turned round for a descending sort.
// MakeSortPermutation picks the sign it wants, so bAscending only serves to place empty slots.
int CompareTracksForSort(int nKey, BOOL bAscending, const CTRACK* pJ, const CTRACK* pB)
{
    if (nKey == SORTKEY_NAME) {
        // a present track always goes before an empty slot
        if (pJ && pB) {
            // Bytes are compared as unsigned, so characters above 127 come after ASCII, and
            // capitals before small letters: "Z" goes before "a".
            const unsigned char* j = (const unsigned char*)pJ->m_strName.GETTEXT();
            const unsigned char* b = (const unsigned char*)pB->m_strName.GETTEXT();
            while (*j && *j == *b)
                j++, b++;
            return *j < *b ? -1 : *j > *b ? 1 : 0;
        }
        // In a descending sort the larger side wins, so a present track must count as larger there
        // and as smaller in an ascending one.
        if (pJ)
            return bAscending ? -1 : 1;
        if (pB)
            return bAscending ? 1 : -1;
        return 0;
    }
    if (nKey < SORTKEY_MUTED || nKey > SORTKEY_CHANNEL)
        return 0;
    // An empty slot gets an extreme key that puts it behind ordinary keys in either direction.
    const LONG lMissing = bAscending ? 2147483647L : -2147483647L;
    LONG j = pJ ? SortKeyOf(nKey, pJ) : lMissing;
    LONG b = pB ? SortKeyOf(nKey, pB) : lMissing;
    return j > b ? 1 : j < b ? -1 : 0;
}

void MakeSortPermutation(int nKey, BOOL bAscending, WORD* pawPerm)
{
    for (int i = 0; i < SORT_SLOTS; i++)
        pawPerm[i] = (WORD)i;
    // a selection sort: among equal keys the first in the current order wins
    for (int i = 0; i < SORT_SLOTS; i++) {
        int best = i;
        for (int j = i + 1; j < SORT_SLOTS; j++) {
            // The table holds old numbers and the song is not yet changed, so each lookup still
            // finds the track that the entry means.
            int c = CompareTracksForSort(nKey, bAscending, LookupTrack(pawPerm[j], g_pSeq),
                                         LookupTrack(pawPerm[best], g_pSeq));
            if (bAscending ? c < 0 : c > 0)
                best = j;
        }
        std::swap(pawPerm[i], pawPerm[best]);
    }
}

void SortTracks(int nKey, BOOL bAscending)
{
    if (!g_pSeq)
        return;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    WORD awPerm[SORT_SLOTS];
    MakeSortPermutation(nKey, bAscending, awPerm);
    CSortTracksCmd* pCmd = new (std::nothrow) CSortTracksCmd(awPerm);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    } else if (!pCmd->Perform()) {
        delete pCmd;
    } else if (!AddToUndoHistory(pCmd)) {
        // Without a history record the sort could not be undone later, so the old numbers are
        // restored before the command is deleted.
        pCmd->Undo();
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
    EndTempCursor(&cursor);
}

void TrackSortCmd()
{
    // The second field's buttons run descending, then ascending, so the value 1 means ascending.
    if (DoFieldDialog(g_hwndFrame, IDD_TRACKSORT, s_aSortFields, 2, NULL))
        SortTracks((int)s_aSortFields[0].lValue, s_aSortFields[1].lValue == 1);
}
