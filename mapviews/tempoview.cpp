// The Tempo view's frame: the view object and its selection, the children and
// their layout, zoom, keys, tool choice, painting the curve and the scale, the
// mouse read-out and song changes. Single-instance: its window is kept here.
#include "mapviews/tempoview.h"
#include <new>
#include <stdio.h>
#include <windowsx.h>
#include "tarvek.h"
#include "resource.h"
#include "orvutil.h"
#include "core/song.h"
#include "core/shadow.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "app/controlbar/controlbar.h"

// Shows the song's tempo map as a step curve, with tempos held as hundredths, so 12000 reads
// 120.00. A pane row maps to a tempo through m_nTopValue minus m_nScale times the row, and a
// column maps to a tick through m_lLeft and m_nZoom; painting, zooming and the read-out all depend
// on these four fields. WM_CREATE builds and registers the view object before its child windows,
// WM_SIZE places them, and WM_DESTROY deletes the object, so the window procedures must cope with
// finding no view. Mouse input goes to the current tool, while song changes arrive as
// WMU_SONGCHANGED hints that scroll or repaint the panes. The file-level statics describe one
// window and are reset when it is destroyed.
static const char s_szSection[] = "Tempo View";
static const char s_szPlacement[] = "Tempo View";
// The highest value the top row may show, 250.00. It fits the short m_nTopValue, which is why
// values are clamped to it before they are narrowed.
enum { TEMPO_AXISTOP = 25000 };

static HWND s_hwndView;
// Set from WM_MDIACTIVATE; the graph inverts the selected range only while this is TRUE.
static BOOL s_bActive;
// The time and tempo last written in the read-out, kept so that a mouse move that changes neither
// draws nothing. The start values stand for nothing shown yet.
static LONG s_lShownTime = 0x7FFFFFFF;
static int s_nShownTempo = -1;

// Letter keys that press the tool buttons; the pair of zeros ends the table.
static const DlgKeyButton s_aToolKeys[] = {
    { 'S', TV_ID_SELECT }, { 'D', TV_ID_PENCIL }, { 'L', TV_ID_LINE }, { 'E', TV_ID_ERASER }, { 0, 0 },
};

static LPCSTR ButtonBitmap(int id)
{
    // Indexed by child id, so the order must follow TV_ID_VZOOMOUT to TV_ID_ERASER. The vertical
    // and horizontal zoom pairs share their two bitmaps.
    static const LPCSTR s_apsz[] = { "SMLMAG", "BIGMAG", "SMLMAG", "BIGMAG", "SELECT", "PENCIL", "LINEDRAW", "ERASER" };
    return id >= 0 && id < 8 ? s_apsz[id] : NULL;
}

// ---- the selection

CSelection* CTempoSelection::Clone(CSEQ* pSeq)
{
    CTempoSelection* p = new (std::nothrow) CTempoSelection(pSeq);
    if (p) {
        p->m_lFrom = m_lFrom;
        p->m_lThru = m_lThru;
    }
    return p;
}

// Thru is kept as given and From is pulled back to it: SetRange(960, 480) gives 480 to 480, an
// empty span rather than a swapped one.
void CTempoSelection::SetRange(LONG lFrom, LONG lThru)
{
    m_lThru = lThru;
    m_lFrom = lFrom < lThru ? lFrom : lThru;
}

void CTempoSelection::SelectAll()
{
    const CTEMPOMAP* pMap = m_pSeq ? m_pSeq->m_pTempoMap : NULL;
    m_lFrom = 0;
    // Thru goes one tick past the last change so that this change lies before the end of the
    // range. An empty map gives 0 to 0.
    m_lThru = pMap && pMap->GETCOUNT() ? pMap->GETAT(pMap->GETCOUNT() - 1).m_lTime + 1 : 0;
}

// Collapses the range onto the song's Now time, or onto 0 without a song.
void CTempoSelection::SelectNone()
{
    m_lFrom = m_lThru = m_pSeq ? m_pSeq->m_lNow : 0;
}

