// The Controllers view's frame: the view object, its children and layout,
// keys, commands, the ruler's combo boxes, painting and song changes.
#include "songviews/controllers/controllers.h"
#include <stdio.h>
#include <windowsx.h>
#include "resource.h"
#include "res_controllers.h"
#include "orvutil.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/values.h"
#include "app/commands/menus.h"
#include "app/controlbar/controlbar.h"
#include "shell/viewbase/tempcursor.h"
#include "core/transport/transport.h"
#include "shell/helpers/classrows.h"

const char g_szControllersSection[] = "Controllers View";
static const char s_szClass[] = "CV.1";

// The last row is all zeros and closes the table, so new keys go before it.
static const DlgKeyButton s_aToolKeys[] = {
    { 'S', CV_ID_SELECT }, { 'D', CV_ID_PENCIL }, { 'L', CV_ID_LINE }, { 'E', CV_ID_ERASER }, { 0, 0 },
};

// The child id is the index into the table, so its order must follow CV_ID_ZOOMOUT (0) to
// CV_ID_ERASER (5): id 3 gives PENCIL. Other ids give NULL, which WM_DRAWITEM takes as nothing to
// draw.
static LPCSTR ButtonBitmap(int id)
{
    static const LPCSTR s_apsz[] = { "SMLMAG", "BIGMAG", "SELECT", "PENCIL", "LINEDRAW", "ERASER" };
    return id >= 0 && id < 6 ? s_apsz[id] : NULL;
}

// ---- settings

int CtrlReadKind()
{
    int n = GetIniInt(g_szControllersSection, "Control", 1, NULL);
    // The valid range starts at -2, because the wheel and aftertouch are stored as negative kinds.
    // A value outside -2..120 falls back to controller 1.
    return n < CTRLKIND_WHEEL || n > 120 ? 1 : n;
}

int CtrlReadZoom()
{
    int n = GetIniInt(g_szControllersSection, "Xres", 50, NULL);
    // The limits are those of the zoom buttons. A value between their steps, such as 55, is kept
    // as it is.
    return n < 10 || n > 100 ? 50 : n;
}

// ---- the view object

CControllersView::CControllersView(HWND hwndFrame, CTRACK* pTrack)
    : m_pTrack(pTrack), m_sel(g_pSeq, pTrack, 0, this), m_pCurrentClip(NULL), m_nKind(1), m_nChannel(0),
      m_nShownValue(-1), m_lShownTime(0x7FFFFFFF), m_bCreated(FALSE)
{
    // Registration has to come before the children are made: the ruler's WM_CREATE runs inside
    // this constructor and finds the view through its parent window. The kind and channel set
    // below are read there too, to fill and preselect the combo boxes.
    RegisterView(this, hwndFrame);
    m_pCurrentClip = pTrack->FINDSTREAMNEARTIME(g_pSeq->m_lNow);
    SetControllerKind(this, CtrlReadKind());
    m_lLeft = m_lNowShown = g_pSeq->m_lNow;
    m_nZoom = (short)CtrlReadZoom();
    m_nChannel = (short)CtrlDefaultChannel(this);
    m_nTimebase = (short)g_pSeq->m_nTimebase;
    m_pTool = new (std::nothrow) CCtrlSelectTool;
    SetViewCaption(hwndFrame, GetMenuItemText(IDM_VIEW_CONTROLLERS), pTrack->m_nNumber);
    // An early return leaves m_bCreated FALSE. ControllersWndProc then deletes the object and
    // refuses the window.
    if (!GraphViewCreateVScroll(CV_ID_VSCROLL, this) || !GraphViewCreateHScroll(CV_ID_HSCROLL, this)
        || !GraphViewCreateRuler(CV_ID_RULER, "CV.3", this) || !GraphViewCreateScalePane(CV_ID_SCALE, "CV.4", this)
        || !GraphViewCreateGraphPane(CV_ID_GRAPH, "CV.2", this))
        return;
    HINSTANCE hInst = GetModuleHandle(NULL);
    // The buttons are made with no size; ControllersLayout places them when WM_SIZE arrives.
    for (int id = CV_ID_ZOOMOUT; id <= CV_ID_ZOOMIN; id++)
        if (!CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwndFrame,
                          (HMENU)(INT_PTR)id, hInst, NULL))
            return;
    for (int id = CV_ID_SELECT; id <= CV_ID_ERASER; id++)
        if (!CreateWindow(g_szChkBitClass, ButtonBitmap(id), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwndFrame,
                          (HMENU)(INT_PTR)id, hInst, NULL))
            return;
    GraphViewSetVScroll(this);
    GraphViewSetHScroll(m_lLeft, this);
    SendDlgItemMessage(hwndFrame, CV_ID_SELECT, CHKBIT_SETSTATE, 1, 0);
    m_bCreated = TRUE;
}

// Runs during the frame's WM_DESTROY, when the window still exists and its placement can be read.
// An iconic frame is left out, so its minimized state does not replace the stored placement.
CControllersView::~CControllersView()
{
    if (m_hwnd && IsWindow(m_hwnd) && !IsIconic(m_hwnd))
        SaveViewPlacement(m_hwnd, s_szClass);
    UnregisterView(this);
}

int CControllersView::GetMaxValue()
{
    // The wheel has 14 bits, so it reaches 16383; controllers and aftertouch have 7.
    return m_nKind == CTRLKIND_WHEEL ? 0x3FFF : 127;
}

// m_sel was given this object as its predicate, so what counts as selectable follows m_nKind and
// m_nChannel at the time of the call. The range test relies on the EVK_ values being in order,
// with the channel events from EVK_NOTE up to just below EVK_SYSX.
BOOL CControllersView::IsEventInSet(const CEVENT& e)
{
    int k = e.GETKIND();
    if (k < EVK_NOTE || k >= EVK_SYSX || e.GETCHANNEL() != m_nChannel)
        return FALSE;
    return (k == EVK_CONTROL && e.m_bData1 == m_nKind) || (k == EVK_CHANAFT && m_nKind == CTRLKIND_AFTERTOUCH)
        || (k == EVK_WHEEL && m_nKind == CTRLKIND_WHEEL);
}

