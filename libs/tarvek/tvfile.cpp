// CSEQ::LOAD and CSEQ::SAVE: format detection, and the all-or-nothing load.
#include "tvio.h"
#include "tvpayload.h"
#include "tvintern.h"
#include <new>

BOOL TvReadAll(CFILE* pFile, std::vector<BYTE>* pab)
{
    LONG lPos = pFile->GETPOSITION(), lLen = pFile->GETLENGTH();
    try {
        if (lPos >= 0 && lLen >= lPos) {
            size_t at = pab->size();            // bytes read before are kept in front
            size_t cb = at + (size_t)(lLen - lPos);
            if (cb > TV_MAXFILE) return FALSE;
            pab->resize(cb);
            while (at < cb) {
                DWORD n = pFile->READ(pab->data() + at, (DWORD)std::min<size_t>(cb - at, 0x100000));
                if (n == 0) break;
                at += n;
            }
            pab->resize(at);
            return TRUE;
        }
        // no length known: read until the end, within the bound
        BYTE ab[65536];
        for (;;) {
            DWORD n = pFile->READ(ab, sizeof ab);
            if (n == 0) return TRUE;
            if (pab->size() + n > TV_MAXFILE) return FALSE;
            pab->insert(pab->end(), ab, ab + n);
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// Loads into a fresh song; only a loaded song's contents replace this one's.
int CSEQ::LOAD(CFILE* pFile, LPCSTR pszPath)
{
    (void)pszPath;
    m_dwLoadChanges = 0;
    if (!pFile || !pFile->ISOPEN()) return SEQRES_NOFILE;
    // a file over the bound is refused unread
    LONG lPos = pFile->GETPOSITION(), lLen = pFile->GETLENGTH();
    if (lPos >= 0 && lLen >= lPos && (size_t)(lLen - lPos) > TV_MAXFILE) return SEQRES_READERROR;
    // both kinds are read a chunk at a time
    BYTE abMagic[4];
    DWORD cbMagic = 0;
    while (cbMagic < 4) {
        DWORD n = pFile->READ(abMagic + cbMagic, 4 - cbMagic);
        if (n == 0) break;
        cbMagic += n;
    }
    BOOL bMidi = TvIsMidi(abMagic, cbMagic);
    BOOL bWork = !bMidi && TvIsWork(abMagic, cbMagic);
    if (!bWork && !bMidi) return SEQRES_NOTASONG;
    CSEQ* pNew = CREATE();
    if (!pNew) return SEQRES_NOMEMORY;
    int res = bWork ? TvLoadWorkFile(pNew, pFile) : TvLoadMidiFile(pNew, pFile);
    if (res == SEQRES_SUCCESS || res == SEQRES_MISSINGAUDIO || res == SEQRES_PARTIAL) {
        CPAUSER pause(this);
        // the loaded song brings its own tempo map: a shared one stays its owner's
        SHARETEMPOMAP(NULL);
        SWAPCONTENTSWITH(pNew);
        m_dwLoadChanges = pNew->m_dwLoadChanges;
    }
    DESTROY(pNew);
    return res;
}

int CSEQ::SAVE(CFILE* pFile)
{
    if (!pFile || !pFile->ISOPEN()) return SEQRES_NOFILE;
    int res;
    switch (m_nFileFormat) {
    case SEQFMT_WORK: case SEQFMT_WORKOLD: {
        // a chunk at a time: the caller writes to a file that replaces the old one only when all went well
        CTvWriter w(pFile, TRUE);
        res = TvSaveWork(this, &w, m_nFileFormat);
        if (res == SEQRES_NOMEMORY && w.m_bFailed) return SEQRES_WRITEERROR;
        if (res != SEQRES_SUCCESS) return res;
        return w.FlushTo(pFile) ? SEQRES_SUCCESS : SEQRES_WRITEERROR;
    }
    case SEQFMT_MIDI0: case SEQFMT_MIDI1: {
        // a MIDI file streams into the file: a failed write is a write error
        CTvWriter w(pFile);
        res = TvSaveMidi(this, &w, m_nFileFormat == SEQFMT_MIDI0 ? 0 : 1);
        if (res == SEQRES_NOMEMORY && w.m_bFailed) return SEQRES_WRITEERROR;
        if (res != SEQRES_SUCCESS) return res;
        return w.FlushTo(pFile) ? SEQRES_SUCCESS : SEQRES_WRITEERROR;
    }
    default: return SEQRES_WRITEERROR;
    }
}

// Names every audio event's file; FALSE when one cannot be named: no hook to ask,
// or its audio did not load (bNotLoaded: the load said some audio is missing).
static BOOL ReportAudio(const CSEQ* s, PFNAUDIOFILEREF pfn, void* pv, BOOL bNotLoaded)
{
    BOOL bKnown = TRUE;
    for (int i = 0; i < s->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = s->m_tracks[i];
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            const CSTREAM* p = t->m_streams.GETAT(c);
            for (int k = 0; k < p->GETCOUNT(); k++) {
                const CEVENT& e = p->GETAT(k);
                if (e.GETKIND() != EVK_AUDIO) continue;
                CAUDEVENT* pAud = e.GETAUDEVENT();
                if (!pAud) {
                    // no audio object names nothing only when the load lost none
                    if (bNotLoaded) bKnown = FALSE;
                    continue;
                }
                if (g_tvAudio.pfnEnumFileNames) {
                    if (pfn) g_tvAudio.pfnEnumFileNames(pAud, pfn, pv);
                    continue;
                }
                if (!g_tvAudio.pfnGetFileName) { bKnown = FALSE; continue; }
                LPCSTR psz = g_tvAudio.pfnGetFileName(pAud);
                if (psz && *psz && pfn) pfn(pv, psz);
            }
        }
    }
    return bKnown;
}

int CSEQ::GETAUDIOFILEREFERENCES(CFILE* pFile, PFNAUDIOFILEREF pfn, void* pv, BOOL bCurrent)
{
    (void)bCurrent;
    CSEQ* s = CREATE();
    if (!s) return SEQRES_NOMEMORY;
    int res = s->LOAD(pFile, NULL);
    if (res == SEQRES_SUCCESS || res == SEQRES_MISSINGAUDIO || res == SEQRES_PARTIAL)
        res = ReportAudio(s, pfn, pv, res == SEQRES_MISSINGAUDIO) ? SEQRES_SUCCESS : SEQRES_PARTIAL;
    DESTROY(s);
    return res;
}
