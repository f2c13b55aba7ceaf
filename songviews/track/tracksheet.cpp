// The track sheet: one row per track, thirteen columns the user may move and
// resize, a cell cursor whose row is the current track, and cell edits that go
// straight to the tracks (not undoable) and tell the other views.
#include "songviews/track/trackview.h"
#include <stdio.h>
#include <string.h>
#include "resource.h"
#include "res_trackview.h"
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "core/trackhelp.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"

// Section shared by the load and save functions below, so a key must be spelled the same in both.
// DrawPlayingAudio is the exception here: it is read from another section.
static const char s_szSection[] = "Track View";

namespace {

// Starting state of one column. Widths are in characters, not pixels. The two key names are where
// the column's position and width are kept in the settings.
struct ColumnDefault {
    WORD wId;
    WORD wWidth;
    WORD wHeader;
    LPCSTR pszPosKey;
    LPCSTR pszWidthKey;
};

// Loading and saving index this table by column id, so the entry for an id must stand at that
// index. The number column has NULL keys because those loops start at 1: it stays at position 0
// and its width is not stored.
const ColumnDefault s_aDefaults[TVCOL_COUNT] = {
    { TVCOL_NUMBER, 3, IDS_TVCOL_NUMBER, NULL, NULL },
    { TVCOL_NAME, 12, IDS_TVCOL_NAME, "NameX", "NameCX" },
    { TVCOL_STATUS, 2, IDS_TVCOL_STATUS, "StatX", "StatCX" },
    { TVCOL_SOURCE, 7, IDS_TVCOL_SOURCE, "AudInX", "AudInCX" },
    { TVCOL_KEY, 4, IDS_TVCOL_KEY, "KeyX", "KeyCX" },
    { TVCOL_VEL, 4, IDS_TVCOL_VEL, "VelX", "VelCX" },
    { TVCOL_TIME, 10, IDS_TVCOL_TIME, "TimeX", "TimeCX" },
    { TVCOL_PORT, 6, IDS_TVCOL_PORT, "PortX", "PortCX" },
    { TVCOL_CHAN, 4, IDS_TVCOL_CHAN, "ChanX", "ChanCX" },
    { TVCOL_BANK, 5, IDS_TVCOL_BANK, "BankX", "BankCX" },
    { TVCOL_PATCH, 12, IDS_TVCOL_PATCH, "PatchX", "PatchCX" },
    { TVCOL_VOL, 4, IDS_TVCOL_VOL, "VolX", "VolCX" },
    { TVCOL_PAN, 4, IDS_TVCOL_PAN, "PanX", "PanCX" },
};

// In characters. It bounds both a width read from the settings and one dragged with the mouse.
enum { MAX_COLUMN_WIDTH = 200 };

// Maps a column id to its present position by searching, because the user can reorder the columns.
// TrackPaneLoadSettings uses the result as an index without a check, so m_aCol must keep holding
// every id once; GetCellRect does handle -1.
int Index(CTrackView* pView, int nId)
{
    for (int i = 0; i < TVCOL_COUNT; i++)
        if (pView->m_aCol[i].wId == nId)
            return i;
    return -1;
}

// Horizontal scrolling goes by whole columns, so the scroll offset is the start of the first
// visible column, in characters.
int FirstX(CTrackView* pView)
{
    return pView->m_aCol[pView->m_nFirstCol].wX;
}

// pixel start and width of column index i
int ColumnLeft(CTrackView* pView, int i)
{
    // Negative for a column scrolled off to the left. With the default widths and Name (start 4)
    // as first visible column, Status (start 17) begins at 13 characters.
    return (pView->m_aCol[i].wX - FirstX(pView)) * g_cxChar;
}

int ColumnWidthPx(CTrackView* pView, int i)
{
    // The extra character is the gap that TrackPaneRecalcColumns also leaves between columns; the
    // two must agree or the cells would no longer meet.
    return (pView->m_aCol[i].wWidth + 1) * g_cxChar;
}

// nRow counts from the top row of the page, not from track 0, so callers subtract m_nTopRow first.
int RowTop(CTrackView* pView, int nRow)
{
    return TrackViewHeaderHeight() + nRow * TrackViewRowHeight(pView);
}

// the row of a pane y: -1 in the header
int RowOfY(CTrackView* pView, int y)
{
    // The header needs its own test: integer division rounds toward zero, so a y just above the
    // first row would otherwise come out as row 0.
    if (y < TrackViewHeaderHeight())
        return -1;
    return (y - TrackViewHeaderHeight()) / TrackViewRowHeight(pView);
}

// the column index under x: the first from the visible one whose end lies beyond it; 13 past the last
int ColumnOfX(CTrackView* pView, int x)
{
    // Works in whole characters. With default columns and nothing scrolled, character 3 still
    // belongs to the number column (0 + 3 + 1 = 4 > 3), and character 4 is the first of Name.
    int nChars = x / max(1, g_cxChar);
    for (int i = pView->m_nFirstCol; i < TVCOL_COUNT; i++)
        if (pView->m_aCol[i].wX + pView->m_aCol[i].wWidth + 1 - FirstX(pView) > nChars)
            return i;
    return TVCOL_COUNT;
}

// Rows that fit on one page, from the sheet's current client height. Callers raise it to at least
// 1 before they use it for paging.
int PaneRows(CTrackView* pView)
{
    return TrackViewPageRows(pView, GetClientHeight(pView->m_hwndSheet));
}

BOOL IsSplitDestination(int nTrack)
{
    // The track list counts only while the channel table is enabled; entries left in a disabled
    // table are ignored.
    if (!ChannelTrackTable.wEnable)
        return FALSE;
    for (WORD w : ChannelTrackTable.awTrack)
        if (w == nTrack)
            return TRUE;
    return FALSE;
}

void Notify(int nHint, int nTrack)
{
    NotifyViews(NULL, nHint, nTrack);
}

void CountChange()
{
    // The title is refreshed only on the step from no changes to the first one; later changes just
    // raise the count.
    if (g_nChanges++ == 0)
        UpdateMainTitle();
}

} // namespace

// ---------------------------------------------------------------------------
// Columns and settings

void TrackPaneDefaultColumns(CTrackView* pView)
{
    for (int i = 0; i < TVCOL_COUNT; i++) {
        pView->m_aCol[i].wId = s_aDefaults[i].wId;
        pView->m_aCol[i].wWidth = s_aDefaults[i].wWidth;
        pView->m_aCol[i].wHeader = s_aDefaults[i].wHeader;
    }
    // The full width is taken from the last column's start, so the starts must be computed first.
    // With the defaults the last column starts at 85 and is 4 wide, giving a full width of 89 and
    // a pane of 90 characters.
    TrackPaneRecalcColumns(pView);
    pView->m_nPaneCX = pView->m_nSavedPaneCX = (WORD)(TrackPaneFullWidth(pView) + 1);
    pView->m_nFirstCol = 0;
    pView->m_nCursorCol = 2;
}

// Rebuilds every column start from the order and widths: each start is the previous one plus its
// width plus one character. Call it after any change of order or width, since hit testing,
// painting and the full width all read wX.
void TrackPaneRecalcColumns(CTrackView* pView)
{
    int x = 0;
    for (TrackViewColumn& c : pView->m_aCol) {
        c.wX = (WORD)x;
        x += c.wWidth + 1;
    }
}

// In characters, without the gap after the last column. It is valid only after
// TrackPaneRecalcColumns.
int TrackPaneFullWidth(const CTrackView* pView)
{
    const TrackViewColumn& c = pView->m_aCol[TVCOL_COUNT - 1];
    return c.wX + c.wWidth;
}

void TrackPaneLoadSettings(CTrackView* pView)
{
    // positions: all of them valid and distinct, else the default order stays
    int anPos[TVCOL_COUNT] = {};
    // Marks the positions already taken, so that two columns claiming the same place make the
    // whole stored order invalid.
    BOOL bUsed[TVCOL_COUNT] = {};
    BOOL bValid = TRUE;
    for (int id = 1; id < TVCOL_COUNT && bValid; id++) {
        // A missing key reads as 0, which lies outside 1..12, so a single absent position is
        // enough to fall back to the order already in m_aCol.
        int n = GetIniInt(s_szSection, s_aDefaults[id].pszPosKey, 0, NULL);
        if (n < 1 || n > 12 || bUsed[n])
            bValid = FALSE;
        else {
            bUsed[n] = TRUE;
            anPos[id] = n;
        }
    }
    if (bValid) {
        // The new order is built in a copy because the old array is still being searched by id. If
        // Vel is stored with position 3, its entry, found wherever it now stands, goes to aNew[3].
        // The number column is always put at 0.
        TrackViewColumn aNew[TVCOL_COUNT];
        aNew[0] = pView->m_aCol[0];
        for (int id = 1; id < TVCOL_COUNT; id++)
            aNew[anPos[id]] = pView->m_aCol[Index(pView, id)];
        memcpy(pView->m_aCol, aNew, sizeof aNew);
    }
    // widths: a stored width outside 2..200 keeps the default (a zero or huge
    // width would hide the column or make the sheet unusable)
    for (int id = 1; id < TVCOL_COUNT; id++) {
        // Looked up by id because the order may just have changed. The width already in the column
        // serves as the default for a missing key.
        TrackViewColumn& c = pView->m_aCol[Index(pView, id)];
        int n = GetIniInt(s_szSection, s_aDefaults[id].pszWidthKey, c.wWidth, NULL);
        if (n >= 2 && n <= MAX_COLUMN_WIDTH)
            c.wWidth = (WORD)n;
    }
    // Order and widths are final only here, and the pane width below is limited by the full width
    // they give.
    TrackPaneRecalcColumns(pView);
    int nFull = TrackPaneFullWidth(pView) + 1;
    int n = GetIniInt(s_szSection, "ParamCX", nFull, NULL);
    // A stored pane width is held between 0 and the full width of the columns, so the pane cannot
    // be wider than what it shows.
    pView->m_nPaneCX = pView->m_nSavedPaneCX = (WORD)max(0, min(n, nFull));
    pView->m_bVerticalRules = GetIniInt(s_szSection, "VerticalRules", 0, NULL) ? 1 : 0;
    pView->m_bDrawClipNames = GetIniInt(s_szSection, "DrawClipNames", 1, NULL) ? 1 : 0;
    pView->m_bDrawClipContents = GetIniInt(s_szSection, "DrawClipContents", 0, NULL) ? 1 : 0;
    pView->m_bDrawPlayingAudio = GetIniInt("WinMolv", "DrawPlayingAudio", 0, NULL) ? 1 : 0;
    // Zoom values are held to at least 1 and at most their limit, whatever the settings contain.
    pView->m_nZoomX = (WORD)max(1, min(GetIniInt(s_szSection, "ZoomX", 4, NULL), (int)TV_ZOOMX_MAX));
    pView->m_nZoomY = (WORD)max(1, min(GetIniInt(s_szSection, "ZoomY", 1, NULL), (int)TV_ZOOMY_MAX));
    pView->m_sel.m_nMode = GetIniInt(s_szSection, "SelectMode", 0, NULL) ? 1 : 0;
}

