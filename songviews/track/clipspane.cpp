// The clips time line of the Track view: a two-band ruler (markers, measures)
// over one row per track with each clip as a raised box, the Now line, the
// scrolling shared with the sheet, and the mouse: selecting, rubber bands and
// dragging clips to move or copy them.
#include "songviews/track/trackview.h"
#include <new>
#include <stdio.h>
#include <limits.h>
#include <stdlib.h>
#include "resource.h"
#include "res_trackview.h"
#include "mapviews/markersview.h"
#include "tarvek.h"
#include "orvutil.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/editcmd.h"
#include "core/shadow.h"
#include "core/timeselection.h"
#include "core/undo.h"
#include "core/trackhelp.h"
#include "shell/dialogs/colors.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "mapviews/markersview.h"

// Converts between song time and pixels, paints the pane from the current song and turns mouse
// input into selections, Now changes and clip edits. Each conversion rests on the time origin, the
// zoom and the timebase in the view, so a change to one of them needs a repaint. The Now line and
// the drag outlines are drawn by inverting pixels: a second drawing at the same place erases the
// first, and each must be taken off before the contents move. m_nDragState guides the mouse: 0
// idle, 1 pressed on a clip, 2 dragging clips, 3 rubber band. A drop ends in a move record or a
// copy command handed to the undo history, and song changes come back in through WMU_SONGCHANGED.
enum { IDT_DRAGARM = 2 };

// ---------------------------------------------------------------------------
// Coordinates

static LONG Ppq(const CTrackView* p)
{
    // A timebase of 0 counts as 1, because ClipsTimeToX divides by this value.
    return max(1, (int)p->m_nTimebase);
}

int ClipsTimeToX(const CTrackView* p, LONG t)
{
    // m_nZoomX is the width of a quarter note in pixels. With 120 ticks a quarter, zoom 24 and
    // origin 480, time 600 gives 120 * 24 / 120 = 24. Times before the origin give negative x.
    return (int)MULDIV32(t - p->m_lTimeOrigin, p->m_nZoomX, Ppq(p));
}

LONG ClipsXToTime(const CTrackView* p, int x)
{
    // The inverse of ClipsTimeToX: x 24 in that example gives 480 + 24 * 120 / 24 = 600. One pixel
    // there covers 5 ticks, so a time that goes to x and back is exact only to the pixel. A zoom
    // of 0 is taken as 1 to keep the division defined.
    return p->m_lTimeOrigin + MULDIV32(x, Ppq(p), max(1, (int)p->m_nZoomX));
}

static LONG RightEdgeTime(const CTrackView* p)
{
    // m_cxClips is the first column past the pane, so this time is already just outside it.
    return ClipsXToTime(p, p->m_cxClips);
}

RECT GetClipRect(const CTrackView* p, CSTREAM* pClip)
{
    // A clip without a track is placed as if it were on track 0.
    int nTrack = pClip->GETTRACK() ? pClip->GETTRACK()->m_nNumber : 0;
    int cyRow = TrackViewRowHeight(p);
    RECT rc;
    rc.left = ClipsTimeToX(p, pClip->GETSTARTTIME());
    // The extra pixel keeps a clip of no length, or one shorter than a pixel, from becoming an
    // empty rectangle that could be neither seen nor hit.
    rc.right = ClipsTimeToX(p, pClip->GETENDTIME()) + 1;
    rc.top = p->m_cyRuler + (nTrack - p->m_nTopRow) * cyRow + 1;
    rc.bottom = rc.top + cyRow - 1;
    return rc;
}

void InvalidateClip(CTrackView* p, CSTREAM* pClip)
{
    RECT rc = GetClipRect(p, pClip);
    // One pixel more on each side is invalidated. No erase is asked for, since PaintClips fills
    // the background itself.
    InflateRect(&rc, 1, 1);
    InvalidateRect(p->m_hwndClips, &rc, FALSE);
}

static int RowOfPoint(const CTrackView* p, int y)
{
    // Division rounds toward zero, so a y slightly above the ruler's lower edge would also give
    // row 0. Callers must rule out the ruler first, as ClipFromPoint does.
    return (y - p->m_cyRuler) / TrackViewRowHeight(p);
}

BOOL ClipFromPoint(CTrackView* p, int x, int y, int* pnTrack, CSTREAM** ppClip)
{
    *ppClip = nullptr;
    *pnTrack = -1;
    // The track number stays -1 over the ruler and past track 255. On a row it is set even when no
    // clip is hit or the row has no track, and OnRButtonDown relies on that to make an empty row
    // current.
    if (y < p->m_cyRuler)
        return FALSE;
    int nTrack = p->m_nTopRow + RowOfPoint(p, y);
    if (nTrack > 255)
        return FALSE;
    *pnTrack = nTrack;
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    if (!pTrack)
        return FALSE;
    POINT pt = { x, y };
    // Where clips overlap, the first one in the track's list is the hit.
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
        CSTREAM* pClip = pTrack->m_streams.GETAT(i);
        RECT rc = GetClipRect(p, pClip);
        if (PtInRect(&rc, pt)) {
            *ppClip = pClip;
            return TRUE;
        }
    }
    return FALSE;
}

// Measure labels go every S measures so that a label's text fits.
int ClipsRulerLabelStep(int nZoomX, int cxLabel)
{
    // W is the width of a measure of four quarters. The step times W is always greater than the
    // label: at zoom 4, W is 16, and a label of 28 gives (16 + 28) / 16 = 2, so 32 pixels for each
    // label. At zoom 10, W is 40 and every measure gets its label.
    int W = max(1, 4 * nZoomX);
    return max(1, (W + cxLabel) / W);
}

// ---------------------------------------------------------------------------
// The Now line

void DrawNowMarker(CTrackView* p, HDC hdc, LONG t)
{
    // The marker has two parts: a block one character wide in the measure band and a line one
    // pixel wide from the ruler down. Both are inverted, so erasing needs the same time, origin
    // and zoom as the drawing did.
    int x = ClipsTimeToX(p, t);
    PatBlt(hdc, x, g_cyLine, g_cxChar, g_cyLine, DSTINVERT);
    PatBlt(hdc, x, p->m_cyRuler, 1, max(0, (int)p->m_cyClips - p->m_cyRuler), DSTINVERT);
}

static BOOL NowVisible(CTrackView* p, LONG t)
{
    return t >= p->m_lTimeOrigin && t < RightEdgeTime(p);
}

static void XorNow(CTrackView* p)
{
    // An off-screen line is skipped both when drawing and when erasing. The two calls of a pair
    // must therefore see the same origin, or one would draw and the other do nothing.
    if (!NowVisible(p, p->m_lNowDrawn))
        return;
    HDC hdc = GetDC(p->m_hwndClips);
    DrawNowMarker(p, hdc, p->m_lNowDrawn);
    ReleaseDC(p->m_hwndClips, hdc);
}

// While hidden the Now line is neither on the screen nor painted.
static void HideNow(CTrackView* p, BOOL bHide)
{
    // Both sides are reduced to 0 or 1 before comparing. A repeated request must do nothing,
    // because a second inversion would bring the line back while the flag says it is hidden.
    if (!bHide == !p->m_bNowHidden)
        return;
    if (bHide) {
        // The line is erased with the origin still in force, so callers hide it first, then move
        // the origin, then show it again.
        XorNow(p);
        p->m_bNowHidden = 1;
    } else {
        p->m_bNowHidden = 0;
        XorNow(p);
    }
}

void ClipsPaneSetScrollRanges(CTrackView* p)
{
    if (!g_pSeq || !p->m_hwndHScroll)
        return;
    // The scroll bar counts measures, not ticks, and its range runs from 1 to E + 1. Even an empty
    // song gets E = 2, which leaves the bar a usable range.
    int E = max(2, g_pSeq->m_meterMap.TICK2MEAS(g_pSeq->GETENDTIME()));
    // The origin may lie beyond the end of the song; the thumb then stays at E.
    int nPos = min(E, g_pSeq->m_meterMap.TICK2MEAS(p->m_lTimeOrigin));
    int nMin = 0, nMax = 0;
    GetScrollRange(p->m_hwndHScroll, SB_CTL, &nMin, &nMax);
    BOOL bPosChanges = GetScrollPos(p->m_hwndHScroll, SB_CTL) != nPos;
    // When the position is about to change too, the redraw is left to SetScrollPos, so the bar is
    // drawn once instead of twice.
    if (nMax != E + 1)
        SetScrollRange(p->m_hwndHScroll, SB_CTL, 1, E + 1, !bPosChanges);
    if (bPosChanges)
        SetScrollPos(p->m_hwndHScroll, SB_CTL, nPos, TRUE);
}

