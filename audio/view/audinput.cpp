// The Audio view's input: its keys and tool letters, the commands of its
// buttons, the tool buttons, the mouse messages of the frame and its panes
// (what the view takes itself, and the rest for the current tool), the
// position read-out and the timers.
#include "audio/view/audioview.h"
#include <new>
#include <algorithm>
#include <stdio.h>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/mainwnd.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/controls.h"
#include "audio/view/audselection.h"
#include "audio/view/audselecttool.h"
#include "audio/view/audknob.h"

// ---- the hit state

void SetAudioHit(CAudioView* p, BOOL bFound, const AudioHit& hit)
{
    // Everything is reset before the checks, so a miss or an index out of range leaves no trace of
    // the previous hit.
    p->bHit = FALSE;
    p->hitClip = nullptr;
    p->nHitIndex = -1;
    p->pHitAudio = nullptr;
    p->rcHit = RECT{};
    p->nHitRow = -1;
    p->nHitZone = AUDHIT_BODY;
    if (!bFound || hit.nRow < 0 || hit.nRow >= (int)p->rows.size())
        return;
    const AudioTrackRow& row = p->rows[hit.nRow];
    if (hit.nItem < 0 || hit.nItem >= (int)row.items.size())
        return;
    const AudioRowItem& it = row.items[hit.nItem];
    p->bHit = TRUE;
    p->hitClip = it.pClip;
    p->nHitIndex = it.nIndex;
    p->pHitAudio = it.pAudio;
    p->rcHit = hit.rc;
    p->nHitRow = hit.nRow;
    p->nHitZone = hit.nZone;
}

static void ClearAudioHit(CAudioView* p)
{
    SetAudioHit(p, FALSE, AudioHit());
}

// Button presses pass TRUE for bSwitch, plain mouse movement FALSE.
static void HitTestAt(CAudioView* p, int x, int y, BOOL bSwitch)
{
    AudioHit hit;
    BOOL b = AudioHitTestEx(p, x, y, bSwitch, &hit);
    SetAudioHit(p, b, hit);
}

static BOOL PaneHasCapture(const CAudioView* p)
{
    HWND h = GetCapture();
    return h && (h == p->hwndClips || h == p->hwndRuler || h == p->hwndTrackPane);
}

// ---- tools

namespace {
// Indexed directly by tool id; an empty slot means the built-in choice in NewAudioTool.
AudioToolFactory s_apfnFactory[AV_ID_SCRUB + 1];
}

void RegisterAudioToolFactory(int id, AudioToolFactory pfn)
{
    if (id >= AV_ID_SELECT && id <= AV_ID_SCRUB)
        s_apfnFactory[id] = pfn;
}

// A registered factory takes precedence over the built-in tools. The caller owns the result, which
// is nullptr for an id nobody provides.
static CAudTool* NewAudioTool(int id)
{
    if (s_apfnFactory[id])
        return s_apfnFactory[id](id);
    switch (id) {
    case AV_ID_SELECT: case AV_ID_SELECTTIME:
        return NewAudioSelectTool(FALSE);
    case AV_ID_SCISSORS:
        return NewAudioSelectTool(TRUE);
    }
    return nullptr;
}

BOOL SetAudioTool(CAudioView* p, int id)
{
    if (id < AV_ID_SELECT || id > AV_ID_SCRUB || !p->pSelection)
        return FALSE;
    // Invalidated while the selection still exists, since after SelectNone there is nothing left
    // to tell which areas to redraw.
    InvalidateAudioSelection(p);
    p->pSelection->SelectNone();
    p->pSelection->bTimeSelect = id == AV_ID_SELECTTIME ? 1 : 0;
    CAudTool* pNew = NewAudioTool(id);
    // The old tool is detached and deleted only once the new one has attached, so a failure leaves
    // the view with a working tool.
    BOOL bOk = pNew && pNew->Attach(p);
    if (bOk) {
        CAudTool* pOld = p->pTool;
        p->pTool = pNew;
        if (pOld) {
            pOld->Detach();
            delete pOld;
        }
        RefreshCursor();
    } else {
        delete pNew;
    }
    // Sets all the tool buttons, not just two: after a failure the pressed button springs back to
    // the tool still in use.
    for (int i = AV_ID_SELECT; i <= AV_ID_SCRUB; i++)
        if (HWND h = GetDlgItem(p->m_hwnd, i))
            SendMessage(h, CHKBIT_SETSTATE, i == (bOk ? id : p->nToolId) ? 1 : 0, 0);
    if (bOk)
        p->nToolId = id;
    return bOk;
}

// ---- keys

