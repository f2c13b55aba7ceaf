// Realtime > Record Mode and Realtime > Auto Shuttle.
#include "app/settings/settings.h"
#include "app/controlbar/controlbar.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/selection.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "shell/viewbase/view.h"

// Runs two dialogs over static field tables: one for the global record mode and punch times, one
// for the song's shuttle settings. Each command loads its table from the live values, shows the
// dialog, and writes back only after it is confirmed, then brings the matching control bar button
// up to date. The dialog procedures enable time fields to match the buttons and leave the rest to
// DlgDefaultProc. Only the shuttle settings count as a song change; the record mode lives in
// globals, with the overwrite choice also kept in the INI file.
static DlgField s_aRecordModeFields[] = {
    { IDC_SET_RADIO1, FK_RADIO, 0, IDC_SET_RADIO1, IDC_RECMODE_AUTOPUNCH },
    { IDC_FIELD_FROM, VT_TIME, 0, 0, 0 },
    { IDC_FIELD_THRU, VT_TIME, 0, 0, 0 },
};

static void EnablePunchTimes(HWND hDlg, BOOL bFocus)
{
    BOOL bOn = IsDlgButtonChecked(hDlg, IDC_RECMODE_AUTOPUNCH) == BST_CHECKED;
    // Read before the calls below change it, so that focus moves only when auto punch has just
    // been switched on, not when its button is clicked again.
    BOOL bWasOn = IsWindowEnabled(GetDlgItem(hDlg, IDC_FIELD_FROM));
    EnableWindow(GetDlgItem(hDlg, IDC_FIELD_FROM), bOn);
    EnableWindow(GetDlgItem(hDlg, IDC_FIELD_THRU), bOn);
    if (bFocus && bOn && !bWasOn)
        SetFocus(GetDlgItem(hDlg, IDC_FIELD_FROM));
}

LRESULT CALLBACK RecordModeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EnablePunchTimes(hDlg, FALSE);
    else if (msg == WM_COMMAND && LOWORD(wParam) >= IDC_SET_RADIO1 && LOWORD(wParam) <= IDC_RECMODE_AUTOPUNCH) {
        EnablePunchTimes(hDlg, TRUE);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void SettingsRecordMode()
{
    // Auto punch outranks overwrite: with both flags set the dialog opens on choice 2.
    s_aRecordModeFields[0].lValue = g_bAutoPunch ? 2 : g_bOverwrite ? 1 : 0;
    CSelection* pSel = GetActiveSelection();
    // With auto punch off, the active selection supplies the times, or 0 if there is none. They
    // reach the punch globals only when choice 2 is confirmed.
    s_aRecordModeFields[1].lValue = g_bAutoPunch ? g_lPunchIn : pSel ? pSel->GetFrom() : 0;
    s_aRecordModeFields[2].lValue = g_bAutoPunch ? g_lPunchOut : pSel ? pSel->GetThru() : 0;
    if (!DoFieldDialog(g_hwndFrame, "RecordMode", s_aRecordModeFields, 3, RecordModeDlgProc))
        return;
    switch (s_aRecordModeFields[0].lValue) {
    case 0:
    case 1:
        g_bOverwrite = s_aRecordModeFields[0].lValue == 1;
        // The key holds the opposite of the flag, so overwrite on is written as 0. Choice 2 leaves
        // both the flag and the key alone.
        WriteIniInt(NULL, "SoundOnSound", !g_bOverwrite, NULL);
        g_bAutoPunch = FALSE;
        break;
    case 2:     // the Overwrite choice stays for when auto punch goes off
        g_bAutoPunch = TRUE;
        g_lPunchIn = (LONG)s_aRecordModeFields[1].lValue;
        g_lPunchOut = (LONG)s_aRecordModeFields[2].lValue;
        break;
    }
    SetPunchButton(g_bOverwrite, g_bAutoPunch);
}

static DlgField s_aShuttleFields[] = {
    { IDC_SHUTTLE_REWIND, FK_CHECK, 0, 0, 0 },
    { IDC_SHUTTLE_REWINDTIME, VT_TIME, 0, 0, 0 },
    { IDC_SHUTTLE_STOP, FK_CHECK, 0, 0, 0 },
    { IDC_SHUTTLE_STOPTIME, VT_TIME, 0, 0, 0 },
    { IDC_SHUTTLE_RESTART, FK_CHECK, 0, 0, 0 },
};

static void EnableShuttleTimes(HWND hDlg)
{
    static const struct { int idCheck, idTime; } s_aPairs[] = {
        { IDC_SHUTTLE_REWIND, IDC_SHUTTLE_REWINDTIME }, { IDC_SHUTTLE_STOP, IDC_SHUTTLE_STOPTIME },
    };
    for (const auto& p : s_aPairs) {
        // A box can be checked and yet disabled by the clock source, and its time must then be
        // disabled too.
        BOOL bBox = IsWindowEnabled(GetDlgItem(hDlg, p.idCheck));
        EnableWindow(GetDlgItem(hDlg, p.idTime), bBox && IsDlgButtonChecked(hDlg, p.idCheck) == BST_CHECKED);
    }
}

LRESULT CALLBACK AutoShuttleDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // rewinding and stopping by time only while the program makes the clock
        int nClock = g_pSeq ? g_pSeq->m_nClockSource : 0;
        BOOL bOwnClock = nClock == 0 || nClock == 3;
        EnableWindow(GetDlgItem(hDlg, IDC_SHUTTLE_REWIND), bOwnClock);
        EnableWindow(GetDlgItem(hDlg, IDC_SHUTTLE_STOP), bOwnClock);
        // Comes after the two boxes are set, because it reads whether they are enabled.
        EnableShuttleTimes(hDlg);
        if (!bOwnClock) {
            SetFocus(GetDlgItem(hDlg, IDC_SHUTTLE_RESTART));
            // The default handling still runs, but its result is dropped: FALSE from WM_INITDIALOG
            // tells Windows to keep the focus set above.
            DlgDefaultProc(hDlg, msg, wParam, lParam);
            return FALSE;
        }
    } else if (msg == WM_COMMAND && (LOWORD(wParam) == IDC_SHUTTLE_REWIND || LOWORD(wParam) == IDC_SHUTTLE_STOP)) {
        EnableShuttleTimes(hDlg);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void AutoShuttle()
{
    if (!g_pSeq)
        return;
    SEQSHUTTLE& sh = g_pSeq->m_shuttle;
    s_aShuttleFields[0].lValue = sh.wRewindTo;
    s_aShuttleFields[1].lValue = sh.lRewindTo;
    s_aShuttleFields[2].lValue = sh.wStopAt;
    s_aShuttleFields[3].lValue = sh.lStopAt;
    s_aShuttleFields[4].lValue = sh.wRestart;
    if (!DoFieldDialog(g_hwndFrame, "Shuttle", s_aShuttleFields, 5, AutoShuttleDlgProc))
        return;
    // The boxes are stored as 0 or 1, and both times are stored even when their box is unchecked,
    // so they come back the next time the dialog opens.
    sh.wRewindTo = s_aShuttleFields[0].lValue != 0;
    sh.lRewindTo = (LONG)s_aShuttleFields[1].lValue;
    sh.wStopAt = s_aShuttleFields[2].lValue != 0;
    sh.lStopAt = (LONG)s_aShuttleFields[3].lValue;
    sh.wRestart = s_aShuttleFields[4].lValue != 0;
    SetLoopButton(sh.wRewindTo, sh.wStopAt, sh.wRestart);
    CountSongChange();
}