void TrackPaneSaveSettings(CTrackView* pView)
{
    // The loop runs over positions and takes the keys by column id. If Vel stands at index 3, VelX
    // becomes 3. Starting at 1 matches the loader, which accepts positions 1 to 12.
    for (int i = 1; i < TVCOL_COUNT; i++) {
        const TrackViewColumn& c = pView->m_aCol[i];
        WriteIniInt(s_szSection, s_aDefaults[c.wId].pszPosKey, i, NULL);
        WriteIniInt(s_szSection, s_aDefaults[c.wId].pszWidthKey, c.wWidth, NULL);
    }
    WriteIniInt(s_szSection, "ParamCX", pView->m_nPaneCX, NULL);
    WriteIniInt(s_szSection, "VerticalRules", pView->m_bVerticalRules, NULL);
    WriteIniInt(s_szSection, "DrawClipNames", pView->m_bDrawClipNames, NULL);
    WriteIniInt(s_szSection, "DrawClipContents", pView->m_bDrawClipContents, NULL);
    WriteIniInt(s_szSection, "ZoomX", pView->m_nZoomX, NULL);
    WriteIniInt(s_szSection, "ZoomY", pView->m_nZoomY, NULL);
    WriteIniInt(s_szSection, "SelectMode", pView->m_sel.m_nMode, NULL);
}

// Finds the furthest useful horizontal scroll: the first column from which the rest of the sheet
// fits in the pane. With the default columns (full width 89) and a pane of 50 characters, Time at
// 38 leaves 51, too much, and Port at 49 leaves 40, so the result is 7. If nothing earlier fits,
// the last column is the limit.
int TrackPaneMaxFirstColumn(CTrackView* pView)
{
    int nFull = TrackPaneFullWidth(pView);
    for (int i = 0; i < 12; i++)
        if (nFull - pView->m_aCol[i].wX < pView->m_nPaneCX)
            return i;
    return 12;
}

// ---------------------------------------------------------------------------
// Cells

RECT GetCellRect(CTrackView* pView, int nColumnId, int nTrack)
{
    RECT rc = {};
    int i = Index(pView, nColumnId);
    // An unknown column or one scrolled off to the left gives an empty rectangle, which callers
    // test with IsRectEmpty. The row is not checked: a track above the page gives a rectangle at
    // or above the header, so a caller that cares must compare rc.top with the header height.
    if (i < 0 || i < pView->m_nFirstCol || (i == 0 && pView->m_nFirstCol))
        return rc;
    rc.left = ColumnLeft(pView, i);
    rc.right = rc.left + ColumnWidthPx(pView, i);
    rc.top = RowTop(pView, nTrack - pView->m_nTopRow);
    rc.bottom = rc.top + TrackViewRowHeight(pView);
    return rc;
}

