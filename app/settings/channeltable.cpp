// Settings > Channel Table, also the built-in SettingsChannelTable: the
// destination track of each MIDI channel while recording by channel.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "resource.h"
#include "res_settings.h"
#include "core/song.h"
#include "core/trackhelp.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "qel/qel.h"
#include "shell/viewbase/viewproto.h"

// field 0 the enable switch, then the tracks of channels 1 to 16 (1-based in the dialog)
static DlgField s_aTableFields[CHTABLE_FIELDS] = {
    { IDC_CHTABLE_ENABLE, FK_CHECK, 0, 0, 0 },
#define CHTABLE_ROW(n) { IDC_CHTABLE_FIRST + (n), VT_INT, (n) + 1, 1, 256 }
    CHTABLE_ROW(0), CHTABLE_ROW(1), CHTABLE_ROW(2), CHTABLE_ROW(3), CHTABLE_ROW(4), CHTABLE_ROW(5),
    CHTABLE_ROW(6), CHTABLE_ROW(7), CHTABLE_ROW(8), CHTABLE_ROW(9), CHTABLE_ROW(10), CHTABLE_ROW(11),
    CHTABLE_ROW(12), CHTABLE_ROW(13), CHTABLE_ROW(14), CHTABLE_ROW(15),
#undef CHTABLE_ROW
};

