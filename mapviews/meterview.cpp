// The Meter/Key view: one list row per meter/key change, with Add, Delete,
// Confirm and Change. Its state is kept here: the view is single-instance.
#include "mapviews/meterview.h"
#include <new>
#include <stdio.h>
#include "tarvek.h"
#include "resource.h"
#include "res_mapviews.h"
#include "mapviews/maplist.h"
#include "mapviews/maprows.h"
#include "core/song.h"
#include "core/snapshot.h"
#include "shell/viewbase/view.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "app/controlbar/controlbar.h"

// Lists the open song's meter and key changes as text rows and edits them through one dialog.
// MeterViewOnCommand refuses edits while the song plays; otherwise a command copies a map entry,
// lets MeterChangeDialog edit the copy, and has StoreMeterChange commit it as one undo step. The
// dialog also reports whether the meter, the key or both differ, and NotifyMeterChange turns that
// into separate hints. Button states depend on playback and on the selection, so they are
// refreshed after selection changes and commands. The window state and the dialog's fields are
// static, so one dialog can run at a time.
static const char s_szPlacement[] = "Meter View";
enum { ID_LIST = MAPLIST_ID, ID_ADD = MAPLIST_ADD, ID_DELETE = MAPLIST_DELETE, ID_CONFIRM = 3, ID_CHANGE = 4 };

static MapViewState s_view = { s_szPlacement, IDM_VIEW_METERKEY, NULL, NULL, FALSE };

// LBS_HASSTRINGS makes the list keep a copy of each row's text, which MeterViewOnDrawItem asks for
// when painting. BS_CHECKBOX does not switch its own mark; MeterViewOnCommand does that for the
// Confirm box.
static const MapControl s_aControls[] = {
    { "LISTBOX", 0, LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL
                    | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER },
    { "BUTTON", IDS_METER_ADD, BS_PUSHBUTTON },
    { "BUTTON", IDS_METER_DELETE, BS_PUSHBUTTON },
    { "BUTTON", IDS_METER_CONFIRM, BS_CHECKBOX },
    { "BUTTON", IDS_METER_CHANGE, BS_PUSHBUTTON },
};
static const MapListKeys s_keys = { ID_ADD, ID_DELETE, ID_CHANGE, FALSE };

HWND GetMeterViewWnd() { return s_view.hwnd; }
CMeterSelection* GetMeterViewSelection() { return (CMeterSelection*)s_view.pSel; }

BOOL OpenMeterView()
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "METER.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_METERKEY);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cy = CW_USEDEFAULT;
    mcs.cx = 54 * g_cxChar;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

BOOL CloseMeterView()
{
    return MapViewClose(&s_view);
}

// The beat value is stored as a power of two: 6/8 is m_bBeats 6 and m_bBeatValue 3, since 1 << 3
// is 8. The WORD cast shows measures above 32767 as positive numbers, so a stored -25536 reads
// 40000. When the key's name cannot be loaded, that column is left empty.
void FormatMeterRow(const CMETERKEY& mk, LPSTR pszOut, int cchOut)
{
    char szKey[32] = "";
    if (!LoadKeySigName(mk.m_cKey, szKey, sizeof szKey))
        szKey[0] = 0;
    snprintf(pszOut, cchOut, "%5u\t%2d/%2d\t%s", (unsigned)(WORD)mk.m_nMeasure, mk.m_bBeats,
             1 << mk.m_bBeatValue, szKey);
}

// ---- the dialog

static DlgField s_aMeterFields[] = {
    { IDC_METER_MEASURE, VT_WORD, 1, 1, (short)65535 },
    { IDC_METER_BEATS, VT_INT, 4, 1, 99 },
    { IDC_METER_BEATVALUE, FK_OWN19, 2, 0, 0 },
    { IDC_METER_KEY, FK_OWN19, 0, 0, 0 },
};
// Carries MeterChangeDialog's bMeasureEditable to the dialog procedure, which reads it at
// WM_INITDIALOG. It has to be set before the dialog is started.
static BOOL s_bMeasureEditable;