// Applies the same kind and channel test as IsEventInSet, but also picks out the value. Painting
// and GetControllerRect use it, so an event it turns down has no bar.
BOOL GetControllerValue(const CControllersView* pView, const CEVENT& e, int* pnValue)
{
    *pnValue = 0;
    if (!e.ISMIDI() || e.GETKIND() == EVK_SYSX || e.GETCHANNEL() != pView->m_nChannel)
        return FALSE;
    // Where the value lies depends on the message: a controller has its number in the first data
    // byte and the value in the second, channel aftertouch has just the one byte, and the wheel's
    // 14 bits are put together by GETWHEEL.
    switch (e.GETKIND()) {
    case EVK_CONTROL:
        if (e.m_bData1 != pView->m_nKind) return FALSE;
        *pnValue = e.m_bData2 & 0x7F;
        return TRUE;
    case EVK_CHANAFT:
        if (pView->m_nKind != CTRLKIND_AFTERTOUCH) return FALSE;
        *pnValue = e.m_bData1 & 0x7F;
        return TRUE;
    case EVK_WHEEL:
        if (pView->m_nKind != CTRLKIND_WHEEL) return FALSE;
        *pnValue = e.GETWHEEL();
        return TRUE;
    }
    return FALSE;
}

// Sets the kind together with its vertical scale, which must never be changed apart. m_nScale is
// the number of value units in one pixel row: 128 for the wheel, 1 otherwise. Both kinds so get
// the same height, as 16383 / 128 and 127 / 1 both put the lowest value in row 127. Nothing is
// redrawn here; that is left to the caller.
void SetControllerKind(CControllersView* pView, int nKind)
{
    pView->m_nKind = (short)nKind;
    BOOL bWheel = nKind == CTRLKIND_WHEEL;
    pView->m_nScale = bWheel ? 128 : 1;
    pView->m_nTopValue = bWheel ? 16383 : 127;
}

// A channel set on the track wins, masked to 0..15. With -1 the clips are searched in order for
// the first wheel or controller event, whatever its controller number, and its channel is used.
// Without such an event the result is channel 0.
int CtrlDefaultChannel(const CControllersView* pView)
{
    if (pView->m_pTrack->m_nChannel != -1)
        return pView->m_pTrack->m_nChannel & 15;
    CTempCursor wait;
    // The scan may go through every event of the track. The loops leave by break and not by
    // return, so that EndTempCursor is reached.
    BeginWaitCursor(&wait);
    int nChannel = 0;
    const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
    for (int i = 0; i < clips.GETCOUNT() && !nChannel; i++) {
        CSTREAM* pClip = clips.GETAT(i);
        // The flag is needed because channel 0 is a valid find: nChannel alone could not tell it
        // from nothing found, and the search would run on into the next clip.
        BOOL bFound = FALSE;
        for (int k = 0; k < pClip->GETCOUNT(); k++) {
            int nKind = pClip->GETAT(k).GETKIND();
            if (nKind == EVK_WHEEL || nKind == EVK_CONTROL) {
                nChannel = pClip->GETAT(k).GETCHANNEL();
                bFound = TRUE;
                break;
            }
        }
        if (bFound) break;
    }
    EndTempCursor(&wait);
    return nChannel;
}

CControllersView* ControllersViewFromHwnd(HWND hwnd)
{
    // The cast gives NULL for a window without a view and for one that belongs to another kind of
    // view, so callers must test the result.
    return dynamic_cast<CControllersView*>(ViewFromHwnd(hwnd));
}

// Turns a pixel row back into a value. Row 27 of a controller gives 127 - 27 = 100. Rows above or
// below the scale, reached when a drag leaves the pane, are clamped to the ends.
int CtrlValueOfRow(const CControllersView* pView, int y)
{
    LONG v = (LONG)pView->m_nTopValue - (LONG)pView->m_nScale * y;
    if (pView->m_nKind == CTRLKIND_WHEEL) {
        // The added 1 puts the wheel's centre on a row: row 64 gives 16383 - 8192 + 1 = 8192
        // exactly, and row 128 gives 0. Row 0 would give 16384 and is clamped.
        v += 1;
        return v < 0 ? 0 : v > 16383 ? 16383 : (int)v;
    }
    return v < 0 ? 0 : v > 127 ? 127 : (int)v;
}

// ---- bars and hits

static int ColumnOf(const CControllersView* pView, LONG t)
{
    return GraphViewColumnOfTime(t, pView);
}

// The bar's rectangle in graph pane pixels, two columns wide, or an empty one when the event is
// not shown. A controller bar stands on row 127: value 100 gives top 27 and bottom 128.
RECT GetControllerRect(const CControllersView* pView, CSTREAM* pClip, int nIndex)
{
    RECT rc = { 0, 0, 0, 0 };
    const CEVENT& e = pClip->GETAT(nIndex);
    int v;
    if (!GetControllerValue(pView, e, &v))
        return rc;
    int VT = pView->m_nTopValue, r = pView->m_nScale < 1 ? 1 : pView->m_nScale;
    rc.left = ColumnOf(pView, e.GETTIME());
    rc.right = rc.left + 2;
    if (pView->m_nKind == CTRLKIND_WHEEL) {
        // Wheel bars grow from the centre in row (16383 - 8192) / 128 = 63. Value 12288 goes up
        // from there to row 31, and value 0 goes down to row 127, so top and bottom change roles
        // at 8192.
        if (v < 8192) {
            rc.top = (VT - 8192) / r;
            rc.bottom = (VT - v) / r;
        } else {
            rc.top = (VT - v) / r;
            rc.bottom = (VT - 8192) / r;
        }
    } else {
        rc.top = (VT - v) / r;
        rc.bottom = VT / r;
    }
    // The bottom of a RECT is exclusive. The extra row also keeps a bar of value 0 or a centred
    // wheel from being empty, so it can still be hit and invalidated.
    rc.bottom += 1;
    return rc;
}