// Keeps the range at the same musical place when the ticks per quarter change: from 120 to 480,
// the range 240 to 360 becomes 960 to 1440. A resolution of zero or less leaves it alone, which
// also avoids a division by zero.
void CTempoSelection::Rescale(int nOldPPQ, int nNewPPQ)
{
    if (nOldPPQ <= 0 || nNewPPQ <= 0)
        return;
    SetRange(MULDIV32(m_lFrom, nNewPPQ, nOldPPQ), MULDIV32(m_lThru, nNewPPQ, nOldPPQ));
}

// Makes a shadow of the song with its own tempo map, and a copy of this selection bound to that
// shadow. The two out pointers are written only on success, and the caller then holds both
// objects.
BOOL CTempoSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CSelection* pWork = Clone(pShadow->m_pShadow);
    if (!pWork || !ShadowCopyTempoMap(pShadow)) {
        // The copy refers to the shadow's sequence, so it goes before the shadow does. It may be
        // NULL here, which delete accepts.
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

// ---- settings

// a stored zoom outside the steps the view takes (0 among them) is the default
int TempoReadXres()
{
    int n = GetIniInt(s_szSection, "Xres", 50, NULL);
    return n < 10 || n > 100 || n % 10 ? 50 : n;
}

// Only the four vertical steps that TempoViewZoom moves between are accepted; any other stored
// number would leave its step chain, so it becomes 100.
int TempoReadYres()
{
    int n = GetIniInt(s_szSection, "Yres", 100, NULL);
    return n == 1 || n == 10 || n == 50 || n == 100 ? n : 100;
}

// With the top at 25000 and 100 per row, row 130 gives 12000, or 120.00. Rows above the pane or
// below the lowest tempo, as a drag outside it can give, are held to the valid limits.
int TempoOfRow(const CTempoView* pView, int y)
{
    LONG v = (LONG)pView->m_nTopValue - (LONG)pView->m_nScale * y;
    return v < SEQ_MINTEMPO ? SEQ_MINTEMPO : v > SEQ_MAXTEMPO ? SEQ_MAXTEMPO : (int)v;
}

// ---- the view object

CTempoView::CTempoView() : m_pSel(NULL), m_bCreated(FALSE)
{
    m_lLeft = m_lNowShown = g_pSeq ? g_pSeq->m_lNow : 0;
    m_nZoom = (short)TempoReadXres();
    m_nScale = (short)TempoReadYres();
    m_nTopValue = TEMPO_AXISTOP;
    m_nTimebase = (short)(g_pSeq ? g_pSeq->m_nTimebase : 120);
    m_pTool = new (std::nothrow) CRangeSelectTool(this, LoadCursor(NULL, IDC_ARROW));
    m_pSel = new (std::nothrow) CTempoSelection(g_pSeq);
}

CTempoView::~CTempoView()
{
    // the selection goes first, then the tool while this view still exists:
    // a select tool's last word (its range sink) then reaches nothing
    delete m_pSel;
    m_pSel = NULL;
    delete m_pTool;
    m_pTool = NULL;
    // During WM_DESTROY the window handle is still valid, so the placement can still be read from
    // it.
    if (m_hwnd && IsWindow(m_hwnd))
        SaveViewPlacement(m_hwnd, s_szPlacement);
    UnregisterView(this);
}

int CTempoView::GetMaxValue() { return SEQ_MAXTEMPO; }

// The select tool is handed this view as its range sink. The NULL test matters while the view is
// being destroyed and after WM_QUERYENDSESSION, when the selection is already gone.
void CTempoView::SetRange(LONG lFrom, LONG lThru)
{
    if (!m_pSel)
        return;
    m_pSel->SetRange(lFrom, lThru);
    UpdateFromThruDisplay();
}

// Used with the view window and with its panes. The cast gives NULL when no view is found or when
// it is of another kind.
static CTempoView* TempoViewFromHwnd(HWND hwnd)
{
    return dynamic_cast<CTempoView*>(ViewFromHwnd(hwnd));
}

CTempoView* GetTempoView() { return s_hwndView ? TempoViewFromHwnd(s_hwndView) : NULL; }
HWND GetTempoViewWnd() { return s_hwndView; }

static void InvalidatePanes(CTempoView* p)
{
    InvalidateRect(p->m_hwndScale, NULL, TRUE);
    InvalidateRect(p->m_hwndGraph, NULL, TRUE);
    InvalidateRect(p->m_hwndRuler, NULL, TRUE);
}

// Scrolls vertically only when the pane cannot hold the whole axis. At 10 per row and 300 rows the
// span is 3000, so tempo 12000 puts the top at 13500 and the tempo on row 150. At 100 per row the
// span of 30000 covers everything, so the top is pinned to 250.00.
void TempoViewShowTempo(HWND, int nTempo, CTempoView* p)
{
    if (!p || !p->m_hwndGraph)
        return;
    LONG lSpan = (LONG)GetClientHeight(p->m_hwndGraph) * p->m_nScale;
    if (lSpan > 32767)
        lSpan = 32767;
    if (lSpan < TEMPO_AXISTOP) {
        LONG lTop = nTempo + lSpan / 2;
        // Rounds the top down to a multiple of the scale so that rows fall on round tempos: at 50
        // per row, 19533 becomes 19500.
        lTop -= lTop % p->m_nScale;
        p->m_nTopValue = (short)(lTop < 0 ? 0 : lTop > TEMPO_AXISTOP ? TEMPO_AXISTOP : lTop);
    } else if (p->m_nTopValue == TEMPO_AXISTOP) {
        // Nothing moved, so nothing is repainted; a caller whose map has changed must invalidate
        // the panes itself.
        return;
    } else {
        p->m_nTopValue = TEMPO_AXISTOP;
    }
    GraphViewSetVScroll(p);
    InvalidatePanes(p);
}

// The tempo in force at t, taken from the map entry that INDEXFORTIME finds. It reads g_pSeq
// without a test, so callers check for a song first.
static int TempoAt(LONG t)
{
    const CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    return pMap->GETAT(pMap->INDEXFORTIME(t)).m_wTempo;
}

BOOL OpenTempoView()
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "TEMPO.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_TEMPO);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    HWND hwnd = CreateViewWindow(s_szPlacement, &mcs);
    if (!hwnd)
        return FALSE;
    // Centring needs the graph pane's height, so it waits until the window and its children exist.
    if (g_pSeq)
        TempoViewShowTempo(hwnd, TempoAt(g_pSeq->m_lNow), TempoViewFromHwnd(hwnd));
    return TRUE;
}

