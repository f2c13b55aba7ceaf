// The Markers view: one list row per marker (SMPTE time, lock mark,
// measure:beat:tick, name) with Add, Delete and Change. Its state is kept
// here: the view is single-instance.
#include "mapviews/markersview.h"
#include <new>
#include <algorithm>
#include <string.h>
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
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "app/controlbar/controlbar.h"

// Lists the open song's markers in an owner-drawn list box and turns button clicks and double
// clicks into edits. An edit works on a local marker: EditMarkerDialog fills it in, then
// StoreMarker puts it into a copy of the map and commits that copy as one undo step. The
// HINT_MARKERS notice sent afterwards is what MarkersViewOnSongChanged answers by making a new
// selection and refilling the rows. A row holds just a marker's index and is painted from the live
// map, so the list has to be refilled when the map changes. The window state, the dialog's field
// table and its name buffer are static, so one Marker dialog can run at a time.
static const char s_szPlacement[] = "Markers View";
enum { ID_LIST = MAPLIST_ID, ID_ADD = MAPLIST_ADD, ID_DELETE = MAPLIST_DELETE, ID_CHANGE = 3 };
enum { MARKER_NAMEMAX = 127 };

static MapViewState s_view = { s_szPlacement, IDM_VIEW_MARKERS, NULL, NULL, FALSE };

// Without LBS_HASSTRINGS the list box keeps the value passed to LB_ADDSTRING as item data instead
// of copying a string. FillMarkerList relies on this to store marker indexes. The counts 4 in
// MarkersViewOnCreate and 3 in MarkersViewOnSize stand for this table's entries and its buttons,
// so they change along with it.
static const MapControl s_aControls[] = {
    { "LISTBOX", 0, LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL
                    | LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER },
    { "BUTTON", IDS_MARKER_ADD, BS_PUSHBUTTON },
    { "BUTTON", IDS_MARKER_DELETE, BS_PUSHBUTTON },
    { "BUTTON", IDS_MARKER_CHANGE, BS_PUSHBUTTON },
};
static const MapListKeys s_keys = { ID_ADD, ID_DELETE, ID_CHANGE, TRUE };

HWND GetMarkersViewWnd() { return s_view.hwnd; }
// Both places here that hand over a selection pass a CMarkerSelection, which is what makes the
// cast valid. The result can be NULL, as it is before the window has been created.
CMarkerSelection* GetMarkersViewSelection() { return (CMarkerSelection*)s_view.pSel; }

BOOL OpenMarkersView()
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "MV.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_MARKERS);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = 0;
    mcs.cy = CW_USEDEFAULT;
    mcs.cx = 87 * g_cxChar;
    return CreateViewWindow(s_szPlacement, &mcs) != NULL;
}

BOOL CloseMarkersView()
{
    return MapViewClose(&s_view);
}

// ---- the dialog

static char s_szName[MARKER_NAMEMAX + 1];
// The order matters: EditMarkerDialog reaches these entries by index, 0 for the name, 1 for the
// time and 2 for the lock. The name's limit is the buffer size, 127 characters and the terminating
// zero.
static DlgField s_aMarkerFields[] = {
    { IDC_MARKER_NAME, VT_TEXT, 0, 0, sizeof s_szName },
    { IDC_MARKER_TIME, VT_MBT, 0, 0, 0 },
    { IDC_MARKER_LOCK, FK_CHECK, 0, 0, 0 },
};