void InvalidateControllerEvent(CControllersView* pView, CSTREAM* pClip, int nIndex)
{
    RECT rc = GetControllerRect(pView, pClip, nIndex);
    // An event of another kind or channel has an empty rectangle and causes no repaint.
    if (!IsRectEmpty(&rc))
        InvalidateRect(pView->m_hwndGraph, &rc, TRUE);
}

// Finds the bar under a point. The time is stored whether or not a bar is hit; a miss gives the
// current clip and index -1. Where bars overlap, the first one in clip order and then in event
// order wins.
BOOL CtrlHitTest(CControllersView* pView, int x, int y, CSTREAM** ppClip, int* pnIndex, LONG* plTime)
{
    *plTime = GraphViewTimeOfColumn(x, pView);
    LONG lRight = GraphViewRightTime(pView);
    POINT pt = { x, y };
    const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
    for (int i = 0; i < clips.GETCOUNT(); i++) {
        CSTREAM* pClip = clips.GETAT(i);
        // Events are in time order within a clip, so the search starts at the left edge and stops
        // at the first event past the right one.
        for (int k = pClip->INDEXFORTIMEGE(pView->m_lLeft); k < pClip->GETCOUNT(); k++) {
            const CEVENT& e = pClip->GETAT(k);
            if (e.GETTIME() >= lRight) break;
            if (!pView->IsEventInSet(e)) continue;
            RECT rc = GetControllerRect(pView, pClip, k);
            if (PtInRect(&rc, pt)) {
                *ppClip = pClip;
                *pnIndex = k;
                return TRUE;
            }
        }
    }
    *ppClip = pView->m_pCurrentClip;
    *pnIndex = -1;
    return FALSE;
}

void CtrlSetCurrentClip(CControllersView* pView, CSTREAM* pClip)
{
    pView->m_pCurrentClip = pClip;
    // The bars keep their shape and just change pens, so the background need not be erased.
    InvalidateRect(pView->m_hwndGraph, NULL, FALSE);
}

// Makes the next or previous clip current, going round at the ends, and moves the song's now time
// to its start. With fewer than two clips there is nowhere to go, hence the beep.
void CtrlStepClip(CControllersView* pView, BOOL bForward)
{
    const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
    int n = clips.GETCOUNT();
    if (n < 2) {
        MessageBeep(0);
        return;
    }
    int i = 0;
    while (i < n && clips.GETAT(i) != pView->m_pCurrentClip) i++;
    if (i == n) return;
    // This object lives until the function returns, so it covers both the clip change and SETNOW.
    CPAUSER pause(g_pSeq);
    // Adding n - 1 steps back without going negative: from clip 0 of 3 the result is (0 + 2) % 3 =
    // 2.
    i = bForward ? (i + 1) % n : (i + n - 1) % n;
    CtrlSetCurrentClip(pView, clips.GETAT(i));
    g_pSeq->SETNOW(clips.GETAT(i)->GETSTARTTIME());
}

// Writes the time and value straight into the ruler, outside WM_PAINT. A repeated pair is skipped,
// which spares redrawing on mouse moves that change nothing. The constructor's start values, -1
// and 0x7FFFFFFF, keep the first real read-out from being taken for a repeat.
void ShowControllerStatus(CControllersView* pView, int nValue, LONG lTime)
{
    if (nValue == pView->m_nShownValue && lTime == pView->m_lShownTime)
        return;
    pView->m_nShownValue = nValue;
    pView->m_lShownTime = lTime;
    if (!pView->m_hwndRuler) return;
    char szTime[VALUE_TEXTMAX], szFormat[32], szText[64];
    szTime[0] = 0;
    FormatValue(&lTime, 14, szTime, 0, sizeof szTime);
    // The wheel is shown relative to its centre, so 8192 reads 0 and the range is -8192..8191. The
    // clamp is needed because the graph pane passes on values computed from rows outside the
    // scale.
    int v = pView->m_nKind == CTRLKIND_WHEEL ? nValue - 8192 : nValue;
    int lo = pView->m_nKind == CTRLKIND_WHEEL ? -8192 : 0, hi = pView->m_nKind == CTRLKIND_WHEEL ? 8191 : 127;
    v = v < lo ? lo : v > hi ? hi : v;
    // The format in the resources must take a string and then an int, like this fallback. The
    // padded fields matter: the text is drawn with a background colour, so the padding wipes out
    // what a longer earlier text left behind.
    if (!LoadString(GetModuleHandle(NULL), IDS_CTRL_STATUS, szFormat, sizeof szFormat))
        lstrcpy(szFormat, "%-13s %-5d ");
    snprintf(szText, sizeof szText, szFormat, szTime, v);
    HDC hdc = GetDC(pView->m_hwndRuler);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    TextOut(hdc, g_cxChar, 0, szText, lstrlen(szText));
    SelectObject(hdc, hOld);
    ReleaseDC(pView->m_hwndRuler, hdc);
}

// ---- opening and closing

BOOL OpenControllersView()
{
    return OpenViewOverActiveTrack(s_szClass);
}

BOOL CloseControllersView(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The message is sent, not posted, so the frame's WM_DESTROY has deleted the view object when
    // this returns. A caller holding a view pointer must not use it afterwards.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    return TRUE;
}

// ---- layout

