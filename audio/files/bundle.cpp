// Bundles: the engine's RIFF "WAVE" form with the song's audio, then a
// top-level "wrk4" chunk with the song image (a work file).
#include "audio/files/bundle.h"
#include <mmsystem.h>
#include <string.h>
#include "orvutil.h"
#include "orvfile.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_songfile.h"
#include "res_audiofiles.h"
#include "app/frame/frame.h"
#include "core/song.h"
#include "core/songfile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/progress.h"
#include "shell/viewbase/viewproto.h"

// Writer and reader share this id, so a change here makes existing bundles' song chunks impossible
// to find.
static const FOURCC s_fccSong = mmioFOURCC('w', 'r', 'k', '4');

// the file positioned just past its first RIFF "WAVE" form
static BOOL SkipWaveForm(HMMIO hmmio)
{
    MMCKINFO form = {};
    form.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // Ascending seeks to the end of the form, pad byte included, which is where the next top-level
    // chunk starts.
    return mmioDescend(hmmio, &form, NULL, MMIO_FINDRIFF) == MMSYSERR_NOERROR &&
           mmioAscend(hmmio, &form, 0) == MMSYSERR_NOERROR;
}

short WriteBundleSongChunk(LONG lSize, const BYTE* pImage, LPCSTR pszPath)
{
    // mmioOpen takes a writable string, so it is given a copy of the path.
    char szPath[MAX_PATH];
    lstrcpyn(szPath, pszPath, sizeof szPath);
    HMMIO hmmio = mmioOpen(szPath, NULL, MMIO_READWRITE);
    if (!hmmio)
        return 0;
    short nResult = 0;
    if (SkipWaveForm(hmmio)) {
        MMCKINFO ck = {};
        ck.ckid = s_fccSong;
        // mmioCreateChunk writes at the current position, so SkipWaveForm must have succeeded
        // first; otherwise the chunk could land inside the audio form.
        if (mmioCreateChunk(hmmio, &ck, 0) == MMSYSERR_NOERROR &&
            mmioWrite(hmmio, (const char*)pImage, lSize) == lSize) {
            // the true size goes into the chunk header, and an odd size gets its pad byte
            ck.dwFlags |= MMIO_DIRTY;
            nResult = mmioAscend(hmmio, &ck, 0) == MMSYSERR_NOERROR;
        }
    }
    // A failed close also makes the whole write count as failed.
    if (mmioClose(hmmio, 0) != MMSYSERR_NOERROR)
        nResult = 0;
    return nResult;
}

// On success returns 1 and an unlocked block that the caller must free with GlobalFree; on failure
// returns 0 with a null handle and size 0.
int ReadBundleSongChunk(LPCSTR pszPath, HGLOBAL* phBlock, LONG* plSize)
{
    *phBlock = NULL;
    *plSize = 0;
    char szPath[MAX_PATH];
    lstrcpyn(szPath, pszPath, sizeof szPath);
    HMMIO hmmio = mmioOpen(szPath, NULL, MMIO_READ);
    if (!hmmio)
        return 0;
    int nResult = 0;
    MMCKINFO ck = {};
    ck.ckid = s_fccSong;
    // The size is later handled as a signed LONG, so a chunk above 0x7FFFFFFF bytes is refused.
    if (SkipWaveForm(hmmio) && mmioDescend(hmmio, &ck, NULL, MMIO_FINDCHUNK) == MMSYSERR_NOERROR &&
        ck.cksize <= 0x7FFFFFFF) {
        // At least one byte is requested, because a movable block of size 0 cannot be locked; an
        // empty chunk is thus still read as a success of size 0.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ck.cksize ? ck.cksize : 1);
        BYTE* p = h ? (BYTE*)GlobalLock(h) : NULL;
        if (p && mmioRead(hmmio, (HPSTR)p, (LONG)ck.cksize) == (LONG)ck.cksize) {
            GlobalUnlock(h);
            *phBlock = h;
            *plSize = (LONG)ck.cksize;
            nResult = 1;
        } else if (h) {
            if (p)
                GlobalUnlock(h);
            GlobalFree(h);
        }
    }
    mmioClose(hmmio, 0);
    return nResult;
}

