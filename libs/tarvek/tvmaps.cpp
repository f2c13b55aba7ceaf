// The tempo, meter/key and marker maps.
#include "tvintern.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include <new>
#include <algorithm>

// the entries whose key lies in lFrom..lThru, added to another map of the same kind
template <class MAP, class ENTRY, class KEY>
static BOOL CopyEntries(const MAP* pThis, const ENTRY* p, int nCount, MAP* pTarget, KEY key, LONG lFrom, LONG lThru,
                        int* pnCopied)
{
    // A map cannot be copied onto itself, since ADD would shift or reallocate the array that p
    // walks. When an ADD fails the copies made so far stay in the target and pnCopied is left
    // unset.
    if (!pTarget || pTarget == pThis) return FALSE;
    int n = 0;
    for (int i = 0; i < nCount; i++) {
        if (key(p[i]) < lFrom || key(p[i]) > lThru) continue;
        if (!pTarget->ADD(p[i])) return FALSE;
        n++;
    }
    if (pnCopied) *pnCopied = n;
    return TRUE;
}

// Runs on every tempo stored here, because RECALC and the tick conversions divide by the tempo.
static int ClampTempo(int n)
{
    return n < SEQ_MINTEMPO ? SEQ_MINTEMPO : (n > SEQ_MAXTEMPO ? SEQ_MAXTEMPO : n);
}

static double RealFps(int nFps100)
{
    // 2997 is only a tag for the exact rate 30000/1001. Dividing it by 100 would drift away from
    // real drop-frame time over a long song.
    return nFps100 == 2997 ? 30000.0 / 1001.0 : nFps100 / 100.0;
}

// The inverse of GETFPS100. A rate outside the table counts as 30 non-drop.
static int FormatForFps(int nFps100)
{
    switch (nFps100) {
    case 2400: return SMPTE_24;
    case 2500: return SMPTE_25;
    case 2997: return SMPTE_30DROP;
    default: return SMPTE_30;
    }
}

static int LabelFps(int nFmt)
{
    // Frames per second as labels count them, not as they run: drop-frame labels still go 0 to 29
    // in each second.
    return nFmt == SMPTE_24 ? 24 : (nFmt == SMPTE_25 ? 25 : 30);
}

// Frame counts to labels: drop-frame time skips labels 0 and 1 of every minute
// that is not a multiple of ten.
static void FrameToHmsf(int nFmt, LONG f, HMSF* p)
{
    if (f < 0) f = 0;
    int nFps = LabelFps(nFmt);
    long long n = f;
    if (nFmt == SMPTE_30DROP) {
        // Ten minutes of drop-frame hold 18000 - 9 * 2 = 17982 frames, and a minute that drops two
        // labels holds 1798. Frame 1799 is 00:00:59:29; for frame 1800, (1800 - 2) / 1798 = 1 adds
        // 2, giving 1802, which reads 00:01:00:02.
        long long d = n / 17982, m = n % 17982;
        n += 18 * d + (m > 1 ? 2 * ((m - 2) / 1798) : 0);
    }
    p->f = (int)(n % nFps);
    n /= nFps;
    p->s = (int)(n % 60);
    n /= 60;
    p->m = (int)(n % 60);
    // Hours are not wrapped at 24; they go on counting.
    p->h = (int)(n / 60);
}

// The inverse of FrameToHmsf. Fields are not range-checked, so 75 seconds simply adds 75 seconds'
// worth of frames.
static LONG HmsfToFrame(int nFmt, const HMSF& x)
{
    int nFps = LabelFps(nFmt);
    long long nMin = (long long)x.h * 60 + x.m;
    long long n = ((nMin * 60) + x.s) * nFps + x.f;
    // Two labels are skipped for each minute passed except every tenth. 00:01:00:02 counts 1802
    // labels, less 2 * (1 - 0), which is frame 1800 again.
    if (nFmt == SMPTE_30DROP) n -= 2 * (nMin - nMin / 10);
    if (n < 0) n = 0;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)n;
}

// A locked marker holds its SMPTE label h:m:s:f packed as ((h * 60 + m) * 60 + s) * 30 + f,
// whatever the frame rate: under 30 frames non-drop that is the frame count itself.
static LONG PackLabel(const HMSF& x)
{
    // The frame is held to 29 so that it cannot carry into the seconds when UnpackLabel divides by
    // 30. 01:02:03:04 packs to 3723 * 30 + 4 = 111694.
    long long v = (((long long)x.h * 60 + x.m) * 60 + x.s) * 30 + std::min(x.f, 29);
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)v;
}

static HMSF UnpackLabel(LONG l, int nFmt)
{
    if (l < 0) l = 0;
    HMSF x;
    x.f = std::min<int>(l % 30, LabelFps(nFmt) - 1);     // a frame the rate does not have: its last
    l /= 30;
    x.s = l % 60;
    l /= 60;
    x.m = l % 60;
    x.h = l / 60;
    return x;
}

// The label of a frame count (offset included) in a format, and back; the work file
// keeps the frame count.
LONG TvMarkerLabelFromFrame(int nFmt, LONG lFrame)
{
    HMSF x;
    FrameToHmsf(nFmt, lFrame, &x);
    return PackLabel(x);
}

LONG TvMarkerFrameFromLabel(int nFmt, LONG lLabel)
{
    // In drop-frame a label and a frame count differ: frame 1800 has the packed label 1802, and
    // this turns 1802 back into 1800.
    return HmsfToFrame(nFmt, UnpackLabel(lLabel, nFmt));
}

// the tick of a locked marker's label under a rate and offset on a tempo map
static LONG LockedTick(const CTEMPOMAP* pMap, LONG lLabel, int nFps100, LONG lOffset)
{
    // TICK2FRAME adds the frame offset, so it is taken off again before the frames become seconds.
    // A label at or before the offset lands on tick 0, and the result is capped at SEQ_MAXTIME,
    // the latest time ADD accepts.
    LONG f = TvMarkerFrameFromLabel(FormatForFps(nFps100), lLabel);
    double d = ((double)f - lOffset) / RealFps(nFps100);
    LONG t = d > 0 ? pMap->SECONDS2TICK(d) : 0;
    return t > SEQ_MAXTIME ? (LONG)SEQ_MAXTIME : t;
}