void ClipsPaneSetNow(CTrackView* p, LONG lNow)
{
    if (NowVisible(p, lNow)) {
        // The old line is erased with the old time before the new one is stored, and then drawn at
        // the new place. While the line is hidden only the time is kept, and HideNow draws it
        // there later.
        if (!p->m_bNowHidden) {
            XorNow(p);
            p->m_lNowDrawn = lNow;
            XorNow(p);
        }
    } else if (GetKeyState(VK_SCROLL) & 1) {
        // The low bit of GetKeyState is the toggle, so with Scroll Lock on the view stays put. The
        // old line is erased and the new time, being outside the pane, draws nothing.
        if (!p->m_bNowHidden)
            XorNow(p);
    } else {
        // Otherwise the view jumps so that Now lies at the left edge. No erasing is needed,
        // because the whole pane is repainted and the paint draws the line at the time stored
        // below.
        p->m_lTimeOrigin = lNow;
        ClipsPaneSetScrollRanges(p);
        InvalidateRect(p->m_hwndClips, NULL, TRUE);
    }
    p->m_lNowDrawn = lNow;
}

// ---------------------------------------------------------------------------
// Scrolling

void ClipsPaneOnVScroll(CTrackView* pView, int nCode, int nPos)
{
    // Page size and limit come from the height of the sheet, since both panes scroll by the same
    // top row. A page is at least one row, so paging moves on even in a very low window.
    int P = max(1, TrackViewPageRows(pView, GetClientHeight(pView->m_hwndSheet)));
    int nMax = TrackViewMaxTopRow(pView, GetClientHeight(pView->m_hwndSheet));
    int n = pView->m_nTopRow;
    switch (nCode) {
    case SB_LINEUP: n--; break;
    case SB_LINEDOWN: n++; break;
    case SB_PAGEUP: n -= P; break;
    case SB_PAGEDOWN: n += P; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: n = nPos; break;
    case SB_TOP: n = 0; break;
    case SB_BOTTOM: n = nMax; break;
    default: return;
    }
    // n is not limited here: one line up from row 0 passes -1 on.
    TrackViewSetTopRow(pView, n);
}

// the origin moves by lDelta and the contents by dx pixels; the Now line is off the screen meanwhile
static void ScrollContents(CTrackView* p, LONG lDelta, int dx)
{
    // Anything still waiting to be painted is painted with the old origin first. Otherwise pixels
    // of two different origins would be mixed once the contents are shifted.
    UpdateWindow(p->m_hwndClips);
    HideNow(p, TRUE);
    p->m_lTimeOrigin += lDelta;
    // The ruler scrolls along with the rows, as no scroll rectangle is given. lDelta and dx must
    // describe the same distance, or the shifted pixels would not line up with the newly painted
    // strip.
    ScrollWindowEx(p->m_hwndClips, dx, 0, NULL, NULL, NULL, NULL, SW_INVALIDATE | SW_ERASE);
    UpdateWindow(p->m_hwndClips);
    // the measure numbers are boxes of several measures: the edge the text came from is drawn anew
    RECT rc = { dx > 0 ? 0 : (int)p->m_cxClips - 5 * g_cxChar - 1, g_cyLine,
                dx > 0 ? 5 * g_cxChar : (int)p->m_cxClips, (int)p->m_cyRuler };
    RedrawWindow(p->m_hwndClips, &rc, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Only now is the line drawn again, at its place under the new origin and over finished
    // contents.
    HideNow(p, FALSE);
}

void ClipsPaneOnHScroll(CTrackView* p, int nCode, int nPos)
{
    // A line step is one quarter note, which is exactly m_nZoomX pixels wide, so the contents can
    // be shifted without rounding.
    LONG lQuarter = Ppq(p);
    // A page is three quarters of the pane: at 800 pixels, zoom 24 and 120 ticks a quarter, it is
    // 600 * 120 / 24 = 3000 ticks. The last quarter of the old view thus stays visible.
    LONG lPage = MULDIV32(3 * (LONG)p->m_cxClips / 4, Ppq(p), max(1, (int)p->m_nZoomX));
    LONG l = p->m_lTimeOrigin;
    switch (nCode) {
    case SB_LINELEFT:
        if (l == 0) return;
        // With less than a quarter left, the shift would not be m_nZoomX pixels. The origin is set
        // to 0 and the pane repainted whole instead of scrolled.
        if (l < lQuarter) {
            l = 0;
            break;
        }
        ScrollContents(p, -lQuarter, p->m_nZoomX);
        ClipsPaneSetScrollRanges(p);
        return;
    case SB_LINERIGHT:
        // Scrolling right has no upper limit, so the origin can pass the end of the song;
        // ClipsPaneSetScrollRanges holds the thumb at its end.
        ScrollContents(p, lQuarter, -(int)p->m_nZoomX);
        ClipsPaneSetScrollRanges(p);
        return;
    case SB_PAGELEFT: l = l <= lPage ? 0 : l - lPage; break;
    case SB_PAGERIGHT: l += lPage; break;
    // The thumb position is a measure number, matching the range set in ClipsPaneSetScrollRanges,
    // and measures start at 1.
    case SB_THUMBTRACK: if (g_pSeq) l = g_pSeq->m_meterMap.MBT2TICK(max(1, nPos), 1, 0); break;
    case SB_TOP: if (l == 0) return; l = 0; break;
    case SB_BOTTOM: l += MULDIV32(p->m_cxClips, Ppq(p), max(1, (int)p->m_nZoomX)); break;
    default: return;
    }
    l = max(0L, l);
    // An unchanged origin costs no repaint, which matters while the thumb is dragged within one
    // measure.
    if (l != p->m_lTimeOrigin) {
        p->m_lTimeOrigin = l;
        InvalidateRect(p->m_hwndClips, NULL, TRUE);
    }
    ClipsPaneSetScrollRanges(p);
}

// ---------------------------------------------------------------------------
// Painting

// Strokes that would land on pixels already drawn in this column are left out:
// a dense clip at a small zoom costs one stroke per pixel, not one per event.
struct ColumnMarks {
    // No real column has this value, so the first call always begins with an empty mask.
    int x = INT_MIN;
    unsigned long long mask = 0;
    // Only the latest column is remembered, which is enough because events come in time order and
    // their x never goes back. The first call for column 10, row 5 returns FALSE and sets bit 5;
    // the second returns TRUE.
    BOOL Seen(int xCol, int yRel)
    {
        if (xCol != x) {
            x = xCol;
            mask = 0;
        }
        // The mask holds 64 rows. Rows outside it are reported as not seen, so tall boxes lose no
        // strokes and merely draw some twice.
        if (yRel < 0 || yRel >= 64)
            return FALSE;
        unsigned long long bit = 1ULL << yRel;
        BOOL b = (mask & bit) != 0;
        mask |= bit;
        return b;
    }
};

// Line segments drawn in one call: a call a segment costs far more than the drawing.
struct SegmentBatch {
    enum { MOST = 2048 };
    POINT apt[2 * MOST];
    DWORD an[MOST];
    int n = 0;
    // A full batch is drawn before the new segment goes in, so the arrays cannot overflow. The
    // last segments stay undrawn until the caller flushes.
    void Add(HDC hdc, int x1, int y1, int x2, int y2)
    {
        if (n == MOST)
            Flush(hdc);
        apt[2 * n] = { x1, y1 };
        apt[2 * n + 1] = { x2, y2 };
        an[n++] = 2;
    }
    void Flush(HDC hdc)
    {
        // The pen selected at this moment draws the whole batch, so a caller must flush before it
        // changes the pen.
        if (n)
            PolyPolyline(hdc, apt, an, (DWORD)n);
        n = 0;
    }
};

// An audio event's waveform over its visible part, one pixel inside the clip's box.
static void DrawAudioEvent(HDC hdc, CTrackView* p, const CEVENT& e, const RECT& rc)
{
    WAVEPICTUREHOOK pfn = GetWavePictureHook();
    // Without a hook, or when the hook has no source for this event, the clip's box simply stays
    // without a waveform.
    IWavePictureSource* pSource = pfn ? pfn(e) : nullptr;
    if (!pSource || !g_pSeq)
        return;
    if (g_bPlaying && p->m_bDrawPlayingAudio)
        CAUDTRANSPORT::PUMPDATA();
    LONG t = e.GETTIME();
    LONG lStart = SelTickToSample(g_pSeq, t);
    LONG lDuration = std::max(0L, pSource->GetDuration());
    // The length is known in samples, the pane works in ticks. The length is added to the start in
    // samples and the sum turned back into ticks, because the ticks that a number of samples spans
    // depend on the tempo at that place.
    int xs = ClipsTimeToX(p, t), xe = ClipsTimeToX(p, SelSampleToTick(g_pSeq, lStart + lDuration));
    int nFull = xe - xs;
    // xa and xb bound the part inside both the clip's box and the pane, while nFull is the width
    // of the whole event. The cache gets both, since the zoom of the picture follows from the full
    // width.
    int xa = std::max({ xs, (int)rc.left, 0 }), xb = std::min({ xe, (int)rc.right, (int)p->m_cxClips });
    if (nFull <= 0 || xb <= xa)
        return;
    // The visible columns become sample positions counted from the start of the event. Both ends
    // are limited to the event, as the conversion through pixels may overshoot.
    LONG lFrom = std::max(0L, SelTickToSample(g_pSeq, ClipsXToTime(p, xa)) - lStart);
    LONG lTo = std::min(lDuration, SelTickToSample(g_pSeq, ClipsXToTime(p, xb)) - lStart);
    if (lTo - lFrom < xb - xa)
        return;                         // fewer samples than pixels
    RECT rcWave = { xa, rc.top + 1, xb, rc.bottom - 1 };
    // The row counts from the top visible one, taken from the middle of the wave's box: with a
    // ruler of 40, rows of 20 and a middle of 70 it is 30 / 20 = 1.
    int nRow = ((rcWave.top + rcWave.bottom) / 2 - p->m_cyRuler) / TrackViewRowHeight(p);
    if ((g_bPlaying || CTRANSPORT::ISRECORDING()) && !p->m_bDrawPlayingAudio) {
        RECT rcBar = rcWave;
        // The bar fills the middle half: of a height of 16, 4 pixels are left free above and
        // below.
        int q = (rcBar.bottom - rcBar.top) / 4;
        rcBar.top += q;
        rcBar.bottom -= q;
        if (p->m_hbrPattern) {
            SetTextColor(hdc, RGB(0, 0, 0));
            SetBkColor(hdc, RGB(255, 255, 255));
            FillRect(hdc, &rcBar, p->m_hbrPattern);
        }
        // The row is noted as waiting, because the bar only stands in for the waveform.
        p->m_waveCache.MarkRowWaiting(nRow);
        return;
    }
    const short* pPicture = p->m_waveCache.Lookup(pSource, nFull, lFrom, lTo, xb - xa);
    // A pending picture is not an error: nothing is drawn now and the row is noted for later. A
    // null result draws nothing and leaves no note.
    if (pPicture == WAVEPICTURE_PENDING)
        p->m_waveCache.MarkRowWaiting(nRow);
    else if (pPicture)
        DrawWavePicture(hdc, pPicture, xb - xa, rcWave);
}

static void DrawClipEvents(HDC hdc, CTrackView* p, CSTREAM* pClip, RECT rc, HPEN hpen, const RECT& rcPaint)
{
    // rc is the caller's rectangle by value, so shrinking it here keeps the contents off the frame
    // without moving the frame itself.
    InflateRect(&rc, -2, -2);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0)
        return;
    HGDIOBJ hOld = SelectObject(hdc, hpen);
    LONG lT = RightEdgeTime(p);
    int xLeft = max((int)rc.left, (int)rcPaint.left), xRight = min((int)rc.right, (int)rcPaint.right);
    // Notes are horizontal and the other events vertical. One shared mask would let a note hide a
    // stroke that ends on the same pixel.
    ColumnMarks notes, strokes;
    // The batch takes about 40 KB (4096 points and 2048 counts), hence static rather than on the
    // stack. The function must therefore not be entered again while it is running.
    static SegmentBatch s_lines;
    s_lines.n = 0;
    // from the first event: a long note or audio event may reach in from the left
    for (int i = 0; i < pClip->GETCOUNT(); i++) {
        const CEVENT& e = pClip->GETAT(i);
        LONG t = e.GETTIME();
        // Events are in time order, so the first one past the right edge ends the loop.
        if (t > lT)
            break;
        int x = ClipsTimeToX(p, t);
        if (x >= xRight)
            break;
        int nKind = e.GETKIND();
        if (nKind == EVK_AUDIO) {
            // The collected lines are drawn first, so that the waveform lies over earlier events
            // and under later ones.
            s_lines.Flush(hdc);
            DrawAudioEvent(hdc, p, e, rc);
            continue;
        }
        if (nKind == EVK_NOTE) {
            // A note of no length still gets one pixel.
            int x2 = max(x + 1, ClipsTimeToX(p, t + e.GETDURATION()));
            if (x2 <= xLeft)
                continue;
            // Keys 0 to 127 are spread over the height from the bottom up: with h = 32, key 64
            // lies 16 pixels above the bottom.
            int y = rc.bottom - h * e.GETKEY() / 128;
            // Only notes of one pixel can be left out. A longer note that starts on the same pixel
            // may reach further than the one already drawn.
            if (x2 == x + 1 && notes.Seen(x, y - rc.top))
                continue;
            s_lines.Add(hdc, max(x, (int)rc.left), y, min(x2, (int)rc.right), y);
            continue;
        }
        if (x < xLeft)
            continue;
        int yFrom = rc.bottom, yTo;
        switch (nKind) {
        case EVK_KEYAFT:
            yTo = rc.bottom - h * (e.m_bData2 & 0x7F) / 128;
            break;
        case EVK_CHANAFT:
            yTo = rc.bottom - h * (e.m_bData1 & 0x7F) / 128;
            break;
        case EVK_CONTROL: {
            int n = e.m_bData1 & 0x7F;
            // Controllers 0 and 32 (MIDI bank select) and 64 and 65 (pedal switches) get a fixed
            // quarter of the height. The others show their value: 64 of 128 reaches half way up.
            yTo = rc.bottom - (n == 0 || n == 32 || n == 64 || n == 65 ? h / 4 : h * (e.m_bData2 & 0x7F) / 128);
            break;
        }
        case EVK_WHEEL:
            yFrom = rc.top + h / 2;
            // The pitch wheel rests at 8192, so its stroke starts in the middle and goes up or
            // down: with h = 32, a value of 12288 gives 16 * 4096 / 8192 = 8 pixels up.
            yTo = yFrom - (int)MULDIV32(h / 2, e.GETWHEEL() - 8192, 8192);
            break;
        default:
            yTo = rc.bottom - h / 4;
            break;
        }
        // Wheel strokes start in the middle and the others at the bottom, so the same end point
        // does not mean the same stroke. The 32 added for the wheel keeps them apart in the mask
        // in boxes up to 32 pixels high.
        if (strokes.Seen(x, yTo - rc.top + (yFrom == rc.bottom ? 0 : 32)))
            continue;
        s_lines.Add(hdc, x, yFrom, x, yTo);
    }
    s_lines.Flush(hdc);
    SelectObject(hdc, hOld);
}