BOOL CloseTempoView()
{
    if (!s_hwndView)
        return FALSE;
    // An MDI child has to be closed through its client window. The message is sent, not posted, so
    // WM_DESTROY has run and s_hwndView is cleared on return.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)s_hwndView, 0);
    return TRUE;
}

// ---- layout, zoom, tools and keys

static void TempoViewLayout(CTempoView* p, int W, int H)
{
    // Being static, the scroll bar sizes are read once, at the first layout.
    static const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
    int cx = g_cxChar, cy = g_cyLine;
    // The tools and the scale share a left column 8 characters wide, and the ruler takes 3 text
    // lines at the top. The scroll bars stop short to leave room for their zoom buttons and an
    // empty corner: with W = 600 and vw = 17, the horizontal bar is 549 wide and its buttons start
    // at 549 and 566.
    const struct { int id, x, y, w, h; } a[] = {
        { TV_ID_VZOOMOUT, W - vw, H - 3 * hh, vw, hh }, { TV_ID_VZOOMIN, W - vw, H - 2 * hh, vw, hh },
        { TV_ID_HZOOMOUT, W - 3 * vw, H - hh, vw, hh }, { TV_ID_HZOOMIN, W - 2 * vw, H - hh, vw, hh },
        { TV_ID_SELECT, 0, 0, 4 * cx, 3 * cy / 2 }, { TV_ID_PENCIL, 4 * cx, 0, 4 * cx, 3 * cy / 2 },
        { TV_ID_LINE, 0, 3 * cy / 2, 4 * cx, 3 * cy / 2 }, { TV_ID_ERASER, 4 * cx, 3 * cy / 2, 4 * cx, 3 * cy / 2 },
        { TV_ID_GRAPH, 8 * cx, 3 * cy, W - 8 * cx - vw, H - 3 * cy - hh },
        { TV_ID_RULER, 8 * cx, 0, W - 8 * cx - vw, 3 * cy },
        { TV_ID_SCALE, 0, 3 * cy, 8 * cx, H - 3 * cy - hh },
        { TV_ID_VSCROLL, W - vw, 0, vw, H - 3 * hh }, { TV_ID_HSCROLL, 0, H - hh, W - 3 * vw, hh },
    };
    // The count matches the rows of the table above.
    HDWP hdwp = BeginDeferWindowPos(13);
    // Each call may return a new handle, so hdwp is replaced every time; once it is NULL the
    // remaining children are skipped and the batch is not ended. Sizes are held at 0 or more for a
    // window smaller than its fixed parts.
    for (const auto& r : a)
        if (HWND h = GetDlgItem(p->m_hwnd, r.id); h && hdwp)
            hdwp = DeferWindowPos(hdwp, h, NULL, r.x, r.y, r.w < 0 ? 0 : r.w, r.h < 0 ? 0 : r.h,
                                  SWP_NOZORDER | SWP_NOACTIVATE);
    if (hdwp)
        EndDeferWindowPos(hdwp);
    if (g_bPlaying)
        InvalidateRect(p->m_hwndGraph, NULL, TRUE);
    // Done after the move so that the panes already have their new size.
    GraphViewSetVScroll(p);
    GraphViewSetHScroll(p->m_lLeft, p);
}