// ---------------------------------------------------------------------------
// CTEMPOMAP

CTEMPOMAP::CTEMPOMAP()
    : m_pSeq(NULL), m_nSmpteFormat(SMPTE_30), m_lFrameOffset(0), m_abRatio{64, 64, 64},
      m_nRatioInEffect(0), m_pTempos(NULL), m_pdStart(NULL), m_nCount(0), m_nAlloc(0)
{
    // CLEAR does the first allocation because m_nAlloc is 0. With m_pSeq still NULL it touches no
    // song.
    CLEAR(CTEMPO{0, 12000});
}

CTEMPOMAP::~CTEMPOMAP()
{
    free(m_pTempos);
    free(m_pdStart);
}

// Falls back to 120 ticks per quarter note without a song or with a zero timebase, which keeps the
// divisor in RECALC from becoming zero.
int CTEMPOMAP::Timebase() const
{
    return m_pSeq && m_pSeq->m_nTimebase ? m_pSeq->m_nTimebase : 120;
}

// An index out of range answers entry 0, which exists from the constructor on and cannot be
// removed.
CTEMPO CTEMPOMAP::GETAT(int i) const
{
    if (i < 0 || i >= m_nCount) i = 0;
    return m_pTempos[i];
}

// Entries must be sorted by time. The search starts at 1, so the answer is a valid index even for
// a negative time. With changes at 0, 480 and 960, tick 479 gives 0 and tick 480 gives 1.
int CTEMPOMAP::INDEXFORTIME(LONG t) const
{
    int lo = 1, hi = m_nCount;     // the first entry with time > t, minus one
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pTempos[mid].m_lTime <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
}

// Makes room at i and stores the change, but leaves m_pdStart[i] stale. The caller must run RECALC
// from i or earlier before any conversion to or from seconds.
BOOL CTEMPOMAP::Insert(int i, const CTEMPO& t)
{
    if (m_nCount == m_nAlloc) {
        int n = m_nAlloc ? m_nAlloc * 2 : 8;
        CTEMPO* p = (CTEMPO*)realloc(m_pTempos, n * sizeof(CTEMPO));
        if (!p) return FALSE;
        // Stored at once, since realloc may already have freed the old block. m_nAlloc rises only
        // when both arrays have grown, so a failure in between leaves the map usable and the next
        // insert tries both again.
        m_pTempos = p;
        double* pd = (double*)realloc(m_pdStart, n * sizeof(double));
        if (!pd) return FALSE;
        m_pdStart = pd;
        m_nAlloc = n;
    }
    memmove(&m_pTempos[i + 1], &m_pTempos[i], (m_nCount - i) * sizeof(CTEMPO));
    memmove(&m_pdStart[i + 1], &m_pdStart[i], (m_nCount - i) * sizeof(double));
    m_pTempos[i] = t;
    m_nCount++;
    return TRUE;
}

BOOL CTEMPOMAP::ADD(const CTEMPO& tIn)
{
    CTEMPO t = tIn;
    if (t.m_lTime > SEQ_MAXTIME) return FALSE;     // a song file could not hold it
    if (t.m_lTime < 0) t.m_lTime = 0;
    t.m_wTempo = (WORD)ClampTempo(t.m_wTempo);
    // i is the change in effect at that time. If it starts exactly there only its tempo is
    // replaced; otherwise the new entry goes right after it, and ++i makes RECALC begin at the new
    // one.
    int i = INDEXFORTIME(t.m_lTime);
    if (m_pTempos[i].m_lTime == t.m_lTime) {
        m_pTempos[i].m_wTempo = t.m_wTempo;
    } else if (!Insert(++i, t)) {
        return FALSE;
    }
    RECALC(i);          // only the entries from here on move: appends stay cheap
    return TRUE;
}

// With bRecalc FALSE the start times in seconds stay stale until the caller runs RECALC, which
// lets several edits share one pass.
BOOL CTEMPOMAP::SETAT(int i, const CTEMPO& tIn, BOOL bRecalc)
{
    if (i < 0 || i >= m_nCount) return FALSE;
    CTEMPO t = tIn;
    if (i != 0 && t.m_lTime > SEQ_MAXTIME) return FALSE;
    t.m_wTempo = (WORD)ClampTempo(t.m_wTempo);
    // Entry 0 is pinned to tick 0. Another change moved to tick 0 or below replaces the starting
    // tempo, and the map ends up one entry shorter.
    if (i == 0 || t.m_lTime < 0) t.m_lTime = 0;
    if (i == 0 || t.m_lTime == m_pTempos[i].m_lTime) {
        m_pTempos[i] = t;
    } else {
        // a moved change goes where its time puts it; one at the same time is replaced
        memmove(&m_pTempos[i], &m_pTempos[i + 1], (m_nCount - i - 1) * sizeof(CTEMPO));
        // The count drops before the search so that INDEXFORTIME sees only the remaining entries.
        // m_pdStart is not shifted here, because RECALC(0) rebuilds all of it.
        m_nCount--;
        int j = INDEXFORTIME(t.m_lTime);
        if (m_pTempos[j].m_lTime == t.m_lTime) m_pTempos[j] = t;
        else Insert(j + 1, t);      // room exists: one entry was just freed
    }
    if (bRecalc) RECALC(0);
    return TRUE;
}

// Entry 0 is refused: every tick needs a tempo in effect.
BOOL CTEMPOMAP::REMOVEAT(int i)
{
    if (i <= 0 || i >= m_nCount) return FALSE;
    memmove(&m_pTempos[i], &m_pTempos[i + 1], (m_nCount - i - 1) * sizeof(CTEMPO));
    m_nCount--;
    RECALC(0);
    return TRUE;
}

