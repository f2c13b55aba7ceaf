// The Audio view's three panes: the clips pane with the events' boxes, names
// and waveforms, the time ruler (samples or measures; a click sets Now) and
// the track pane with the row numbers.
#include "audio/view/audioview.h"
#include <algorithm>
#include <stdio.h>
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/fonts.h"
#include "songviews/track/wavecache.h"
#include "app/hooks.h"
#include "audio/view/audselection.h"
#include "audio/view/audknob.h"
#include "audio/view/pulsepreview.h"

namespace {

// DrawAudioEventWave's input for one item. PaintAudioClips fills it by position, so the member
// order must match its initialiser. The handles are borrowed, and rc covers the visible part of
// the event.
struct EventRecord {
    const AudioRowItem* pItem;
    int nRow;
    RECT rc;
    HBRUSH hbrEvent;
    HPEN hpenC1;
    BOOL bSelected;
    LONG lFrom, lThru;          // the selected samples (time mode)
    HBRUSH hbrC1;
};

int Y(const CAudioView* p, LONG v) { return SamplesToPixels(v, p->vScale); }
int X(const CAudioView* p, LONG s) { return SamplesToPixels(s, p->hScale); }

// A sample has 65536 possible values, so the shift by 16 spreads the full range over h pixels
// around c. With h = 100, 32767 gives c - 49 and -32768 gives c + 50.
int SampleY(short v, int c, int h) { return c - ((v * h) >> 16); }

BOOL AudioBusy()
{
    return g_bPlaying || CTRANSPORT::ISRECORDING();
}

// Posts rather than sends, because this runs inside a paint and the view should handle the message
// later. The id goes into reportedBad first, so further repaints of the same event post nothing.
void ReportUnreadable(CAudioView* p, const AudioRowItem& it, int nRow)
{
    DWORD dwId = AudEventGetId(it.pAudio);
    if (std::find(p->reportedBad.begin(), p->reportedBad.end(), dwId) != p->reportedBad.end())
        return;
    p->reportedBad.push_back(dwId);
    PostMessage(p->m_hwnd, WMU_AUDIO_UNREADABLE, (WPARAM)nRow, (LPARAM)dwId);
}

// Draws the box, the selected part and the waveform of one event. a and b are the visible samples,
// already cut to the event by the caller. The old pen and brush are back in the DC on each way
// out, since the same DC serves the next event.
void DrawAudioEventWave(CAudioView* p, HDC hdc, const EventRecord& r, LONG a, LONG b)
{
    const AudioRowItem& it = *r.pItem;
    RECT L = r.rc;
    int h = L.bottom - L.top - 2;
    int c = L.top + (h >> 1);
    RECT box = L;
    // An event that goes on past the visible range gets its side border one pixel outside the
    // drawn part, so no false edge shows where the paint was cut.
    if (it.lStart < a) box.left--;
    if (it.lEnd > b) box.right++;
    // A selected whole event swaps its pen and brush colours, while a time selection keeps the
    // normal box and fills just lFrom to lThru with hbrC1.
    BOOL bTimeMode = p->pSelection && p->pSelection->bTimeSelect;
    BOOL bInverted = r.bSelected && !bTimeMode;
    HGDIOBJ hOldPen = SelectObject(hdc, bInverted ? GetActiveClipsPen() : r.hpenC1);
    HGDIOBJ hOldBrush = SelectObject(hdc, bInverted ? r.hbrC1 : r.hbrEvent);
    Rectangle(hdc, box.left, box.top, box.right, box.bottom);
    if (r.bSelected && bTimeMode) {
        SelectObject(hdc, r.hbrC1);
        Rectangle(hdc, X(p, r.lFrom), box.top, X(p, r.lThru), box.bottom);
    }
    // in time mode the pen follows the selected samples column by column
    int xSelFrom = X(p, r.lFrom), xSelThru = X(p, r.lThru);
    HGDIOBJ hpenShown = NULL;
    auto PenAt = [&](int x) {
        if (!r.bSelected || !bTimeMode)
            return;
        HGDIOBJ h = x >= xSelFrom && x < xSelThru ? (HGDIOBJ)GetActiveClipsPen() : (HGDIOBJ)r.hpenC1;
        if (h != hpenShown) {
            SelectObject(hdc, h);
            hpenShown = h;
        }
    };
    SelectObject(hdc, hOldBrush);
    if (it.lEnd <= it.lStart) {
        MoveToEx(hdc, L.left, c, NULL);
        LineTo(hdc, L.right - 1, c);
        SelectObject(hdc, hOldPen);
        return;
    }
    // While the transport runs and the setting is off, no picture is requested. A pattern band
    // covers about the middle half of the box, and the queued row is painted again once
    // FlushRowRedraws lets it through.
    if (AudioBusy() && !GetAudioViewSettings()->bDrawPlayingAudio) {
        RECT band = { L.left + 1, L.top + h / 4, L.right - 1, L.bottom - h / 4 };
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkColor(hdc, RGB(255, 255, 255));
        if (p->hbrPattern) FillRect(hdc, &band, p->hbrPattern);
        QueueRowRedraw(p, r.nRow);
        SelectObject(hdc, hOldPen);
        return;
    }
    const CEVENT& e = it.pClip->GETAT(it.nIndex);
    WAVEPICTUREHOOK pfn = GetWavePictureHook();
    IWavePictureSource* pSource = pfn ? pfn(e) : nullptr;
    LONG s = it.lStart, en = it.lEnd;
    int cx = L.right - L.left;
    int nMode = AudioWaveMode(a, b, cx);
    WaveData d;
    LONG B = a, D = b;
    if (nMode == WAVE_SAMPLES) {
        // One more sample on each side, held within the event, carries the line across the edge of
        // the painted area without a gap. For an event from 0 to 100 and a visible 40 to 50, B is
        // 39 and D is 51.
        B = std::max(a - 1, s);
        D = std::min(b + 1, en);
        d = GetCachedWavePicture(&p->cache, p->hScale, pSource, it.pAudio, s, nMode, B - s, D - s, X(p, D) - X(p, B));
    } else {
        d = GetCachedWavePicture(&p->cache, p->hScale, pSource, it.pAudio, s, nMode, a - s, b - s, cx);
    }
    if (AudioBusy())
        CAUDTRANSPORT::PUMPDATA();
    // A picture that is not ready leaves the plain box until the queued row is painted again.
    if (d.nKind == WaveData::PENDING)
        QueueRowRedraw(p, r.nRow);
    else if (d.nKind == WaveData::NONE)
        ReportUnreadable(p, it, r.nRow);
    else if (d.nKind == WaveData::SAMPLES && d.n > 0) {
        // Samples are drawn as steps: a value is held to the x of the next one, then a vertical
        // line joins the two heights. PenAt comes between the two strokes, so the colour changes
        // at the sample's own x.
        int y = SampleY(d.p[0], c, h);
        PenAt(X(p, B));
        MoveToEx(hdc, X(p, B), y, NULL);
        for (int j = 1; j < d.n; j++) {
            int x = X(p, B + j);
            LineTo(hdc, x, y);
            PenAt(x);
            y = SampleY(d.p[j], c, h);
            LineTo(hdc, x, y);
        }
        LineTo(hdc, X(p, D), y);
    } else if (d.nKind == WaveData::PAIRS) {
        // the line tool's fade preview: the waveform as it will sound
        BOOL bPreview = p->lFadeFrom >= 0 && p->lFadeThru > p->lFadeFrom;
        HGDIOBJ hpenBefore = NULL;
        // Two values per pixel column: column i uses d.p[2 * i] and d.p[2 * i + 1], so i = 3 reads
        // entries 6 and 7.
        for (int i = 0; i < d.n; i++) {
            int x = L.left + i;
            int y1 = (d.p[2 * i] * h) >> 16, y2 = (d.p[2 * i + 1] * h) >> 16;
            if (bPreview) {
                LONG t = PixelsToSamples(x, p->hScale);
                if (t >= p->lFadeFrom && t < p->lFadeThru) {
                    if (!hpenBefore)
                        hpenBefore = SelectObject(hdc, GetMajorRulesPen());
                    // The gain runs linearly over the range, and 16384 leaves a height unchanged.
                    // With lFadeGain 16384, lFadeGainDelta -16384 and a range from 1000 to 2000, t
                    // = 1500 gives 8192, which turns a y1 of 40 into 20. The clamps below keep a
                    // larger gain inside the box.
                    LONG gain = p->lFadeGain + MULDIV32(p->lFadeGainDelta, t - p->lFadeFrom, p->lFadeThru - p->lFadeFrom);
                    y1 = std::clamp((int)MULDIV32(y1, gain, 16384), -h / 2, h / 2);
                    y2 = std::clamp((int)MULDIV32(y2, gain, 16384), -h / 2, h / 2);
                } else if (hpenBefore) {
                    // Past the range the earlier pen returns. If the range reaches the last
                    // column, the SelectObject at the end of the function does this instead.
                    SelectObject(hdc, hpenBefore);
                    hpenBefore = NULL;
                }
            } else
                PenAt(x);
            // LineTo leaves out its end pixel but moves the position there, so a column starts
            // from the end of the previous one and the outline stays joined.
            if (i == 0) MoveToEx(hdc, x, c - y1, NULL);
            else LineTo(hdc, x, c - y1);
            LineTo(hdc, x, c - y2);
        }
    }
    SelectObject(hdc, hOldPen);
}

} // namespace

