// The Event list view: the merged list of its tracks' events, the cell texts,
// painting, scrolling and the mapping of a point to a cell.
#include "songviews/eventlist/eventlist.h"
#include <new>
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "res_eventlist.h"
#include "core/song.h"
#include "orvaud.h"
#include "app/commands/menus.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/lockptr.h"

const EVENTKINDINFO g_eventKinds[EVL_KINDS] = {
    { IDS_EVKIND_FIRST + 0, 7 }, { IDS_EVKIND_FIRST + 1, 8 }, { IDS_EVKIND_FIRST + 2, 9 },
    { IDS_EVKIND_FIRST + 3, 10 }, { IDS_EVKIND_FIRST + 4, 11 }, { IDS_EVKIND_FIRST + 5, 12 },
    { IDS_EVKIND_FIRST + 6, 13 }, { IDS_EVKIND_FIRST + 7, 14 }, { IDS_EVKIND_FIRST + 8, 14 },
    { IDS_EVKIND_FIRST + 9, 14 }, { IDS_EVKIND_FIRST + 10, 14 }, { IDS_EVKIND_FIRST + 11, 14 },
    { IDS_EVKIND_FIRST + 12, 14 }, { IDS_EVKIND_FIRST + 13, 14 },
};

// x(i) = x(i-1) + width(i-1) + 1
const EVENTLISTCOLUMN g_eventListColumns[EVL_COLUMNS] = {
    { 0, 2, IDS_EVCOL_FIRST + 0, 0 },
    { 1, 4, IDS_EVCOL_FIRST + 1, 3 },
    { 2, 12, IDS_EVCOL_FIRST + 2, 8 },
    { 3, 13, IDS_EVCOL_FIRST + 3, 21 },
    { 4, 3, IDS_EVCOL_FIRST + 4, 35 },
    { 5, 8, IDS_EVCOL_FIRST + 5, 39 },
    { 6, 10, IDS_EVCOL_FIRST + 6, 48 },
    { 7, 5, IDS_EVCOL_FIRST + 7, 59 },
    { 8, 8, IDS_EVCOL_FIRST + 8, 65 },
};

// Both macros give character units from the column table; multiply by g_cxChar for pixels.
#define COLX(c) ((int)g_eventListColumns[c].wX)
#define COLW(c) ((int)g_eventListColumns[c].wWidth)

BOOL g_bEventListPrinting;          // painting only notes that it owes a repaint
BOOL g_bEventListPaintSkipped;

static CNAMELIST* FirstNoteNames()
{
    // A missing set, an empty set and a null first entry all lead to the built-in default names.
    CNAMELISTSET* pSet = SEQGETTHENOTENAMES();
    CNAMELIST* p = pSet && pSet->GETCOUNT() > 0 ? pSet->GETAT(0) : nullptr;
    return p ? p : CINSTRUMENT::GETDEFAULTNOTENAMES();
}

CNAMELIST* DefaultNoteNames() { return FirstNoteNames(); }

int EventKindToRow(int nKind)
{
    // The result indexes g_eventKinds without a check, so a new kind must map to a row from 0 to
    // 13. A kind with no case and outside the text-to-chord range shares row 1.
    switch (nKind) {
    case EVK_NOTE: return 0;
    case EVK_CONTROL: return 2;
    case EVK_PATCH: return 3;
    case EVK_CHANAFT: return 4;
    case EVK_WHEEL: return 5;
    case EVK_SYSX: return 6;
    }
    // The arithmetic relies on the kinds from EVK_TEXT to EVK_CHORD being numbered in the same
    // order as their rows in the table.
    if (nKind >= EVK_TEXT && nKind <= EVK_CHORD)
        return 6 + nKind;
    return 1;
}

static void LoadText(UINT id, LPSTR psz, int cch)
{
    // LoadString returns 0 for a missing string; the buffer is then made empty so that callers can
    // go on to measure or draw it.
    if (!LoadString(GetModuleHandle(NULL), id, psz, cch))
        psz[0] = 0;
}

static void CopyText(LPSTR pszBuf, int cchBuf, LPCSTR psz)
{
    // lstrcpyn cuts the text to cchBuf - 1 characters and always ends it with a zero; a null
    // source gives an empty text.
    lstrcpyn(pszBuf, psz ? psz : "", cchBuf);
}

static int KeySignatureAt(const CSEQ* pSeq, LONG t, const CTRACK* pTrack)
{
    // Stays 0 when the meter map has no entry for the time.
    int nKeySig = 0;
    int i = pSeq->m_meterMap.INDEXFORTIME(t);
    if (i >= 0 && i < pSeq->m_meterMap.GETCOUNT())
        nKeySig = pSeq->m_meterMap.GETAT(i).m_cKey;
    // Moves the key signature along with the track's key offset, wrapping it to -6..5. The 1206 is
    // 1200 to keep the dividend positive for negative offsets, since % keeps the sign in C++, plus
    // 6 that is taken off again at the end. With signature 0 and offset 2: 10 + 0 + 1206 = 1216,
    // 1216 % 12 = 4, and 4 - 6 = -2. An offset of 0 skips the wrap and leaves the map's value as
    // it is.
    int k = pTrack->m_nKeyPlus;
    if (k != 0)
        nKeySig = ((5 * k + nKeySig + 1206) % 12) - 6;
    return nKeySig;
}