// Leaves one tempo at tick 0 and keeps the allocated arrays. The SMPTE format, frame offset and
// ratios are not touched.
void CTEMPOMAP::CLEAR(const CTEMPO& t0)
{
    m_nCount = 0;
    CTEMPO t = t0;
    t.m_lTime = 0;
    t.m_wTempo = (WORD)ClampTempo(t.m_wTempo);
    if (m_nAlloc == 0) {
        m_pTempos = (CTEMPO*)malloc(8 * sizeof(CTEMPO));
        m_pdStart = (double*)malloc(8 * sizeof(double));
        if (!m_pTempos || !m_pdStart) abort();     // a map without entry 0 cannot exist
        m_nAlloc = 8;
    }
    m_pTempos[0] = t;
    m_pdStart[0] = 0;
    m_nCount = 1;
    // A single entry needs no RECALC, so the audio sync that RECALC would have done is repeated
    // here.
    if (m_pSeq && m_pSeq->m_pTempoMap == this && !TvAudioSyncHeld()) TvSyncAudioStarts(m_pSeq);
}

// Rebuilds the start of each change in seconds from the one before it, so entries below iFrom must
// already be right. Needed after any edit of times or tempos.
void CTEMPOMAP::RECALC(int iFrom)
{
    double ppq = Timebase();
    if (iFrom < 1) { iFrom = 1; m_pdStart[0] = 0; }
    for (int i = iFrom; i < m_nCount; i++) {
        const CTEMPO& p = m_pTempos[i - 1];
        // The tempo is in hundredths of a beat per minute, hence 6000 instead of 60. At 12000 and
        // 120 ticks per beat, 480 ticks last 480 * 6000 / (12000 * 120) = 2 seconds.
        m_pdStart[i] = m_pdStart[i - 1] + (m_pTempos[i].m_lTime - p.m_lTime) * 6000.0 / (p.m_wTempo * ppq);
    }
    // the song's audio events stay at their ticks
    if (m_pSeq && m_pSeq->m_pTempoMap == this && !TvAudioSyncHeld()) TvSyncAudioStarts(m_pSeq);
}

// Moves the changes in lFrom..lThru to pDest, or just deletes them when pDest is NULL. Entry 0 is
// never cut. Everything that can fail happens before either map is altered.
BOOL CTEMPOMAP::CUTTO(CTEMPOMAP* pDest, LONG lFrom, LONG lThru, BOOL bCloseGap, int* pnCut)
{
    if (pDest == this) return FALSE;
    if (pDest) {
        // all or nothing: the destination gets every change, or neither map changes
        int nWant = 0;
        for (int i = 1; i < m_nCount; i++)
            if (m_pTempos[i].m_lTime >= lFrom && m_pTempos[i].m_lTime <= lThru) {
                // Checked up front because ADD refuses such a time, and that would break the
                // all-or-nothing rule. The wide type keeps a negative lFrom from overflowing the
                // difference.
                if ((long long)m_pTempos[i].m_lTime - lFrom > SEQ_MAXTIME) return FALSE;
                nWant++;
            }
        if (nWant) {
            // An upper bound: a change that meets an existing time in the destination replaces it
            // and takes no new slot.
            int nMax = pDest->m_nCount + nWant;
            CTEMPO* pNew = (CTEMPO*)malloc(nMax * sizeof(CTEMPO));
            double* pdNew = (double*)malloc(nMax * sizeof(double));
            if (!pNew || !pdNew) { free(pNew); free(pdNew); return FALSE; }
            // The merge is built in a scratch map whose own arrays are swapped for the presized
            // ones. After the swap below, its destructor frees the destination's old arrays.
            CTEMPOMAP tmp;
            free(tmp.m_pTempos); free(tmp.m_pdStart);
            tmp.m_pTempos = pNew; tmp.m_pdStart = pdNew; tmp.m_nAlloc = nMax; tmp.m_nCount = pDest->m_nCount;
            // Gives the scratch map the destination's timebase. It is not the song's m_pTempoMap,
            // so its RECALC calls do not move any audio.
            tmp.m_pSeq = pDest->m_pSeq;
            memcpy(pNew, pDest->m_pTempos, pDest->m_nCount * sizeof(CTEMPO));
            for (int i = 1; i < m_nCount; i++)
                if (m_pTempos[i].m_lTime >= lFrom && m_pTempos[i].m_lTime <= lThru) {
                    CTEMPO t = m_pTempos[i];
                    // Times become relative to lFrom, so a change exactly at lFrom lands on tick 0
                    // and replaces the destination's starting tempo.
                    t.m_lTime -= lFrom;
                    tmp.ADD(t);         // room for every one was made above
                }
            std::swap(pDest->m_pTempos, tmp.m_pTempos);
            std::swap(pDest->m_pdStart, tmp.m_pdStart);
            std::swap(pDest->m_nCount, tmp.m_nCount);
            std::swap(pDest->m_nAlloc, tmp.m_nAlloc);
            // Only the tempos were copied into the scratch map, so all start times are built here.
            // This is also where audio is synced if the destination is the song's map.
            pDest->RECALC(0);
        }
    }
    int nCut = 0;
    // Runs backwards so that a removal does not make the loop skip an entry.
    for (int i = m_nCount - 1; i >= 1; i--) {
        if (m_pTempos[i].m_lTime >= lFrom && m_pTempos[i].m_lTime <= lThru) {
            memmove(&m_pTempos[i], &m_pTempos[i + 1], (m_nCount - i - 1) * sizeof(CTEMPO));
            m_nCount--;
            nCut++;
        } else if (bCloseGap && m_pTempos[i].m_lTime > lThru) {
            // The gap includes both ends. Cutting 480..959 moves a change at 960 back by 480, to
            // tick 480.
            m_pTempos[i].m_lTime -= lThru - lFrom + 1;
        }
    }
    RECALC(0);
    if (pnCut) *pnCut = nCut;
    return TRUE;
}

BOOL CTEMPOMAP::COPYTO(CTEMPOMAP* pTarget, LONG lFrom, LONG lThru, int* pnCopied) const
{
    // Unlike CUTTO, times stay as they are, and entry 0 is copied too when tick 0 is in range,
    // replacing the target's starting tempo.
    return CopyEntries(this, m_pTempos, m_nCount, pTarget, [](const auto& e) { return e.m_lTime; }, lFrom, lThru, pnCopied);
}