static void DrawRuler(CTrackView* p, HDC hdc, const PAINTSTRUCT& ps, LONG lT)
{
    int R = p->m_cyRuler;
    RECT rcRuler = { 0, 0, (int)p->m_cxClips, R };
    FillRect(hdc, &rcRuler, GetSysColorBrush(COLOR_BTNFACE));
    // The frame is one pixel wider than the pane on each side, so its vertical edges fall outside
    // and the ruler looks continuous.
    RECT rcFrame = { -1, 0, (int)p->m_cxClips + 1, R };
    DRAW3DRECTOUTSET(hdc, &rcFrame);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    if (!g_pSeq) {
        SelectObject(hdc, hOldFont);
        return;
    }
    const CMARKERMAP& markers = g_pSeq->m_markerMap;
    if (markers.GETCOUNT()) {
        HBRUSH hbr = CreateSolidBrush(GetRoleColor(CR_MAJORRULES));
        HPEN hpen = CreatePen(PS_SOLID, 1, GetRoleColor(CR_MAJORRULES));
        HGDIOBJ hOldPen = SelectObject(hdc, hpen);
        // The loop starts with the marker in force at the origin, which may itself lie left of the
        // pane, since its name can still reach in. Before the first marker the index is negative
        // and the loop starts at 0.
        for (int i = max(0, markers.INDEXFORTIME(p->m_lTimeOrigin)); i < markers.GETCOUNT(); i++) {
            const CMARKER* pm = markers.ELEMENTAT(i);
            if (pm->m_lTime > lT)
                break;
            int x = ClipsTimeToX(p, pm->m_lTime);
            RECT rcFlag = { x, g_cyLine / 4, x + g_cxChar, 3 * g_cyLine / 4 };
            FillRect(hdc, &rcFlag, hbr);
            LPCSTR psz = pm->m_strName.GETTEXT();
            TextOut(hdc, x + 5 * g_cxChar / 4, 1, psz, lstrlen(psz));
            MoveToEx(hdc, x, max(g_cyLine / 2, (int)ps.rcPaint.top), NULL);
            LineTo(hdc, x, ps.rcPaint.bottom);
        }
        // The pen must leave the device context before it is deleted; the brush was only passed to
        // FillRect and never selected.
        SelectObject(hdc, hOldPen);
        DeleteObject(hpen);
        DeleteObject(hbr);
    }
    if (ps.rcPaint.top < R && ps.rcPaint.bottom > g_cyLine) {
        const CMETERMAP& meters = g_pSeq->m_meterMap;
        SIZE size;
        // Room for four digits is reckoned, measured in the font selected above. Longer numbers
        // are cut at their box.
        GetTextExtentPoint32(hdc, "0000", 4, &size);
        int S = ClipsRulerLabelStep(p->m_nZoomX, size.cx);
        int m = meters.TICK2MEAS(p->m_lTimeOrigin);
        HPEN hpenShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ hOldPen = SelectObject(hdc, hpenShadow);
        // Labels always fall on measures 1, 1 + S, 1 + 2S and so on, so they do not jump while
        // scrolling. For measure 7 and S = 4 the start is (6 / 4) * 4 + 1 = 5. The fixed upper
        // bound ends the loop even if the measure times should stop growing.
        for (int j = ((m - 1) / S) * S + 1; j < 100000; j += S) {
            LONG lStart = meters.MBT2TICK(j, 1, 0);
            if (lStart >= lT)
                break;
            RECT rcBox = { ClipsTimeToX(p, lStart), g_cyLine, ClipsTimeToX(p, meters.MBT2TICK(j + S, 1, 0)), R };
            // Measures inside a labelled box get a short line in the lower half of the band, below
            // most of the digits' height.
            for (int k = j + 1; k < j + S; k++) {
                int x = ClipsTimeToX(p, meters.MBT2TICK(k, 1, 0));
                MoveToEx(hdc, x, g_cyLine + g_cyLine / 2, NULL);
                LineTo(hdc, x, R);
            }
            char sz[16];
            _snprintf(sz, sizeof sz, "%d", j);
            sz[sizeof sz - 1] = 0;
            ExtTextOut(hdc, rcBox.left + 2, rcBox.top, ETO_CLIPPED, &rcBox, sz, lstrlen(sz), NULL);
            DRAW3DRECTOUTSET(hdc, &rcBox);
        }
        SelectObject(hdc, hOldPen);
        DeleteObject(hpenShadow);
    }
    SelectObject(hdc, hOldFont);
}

