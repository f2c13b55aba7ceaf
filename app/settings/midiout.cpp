// Settings > MIDI Output, also the built-in SettingsMidiOut: sync output and
// what is sent around play.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "qel/qel.h"

// Edits the song's sync output settings through a static field table, filled by a dialog or by a
// script's arguments. The dialog route loads all nine fields from the song first; the script route
// binds six, eight or nine and takes the rest from the song. Both then pass the table to
// ApplyMidiOutSettings, which limits the values, stores them and counts a song change. The port is
// 1-based in the table and 0-based in the song.
enum { OF_CLOCK, OF_CONTINUE, OF_SPP, OF_DELAY, OF_ZERO, OF_SEARCHBACK, OF_MMC, OF_MMCID, OF_PORT };

static DlgField s_aOutFields[MIDIOUT_FIELDS] = {
    { IDC_MIDIOUT_CLOCK, FK_CHECK, 1, 0, 0 },
    { IDC_MIDIOUT_NOCONTINUE, FK_CHECK, 0, 0, 0 },
    { IDC_MIDIOUT_SPP, FK_CHECK, 1, 0, 0 },
    { IDC_MIDIOUT_LOCATEDELAY, VT_WORD, 0, 0, 36 },
    { IDC_MIDIOUT_ZEROCTRL, FK_CHECK, 0, 0, 0 },
    { IDC_MIDIOUT_SEARCHBACK, FK_CHECK, 0, 0, 0 },
    { IDC_MIDIOUT_MMC, FK_CHECK, 0, 0, 0 },
    { IDC_MIDIOUT_MMCID, VT_INT, 0, 0, 127 },
    { IDC_MIDIOUT_PORT, VT_INT, 1, 1, 32767 },
};

static LONG ClampLong(LONG l, LONG lMin, LONG lMax) { return l < lMin ? lMin : l > lMax ? lMax : l; }

void ApplyMidiOutSettings(const LONG al[MIDIOUT_FIELDS])
{
    if (!g_pSeq)
        return;
    SEQMIDIOUTSYNC& o = g_pSeq->m_midiOutSync;
    o.wClock = al[OF_CLOCK] != 0;
    o.wContinue = al[OF_CONTINUE] != 0;
    o.wSongPointer = al[OF_SPP] != 0;
    // The casts decide where bad values end up: a delay of -1 reads as 65535 and is held to 36,
    // while an MMC id of 65535 reads as -1 and is held to 0.
    o.wLocateDelay = (WORD)ClampLong((WORD)al[OF_DELAY], 0, 36);
    o.wZeroControllers = al[OF_ZERO] != 0;
    o.wSearchback = al[OF_SEARCHBACK] != 0;
    o.wMachineControl = al[OF_MMC] != 0;
    o.wMmcId = (WORD)ClampLong((short)al[OF_MMCID], 0, 127);
    // The clamp comes before the subtraction, so a port of 0 is raised to 1 and stored as 0
    // instead of wrapping to 65535.
    o.wSyncPort = (WORD)(ClampLong((short)al[OF_PORT], 1, 32767) - 1);
    CountSongChange();
}

static void LoadMidiOutFields(int iFrom)
{
    const SEQMIDIOUTSYNC& o = g_pSeq->m_midiOutSync;
    const LONG al[MIDIOUT_FIELDS] = { o.wClock, o.wContinue, o.wSongPointer, o.wLocateDelay, o.wZeroControllers,
                                      o.wSearchback, o.wMachineControl, o.wMmcId, o.wSyncPort + 1 };
    for (int i = iFrom; i < MIDIOUT_FIELDS; i++)
        s_aOutFields[i].lValue = (LONG_PTR)(WORD)al[i];
}

static void ApplyMidiOutFields()
{
    LONG al[MIDIOUT_FIELDS];
    for (int i = 0; i < MIDIOUT_FIELDS; i++)
        al[i] = (LONG)s_aOutFields[i].lValue;
    ApplyMidiOutSettings(al);
}

static void EnableMidiOutControls(HWND hDlg)
{
    // The position pointer box can stay checked while it is disabled, so the delay field depends
    // on both states.
    BOOL bClock = IsDlgButtonChecked(hDlg, IDC_MIDIOUT_CLOCK) == BST_CHECKED;
    BOOL bSpp = IsDlgButtonChecked(hDlg, IDC_MIDIOUT_SPP) == BST_CHECKED;
    EnableWindow(GetDlgItem(hDlg, IDC_MIDIOUT_NOCONTINUE), bClock);
    EnableWindow(GetDlgItem(hDlg, IDC_MIDIOUT_SPP), bClock);
    EnableWindow(GetDlgItem(hDlg, IDC_MIDIOUT_PORT), bClock);
    // the delay means something only while a position pointer is sent
    EnableWindow(GetDlgItem(hDlg, IDC_MIDIOUT_LOCATEDELAY), bClock && bSpp);
}

LRESULT CALLBACK MidiOutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EnableMidiOutControls(hDlg);
    else if (msg == WM_COMMAND && (LOWORD(wParam) == IDC_MIDIOUT_CLOCK || LOWORD(wParam) == IDC_MIDIOUT_SPP)) {
        EnableMidiOutControls(hDlg);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

int SettingsMidiOut(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        LoadMidiOutFields(0);
        s_aOutFields[OF_CONTINUE].lValue = !s_aOutFields[OF_CONTINUE].lValue;   // the box says "never continue"
        if (!DoFieldDialog(g_hwndFrame, "MIDIOUT", s_aOutFields, MIDIOUT_FIELDS, MidiOutDlgProc))
            return SETTINGS_CANCELLED;
        // Turned back before recording and applying, since the script argument and the song both
        // hold "continue allowed". After Cancel the flipped value stays in the table until a
        // dialog reloads it or a script binds over it.
        s_aOutFields[OF_CONTINUE].lValue = !s_aOutFields[OF_CONTINUE].lValue;
        QelRecordHook(s_aOutFields, MIDIOUT_FIELDS, "SettingsMidiOut");
        ApplyMidiOutFields();
        return SETTINGS_OK;
    }
    // six or eight arguments keep the song's later settings
    int nBound = nCount == 7 ? 6 : nCount == 9 ? 8 : MIDIOUT_FIELDS;
    // Eight items leave nBound at 9 and fail here, because 8 is not 10.
    if (nCount != nBound + 1)
        return SETTINGS_BADCOUNT;
    DlgField aBound[MIDIOUT_FIELDS];
    memcpy(aBound, s_aOutFields, sizeof aBound);
    for (int i = 0; i < nBound; i++)
        if (int nErr = DlgBindFieldValue(&aBound[i], alArgs[i]))
            return nErr;
    memcpy(s_aOutFields, aBound, sizeof aBound);
    // This has to follow the copy back, which would otherwise overwrite the values just read from
    // the song. With all nine bound it changes nothing.
    LoadMidiOutFields(nBound);
    ApplyMidiOutFields();
    return SETTINGS_OK;
}