// Exchanges the contents, but each map keeps its own m_pSeq. The two timebases may therefore
// differ, so both maps rebuild their start times.
void CTEMPOMAP::SWAPWITH(CTEMPOMAP* o)
{
    if (!o || o == this) return;
    std::swap(m_pTempos, o->m_pTempos);
    std::swap(m_pdStart, o->m_pdStart);
    std::swap(m_nCount, o->m_nCount);
    std::swap(m_nAlloc, o->m_nAlloc);
    std::swap(m_nSmpteFormat, o->m_nSmpteFormat);
    std::swap(m_lFrameOffset, o->m_lFrameOffset);
    std::swap(m_abRatio, o->m_abRatio);
    std::swap(m_nRatioInEffect, o->m_nRatioInEffect);
    RECALC(0);
    o->RECALC(0);
}

// Adds the time since the change in effect to that change's start. With 12000 up to tick 480 and
// 6000 after it, at 120 ticks per beat, tick 600 is 2 + 1 = 3 seconds.
double CTEMPOMAP::TICK2SECONDS(LONG t) const
{
    if (t < 0) t = 0;
    int i = INDEXFORTIME(t);
    return m_pdStart[i] + (t - m_pTempos[i].m_lTime) * 6000.0 / (m_pTempos[i].m_wTempo * (double)Timebase());
}

LONG CTEMPOMAP::SECONDS2TICK(double d) const
{
    // Written as a negation so that a NaN also answers 0.
    if (!(d > 0)) return 0;
    int lo = 1, hi = m_nCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pdStart[mid] <= d) lo = mid + 1; else hi = mid;
    }
    int i = lo - 1;
    double t = m_pTempos[i].m_lTime + (d - m_pdStart[i]) * m_pTempos[i].m_wTempo * (double)Timebase() / 6000.0;
    // Rounds to the nearest tick. The cap comes first because converting a double beyond the LONG
    // range is undefined.
    return t >= 2147483647.0 ? 0x7FFFFFFF : (LONG)floor(t + 0.5);
}

LONG CTEMPOMAP::TICK2SAMPLE(LONG t, LONG lRate) const
{
    double s = TICK2SECONDS(t) * lRate;
    return s >= 2147483647.0 ? 0x7FFFFFFF : (LONG)floor(s + 0.5);
}

LONG CTEMPOMAP::SAMPLE2TICK(LONG s, LONG lRate) const
{
    if (s <= 0 || lRate <= 0) return 0;
    return SECONDS2TICK((double)s / lRate);
}

int CTEMPOMAP::GETFPS100() const
{
    static const int s_anFps[4] = { 2400, 2500, 2997, 3000 };
    // The mask keeps the index inside the table whatever value the format field holds.
    return s_anFps[m_nSmpteFormat & 3];
}

void CTEMPOMAP::SETSMPTEFORMAT(int n)
{
    if (n < SMPTE_24 || n > SMPTE_30 || n == m_nSmpteFormat) return;
    m_nSmpteFormat = n;
    // the song's locked markers keep their labels, at the new rate
    if (m_pSeq && m_pSeq->m_pTempoMap == this) m_pSeq->m_markerMap.SORT(0);
}

void CTEMPOMAP::SETTEMPORATIOVALUE(int k, int v)
{
    // Bad indexes and values are ignored without notice. The range fits the BYTE and keeps zero
    // out of the table.
    if (k >= 0 && k < 3 && v >= 1 && v <= 255) m_abRatio[k] = (BYTE)v;
}

void CTEMPOMAP::SETWHICHTEMPORATIOINEFFECT(int k)
{
    if (k >= 0 && k < 3) m_nRatioInEffect = k;
}

LONG CTEMPOMAP::TICK2FRAME(LONG t) const
{
    // The small nudge keeps a tick that falls exactly on a frame from being floored into the frame
    // before by rounding error.
    return (LONG)floor(TICK2SECONDS(t) * RealFps(GETFPS100()) + 1e-9) + m_lFrameOffset;
}

// nRounding 0 goes down, 1 to the nearest tick, anything else up. At 25 fps, tempo 12000 and 120
// ticks per beat, frame 2 falls at 19.2 ticks: 19, 19 and 20. Frames at or before the offset give
// 0.
LONG CTEMPOMAP::FRAME2TICK(LONG f, int nRounding) const
{
    double d = (double)(f - m_lFrameOffset) / RealFps(GETFPS100());
    if (d <= 0) return 0;
    if (nRounding == 1) return SECONDS2TICK(d);
    // exact ticks, then down or up
    int lo = 1, hi = m_nCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pdStart[mid] <= d) lo = mid + 1; else hi = mid;
    }
    int i = lo - 1;
    double t = m_pTempos[i].m_lTime + (d - m_pdStart[i]) * m_pTempos[i].m_wTempo * (double)Timebase() / 6000.0;
    if (t >= 2147483647.0) return 0x7FFFFFFF;
    // The nudges absorb floating-point noise, so that a result a hair off a whole tick is not
    // moved a full tick down or up.
    return (LONG)(nRounding == 0 ? floor(t + 1e-9) : ceil(t - 1e-9));
}

// Expects a frame count that already includes the offset, as TICK2FRAME returns it.
void CTEMPOMAP::FRAME2HMSF(LONG f, HMSF* p) const
{
    if (p) FrameToHmsf(m_nSmpteFormat, f, p);
}

LONG CTEMPOMAP::HMSF2FRAME(const HMSF& x) const
{
    return HmsfToFrame(m_nSmpteFormat, x);
}