// The lock box shows the same point in time in the other format.
static LRESULT CALLBACK MarkerDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The default handling runs first, then the box's new state tells which format the time text
    // is still in. Ticking the box means the text was measure:beat:tick until now, so it is read
    // as VT_MBT and written back as VT_SMPTE; clearing it goes the other way.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_MARKER_LOCK) {
        LRESULT r = DlgDefaultProc(hDlg, msg, wParam, lParam);
        BOOL bLocked = IsDlgButtonChecked(hDlg, IDC_MARKER_LOCK) == BST_CHECKED;
        int nOld = bLocked ? VT_MBT : VT_SMPTE, nNew = bLocked ? VT_SMPTE : VT_MBT;
        BOOL bOk = FALSE;
        LONG lTime = DlgGetFieldValue(hDlg, IDC_MARKER_TIME, &bOk, nOld, 0, 0);
        // The field's kind is switched in the running dialog's record too, so that later reads of
        // the time box use the format now shown. EditMarkerDialog sets the kind afresh at the next
        // opening.
        if (DlgRecord* pRec = DlgRecordOf(hDlg))
            if (DlgField* pField = DlgFindField(IDC_MARKER_TIME, pRec->pFields, pRec->nFields))
                pField->wKind = (WORD)nNew;
        if (bOk)
            DlgSetFieldValue(hDlg, IDC_MARKER_TIME, lTime, nNew, 0);
        return r;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL EditMarkerDialog(CMARKER* pMarker)
{
    // The dialog edits this static buffer, not the marker, so Cancel has nothing to take back. A
    // longer name is cut to 127 characters here.
    lstrcpyn(s_szName, pMarker->m_strName.GETTEXT(), sizeof s_szName);
    s_aMarkerFields[0].lValue = (LONG_PTR)s_szName;
    s_aMarkerFields[1].wKind = pMarker->m_wLocked ? VT_SMPTE : VT_MBT;
    s_aMarkerFields[1].lValue = pMarker->m_lTime;
    s_aMarkerFields[2].lValue = pMarker->m_wLocked ? 1 : 0;
    UINT nOldHelp = SetHelpContext(IDM_VIEW_MARKERS);
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_MARKER, s_aMarkerFields, 3, MarkerDlgProc);
    // Restored before the result is looked at, so OK and Cancel both leave the help context as it
    // was.
    SetHelpContext(nOldHelp);
    if (!bOk)
        return FALSE;
    // Setting the name is the step that can fail, so it comes first: on failure the marker's time
    // and lock are still untouched.
    if (!pMarker->m_strName.SETTEXT(s_szName)) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // A time before the song's start is moved to tick 0.
    pMarker->m_lTime = std::max(0L, (LONG)s_aMarkerFields[1].lValue);
    pMarker->m_wLocked = (WORD)(s_aMarkerFields[2].lValue != 0);
    return TRUE;
}

// ---- the commands

// The marker stored into a copy of the map, added (nIndex -1) or in place of
// marker nIndex, the copy sorted, as one undoable step; FALSE ("Out of
// memory.", the song as it was) when that failed.
static BOOL StoreMarker(int nIndex, const CMARKER& marker, UINT idsName)
{
    CMARKERMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotMarkerMap(idsName, &g_pSeq->m_markerMap, &pCopy);
    if (!pCmd) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // Adding or sorting can give markers other row numbers, so the selection is emptied before the
    // copy is changed.
    MapViewEmptySelection(&s_view);
    BOOL bOk = nIndex < 0 ? pCopy->ADD(marker) : pCopy->SETAT(nIndex, marker, TRUE);
    // A marker with a new time may no longer belong at its old index: marker 0 moved from tick 0
    // to tick 5000 has to go behind one at tick 1920. Sorting before the commit makes the edit and
    // the new order one undo step.
    if (bOk)
        pCopy->SORT(0);
    // A command that was not committed still belongs to this function and is deleted here. After a
    // successful commit it must not be touched.
    if (!bOk || !CommitSnapshotCmd(pCmd)) {
        delete pCmd;
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    NotifyViews(NULL, HINT_MARKERS, marker.m_lTime);
    return TRUE;
}

static void InsertMarkerCmd()
{
    if (!g_pSeq)
        return;
    // The new marker is offered at the Now time and stays local until OK, so Cancel leaves no
    // trace in the song or the undo history.
    CMARKER m;
    m.m_lTime = g_pSeq->m_lNow;
    if (EditMarkerDialog(&m))
        StoreMarker(-1, m, IDS_UNDO_ADDMARKER);
}

// The caller makes sure that a song is open and that nIndex is an existing marker. A negative
// index would make StoreMarker add a marker instead of replacing one.
BOOL ChangeMarkerAt(int nIndex, const CMARKER& marker)
{
    return StoreMarker(nIndex, marker, IDS_UNDO_CHANGEMARKER);
}

// Rows are filled in map order, so the caret's row number is also the marker's index. The dialog
// gets a copy of the marker, and the map is changed through StoreMarker.
static void ChangeMarkerCmd(int nRow)
{
    if (!g_pSeq || nRow < 0 || nRow >= g_pSeq->m_markerMap.GETCOUNT())
        return;
    CMARKER m;
    if (!g_pSeq->m_markerMap.GETAT(nRow, &m) || !EditMarkerDialog(&m))
        return;
    ChangeMarkerAt(nRow, m);
}

// ---- the window

static void FillMarkerList()
{
    HWND hwndList = GetDlgItem(s_view.hwnd, ID_LIST);
    int n = g_pSeq ? g_pSeq->m_markerMap.GETCOUNT() : 0;
    EnableWindow(GetDlgItem(s_view.hwnd, ID_DELETE), n > 0);
    EnableWindow(GetDlgItem(s_view.hwnd, ID_CHANGE), n > 0);
    if (n == 0) {
        SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
        return;
    }
    // The scroll position is read before the reset, which would lose it. Drawing is switched off
    // during the refill so that the list does not flicker.
    LRESULT nTop = SendMessage(hwndList, LB_GETTOPINDEX, 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    // The "string" passed is the marker's index. MarkersViewOnDrawItem gets it back as itemData.
    for (int i = 0; i < n; i++)
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)i);
    MapListShowSelection(hwndList, s_view.pSel);
    // The caret goes to the marker in force at Now, or to the first row when Now lies before the
    // first marker.
    int nNow = g_pSeq->m_markerMap.INDEXFORTIME(g_pSeq->m_lNow);
    RestoreMapListPlace(hwndList, (int)nTop, nNow < 0 ? 0 : nNow);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

static BOOL MarkersViewOnCreate(HWND hwnd)
{
    if (!MapViewCreate(&s_view, hwnd, new (std::nothrow) CMarkerSelection(g_pSeq), s_aControls, 4, &s_keys))
        return FALSE;
    FillMarkerList();
    return TRUE;
}

static void MarkersViewOnSize(HWND hwnd, UINT nState, int W, int H)
{
    if (nState == SIZE_MINIMIZED)
        return;
    int cx = g_cxChar, cy = g_cyLine;
    // The list leaves 14 characters on the left for the buttons and one line on top for the
    // headings. With 8 by 16 pixel characters and a 600 by 300 window it starts at 112,16 and is
    // 480 wide and 276 high.
    MoveWindow(GetDlgItem(hwnd, ID_LIST), 14 * cx, cy, W - 15 * cx, H - cy - cy / 2, TRUE);
    PlaceMapButtons(hwnd, 3, cy, 2 * cy);
}

static void MarkersViewOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SelectObject(hdc, g_hfontNormal);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    // The columns count from the window's edge, while the rows are drawn from the list's edge 14
    // characters further in. The SMPTE time at 1 in a row thus gets its heading at 15, the lock
    // mark at 13 gets 27 and the name at 30 gets 44. Move both together.
    static const struct { UINT id; int x; } s_aHeads[] = {
        { IDS_MARKER_HEAD_SMPTE, 15 }, { IDS_MARKER_HEAD_LOCK, 27 },
        { IDS_MARKER_HEAD_MBT, 30 }, { IDS_MARKER_HEAD_NAME, 44 },
    };
    for (const auto& h : s_aHeads) {
        char sz[32];
        int n = LoadString(GetModuleHandle(NULL), h.id, sz, sizeof sz);
        TextOut(hdc, h.x * g_cxChar, 0, sz, n);
    }
    EndPaint(hwnd, &ps);
    // The refill invalidates the child list and not this window, so it does not bring on another
    // WM_PAINT here.
    FillMarkerList();
}


