/*
 * Does the integer arithmetic of the Audio view: an AudioScale maps samples to pixels by the ratio
 * nNumer / lDenom from an origin, and the other functions zoom, fit and scroll it or work out
 * ruler steps, hits, snapping and progress. FitScale has to run after the zoom, extent or pane
 * width changes, because clamping, scrolling and the thumb position rely on the limits it stores.
 * Nothing is kept here between calls; the state lives in the caller's scale. Products are formed
 * in 64 bits and cut to range.
 */
#include "audio/view/audscale.h"
#include <stdint.h>

namespace {

const LONG LONG_MAXV = 0x7FFFFFFF;

// v * n / d on an unsigned 64-bit value made from the 32-bit v
uint64_t Q(DWORD v, const AudioScale& s)
{
    return s.lDenom ? (uint64_t)v * s.nNumer / s.lDenom : 0;
}

// Pixel results stay within 32767 either way; the comparison is made before the narrowing cast.
int Clamp16(uint64_t p, int nSign)
{
    return nSign * (p <= 0x7FFF ? (int)p : 0x7FFF);
}

} // namespace

// Truncates and gives 0 for a zero divisor, where the Windows MulDiv rounds and gives -1: 7 * 3 /
// 2 is 10 here.
LONG MulDiv64(LONG a, LONG b, LONG c)
{
    if (!c)
        return 0;
    int64_t r = (int64_t)a * b / c;
    return r > LONG_MAXV ? LONG_MAXV : r < -LONG_MAXV - 1 ? -LONG_MAXV - 1 : (LONG)r;
}

int SamplesToPixels(LONG u, const AudioScale& s)
{
    LONG o = s.lOrigin;
    // Both positions are scaled before subtracting, which ties pixel columns to absolute samples.
    // At 1/100 with origin 150, sample 200 gives 2 - 1 = 1, though the distance alone would give
    // 0. A negative sample cannot go through the unsigned Q, so its distance is scaled instead.
    if (u > o)
        return Clamp16(Q((DWORD)u, s) - Q((DWORD)o, s), 1);
    if (u >= 0)
        return Clamp16(Q((DWORD)o, s) - Q((DWORD)u, s), -1);
    return Clamp16(Q((DWORD)((int64_t)o - u), s), -1);
}

LONG PixelsToSamples(int x, const AudioScale& s)
{
    int64_t r = s.nNumer ? (int64_t)x * s.lDenom / s.nNumer + s.lOrigin : s.lOrigin;
    return r > LONG_MAXV ? LONG_MAXV : r < -LONG_MAXV - 1 ? -LONG_MAXV - 1 : (LONG)r;
}

static LONG Scaled(LONG a, LONG n, uint64_t d)
{
    if (!d)
        return 0;
    uint64_t r = (uint64_t)(a < 0 ? 0 : a) * (uint64_t)n / d;
    return r > (uint64_t)LONG_MAXV ? LONG_MAXV : (LONG)r;
}

BOOL ZoomScaleIn(AudioScale* p, int f)
{
    if (f < 2)
        return FALSE;
    // Below one pixel per sample the denominator shrinks, stopping at 1; after that the numerator
    // grows up to nMaxNumer. Doubling takes 1/3 to 1/1, then to 2/1.
    if (p->nNumer == 1 && p->lDenom != 1) {
        p->lDenom = p->lDenom / (DWORD)f ? p->lDenom / (DWORD)f : 1;
        return TRUE;
    }
    if (Scaled(p->nNumer, f, p->lDenom) > p->nMaxNumer)
        return FALSE;
    p->nNumer = (WORD)(p->nNumer * f);
    return TRUE;
}

BOOL ZoomScaleOut(AudioScale* p, int f)
{
    if (f < 2)
        return FALSE;
    if (p->nNumer != 1 && p->lDenom == 1) {
        p->nNumer = (WORD)(p->nNumer / f ? p->nNumer / f : 1);
        return TRUE;
    }
    // Refused, with the scale unchanged, when the denominator would overflow or the whole extent
    // would get narrower than nMinExtentPx.
    if ((uint64_t)p->lDenom * f > 0xFFFFFFFFu || Scaled(p->lExtent, p->nNumer, (uint64_t)p->lDenom * f) < p->nMinExtentPx)
        return FALSE;
    p->lDenom *= (DWORD)f;
    return TRUE;
}