// Returns 0 only when the compactor fails. Cancelling returns 1 with *pbCancelled set, so the
// caller must test both. The compactor is aborted here on cancel, but after a failure that is left
// to the caller.
short WriteAllAudio(CSEQ* pSeq, short* pbCancelled)
{
    char szTitle[64];
    LoadString(GetModuleHandle(NULL), IDS_SCANNING_TRACKS, szTitle, sizeof szTitle);
    int nCount = pSeq->m_tracks.GETCOUNT();
    ProgressPct(g_hwndFrame, 0, nCount, szTitle, TRUE);
    for (int i = 0; i < nCount; i++) {
        if (!ProgressPct(g_hwndFrame, i, nCount, szTitle, TRUE)) {
            CAUDDATACOMPACTOR::ABORT();
            if (pbCancelled)
                *pbCancelled = 1;
            return 1;
        }
        CTRACK* pTrack = pSeq->m_tracks[i];
        if (!pTrack)
            continue;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(c);
            for (int k = 0; k < pClip->GETCOUNT(); k++) {
                const CEVENT& e = pClip->GETAT(k);
                if (e.GETKIND() != EVK_AUDIO || !e.GETAUDEVENT())
                    continue;
                if (!CAUDDATACOMPACTOR::WRITE(e.GETAUDEVENT())) {
                    ProgressPct(g_hwndFrame, 0, 0, szTitle, TRUE);
                    return 0;
                }
            }
        }
    }
    ProgressPct(g_hwndFrame, 0, 0, szTitle, TRUE);
    return CAUDDATACOMPACTOR::CLOSE() ? 1 : 0;
}

BOOL SaveChangesFirst(HWND hwndOwner)
{
    char szText[260], szTail[80];
    lstrcpyn(szText, GetSongDisplayName(TRUE), sizeof szText);
    CharUpper(szText);
    LoadString(GetModuleHandle(NULL), IDS_HAS_CHANGED_SAVE, szTail, sizeof szTail);
    int n = (int)strlen(szText);
    // The tail gets only the room left after the name, so a long name shortens the question and
    // does not overrun the buffer.
    lstrcpyn(szText + n, szTail, (int)sizeof szText - n);
    MessageBeep(MB_ICONQUESTION);
    if (MsgBoxYesNo(hwndOwner, szText, MB_ICONQUESTION, IDH_SAVE_CHANGES) != IDYES)
        return FALSE;
    SaveSong(FALSE, NULL);
    return TRUE;
}

// the song image in work-file format, appended to the bundle; the song keeps its own format
static short WriteSongImage(CSEQ* pSeq, LPCSTR pszPath)
{
    CMEMFILE mem(256);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    if (!h)
        return 0;
    short nResult = 0;
    if (mem.OPEN(h, 0)) {
        // The song's own format is put back whether or not saving worked, as the change is only
        // for this image.
        int nFormat = SeqGetFileFormat(pSeq);
        SeqSetFileFormat(pSeq, SEQFMT_WORK);
        BOOL bSaved = pSeq->SAVE(&mem) == SEQRES_SUCCESS;
        SeqSetFileFormat(pSeq, nFormat);
        HGLOBAL hFinal = NULL;
        DWORD cb = 0;
        // The block may have been replaced while the file grew, so h takes the handle CLOSE
        // returns, and the GlobalFree at the end releases the current one.
        if (mem.CLOSE(&hFinal, &cb) && hFinal)
            h = hFinal;
        if (bSaved && cb) {
            const BYTE* p = (const BYTE*)GlobalLock(h);
            nResult = p && WriteBundleSongChunk((LONG)cb, p, pszPath);
            if (p)
                GlobalUnlock(h);
        }
    }
    GlobalFree(h);
    return nResult;
}

// The order is fixed: create the bundle, write and close the audio, append the song image behind
// the finished form, then end the bundle. Declining to save changes or cancelling returns 1, so 1
// does not by itself mean that a bundle was written.
short SaveBundle(CSEQ* pSeq, LPCSTR pszPath)
{
    if (g_nChanges && !SaveChangesFirst(g_hwndFrame))
        return 1;
    if (!CAUDDATACOMPACTOR::CREATEBUNDLE(pszPath)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return 0;
    }
    short bCancelled = 0;
    if (!WriteAllAudio(pSeq, &bCancelled)) {
        // the old file comes back
        CAUDDATACOMPACTOR::ABORT();
        ErrorMsgId(IDS_WAVE_WRITEFAILED);
        return 0;
    }
    // WriteAllAudio has already aborted the compactor in this case.
    if (bCancelled)
        return 1;
    if (!WriteSongImage(pSeq, pszPath)) {
        CAUDDATACOMPACTOR::ABORT();
        return 0;
    }
    return CAUDDATACOMPACTOR::ENDBUNDLE() ? 1 : 0;
}

int LoadBundle(CSEQ* pSeq, LPCSTR pszPath)
{
    // The bundle's audio is preloaded before the song image is read and loaded.
    if (!CAUDARCHIVE::PRELOADBUNDLE(pszPath))
        return 0;
    HGLOBAL h;
    LONG lSize;
    if (!ReadBundleSongChunk(pszPath, &h, &lSize))
        return 0;
    int nResult = 0;
    CMEMFILE mem(256);
    if (mem.OPEN(h, (DWORD)lSize)) {
        nResult = pSeq->LOAD(&mem) == SEQRES_SUCCESS;
        // No handle is asked back from CLOSE; the block from ReadBundleSongChunk stays in h and is
        // freed below, also when OPEN fails.
        mem.CLOSE(NULL, NULL);
    }
    GlobalFree(h);
    return nResult;
}