static void PaintClips(CTrackView* p, HDC hdc, const PAINTSTRUCT& ps)
{
    LONG lT = RightEdgeTime(p);
    int R = p->m_cyRuler;
    // The rows' background goes first and the ruler, rules, clips and Now line follow. Each of
    // them draws over what came before, so their order matters.
    RECT rcRows = { ps.rcPaint.left, max((int)ps.rcPaint.top, R), ps.rcPaint.right, ps.rcPaint.bottom };
    FillRect(hdc, &rcRows, GetSysColorBrush(COLOR_BTNFACE));
    if (ps.rcPaint.top < R)
        DrawRuler(p, hdc, ps, lT);
    if (!g_pSeq)
        return;
    if (p->m_bVerticalRules) {
        HGDIOBJ hOld = SelectObject(hdc, GetRulesPen());
        const CMETERMAP& meters = g_pSeq->m_meterMap;
        // The first rule belongs to the measure that holds the origin, so it may fall left of the
        // pane.
        for (LONG t = meters.MBT2TICK(meters.TICK2MEAS(p->m_lTimeOrigin), 1, 0); t <= lT;
             t = meters.TICKNEXTMEAS(t)) {
            int x = ClipsTimeToX(p, t);
            MoveToEx(hdc, x, R, NULL);
            LineTo(hdc, x, p->m_cyClips);
            // If the next measure does not lie later, the loop would never end, so it stops here.
            if (meters.TICKNEXTMEAS(t) <= t)
                break;
        }
        SelectObject(hdc, hOld);
    }
    int cyRow = TrackViewRowHeight(p);
    // A paint that starts in the ruler gives a negative row, which is raised to the first one.
    int rFirst = max(0, (int)(ps.rcPaint.top - R) / cyRow);
    int rLast = (ps.rcPaint.bottom - R) / cyRow;
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    // A selection is shown only in the active view.
    BOOL bActive = g_hwndActiveView == p->m_hwnd;
    HPEN hpenText = NULL, hpenMidi = NULL, hpenAudio = NULL;
    // The pens are made once for the whole paint. Unselected clips draw their contents in the text
    // colour, selected ones in their own clip colour, because their background then has the text
    // colour.
    if (p->m_bDrawClipContents) {
        hpenText = CreatePen(PS_SOLID, 1, GetRoleColor(CR_WINDOWTEXT));
        hpenMidi = CreatePen(PS_SOLID, 1, GetRoleColor(CR_MIDICLIPS));
        hpenAudio = CreatePen(PS_SOLID, 1, GetRoleColor(CR_AUDIOCLIPS));
    }
    for (int r = rFirst; r <= rLast; r++) {
        int nTrack = p->m_nTopRow + r;
        if (nTrack > 255)
            break;
        CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack)
            continue;
        // The sign of the track's port decides the colour: 0 and up is MIDI, below 0 audio.
        int nRole = pTrack->m_nPort >= 0 ? CR_MIDICLIPS : CR_AUDIOCLIPS;
        COLORREF crPort = GetRoleColor(nRole), crText = GetRoleColor(CR_WINDOWTEXT);
        // Mode 1 selects a time range on tracks, mode 0 single clips. The first is shown by
        // inverting part of a box, the second by swapping its two colours.
        BOOL bTimeRow = p->m_sel.m_nMode == 1 && bActive && p->m_sel.m_pTime->IsTrackSelected(nTrack);
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(i);
            // A clip that only touches an edge of the pane is still drawn.
            if (pClip->GETENDTIME() < p->m_lTimeOrigin || pClip->GETSTARTTIME() > lT)
                continue;
            RECT rc = GetClipRect(p, pClip);
            BOOL bSel = p->m_sel.m_nMode == 0 && bActive && p->m_sel.m_pClips->IsClipSelected(pClip);
            COLORREF crFill = bSel ? crText : crPort;
            SetBkColor(hdc, crFill);
            SetTextColor(hdc, bSel ? crPort : crText);
            // Opaque output without text fills the box with the background colour just set, so no
            // brush is needed for each clip.
            ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
            if (p->m_bDrawClipContents)
                DrawClipEvents(hdc, p, pClip, rc, bSel ? (nRole == CR_MIDICLIPS ? hpenMidi : hpenAudio) : hpenText,
                               ps.rcPaint);
            if (p->m_bDrawClipNames && pClip->GETNAME()[0]) {
                LPCSTR psz = pClip->GETNAME();
                SIZE s;
                GetTextExtentPoint32(hdc, psz, lstrlen(psz), &s);
                // The name is cut at the right edge of its clip, so it does not run into the next
                // one.
                RECT rcText = { rc.left + 1, rc.top, min((int)rc.right, (int)(rc.left + 1 + s.cx + 1)), rc.bottom };
                ExtTextOut(hdc, rc.left + 1, rc.top, ETO_CLIPPED, &rcText, psz, lstrlen(psz), NULL);
            }
            if (bTimeRow) {
                int x1 = max((int)rc.left, ClipsTimeToX(p, p->m_sel.m_pTime->GetFrom()));
                int x2 = min((int)rc.right, ClipsTimeToX(p, p->m_sel.m_pTime->GetThru()));
                // Only the part of the range inside this box is inverted, before the frame is
                // drawn, so the frame keeps its own colours. An empty overlap would give a width
                // of 0 or less and is left out.
                if (x2 > x1)
                    PatBlt(hdc, x1, rc.top, x2 - x1, rc.bottom - rc.top, DSTINVERT);
            }
            DRAW3DRECTOUTSET(hdc, &rc);
        }
    }
    for (HPEN h : { hpenText, hpenMidi, hpenAudio })
        if (h) DeleteObject(h);
    SelectObject(hdc, hOldFont);
    // The fill has wiped the line, so it is drawn again. Later calls of XorNow count on finding it
    // there, and without this they would draw a line instead of erasing one.
    if (!p->m_bNowHidden && p->m_lNowDrawn >= p->m_lTimeOrigin)
        DrawNowMarker(p, hdc, p->m_lNowDrawn);
    // audio data changed by the engine makes the song modified
    if (AUDISCHANGED() && g_nChanges++ == 0)
        UpdateMainTitle();
}

static void PaintClipsInto(HDC hdc, const PAINTSTRUCT& ps, void* pData)
{
    PaintClips((CTrackView*)pData, hdc, ps);
}

static void ClipsPanePaint(CTrackView* p, HWND hwnd)
{
    PaintThroughPicture(hwnd, PaintClipsInto, p);
}

void RepaintSelectionDisplay(CTrackView* p)
{
    if (!p->m_hwndClips)
        return;
    // This marks what is selected now, so it has to run before a selection is emptied; afterwards
    // the old clips would no longer be found and would stay highlighted. SelectOnly and
    // SelectRange keep to that order.
    if (p->m_sel.m_nMode == 1) {
        RECT rc;
        GetClientRect(p->m_hwndClips, &rc);
        rc.top = p->m_cyRuler;
        rc.left = max(0, ClipsTimeToX(p, p->m_sel.m_pTime->GetFrom()));
        rc.right = min((int)rc.right, ClipsTimeToX(p, p->m_sel.m_pTime->GetThru()) + 1);
        if (rc.right > rc.left)
            InvalidateRect(p->m_hwndClips, &rc, FALSE);
        InvalidateNumberColumn(p);
    } else {
        CClipSelection* pClips = p->m_sel.m_pClips;
        for (int i = 0; i < pClips->GetClipCount(); i++) {
            CSTREAM* pClip = pClips->GetClipAt(i);
            InvalidateClip(p, pClip);
            if (pClip->GETTRACK())
                InvalidateNumberCell(p, pClip->GETTRACK()->m_nNumber);
        }
    }
}