// Takes one to four numbers separated by colons or dots, with spaces allowed around the whole.
// Minutes, seconds and frames are not checked against their usual limits, and the output is
// written only on success.
BOOL CTEMPOMAP::HMSFSTR2HMSF(LPCSTR psz, HMSF* p) const
{
    if (!psz || !p) return FALSE;
    int an[4] = {0, 0, 0, 0}, n = 0;
    const char* s = psz;
    while (*s == ' ') s++;
    while (n < 4) {
        if (*s < '0' || *s > '9') return FALSE;
        long v = 0;
        while (*s >= '0' && *s <= '9') { v = v * 10 + (*s - '0'); if (v > 99999) return FALSE; s++; }
        an[n++] = (int)v;
        if (*s != ':' && *s != '.') break;
        s++;
    }
    while (*s == ' ') s++;
    if (*s) return FALSE;
    // fewer fields are the lower units: "ss:ff", "mm:ss:ff"
    HMSF r = {0, 0, 0, 0};
    int* apOut[4] = { &r.h, &r.m, &r.s, &r.f };
    // Aligns the fields to the right: "01:30:12" has n = 3 and fills m = 1, s = 30, f = 12,
    // leaving the hours 0.
    for (int i = 0; i < n; i++) *apOut[4 - n + i] = an[i];
    *p = r;
    return TRUE;
}

// Writes eleven characters and the terminator, so psz needs room for 12 bytes. Each field is taken
// modulo 100 to keep that width, so hours wrap at 100.
void CTEMPOMAP::TICK2HMSFSTR(LONG t, LPSTR psz) const
{
    HMSF x;
    FRAME2HMSF(TICK2FRAME(t), &x);
    char sz[48];
    snprintf(sz, sizeof sz, "%02d:%02d:%02d:%02d", x.h % 100, x.m % 100, x.s % 100, x.f % 100);
    sz[11] = 0;
    strcpy(psz, sz);
}

BOOL CTEMPOMAP::HMSFSTR2MBT(LPCSTR psz, int* pnMeasure, int* pnBeat, int* pnTick) const
{
    HMSF x;
    if (!HMSFSTR2HMSF(psz, &x)) return FALSE;
    LONG t = FRAME2TICK(HMSF2FRAME(x), 1);
    if (m_pSeq) {
        m_pSeq->m_meterMap.TICK2MBT(t, pnMeasure, pnBeat, pnTick);
    } else {
        // Without a song a default 4/4 map serves. Its Timebase falls back to 120 just as this
        // map's does, so the tick means the same in both.
        CMETERMAP mm;
        mm.TICK2MBT(t, pnMeasure, pnBeat, pnTick);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// CMETERMAP

CMETERMAP::CMETERMAP() : m_pSeq(NULL), m_pMeters(NULL), m_nCount(0), m_nAlloc(0)
{
    CLEAR(CMETERKEY{1, 4, 2, 0, 0});
}

CMETERMAP::~CMETERMAP()
{
    free(m_pMeters);
}

int CMETERMAP::Timebase() const
{
    return m_pSeq && m_pSeq->m_nTimebase ? m_pSeq->m_nTimebase : 120;
}

LONG CMETERMAP::BeatTicks(int i) const
{
    // The beat value is a power of two dividing the whole note. With a timebase of 120, value 2
    // gives 480 >> 2 = 120 ticks and value 3 gives 60. The minimum of 1 protects the divisions in
    // TICK2MBT.
    LONG l = ((LONG)Timebase() * 4) >> m_pMeters[i].m_bBeatValue;
    return l < 1 ? 1 : l;
}

// Runs on each meter before it is stored. At least one beat keeps the measure length above zero,
// and the limit of 6 stops at 64th notes. m_lTime passes through unchanged, as it is derived later
// from the measure.
static CMETERKEY BoundMeter(const CMETERKEY& in)
{
    CMETERKEY mk = in;
    if (mk.m_nMeasure < 1) mk.m_nMeasure = 1;
    if (mk.m_bBeats < 1) mk.m_bBeats = 1;
    if (mk.m_bBeatValue > 6) mk.m_bBeatValue = 6;
    if (mk.m_cKey < -7) mk.m_cKey = -7;
    if (mk.m_cKey > 7) mk.m_cKey = 7;
    return mk;
}

CMETERKEY CMETERMAP::GETAT(int i) const
{
    if (i < 0 || i >= m_nCount) i = 0;
    return m_pMeters[i];
}

int CMETERMAP::INDEXFORTIME(LONG t) const
{
    int lo = 1, hi = m_nCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pMeters[mid].m_lTime <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
}

// Meters are keyed by measure, and the caller's m_lTime is overwritten by RecalcFrom. An existing
// measure is replaced. Measures below 1 become 1, so they replace entry 0 and nothing can be
// placed before it.
BOOL CMETERMAP::ADD(const CMETERKEY& in)
{
    CMETERKEY mk = BoundMeter(in);
    int lo = 0, hi = m_nCount;      // the first entry at or after the measure
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pMeters[mid].m_nMeasure < mk.m_nMeasure) lo = mid + 1; else hi = mid;
    }
    int i = lo;
    if (i < m_nCount && m_pMeters[i].m_nMeasure == mk.m_nMeasure) {
        m_pMeters[i] = mk;
    } else {
        if (m_nCount == m_nAlloc) {
            int n = m_nAlloc ? m_nAlloc * 2 : 8;
            CMETERKEY* p = (CMETERKEY*)realloc(m_pMeters, n * sizeof(CMETERKEY));
            if (!p) return FALSE;
            m_pMeters = p;
            m_nAlloc = n;
        }
        memmove(&m_pMeters[i + 1], &m_pMeters[i], (m_nCount - i) * sizeof(CMETERKEY));
        m_pMeters[i] = mk;
        m_nCount++;
    }
    RecalcFrom(i);
    return TRUE;
}

BOOL CMETERMAP::SETAT(int i, const CMETERKEY& in, BOOL bRecalc)
{
    if (i < 0 || i >= m_nCount) return FALSE;
    CMETERKEY mk = BoundMeter(in);
    if (i == 0) mk.m_nMeasure = 1;
    // The entry may stay in place only while its measure lies strictly between its neighbours.
    // Otherwise it is taken out and added again, where it replaces any entry with the same
    // measure.
    BOOL bOrdered = (i == 0 || m_pMeters[i - 1].m_nMeasure < mk.m_nMeasure)
                 && (i == m_nCount - 1 || mk.m_nMeasure < m_pMeters[i + 1].m_nMeasure);
    if (!bOrdered) {
        memmove(&m_pMeters[i], &m_pMeters[i + 1], (m_nCount - i - 1) * sizeof(CMETERKEY));
        m_nCount--;
        return ADD(mk);
    }
    m_pMeters[i] = mk;
    // Without this the entry keeps the m_lTime the caller passed, and later entries keep their old
    // ticks, until RECALC runs.
    if (bRecalc) RECALC();
    return TRUE;
}

