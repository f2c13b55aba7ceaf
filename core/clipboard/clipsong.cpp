/*
 * Keeps the copied material as a private song and offers it to other programs by delayed
 * rendering. AnnounceClipboardFormats puts up format ids without data; when a program asks for
 * one, ClipboardOnRender passes the message on and RenderClipboardFormat saves ClipboardSong into
 * a memory block. In the other direction, FetchClipboardSong loads foreign data into a new song
 * and replaces the record only when that worked. The frame window's ownership of the clipboard
 * tells the two cases apart.
 */
#include "core/clipboard/clipsong.h"
#include <initializer_list>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "core/clipboard/clipread.h"
#include "core/song.h"
#include "shell/helpers/mainwnd.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"

ClipSongRecord ClipboardSong;
UINT g_cfMolveran;
UINT g_cfOrvSeq;
UINT g_cfMidiFile;

// The length and the flags are cleared together with the pointer, so a second call finds nothing
// to destroy.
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
    // Runs even if the clipboard could not be opened. Emptying it does not clear the record, since
    // OnDestroyClipboard does nothing.
    ResetClipboardSong(pRec);
}

BOOL CreateClipboardSong(ClipSongRecord* pRec)
{
    *pRec = ClipSongRecord();
    // The record has just been overwritten, not released: a song still in it must go through
    // ResetClipboardSong before this call, or it is lost.
    pRec->pSeq = CSEQ::CREATE();
    if (!pRec->pSeq) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    if (g_pSeq)
        pRec->pSeq->SETPPQ(g_pSeq->m_nTimebase);
    return TRUE;
}

// Filled on each call because the ids are only known once they are registered at run time. An id
// of 0 stands for a format that is not available, and callers skip it.
static const UINT* ClipFormats()
{
    static UINT s_aFormats[3];
    s_aFormats[0] = g_cfMolveran;
    s_aFormats[1] = g_cfOrvSeq;
    s_aFormats[2] = g_cfMidiFile;
    return s_aFormats;
}

void AnnounceClipboardFormats(ClipSongRecord*)
{
    if (!OpenClipboard(g_hwndFrame))
        return;
    // Emptying also makes the frame window the clipboard's owner. Windows sends the render
    // messages to that owner, and FetchClipboardSong recognises our own clip by it.
    EmptyClipboard();
    for (int i = 0; i < 3; i++)
        if (ClipFormats()[i])
            SetClipboardData(ClipFormats()[i], NULL);
    CloseClipboard();
}

BOOL IsPasteAvailable(ClipSongRecord* pRec)
{
    // An internal clip is enough. Otherwise this only checks that a known format is on offer, so
    // the later load can still fail.
    if (pRec->pSeq)
        return TRUE;
    for (int i = 0; i < 3; i++)
        if (ClipFormats()[i] && IsClipboardFormatAvailable(ClipFormats()[i]))
            return TRUE;
    return FALSE;
}

BOOL IsPasteEnabled()
{
    return IsPasteAvailable(&ClipboardSong);
}

BOOL SongHasAudioEvents(CSEQ* pSeq)
{
    if (!pSeq)
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    BOOL bFound = FALSE;
    for (int i = 0; !bFound && i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        for (int c = 0; !bFound && c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams[c];
            for (int e = 0; e < pClip->GETCOUNT(); e++)
                if (pClip->GETAT(e).GETKIND() == EVK_AUDIO) {
                    // The flag ends both outer loops as well, so there is a single way out and the
                    // wait cursor is always ended.
                    bFound = TRUE;
                    break;
                }
        }
    }
    EndTempCursor(&cursor);
    return bFound;
}

// the previous work format does not carry these texts; the comments stay
static const int s_anOldFormatTexts[] = {
    SEQINFO_TITLE, SEQINFO_SUBTITLE, SEQINFO_INSTRUCTIONS, SEQINFO_AUTHOR, SEQINFO_COPYRIGHT, SEQINFO_KEYWORDS,
};