void ClipsPaneInvalidateSelection(CTrackView* pView)
{
    RepaintSelectionDisplay(pView);
}

// ---------------------------------------------------------------------------
// Moving and copying clips

namespace {

// Holds, for each moved clip, the place where it is not at the moment. Apply swaps that with the
// present place, so the same code serves undo and redo. For a clip moved from 480 to 960 the
// record holds 480; Undo puts the clip at 480 and stores 960. Clips and tracks are held as plain
// pointers that the record does not own.
class CClipMoveRecord : public CUndoable {
public:
    CClipMoveRecord() : m_nState(CMDSTATE_NEW), m_starts(16), m_tracks(16) {}
    LPCSTR GetName() override
    {
        static char s_sz[64];
        LoadString(GetModuleHandle(NULL), IDS_DRAG_MOVE, s_sz, sizeof s_sz);
        return s_sz;
    }
    // A record that is still new can be neither undone nor redone; only a completed move sets it
    // to done.
    BOOL CanUndo() override { return m_nState == CMDSTATE_DONE; }
    BOOL CanRedo() override { return m_nState == CMDSTATE_UNDONE; }
    BOOL Undo() override { Apply(); m_nState = CMDSTATE_UNDONE; return TRUE; }
    BOOL Redo() override { Apply(); m_nState = CMDSTATE_DONE; return TRUE; }
    void Apply();
    WORD m_nState;
    CPTRTOPTRDICT m_starts;     // clip -> its other start time
    CPTRTOPTRDICT m_tracks;     // clip -> its other parent track
};

void CClipMoveRecord::Apply()
{
    if (!g_pSeq)
        return;
    CPAUSER pause(g_pSeq);
    for (int i = 0; i < m_starts.GETCOUNT(); i++) {
        void *pKey, *pValue;
        if (!m_starts.GETAT(i, &pKey, &pValue))
            continue;
        CSTREAM* pClip = (CSTREAM*)pKey;
        LONG lOther = (LONG)(LONG_PTR)pValue;
        LONG lNow = pClip->GETSTARTTIME();
        if (lNow != lOther) {
            pClip->SETSTARTTIME(lOther);
            // The value is overwritten in place, so the index of the running loop stays valid. An
            // unchanged start needs no swap.
            m_starts.ELEMENTAT(i) = (void*)(LONG_PTR)lNow;
        }
        if (pClip->GETTRACK())
            NotifyViews(NULL, HINT_TRACKEVENTS, pClip->GETTRACK()->m_nNumber);
    }
    for (int i = 0; i < m_tracks.GETCOUNT(); i++) {
        void *pKey, *pValue;
        if (!m_tracks.GETAT(i, &pKey, &pValue))
            continue;
        CSTREAM* pClip = (CSTREAM*)pKey;
        CTRACK* pOther = (CTRACK*)pValue;
        CTRACK* pNow = pClip->GETTRACK();
        if (pOther == pNow)
            continue;
        // This hint goes out while the clip still has its old track, because OnSongChanged reads
        // the track from the clip to repaint the row it leaves. The row it arrives on is announced
        // after the change.
        NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)pClip);
        pClip->SETPARENTTRACK(pOther);
        m_tracks.ELEMENTAT(i) = pNow;
        NotifyViews(NULL, HINT_TRACKEVENTS, pOther->m_nNumber);
    }
}

void RepaintClipAndNumber(CTrackView* p, CSTREAM* pClip)
{
    InvalidateClip(p, pClip);
    if (pClip->GETTRACK())
        InvalidateNumberCell(p, pClip->GETTRACK()->m_nNumber);
}

} // namespace

// A clip's destination track: the offset applied within 0..255.
static int DestinationTrack(int nTrack, int nOffset)
{
    // Each clip is limited on its own: with an offset of 2, clips on tracks 253 and 255 both land
    // on 255. Undo still parts them, as the record keeps every clip's old track.
    return max(0, min(nTrack + nOffset, 255));
}

// TRUE when every selected clip moved; otherwise what moved is moved back.
static BOOL MoveClipsCmd(CClipMoveRecord* pRec, CTrackView* p, LONG lOffset, int nTrackOffset)
{
    CClipSelection* pClips = p->m_sel.m_pClips;
    // the selection follows its clips as they change tracks: walk a copy
    std::vector<CSTREAM*> clips;
    for (int i = 0; i < pClips->GetClipCount(); i++)
        clips.push_back(pClips->GetClipAt(i));
    BOOL bOk = TRUE;
    {
        CPAUSER pause(g_pSeq);
        for (CSTREAM* pClip : clips) {
            CTRACK* pOld = pClip->GETTRACK();
            RepaintClipAndNumber(p, pClip);
            if (lOffset) {
                // The old start is recorded before the clip is touched. If a later step fails,
                // Apply can bring back exactly the clips that have already changed.
                if (!pRec->m_starts.SET(pClip, (void*)(LONG_PTR)pClip->GETSTARTTIME())) {
                    bOk = FALSE;
                    break;
                }
                // A start never goes below 0: a clip at 240 moved by -480 lands at 0. Undo uses
                // the recorded 240, not the offset, and so restores it exactly.
                pClip->SETSTARTTIME(max(0L, pClip->GETSTARTTIME() + lOffset));
            }
            if (nTrackOffset && pOld) {
                int nDest = DestinationTrack(pOld->m_nNumber, nTrackOffset);
                CTRACK* pDest = LookupTrack(nDest, g_pSeq);
                if (!pDest) {
                    // A row without a track gets one here, with the properties of the track the
                    // clip comes from. When several clips go to the same new row, the first one's
                    // track sets them.
                    pDest = CTRACK::CREATE(g_pSeq, nDest);
                    if (!pDest) {
                        bOk = FALSE;
                        break;
                    }
                    pOld->COPYPROPSTO(pDest);
                    InvalidateTrackRow(p, p->m_hwndSheet, nDest);
                }
                // An offset cut off at either end can lead back to the same track, and then there
                // is nothing to move or record.
                if (pDest != pOld) {
                    if (!pRec->m_tracks.SET(pClip, pOld)) {
                        bOk = FALSE;
                        break;
                    }
                    NotifyViews(NULL, HINT_CLIPREMOVING, (LPARAM)pClip);
                    pClip->SETPARENTTRACK(pDest);
                }
            }
            if (pClip->GETTRACK())
                NotifyViews(NULL, HINT_TRACKEVENTS, pClip->GETTRACK()->m_nNumber);
            RepaintClipAndNumber(p, pClip);
        }
    }
    if (!bOk) {
        // Swapping the recorded values undoes a move that got only part of the way, including a
        // clip whose start changed but whose track could not.
        pRec->Apply();              // back to where they were
        return FALSE;
    }
    pRec->m_nState = CMDSTATE_DONE;
    return TRUE;
}

namespace {

// Copies through the shared edit command: Prepare clones the tracks into the shadow song, Apply
// walks the selected clips, and Visit makes one shifted copy for each. A failed allocation stops
// the walk.
class CClipCopyCmd : public CEditCmd, public IClipVisitor {
public:
    CClipCopyCmd(CTrackView* p, LONG lOffset, int nTrackOffset)
        : m_pView(p), m_lOffset(lOffset), m_nTrackOffset((short)nTrackOffset) {}
    int GetCommandId() override { return -1; }
    LPCSTR GetName() override
    {
        static char s_sz[64];
        LoadString(GetModuleHandle(NULL), IDS_DRAG_COPY, s_sz, sizeof s_sz);
        return s_sz;
    }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override
    {
        // Every track is cloned, not just those with selected clips, since a copy may land on any
        // of them.
        for (int i = 0; i < g_pSeq->m_tracks.GETCOUNT(); i++) {
            int n;
            CTRACK* pTrack;
            if (g_pSeq->m_tracks.GETAT(i, &n, &pTrack) && !ShadowCloneTrack(pShadow, n, NULL))
                return FALSE;
        }
        return TRUE;
    }
    BOOL Apply(CSelection* pWork) override
    {
        if (!m_lOffset && !m_nTrackOffset)
            return TRUE;
        return pWork->ForEachClip(this);
    }
    int Visit(CSelection* pSel, CSTREAM* pClip) override
    {
        CTRACK* pTrack = pClip->GETTRACK();
        CSEQ* pSeq = pSel->GetSeq();
        if (!pTrack || !pSeq)
            return VISIT_STOP;
        int nDest = DestinationTrack(pTrack->m_nNumber, m_nTrackOffset);
        CTRACK* pDest = nullptr;
        // Tracks are looked up in the song of the selection being walked, not in g_pSeq, so the
        // copies go into the same song as the clips visited.
        if (!pSeq->m_tracks.LOOKUP(nDest, &pDest)) {
            pDest = CTRACK::CREATE(pSeq, nDest);
            if (!pDest)
                return VISIT_STOP;
            MarkTrackMoved(pDest);
            pTrack->COPYPROPSTO(pDest);
            InvalidateTrackRow(m_pView, m_pView->m_hwndSheet, nDest);
        }
        CSTREAM* pCopy = pClip->CREATECLONE(pDest, TRUE, TRUE);
        if (!pCopy)
            return VISIT_STOP;
        MarkStreamMoved(pCopy);
        // The shift applies to the copy alone; the source clip keeps its place. As in a move, the
        // start stops at 0.
        if (m_lOffset)
            pCopy->SETSTARTTIME(max(0L, pCopy->GETSTARTTIME() + m_lOffset));
        InvalidateRect(m_pView->m_hwndClips, NULL, FALSE);
        InvalidateNumberCell(m_pView, nDest);
        return VISIT_NEXT;
    }
    CTrackView* m_pView;
    LONG m_lOffset;
    short m_nTrackOffset;
};

} // namespace