// Returns FALSE, changing and storing nothing, when the axis is already at its limit. The two
// fields run opposite ways: m_nScale is tempo per row, so a larger value shows more, while a
// larger m_nZoom shows less time. Shift jumps straight to the limit.
static BOOL TempoViewZoom(CTempoView* p, int id, BOOL bShift)
{
    int x = p->m_nZoom, y = p->m_nScale, x2 = x, y2 = y;
    switch (id) {
    case TV_ID_VZOOMOUT:
        if (y >= 100) return FALSE;
        y2 = bShift ? 100 : y == 1 ? 10 : y == 10 ? 50 : 100;
        break;
    case TV_ID_VZOOMIN:
        if (y <= 1) return FALSE;
        y2 = bShift ? 1 : y == 100 ? 50 : y == 50 ? 10 : 1;
        break;
    case TV_ID_HZOOMOUT:
        x2 = bShift ? 10 : x - 10;
        if (x2 < 10 || x2 == x) return FALSE;
        break;
    case TV_ID_HZOOMIN:
        x2 = bShift ? 100 : x + 10;
        if (x2 > 100 || x2 == x) return FALSE;
        break;
    }
    if (y2 != y) {
        LONG h = GetClientHeight(p->m_hwndGraph);
        // Keeps the tempo in the middle row where it is. With 300 rows and a top of 25000, going
        // from 100 to 50 per row gives 25000 - 15000 + 7500 = 17500, and the middle stays at
        // 10000. The clamp below may shift it near the ends of the axis.
        LONG lTop = p->m_nTopValue - (LONG)y * h / 2 + (LONG)y2 * h / 2;
        p->m_nTopValue = (short)(lTop < 0 ? 0 : lTop > TEMPO_AXISTOP ? TEMPO_AXISTOP : lTop);
        p->m_nScale = (short)y2;
        GraphViewSetVScroll(p);
    }
    p->m_nZoom = (short)x2;
    GraphViewSetHScroll(p->m_lLeft, p);
    InvalidatePanes(p);
    // Both values are stored at each step, and the next view's constructor reads them back.
    WriteIniInt(s_szSection, "Xres", x2, NULL);
    WriteIniInt(s_szSection, "Yres", y2, NULL);
    return TRUE;
}

static void SetToolButtons(HWND hwnd, int idOn)
{
    for (int id = TV_ID_SELECT; id <= TV_ID_ERASER; id++)
        SendDlgItemMessage(hwnd, id, CHKBIT_SETSTATE, id == idOn ? 1 : 0, 0);
}

// Derives the button from the tool's type, with select for any other kind, so no separate record
// of the current tool is needed.
static int CurrentToolId(CTempoView* p)
{
    CMouseTool* t = p->m_pTool;
    if (dynamic_cast<CTempoPencilTool*>(t)) return TV_ID_PENCIL;
    if (dynamic_cast<CTempoLineTool*>(t)) return TV_ID_LINE;
    if (dynamic_cast<CTempoEraserTool*>(t)) return TV_ID_ERASER;
    return TV_ID_SELECT;
}

