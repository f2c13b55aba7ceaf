// The control bar's read-outs and button states, refreshed from the song.
#include "app/controlbar/cbstate.h"
#include "resource.h"
#include "orvutil.h"
#include "core/selection.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/values.h"
#include "shell/viewbase/view.h"

namespace {

// Copies the state of the song and the transport into the child controls of the control bar. The
// update functions return early or skip the control when the bar is absent, and those that read
// the song also need g_pSeq. New values are compared with the control's text or with the last
// values kept in g_cbar, so unchanged read-outs are not drawn again. UpdateMeasureScrollRange
// stores the highest measure that UpdateNowDisplay later uses as its limit, so it has to run when
// the song's length changes.
HWND Control(int id) { return g_hwndControlBar ? GetDlgItem(g_hwndControlBar, id) : NULL; }

// a new text only: an unchanged read-out is not drawn again
void SetTextIfChanged(HWND hwnd, LPCSTR psz)
{
    char sz[80];
    if (!hwnd)
        return;
    GetWindowText(hwnd, sz, sizeof sz);
    if (lstrcmp(sz, psz))
        SetWindowText(hwnd, psz);
}

void SetButton(int id, BOOL bDown)
{
    if (HWND hwnd = Control(id))
        SendMessage(hwnd, CHKBIT_SETSTATE, bDown ? 1 : 0, 0);
}

void SetPicture(HWND hwnd, LPCSTR pszBitmap)
{
    // The control's window text holds the name of its bitmap, so comparing texts tells whether the
    // picture changes.
    char sz[32];
    GetWindowText(hwnd, sz, sizeof sz);
    if (lstrcmpi(sz, pszBitmap))
        SetWindowText(hwnd, pszBitmap);
    // The repaint is forced even for the same picture, because callers may have just changed the
    // button's state. UpdateWindow draws it at once instead of waiting for the message loop.
    InvalidateRect(hwnd, NULL, FALSE);
    UpdateWindow(hwnd);
}

} // namespace

void SetTransportButtons(BOOL bPlaying, BOOL bRecording)
{
    if (!g_hwndControlBar)
        return;
    BOOL bActive = bPlaying || bRecording;
    static const int s_aid[] = { CBC_SMPTEFORMAT, CBC_MEASURES, CBC_PUNCH, CBC_STEP, CBC_CLOCK };
    // These controls are locked for as long as the transport plays or records, and released by the
    // call with both flags FALSE.
    for (int id : s_aid)
        EnableWindow(Control(id), !bActive);
    if (bActive) {
        HWND hwndScroll = Control(CBC_MEASURES);
        InvalidateRect(hwndScroll, NULL, TRUE);
        // The position is set to the value it already has; the point is the redraw, and the thumb
        // does not move.
        SetScrollPos(hwndScroll, SB_CTL, GetScrollPos(hwndScroll, SB_CTL), TRUE);
    }
    SetButton(CBC_PLAY, bPlaying);
    SetButton(CBC_RECORD, bRecording);
}

void SetLoopButton(BOOL bRewindTo, BOOL bStopAt, BOOL bRestart)
{
    // One of the three settings is enough to show the button pressed.
    SetButton(CBC_LOOP, bRewindTo || bStopAt || bRestart);
}

void SetPunchButton(BOOL bOverwrite, BOOL bAutoPunch)
{
    HWND hwnd = Control(CBC_PUNCH);
    if (!hwnd)
        return;
    // State first, picture second: SetPicture repaints at once and so shows both changes together.
    SendMessage(hwnd, CHKBIT_SETSTATE, bOverwrite || bAutoPunch, 0);
    SetPicture(hwnd, PunchBitmapName(bOverwrite, bAutoPunch));
}

void SetClockButton(int nSource)
{
    HWND hwnd = Control(CBC_CLOCK);
    if (!hwnd)
        return;
    SendMessage(hwnd, CHKBIT_SETSTATE, nSource != 0, 0);
    LPCSTR psz = ClockBitmapName(nSource);
    char sz[32];
    // Passing the control's own text back makes SetPicture find no difference and only repaint.
    if (!psz) {     // another source keeps the picture it has
        GetWindowText(hwnd, sz, sizeof sz);
        psz = sz;
    }
    SetPicture(hwnd, psz);
}