static void KeyName(LPSTR pszBuf, int cchBuf, CNAMELIST* pNames, const CEVENT& e, const CTRACK* pTrack)
{
    // A null list means the default names; if those are missing too, the plain key number is
    // shown.
    if (!pNames)
        pNames = FirstNoteNames();
    if (!pNames) {
        wsprintf(pszBuf, "%d", e.GETKEY());
        return;
    }
    // A diatonic list needs the note's own spelling and the key signature at its time to choose a
    // name; other lists go by the key number alone. The cast is valid only after this test.
    if (pNames->ISDIATONIC())
        CopyText(pszBuf, cchBuf, ((CDIATONICNOTENAMES*)pNames)->GET(e.GETKEY(), e.GETENHARMONICSPELLING(),
                                      KeySignatureAt(pTrack->m_pSeq, e.GETTIME(), pTrack)));
    else
        CopyText(pszBuf, cchBuf, pNames->GET(e.GETKEY()));
}

int FormatEventCell(int nColumn, int cchBuf, BOOL* pbRight, BOOL* pbClip, LPSTR pszBuf,
                    CNAMELIST** ppNames, const CEVENT& e, const CTRACK* pTrack)
{
    *pbRight = TRUE;
    *pbClip = FALSE;
    // Nothing can be written here, not even the closing zero.
    if (cchBuf <= 0)
        return 0;
    pszBuf[0] = 0;
    if (cchBuf < EVL_CELLTEXT)
        return 0;           // every case below fits 64 characters
    // The track must belong to a song: pSeq is used below without a null test.
    const CSEQ* pSeq = pTrack->m_pSeq;
    int nKind = e.GETKIND();
    switch (nColumn) {
    case EVCOL_MARKER:
        *pbRight = FALSE;
        break;
    case EVCOL_TRACK:
        // Track and channel numbers are stored from 0 and shown from 1.
        wsprintf(pszBuf, "%d", pTrack->m_nNumber + 1);
        break;
    case EVCOL_SMPTE:
        if (pSeq->m_pTempoMap)
            pSeq->m_pTempoMap->TICK2HMSFSTR(e.GETTIME(), pszBuf);
        break;
    case EVCOL_MBT:
        pSeq->m_meterMap.TICK2MBTSTR(e.GETTIME(), pszBuf, 0);
        break;
    case EVCOL_CHANNEL:
        // System exclusive events have no channel, so they get the "not applicable" text, as do
        // events that are not MIDI.
        if (e.ISMIDI() && nKind != EVK_SYSX)
            wsprintf(pszBuf, "%d", e.GETCHANNEL() + 1);
        else
            LoadText(IDS_EV_NOTAPPLICABLE, pszBuf, cchBuf);
        break;
    case EVCOL_KIND:
        *pbRight = FALSE;
        LoadText(g_eventKinds[EventKindToRow(nKind)].wName, pszBuf, cchBuf);
        break;
    case EVCOL_VALUE1:
    case EVCOL_VALUE2:
    case EVCOL_VALUE3: {
        // Becomes 0, 1 or 2 for the three value columns; a kind that has no use for one of them
        // leaves the text empty and the length 0.
        int v = nColumn - EVCOL_VALUE1;
        switch (nKind) {
        case EVK_NOTE:
        case EVK_KEYAFT:
            if (v == 0) {
                *pbRight = FALSE;
                *pbClip = TRUE;
                // The name list comes from the caller, and a patch event formatted earlier with
                // the same ppNames may have changed it.
                KeyName(pszBuf, cchBuf, ppNames ? *ppNames : nullptr, e, pTrack);
            } else if (v == 1) {
                wsprintf(pszBuf, "%d", nKind == EVK_NOTE ? e.GETVELOCITY() : (e.m_bData2 & 0x7F));
            } else if (nKind == EVK_NOTE) {
                WORD w = (WORD)e.GETDURATION();
                FormatValue(&w, VT_DURATION, pszBuf, 0, cchBuf);
            }
            break;
        case EVK_CONTROL:
            if (v == 0) {
                *pbRight = FALSE;
                *pbClip = TRUE;
                CINSTRUMENT* pInst = CTHEINSTRMAP::GET(pTrack->m_nPort, pTrack->m_nChannel);
                CNAMELIST* pNames = pInst ? pInst->GETCONTROLLERNAMELIST() : nullptr;
                // Without an instrument or without a controller list the bare controller number is
                // shown.
                if (pNames)
                    CopyText(pszBuf, cchBuf, pNames->GET(e.m_bData1 & 0x7F));
                else
                    wsprintf(pszBuf, "%d", e.m_bData1 & 0x7F);
            } else if (v == 1) {
                wsprintf(pszBuf, "%d", e.m_bData2 & 0x7F);
            }
            break;
        case EVK_PATCH:
            if (v == 0) {
                // Bank -1 stands for a patch change that selects no bank, so it gets a text
                // instead of a number.
                if (e.GETBANK() == -1)
                    LoadText(IDS_EV_NOBANK, pszBuf, cchBuf);
                else
                    wsprintf(pszBuf, "%d", e.GETBANK());
            } else if (v == 1) {
                *pbRight = FALSE;
                CINSTRUMENT* pInst = CTHEINSTRMAP::GET(pTrack->m_nPort, pTrack->m_nChannel);
                if (pInst) {
                    CNAMELIST* pPatches = pInst->GETPATCHNAMELIST(e.GETBANK());
                    if (pPatches)
                        CopyText(pszBuf, cchBuf, pPatches->GET(e.GETPATCH()));
                    // Formatting this cell has a side effect: it stores the note names belonging
                    // to the new bank and patch for the caller, so notes formatted afterwards are
                    // named by them. The order in which rows are formatted therefore matters.
                    // Callers that do not want this pass a null ppNames.
                    if (ppNames) {
                        CNAMELIST* pNotes = pInst->GETNOTENAMELIST(e.GETBANK(), e.GETPATCH());
                        *ppNames = pNotes ? pNotes : FirstNoteNames();
                    }
                }
            }
            break;
        case EVK_CHANAFT:
            if (v == 0)
                wsprintf(pszBuf, "%d", e.m_bData1 & 0x7F);
            break;
        case EVK_WHEEL:
            // The wheel's centre is 8192, so it shows as 0; a stored 0 shows as -8192 and 16383 as
            // 8191.
            if (v == 0)
                wsprintf(pszBuf, "%d", e.GETWHEEL() - 8192);
            break;
        case EVK_SYSX:
            if (v == 0)
                wsprintf(pszBuf, "%d", e.GETSYSXBANK());
            break;
        case EVK_TEXT: case EVK_LYRIC: case EVK_MCI: case EVK_EXPRESSION: case EVK_CHORD:
            if (v == 0) {
                *pbRight = FALSE;
                CopyText(pszBuf, cchBuf, e.GETTEXT());
                if (nKind == EVK_LYRIC) {
                    // The lyric is converted into a second buffer and copied back, so that
                    // FormatTextValue does not read and write the same memory.
                    char sz[EVL_CELLTEXT];
                    FormatTextValue(pszBuf, VT_MULTILINE, sz, sizeof sz);
                    CopyText(pszBuf, cchBuf, sz);
                }
            }
            break;
        case EVK_AUDIO:
            if (v == 0) {
                *pbRight = FALSE;
                // An audio event without its data object leaves the cell empty.
                if (const CAUDEVENT* pAud = e.GETAUDEVENT())
                    CopyText(pszBuf, cchBuf, pAud->GETDESCRIPTION());
            }
            else if (v == 1)
                wsprintf(pszBuf, "%d", e.GETVELOCITY());
            else {
                *pbRight = FALSE;
                char szFmt[32];
                // The loaded string is used as the format itself, so the resource must contain
                // exactly one conversion, for a long. If it cannot be loaded the format is empty
                // and so is the cell.
                LoadText(IDS_EV_SAMPLES, szFmt, sizeof szFmt);
                snprintf(pszBuf, cchBuf, szFmt, (long)e.GETSAMPLEDURATION(pSeq));
            }
            break;
        case EVK_HAIRPIN:
            if (v == 0) {
                *pbRight = FALSE;
                LoadText(e.GETISCRESCENDO() ? IDS_EV_CRESCENDO : IDS_EV_DECRESCENDO, pszBuf, cchBuf);
            } else if (v == 2) {
                WORD w = (WORD)e.GETDURATION();
                FormatValue(&w, VT_DURATION, pszBuf, 0, cchBuf);
            }
            break;
        }
        break;
    }
    }
    // DrawRow skips a cell on length 0, so an unknown column or kind simply draws nothing.
    return lstrlen(pszBuf);
}