static const DlgKeyButton AudioViewKeyTable[] = {
    { 'S', AV_ID_SELECT }, { 'T', AV_ID_SELECTTIME }, { 'C', AV_ID_SCISSORS }, { 'L', AV_ID_LINE },
    { 'B', AV_ID_SCRUB }, { 'N', AV_ID_SNAP }, { 'M', AV_ID_MBT }, { 'A', AV_ID_SAMPLES }, { 0, 0 },
};

void AudioViewOnKey(CAudioView* p, HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData)
{
    // The tool sees both presses and releases, before the view acts on a press itself.
    if (p->pTool)
        p->pTool->OnKey(hwnd, nKey, bDown, lKeyData);
    if (!bDown)
        return;
    BOOL bCaptured = PaneHasCapture(p);
    int nBar = -1, nCode = 0;
    switch (nKey) {
    case VK_ESCAPE:
        // Escape abandons a drag by cancelling the pane that holds the mouse; without a capture it
        // does nothing.
        if (bCaptured)
            SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
        return;
    case VK_UP: nBar = 1; nCode = SB_LINEUP; break;
    case VK_DOWN: nBar = 1; nCode = SB_LINEDOWN; break;
    case VK_PRIOR: nBar = 1; nCode = SB_PAGEUP; break;
    case VK_NEXT: nBar = 1; nCode = SB_PAGEDOWN; break;
    case VK_HOME: nBar = 1; nCode = SB_TOP; break;
    case VK_END: nBar = 1; nCode = SB_BOTTOM; break;
    case VK_LEFT: nBar = 0; nCode = SB_LINEUP; break;
    case VK_RIGHT: nBar = 0; nCode = SB_LINEDOWN; break;
    case VK_DELETE:
        if (g_hwndFrame)
            SendMessage(g_hwndFrame, WM_COMMAND, 520, 0);
        return;
    default:
        return;
    }
    // Scrolling would shift the scale under a drag in progress, so the key only beeps.
    if (bCaptured) {
        MessageBeep(0);
        return;
    }
    ScrollAudioScale(p, nBar == 1, nCode, 0);
}

void AudioViewOnChar(CAudioView* p, UINT ch)
{
    char sz[2] = { (char)ch, 0 };
    CharUpperA(sz);
    // The cast to BYTE keeps characters above 127 from turning into huge values through sign
    // extension.
    UINT c = (BYTE)sz[0];
    if (!DlgKeyTableToButton(p->m_hwnd, c, AudioViewKeyTable))
        DlgMnemonicToButton(p->m_hwnd, c);
}

// ---- commands

// after a zoom: both axes' keys, so the next view opens as this one is
static void StoreZoomKeys()
{
    const AudioViewSettings* pSet = GetAudioViewSettings();
    WriteIniInt("Audio View", "HZoomNumer", pSet->nHZoomNumer, NULL);
    WriteIniLong("Audio View", "HZoomDenom", pSet->lHZoomDenom, NULL);
    WriteIniInt("Audio View", "VZoomNumer", pSet->nVZoomNumer, NULL);
    WriteIniLong("Audio View", "VZoomDenom", pSet->lVZoomDenom, NULL);
}

// a horizontal zoom that keeps Now at its column when it was shown
static void ZoomHorizontally(CAudioView* p, BOOL bIn, BOOL bShift)
{
    RECT rc = { 0, 0, 0, 0 };
    if (p->hwndClips)
        GetClientRect(p->hwndClips, &rc);
    // Now's column is measured with the old scale, because ZoomAudioView changes hScale.
    int x = SamplesToPixels(p->lNowSample, p->hScale);
    if (!ZoomAudioView(p, FALSE, bIn, bShift))
        return;
    StoreZoomKeys();
    if (x >= rc.left && x < rc.right) {
        // The new origin is Now less the samples that x pixels cover at the new scale. With Now at
        // 100000, column 200 and 100 samples per pixel, it becomes 80000, and Now is at column 200
        // again. Near the start of the song it stops at 0.
        LONG v = std::max(0L, p->lNowSample - MulDiv64(x, (LONG)p->hScale.lDenom, p->hScale.nNumer));
        if (p->hScale.lMaxOrigin > v)
            SetAudioScaleOrigin(p, FALSE, v, FALSE);
    }
    InvalidateRect(p->hwndClips, NULL, TRUE);
    InvalidateRect(p->hwndRuler, NULL, TRUE);
}

