// The Snap-To dialog: "Events", "Samples", a note value or a number of ticks.
#include "audio/view/audioview.h"
#include <stdio.h>
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/inifile.h"
#include "app/hooks.h"
#include "resource.h"
#include "res_audioview.h"

// lValue carries the snap between the caller and the dialog procedures: -1 for Events, 0 for
// Samples, above that a number of ticks.
static DlgField s_aSnapFields[] = { { IDC_AV_SNAPCOMBO, FK_OWN19, 0, -1, 32767 } };

// Without a song the timebase is taken as 120, so note values can still be converted.
static int Timebase()
{
    return g_pSeq ? g_pSeq->m_nTimebase : 120;
}

static void AudioSnapToOnInit(HWND hDlg)
{
    HWND hCombo = GetDlgItem(hDlg, IDC_AV_SNAPCOMBO);
    HINSTANCE hInst = GetModuleHandle(NULL);
    char sz[64];
    // These two must be added first: the code below counts on Events at index 0, Samples at 1 and
    // note value i at i + 2.
    for (UINT id : { (UINT)IDS_AV_SNAPEVENTS, (UINT)IDS_AV_SNAPSAMPLES }) {
        if (!LoadString(hInst, id, sz, sizeof sz))
            lstrcpyn(sz, id == IDS_AV_SNAPEVENTS ? "Events" : "Samples", sizeof sz);
        SendMessage(hCombo, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    for (int i = 0; i < GetNoteValueCount(); i++)
        if (LoadNoteValueName(i, sz, sizeof sz))
            SendMessage(hCombo, CB_ADDSTRING, 0, (LPARAM)sz);
    int nSnap = (int)s_aSnapFields[0].lValue;
    if (nSnap <= 0) {
        SendMessage(hCombo, CB_SETCURSEL, (WPARAM)(nSnap + 1), 0);
        return;
    }
    // At timebase 120, a divisor of 16 gives 480 / 16 = 30 ticks, so a snap of 30 selects that
    // note. Zero divisors are skipped to avoid dividing by zero, and the short cast matches the
    // one used on OK.
    for (int i = 0; i < GetNoteValueCount(); i++)
        if (GetNoteValue(i) && (short)(4 * Timebase() / GetNoteValue(i)) == nSnap) {
            SendMessage(hCombo, CB_SETCURSEL, (WPARAM)(i + 2), 0);
            return;
        }
    // A tick count that equals no note value is shown as a plain number.
    LONG l = nSnap;
    FormatValue(&l, VT_LONG, sz, 0, sizeof sz);
    SetWindowText(hCombo, sz);
}

// FALSE when the text is no snap: the field error is shown and the dialog stays
static BOOL AudioSnapToOnOK(HWND hDlg)
{
    HWND hCombo = GetDlgItem(hDlg, IDC_AV_SNAPCOMBO);
    char sz[64] = "";
    GetWindowText(hCombo, sz, sizeof sz);
    // "Events" and "Samples", chosen or typed
    for (int i = 0; i < 2; i++) {
        // The text is compared with the list's own entries, so it matches whatever wording was
        // loaded at the start. Index 0 becomes -1 and index 1 becomes 0.
        char szItem[64] = "";
        SendMessage(hCombo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)szItem);
        if (!lstrcmpi(sz, szItem)) {
            s_aSnapFields[0].lValue = i - 1;
            return TRUE;
        }
    }
    // Names are tried before numbers. The ticks are worked out from the current timebase, and only
    // they are kept, not the name.
    if (int nDivisor = FindNoteValueByName(sz)) {
        s_aSnapFields[0].lValue = (short)(4 * Timebase() / nDivisor);
        return TRUE;
    }
    LONG l = 0;
    // Typing -1 or 0 is accepted too and means the same as Events or Samples.
    if (ParseValue(sz, VT_LONG, &l, -1, 32767) && l >= -1 && l <= 32767) {
        s_aSnapFields[0].lValue = l;
        return TRUE;
    }
    DlgFieldError(hDlg, VT_LONG, -1, 32767);
    DlgSelectField(hDlg, IDC_AV_SNAPCOMBO);
    return FALSE;
}

static LRESULT CALLBACK AudioSnapToDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        LRESULT l = DlgDefaultProc(hDlg, msg, wParam, lParam);
        AudioSnapToOnInit(hDlg);
        return l;
    }
    // A double click on an entry becomes an OK command, so it passes through the same check below.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_AV_SNAPCOMBO && HIWORD(wParam) == CBN_DBLCLK)
        wParam = IDOK;
    // Returning here keeps a rejected OK from reaching the default procedure.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK && !AudioSnapToOnOK(hDlg))
        return TRUE;
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// The caller's snap changes only on OK. The help context is put back either way.
BOOL AudioSnapToDlg(int* pnSnap)
{
    s_aSnapFields[0].lValue = *pnSnap;
    UINT nOld = SetHelpContext(572);
    HWND hwndOwner = GetActiveWindow();
    BOOL bOK = DoFieldDialog(hwndOwner, IDD_AV_SNAPTO, s_aSnapFields, 1, AudioSnapToDlgProc);
    SetHelpContext(nOld);
    if (bOK)
        *pnSnap = (int)s_aSnapFields[0].lValue;
    return bOK;
}

void AudioViewSnapCommand(CAudioView* p)
{
    // stored whether or not the dialog was confirmed
    AudioSnapToDlg(&p->nSnap);
    AudioViewSettings* pSet = GetAudioViewSettings();
    // The ticks are stored together with the timebase they were measured in, for example 30 and
    // 120. After a cancel nSnap is unchanged, but the current timebase is still written beside it.
    pSet->nSnapNumer = p->nSnap;
    pSet->nSnapDenom = Timebase();
    WriteIniInt("Audio View", "SnapNumer", pSet->nSnapNumer, NULL);
    WriteIniInt("Audio View", "SnapDenom", pSet->nSnapDenom, NULL);
}