int ControllersLayoutRects(int W, int H, int c, int l, int sx, int sy, CtrlLayoutRect* p)
{
    // The left strip is 8 * c wide, with two by two tool buttons above the scale; the ruler lies
    // over the graph. The horizontal scroll bar stops 3 * sx short to leave room for the zoom
    // buttons: with W = 640 and sx = 16 it ends at 592, the buttons begin at 592 and 608, and the
    // corner begins at 624.
    const CtrlLayoutRect a[] = {
        { CV_ID_HSCROLL, 0, H - sy, W - 3 * sx, sy },
        { CV_ID_VSCROLL, W - sx, 0, sx, H - sy },
        { CV_ID_SELECT, 0, 0, 4 * c, 3 * l / 2 },
        { CV_ID_PENCIL, 4 * c, 0, 4 * c, 3 * l / 2 },
        { CV_ID_LINE, 0, 3 * l / 2, 4 * c, 3 * l / 2 },
        { CV_ID_ERASER, 4 * c, 3 * l / 2, 4 * c, 3 * l / 2 },
        { CV_ID_ZOOMOUT, W - 3 * sx, H - sy, sx, sy },
        { CV_ID_ZOOMIN, W - 2 * sx, H - sy, sx, sy },
        { CV_ID_RULER, 8 * c, 0, W - 8 * c - sx, 3 * l },
        { CV_ID_SCALE, 0, 3 * l, 8 * c, H - 3 * l - sy },
        { CV_ID_GRAPH, 8 * c, 3 * l, W - 8 * c - sx, H - 3 * l - sy },
    };
    int n = (int)(sizeof a / sizeof a[0]);
    for (int i = 0; i < n; i++) {
        p[i] = a[i];
        if (p[i].cx < 0) p[i].cx = 0;       // a window too small for the panes
        if (p[i].cy < 0) p[i].cy = 0;
    }
    return n;
}

