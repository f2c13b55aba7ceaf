// The Track view's frame: the view object, its children and their layout, the
// size bar, the zoom and select-mode buttons, the view's commands and menu.
#include "songviews/track/trackview.h"
#include <new>
#include <stdlib.h>
#include "resource.h"
#include "res_trackview.h"
#include "tarvek.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "app/commands/menus.h"
#include "core/trackhelp.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"

#ifndef OBM_CHECK
// The Windows headers define this id only when OEMRESOURCE is set before they are included, so it
// is supplied here for the LoadBitmap call in the constructor.
#define OBM_CHECK 32760
#endif

// The one live Track view, or null. WM_CREATE sets it once the object is fully built and
// WM_DESTROY clears it before deleting the object, so messages that arrive while the view is being
// built or torn down find no view and get default handling.
CTrackView* g_pTrackView;

// Ini section for the font settings, also passed to SaveViewPlacement and CreateViewWindow.
// Changing the text would orphan the settings users already have.
static const char s_szSection[] = "Track View";

// ---------------------------------------------------------------------------
// The view object

CTrackView::CTrackView(HWND hwnd) : m_sel(g_pSeq)
{
    // NULL marks a child that does not exist yet. TrackViewLayout and InvalidateTrackRow skip such
    // handles.
    m_hwndSheet = m_hwndSizeBar = m_hwndClips = m_hwndHScroll = m_hwndVScroll = NULL;
    for (HWND& h : m_ahwndZoom) h = NULL;
    for (HWND& h : m_ahwndSelect) h = NULL;
    m_nTopRow = 0;
    m_nCurrentTrack = 0;
    for (TrackViewColumn& c : m_aCol) c.wX = 0;
    // Without a song the timebase falls back to 120, which makes the starting snap 4 * 120 = 480
    // ticks.
    int nTimebase = g_pSeq ? g_pSeq->m_nTimebase : 120;
    m_snap.nTicks = (short)(4 * nTimebase);
    m_snap.nTimebase = (short)nTimebase;
    m_snap.bOffAllowed = 0;

    RegisterView(this, hwnd);
    g_hwndTrackView = hwnd;

    TrackPaneDefaultColumns(this);
    m_nMoveCol = m_nSizeCol = -1;
    m_bSelDrag = 0;
    m_hbmMoveImage = m_hbmMoveBack = NULL;
    SetRectEmpty(&m_rcMove);
    m_nGrabX = 0;
    m_nDragY = -1;
    m_nSizeX = -1;
    m_bWantSelected = 1;
    m_bCursorHidden = 0;

    HINSTANCE hInst = GetModuleHandle(NULL);
    m_hbmCheck = LoadBitmap(NULL, MAKEINTRESOURCE(OBM_CHECK));
    m_hbmMidi = LoadBitmap(hInst, "DSTMIDI1");
    m_hbmAudio = LoadBitmap(hInst, "DSTAUD1");
    BITMAP bmNone = {};
    // Zeroed first, so a bitmap that fails to load leaves a size of 0 by 0 instead of stack
    // garbage.
    m_bmCheck = m_bmMidi = m_bmAudio = bmNone;
    if (m_hbmCheck) GetObject(m_hbmCheck, sizeof m_bmCheck, &m_bmCheck);
    if (m_hbmMidi) GetObject(m_hbmMidi, sizeof m_bmMidi, &m_bmMidi);
    if (m_hbmAudio) GetObject(m_hbmAudio, sizeof m_bmAudio, &m_bmAudio);

    char szFace[33] = "";
    GetIniString(s_szSection, "FontName", "", szFace, sizeof szFace, NULL);
    // The shared font stays in use when no FontName is set or CreateFont fails. The destructor
    // compares against g_hfontNormal so that it deletes a font made here and never the shared one.
    m_hfont = g_hfontNormal;
    if (szFace[0]) {
        HFONT hf = CreateFont(GetIniInt(s_szSection, "FontHeight", 8, NULL), 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, szFace);
        if (hf) m_hfont = hf;
    }
    // Line height is the font's height plus its external leading, held to at least 8. A 13 pixel
    // font with no leading gives 13, a 6 pixel font gives 8, and 8 also stands if no DC is to be
    // had.
    m_cyFont = 8;
    if (HDC hdc = GetDC(NULL)) {
        HGDIOBJ hOld = SelectObject(hdc, m_hfont);
        TEXTMETRIC tm;
        if (GetTextMetrics(hdc, &tm))
            m_cyFont = (WORD)max(8, (int)(tm.tmHeight + tm.tmExternalLeading));
        SelectObject(hdc, hOld);
        ReleaseDC(NULL, hdc);
    }

    m_nZoomX = 4;
    m_nZoomY = 1;
    m_nTimebase = (WORD)nTimebase;
    m_lTimeOrigin = m_lNowDrawn = g_pSeq ? g_pSeq->m_lNow : 0;
    m_cxClips = m_cyClips = 0;
    // Has to equal TrackViewHeaderHeight(), or the rows of the clips pane would not line up with
    // the rows of the sheet.
    m_cyRuler = (WORD)(2 * g_cyLine);
    m_nDragState = 0;
    SetRectEmpty(&m_rcDrag);
    m_ptDragStart = m_ptGrab = m_ptDown = POINT{ 0, 0 };
    m_bNowHidden = 0;
    m_bVerticalRules = 0;
    m_bDrawClipNames = 1;
    m_bDrawClipContents = 0;
    m_bDrawPlayingAudio = 0;
    m_waveCache.m_nEntries = 32;
    m_waveCache.Init(this, GetSystemMetrics(SM_CXSCREEN));
    m_cxSizeBar = (WORD)g_cxChar;
    m_nSizeBarDrag = 0;
    // -1 means no drag strip is drawn; InvertSizeBarStrip does nothing for a negative position.
    m_nSizeBarX = -1;

    // Runs after the defaults above, so they cannot overwrite what it loads, and before the
    // select-mode buttons are made, whose first state is read from m_sel.
    TrackPaneLoadSettings(this);

    const DWORD dwChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // The children start with no size. The WM_SIZE that follows WM_CREATE reaches TrackViewLayout,
    // which places them. For a child window the menu argument carries the control id.
    m_hwndSheet = CreateWindow("TV.2", "", dwChild | WS_HSCROLL, 0, 0, 0, 0, hwnd,
                               (HMENU)TVID_SHEET, hInst, NULL);
    m_hwndSizeBar = CreateWindow("TV.3", "", dwChild | WS_BORDER, 0, 0, 0, 0, hwnd,
                                 (HMENU)TVID_SIZEBAR, hInst, NULL);
    m_hwndHScroll = SetPlainLook(CreateWindow("SCROLLBAR", "", dwChild | SBS_HORZ, 0, 0, 0, 0, hwnd,
                                              (HMENU)TVID_HSCROLL, hInst, NULL));
    m_hwndVScroll = SetPlainLook(CreateWindow("SCROLLBAR", "", dwChild | SBS_VERT, 0, 0, 0, 0, hwnd,
                                              (HMENU)TVID_VSCROLL, hInst, NULL));
    m_hwndClips = CreateWindow("TV.4", "", dwChild, 0, 0, 0, 0, hwnd, (HMENU)TVID_CLIPS, hInst, NULL);
    // Index i belongs to id TVID_ZOOMIN_X + i. WM_DRAWITEM and the placement in TrackViewLayout
    // rely on this order, so ids and array have to change together.
    for (int i = 0; i < 4; i++)
        m_ahwndZoom[i] = CreateWindow("BUTTON", "", dwChild | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                                      (HMENU)(INT_PTR)(TVID_ZOOMIN_X + i), hInst, NULL);
    // The index of a select button is also its selection mode: 0 for clips, 1 for time.
    m_ahwndSelect[0] = CreateWindow(g_szChkBitClass, "SELECT", dwChild, 0, 0, 0, 0, hwnd,
                                    (HMENU)TVID_SELECT_CLIPS, hInst, NULL);
    m_ahwndSelect[1] = CreateWindow(g_szChkBitClass, "SELECT_TIME", dwChild, 0, 0, 0, 0, hwnd,
                                    (HMENU)TVID_SELECT_TIME, hInst, NULL);
    for (int i = 0; i < 2; i++)
        if (m_ahwndSelect[i])
            SendMessage(m_ahwndSelect[i], CHKBIT_SETSTATE, m_sel.m_nMode == i, 0);

    static const LPCSTR s_apszCursors[5] = { "TABLETOP", "SIZEBARH", "DRAGMOVE", "DRAGCOPY", "NODROP" };
    for (int i = 0; i < 5; i++)
        m_ahCursor[i] = LoadCursor(hInst, s_apszCursors[i]);
    // Monochrome bitmap rows are padded to a WORD, so each of the 8 rows takes one array element
    // though it is just 8 pixels wide.
    static const WORD s_awPattern[8] = { 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33 };
    m_hbmPattern = CreateBitmap(8, 8, 1, 1, s_awPattern);
    m_hbrPattern = m_hbmPattern ? CreatePatternBrush(m_hbmPattern) : NULL;
}

