// The Audio view's line tool: a straight gain line over one row, drawn as a
// symmetric envelope about the row's centre line; on release it becomes one
// undoable fade of that track's audio between the line's two sample times.
// From the track pane the line spans the whole track at one level.
#include "audio/view/audtools.h"
#include <stdlib.h>
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/audioselection.h"
#include "audio/cmds/audcmd.h"
#include "res_audedit.h"

namespace {

// The highest level the line can give, in row units from the centre line; it is also handed to the
// fade on release.
const LONG FULL = 16384;

// The vertical scale uses the same conversions as the time scale, with row units in place of
// samples. Row n covers the units from n * AUDIO_ROW_UNITS up to the next row.
int PixelOfUnits(const CAudioView* p, LONG v) { return SamplesToPixels(v, p->vScale); }
LONG UnitsOfPixel(const CAudioView* p, int y) { return PixelsToSamples(y, p->vScale); }

} // namespace

CAudLineTool::CAudLineTool() : CAudTool(LoadCursor(GetModuleHandle(NULL), "PENCIL")) {}

// The level is the distance from the row's centre, the same above and below it: 5000 units either
// way is 5000, and 20000 is cut to 16384.
LONG CAudLineTool::LevelAt(int y) const
{
    LONG c = (LONG)nRow * AUDIO_ROW_UNITS + AUDIO_ROW_UNITS / 2;
    // a point past the row's edge (no confinement for posted moves) is full level
    return std::min(FULL, labs(c - UnitsOfPixel(m_pView, y)));
}

// Needs nRow and bTrackMode set already. Snapping goes through samples and back, so x lands on the
// pixel of the snapped time; a track pane line has no x to snap.
void CAudLineTool::Constrain(POINT* pt, UINT nKeys) const
{
    CAudioView* p = m_pView;
    if (!bTrackMode && p->nSnap != 0)
        pt->x = SamplesToPixels(SnapSampleTime(p, PixelsToSamples(pt->x, p->hScale)), p->hScale);
    if (nKeys & MK_SHIFT) {
        LONG c = (LONG)nRow * AUDIO_ROW_UNITS + AUDIO_ROW_UNITS / 2;
        LONG d = UnitsOfPixel(p, pt->y) - c;
        // Rounds to the nearest of four steps per full level. Half a step is added away from zero
        // because the division truncates: 5000 becomes 7048 / 4096 = 1 step, 4096, and -7000
        // becomes -9048 / 4096 = -2 steps, -8192.
        d = (d > 0 ? d + 2048 : d - 2048) / 4096 * 4096;
        pt->y = PixelOfUnits(p, c + d);
    }
}

void CAudLineTool::OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys)
{
    (void)bDouble;
    CAudioView* p = m_pView;
    if (!p || bDrawing || (hwnd != p->hwndClips && hwnd != p->hwndTrackPane))
        return;
    LONG v = UnitsOfPixel(p, y);
    if (v < 0 || v / AUDIO_ROW_UNITS >= (LONG)p->rows.size())
        return;
    bTrackMode = hwnd == p->hwndTrackPane;
    nRow = (int)(v / AUDIO_ROW_UNITS);
    yCentre = PixelOfUnits(p, (LONG)nRow * AUDIO_ROW_UNITS + AUDIO_ROW_UNITS / 2);
    // the pointer stays in the half of the row it pressed in
    RECT rc = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    if (bTrackMode) {
        GetWindowRect(hwnd, &rc);
        rc.top = 0;
        rc.bottom = GetSystemMetrics(SM_CYSCREEN);
    }
    POINT ptCentre = { 0, yCentre };
    ClientToScreen(hwnd, &ptCentre);
    // Since a level is a distance from the centre, a pointer that crossed it would start raising
    // the level again.
    if (y < yCentre)
        rc.bottom = ptCentre.y;
    else
        rc.top = ptCentre.y;
    ClipCursor(&rc);
    ptStart = POINT{ x, y };
    Constrain(&ptStart, nKeys);
    if (bTrackMode) {
        RECT rcClips = { 0, 0, 0, 0 };
        GetClientRect(p->hwndClips, &rcClips);
        ptStart.x = 0;
        ptEnd = POINT{ rcClips.right, ptStart.y };
        // A track pane line always covers sample 0 to the extent, so only its level follows the
        // pointer. It is drawn across the clips pane, whose width supplies the end point.
        lStartSample = 0;
        lEndSample = p->hScale.lExtent;
    } else {
        lStartSample = lEndSample = PixelsToSamples(ptStart.x, p->hScale);
        // The pixel is derived again from the sample, so that the drawn start and the stored start
        // agree.
        ptStart.x = SamplesToPixels(lStartSample, p->hScale);
        ptEnd = ptStart;
    }
    hwndPane = hwnd;
    SetCapture(hwnd);
    // Set before the call below, since OnMouseMove does nothing unless bDrawing is on. With
    // bLineDrawn off, that first call draws the line without trying to erase one.
    bDrawing = TRUE;
    bLineDrawn = FALSE;
    OnMouseMove(hwnd, x, y, nKeys);
}

