// The Audio view's scales on the screen: scroll bars, zoom, the Now line with
// its paging, snapping and the deferred repaint of rows whose pictures wait.
#include "audio/view/audioview.h"
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "shell/helpers/inifile.h"
#include "app/hooks.h"

enum { IDT_ROWREDRAW = 1, ROWREDRAW_MS = 200 };
static const char s_szSection[] = "Audio View";

static void InvertNowColumn(CAudioView* p, LONG l);

static AudioScale& ScaleOf(CAudioView* p, BOOL bVertical)
{
    return bVertical ? p->vScale : p->hScale;
}

static int PaneSize(CAudioView* p, BOOL bVertical)
{
    RECT rc = { 0, 0, 0, 0 };
    if (p->hwndClips)
        GetClientRect(p->hwndClips, &rc);
    return bVertical ? rc.bottom : rc.right;
}

// FitScale runs first, so that bFits and the range below match the current pane size. A scale that
// fits just has its bar disabled.
void UpdateScaleScrollBar(CAudioView* p, BOOL bVertical)
{
    AudioScale& s = ScaleOf(p, bVertical);
    FitScale(&s, PaneSize(p, bVertical));
    HWND hwndBar = bVertical ? p->hwndVScroll : p->hwndHScroll;
    if (!hwndBar)
        return;
    if (s.bFits) {
        EnableWindow(hwndBar, FALSE);
        return;
    }
    SetScrollRange(hwndBar, SB_CTL, 0, std::max(1, s.nRangeMax), FALSE);
    SetScrollPos(hwndBar, SB_CTL, ScaleThumb(s, s.lOrigin), TRUE);
    EnableWindow(hwndBar, TRUE);
}

// Moves one scale to a new, clamped origin together with its thumb. bScroll also shifts the pixels
// of the clips pane and of the pane that shares the axis; with FALSE the caller has to repaint.
void SetAudioScaleOrigin(CAudioView* p, BOOL bVertical, LONG v, BOOL bScroll)
{
    AudioScale& s = ScaleOf(p, bVertical);
    v = ClampScaleOrigin(s, v);
    if (v == s.lOrigin)
        return;
    // Must be taken before lOrigin changes, as it is the distance from the old origin to the new
    // one. An origin 50 pixels further right gives -50, so the picture moves left.
    int delta = -SamplesToPixels(v, s);
    s.lOrigin = v;
    HWND hwndBar = bVertical ? p->hwndVScroll : p->hwndHScroll;
    if (hwndBar)
        SetScrollPos(hwndBar, SB_CTL, ScaleThumb(s, v), TRUE);
    if (!bScroll)
        return;
    HWND hwndSecond = bVertical ? p->hwndTrackPane : p->hwndRuler;
    // the line off before the move and on again after it, where it is, without paging
    BOOL bNow = p->bNowDrawn && !bVertical && !p->bPainting;
    if (bNow) InvertNowColumn(p, p->lNowDrawn);
    for (HWND h : { p->hwndClips, hwndSecond }) {
        if (!h) continue;
        // A jump beyond the 16-bit range is repainted whole instead of scrolled.
        if (delta > -32767 && delta < 32767) {
            if (bVertical) ScrollWindow(h, 0, delta, NULL, NULL);
            else ScrollWindow(h, delta, 0, NULL, NULL);
        } else {
            InvalidateRect(h, NULL, TRUE);
        }
    }
    if (bNow) InvertNowColumn(p, p->lNowDrawn);
}

void ScrollAudioScale(CAudioView* p, BOOL bVertical, int nCode, int nThumb)
{
    const AudioScale& s = ScaleOf(p, bVertical);
    SetAudioScaleOrigin(p, bVertical, ScrollScaleTarget(s, nCode, nThumb), TRUE);
}

