#include "core/fileinfo/filestats.h"
#include <stdio.h>
#include <time.h>
#include "tarvek.h"
#include "resource.h"
#include "res_fileinfo.h"
#include "core/song.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/viewproto.h"

const char g_szFileStatsBag[] = "FILESTATS";

static DWORD s_dwStamp;             // tick count of the last update
static const CSEQ* s_pStampSeq;     // the song the stamp was taken for

// Lowest byte first, whatever the machine's own order: 16 is stored as 10 00 00 00 in hex.
static void PutDword(BYTE* pb, DWORD dw)
{
    for (int i = 0; i < 4; i++)
        pb[i] = (BYTE)(dw >> (8 * i));
}

static DWORD GetDword(const BYTE* pb)
{
    // The casts come before the shifts so that a top byte of 0x80 or more is not shifted into the
    // sign of an int.
    return pb[0] | ((DWORD)pb[1] << 8) | ((DWORD)pb[2] << 16) | ((DWORD)pb[3] << 24);
}

void PackFileStats(const FileStatsRecord& rec, BYTE* pb)
{
    PutDword(pb, rec.cbSize);
    PutDword(pb + 4, (DWORD)rec.lCreated);
    PutDword(pb + 8, rec.dwEditSeconds);
    PutDword(pb + 12, rec.dwRevision);
}

void UnpackFileStats(const BYTE* pb, FileStatsRecord* pRec)
{
    pRec->cbSize = GetDword(pb);
    pRec->lCreated = (LONG)GetDword(pb + 4);
    pRec->dwEditSeconds = GetDword(pb + 8);
    pRec->dwRevision = GetDword(pb + 12);
}

// pRec is filled only on TRUE. FALSE with *pbHasBag set means a bag that is empty or too short,
// which callers treat differently from no bag at all; a null song counts as having none.
BOOL GetFileStats(const CSEQ* pSeq, FileStatsRecord* pRec, BOOL* pbHasBag)
{
    CSEQBAG* pBag = pSeq ? pSeq->m_bags.FIND(g_szFileStatsBag) : NULL;
    if (pbHasBag)
        *pbHasBag = pBag != NULL;
    // a bag shorter than the record counts as one without data: nothing is read past it
    if (!pBag || !pBag->m_pData || pBag->m_cbData < FILESTATS_SIZE)
        return FALSE;
    UnpackFileStats(pBag->m_pData, pRec);
    return TRUE;
}

// Only rewrites a bag that exists; a new one is made in UpdateFileStatsAt. pSeq must not be null.
BOOL PutFileStats(CSEQ* pSeq, const FileStatsRecord& rec)
{
    CSEQBAG* pBag = pSeq->m_bags.FIND(g_szFileStatsBag);
    if (!pBag)
        return FALSE;
    BYTE ab[FILESTATS_SIZE];
    PackFileStats(rec, ab);
    if (pBag->m_pData && pBag->m_cbData >= FILESTATS_SIZE) {
        memcpy(pBag->m_pData, ab, FILESTATS_SIZE);  // any longer tail stays as it was
        return TRUE;
    }
    return pBag->SETDATA(ab, FILESTATS_SIZE);
}

// The tick difference is unsigned, so it survives the wrap of the tick count: a stamp 500 ms
// before the wrap and a time 1500 ms after it give 2000 ms, 2 seconds. When saving, call it before
// g_nChanges is cleared, or the revision is not counted. A bag without usable data is left alone
// and gets no second bag beside it.
void UpdateFileStatsAt(BOOL bSaving, CSEQ* pSeq, DWORD dwTicksNow, LONG lTimeNow)
{
    if (!pSeq)
        return;
    BOOL bHasBag;
    FileStatsRecord rec;
    if (GetFileStats(pSeq, &rec, &bHasBag)) {
        // the time since the stamp counts only when the stamp was this song's
        if (s_pStampSeq == pSeq)
            rec.dwEditSeconds += (dwTicksNow - s_dwStamp) / 1000;
        if (bSaving && g_nChanges)
            rec.dwRevision++;
        PutFileStats(pSeq, rec);
    } else if (!bHasBag) {
        FileStatsRecord fresh = { FILESTATS_SIZE, lTimeNow, 0, 1 };
        BYTE ab[FILESTATS_SIZE];
        PackFileStats(fresh, ab);
        // The bag is ours until ADD succeeds; a failure at any of the three steps destroys it
        // here.
        CSEQBAG* pBag = CSEQBAG::CREATE();
        if (pBag && (!pBag->SETNAME(g_szFileStatsBag) || !pBag->SETDATA(ab, FILESTATS_SIZE)
                     || !pSeq->m_bags.ADD(pBag)))
            CSEQBAG::DESTROY(pBag);         // the song stays without statistics
    }
    s_dwStamp = dwTicksNow;
    s_pStampSeq = pSeq;
}