// ---------------------------------------------------------------------------
// The view object

CEventListView::CEventListView(CLockPtrSet* pTracks, HWND hwnd)
    : m_dict(), m_list(&m_dict), m_sel(g_pSeq, &m_dict, EVMASK_ALL, nullptr),
      m_nTopRow(0), m_nCursorRow(0), m_nCursorCol(1), m_nFirstCol(0), m_pNoteNames(nullptr),
      m_hwndVBar(nullptr), m_hwndHBar(nullptr)
{
    // m_list and m_sel were handed the address of m_dict, which is declared before them and so
    // already constructed. Keep that order in the class.
    RegisterView(this, hwnd);
    // Keeps the view's own painting from drawing over the two scroll bars, which are child windows
    // inside the client area.
    SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
    // Both bars start hidden and with no size; EventListSetBar shows them when there is a range to
    // scroll, and the layout step gives them their place.
    m_hwndVBar = SetPlainLook(CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, 0, 0, hwnd,
                                           (HMENU)EVID_VBAR, GetModuleHandle(NULL), NULL));
    m_hwndHBar = SetPlainLook(CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 0, 0, 0, hwnd,
                                           (HMENU)EVID_HBAR, GetModuleHandle(NULL), NULL));
    // A null set gives an empty list, and null entries are skipped.
    for (int i = 0; pTracks && i < pTracks->GetCount(); i++) {
        CTRACK* pTrack = (CTRACK*)pTracks->GetAt(i);
        if (pTrack)
            m_dict.ADD(pTrack->m_nNumber, pTrack);
    }
    LONG lNow = g_pSeq ? g_pSeq->m_lNow : 0;
    // Must follow the loop above, since the list is built from the tracks in m_dict, and must come
    // before the index lookup, which needs the merged order.
    m_list.REBUILD(lNow);
    m_nTopRow = m_nCursorRow = m_list.INDEXFORTIMEGE(lNow);
    m_pNoteNames = FirstNoteNames();
    // Remains -1 unless the view shows exactly one track, whose number then goes into the caption.
    int nTrack = -1;
    if (m_dict.GETCOUNT() == 1)
        m_dict.GETAT(0, &nTrack, nullptr);
    SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_EVENTLIST), nTrack);
    EventListSetBar(this, hwnd, SB_HORZ, 0, 0);
    EventListUpdateScrollBar(this, hwnd);      // before the first paint, which it would repeat
}