static void ControllersLayout(HWND hwnd, UINT nType, int W, int H)
{
    // A minimized frame has no useful client size, so the children stay where they are.
    if (nType == SIZE_MINIMIZED)
        return;
    static int s_sx = GetSystemMetrics(SM_CXVSCROLL), s_sy = GetSystemMetrics(SM_CYHSCROLL);
    // ControllersLayoutRects writes one entry for each row of its table and is not told this size.
    // A row added there needs a larger array here.
    CtrlLayoutRect a[11];
    int n = ControllersLayoutRects(W, H, g_cxChar, g_cyLine, s_sx, s_sy, a);
    HDWP hdwp = BeginDeferWindowPos(n);
    // DeferWindowPos returns NULL on failure and the batch is then lost; the loop stops, and
    // EndDeferWindowPos must not be called with it.
    for (int i = 0; i < n && hdwp; i++) {
        HWND h = GetDlgItem(hwnd, a[i].id);
        if (h)
            hdwp = DeferWindowPos(hdwp, h, NULL, a[i].x, a[i].y, a[i].cx, a[i].cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hdwp)
        EndDeferWindowPos(hdwp);
}

// ---- keys and commands

// A stroke under way ends before a key acts: the new tool never inherits the
// old one's half-made stroke, and nothing is stored from it.
static void EndStroke(CControllersView* pView)
{
    HWND hwndCap = GetCapture();
    // A capture held by a window outside this view is not ours to end.
    if (!hwndCap || (hwndCap != pView->m_hwnd && !IsChild(pView->m_hwnd, hwndCap)))
        return;
    SendMessage(hwndCap, WM_CANCELMODE, 0, 0);
    // Handling WM_CANCELMODE may already have given up the capture, so it is released only if the
    // same window still has it.
    if (GetCapture() == hwndCap)
        ReleaseCapture();
    // The repaint clears away whatever the unfinished stroke had drawn.
    InvalidateRect(hwndCap, NULL, TRUE);
}

static void ControllersOnKey(CControllersView* pView, UINT nKey)
{
    // Shift, Ctrl and Alt by themselves do not end a stroke, since they may be pressed in the
    // middle of one.
    if (nKey != VK_SHIFT && nKey != VK_CONTROL && nKey != VK_MENU)
        EndStroke(pView);
    // SB_LINEUP is 0, so no scroll key has to be marked by -1 and tested with >= 0.
    int nVCode = -1;
    switch (nKey) {
    case VK_PRIOR: nVCode = SB_PAGEUP; break;
    case VK_NEXT: nVCode = SB_PAGEDOWN; break;
    case VK_HOME: nVCode = SB_TOP; break;
    case VK_END: nVCode = SB_BOTTOM; break;
    case VK_UP: nVCode = SB_LINEUP; break;
    case VK_DOWN: nVCode = SB_LINEDOWN; break;
    }
    if (nVCode >= 0) {
        // A capture still present after EndStroke belongs to a window outside this view. The key
        // is then answered with a beep, as it is when the scroll call returns FALSE.
        if (GetCapture() || !GraphViewOnVScroll(nVCode, 0, pView))
            MessageBeep(0);
        return;
    }
    if (nKey == VK_LEFT || nKey == VK_RIGHT) {
        if (GetKeyState(VK_CONTROL) < 0) {
            if (!GetCapture())
                CtrlStepClip(pView, nKey == VK_RIGHT);
        } else if (GetCapture() || !GraphViewOnHScroll(nKey == VK_LEFT ? SB_LINEUP : SB_LINEDOWN, 0, pView))
            MessageBeep(0);
        return;
    }
    DlgKeyTableToButton(pView->m_hwnd, nKey, s_aToolKeys);
}

// Turns on one tool button and turns off the other three. The -1 from CurrentToolId matches no
// button and leaves all four off.
static void SetToolButtons(HWND hwnd, int idOn)
{
    for (int id = CV_ID_SELECT; id <= CV_ID_ERASER; id++)
        SendDlgItemMessage(hwnd, id, CHKBIT_SETSTATE, id == idOn ? 1 : 0, 0);
}

// The tool object has no id of its own, so its class decides. Without a tool every cast gives NULL
// and the result is -1.
static int CurrentToolId(CControllersView* pView)
{
    CMouseTool* p = pView->m_pTool;
    if (dynamic_cast<CCtrlPencilTool*>(p)) return CV_ID_PENCIL;
    if (dynamic_cast<CCtrlLineTool*>(p)) return CV_ID_LINE;
    if (dynamic_cast<CCtrlEraserTool*>(p)) return CV_ID_ERASER;
    if (dynamic_cast<CCtrlSelectTool*>(p)) return CV_ID_SELECT;
    return -1;
}

static void ControllersOnCommand(CControllersView* pView, int id, UINT nNotify)
{
    HWND hwnd = pView->m_hwnd;
    // A double click counts as another click, so quick clicking on a zoom button loses no step.
    // Other button notifications just give the focus back to the frame, which handles the keys.
    if (id >= CV_ID_ZOOMOUT && id <= CV_ID_ERASER && nNotify != BN_CLICKED && nNotify != BN_DOUBLECLICKED) {
        SetFocus(hwnd);
        return;
    }
    BOOL bShift = GetKeyState(VK_SHIFT) < 0;
    int z = pView->m_nZoom, zNew = z;
    switch (id) {
    case CV_ID_ZOOMOUT:
        // A step is 10 and Shift goes straight to the limit. The tests keep the zoom within
        // 10..100 even between round steps: 25 goes to 15, but 15 stays, and in the other
        // direction 95 stays.
        if (bShift) { if (z > 10) zNew = 10; }
        else if (z >= 20) zNew = z - 10;
        break;
    case CV_ID_ZOOMIN:
        if (bShift) { if (z < 100) zNew = 100; }
        else if (z + 10 <= 100) zNew = z + 10;
        break;
    case CV_ID_SELECT: case CV_ID_PENCIL: case CV_ID_LINE: case CV_ID_ERASER: {
        EndStroke(pView);
        CMouseTool* pTool = NULL;
        switch (id) {
        case CV_ID_SELECT: pTool = new (std::nothrow) CCtrlSelectTool; break;
        case CV_ID_PENCIL: pTool = new (std::nothrow) CCtrlPencilTool; break;
        case CV_ID_LINE: pTool = new (std::nothrow) CCtrlLineTool; break;
        case CV_ID_ERASER: pTool = new (std::nothrow) CCtrlEraserTool; break;
        }
        if (pTool)
            GraphViewSetTool(pView, pTool);
        // a ChkBit toggles itself: the buttons show the current tool again
        SetToolButtons(hwnd, pTool ? id : CurrentToolId(pView));
        break;
    }
    }
    // At a limit zNew equals z, and nothing is repainted or written to the INI file. Otherwise
    // m_lLeft is kept, so zooming holds the left edge in place.
    if (zNew != z) {
        pView->m_nZoom = (short)zNew;
        GraphViewSetHScroll(pView->m_lLeft, pView);
        InvalidateRect(pView->m_hwndScale, NULL, TRUE);
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
        WriteIniInt(g_szControllersSection, "Xres", zNew, NULL);
    }
    SetFocus(hwnd);
}

// ---- the ruler's combo boxes

void FillControllerCombo(CControllersView* pView)
{
    HWND hwndBox = GetDlgItem(pView->m_hwndRuler, CV_ID_KINDBOX);
    if (!hwndBox) return;
    HINSTANCE hInst = GetModuleHandle(NULL);
    char sz[128];
    // Redrawing is off while the 123 items are replaced, and is turned on again below.
    SendMessage(hwndBox, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndBox, CB_RESETCONTENT, 0, 0);
    LoadString(hInst, IDS_CTRL_PITCHWHEEL, sz, sizeof sz);
    SendMessage(hwndBox, CB_ADDSTRING, 0, (LPARAM)sz);
    LoadString(hInst, IDS_CTRL_CHANAFTERTOUCH, sz, sizeof sz);
    SendMessage(hwndBox, CB_ADDSTRING, 0, (LPARAM)sz);
    // Names depend on the track's port and the shown channel, so the box has to be filled again
    // when either changes. A missing instrument or name list leaves plain numbers.
    CINSTRUMENT* pIns = CTHEINSTRMAP::GET(pView->m_pTrack->m_nPort, pView->m_nChannel);
    CNAMELIST* pNames = pIns ? pIns->GETCONTROLLERNAMELIST() : NULL;
    for (int i = 0; i <= 120; i++) {
        LPCSTR psz = pNames ? pNames->GET(i) : "";
        // without a name the number stands in, so every item can be told apart
        if (!psz || !*psz) {
            snprintf(sz, sizeof sz, "%d", i);
            psz = sz;
        }
        SendMessage(hwndBox, CB_ADDSTRING, 0, (LPARAM)psz);
    }
    SendMessage(hwndBox, WM_SETREDRAW, TRUE, 0);
    // An item's index is its kind plus 2: the wheel (-2) is item 0, aftertouch (-1) item 1 and
    // controller 7 item 9. This holds because the box is created without CBS_SORT and no number is
    // left out. CB_SETCURSEL sends no CBN_SELCHANGE, so CtrlRulerOnCommand is not entered from
    // here.
    SendMessage(hwndBox, CB_SETCURSEL, pView->m_nKind + 2, 0);
    InvalidateRect(hwndBox, NULL, TRUE);
}

static BOOL CtrlRulerOnCreate(HWND hwndRuler)
{
    CControllersView* pView = ControllersViewFromHwnd(GetParent(hwndRuler));
    if (!pView) return FALSE;
    // The call that creates the ruler has not returned yet, so the handle is stored here;
    // FillControllerCombo below looks up its box through it.
    pView->m_hwndRuler = hwndRuler;
    HINSTANCE hInst = GetModuleHandle(NULL);
    int c = g_cxChar, l = g_cyLine;
    // The height given to a drop-down box includes its opened list.
    HWND hwndKind = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL,
                                 17 * c, 0, 25 * c, 12 * l, hwndRuler, (HMENU)CV_ID_KINDBOX, hInst, NULL);
    HWND hwndChan = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST,
                                 43 * c, 0, 13 * c, 18 * l, hwndRuler, (HMENU)CV_ID_CHANNELBOX, hInst, NULL);
    if (!hwndKind || !hwndChan)
        return FALSE;
    SendMessage(hwndKind, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    SendMessage(hwndChan, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    FillControllerCombo(pView);
    char szFormat[32], sz[32];
    if (!LoadString(hInst, IDS_CTRL_CHANNEL, szFormat, sizeof szFormat))
        lstrcpy(szFormat, "Channel %d");
    // Channels are shown as 1 to 16 but kept as 0 to 15, so the item index is m_nChannel itself.
    for (int i = 1; i <= 16; i++) {
        snprintf(sz, sizeof sz, szFormat, i);
        SendMessage(hwndChan, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    SendMessage(hwndChan, CB_SETCURSEL, pView->m_nChannel, 0);
    return TRUE;
}

static void CtrlRulerOnCommand(CControllersView* pView, int id, HWND hwndBox, UINT nNotify)
{
    // Once the list closes, the keyboard goes back to the frame, where the tool and scroll keys
    // are handled.
    if (nNotify == CBN_CLOSEUP) {
        SetFocus(pView->m_hwnd);
        return;
    }
    if (nNotify != CBN_SELCHANGE) return;
    int nSel = (int)SendMessage(hwndBox, CB_GETCURSEL, 0, 0);
    if (nSel == CB_ERR) return;
    if (id == CV_ID_KINDBOX) {
        int k = nSel - 2;
        if (k == pView->m_nKind || k > 120) return;
        // The selection is emptied while the old kind still holds, because its predicate
        // IsEventInSet depends on m_nKind.
        pView->m_sel.SelectNone();
        UpdateFromThruDisplay();
        WriteIniInt(g_szControllersSection, "Control", k, NULL);
        SetControllerKind(pView, k);
        // The new kind may have another m_nScale, so the vertical scroll bar is set again after
        // SetControllerKind.
        GraphViewSetVScroll(pView);
        InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        InvalidateRect(pView->m_hwndScale, NULL, TRUE);
    } else if (id == CV_ID_CHANNELBOX) {
        if (nSel == pView->m_nChannel || nSel > 15) return;
        pView->m_nChannel = (short)nSel;
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        InvalidateRect(pView->m_hwndScale, NULL, TRUE);
        // Another channel can have another instrument and so other controller names; the chosen
        // kind stays.
        FillControllerCombo(pView);
    }
}

LRESULT CALLBACK CtrlRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The -1 makes the ruler's creation fail, which in turn ends the view's constructor early.
    if (msg == WM_CREATE)
        return CtrlRulerOnCreate(hwnd) ? 0 : -1;
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    if (!pView)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        GraphViewPaintRuler(hwnd, pView);
        return 0;
    case WM_LBUTTONDOWN:
        GraphViewRulerClick(GET_X_LPARAM(lParam), pView);
        return 0;
    case WM_MOUSEMOVE:
        GraphViewRulerDrag(GET_X_LPARAM(lParam), (UINT)wParam, pView);
        return 0;
    case WM_COMMAND:
        CtrlRulerOnCommand(pView, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- painting

static void DrawBar(HDC hdc, int x, int base, int tip)
{
    // A bar without length would be invisible, so value 0 or a centred wheel is drawn as a black
    // dot five pixels wide with a white middle.
    if (tip == base) {
        HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        Ellipse(hdc, x - 2, base - 2, x + 3, base + 3);
        SetPixel(hdc, x, base, RGB(255, 255, 255));
        SelectObject(hdc, hOldPen);
        SelectObject(hdc, hOldBrush);
        return;
    }
    // LineTo leaves out its end point, so the tip is moved one pixel on. From base 127 to tip 27
    // the line is drawn to 26 and its last pixel is row 27.
    tip += tip > base ? 1 : -1;
    MoveToEx(hdc, x, base, NULL);
    LineTo(hdc, x, tip);
    MoveToEx(hdc, x + 1, base, NULL);
    LineTo(hdc, x + 1, tip);
}

static void CtrlGraphPaint(CControllersView* pView, HWND hwnd)
{
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    int W = rcClient.right, H = rcClient.bottom;
    // Zoom, timebase and scale serve as divisors, so each is kept at 1 or more.
    int Z = pView->m_nZoom < 1 ? 1 : pView->m_nZoom, P = pView->m_nTimebase < 1 ? 1 : pView->m_nTimebase;
    // The time at the right edge. A pane 600 wide at zoom 50 and timebase 120 shows 600 * 100 / 50
    // * 120 / 120 = 1200 time units; at zoom 100 it shows half as many.
    LONG E = pView->m_lLeft + ((LONG)W * 100 / Z) * P / 120;
    LONG VT = pView->m_nTopValue, r = pView->m_nScale < 1 ? 1 : pView->m_nScale;
    // Controller values below m have their tip under the pane's lower edge and are skipped: a
    // height of 50 gives 127 - 1 - 50 = 76, and value 75 would begin in row 52.
    LONG m = VT - r - (LONG)H * r;
    if (m < 0) m = 0;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaintFill(hwnd, &ps);
    int yEnd = (int)(VT / r);
    if (ps.rcPaint.bottom < yEnd) yEnd = ps.rcPaint.bottom;
    if (ps.rcPaint.top < yEnd) {
        GraphViewDrawGrid(pView, hdc, &ps, 32, E);
        BOOL bActive = g_hwndActiveView == pView->m_hwnd;
        const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
        for (int i = 0; i < clips.GETCOUNT(); i++) {
            CSTREAM* pClip = clips.GETAT(i);
            for (int k = pClip->INDEXFORTIMEGE(pView->m_lLeft); k < pClip->GETCOUNT(); k++) {
                const CEVENT& e = pClip->GETAT(k);
                if (e.GETTIME() >= E) break;
                int v;
                if (!GetControllerValue(pView, e, &v)) continue;
                int base, tip;
                if (pView->m_nKind == CTRLKIND_WHEEL) {
                    // The centre comes to row 8191 / 128 + 1 = 64. Taking off r / 2 rounds the tip
                    // to the nearest row: 8128 to 8255 all give row 64 and become a dot, while
                    // 8256 gives row 63.
                    base = (int)((VT - 8192) / r + 1);
                    tip = (int)((VT - r / 2 - v) / r + 1);
                } else {
                    if (v < m) continue;
                    base = yEnd;
                    tip = (int)(VT - v);
                    if (tip < 0) tip = 0;
                }
                HPEN hpen;
                // The selection is marked in black in the active view alone. Elsewhere the pen
                // just tells the current clip from the others.
                if (bActive && pView->m_sel.IsEventSelected(pClip, k, SELUNITS_NONE, NULL, NULL))
                    hpen = (HPEN)GetStockObject(BLACK_PEN);
                else
                    hpen = pClip == pView->m_pCurrentClip ? GetActiveClipsPen() : GetInactiveClipsPen();
                SelectObject(hdc, hpen);
                DrawBar(hdc, ColumnOf(pView, e.GETTIME()), base, tip);
            }
        }
        // A stock pen goes back in, so that neither clip pen is still selected when the DC is
        // released.
        SelectObject(hdc, GetStockObject(BLACK_PEN));
    }
    EndPaint(hwnd, &ps);
}

static void CtrlScalePaint(CControllersView* pView, HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    BOOL bWheel = pView->m_nKind == CTRLKIND_WHEEL;
    LONG VT = pView->m_nTopValue, r = pView->m_nScale < 1 ? 1 : pView->m_nScale;
    // Finds the first labelled row. For a controller this is row 31 with value 96, followed by 64,
    // 32 and 0 at 32 rows each. For the wheel it is row 0 with 16383, and each step takes off
    // 4096.
    LONG y = (VT % 32) / r, v = VT - r * y;
    LONG lLimit = VT / r;
    if (ps.rcPaint.bottom < lLimit) lLimit = ps.rcPaint.bottom;
    char sz[16];
    while (y <= lLimit && v >= 0) {
        MoveToEx(hdc, 0, (int)y, NULL);
        LineTo(hdc, ps.rcPaint.right, (int)y);
        // Taking off 8191 gives the wheel round labels: 16383 reads 8192, then come 4096, 0 and
        // -4096.
        int n = snprintf(sz, sizeof sz, "%d", (int)(bWheel ? v - 8191 : v));
        TextOut(hdc, 0, (int)y + 1, sz, n);
        y += 32;
        v -= 32 * r;
    }
    // The lowest value gets its own line, since the wheel's steps of 32 rows miss row 127. For a
    // controller this draws the 0 of that row once more.
    if (VT / r <= lLimit) {
        int yZero = (int)(VT / r);
        MoveToEx(hdc, 0, yZero, NULL);
        LineTo(hdc, ps.rcPaint.right, yZero);
        int n = snprintf(sz, sizeof sz, "%d", bWheel ? -8192 : 0);
        TextOut(hdc, 0, yZero + 1, sz, n);
    }
    SelectObject(hdc, hOld);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK CtrlScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    if (msg == WM_PAINT && pView) {
        CtrlScalePaint(pView, hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CtrlGraphWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    // The frame's WM_DESTROY deletes the view before the panes are destroyed, so their last
    // messages arrive without one.
    if (!pView)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        CtrlGraphPaint(pView, hwnd);
        return 0;
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // The value is not clamped here; ShowControllerStatus does it. A captured mouse can go
        // left of the pane, and x is then taken as column 0.
        ShowControllerStatus(pView, pView->m_nTopValue - pView->m_nScale * y + 1,
                             GraphViewTimeOfColumn(x < 0 ? 0 : x, pView));
        // The move goes on to the current tool after the read-out is updated, so it must not be
        // treated as finished here.
        break;
    }
    }
    // without a current tool the pane ignores the mouse
    if (GraphPaneMouse(hwnd, msg, wParam, lParam))
        return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- song changes

static BOOL HintMatches(CControllersView* pView, LPARAM lValue)
{
    // The value -1 stands for every track; otherwise it is a track number.
    return lValue == -1 || lValue == pView->m_pTrack->m_nNumber;
}

static void InvalidateAll(CControllersView* pView)
{
    InvalidateRect(pView->m_hwndScale, NULL, TRUE);
    InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
    InvalidateRect(pView->m_hwndRuler, NULL, TRUE);
}

static void ControllersOnSongChanged(CControllersView* pView, int nHint, LPARAM lValue)
{
    HWND hwnd = pView->m_hwnd;
    switch (nHint) {
    // These changes touch nothing the view shows.
    case HINT_TEMPO: case HINT_TRACKBANK: case HINT_TRACKPATCH: case HINT_TRACKMIX: case HINT_TRACKKEY:
        return;
    case HINT_INSTRUMENTS: case HINT_TRACKPORT:
        if (HintMatches(pView, lValue)) FillControllerCombo(pView);
        return;
    case HINT_TRACKNAME:
        if (HintMatches(pView, lValue))
            SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_CONTROLLERS), pView->m_pTrack->m_nNumber);
        return;
    case HINT_TRACKSSHIFTED: case HINT_TRACKSREORDERED:
        // The numbers of several tracks may have changed, so the caption is set again without
        // testing for this one.
        SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_CONTROLLERS), pView->m_pTrack->m_nNumber);
        return;
    case HINT_NOW:
        GraphViewSetNow((LONG)lValue, pView);
        return;
    case HINT_TRACKEVENTS:
        if (HintMatches(pView, lValue)) InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        return;
    case HINT_TIMEBASE: {
        // The low word carries the old timebase and the high word the new one. The left edge is
        // rescaled to stay at the same musical place: 480 at 120 becomes 960 at 240. A zero in
        // either word skips the scaling, which would otherwise divide by zero or lose the
        // position.
        int nNew = HIWORD(lValue), nOld = LOWORD(lValue);
        if (nNew > 0 && nOld > 0) {
            pView->m_nTimebase = (short)nNew;
            pView->m_lLeft = MULDIV32(pView->m_lLeft, nNew, nOld);
        }
        InvalidateAll(pView);
        return;
    }
    // The hint comes while the clip is still in the track's list, so a count of 1 means that the
    // last clip is going and the view closes.
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        if (!pClip || pClip->GETTRACK() != pView->m_pTrack) return;
        const CSTREAMPTRARRAY& clips = pView->m_pTrack->m_streams;
        if (clips.GETCOUNT() <= 1) {
            CloseControllersView(hwnd);
            return;
        }
        // The current clip must be changed before its object goes away. The replacement is the
        // first clip, or the second when the first is the one being removed.
        if (pClip == pView->m_pCurrentClip)
            CtrlSetCurrentClip(pView, clips.GETAT(clips.GETAT(0) == pClip ? 1 : 0));
        InvalidateRect(pView->m_hwndGraph, NULL, TRUE);
        return;
    }
    case HINT_TRACKDELETED:
        if (HintMatches(pView, lValue)) CloseControllersView(hwnd);
        return;
    case HINT_SONGCLOSING:
        CloseControllersView(hwnd);
        return;
    // A hint not listed above repaints all three panes, so a new kind of change still shows.
    default:
        InvalidateAll(pView);
    }
}