CTrackView::~CTrackView()
{
    // Saved first, while the fields still hold their values and the view is still registered.
    TrackPaneSaveSettings(this);
    for (HBITMAP hbm : { m_hbmCheck, m_hbmMidi, m_hbmAudio, m_hbmMoveImage, m_hbmMoveBack })
        if (hbm) DeleteObject(hbm);
    for (HCURSOR hc : m_ahCursor)
        if (hc) DestroyCursor(hc);
    // The brush goes before the bitmap it was made from.
    if (m_hbrPattern) DeleteObject(m_hbrPattern);
    if (m_hbmPattern) DeleteObject(m_hbmPattern);
    if (m_hfont && m_hfont != g_hfontNormal) DeleteObject(m_hfont);
    UnregisterView(this);
}

// ---------------------------------------------------------------------------
// The selection: forwarded to the active half, a few operations to both.

CTrackViewSelection::CTrackViewSelection(CSEQ* pSeq)
    : CSelection(pSeq), m_nMode(0), m_pClips(nullptr), m_pTime(nullptr)
{
    // With no song both halves stay null. Clone counts on this to avoid building halves it would
    // throw away, and WM_CREATE refuses a view whose halves are missing, so a Track view cannot be
    // opened without a song.
    if (pSeq) {
        m_pClips = new (std::nothrow) CClipSelection(pSeq);
        m_pTime = new (std::nothrow) CTimeSelection(pSeq);
    }
}

CTrackViewSelection::~CTrackViewSelection()
{
    // Both halves belong to this object; deleting a null one is harmless.
    delete m_pClips;
    delete m_pTime;
}

// Mode 0 picks the clip half, any other value the time half. The result can be null, which the two
// macros below allow for. The casts give both branches the common base type that ?: needs.
CSelection* CTrackViewSelection::Active() const
{
    return m_nMode == 0 ? (CSelection*)m_pClips : (CSelection*)m_pTime;
}

// Copies both halves, not just the active one, and either succeeds completely or returns null with
// the partial copy deleted. A source that lacks a half also yields null. The caller owns the
// result.
CSelection* CTrackViewSelection::Clone(CSEQ* pSeq)
{
    CTrackViewSelection* pNew = new (std::nothrow) CTrackViewSelection(nullptr);
    if (!pNew)
        return nullptr;
    // The constructor was given null, so the song is filled in by hand here.
    pNew->m_pSeq = pSeq;
    pNew->m_nMode = m_nMode;
    pNew->m_pClips = m_pClips ? (CClipSelection*)m_pClips->Clone(pSeq) : nullptr;
    pNew->m_pTime = m_pTime ? (CTimeSelection*)m_pTime->Clone(pSeq) : nullptr;
    if (!pNew->m_pClips || !pNew->m_pTime) {
        delete pNew;
        return nullptr;
    }
    return pNew;
}

// Each macro expands to a whole function body, braces included. The second argument is the answer
// when the active half is missing: IsEmpty then says TRUE and GetFrom says 0.
#define ACTIVE_OR(expr, none) { CSelection* p = Active(); return p ? p->expr : none; }
#define ACTIVE_DO(expr) { if (CSelection* p = Active()) p->expr; }

