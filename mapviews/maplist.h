// What the Meter/Key and Markers views share: their state and its life, their
// controls made from a table, the owner-drawn list's row colours, the list's
// selection kept in a row set, and the list's subclass that turns keys into
// the view's buttons.
#pragma once
#include <windows.h>

class CMapRowSelection;

enum { MAPLIST_ID = 0, MAPLIST_ADD = 1, MAPLIST_DELETE = 2 };

// One control of a view: the view places it at WM_SIZE.
struct MapControl {
    LPCSTR pszClass;
    UINT idText;            // 0: no caption
    DWORD dwStyle;
};

// Creates the controls with ids 0..n-1, in the UI font; FALSE when one fails.
BOOL CreateMapControls(HWND hwndView, const MapControl* pRows, int nRows);
// Places the buttons 1..nButtons cx/2 from the left, 12cx wide, cy + 3cy/4
// high, the k-th at yFirst + (k - 1) * yStep (pixels).
void PlaceMapButtons(HWND hwndView, int nButtons, int yFirst, int yStep);

// The keys of the list: Insert, Delete and Enter press these buttons; with
// bLetters, the letters A, D and C do too, else a character presses the
// button with that mnemonic.
struct MapListKeys {
    int idInsert, idDelete, idEnter;
    BOOL bLetters;
};
// Subclasses the list; the keys table must outlive it.
void SubclassMapList(HWND hwndList, const MapListKeys* pKeys);

// Fills the row's rectangle in the highlight colours when the row is selected
// and the view active, else the window's, leaving those colours in the DC.
void BeginMapListRow(const DRAWITEMSTRUCT* pdis, BOOL bActive);
void EndMapListRow(const DRAWITEMSTRUCT* pdis);

// The selection becomes the list's selected rows; FALSE when none is selected.
BOOL MapSelectionFromList(HWND hwndList, CMapRowSelection* pSel);
// The list's rows show the selection's rows selected.
void MapListShowSelection(HWND hwndList, CMapRowSelection* pSel);
// The caret row, -1 when the list is empty.
int MapListCaret(HWND hwndList);
// After a refill: the top row and caret as they were, where the list still has them.
void RestoreMapListPlace(HWND hwndList, int nTop, int nCaret);

// What a map list view keeps; each is single-instance, so this is a global of its own.
struct MapViewState {
    LPCSTR pszPlacement;
    int idmView;                    // its View menu command
    HWND hwnd;                      // 0 while closed
    CMapRowSelection* pSel;         // owned while open
    BOOL bActive;
};
// WM_CREATE: keeps the window and the selection, makes the controls and
// subclasses the list; FALSE when one fails
BOOL MapViewCreate(MapViewState* pv, HWND hwnd, CMapRowSelection* pSel, const MapControl* pRows, int nRows,
                   const MapListKeys* pKeys);
// WM_DESTROY: the placement saved, the window and the selection forgotten
void MapViewDestroy(MapViewState* pv);
BOOL MapViewClose(MapViewState* pv);
// the selection replaced by pNew (the old one deleted)
void MapViewSetSelection(MapViewState* pv, CMapRowSelection* pNew);
// nothing picked, and the control bar's From and Thru told
void MapViewEmptySelection(MapViewState* pv);
// Edit > Delete of the picked rows, then nothing picked; FALSE when none was
BOOL MapViewDeleteRows(MapViewState* pv);
// LBN_SELCHANGE: the picked rows become the selection, and while the
// transport stops Now goes to the caret row; FALSE when none is picked
BOOL MapViewOnSelChange(MapViewState* pv, HWND hwndList);
// the messages both views answer alike; TRUE with *plResult when handled
BOOL MapViewOnMessage(MapViewState* pv, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult);