BOOL SetScaleZoom(AudioScale* p, int a, LONG b)
{
    if (b <= 0 || a <= 0 || a / b > p->nMaxNumer || Scaled(p->lExtent, a, (uint64_t)b) < p->nMinExtentPx)
        return FALSE;
    p->nNumer = (WORD)a;
    p->lDenom = (DWORD)b;
    return TRUE;
}

BOOL ZoomAudioScale(AudioScale* p, BOOL bIn, BOOL bShift)
{
    if (bIn)
        return bShift ? SetScaleZoom(p, p->nMaxNumer, 1) : ZoomScaleIn(p, 2);
    if (!bShift)
        return ZoomScaleOut(p, 2);
    // Halves until refused; the result is TRUE even if no step was possible.
    for (int i = 0; i < 32 && ZoomScaleOut(p, 2); i++) {}
    return TRUE;
}

void FitScale(AudioScale* p, int cx)
{
    LONG lOrigin = p->lOrigin;
    // With the origin at 0 the conversions below measure widths, not positions. If all fits, it
    // stays 0.
    p->lOrigin = 0;
    p->bFits = p->lDenom >= p->nNumer && SamplesToPixels(p->lExtent, *p) <= cx;
    if (p->bFits) {
        p->lMaxOrigin = 0;
        p->nRangeMax = 0;
        LONG span = PixelsToSamples(cx < 1 ? 1 : cx, *p);
        p->lPage = span / 2 > 1 ? span / 2 : 1;
        p->lLine = span / 16 > 1 ? span / 16 : 1;
        return;
    }
    LONG span = PixelsToSamples(cx < 1 ? 1 : cx, *p);
    p->lPage = span / 2 > 1 ? span / 2 : 1;
    p->lLine = span / 16 > 1 ? span / 16 : 1;
    // The furthest origin puts the extent's end at the right edge. At 1/100, extent 100000 and 400
    // pixels, the span is 40000, lMaxOrigin 60000 and nRangeMax 600.
    p->lMaxOrigin = p->lExtent - span > 0 ? p->lExtent - span : 0;
    p->nRangeMax = SamplesToPixels(p->lMaxOrigin, *p);
    p->lOrigin = ClampScaleOrigin(*p, lOrigin);
}

LONG ClampScaleOrigin(const AudioScale& s, LONG v)
{
    if (s.bFits || s.lMaxOrigin <= 0)
        return 0;
    return v < 0 ? 0 : v > s.lMaxOrigin ? s.lMaxOrigin : v;
}

LONG ScrollScaleTarget(const AudioScale& s, int nCode, int nThumb)
{
    int64_t v = s.lOrigin;
    switch (nCode) {
    case 0: v -= s.lLine; break;            // line up
    case 1: v += s.lLine; break;            // line down
    case 2: v -= s.lPage; break;            // page up
    case 3: v += s.lPage; break;            // page down
    case 5:                                 // thumb track; no range, no move
        if (s.nRangeMax <= 0) return s.lOrigin;
        // Thumb 150 of 600 with lMaxOrigin 60000 gives 15000; ScaleThumb is the inverse.
        v = (int64_t)nThumb * s.lMaxOrigin / s.nRangeMax;
        break;
    case 6: v = 0; break;                   // top
    case 7: v = s.lMaxOrigin; break;        // bottom
    default: return s.lOrigin;
    }
    v = v < 0 ? 0 : v > LONG_MAXV ? LONG_MAXV : v;
    return ClampScaleOrigin(s, (LONG)v);
}

int ScaleThumb(const AudioScale& s, LONG lOrigin)
{
    if (s.lMaxOrigin <= 0)
        return 0;
    return (int)((int64_t)s.nRangeMax * lOrigin / s.lMaxOrigin);
}