// These report on the active half alone. The other half may still hold a selection, so IsEmpty()
// being TRUE does not prove that both are empty.
BOOL CTrackViewSelection::IsEmpty() ACTIVE_OR(IsEmpty(), TRUE)
long CTrackViewSelection::GetFrom() ACTIVE_OR(GetFrom(), 0)
long CTrackViewSelection::GetThru() ACTIVE_OR(GetThru(), 0)
long CTrackViewSelection::GetFromSample() ACTIVE_OR(GetFromSample(), 0)
long CTrackViewSelection::GetThruSample() ACTIVE_OR(GetThruSample(), 0)
int CTrackViewSelection::GetKind() ACTIVE_OR(GetKind(), SELKIND_OTHER)
BOOL CTrackViewSelection::CanSelectByFilter() ACTIVE_OR(CanSelectByFilter(), FALSE)
BOOL CTrackViewSelection::CanSelectByTime() ACTIVE_OR(CanSelectByTime(), FALSE)
void CTrackViewSelection::SelectAll() ACTIVE_DO(SelectAll())
void CTrackViewSelection::SelectNone() ACTIVE_DO(SelectNone())
void CTrackViewSelection::SelectByFilter() ACTIVE_DO(SelectByFilter())
void CTrackViewSelection::SelectByTime(long lFrom, long lThru) ACTIVE_DO(SelectByTime(lFrom, lThru))
BOOL CTrackViewSelection::HasTracks() ACTIVE_OR(HasTracks(), FALSE)
BOOL CTrackViewSelection::IsTrackSelected(int n) ACTIVE_OR(IsTrackSelected(n), FALSE)
BOOL CTrackViewSelection::ForEachTrack(ITrackVisitor* pv) ACTIVE_OR(ForEachTrack(pv), TRUE)
BOOL CTrackViewSelection::HasClips() ACTIVE_OR(HasClips(), FALSE)
BOOL CTrackViewSelection::IsClipSelected(CSTREAM* pc) ACTIVE_OR(IsClipSelected(pc), FALSE)
BOOL CTrackViewSelection::ForEachClip(IClipVisitor* pv) ACTIVE_OR(ForEachClip(pv), TRUE)
BOOL CTrackViewSelection::HasEvents() ACTIVE_OR(HasEvents(), FALSE)
BOOL CTrackViewSelection::IsEventSelected(CSTREAM* pc, int i, int u, long* ps, long* pe)
    ACTIVE_OR(IsEventSelected(pc, i, u, ps, pe), FALSE)
BOOL CTrackViewSelection::ForEachEvent(IEventVisitor* pv) ACTIVE_OR(ForEachEvent(pv), TRUE)
BOOL CTrackViewSelection::HasTempos() ACTIVE_OR(HasTempos(), FALSE)
BOOL CTrackViewSelection::IsTempoSelected(int i) ACTIVE_OR(IsTempoSelected(i), FALSE)
BOOL CTrackViewSelection::ForEachTempo(ITempoVisitor* pv) ACTIVE_OR(ForEachTempo(pv), TRUE)
BOOL CTrackViewSelection::HasMeterKeys() ACTIVE_OR(HasMeterKeys(), FALSE)
BOOL CTrackViewSelection::IsMeterKeySelected(int i) ACTIVE_OR(IsMeterKeySelected(i), FALSE)
BOOL CTrackViewSelection::ForEachMeterKey(IMeterKeyVisitor* pv) ACTIVE_OR(ForEachMeterKey(pv), TRUE)
BOOL CTrackViewSelection::HasMarkers() ACTIVE_OR(HasMarkers(), FALSE)
BOOL CTrackViewSelection::IsMarkerSelected(int i) ACTIVE_OR(IsMarkerSelected(i), FALSE)
BOOL CTrackViewSelection::ForEachMarker(IMarkerVisitor* pv) ACTIVE_OR(ForEachMarker(pv), TRUE)
BOOL CTrackViewSelection::MakeSnapshot(CShadowSeq** pps, CSelection** ppw) ACTIVE_OR(MakeSnapshot(pps, ppw), FALSE)

void CTrackViewSelection::SetSeq(CSEQ* pSeq)
{
    // Repoints the halves without clearing them. The song-opened handler empties both right after,
    // since old contents would refer to the previous song.
    m_pSeq = pSeq;
    if (m_pClips) m_pClips->SetSeq(pSeq);
    if (m_pTime) m_pTime->SetSeq(pSeq);
}

// Goes to both halves, as the inactive one can hold a selection too and would be left in the old
// timebase.
void CTrackViewSelection::Rescale(int nOld, int nNew)
{
    if (m_pClips) m_pClips->Rescale(nOld, nNew);
    if (m_pTime) m_pTime->Rescale(nOld, nNew);
}

// Both halves again: a half that kept pOld after the clip was replaced would hold a stale pointer
// once its mode came back.
void CTrackViewSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    if (m_pClips) m_pClips->ReplaceClip(pOld, pClone);
    if (m_pTime) m_pTime->ReplaceClip(pOld, pClone);
}

// pOther has to be null or another CTrackViewSelection, since the cast is unchecked. Halves are
// paired by kind, clips with clips and time with time, whatever mode either side is in.
void CTrackViewSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    auto* pWrap = static_cast<CTrackViewSelection*>(pOther);
    if (m_pClips) m_pClips->ExchangeClip(pWrap ? pWrap->m_pClips : nullptr, pClip, pClone);
    if (m_pTime) m_pTime->ExchangeClip(pWrap ? pWrap->m_pTime : nullptr, pClip, pClone);
}

// ---------------------------------------------------------------------------
// Rows

int TrackViewRowHeight(const CTrackView* pView)
{
    // At least 1, because callers divide by it. A 16 pixel line at vertical zoom 2 gives rows of
    // 32.
    return max(1, (int)pView->m_nZoomY * g_cyLine);
}

int TrackViewHeaderHeight()
{
    return 2 * g_cyLine;
}

int TrackViewPageRows(const CTrackView* pView, int cyPane)
{
    // Counts whole rows only. A pane 330 high with 16 pixel lines at zoom 1 holds (330 - 32) / 16
    // = 18 rows; a pane shorter than the header holds none.
    return max(0, (cyPane - TrackViewHeaderHeight()) / TrackViewRowHeight(pView));
}

// The one limit of the top row: the last page ends at the last track.
int TrackViewMaxTopRow(const CTrackView* pView, int cyPane)
{
    return max(0, TV_TRACKS - TrackViewPageRows(pView, cyPane));
}

static int SheetHeight(const CTrackView* pView)
{
    // Client height, so the sheet's own horizontal scroll bar is left out while it shows. 0 before
    // the sheet exists.
    return pView->m_hwndSheet ? GetClientHeight(pView->m_hwndSheet) : 0;
}

