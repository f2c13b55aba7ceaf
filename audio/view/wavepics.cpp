// The Audio view's wave pictures: whole events at the current zoom kept in 16
// entries, wider events fetched for the visible part, raw samples when there
// is a pixel or more per sample. The pictures come from the same source as
// the Track view's.
#include "audio/view/audioview.h"
#include <algorithm>
#include "orvaud.h"
#include "songviews/track/wavecache.h"

void InitWavePictureCache(WavePictureCache* pCache, int cxScreen)
{
    pCache->cxScreen = std::max(1, cxScreen);
    for (auto& e : pCache->entries) {
        e.dwId = 0;
        e.lRefCount = 0;
        e.nColumns = 0;
        e.lPhase = 0;
        e.pairs.assign((size_t)(pCache->cxScreen + 1) * 2, 0);
    }
    pCache->nNumer = 0;
    pCache->lDenom = 0;
}

void FlushWavePictureCache(WavePictureCache* pCache)
{
    for (auto& e : pCache->entries)
        e.dwId = 0;
}

// Columns of d samples bounded at the multiples of d counted from sample 0 of
// the song, the way the pane's pixel columns are: a part column at each end
// of [lFrom, lTo) (offsets in an event starting at lStart) and the whole
// ones in one engine call between. The number of columns, 0 when the engine
// refused, -1 while its pictures are being built.
static int FetchAlignedColumns(IWavePictureSource* pSource, LONG lStart, LONG lFrom, LONG lTo, LONG d,
                               short* pPairs, int nMax)
{
    if (lTo <= lFrom || d < 1)
        return 0;
    long long p = ((long long)lStart % d + d) % d;          // the event's phase in its first column
    long long first = (lFrom + p) / d, last = (lTo - 1 + p) / d;
    long long n = last - first + 1;
    if (n > nMax)
        return 0;
    BOOL bPending = FALSE;
    auto Get = [&](long long a, long long b, short* pOut, int nCols) {
        BOOL bOk = pSource->GetWavePicture((LONG)a, (LONG)b, pOut, nCols, &bPending);
        return bOk && !bPending;
    };
    // boundaries: lFrom, then (first + k) * d - p, then lTo
    long long b1 = std::min<long long>(lTo, (first + 1) * d - p);
    if (!Get(lFrom, b1, pPairs, 1))
        return bPending ? -1 : 0;
    if (n == 1)
        return 1;
    long long bLast = last * d - p;                         // start of the last column
    if (n > 2 && !Get(b1, bLast, pPairs + 2, (int)(n - 2)))
        return bPending ? -1 : 0;
    if (!Get(bLast, lTo, pPairs + 2 * (n - 1), 1))
        return bPending ? -1 : 0;
    return (int)n;
}

static WaveData Pending()
{
    WaveData d;
    d.nKind = WaveData::PENDING;
    return d;
}

WaveData GetCachedWavePicture(WavePictureCache* pCache, const AudioScale& s, IWavePictureSource* pSource,
                              const CAUDEVENT* pAudio, LONG lStart, int nMode, LONG a, LONG b, int c)
{
    WaveData d;
    if (!pSource || c <= 0 || c > pCache->cxScreen || a < 0 || b < a)
        return d;
    LONG lDuration = pSource->GetDuration();
    if (b > lDuration)
        return d;
    WavePictureEntry16& scratch = pCache->entries[0];
    BOOL bPending = FALSE;
    if (nMode == WAVE_SAMPLES) {
        // the scratch entry holds 2 (cxScreen + 1) values: samples mode never asks for more
        if (!pAudio || b - a > (LONG)scratch.pairs.size())
            return d;
        if (b > a && !pAudio->GETWAVEDATA(a, b, scratch.pairs.data()))
            return d;
        d.nKind = WaveData::SAMPLES;
        d.p = scratch.pairs.data();
        d.n = (int)(b - a);
        return d;
    }
    if (pCache->nNumer != s.nNumer || pCache->lDenom != s.lDenom) {
        FlushWavePictureCache(pCache);
        pCache->nNumer = s.nNumer;
        pCache->lDenom = s.lDenom;
    }
    LONG W = MulDiv64(lDuration, s.nNumer, (LONG)std::min<DWORD>(s.lDenom, 0x7FFFFFFF));
    // whole samples per column: columns as the pane's
    LONG lPer = s.nNumer == 1 && s.lDenom <= 0x7FFFFFFF ? (LONG)s.lDenom : 0;
    auto OneOff = [&]() {
        WaveData r;
        if (lPer) {
            int n = FetchAlignedColumns(pSource, lStart, a, b, lPer, scratch.pairs.data(), pCache->cxScreen + 1);
            if (n < 0)
                return Pending();
            if (n == 0)
                return r;
            r.nKind = WaveData::PAIRS;
            r.p = scratch.pairs.data();
            r.n = std::min(n, c);
            return r;
        }
        if (!pSource->GetWavePicture(a, b, scratch.pairs.data(), c, &bPending))
            return r;
        if (bPending)
            return Pending();
        r.nKind = WaveData::PAIRS;
        r.p = scratch.pairs.data();
        r.n = c;
        return r;
    };
    if (W + 1 > pCache->cxScreen)
        return OneOff();
    auto Phase = [&]() { return lPer ? (LONG)(((long long)lStart % lPer + lPer) % lPer) : 0; };
    DWORD dwId = pSource->GetId();
    WavePictureEntry16* pFound = nullptr;
    WavePictureEntry16* pFree = nullptr;
    for (int i = 1; i <= WavePictureCache::COUNT && !pFound; i++) {
        WavePictureEntry16& e = pCache->entries[i];
        if (e.dwId == dwId && e.lPhase == Phase())        // a new zoom flushes them all
            pFound = &e;
        else if (!e.dwId && !pFree)
            pFree = &e;
    }
    if (!pFound) {
        WavePictureEntry16* pTake = pFree;
        if (!pTake) {
            pTake = &pCache->entries[1];
            for (int i = 2; i <= WavePictureCache::COUNT; i++)
                if (pCache->entries[i].lRefCount < pTake->lRefCount)
                    pTake = &pCache->entries[i];
        }
        pTake->dwId = 0;
        if (lPer) {
            int n = FetchAlignedColumns(pSource, lStart, 0, lDuration, lPer, pTake->pairs.data(), pCache->cxScreen + 1);
            if (n < 0)
                return Pending();       // the entry stays free for the next try
            if (n == 0)
                return WaveData();
            pTake->nColumns = n;
        } else {
            if (!pSource->GetWavePicture(0, lDuration, pTake->pairs.data(), (int)W + 1, &bPending))
                return WaveData();
            if (bPending)
                return Pending();
            pTake->nColumns = (int)W + 1;
        }
        pTake->dwId = dwId;
        pTake->lRefCount = pSource->GetRefCount();
        pTake->lPhase = Phase();
        pFound = pTake;
    }
    LONG lColumn = lPer ? (LONG)((a + (long long)Phase()) / lPer) : MulDiv64(a, s.nNumer, (LONG)std::min<DWORD>(s.lDenom, 0x7FFFFFFF));
    if (lColumn < 0 || lColumn + c > pFound->nColumns)
        return OneOff();                // rounding would read past the picture
    d.nKind = WaveData::PAIRS;
    d.p = pFound->pairs.data() + 2 * lColumn;
    d.n = c;
    return d;
}