// the clip song's file image in a shareable block of exactly its length, or NULL
static HGLOBAL RenderClipImage(CSEQ* pClip)
{
    // The block starts with one byte because a movable block of size 0 would be created discarded.
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 1);
    if (!hBlock)
        return NULL;
    CMEMFILE f(4096);
    if (!f.OPEN(hBlock, 0)) {
        GlobalFree(hBlock);
        return NULL;
    }
    int res = pClip->SAVE(&f);
    DWORD cb = 0;
    HGLOBAL hGrown = NULL;
    // Growing can change the handle, so a handle given back by CLOSE replaces hBlock in everything
    // that follows, including the clean-up.
    BOOL bClosed = f.CLOSE(&hGrown, &cb);
    if (hGrown)
        hBlock = hGrown;
    if (res != SEQRES_SUCCESS || !bClosed || cb == 0) {
        GlobalFree(hBlock);
        return NULL;
    }
    // the memory file grows in steps: a reader must not meet the bytes past the file
    if (GlobalSize(hBlock) != cb)
        if (HGLOBAL hExact = GlobalReAlloc(hBlock, cb, GMEM_MOVEABLE))
            hBlock = hExact;
    // If shrinking failed, the longer block is still returned.
    return hBlock;
}

// Answers WM_RENDERFORMAT. The requesting program has the clipboard open at that moment, so it
// must not be opened here.
void RenderClipboardFormat(HWND, UINT nFormat)
{
    CSEQ* pClip = ClipboardSong.pSeq;
    if (!pClip) {
        SetClipboardData(nFormat, NULL);
        return;
    }
    int nSaveFormat;
    if (nFormat == g_cfMolveran) nSaveFormat = SEQFMT_WORK;
    else if (nFormat == g_cfOrvSeq) nSaveFormat = SEQFMT_WORKOLD;
    else if (nFormat == g_cfMidiFile) nSaveFormat = SEQFMT_MIDI1;
    else return;
    // Only this format asks first when the clip has audio events; any answer but OK leaves the
    // request without data.
    if (nFormat == g_cfOrvSeq && SongHasAudioEvents(pClip)) {
        MessageBeep(MB_ICONHAND);
        if (MsgBoxOkCancel(NULL, MAKEINTRESOURCE(IDS_CLIPBOARD_LARGE_AUDIO), MB_ICONHAND | MB_SYSTEMMODAL, 0) != IDOK) {
            SetClipboardData(nFormat, NULL);
            return;
        }
    }
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    // SAVE is given no format, so it is set on the song for the length of the call and put back
    // afterwards.
    WORD nOldFormat = pClip->m_nFileFormat;
    pClip->m_nFileFormat = (WORD)nSaveFormat;
    CSTRING astrKept[ARRAYSIZE(s_anOldFormatTexts)];
    if (nFormat == g_cfOrvSeq)
        for (size_t i = 0; i < ARRAYSIZE(s_anOldFormatTexts); i++) {
            // Each text is copied before it is blanked, because the clip stays in use for later
            // pastes and must get its texts back.
            astrKept[i].SETTEXT(pClip->GETINFO(s_anOldFormatTexts[i]));
            pClip->SETINFO(s_anOldFormatTexts[i], "");
        }
    // not a save of the song: no revision is counted
    StoreSongSettings();
    HGLOBAL hBlock = RenderClipImage(pClip);
    // A NULL block means no data. Once Windows has accepted a block it owns it, so it is not freed
    // here. The restoring below runs in either case.
    SetClipboardData(nFormat, hBlock);
    pClip->m_nFileFormat = nOldFormat;
    if (nFormat == g_cfOrvSeq)
        for (size_t i = 0; i < ARRAYSIZE(s_anOldFormatTexts); i++)
            pClip->SETINFO(s_anOldFormatTexts[i], astrKept[i].GETTEXT());
    EndTempCursor(&cursor);
}