static void TempoViewOnCommand(CTempoView* p, int id, UINT nNotify)
{
    HWND hwnd = p->m_hwnd;
    if (id < TV_ID_VZOOMOUT || id > TV_ID_ERASER)
        return;
    // Owner-drawn buttons report the second of two quick clicks as a double click; taking both
    // makes each click a zoom step.
    if (nNotify == BN_CLICKED || nNotify == BN_DOUBLECLICKED) {
        if (id <= TV_ID_HZOOMIN) {
            TempoViewZoom(p, id, GetKeyState(VK_SHIFT) < 0);
        } else {
            CMouseTool* pTool = NULL;
            switch (id) {
            case TV_ID_SELECT: pTool = new (std::nothrow) CRangeSelectTool(p, LoadCursor(NULL, IDC_ARROW)); break;
            case TV_ID_PENCIL: pTool = new (std::nothrow) CTempoPencilTool; break;
            case TV_ID_LINE: pTool = new (std::nothrow) CTempoLineTool; break;
            case TV_ID_ERASER: pTool = new (std::nothrow) CTempoEraserTool; break;
            }
            if (pTool) {
                GraphViewSetTool(p, pTool);
                InvalidateRect(p->m_hwndGraph, NULL, FALSE);
            }
            // a ChkBit toggles itself: the buttons show the current tool again
            SetToolButtons(hwnd, pTool ? id : CurrentToolId(p));
        }
    }
    // A clicked child would keep the keyboard; giving the focus back to the view lets
    // TempoViewOnKey receive the keys.
    SetFocus(hwnd);
}

static void TempoViewOnKey(CTempoView* p, UINT nKey)
{
    // SB_LINEUP is 0, so -1 marks a key that does not scroll.
    int nCode = -1;
    switch (nKey) {
    case VK_PRIOR: nCode = SB_PAGEUP; break;
    case VK_NEXT: nCode = SB_PAGEDOWN; break;
    case VK_HOME: nCode = SB_TOP; break;
    case VK_END: nCode = SB_BOTTOM; break;
    case VK_UP: nCode = SB_LINEUP; break;
    case VK_DOWN: nCode = SB_LINEDOWN; break;
    case VK_DELETE:
        // Goes through the frame's Edit Delete command, so the key and the menu share one path.
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_DELETE, 0);
        return;
    }
    if (nCode >= 0) {
        // Scrolling is refused while the mouse is captured, because moving the axis in mid-drag
        // would change what the rows mean. The beep also tells that the axis could not move.
        if (GetCapture() || !GraphViewOnVScroll(nCode, 0, p))
            MessageBeep(0);
        return;
    }
    DlgKeyTableToButton(p->m_hwnd, nKey, s_aToolKeys);
}

// ---- painting

static void DrawHandle(HDC hdc, int x, int y)
{
    HGDIOBJ hOld = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, x - 1, y - 1, x + 2, y + 2);
    SelectObject(hdc, hOld);
}

