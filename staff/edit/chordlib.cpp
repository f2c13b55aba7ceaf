// The chord library's order, the fret grid's geometry and clicks, and the
// library song CHORDS.LIW.
#include "staff/edit/chordlib.h"
#include <string.h>
#include "orvutil.h"
#include "orvfile.h"
#include "core/song.h"
#include "core/songfile.h"

// ---------------------------------------------------------------------------
// Names

// a flat sorts before every other character and before the name's end, a
// sharp after every character: Cb < C < C#, and A < Am
static int ChordCharRank(unsigned char ch)
{
    if (ch == 'b') return -2;
    if (!ch) return -1;
    // A plain character ranks at most 255, so 256 puts the sharp above each of them.
    if (ch == '#') return 256;
    return ch;
}

int CompareChordNames(LPCSTR pszA, LPCSTR pszB)
{
    const unsigned char* a = (const unsigned char*)pszA;
    const unsigned char* b = (const unsigned char*)pszB;
    for (;; a++, b++) {
        int d = ChordCharRank(*a) - ChordCharRank(*b);
        if (d) return d < 0 ? -1 : 1;
        // Different characters have different ranks, so equal ranks mean equal characters and one
        // name's end is the end of both.
        if (!*a) return 0;
    }
}

int ChordLowerBound(const CSTREAM* pList, LPCSTR pszName)
{
    // Entries before lo sort below the name, those from hi on do not. This holds only for a list
    // already in CompareChordNames order. An empty list gives 0, a name above every entry gives
    // the count.
    int lo = 0, hi = pList->GETCOUNT();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (CompareChordNames(pList->GETAT(mid).GETTEXT(), pszName) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

int ChordInsertIndex(const CSTREAM* pList, LPCSTR pszName)
{
    // Stepping over the equal names puts a duplicate behind the ones already there.
    int i = ChordLowerBound(pList, pszName);
    while (i < pList->GETCOUNT() && CompareChordNames(pList->GETAT(i).GETTEXT(), pszName) == 0) i++;
    return i;
}

// ---------------------------------------------------------------------------
// The grid

static const int s_anButtonFinger[7] = { 1, 2, 3, 4, 5, 0, -1 };   // 900 .. 906

// An id outside 900..906 gives finger 1, and ChordButtonOfFinger gives an unlisted finger button
// 900, which is finger 1 again.
int ChordFingerOfButton(int id)
{
    return id >= 900 && id <= 906 ? s_anButtonFinger[id - 900] : 1;
}

int ChordButtonOfFinger(int nFinger)
{
    for (int i = 0; i < 7; i++)
        if (s_anButtonFinger[i] == nFinger) return 900 + i;
    return 900;
}

int NextChordFinger(int nFinger)
{
    return nFinger >= 1 && nFinger <= 3 ? nFinger + 1 : 1;
}

// The sizes follow from a tenth of the width; the height places the bottom line. A 200 by 150
// window gives c 20, f 28, xLeft 70 and yBottom 130. The floors of 1 matter because ChordGridCell
// divides by c and f.
ChordGridGeom ChordGridGeometry(int cx, int cy)
{
    ChordGridGeom g;
    g.c = MulDiv(cx, 1, 10);
    if (g.c < 1) g.c = 1;
    g.f = MulDiv(g.c, 7, 5);
    if (g.f < 1) g.f = 1;
    // Despite the name this is the middle of the strings: ChordGridCell spreads them to both
    // sides, so six strings 20 wide around 70 take x 10 to 129.
    g.xLeft = MulDiv(g.c, 7, 2);
    g.yBottom = cy - g.c;
    return g;
}

// With c 20, f 28, xLeft 70, yBottom 130 and six strings, the point (75, 100) gives string (5 +
// 260) / 20 - 10 = 3 and row (420 - 30) / 28 - 10 = 3.
void ChordGridCell(const ChordGridGeom& g, int nStrings, int x, int y, int* ps, int* pr)
{
    // the offsets keep both divisions positive left of and above the grid;
    // rows count from the grid's bottom line: 1..4 the fret spaces, 0 above them
    *ps = (x - g.xLeft + g.c * (nStrings + 20) / 2) / g.c - 10;
    *pr = (g.f * 15 + y - g.yBottom) / g.f - 10;
}

int ChordGridApplyClick(CEVENT* pChord, int s, int r, int* pnFinger)
{
    int n = pChord->GETGRIDSTRINGCOUNT();
    if (n <= 0 || r < 0) return GRIDCLICK_NONE;
    // Right of the last string, beside the four fret spaces, the caller is told to ask for a fret;
    // the chord is not changed here.
    if (s >= n) return r >= 1 && r <= 4 ? GRIDCLICK_ASKFRET : GRIDCLICK_NONE;
    if (s < 0) return GRIDCLICK_NONE;
    int nFinger = *pnFinger;
    if (nFinger == -1) {
        pChord->SETFRET(s, 0);
        pChord->SETFINGER(s, -1);
    } else if (nFinger == 0 || r == 0) {
        pChord->SETFRET(s, 0);
        pChord->SETFINGER(s, 0);
    } else if (r <= 4) {
        // Rows count from the grid's base fret: with a base of 4, row 2 stores fret 6. The current
        // finger moves on in this branch alone.
        pChord->SETFRET(s, ChordGridBaseFret(*pChord) + r);
        pChord->SETFINGER(s, nFinger);
        *pnFinger = NextChordFinger(nFinger);
    } else {
        return GRIDCLICK_NONE;
    }
    return GRIDCLICK_CHANGED;
}

void ShiftChordFrets(CEVENT* pChord, int nDelta)
{
    for (int i = 0; i < pChord->GETGRIDSTRINGCOUNT(); i++) {
        int nFret = pChord->GETFRET(i);
        if (nFret <= 0) continue;
        nFret += nDelta;
        // The floor can change a shape for good: frets 3 and 5 moved by -3 become 1 and 2, and +3
        // then gives 4 and 5.
        pChord->SETFRET(i, nFret < 1 ? 1 : nFret);
    }
}

BOOL NewChordGrid(CEVENT* pChord)
{
    if (!pChord->SETGRIDSTRINGCOUNT(6)) return FALSE;
    for (int i = 0; i < 6; i++) {
        pChord->SETFRET(i, -1);
        pChord->SETFINGER(i, -1);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The library song

int LoadChordLibrary(LPCSTR pszPath, CSEQ** ppSeq)
{
    *ppSeq = CSEQ::CREATE();
    // From here on the caller owns the song in *ppSeq, whatever the result. A song the pointer
    // held before is not freed.
    if (!*ppSeq) return CHORDLIB_NOMEMORY;
    SeqSetFileFormat(*ppSeq, SEQFMT_WORK);
    if (GetFileAttributes(pszPath) == INVALID_FILE_ATTRIBUTES) {
        // Read at once, before another call can replace the error code.
        DWORD dwErr = GetLastError();
        // only a file that is not there gives a new library; anything else is kept from harm
        return dwErr == ERROR_FILE_NOT_FOUND || dwErr == ERROR_PATH_NOT_FOUND ? CHORDLIB_OK : CHORDLIB_DAMAGED;
    }
    CBUFDISKFILE file(8192);
    if (!file.OPEN(pszPath, CFILE::modeRead)) return CHORDLIB_DAMAGED;
    CSEQ* pRead = CSEQ::CREATE();
    if (!pRead) return CHORDLIB_NOMEMORY;
    // read into a second song, so a damaged file is refused whole
    int nResult = pRead->LOAD(&file, pszPath);
    file.CLOSE();
    if (nResult != SEQRES_SUCCESS) {
        CSEQ::DESTROY(pRead);
        return CHORDLIB_DAMAGED;
    }
    // The empty song is given up only after the file was read whole, so a damaged result still
    // leaves a song in *ppSeq.
    CSEQ::DESTROY(*ppSeq);
    SeqSetFileFormat(pRead, SEQFMT_WORK);
    *ppSeq = pRead;
    return CHORDLIB_OK;
}

// The library's bDamaged flag is not looked at here, so keeping a damaged file from being
// overwritten is up to the caller.
BOOL SaveChordLibrary(CSEQ* pSeq, LPCSTR pszPath)
{
    return WriteSongFile(pSeq, pszPath) == SEQRES_SUCCESS;
}

CSTREAM* ChordListOf(CTRACK* pTrack)
{
    return pTrack && pTrack->m_streams.GETCOUNT() == 1 ? pTrack->m_streams.GETAT(0) : NULL;
}

CTRACK* FindChordList(CSEQ* pSeq, LPCSTR pszName)
{
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        if (pTrack && !strcmp(pTrack->m_strName.GETTEXT(), pszName)) return pTrack;
    }
    return NULL;
}

CTRACK* AddChordList(CSEQ* pSeq, LPCSTR pszName)
{
    // Walks up from 0 to the first number without a track, SEQ_MAXTRACK included. An equal name is
    // not looked for; FindChordList would return the list with the lower number.
    int n = 0;
    CTRACK* pOld = NULL;
    while (n <= SEQ_MAXTRACK && pSeq->m_tracks.LOOKUP(n, &pOld)) n++;
    if (n > SEQ_MAXTRACK) return NULL;
    CTRACK* pTrack = CTRACK::CREATE(pSeq, n);
    if (!pTrack) return NULL;
    if (!pTrack->SETNAME(pszName) || !CSTREAM::CREATE(pTrack)) {
        // Without its name or its clip the track is removed again, so no half-made list stays in
        // the song.
        CTRACK::DESTROY(pTrack);
        return NULL;
    }
    return pTrack;
}

int InsertLibraryChord(CSTREAM* pList, const CEVENT& chord)
{
    CEVENT e(chord);
    // With every chord inserted here at time 0, the name alone decides the order that
    // ChordLowerBound searches.
    e.SETTIME(0);
    int i = ChordInsertIndex(pList, e.GETTEXT());
    return pList->INSERTAT(i, e) ? i : -1;
}

static ChordLibrary s_library;

ChordLibrary* GetChordLibrary()
{
    if (s_library.pSeq) return &s_library;
    if (!s_library.szPath[0] && !MAKEEXEPATHNAME(NULL, s_library.szPath, 128, "CHORDS.LIW")) s_library.szPath[0] = 0;
    int nResult = LoadChordLibrary(s_library.szPath, &s_library.pSeq);
    if (nResult == CHORDLIB_NOMEMORY) {
        if (s_library.pSeq) CSEQ::DESTROY(s_library.pSeq);
        // Back to NULL, so the next call tries the load again.
        s_library.pSeq = NULL;
        return NULL;
    }
    s_library.bDamaged = nResult == CHORDLIB_DAMAGED;
    s_library.bDamageShown = FALSE;
    return &s_library;
}

void ResetChordLibrary(LPCSTR pszPath)
{
    if (s_library.pSeq) CSEQ::DESTROY(s_library.pSeq);
    // This clears the path too, so after a NULL pszPath the next GetChordLibrary builds the
    // default one. pszPath must not point into s_library.szPath, which is blanked before the copy.
    s_library = ChordLibrary();
    if (pszPath) lstrcpyn(s_library.szPath, pszPath, sizeof s_library.szPath);
}
