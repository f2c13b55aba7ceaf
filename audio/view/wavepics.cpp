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

static WaveData Pending()
{
    WaveData d;
    d.nKind = WaveData::PENDING;
    return d;
}

WaveData GetCachedWavePicture(WavePictureCache* pCache, const AudioScale& s, IWavePictureSource* pSource,
                              const CAUDEVENT* pAudio, int nMode, LONG a, LONG b, int c)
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
    auto OneOff = [&]() {
        WaveData r;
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
    DWORD dwId = pSource->GetId();
    WavePictureEntry16* pFound = nullptr;
    WavePictureEntry16* pFree = nullptr;
    for (int i = 1; i <= WavePictureCache::COUNT && !pFound; i++) {
        WavePictureEntry16& e = pCache->entries[i];
        if (e.dwId == dwId && e.nColumns == W + 1)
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
        if (!pSource->GetWavePicture(0, lDuration, pTake->pairs.data(), (int)W + 1, &bPending))
            return d;
        if (bPending)
            return Pending();           // the entry stays free for the next try
        pTake->dwId = dwId;
        pTake->lRefCount = pSource->GetRefCount();
        pTake->nColumns = (int)W + 1;
        pFound = pTake;
    }
    LONG lColumn = MulDiv64(a, s.nNumer, (LONG)std::min<DWORD>(s.lDenom, 0x7FFFFFFF));
    if (lColumn < 0 || lColumn + c > pFound->nColumns)
        return OneOff();                // rounding would read past the picture
    d.nKind = WaveData::PAIRS;
    d.p = pFound->pairs.data() + 2 * lColumn;
    d.n = c;
    return d;
}