CEventListView::~CEventListView()
{
    UnregisterView(this);
}

BOOL CEventListView::EventAt(int i, CSTREAM** ppClip, int* pnIndex, CTRACK** ppTrack) const
{
    CSTREAM* pClip = nullptr;
    int nIndex = 0;
    // On failure the output parameters are left untouched, so callers must test the result before
    // using them. The end row, whose index equals Count(), fails here too.
    if (i < 0 || i >= Count() || !m_list.GETAT(i, &pClip, &nIndex) || !pClip)
        return FALSE;
    *ppClip = pClip;
    *pnIndex = nIndex;
    if (ppTrack)
        *ppTrack = pClip->GETTRACK();
    return TRUE;
}

CEventListView* EventListFromHwnd(HWND hwnd)
{
    char sz[8];
    // The class check is what makes the cast below valid. Eight characters are enough: a longer
    // class name is cut to seven, which still differs from the four of EV.1.
    if (!hwnd || !GetClassName(hwnd, sz, sizeof sz) || lstrcmp(sz, "EV.1"))
        return nullptr;
    return (CEventListView*)ViewFromHwnd(hwnd);
}

// ---------------------------------------------------------------------------
// Painting

// The bars are controls of our own, drawn without the visual style (which
// makes opening and scrolling several times slower under Wine); like a
// window's own bars, one with nothing to scroll is hidden.

// A bar's own show state: while the view itself is still hidden (as it is
// while it is made) IsWindowVisible would answer FALSE for a shown bar, and
// the bar would be laid out 0 pixels wide.
static BOOL IsBarShown(HWND hwndBar)
{
    return hwndBar && (GetWindowLong(hwndBar, GWL_STYLE) & WS_VISIBLE);
}

RECT EventListGridRect(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The bars are found by child id, so the function needs only the window and not the view
    // object.
    HWND hwndV = GetDlgItem(hwnd, EVID_VBAR), hwndH = GetDlgItem(hwnd, EVID_HBAR);
    // The width is held at 0 when the window is narrower than the bar, so the rectangle never
    // turns inside out.
    if (IsBarShown(hwndV))
        rc.right = rc.right > GetSystemMetrics(SM_CXVSCROLL) ? rc.right - GetSystemMetrics(SM_CXVSCROLL) : 0;
    if (IsBarShown(hwndH))
        rc.bottom = rc.bottom > GetSystemMetrics(SM_CYHSCROLL) ? rc.bottom - GetSystemMetrics(SM_CYHSCROLL) : 0;
    return rc;
}

void EventListLayoutBars(CEventListView* pView, HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    RECT rcGrid = EventListGridRect(hwnd);
    // Each bar takes the strip the grid leaves free; a hidden bar leaves no strip and gets a width
    // or height of 0.
    if (pView->m_hwndVBar)
        MoveWindow(pView->m_hwndVBar, rcGrid.right, 0, rc.right - rcGrid.right, rcGrid.bottom, TRUE);
    if (pView->m_hwndHBar)
        MoveWindow(pView->m_hwndHBar, 0, rcGrid.bottom, rcGrid.right, rc.bottom - rcGrid.bottom, TRUE);
    // With both bars showing, the corner between them belongs to neither, so the view must repaint
    // it itself; PaintListInto fills it.
    if (rcGrid.right < rc.right && rcGrid.bottom < rc.bottom) {
        RECT rcBox = { rcGrid.right, rcGrid.bottom, rc.right, rc.bottom };
        InvalidateRect(hwnd, &rcBox, TRUE);
    }
}

void EventListSetBar(CEventListView* pView, HWND hwnd, int nBar, int nMax, int nPos)
{
    HWND hwndBar = nBar == SB_VERT ? pView->m_hwndVBar : pView->m_hwndHBar;
    if (!hwndBar)
        return;
    BOOL bShow = nMax > 0;
    // The range is set only for a bar that is to show. A hidden bar keeps its old numbers, which
    // is why EventListUpdateScrollBar also compares the show state.
    if (bShow) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_POS;
        si.nMax = nMax;
        si.nPos = nPos;
        SetScrollInfo(hwndBar, SB_CTL, &si, IsWindowVisible(hwndBar));
    }
    // The ! on both sides reduces the values to 0 or 1, because IsBarShown returns a style bit and
    // not TRUE. The bar is shown or hidden before the layout, as the grid rectangle is worked out
    // from that state.
    if (!bShow != !IsBarShown(hwndBar)) {
        ShowWindow(hwndBar, bShow ? SW_SHOWNA : SW_HIDE);
        EventListLayoutBars(pView, hwnd);
        InvalidateRect(hwnd, NULL, TRUE);
    }
}

