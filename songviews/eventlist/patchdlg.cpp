// The track number and Bank/Patch Change dialogs, and Insert > Bank/Patch Change.
#include "songviews/eventlist/eventlist.h"
#include <stdio.h>
#include <stdlib.h>
#include "resource.h"
#include "res_eventlist.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "core/snapshot.h"
#include "app/commands/dispatch.h"
#include "core/trackhelp.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/frame.h"
#include "app/instruments/instruments.h"
#include "songviews/track/trackview.h"

// The one row's lValue carries the track number into the dialog and the chosen one back out.
static DlgField s_aTrackFields[] = { { IDC_TRACKNUMBER_LIST, FK_TRACKLIST, 0, 1, 0 } };

// *pnTrack is both the starting choice and the result. A start outside 0 to 255 is refused without
// showing the dialog, and a refusal or Cancel leaves *pnTrack as it was.
BOOL PickTrackDialog(int* pnTrack)
{
    if (*pnTrack < 0 || *pnTrack > 255)
        return FALSE;
    s_aTrackFields[0].lValue = *pnTrack;
    if (!DoFieldDialog(g_hwndFrame, "TrackNumber", s_aTrackFields, 1, NULL))
        return FALSE;
    *pnTrack = (int)s_aTrackFields[0].lValue;
    return TRUE;
}

// "no bank", the same word as the bank list's first entry and the Event list's cell
static char s_szNoBank[16];

// The string is loaded on first use and kept. If the resource cannot be loaded "---" is kept
// instead, so the buffer is filled either way and later calls skip the load.
static LPCSTR NoBankText()
{
    if (!s_szNoBank[0] && !LoadString(GetModuleHandle(NULL), IDS_EV_NOBANK, s_szNoBank, sizeof s_szNoBank))
        lstrcpy(s_szNoBank, "---");
    return s_szNoBank;
}

// Rebuilds the list with the bank number as each entry's item data, -1 for the first. An entry is
// selected only when nBank is listed. Otherwise the box is left without a selection, which is how
// ShowBank notices an unlisted bank.
void FillBankList(HWND hwndCombo, int nPort, int nChannel, int nBank)
{
    SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
    char sz[96];
    lstrcpy(sz, NoBankText());
    int i = (int)SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)sz);
    SendMessage(hwndCombo, CB_SETITEMDATA, i, (LPARAM)-1);
    if (nBank == -1)
        SendMessage(hwndCombo, CB_SETCURSEL, i, 0);
    CINSTRUMENT* pInst = CTHEINSTRMAP::GET(nPort, nChannel);
    if (!pInst)
        return;
    for (int k = 0; k < pInst->m_bankNames.GETCOUNT(); k++) {
        LONG lBank;
        CNAMELIST* pList;
        if (!pInst->m_bankNames.GETAT(k, &lBank, &pList) || lBank == -1)
            continue;
        // The number must come first, since BankFromText reads it back from this text: bank 5
        // titled "Strings" becomes "5-Strings", and parsing stops at the dash.
        snprintf(sz, sizeof sz, "%u-%s", (unsigned)lBank, pList ? pList->GETTITLE() : "");
        i = (int)SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)sz);
        SendMessage(hwndCombo, CB_SETITEMDATA, i, (LPARAM)lBank);
        if (lBank == nBank)
            SendMessage(hwndCombo, CB_SETCURSEL, i, 0);
    }
}

// Text that does not start with a digit means no bank, -1. "130-Strings" gives 130, and anything
// above the limit is clamped, so "20000" gives 16833.
int BankFromText(LPCSTR psz)
{
    if (!psz || psz[0] < '0' || psz[0] > '9')
        return -1;
    long l = strtol(psz, nullptr, 10);
    return l > 16833 ? 16833 : (int)l;
}

// The dialog procedure takes the port and channel from here, so PatchChangeDialog must set them
// before it opens the dialog.
static int s_nPort, s_nChannel;
static BOOL s_bInBankEdit;
// Row 0 is the patch and row 1 the bank. The dialog procedure and PatchChangeDialog both index the
// rows by position, so the order must stay.
static DlgField s_aPatchFields[] = {
    { IDC_PATCH_LIST, FK_OWN19, 0, 0, 0 },
    { IDC_PATCH_BANK, FK_OWN19, 0, 0, 0 },
};