static LRESULT CALLBACK MeterChangeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        HWND hwndValue = GetDlgItem(hDlg, IDC_METER_BEATVALUE), hwndKey = GetDlgItem(hDlg, IDC_METER_KEY);
        // The entries go in as 1, 2, 4, 8, 16 and 32, so an entry's index is the stored power of
        // two and can be used directly as the selection.
        for (int i = 0; i <= 5; i++) {
            char sz[8];
            snprintf(sz, sizeof sz, "%d", 1 << i);
            SendMessage(hwndValue, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndValue, CB_SETCURSEL, s_aMeterFields[2].lValue, 0);
        // The 15 keys from -7 to 7 get the indexes 0 to 14, hence the +7 when selecting: key 2 is
        // entry 9. An entry is added even when its name fails to load, otherwise the later keys
        // would slip to wrong indexes.
        for (int k = -7; k <= 7; k++) {
            char sz[32] = "";
            LoadKeySigName(k, sz, sizeof sz);
            SendMessage(hwndKey, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndKey, CB_SETCURSEL, s_aMeterFields[3].lValue + 7, 0);
        if (!s_bMeasureEditable) {
            EnableWindow(GetDlgItem(hDlg, IDC_METER_MEASURE), FALSE);
            EnableWindow(GetDlgItem(hDlg, IDC_METER_MEASURELABEL), FALSE);
            // The measure box is disabled and cannot take the focus, so it goes to the beats.
            // Returning FALSE tells Windows that the focus has been set and must be left there.
            SetFocus(GetDlgItem(hDlg, IDC_METER_BEATS));
            return FALSE;
        }
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // The two combo boxes are read here, before the default handling of OK, because they hold
        // list indexes that need converting. Entry 9 of the keys becomes key 2 again. With nothing
        // selected, CB_GETCURSEL gives -1, and both values fall back to 0: a beat value of 1 and
        // key 0.
        LRESULT nValue = SendDlgItemMessage(hDlg, IDC_METER_BEATVALUE, CB_GETCURSEL, 0, 0);
        LRESULT nKey = SendDlgItemMessage(hDlg, IDC_METER_KEY, CB_GETCURSEL, 0, 0);
        s_aMeterFields[2].lValue = nValue < 0 ? 0 : nValue;
        s_aMeterFields[3].lValue = nKey < 0 ? 0 : nKey - 7;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL MeterChangeDialog(CMETERKEY* pmk, BOOL bMeasureEditable, BOOL* pbMeter, BOOL* pbKey)
{
    s_aMeterFields[0].lValue = (WORD)pmk->m_nMeasure;
    s_aMeterFields[1].lValue = pmk->m_bBeats;
    s_aMeterFields[2].lValue = pmk->m_bBeatValue;
    s_aMeterFields[3].lValue = pmk->m_cKey;
    s_bMeasureEditable = bMeasureEditable;
    UINT nOldHelp = SetHelpContext(IDM_VIEW_METERKEY);
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_METERCHANGE, s_aMeterFields, 4, MeterChangeDlgProc);
    SetHelpContext(nOldHelp);
    if (!bOk)
        return FALSE;
    int nMeasure = (int)s_aMeterFields[0].lValue, nBeats = (int)s_aMeterFields[1].lValue;
    int nValue = (int)s_aMeterFields[2].lValue, nKey = (int)s_aMeterFields[3].lValue;
    // The comparison needs the old values, so it comes before *pmk is overwritten. A different
    // measure counts for both flags, since the meter and the key then take effect elsewhere. Going
    // from 4/4 to 3/4 in the same measure and key sets just *pbMeter.
    if (pbMeter)
        *pbMeter = nMeasure != pmk->m_nMeasure || nBeats != pmk->m_bBeats || nValue != pmk->m_bBeatValue;
    if (pbKey)
        *pbKey = nMeasure != pmk->m_nMeasure || nKey != pmk->m_cKey;
    pmk->m_nMeasure = (short)nMeasure;
    pmk->m_bBeats = (BYTE)nBeats;
    pmk->m_bBeatValue = (BYTE)nValue;
    pmk->m_cKey = (signed char)nKey;
    return TRUE;
}

// ---- the commands


// The change stored into a copy of the map, added or in place of row nRow,
// as one undoable step; FALSE when that failed ("Out of memory.", the song as
// it was), or silently when the snapshot cannot be made and bQuiet is set.
static BOOL StoreMeterChange(const CMETERKEY& mk, int nRow, BOOL bQuiet)
{
    CMETERMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotMeterMap(IDS_UNDO_CHANGEMETERKEY, &g_pSeq->m_meterMap, &pCopy);
    if (!pCmd) {
        if (!bQuiet)
            ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // An added change can shift the rows below it, so the selection is emptied. Replacing a row
    // leaves the numbering alone and the selection stays. Callers must have checked that a song is
    // open.
    if (nRow < 0)
        MapViewEmptySelection(&s_view);
    BOOL bOk = nRow < 0 ? pCopy->ADD(mk) : pCopy->SETAT(nRow, mk, TRUE);
    // The command is deleted here just when it did not get committed. Telling the views is left to
    // the caller, which knows from the dialog what has changed.
    if (!bOk || !CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// A change of both kinds sends two hints. In this view HINT_METER also replaces the selection,
// while HINT_KEYSIG refills the rows and keeps it.
static void NotifyMeterChange(HWND hwndSender, BOOL bMeter, BOOL bKey)
{
    if (bMeter)
        NotifyViews(hwndSender, HINT_METER, 0);
    if (bKey)
        NotifyViews(hwndSender, HINT_KEYSIG, 0);
}

void InsertMeterKeyChange()
{
    if (!g_pSeq)
        return;
    CMETERMAP& map = g_pSeq->m_meterMap;
    CMETERKEY mk = map.GETAT(map.INDEXFORTIME(g_pSeq->m_lNow));
    if (MeterChangeDialog(&mk, TRUE, NULL, NULL))
        StoreMeterChange(mk, -1, TRUE);
}

static void AddMeterKeyCmd()
{
    CMETERMAP& map = g_pSeq->m_meterMap;
    CMETERKEY mk = map.GETAT(map.INDEXFORTIME(g_pSeq->m_lNow));
    // The entry in force at Now may have started much earlier. If it began in measure 1 and Now is
    // in measure 9, the dialog offers measure 9 with the current meter and key filled in.
    mk.m_nMeasure = (short)map.TICK2MEAS(g_pSeq->m_lNow);
    BOOL bMeter = FALSE, bKey = FALSE;
    if (!MeterChangeDialog(&mk, TRUE, &bMeter, &bKey) || !StoreMeterChange(mk, -1, FALSE))
        return;
    NotifyMeterChange(s_view.hwnd, bMeter, bKey);
    // Now moves to beat 1 of the new change's measure. The tick is worked out after the store, so
    // the conversion already counts with the new meter.
    g_pSeq->SETNOW(g_pSeq->m_meterMap.MBT2TICK(mk.m_nMeasure, 1, 0));
}

static void ChangeMeterKeyCmd()
{
    int nRow = MapListCaret(GetDlgItem(s_view.hwnd, ID_LIST));
    CMETERMAP& map = g_pSeq->m_meterMap;
    if (nRow < 0 || nRow >= map.GETCOUNT())
        return;
    CMETERKEY mk = map.GETAT(nRow);
    BOOL bMeter = FALSE, bKey = FALSE;
    // The measure is locked in this dialog, so the change keeps its place in the map and nRow
    // stays the right row to replace.
    if (MeterChangeDialog(&mk, FALSE, &bMeter, &bKey) && StoreMeterChange(mk, nRow, FALSE))
        NotifyMeterChange(NULL, bMeter, bKey);
}

// ---- the window

static void RefreshMeterButtons()
{
    BOOL bStopped = !g_bPlaying;
    EnableWindow(GetDlgItem(s_view.hwnd, ID_ADD), bStopped);
    EnableWindow(GetDlgItem(s_view.hwnd, ID_CHANGE), bStopped);
    // Delete also needs a selected row. The pointer is tested first because there may be no
    // selection object.
    EnableWindow(GetDlgItem(s_view.hwnd, ID_DELETE), bStopped && s_view.pSel && !s_view.pSel->IsEmpty());
}

static void FillMeterList()
{
    HWND hwndList = GetDlgItem(s_view.hwnd, ID_LIST);
    // a repaint refills the list: keep where it was scrolled to and its caret
    LRESULT nTop = SendMessage(hwndList, LB_GETTOPINDEX, 0, 0), nCaret = MapListCaret(hwndList);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    if (g_pSeq)
        for (int i = 0; i < g_pSeq->m_meterMap.GETCOUNT(); i++) {
            char sz[64];
            // The limit of 32 keeps rows to 31 characters, well within the 64-byte buffer that
            // MeterViewOnDrawItem reads them into.
            FormatMeterRow(g_pSeq->m_meterMap.GETAT(i), sz, 32);
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)sz);
        }
    MapListShowSelection(hwndList, s_view.pSel);
    RestoreMapListPlace(hwndList, (int)nTop, nCaret);
    // Switching drawing on again does not repaint what changed in the meantime, so the whole list
    // is invalidated after it.
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

// Moves the caret and leaves the selected rows as they are. The message is sent just when the row
// differs, which spares the list needless work as Now advances within one change.
static void SetMeterCaretAt(LONG lTime)
{
    if (!g_pSeq)
        return;
    HWND hwndList = GetDlgItem(s_view.hwnd, ID_LIST);
    int i = g_pSeq->m_meterMap.INDEXFORTIME(lTime);
    if (MapListCaret(hwndList) != i)
        SendMessage(hwndList, LB_SETCARETINDEX, i, FALSE);
}

static BOOL MeterViewOnCreate(HWND hwnd)
{
    if (!MapViewCreate(&s_view, hwnd, new (std::nothrow) CMeterSelection(g_pSeq), s_aControls, 5, &s_keys))
        return FALSE;
    CheckDlgButton(hwnd, ID_CONFIRM, BST_CHECKED);
    FillMeterList();
    RefreshMeterButtons();
    return TRUE;
}

static void MeterViewOnSize(HWND hwnd, UINT nState, int W, int H)
{
    if (nState == SIZE_MINIMIZED)
        return;
    int cx = g_cxChar, cy = g_cyLine;
    // There are no headings here, so the list starts half a line down and ends half a line above
    // the bottom. With a 16-pixel line it begins at 8 and is 16 pixels lower than the window.
    MoveWindow(GetDlgItem(hwnd, ID_LIST), 14 * cx, cy / 2, W - 15 * cx, H - cy, TRUE);
    PlaceMapButtons(hwnd, 4, cy / 2, 2 * cy);
}


static void MeterViewOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    switch (id) {
    case ID_LIST:
        // Delete depends on the selection, so the buttons are refreshed with it. A double click is
        // posted as a click on Change rather than run at once, which lets the list finish handling
        // the mouse before the dialog opens.
        if (nNotify == LBN_SELCHANGE) {
            MapViewOnSelChange(&s_view, hwndCtl);
            RefreshMeterButtons();
        }
        else if (nNotify == LBN_DBLCLK && !g_bPlaying && IsWindowEnabled(GetDlgItem(hwnd, ID_CHANGE)))
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_CHANGE, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, ID_CHANGE));
        return;
    case ID_CONFIRM:
        CheckDlgButton(hwnd, ID_CONFIRM, IsDlgButtonChecked(hwnd, ID_CONFIRM) ? BST_UNCHECKED : BST_CHECKED);
        return;
    case ID_ADD: case ID_DELETE: case ID_CHANGE:
        if (g_bPlaying || !g_pSeq)
            return;
        if (id == ID_ADD)
            AddMeterKeyCmd();
        else if (id == ID_DELETE)
            MapViewDeleteRows(&s_view);
        else
            ChangeMeterKeyCmd();
        // The view is checked again because the command may have run a dialog. The refresh comes
        // last, since an edit can have emptied the selection.
        if (s_view.hwnd) {
            SetFocus(GetDlgItem(s_view.hwnd, ID_LIST));
            RefreshMeterButtons();
        }
        return;
    }
}