static int PageRows(HWND hwnd)
{
    // One line is taken off for the headings: 210 pixels at 20 a line give 10 - 1 = 9 rows. A very
    // low window gives 0 or -1, so callers must set a lower limit.
    return EventListGridRect(hwnd).bottom / g_cyLine - 1;
}

void EventListDrawCursor(CEventListView* pView, HWND hwnd, HDC hdcIn)
{
    // Drawing the frame a second time at the same place removes it, so this both shows and hides
    // the cursor. The fields must still hold the old position when it is called to hide.
    if (pView->m_nCursorRow < pView->m_nTopRow)
        return;
    HDC hdc = hdcIn ? hdcIn : GetDC(hwnd);
    RECT rc = EventListGridRect(hwnd);
    int nSave = SaveDC(hdc);
    // Keeps the frame out of the heading line and off the bars. A cursor column scrolled off to
    // the left has its whole frame at negative x and is clipped away.
    IntersectClipRect(hdc, 0, g_cyLine, rc.right, rc.bottom);
    int c = pView->m_nCursorCol;
    DrawXorFrame(hdc, (COLX(c) - COLX(pView->m_nFirstCol)) * g_cxChar,
                 (pView->m_nCursorRow - pView->m_nTopRow + 1) * g_cyLine, (COLW(c) + 1) * g_cxChar, g_cyLine);
    RestoreDC(hdc, nSave);
    if (!hdcIn)
        ReleaseDC(hwnd, hdc);
}

