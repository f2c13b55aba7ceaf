// The Staff view's frame "SV.1": the view record, its settings, the strip of
// options, the keys, the scroll bars (measures across, staff rows down), the
// song-change hints; the pane "SV.2" drawn off-screen and the ruler "SV.3".
#include "staff/view/staffview.h"
#include <stdio.h>
#include <new>
#include <algorithm>
#include <windowsx.h>
#include "resource.h"
#include "res_staff.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "app/commands/menus.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/classrows.h"
#include "staff/view/staffopen.h"
#include "staff/print/staffprint.h"
#include "staff/edit/chordlib.h"
#include "staff/edit/staffedit.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/dialogs/msgbox.h"
#include "core/transport/transport.h"
#include "core/eventselection.h"
#include "shell/dialogs/controls.h"
#include "shell/viewbase/viewproto.h"
#include "staff/layout/stafffilter.h"
#include "staff/view/staffselect.h"
#include "staff/edit/staffparams.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/snapgrid.h"

// Keeps one record per Staff window and routes the window's messages to it. Creation stores the
// record's pointer in the window's extra bytes; WM_DESTROY clears that pointer and deletes the
// record. Resizing, sideways scrolling, option changes and many song hints set fields of the
// record and then call RebuildStaffView, which lays the music out again and invalidates the pane.
// The pane paints that layout through a bitmap, and between paints the Now line is moved by
// inverting pixels on screen. A layout can mark the record gone, so code that still needs the
// record after a rebuild tests the answer or m_bGone first.
const char g_szStaffSection[] = "Staff View";
static const char s_szClass[] = "SV.1";
static const char s_szWinmolv[] = "WinMolv";
enum { WMU_STAFFCLOSE = WM_USER + 0x46 };

BOOL g_bStaffBeamRests = FALSE;
int g_nStaffPointSize = 26;
BOOL g_bStaffSuppressPaint = FALSE;
BOOL g_bStaffPaintPending = FALSE;
static int s_nRastralSizePrint = 2;

// ---- the record

CStaffView::CStaffView()
{
    m_pSeq = g_pSeq;
    // The record serves as its own text measure and host, so the layout calls back into TextWidth,
    // ReportError and CloseView through these two pointers.
    m_pTextMeasure = this;
    m_pHost = this;
}

// Also reached when creation failed partway, so the tool and the selection may be null here;
// delete accepts that.
CStaffView::~CStaffView()
{
    delete m_pTool;
    delete m_pSelection;        // before the track list it is scoped to
    DeleteStaffFonts(this);
    if (m_hdcMeasure && !m_bPrinting)      // while printing it is the job's printer DC
        DeleteDC(m_hdcMeasure);
    UnregisterView(this);
}

// The measuring DC is made on first use and kept until the destructor. If none can be made, the
// width is estimated as one note head per character, so five characters count as 5 * nHeadWidth.
int CStaffView::TextWidth(LPCSTR psz, int cch)
{
    if (!m_hdcMeasure && !(m_hdcMeasure = CreateCompatibleDC(NULL)))
        return cch * m_metrics.nHeadWidth;
    HGDIOBJ hOld = SelectObject(m_hdcMeasure, m_hfText);
    SIZE sz = {};
    GetTextExtentPoint32(m_hdcMeasure, psz, cch, &sz);
    // The font must not stay selected in the DC: the destructor deletes the fonts before the DC,
    // and GDI does not delete a font that is selected.
    SelectObject(m_hdcMeasure, hOld);
    return sz.cx;
}

void CStaffView::ReportError(int nStringId)
{
    ErrorMsgId((UINT)nStringId);
}

void CStaffView::CloseView()
{
    // the layout marked the record gone; it is destroyed once the layout has returned
    if (m_hwnd)
        PostMessage(m_hwnd, WMU_STAFFCLOSE, 0, 0);
}

// The cast gives NULL when the window belongs to another kind of view, so callers must test the
// result before using it.
CStaffView* StaffViewFromHwnd(HWND hwnd)
{
    return dynamic_cast<CStaffView*>(ViewFromHwnd(hwnd));
}

static int ClampInt(int n, int nLow, int nHigh)
{
    return n < nLow ? nLow : n > nHigh ? nHigh : n;
}

// Runs at start-up and again whenever a view is created. The values are globals shared by the open
// views, and the clamps keep a hand-edited setting within the range the rest of the code expects.
void ReadStaffSettings()
{
    g_bStaffBeamRests = GetIniInt(g_szStaffSection, "BeamRests", 0, NULL) != 0;
    g_bStaffShowPedalEvents = GetIniInt(g_szStaffSection, "ShowPedalEvents", 1, NULL) != 0;
    g_bStaffShowChordGrids = GetIniInt(g_szStaffSection, "ShowChordGrids", 1, NULL) != 0;
    g_nStaffPointSize = ClampInt(GetIniInt(g_szStaffSection, "PointSizeDisplay", 26, NULL), 7, 128);
    s_nRastralSizePrint = ClampInt(GetIniInt(g_szStaffSection, "RastralSizePrint", 2, NULL), 0, 8);
    // Read as unsigned so that one upper test also catches negative numbers: -1 becomes a huge
    // value and ends as 1024, while 0 ends as 1.
    unsigned nPre = (unsigned)GetIniInt(s_szWinmolv, "StaffViewPreScanMeasures", 16, NULL);
    g_nStaffPreScanMeasures = nPre < 1 ? 1 : nPre > 1024 ? 1024 : (int)nPre;
    if (g_pSeq)
        g_nStaffPpq = g_pSeq->m_nTimebase;
}

// A split track takes two consecutive rows, and its clefs are forced to treble and bass here;
// other rows keep the clef they have. The second loop then derives the top step of each row from
// its clef, so it has to come after the first.
void ApplyStaffClefs(CStaffView* pv)
{
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        if (e.bSplit) {
            pv->m_anRowClef[e.bFirstRow] = CLEF_TREBLE;
            pv->m_anRowClef[e.bFirstRow + 1] = CLEF_BASS;
        }
    }
    for (int r = 0; r < pv->m_nRowCount; r++)
        pv->m_aRows[r].m_nTopStep = (signed char)(STAFF_MIDDLE_C_STEP + pv->m_anRowClef[r]);
}

// Measures count from 1. The starting value and the final test both keep the answer at 1 or more,
// so callers can use it as a measure number without checking.
int StaffMeasureOfTick(const CSEQ* pSeq, LONG t)
{
    int m = 1, b, k;
    pSeq->m_meterMap.TICK2MBT(t, &m, &b, &k);
    return m < 1 ? 1 : m;
}

LONG StaffMeasureStart(const CSEQ* pSeq, int m)
{
    return pSeq->m_meterMap.MBT2TICK(m < 1 ? 1 : m, 1, 0);
}

// Looks at the last event of each clip, which relies on the events being in time order. The answer
// is where that event starts, not where it ends, and 0 when the song has no events.
LONG StaffLastEventStart(const CSEQ* pSeq)
{
    LONG lLast = 0;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = pSeq->m_tracks[i];
        if (!pTrack) continue;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* p = pTrack->m_streams.GETAT(c);
            if (p->GETCOUNT() && p->GETAT(p->GETCOUNT() - 1).GETTIME() > lLast)
                lLast = p->GETAT(p->GETCOUNT() - 1).GETTIME();
        }
    }
    return lLast;
}

static int MeasureOfTick(LONG t) { return StaffMeasureOfTick(g_pSeq, t); }
static LONG MeasureStart(int m) { return StaffMeasureStart(g_pSeq, m); }
static LONG LastEventStart() { return StaffLastEventStart(g_pSeq); }