void UpdateFileStats(BOOL bSaving, CSEQ* pSeq)
{
    UpdateFileStatsAt(bSaving, pSeq, GetTickCount(), (LONG)time(NULL));
}

void CheckFileCreationDate(CSEQ* pSeq)
{
    FileStatsRecord rec;
    // A stored value of 0x80000000 or more reads as negative. The record is corrected before the
    // message, so a later call finds nothing to report.
    if (!GetFileStats(pSeq, &rec) || rec.lCreated >= 0)
        return;
    rec.lCreated = (LONG)time(NULL);
    PutFileStats(pSeq, rec);
    char szText[256];
    LoadString(GetModuleHandle(NULL), IDS_BAD_CREATION_DATE, szText, sizeof szText);
    ErrorMsg(szText);
}

void FillDefaultAuthor(CSEQ* pSeq, LPCSTR pszUser, int nYear)
{
    if (!pSeq)
        return;
    if (!*pSeq->GETINFO(SEQINFO_AUTHOR) && pszUser)
        pSeq->SETINFO(SEQINFO_AUTHOR, pszUser);
    LPCSTR pszAuthor = pSeq->GETINFO(SEQINFO_AUTHOR);
    if (*pSeq->GETINFO(SEQINFO_COPYRIGHT) || !*pszAuthor)
        return;
    char szFormat[64], szLine[64];
    LoadString(GetModuleHandle(NULL), IDS_DEFAULT_COPYRIGHT, szFormat, sizeof szFormat);
    wsprintf(szLine, szFormat, nYear);
    CSTRING text(szLine);
    text += pszAuthor;
    pSeq->SETINFO(SEQINFO_COPYRIGHT, text.GETTEXT());
}

void SetDefaultAuthor()
{
    char szUser[128] = "";
    LoadString(GetModuleHandle(NULL), IDS_USER_NAME, szUser, sizeof szUser);
    time_t t = time(NULL);
    struct tm* ptm = localtime(&t);
    // tm_year counts from 1900, so 124 gives 2024.
    FillDefaultAuthor(g_pSeq, szUser, ptm ? ptm->tm_year + 1900 : 1970);
}

DWORD CountSongEvents()
{
    DWORD n = 0;
    if (!g_pSeq)
        return 0;
    for (int i = 0; i < g_pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = g_pSeq->m_tracks[i];
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++)
            n += (DWORD)pTrack->m_streams[c]->GETCOUNT();
    }
    return n;
}

// The loaded format must take a string, three ints and two unsigned longs in this order. 3725
// seconds become 1, 2 and 5. asctime ends its text with a newline, so the fallback is a newline
// too. cchOut must be at least 1, because _snprintf leaves out the terminator when the buffer is
// full and the last line sets it.
void FormatFileStats(const FileStatsRecord& rec, DWORD dwEvents, LPSTR pszOut, int cchOut)
{
    char szFormat[128];
    LoadString(GetModuleHandle(NULL), IDS_STATS_TEXT, szFormat, sizeof szFormat);
    time_t t = (time_t)rec.lCreated;
    struct tm* ptm = localtime(&t);
    const char* pszCreated = ptm ? asctime(ptm) : "\n";
    DWORD s = rec.dwEditSeconds;
    _snprintf(pszOut, cchOut, szFormat, pszCreated, (int)(s / 3600), (int)(s / 60 % 60), (int)(s % 60),
              (unsigned long)rec.dwRevision, (unsigned long)dwEvents);
    pszOut[cchOut - 1] = 0;
}

void ShowFileStats(HWND hDlg)
{
    BOOL bHasBag;
    FileStatsRecord rec;
    if (GetFileStats(g_pSeq, &rec, &bHasBag)) {
        char szText[256], szTitle[64];
        FormatFileStats(rec, CountSongEvents(), szText, sizeof szText);
        LoadString(GetModuleHandle(NULL), IDS_STATS_TITLE, szTitle, sizeof szTitle);
        MessageBox(hDlg, szText, szTitle, MB_OK);
    } else if (bHasBag) {
        MessageBeep(0);
    }
    // The focus goes back to the title in every case, also when the song has no bag and nothing
    // was shown.
    SetFocus(GetDlgItem(hDlg, IDC_FILEINFO_TITLE));
}
