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

static const char s_szPlacement[] = "Meter View";
enum { ID_LIST = MAPLIST_ID, ID_ADD = MAPLIST_ADD, ID_DELETE = MAPLIST_DELETE, ID_CONFIRM = 3, ID_CHANGE = 4 };

static HWND s_hwndView;
static CMeterSelection* s_pSel;
static BOOL s_bActive;

static const MapControl s_aControls[] = {
    { "LISTBOX", 0, LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL
                    | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER },
    { "BUTTON", IDS_METER_ADD, BS_PUSHBUTTON },
    { "BUTTON", IDS_METER_DELETE, BS_PUSHBUTTON },
    { "BUTTON", IDS_METER_CONFIRM, BS_CHECKBOX },
    { "BUTTON", IDS_METER_CHANGE, BS_PUSHBUTTON },
};
static const MapListKeys s_keys = { ID_ADD, ID_DELETE, ID_CHANGE, FALSE };

HWND GetMeterViewWnd() { return s_hwndView; }
CMeterSelection* GetMeterViewSelection() { return s_pSel; }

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
    if (!s_hwndView)
        return FALSE;
    delete s_pSel;
    s_pSel = NULL;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)s_hwndView, 0);
    return TRUE;
}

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
static BOOL s_bMeasureEditable;