// only what changed is set, and the bar drawn once
static void SetBarRange(HWND hwndBar, int nMin, int nMax, int nPos)
{
    int nOldMin = 0, nOldMax = 0;
    GetScrollRange(hwndBar, SB_CTL, &nOldMin, &nOldMax);
    BOOL bPos = GetScrollPos(hwndBar, SB_CTL) != nPos;
    // The range is set without a redraw when the position is about to change too, because setting
    // the position redraws the bar anyway.
    if (nOldMin != nMin || nOldMax != nMax)
        SetScrollRange(hwndBar, SB_CTL, nMin, nMax, !bPos);
    if (bPos)
        SetScrollPos(hwndBar, SB_CTL, nPos, TRUE);
}

void SetStaffScrollRange(HWND hwnd, int nMeasure)
{
    HWND hwndBar = GetDlgItem(hwnd, SV_ID_HSCROLL);
    if (!hwndBar)
        return;
    // The range covers the last event, at least 128 measures, and the measure shown. A song ending
    // in measure 40 viewed at measure 200 goes 40, 128, 200, so the thumb position stays inside
    // the range.
    int nMax = MeasureOfTick(LastEventStart());
    if (nMax < 128) nMax = 128;
    if (nMax < nMeasure) nMax = nMeasure;
    SetBarRange(hwndBar, 1, nMax, nMeasure);
}

void SetStaffRowScroll(HWND hwnd, const CStaffView* pv)
{
    if (HWND hwndBar = GetDlgItem(hwnd, SV_ID_VSCROLL))
        SetBarRange(hwndBar, 0, pv->m_nRowCount > 0 ? pv->m_nRowCount - 1 : 0, pv->m_nTopRow);
}

// The answer is at least 1, even before the pane exists or while it has no width, so the layout
// gets a positive width.
static int PaneWidth(const CStaffView* pv)
{
    RECT rc = {};
    if (pv->m_hwndPane) GetClientRect(pv->m_hwndPane, &rc);
    return rc.right > 0 ? rc.right : 1;
}

// A NULL rectangle means the whole pane. The pane waits for its next WM_PAINT, whereas the ruler
// is repainted in full at once.
static void InvalidatePaneAndRuler(CStaffView* pv, const RECT* prc)
{
    if (pv->m_hwndPane) InvalidateRect(pv->m_hwndPane, prc, TRUE);
    if (pv->m_hwndRuler) {
        InvalidateRect(pv->m_hwndRuler, NULL, TRUE);
        UpdateWindow(pv->m_hwndRuler);
    }
}

// The caller fills prcBand with the client rectangle, and only the edges that have a neighbour are
// moved in: the top to four staff spaces below the m_y of the row above, the bottom to the next
// track's first row. The gaps around the staves thus belong to the band. A track starting at or
// above the top visible row keeps the client top, and the last track keeps the client bottom.
BOOL FindStaffTrack(const CStaffView* pv, int nTrack, RECT* prcBand)
{
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        if (e.nTrack != nTrack)
            continue;
        if (prcBand) {
            if (e.bFirstRow > pv->m_nTopRow)
                prcBand->top = pv->m_aRows[e.bFirstRow - 1].m_y + 4 * pv->m_metrics.nStaffSpace - pv->m_nOriginY;
            if (i + 1 < pv->m_nTrackCount)
                prcBand->bottom = pv->m_aRows[pv->m_aTracks[i + 1].bFirstRow].m_y - pv->m_nOriginY;
        }
        return TRUE;
    }
    return FALSE;
}

// the layout again from firstTick, then the pane repainted: all of it, or only
// the band of nTrack when its layout alone changed; the answer of the build
// (-2: the view is closing)
int RebuildStaffView(HWND hwnd, CStaffView* pv, int nTrack)
{
    g_nStaffPpq = g_pSeq ? g_pSeq->m_nTimebase : g_nStaffPpq;
    ApplyStaffClefs(pv);
    int n = BuildStaffLayout(pv, nTrack, MeasureOfTick(pv->m_lFirstTick), PaneWidth(pv));
    // The record is marked gone and its close is already posted, so nothing may be drawn or
    // scrolled from this layout.
    if (n == STAFFBUILD_GONE)
        return n;
    // The row range is set after the build, and before the band is computed from the rows the
    // build has placed.
    SetStaffRowScroll(hwnd, pv);
    RECT rc = {};
    if (pv->m_hwndPane) GetClientRect(pv->m_hwndPane, &rc);
    BOOL bBand = nTrack >= 0 && n == nTrack && FindStaffTrack(pv, nTrack, &rc);
    InvalidatePaneAndRuler(pv, bBand ? &rc : NULL);
    return n;
}

// The window is destroyed before this returns, and its WM_DESTROY deletes the record. Callers must
// not touch their CStaffView pointer afterwards; the ones here return straight away.
BOOL CloseStaffView(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    g_bStaffViewsClosing = TRUE;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    g_bStaffViewsClosing = FALSE;
    return TRUE;
}

// Slot k holds measure nFirst + k - 1, so when the view starts in measure 5, a time in measure 7
// is found in slot 3. The x returned is in layout coordinates, with m_nOriginX not yet subtracted.
// pnIndex receives the slot even when x lies right of the pane and STAFF_X_NONE is returned; it is
// 0 when no slot holds t.
int StaffNowX(const CStaffView* pv, LONG t, int* pnIndex)
{
    int nFirst = MeasureOfTick(pv->m_lFirstTick);
    if (pnIndex) *pnIndex = 0;
    // The first tick may lie inside a measure, so a time in the same measure can still be left of
    // what is shown; the slot search alone would accept it.
    if (t < pv->m_lFirstTick)
        return STAFF_X_NONE;
    for (int k = 1; k <= pv->m_nLastSlot && k < STAFF_SLOTS; k++) {
        LONG lStart = MeasureStart(nFirst + k - 1), lNext = MeasureStart(nFirst + k);
        if (t >= lStart && t < lNext) {
            if (pnIndex) *pnIndex = k;
            int x = StaffEventX(pv->m_aSlots[k], t - lStart, g_nStaffPpq);
            return x - pv->m_nOriginX < PaneWidth(pv) ? x : STAFF_X_NONE;
        }
    }
    return STAFF_X_NONE;
}

static void InvertNowLine(CStaffView* pv, int x)
{
    if (x == STAFF_X_NONE || !pv->m_hwndPane)
        return;
    RECT rc;
    GetClientRect(pv->m_hwndPane, &rc);
    HDC hdc = GetDC(pv->m_hwndPane);
    // Inverting twice restores the pixels, so the same call draws and erases the line. That works
    // only while m_nNowMarkerX names the place where the line really stands.
    PatBlt(hdc, x - pv->m_nOriginX, 0, 1, rc.bottom, DSTINVERT);
    ReleaseDC(pv->m_hwndPane, hdc);
}