void AudioViewOnCommand(CAudioView* p, int id, HWND hwndCtl, UINT nNotify)
{
    if (nNotify != BN_CLICKED && nNotify != BN_DOUBLECLICKED)
        return;
    // Ids beyond the view's own buttons belong to the frame; the event properties command is the
    // one exception handled here.
    if (id > AV_ID_SAMPLES && id != IDM_AUDIO_EVENTPROPS) {
        if (g_hwndFrame)
            SendMessage(g_hwndFrame, WM_COMMAND, MAKEWPARAM(id, nNotify), (LPARAM)hwndCtl);
        return;
    }
    BOOL bShift = GetKeyState(VK_SHIFT) < 0;
    switch (id) {
    case AV_ID_ZOOMIN_V: case AV_ID_ZOOMOUT_V:
        if (ZoomAudioView(p, TRUE, id == AV_ID_ZOOMIN_V, bShift)) {
            StoreZoomKeys();
            InvalidateRect(p->hwndTrackPane, NULL, TRUE);
        }
        break;
    case AV_ID_ZOOMIN_H: case AV_ID_ZOOMOUT_H:
        ZoomHorizontally(p, id == AV_ID_ZOOMIN_H, bShift);
        break;
    case AV_ID_SELECT: case AV_ID_SELECTTIME: case AV_ID_SCISSORS: case AV_ID_LINE: case AV_ID_SCRUB:
        SetAudioTool(p, id);
        break;
    case AV_ID_SNAP:
        AudioViewSnapCommand(p);
        break;
    case AV_ID_MBT: case AV_ID_SAMPLES:
        SetAudioUnits(p, id == AV_ID_MBT);
        break;
    case IDM_AUDIO_EVENTPROPS:
        AudioEventPropertiesDlg(p, 117);
        break;
    }
    // The clicked button would otherwise keep the focus, and the view's keys and tool letters
    // would go to it.
    SetFocus(p->m_hwnd);
}

// ---- the read-out

void FormatAudioReadout(CAudioView* p, HWND hwnd, int x, int y, char* psz, int cch)
{
    *psz = 0;
    // The clips pane has both axes, the ruler only time and the track pane only height; another
    // window leaves the text empty.
    BOOL bX = hwnd == p->hwndClips || hwnd == p->hwndRuler;
    BOOL bY = hwnd == p->hwndClips || hwnd == p->hwndTrackPane;
    if (!bX && !bY)
        return;
    // Besides formatting, this records the cursor position in both scales, with 0 for an axis the
    // pane lacks.
    p->hScale.lCursor = bX ? PixelsToSamples(x, p->hScale) : 0;
    p->vScale.lCursor = bY ? PixelsToSamples(y, p->vScale) : 0;
    char szX[40] = "";
    if (bX) {
        LONG t = p->hScale.lCursor;
        if (p->nUnits == 0) {
            if (p->nSnap != 0)
                t = SnapSampleTime(p, t);
            snprintf(szX, sizeof szX, "%ld", (long)t);
        } else {
            LONG lTicks = SampleToSnappedTicks(p, std::max(0L, t));
            FormatValue(&lTicks, VT_TIME, szX, 0, sizeof szX);
        }
    }
    // The height within the row. The remainder of a negative position is negative, so one row is
    // added to bring it into range.
    LONG u = p->vScale.lCursor % AUDIO_ROW_UNITS;
    if (u < 0)
        u += AUDIO_ROW_UNITS;
    // The row's top reads 100 percent and the value falls going down: offset 8192 gives 50, 16384
    // gives 0 and 24576 gives -50.
    long lLevel = (long)MulDiv64(200, 16384 - u, 32768);
    if (bX && bY)
        snprintf(psz, cch, "X = %s, Y = %ld%%", szX, lLevel);
    else if (bX)
        snprintf(psz, cch, "X = %s", szX);
    else
        snprintf(psz, cch, "Y = %ld%%", lLevel);
}

static void DrawAudioReadout(CAudioView* p, LPCSTR psz)
{
    int W = GetClientWidth(p->m_hwnd);
    // The read-out sits to the right of the first 20 button widths and is left out when the window
    // has no room for it.
    if (W - p->cxVScroll <= 20 * p->cxButton)
        return;
    RECT rc = { 20 * p->cxButton, p->yButton + 4, std::min(32 * p->cxButton, W - p->cxVScroll), p->yButton + p->cyButton };
    HDC hdc = GetDC(p->m_hwnd);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    // The opaque rectangle also wipes what a longer earlier text left behind.
    ExtTextOut(hdc, rc.left, rc.top, ETO_OPAQUE | ETO_CLIPPED, &rc, psz, (UINT)strlen(psz), NULL);
    SelectObject(hdc, hOld);
    ReleaseDC(p->m_hwnd, hdc);
    lstrcpyn(p->szReadout, psz, sizeof p->szReadout);
}

// ---- the mouse

