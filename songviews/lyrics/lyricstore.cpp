/*
 * Converts between a track's lyric events and editable text under the wait cursor, and stores
 * edited text as one undoable step. A store places the text in a snapshot's copy of the track,
 * compares the copy's lyrics with the track's, and commits only when they differ. The exits before
 * a successful commit delete the command, so the track is changed by the commit alone.
 */
#include "songviews/lyrics/lyricstore.h"
#include "resource.h"
#include "res_lyrics.h"
#include "core/song.h"
#include "core/snapshot.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"
#include <string>
#include <utility>
#include <vector>

// every lyric of the track as (time, text), clip by clip
static std::vector<std::pair<LONG, std::string>> TrackLyrics(const CTRACK* pTrack)
{
    std::vector<std::pair<LONG, std::string>> a;
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
        const CSTREAM* p = pTrack->m_streams.GETAT(i);
        for (int k = 0; k < p->GETCOUNT(); k++)
            if (p->GETAT(k).GETKIND() == EVK_LYRIC)
                a.push_back({ p->GETAT(k).GETTIME(), p->GETAT(k).GETTEXT() });
    }
    return a;
}

BOOL LyricsEventsToText(CTRACK* pTrack, LyricSyllableTable* pTable, LPSTR pszBuf)
{
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // Without a song a timebase of 120 stands in, here and in LyricsTextToEvents, so both
    // directions convert alike.
    BOOL bOk = LyricsEventsToTextCore(pTrack, g_pSeq ? g_pSeq->m_nTimebase : 120, pTable, pszBuf);
    EndTempCursor(&wait);
    return bOk;
}

BOOL LyricsTextToEvents(CTRACK* pTrack, LPCSTR pszText, HWND hwndSender)
{
    (void)hwndSender;       // the commit tells every view, the sender reloads like the others
    CTRACK* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTrack(IDS_LYRICS_EDIT, pTrack, &pCopy);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    CTempCursor wait;
    BeginWaitCursor(&wait);
    int nResult = LyricsPlaceText(pCopy, pszText, g_pSeq ? g_pSeq->m_nTimebase : 120);
    EndTempCursor(&wait);
    if (nResult != LYRICS_STORED) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // the same lyrics again: nothing to file, no view to tell
    if (TrackLyrics(pCopy) == TrackLyrics(pTrack)) {
        // Counts as stored, so the caller does not mark the text as pending again.
        delete pCmd;
        return TRUE;
    }
    if (!CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    return TRUE;
}