void RedrawCurrentTrackCell(CTrackView* pView, int nColumnId)
{
    RECT rc = GetCellRect(pView, nColumnId, pView->m_nCurrentTrack);
    // Repaints at once instead of waiting for the next WM_PAINT, so an edited value shows before
    // the caller goes on.
    if (!IsRectEmpty(&rc))
        RedrawWindow(pView->m_hwndSheet, &rc, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void InvalidateNumberCell(CTrackView* pView, int nTrack)
{
    RECT rc = GetCellRect(pView, TVCOL_NUMBER, nTrack);
    // A track scrolled above the page would have its rectangle over the header, hence the test of
    // the top edge.
    if (!IsRectEmpty(&rc) && rc.top >= TrackViewHeaderHeight())
        InvalidateRect(pView->m_hwndSheet, &rc, TRUE);
}

void InvalidateNumberColumn(CTrackView* pView)
{
    // Once any column is scrolled off, the number column is the first to be gone, and there is
    // nothing to repaint.
    if (pView->m_nFirstCol)
        return;
    RECT rc;
    GetClientRect(pView->m_hwndSheet, &rc);
    rc.top = TrackViewHeaderHeight();
    // Column 1 starts where the number column ends. This equals the pixel position only because
    // the first visible column is 0 here.
    rc.right = pView->m_aCol[1].wX * g_cxChar;
    InvalidateRect(pView->m_hwndSheet, &rc, TRUE);
}

// Returns the column whose right edge lies within 2 pixels of x, or -1. The search starts at 1 at
// the earliest, so the number column cannot be resized.
int HitColumnDivider(CTrackView* pView, int x)
{
    for (int i = max((int)pView->m_nFirstCol, 1); i < TVCOL_COUNT; i++) {
        int xEdge = ColumnLeft(pView, i) + ColumnWidthPx(pView, i);
        if (x >= xEdge - 2 && x <= xEdge + 2)
            return i;
    }
    return -1;
}

static void AudioInputText(int nInput, LPSTR psz, int cch)
{
    psz[0] = 0;
    // An input without a description is shown by its number, counted from 1.
    if (!CAUDCHANNELS::GETINPUTDESCRIPTION(nInput, psz, cch) || !psz[0])
        _snprintf(psz, cch, "%d", nInput + 1);
    // _snprintf writes no terminating zero when the text fills the buffer, so the last byte is set
    // by hand.
    psz[cch - 1] = 0;
}

// The names depend on port, channel and bank together, which is why edits of those redraw the
// patch cell. An instrument assigned to the port and channel comes first, then the default one;
// the result can be null.
static CNAMELIST* PatchNames(CTRACK* pTrack)
{
    CINSTRUMENT* pInstr = CTHEINSTRMAP::GET(pTrack->m_nPort, pTrack->m_nChannel);
    if (!pInstr)
        pInstr = SEQGETTHEDEFAULTINSTRUMENT();
    return pInstr ? pInstr->GETPATCHNAMELIST(pTrack->m_nBank) : nullptr;
}

// A negative value means that none is set, which shows as three dashes.
static void FormatNumberOrNone(int n, LPSTR psz, int cch)
{
    if (n < 0)
        lstrcpyn(psz, "---", cch);
    else
        _snprintf(psz, cch, "%d", n);
}

// Fills psz with the text of a cell and returns whether there is any. The number and source
// columns come before the test for a missing track because they can have text in a row that has
// none. cch must be at least 1, since the first and last bytes are written unconditionally.
BOOL FormatTrackCell(CTrackView* pView, int nColumnId, int nTrack, LPSTR psz, int cch)
{
    psz[0] = 0;
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    HINSTANCE hInst = GetModuleHandle(NULL);
    if (nColumnId == TVCOL_NUMBER) {
        _snprintf(psz, cch, "%d", nTrack + 1);
    } else if (nColumnId == TVCOL_SOURCE) {
        // Above 0 is an audio input counted from 1, below 0 is MIDI, and 0 means no source. A
        // current track with 0 still shows MIDI while the channel table is off, so this text
        // changes when the cursor moves to another row.
        int nInput = pTrack ? GetAudioInputOfTrack(nTrack) : 0;
        BOOL bCurrentMidi = nTrack == pView->m_nCurrentTrack && !ChannelTrackTable.wEnable;
        if (nInput > 0)
            AudioInputText(nInput - 1, psz, cch);
        else if (nInput < 0 || bCurrentMidi)
            lstrcpyn(psz, "MIDI", cch);
    } else if (!pTrack) {
        return FALSE;
    } else {
        switch (nColumnId) {
        case TVCOL_NAME:
            lstrcpyn(psz, pTrack->m_strName.GETTEXT(), cch);
            break;
        case TVCOL_STATUS:
            if (pTrack->m_bArchived)
                LoadString(hInst, IDS_TV_ARCHIVED, psz, cch);
            else if (pTrack->m_bMute)
                LoadString(hInst, IDS_TV_MUTED, psz, cch);
            break;
        case TVCOL_KEY:
            FormatValueIn(CurrentValueContext(), (WORD)pTrack->m_nKeyPlus, VT_INTERVAL, psz, 0, cch);
            break;
        case TVCOL_VEL:
            _snprintf(psz, cch, "%d", pTrack->m_nVelPlus);
            break;
        case TVCOL_TIME:
            // A negative port is an audio port, and the time offset does not apply there.
            if (pTrack->m_nPort < 0)
                LoadString(hInst, IDS_TV_NOTAPPLICABLE, psz, cch);
            else
                FormatValueIn(CurrentValueContext(), pTrack->m_lTimePlus, VT_OFFSET, psz, 0, cch);
            break;
        case TVCOL_PORT:
            if (pTrack->m_nPort >= 0)
                _snprintf(psz, cch, "%d-%s", pTrack->m_nPort + 1, CTHEOUTPORTS::GETNAME(pTrack->m_nPort));
            else
                lstrcpyn(psz, CTHEOUTPORTS::GETNAME(pTrack->m_nPort), cch);
            break;
        case TVCOL_CHAN:
            if (pTrack->m_nChannel < 0)
                lstrcpyn(psz, "--", cch);
            else
                _snprintf(psz, cch, "%d", pTrack->m_nChannel + 1);
            break;
        case TVCOL_BANK:
            FormatNumberOrNone(pTrack->m_nBank, psz, cch);
            // The bank's title is added after its number when there is one: bank 5 becomes 5-
            // followed by the title. The append starts at the end of the number and gets only the
            // space that is left.
            if (pTrack->m_nBank >= 0)
                if (CNAMELIST* p = PatchNames(pTrack))
                    if (p->GETTITLE()[0]) {
                        int n = lstrlen(psz);
                        _snprintf(psz + n, cch - n, "-%s", p->GETTITLE());
                    }
            break;
        case TVCOL_PATCH:
            if (CNAMELIST* p = PatchNames(pTrack))
                lstrcpyn(psz, p->GET(pTrack->m_nPatch), cch);
            break;
        case TVCOL_VOL:
            FormatNumberOrNone(pTrack->m_nVolume, psz, cch);
            break;
        case TVCOL_PAN:
            FormatNumberOrNone(pTrack->m_nPan, psz, cch);
            break;
        }
    }
    psz[cch - 1] = 0;
    return psz[0] != 0;
}

// ---------------------------------------------------------------------------
// Painting

// The memory DCs a paint keeps for its icons, one a picture, so that each
// picture is selected once a paint: selecting one costs far more than drawing it.
namespace {
// One cached memory DC: the picture selected into it and the object it held before, which has to
// go back before the DC is deleted.
struct IconDc {
    HBITMAP hbm;
    HDC hdc;
    HGDIOBJ hOld;
};
// Painting in this file uses three pictures, the check mark, MIDI and audio, so four entries hold
// them all. The cache is static and therefore belongs to one paint at a time; a picture beyond the
// fourth would get a DC of its own.
IconDc s_aIconDcs[4];
int s_nIconDcs = -1;            // -1 outside a paint
} // namespace

static void BeginIconDcs()
{
    s_nIconDcs = 0;
}

static void EndIconDcs()
{
    // The original object is selected back first, so that the DC no longer holds the view's bitmap
    // when it is deleted.
    for (int i = 0; i < s_nIconDcs; i++) {
        SelectObject(s_aIconDcs[i].hdc, s_aIconDcs[i].hOld);
        DeleteDC(s_aIconDcs[i].hdc);
    }
    s_nIconDcs = -1;
}

// a DC with hbm selected: the paint's own, or a new one the caller deletes (*pbOwn)
static HDC IconDcFor(HDC hdc, HBITMAP hbm, BOOL* pbOwn)
{
    *pbOwn = FALSE;
    // Outside a paint the count is -1, so this search finds nothing and the new DC is handed over
    // to the caller.
    for (int i = 0; i < s_nIconDcs; i++)
        if (s_aIconDcs[i].hbm == hbm)
            return s_aIconDcs[i].hdc;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (!hdcMem)
        return NULL;
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    // The lower bound keeps DCs made outside a paint out of the cache, where no EndIconDcs would
    // follow to free them.
    if (s_nIconDcs >= 0 && s_nIconDcs < (int)(sizeof s_aIconDcs / sizeof s_aIconDcs[0])) {
        s_aIconDcs[s_nIconDcs++] = { hbm, hdcMem, hOld };
    } else {
        *pbOwn = TRUE;          // deleting the DC lets go of the picture
    }
    return hdcMem;
}

static void DrawBitmapAt(HDC hdc, HBITMAP hbm, const BITMAP& bm, int x, int y, int cxMax)
{
    if (!hbm)
        return;
    BOOL bOwn;
    HDC hdcMem = IconDcFor(hdc, hbm, &bOwn);
    if (!hdcMem)
        return;
    // A picture wider than the space left is squeezed rather than cut: one of 16 pixels with 10
    // left is drawn 10 wide at full height. A negative space counts as 0.
    int cx = min((int)bm.bmWidth, max(0, cxMax));
    if (cx == bm.bmWidth)
        BitBlt(hdc, x, y, cx, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    else
        StretchBlt(hdc, x, y, cx, bm.bmHeight, hdcMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    if (bOwn)
        DeleteDC(hdcMem);
}

void DrawTrackNumberCell(CTrackView* pView, HDC hdc, int nTrack)
{
    if (pView->m_nFirstCol)
        return;
    RECT rc = GetCellRect(pView, TVCOL_NUMBER, nTrack);
    rc.right = pView->m_aCol[1].wX * g_cxChar;
    // A selected track is shown in reversed colours, but only while this view is the active one.
    // The cell therefore depends on the active view as well as on the selection.
    BOOL bSel = g_hwndActiveView == pView->m_hwnd && pView->m_sel.IsTrackSelected(nTrack);
    COLORREF crBack = GetRoleColor(bSel ? CR_WINDOWTEXT : CR_WINDOWBKGND);
    COLORREF crText = GetRoleColor(bSel ? CR_WINDOWBKGND : CR_WINDOWTEXT);
    SetBkColor(hdc, crBack);
    SetTextColor(hdc, crText);
    char sz[8];
    _snprintf(sz, sizeof sz, "%d", nTrack + 1);
    SIZE size;
    GetTextExtentPoint32(hdc, sz, lstrlen(sz), &size);
    int y = rc.top + (rc.bottom - rc.top - pView->m_cyFont) / 2;
    // ETO_OPAQUE fills the whole cell with the background colour, so a change between selected and
    // not selected leaves nothing of the old state behind.
    ExtTextOut(hdc, (rc.left + rc.right - size.cx) / 2, y, ETO_OPAQUE | ETO_CLIPPED, &rc, sz, lstrlen(sz), NULL);
}

static void DrawCell(CTrackView* pView, HDC hdc, int i, int nTrack, const RECT& rcRow)
{
    int nId = pView->m_aCol[i].wId;
    RECT rc = { ColumnLeft(pView, i), rcRow.top, ColumnLeft(pView, i) + ColumnWidthPx(pView, i), rcRow.bottom };
    int xText = rc.left + g_cxChar / 2;
    int yText = rc.top + (rc.bottom - rc.top - pView->m_cyFont) / 2;
    RECT rcClip = rc;
    // Text starts one pixel in, which keeps the opaque fill of the archived state off the grid
    // line at the cell's left edge.
    rcClip.left += 1;
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    char sz[256];
    BOOL bText = FormatTrackCell(pView, nId, nTrack, sz, sizeof sz);
    COLORREF crText = GetRoleColor(CR_WINDOWTEXT);
    SetTextColor(hdc, crText);
    SetBkColor(hdc, GetRoleColor(CR_WINDOWBKGND));
    // Draws a picture at the text position and moves that position past it, so text drawn later
    // starts 2 pixels to the right of the picture. The case must run this before the alignment
    // below.
    auto iconed = [&](HBITMAP hbm, const BITMAP& bm) {
        int yIcon = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2 + 1;
        DrawBitmapAt(hdc, hbm, bm, xText, yIcon, rc.right - xText);
        xText += bm.bmWidth + 2;
    };
    switch (nId) {
    case TVCOL_STATUS:
        if (!pTrack)
            return;
        // Archived wins over muted, in the same order as in FormatTrackCell. An unmuted track
        // shows the check mark instead of text; only a muted one goes on to the text drawing
        // below.
        if (pTrack->m_bArchived) {
            SetBkColor(hdc, RGB(192, 192, 192));
            SetTextColor(hdc, RGB(0, 0, 0));
            SIZE s;
            GetTextExtentPoint32(hdc, sz, lstrlen(sz), &s);
            ExtTextOut(hdc, (rc.left + rc.right - s.cx) / 2, yText, ETO_OPAQUE | ETO_CLIPPED, &rcClip, sz,
                       lstrlen(sz), NULL);
            return;
        }
        if (!pTrack->m_bMute) {
            int yIcon = rc.top + (rc.bottom - rc.top - pView->m_bmCheck.bmHeight) / 2 + 1;
            DrawBitmapAt(hdc, pView->m_hbmCheck, pView->m_bmCheck, xText, yIcon, rc.right - xText);
            return;
        }
        break;
    case TVCOL_SOURCE:
        if (!bText)
            return;
        SetTextColor(hdc, RGB(255, 0, 0));
        // The text alone does not decide, because an audio input could itself be described as
        // MIDI. The track must also have no audio input.
        if (!lstrcmp(sz, "MIDI") && GetAudioInputOfTrack(nTrack) <= 0)
            iconed(pView->m_hbmMidi, pView->m_bmMidi);
        else
            iconed(pView->m_hbmAudio, pView->m_bmAudio);
        break;
    case TVCOL_PORT:
        if (pTrack) {
            if (pTrack->m_nPort < 0)
                iconed(pView->m_hbmAudio, pView->m_bmAudio);
            else
                iconed(pView->m_hbmMidi, pView->m_bmMidi);
        }
        break;
    }
    if (!bText)
        return;
    BOOL bRight = nId == TVCOL_STATUS || nId == TVCOL_KEY || nId == TVCOL_VEL || nId == TVCOL_TIME
                  || nId == TVCOL_CHAN || nId == TVCOL_VOL || nId == TVCOL_PAN;
    int x = xText;
    if (bRight) {
        SIZE s;
        GetTextExtentPoint32(hdc, sz, lstrlen(sz), &s);
        // Right-aligned text ends half a character before the cell edge: with the edge at 100,
        // characters 8 wide and a text of 30, it starts at 66. Text too long for that starts at
        // the left position instead and is cut on the right.
        x = max(xText, (int)rc.right - g_cxChar / 2 - (int)s.cx);
    }
    ExtTextOut(hdc, x, yText, ETO_CLIPPED, &rcClip, sz, lstrlen(sz), NULL);
}

// The frame is drawn by XOR, so drawing it a second time in the same place removes it. Each
// drawing must therefore be matched by one at the same cell, or a stray frame remains.
static void DrawCellCursor(CTrackView* pView, HDC hdc)
{
    int i = pView->m_nCursorCol;
    if (i < pView->m_nFirstCol)
        return;
    RECT rc = GetCellRect(pView, pView->m_aCol[i].wId, pView->m_nCurrentTrack);
    // A current track above the page would put the frame over the header; an empty rectangle means
    // that its column is not showing.
    if (IsRectEmpty(&rc) || rc.top < TrackViewHeaderHeight())
        return;
    DrawXorFrame(hdc, rc.left, rc.top, rc.right - rc.left + 1, rc.bottom - rc.top + 1);
}

static void XorCursor(CTrackView* pView)
{
    HDC hdc = GetDC(pView->m_hwndSheet);
    RECT rc;
    GetClientRect(pView->m_hwndSheet, &rc);
    // Keeps the frame out of the header, as PaintRows does for its own drawing of it.
    IntersectClipRect(hdc, 0, TrackViewHeaderHeight(), rc.right, rc.bottom);
    DrawCellCursor(pView, hdc);
    ReleaseDC(pView->m_hwndSheet, hdc);
}

// While hidden the cursor is neither on the screen nor painted.
void TrackPaneHideCursor(CTrackView* pView, BOOL bHide)
{
    // Both sides are reduced to true or false, and a call that asks for the present state does
    // nothing; a second XOR would undo the first. Calls do not nest: one show ends any number of
    // hides.
    if (!pView->m_hwndSheet || !bHide == !pView->m_bCursorHidden)
        return;
    if (bHide) {
        // The frame is erased at the cell the view still names, so change the current track or
        // cursor column after hiding and before showing again.
        XorCursor(pView);
        pView->m_bCursorHidden = 1;
    } else {
        pView->m_bCursorHidden = 0;
        XorCursor(pView);
    }
}

static void PaintSheet(CTrackView* pView, HDC hdc, const PAINTSTRUCT& ps, const RECT& rcClient);

static void PaintSheetInto(HDC hdc, const PAINTSTRUCT& ps, void* pData)
{
    auto* pView = (CTrackView*)pData;
    PaintSheet(pView, hdc, ps, ClientRectOf(pView->m_hwndSheet));
}

static void TrackPanePaint(CTrackView* pView, HWND hwnd)
{
    PaintThroughPicture(hwnd, PaintSheetInto, pView);
}

static void PaintRows(CTrackView* pView, HDC hdc, const PAINTSTRUCT& ps, const RECT& rcClient);

static void PaintSheet(CTrackView* pView, HDC hdc, const PAINTSTRUCT& ps, const RECT& rcClient)
{
    // The icon cache lives exactly as long as this one call of PaintRows, which is a separate
    // function so that its return always leads to EndIconDcs.
    BeginIconDcs();
    PaintRows(pView, hdc, ps, rcClient);
    EndIconDcs();
}

static void PaintRows(CTrackView* pView, HDC hdc, const PAINTSTRUCT& ps, const RECT& rcClient)
{
    int cyHeader = TrackViewHeaderHeight();
    int cyRow = TrackViewRowHeight(pView);
    int nFirst = (ps.rcPaint.top - cyHeader) / cyRow;
    // Set explicitly because of rounding: with a header of 40 and rows of 20, a top of 30 gives
    // -10 / 20 = 0, which would look like row 0.
    if (ps.rcPaint.top < cyHeader)
        nFirst = -1;
    // A bottom edge that falls exactly on a row border includes one row more than needed; its
    // drawing lies outside the paint area.
    int nLast = (ps.rcPaint.bottom - cyHeader) / cyRow;
    SetBkMode(hdc, OPAQUE);
    if (nFirst < 1) {
        HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
        RECT rcHead = { 0, 0, rcClient.right, cyHeader };
        FillRect(hdc, &rcHead, GetSysColorBrush(COLOR_BTNFACE));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        for (int i = pView->m_nFirstCol; i < TVCOL_COUNT; i++) {
            RECT rc = { ColumnLeft(pView, i) + 1, 0, ColumnLeft(pView, i) + ColumnWidthPx(pView, i), cyHeader };
            int y = 3 * g_cyLine / 4;
            if (pView->m_aCol[i].wId == TVCOL_STATUS) {
                DrawBitmapAt(hdc, pView->m_hbmCheck, pView->m_bmCheck, rc.left + 1, y, rc.right - rc.left - 2);
            } else {
                char sz[32];
                LoadString(GetModuleHandle(NULL), pView->m_aCol[i].wHeader, sz, sizeof sz);
                ExtTextOut(hdc, rc.left + g_cxChar / 2, y, ETO_CLIPPED, &rc, sz, lstrlen(sz), NULL);
            }
            // The frame is one pixel wider on each side than the text area.
            RECT rcFrame = { rc.left - 1, rc.top, rc.right + 1, rc.bottom };
            DRAW3DRECTOUTSET(hdc, &rcFrame);
        }
        SelectObject(hdc, hOld);
    }
    // The rows use the view's own font, the header the normal one, so the header has put the DC's
    // font back before this.
    HGDIOBJ hOldFont = SelectObject(hdc, pView->m_hfont);
    HBRUSH hbrBack = CreateSolidBrush(GetRoleColor(CR_WINDOWBKGND));
    for (int r = max(nFirst, 0); r <= nLast; r++) {
        int nTrack = pView->m_nTopRow + r;
        // 255 is the last track index; the space below it is filled separately further down.
        if (nTrack > 255)
            break;
        RECT rcRow = { 0, RowTop(pView, r), rcClient.right, RowTop(pView, r) + cyRow };
        FillRect(hdc, &rcRow, hbrBack);
        DrawTrackNumberCell(pView, hdc, nTrack);
        // Every row gets its number, but the other cells are drawn only for a track that exists or
        // for the current row, where the source column may show MIDI without a track. Column 0 is
        // left out because it has just been drawn.
        if (LookupTrack(nTrack, g_pSeq) || nTrack == pView->m_nCurrentTrack)
            for (int i = max((int)pView->m_nFirstCol, 1); i < TVCOL_COUNT; i++)
                DrawCell(pView, hdc, i, nTrack, rcRow);
    }
    // below the last track
    int yEnd = RowTop(pView, TV_TRACKS - pView->m_nTopRow);
    if (yEnd < ps.rcPaint.bottom) {
        // The fill never starts above the header's lower edge, even if the last row's end should
        // lie higher.
        RECT rc = { 0, max(yEnd, cyHeader), rcClient.right, ps.rcPaint.bottom };
        FillRect(hdc, &rc, hbrBack);
    }
    DeleteObject(hbrBack);
    SelectObject(hdc, hOldFont);
    // the grid
    HGDIOBJ hOldPen = SelectObject(hdc, GetRulesPen());
    // One line more than there are rows, because each line is the top of a row and the last row
    // needs one below it. The lines come after the fills, which would cover them.
    for (int r = max(nFirst, 0); r <= nLast + 1 && pView->m_nTopRow + r <= TV_TRACKS; r++) {
        int y = RowTop(pView, r);
        MoveToEx(hdc, ps.rcPaint.left, y, NULL);
        LineTo(hdc, ps.rcPaint.right, y);
    }
    int yTop = max(cyHeader, (int)ps.rcPaint.top);
    for (int i = pView->m_nFirstCol + 1; i < TVCOL_COUNT; i++) {
        int x = ColumnLeft(pView, i);
        MoveToEx(hdc, x, yTop, NULL);
        LineTo(hdc, x, ps.rcPaint.bottom);
    }
    SelectObject(hdc, hOldPen);
    // The cursor comes last because XOR must act on the finished picture. It is left out while
    // hidden: TrackPaneHideCursor will draw it when it is shown again, and drawing it here too
    // would make that call erase it.
    IntersectClipRect(hdc, 0, cyHeader, rcClient.right, rcClient.bottom);
    if (!pView->m_bCursorHidden)
        DrawCellCursor(pView, hdc);
}

// ---------------------------------------------------------------------------
// Cursor and selection

static void TrackBecomesCurrent(CTrackView* pView, int nOld, int nNew)
{
    // A row without a track has nothing to take the echo settings from, so they stay as they are;
    // the record track changes in either case.
    if (CTRACK* pTrack = LookupTrack(nNew, g_pSeq))
        SetEchoFromTrack(pTrack);
    ChangeRecordTrack(nNew);
    // With the channel table off, the source cell may show MIDI just because its row is current,
    // so both the row left and the row entered need repainting.
    if (!ChannelTrackTable.wEnable) {
        for (int n : { nOld, nNew }) {
            RECT rc = GetCellRect(pView, TVCOL_SOURCE, n);
            if (!IsRectEmpty(&rc)) InvalidateRect(pView->m_hwndSheet, &rc, TRUE);
        }
    }
    for (int n : { nOld, nNew })
        if (!pView->m_sel.IsTrackSelected(n))
            InvalidateNumberCell(pView, n);
}

// Makes the cell at pane position x in page row nRow the current one. The cursor is hidden before
// anything moves, pending repaints are carried out without it, and only then is it drawn at the
// new place.
void TrackPaneSetCell(CTrackView* pView, int x, int nRow)
{
    TrackPaneHideCursor(pView, TRUE);
    int nOld = pView->m_nCurrentTrack;
    // The row is held to tracks 0 to 255, so callers may pass one outside the page.
    int nNew = max(0, min(pView->m_nTopRow + nRow, 255));
    pView->m_nCurrentTrack = (short)nNew;
    int i = ColumnOfX(pView, x);
    // An x past the last column changes the row but keeps the cursor column.
    if (i < TVCOL_COUNT)
        pView->m_nCursorCol = (WORD)i;
    if (nNew != nOld)
        TrackBecomesCurrent(pView, nOld, nNew);
    UpdateWindow(pView->m_hwndSheet);
    TrackPaneHideCursor(pView, FALSE);
}

// A change of the top row moves the clips pane as well, so its whole area is repainted together
// with the rows here; the sheet's header stays as it is.
static void RepaintRows(CTrackView* pView)
{
    RECT rc;
    GetClientRect(pView->m_hwndSheet, &rc);
    rc.top = TrackViewHeaderHeight();
    InvalidateRect(pView->m_hwndSheet, &rc, TRUE);
    InvalidateRect(pView->m_hwndClips, NULL, TRUE);
}

static void SetCursorCell(CTrackView* pView, int nTrack, int nCol)
{
    int x = (pView->m_aCol[nCol].wX - FirstX(pView)) * g_cxChar;
    pView->m_nCursorCol = (WORD)nCol;
    TrackPaneSetCell(pView, max(0, x), nTrack - pView->m_nTopRow);
}

void TrackPaneMoveCursor(CTrackView* pView, int nKey)
{
    int P = max(1, PaneRows(pView));
    int nCur = pView->m_nCurrentTrack;
    int nTop = pView->m_nTopRow;
    // If the current track has been scrolled out of view, the first key press only brings it back
    // to about the middle of the page and does nothing else. With 10 rows a page and current track
    // 40, the top row becomes 35.
    if (nCur < nTop || nCur >= nTop + P) {
        TrackViewSetTopRow(pView, nCur < P / 2 ? 0 : nCur - P / 2);
        return;
    }
    int nNewTop = nTop, nNewCur = nCur;
    switch (nKey) {
    case VK_PRIOR:
    case VK_HOME:
        // Page Up moves page and cursor together: with 10 rows, top 25 and track 30 become 15 and
        // 20. With less than a page above, it acts like Home and goes to track 0.
        if (nKey == VK_PRIOR && nTop >= P) {
            nNewTop = nTop - P;
            nNewCur = max(0, nCur - P);
        } else {
            if (nCur == 0) return;
            nNewTop = nNewCur = 0;
        }
        break;
    case VK_NEXT:
    case VK_END:
        // Page Down turns into End when a full page would reach or pass track 255. The top row
        // asked for here is still limited below.
        if (nKey == VK_NEXT && nCur + P < 255) {
            nNewTop = nTop + P;
            nNewCur = nCur + P;
        } else {
            if (nCur >= 255) return;
            nNewTop = TV_TRACKS - P;
            nNewCur = 255;
        }
        break;
    case VK_LEFT:
        if (pView->m_nCursorCol == 0) return;
        // A step to the column left of the first visible one scrolls by one column first.
        if (pView->m_nCursorCol - 1 < pView->m_nFirstCol) {
            pView->m_nFirstCol--;
            InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
            SetScrollPos(pView->m_hwndSheet, SB_HORZ, pView->m_nFirstCol, TRUE);
        }
        SetCursorCell(pView, nCur, pView->m_nCursorCol - 1);
        return;
    case VK_RIGHT: {
        if (pView->m_nCursorCol >= 12) return;
        int i = pView->m_nCursorCol + 1;
        int xEnd = ColumnLeft(pView, i) + ColumnWidthPx(pView, i);
        // Scrolls by one column when the right edge of the next one lies outside the pane, but not
        // beyond the furthest useful first column.
        if (xEnd > GetClientWidth(pView->m_hwndSheet) && pView->m_nFirstCol < TrackPaneMaxFirstColumn(pView)) {
            pView->m_nFirstCol++;
            InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
            SetScrollPos(pView->m_hwndSheet, SB_HORZ, pView->m_nFirstCol, TRUE);
        }
        SetCursorCell(pView, nCur, i);
        return;
    }
    case VK_UP:
        if (nCur == 0) return;
        // At the page edge the sheet scrolls through the clips pane's scroll handler, as the two
        // panes share one top row.
        if (nCur == nTop)
            ClipsPaneOnVScroll(pView, SB_LINEUP, 0);
        SetCursorCell(pView, nCur - 1, pView->m_nCursorCol);
        return;
    case VK_DOWN:
        if (nCur >= 255) return;
        if (nCur == nTop + P - 1)
            ClipsPaneOnVScroll(pView, SB_LINEDOWN, 0);
        SetCursorCell(pView, nCur + 1, pView->m_nCursorCol);
        return;
    default:
        return;
    }
    // the page keys
    TrackPaneHideCursor(pView, TRUE);
    // The current track is set directly here because the rows are repainted as a whole. For that
    // reason the echo and record track updates that TrackBecomesCurrent would make are repeated at
    // the end.
    int nOld = pView->m_nCurrentTrack;
    pView->m_nCurrentTrack = (short)nNewCur;
    pView->m_nTopRow = (short)max(0, min(nNewTop, TrackViewMaxTopRow(pView, GetClientHeight(pView->m_hwndSheet))));
    RepaintRows(pView);
    UpdateWindow(pView->m_hwndSheet);
    TrackPaneHideCursor(pView, FALSE);
    SetScrollPos(pView->m_hwndVScroll, SB_CTL, pView->m_nTopRow, TRUE);
    if (nOld != nNewCur) {
        if (CTRACK* pTrack = LookupTrack(nNewCur, g_pSeq))
            SetEchoFromTrack(pTrack);
        ChangeRecordTrack(nNewCur);
    }
}

void TrackPaneSelectTrack(CTrackView* pView, int nRow, BOOL bToggle)
{
    int nTrack = pView->m_nTopRow + nRow;
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    if (!pTrack)
        return;
    BOOL bSelected = pView->m_sel.IsTrackSelected(nTrack);
    // A toggle takes the opposite of this row's state and keeps it in the view. A drag then calls
    // with bToggle FALSE, so each row it crosses gets the state of the first: starting on a
    // selected track deselects the tracks passed.
    if (bToggle)
        pView->m_bWantSelected = !bSelected;
    BOOL bWant = pView->m_bWantSelected;
    if (bWant == bSelected)
        return;
    // In mode 1 a track is selected as such in the time selection. Otherwise selecting it means
    // adding its clips to the clip selection.
    if (pView->m_sel.m_nMode == 1) {
        pView->m_sel.m_pTime->SelectTrack(nTrack, bWant);
    } else {
        // Without clips there is nothing to add, so the track cannot become selected; the user is
        // told so only when selecting.
        if (pTrack->m_streams.GETCOUNT() == 0) {
            if (bWant) {
                MessageBeep(MB_ICONASTERISK);
                MsgBoxOk(pView->m_hwndSheet, MAKEINTRESOURCE(IDS_TIP_TRACKSELECT), MB_ICONASTERISK, HELP_TRACKVIEW);
            }
            return;
        }
        CClipSelection* pClips = pView->m_sel.m_pClips;
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(i);
            BOOL bIn = pClips->IsClipSelected(pClip);
            // Clips already in the wanted state are skipped, so none is added twice or removed
            // when it is not there.
            if (bWant && !bIn)
                pClips->AddClip(pClip);
            else if (!bWant && bIn)
                pClips->RemoveClip(pClip);
        }
    }
    InvalidateTrackRow(pView, pView->m_hwndClips, nTrack);
    if (!pView->m_nFirstCol) {
        RECT rc = GetCellRect(pView, TVCOL_NUMBER, nTrack);
        rc.right = pView->m_aCol[1].wX * g_cxChar;
        // Painted at once, so that the number cells keep up with the mouse during a selection
        // drag.
        RedrawWindow(pView->m_hwndSheet, &rc, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

// ---------------------------------------------------------------------------
// Editing

// An in-place edit for Enter (seeded with ch), a step for the step keys.
static BOOL GetCellInput(CTrackView* pView, int nKey, int ch, int nType, LONG* plValue, int a, int b)
{
    // Some value types are edited as a 16-bit word, others as a LONG. Both copies are filled, and
    // pv points at the one the editor or stepper is to change; reading the other afterwards would
    // give the old value.
    BOOL bWord = IsWordValueType(nType);
    WORD w = (WORD)*plValue;
    LONG l = *plValue;
    void* pv = bWord ? (void*)&w : (void*)&l;
    BOOL bNew = FALSE;
    if (nKey == VK_RETURN) {
        int i = pView->m_nCursorCol;
        RECT rc = GetCellRect(pView, pView->m_aCol[i].wId, pView->m_nCurrentTrack);
        int cy = pView->m_cyFont;
        int nEndKey = 0;
        bNew = InPlaceEdit(pView->m_hwndSheet, pView->m_hfont, rc.left, rc.top + (rc.bottom - rc.top - cy) / 2,
                           rc.right - rc.left, cy, nType, pv, a, b, 0, ch, &nEndKey);
        // The key that ended the edit also moves the cursor, with Tab acting as Right. It is
        // posted rather than sent, so the caller stores the new value before the cursor leaves the
        // cell.
        if (nEndKey == VK_TAB || nEndKey == VK_LEFT || nEndKey == VK_RIGHT || nEndKey == VK_UP
            || nEndKey == VK_DOWN)
            PostMessage(pView->m_hwndSheet, WM_KEYDOWN, nEndKey == VK_TAB ? VK_RIGHT : nEndKey, 0);
    } else {
        // The word is read back as a signed short: -5 is held as 65531 and must compare and return
        // as -5.
        LONG lOld = bWord ? (LONG)(short)w : l;
        StepValue(nKey, nType, a, b, pv);
        bNew = (bWord ? (LONG)(short)w : l) != lOld;
    }
    if (!bNew)
        return FALSE;
    *plValue = bWord ? (LONG)(short)w : l;
    // The change is counted here, so callers of this function only apply the value. When it
    // returns FALSE, *plValue is untouched.
    CountChange();
    return TRUE;
}

static void EditSource(CTrackView* pView, int nTrack, int nKey, int ch)
{
    // The source cannot be changed during playback; the key is then ignored without a message.
    if (g_bPlaying)
        return;
    int nInputs = CAUDCHANNELS::GETINPUTCOUNT();
    int nCur = GetAudioInputOfTrack(nTrack);
    // The editor works with 0 for no audio input and 1 to nInputs for the inputs, so the negative
    // MIDI state is shown as 0 too.
    LONG l = nCur < 0 ? 0 : nCur;
    if (!GetCellInput(pView, nKey, ch, VT_INT, &l, 0, nInputs) || l == max(nCur, 0))
        return;
    int nNew = 0;
    if (l > 0) {
        // the first input from l - 1 on that records into no track
        for (int k = 0; k < nInputs; k++) {
            // The search wraps round: with 4 inputs and 3 entered it tries indexes 2, 3, 0 and 1.
            // An input already recording into this track is accepted. If every input belongs to
            // another track, nNew stays 0.
            int nInput = (int)(l - 1 + k) % nInputs;
            int nDest = CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(nInput);
            if (nDest < 0 || nDest == nTrack) {
                nNew = nInput + 1;
                break;
            }
        }
    }
    RouteAudioInputToCurrentTrack(pView, nNew);
}

// the current row scrolled back on the page, so the edit is made where it is seen
static void ShowCurrentRow(CTrackView* pView)
{
    int P = max(1, PaneRows(pView));
    int nCur = pView->m_nCurrentTrack;
    if (nCur >= pView->m_nTopRow && nCur < pView->m_nTopRow + P)
        return;
    TrackViewSetTopRow(pView, nCur < P / 2 ? 0 : nCur - P / 2);
    UpdateWindow(pView->m_hwndSheet);
}

// Edits the current cell. VK_RETURN opens an in-place edit or a dialog, with ch as the first typed
// character or 0, and other keys step the value. The track is looked up again after anything that
// may have replaced or removed it.
void TrackPaneEditCell(CTrackView* pView, int nKey, int ch)
{
    ShowCurrentRow(pView);
    int nTrack = pView->m_nCurrentTrack;
    // An edit in an empty row creates the track first. Enter then goes on to edit it, while a step
    // key stops after creating it.
    if (!LookupTrack(nTrack, g_pSeq)) {
        BOOL bCreated = FALSE;
        if (!CreateMissingTrack(nTrack, &bCreated))
            return;
        InvalidateTrackRow(pView, pView->m_hwndSheet, nTrack);
        InvalidateTrackRow(pView, pView->m_hwndClips, nTrack);
        if (nKey != VK_RETURN)
            return;
    }
    CTRACK* pTrack = LookupTrack(nTrack, g_pSeq);
    if (!pTrack)
        return;
    int nId = pView->m_aCol[pView->m_nCursorCol].wId;
    // Plain Enter on these five columns opens the track dialog at that column. Enter seeded with a
    // typed character skips it and edits in the cell.
    if (nKey == VK_RETURN && !ch
        && (nId == TVCOL_SOURCE || nId == TVCOL_PORT || nId == TVCOL_CHAN || nId == TVCOL_BANK || nId == TVCOL_PATCH)) {
        if (!(nId == TVCOL_SOURCE && IsSplitDestination(nTrack))) {
            if (TrackParamsDialog(pView, nId)) {
                pTrack = LookupTrack(nTrack, g_pSeq);
                if (pTrack && pTrack->m_nPort < 0)
                    UseAudioClock();
                InvalidateTrackRow(pView, pView->m_hwndSheet, nTrack);
                // The dialog can change several parameters in one go, so all of these hints are
                // sent, not just the one for the cursor's column.
                for (int nHint : { HINT_TRACKPORT, HINT_TRACKBANK, HINT_TRACKPATCH, HINT_TRACKMIX, HINT_TRACKKEY })
                    Notify(nHint, nTrack);
            }
            return;
        }
        // a split destination's source is the channel table's
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_SET_CHANNELTABLE, 0);
        pTrack = LookupTrack(nTrack, g_pSeq);
        if (!pTrack)
            return;
    }
    LONG l;
    int nAudioPorts = CTHEOUTPORTS::GETAUDIOPORTCOUNT();
    switch (nId) {
    case TVCOL_NUMBER:
        // The function takes a row on the page, hence the subtraction. Here any edit key toggles
        // the selection.
        TrackPaneSelectTrack(pView, nTrack - pView->m_nTopRow, TRUE);
        break;
    case TVCOL_NAME: {
        if (nKey != VK_RETURN)
            break;
        // Room for 128 characters and the terminating zero; a longer name is cut when it is loaded
        // into the editor.
        char sz[129];
        lstrcpyn(sz, pTrack->m_strName.GETTEXT(), sizeof sz);
        int i = pView->m_nCursorCol;
        RECT rc = GetCellRect(pView, pView->m_aCol[i].wId, nTrack);
        int cy = pView->m_cyFont, nEndKey = 0;
        if (InPlaceEdit(pView->m_hwndSheet, pView->m_hfont, rc.left, rc.top + (rc.bottom - rc.top - cy) / 2,
                        rc.right - rc.left, cy, VT_TEXT, sz, 0, sizeof sz, 0, ch, &nEndKey)) {
            { CPAUSER pause(g_pSeq); pTrack->SETNAME(sz); }
            CountChange();
            Notify(HINT_TRACKNAME, nTrack);
        }
        // Left and Right are not passed on, unlike in the value cells.
        if (nEndKey == VK_TAB || nEndKey == VK_UP || nEndKey == VK_DOWN)
            PostMessage(pView->m_hwndSheet, WM_KEYDOWN, nEndKey == VK_TAB ? VK_RIGHT : nEndKey, 0);
        break;
    }
    case TVCOL_STATUS:
        { CPAUSER pause(g_pSeq); pTrack->SETISMUTE(!pTrack->m_bMute); }
        // The change is counted here because this case does not go through GetCellInput, which
        // would have done it.
        CountChange();
        Notify(HINT_TRACKPROPS, nTrack);
        break;
    case TVCOL_SOURCE:
        EditSource(pView, nTrack, nKey, ch);
        break;
    case TVCOL_KEY:
        l = pTrack->m_nKeyPlus;
        if (GetCellInput(pView, nKey, ch, VT_INTERVAL, &l, -127, 127)) {
            { CPAUSER pause(g_pSeq); pTrack->SETKEYPLUS((int)l); }
            SetEchoFromTrack(pTrack);
        }
        Notify(HINT_TRACKKEY, nTrack);
        break;
    case TVCOL_VEL:
        l = pTrack->m_nVelPlus;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, -127, 127)) {
            { CPAUSER pause(g_pSeq); pTrack->SETVELPLUS((int)l); }
            SetEchoFromTrack(pTrack);
        }
        break;
    case TVCOL_TIME:
        if (pTrack->m_nPort < 0) {
            MessageBeep(0);
            break;
        }
        l = pTrack->m_lTimePlus;
        if (GetCellInput(pView, nKey, ch, VT_OFFSET, &l, 0, 0))
            { CPAUSER pause(g_pSeq); pTrack->SETTIMEPLUS(l); }
        break;
    case TVCOL_PORT: {
        // The editor counts MIDI ports from 1, with audio ports from 0 downwards. With 2 audio and
        // 4 MIDI ports the range is -1 to 4: -1 stands for port -2, 0 for port -1, 1 for port 0
        // and 4 for port 3.
        l = pTrack->m_nPort + 1;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, 1 - nAudioPorts, CTHEOUTPORTS::GETMIDIPORTCOUNT())) {
            int nPort = (int)l - 1;
            // Changing between audio and MIDI also affects the track's row in the clips pane. The
            // comparison must come before SETPORT, while the track still has its old port.
            if ((nPort < 0) != (pTrack->m_nPort < 0))
                InvalidateTrackRow(pView, pView->m_hwndClips, nTrack);
            { CPAUSER pause(g_pSeq); pTrack->SETPORT(nPort); }
            SetEchoFromTrack(pTrack);
        }
        if (pTrack->m_nPort < 0)
            UseAudioClock();
        Notify(HINT_TRACKPORT, nTrack);
        // The patch names and bank title are found by port and channel, so both cells can read
        // differently although their numbers are the same.
        RedrawCurrentTrackCell(pView, TVCOL_PATCH);
        RedrawCurrentTrackCell(pView, TVCOL_BANK);
        break;
    }
    case TVCOL_CHAN:
        // Shown as 1 to 16 and stored as 0 to 15; entering 0 stores -1, no channel, which the cell
        // shows as two dashes.
        l = pTrack->m_nChannel + 1;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, 0, 16)) {
            { CPAUSER pause(g_pSeq); pTrack->SETCHAN((int)l - 1); }
            SetEchoFromTrack(pTrack);
        }
        Notify(HINT_TRACKPORT, nTrack);
        RedrawCurrentTrackCell(pView, TVCOL_PATCH);
        RedrawCurrentTrackCell(pView, TVCOL_BANK);
        break;
    case TVCOL_BANK:
        l = pTrack->m_nBank;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, -1, 16833))
            { CPAUSER pause(g_pSeq); pTrack->SETBANK((int)l); }
        Notify(HINT_TRACKBANK, nTrack);
        // The patch names come from the list of the current bank, so the text in the patch cell
        // can change with it.
        RedrawCurrentTrackCell(pView, TVCOL_PATCH);
        break;
    case TVCOL_PATCH:
        l = pTrack->m_nPatch;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, -1, 127))
            { CPAUSER pause(g_pSeq); pTrack->SETPATCH((int)l); }
        Notify(HINT_TRACKPATCH, nTrack);
        break;
    case TVCOL_VOL:
    case TVCOL_PAN:
        // The lowest value, -1, means none and shows as dashes; 0 to 127 are real settings.
        l = nId == TVCOL_VOL ? pTrack->m_nVolume : pTrack->m_nPan;
        if (GetCellInput(pView, nKey, ch, VT_INT, &l, -1, 127)) {
            CPAUSER pause(g_pSeq);
            if (nId == TVCOL_VOL) pTrack->SETVOLUME((int)l);
            else pTrack->SETPAN((int)l);
        }
        Notify(HINT_TRACKMIX, nTrack);
        break;
    }
    RedrawCurrentTrackCell(pView, nId);
    UpdateWindow(pView->m_hwndSheet);
}

