// The conversions between a track's lyric events and the Lyrics view's text.
#include "songviews/lyrics/lyrictext.h"
#include <stdlib.h>
#include <string.h>
#include <new>

// Converts between a track's lyric events and the text that stands for them, in both directions
// over a stream merged from the one track. Reading runs LyricsEventsToTextCore, which calls
// NextLyricSyllable until it returns null and records each syllable's time and offsets; the walk's
// index, phase and last time live in the caller's variables. Writing runs LyricsPlaceText, which
// splits the text, removes the old lyrics and gives each syllable the next note time. Both use the
// same gap to count a chord as one note, and both use "-" for a note without a lyric, so skipped
// notes survive a round trip.
void LyricSyllableTable::Free()
{
    free(pEntries);
    pEntries = nullptr;
    nCount = 0;
}

// Adding 8 rounds to the nearest sixteenth: a timebase of 480 gives 30 ticks, and 120 gives 128 /
// 16 = 8.
int LyricGap(int nTimebase)
{
    return (nTimebase + 8) / 16;
}

namespace {

// The dictionary with the one track and the merged stream over it.
struct MergedTrack {
    CINTTOTRACKPTRDICT tracks;
    CMULTISTREAM* pMerged = nullptr;
    explicit MergedTrack(CTRACK* pTrack) : tracks(1, 1)
    {
        // When the track cannot be added or the stream cannot be allocated, pMerged stays null,
        // and the users of this struct test for that.
        if (tracks.ADD(pTrack->m_nNumber, pTrack)) {
            pMerged = new (std::nothrow) CMULTISTREAM(&tracks);
            if (pMerged) pMerged->REBUILD(0);
        }
    }
    // The destructor body runs before the members are destroyed, so the stream goes while the
    // dictionary it was built on still exists.
    ~MergedTrack() { delete pMerged; }
};

const CEVENT* MergedEvent(const CMULTISTREAM* pMerged, int i, CSTREAM** ppClip = nullptr, int* pnIndex = nullptr)
{
    CSTREAM* pClip;
    int k;
    if (!pMerged->GETAT(i, &pClip, &k) || !pClip)
        return nullptr;
    if (ppClip) *ppClip = pClip;
    if (pnIndex) *pnIndex = k;
    return &pClip->GETAT(k);
}

BOOL IsNote(const CEVENT& e) { return e.GETKIND() == EVK_NOTE; }

} // namespace

// The phase says where to resume: 0 searches from *plLast, 1 steps past the event handled last,
// and 2 looks again at the event that closed a waiting note, since that event has not been used
// yet.
LPCSTR NextLyricSyllable(const CMULTISTREAM* pMerged, int nGap, int* pnIndex, int* pnPhase, LONG* plLast,
                         BOOL* pbPlaceholder)
{
    BOOL bFirst = FALSE;
    switch (*pnPhase) {
    case 0:
        *pnIndex = pMerged->INDEXFORTIMEGE(*plLast);
        // The first note counts even when it lies within nGap of the starting time.
        bFirst = TRUE;
        *pnPhase = 1;
        break;
    case 1:
        ++*pnIndex;
        break;
    case 2:
        *pnPhase = 1;
        break;
    default:
        return nullptr;
    }
    BOOL bPending = FALSE;
    LONG lPending = 0;
    for (; *pnIndex < pMerged->GETCOUNT(); ++*pnIndex) {
        const CEVENT* pe = MergedEvent(pMerged, *pnIndex);
        if (!pe) continue;
        LONG t = pe->GETTIME();
        if (pe->GETKIND() == EVK_LYRIC) {
            // A note waits to see whether a lyric follows within the gap. With a gap of 30 and a
            // note at 480, a lyric at 500 takes the note over, while one at 510 makes the note
            // come out as "-" first and is returned by the next call.
            if (bPending && t >= lPending + nGap) {
                *pnPhase = 2;
                break;
            }
            *plLast = t;
            *pbPlaceholder = FALSE;
            return pe->GETTEXT();
        }
        if (IsNote(*pe)) {
            if (bPending) {
                if (t >= lPending + nGap) {
                    *pnPhase = 2;
                    break;
                }
            } else if (bFirst || t >= *plLast + nGap) {
                bPending = TRUE;
                lPending = t;
            }
        }
    }
    if (!bPending)
        return nullptr;
    *plLast = lPending;
    *pbPlaceholder = TRUE;
    return "-";
}

