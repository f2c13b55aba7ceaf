/*
 * Tells the windows around the song that something in it changed, and keeps count of the changes.
 * A hint is first translated or dropped, then goes to the active view, the control bar and the
 * remaining MDI children, in that order, and is counted last. The active view and the control bar
 * get it by a direct call; the others may get it through their message queues. The sender does not
 * get its own hint back.
 */
#include "shell/viewbase/viewproto.h"
#include <vector>
#include "tarvek.h"
#include "shell/helpers/cursong.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/settings.h"
#include "shell/helpers/services.h"

HWND g_hwndActiveView;
HWND g_hwndMouseView;
HWND g_hwndTrackView;
WORD g_nChanges;
LONG g_nLastNow = 0x7FFFFFFF;


BOOL IsHintAlwaysSent(int nHint)
{
    switch (nHint) {
    case HINT_CLIPREMOVING: case HINT_TRACKDELETED: case HINT_TRACKSREORDERED:
    case HINT_SONGCLOSING: case HINT_SONGOPENED:
        return TRUE;
    }
    return FALSE;
}

BOOL IsHintCounted(int nHint)
{
    switch (nHint) {
    case HINT_IDLE: case HINT_INSTRUMENTS: case HINT_NOW: case HINT_COLORS: case HINT_SONGOPENED:
        return FALSE;
    }
    return TRUE;
}

void SortTrackStreams(CSEQ* pSeq, int nTrack)
{
    if (!pSeq)
        return;
    // -1 stands for all tracks; empty places in the list are passed over.
    if (nTrack == -1) {
        for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++)
            if (CTRACK* pTrack = pSeq->m_tracks[i])
                pTrack->SORTSTREAMSBYTIME();
        return;
    }
    CTRACK* pTrack;
    if (pSeq->m_tracks.LOOKUP(nTrack, &pTrack))
        pTrack->SORTSTREAMSBYTIME();
}

// The windows to tell, taken before any is told: a view may close itself
// while it handles the hint.
static std::vector<HWND> CollectViews(HWND hwndSender)
{
    std::vector<HWND> views;
    if (!g_hwndMDIClient)
        return views;
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        // The active view is told separately, ahead of the others; an owned window here is the
        // title of a minimised child, not a view.
        if (hwnd == hwndSender || hwnd == g_hwndActiveView || GetWindow(hwnd, GW_OWNER))
            continue;
        views.push_back(hwnd);
    }
    return views;
}

// A posted hint is dropped when the first one already queued for the window is the same.
static BOOL IsSameHintQueued(HWND hwnd, int nHint, LPARAM lValue)
{
    MSG msg;
    if (!PeekMessage(&msg, hwnd, WMU_SONGCHANGED, WMU_SONGCHANGED, PM_NOREMOVE | PM_NOYIELD))
        return FALSE;
    return (int)msg.wParam == nHint && msg.lParam == lValue;
}

static void CountChange(int nHint)
{
    if (!IsHintCounted(nHint))
        return;
    if (nHint == HINT_TRACKEVENTS && g_pSeq)
        g_pSeq->m_wTrackChanged = 1;
    WORD nBefore = g_nChanges;
    // stops at the top: a counter that wrapped to 0 would call the song unmodified
    if (g_nChanges != 0xFFFF)
        g_nChanges++;
    // The title is updated only on the step from 0 to 1, when the song turns from unmodified to
    // modified.
    if (nBefore == 0)
        UpdateMainTitle();
}

void NotifyViews(HWND hwndSender, int nHint, LPARAM lValue)
{
    if (nHint == HINT_IDLE) {
        LONG lNow = g_pSeq ? g_pSeq->m_lNow : 0;
        if (lNow == g_nLastNow)
            return;
        // An idle hint goes out only when Now has moved since the last broadcast: 480 and then 480
        // again stops above, 481 is sent on as HINT_NOW.
        g_nLastNow = lNow;
        nHint = HINT_NOW;
        lValue = lNow;
    } else if (nHint == HINT_NOW) {
        return;                                 // only the idle hint produces it
    } else if (nHint == HINT_TRACKEVENTS) {
        // Sorted before any view is told, so that handlers find the events in time order.
        SortTrackStreams(g_pSeq, (int)lValue);
    } else if (nHint == HINT_TIMEBASE && lValue == 0 && g_pSeq) {
        // A value of 0 is replaced by the song's timebase in both words, for example 0x00780078
        // for 120.
        lValue = MAKELONG(g_pSeq->m_nTimebase, g_pSeq->m_nTimebase);
    }

    std::vector<HWND> views = CollectViews(hwndSender);
    HWND hwndActive = g_hwndActiveView;
    if (hwndActive && hwndActive != hwndSender && IsWindow(hwndActive))
        SendMessage(hwndActive, WMU_SONGCHANGED, (WPARAM)nHint, (LPARAM)lValue);
    if (g_hwndControlBar && g_hwndControlBar != hwndSender && IsWindow(g_hwndControlBar))
        SendMessage(g_hwndControlBar, WMU_SONGCHANGED, (WPARAM)nHint, (LPARAM)lValue);
    if (nHint == HINT_NOW && g_hwndControlBar)
        PostMessage(g_hwndControlBar, WMU_NOWCHANGED, 0, 0);

    // Posted hints are handled after NotifyViews has returned; sent ones are done by then.
    BOOL bSend = IsHintAlwaysSent(nHint) || !g_bPostRedraws;
    for (HWND hwnd : views) {
        // closed meanwhile (a handle may even be reused by then), or activated by a handler
        if (!IsWindow(hwnd) || GetParent(hwnd) != g_hwndMDIClient || hwnd == hwndActive)
            continue;
        if (bSend)
            SendMessage(hwnd, WMU_SONGCHANGED, (WPARAM)nHint, (LPARAM)lValue);
        else if (!IsSameHintQueued(hwnd, nHint, lValue))
            PostMessage(hwnd, WMU_SONGCHANGED, (WPARAM)nHint, (LPARAM)lValue);
    }
    CountChange(nHint);
}