// Paints the rows and events that touch R, then puts the Now line back. bPainting blocks a nested
// call and also makes DrawAudioNowLine return, so that function does not invert a column while the
// picture under it is changing.
void PaintAudioClips(CAudioView* p, HDC hdc, const RECT& R)
{
    if (p->bPainting)
        return;
    p->bPainting = TRUE;
    COLORREF c1 = GetRoleColor(CR_WINDOWTEXT), c16 = GetRoleColor(CR_ACTIVECLIPS), c17 = GetRoleColor(CR_INACTIVECLIPS);
    HPEN hpenC1 = CreatePen(PS_SOLID, 1, c1);
    HBRUSH hbrC1 = CreateSolidBrush(c1);
    BOOL bActive = g_pActiveAudioView == p && p->pSelection;
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    LONG t0 = PixelsToSamples(R.left, p->hScale), t1 = PixelsToSamples(R.right, p->hScale);
    LONG v0 = PixelsToSamples(R.top, p->vScale), v1 = PixelsToSamples(R.bottom, p->vScale);
    int r0 = std::max(0, (int)(v0 / AUDIO_ROW_UNITS));
    // Rounds up so that a partly visible last row is included, and uses long long so that adding
    // AUDIO_ROW_UNITS to a large v1 cannot overflow.
    int r1 = (int)std::min<long long>((long long)p->rows.size(), ((long long)v1 + AUDIO_ROW_UNITS - 1) / AUDIO_ROW_UNITS);
    for (int r = r0; r < r1; r++) {
        const AudioTrackRow& row = p->rows[r];
        int top = Y(p, (LONG)r * AUDIO_ROW_UNITS), bottom = Y(p, (LONG)(r + 1) * AUDIO_ROW_UNITS);
        for (const AudioRowItem& it : row.items) {
            // The items are sorted by start, so nothing after this one can be visible either.
            if (it.lStart >= t1)
                break;
            // Rows keep a clip and an index, which may lag behind an edit; such items are skipped
            // until the rows are refreshed.
            if (it.lEnd < t0 || !AudioItemIsValid(it))
                continue;
            BOOL bCurrent = it.pClip == row.pActiveClip;
            LONG vs = std::max(it.lStart, t0), ve = std::min(it.lEnd, t1);
            long lFrom = 0, lThru = 0;
            BOOL bSelected = bActive && p->pSelection->IsEventSelected(it.pClip, it.nIndex, 2, &lFrom, &lThru);
            EventRecord rec = { &it, r, { X(p, vs), top, X(p, ve + 1), bottom },
                                bCurrent ? GetActiveClipsBrush() : GetInactiveClipsBrush(), hpenC1,
                                bSelected, (LONG)lFrom, (LONG)lThru, hbrC1 };
            DrawAudioEventWave(p, hdc, rec, vs, ve);
            int xs = X(p, it.lStart);
            // xs is the true start and may lie left of the window. The knob is left out when the
            // event is narrower or the row lower than the knob.
            if (xs < R.right && xs + p->cyKnob > 0 && X(p, it.lEnd) - xs >= p->cyKnob && bottom - top >= p->cyKnob) {
                RECT sq = { xs, bottom - p->cyKnob, xs + p->cyKnob, bottom };
                DrawLevelKnob(p, it.pClip->GETAT(it.nIndex).GETAUDEVENTVEL(), sq, hdc);
            }
            LPCSTR pszName = it.pAudio->GETDESCRIPTION();
            if (xs < R.right && pszName && *pszName) {
                SetTextColor(hdc, rec.bSelected ? c16 : c1);
                SetBkColor(hdc, rec.bSelected ? c1 : bCurrent ? c16 : c17);
                RECT rcText = { rec.rc.left, top + 2, rec.rc.right, top + 2 + p->sizeM.cy };
                ExtTextOut(hdc, xs + 2, top + 2, ETO_CLIPPED, &rcText, pszName, (UINT)strlen(pszName), NULL);
            }
        }
    }
    // The paint has covered the old line within the update area, so it is inverted back in.
    // BeginPaint clips the DC to that area, which keeps the rest of the column from being inverted
    // a second time.
    if (p->bNowDrawn && t0 <= p->lNowDrawn && p->lNowDrawn < t1)
        PatBlt(hdc, X(p, p->lNowDrawn), R.top, 1, R.bottom - R.top, DSTINVERT);
    SelectObject(hdc, hOldFont);
    // Stock objects replace the pen and brush first, since a GDI object must not be deleted while
    // it is selected in a DC.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    DeleteObject(hpenC1);
    DeleteObject(hbrC1);
    p->bPainting = FALSE;
}