// Sheet edits change the track outside the undo history. The engine pauses around
// each change only, never while an in-place edit or a dialog waits for the user.
static void EditCellPaused(CTrackView* pView, int nKey, int ch)
{
    // Key and mouse edits stop here when there is no sequence, as the edit code looks up tracks in
    // g_pSeq and pauses it.
    if (!g_pSeq) return;
    TrackPaneEditCell(pView, nKey, ch);
}

// ---------------------------------------------------------------------------
// Keys

static BOOL IsCaptured(CTrackView* pView)
{
    return GetCapture() == pView->m_hwndSheet;
}

static void OnKeyDown(CTrackView* pView, UINT vk)
{
    if (IsCaptured(pView))
        return;
    BOOL bShift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        TrackPaneMoveCursor(pView, vk);
        break;
    case VK_INSERT:
        InsertTrackCmd(pView);
        break;
    case VK_DELETE:
        // With a selection, Delete goes to the frame's delete command; without one it deletes a
        // track.
        if (pView->m_sel.IsEmpty())
            DeleteTrackCmd(pView);
        else
            SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
        break;
    case VK_SPACE:
        if (bShift)
            TrackPaneSelectTrack(pView, pView->m_nCurrentTrack - pView->m_nTopRow, TRUE);
        break;
    // The keypad keys step the value, while plus and minus on the main keyboard open an in-place
    // edit that starts with that character.
    case VK_ADD:
        EditCellPaused(pView, '+', 0);
        break;
    case VK_SUBTRACT:
        EditCellPaused(pView, '-', 0);
        break;
    case VK_OEM_PLUS:
        EditCellPaused(pView, VK_RETURN, bShift ? '+' : '=');
        break;
    case VK_OEM_MINUS:
        EditCellPaused(pView, VK_RETURN, bShift ? '_' : '-');
        break;
    }
}