void UpdateFromThruDisplay()
{
    if (!g_hwndControlBar)
        return;
    // Both texts start empty, so a missing song or selection clears the two fields.
    char szFrom[VALUE_TEXTMAX] = "", szThru[VALUE_TEXTMAX] = "";
    if (CSelection* pSel = g_pSeq ? GetActiveSelection() : NULL) {
        LONG lFrom = pSel->GetFrom(), lThru = pSel->GetThru();
        FormatValue(&lFrom, VT_TIME, szFrom, 0);
        FormatValue(&lThru, VT_TIME, szThru, 0);
    }
    SetTextIfChanged(Control(CBC_FROM), szFrom);
    SetTextIfChanged(Control(CBC_THRU), szThru);
}

void UpdateSmpteFormatDisplay()
{
    if (!g_hwndControlBar || !g_pSeq)
        return;
    UINT id;
    switch (g_pSeq->m_pTempoMap->m_nSmpteFormat) {
    case SMPTE_24: id = IDS_SMPTE_24; break;
    case SMPTE_25: id = IDS_SMPTE_25; break;
    case SMPTE_30DROP: id = IDS_SMPTE_30D; break;
    default: id = IDS_SMPTE_30N; break;
    }
    SetTextIfChanged(Control(CBC_SMPTEFORMAT), LOADSTRINGPTR(GetModuleHandle(NULL), id));
}

void UpdateMeasureScrollRange()
{
    if (!g_hwndControlBar || !g_pSeq)
        return;
    int m = g_pSeq->m_meterMap.TICK2MEAS(g_pSeq->GETLASTEVENTSTARTTIME());
    // A short or empty song still gets a usable scroll range: with m = 2 it runs from 1 to 3.
    if (m < 2)
        m = 2;
    g_cbar.nMaxMeasure = m;
    SetScrollRange(Control(CBC_MEASURES), SB_CTL, 1, m + 1, TRUE);
}

void UpdateNowDisplay(LONG lNow)
{
    if (!g_hwndControlBar || !g_pSeq)
        return;
    const CMETERMAP& meters = g_pSeq->m_meterMap;
    const CTEMPOMAP& tempos = *g_pSeq->m_pTempoMap;
    char sz[VALUE_TEXTMAX];
    meters.TICK2MBTSTR(lNow, sz);
    SetTextIfChanged(Control(CBC_NOW), sz);
    tempos.TICK2HMSFSTR(lNow, sz);
    SetTextIfChanged(Control(CBC_SMPTE), sz);

    int m = meters.TICK2MEAS(lNow);
    // A time beyond the last measure holds the thumb at the limit: in measure 45 of a song with
    // limit 40, the position is 40.
    if (m > g_cbar.nMaxMeasure)
        m = g_cbar.nMaxMeasure;
    HWND hwndScroll = Control(CBC_MEASURES);
    if (GetScrollPos(hwndScroll, SB_CTL) != m)
        SetScrollPos(hwndScroll, SB_CTL, m, TRUE);

    // The tempo shown is that of the map entry in force at lNow, not necessarily one that starts
    // there.
    int nTempo = tempos.GETAT(tempos.INDEXFORTIME(lNow)).m_wTempo;
    if (nTempo != g_cbar.nLastTempo)
        g_cbar.ShowTempo(g_hwndControlBar, nTempo);

    CMETERKEY mk = meters.GETAT(meters.INDEXFORTIME(lNow));
    CMETERKEY& last = g_cbar.mkLast;
    // Only beats, beat value and key are compared, so moving to another entry with the same three
    // values causes no redraw.
    if (mk.m_bBeats != last.m_bBeats || mk.m_bBeatValue != last.m_bBeatValue || mk.m_cKey != last.m_cKey) {
        last = mk;
        InvalidateRect(Control(CBC_METERKEY), NULL, FALSE);
    }

    if (tempos.m_nRatioInEffect != g_cbar.nLastRatioIndex) {
        // The three selectors act as a group: a change sets every one of them, leaving down only
        // the one whose index is in effect.
        g_cbar.nLastRatioIndex = tempos.m_nRatioInEffect;
        for (int k = 0; k < 3; k++)
            SetButton(CBC_RATIOSEL0 + k, k == tempos.m_nRatioInEffect);
    }
    for (int k = 0; k < 3; k++) {
        int n = tempos.m_abRatio[k];
        // Each ratio is remembered separately, so changing one rewrites only its own field.
        if (n == g_cbar.anLastRatio[k])
            continue;
        g_cbar.anLastRatio[k] = n;
        WORD w = (WORD)n;
        FormatValue(&w, VT_FIXED26, sz, 0);
        SetTextIfChanged(Control(CBC_RATIO0 + k), sz);
    }
}
