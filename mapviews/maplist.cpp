/*
 * Runs a list view over one of the song's maps: a MapViewState ties the view window to its row
 * selection, and the list box's selected rows are copied into that selection when they change. The
 * list box is subclassed, so that keys become the WM_COMMAND messages a click on the view's
 * buttons would send. MapViewCreate comes first, since the other calls use the window and
 * selection it stores. MapViewClose or MapViewDestroy frees the selection, while WMU_GETSELECTION
 * only lends it out.
 */
#include "mapviews/maplist.h"
#include "mapviews/maprows.h"
#include "app/hooks.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/viewbase/view.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "tarvek.h"
#include "resource.h"

static const char s_szListKeys[] = "MapListKeys";
static const char s_szListProc[] = "MapListProc";

// The loop index is the control's id, so row 0 of the table must be the list and the buttons
// follow from 1. After a failure the controls already made remain children of the view and go with
// it.
BOOL CreateMapControls(HWND hwndView, const MapControl* pRows, int nRows)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (int i = 0; i < nRows; i++) {
        char sz[64] = "";
        if (pRows[i].idText)
            LoadString(hInst, pRows[i].idText, sz, sizeof sz);
        HWND hwnd = CreateWindow(pRows[i].pszClass, sz, WS_CHILD | WS_VISIBLE | pRows[i].dwStyle, 0, 0, 0, 0,
                                 hwndView, (HMENU)(INT_PTR)i, hInst, NULL);
        if (!hwnd)
            return FALSE;
        SendMessage(hwnd, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    }
    return TRUE;
}

void PlaceMapButtons(HWND hwndView, int nButtons, int yFirst, int yStep)
{
    // With g_cyLine at 16 a button is 16 + 48 / 4 = 28 pixels high.
    int cx = g_cxChar, cy = g_cyLine;
    for (int k = 1; k <= nButtons; k++)
        MoveWindow(GetDlgItem(hwndView, k), cx / 2, yFirst + (k - 1) * yStep, 12 * cx, cy + 3 * cy / 4, TRUE);
}

// The button's command goes to the view when the button is enabled; else a beep.
static void PostMapButton(HWND hwndList, int id)
{
    HWND hwndView = GetParent(hwndList);
    HWND hwndButton = GetDlgItem(hwndView, id);
    // Posted, not sent, so the list is done with its key message before the view acts on the
    // command.
    if (hwndButton && IsWindowEnabled(hwndButton))
        PostMessage(hwndView, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hwndButton);
    else
        MessageBeep(0);
}

static int LetterButton(UINT ch)
{
    switch (ch) {
    case 'A': case 'a': return MAPLIST_ADD;
    case 'D': case 'd': return MAPLIST_DELETE;
    }
    return -1;
}

static LRESULT CALLBACK MapListSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const MapListKeys* pKeys = (const MapListKeys*)GetProp(hwnd, s_szListKeys);
    WNDPROC pfnOld = (WNDPROC)GetProp(hwnd, s_szListProc);
    switch (msg) {
    case WM_KEYDOWN: {
        // An id of -1, from the table or for any other key, leaves the key to the list box.
        int id = wParam == VK_INSERT ? pKeys->idInsert : wParam == VK_DELETE ? pKeys->idDelete
               : wParam == VK_RETURN ? pKeys->idEnter : -1;
        if (id >= 0) {
            PostMapButton(hwnd, id);
            return 0;
        }
        break;
    }
    case WM_CHAR:
        // Enter belongs to WM_KEYDOWN; its character stops here, so it is not looked up as a
        // mnemonic as well.
        if (wParam == '\r')
            return 0;
        if (pKeys->bLetters) {
            int id = (wParam == 'C' || wParam == 'c') ? pKeys->idEnter : LetterButton((UINT)wParam);
            if (id >= 0) {
                PostMapButton(hwnd, id);
                return 0;
            }
        } else if (DlgMnemonicToButton(GetParent(hwnd), (UINT)wParam)) {
            return 0;
        }
        break;
    // During playback a click beeps and does not reach the list box, so it cannot move the
    // selection or the caret.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
        if (g_bPlaying) {
            MessageBeep(0);
            return 0;
        }
        break;
    // pfnOld was read above, so the call below still works once the properties are gone.
    case WM_NCDESTROY:
        RemoveProp(hwnd, s_szListKeys);
        RemoveProp(hwnd, s_szListProc);
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)pfnOld);
        break;
    }
    return CallWindowProc(pfnOld, hwnd, msg, wParam, lParam);
}

void SubclassMapList(HWND hwndList, const MapListKeys* pKeys)
{
    // Both properties are set before the procedure is swapped, because MapListSubclassProc reads
    // them at every message.
    SetProp(hwndList, s_szListKeys, (HANDLE)pKeys);
    SetProp(hwndList, s_szListProc, (HANDLE)GetWindowLongPtr(hwndList, GWLP_WNDPROC));
    SetWindowLongPtr(hwndList, GWLP_WNDPROC, (LONG_PTR)MapListSubclassProc);
}