static void AudioClipPaneOnPaint(CAudioView* p, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    // The flag is cleared before the refresh, because RefreshAudioRows invalidates this pane
    // again; the paint that follows then draws without rebuilding once more.
    if (p->bRowsDirty) {
        p->bRowsDirty = FALSE;
        RefreshAudioRows(p, -1);
        InvalidateRect(p->hwndTrackPane, NULL, TRUE);
    }
    PaintAudioClips(p, hdc, ps.rcPaint);
    if (p->nPulseState)
        DrawPulseMarkers(p, hdc);
    if (AUDISCHANGED()) {
        if (g_nChanges++ == 0)
            UpdateMainTitle();
    }
    EndPaint(hwnd, &ps);
}

// the mouse messages of the clips and track panes, for the view
static void AudioPaneMouse(CAudioView* p, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, a position left of or above the
    // pane arrives as negative.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    UINT nKeys = (UINT)wParam;
    switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
        AudioViewOnButtonDown(p, hwnd, msg == WM_LBUTTONDBLCLK, x, y, nKeys);
        break;
    case WM_RBUTTONDOWN:
        AudioViewOnRButtonDown(p, hwnd, x, y, nKeys);
        break;
    case WM_MOUSEMOVE:
        AudioViewOnMouseMove(p, hwnd, x, y, nKeys);
        break;
    case WM_LBUTTONUP:
        AudioViewOnButtonUp(p, hwnd, x, y, nKeys);
        break;
    case WM_CANCELMODE:
        AudioViewOnCancelMode(p, hwnd);
        break;
    case WM_CAPTURECHANGED:
        // taken by another window (a menu, a box, the system): the gesture ends as on a cancel
        if ((HWND)lParam != hwnd)
            AudioViewOnCancelMode(p, hwnd);
        break;
    }
}