static void DrawRow(CEventListView* pView, HDC hdc, int r, BOOL bActive)
{
    CSTREAM* pClip;
    int nIndex;
    CTRACK* pTrack;
    if (!pView->EventAt(pView->m_nTopRow + r, &pClip, &nIndex, &pTrack))
        return;
    int yTop = (r + 1) * g_cyLine;
    // The selection mark is painted only while this is the active view.
    if (bActive && pView->m_sel.IsEventSelected(pClip, nIndex, 0, nullptr, nullptr)) {
        RECT rcMark = { 0, yTop, (COLW(0) + 1) * g_cxChar, yTop + g_cyLine };
        FillRect(hdc, &rcMark, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    const CEVENT& e = pClip->GETAT(nIndex);
    SetTextColor(hdc, GetRoleColor(g_eventKinds[EventKindToRow(e.GETKIND())].wRole));
    for (int c = pView->m_nFirstCol; c < EVL_COLUMNS; c++) {
        char sz[EVL_CELLTEXT];
        BOOL bRight, bClip;
        // Passing m_pNoteNames lets a patch row change the names used by the note rows drawn after
        // it, so rows must be drawn from top to bottom.
        int n = FormatEventCell(c, sizeof sz, &bRight, &bClip, sz, &pView->m_pNoteNames, e, pTrack);
        if (n <= 0)
            continue;
        // Half a character of space keeps the text off the vertical rule at the column's left
        // edge.
        int xLeft = (COLX(c) - COLX(pView->m_nFirstCol)) * g_cxChar + g_cxChar / 2;
        int xRight = xLeft + COLW(c) * g_cxChar;
        if (bRight) {
            SIZE size;
            GetTextExtentPoint32(hdc, sz, n, &size);
            TextOut(hdc, xRight - size.cx, yTop, sz, n);
        } else if (bClip) {
            // Names can be wider than their column; clipping keeps them from running into the next
            // one.
            RECT rcCell = { xLeft, yTop, xRight, yTop + g_cyLine };
            ExtTextOut(hdc, xLeft, yTop, ETO_CLIPPED | ETO_OPAQUE, &rcCell, sz, n, NULL);
        } else {
            TextOut(hdc, xLeft, yTop, sz, n);
        }
    }
}

static void PaintListInto(HDC hdc, const PAINTSTRUCT& ps, void* pData);

void EventListPaint(CEventListView* pView, HWND hwnd)
{
    if (g_bEventListPrinting) {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint mark the area as painted even though nothing is drawn; otherwise
        // Windows would keep sending WM_PAINT. The flag records that a real repaint is still due.
        BeginPaint(hwnd, &ps);
        g_bEventListPaintSkipped = TRUE;
        EndPaint(hwnd, &ps);
        return;
    }
    PaintThroughPicture(hwnd, PaintListInto, pView);
    EventListUpdateScrollBar(pView, hwnd);
}

static void PaintListInto(HDC hdc, const PAINTSTRUCT& ps, void* pData)
{
    auto* pView = (CEventListView*)pData;
    HWND hwnd = pView->m_hwnd;
    RECT rcClient, rcGrid = EventListGridRect(hwnd);
    GetClientRect(hwnd, &rcClient);
    // Filled before the clip is narrowed to the grid, which would shut the corner out.
    if (rcGrid.right < rcClient.right && rcGrid.bottom < rcClient.bottom) {
        RECT rcBox = { rcGrid.right, rcGrid.bottom, rcClient.right, rcClient.bottom };
        FillRect(hdc, &rcBox, GetSysColorBrush(COLOR_BTNFACE));
    }
    IntersectClipRect(hdc, 0, 0, rcGrid.right, rcGrid.bottom);
    // Screen line k shows row k - 1 counted from the top row, hence the - 1. With 20-pixel lines
    // and an update area from 45 to 130, nFirst is 2 - 1 = 1 and nLast is 6; row 1 starts at pixel
    // 40. The last row may lie just below the area, where clipping drops it.
    int nFirst = ps.rcPaint.top / g_cyLine - 1;
    int nLast = ps.rcPaint.bottom / g_cyLine;
    HFONT hfontOld = (HFONT)SelectObject(hdc, g_hfontBold);
    SetBkColor(hdc, GetRoleColor(0));
    SetTextColor(hdc, GetRoleColor(1));
    SetBkMode(hdc, OPAQUE);
    HBRUSH hbrBack = CreateSolidBrush(GetRoleColor(0));
    FillRect(hdc, &ps.rcPaint, hbrBack);
    DeleteObject(hbrBack);
    int xFirst = COLX(pView->m_nFirstCol);
    // A value of -1 means that the update area reaches into the heading line.
    if (nFirst < 0) {
        nFirst = 0;
        SetTextAlign(hdc, TA_CENTER | TA_TOP);
        char sz[32];
        int c = pView->m_nFirstCol;
        for (; c <= EVCOL_KIND; c++) {
            LoadText(g_eventListColumns[c].wHeading, sz, sizeof sz);
            int x = ((COLW(c) + 1) * g_cxChar) / 2 + (COLX(c) - xFirst) * g_cxChar;
            TextOut(hdc, x, 0, sz, lstrlen(sz));
        }
        // The three value columns share one heading, centred over 10 + 5 + 8 + 3 = 26 characters.
        // When the view is scrolled past column 6 the loop has not run, c is 7 or 8 and no heading
        // is drawn.
        if (c == EVCOL_VALUE1) {
            LoadText(g_eventListColumns[c].wHeading, sz, sizeof sz);
            int x = ((COLW(6) + COLW(7) + COLW(8) + 3) * g_cxChar) / 2 + (COLX(6) - xFirst) * g_cxChar;
            TextOut(hdc, x, 0, sz, lstrlen(sz));
        }
        // DrawRow works out left edges itself and relies on left alignment.
        SetTextAlign(hdc, TA_LEFT | TA_TOP);
    }
    // Starts each paint from the default names, so that names set by patch rows in the previous
    // paint do not carry over.
    pView->m_pNoteNames = FirstNoteNames();
    BOOL bActive = g_hwndActiveView == hwnd;
    for (int r = nFirst; r <= nLast && pView->m_nTopRow + r < pView->Count(); r++)
        DrawRow(pView, hdc, r, bActive);
    // the rules
    HBRUSH hbrRule = CreateSolidBrush(GetRoleColor(2));
    // The rules come after the rows, since the opaque text background would paint over them.
    // Starting at 1 puts the first one under the headings and none at the top edge.
    for (int k = nFirst > 1 ? nFirst : 1; k <= nLast; k++) {
        RECT rc = { ps.rcPaint.left, k * g_cyLine, ps.rcPaint.right, k * g_cyLine + 1 };
        FillRect(hdc, &rc, hbrRule);
    }
    // Stops at the left edge of the first value column, so no rule divides the three value
    // columns.
    for (int c = pView->m_nFirstCol + 1; c <= EVCOL_VALUE1; c++) {
        int x = (COLX(c) - xFirst) * g_cxChar;
        if (x > ps.rcPaint.right)
            break;
        RECT rc = { x, ps.rcPaint.top, x + 1, ps.rcPaint.bottom };
        FillRect(hdc, &rc, hbrRule);
    }
    DeleteObject(hbrRule);
    // Comes last because it inverts pixels that must already be final; only then does drawing it
    // again restore them.
    EventListDrawCursor(pView, hwnd, hdc);
    SelectObject(hdc, hfontOld);
}

void EventListUpdateScrollBar(CEventListView* pView, HWND hwnd)
{
    if (!pView->m_hwndVBar)
        return;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(pView->m_hwndVBar, SB_CTL, &si);
    BOOL bShown = IsBarShown(pView->m_hwndVBar);
    // Changes the bar only when something differs, as this runs after every normal paint and on
    // each scroll. The range ends at Count() and not one less, because the end row after the last
    // event is a position too.
    if (si.nPos != pView->m_nTopRow || si.nMax != pView->Count() || !bShown != !pView->Count())
        EventListSetBar(pView, hwnd, SB_VERT, pView->Count(), pView->m_nTopRow);
}

void EventListDrawMarker(CEventListView* pView, int i, BOOL bSelected, HWND hwnd)
{
    // Carries out any pending paint first, so that the mark is drawn on an up-to-date window.
    UpdateWindow(hwnd);
    int r = i - pView->m_nTopRow;
    if (r < 0)
        return;
    HDC hdc = GetDC(hwnd);
    int yTop = (r + 1) * g_cyLine;
    // Starts one pixel lower to leave the horizontal rule at the top of the row intact.
    RECT rc = { 0, yTop + 1, (COLW(0) + 1) * g_cxChar, yTop + g_cyLine };
    HBRUSH hbr = bSelected ? (HBRUSH)GetStockObject(BLACK_BRUSH) : CreateSolidBrush(GetRoleColor(0));
    FillRect(hdc, &rc, hbr);
    // Only the created brush is ours to delete; the black one is a stock object.
    if (!bSelected)
        DeleteObject(hbr);
    ReleaseDC(hwnd, hdc);
}

// ---------------------------------------------------------------------------
// Scrolling and hit testing

static void SetNowToCursor(CEventListView* pView)
{
    if (!pView->Count() || !g_pSeq)
        return;
    // On the end row, which has no event, the last event's time is used.
    int i = pView->m_nCursorRow < pView->Count() ? pView->m_nCursorRow : pView->Count() - 1;
    CSTREAM* pClip;
    int nIndex;
    if (pView->EventAt(i, &pClip, &nIndex))
        g_pSeq->SETNOW(pClip->GETAT(nIndex).GETTIME());
}

static void InvalidateRows(HWND hwnd, int yFrom = 0)
{
    RECT rc = EventListGridRect(hwnd);
    // Never starts above the first row, so the headings are not repainted needlessly.
    rc.top = yFrom > g_cyLine ? yFrom : g_cyLine;
    InvalidateRect(hwnd, &rc, TRUE);
}

void EventListScroll(CEventListView* pView, BOOL bMoveCursor, int nThumb, int nCode, HWND hwnd)
{
    int nCount = pView->Count();
    int nPage = PageRows(hwnd);
    if (nPage < 1)
        nPage = 1;
    // The highest top row leaves room for the end row: with 100 events and a page of 9 it is 92,
    // so rows 92 to 99 take eight lines and the end row the ninth. A list that fits gives 0.
    int nLastTop = nCount > nPage - 1 ? nCount - nPage + 1 : 0;
    int nTop = pView->m_nTopRow, nCursor = pView->m_nCursorRow;
    RECT rc = EventListGridRect(hwnd);
    RECT rcRows = { 0, g_cyLine, rc.right, rc.bottom };
    switch (nCode) {
    case SB_LINEUP:
        if (nTop > 0) {
            // The top row changes before ScrollWindow and UpdateWindow, because the paint of the
            // uncovered line reads it. The cursor row stays as it is; its frame moves with the
            // scrolled pixels. Line steps ignore bMoveCursor.
            pView->m_nTopRow--;
            ScrollWindow(hwnd, 0, g_cyLine, &rcRows, &rcRows);
            UpdateWindow(hwnd);
            EventListUpdateScrollBar(pView, hwnd);
        }
        return;
    case SB_LINEDOWN:
        if (nTop < nLastTop) {
            pView->m_nTopRow++;
            ScrollWindow(hwnd, 0, -g_cyLine, &rcRows, &rcRows);
            UpdateWindow(hwnd);
            EventListUpdateScrollBar(pView, hwnd);
        }
        return;
    case SB_PAGEUP:
    case SB_TOP:
        // With less than a full page above, a page up goes to the very top.
        if (nCode == SB_PAGEUP && nTop >= nPage) {
            nTop -= nPage;
            if (bMoveCursor)
                nCursor -= nPage;
        } else if (nTop > 0 || (bMoveCursor && nCursor > 0)) {
            nTop = 0;
            if (bMoveCursor)
                nCursor = 0;
        } else {
            return;
        }
        break;
    case SB_PAGEDOWN:
        // With 100 events, a page of 9, top row 80 and cursor 85, the top becomes 89; the cursor
        // would reach 94, which is past the last top row 92, so it is set to 89 instead. When a
        // full page no longer fits, the step is treated as a jump to the bottom.
        if (nTop + nPage <= nLastTop) {
            nTop += nPage;
            if (bMoveCursor)
                nCursor = nCursor + nPage <= nLastTop ? nCursor + nPage : nTop;
            break;
        }
        [[fallthrough]];
    case SB_BOTTOM:
        if (nTop < nLastTop || (bMoveCursor && nCursor < nCount)) {
            nTop = nLastTop;
            if (bMoveCursor)
                nCursor = nCount;
        } else {
            return;
        }
        break;
    case SB_THUMBPOSITION:
        // The thumb may be dragged as far as Count(), so its position is cut to the last top row.
        nTop = nCount ? (nThumb < nLastTop ? nThumb : nLastTop) : 0;
        if (nTop < 0)
            nTop = 0;
        if (bMoveCursor)
            nCursor = nTop;
        break;
    // Other codes, the running messages of a thumb drag among them, do nothing; the list moves
    // once the thumb is released.
    default:
        return;
    }
    // Paging up can take the cursor below 0, for it may stand above the top row; both ends are
    // limited here.
    if (nCursor > nCount)
        nCursor = nCount;
    if (nCursor < 0)
        nCursor = 0;
    pView->m_nTopRow = nTop;
    pView->m_nCursorRow = nCursor;
    // Comes before the rows are invalidated, because showing or hiding the bar changes the grid
    // rectangle.
    EventListUpdateScrollBar(pView, hwnd);
    InvalidateRows(hwnd);
    if (bMoveCursor)
        SetNowToCursor(pView);
}

void EventListOnVScroll(CEventListView* pView, HWND hwnd, int nCode, int nPos)
{
    // The list does not scroll by its bar during playback; the user gets a beep.
    if (g_bPlaying) {
        MessageBeep(0);
        return;
    }
    if (nCode == SB_THUMBPOSITION) {
        // the message's position is 16 bits; the bar's own is not
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        // The bar's full position is used only if its low 16 bits agree with the message. Position
        // 70000 arrives as 4464, and 70000 & 0xFFFF is 4464, so 70000 is taken.
        if (pView->m_hwndVBar && GetScrollInfo(pView->m_hwndVBar, SB_CTL, &si)
            && (si.nTrackPos & 0xFFFF) == (nPos & 0xFFFF))
            nPos = si.nTrackPos;
    }
    EventListScroll(pView, FALSE, nPos, nCode, hwnd);
}

BOOL EventListOnHScroll(CEventListView* pView, HWND hwnd, int nCode)
{
    // Positions are column numbers from 0 to 8, and a page step moves one column just like a line
    // step. FALSE means that nothing moved.
    int n = pView->m_nFirstCol;
    switch (nCode) {
    case SB_LINELEFT: case SB_PAGELEFT: if (n > 0) n--; break;
    case SB_LINERIGHT: case SB_PAGERIGHT: if (n <= 7) n++; break;
    case SB_LEFT: n = 0; break;
    case SB_RIGHT: n = 8; break;
    default: return FALSE;
    }
    if (n == pView->m_nFirstCol)
        return FALSE;
    pView->m_nFirstCol = (short)n;
    InvalidateRect(hwnd, NULL, TRUE);
    if (pView->m_hwndHBar)
        SetScrollPos(pView->m_hwndHBar, SB_CTL, n, TRUE);
    return TRUE;
}

void EventListOnSize(CEventListView* pView, HWND hwnd, int cx)
{
    EventListLayoutBars(pView, hwnd);
    if (IsBarShown(pView->m_hwndVBar))
        cx -= GetSystemMetrics(SM_CXVSCROLL);
    // The last column ends at 65 + 8 = 73 characters, so at least 74 whole ones must fit beside
    // the vertical bar. Then the view goes back to column 0, since without the bar the user could
    // not scroll back.
    if (cx / g_cxChar > COLX(8) + COLW(8)) {
        if (pView->m_nFirstCol != 0) {
            pView->m_nFirstCol = 0;
            InvalidateRect(hwnd, NULL, TRUE);
        }
        EventListSetBar(pView, hwnd, SB_HORZ, 0, 0);
    } else {
        EventListSetBar(pView, hwnd, SB_HORZ, 8, pView->m_nFirstCol);
    }
}

BOOL EventListHitTest(CEventListView* pView, int x, int y, RECT* prcCell, HWND hwnd)
{
    int cx = x / g_cxChar, ry = y / g_cyLine;
    int xFirst = COLX(pView->m_nFirstCol);
    // Refuses points in the headings, right of the last column or below the end row. The end row
    // itself, at index Count(), is accepted, so EventAt may still fail for the row that is hit.
    if (x < 0 || cx < 0 || x >= (COLX(8) + COLW(8) - xFirst) * g_cxChar + g_cxChar || ry < 1
        || pView->m_nTopRow + ry - 1 > pView->Count())
        return FALSE;
    int nRow = pView->m_nTopRow + ry - 1;
    int c = pView->m_nFirstCol;
    // Finds the column by its right edge, counting the character for the rule. With no columns
    // scrolled off and cx = 9, the edges are 3, 8 and 21, so the loop stops at column 2.
    while (c < EVL_COLUMNS - 1 && COLX(c) - xFirst + COLW(c) + 1 <= cx)
        c++;
    // A hit also moves the cursor. The first draw removes the frame at the old place and the
    // second shows it at the new one, so the fields must change between the two.
    if (nRow != pView->m_nCursorRow || c != pView->m_nCursorCol) {
        EventListDrawCursor(pView, hwnd);
        pView->m_nCursorRow = nRow;
        pView->m_nCursorCol = (short)c;
        EventListDrawCursor(pView, hwnd);
        // The song position is left alone during playback, when the cursor alone moves.
        if (!g_bPlaying)
            SetNowToCursor(pView);
    }
    // The rectangle is in client pixels and includes the rule's character; callers that need only
    // the hit pass null.
    if (prcCell) {
        prcCell->left = (COLX(c) - xFirst) * g_cxChar;
        prcCell->top = (nRow - pView->m_nTopRow + 1) * g_cyLine;
        prcCell->right = prcCell->left + (COLW(c) + 1) * g_cxChar;
        prcCell->bottom = prcCell->top + g_cyLine;
    }
    return TRUE;
}

// after the frame: the column starts follow from the widths each time the view lays itself out
BOOL InitEventListView(HWND)
{
    return TRUE;
}