// the Now line moves; the view follows when Now leaves the laid-out measures
static void StaffViewOnNow(HWND hwnd, CStaffView* pv, LONG t)
{
    pv->m_lShownNow = t;
    int nIndex = 0;
    int x = StaffNowX(pv, t, &nIndex);
    // With four slots laid out, the page turns as soon as playback enters slot 4, before Now runs
    // off the edge. The test for slot 2 or later excludes a layout of a single measure, where the
    // view would otherwise be rebuilt at every step.
    if (g_bPlaying && nIndex >= 2 && nIndex >= pv->m_nLastSlot)
        x = STAFF_X_NONE;       // the page turns as Now reaches the last laid-out measure
    BOOL bDragging = GetCapture() && (GetCapture() == pv->m_hwndPane || GetCapture() == pv->m_hwndRuler);
    // The page stays put during a drag in the pane or the ruler, which would lose its footing if
    // the layout moved. It also stays while Scroll Lock is on, which is the low bit of
    // GetKeyState.
    if (x == STAFF_X_NONE && !bDragging && !(GetKeyState(VK_SCROLL) & 1)) {
        // An eighth of a quarter note is the unit here: at 480 ticks per quarter it is 60 ticks,
        // so a beat unit of 8 gives 480. A move of more than one beat asks for the header, and a
        // shorter one goes without, as single scroll steps do.
        LONG lBeat = (LONG)pv->m_aSlots[1].m_bBeatUnit * (g_nStaffPpq >> 3);
        LONG d = t - pv->m_lFirstTick;
        pv->m_bWithHeader = (short)((d < 0 ? -d : d) > lBeat);
        pv->m_lFirstTick = t;
        SetStaffScrollRange(hwnd, MeasureOfTick(t));
        // No line is inverted on this path: the rebuild invalidates the pane, and its paint sets
        // the marker and draws the line afresh.
        RebuildStaffView(hwnd, pv, -1);
        return;
    }
    LONG lOld = pv->m_lShownNowBefore;
    pv->m_lShownNowBefore = t;
    // Two times can fall on the same pixel; then the line is left alone. Otherwise the old line is
    // inverted away before the new one is drawn, and the marker is updated with them.
    if (x != pv->m_nNowMarkerX) {
        InvertNowLine(pv, pv->m_nNowMarkerX);
        InvertNowLine(pv, x);
        pv->m_nNowMarkerX = x;
    }
    if (g_bPlaying || pv->m_bScrubbing)
        StaffHighlightStep(pv, lOld, t, FALSE);
}

static void SetStaffCaption(HWND hwnd, CStaffView* pv)
{
    // A view of several tracks passes -1 in place of a track number.
    SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_STAFF), pv->m_nTrackCount == 1 ? pv->m_aTracks[0].nTrack : -1);
}

// ---- creation and layout of the children

static int UnitH() { return 24 * g_cyLine / 13; }

// the width of a string resource in the toolbar's font
static int StaffTextWidth(HINSTANCE hInst, UINT id)
{
    // A string that cannot be loaded leaves the buffer empty with n at 0, so its width is 0 and
    // the caller's minimum decides.
    char sz[64] = "";
    int n = LoadString(hInst, id, sz, sizeof sz);
    HDC hdc = GetDC(NULL);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    SIZE size = { 0, 0 };
    GetTextExtentPoint32(hdc, sz, n, &size);
    SelectObject(hdc, hOld);
    ReleaseDC(NULL, hdc);
    return size.cx;
}

// ---- the Res box: its items are the names of note pictures, drawn centred

static const char* const s_apszResPictures[] = { "Note04", "Note08", "Note16", "Note32" };

// Note32 is measured on behalf of all four pictures. If it cannot be loaded, 12 by 14 is used, so
// the box still gets a usable item height.
static SIZE ResPictureSize()
{
    SIZE size = { 12, 14 };
    if (HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), "Note32")) {
        BITMAP bm;
        if (GetObject(hbm, sizeof bm, &bm)) size = { bm.bmWidth, bm.bmHeight };
        DeleteObject(hbm);
    }
    return size;
}

static void ResBoxOnMeasureItem(MEASUREITEMSTRUCT* pmis)
{
    SIZE size = ResPictureSize();
    pmis->itemWidth = (UINT)size.cx;
    pmis->itemHeight = (UINT)size.cy;
}

// the picture's ink in the item's text colour over the window or highlight colour
static void ResBoxOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    BOOL bSelected = (pdis->itemState & ODS_SELECTED) != 0;
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    FillRect(hdc, &rc, GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    char szName[16] = "";
    // The item is -1 when the box has no selection. The length is asked for first because
    // CB_GETLBTEXT takes no buffer size; a name of up to 15 characters fits with its terminator,
    // and a longer one is not drawn.
    if ((int)pdis->itemID >= 0 && SendMessage(pdis->hwndItem, CB_GETLBTEXTLEN, pdis->itemID, 0) < (LRESULT)sizeof szName)
        SendMessage(pdis->hwndItem, CB_GETLBTEXT, pdis->itemID, (LPARAM)szName);
    HBITMAP hbm = szName[0] ? LoadBitmap(GetModuleHandle(NULL), szName) : NULL;
    BITMAP bm;
    if (hbm && GetObject(hbm, sizeof bm, &bm)) {
        int x = rc.left + (rc.right - rc.left - bm.bmWidth) / 2, y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
        HDC hdcPic = CreateCompatibleDC(hdc), hdcMask = CreateCompatibleDC(hdc);
        HBITMAP hbmMask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, NULL);
        if (hdcPic && hdcMask && hbmMask) {
            HGDIOBJ hOldPic = SelectObject(hdcPic, hbm), hOldMask = SelectObject(hdcMask, hbmMask);
            // the pictures' face grey becomes the mask's white, their ink its black
            SetBkColor(hdcPic, RGB(192, 192, 192));
            // Copying from colour to a one-bit bitmap turns pixels of the source's background
            // colour white and the others black, which is why the background colour had to be set
            // on the picture's DC first.
            BitBlt(hdcMask, 0, 0, bm.bmWidth, bm.bmHeight, hdcPic, 0, 0, SRCCOPY);
            if (GetDeviceCaps(hdc, NUMCOLORS) == 2 && bSelected) {
                // a two-colour display: the whole picture inverted
                BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, NOTSRCCOPY);
            } else {
                HBRUSH hbrInk = GetSysColorBrush(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                HGDIOBJ hOldBrush = SelectObject(hdc, hbrInk);
                // When a one-bit bitmap is copied to a colour DC, its black takes the text colour
                // and its white the background colour. The raster operation needs true black and
                // white from the mask, so both are set here and put back after the copy.
                COLORREF crText = SetTextColor(hdc, RGB(0, 0, 0)), crBk = SetBkColor(hdc, RGB(255, 255, 255));
                BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, hdcMask, 0, 0, 0x00B8074A);     // ink takes the brush
                SetTextColor(hdc, crText);
                SetBkColor(hdc, crBk);
                SelectObject(hdc, hOldBrush);
            }
            // The bitmaps are taken out of their DCs first, since GDI does not delete a bitmap
            // that is still selected.
            SelectObject(hdcMask, hOldMask);
            SelectObject(hdcPic, hOldPic);
        }
        if (hbmMask) DeleteObject(hbmMask);
        if (hdcMask) DeleteDC(hdcMask);
        if (hdcPic) DeleteDC(hdcPic);
    }
    if (hbm) DeleteObject(hbm);
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
}