LRESULT CALLBACK AudioClipsWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CAudioView* p = AudioViewFromWindow(hwnd);
    if (!p)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        AudioClipPaneOnPaint(p, hwnd);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_MOUSEMOVE: case WM_LBUTTONUP:
    case WM_CANCELMODE: case WM_CAPTURECHANGED:
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN)
            SetFocus(p->m_hwnd);
        AudioPaneMouse(p, hwnd, msg, wParam, lParam);
        return 0;
    case WM_DROPFILES:
        DropWaveFiles(p, (HDROP)wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- the ruler

static void DrawRulerTick(CAudioView* p, HDC hdc, int x, int top, int H)
{
    SelectObject(hdc, p->hpenShadow);
    MoveToEx(hdc, x, top, NULL);
    LineTo(hdc, x, H);
    SelectObject(hdc, p->hpenHighlight);
    MoveToEx(hdc, x + 1, top + 1, NULL);
    LineTo(hdc, x + 1, H - 1);
}

static void RulerLabel(HDC hdc, int x, LPCSTR psz)
{
    TextOut(hdc, x + 2, 1, psz, (int)strlen(psz));
}

static void AudioRulerOnPaint(CAudioView* p, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int W = rc.right, H = rc.bottom;
    if (ps.fErase)
        FillRect(hdc, &ps.rcPaint, p->hbrFace);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetRoleColor(CR_WINDOWTEXT));
    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    SelectObject(hdc, p->hpenHighlight);
    MoveToEx(hdc, 0, 0, NULL);
    LineTo(hdc, W, 0);
    SelectObject(hdc, p->hpenShadow);
    MoveToEx(hdc, 0, H - 1, NULL);
    LineTo(hdc, W, H - 1);
    int yShort = H - (3 * p->cyButton) / 8;
    LONG o = p->hScale.lOrigin;
    LONG lEndSample = PixelsToSamples(W, p->hScale);
    char sz[32];
    if (p->nUnits == 0) {
        LONG M, m;
        GetSampleRulerSteps(p->hScale, &M, &m);
        // Starts at the multiple of M at or before the origin, so a label that begins left of the
        // window is still drawn: origin 2500 with M 1000 starts at 2000. Full ticks come where u
        // hits a multiple of M, so m must divide M.
        for (long long u = o - o % M; u < lEndSample; u += m) {
            int x = X(p, (LONG)u);
            BOOL bFull = u % M == 0;
            DrawRulerTick(p, hdc, x, bFull ? -1 : yShort, H);
            if (bFull) {
                snprintf(sz, sizeof sz, "%lu", (unsigned long)u);
                RulerLabel(hdc, x, sz);
            }
        }
    } else if (g_pSeq) {
        LONG lRate = SEQGETSAMPLERATE();
        const CTEMPOMAP* pTempo = g_pSeq->m_pTempoMap;
        const CMETERMAP& meter = g_pSeq->m_meterMap;
        LONG T0 = pTempo->SAMPLE2TICK(o, lRate), T1 = pTempo->SAMPLE2TICK(lEndSample, lRate);
        // Goes back to the start of the measure at the left edge, so the first tick and label may
        // lie off screen.
        LONG m0 = meter.MBT2TICK(meter.TICK2MEAS(T0), 1, 0);
        LONG lNext = meter.TICKNEXTMEAS(m0);
        int w = X(p, pTempo->TICK2SAMPLE(lNext, lRate)) - X(p, pTempo->TICK2SAMPLE(m0, lRate));
        if (w < 2 * p->cxButton) {
            // Too narrow for beats, so there is one label per k measures. With cxButton 16 and w =
            // 10, k is 32 / 10 = 3. As w is below 2 * cxButton, k is at least 1, and max guards
            // the division when a measure is less than a pixel wide.
            int k = (2 * p->cxButton) / std::max(w, 1);
            for (LONG t = m0; t < T1 && t >= 0;) {
                int x = X(p, pTempo->TICK2SAMPLE(t, lRate));
                DrawRulerTick(p, hdc, x, -1, H);
                snprintf(sz, sizeof sz, "%d", meter.TICK2MEAS(t));
                RulerLabel(hdc, x, sz);
                LONG tNext = t;
                for (int i = 0; i < k; i++) tNext = meter.TICKNEXTMEAS(tNext);
                // Ends the loop if the meter map gives no later measure.
                if (tNext <= t) break;
                t = tNext;
            }
        } else {
            LONG lMeasure = m0;
            for (LONG t = m0; t < T1 && t >= 0;) {
                int x = X(p, pTempo->TICK2SAMPLE(t, lRate));
                BOOL bMeasure = t == lMeasure;
                DrawRulerTick(p, hdc, x, bMeasure ? -1 : yShort, H);
                if (bMeasure) {
                    snprintf(sz, sizeof sz, "%d", meter.TICK2MEAS(t));
                    RulerLabel(hdc, x, sz);
                    lMeasure = meter.TICKNEXTMEAS(lMeasure);
                }
                LONG tNext = meter.TICKNEXTBEAT(t);
                if (tNext <= t) break;
                t = tNext;
            }
        }
    }
    SelectObject(hdc, hOldFont);
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    EndPaint(hwnd, &ps);
}