// ---- the frame's procedure

static LRESULT ControllersProc(CControllersView* pView, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // WM_SIZE and WM_MDIACTIVATE break instead of returning, because DefViewProc has to see them
    // as well.
    case WM_SIZE:
        ControllersLayout(hwnd, (UINT)wParam, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pdis = (const DRAWITEMSTRUCT*)lParam;
        if (LPCSTR psz = ButtonBitmap((int)pdis->CtlID))
            DRAWBITMAPBUTTON(GetModuleHandle(NULL), psz, pdis);
        return TRUE;
    }
    case WM_KEYDOWN:
        ControllersOnKey(pView, (UINT)wParam);
        return 0;
    case WM_COMMAND:
        ControllersOnCommand(pView, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        GraphViewOnHScroll(LOWORD(wParam), (short)HIWORD(wParam), pView);
        return 0;
    case WM_VSCROLL:
        GraphViewOnVScroll(LOWORD(wParam), (short)HIWORD(wParam), pView);
        return 0;
    case WM_MDIACTIVATE:
        // lParam names the window being activated. The graph is repainted on losing activation
        // too, as selected bars are black just in the active view.
        if ((HWND)lParam == hwnd)
            SetEchoFromTrack(pView->m_pTrack);
        InvalidateRect(pView->m_hwndGraph, NULL, FALSE);
        break;
    case WMU_SONGCHANGED:
        ControllersOnSongChanged(pView, (int)wParam, lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_CONTROLLERS;
    case WMU_SAVEVIEWSTATE:
        if (!IsIconic(hwnd))
            SaveViewPlacement(hwnd, s_szClass);
        return 0;
    case WMU_GETSELECTION:
        // The cast to CSelection* comes first, so that the number returned is the address of the
        // base class part.
        return (LRESULT)(CSelection*)&pView->m_sel;
    case WMU_GETTRACKSET:
        if (lParam) ((CLockPtrSet*)lParam)->Add(pView->m_pTrack);
        return TRUE;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ControllersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCT* pcs = (const CREATESTRUCT*)lParam;
        // For an MDI child the creation parameter points to an MDICREATESTRUCT, whose lParam
        // carries the track.
        const MDICREATESTRUCT* pmcs = (const MDICREATESTRUCT*)pcs->lpCreateParams;
        CTRACK* pTrack = pmcs ? (CTRACK*)pmcs->lParam : NULL;
        if (!pTrack || !g_pSeq)
            return -1;
        CControllersView* pView = new (std::nothrow) CControllersView(hwnd, pTrack);
        if (!pView)
            return -1;
        // The destructor takes the half-made view off the register, so messages sent while the
        // refused window goes away find no view.
        if (!pView->m_bCreated) {
            delete pView;
            return -1;
        }
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    case WM_DESTROY: {
        CControllersView* pView = ControllersViewFromHwnd(hwnd);
        // After a refused creation the pointer is NULL, which delete accepts.
        delete pView;
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    }
    CControllersView* pView = ControllersViewFromHwnd(hwnd);
    return pView ? ControllersProc(pView, hwnd, msg, wParam, lParam) : DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterControllersClasses(HINSTANCE hInst)
{
    // CLASS_SYSCURSOR fills two fields of a row, which CV.2 spells out as NULL, FALSE. CS_HREDRAW
    // repaints the whole ruler when its width changes.
    static const ClassRow s_aRows[] = {
        { "CV.1", 0, 0, "ContView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, ControllersWndProc },
        { "CV.2", 0, 0, NULL, NULL, FALSE, BR_NONE, CtrlGraphWndProc },
        { "CV.3", CS_HREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, CtrlRulerWndProc },
        { "CV.4", 0, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_NONE, CtrlScaleWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