void AudioViewOnButtonDown(CAudioView* p, HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys)
{
    // A left press while the right button is down is ignored; AudioViewOnRButtonDown does the
    // reverse.
    if (nKeys & MK_RBUTTON)
        return;
    // the line tool draws over a whole track from the track pane
    if (hwnd == p->hwndTrackPane && !(p->pTool && p->nToolId == AV_ID_LINE)) {
        // Pixels become scale units and then a row number; a press above the first row or below
        // the last selects nothing.
        LONG v = PixelsToSamples(y, p->vScale);
        if (v >= 0 && v / AUDIO_ROW_UNITS < (LONG)p->rows.size())
            ToggleRowSelection(p, (int)(v / AUDIO_ROW_UNITS));
        return;
    }
    ClearAudioHit(p);
    if (hwnd == p->hwndClips) {
        HitTestAt(p, x, y, TRUE);
        p->ptClick = POINT{ x, y };
        // The name and level zones are taken by the view itself, so the tool never sees those
        // presses.
        if (p->bHit && p->nHitZone == AUDHIT_NAME) {
            RenameAudioEvent(p);
            return;
        }
        if (p->bHit && p->nHitZone == AUDHIT_LEVEL) {
            BeginLevelDrag(p, hwnd);
            return;
        }
    }
    if (p->pTool)
        p->pTool->OnLButtonDown(hwnd, bDouble, x, y, nKeys);
}

void AudioViewOnRButtonDown(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys)
{
    if (nKeys & MK_LBUTTON)
        return;
    ClearAudioHit(p);
    if (hwnd == p->hwndClips)
        HitTestAt(p, x, y, TRUE);
    // Shift with the right button opens the event's properties directly and skips both the tool
    // and the menu.
    if ((nKeys & MK_SHIFT) && p->bHit) {
        AudioEventPropertiesDlg(p, 117);
        return;
    }
    if (p->pTool)
        p->pTool->OnRButtonDown(hwnd, FALSE, x, y, nKeys);
    // The click point is moved to the snapped sample's column, while the menu still opens at the
    // real mouse position.
    p->ptClick = POINT{ SamplesToPixels(SnapSampleTime(p, PixelsToSamples(x, p->hScale)), p->hScale), y };
    AudioRightButtonMenu(p, hwnd, x, y);
}

void AudioViewOnMouseMove(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys)
{
    // A level drag takes all movement until the button is released or the drag cancelled;
    // read-out, hit state and tool are left alone.
    if (p->bLevelDrag) {
        TrackLevelDrag(p, FALSE, y, p->hwndClips);
        return;
    }
    char sz[80];
    FormatAudioReadout(p, hwnd, x, y, sz, sizeof sz);
    if (*sz)
        DrawAudioReadout(p, sz);
    BOOL bCaptured = GetCapture() != NULL;
    // The hit is refreshed only while the mouse is free, so a drag keeps the event it began on
    // even when it passes over others.
    if (!bCaptured) {
        ClearAudioHit(p);
        if (hwnd == p->hwndClips)
            HitTestAt(p, x, y, FALSE);
    }
    // while the mouse is held the tool shows its own
    if (!bCaptured) {
        if (hwnd == p->hwndClips && p->bHit && p->nHitZone == AUDHIT_NAME)
            SetCursor(LoadCursor(NULL, IDC_IBEAM));
        else if (hwnd == p->hwndClips && p->bHit && p->nHitZone == AUDHIT_LEVEL && p->hcurLevel)
            SetCursor(p->hcurLevel);
        else
            SetToolCursor(p->pTool);
    }
    if (p->pTool)
        p->pTool->OnMouseMove(hwnd, x, y, nKeys);
}

void AudioViewOnButtonUp(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys)
{
    if (p->bLevelDrag) {
        TrackLevelDrag(p, TRUE, y, p->hwndClips);
        return;
    }
    if (p->pTool)
        p->pTool->OnLButtonUp(hwnd, x, y, nKeys);
}

void AudioViewOnCancelMode(CAudioView* p, HWND hwnd)
{
    // Any confinement of the cursor is lifted first, whether a level drag or the tool is being
    // cancelled.
    ClipCursor(NULL);
    if (p->bLevelDrag) {
        CancelLevelDrag(p);
        return;
    }
    if (p->pTool)
        p->pTool->Cancel(hwnd);
}

void AudioViewOnTimer(CAudioView* p, HWND hwnd, UINT nId)
{
    // Pending row redraws are flushed on every timer message, whatever its id, before the tool
    // gets it.
    FlushRowRedraws(p);
    if (p->pTool)
        p->pTool->OnTimer(hwnd, nId);
}