// anTrack holds 0-based track numbers, one for each channel. The table is stored even when it is
// switched off, but missing tracks are created only when it is on. Without an open song nothing
// happens.
void ApplyChannelTable(BOOL bEnable, const int anTrack[16])
{
    if (!g_pSeq)
        return;
    ChannelTrackTable.wEnable = bEnable ? 1 : 0;
    for (int ch = 0; ch < 16; ch++) {
        // a script's number past the song's tracks is held to the last track
        int n = anTrack[ch] < 0 ? 0 : anTrack[ch] > SEQ_MAXTRACK ? SEQ_MAXTRACK : anTrack[ch];
        ChannelTrackTable.awTrack[ch] = (WORD)n;
        if (!bEnable || LookupTrack(n, g_pSeq))
            continue;
        // A track made here starts unmuted. If it cannot be created, the error is shown and the
        // loop goes on, with the table entry kept.
        if (CTRACK* pTrack = CTRACK::CREATE(g_pSeq, n))
            pTrack->SETISMUTE(FALSE);
        else
            ErrorMsgId(IDS_CANNOT_ALLOCATE_TRACK);
    }
    // TODO: the track sheet only, once the Track view offers it
    if (g_hwndTrackView)
        RedrawWindow(g_hwndTrackView, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    CountSongChange();
}

// nBase is the number the fields use for the first track. It is 0 for both callers, as the
// dialog's values have been turned back to 0-based by then.
static void ApplyChannelTableFields(int nBase)
{
    int an[16];
    // The short cast restores the sign of a value kept as a WORD: 65535 becomes -1, which
    // ApplyChannelTable raises to 0.
    for (int ch = 0; ch < 16; ch++)
        an[ch] = (short)s_aTableFields[1 + ch].lValue - nBase;
    ApplyChannelTable(s_aTableFields[0].lValue != 0, an);
}

// k is the channel's index, 0 to 15. Filling from channel 4 (k = 3) with 250 would end at 262, so
// the start is lowered to 244 and channel 16 gets 256. A value of 0 starts at 1.
int ChannelTableFillStart(int nValue, int k)
{
    int nStart = nValue < k + 241 ? nValue : k + 241;   // channel 16 never past 256
    return nStart < 1 ? 1 : nStart;
}

// the dialog's remembered edit: it is modal, one run at a time
static int s_idTableEdit = IDC_CHTABLE_FIRST;

static void EnableTableEdits(HWND hDlg, BOOL bEnable)
{
    for (int id = IDC_CHTABLE_FIRST; id <= IDC_CHTABLE_LAST; id++)
        EnableWindow(GetDlgItem(hDlg, id), bEnable);
    EnableWindow(GetDlgItem(hDlg, IDC_CHTABLE_FILL), bEnable);
    // A disabled control must not keep the focus, or the keyboard would go nowhere, so it moves to
    // the switch.
    if (!bEnable)
        SetFocus(GetDlgItem(hDlg, IDC_CHTABLE_ENABLE));
}

static void ChannelTableOnFill(HWND hDlg)
{
    BOOL bOk;
    // Clicking the button takes the focus out of the edit, hence the remembered id. Empty or
    // negative text fails the unsigned read and only beeps.
    UINT nValue = GetDlgItemInt(hDlg, s_idTableEdit, &bOk, FALSE);
    if (!bOk) {
        MessageBeep(0);
        return;
    }
    int k = s_idTableEdit - IDC_CHTABLE_FIRST;
    // The limit is applied while the value is still unsigned, as a huge number could turn negative
    // in the cast to int.
    int nStart = ChannelTableFillStart(nValue > 256 ? 256 : (int)nValue, k);
    // Channels before the remembered one keep their tracks. With 5 in channel 14, channels 14 to
    // 16 get 5, 6 and 7.
    for (int ch = k; ch < 16; ch++)
        SetDlgItemInt(hDlg, IDC_CHTABLE_FIRST + ch, nStart + ch - k, FALSE);
    SetFocus(GetDlgItem(hDlg, s_idTableEdit));
}

LRESULT CALLBACK ChannelTableDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // The variable is static and would still name the edit used in the last run.
        s_idTableEdit = IDC_CHTABLE_FIRST;
        BOOL bOn = IsDlgButtonChecked(hDlg, IDC_CHTABLE_ENABLE) == BST_CHECKED;
        EnableTableEdits(hDlg, bOn);
        if (!bOn)
            return FALSE;       // the focus is set
    } else if (msg == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id >= IDC_CHTABLE_FIRST && id <= IDC_CHTABLE_LAST && HIWORD(wParam) == EN_SETFOCUS) {
            s_idTableEdit = id;
            return 0;
        }
        if (id == IDC_CHTABLE_ENABLE && HIWORD(wParam) == BN_CLICKED) {
            EnableTableEdits(hDlg, IsDlgButtonChecked(hDlg, IDC_CHTABLE_ENABLE) == BST_CHECKED);
            return 0;
        }
        if (id == IDC_CHTABLE_FILL) {
            ChannelTableOnFill(hDlg);
            return 0;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// nCount is one more than the number of arguments. Up to 1 opens the dialog; 18 takes the switch
// and 16 tracks from alArgs; other counts are refused.
int SettingsChannelTable(int nCount, const LONG* alArgs)
{
    if (!g_pSeq)
        return SETTINGS_CANCELLED;
    if (nCount <= 1) {
        s_aTableFields[0].lValue = ChannelTrackTable.wEnable != 0;
        for (int ch = 0; ch < 16; ch++)
            s_aTableFields[1 + ch].lValue = (WORD)(ChannelTrackTable.awTrack[ch] + 1);
        if (!DoFieldDialog(g_hwndFrame, "ChannelTable", s_aTableFields, CHTABLE_FIELDS, ChannelTableDlgProc))
            return SETTINGS_CANCELLED;
        for (int ch = 0; ch < 16; ch++)      // back to 0-based for the script text
            s_aTableFields[1 + ch].lValue = (WORD)(s_aTableFields[1 + ch].lValue - 1);
        // Recorded only after the tracks are 0-based again, the form in which the script call
        // hands them to ApplyChannelTable.
        QelRecordHook(s_aTableFields, CHTABLE_FIELDS, "SettingsChannelTable");
        ApplyChannelTableFields(0);
        return SETTINGS_OK;
    }
    if (nCount != CHTABLE_FIELDS + 1)
        return SETTINGS_BADCOUNT;
    // Values are bound to a copy, so an error in a late argument leaves both the remembered table
    // and the song untouched.
    DlgField aBound[CHTABLE_FIELDS];
    memcpy(aBound, s_aTableFields, sizeof aBound);
    for (int i = 0; i < CHTABLE_FIELDS; i++)
        if (int nErr = DlgBindFieldValue(&aBound[i], alArgs[i]))
            return nErr;
    memcpy(s_aTableFields, aBound, sizeof aBound);
    ApplyChannelTableFields(0);
    return SETTINGS_OK;
}