static void OnChar(CTrackView* pView, UINT ch)
{
    if (IsCaptured(pView))
        return;
    switch (ch) {
    case '\r':
        EditCellPaused(pView, VK_RETURN, 0);
        return;
    case '[': case ']':
        EditCellPaused(pView, (int)ch, 0);
        return;
    case ',':
        TrackPaneSelectTrack(pView, pView->m_nCurrentTrack - pView->m_nTopRow, TRUE);
        return;
    // These characters are dropped because their keys were dealt with in OnKeyDown or have no text
    // meaning here. Letting plus or minus through would start a second edit for one key press.
    case '\b': case 27: case ' ': case '+': case '-': case '=': case '_': case '\t': case '\n':
        return;
    }
    int nId = pView->m_aCol[pView->m_nCursorCol].wId;
    // Number and status hold no text to type over. Enter still reaches them through the case
    // above.
    if (nId == TVCOL_NUMBER || nId == TVCOL_STATUS || ch < ' ')
        return;
    EditCellPaused(pView, VK_RETURN, (int)ch);
}

static void OnHScroll(CTrackView* pView, int nCode, int nPos)
{
    int nMax = TrackPaneMaxFirstColumn(pView);
    int n = pView->m_nFirstCol;
    switch (nCode) {
    // A page scrolls by one column, the same as a line.
    case SB_LINELEFT: case SB_PAGELEFT: n = max(0, n - 1); break;
    case SB_LINERIGHT: case SB_PAGERIGHT: n = min(nMax, n + 1); break;
    case SB_THUMBTRACK: if (nPos < nMax) n = nPos; else n = nMax; break;
    case SB_LEFT: n = 0; break;
    case SB_RIGHT: n = nMax; break;
    default: return;
    }
    if (n != pView->m_nFirstCol) {
        pView->m_nFirstCol = (WORD)n;
        // The cursor column moves along when it would be scrolled off to the left, so the cursor
        // stays visible. No hiding is needed, as the whole sheet is repainted.
        if (pView->m_nCursorCol < n) pView->m_nCursorCol = (WORD)n;
        InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        SetScrollPos(pView->m_hwndSheet, SB_HORZ, n, TRUE);
    }
}