void BeginMapListRow(const DRAWITEMSTRUCT* pdis, BOOL bActive)
{
    BOOL bHigh = bActive && (pdis->itemState & ODS_SELECTED);
    COLORREF crBack = GetSysColor(bHigh ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetBkColor(pdis->hDC, crBack);
    SetTextColor(pdis->hDC, GetSysColor(bHigh ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // An opaque ExtTextOut without text fills the rectangle in the background colour just set.
    ExtTextOut(pdis->hDC, 0, 0, ETO_OPAQUE, &pdis->rcItem, NULL, 0, NULL);
    SelectObject(pdis->hDC, g_hfontNormal);
}

void EndMapListRow(const DRAWITEMSTRUCT* pdis)
{
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(pdis->hDC, &pdis->rcItem);
}

BOOL MapSelectionFromList(HWND hwndList, CMapRowSelection* pSel)
{
    pSel->SelectNone();
    int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    BOOL bAny = FALSE;
    // LB_GETSEL is positive for a selected row only; 0 and LB_ERR are both passed over.
    for (int i = 0; i < n; i++)
        if (SendMessage(hwndList, LB_GETSEL, i, 0) > 0) {
            pSel->IncludeRow(i);
            bAny = TRUE;
        }
    return bAny;
}

// This only adds: rows already selected in the list stay selected, and a NULL pSel selects
// nothing.
void MapListShowSelection(HWND hwndList, CMapRowSelection* pSel)
{
    int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        if (pSel && pSel->ContainsRow(i))
            SendMessage(hwndList, LB_SETSEL, TRUE, i);
}

int MapListCaret(HWND hwndList)
{
    if (SendMessage(hwndList, LB_GETCOUNT, 0, 0) <= 0)
        return -1;
    return (int)SendMessage(hwndList, LB_GETCARETINDEX, 0, 0);
}

void RestoreMapListPlace(HWND hwndList, int nTop, int nCaret)
{
    int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    // The caret goes first because setting it can scroll the list, and the top row must have the
    // last word. With 5 rows left, an old row 7 is dropped.
    if (nCaret >= 0 && nCaret < n)
        SendMessage(hwndList, LB_SETCARETINDEX, nCaret, TRUE);
    if (nTop > 0 && nTop < n)
        SendMessage(hwndList, LB_SETTOPINDEX, nTop, 0);
}

// ---- the views' state

BOOL MapViewCreate(MapViewState* pv, HWND hwnd, CMapRowSelection* pSel, const MapControl* pRows, int nRows,
                   const MapListKeys* pKeys)
{
    // The state takes the selection before anything can fail, so after FALSE it is still there for
    // MapViewDestroy to delete.
    pv->hwnd = hwnd;
    pv->pSel = pSel;
    if (!pSel || !CreateMapControls(hwnd, pRows, nRows))
        return FALSE;
    SubclassMapList(GetDlgItem(hwnd, MAPLIST_ID), pKeys);
    return TRUE;
}

void MapViewDestroy(MapViewState* pv)
{
    if (pv->hwnd)
        SaveViewPlacement(pv->hwnd, pv->pszPlacement);
    pv->hwnd = NULL;
    delete pv->pSel;
    pv->pSel = NULL;
}

BOOL MapViewClose(MapViewState* pv)
{
    if (!pv->hwnd)
        return FALSE;
    // Cleared before the window goes, so messages during its destruction find NULL. The window
    // handle stays, as MapViewDestroy needs it to save the placement.
    delete pv->pSel;
    pv->pSel = NULL;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)pv->hwnd, 0);
    return TRUE;
}

void MapViewSetSelection(MapViewState* pv, CMapRowSelection* pNew)
{
    // pNew must not be the selection already held, which is deleted here.
    delete pv->pSel;
    pv->pSel = pNew;
}

void MapViewEmptySelection(MapViewState* pv)
{
    if (pv->pSel)
        pv->pSel->SelectNone();
    UpdateFromThruDisplay();
}

BOOL MapViewDeleteRows(MapViewState* pv)
{
    if (!pv->pSel || pv->pSel->IsEmpty())
        return FALSE;
    // Sent, not posted: the command has to run while the rows are still selected, since the next
    // line empties the selection.
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
    MapViewEmptySelection(pv);
    return TRUE;
}

BOOL MapViewOnSelChange(MapViewState* pv, HWND hwndList)
{
    // When no row is picked, MapSelectionFromList has already emptied the selection by the time
    // FALSE is returned.
    if (!pv->pSel || !g_pSeq || !MapSelectionFromList(hwndList, pv->pSel))
        return FALSE;
    UpdateFromThruDisplay();
    int nCaret = MapListCaret(hwndList);
    // The caret is a list row, so it is checked against the map's own count before its time is
    // read.
    if (!g_bPlaying && nCaret >= 0 && nCaret < pv->pSel->RowCount())
        g_pSeq->SETNOW(pv->pSel->RowTime(nCaret));
    return TRUE;
}

BOOL MapViewOnMessage(MapViewState* pv, UINT msg, WPARAM, LPARAM lParam, LRESULT* plResult)
{
    *plResult = 0;
    switch (msg) {
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(pv->hwnd, MAPLIST_ID));
        return FALSE;               // and on to the views' default
    case WM_MDIACTIVATE:
        // lParam is the child being activated, so the view losing activation gets FALSE here. The
        // repaint lets BeginMapListRow change the colours of the selected rows.
        pv->bActive = (HWND)lParam == pv->hwnd;
        InvalidateRect(GetDlgItem(pv->hwnd, MAPLIST_ID), NULL, FALSE);
        return FALSE;
    case WMU_GETVIEWCOMMAND: *plResult = pv->idmView; return TRUE;
    case WMU_SAVEVIEWSTATE: SaveViewPlacement(pv->hwnd, pv->pszPlacement); return TRUE;
    case WMU_GETSELECTION: *plResult = (LRESULT)(CSelection*)pv->pSel; return TRUE;
    }
    return FALSE;
}
