// Settings > MIDI Echo, also the built-in SettingsMidiThru.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "qel/qel.h"

// Moves the echo settings between the current song, a static field table and either a dialog or a
// script's arguments. SettingsMidiThru picks the route: without arguments it loads the table from
// the song and runs the dialog, otherwise it binds the arguments into the table. Both routes end
// in ApplyMidiEchoFields, which turns the table's 1-based ports and channel into the 0-based
// values the song uses, with -1 for none. The table outlives each call, so it has to be filled
// before it is applied.
enum { EF_MODE, EF_PORT, EF_CHANNEL, EF_KEYPLUS, EF_VELPLUS, EF_LOCALON };

// the order of the script's arguments; ports and channel 1-based, 0 = none
// (an echo port of 0 is the input's own port)
static DlgField s_aEchoFields[ECHO_FIELDS] = {
    { IDC_ECHO_NONE, FK_RADIO, 0, IDC_ECHO_NONE, IDC_ECHO_AUTO },
    { IDC_ECHO_PORT, VT_INT, 1, 0, 32767 },
    { IDC_ECHO_CHANNEL, VT_INT, 0, 0, 16 },
    { IDC_ECHO_KEY, VT_INT, 0, -127, 127 },
    { IDC_ECHO_VELOCITY, VT_INT, 0, -127, 127 },
    { IDC_ECHO_LOCALON, VT_INT, 0, 0, 32767 },
};

static LONG ClampLong(LONG l, LONG lMin, LONG lMax) { return l < lMin ? lMin : l > lMax ? lMax : l; }

void ApplyMidiEchoSettings(int nMode, int nPort, int nChannel, int nKeyPlus, int nVelPlus, int nLocalOnPort)
{
    if (!g_pSeq)
        return;
    // a script's values are held to the dialog's limits
    CMIDIECHO& echo = g_pSeq->m_midiEcho;
    echo.SETMODE(ClampLong(nMode, 0, 2));
    // These limits are the table's 0 to 32767 moved down by one, so that -1 passes through as
    // none.
    echo.SETPORT(ClampLong(nPort, -1, 32766));
    echo.SETCHANNEL(ClampLong(nChannel, -1, 15));
    echo.SETKEYPLUS(ClampLong(nKeyPlus, -127, 127));
    echo.SETVELPLUS(ClampLong(nVelPlus, -127, 127));
    CMIDIECHO::SETLOCALONPORT(ClampLong(nLocalOnPort, -1, 32766));
}

static void ApplyMidiEchoFields()
{
    // Loading stores a negative offset as an unsigned word, so -5 sits in the table as 65531. The
    // cast to short brings back -5; without it the clamp would make it 127.
    LONG al[ECHO_FIELDS];
    for (int i = 0; i < ECHO_FIELDS; i++)   // the typed fields hold 16 bits
        al[i] = i == EF_MODE ? (LONG)s_aEchoFields[i].lValue : (short)s_aEchoFields[i].lValue;
    ApplyMidiEchoSettings(al[EF_MODE], al[EF_PORT] - 1, al[EF_CHANNEL] - 1, al[EF_KEYPLUS], al[EF_VELPLUS],
                          al[EF_LOCALON] - 1);
}

static void LoadMidiEchoFields()
{
    const CMIDIECHO& echo = g_pSeq->m_midiEcho;
    // A mode above 2 has no radio button, so the table then keeps the choice it already had.
    if (echo.wMode <= 2)
        s_aEchoFields[EF_MODE].lValue = echo.wMode;
    // The values stand in enum order from EF_PORT on, which is why the loop below subtracts
    // EF_PORT from its index.
    const LONG al[] = { echo.nPort < 0 ? 0 : echo.nPort + 1, echo.nChannel + 1, echo.nKeyPlus, echo.nVelPlus,
                        CMIDIECHO::GETLOCALONPORT() + 1 };
    for (int i = EF_PORT; i < ECHO_FIELDS; i++)
        s_aEchoFields[i].lValue = (LONG_PTR)(WORD)al[i - EF_PORT];
}

static void EnableEchoMapping(HWND hDlg, BOOL bEnable)
{
    for (int id = IDC_ECHO_PORT; id <= IDC_ECHO_VELOCITY; id++)
        EnableWindow(GetDlgItem(hDlg, id), bEnable);
}

LRESULT CALLBACK MidiEchoDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EnableEchoMapping(hDlg, IsDlgButtonChecked(hDlg, IDC_ECHO_MANUAL) == BST_CHECKED);
    else if (msg == WM_COMMAND && LOWORD(wParam) >= IDC_ECHO_NONE && LOWORD(wParam) <= IDC_ECHO_AUTO) {
        EnableEchoMapping(hDlg, LOWORD(wParam) == IDC_ECHO_MANUAL);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

int SettingsMidiThru(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        LoadMidiEchoFields();
        if (!DoFieldDialog(g_hwndFrame, "MIDI_ECHO", s_aEchoFields, ECHO_FIELDS, MidiEchoDlgProc))
            return SETTINGS_CANCELLED;
        QelRecordHook(s_aEchoFields, ECHO_FIELDS, "SettingsMidiThru");
        ApplyMidiEchoFields();
        return SETTINGS_OK;
    }
    if (nCount != ECHO_FIELDS + 1)
        return SETTINGS_BADCOUNT;
    // Binding works on a copy: an error in the fourth argument leaves the first three unstored and
    // the song unchanged.
    DlgField aBound[ECHO_FIELDS];
    memcpy(aBound, s_aEchoFields, sizeof aBound);
    for (int i = 0; i < ECHO_FIELDS; i++)
        if (int nErr = DlgBindFieldValue(&aBound[i], alArgs[i]))
            return nErr;
    memcpy(s_aEchoFields, aBound, sizeof aBound);
    ApplyMidiEchoFields();
    return SETTINGS_OK;
}
