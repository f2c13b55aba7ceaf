#include "core/cmds/solo.h"
#include <vector>
#include "tarvek.h"
#include "core/song.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

// The flags are kept by track object, not by number: a sort or a renumbering
// during a solo must not hand one track's flag to another.
namespace {
struct SavedMute {
    const CTRACK* pTrack;
    WORD bMute;
};
std::vector<SavedMute> s_saved;
BOOL s_bSoloed;
const CTRACK* s_pSolo;      // NULL when the soloed number had no track
int s_nSolo = -1;
}

// the song's track that is pTrack, compared by address only (pTrack may be gone)
static CTRACK* FindLiveTrack(const CTRACK* pTrack)
{
    if (!g_pSeq || !pTrack)
        return NULL;
    for (int i = 0; i < g_pSeq->m_tracks.GETCOUNT(); i++)
        if (g_pSeq->m_tracks[i] == pTrack)
            return g_pSeq->m_tracks[i];
    return NULL;
}

BOOL GetSoloTrack(int* pn)
{
    if (!s_bSoloed)
        return FALSE;
    if (pn) {
        CTRACK* pTrack = FindLiveTrack(s_pSolo);
        *pn = pTrack ? pTrack->m_nNumber : s_nSolo;
    }
    return TRUE;
}

static CTRACK* LookupSongTrack(int n)
{
    CTRACK* pTrack = NULL;
    return g_pSeq && g_pSeq->m_tracks.LOOKUP(n, &pTrack) ? pTrack : NULL;
}

void SoloTrack(int nTrack)
{
    if (!g_pSeq)
        return;
    if (!s_bSoloed) {
        CTempCursor cursor;
        BeginWaitCursor(&cursor);
        s_saved.clear();
        for (int i = 0; i < g_pSeq->m_tracks.GETCOUNT(); i++) {
            CTRACK* pTrack = g_pSeq->m_tracks[i];
            s_saved.push_back({ pTrack, pTrack->m_bMute });
            if (!pTrack->m_bMute)
                pTrack->SETISMUTE(TRUE);
        }
        s_bSoloed = TRUE;
        s_nSolo = nTrack;
        s_pSolo = LookupSongTrack(nTrack);
        if (CTRACK* pTrack = LookupSongTrack(nTrack))
            pTrack->SETISMUTE(FALSE);
        NotifyViews(NULL, HINT_TRACKPROPS, -1);
        EndTempCursor(&cursor);
        return;
    }
    // the flags stay those from before the first solo
    if (CTRACK* pOld = FindLiveTrack(s_pSolo)) {
        pOld->SETISMUTE(TRUE);
        NotifyViews(NULL, HINT_TRACKPROPS, pOld->m_nNumber);
    }
    s_nSolo = nTrack;
    s_pSolo = LookupSongTrack(nTrack);
    if (CTRACK* pTrack = LookupSongTrack(nTrack)) {
        pTrack->SETISMUTE(FALSE);
        NotifyViews(NULL, HINT_TRACKPROPS, nTrack);
    }
}

void UnsoloTracks()
{
    s_bSoloed = FALSE;
    s_nSolo = -1;
    s_pSolo = NULL;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    // tracks that are gone are skipped; tracks made during the solo keep their flag
    for (const SavedMute& saved : s_saved)
        if (CTRACK* pTrack = FindLiveTrack(saved.pTrack))
            pTrack->SETISMUTE(saved.bMute);
    s_saved.clear();
    NotifyViews(NULL, HINT_TRACKPROPS, -1);
    EndTempCursor(&cursor);
}