// Both panes scroll to the top row; the scroll bar follows.
void TrackViewSetTopRow(CTrackView* pView, int nTop)
{
    // An out-of-range row is clamped, so callers may pass the old top plus or minus a page. The
    // scroll bar is brought up to date even when the row turns out not to change.
    int nMax = TrackViewMaxTopRow(pView, SheetHeight(pView));
    nTop = max(0, min(nTop, nMax));
    SetScrollRange(pView->m_hwndVScroll, SB_CTL, 0, nMax, FALSE);
    SetScrollPos(pView->m_hwndVScroll, SB_CTL, nTop, TRUE);
    int nDelta = nTop - pView->m_nTopRow;
    if (!nDelta)
        return;
    // what stays in view moves by whole rows; only the rows that come in are painted
    UpdateWindow(pView->m_hwndSheet);
    // Pending paints are finished while m_nTopRow is still the old one, because scrolling copies
    // the pixels as they stand.
    UpdateWindow(pView->m_hwndClips);
    // The cell cursor is drawn by inversion; left on, its image would be scrolled along with the
    // rows.
    TrackPaneHideCursor(pView, TRUE);
    pView->m_nTopRow = (short)nTop;
    // Moving down the list shifts the picture up: from row 3 to row 5 with 16 pixel rows, dy is
    // -32.
    int dy = -nDelta * TrackViewRowHeight(pView);
    for (HWND hwnd : { pView->m_hwndSheet, pView->m_hwndClips }) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The header or ruler stays out of the rectangle, which is used both to scroll and to
        // clip, so it does not move.
        rc.top = hwnd == pView->m_hwndClips ? pView->m_cyRuler : TrackViewHeaderHeight();
        if (rc.bottom <= rc.top)
            continue;
        // Once the shift is as large as the row area nothing on screen can be reused, so the whole
        // area is repainted.
        if (abs(dy) >= rc.bottom - rc.top)
            InvalidateRect(hwnd, &rc, TRUE);
        else
            ScrollWindowEx(hwnd, 0, dy, &rc, &rc, NULL, NULL, SW_INVALIDATE | SW_ERASE);
    }
    // The new rows are painted now, before the cursor comes back. A later paint would wipe out
    // part of the inverted frame.
    UpdateWindow(pView->m_hwndSheet);
    UpdateWindow(pView->m_hwndClips);
    TrackPaneHideCursor(pView, FALSE);
}

// ---------------------------------------------------------------------------
// Current track

CTrackView* TrackViewFromHwnd(HWND hwnd)
{
    // Accepts the frame or one of its direct children. Null also covers children still being
    // created and those outliving the view, since Windows destroys them after the frame's
    // WM_DESTROY.
    CTrackView* p = g_pTrackView;
    if (!p || !hwnd)
        return nullptr;
    if (p->m_hwnd == hwnd || GetParent(hwnd) == p->m_hwnd)
        return p;
    return nullptr;
}

void InvalidateTrackRow(CTrackView* pView, HWND hwndPane, int nTrack)
{
    if (!pView || !hwndPane || nTrack < pView->m_nTopRow)
        return;
    RECT rc;
    GetClientRect(hwndPane, &rc);
    int nTop = hwndPane == pView->m_hwndClips ? pView->m_cyRuler : TrackViewHeaderHeight();
    int cyRow = TrackViewRowHeight(pView);
    int nRows = max(0, (int)(rc.bottom - nTop) / cyRow);
    // r equal to nRows is let through because a partly visible row can follow the whole ones. With
    // 100 pixels, a 32 pixel header and 16 pixel rows, rows 0 to 3 are whole and row 4 shows its
    // top 4 pixels.
    int r = nTrack - pView->m_nTopRow;
    if (r > nRows)
        return;
    rc.top = nTop + r * cyRow;
    rc.bottom = rc.top + cyRow;
    InvalidateRect(hwndPane, &rc, TRUE);
}

int SetTrackViewCurrentTrack(CTrackView* pView, int nTrack)
{
    int nOld = pView->m_nCurrentTrack;
    // the cell cursor is an inverted frame reaching a pixel past its row: taken off
    // before the rows repaint and put back after, or its edges stay behind
    TrackPaneHideCursor(pView, TRUE);
    InvalidateTrackRow(pView, pView->m_hwndSheet, nOld);
    InvalidateTrackRow(pView, pView->m_hwndSheet, nTrack);
    // Changed after both rows are invalidated but before UpdateWindow, so one repaint draws the
    // old row as plain and the new one as current.
    pView->m_nCurrentTrack = (short)nTrack;
    if (pView->m_hwndSheet) {
        UpdateWindow(pView->m_hwndSheet);
        TrackPaneHideCursor(pView, FALSE);
    }
    // A number with no track behind it leaves the echo as it was, but the record track still
    // changes.
    if (CTRACK* pTrack = LookupTrack(nTrack, g_pSeq))
        SetEchoFromTrack(pTrack);
    ChangeRecordTrack(nTrack);
    return nOld;
}

// non-zero when there is a Track view (the old current track may well be 0)
int SetCurrentTrackIfOpen(int nTrack)
{
    if (!g_pTrackView)
        return 0;
    SetTrackViewCurrentTrack(g_pTrackView, nTrack);
    return 1;
}

int GetTrackViewCurrentTrack()
{
    // 0 is also the answer when no view is open, so it cannot be told from the first track.
    return g_pTrackView ? g_pTrackView->m_nCurrentTrack : 0;
}

// ---------------------------------------------------------------------------
// Layout