static BOOL EndsSentence(char ch)
{
    return ch == '!' || ch == '.' || ch == ':' || ch == '?';
}

BOOL LyricsEventsToTextCore(CTRACK* pTrack, int nTimebase, LyricSyllableTable* pTable, LPSTR pszBuf)
{
    pTable->Free();
    pszBuf[0] = 0;
    MergedTrack m(pTrack);
    if (!m.pMerged)
        return FALSE;
    int nGap = LyricGap(nTimebase);
    int nIndex = 0, nPhase = 0;
    LONG lLast = 0;
    BOOL bPlaceholder = FALSE, bJoin = FALSE;
    int nPos = 0;
    WORD nAlloc = 0;
    // Keeps the last byte free, so the closing NUL at pszBuf[nPos] fits on each way out.
    auto put = [&](char ch) {
        if (nPos >= LYRIC_TEXTMAX - 1) return false;
        pszBuf[nPos++] = ch;
        return true;
    };
    while (LPCSTR psz = NextLyricSyllable(m.pMerged, nGap, &nIndex, &nPhase, &lLast, &bPlaceholder)) {
        while (*psz == ' ') psz++;
        // Syllables are parted by one blank, or two after a sentence end, but by none at a line
        // start or after a hyphen.
        if (nPos > 0 && pszBuf[nPos - 1] != '\n' && !bJoin) {
            BOOL bTwo = EndsSentence(pszBuf[nPos - 1]);
            if (!put(' ') || (bTwo && !put(' '))) {
                pszBuf[nPos] = 0;
                return FALSE;
            }
        }
        // A placeholder leaves bJoin alone: "hel-", a bare note and "lo" become "hel--lo", which
        // splits back into the same three parts.
        if (!bPlaceholder) {
            size_t n = strlen(psz);
            bJoin = n > 0 && psz[n - 1] == '-';
        }
        int nStart = nPos;
        BOOL bEndsLine = FALSE;
        for (LPCSTR p = psz; *p; p++) {
            bool ok = true;
            bEndsLine = FALSE;
            if (*p == '\n') {
                ok = put('\r') && put('\n');
                bEndsLine = TRUE;
            } else if (*p == '\r') {
                continue;
            } else if (*p == ' ' && (p[1] == ' ' || p[1] == '\r' || p[1] == '\n' || p[1] == 0)) {
                continue;
            } else {
                ok = put(*p);
            }
            if (!ok) {
                pszBuf[nPos] = 0;
                return FALSE;
            }
        }
        // A closing line break stays in the text but outside the syllable's range: "la\n" at
        // offset 0 fills four characters and is recorded as 0 to 2.
        int nEnd = bEndsLine ? nPos - 2 : nPos;
        if (nEnd > nStart) {
            if (pTable->nCount == nAlloc) {
                // The capacity goes 16, 32, 64 and so on; a doubling that wraps the WORD to 0
                // fails the size test and is handled like a failed allocation.
                WORD nNew = (WORD)(nAlloc ? nAlloc * 2 : 16);
                void* p = nNew > nAlloc ? realloc(pTable->pEntries, nNew * sizeof(LyricSyllable)) : nullptr;
                if (!p) {
                    pTable->Free();
                    pszBuf[nPos] = 0;
                    return FALSE;
                }
                pTable->pEntries = (LyricSyllable*)p;
                nAlloc = nNew;
            }
            pTable->pEntries[pTable->nCount++] = { lLast, (short)nStart, (short)nEnd };
        }
    }
    pszBuf[nPos] = 0;
    return TRUE;
}

// A hyphen ends its syllable and stays in it, blanks only separate, and a newline joins the
// syllable before it: "hel-lo you" gives "hel-", "lo", "you" and the empty end.
BOOL LyricsSplitSyllables(LPCSTR pszText, LPSTR pszBuf)
{
    // the output keeps room for the closing empty syllable
    int nPos = 0;
    // The loop can leave nPos at 8190, so the two closing NULs take the last two bytes, 8190 and
    // 8191.
    const int nMax = LYRIC_TEXTMAX - 2;
    auto lastIsEnd = [&]() { return nPos > 0 && pszBuf[nPos - 1] == 0; };
    for (LPCSTR p = pszText; *p && nPos < nMax; p++) {
        char ch = *p;
        if (ch == '-') {
            pszBuf[nPos++] = '-';
            if (nPos < nMax) pszBuf[nPos++] = 0;
        } else if (ch == '\n') {
            // A newline ahead of the first syllable has nothing to attach to and is dropped.
            if (nPos == 0) continue;
            if (lastIsEnd()) {
                pszBuf[nPos - 1] = '\n';    // the previous syllable takes it
                pszBuf[nPos++] = 0;
            } else {
                pszBuf[nPos++] = '\n';
                if (nPos < nMax) pszBuf[nPos++] = 0;
            }
        } else if (ch == '\r') {
            continue;
        } else if (ch == ' ') {
            if (nPos > 0 && !lastIsEnd())
                pszBuf[nPos++] = 0;
        } else {
            pszBuf[nPos++] = ch;
        }
    }
    if (!lastIsEnd())
        pszBuf[nPos++] = 0;
    pszBuf[nPos] = 0;        // the empty syllable that ends the list
    return TRUE;
}