BOOL ZoomAudioView(CAudioView* p, BOOL bVertical, BOOL bIn, BOOL bShift)
{
    AudioScale& s = ScaleOf(p, bVertical);
    // the unit in the middle stays in the middle
    int half = PaneSize(p, bVertical) / 2;
    LONG lMiddle = PixelsToSamples(half, s);
    AudioScale before = s;
    if (!ZoomAudioScale(&s, bIn, bShift))
        return FALSE;
    if (s.nNumer == before.nNumer && s.lDenom == before.lDenom)
        return TRUE;                    // as far as it goes already
    if (!bVertical && p->bNowDrawn) {
        // InvertNowColumn works out x from the view's scale, so the old zoom goes back in for the
        // moment; otherwise another column would be inverted and the line would stay.
        std::swap(s, before);
        DrawAudioNowLine(p, -1, TRUE);  // off at the old zoom
        std::swap(s, before);
    }
    FitScale(&s, PaneSize(p, bVertical));
    // The temporary scale has no origin set, so its result is the length of half a pane. With 5000
    // in the middle and half a pane of 1000 samples, the origin becomes 4000.
    s.lOrigin = ClampScaleOrigin(s, lMiddle - PixelsToSamples(half, AudioScale{ s.nNumer, s.lDenom }) );
    UpdateScaleScrollBar(p, bVertical);
    AudioViewSettings* pSet = GetAudioViewSettings();
    if (bVertical) {
        pSet->nVZoomNumer = s.nNumer;
        pSet->lVZoomDenom = (LONG)s.lDenom;
        WriteIniInt(s_szSection, "VZoomNumer", s.nNumer, NULL);
        WriteIniLong(s_szSection, "VZoomDenom", (LONG)s.lDenom, NULL);
    } else {
        pSet->nHZoomNumer = s.nNumer;
        pSet->lHZoomDenom = (LONG)s.lDenom;
        WriteIniInt(s_szSection, "HZoomNumer", s.nNumer, NULL);
        WriteIniLong(s_szSection, "HZoomDenom", (LONG)s.lDenom, NULL);
    }
    FlushWavePictureCache(&p->cache);
    if (!bVertical) {
        p->lNowDrawn = p->lNowSample;
        p->bNowDrawn = TRUE;            // the paint draws the line
    }
    InvalidateRect(p->hwndClips, NULL, TRUE);
    InvalidateRect(bVertical ? p->hwndTrackPane : p->hwndRuler, NULL, TRUE);
    return TRUE;
}

// inverts the one-pixel column of sample l over the clips pane
static void InvertNowColumn(CAudioView* p, LONG l)
{
    if (!p->hwndClips)
        return;
    // Inverting twice restores the pixels, so callers must keep bNowDrawn and lNowDrawn in step
    // with the screen. A sample outside the pane draws nothing.
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    int x = SamplesToPixels(l, p->hScale);
    if (x < 0 || x >= rc.right)
        return;
    HDC hdc = GetDC(p->hwndClips);
    PatBlt(hdc, x, 0, 1, rc.bottom, DSTINVERT);
    ReleaseDC(p->hwndClips, hdc);
}

// lTime -1 (in samples) only takes the line off
void DrawAudioNowLine(CAudioView* p, LONG lTime, BOOL bInSamples)
{
    // PaintAudioClips inverts the line itself at its end, so a call from within a paint must leave
    // it alone.
    if (p->bPainting)
        return;
    // Uses up the skip that AudioRulerSetNow sets. A call that takes the line off gets through and
    // leaves the flag as it is.
    if (p->bSkipNowUpdate && lTime >= 0) {
        p->bSkipNowUpdate = FALSE;
        return;
    }
    if (p->bNowDrawn) {
        InvertNowColumn(p, p->lNowDrawn);
        p->bNowDrawn = FALSE;
    }
    if (lTime < 0)
        return;
    LONG l = bInSamples || !g_pSeq ? lTime : g_pSeq->m_pTempoMap->TICK2SAMPLE(lTime, SEQGETSAMPLERATE());
    p->lNowSample = l;
    int cx = PaneSize(p, FALSE);
    LONG lSpan = PixelsToSamples(cx, AudioScale{ p->hScale.nNumer, p->hScale.lDenom });
    int x = SamplesToPixels(l, p->hScale);
    if (cx > 0 && (x < 0 || x >= cx) && !p->hScale.bFits) {
        // pages: leaving at the right the line lands at the left edge
        LONG lOrigin = x >= cx ? l : l - lSpan;
        // With bScroll FALSE just the origin and the thumb move, as both panes are repainted whole
        // below.
        SetAudioScaleOrigin(p, FALSE, lOrigin, FALSE);
        p->lNowDrawn = l;
        p->bNowDrawn = TRUE;            // the paint draws the line
        InvalidateRect(p->hwndClips, NULL, TRUE);
        InvalidateRect(p->hwndRuler, NULL, TRUE);
        return;
    }
    InvertNowColumn(p, l);
    p->lNowDrawn = l;
    p->bNowDrawn = TRUE;
}

// nSnap chooses the snapping: 0 leaves the sample alone, a negative value takes the nearest event
// start or end, a positive one a grid within the measure. The grid works in ticks, so the sample
// is converted, snapped between this measure's start and the next, and converted back.
LONG SnapSampleTime(const CAudioView* p, LONG lSample)
{
    if (p->nSnap == 0 || !g_pSeq)
        return lSample;
    if (p->nSnap < 0)
        return SnapToNearestTime(p->snapTimes.data(), (int)p->snapTimes.size(), lSample);
    LONG lRate = SEQGETSAMPLERATE();
    const CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    LONG t = pMap->SAMPLE2TICK(lSample, lRate);
    const CMETERMAP& m = g_pSeq->m_meterMap;
    LONG lMeasure = m.MBT2TICK(m.TICK2MEAS(t), 1, 0);
    LONG lNext = m.TICKNEXTMEAS(lMeasure);
    return pMap->TICK2SAMPLE(SnapTicksToGrid(p->nSnap, t, lMeasure, lNext), lRate);
}