void TrackViewLayout(CTrackView* pView, UINT nType, int cx, int cy)
{
    // A minimized window has no useful size; the old layout is kept for when it is restored.
    if (nType == SIZE_MINIMIZED)
        return;
    int V = GetSystemMetrics(SM_CXVSCROLL);
    int H = GetSystemMetrics(SM_CYHSCROLL);
    // The sheet is a whole number of characters wide, limited by the room beside the size bar and
    // scroll bar. With cx 400, 8 pixel characters, an 8 pixel bar and V 16, there is room for 376
    // / 8 = 47: a setting of 30 gives S 240, X 248, W 136, and 60 is cut to 47. m_nPaneCX itself
    // is kept, so the width returns when the window grows.
    int nCols = min((int)pView->m_nPaneCX, max(0, (cx - pView->m_cxSizeBar - V) / max(1, g_cxChar)));
    int S = nCols * g_cxChar;
    int X = S + pView->m_cxSizeBar;
    int W = max(0, cx - X - V);

    // The count is just a size hint. DeferWindowPos returns NULL on failure, after which the batch
    // is abandoned: place() does nothing more and EndDeferWindowPos is not called.
    HDWP hdwp = BeginDeferWindowPos(12);
    auto place = [&](HWND hwnd, int x, int y, int w, int h) {
        if (hwnd && hdwp)
            hdwp = DeferWindowPos(hdwp, hwnd, NULL, x, y, max(0, w), max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(pView->m_hwndSheet, 0, 0, S, cy);
    place(pView->m_hwndSizeBar, S, 0, pView->m_cxSizeBar, cy);
    place(pView->m_hwndClips, X, 0, W, cy - H);
    // Four button widths are given up at the right end, so the bar stops at cx - 5 * V, where the
    // first select button starts.
    place(pView->m_hwndHScroll, X, cy - H, max(0, W - 4 * V), H);
    place(pView->m_ahwndSelect[0], cx - 5 * V, cy - H, V, H);
    place(pView->m_ahwndSelect[1], cx - 4 * V, cy - H, V, H);
    place(pView->m_ahwndZoom[1], cx - 3 * V, cy - H, V, H);
    place(pView->m_ahwndZoom[0], cx - 2 * V, cy - H, V, H);
    place(pView->m_ahwndZoom[3], cx - V, cy - 3 * H, V, H);
    place(pView->m_ahwndZoom[2], cx - V, cy - 2 * H, V, H);
    // Stops three button heights above the bottom, leaving room for the two vertical zoom buttons
    // and the empty corner square below them.
    place(pView->m_hwndVScroll, cx - V, 0, V, cy - 3 * H);
    if (hdwp)
        EndDeferWindowPos(hdwp);

    // the sheet's own horizontal scrolling
    int nFull = TrackPaneFullWidth(pView) + 1;
    // The pane shows every column, so none may stay scrolled off to the left. An empty range makes
    // Windows hide the sheet's scroll bar.
    if (nFull == nCols) {
        if (pView->m_nFirstCol != 0) {
            pView->m_nFirstCol = 0;
            InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        }
        SetScrollRange(pView->m_hwndSheet, SB_HORZ, 0, 0, TRUE);
    } else {
        int nMax = TrackPaneMaxFirstColumn(pView);
        if (pView->m_nFirstCol > nMax) {
            pView->m_nFirstCol = (WORD)nMax;
            InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        }
        SetScrollRange(pView->m_hwndSheet, SB_HORZ, 0, nMax, FALSE);
        SetScrollPos(pView->m_hwndSheet, SB_HORZ, pView->m_nFirstCol, TRUE);
    }

    // rows: one limit for the scroll bar and both panes, from the sheet's own height
    int nMaxTop = TrackViewMaxTopRow(pView, SheetHeight(pView));
    // A taller sheet fits more rows, so the old top row may now lie past the limit. This has to
    // come after the windows are moved and the sheet's own bar is settled, since both change the
    // height that the limit is worked out from.
    if (pView->m_nTopRow > nMaxTop) {
        pView->m_nTopRow = (short)nMaxTop;
        InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        InvalidateRect(pView->m_hwndClips, NULL, TRUE);
    }
    SetScrollRange(pView->m_hwndVScroll, SB_CTL, 0, nMaxTop, FALSE);
    SetScrollPos(pView->m_hwndVScroll, SB_CTL, pView->m_nTopRow, TRUE);
}

void TrackViewRecalcLayout(CTrackView* pView)
{
    // The full width can shrink when the columns change, so the stored width is capped before the
    // layout uses it.
    int nLimit = TrackPaneFullWidth(pView) + 1;
    if (pView->m_nPaneCX > nLimit)
        pView->m_nPaneCX = (WORD)nLimit;
    RECT rc;
    GetClientRect(pView->m_hwnd, &rc);
    BOOL bMax = FALSE;
    // Supplies the size type a WM_SIZE would have carried. TrackViewLayout treats maximized and
    // restored alike.
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    TrackViewLayout(pView, bMax ? SIZE_MAXIMIZED : SIZE_RESTORED, rc.right, rc.bottom);
}

// ---------------------------------------------------------------------------
// The size bar

static void InvertSizeBarStrip(CTrackView* pView)
{
    // Inverting the same strip twice restores it, so m_nSizeBarX may change only between an
    // erasing call and the next drawing one.
    if (pView->m_nSizeBarX < 0)
        return;
    HDC hdc = GetDC(pView->m_hwnd);
    RECT rc;
    GetClientRect(pView->m_hwnd, &rc);
    PatBlt(hdc, pView->m_nSizeBarX, 0, pView->m_cxSizeBar, rc.bottom, DSTINVERT);
    ReleaseDC(pView->m_hwnd, hdc);
}

// the offset in whole characters, keeping the pane width within 0 .. full width + 1
static int SizeBarOffset(CTrackView* pView, int dx)
{
    // Division drops the fraction towards zero, so with 8 pixel characters 20 pixels make 2 and -7
    // make 0. The offset is then cut to fit: at width 30 with a limit of 40, a pull of 15 returns
    // 10; at width 3, a pull of -5 returns -3.
    int n = dx / max(1, g_cxChar);
    int nFull = TrackPaneFullWidth(pView) + 1;
    int nCol = max(0, min((int)pView->m_nPaneCX + n, nFull));
    return nCol - pView->m_nPaneCX;
}

// Screen position where the drag began. A single static is enough, as there is one view and one
// mouse capture.
static POINT s_ptSizeBarStart;

static LRESULT CALLBACK SizeBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTrackView* pView = TrackViewFromHwnd(hwnd);
    if (!pView)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int H = GetSystemMetrics(SM_CYHSCROLL);
        RECT rcBar = rc;
        // The lowest H pixels, level with the horizontal scroll bars, are painted black instead of
        // as part of the bar.
        rcBar.bottom = max(rc.top, rc.bottom - H);
        FillRect(hdc, &rcBar, GetSysColorBrush(COLOR_BTNFACE));
        DRAW3DRECTOUTSET(hdc, &rcBar);
        RECT rcStrip = rc;
        rcStrip.top = rcBar.bottom;
        FillRect(hdc, &rcStrip, (HBRUSH)GetStockObject(BLACK_BRUSH));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // The bar is about one character wide, so without capture the first quick move would leave
        // it and the drag would lose its messages.
        SetCapture(hwnd);
        // Taken as signed: while captured, positions left of or above the bar are negative.
        POINT pt = { (short)LOWORD(lParam), (short)HIWORD(lParam) };
        ClientToScreen(hwnd, &pt);
        s_ptSizeBarStart = pt;
        pView->m_nSizeBarDrag = 0;
        RECT rcBar;
        GetWindowRect(hwnd, &rcBar);
        POINT ptBar = { rcBar.left, rcBar.top };
        ScreenToClient(pView->m_hwnd, &ptBar);
        pView->m_nSizeBarX = (short)ptBar.x;
        InvertSizeBarStrip(pView);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            POINT pt = { (short)LOWORD(lParam), (short)HIWORD(lParam) };
            ClientToScreen(hwnd, &pt);
            // The strip is taken off at its old place before the position changes. The move is
            // relative to the last step: at x 248 with offset 1, a new offset of 3 adds 2 * 8
            // pixels and gives 264.
            InvertSizeBarStrip(pView);
            int n = SizeBarOffset(pView, pt.x - s_ptSizeBarStart.x);
            pView->m_nSizeBarX = (short)(pView->m_nSizeBarX + (n - pView->m_nSizeBarDrag) * g_cxChar);
            pView->m_nSizeBarDrag = (short)n;
            InvertSizeBarStrip(pView);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) {
            InvertSizeBarStrip(pView);
            // Has to come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With the
            // strip still marked as drawn, that handler would invert it again and zero the offset
            // before it is added to the pane width.
            pView->m_nSizeBarX = -1;
            ReleaseCapture();
            pView->m_nPaneCX = (WORD)(pView->m_nPaneCX + pView->m_nSizeBarDrag);
            pView->m_nSizeBarDrag = 0;
            TrackViewRecalcLayout(pView);
        }
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Capture lost or cancelled in mid-drag: the strip is removed and the pane keeps its
        // width. After a normal button release the position is already -1 and nothing happens
        // here.
        if (pView->m_nSizeBarX >= 0) {
            InvertSizeBarStrip(pView);
            pView->m_nSizeBarX = -1;
            pView->m_nSizeBarDrag = 0;
        }
        if (msg == WM_CANCELMODE && GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        // Toggles between the full width and the last narrower one. With a limit of 40, a pane at
        // 30 goes to 40 and remembers 30; the next double-click brings 30 back. The class needs
        // CS_DBLCLKS for this message to arrive.
        int nFull = TrackPaneFullWidth(pView) + 1;
        if (pView->m_nPaneCX != nFull) {
            pView->m_nSavedPaneCX = pView->m_nPaneCX;
            pView->m_nPaneCX = (WORD)nFull;
        } else {
            pView->m_nPaneCX = pView->m_nSavedPaneCX;
        }
        TrackViewRecalcLayout(pView);
        InvalidateRect(hwnd, NULL, TRUE);
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Commands

static void ZoomStep(CTrackView* pView, WORD* pnZoom, int nMax, int nDir)
{
    int nLimit = nDir > 0 ? nMax : 1;
    // Already at the limit for this direction: beep and leave everything alone.
    if (*pnZoom == nLimit) {
        MessageBeep(0);
        return;
    }
    // GetKeyState is negative while the key is down; Shift jumps straight to the limit instead of
    // moving one step.
    int n = GetKeyState(VK_SHIFT) < 0 ? nLimit : *pnZoom + nDir;
    *pnZoom = (WORD)max(1, min(n, nMax));
    InvalidateRect(pView->m_hwndClips, NULL, TRUE);
    // The address tells which zoom was changed. Vertical zoom alters the row height, so the sheet
    // has to repaint and the scroll limits have to be worked out again; horizontal zoom concerns
    // just the clips pane.
    if (pnZoom == &pView->m_nZoomY) {
        InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        TrackViewRecalcLayout(pView);
    }
}

static void SetSelectMode(CTrackView* pView, int nMode)
{
    if (pView->m_sel.m_nMode != nMode) {
        // Called before the mode changes, while the outgoing half is still the active one.
        ClipsPaneInvalidateSelection(pView);
        pView->m_sel.m_nMode = (WORD)nMode;
        // After the switch this empties the half that has just become active. The half being left
        // keeps its contents until it is switched back to, when it is emptied in the same way.
        pView->m_sel.SelectNone();
        InvalidateRect(pView->m_hwndClips, NULL, TRUE);
        InvalidateNumberColumn(pView);
    }
    // Sent even if the mode did not change, so that exactly one of the two buttons is shown as
    // down.
    for (int i = 0; i < 2; i++)
        SendMessage(pView->m_ahwndSelect[i], CHKBIT_SETSTATE, i == nMode, 0);
}

void TrackViewOnCommand(CTrackView* pView, int id, UINT nNotify)
{
    // The second of two quick clicks on an owner-drawn button arrives as BN_DOUBLECLICKED.
    // Counting it as a click keeps fast zooming from losing steps.
    BOOL bClick = nNotify == BN_CLICKED || nNotify == BN_DOUBLECLICKED;
    switch (id) {
    case TVID_ZOOMIN_X:
    case TVID_ZOOMOUT_X:
        if (bClick) ZoomStep(pView, &pView->m_nZoomX, TV_ZOOMX_MAX, id == TVID_ZOOMIN_X ? 1 : -1);
        break;
    case TVID_ZOOMIN_Y:
    case TVID_ZOOMOUT_Y:
        if (bClick) ZoomStep(pView, &pView->m_nZoomY, TV_ZOOMY_MAX, id == TVID_ZOOMIN_Y ? 1 : -1);
        break;
    case TVID_SELECT_CLIPS:
    case TVID_SELECT_TIME:
        // The difference is the mode, 0 or 1, so the two ids have to stay next to each other and
        // in this order.
        if (bClick) SetSelectMode(pView, id - TVID_SELECT_CLIPS);
        break;
    case IDM_TV_TRACKPROPS:
        TrackParamsDialog(pView, TVCOL_SOURCE);
        break;
    case IDM_TV_INSERTTRACK:
        InsertTrackCmd(pView);
        break;
    case IDM_TV_DELETETRACK:
        DeleteTrackCmd(pView);
        break;
    case IDM_TV_OPTIONS:
        TrackViewOptionsDialog(pView);
        break;
    default:
        // Anything the view does not know goes on to the main frame. This path returns early and
        // leaves the focus where the command put it.
        SendMessage(g_hwndFrame, WM_COMMAND, MAKEWPARAM(id, nNotify), 0);
        return;
    }
    // A clicked button takes the keyboard focus; it is handed back so that keys go to the sheet
    // again.
    if (IsWindow(pView->m_hwndSheet))
        SetFocus(pView->m_hwndSheet);
}

BOOL TrackViewGetTrackSet(CTrackView* pView, BOOL bAll, CLockPtrSet* pSet)
{
    int nCurrent = pView->m_nCurrentTrack;
    // The current track is required: if it cannot be given a stream, looked up or added, the whole
    // call fails. The other selected tracks are optional and are skipped when missing.
    if (!EnsureTrackHasStream(nCurrent, TRUE))
        return FALSE;
    CTRACK* pCurrent = LookupTrack(nCurrent, g_pSeq);
    if (!pCurrent || !pSet->Add(pCurrent))
        return FALSE;
    if (bAll && pView->m_sel.HasTracks())
        for (int n = 0; n < TV_TRACKS; n++)
            if (n != nCurrent && pView->m_sel.IsTrackSelected(n))
                if (CTRACK* p = LookupTrack(n, g_pSeq))
                    pSet->Add(p);
    return TRUE;
}

void TrackViewContextMenu(HWND hwndPane, POINT pt, CTrackView* pView)
{
    // A right click with no clip selected first selects every clip on the current track, so the
    // menu commands have something to work on. In time mode an empty selection is left empty.
    if (pView->m_sel.m_nMode == 0 && pView->m_sel.IsEmpty()) {
        CTRACK* pTrack = LookupTrack(pView->m_nCurrentTrack, g_pSeq);
        if (pTrack && pTrack->m_streams.GETCOUNT() > 0) {
            for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++)
                pView->m_sel.m_pClips->AddClip(pTrack->m_streams.GETAT(i));
            InvalidateRect(pView->m_hwndClips, NULL, TRUE);
            InvalidateNumberCell(pView, pView->m_nCurrentTrack);     // it shows the selection too
            UpdateWindow(pView->m_hwndSheet);
        }
    }
    BOOL bSheet = GetDlgCtrlID(hwndPane) == TVID_SHEET;
    HMENU hMenu = LoadMenu(GetModuleHandle(NULL), bSheet ? IDR_TRACKRBUTTON : IDR_MEASURERBUTTON);
    if (!hMenu)
        return;
    // The resource's top level is a menu bar and the popup is its first entry. The popup belongs
    // to it, so destroying hMenu frees both.
    HMENU hPopup = GetSubMenu(hMenu, 0);
    EnableMenuItems(hPopup);
    ClientToScreen(hwndPane, &pt);
    // The choice comes back to the frame as a posted WM_COMMAND, so it is handled in
    // TrackViewOnCommand after the menu has been destroyed.
    TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, pView->m_hwnd, NULL);
    DestroyMenu(hMenu);
}