static void MeterViewOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    if (pdis->CtlID != ID_LIST)
        return;
    BeginMapListRow(pdis, s_view.bActive);
    if ((int)pdis->itemID >= 0) {
        char sz[64] = "";
        SendMessage(pdis->hwndItem, LB_GETTEXT, pdis->itemID, (LPARAM)sz);
        // A single tab stop repeats, so the columns fall on multiples of 32 units, counted from
        // the row's left edge.
        int nTab = 32;
        TabbedTextOut(pdis->hDC, pdis->rcItem.left, pdis->rcItem.top, sz, lstrlen(sz), 1, &nTab,
                      pdis->rcItem.left);
    }
    EndMapListRow(pdis);
}

static void MeterViewOnSongChanged(int nHint, LPARAM lValue)
{
    switch (nHint) {
    case HINT_SONGOPENED: case HINT_METER:
        MapViewSetSelection(&s_view, new (std::nothrow) CMeterSelection(g_pSeq));
        FillMeterList();
        // The refill puts the caret back on its old row number, which may now be another change.
        // It is then moved to the change in force at Now.
        SetMeterCaretAt(g_pSeq ? g_pSeq->m_lNow : 0);
        RefreshMeterButtons();
        break;
    case HINT_KEYSIG:
        FillMeterList();
        SetMeterCaretAt(g_pSeq ? g_pSeq->m_lNow : 0);
        break;
    case HINT_NOW:
        SetMeterCaretAt((LONG)lValue);
        break;
    }
}

LRESULT CALLBACK MeterViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult;
    if (msg != WM_CREATE && s_view.hwnd == hwnd && MapViewOnMessage(&s_view, msg, wParam, lParam, &lResult))
        return lResult;
    switch (msg) {
    case WM_CREATE:
        if (!MeterViewOnCreate(hwnd))
            return -1;
        break;
    case WM_DESTROY: MapViewDestroy(&s_view); break;
    case WM_SIZE: MeterViewOnSize(hwnd, (UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair is needed: BeginPaint marks the window as painted, and
        // without it Windows would keep sending WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        FillMeterList();
        return 0;
    }
    case WM_MEASUREITEM: ((MEASUREITEMSTRUCT*)lParam)->itemHeight = g_cyLine; return TRUE;
    case WM_DRAWITEM: MeterViewOnDrawItem((const DRAWITEMSTRUCT*)lParam); return TRUE;
    case WM_COMMAND: MeterViewOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return 0;
    // Playback may have started or stopped while another window was in front, so activation brings
    // the buttons up to date. The message then goes on to DefViewProc.
    case WM_MDIACTIVATE: RefreshMeterButtons(); break;
    case WMU_SONGCHANGED: MeterViewOnSongChanged((int)wParam, lParam); return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}
