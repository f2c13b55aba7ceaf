#include "songviews/lyrics/lyricstore.h"
#include "resource.h"
#include "res_lyrics.h"
#include "core/song.h"
#include "core/snapshot.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"

BOOL LyricsEventsToText(CTRACK* pTrack, LyricSyllableTable* pTable, LPSTR pszBuf)
{
    CTempCursor wait;
    BeginWaitCursor(&wait);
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
    if (!CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    return TRUE;
}