LONG AudioExtentFor(LONG lNowSample, LONG lLastEnd)
{
    LONG l = lNowSample > lLastEnd ? lNowSample : lLastEnd;
    if (l < 0)
        l = 0;
    // Twice the later end leaves room to scroll beyond it; the limit keeps the doubling from
    // overflowing.
    return l < 0x3FFFFFFF ? 2 * l : LONG_MAXV;
}

void GetSampleRulerSteps(const AudioScale& s, LONG* plMajor, LONG* plMinor)
{
    LONG M = s.lDenom == 1 && s.nNumer >= 8 ? 10 : 100;
    // Each started power of ten in the denominator widens the step: 256 takes three rounds, from
    // 100 to 100000.
    for (DWORD d = s.lDenom; d > 1 && M < 100000000; d /= 10)
        M *= 10;
    *plMajor = M;
    *plMinor = M / 10;
}

int AudioWaveMode(LONG a, LONG b, int cxPixels)
{
    return (int64_t)b - a <= cxPixels ? WAVE_SAMPLES : WAVE_COLUMNS;
}

// Needs ascending starts. For 0, 100, 200 and t 100, bAfter gives 2, which can reach n at the end;
// otherwise the last start before t, 0.
int FindRowIndex(const LONG* plStarts, int n, BOOL bAfter, LONG t)
{
    if (n <= 0 || !plStarts)
        return -1;
    int lo = 0, hi = n;         // the first start above t (after), or at least t
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (bAfter ? plStarts[mid] <= t : plStarts[mid] < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (bAfter)
        return lo;
    return lo > 0 ? lo - 1 : 0;
}

int AudioHitZone(LONG left, LONG top, LONG right, LONG bottom, int x, int y, int cxM, int cyM, int cyKnob)
{
    (void)right;
    // The point must already lie inside the event. The name is tested first, so it wins where the
    // boxes overlap.
    if (x < left + cxM && y < top + cyM)
        return AUDHIT_NAME;
    if (x < left + cyKnob && y >= bottom - cyKnob)
        return AUDHIT_LEVEL;
    return AUDHIT_BODY;
}

LONG SnapTicksToGrid(LONG g, LONG t, LONG lMeasureStart, LONG lNextMeasure)
{
    if (g <= 1)
        return t;
    // The grid counts from the measure's start: with g 120 and start 1000, 1070 goes to 1120, or
    // to 1100 if the next measure begins there.
    int64_t r = lMeasureStart + ((int64_t)g / 2 + t - lMeasureStart) / g * g;
    if (lNextMeasure > lMeasureStart && r > lNextMeasure)
        r = lNextMeasure;
    return (LONG)r;
}

LONG SnapToNearestTime(const LONG* plTimes, int n, LONG t)
{
    if (n <= 0 || !plTimes)
        return t;
    if (t <= plTimes[0])
        return plTimes[0];
    if (t >= plTimes[n - 1])
        return plTimes[n - 1];
    int i = FindRowIndex(plTimes, n, TRUE, t);      // plTimes[i - 1] <= t < plTimes[i]
    LONG a = plTimes[i - 1], b = plTimes[i];
    // A tie goes to the earlier time.
    return (int64_t)t - a <= (int64_t)b - t ? a : b;
}

BOOL MultiPassProgress(int nPasses, int* pnPass, DWORD dwDone, DWORD dwTotal, LONG* plDone, LONG* plTotal)
{
    if (nPasses < 1)
        nPasses = 1;
    // A zero total ends a pass and advances the counter; FALSE means more passes follow and the
    // outputs are untouched.
    if (dwTotal == 0 && ++*pnPass < nPasses)
        return FALSE;
    int nPass = *pnPass < nPasses ? *pnPass : nPasses;
    // In the second of two passes, 30 of 100 becomes 130 of 200. Halving both keeps the ratio.
    int64_t done = (int64_t)dwTotal * nPass + dwDone, total = (int64_t)dwTotal * nPasses;
    while (total > LONG_MAXV) {
        done /= 2;
        total /= 2;
    }
    *plDone = (LONG)done;
    *plTotal = (LONG)total;
    return TRUE;
}