// Spans the start, the old end and the new end, so the preview left by the previous move is
// repainted with the new one. It must therefore be called before lEndSample is updated. The
// margins of 2 and 3 pixels take in the line's ends.
RECT CAudLineTool::AffectedRect(LONG lNewEnd) const
{
    CAudioView* p = m_pView;
    RECT rc = { 0, 0, 0, 0 };
    GetClientRect(p->hwndClips, &rc);
    rc.top = std::max(rc.top, (LONG)PixelOfUnits(p, (LONG)nRow * AUDIO_ROW_UNITS));
    rc.bottom = std::min(rc.bottom, (LONG)PixelOfUnits(p, (LONG)(nRow + 1) * AUDIO_ROW_UNITS));
    if (!bTrackMode) {
        LONG a = std::min({ lStartSample, lEndSample, lNewEnd }), b = std::max({ lStartSample, lEndSample, lNewEnd });
        rc.left = std::max(rc.left, (LONG)SamplesToPixels(a, p->hScale) - 2);
        rc.right = std::min(rc.right, (LONG)SamplesToPixels(b, p->hScale) + 3);
    }
    return rc;
}

void CAudLineTool::OnMouseMove(HWND hwnd, int x, int y, UINT nKeys)
{
    CAudioView* p = m_pView;
    if (!p || !bDrawing || hwnd != hwndPane)
        return;
    SetToolCursor(this);
    POINT pt = { x, y };
    BOOL bScrolled = FALSE;
    LONG lNewEnd = lEndSample;
    if (!bTrackMode) {
        // The old line has to go while its pixels are still where it was drawn; after a scroll the
        // second XOR would miss them.
        if (bLineDrawn) {
            DrawLine();
            bLineDrawn = FALSE;
        }
        bScrolled = AudioAutoScroll(p, (int*)&pt.y, (int*)&pt.x);
        if (bScrolled) {
            // the start keeps its sample; its pixel moved with the scroll
            ptStart.x = SamplesToPixels(lStartSample, p->hScale);
            ptStart.y = PixelOfUnits(p, UnitsOfPixel(p, ptStart.y));
        }
    }
    Constrain(&pt, nKeys);
    if (!bTrackMode)
        lNewEnd = PixelsToSamples(pt.x, p->hScale);
    // Only a track pane line can still be drawn here. The test follows Constrain, so with Shift
    // held a move within the same step redraws nothing.
    if (bLineDrawn && lNewEnd == lEndSample && pt.y == ptEnd.y)
        return;
    if (bLineDrawn) {
        DrawLine();
        bLineDrawn = FALSE;
    }
    RECT rc = AffectedRect(lNewEnd);
    if (bTrackMode) {
        ptStart.y = ptEnd.y = pt.y;
    } else {
        ptEnd = pt;
        lEndSample = lNewEnd;
        // While the line has no length its start takes the pointer's height. A vertical move after
        // the press thus picks the starting level, which stays fixed once the end moves away.
        if (lEndSample == lStartSample) {
            ptStart.y = pt.y;
            Constrain(&ptStart, nKeys);
        }
    }
    LONG y1 = LevelAt(ptStart.y), y2 = LevelAt(ptEnd.y);
    // The preview runs forwards in time, so a line drawn leftwards is turned round: start 9000 at
    // level 4096 and end 1000 at level 12288 give from 1000, thru 9000, gain 12288 and delta
    // -8192.
    if (lStartSample <= lEndSample) {
        p->lFadeFrom = lStartSample;
        p->lFadeThru = lEndSample;
        p->lFadeGain = y1;
        p->lFadeGainDelta = y2 - y1;
    } else {
        p->lFadeFrom = lEndSample;
        p->lFadeThru = lStartSample;
        p->lFadeGain = y2;
        p->lFadeGainDelta = y1 - y2;
    }
    // the waveform as it will sound, then the line over it
    InvalidateRect(p->hwndClips, &rc, TRUE);
    // Painted at once, not later: a delayed paint would wipe the line, and the next XOR would then
    // draw it instead of erasing it.
    UpdateWindow(p->hwndClips);
    DrawLine();
    bLineDrawn = TRUE;
    if (bScrolled)
        GENERATEMOUSEMOVEWHILELBUTTONISDOWN(hwnd, NULL, 100);
}