static void TempoGraphPaint(CTempoView* p, HWND hwnd)
{
    int W = GetClientWidth(hwnd);
    LONG lRight = GraphViewTimeOfColumn(W, p);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    RECT rc = ps.rcPaint;
    // One row past tempo 0: with the top at 25000 and 100 per row this is 251. The grid and the
    // inverted selection are kept above it.
    int yZero = p->m_nTopValue / p->m_nScale + 1;
    if (rc.bottom > yZero)
        rc.bottom = yZero;
    if (rc.top >= rc.bottom || !g_pSeq) {
        // BeginPaint needs its EndPaint on this early way out too.
        EndPaint(hwnd, &ps);
        return;
    }
    // The grid gets a copy with the cut rectangle, so EndPaint still receives the original
    // structure.
    PAINTSTRUCT psGrid = ps;
    psGrid.rcPaint = rc;
    GraphViewDrawGrid(p, hdc, &psGrid, 20, lRight);
    HPEN hpen = CreatePen(PS_SOLID, 2, GetRoleColor(4));
    HGDIOBJ hOldPen = SelectObject(hdc, hpen);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    const CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    // Starts with the change in force at the left edge, which may lie before it, so the curve
    // enters the pane at the right height.
    int i = pMap->INDEXFORTIME(p->m_lLeft), n = pMap->GETCOUNT();
    CTEMPO t = pMap->GETAT(i);
    int x = 0, y = GraphViewRowOfValue(t.m_wTempo, p);
    MoveToEx(hdc, 0, y, NULL);
    // A change before the left edge gets no handle, because column 0 is not where it happens.
    if (t.m_lTime >= p->m_lLeft)
        DrawHandle(hdc, 0, y);
    // Each turn draws the riser at x from the previous level to y, then the level run to the next
    // change. The last change, or one beyond the right edge, runs to W and ends the loop. Handles
    // may be drawn between the lines because Rectangle does not move the current position.
    for (;;) {
        int x2, y2;
        BOOL bMore = ++i < n;
        LONG lNext = 0;
        if (bMore) {
            CTEMPO t2 = pMap->GETAT(i);
            lNext = t2.m_lTime;
            y2 = GraphViewRowOfValue(t2.m_wTempo, p);
            x2 = GraphViewColumnOfTime(t2.m_lTime, p);
            if (x2 < W)
                DrawHandle(hdc, x2, y2);
            else
                x2 = W;
        } else {
            x2 = W;
            y2 = y;
        }
        LineTo(hdc, x, y);
        LineTo(hdc, x2, y);
        if (!bMore || lNext > lRight)
            break;
        x = x2;
        y = y2;
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hpen);
    CTempoSelection* pSel = p->m_pSel;
    // Comes last because it inverts the grid and curve already drawn. A range that starts or ends
    // outside the pane is cut to its edges.
    if (s_bActive && pSel && pSel->m_lThru >= p->m_lLeft && pSel->m_lFrom < lRight) {
        int xFrom = pSel->m_lFrom < p->m_lLeft ? 0 : GraphViewColumnOfTime(pSel->m_lFrom, p);
        int xThru = pSel->m_lThru > lRight ? W + 1 : GraphViewColumnOfTime(pSel->m_lThru, p);
        PatBlt(hdc, xFrom, rc.top, xThru - xFrom, rc.bottom - rc.top + 1, DSTINVERT);
    }
    EndPaint(hwnd, &ps);
}

// Turns hundredths into text, with the whole part padded to 3 places: 12050 gives 120.50 and 805
// gives 8.05 after two blanks. The text is cut to cch.
static void FormatTempo(int v, LPSTR psz, int cch, LPCSTR pszTail)
{
    snprintf(psz, cch, "%3d.%02d%s", v / 100, v % 100, pszTail);
}

static void TempoScalePaint(CTempoView* p, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    LONG r = p->m_nScale, top = p->m_nTopValue, step = 20 * r;
    LONG yZero = top / r, yLast = ps.rcPaint.bottom < yZero ? ps.rcPaint.bottom : yZero;
    // Finds the first multiple of 20 rows' worth at or below the top. With a top of 13500 and 10
    // per row the step is 200, so the first label is 13400 on row 10; later ones follow every 20
    // rows, the spacing also given to the graph's grid.
    LONG v = top - top % step, y = (top % step) / r;
    char sz[16];
    for (; v >= 0 && y <= yLast; v -= step, y += 20) {
        MoveToEx(hdc, 0, (int)y, NULL);
        LineTo(hdc, ps.rcPaint.right, (int)y);
        FormatTempo((int)v, sz, sizeof sz, "");
        TextOut(hdc, 0, (int)y + 1, sz, lstrlen(sz));
    }
    // The zero line is drawn separately so that the axis end is marked even where the steps above
    // did not draw it.
    if (yZero <= yLast) {
        MoveToEx(hdc, 0, (int)yZero, NULL);
        LineTo(hdc, ps.rcPaint.right, (int)yZero);
        FormatTempo(0, sz, sizeof sz, "");
        TextOut(hdc, 0, (int)yZero + 1, sz, lstrlen(sz));
    }
    SelectObject(hdc, hOld);
    EndPaint(hwnd, &ps);
}