// ---------------------------------------------------------------------------
// View Options

static SnapSetting* s_pOptionsSnap;

static LRESULT CALLBACK OptionsHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The snap button works on the view's own setting through the pointer, not through the field
    // table. The message then goes on to the default handler as well.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_TVO_SNAP && s_pOptionsSnap)
        SnapToDialog(s_pOptionsSnap);
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL TrackViewOptionsDialog(CTrackView* pView)
{
    DlgField aFields[] = {
        { IDC_TVO_RULES, FK_CHECK, pView->m_bVerticalRules, 0, 0 },
        { IDC_TVO_NAMES, FK_CHECK, pView->m_bDrawClipNames, 0, 0 },
        { IDC_TVO_CONTENTS, FK_CHECK, pView->m_bDrawClipContents, 0, 0 },
    };
    // The hook has no parameter for the view, so the pointer is handed over in a static that is
    // set just while the dialog runs.
    s_pOptionsSnap = &pView->m_snap;
    BOOL bOk = DoFieldDialog(pView->m_hwndSheet, IDD_TRACK_VIEW_OPTIONS, aFields, 3, OptionsHook);
    s_pOptionsSnap = nullptr;
    if (!bOk)
        return FALSE;
    // Read back by position, so the order here has to follow aFields. Cancel has already returned
    // and left the flags as they were.
    pView->m_bVerticalRules = aFields[0].lValue ? 1 : 0;
    pView->m_bDrawClipNames = aFields[1].lValue ? 1 : 0;
    pView->m_bDrawClipContents = aFields[2].lValue ? 1 : 0;
    InvalidateRect(pView->m_hwndClips, NULL, TRUE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The frame window

static LRESULT TrackViewProc(CTrackView* pView, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // Leaves by break so that DefViewProc sees the message too: an MDI child's default
        // handling needs WM_SIZE.
        TrackViewLayout(pView, (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS:
        if (IsWindow(pView->m_hwndSheet))
            SetFocus(pView->m_hwndSheet);
        break;
    case WM_CLOSE:
        // Closing just minimizes the view. The object lives on until the window is really
        // destroyed.
        ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case WM_SYSCOLORCHANGE:
    case WMU_SONGCHANGED:
        // Each half is cleared directly, because SelectNone() on m_sel would reach only the active
        // one. Neither can be null here, as WM_CREATE rejects such a view.
        if (msg == WMU_SONGCHANGED && wParam == HINT_SONGCLOSING) {
            // nothing of a song may stay selected past it
            pView->m_sel.m_pClips->SelectNone();
            pView->m_sel.m_pTime->SelectNone();
        }
        if (msg == WMU_SONGCHANGED && wParam == HINT_SONGOPENED && g_pSeq) {
            pView->m_sel.SetSeq(g_pSeq);
            pView->m_sel.m_pClips->SelectNone();
            pView->m_sel.m_pTime->SelectNone();
        }
        // Colour and song changes are passed on, since Windows sends WM_SYSCOLORCHANGE to
        // top-level windows and the panes would not hear of it themselves.
        SendMessage(pView->m_hwndSheet, msg, wParam, lParam);
        SendMessage(pView->m_hwndClips, msg, wParam, lParam);
        return 0;
    case WM_DRAWITEM: {
        auto* pdis = (const DRAWITEMSTRUCT*)lParam;
        if (pdis->CtlID >= TVID_ZOOMIN_X && pdis->CtlID <= TVID_ZOOMOUT_Y) {
            BOOL bBig = pdis->CtlID == TVID_ZOOMIN_X || pdis->CtlID == TVID_ZOOMIN_Y;
            DRAWBITMAPBUTTON(GetModuleHandle(NULL), bBig ? "BIGMAG" : "SMLMAG", pdis);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        TrackViewOnCommand(pView, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        // Only the separate bar under the clips pane is served here. The sheet's built-in bar
        // reports to the sheet window itself.
        if ((HWND)lParam == pView->m_hwndHScroll)
            ClipsPaneOnHScroll(pView, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_VSCROLL:
        if ((HWND)lParam == pView->m_hwndVScroll)
            ClipsPaneOnVScroll(pView, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MENUSELECT: {
        UINT nFlags = HIWORD(wParam);
        // Flags of 0xFFFF with no menu handle mean that the menu has closed, so the help is reset.
        // Popups, separators and system menu items leave the previous help standing.
        if (nFlags == 0xFFFF && !lParam)
            ShowMenuHelp(0);
        else if (!(nFlags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU)))
            ShowMenuHelp(LOWORD(wParam));
        return 0;
    }
    case WM_MDIACTIVATE:
        // lParam is the window being activated, so echo follows the current track when this view
        // gains activation. The selection and number column are repainted on both gain and loss.
        if ((HWND)lParam == hwnd)
            if (CTRACK* pTrack = LookupTrack(pView->m_nCurrentTrack, g_pSeq))
                SetEchoFromTrack(pTrack);
        ClipsPaneInvalidateSelection(pView);
        InvalidateNumberColumn(pView);
        break;
    case WMU_GETVIEWCOMMAND:
        return HELP_TRACKVIEW;
    case WMU_ISVIEWKIND:
        return wParam == 3 || wParam == 4 || wParam == 5;
    case WMU_SAVEVIEWSTATE:
        SaveViewPlacement(hwnd, s_szSection);
        return 0;
    case WMU_GETSELECTION:
        // The receiver gets a pointer into the view, not a copy, so it is valid no longer than the
        // view. It is converted to the base class first and has to be read back as CSelection*.
        return (LRESULT)(CSelection*)&pView->m_sel;
    case WMU_GETTRACKSET:
        return TrackViewGetTrackSet(pView, (BOOL)wParam, (CLockPtrSet*)lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TrackViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        // Only one Track view may exist; -1 makes the window creation fail.
        if (g_pTrackView)
            return -1;
        CTrackView* pView = new (std::nothrow) CTrackView(hwnd);
        if (!pView)
            return -1;
        // The halves are missing when no song is open or memory ran out. The constructor has
        // already set g_hwndTrackView, so it is cleared again along with the object.
        if (!pView->m_sel.Clips() || !pView->m_sel.Time()) {
            delete pView;
            g_hwndTrackView = NULL;
            return -1;
        }
        g_pTrackView = pView;
        break;
    }
    case WM_DESTROY:
        // The handle is compared because a refused second window also gets WM_DESTROY, and that
        // must not tear down the first view.
        if (g_pTrackView && g_pTrackView->m_hwnd == hwnd) {
            CTrackView* pView = g_pTrackView;
            // Cleared before the delete, so a message arriving while the destructor runs cannot
            // reach a half-destroyed view.
            g_pTrackView = nullptr;
            delete pView;
            if (g_hwndTrackView == hwnd)
                g_hwndTrackView = NULL;
        }
        return DefViewProc(hwnd, msg, wParam, lParam);
    default:
        if (g_pTrackView && g_pTrackView->m_hwnd == hwnd)
            return TrackViewProc(g_pTrackView, hwnd, msg, wParam, lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterTrackViewClasses(HINSTANCE hInst)
{
    struct Row { LPCSTR pszClass; UINT uStyle; WNDPROC pfn; LPCSTR pszCursor; BOOL bFace; LPCSTR pszIcon; };
    // The two panes have no class cursor or background brush, so they have to set the cursor and
    // fill the background themselves. The size bar redraws fully on a height change, since its
    // black strip is measured from the bottom.
    const Row aRows[] = {
        { "TV.1", 0, TrackViewWndProc, IDC_ARROW, TRUE, "TrkView" },
        { "TV.2", CS_DBLCLKS, TrackPaneWndProc, NULL, FALSE, NULL },
        { "TV.4", CS_HREDRAW, ClipsPaneWndProc, NULL, FALSE, NULL },
        { "TV.3", CS_DBLCLKS | CS_VREDRAW, SizeBarWndProc, "SIZEBARH", TRUE, NULL },
    };
    for (const Row& r : aRows) {
        WNDCLASS wc = {};
        wc.style = r.uStyle;
        wc.lpfnWndProc = r.pfn;
        wc.hInstance = hInst;
        wc.hIcon = r.pszIcon ? LoadIcon(hInst, r.pszIcon) : NULL;
        // IDC_ARROW is a number dressed as a pointer, not a string, so it is compared by value and
        // loaded from the system. Other names come from the program's own resources.
        if (r.pszCursor == IDC_ARROW)
            wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        else if (r.pszCursor)
            wc.hCursor = LoadCursor(hInst, r.pszCursor);
        wc.hbrBackground = r.bFace ? (HBRUSH)(COLOR_BTNFACE + 1) : NULL;
        wc.lpszClassName = r.pszClass;
        // Stops at the first failure; classes registered before it stay registered.
        if (!RegisterClass(&wc))
            return FALSE;
    }
    return TRUE;
}

BOOL OpenTrackView()
{
    RECT rc;
    GetClientRect(g_hwndMDIClient, &rc);
    char szCaption[64];
    LoadString(GetModuleHandle(NULL), IDS_TRACKVIEW_CAPTION, szCaption, sizeof szCaption);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "TV.1";
    mcs.szTitle = szCaption;
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0;
    mcs.y = 0;
    // The requested place is the full width and upper half of the MDI area: an area 600 high gives
    // a view 300 high. A further call while the view exists is turned down in WM_CREATE.
    mcs.cx = rc.right;
    mcs.cy = rc.bottom / 2;
    mcs.style = WS_CLIPCHILDREN;
    return CreateViewWindow(s_szSection, &mcs) != NULL;
}