// Each call inverts the pixels, so a second call with the same points and scroll position erases
// the first. bLineDrawn records which state the pane is in, and callers keep it up to date.
void CAudLineTool::DrawLine()
{
    CAudioView* p = m_pView;
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    // the part inside the pane's samples, its ends found along the line
    LONG t0 = PixelsToSamples(0, p->hScale), t1 = PixelsToSamples(rc.right, p->hScale);
    LONG a = lStartSample, b = lEndSample;
    int ya = ptStart.y, yb = ptEnd.y;
    int xa = ptStart.x, xb = ptEnd.x;
    if (!bTrackMode) {
        if (a > b) {
            std::swap(a, b);
            std::swap(ya, yb);
        }
        if (b < t0 || a > t1)
            return;
        // SamplesToPixels stops at 32767 pixels either way, which would tilt a line with a distant
        // end, so the ends are cut in samples first. From sample 1000 at y 20 to 5000 at y 60, a
        // pane starting at 2000 cuts at y 20 + 40 * 1000 / 4000 = 30.
        auto YAt = [&](LONG t) { return b == a ? ya : ya + (int)MulDiv64(yb - ya, t - a, b - a); };
        LONG ca = std::max(a, t0), cb = std::min(b, t1);
        int yca = YAt(ca), ycb = YAt(cb);
        ya = yca;
        yb = ycb;
        xa = SamplesToPixels(ca, p->hScale);
        xb = SamplesToPixels(cb, p->hScale);
    }
    HDC hdc = GetDC(p->hwndClips);
    int nOldRop = SetROP2(hdc, R2_XORPEN);
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(WHITE_PEN));
    MoveToEx(hdc, xa, ya, NULL);
    LineTo(hdc, xb, yb);
    // The lower half of the envelope mirrors the upper: with the centre at 50, y 30 becomes 70.
    MoveToEx(hdc, xa, 2 * yCentre - ya, NULL);
    LineTo(hdc, xb, 2 * yCentre - yb);
    SelectObject(hdc, hOld);
    SetROP2(hdc, nOldRop);
    ReleaseDC(p->hwndClips, hdc);
}

void CAudLineTool::ClearPreview()
{
    if (m_pView)
        ClearAudioFadePreview(m_pView);
}

void CAudLineTool::OnKey(HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData)
{
    (void)hwnd;
    // Shift's first press and its release requantise at once, not its repeats
    if (!bLineDrawn || nKey != VK_SHIFT || (bDown && (lKeyData & 0x40000000)) || !m_pView)
        return;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hwndPane, &pt);
    // No mouse message comes with the key, so a move is made up from the pointer's present
    // position, with the Shift state taken from the key.
    OnMouseMove(hwndPane, pt.x, pt.y, MK_LBUTTON | (bDown ? MK_SHIFT : 0));
}

void CAudLineTool::Cancel(HWND hwnd)
{
    (void)hwnd;
    CAudioView* p = m_pView;
    if (!bDrawing || !p)
        return;
    // Cleared before the capture is released, so a Cancel brought on by that release returns at
    // once.
    bDrawing = FALSE;
    if (GetCapture() == hwndPane)
        ReleaseCapture();
    ClipCursor(NULL);
    if (bLineDrawn)
        DrawLine();
    ClearPreview();
    RECT rc = AffectedRect(lEndSample);
    InvalidateRect(p->hwndClips, &rc, TRUE);
    bLineDrawn = FALSE;
}

void CAudLineTool::OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys)
{
    (void)hwnd;
    (void)x;
    (void)y;
    (void)nKeys;
    CAudioView* p = m_pView;
    if (!bDrawing || !p)
        return;
    // A press without any length changes nothing in the song. Otherwise the line as last drawn is
    // used, not the coordinates of the release.
    if (lStartSample == lEndSample) {
        Cancel(hwndPane);
        return;
    }
    bDrawing = FALSE;
    if (GetCapture() == hwndPane)
        ReleaseCapture();
    ClipCursor(NULL);
    if (bLineDrawn)
        DrawLine();
    bLineDrawn = FALSE;
    LONG y1 = LevelAt(ptStart.y), y2 = LevelAt(ptEnd.y);
    LONG a = lStartSample, b = lEndSample;
    if (!bTrackMode && a > b) {
        std::swap(a, b);
        // The levels change places with the times, so y1 still belongs to the earlier sample.
        std::swap(y1, y2);
    }
    // The rows are checked again because their number may have dropped during the drag.
    if (g_pSeq && nRow < (int)p->rows.size()) {
        CSampleTimeSelection sel(g_pSeq);
        sel.SetSelFrom(a);
        sel.SetSelThru(b);
        sel.SelectTrack(p->rows[nRow].nTrack, TRUE);
        AUDFADEPARAMS fade[2] = { { 1, y1, y2, FULL }, { 0, 0, 0, 0 } };
        FileAudioFade(&sel, fade, 0, IDS_AV_DRAWVOLUME);
    }
    RECT rc;
    GetClientRect(p->hwndClips, &rc);
    rc.top = PixelOfUnits(p, (LONG)nRow * AUDIO_ROW_UNITS);
    rc.bottom = PixelOfUnits(p, (LONG)(nRow + 1) * AUDIO_ROW_UNITS);
    InvalidateRect(p->hwndClips, &rc, TRUE);
    ClearPreview();
}

// ---- the factories

static CAudTool* NewScrubOrLineTool(int id)
{
    // One factory is registered for both ids. It returns NULL for any other id, or when memory
    // runs out.
    if (id == AV_ID_SCRUB)
        return new (std::nothrow) CAudScrubTool;
    if (id == AV_ID_LINE)
        return new (std::nothrow) CAudLineTool;
    return nullptr;
}

void RegisterAudioScrubAndLineTools()
{
    RegisterAudioToolFactory(AV_ID_LINE, NewScrubOrLineTool);
    RegisterAudioToolFactory(AV_ID_SCRUB, NewScrubOrLineTool);
}