// Reads the text, not the selection, so that a typed bank missing from the list counts too.
static int BankFromBox(HWND hDlg)
{
    char sz[96];
    GetDlgItemText(hDlg, IDC_PATCH_BANK, sz, sizeof sz);
    return BankFromText(sz);
}

// Fills the list with 128 names for the bank now in the box. A row's index serves as the patch
// number, so the rows must stay in this order. nSel of -1 keeps the row that is selected now.
static void FillPatchList(HWND hDlg, int nSel)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_PATCH_LIST);
    // Has to be read before LB_RESETCONTENT, which clears the selection.
    if (nSel == -1)
        nSel = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    CINSTRUMENT* pInst = CTHEINSTRMAP::GET(s_nPort, s_nChannel);
    CNAMELIST* pList = pInst ? pInst->GETPATCHNAMELIST(BankFromBox(hDlg)) : CINSTRUMENT::GETDEFAULTPATCHNAMES();
    for (int i = 0; i < 128; i++) {
        char sz[16];
        LPCSTR psz = pList ? pList->GET(i) : nullptr;
        // A patch without a name shows its number, so the row is still added and the later indexes
        // do not shift.
        if (!psz || !psz[0]) {
            wsprintf(sz, "%d", i);
            psz = sz;
        }
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)psz);
    }
    SendMessage(hwndList, LB_SETCURSEL, nSel >= 0 && nSel < 128 ? nSel : 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    if (IsWindowVisible(hDlg))
        InvalidateRect(hwndList, NULL, TRUE);
}

static void ShowBank(HWND hDlg, int nBank)
{
    HWND hwndBank = GetDlgItem(hDlg, IDC_PATCH_BANK);
    FillBankList(hwndBank, s_nPort, s_nChannel, nBank);
    int i = (int)SendMessage(hwndBank, CB_GETCURSEL, 0, 0);
    char sz[96];
    // a bank the instrument does not list shows as its number, bank 0 too, so that
    // OK reads back what was there
    if (i >= 0)
        SendMessage(hwndBank, CB_GETLBTEXT, i, (LPARAM)sz);
    else
        wsprintf(sz, "%u", (unsigned)nBank);
    SetWindowText(hwndBank, sz);
}

