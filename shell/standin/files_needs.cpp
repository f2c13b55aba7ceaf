// Stand-ins for what the file commands call, until their owners land.
#include "shell/standin/files_needs.h"
#include "tarvek.h"
#include "core/song.h"
#include "resource.h"
#include "shell/frame/frame.h"
#include "shell/dialogs/msgbox.h"


void SendAutoSysxBanks(BOOL) {}

ClipSongRecord ClipboardSong;

void ResetClipboardSong(ClipSongRecord* pRec)
{
    if (pRec->pSeq)
        CSEQ::DESTROY(pRec->pSeq);
    *pRec = ClipSongRecord();
}

void ClearClipboardSong(ClipSongRecord* pRec)
{
    if (OpenClipboard(g_hwndFrame)) {
        EmptyClipboard();
        CloseClipboard();
    }
    ResetClipboardSong(pRec);
}

BOOL CreateClipboardSong(ClipSongRecord* pRec)
{
    *pRec = ClipSongRecord();
    pRec->pSeq = CSEQ::CREATE();
    if (!pRec->pSeq) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    if (g_pSeq)
        pRec->pSeq->SETPPQ(g_pSeq->m_nTimebase);
    return TRUE;
}

BOOL LoadBundle(CSEQ*, LPCSTR) { return FALSE; }
BOOL SaveBundle(CSEQ*, LPCSTR) { return FALSE; }