// Builds the view in order: settings, scroll bars, fonts, selection and tool, the pane and ruler,
// then the option strip. On any FALSE the caller fails WM_CREATE, and WM_DESTROY frees the record,
// so nothing made so far is released here.
static BOOL StaffViewOnCreate(HWND hwnd, CStaffView* pv)
{
    ReadStaffSettings();
    RegisterView(pv, hwnd);
    pv->m_bActive = 1;
    pv->m_lShownNow = g_pSeq->m_lNow;
    // The view opens at the start of the measure that holds Now, not at Now itself.
    pv->m_lFirstTick = MeasureStart(MeasureOfTick(g_pSeq->m_lNow));
    pv->m_bWithHeader = 1;
    pv->m_bSnapOn = (short)(GetIniInt(g_szStaffSection, "SnapTo", 1, NULL) != 0);
    // The range 0 to 3 matches the four note pictures, because the value is later used as the
    // index of the selected item in the Res box.
    pv->m_nResolution = (signed char)ClampInt(GetIniInt(g_szStaffSection, "Resolution", 2, NULL), 0, 3);
    pv->m_bFill = (short)(GetIniInt(g_szStaffSection, "Fill", 1, NULL) != 0);
    pv->m_bTrim = (short)(GetIniInt(g_szStaffSection, "Trim", 1, NULL) != 0);
    SetStaffCaption(hwnd, pv);
    // the scroll bars, laid out on WM_SIZE: measures across, staff rows down
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (int id : { SV_ID_HSCROLL, SV_ID_VSCROLL })
        if (!SetPlainLook(CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | (id == SV_ID_HSCROLL ? SBS_HORZ : SBS_VERT),
                                       0, 0, 0, 0, hwnd, (HMENU)(INT_PTR)id, hInst, NULL)))
            return FALSE;
    SetStaffScrollRange(hwnd, MeasureOfTick(g_pSeq->m_lNow));
    SetStaffRowScroll(hwnd, pv);
    if (!CreateStaffFonts(pv, hwnd))
        return FALSE;
    pv->m_input = { 0, 8, 0, 32, (WORD)g_pSeq->m_nTimebase, 0, 100 };
    pv->m_nDrawKind = STAFFKIND_QUARTER;
    pv->m_snap = { (short)SnapForInput(pv->m_input, g_pSeq->m_nTimebase), (short)g_pSeq->m_nTimebase, 0 };
    // The selection is given the address of the view's own track dictionary, so it must not
    // outlive the record.
    pv->m_pSelection = new (std::nothrow) CEventSelection(g_pSeq, &pv->m_trackDict, 0, &g_staffEventFilter);
    pv->m_pTool = NewStaffDrawTool();       // Draw is on at creation
    if (!pv->m_pSelection || !pv->m_pTool)
        return FALSE;
    // Created without a size; StaffViewOnSize places both children, and until the pane exists it
    // returns without doing anything.
    pv->m_hwndPane = CreateWindow("SV.2", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd,
                                  (HMENU)SV_ID_PANE, hInst, NULL);
    pv->m_hwndRuler = CreateWindow("SV.3", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd,
                                   (HMENU)SV_ID_RULER, hInst, NULL);
    if (!pv->m_hwndPane || !pv->m_hwndRuler)
        return FALSE;
    int cx = g_cxChar, cy = g_cyLine, H = UnitH();
    char sz[64];
    HWND hwndSelect = CreateWindow(g_szChkBitClass, "SELECT", WS_CHILD | WS_VISIBLE, 0, 0, 3 * cx, H, hwnd,
                                   (HMENU)(INT_PTR)SV_ID_SELECT, hInst, NULL);
    if (!hwndSelect)
        return FALSE;
    // the Draw, Erase and Scrub tools' buttons
    static const char* const s_apszTools[] = { "PENCIL", "ERASER", "SCRUB" };
    // With Select at 0, the three buttons start at 3, 6 and 9 character widths and end at 12,
    // which leaves one width free before the kind buttons at 13. The first is shown pressed
    // because the Draw tool has already been made.
    for (int i = 0; i < 3; i++) {
        HWND hwndTool = CreateWindow(g_szChkBitClass, s_apszTools[i], WS_CHILD | WS_VISIBLE, 3 * cx * (i + 1), 0,
                                     3 * cx, H, hwnd, (HMENU)(INT_PTR)(SV_ID_SELECT + 1 + i), hInst, NULL);
        if (!hwndTool)
            return FALSE;
        if (i == 0) SendMessage(hwndTool, CHKBIT_SETSTATE, 1, 0);
    }
    // the tool buttons' room, then the Draw tool's kinds and note values
    const int xStrip = CreateStaffKindButtons(hwnd, 13 * cx);
    if (xStrip < 0)
        return FALSE;
    // the input duration after the longer button row, then the Snap box with
    // the snap ticks under it
    const int xDuration = xStrip + cx, xSnap = xDuration + 7 * cx + cx / 2, xBase = xSnap - cx;
    // the Res label grows to its text and the box to its pictures; what follows them moves along
    int wLabel = std::max(3 * cx, StaffTextWidth(hInst, IDS_STAFF_RES));
    SIZE sizePicture = ResPictureSize();
    int wRes = std::max(6 * cx, (int)sizePicture.cx + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + cx);
    int xRes = xBase + 21 * cx + cx / 2 + wLabel + cx / 2;
    // The positions in the table assume a label 3 characters wide and a box of 6; dx is what the
    // two need beyond that. With cx = 8, a label of 24 pixels puts the box at xBase + 200 and adds
    // nothing, while a label of 30 pixels moves Fill, Trim and the position readout right by 6.
    int dx = (xRes - (xBase + 25 * cx)) + (wRes - 6 * cx);
    struct { int id; LPCSTR pszClass; DWORD dwStyle; UINT idText; int x, y, w, h; } a[] = {
        { SV_ID_DURATION, g_szSemiStaticClass, SEMISTATIC_LEFT, 0, xDuration, (H - cy) / 2, 7 * cx, cy },
        { SV_ID_SNAPTICKS, g_szSemiStaticClass, SEMISTATIC_LEFT, 0, xSnap + 3 * cx, H, 6 * cx, cy },
        { SV_ID_SNAP, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, IDS_STAFF_SNAP, xSnap, 0, 9 * cx, H },
        { SV_ID_LAYOUT, "BUTTON", BS_PUSHBUTTON, IDS_STAFF_LAYOUTBTN, xBase + 10 * cx + cx / 2, 0, 10 * cx, H },
        { SV_ID_RESLABEL, "STATIC", SS_RIGHT, IDS_STAFF_RES, xBase + 21 * cx + cx / 2, (H - cy) / 2, wLabel, cy },
        { SV_ID_RES, "COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 0, xRes,
          std::max(0, H - 24) / 2, wRes, 7 * cy },
        { SV_ID_FILL, "BUTTON", BS_AUTOCHECKBOX, IDS_STAFF_FILL, xBase + 32 * cx + dx, 0, 7 * cx, H },
        { SV_ID_TRIM, "BUTTON", BS_AUTOCHECKBOX, IDS_STAFF_TRIM, xBase + 39 * cx + cx / 2 + dx, 0, 7 * cx, H },
        { SV_ID_POSITION, g_szSemiStaticClass, SEMISTATIC_LEFT, 0, xBase + 48 * cx + dx, (H - cy) / 2, 24 * cx, cy },
    };
    // The buffer is emptied on each turn, so a control without a string does not inherit the text
    // of the one before it.
    for (auto& c : a) {
        sz[0] = 0;
        if (c.idText) LoadString(hInst, c.idText, sz, sizeof sz);
        HWND h = CreateWindow(c.pszClass, sz, WS_CHILD | WS_VISIBLE | c.dwStyle, c.x, c.y, c.w, c.h, hwnd,
                              (HMENU)(INT_PTR)c.id, hInst, NULL);
        if (!h)
            return FALSE;
        SendMessage(h, WM_SETFONT, (WPARAM)g_hfontNormal, 0);
    }
    CheckDlgButton(hwnd, SV_ID_SNAP, pv->m_bSnapOn ? BST_CHECKED : BST_UNCHECKED);
    for (LPCSTR psz : s_apszResPictures)
        SendDlgItemMessage(hwnd, SV_ID_RES, CB_ADDSTRING, 0, (LPARAM)psz);
    // The items were added in the order of the resolution values, so the value itself is the index
    // to select.
    SendDlgItemMessage(hwnd, SV_ID_RES, CB_SETCURSEL, pv->m_nResolution, 0);
    CheckDlgButton(hwnd, SV_ID_FILL, pv->m_bFill ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, SV_ID_TRIM, pv->m_bTrim ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(hwnd, STAFFKIND_QUARTER, CHKBIT_SETSTATE, 1, 0);
    SendDlgItemMessage(hwnd, SV_ID_DOT, CHKBIT_SETSTATE, 0, 0);
    SendDlgItemMessage(hwnd, SV_ID_TRIPLET, CHKBIT_SETSTATE, 0, 0);
    UpdateDurationButtons(hwnd, pv);
    // the readouts forget the view that had this window's handle before
    ShowInputDuration(NULL, 0);
    ShowSnapValue(NULL, 0);
    ShowInputDuration(hwnd, pv->m_input.nDurTicks);
    ShowSnapValue(hwnd, pv->m_snap.nTicks);
    // the Draw tool is on: it snaps as the Snap box says
    pv->m_bSnapOn = (short)(IsDlgButtonChecked(hwnd, SV_ID_SNAP) == BST_CHECKED);
    return TRUE;
}