static LRESULT CALLBACK PatchChangeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        LRESULT l = DlgDefaultProc(hDlg, msg, wParam, lParam);
        SetDlgItemText(hDlg, IDC_PATCH_PORT, CTHEOUTPORTS::GETNAME(s_nPort));
        char sz[16];
        wsprintf(sz, "%d", s_nChannel + 1);
        SetDlgItemText(hDlg, IDC_PATCH_CHANNEL, sz);
        // The cast takes the low 16 bits as signed, so 0xFFFF comes out as -1, no bank, just as -1
        // does.
        ShowBank(hDlg, (int)(short)s_aPatchFields[1].lValue);
        // Comes after ShowBank because the patch names are chosen by the bank text in the box.
        FillPatchList(hDlg, (int)s_aPatchFields[0].lValue);
        SetFocus(GetDlgItem(hDlg, IDC_PATCH_LIST));
        (void)l;
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its own
        // default control.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam), nCode = HIWORD(wParam);
        // The results are stored here and the message then goes on to DlgDefaultProc. The other
        // commands leave the two fields alone.
        if (id == IDOK) {
            s_aPatchFields[1].lValue = BankFromBox(hDlg);
            s_aPatchFields[0].lValue = SendDlgItemMessage(hDlg, IDC_PATCH_LIST, LB_GETCURSEL, 0, 0);
        } else if (id == IDC_PATCH_BANK && nCode == CBN_SELCHANGE) {
            HWND hwndBank = GetDlgItem(hDlg, IDC_PATCH_BANK);
            int i = (int)SendMessage(hwndBank, CB_GETCURSEL, 0, 0);
            char sz[96];
            // At CBN_SELCHANGE the edit part still holds the old text. The new entry is copied in
            // first, or FillPatchList would read the previous bank.
            if (i >= 0 && SendMessage(hwndBank, CB_GETLBTEXT, i, (LPARAM)sz) != CB_ERR)
                SetWindowText(hwndBank, sz);
            FillPatchList(hDlg, -1);
        } else if (id == IDC_PATCH_BANK && nCode == CBN_EDITCHANGE && !s_bInBankEdit) {
            s_bInBankEdit = TRUE;
            char sz[96];
            GetDlgItemText(hDlg, IDC_PATCH_BANK, sz, sizeof sz);
            // Text that is neither a number nor the "no bank" word, an emptied box included, is
            // replaced by that word. It is left fully selected, so the next digit typed replaces
            // it.
            if (BankFromText(sz) < 0 && lstrcmp(sz, NoBankText())) {
                SetDlgItemText(hDlg, IDC_PATCH_BANK, NoBankText());
                SendDlgItemMessage(hDlg, IDC_PATCH_BANK, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            }
            FillPatchList(hDlg, -1);
            s_bInBankEdit = FALSE;
        } else if (id == IDC_PATCH_LIST && nCode == LBN_DBLCLK) {
            // Posted, not sent, so the list box finishes with the double click before the dialog
            // handles OK.
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } else if (id == IDC_PATCH_CONFIGURE && nCode == BN_CLICKED) {
            InstrumentAssignDialog(hDlg, s_nPort, s_nChannel);
            // BankFromBox runs before ShowBank clears the box, so the bank entered survives while
            // the titles are rebuilt from the instrument as it is now.
            ShowBank(hDlg, BankFromBox(hDlg));
            FillPatchList(hDlg, -1);
            SetFocus(GetDlgItem(hDlg, IDC_PATCH_LIST));
        }
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// Works on pEvent alone; putting the result into the song is up to the caller. With no such track,
// or on Cancel, pEvent is unchanged.
BOOL PatchChangeDialog(HWND hwndOwner, int nTrack, CEVENT* pEvent)
{
    CTRACK* pTrack;
    if (!g_pSeq || !g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return FALSE;
    s_nPort = pTrack->m_nPort;
    s_nChannel = pTrack->m_nChannel;
    int nOldBank = pEvent->GETBANK();
    s_aPatchFields[0].lValue = pEvent->GETPATCH();
    s_aPatchFields[1].lValue = nOldBank;
    UINT nOld = SetHelpContext(HELP_PATCHCHANGE);
    BOOL bOK = DoFieldDialog(hwndOwner, "PatchChange", s_aPatchFields, 2, PatchChangeDlgProc);
    SetHelpContext(nOld);
    if (!bOK)
        return FALSE;
    pEvent->SETBANK((int)s_aPatchFields[1].lValue);
    pEvent->SETPATCH((int)s_aPatchFields[0].lValue);
    return TRUE;
}

// There are two routes. At a time other than 0 a patch event goes into a clip; at time 0 the
// track's own bank and patch are set instead. Both can be undone.
void InsertPatchChange()
{
    int nTrack = GetTrackViewCurrentTrack();
    if (!EnsureTrackHasStream(nTrack, TRUE))
        return;
    CTRACK* pTrack;
    if (!g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return;
    CEVENT e(EVK_PATCH, -1, 0);
    // Read once before the dialog runs, so the event's time and the choice of route below agree.
    LONG lNow = g_pSeq->m_lNow;
    e.SETTIME(lNow);
    if (!PatchChangeDialog(g_hwndFrame, nTrack, &e))
        return;
    if (lNow != 0) {
        CSTREAM* pClip = pTrack->FINDSTREAMNEARTIME(lNow);
        if (!pClip || !InsertEventUndoable(pClip, pClip->INDEXFORTIMEGE(lNow), &e, g_hwndFrame))
            ErrorMsgId(1);
        return;
    }
    // The change is made on the copy, and the track takes it over only when the command is
    // committed.
    CTRACK* pCopy = nullptr;
    CSnapshotCmd* pCmd = SnapshotTrack(IDS_UNDO_INSERTPATCH, pTrack, &pCopy);
    if (!pCmd || !pCopy) {
        ErrorMsgId(1);
        return;
    }
    pCopy->SETBANK(e.GETBANK());
    pCopy->SETPATCH(e.GETPATCH());
    if (!CommitSnapshotCmd(pCmd)) {
        // A command that failed to commit still belongs to this function; one that was committed
        // must not be touched again.
        delete pCmd;
        ErrorMsgId(1);
    }
}