// Later meters keep their measure numbers; their ticks move to follow the meter now before them.
BOOL CMETERMAP::REMOVEAT(int i)
{
    if (i <= 0 || i >= m_nCount) return FALSE;
    memmove(&m_pMeters[i], &m_pMeters[i + 1], (m_nCount - i - 1) * sizeof(CMETERKEY));
    m_nCount--;
    RECALC();
    return TRUE;
}

void CMETERMAP::CLEAR(const CMETERKEY& mk0)
{
    if (m_nAlloc == 0) {
        m_pMeters = (CMETERKEY*)malloc(8 * sizeof(CMETERKEY));
        if (!m_pMeters) abort();        // a map without entry 0 cannot exist
        m_nAlloc = 8;
    }
    m_pMeters[0] = BoundMeter(mk0);
    m_pMeters[0].m_nMeasure = 1;
    m_pMeters[0].m_lTime = 0;
    m_nCount = 1;
}

void CMETERMAP::RECALC()
{
    RecalcFrom(0);
}

void CMETERMAP::RecalcFrom(int iFrom)
{
    m_pMeters[0].m_lTime = 0;
    for (int i = iFrom < 1 ? 1 : iFrom; i < m_nCount; i++) {
        // Measures between two changes times the length of one measure. With 120 ticks per beat, a
        // 4/4 start and a change at measure 5 give 4 * 4 * 120 = 1920. Computed wide and capped,
        // since distant measures can exceed a LONG.
        long long t = m_pMeters[i - 1].m_lTime
            + (long long)(m_pMeters[i].m_nMeasure - m_pMeters[i - 1].m_nMeasure) * m_pMeters[i - 1].m_bBeats * BeatTicks(i - 1);
        m_pMeters[i].m_lTime = t > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)t;
    }
}

// The range is in measures, not ticks. The target derives the ticks from its own earlier meters
// and timebase, so they may differ from those here.
BOOL CMETERMAP::COPYTO(CMETERMAP* pTarget, int nFrom, int nThru, int* pnCopied) const
{
    return CopyEntries(this, m_pMeters, m_nCount, pTarget, [](const auto& e) { return e.m_nMeasure; }, nFrom, nThru, pnCopied);
}

void CMETERMAP::SWAPWITH(CMETERMAP* o)
{
    if (!o || o == this) return;
    std::swap(m_pMeters, o->m_pMeters);
    std::swap(m_nCount, o->m_nCount);
    std::swap(m_nAlloc, o->m_nAlloc);
    // Each map keeps its own song, so ticks are derived again for the timebase the meters now live
    // under.
    RECALC();
    o->RECALC();
}

// Measures and beats count from 1, ticks from 0. In 4/4 at 120 ticks per beat, tick 1000 is two
// measures of 480 plus 40, so 3:1:40. Any output pointer may be NULL, and a negative time counts
// as 0.
void CMETERMAP::TICK2MBT(LONG t, int* pnMeasure, int* pnBeat, int* pnTick) const
{
    if (t < 0) t = 0;
    int i = INDEXFORTIME(t);
    LONG bt = BeatTicks(i), mt = bt * m_pMeters[i].m_bBeats;
    LONG d = t - m_pMeters[i].m_lTime;
    if (pnMeasure) *pnMeasure = m_pMeters[i].m_nMeasure + (int)(d / mt);
    if (pnBeat) *pnBeat = (int)((d % mt) / bt) + 1;
    if (pnTick) *pnTick = (int)((d % mt) % bt);
}

// The inverse of TICK2MBT. Beat and tick are not bounded, so beat 5 of a 4/4 measure is the start
// of the next measure, and a negative tick counts back. The result can be negative.
LONG CMETERMAP::MBT2TICK(int nMeasure, int nBeat, int nTick) const
{
    int lo = 1, hi = m_nCount;      // the last entry at or before the measure
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pMeters[mid].m_nMeasure <= nMeasure) lo = mid + 1; else hi = mid;
    }
    int i = lo - 1;
    LONG bt = BeatTicks(i), mt = bt * m_pMeters[i].m_bBeats;
    long long t = m_pMeters[i].m_lTime + (long long)(nMeasure - m_pMeters[i].m_nMeasure) * mt
                + (long long)(nBeat - 1) * bt + nTick;
    if (t > 0x7FFFFFFF) t = 0x7FFFFFFF;
    if (t < -0x7FFFFFFF) t = -0x7FFFFFFF;
    return (LONG)t;
}

int CMETERMAP::TICK2MEAS(LONG t) const
{
    int m;
    TICK2MBT(t, &m, NULL, NULL);
    return m;
}

// A tick already on a bar line moves on to the following one.
LONG CMETERMAP::TICKNEXTMEAS(LONG t) const
{
    return MBT2TICK(TICK2MEAS(t) + 1, 1, 0);
}

LONG CMETERMAP::TICKPREVMEAS(LONG t) const
{
    if (t <= 0) return 0;
    int m = TICK2MEAS(t);
    LONG s = MBT2TICK(m, 1, 0);
    // Inside a measure this answers its own start; exactly on a bar line it falls through to the
    // measure before.
    if (s < t) return s;
    return m > 1 ? MBT2TICK(m - 1, 1, 0) : 0;
}

LONG CMETERMAP::TICKNEXTBEAT(LONG t) const
{
    if (t < 0) return 0;
    int m, b, k;
    TICK2MBT(t, &m, &b, &k);
    int i = INDEXFORTIME(t);
    LONG bt = BeatTicks(i);
    LONG lNext = t - k + bt;
    // a beat of the next meter starts its measure
    if (i + 1 < m_nCount && lNext > m_pMeters[i + 1].m_lTime) lNext = m_pMeters[i + 1].m_lTime;
    return lNext;
}