static void StaffViewOnSize(HWND hwnd, CStaffView* pv, UINT nType, int cx, int cy)
{
    // Minimising keeps the last layout. The pane is also missing while creation is still under
    // way, when sizing has nothing to place.
    if (nType == SIZE_MINIMIZED || !pv->m_hwndPane)
        return;
    // With a 13 pixel line the strip is 40 high and the ruler 19, so the pane starts at 61. The
    // two pixels between ruler and pane hold the separating line that StaffViewOnPaint draws.
    int T = 40 * g_cyLine / 13, U = 3 * g_cyLine / 2;
    int V = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
    int cxPane = cx > V ? cx - V : 0, cyPane = cy - T - U - 2 - H;
    MoveWindow(pv->m_hwndRuler, 0, T, cxPane, U, TRUE);
    MoveWindow(pv->m_hwndPane, 0, T + U + 2, cxPane, cyPane > 0 ? cyPane : 0, TRUE);
    // The vertical bar starts beside the ruler rather than the pane, so its height leaves out only
    // the strip and the horizontal bar.
    MoveWindow(GetDlgItem(hwnd, SV_ID_VSCROLL), cxPane, T, V, cy - T - H > 0 ? cy - T - H : 0, TRUE);
    MoveWindow(GetDlgItem(hwnd, SV_ID_HSCROLL), 0, cy > H ? cy - H : 0, cxPane, H, TRUE);
    // How many measures fit depends on the pane's width, so a new size needs a new layout. It can
    // mark the view gone, which StaffViewProc checks on return.
    RebuildStaffView(hwnd, pv, -1);
}

static void StaffViewOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    // With a 13 pixel line this is 40 + 19 + 1 = 60, the row just above the pane.
    int y = 40 * g_cyLine / 13 + 3 * g_cyLine / 2 + 1;
    MoveToEx(hdc, ps.rcPaint.left, y, NULL);
    LineTo(hdc, ps.rcPaint.right, y);
    EndPaint(hwnd, &ps);
}

// ---- scrolling and keys

static LONG BeatStep(LONG t, int nDir)
{
    int m, b, k;
    g_pSeq->m_meterMap.TICK2MBT(t, &m, &b, &k);
    // Right goes to the start of the next beat, also from the middle of one. On the last beat of a
    // 4/4 measure this asks for beat 5 and leaves the carry into the next measure to the meter
    // map.
    if (nDir > 0)
        return g_pSeq->m_meterMap.MBT2TICK(m, b + 1, 0);
    // Left from inside a beat first goes back to that beat's own start; from a beat's start it
    // goes to the beat before.
    if (k > 0)
        return g_pSeq->m_meterMap.MBT2TICK(m, b, 0);
    if (b > 1)
        return g_pSeq->m_meterMap.MBT2TICK(m, b - 1, 0);
    if (m <= 1)
        return 0;
    // The last beat of the previous measure depends on the meter in force there: going left from
    // the start of a measure that follows a 3/4 one lands on its beat 3. A count of zero beats is
    // taken as 1.
    CMETERKEY mk = g_pSeq->m_meterMap.GETAT(g_pSeq->m_meterMap.INDEXFORTIME(MeasureStart(m - 1)));
    return g_pSeq->m_meterMap.MBT2TICK(m - 1, mk.m_bBeats ? mk.m_bBeats : 1, 0);
}

static int StaffViewOnHScroll(HWND hwnd, CStaffView* pv, int nCode, int nThumb)
{
    LONG t = pv->m_lFirstTick;
    // Pages, jumps and the thumb ask for the header; the single beat steps clear the flag.
    short bHeader = 1;
    int m = MeasureOfTick(t);
    switch (nCode) {
    case SB_LINELEFT: t = BeatStep(t, -1); bHeader = 0; break;
    case SB_LINERIGHT: t = BeatStep(t, 1); bHeader = 0; break;
    // From inside a measure, page left goes to that measure's start, and from the start to the
    // measure before. In measure 1 the number 0 is read as 1, so the view stays.
    case SB_PAGELEFT: t = MeasureStart(t == MeasureStart(m) ? m - 1 : m); break;
    case SB_PAGERIGHT: t = MeasureStart(m + 1); break;
    case SB_THUMBTRACK: t = MeasureStart(nThumb); break;
    case SB_TOP: t = 0; break;
    case SB_BOTTOM: t = MeasureStart(MeasureOfTick(LastEventStart())); break;
    // The end of a thumb drag needs no handling, because tracking has already moved the view on
    // the way.
    default: return 0;
    }
    if (t < 0) t = 0;
    // An unchanged position returns before anything is rebuilt, so a key held at the start of the
    // song causes no repainting.
    if (t == pv->m_lFirstTick)
        return 0;
    pv->m_lFirstTick = t;
    pv->m_bWithHeader = bHeader;
    SetStaffScrollRange(hwnd, MeasureOfTick(t));
    RebuildStaffView(hwnd, pv, -1);
    return 1;
}

static void StaffViewOnVScroll(HWND hwnd, CStaffView* pv, int nCode, int nThumb)
{
    int nTop = pv->m_nTopRow, nLast = pv->m_nRowCount > 0 ? pv->m_nRowCount - 1 : 0;
    switch (nCode) {
    // A page is one staff row, the same as a line.
    case SB_LINEUP: case SB_PAGEUP: if (nTop > 0) nTop--; break;
    case SB_LINEDOWN: case SB_PAGEDOWN: if (nTop < nLast) nTop++; break;
    case SB_THUMBTRACK: nTop = ClampInt(nThumb, 0, nLast); break;
    case SB_TOP: nTop = 0; break;
    case SB_BOTTOM: nTop = nLast; break;
    default: return;
    }
    if (nTop == pv->m_nTopRow)
        return;
    pv->m_nTopRow = (signed char)nTop;
    SetStaffRowScroll(hwnd, pv);
    // Rows keep their places in the layout and only the origin moves, so no rebuild is needed. If
    // row 2 lies at 300 and row 0 at 60, the origin becomes 240, which brings row 2 to where row 0
    // stood.
    pv->m_nOriginY = pv->m_nRowCount ? pv->m_aRows[nTop].m_y - pv->m_aRows[0].m_y : 0;
    InvalidateRect(pv->m_hwndPane, NULL, TRUE);
}

static void StaffViewOnKey(HWND hwnd, CStaffView* pv, UINT vk)
{
    static const struct { UINT vk; int nCode; BOOL bVert; } s_a[] = {
        { VK_PRIOR, SB_PAGELEFT, FALSE }, { VK_NEXT, SB_PAGERIGHT, FALSE }, { VK_HOME, SB_TOP, FALSE },
        { VK_END, SB_BOTTOM, FALSE }, { VK_LEFT, SB_LINELEFT, FALSE }, { VK_RIGHT, SB_LINERIGHT, FALSE },
        { VK_UP, SB_LINEUP, TRUE }, { VK_DOWN, SB_LINEDOWN, TRUE },
    };
    // Read before any cancelling, since ending a gesture gives up the capture and would make a
    // later test say idle.
    BOOL bBusy = GetCapture() != NULL;
    if (vk == VK_ESCAPE || vk == VK_DELETE) {
        // The beep means there was nothing to cancel. When some other window holds the capture,
        // the key is ignored in silence.
        if (!StaffCancelCapture(hwnd, vk == VK_ESCAPE ? STAFFTOOL_END_CANCEL : STAFFTOOL_END_DELETE) && !bBusy)
            MessageBeep(0);
        return;
    }
    if (vk == VK_CONTROL) {
        if (pv->m_pTool) pv->m_pTool->OnKey(pv, TRUE);
        return;
    }
    for (const auto& k : s_a)
        if (k.vk == vk) {
            // Scrolling by key is refused during a drag, whose start and current position refer to
            // the layout on screen.
            if (bBusy) MessageBeep(0);
            else if (k.bVert) StaffViewOnVScroll(hwnd, pv, k.nCode, 0);
            else StaffViewOnHScroll(hwnd, pv, k.nCode, 0);
            return;
        }
}