static void MarkersViewOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    HWND hwndList = GetDlgItem(hwnd, ID_LIST);
    switch (id) {
    case ID_LIST:
        if (nNotify == LBN_SELCHANGE)
            MapViewOnSelChange(&s_view, hwndCtl);
        else if (nNotify == LBN_DBLCLK && !g_bPlaying)
            ChangeMarkerCmd(MapListCaret(hwndList));
        return;
    case ID_ADD: case ID_DELETE: case ID_CHANGE:
        if (nNotify != BN_CLICKED)
            return;
        if (id == ID_ADD)
            InsertMarkerCmd();
        else if (id == ID_DELETE)
            MapViewDeleteRows(&s_view);
        else
            ChangeMarkerCmd(MapListCaret(hwndList));
        // The window is looked up again because a command may have run a dialog in between. The
        // focus goes from the button back to the list, so the keyboard works on the rows.
        if (s_view.hwnd)
            SetFocus(GetDlgItem(s_view.hwnd, ID_LIST));
        return;
    }
}

static void DrawLockMark(HDC hdc, int x, const RECT& rcRow)
{
    HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), "Lock");
    if (!hbm)
        return;
    BITMAP bm;
    GetObject(hbm, sizeof bm, &bm);
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    // a one-bit picture takes the row's text and background colours
    BitBlt(hdc, x, rcRow.top + (rcRow.bottom - rcRow.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
           hdcMem, 0, 0, SRCCOPY);
    // The bitmap has to be out of the memory DC before it is deleted, as GDI does not delete a
    // selected bitmap.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    DeleteObject(hbm);
}

