/*
 * Does the frame's periodic and idle-time work. Every third timer tick lets the views idle, then
 * services the transport or, when nothing plays, asks AutoSaveDue whether to save. While a menu or
 * dialog is open, the enter-idle handler keeps a playing song serviced until a message waits. The
 * drop handler opens a single dropped file, stopping playback first and resuming it if the file
 * opens.
 */
#include "app/frame/frametimer.h"
#include <shellapi.h>
#include "resource.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "core/songfile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "app/frame/statusline.h"
#include "shell/viewbase/viewproto.h"

int g_nTimerTicks;
DWORD g_dwLastAutoSave = 0xFFFFFFFF;
int g_nLastAutoSaveChanges;

BOOL AutoSaveDue(AutoSaveClock* pClock, int nMinutes, int nChangesSetting, int nChanges, DWORD dwNow)
{
    BOOL bDue = FALSE;
    if (nMinutes > 0) {
        // The start value 0xFFFFFFFF lands here on the first call, which only starts the interval;
        // with nMinutes 5 a save is then due 300000 ms later.
        if (dwNow < pClock->dwLastSave) {
            pClock->dwLastSave = dwNow;     // the clock wrapped or was never set
        } else if (dwNow - pClock->dwLastSave >= (DWORD)nMinutes * 60000u) {
            bDue = TRUE;
            pClock->dwLastSave = dwNow;
        }
    }
    if (nChangesSetting > 0) {
        if (pClock->nLastChanges > nChanges) {
            pClock->nLastChanges = nChanges;    // the song was saved or replaced
        } else if (nChanges - pClock->nLastChanges >= nChangesSetting) {
            bDue = TRUE;
            pClock->nLastChanges = nChanges;
        }
    }
    // The clock has moved on even when there is nothing to save, so an interval that ends without
    // changes simply starts again.
    return bDue && nChanges != 0;
}

static void IdleBroadcast()
{
    NotifyViews(NULL, HINT_IDLE, 0);
}

void FrameOnTimer(HWND, UINT id)
{
    if (id != 1)
        return;
    if (++g_nTimerTicks >= 3) {
        g_nTimerTicks = 0;
        IdleBroadcast();
        if (g_bPlaying) {
            TransportIdle();
        } else {
            AutoSaveClock clock = { g_dwLastAutoSave, g_nLastAutoSaveChanges };
            BOOL bSave = AutoSaveDue(&clock, g_nAutoSaveMinutes, g_nAutoSaveChanges, g_nChanges,
                                     GetTickCount());
            // Written back before AutoSaveSong runs and whether or not a save is due, because
            // AutoSaveDue also resets the clock without saving.
            g_dwLastAutoSave = clock.dwLastSave;
            g_nLastAutoSaveChanges = clock.nLastChanges;
            if (bSave)
                AutoSaveSong();
        }
    }
    if (g_hwndMsgLine && g_bEscapeMode) {
        BOOL bRedraw = FALSE;
        g_nEscapeBlink = NextEscapeBlink(g_nEscapeBlink, g_bEscapeSteady, &bRedraw);
        if (bRedraw)
            RedrawWindow(g_hwndMsgLine, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

static BOOL IsF1Held()
{
    return GetKeyState(VK_F1) < 0;
}

static BOOL IsMessageWaiting()
{
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue for the modal loop to handle.
    return PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
}

void FrameOnEnterIdle(HWND, UINT nReason, HWND hwndSource)
{
    if (nReason == MSGF_MENU) {
        if (g_bPlaying)
            TransportIdle();
        while (g_bPlaying && !IsMessageWaiting() && !IsF1Held()) {
            TransportIdle();
            IdleBroadcast();
        }
        if (IsF1Held()) {
            // the highlighted item is chosen and its command shows help instead of running
            g_bMenuHelpPending = TRUE;
            PostMessage(hwndSource, WM_KEYDOWN, VK_RETURN, 0);
        }
    } else if (nReason == MSGF_DIALOGBOX) {
        if (g_bPlaying)
            TransportIdle();
        while (g_bPlaying && !IsMessageWaiting()) {
            TransportIdle();
            IdleBroadcast();
        }
    }
}

void FrameOnDropFiles(HWND, HDROP hDrop)
{
    // Index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    if (DragQueryFile(hDrop, 0xFFFFFFFF, NULL, 0) == 1) {
        char szPath[MAX_PATH];
        DragQueryFile(hDrop, 0, szPath, sizeof szPath);
        BOOL bWasPlaying = g_bPlaying;
        if (bWasPlaying)
            StopTransport();
        if (OpenSong(szPath) && bWasPlaying)
            PlayFromNow();
    } else {
        ErrorMsgId(IDS_ONE_FILE_ONLY);
    }
    DragFinish(hDrop);
}