// Moves (bCopy FALSE) or copies the selected clips; TRUE when it went into the undo history.
BOOL ClipsPaneDropClips(CTrackView* p, LONG lOffset, int nTrackOffset, BOOL bCopy)
{
    // A drop at the starting place changes nothing and leaves no step in the history.
    if (!g_pSeq || (!lOffset && !nTrackOffset))
        return FALSE;
    if (bCopy) {
        auto* pCmd = new (std::nothrow) CClipCopyCmd(p, lOffset, nTrackOffset);
        if (!pCmd)
            return FALSE;
        // Once AddToUndoHistory has accepted the command it is no longer deleted here. In every
        // other case it still belongs to this function and is freed below.
        if (pCmd->Invoke(&p->m_sel) && pCmd->CanUndo() && AddToUndoHistory(pCmd))
            return TRUE;
        delete pCmd;
        return FALSE;
    }
    auto* pRec = new (std::nothrow) CClipMoveRecord;
    if (!pRec)
        return FALSE;
    if (MoveClipsCmd(pRec, p, lOffset, nTrackOffset)) {
        if (AddToUndoHistory(pRec))
            return TRUE;
        // A move that cannot be undone must not remain, so the swap runs once more before the
        // record is deleted.
        pRec->Apply();              // the history refused it: the song goes back too
    }
    delete pRec;
    return FALSE;
}

// ---------------------------------------------------------------------------
// Mouse

static LONG Snapped(CTrackView* p, int x)
{
    // A point left of the pane counts as its left edge, so the result does not come from a time
    // before the origin.
    return SnapToGrid(max(0L, ClipsXToTime(p, max(0, x))), &p->m_snap);
}

static void SetNowTo(CTrackView* p, LONG t)
{
    // Clicking on the present time does not disturb the song.
    if (!g_pSeq || g_pSeq->m_lNow == t)
        return;
    {
        CPAUSER pause(g_pSeq);
        g_pSeq->SETNOW(t);
    }
    ClipsPaneSetNow(p, g_pSeq->m_lNow);
}

static void XorDragRect(CTrackView* p)
{
    // IsRectEmpty also calls a rectangle empty when its corners are reversed, which a rubber band
    // pulled left or up always has. State 3 is therefore let through and sorted out below.
    if (IsRectEmpty(&p->m_rcDrag) && p->m_nDragState != 3)
        return;
    HDC hdc = GetDC(p->m_hwndClips);
    RECT rc = p->m_rcDrag;
    if (p->m_nDragState == 3) {
        int l = min(rc.left, rc.right), r = max(rc.left, rc.right);
        // The band is kept below the ruler even when its stored corner lies higher. Drawing and
        // erasing apply the same limit, so they still match.
        int t = max((LONG)p->m_cyRuler, min(rc.top, rc.bottom)), b = max(rc.top, rc.bottom);
        if (r > l && b > t) {
            RECT rcBand = { l, t, r, b };
            DrawFocusRect(hdc, &rcBand);
        }
    } else {
        DrawXorFrame(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
    ReleaseDC(p->m_hwndClips, hdc);
}

static void ShowDragTime(CTrackView* p, LONG t)
{
    if (!g_pSeq)
        return;
    char sz[40];
    g_pSeq->m_meterMap.TICK2MBTSTR(t, sz);
    MsgLine("%s", sz);
    (void)p;
}

void ClipsPaneOnCancelMode(CTrackView* p)
{
    HWND hwnd = p->m_hwndClips;
    // This also ends an ordinary drag: OnLButtonUp comes here with the state already 0 when it has
    // taken the outline off itself, so the outline is not drawn back.
    int nState = p->m_nDragState;
    if (nState == 1)
        KillTimer(hwnd, IDT_DRAGARM);
    if (nState == 2 || nState == 3)
        XorDragRect(p);
    // The state must be 0 before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED
    // to this window, and with a state left over the handler would call this function again.
    p->m_nDragState = 0;
    SetRectEmpty(&p->m_rcDrag);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(p->m_hwndSheet))
        SetFocus(p->m_hwndSheet);
    SetCursor(LoadCursor(NULL, IDC_ARROW));
    MsgLine(NULL);
}

static void SelectOnly(CTrackView* p, CSTREAM* pClip)
{
    CClipSelection* pClips = p->m_sel.m_pClips;
    if (!pClips->IsEmpty()) {
        RepaintSelectionDisplay(p);
        pClips->RemoveAllClips();
    }
    pClips->AddClip(pClip);
    RepaintClipAndNumber(p, pClip);
    UpdateFromThruDisplay();
}

static void SelectRange(CTrackView* p, LONG lFrom, LONG lTo, int nFirstTrack, int nLastTrack, BOOL bClear)
{
    if (p->m_sel.m_nMode == 1) {
        CTimeSelection* pTime = p->m_sel.m_pTime;
        pTime->SelectNone();
        InvalidateNumberColumn(p);
        pTime->SetSelFrom(lFrom);
        // The range comes in with its end excluded and is stored with its last tick: 480 to 960
        // becomes 480 through 959. An empty range keeps at least its first tick.
        pTime->SetSelThru(max(lFrom, lTo - 1));
        for (int n = nFirstTrack; n <= nLastTrack && n <= 255; n++)
            if (LookupTrack(n, g_pSeq)) {
                pTime->SelectTrack(n, TRUE);
                InvalidateNumberCell(p, n);
            }
        InvalidateRect(p->m_hwndClips, NULL, FALSE);
    } else {
        CClipSelection* pClips = p->m_sel.m_pClips;
        // Without bClear the clips found are added to those already selected.
        if (bClear && !pClips->IsEmpty()) {
            RepaintSelectionDisplay(p);
            pClips->RemoveAllClips();
        }
        for (int n = nFirstTrack; n <= nLastTrack && n <= 255; n++) {
            CTRACK* pTrack = LookupTrack(n, g_pSeq);
            if (!pTrack) continue;
            for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
                CSTREAM* pClip = pTrack->m_streams.GETAT(i);
                // A clip must lie wholly within the range; one that merely overlaps it is not
                // taken.
                if (pClip->GETSTARTTIME() >= lFrom && pClip->GETENDTIME() <= lTo && !pClips->IsClipSelected(pClip)) {
                    pClips->AddClip(pClip);
                    RepaintClipAndNumber(p, pClip);
                }
            }
        }
    }
    UpdateFromThruDisplay();
}