LONG CMETERMAP::TICKPREVBEAT(LONG t) const
{
    if (t <= 0) return 0;
    int m, b, k;
    // Looks from one tick earlier so that a tick on a beat goes to the beat before. With 120-tick
    // beats, 240 looks at 239, whose remainder is 119, and gives 120.
    TICK2MBT(t - 1, &m, &b, &k);
    return t - 1 - k;
}

// psz must have room for 24 bytes. Padding widens the measure to five places so that lists line
// up.
void CMETERMAP::TICK2MBTSTR(LONG t, LPSTR psz, BOOL bPad) const
{
    int m, b, k;
    TICK2MBT(t, &m, &b, &k);
    if (bPad) snprintf(psz, 24, "%5d:%02d:%03d", m, b, k);
    else snprintf(psz, 24, "%d:%02d:%03d", m, b, k);
}

BOOL CMETERMAP::MBTSTR2MBT(LPCSTR psz, int* pnMeasure, int* pnBeat, int* pnTick) const
{
    if (!psz) return FALSE;
    // Missing fields are the lower units here, unlike in HMSFSTR2HMSF: "5" means measure 5, beat
    // 1, tick 0.
    int an[3] = {1, 1, 0}, n = 0;
    const char* s = psz;
    while (*s == ' ') s++;
    while (n < 3) {
        BOOL bNeg = FALSE;
        // Only the tick may be negative. "5:1:-10" names the point ten ticks before measure 5,
        // which MBT2TICK accepts.
        if (n == 2 && *s == '-') { bNeg = TRUE; s++; }
        if (*s < '0' || *s > '9') return FALSE;
        long v = 0;
        while (*s >= '0' && *s <= '9') { v = v * 10 + (*s - '0'); if (v > 9999999) return FALSE; s++; }
        an[n++] = (int)(bNeg ? -v : v);
        if (*s != ':' && *s != '.') break;
        s++;
    }
    while (*s == ' ') s++;
    if (*s) return FALSE;
    if (pnMeasure) *pnMeasure = an[0];
    if (pnBeat) *pnBeat = an[1];
    if (pnTick) *pnTick = an[2];
    return TRUE;
}

// ---------------------------------------------------------------------------
// CMARKERMAP

CMARKERMAP::CMARKERMAP() : m_pSeq(NULL), m_pMarkers(NULL), m_nCount(0), m_nAlloc(0)
{
}

CMARKERMAP::~CMARKERMAP()
{
    // The markers were constructed in malloc memory, so their destructors must run before the
    // block is freed.
    REMOVEALL();
    free(m_pMarkers);
}

// the SMPTE label of a tick on the song's tempo map
static LONG LockLabel(const CSEQ* pSeq, LONG t)
{
    // The song needs its tempo map here. The label includes the frame offset, which LockedTick
    // takes off again.
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    return TvMarkerLabelFromFrame(pMap->m_nSmpteFormat, pMap->TICK2FRAME(t));
}

static BOOL CopyMarker(CMARKER* pTo, const CMARKER& from)
{
    pTo->m_lTime = from.m_lTime < 0 ? 0 : from.m_lTime;
    pTo->m_wLocked = from.m_wLocked ? 1 : 0;
    pTo->m_lFrame = from.m_lFrame;
    // On failure the time, lock and label are already written, so the target is then a mix of both
    // markers.
    return pTo->m_strName.SETTEXT(from.m_strName.GETPTR(), SEQ_MAXMARKERNAME);
}

BOOL CMARKERMAP::GETAT(int i, CMARKER* pOut) const
{
    // Fails where the tempo and meter maps fall back to entry 0, because a marker map may be
    // empty.
    if (i < 0 || i >= m_nCount || !pOut) return FALSE;
    return CopyMarker(pOut, m_pMarkers[i]);
}

// Answers -1 when no marker lies at or before t, which lets ADD use the result plus one as the
// insert position.
int CMARKERMAP::INDEXFORTIME(LONG t) const
{
    int lo = 0, hi = m_nCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pMarkers[mid].m_lTime <= t) lo = mid + 1; else hi = mid;
    }
    return lo - 1;
}

BOOL CMARKERMAP::ADD(const CMARKER& m)
{
    if (m.m_lTime > SEQ_MAXTIME) return FALSE;     // a song file could not hold it
    if (m_nCount == m_nAlloc) {
        int n = m_nAlloc ? m_nAlloc * 2 : 8;
        // Doubling from 8 reaches this limit exactly, so a map holds at most 1048576 markers.
        if (n > 0x100000) return FALSE;
        CMARKER* p = (CMARKER*)malloc(n * sizeof(CMARKER));
        if (!p) return FALSE;
        for (int i = 0; i < m_nCount; i++) {
            // Markers contain a string object, so each one is constructed, moved and destroyed
            // instead of having its bytes moved by realloc.
            new (&p[i]) CMARKER;
            p[i].m_lTime = m_pMarkers[i].m_lTime;
            p[i].m_wLocked = m_pMarkers[i].m_wLocked;
            p[i].m_lFrame = m_pMarkers[i].m_lFrame;
            p[i].m_strName = std::move(m_pMarkers[i].m_strName);
            m_pMarkers[i].~CMARKER();
        }
        free(m_pMarkers);
        m_pMarkers = p;
        m_nAlloc = n;
    }
    // The copy is completed before anything shifts, so a failure leaves the existing markers in
    // place.
    CMARKER x;
    if (!CopyMarker(&x, m)) return FALSE;
    // In a song the label is always taken from the tick, and the caller's m_lFrame is ignored.
    // Without a song that value is kept.
    if (x.m_wLocked && m_pSeq) x.m_lFrame = LockLabel(m_pSeq, x.m_lTime);
    // Goes after any markers at the same time, so equal times stay in the order they were added.
    int i = INDEXFORTIME(x.m_lTime) + 1;
    // Only the slot past the end is raw memory and needs constructing; the others are shifted by
    // assignment.
    new (&m_pMarkers[m_nCount]) CMARKER;
    for (int k = m_nCount; k > i; k--) {
        m_pMarkers[k].m_lTime = m_pMarkers[k - 1].m_lTime;
        m_pMarkers[k].m_wLocked = m_pMarkers[k - 1].m_wLocked;
        m_pMarkers[k].m_lFrame = m_pMarkers[k - 1].m_lFrame;
        m_pMarkers[k].m_strName = std::move(m_pMarkers[k - 1].m_strName);
    }
    m_pMarkers[i].m_lTime = x.m_lTime;
    m_pMarkers[i].m_wLocked = x.m_wLocked;
    m_pMarkers[i].m_lFrame = x.m_lFrame;
    m_pMarkers[i].m_strName = std::move(x.m_strName);
    m_nCount++;
    return TRUE;
}