// Answers WM_RENDERALLFORMATS by withdrawing the promised formats instead of rendering them.
// Unlike for WM_RENDERFORMAT, the owner has to open the clipboard itself.
void EmptyOwnClipboard(HWND hwnd)
{
    // nothing of this program stays on the clipboard when it exits
    if (OpenClipboard(hwnd)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

void OnDestroyClipboard()
{
    // the internal clip stays when another program takes the clipboard
}

// the clip loaded from the data of a clipboard format, or NULL
static CSEQ* LoadClipboardFormat(HANDLE hData)
{
    // The handle belongs to the clipboard: it is locked and unlocked here but never freed.
    const BYTE* p = (const BYTE*)GlobalLock(hData);
    if (!p)
        return NULL;
    // GlobalSize only bounds the block: the reader finds the file's own length inside it
    SIZE_T cbBlock = GlobalSize(hData);
    CSEQ* pSeq = CSEQ::CREATE();
    if (pSeq) {
        if (g_pSeq)
            pSeq->SETPPQ(g_pSeq->m_nTimebase);
        // A plain cast could turn a block of 4 GB plus 10 bytes into 10. Any size above the limit
        // becomes 67108865 instead, one past it, which LoadClipImage refuses.
        DWORD cb = cbBlock > CLIP_MAXIMAGE ? (DWORD)CLIP_MAXIMAGE + 1 : (DWORD)cbBlock;
        if (LoadClipImage(pSeq, p, cb) != SEQRES_SUCCESS) {
            CSEQ::DESTROY(pSeq);
            pSeq = NULL;
        }
    }
    GlobalUnlock(hData);
    return pSeq;
}

BOOL FetchClipboardSong(ClipSongRecord* pRec)
{
    HWND hwndOwner = GetClipboardOwner();
    // TRUE without loading when the clipboard is our own or offers no known format; the record
    // then stays as it is.
    if ((hwndOwner && hwndOwner == g_hwndFrame)
        || !(IsClipboardFormatAvailable(g_cfMolveran) || IsClipboardFormatAvailable(g_cfOrvSeq)
             || IsClipboardFormatAvailable(g_cfMidiFile)))
        return TRUE;
    if (!OpenClipboard(g_hwndFrame))
        return FALSE;
    CSEQ* pSeq = NULL;
    for (UINT nFormat : { g_cfMolveran, g_cfOrvSeq, g_cfMidiFile }) {
        HANDLE hData = IsClipboardFormatAvailable(nFormat) ? GetClipboardData(nFormat) : NULL;
        if (hData) {
            pSeq = LoadClipboardFormat(hData);
            // The first format that yields data decides. If that data does not load, the later
            // formats are not tried.
            break;
        }
    }
    // Closed before the error message appears, so that other programs can use the clipboard while
    // it is shown.
    CloseClipboard();
    if (!pSeq) {
        // the internal clip is kept: a foreign clip that does not load takes nothing away
        ErrorMsgId(IDS_CLIPBOARD_BAD_SCRAP);
        return FALSE;
    }
    ResetClipboardSong(pRec);
    pRec->pSeq = pSeq;
    // A loaded clip counts as having tempo and meter, whatever it contains.
    pRec->bHasTempo = pRec->bHasMeter = TRUE;
    pRec->lLength = pSeq->GETLASTEVENTSTARTTIME();
    return TRUE;
}

LRESULT ClipboardOnRender(HWND hwnd, UINT msg, WPARAM wParam)
{
    switch (msg) {
    case WM_RENDERFORMAT:      RenderClipboardFormat(hwnd, (UINT)wParam); break;
    case WM_RENDERALLFORMATS:  EmptyOwnClipboard(hwnd); break;
    case WM_DESTROYCLIPBOARD:  OnDestroyClipboard(); break;
    }
    return 0;
}