static void OnLButtonDown(CTrackView* p, int x, int y, WPARAM wKeys)
{
    HWND hwnd = p->m_hwndClips;
    // A press while the mouse is already captured would disturb a running drag, so it is ignored.
    if (GetCapture() == hwnd || !g_pSeq)
        return;
    SetFocus(hwnd);
    if (y >= 0 && y < p->m_cyRuler) {
        LONG t = Snapped(p, x);
        // The ruler's bands are one text line high each: with a line of 16, y = 10 is in the
        // marker band and y = 20 in the measure band, where a click sets Now.
        if (y / g_cyLine >= 1) {
            SetNowTo(p, t);
            return;
        }
        const CMARKERMAP& markers = g_pSeq->m_markerMap;
        int i = markers.INDEXFORTIME(t);
        if (i < 0) {
            MessageBeep(0);
            return;
        }
        LONG lFrom = markers.ELEMENTAT(i)->m_lTime;
        // The section runs from the marker in force to the next one, or from the last marker to
        // the end of the song.
        LONG lTo = i + 1 < markers.GETCOUNT() ? markers.ELEMENTAT(i + 1)->m_lTime : g_pSeq->GETENDTIME();
        SelectRange(p, lFrom, lTo, 0, 255, TRUE);
        return;
    }
    BOOL bShift = (wKeys & MK_SHIFT) != 0;
    int nTrack;
    CSTREAM* pClip;
    if (p->m_sel.m_nMode == 0 && ClipFromPoint(p, x, y, &nTrack, &pClip)) {
        CClipSelection* pClips = p->m_sel.m_pClips;
        // A press on a clip that is already selected leaves the others selected, so that several
        // can be dragged together.
        BOOL bSelected = pClips->IsClipSelected(pClip);
        if (bShift) {
            if (bSelected) pClips->RemoveClip(pClip);
            else pClips->AddClip(pClip);
            RepaintClipAndNumber(p, pClip);
            UpdateFromThruDisplay();
            if (bSelected) {
                UpdateWindow(hwnd);
                return;                 // a removed clip starts no drag
            }
        } else if (!bSelected) {
            SelectOnly(p, pClip);
        }
        p->m_nDragState = 1;
        // The drag begins after 200 ms or once the mouse has moved 2 pixels, whichever comes
        // first. A short click therefore only selects.
        SetTimer(hwnd, IDT_DRAGARM, 200, NULL);
        SetCapture(hwnd);
        // the outline: every selected clip on the visible rows
        SetRectEmpty(&p->m_rcDrag);
        // One row is added to the page for a row that is only partly visible.
        int nRows = TrackViewPageRows(p, GetClientHeight(p->m_hwndSheet)) + 1;
        for (int i = 0; i < pClips->GetClipCount(); i++) {
            CSTREAM* pc = pClips->GetClipAt(i);
            int n = pc->GETTRACK() ? pc->GETTRACK()->m_nNumber : -1;
            if (n < p->m_nTopRow || n > p->m_nTopRow + nRows)
                continue;
            RECT rc = GetClipRect(p, pc);
            UnionRect(&p->m_rcDrag, &p->m_rcDrag, &rc);
        }
        // m_ptDragStart keeps where the outline began, for working out the offset at the drop.
        // m_ptGrab is the pointer's place within the outline, so the outline does not jump to the
        // pointer.
        p->m_ptDragStart = POINT{ p->m_rcDrag.left, p->m_rcDrag.top };
        p->m_ptGrab = POINT{ x - p->m_rcDrag.left, y - p->m_rcDrag.top };
        p->m_ptDown = POINT{ x, y };
    } else {
        if (p->m_sel.m_nMode == 0 && !bShift && !p->m_sel.m_pClips->IsEmpty()) {
            RepaintSelectionDisplay(p);
            p->m_sel.m_pClips->RemoveAllClips();
        }
        p->m_nDragState = 3;
        SetCapture(hwnd);
        // Both corners start at the pointer. The first stays as the anchor, and the second follows
        // the mouse.
        p->m_rcDrag = RECT{ x, y, x, y };
    }
    UpdateWindow(hwnd);
}

static void StartDragging(CTrackView* p)
{
    p->m_nDragState = 2;
    // GetKeyState is negative while the key is down, so Ctrl picks cursor 3 for copying and
    // otherwise 2 for moving.
    SetCursor(p->m_ahCursor[GetKeyState(VK_CONTROL) < 0 ? 3 : 2]);
    XorDragRect(p);
}

static void OnTimer(CTrackView* p, UINT_PTR id)
{
    // The wave cache gets every timer message, whatever its id.
    p->m_waveCache.OnTimer(nullptr);
    if (id != IDT_DRAGARM)
        return;
    KillTimer(p->m_hwndClips, IDT_DRAGARM);
    if (p->m_nDragState == 1)
        StartDragging(p);
}

static void OnMouseMove(CTrackView* p, int x, int y)
{
    HWND hwnd = p->m_hwndClips;
    if (GetCapture() != hwnd) {
        SetCursor(LoadCursor(NULL, IDC_ARROW));
        return;
    }
    TransportIdle();
    switch (p->m_nDragState) {
    case 1:
        if (abs(x - p->m_ptDown.x) < 2 && abs(y - p->m_ptDown.y) < 2)
            return;
        KillTimer(hwnd, IDT_DRAGARM);
        // No outline is on the screen yet, so this case does not erase one; the call at the end of
        // the function draws the first.
        p->m_nDragState = 2;
        SetCursor(p->m_ahCursor[GetKeyState(VK_CONTROL) < 0 ? 3 : 2]);
        ShowDragTime(p, Snapped(p, x));
        break;
    case 2:
    case 3:
        // The outline comes off at its old place before any scrolling, which would otherwise carry
        // its pixels along.
        XorDragRect(p);
        break;
    default:
        return;
    }
    // auto-scroll: outside the pane the time line or the rows move one step
    int dxMoved = 0, dyMoved = 0;
    if (x < 0) {
        LONG l = p->m_lTimeOrigin;
        ClipsPaneOnHScroll(p, SB_LINELEFT, 0);
        // The old origin's x under the new origin is the distance the contents moved. Going from
        // origin 480 to 360, at zoom 24 and 120 ticks a quarter, gives 24 pixels to the right.
        if (p->m_lTimeOrigin != l) dxMoved = ClipsTimeToX(p, l);
        x = 0;
    } else if (x > p->m_cxClips) {
        LONG l = p->m_lTimeOrigin;
        ClipsPaneOnHScroll(p, SB_LINERIGHT, 0);
        if (p->m_lTimeOrigin != l) dxMoved = ClipsTimeToX(p, l);
        x = p->m_cxClips;
    }
    if (y < p->m_cyRuler) {
        int n = p->m_nTopRow;
        ClipsPaneOnVScroll(p, SB_LINEUP, 0);
        // One row up from 5 to 4, with rows of 20, moves the contents down by (5 - 4) * 20 = 20
        // pixels.
        dyMoved = (n - p->m_nTopRow) * TrackViewRowHeight(p);
        y = p->m_cyRuler;
    } else if (y > p->m_cyClips) {
        int n = p->m_nTopRow;
        ClipsPaneOnVScroll(p, SB_LINEDOWN, 0);
        dyMoved = (n - p->m_nTopRow) * TrackViewRowHeight(p);
        y = p->m_cyClips;
    }
    if (dxMoved || dyMoved) {
        // The rectangle and the drag's starting point move with the contents. The band's anchor
        // thus stays on the same song position, and the offset at the drop also counts what was
        // scrolled.
        OffsetRect(&p->m_rcDrag, dxMoved, dyMoved);
        p->m_ptDragStart.x += dxMoved;
        p->m_ptDragStart.y += dyMoved;
        // The scrolled rows are painted before the outline is drawn. A later paint would wipe it,
        // and the next inversion would then leave a stray one.
        UpdateWindow(hwnd);
        // held outside, the pane goes on scrolling
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
    }
    if (p->m_nDragState == 3) {
        p->m_rcDrag.right = x;
        p->m_rcDrag.bottom = y;
    } else {
        // The outline's corner is put at the pointer less the grab point, which carries the whole
        // rectangle along at its size.
        OffsetRect(&p->m_rcDrag, x - p->m_ptGrab.x - p->m_rcDrag.left, y - p->m_ptGrab.y - p->m_rcDrag.top);
    }
    XorDragRect(p);
    ShowDragTime(p, Snapped(p, min(p->m_rcDrag.left, p->m_rcDrag.right)));
}