static void TempoGraphShowStatus(CTempoView* p, int x, int y)
{
    // During a captured drag x can be left of the pane; it then counts as column 0.
    LONG t = GraphViewTimeOfColumn(x < 0 ? 0 : x, p);
    int v = (int)((LONG)p->m_nTopValue - (LONG)p->m_nScale * y);
    if (t == s_lShownTime && v == s_nShownTempo)
        return;
    s_lShownTime = t;
    s_nShownTempo = v;
    char szTime[VALUE_TEXTMAX + 2] = "", szTempo[32];
    FormatValue(&t, VT_TIME, szTime, 0, VALUE_TEXTMAX);
    lstrcat(szTime, "  ");
    // Rows below zero read 0.00. The trailing blanks here and after the time paint over what is
    // left of a longer earlier text.
    FormatTempo(v < 0 ? 0 : v, szTempo, sizeof szTempo, "      ");
    HDC hdc = GetDC(p->m_hwndRuler);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    TextOut(hdc, g_cxChar, 0, szTime, lstrlen(szTime));
    TextOut(hdc, 12 * g_cxChar, 0, szTempo, lstrlen(szTempo));
    SelectObject(hdc, hOld);
    ReleaseDC(p->m_hwndRuler, hdc);
}

LRESULT CALLBACK TempoGraphWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A parent receives WM_DESTROY before its children are destroyed, so a pane can still get
    // messages once the view is deleted; these take the default path.
    CTempoView* p = TempoViewFromHwnd(hwnd);
    if (!p)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        TempoGraphPaint(p, hwnd);
        return 0;
    }
    // The read-out does not consume the move; it goes on to GraphPaneMouse below.
    if (msg == WM_MOUSEMOVE)
        TempoGraphShowStatus(p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (GraphPaneMouse(hwnd, msg, wParam, lParam))
        return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TempoRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return GraphRulerWndProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TempoScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTempoView* p = TempoViewFromHwnd(hwnd);
    if (msg == WM_PAINT && p) {
        TempoScalePaint(p, hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- song changes

static void TempoViewOnSongChanged(CTempoView* p, int nHint, LPARAM lValue)
{
    switch (nHint) {
    case HINT_SONGOPENED:
        // The old selection is bound to the previous song, so it is replaced rather than reset.
        delete p->m_pSel;
        p->m_pSel = new (std::nothrow) CTempoSelection(g_pSeq);
        if (g_pSeq)
            TempoViewShowTempo(p->m_hwnd, TempoAt(g_pSeq->m_lNow), p);
        InvalidatePanes(p);
        break;
    case HINT_TEMPO:
        // The value is the time of the change, and its tempo is scrolled into view. The repaint
        // below is still needed, since TempoViewShowTempo returns early when the whole axis
        // already fits.
        if (g_pSeq)
            TempoViewShowTempo(p->m_hwnd, TempoAt((LONG)lValue), p);
        InvalidatePanes(p);
        break;
    case HINT_METER: case HINT_COLORS:
        InvalidatePanes(p);
        break;
    case HINT_NOW:
        GraphViewSetNow((LONG)lValue, p);
        break;
    case HINT_TIMEBASE: {
        // The high word is the new resolution and the low word the old: going from 120 to 480
        // moves a left edge of 960 to 3840, the same musical place.
        int nNew = HIWORD(lValue), nOld = LOWORD(lValue);
        if (nNew > 0 && nOld > 0) {
            p->m_lLeft = MULDIV32(p->m_lLeft, nNew, nOld);
            p->m_nTimebase = (short)nNew;
        }
        InvalidatePanes(p);
        break;
    }
    }
}

// ---- the view window

static BOOL TempoViewOnCreate(HWND hwnd)
{
    CTempoView* p = new (std::nothrow) CTempoView;
    if (!p)
        return FALSE;
    // Registered before the children are made, so that their messages can already find the view.
    RegisterView(p, hwnd);
    s_hwndView = hwnd;
    if (!p->m_pTool || !p->m_pSel)
        return FALSE;
    if (!GraphViewCreateVScroll(TV_ID_VSCROLL, p) || !GraphViewCreateHScroll(TV_ID_HSCROLL, p)
        || !GraphViewCreateRuler(TV_ID_RULER, "TEMPO.3", p) || !GraphViewCreateScalePane(TV_ID_SCALE, "TEMPO.4", p)
        || !GraphViewCreateGraphPane(TV_ID_GRAPH, "TEMPO.2", p))
        return FALSE;
    HINSTANCE hInst = GetModuleHandle(NULL);
    // The children start with no size; the first WM_SIZE places them. The loops rely on the zoom
    // ids and the tool ids each being consecutive.
    for (int id = TV_ID_VZOOMOUT; id <= TV_ID_HZOOMIN; id++)
        if (!CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                          (HMENU)(INT_PTR)id, hInst, NULL))
            return FALSE;
    for (int id = TV_ID_SELECT; id <= TV_ID_ERASER; id++)
        if (!CreateWindow(g_szChkBitClass, ButtonBitmap(id), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                          (HMENU)(INT_PTR)id, hInst, NULL))
            return FALSE;
    // Matches the select tool that the constructor installed.
    SendDlgItemMessage(hwnd, TV_ID_SELECT, CHKBIT_SETSTATE, 1, 0);
    p->m_bCreated = TRUE;
    return TRUE;
}

// Also ends a failed WM_CREATE. If no view was registered the lookup gives NULL, and deleting that
// does nothing.
static void TempoViewOnDestroy(HWND hwnd)
{
    delete TempoViewFromHwnd(hwnd);
    if (s_hwndView == hwnd)
        s_hwndView = NULL;
    s_lShownTime = 0x7FFFFFFF;
    s_nShownTempo = -1;
}

static LRESULT TempoViewProc(CTempoView* p, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // A minimized size would squeeze every pane to nothing, so the layout is left alone. The
        // message still goes on to DefViewProc.
        if (wParam != SIZE_MINIMIZED)
            TempoViewLayout(p, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_QUERYENDSESSION:
        // From here on WMU_GETSELECTION answers 0 and SetRange does nothing.
        delete p->m_pSel;
        p->m_pSel = NULL;
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pdis = (const DRAWITEMSTRUCT*)lParam;
        // Only the four zoom buttons are owner-drawn; the tool buttons paint themselves.
        if (pdis->CtlID <= TV_ID_HZOOMIN)
            DRAWBITMAPBUTTON(GetModuleHandle(NULL), ButtonBitmap((int)pdis->CtlID), pdis);
        return TRUE;
    }
    case WM_KEYDOWN: TempoViewOnKey(p, (UINT)wParam); return 0;
    case WM_COMMAND: TempoViewOnCommand(p, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_HSCROLL: GraphViewOnHScroll(LOWORD(wParam), (short)HIWORD(wParam), p); return 0;
    case WM_VSCROLL: GraphViewOnVScroll(LOWORD(wParam), (short)HIWORD(wParam), p); return 0;
    case WM_MDIACTIVATE:
        // Both the window losing activation and the one gaining it get this message; lParam names
        // the one gaining it. The graph is repainted because its inverted range appears or
        // vanishes.
        s_bActive = (HWND)lParam == hwnd;
        InvalidateRect(hwnd, NULL, FALSE);
        InvalidateRect(p->m_hwndGraph, NULL, FALSE);
        break;
    case WMU_SONGCHANGED: TempoViewOnSongChanged(p, (int)wParam, lParam); return 0;
    case WMU_GETVIEWCOMMAND: return IDM_VIEW_TEMPO;
    case WMU_SAVEVIEWSTATE: SaveViewPlacement(hwnd, s_szPlacement); return 0;
    // Cast to the base class first, because the receiver gets a plain number and can only turn it
    // back into a CSelection pointer.
    case WMU_GETSELECTION: return (LRESULT)(CSelection*)p->m_pSel;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

// Creation and destruction are handled here because they make and delete the view. Any other
// message without a view, such as those sent before WM_CREATE, falls through to DefViewProc.
LRESULT CALLBACK TempoViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        if (!TempoViewOnCreate(hwnd)) {
            TempoViewOnDestroy(hwnd);
            // Makes the window creation fail, so OpenTempoView returns FALSE.
            return -1;
        }
        break;
    case WM_DESTROY:
        TempoViewOnDestroy(hwnd);
        break;
    default:
        if (CTempoView* p = TempoViewFromHwnd(hwnd))
            return TempoViewProc(p, hwnd, msg, wParam, lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

// after the frame: the tempo limits are the engine's fixed range (8.00 to 250.00): nothing to fetch
BOOL InitTempoView(HWND)
{
    return TRUE;
}