// ---------------------------------------------------------------------------
// Mouse

static void InvertSizeLine(CTrackView* pView)
{
    if (pView->m_nSizeX < 0)
        return;
    HDC hdc = GetDC(pView->m_hwndSheet);
    PatBlt(hdc, pView->m_nSizeX, 0, 1, GetClientHeight(pView->m_hwndSheet), DSTINVERT);
    ReleaseDC(pView->m_hwndSheet, hdc);
}

// The moved column's strip follows the mouse as a picture; what it covers is
// kept and put back at each move.
static void CopyStrip(HDC hdcTo, int xTo, HDC hdcFrom, int xFrom, const RECT& r)
{
    BitBlt(hdcTo, xTo, 0, r.right, r.bottom, hdcFrom, xFrom, 0, SRCCOPY);
}

// Puts back what the strip covered, and unless the drag is ending, saves what lies at the new
// place and draws the strip there. That order matters: saving before restoring would store a piece
// of the strip itself as background.
static void MoveStripTo(CTrackView* pView, int xNew, BOOL bEnd)
{
    if (pView->m_nMoveCol < 0 || !pView->m_hbmMoveImage || !pView->m_hbmMoveBack)
        return;
    HDC hdc = GetDC(pView->m_hwndSheet);
    HDC hdcMem = CreateCompatibleDC(hdc);
    RECT& r = pView->m_rcMove;          // left, top, width, height
    HGDIOBJ hOld = SelectObject(hdcMem, pView->m_hbmMoveBack);
    CopyStrip(hdc, r.left, hdcMem, 0, r);
    if (!bEnd) {
        // Only the left edge changes; width and height stay as StartStrip set them, matching the
        // two bitmaps.
        r.left = xNew;
        CopyStrip(hdcMem, 0, hdc, r.left, r);
        SelectObject(hdcMem, pView->m_hbmMoveImage);
        CopyStrip(hdc, r.left, hdcMem, 0, r);
    }
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    ReleaseDC(pView->m_hwndSheet, hdc);
}