// ---- commands

void SetStaffTool(HWND hwnd, CStaffView* pv, CStaffTool* pTool, int idButton)
{
    // The gesture must end first, because the old tool receives the button-up that closes it and
    // is deleted on the next line. The record owns pTool from here on.
    StaffCancelCapture(hwnd, STAFFTOOL_END_CANCEL);
    delete pv->m_pTool;
    pv->m_pTool = pTool;
    // The four tool buttons have consecutive ids, and only the one equal to idButton is left
    // pressed.
    for (int id = SV_ID_SELECT; id <= SV_ID_SELECT + 3; id++)
        if (HWND h = GetDlgItem(hwnd, id)) SendMessage(h, CHKBIT_SETSTATE, id == idButton, 0);
    RefreshCursor();
}

static void ShowTip(UINT idText)
{
    char sz[128];
    // The text goes through "%s", so a percent sign in it is not taken as a format.
    if (LoadString(GetModuleHandle(NULL), idText, sz, sizeof sz))
        MsgLine("%s", sz);
}

static void StaffViewOnSelectTool(HWND hwnd, CStaffView* pv)
{
    if (CStaffTool* p = new (std::nothrow) CStaffSelectTool) {
        SetStaffTool(hwnd, pv, p, SV_ID_SELECT);
        // Snapping is switched off in the record alone. The Snap box and the saved setting stay as
        // they are, and choosing Draw or Erase reads the box again.
        pv->m_bSnapOn = 0;
    }
    ShowTip(IDS_STAFF_TIP_SELECT);
}

// typed characters, upper-cased, and the buttons they press
static const DlgKeyButton StaffViewKeyTable[] = {
    { '1', 11 }, { '2', 12 }, { '4', 13 }, { '8', 14 }, { '6', 15 }, { '3', 16 }, { '.', SV_ID_DOT },
    { 'T', SV_ID_TRIPLET }, { 'S', SV_ID_SELECT }, { 'B', SV_ID_SCRUB }, { 'D', SV_ID_DRAW }, { 'E', SV_ID_ERASE },
    { 0, 0 },
};

static void StaffViewOnChar(HWND hwnd, UINT ch)
{
    if (ch == 0 || ch > 0xFF)
        return;
    // CharUpper treats a pointer whose high part is zero as a single character and returns it the
    // same way. The casts through BYTE keep codes above 127 from being sign-extended into
    // something that looks like an address.
    UINT chUpper = (UINT)(BYTE)(UINT_PTR)CharUpper((LPSTR)(UINT_PTR)(BYTE)ch);
    // a disabled window or button swallows its key
    if (!DlgKeyTableToButton(hwnd, chUpper, StaffViewKeyTable))
        DlgMnemonicToButton(hwnd, chUpper);
}

// control 19: the input duration typed as beats:ticks
static void StaffViewOnDuration(HWND hwnd, CStaffView* pv)
{
    // PromptValue works on a copy, so a cancelled prompt leaves the input duration untouched.
    WORD w = pv->m_input.nDurTicks;
    if (!PromptValue(hwnd, MAKEINTRESOURCE(IDS_STAFF_DURTITLE), MAKEINTRESOURCE(IDS_STAFF_DURPROMPT), &w, VT_DURATION,
                     0, -1, IDM_VIEW_STAFF))
        return;
    pv->m_input.nDurTicks = w;
    ShowInputDuration(hwnd, w);
}

// control 21: the snap grid, never coarser than a quarter note
static void StaffViewOnSnapTicks(HWND hwnd, CStaffView* pv)
{
    if (!SnapToDialog(&pv->m_snap))
        return;
    int nTimebase = g_pSeq ? g_pSeq->m_nTimebase : pv->m_snap.nTimebase;
    // The timebase is the number of ticks in a quarter note: at 480, a grid of 960 chosen in the
    // dialog is cut to 480.
    if (pv->m_snap.nTicks > nTimebase)
        pv->m_snap.nTicks = (short)nTimebase;
    ShowSnapValue(hwnd, pv->m_snap.nTicks);
}

static void StaffViewOnCommand(HWND hwnd, CStaffView* pv, int id, int nNotify)
{
    if (id >= SV_ID_SELECT && id <= SV_ID_TRIPLET) {
        // the buttons: a click or a double click; only the first press of a
        // double click toggled the button, so it toggles again for the second
        if (nNotify != 0 && nNotify != BN_DOUBLECLICKED)
            return;
        if (nNotify == BN_DOUBLECLICKED)
            if (HWND h = GetDlgItem(hwnd, id))
                SendMessage(h, CHKBIT_SETSTATE, !SendMessage(h, CHKBIT_GETSTATE, 0, 0), 0);
    }
    // Cases that break give the focus back to the frame at the end. Cases that return either have
    // nothing to do, must leave the focus in the Res box, or may no longer touch the view.
    switch (id) {
    case SV_ID_SELECT:
        StaffViewOnSelectTool(hwnd, pv);
        break;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
    case 18:
        StaffViewOnKindButton(hwnd, pv, id);
        break;
    case SV_ID_DRAW: case SV_ID_ERASE: case SV_ID_SCRUB:
        if (CStaffTool* p = id == SV_ID_DRAW ? NewStaffDrawTool() : id == SV_ID_ERASE ? NewStaffEraseTool()
                                                                                       : NewStaffScrubTool()) {
            SetStaffTool(hwnd, pv, p, id);
            // the Scrub tool never snaps
            pv->m_bSnapOn = (short)(id != SV_ID_SCRUB && IsDlgButtonChecked(hwnd, SV_ID_SNAP) == BST_CHECKED);
        }
        ShowTip(id == SV_ID_DRAW ? IDS_STAFF_TIP_DRAW : id == SV_ID_ERASE ? IDS_STAFF_TIP_ERASE : IDS_STAFF_TIP_SCRUB);
        break;
    case SV_ID_DURATION:
        StaffViewOnDuration(hwnd, pv);
        break;
    case SV_ID_SNAPTICKS:
        StaffViewOnSnapTicks(hwnd, pv);
        break;
    case SV_ID_SNAP:
        pv->m_bSnapOn = (short)(IsDlgButtonChecked(hwnd, SV_ID_SNAP) == BST_CHECKED);
        // The user's choice is saved before it is overridden below, so an idle Select or Scrub
        // tool does not write its own switched-off snapping to the settings.
        WriteIniInt(g_szStaffSection, "SnapTo", pv->m_bSnapOn, NULL);
        if (pv->m_pTool && (pv->m_pTool->IsSelectTool() || pv->m_pTool->IsScrubTool())) {
            pv->m_bSnapOn = 0;      // these snap only while they drag
        } else {
            if (pv->m_pTool) pv->m_pTool->Refresh(pv->m_hwndPane, pv);
            ShowSnapValue(hwnd, pv->m_snap.nTicks);
        }
        break;
    case SV_ID_LAYOUT:
        StaffLayoutDialog(hwnd, pv);
        if (RebuildStaffView(hwnd, pv, -1) == STAFFBUILD_GONE)
            return;
        break;
    case SV_ID_FILL:
    case SV_ID_TRIM: {
        // A drag in progress is ended first, because the rebuild can move or replace the items it
        // was started on.
        StaffCancelCapture(hwnd, STAFFTOOL_END_CANCEL);
        short b = (short)(IsDlgButtonChecked(hwnd, id) == BST_CHECKED);
        if (id == SV_ID_FILL) pv->m_bFill = b; else pv->m_bTrim = b;
        WriteIniInt(g_szStaffSection, id == SV_ID_FILL ? "Fill" : "Trim", b, NULL);
        if (RebuildStaffView(hwnd, pv, -1) == STAFFBUILD_GONE)
            return;
        break;
    }
    case SV_ID_RES:
        if (nNotify == CBN_SELCHANGE) {
            int n = (int)SendDlgItemMessage(hwnd, SV_ID_RES, CB_GETCURSEL, 0, 0);
            // Choosing the value already set does nothing, and CB_ERR is negative and so rejected
            // as well.
            if (n < 0 || n > 3 || n == pv->m_nResolution)
                return;
            StaffCancelCapture(hwnd, STAFFTOOL_END_CANCEL);
            pv->m_nResolution = (signed char)n;
            WriteIniInt(g_szStaffSection, "Resolution", n, NULL);
            StaffViewOnResolutionChanged(hwnd, pv);
            RebuildStaffView(hwnd, pv, -1);
            return;         // the box keeps the focus
        }
        if (nNotify != CBN_CLOSEUP)
            return;
        // When the list closes, the focus goes to the frame only if the box still has it; a click
        // that already moved it elsewhere is respected.
        if (GetFocus() != GetDlgItem(hwnd, SV_ID_RES))
            return;
        break;
    default:
        return;
    }
    if (g_hwndFrame) SetFocus(g_hwndFrame);
}