LONG SampleToSnappedTicks(const CAudioView* p, LONG lSample)
{
    if (!g_pSeq)
        return 0;
    return g_pSeq->m_pTempoMap->SAMPLE2TICK(SnapSampleTime(p, lSample), SEQGETSAMPLERATE());
}

void SetAudioUnits(CAudioView* p, int nUnits)
{
    // A non-zero value counts as 1, measures; 0 is samples.
    nUnits = nUnits ? 1 : 0;
    p->nUnits = nUnits;
    GetAudioViewSettings()->nUnits = nUnits;
    WriteIniInt(s_szSection, "HUnits", nUnits, NULL);
    CheckRadioButton(p->m_hwnd, AV_ID_MBT, AV_ID_SAMPLES, nUnits ? AV_ID_MBT : AV_ID_SAMPLES);
    if (p->hwndRuler)
        InvalidateRect(p->hwndRuler, NULL, TRUE);
}

// A row waits here once, however often it is queued, and one timer serves them all. If SetTimer
// fails, bRedrawTimer stays FALSE and the next call tries again.
void QueueRowRedraw(CAudioView* p, int nRow)
{
    if (std::find(p->redrawRows.begin(), p->redrawRows.end(), nRow) == p->redrawRows.end())
        p->redrawRows.push_back(nRow);
    if (!p->bRedrawTimer && p->m_hwnd && SetTimer(p->m_hwnd, IDT_ROWREDRAW, ROWREDRAW_MS, NULL))
        p->bRedrawTimer = TRUE;
}

// Repaints the queued rows when their pictures can be had. The later early returns leave the timer
// and the rows in place, so the next call tries again.
void FlushRowRedraws(CAudioView* p)
{
    if (!p->bRedrawTimer)
        return;
    // Painting now would just give the pattern band and queue the rows again.
    if ((g_bPlaying || CTRANSPORT::ISRECORDING()) && !GetAudioViewSettings()->bDrawPlayingAudio)
        return;
    // still building pictures: ask an empty event
    CAUDEVENT* pProbe = CAUDEVENT::CREATE();
    BOOL bPending = FALSE;
    if (pProbe) {
        pProbe->GETWAVEPICTURE(0, 0, NULL, 0, &bPending);
        pProbe->DESTROY();
    }
    if (bPending)
        return;
    // The timer and its flag go before the rows are invalidated, so a paint that finds a picture
    // still pending can start a new timer.
    KillTimer(p->m_hwnd, IDT_ROWREDRAW);
    p->bRedrawTimer = FALSE;
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    for (int r : p->redrawRows) {
        RECT rcRow = { 0, AudioRowTop(p, r), rc.right, AudioRowTop(p, r + 1) };
        InvalidateRect(p->hwndClips, &rcRow, FALSE);
    }
    p->redrawRows.clear();
}

BOOL AudioAutoScroll(CAudioView* p, int* py, int* px)
{
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    BOOL bH = FALSE, bV = FALSE;
    LONG lH = p->hScale.lOrigin, lV = p->vScale.lOrigin;
    // Pulls a pointer outside the pane back to its edge and scrolls one line that way. At origin 0
    // a negative *px stays as it is.
    if (*px < 0 && p->hScale.lOrigin > 0) {
        *px = 0;
        ScrollAudioScale(p, FALSE, SB_LINEUP, 0);
    } else if (*px >= rc.right && rc.right > 0) {
        *px = rc.right - 1;
        ScrollAudioScale(p, FALSE, SB_LINEDOWN, 0);
    }
    if (*py < 0 && p->vScale.lOrigin > 0) {
        *py = 0;
        ScrollAudioScale(p, TRUE, SB_LINEUP, 0);
    } else if (*py >= rc.bottom && rc.bottom > 0) {
        *py = rc.bottom - 1;
        ScrollAudioScale(p, TRUE, SB_LINEDOWN, 0);
    }
    bH = lH != p->hScale.lOrigin;
    bV = lV != p->vScale.lOrigin;
    // Painted at once, because WM_PAINT would wait behind the mouse messages of a drag.
    if (bH) UpdateWindow(p->hwndRuler);
    if (bV) UpdateWindow(p->hwndTrackPane);
    if (bH || bV) UpdateWindow(p->hwndClips);
    return bH || bV;
}