static void MarkersViewOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    if (pdis->CtlID != ID_LIST)
        return;
    int nMarker = (int)pdis->itemData;
    // An empty list that has the focus sends item -1, which becomes negative in the cast. Such a
    // row, or one whose index has no marker, is finished without text.
    const CMARKER* pm = g_pSeq && (int)pdis->itemID >= 0 ? g_pSeq->m_markerMap.ELEMENTAT(nMarker) : NULL;
    if (!pm) {
        EndMapListRow(pdis);
        return;
    }
    BeginMapListRow(pdis, s_view.bActive);
    HDC hdc = pdis->hDC;
    int x = pdis->rcItem.left, y = pdis->rcItem.top, cx = g_cxChar;
    // the times of the song the transport plays, which is this song but while a play list switches
    CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY ? CTRANSPORT::M_PSEQPLAY : g_pSeq;
    char sz[64];
    pSeq->m_pTempoMap->TICK2HMSFSTR(pm->m_lTime, sz);
    TextOut(hdc, x + cx, y, sz, lstrlen(sz));
    if (pm->m_wLocked)
        DrawLockMark(hdc, x + 13 * cx, pdis->rcItem);
    pSeq->m_meterMap.TICK2MBTSTR(pm->m_lTime, sz, TRUE);
    // The measure:beat:tick text ends at column 29, so its digits line up on the right. The old
    // alignment is put back because the name that follows is drawn from its left edge.
    UINT uAlign = SetTextAlign(hdc, TA_RIGHT | TA_TOP);
    TextOut(hdc, x + 29 * cx, y, sz, lstrlen(sz));
    SetTextAlign(hdc, uAlign);
    LPCSTR pszName = pm->m_strName.GETTEXT();
    TextOut(hdc, x + 30 * cx, y, pszName, std::min(lstrlen(pszName), (int)MARKER_NAMEMAX));
    EndMapListRow(pdis);
}

static void MarkersViewOnSongChanged(int nHint, LPARAM lValue)
{
    switch (nHint) {
    case HINT_SONGOPENED: case HINT_MARKERS:
        // The old selection belongs to the map as it was before the change, so a new one is made
        // before the rows are filled and marked.
        MapViewSetSelection(&s_view, new (std::nothrow) CMarkerSelection(g_pSeq));
        FillMarkerList();
        break;
    case HINT_TEMPO: case HINT_TIMEBASE:
        // every edit that moves a marker keeps the map in order inside its own
        // undo step: nothing is sorted here, outside the history
        FillMarkerList();
        break;
    case HINT_NOW: {
        if (!g_pSeq || g_pSeq->m_markerMap.GETCOUNT() == 0)
            break;
        HWND hwndList = GetDlgItem(s_view.hwnd, ID_LIST);
        int nCaret = MapListCaret(hwndList), nNow = g_pSeq->m_markerMap.INDEXFORTIME((LONG)lValue);
        const CMARKER* pm = g_pSeq->m_markerMap.ELEMENTAT(nCaret);
        // A caret already on a marker at exactly this time stays there. When markers 3 and 4 share
        // tick 1920 and the caret is on one of them, the lookup cannot pull it to the other. A Now
        // before the first marker leaves the caret alone too.
        if ((!pm || pm->m_lTime != (LONG)lValue) && nNow >= 0 && nNow != nCaret)
            SendMessage(hwndList, LB_SETCARETINDEX, nNow, FALSE);
        break;
    }
    }
}

LRESULT CALLBACK MarkersViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult;
    // Windows sends messages before WM_CREATE, when s_view does not yet know this window. The
    // handle test keeps those away from the shared handler, and lResult is read just when that
    // handler reports the message as done.
    if (msg != WM_CREATE && s_view.hwnd == hwnd && MapViewOnMessage(&s_view, msg, wParam, lParam, &lResult))
        return lResult;
    switch (msg) {
    case WM_CREATE:
        if (!MarkersViewOnCreate(hwnd))
            return -1;
        break;
    case WM_DESTROY: MapViewDestroy(&s_view); break;
    case WM_SIZE: MarkersViewOnSize(hwnd, (UINT)wParam, LOWORD(lParam), HIWORD(lParam)); break;
    case WM_PAINT: MarkersViewOnPaint(hwnd); return 0;
    // A fixed-height owner-drawn list asks for its row height once, while it is being created, so
    // a later change of g_cyLine does not reach existing rows.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pmis = (MEASUREITEMSTRUCT*)lParam;
        pmis->itemWidth = 70 * g_cxChar;
        pmis->itemHeight = g_cyLine;
        return TRUE;
    }
    case WM_DRAWITEM: MarkersViewOnDrawItem((const DRAWITEMSTRUCT*)lParam); return TRUE;
    case WM_COMMAND: MarkersViewOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return 0;
    case WMU_SONGCHANGED: MarkersViewOnSongChanged((int)wParam, lParam); return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}
