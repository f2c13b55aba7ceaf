/*
 * Takes recorded clips out of the song on Undo and brings them back on Redo without copying them.
 * A parked clip sits in a holding song under a track of the same number, and that number is the
 * only record of where it returns to. Erased material goes another way: one swap with a shadow
 * copy serves both directions, and the state decides which is due.
 */
#include "core/transport/recordcmds.h"
#include "core/song.h"
#include "core/shadow.h"
#include "res_transport.h"
#include "shell/viewbase/viewproto.h"

// The buffer is shared by all calls, so a name holds only until the next one.
static LPCSTR NameOf(UINT id)
{
    static char s_sz[64];
    if (!LoadString(GetModuleHandle(NULL), id, s_sz, sizeof s_sz))
        s_sz[0] = 0;
    return s_sz;
}

static CTRACK* TrackOf(CSEQ* pSeq, int n)
{
    CTRACK* p = NULL;
    return pSeq && pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
}

BOOL ParkClip(CSTREAM* pClip, CSEQ** ppHolding)
{
    if (!*ppHolding && !(*ppHolding = CSEQ::CREATE()))
        return FALSE;
    int n = pClip->GETTRACK() ? pClip->GETTRACK()->m_nNumber : 0;
    CTRACK* pTrack = TrackOf(*ppHolding, n);
    if (!pTrack && !(pTrack = CTRACK::CREATE(*ppHolding, n)))
        return FALSE;
    // Sent before the move, while the clip is still on its old track.
    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)pClip);
    return pClip->SETPARENTTRACK(pTrack, TRUE);
}

BOOL UnparkClip(CSTREAM* pClip)
{
    // Read before the move: this is the holding track's number, which ParkClip made equal to the
    // original.
    int n = pClip->GETTRACK() ? pClip->GETTRACK()->m_nNumber : 0;
    CTRACK* pTrack = TrackOf(g_pSeq, n);
    if (!pTrack || !pClip->SETPARENTTRACK(pTrack, TRUE))
        return FALSE;
    NotifyViews(NULL, HINT_TRACKEVENTS, n);
    return TRUE;
}

// ---------------------------------------------------------------------------

CRecordTakesCmd::~CRecordTakesCmd()
{
    if (m_pHolding)
        CSEQ::DESTROY(m_pHolding);      // and with it the parked clips
}

LPCSTR CRecordTakesCmd::GetName() { return NameOf(IDS_RECORDING); }

BOOL CRecordTakesCmd::Undo()
{
    if (m_nState != 0)
        return FALSE;
    CPAUSER pause(g_pSeq);
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        if (!ParkClip(m_clips[i], &m_pHolding))
            return FALSE;
    m_nState = 1;
    return TRUE;
}

BOOL CRecordTakesCmd::Redo()
{
    // Undoing an empty clip list creates no holding song, so there is nothing to redo then.
    if (m_nState != 1 || !m_pHolding)
        return FALSE;
    // every track is there before anything moves: no take comes back by halves
    for (int i = 0; i < m_clips.GETCOUNT(); i++) {
        CTRACK* pFrom = m_clips[i]->GETTRACK();
        if (!pFrom || !TrackOf(g_pSeq, pFrom->m_nNumber))
            return FALSE;
    }
    CPAUSER pause(g_pSeq);
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        if (!UnparkClip(m_clips[i]))
            return FALSE;
    m_nState = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------

CRecordEraseCmd::~CRecordEraseCmd()
{
    DestroyShadowSeq(m_pShadow);
}

LPCSTR CRecordEraseCmd::GetName() { return NameOf(IDS_RECORDING); }

// A new command is in neither state and refuses both calls; whoever files it swaps first and sets
// CMDSTATE_DONE. The check also stops a second swap in a row, which would reverse the first.
BOOL CRecordEraseCmd::Undo()
{
    if (m_nState != CMDSTATE_DONE)
        return FALSE;
    SwapShadowSeq(m_pShadow);
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CRecordEraseCmd::Redo()
{
    if (m_nState != CMDSTATE_UNDONE)
        return FALSE;
    SwapShadowSeq(m_pShadow);
    m_nState = CMDSTATE_DONE;
    return TRUE;
}
