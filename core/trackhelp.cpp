/*
 * Finds tracks and clips by track number and creates them in the current song when they are
 * missing. The lookups take any song and give null for a missing one; the Ensure functions work on
 * g_pSeq alone. EnsureTrackHasStream tries the cheap lookup first and goes on to EnsureTrack only
 * when there is no clip.
 */
#include "core/trackhelp.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/viewproto.h"
#include "resource.h"

BOOL IsOnMeasureStart(LONG lTick, int* pnMeasure)
{
    if (!g_pSeq)
        return FALSE;
    int nMeasure, nBeat, nTick;
    g_pSeq->m_meterMap.TICK2MBT(lTick, &nMeasure, &nBeat, &nTick);
    if (pnMeasure)
        *pnMeasure = nMeasure;
    return nBeat == 1 && nTick == 0;
}

CTRACK* LookupTrack(int nTrack, CSEQ* pSeq)
{
    CTRACK* pTrack = nullptr;
    if (!pSeq || !pSeq->m_tracks.LOOKUP(nTrack, &pTrack))
        return nullptr;
    return pTrack;
}

CSTREAM* GetFirstStream(int nTrack, CSEQ* pSeq)
{
    CTRACK* pTrack = LookupTrack(nTrack, pSeq);
    if (!pTrack || pTrack->m_streams.GETCOUNT() == 0)
        return nullptr;
    return pTrack->m_streams[0];
}

// Returns FALSE in both cases, so a failing caller can report and leave in one statement.
static BOOL ReportNoTrack(BOOL bReport)
{
    if (bReport)
        ErrorMsgId(IDS_CANNOT_ALLOCATE_TRACK);
    return FALSE;
}

BOOL EnsureTrack(int nTrack, BOOL bReport, BOOL bNotify)
{
    if (!g_pSeq)
        return ReportNoTrack(bReport);
    {
        // a track or clip appearing under a playing song
        CPAUSER pause(g_pSeq);
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack) {
            pTrack = CTRACK::CREATE(g_pSeq, nTrack);
            if (!pTrack)
                return ReportNoTrack(bReport);
            pTrack->SETISMUTE(FALSE);
        }
        // This also covers a track that existed without clips; its mute flag is left as it was.
        if (pTrack->m_streams.GETCOUNT() == 0 && !CSTREAM::CREATE(pTrack, 1, FALSE, TRUE))
            return ReportNoTrack(bReport);
    }
    if (bNotify)
        NotifyViews(NULL, HINT_TRACKPROPS, nTrack);
    return TRUE;
}

BOOL EnsureTrackHasStream(int nTrack, BOOL bReport, int* pnCreated)
{
    if (pnCreated)
        *pnCreated = 0;
    if (GetFirstStream(nTrack, g_pSeq))
        return TRUE;
    // Set before the attempt, so it stays 1 even when EnsureTrack fails.
    if (pnCreated)
        *pnCreated = 1;
    return EnsureTrack(nTrack, bReport, TRUE);
}