static LRESULT CALLBACK MeterChangeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        HWND hwndValue = GetDlgItem(hDlg, IDC_METER_BEATVALUE), hwndKey = GetDlgItem(hDlg, IDC_METER_KEY);
        for (int i = 0; i <= 5; i++) {
            char sz[8];
            snprintf(sz, sizeof sz, "%d", 1 << i);
            SendMessage(hwndValue, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndValue, CB_SETCURSEL, s_aMeterFields[2].lValue, 0);
        for (int k = -7; k <= 7; k++) {
            char sz[32] = "";
            LoadKeySigName(k, sz, sizeof sz);
            SendMessage(hwndKey, CB_ADDSTRING, 0, (LPARAM)sz);
        }
        SendMessage(hwndKey, CB_SETCURSEL, s_aMeterFields[3].lValue + 7, 0);
        if (!s_bMeasureEditable) {
            EnableWindow(GetDlgItem(hDlg, IDC_METER_MEASURE), FALSE);
            EnableWindow(GetDlgItem(hDlg, IDC_METER_MEASURELABEL), FALSE);
            SetFocus(GetDlgItem(hDlg, IDC_METER_BEATS));
            return FALSE;
        }
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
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

static void EmptyMeterSelection()
{
    if (s_pSel)
        s_pSel->SelectNone();
    UpdateFromThruDisplay();
}

void InsertMeterKeyChange()
{
    if (!g_pSeq)
        return;
    CMETERMAP& map = g_pSeq->m_meterMap;
    CMETERKEY mk = map.GETAT(map.INDEXFORTIME(g_pSeq->m_lNow));
    if (!MeterChangeDialog(&mk, TRUE, NULL, NULL))
        return;
    CMETERMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotMeterMap(IDS_UNDO_CHANGEMETERKEY, &map, &pCopy);
    if (!pCmd)
        return;
    if (!pCopy->ADD(mk)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    EmptyMeterSelection();
    if (!CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    }
}

static void AddMeterKeyCmd()
{
    CMETERMAP& map = g_pSeq->m_meterMap;
    CMETERKEY mk = map.GETAT(map.INDEXFORTIME(g_pSeq->m_lNow));
    mk.m_nMeasure = (short)map.TICK2MEAS(g_pSeq->m_lNow);
    BOOL bMeter = FALSE, bKey = FALSE;
    if (!MeterChangeDialog(&mk, TRUE, &bMeter, &bKey))
        return;
    CMETERMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotMeterMap(IDS_UNDO_CHANGEMETERKEY, &map, &pCopy);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    EmptyMeterSelection();
    if (!pCopy->ADD(mk) || !CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    if (bMeter)
        NotifyViews(s_hwndView, HINT_METER, 0);
    if (bKey)
        NotifyViews(s_hwndView, HINT_KEYSIG, 0);
    g_pSeq->SETNOW(g_pSeq->m_meterMap.MBT2TICK(mk.m_nMeasure, 1, 0));
}

static void ChangeMeterKeyCmd()
{
    int nRow = MapListCaret(GetDlgItem(s_hwndView, ID_LIST));
    CMETERMAP& map = g_pSeq->m_meterMap;
    if (nRow < 0 || nRow >= map.GETCOUNT())
        return;
    CMETERKEY mk = map.GETAT(nRow);
    BOOL bMeter = FALSE, bKey = FALSE;
    if (!MeterChangeDialog(&mk, FALSE, &bMeter, &bKey))
        return;
    CMETERMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotMeterMap(IDS_UNDO_CHANGEMETERKEY, &map, &pCopy);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    if (!pCopy->SETAT(nRow, mk, TRUE) || !CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return;
    }
    if (bMeter)
        NotifyViews(NULL, HINT_METER, 0);
    if (bKey)
        NotifyViews(NULL, HINT_KEYSIG, 0);
}

static void DeleteMeterKeyCmd()
{
    if (!s_pSel || s_pSel->IsEmpty())
        return;
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
    EmptyMeterSelection();
}

// ---- the window

static void RefreshMeterButtons()
{
    BOOL bStopped = !g_bPlaying;
    EnableWindow(GetDlgItem(s_hwndView, ID_ADD), bStopped);
    EnableWindow(GetDlgItem(s_hwndView, ID_CHANGE), bStopped);
    EnableWindow(GetDlgItem(s_hwndView, ID_DELETE), bStopped && s_pSel && !s_pSel->IsEmpty());
}

static void FillMeterList()
{
    HWND hwndList = GetDlgItem(s_hwndView, ID_LIST);
    // a repaint refills the list: keep where it was scrolled to and its caret
    LRESULT nTop = SendMessage(hwndList, LB_GETTOPINDEX, 0, 0), nCaret = MapListCaret(hwndList);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    if (g_pSeq)
        for (int i = 0; i < g_pSeq->m_meterMap.GETCOUNT(); i++) {
            char sz[64];
            FormatMeterRow(g_pSeq->m_meterMap.GETAT(i), sz, 32);
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)sz);
        }
    MapListShowSelection(hwndList, s_pSel);
    RestoreMapListPlace(hwndList, (int)nTop, nCaret);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

static void SetMeterCaretAt(LONG lTime)
{
    if (!g_pSeq)
        return;
    HWND hwndList = GetDlgItem(s_hwndView, ID_LIST);
    int i = g_pSeq->m_meterMap.INDEXFORTIME(lTime);
    if (MapListCaret(hwndList) != i)
        SendMessage(hwndList, LB_SETCARETINDEX, i, FALSE);
}

static BOOL MeterViewOnCreate(HWND hwnd)
{
    s_hwndView = hwnd;
    s_pSel = new (std::nothrow) CMeterSelection(g_pSeq);
    if (!s_pSel || !CreateMapControls(hwnd, s_aControls, 5))
        return FALSE;
    CheckDlgButton(hwnd, ID_CONFIRM, BST_CHECKED);
    FillMeterList();
    SubclassMapList(GetDlgItem(hwnd, ID_LIST), &s_keys);
    RefreshMeterButtons();
    return TRUE;
}

static void MeterViewOnDestroy(HWND hwnd)
{
    SaveViewPlacement(hwnd, s_szPlacement);
    s_hwndView = NULL;
    delete s_pSel;
    s_pSel = NULL;
}

static void MeterViewOnSize(HWND hwnd, UINT nState, int W, int H)
{
    if (nState == SIZE_MINIMIZED)
        return;
    int cx = g_cxChar, cy = g_cyLine;
    MoveWindow(GetDlgItem(hwnd, ID_LIST), 14 * cx, cy / 2, W - 15 * cx, H - cy, TRUE);
    PlaceMapButtons(hwnd, 4, cy / 2, 2 * cy);
}

static void MeterViewOnSelChange(HWND hwndList)
{
    RefreshMeterButtons();
    if (!s_pSel)
        return;
    if (MapSelectionFromList(hwndList, s_pSel)) {
        UpdateFromThruDisplay();
        int nCaret = MapListCaret(hwndList);
        if (!g_bPlaying && nCaret >= 0 && nCaret < g_pSeq->m_meterMap.GETCOUNT())
            g_pSeq->SETNOW(g_pSeq->m_meterMap.GETAT(nCaret).m_lTime);
    }
    RefreshMeterButtons();
}

static void MeterViewOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    switch (id) {
    case ID_LIST:
        if (nNotify == LBN_SELCHANGE)
            MeterViewOnSelChange(hwndCtl);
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
            DeleteMeterKeyCmd();
        else
            ChangeMeterKeyCmd();
        if (s_hwndView) {
            SetFocus(GetDlgItem(s_hwndView, ID_LIST));
            RefreshMeterButtons();
        }
        return;
    }
}

static void MeterViewOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    if (pdis->CtlID != ID_LIST)
        return;
    BeginMapListRow(pdis, s_bActive);
    if ((int)pdis->itemID >= 0) {
        char sz[64] = "";
        SendMessage(pdis->hwndItem, LB_GETTEXT, pdis->itemID, (LPARAM)sz);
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
        delete s_pSel;
        s_pSel = new (std::nothrow) CMeterSelection(g_pSeq);
        FillMeterList();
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
    switch (msg) {
    case WM_CREATE:
        if (!MeterViewOnCreate(hwnd))
            return -1;
        break;
    case WM_DESTROY: MeterViewOnDestroy(hwnd); break;
    case WM_SIZE: MeterViewOnSize(hwnd, (UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETFOCUS: SetFocus(GetDlgItem(hwnd, ID_LIST)); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        FillMeterList();
        return 0;
    }
    case WM_MEASUREITEM: ((MEASUREITEMSTRUCT*)lParam)->itemHeight = g_cyLine; return TRUE;
    case WM_DRAWITEM: MeterViewOnDrawItem((const DRAWITEMSTRUCT*)lParam); return TRUE;
    case WM_COMMAND: MeterViewOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return 0;
    case WM_MDIACTIVATE:
        s_bActive = (HWND)lParam == hwnd;
        InvalidateRect(GetDlgItem(hwnd, ID_LIST), NULL, FALSE);
        RefreshMeterButtons();
        break;
    case WMU_SONGCHANGED: MeterViewOnSongChanged((int)wParam, lParam); return 0;
    case WMU_GETVIEWCOMMAND: return IDM_VIEW_METERKEY;
    case WMU_SAVEVIEWSTATE: SaveViewPlacement(hwnd, s_szPlacement); return 0;
    case WMU_GETSELECTION: return (LRESULT)(CSelection*)s_pSel;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}