BOOL CMARKERMAP::SETAT(int i, const CMARKER& m, BOOL bSort)
{
    if (i < 0 || i >= m_nCount || m.m_lTime > SEQ_MAXTIME) return FALSE;
    if (!CopyMarker(&m_pMarkers[i], m)) return FALSE;
    if (m_pMarkers[i].m_wLocked && m_pSeq) m_pMarkers[i].m_lFrame = LockLabel(m_pSeq, m_pMarkers[i].m_lTime);
    // Mode 1 keeps the time just set, where 0 would first recompute locked markers from their
    // labels. If bSort is FALSE the caller must sort before INDEXFORTIME or ADD is used.
    if (bSort) SORT(1);
    return TRUE;
}

BOOL CMARKERMAP::REMOVEAT(int i)
{
    if (i < 0 || i >= m_nCount) return FALSE;
    for (int k = i; k < m_nCount - 1; k++) {
        m_pMarkers[k].m_lTime = m_pMarkers[k + 1].m_lTime;
        m_pMarkers[k].m_wLocked = m_pMarkers[k + 1].m_wLocked;
        m_pMarkers[k].m_lFrame = m_pMarkers[k + 1].m_lFrame;
        m_pMarkers[k].m_strName = std::move(m_pMarkers[k + 1].m_strName);
    }
    // After the shift the last slot holds only a moved-from marker, which is destroyed as the
    // count drops.
    m_pMarkers[--m_nCount].~CMARKER();
    return TRUE;
}

void CMARKERMAP::REMOVEALL()
{
    for (int i = 0; i < m_nCount; i++) m_pMarkers[i].~CMARKER();
    m_nCount = 0;
}

// nHow 0: locked markers first take the time of their SMPTE label on the current
// tempo map, format and offset (a tempo edit moves them); any other value only sorts.
void CMARKERMAP::SORT(int nHow)
{
    // Labels hold whole frames, so this can move a marker back within its frame. At 30 fps, tempo
    // 12000 and 120 ticks per beat a frame is 8 ticks, and a locked marker at tick 13 goes to 8.
    if (nHow == 0 && m_pSeq) {
        const CTEMPOMAP* pMap = m_pSeq->m_pTempoMap;
        for (int i = 0; i < m_nCount; i++)
            if (m_pMarkers[i].m_wLocked)
                m_pMarkers[i].m_lTime = LockedTick(pMap, m_pMarkers[i].m_lFrame, pMap->GETFPS100(), pMap->m_lFrameOffset);
    }
    // insertion sort: stable, and marker maps are small
    for (int i = 1; i < m_nCount; i++)
        for (int k = i; k > 0 && m_pMarkers[k].m_lTime < m_pMarkers[k - 1].m_lTime; k--) {
            std::swap(m_pMarkers[k].m_lTime, m_pMarkers[k - 1].m_lTime);
            std::swap(m_pMarkers[k].m_wLocked, m_pMarkers[k - 1].m_wLocked);
            std::swap(m_pMarkers[k].m_lFrame, m_pMarkers[k - 1].m_lFrame);
            std::swap(m_pMarkers[k].m_strName, m_pMarkers[k - 1].m_strName);
        }
}

BOOL CMARKERMAP::COPYTO(CMARKERMAP* pTarget, LONG lFrom, LONG lThru, int* pnCopied) const
{
    // ADD gives locked markers a fresh label from the target's song, if it has one.
    return CopyEntries(this, m_pMarkers, m_nCount, pTarget, [](const auto& e) { return e.m_lTime; }, lFrom, lThru, pnCopied);
}

// Times and labels change hands as they are. Locked markers are not placed on the other song's
// tempo map until SORT(0) runs there.
void CMARKERMAP::SWAPWITH(CMARKERMAP* o)
{
    if (!o || o == this) return;
    std::swap(m_pMarkers, o->m_pMarkers);
    std::swap(m_nCount, o->m_nCount);
    std::swap(m_nAlloc, o->m_nAlloc);
}

BOOL CMARKERMAP::RECALCLOCKEDMARKERTIMES(int nOldFps100, int nNewFps100, LONG lOldOffset, LONG lNewOffset)
{
    (void)nOldFps100; (void)lOldOffset;
    // The old rate and offset are not needed, because each locked marker stores its label. Rate
    // and offset come from the arguments and only the tempos from the map. Raising the offset by
    // 30 frames at 30 fps moves the markers one second earlier.
    if (!m_pSeq || nNewFps100 <= 0) return FALSE;
    BOOL bMoved = FALSE;
    const CTEMPOMAP* pMap = m_pSeq->m_pTempoMap;
    for (int i = 0; i < m_nCount; i++) {
        CMARKER& m = m_pMarkers[i];
        if (!m.m_wLocked) continue;
        // the marker keeps its SMPTE label under the new rate and offset
        LONG t = LockedTick(pMap, m.m_lFrame, nNewFps100, lNewOffset);
        if (t != m.m_lTime) { m.m_lTime = t; bMoved = TRUE; }
    }
    // Tells whether any time changed. The markers are not sorted here, so after TRUE their order
    // may need SORT with a nonzero mode.
    return bMoved;
}