static void OnLButtonUp(CTrackView* p, int x, int y)
{
    HWND hwnd = p->m_hwndClips;
    if (GetCapture() != hwnd)
        return;
    // With the mouse captured, the button can be released outside the pane, where the coordinates
    // may be negative.
    x = max(0, x);
    y = max(0, y);
    int R = p->m_cyRuler, cyRow = TrackViewRowHeight(p);
    if (p->m_nDragState == 3) {
        XorDragRect(p);
        p->m_rcDrag.right = x;
        p->m_rcDrag.bottom = y;
        RECT rc = { min(p->m_rcDrag.left, p->m_rcDrag.right), min(p->m_rcDrag.top, p->m_rcDrag.bottom),
                    max(p->m_rcDrag.left, p->m_rcDrag.right), max(p->m_rcDrag.top, p->m_rcDrag.bottom) };
        LONG lFrom = ClipsXToTime(p, rc.left), lTo = ClipsXToTime(p, rc.right);
        int nFirst = p->m_nTopRow + max(0, (int)(rc.top - R)) / cyRow;
        int nLast = p->m_nTopRow + max(0, (int)(rc.bottom - R)) / cyRow;
        p->m_nDragState = 0;            // the band is off the screen
        // A band that covers neither time nor a second row was just a click, which sets Now. A
        // purely vertical pull over several rows still counts as a selection.
        if (lTo > lFrom || nLast > nFirst) {
            if (p->m_sel.m_nMode == 1)
                SelectRange(p, SnapToGrid(lFrom, &p->m_snap), SnapToGrid(lTo, &p->m_snap), nFirst, nLast, TRUE);
            else
                SelectRange(p, lFrom, lTo, nFirst, nLast, FALSE);
        } else {
            SetNowTo(p, Snapped(p, x));
        }
    } else if (p->m_nDragState == 2) {
        XorDragRect(p);
        OffsetRect(&p->m_rcDrag, x - p->m_ptGrab.x - p->m_rcDrag.left, y - p->m_ptGrab.y - p->m_rcDrag.top);
        p->m_nDragState = 0;
        // Both ends are snapped and then subtracted, and all clips move by that one difference.
        // Clips that lie off the grid keep their distances to one another.
        LONG lOffset = SnapToGrid(max(0L, ClipsXToTime(p, p->m_rcDrag.left)), &p->m_snap)
                     - SnapToGrid(max(0L, ClipsXToTime(p, p->m_ptDragStart.x)), &p->m_snap);
        // the track under a point, rounded to the nearest row; a start scrolled above the
        // pane lies on a row before the top one, so the division rounds down, not to zero
        auto trackOf = [&](int yy) {
            int d = yy + cyRow / 2 - R;
            // With a ruler of 40, rows of 20 and yy = 61, d is 31 and the row is 1. For yy = 21,
            // one row above the top, d is -9 and the result is -((19 + 9) / 20) = -1.
            return p->m_nTopRow + (d >= 0 ? d / cyRow : -((cyRow - 1 - d) / cyRow));
        };
        // Only the target is limited to real tracks. The starting row is taken as it is, since it
        // may have scrolled out of view during the drag.
        int nTrack = max(0, min(trackOf(p->m_rcDrag.top), TV_TRACKS - 1));
        int nTrackOffset = nTrack - trackOf(p->m_ptDragStart.y);
        // Ctrl counts at the moment of release, not at the start of the drag.
        ClipsPaneDropClips(p, lOffset, nTrackOffset, GetKeyState(VK_CONTROL) < 0);
    }
    ClipsPaneOnCancelMode(p);
}

// The marker band: the marker in force at the point is edited in its dialog
// and stored as one undoable step; the measure band, or no marker: a beep.
static void EditMarkerUnder(CTrackView* p, int x, int y)
{
    int i = g_pSeq && y / g_cyLine < 1 ? g_pSeq->m_markerMap.INDEXFORTIME(Snapped(p, x)) : -1;
    // The dialog works on a copy of the marker, and the song changes only when it returns TRUE.
    CMARKER m;
    if (i < 0 || !g_pSeq->m_markerMap.GETAT(i, &m)) {
        MessageBeep(0);
        return;
    }
    if (EditMarkerDialog(&m))
        ChangeMarkerAt(i, m);
}

static void OnRButtonDown(CTrackView* p, int x, int y)
{
    HWND hwnd = p->m_hwndClips;
    if (GetCapture() == hwnd)
        return;
    if (y < p->m_cyRuler) {
        EditMarkerUnder(p, x, y);
        return;
    }
    int nTrack;
    CSTREAM* pClip;
    BOOL bOnClip = ClipFromPoint(p, x, y, &nTrack, &pClip);
    if (nTrack < 0 || nTrack > 255)
        return;
    // A right click on a selected clip keeps the whole selection, so the menu can act on all of
    // it.
    if (p->m_sel.m_nMode == 0 && bOnClip && !p->m_sel.m_pClips->IsClipSelected(pClip))
        SelectOnly(p, pClip);
    SetTrackViewCurrentTrack(p, nTrack);
    // During playback Now belongs to the transport, so the click leaves it alone.
    if (!g_bPlaying)
        SetNowTo(p, Snapped(p, x));
    TrackViewContextMenu(hwnd, POINT{ x, y }, p);
}

static void OnSongChanged(CTrackView* p, int nHint, LPARAM lValue)
{
    HWND hwnd = p->m_hwndClips;
    switch (nHint) {
    case HINT_KEYSIG: case HINT_INSTRUMENTS: case HINT_TRACKPROPS: case HINT_TRACKPORT:
    case HINT_TRACKBANK: case HINT_TRACKPATCH: case HINT_SONGCLOSING:
        return;
    case HINT_NOW:
        ClipsPaneSetNow(p, (LONG)lValue);
        return;
    case HINT_TRACKEVENTS:
        // A track number of -1 stands for all tracks.
        if ((int)lValue == -1) InvalidateRect(hwnd, NULL, TRUE);
        else InvalidateTrackRow(p, hwnd, (int)lValue);
        ClipsPaneSetScrollRanges(p);
        return;
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        if (pClip && pClip->GETTRACK())
            InvalidateTrackRow(p, hwnd, pClip->GETTRACK()->m_nNumber);
        ClipsPaneSetScrollRanges(p);
        return;
    }
    case HINT_TIMEBASE: {
        // The old timebase is packed in the low word and the new one in the high word.
        int nOld = LOWORD(lValue), nNew = HIWORD(lValue);
        if (nOld > 0 && nNew > 0 && nOld != nNew) {
            // Times are kept in ticks, so they are converted to stay at the same musical place:
            // 480 at 120 ticks a quarter becomes 960 at 240.
            p->m_lTimeOrigin = MULDIV32(p->m_lTimeOrigin, nNew, nOld);
            p->m_lNowDrawn = MULDIV32(p->m_lNowDrawn, nNew, nOld);
            p->m_sel.Rescale(nOld, nNew);
            RescaleSnap(nOld, nNew, &p->m_snap);
        }
        if (nNew > 0) p->m_nTimebase = (WORD)nNew;
        InvalidateRect(hwnd, NULL, TRUE);
        return;
    }
    case HINT_SONGOPENED:
        if (g_pSeq) {
            // The snap is converted while m_nTimebase still holds the old value; the next line
            // overwrites it.
            RescaleSnap(p->m_nTimebase, g_pSeq->m_nTimebase, &p->m_snap);
            p->m_nTimebase = (WORD)g_pSeq->m_nTimebase;
            p->m_lTimeOrigin = p->m_lNowDrawn = g_pSeq->m_lNow;
        }
        ClipsPaneSetScrollRanges(p);
        InvalidateRect(hwnd, NULL, TRUE);
        return;
    case HINT_COLORS: case HINT_MARKERS: case HINT_TEMPO:
        InvalidateRect(hwnd, NULL, TRUE);
        return;
    }
    // Any hint not named above gets the full treatment, new scroll ranges and a complete repaint.
    ClipsPaneSetScrollRanges(p);
    InvalidateRect(hwnd, NULL, TRUE);
}

LRESULT CALLBACK ClipsPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTrackView* p = TrackViewFromHwnd(hwnd);
    // Messages that arrive before the view has stored this window's handle, such as WM_CREATE, end
    // up here. The vertical scroll bar gets its first range and position then.
    if (!p || p->m_hwndClips != hwnd) {
        if (msg == WM_CREATE && p) {
            SetScrollRange(p->m_hwndVScroll, SB_CTL, 0, TrackViewMaxTopRow(p, GetClientHeight(p->m_hwndSheet)), FALSE);
            SetScrollPos(p->m_hwndVScroll, SB_CTL, p->m_nTopRow, FALSE);
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // The casts to short keep the sign: with the mouse captured, points left of or above the pane
    // are negative.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_SIZE:
        p->m_cxClips = LOWORD(lParam);
        p->m_cyClips = HIWORD(lParam);
        ClipsPaneSetScrollRanges(p);
        return 0;
    case WM_ERASEBKGND:
        return 1;                       // the paint covers every pixel
    case WM_PAINT:
        ClipsPanePaint(p, hwnd);
        return 0;
    case WM_SYSCOLORCHANGE:
        InvalidateRect(hwnd, NULL, TRUE);
        return 0;
    case WM_CANCELMODE:
        ClipsPaneOnCancelMode(p);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window breaks off a drag. With state 0 there is nothing to
        // end, and this is also how the release made by ClipsPaneOnCancelMode passes through.
        if ((HWND)lParam != hwnd && p->m_nDragState)
            ClipsPaneOnCancelMode(p);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Ctrl and Esc have codes below VK_DELETE, so they get past this test, while letters and
        // digits do not.
        if (wParam >= VK_DELETE)
            return 0;
        if (wParam == VK_CONTROL && p->m_nDragState == 2) {
            // Pressing or releasing Ctrl during a drag switches the cursor at once, without
            // waiting for the mouse to move.
            SetCursor(p->m_ahCursor[msg == WM_KEYDOWN ? 3 : 2]);
        } else if (wParam == VK_ESCAPE && msg == WM_KEYDOWN && p->m_nDragState) {
            ClipsPaneOnCancelMode(p);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_TIMER:
        OnTimer(p, wParam);
        return 0;
    case WM_VSCROLL:
        ClipsPaneOnVScroll(p, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(p, x, y);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(p, x, y, wParam);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(p, x, y);
        return 0;
    // The second press of a double click is swallowed, so it starts neither a drag nor a band.
    case WM_LBUTTONDBLCLK:
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(p, x, y);
        return 0;
    case WMU_SONGCHANGED:
        OnSongChanged(p, (int)wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