// Moves the line at once and then the song's Now, so the line follows the mouse without waiting
// for the hint. Does nothing during playback.
static void AudioRulerSetNow(CAudioView* p, int x)
{
    if (g_bPlaying || !g_pSeq)
        return;
    LONG t = PixelsToSamples(std::max(x, 0), p->hScale);
    // A skip left over from an earlier click would swallow the DrawAudioNowLine call on the next
    // line.
    p->bSkipNowUpdate = FALSE;
    DrawAudioNowLine(p, SnapSampleTime(p, t), TRUE);
    LONG lTicks = SampleToSnappedTicks(p, t);
    // With the same tick there is no SETNOW and so no hint; a skip flag set here would swallow a
    // later, unrelated update.
    if (lTicks == g_pSeq->m_lNow)
        return;
    // the HINT_NOW that follows finds the line drawn already
    p->bSkipNowUpdate = TRUE;
    CPAUSER pause(g_pSeq);
    g_pSeq->SETNOW(lTicks);
}

LRESULT CALLBACK AudioRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CAudioView* p = AudioViewFromWindow(hwnd);
    if (!p)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT:
        AudioRulerOnPaint(p, hwnd);
        return 0;
    case WM_LBUTTONDBLCLK:
        SetAudioUnits(p, p->nUnits ? 0 : 1);
        return 0;
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        AudioRulerSetNow(p, x);
        if (p->pTool) p->pTool->OnLButtonDown(hwnd, FALSE, x, y, (UINT)wParam);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && !p->bScrubbing)
            AudioRulerSetNow(p, x);
        AudioViewOnMouseMove(p, hwnd, x, y, (UINT)wParam);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        AudioViewOnButtonUp(p, hwnd, x, y, (UINT)wParam);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        AudioViewOnCancelMode(p, hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- the track pane

static void AudioTrackPaneOnPaint(CAudioView* p, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int W = rc.right, H = rc.bottom;
    if (ps.fErase)
        FillRect(hdc, &ps.rcPaint, p->hbrFace);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    SelectObject(hdc, p->hpenHighlight);
    MoveToEx(hdc, 0, 0, NULL);
    LineTo(hdc, 0, H);
    SelectObject(hdc, p->hpenShadow);
    MoveToEx(hdc, W - 1, 0, NULL);
    LineTo(hdc, W - 1, H);
    // Rounds down to the top of the row at the upper edge, so that a partly scrolled row is drawn
    // too; with rows of 100 units, 250 becomes 200 and r is 2.
    LONG u = std::max(0L, PixelsToSamples(0, p->vScale));
    u -= u % AUDIO_ROW_UNITS;
    int r = u / AUDIO_ROW_UNITS;
    LONG u1 = PixelsToSamples(H, p->vScale);
    for (; u < u1 && r < (int)p->rows.size(); u += AUDIO_ROW_UNITS, r++) {
        int yt = Y(p, u), yb = Y(p, u + AUDIO_ROW_UNITS), ym = (yt + yb) / 2;
        BOOL bSelected = p->pSelection && p->pSelection->IsTrackSelected(p->rows[r].nTrack);
        SetBkColor(hdc, bSelected ? GetRoleColor(CR_WINDOWTEXT) : GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, bSelected ? GetSysColor(COLOR_BTNFACE) : GetRoleColor(CR_WINDOWTEXT));
        char sz[16];
        snprintf(sz, sizeof sz, "%d", p->rows[r].nTrack + 1);
        SIZE ext = { 0, 0 };
        GetTextExtentPoint32(hdc, sz, (int)strlen(sz), &ext);
        RECT rcText = { 0, yt + 2, W, yb };
        ExtTextOut(hdc, 1, ym - ext.cy / 2, ETO_OPAQUE | ETO_CLIPPED, &rcText, sz, (UINT)strlen(sz), NULL);
        // Two grooves per row: one along the bottom edge and one halfway down over the right
        // third.
        SelectObject(hdc, p->hpenShadow);
        MoveToEx(hdc, 0, yb, NULL);
        LineTo(hdc, W - 1, yb);
        MoveToEx(hdc, 2 * W / 3, ym, NULL);
        LineTo(hdc, W - 1, ym);
        SelectObject(hdc, p->hpenHighlight);
        MoveToEx(hdc, 1, yb + 1, NULL);
        LineTo(hdc, W - 1, yb + 1);
        MoveToEx(hdc, 2 * W / 3 + 1, ym + 1, NULL);
        LineTo(hdc, W - 1, ym + 1);
    }
    SelectObject(hdc, hOldFont);
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK AudioTrackPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CAudioView* p = AudioViewFromWindow(hwnd);
    if (!p)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        AudioTrackPaneOnPaint(p, hwnd);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_LBUTTONUP: case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        AudioPaneMouse(p, hwnd, msg, wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