// Takes the picture of the column from the screen, so the sheet must be fully painted and the
// cursor hidden before this is called. If a bitmap cannot be made, MoveStripTo does nothing and
// the column can still be moved, without the moving picture.
static void StartStrip(CTrackView* pView, int xCol, int cx)
{
    int cy = GetClientHeight(pView->m_hwndSheet);
    pView->m_rcMove = RECT{ xCol, 0, std::max(1, cx), std::max(1, cy) };
    HDC hdc = GetDC(pView->m_hwndSheet);
    pView->m_hbmMoveImage = CreateCompatibleBitmap(hdc, pView->m_rcMove.right, pView->m_rcMove.bottom);
    pView->m_hbmMoveBack = CreateCompatibleBitmap(hdc, pView->m_rcMove.right, pView->m_rcMove.bottom);
    HDC hdcMem = CreateCompatibleDC(hdc);
    // Both bitmaps start with the same picture, because at first the strip lies exactly over its
    // own column. The first restore therefore changes nothing on the screen.
    for (HBITMAP hbm : { pView->m_hbmMoveImage, pView->m_hbmMoveBack })
        if (hbm && hdcMem) {
            HGDIOBJ hOld = SelectObject(hdcMem, hbm);
            CopyStrip(hdcMem, 0, hdc, xCol, pView->m_rcMove);
            SelectObject(hdcMem, hOld);
        }
    if (hdcMem) DeleteDC(hdcMem);
    ReleaseDC(pView->m_hwndSheet, hdc);
}

static void EndStrip(CTrackView* pView)
{
    // This restores the covered pixels only while m_nMoveCol still names a column, so it must run
    // before that field is reset.
    MoveStripTo(pView, 0, TRUE);
    for (HBITMAP* phbm : { &pView->m_hbmMoveImage, &pView->m_hbmMoveBack })
        if (*phbm) {
            DeleteObject(*phbm);
            *phbm = NULL;
        }
}

// the end of every drag, whatever ended it: capture, confinement and feedback go
static void EndDrags(CTrackView* pView)
{
    ClipCursor(NULL);
    // The line is removed while m_nSizeX still holds its place, and the strip while m_nMoveCol is
    // still set; the fields are cleared after that. A second call finds nothing left to undo,
    // which matters because releasing the capture leads here again.
    InvertSizeLine(pView);
    pView->m_nSizeX = -1;
    EndStrip(pView);
    pView->m_nSizeCol = pView->m_nMoveCol = -1;
    pView->m_bSelDrag = 0;
    pView->m_nDragY = -1;
    pView->m_nDragState = 0;
    TrackPaneHideCursor(pView, FALSE);
}

static void OnLButtonDown(CTrackView* pView, int x, int y, BOOL bDouble)
{
    HWND hwnd = pView->m_hwndSheet;
    if (IsCaptured(pView))
        return;
    int nRow = RowOfY(pView, y);
    if (nRow < 0) {
        if (bDouble) return;
        // The divider is tested before the column, since a point near an edge also lies in one of
        // the columns beside it.
        int iDiv = HitColumnDivider(pView, x);
        if (iDiv >= 0) {
            SetCapture(hwnd);
            SetCursor(pView->m_ahCursor[1]);
            pView->m_nSizeCol = (short)iDiv;
            pView->m_nSizeX = (short)x;
            InvertSizeLine(pView);
            return;
        }
        int i = ColumnOfX(pView, x);
        if (i >= TVCOL_COUNT || i == 0) {
            // Called both before and after the change, so that what was selected and what is
            // selected now are both repainted.
            ClipsPaneInvalidateSelection(pView);
            if (pView->m_sel.IsEmpty()) pView->m_sel.SelectAll();
            else pView->m_sel.SelectNone();
            ClipsPaneInvalidateSelection(pView);
            InvalidateNumberColumn(pView);
            return;
        }
        SetCapture(hwnd);
        SetCursor(LoadCursor(NULL, IDC_SIZEWE));
        TrackPaneHideCursor(pView, TRUE);
        pView->m_nMoveCol = (short)i;
        int xCol = ColumnLeft(pView, i);
        // Only the visible part of the column can be copied from the screen, so the strip is cut
        // at the pane's right edge.
        int cx = min(ColumnWidthPx(pView, i), GetClientWidth(hwnd) - xCol);
        pView->m_nGrabX = (short)(x - xCol);
        // Pending painting is finished with the cursor hidden, so the strip copied next shows
        // neither old contents nor the cursor frame.
        UpdateWindow(hwnd);
        StartStrip(pView, xCol, cx);
        return;
    }
    int nTrack = pView->m_nTopRow + nRow;
    if (nTrack > 255) {
        if (bDouble) MessageBeep(0);
        return;
    }
    int i = ColumnOfX(pView, x);
    // A press on a track number toggles that track and starts a selection drag, which OnMouseMove
    // continues with the same wanted state.
    if (i == 0 && !pView->m_nFirstCol) {
        if (bDouble) {
            TrackPaneSelectTrack(pView, nRow, TRUE);
            return;
        }
        SetCapture(hwnd);
        pView->m_bSelDrag = 1;
        TrackPaneSelectTrack(pView, nRow, TRUE);
        return;
    }
    if (i >= TVCOL_COUNT)
        return;
    TrackPaneSetCell(pView, x, nRow);
    if (bDouble) {
        EditCellPaused(pView, VK_RETURN, 0);
        return;
    }
    // A name has no value to step, so no value drag is started there.
    if (pView->m_aCol[i].wId == TVCOL_NAME)
        return;
    RECT rc = GetCellRect(pView, pView->m_aCol[i].wId, nTrack);
    POINT pt1 = { rc.left, rc.top }, pt2 = { rc.right, rc.bottom };
    ClientToScreen(hwnd, &pt1);
    ClientToScreen(hwnd, &pt2);
    RECT rcScreen = { pt1.x, pt1.y, pt2.x, pt2.y };
    SetCapture(hwnd);
    // During a value drag the pointer is confined to the cell, in screen coordinates. EndDrags
    // lifts this however the drag ends.
    ClipCursor(&rcScreen);
    pView->m_nDragState = 1;            // a value drag, its reference y not yet taken
    pView->m_nDragY = -1;
}

