// The Event list: every event of a set of tracks as one time-ordered grid of
// nine columns, window class "EV.1"; and the track number and Bank/Patch
// Change dialogs it shares with the Track view and Insert > Bank/Patch Change.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "shell/viewbase/view.h"
#include "core/eventselection.h"

class CLockPtrSet;
struct PRINTINFO;

enum { EVL_KINDS = 14, EVL_COLUMNS = 9, EVL_CELLTEXT = 64, EVL_TEXTMAX = 128 };
enum { EVID_VBAR = 1, EVID_HBAR = 2 };      // the scroll bars' child ids
enum {
    EVCOL_MARKER = 0, EVCOL_TRACK = 1, EVCOL_SMPTE = 2, EVCOL_MBT = 3, EVCOL_CHANNEL = 4,
    EVCOL_KIND = 5, EVCOL_VALUE1 = 6, EVCOL_VALUE2 = 7, EVCOL_VALUE3 = 8
};

struct EVENTKINDINFO {
    WORD wName;             // string id
    WORD wRole;             // colour role of its rows
};
struct EVENTLISTCOLUMN {
    WORD wKind;
    WORD wWidth;            // characters
    WORD wHeading;          // string id
    WORD wX;                // characters
};
extern const EVENTKINDINFO g_eventKinds[EVL_KINDS];
extern const EVENTLISTCOLUMN g_eventListColumns[EVL_COLUMNS];

class CEventListView : public CView {
public:
    CEventListView(CLockPtrSet* pTracks, HWND hwnd);
    ~CEventListView() override;

    CINTTOTRACKPTRDICT m_dict;
    CMULTISTREAM m_list;
    CEventSelection m_sel;
    int m_nTopRow;          // native size: a list may pass 32767 rows
    int m_nCursorRow;       // 0..count; count is the end row
    short m_nCursorCol;
    short m_nFirstCol;
    CNAMELIST* m_pNoteNames;
    HWND m_hwndVBar;        // the scroll bars: plain controls inside the client area
    HWND m_hwndHBar;

    int Count() const { return m_list.GETCOUNT(); }
    // the event of a merged index with its clip and track; FALSE past the last
    BOOL EventAt(int i, CSTREAM** ppClip, int* pnIndex, CTRACK** ppTrack = nullptr) const;
};

// the view object of an Event list window, or null
CEventListView* EventListFromHwnd(HWND hwnd);

int EventKindToRow(int nKind);
// The text of one cell into pszBuf (cleared first); its length, 0 for an empty cell.
int FormatEventCell(int nColumn, int cchBuf, BOOL* pbRight, BOOL* pbClip, LPSTR pszBuf,
                    CNAMELIST** ppNames, const CEVENT& e, const CTRACK* pTrack);
// the default note-name list: the first of the engine's lists
CNAMELIST* DefaultNoteNames();

// bFlag 1: the alternative place of the view-switching key
BOOL OpenEventListView(BOOL bFlag);
BOOL CloseEventListView(HWND hwnd);
LRESULT CALLBACK EventListWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// "EV.1" with EventListWndProc; FALSE when it cannot be registered
BOOL RegisterEventListClass(HINSTANCE hInst);

void EventListScroll(CEventListView* pView, BOOL bMoveCursor, int nThumb, int nCode, HWND hwnd);
BOOL EventListHitTest(CEventListView* pView, int x, int y, RECT* prcCell, HWND hwnd);
void EventListUpdateScrollBar(CEventListView* pView, HWND hwnd);
BOOL EventListEditCell(CEventListView* pView, int chFirst, int nKey, HWND hwnd);
BOOL EventKindDialog(CEVENT* pEvent, HWND hwnd);
void EventListInsertEvent(CEventListView* pView, HWND hwnd);
void EventListDeleteEvent(CEventListView* pView, HWND hwnd);
BOOL EventListGetTrackSet(CEventListView* pView, BOOL bAll, CLockPtrSet* pSet);
int CALLBACK EventListPrintPage(int nAction, int nPage, HDC hdc, PRINTINFO* ppi);
// the key state the Ctrl-click audition and the drags read; tests may replace it
extern SHORT (WINAPI* g_pfnEventListKeyState)(int vk);

// the track number and Bank/Patch Change dialogs
BOOL PickTrackDialog(int* pnTrack);
void FillBankList(HWND hwndCombo, int nPort, int nChannel, int nBank);
// the bank a bank box's text names: -1 when it does not start with a digit
int BankFromText(LPCSTR psz);
BOOL PatchChangeDialog(HWND hwndOwner, int nTrack, CEVENT* pEvent);
void InsertPatchChange();

// the client area less the scroll bars that show
RECT EventListGridRect(HWND hwnd);
void EventListLayoutBars(CEventListView* pView, HWND hwnd);
// a bar's range 0..nMax and position; a bar with nMax 0 is hidden
void EventListSetBar(CEventListView* pView, HWND hwnd, int nBar, int nMax, int nPos);
void EventListDrawCursor(CEventListView* pView, HWND hwnd, HDC hdc = NULL);
void EventListPaint(CEventListView* pView, HWND hwnd);
void EventListOnVScroll(CEventListView* pView, HWND hwnd, int nCode, int nPos);
BOOL EventListOnHScroll(CEventListView* pView, HWND hwnd, int nCode);
void EventListOnSize(CEventListView* pView, HWND hwnd, int cx);
void EventListDrawMarker(CEventListView* pView, int i, BOOL bSelected, HWND hwnd);
void SetEventListPrintWindow(HWND hwnd);
// the after-frame start-up step; TRUE on success
BOOL InitEventListView(HWND hwndFrame);