void LyricsRemoveLyricEvents(CTRACK* pTrack)
{
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
        CSTREAM* pClip = pTrack->m_streams.GETAT(i);
        for (int k = 0; k < pClip->GETCOUNT();) {
            // After a removal the next event moves into index k, so k advances only when nothing
            // was removed.
            if (pClip->GETAT(k).GETKIND() == EVK_LYRIC)
                pClip->REMOVEAT(k, 1);
            else
                k++;
        }
    }
}

// Gives one time per chord, from the first note at least nGap after *plTime. When no note is left,
// the time and clip are not changed, which LyricsPlaceText relies on to go on from the last time.
BOOL LyricsNextNoteTime(const CMULTISTREAM* pMerged, int nGap, CSTREAM** ppClip, int* pnIndex, BOOL* pbFirst,
                        LONG* plTime)
{
    BOOL bFirst = *pbFirst;
    if (bFirst)
        *pnIndex = pMerged->INDEXFORTIMEGE(0);
    else
        ++*pnIndex;
    *pbFirst = FALSE;
    for (; *pnIndex < pMerged->GETCOUNT(); ++*pnIndex) {
        CSTREAM* pClip;
        const CEVENT* pe = MergedEvent(pMerged, *pnIndex, &pClip);
        if (!pe || !IsNote(*pe)) continue;
        if (bFirst || pe->GETTIME() >= *plTime + nGap) {
            *plTime = pe->GETTIME();
            *ppClip = pClip;
            return TRUE;
        }
    }
    return FALSE;
}

int LyricsPlaceText(CTRACK* pTrack, LPCSTR pszText, int nTimebase)
{
    char* pszSyl = (char*)malloc(LYRIC_TEXTMAX);
    if (!pszSyl)
        return LYRICS_NOMEMORY;
    LyricsSplitSyllables(pszText, pszSyl);
    // The old lyrics go before the merged stream is built, so its positions refer to the clips as
    // they now stand.
    LyricsRemoveLyricEvents(pTrack);
    int nResult = LYRICS_STORED;
    MergedTrack m(pTrack);
    if (!m.pMerged) {
        free(pszSyl);
        return LYRICS_NOMEMORY;
    }
    int nGap = LyricGap(nTimebase);
    LONG lTime = 0;
    BOOL bFirst = TRUE;
    int nIndex = 0;
    for (LPCSTR psz = pszSyl; *psz; psz += strlen(psz) + 1) {
        BOOL bWasFirst = bFirst;
        CSTREAM* pClip = nullptr;
        if (!LyricsNextNoteTime(m.pMerged, nGap, &pClip, &nIndex, &bFirst, &lTime)) {
            // Once the notes run out, syllables follow one timebase apart: after a last note at
            // 1920 with timebase 480 come 2400 and 2880. In a track without notes the first
            // syllable goes to 0.
            if (!bWasFirst)
                lTime += nTimebase;
            pClip = pTrack->FINDSTREAMNEARTIME(lTime);
        }
        // A bare "-" has used up its note in the call above but leaves no event.
        if (strcmp(psz, "-") == 0 || !pClip)
            continue;
        CEVENT e(EVK_LYRIC, psz);
        if (!e.SETTIME(lTime) || !pClip->INSERTAT(pClip->INDEXFORTIMEGE(lTime), e, 1)) {
            nResult = LYRICS_INSERTFAILED;
            break;
        }
        // the lyric stands before its note: the next look starts at that note and passes over it
        m.pMerged->REBUILD(lTime);
    }
    free(pszSyl);
    return nResult;
}