static void OnMouseMove(CTrackView* pView, int x, int y, WPARAM wKeys)
{
    HWND hwnd = pView->m_hwndSheet;
    if (!IsCaptured(pView)) {
        if (y < TrackViewHeaderHeight()) {
            if (HitColumnDivider(pView, x) >= 0)
                SetCursor(pView->m_ahCursor[1]);
            else if (pView->m_nFirstCol || ColumnOfX(pView, x) > 0)
                SetCursor(LoadCursor(NULL, IDC_SIZEWE));
            else
                SetCursor(LoadCursor(NULL, IDC_ARROW));
        } else {
            SetCursor(LoadCursor(NULL, IDC_ARROW));
        }
        return;
    }
    TransportIdle();
    if (pView->m_nSizeCol >= 0) {
        // Removes the line at its old place before m_nSizeX changes; the second call draws it at
        // the new one.
        InvertSizeLine(pView);
        int xStart = ColumnLeft(pView, pView->m_nSizeCol);
        // The line disappears while the column would be narrower than 2 characters or the pointer
        // is beyond the pane. On release the width is still limited, not refused.
        BOOL bShow = x >= xStart + 2 * g_cxChar && x < GetClientWidth(hwnd);
        pView->m_nSizeX = (short)(bShow ? x : -1);
        InvertSizeLine(pView);
    } else if (pView->m_nMoveCol >= 0) {
        MoveStripTo(pView, x - pView->m_nGrabX, FALSE);
    } else if (pView->m_bSelDrag) {
        int nRow = RowOfY(pView, y);
        if (nRow >= 0 && pView->m_nTopRow + nRow <= 255)
            TrackPaneSelectTrack(pView, nRow, FALSE);
    } else if (pView->m_nDragState == 1) {
        // The first move only records the reference height, so that pressing the button does not
        // change the value.
        if (pView->m_nDragY < 0) {
            pView->m_nDragY = (short)y;
            return;
        }
        if (y == pView->m_nDragY)
            return;
        BOOL bRight = (wKeys & MK_RBUTTON) != 0;
        // Moving up raises the value and moving down lowers it. With the right button held as
        // well, the bracket step keys are used instead of plus and minus.
        int ch = y < pView->m_nDragY ? (bRight ? ']' : '+') : (bRight ? '[' : '-');
        // Each move makes one step and shifts the reference by one pixel, whatever the distance.
        // From 100, a move to 92 gives one plus, the reference becomes 99 and the pointer is set
        // back to 99; the move message this causes matches the reference and is ignored.
        pView->m_nDragY = (short)(pView->m_nDragY + (y < pView->m_nDragY ? -1 : 1));
        EditCellPaused(pView, ch, 0);
        POINT pt = { x, pView->m_nDragY };
        ClientToScreen(hwnd, &pt);
        SetCursorPos(pt.x, pt.y);
    }
}

static void OnLButtonUp(CTrackView* pView, int x)
{
    if (!IsCaptured(pView))
        return;
    // The drag's state is copied first because EndDrags clears it, and ReleaseCapture runs
    // EndDrags once more through WM_CAPTURECHANGED.
    int nSize = pView->m_nSizeCol, nMove = pView->m_nMoveCol;
    int xGrab = pView->m_nGrabX;
    EndDrags(pView);
    ReleaseCapture();
    if (nSize >= 0) {
        TrackViewColumn& c = pView->m_aCol[nSize];
        // The new width in characters is the pointer's position in the sheet less the column's
        // start. With characters of 8 pixels, nothing scrolled and Name starting at 4, a release
        // at x = 160 gives 20 - 4 = 16.
        int n = x / max(1, g_cxChar) + FirstX(pView) - c.wX;
        c.wWidth = (WORD)max(2, min(n, (int)MAX_COLUMN_WIDTH));
        TrackPaneRecalcColumns(pView);
        InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
        TrackViewRecalcLayout(pView);
    } else if (nMove >= 0) {
        // The target is the column under the strip's left edge, not under the pointer, hence the
        // grab offset.
        int i = ColumnOfX(pView, max(0, x - xGrab));
        // Position 0 is refused so that the number column stays first, as loading, saving and the
        // selection code expect. A drop past the last column moves nothing.
        if (i >= 1 && i <= 12 && i != nMove) {
            TrackViewColumn c = pView->m_aCol[nMove];
            // The columns between the two places close up by one. Moving 2 to 5 shifts 3, 4 and 5
            // down to 2, 3 and 4; moving 5 to 2 shifts 2, 3 and 4 up. The ranges overlap, so
            // memmove is needed.
            if (i > nMove)
                memmove(&pView->m_aCol[nMove], &pView->m_aCol[nMove + 1], (i - nMove) * sizeof c);
            else
                memmove(&pView->m_aCol[i + 1], &pView->m_aCol[i], (nMove - i) * sizeof c);
            pView->m_aCol[i] = c;
            TrackPaneRecalcColumns(pView);
            TrackViewRecalcLayout(pView);
        }
        InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
    }
}

static void OnRButtonDown(CTrackView* pView, int x, int y)
{
    if (IsCaptured(pView))
        return;
    int nRow = RowOfY(pView, y);
    if (nRow < 0 || pView->m_nTopRow + nRow > 255)
        return;
    // the row becomes current; the cursor column stays
    TrackPaneHideCursor(pView, TRUE);
    int nOld = pView->m_nCurrentTrack;
    pView->m_nCurrentTrack = (short)(pView->m_nTopRow + nRow);
    if (nOld != pView->m_nCurrentTrack)
        TrackBecomesCurrent(pView, nOld, pView->m_nCurrentTrack);
    UpdateWindow(pView->m_hwndSheet);
    TrackPaneHideCursor(pView, FALSE);
    // The menu opens only after the row under the pointer has become current and the sheet is
    // repainted.
    TrackViewContextMenu(pView->m_hwndSheet, POINT{ x, y }, pView);
}

static void OnSongChanged(CTrackView* pView, int nHint, LPARAM lValue)
{
    // Hints about tempo, meter, key signature or the current time change nothing shown here. The
    // listed track hints carry a track number and repaint just that row, with -1 standing for no
    // single track; all other hints repaint the whole sheet.
    switch (nHint) {
    case HINT_TEMPO: case HINT_METER: case HINT_KEYSIG: case HINT_NOW: case HINT_SONGCLOSING:
        return;
    case HINT_TRACKPROPS: case HINT_TRACKPORT: case HINT_TRACKBANK: case HINT_TRACKPATCH: case HINT_TRACKEVENTS:
        if ((int)lValue != -1) {
            InvalidateTrackRow(pView, pView->m_hwndSheet, (int)lValue);
            return;
        }
        break;
    }
    InvalidateRect(pView->m_hwndSheet, NULL, TRUE);
}

LRESULT CALLBACK TrackPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTrackView* pView = TrackViewFromHwnd(hwnd);
    if (msg == WM_CREATE) {
        SetScrollRange(hwnd, SB_HORZ, 0, 0, FALSE);
        return 0;
    }
    // Messages that arrive before the view exists or has recorded this window as its sheet get
    // default handling, so the handlers below can rely on both.
    if (!pView || pView->m_hwndSheet != hwnd)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // The casts to short keep the sign: during a captured drag the pointer can be left of or above
    // the pane, where the coordinates are negative.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_PAINT:
        TrackPanePaint(pView, hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;                       // the paint covers every pixel
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // This also covers a capture lost to another window, so a drag cannot leave the pointer
        // confined or feedback on the screen.
        EndDrags(pView);
        if (msg == WM_CANCELMODE && GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(pView, (UINT)wParam);
        return 0;
    case WM_CHAR:
        OnChar(pView, (UINT)wParam);
        return 0;
    case WM_HSCROLL:
        OnHScroll(pView, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(pView, x, y, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        OnLButtonDown(pView, x, y, msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(pView, x);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(pView, x, y);
        return 0;
    case WMU_SONGCHANGED:
        OnSongChanged(pView, (int)wParam, lParam);
        return 0;
    case WM_SETCURSOR:
        // Over the scroll bar and other parts outside the client area, the default handling sets
        // the cursor.
        if (LOWORD(lParam) != HTCLIENT)
            break;
        // WM_MOUSEMOVE sets the cursor; the view still learns the pointer is over it,
        // or a click that comes straight from another view is eaten as the activating one
        NoteMouseOverView(GetParent(hwnd));
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