// ---- song changes

static BOOL ShowsTrack(const CStaffView* pv, int nTrack)
{
    for (int i = 0; i < pv->m_nTrackCount; i++)
        if (pv->m_aTracks[i].nTrack == nTrack)
            return TRUE;
    return FALSE;
}

// Sorts song changes by what they cost: ignored, numbers adjusted, the layout of one track, the
// whole layout, or the view closed. A hint not listed here gets a full rebuild. After
// CloseStaffView the record is deleted, so those paths return at once.
static void StaffViewOnSongChanged(HWND hwnd, CStaffView* pv, int nHint, LPARAM lValue)
{
    switch (nHint) {
    case HINT_MARKERS: case HINT_TEMPO: case HINT_INSTRUMENTS: case HINT_TRACKPORT: case HINT_TRACKBANK:
    case HINT_TRACKPATCH: case HINT_TRACKMIX: case HINT_IDLE:
        return;
    case HINT_METER:
        if (CheckStaffMeters()) {
            CloseStaffView(hwnd);
            return;
        }
        RebuildStaffView(hwnd, pv, -1);
        return;
    case HINT_TRACKNAME:
        if (!ShowsTrack(pv, (int)lValue)) return;
        if (pv->m_nTrackCount == 1) SetStaffCaption(hwnd, pv);
        RebuildStaffView(hwnd, pv, (int)lValue);
        return;
    case HINT_TRACKKEY:
        if ((int)lValue != -1 && !ShowsTrack(pv, (int)lValue)) return;
        RebuildStaffView(hwnd, pv, -1);
        return;
    case HINT_TRACKEVENTS:
        // A value of -1 stands for all tracks and passes the test; handed on to RebuildStaffView,
        // it asks for the full layout.
        if ((int)lValue != -1 && !ShowsTrack(pv, (int)lValue)) return;
        RebuildStaffView(hwnd, pv, (int)lValue);
        return;
    case HINT_NOW:
        StaffViewOnNow(hwnd, pv, (LONG)lValue);
        return;
    case HINT_TIMEBASE: {
        int nOld = LOWORD(lValue), nNew = HIWORD(lValue);
        g_nStaffPpq = nNew ? nNew : g_nStaffPpq;
        if (nOld && nNew) {
            // Rescaled so that the note value stays the same: 120 ticks at a timebase of 120
            // become 480 at 480. The result is held within a WORD, because a large ratio could
            // exceed 65535.
            int nTicks = MulDiv(pv->m_input.nDurTicks, nNew, nOld);
            pv->m_input.nDurTicks = (WORD)(nTicks > 0xFFFF ? 0xFFFF : nTicks < 0 ? 0 : nTicks);
            RescaleSnap(nOld, nNew, &pv->m_snap);
        }
        ShowInputDuration(hwnd, pv->m_input.nDurTicks);
        ShowSnapValue(hwnd, pv->m_snap.nTicks);
        RebuildStaffView(hwnd, pv, -1);
        return;
    }
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        CTRACK* pTrack = pClip ? pClip->GETTRACK() : NULL;
        if (!pTrack || !ShowsTrack(pv, pTrack->m_nNumber)) return;
        // The clip is still in its track when this hint arrives, so a count of 1 means the track
        // is about to be left without clips, and the view closes.
        if (pTrack->m_streams.GETCOUNT() <= 1) {
            CloseStaffView(hwnd);
            return;
        }
        // Posted rather than handled now, so the layout is rebuilt after the removal and does not
        // read the clip on its way out.
        PostMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, pTrack->m_nNumber);
        return;
    }
    case HINT_TRACKDELETED:
        if ((int)lValue == -1 || ShowsTrack(pv, (int)lValue)) CloseStaffView(hwnd);
        return;
    case HINT_TRACKSSHIFTED: {
        // The count is signed and can shift tracks down: with first 3 and count -1, track 5
        // becomes 4 and track 2 stays. The displayed notes are the same, so only the caption may
        // need renewing.
        int nFirst = LOWORD(lValue), nCount = (short)HIWORD(lValue);
        for (int i = 0; i < pv->m_nTrackCount; i++)
            if (pv->m_aTracks[i].nTrack >= nFirst) pv->m_aTracks[i].nTrack = (short)(pv->m_aTracks[i].nTrack + nCount);
        if (pv->m_nTrackCount == 1) SetStaffCaption(hwnd, pv);
        return;
    }
    case HINT_TRACKSREORDERED: {
        // The table is indexed by the old track number and gives the new one; numbers outside 0 to
        // 255 are left alone so that they do not index past it.
        const int* pTable = (const int*)lValue;
        if (pTable)
            for (int i = 0; i < pv->m_nTrackCount; i++)
                if (pv->m_aTracks[i].nTrack >= 0 && pv->m_aTracks[i].nTrack < 256)
                    pv->m_aTracks[i].nTrack = (short)pTable[pv->m_aTracks[i].nTrack];
        if (pv->m_nTrackCount == 1) SetStaffCaption(hwnd, pv);
        return;
    }
    case HINT_SONGCLOSING:
        CloseStaffView(hwnd);
        return;
    default:
        RebuildStaffView(hwnd, pv, -1);
    }
}

// ---- the frame's procedure

