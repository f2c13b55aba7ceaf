// Fader Properties: one control's track, controller or note, and link group.
#include "utilviews/faders/faderparams.h"
#include <stdio.h>
#include "resource.h"
#include "res_faders.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/viewbase/viewproto.h"
#include "app/hooks.h"
#include "utilviews/faders/fadergroups.h"

namespace {

enum { HELP_FADERS = 559 };

// The dialog's in and out values, shared because the hook receives only window messages.
// FaderParamsDialog sets s_pEdited and s_bGroupFirst before the dialog runs; the hook reads them
// and leaves the choices in s_nNumber and s_nGroup at OK. s_pEdited is valid only while the dialog
// is up.
CFaderControl* s_pEdited;
BOOL s_bGroupFirst;
int s_nNumber, s_nGroup;
DlgField s_aFields[] = { { IDC_FADEPARAMS_TRACK, FK_TRACKLIST, 0, 0, 0 } };

// the names of numbers -1..127 for the track's instrument
void FillNumbers(HWND hDlg, int nTrack, int nNumber)
{
    HWND hwnd = GetDlgItem(hDlg, IDC_FADEPARAMS_NUMBER);
    SendMessage(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwnd, CB_RESETCONTENT, 0, 0);
    // Entry 0 is the blank for no number, so an entry's index is its number plus one: controller 7
    // is entry 8. Redrawing is off while the 129 entries go in.
    for (int n = -1; n <= 127; n++) {
        char sz[80];
        LPCSTR psz = s_pEdited->GetFaderNameList(n, nTrack);
        if (n < 0)
            sz[0] = 0;
        else
            snprintf(sz, sizeof sz, "%d %s", n, psz);
        SendMessage(hwnd, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    SendMessage(hwnd, CB_SETCURSEL, nNumber + 1, 0);
    SendMessage(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, NULL, TRUE);
}

LRESULT CALLBACK FaderParamsHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        FillNumbers(hDlg, s_pEdited->nTrack, s_pEdited->nNumber);
        HWND hwndGroup = GetDlgItem(hDlg, IDC_FADEPARAMS_GROUP);
        char sz[32];
        LoadString(GetModuleHandle(NULL), IDS_FADERS_NOGROUP, sz, sizeof sz);
        SendMessage(hwndGroup, CB_ADDSTRING, 0, (LPARAM)sz);
        for (int g = 0; g < FADER_GROUPS; g++) {
            snprintf(sz, sizeof sz, "%c", 'A' + g);
            SendMessage(hwndGroup, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndGroup, CB_SETCURSEL, s_pEdited->nGroup + 1, 0);
        snprintf(sz, sizeof sz, "%d..%d", s_pEdited->nMin, s_pEdited->nMax);
        SetDlgItemText(hDlg, IDC_FADEPARAMS_RANGE, sz);
        // FALSE tells the dialog manager to leave the focus where it was just put; TRUE would let
        // it move to the default control.
        if (s_bGroupFirst) {
            SetFocus(hwndGroup);
            return FALSE;
        }
        return r;
    }
    case WM_COMMAND:
        // The names depend on the track, so the list is rebuilt for the new one with the same
        // number selected.
        if (LOWORD(wParam) == IDC_FADEPARAMS_TRACK && HIWORD(wParam) == CBN_SELCHANGE) {
            int nTrack = (int)SendDlgItemMessage(hDlg, IDC_FADEPARAMS_TRACK, CB_GETCURSEL, 0, 0);
            int nNumber = (int)SendDlgItemMessage(hDlg, IDC_FADEPARAMS_NUMBER, CB_GETCURSEL, 0, 0) - 1;
            FillNumbers(hDlg, nTrack, nNumber);
        } else if (LOWORD(wParam) == IDOK) {
            // Read here, before the default handling below. With nothing selected CB_GETCURSEL
            // gives -1, so the result is -2, which FaderParamsDialog limits to -1 for the number
            // and SetFaderGroup takes as no group.
            s_nNumber = (int)SendDlgItemMessage(hDlg, IDC_FADEPARAMS_NUMBER, CB_GETCURSEL, 0, 0) - 1;
            s_nGroup = (int)SendDlgItemMessage(hDlg, IDC_FADEPARAMS_GROUP, CB_GETCURSEL, 0, 0) - 1;
        }
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

} // namespace

BOOL FaderParamsDialog(HWND hwnd, CFaderControl* c, BOOL bGroupFirst)
{
    if (!c)
        return FALSE;
    s_pEdited = c;
    s_bGroupFirst = bGroupFirst;
    s_aFields[0].lValue = c->nTrack;
    UINT nOldHelp = SetHelpContext(HELP_FADERS);
    BOOL bOk = DoFieldDialog(hwnd, IDD_FADEPARAMS, s_aFields, 1, FaderParamsHook);
    SetHelpContext(nOldHelp);
    s_pEdited = NULL;
    // Cancel leaves the control as it was, since the hook writes only to the statics.
    if (!bOk)
        return FALSE;
    int nTrack = (int)s_aFields[0].lValue;
    c->SetFaderTrack(nTrack < 0 ? 0 : nTrack > SEQ_MAXTRACK ? SEQ_MAXTRACK : nTrack);
    c->SetFaderNumber(s_nNumber < -1 ? -1 : s_nNumber > 127 ? 127 : s_nNumber);
    SetFaderGroup(c, s_nGroup, TRUE);
    InvalidateRect(hwnd, &c->rcStrip, TRUE);
    // The title is refreshed only when the count leaves zero, at the song's first change.
    if (g_nChanges++ == 0)
        UpdateMainTitle();
    return TRUE;
}