static LRESULT StaffViewProc(CStaffView* pv, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        StaffViewOnSize(hwnd, pv, (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        // The resize may have marked the view gone, in which case default handling is skipped.
        if (pv->m_bGone) return 0;
        break;
    case WM_PAINT:
        StaffViewOnPaint(hwnd);
        return 0;
    case WM_MEASUREITEM:
        if (wParam == SV_ID_RES) {
            ResBoxOnMeasureItem((MEASUREITEMSTRUCT*)lParam);
            return TRUE;
        }
        break;
    case WM_DRAWITEM:
        if (wParam == SV_ID_RES) {
            ResBoxOnDrawItem((const DRAWITEMSTRUCT*)lParam);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        StaffViewOnKey(hwnd, pv, (UINT)wParam);
        return 0;
    case WM_CHAR:
        StaffViewOnChar(hwnd, (UINT)wParam);
        return 0;
    case WM_COMMAND:
        StaffViewOnCommand(hwnd, pv, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        StaffViewOnHScroll(hwnd, pv, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_VSCROLL:
        StaffViewOnVScroll(hwnd, pv, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MDIACTIVATE:
        pv->m_bActive = (short)((HWND)lParam == hwnd);
        if (!pv->m_bActive) MsgLine(NULL);
        // Selected items have their own colour only in the active view, so gaining or losing
        // activation needs a repaint.
        if (pv->m_hwndPane) InvalidateRect(pv->m_hwndPane, NULL, FALSE);
        break;
    case WMU_SONGCHANGED:
        // Between being marked gone and the posted close, the window can still receive hints; they
        // are dropped, since they would rebuild a view that is on its way out.
        if (!pv->m_bGone) StaffViewOnSongChanged(hwnd, pv, (int)wParam, lParam);
        return 0;
    case WMU_STAFFCLOSE:
        CloseStaffView(hwnd);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_STAFF;
    case WMU_PRINT:
        return StaffViewPrint(hwnd, (int)wParam);
    case WMU_GETSELECTION:
        // Converted to the base class before it becomes a number, because the receiver can only
        // cast it back to the type it was sent as, and base and derived addresses may differ.
        return (LRESULT)(CSelection*)pv->m_pSelection;
    case WM_KEYUP:
        if (wParam == VK_CONTROL && pv->m_pTool) pv->m_pTool->OnKey(pv, FALSE);
        break;
    case WMU_SAVEVIEWSTATE:
        if (!IsIconic(hwnd)) SaveViewPlacement(hwnd, s_szClass);
        return 0;
    case WMU_GETTRACKSET:
        return StaffViewGetTrackSet(hwnd, wParam != 0, (CLockPtrSet*)lParam);
    case WMU_STAFFPLAYSTATE:
        if (!pv->m_bGone) StaffViewOnPlayState(hwnd, wParam != 0, (LONG)lParam);
        return 0;
    case WMU_STAFFPEDALS:
        if (!pv->m_bGone) StaffViewOnPedals(hwnd);
        return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

// the placement is kept; the record frees what it owns
static void StaffViewOnDestroy(HWND hwnd)
{
    CStaffView* pv = (CStaffView*)GetWindowLongPtr(hwnd, 0);
    if (!pv)
        return;
    if (!IsIconic(hwnd) && pv->m_hwnd == hwnd) SaveViewPlacement(hwnd, s_szClass);
    // Cleared before the delete, so that a message arriving during or after it finds no record and
    // goes to the default procedure.
    SetWindowLongPtr(hwnd, 0, 0);
    delete pv;
}

LRESULT CALLBACK StaffViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCT* pcs = (const CREATESTRUCT*)lParam;
        const MDICREATESTRUCT* pmcs = (const MDICREATESTRUCT*)pcs->lpCreateParams;
        CStaffView* pv = pmcs ? (CStaffView*)pmcs->lParam : NULL;
        if (!pv || !g_pSeq)
            return -1;
        // Stored before the children are made: an owner-drawn combo box sends WM_MEASUREITEM to
        // its parent while it is being created, and that is answered only once the record can be
        // found.
        SetWindowLongPtr(hwnd, 0, (LONG_PTR)pv);
        if (!StaffViewOnCreate(hwnd, pv))
            return -1;      // WM_DESTROY releases the record
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    case WM_DESTROY:
        StaffViewOnDestroy(hwnd);
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    CStaffView* pv = (CStaffView*)GetWindowLongPtr(hwnd, 0);
    // Messages that come before WM_CREATE or after the record is deleted find a null pointer and
    // get default handling.
    return pv ? StaffViewProc(pv, hwnd, msg, wParam, lParam) : DefViewProc(hwnd, msg, wParam, lParam);
}

// ---- the pane: drawn into a bitmap and copied once, so nothing flickers

static void StaffPanePaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    CStaffView* pv = (CStaffView*)GetWindowLongPtr(GetParent(hwnd), 0);
    if (g_bStaffSuppressPaint) {
        // BeginPaint and EndPaint have validated the area even though nothing was drawn, so the
        // flag is what remembers that a repaint is owed.
        g_bStaffPaintPending = TRUE;
    } else if (pv && !pv->m_bGone) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        HDC hdcMem = CreateCompatibleDC(hdc);
        HBITMAP hbm = hdcMem ? CreateCompatibleBitmap(hdc, rc.right > 0 ? rc.right : 1, rc.bottom > 0 ? rc.bottom : 1)
                             : NULL;
        // Without a memory DC or bitmap the same drawing goes straight to the screen, which may
        // flicker but still shows the staves.
        HDC hdcDraw = hbm ? hdcMem : hdc;
        HGDIOBJ hOld = hbm ? SelectObject(hdcMem, hbm) : NULL;
        FillRect(hdcDraw, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
        PaintStaves(hdcDraw, hwnd, pv, MeasureOfTick(pv->m_lFirstTick), pv->m_nOriginX, rc.right, FALSE);
        // the heads lit or selected now over the black of the paint, then the Now line over all
        pv->m_nNowMarkerX = STAFF_X_NONE;
        // Highlighting comes after the staves, because it recolours what they drew, and before the
        // Now line, which inverts whatever lies beneath it.
        DrawStaffHighlight(hdcDraw, pv, pv->m_lShownNow, pv->m_lShownNow, STAFFHILITE_COLOURED);
        // The paint now shows this time, so the next Now step must compute its colour changes from
        // here and not from an earlier step.
        pv->m_lShownNowBefore = pv->m_lShownNow;
        // Recording the position drawn here lets the next move erase exactly this line by
        // inverting it again.
        pv->m_nNowMarkerX = StaffNowX(pv, pv->m_lShownNow, NULL);
        if (pv->m_nNowMarkerX != STAFF_X_NONE)
            PatBlt(hdcDraw, pv->m_nNowMarkerX - pv->m_nOriginX, 0, 1, rc.bottom, DSTINVERT);
        if (hbm) {
            BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, hdcMem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
            // The bitmap has to leave the DC before it can be deleted.
            SelectObject(hdcMem, hOld);
            DeleteObject(hbm);
        }
        if (hdcMem) DeleteDC(hdcMem);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaffPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: StaffPanePaint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;       // the paint fills every pixel
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_CANCELMODE:
    case WM_TIMER:
        return StaffPaneOnMouse(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- the ruler (its picture and mouse in staffpane.cpp)

static void StaffRulerOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    PaintStaffRuler(hwnd, hdc, ps.rcPaint);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaffRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: StaffRulerOnPaint(hwnd); return 0;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_CANCELMODE:
        return StaffRulerOnMouse(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// once at start-up, after the classes are registered
BOOL InitStaffViewClass()
{
    ReadStaffSettings();
    return TRUE;
}

BOOL RegisterStaffViewClasses(HINSTANCE hInst)
{
    // the view window keeps its record's pointer in its extra bytes
    static const ClassRow s_aRows[] = {
        { "SV.1", CS_HREDRAW | CS_VREDRAW, sizeof(LONG_PTR), "StafView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE,
          StaffViewWndProc },
        { "SV.2", CS_HREDRAW | CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_WHITE, StaffPaneWndProc },
        { "SV.3", CS_HREDRAW | CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_NONE, StaffRulerWndProc },
        { "SV.4", CS_HREDRAW | CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_WHITE, ChordGridWndProc },
    };
    // The settings are read only if every class was registered; otherwise FALSE goes back to the
    // caller.
    return RegisterClassRows(hInst, s_aRows) && InitStaffViewClass();
}

// after the frame: the staff steps come from the layout each view builds
BOOL InitStaffView(HWND)
{
    return TRUE;
}
