// The Piano roll's frame: the view object, its child windows and layout, the
// time and key mapping, scrolling, zoom, tools, keys and song changes.
#include <new>
#include "songviews/pianoroll/pianoroll.h"
#include "core/song.h"
#include "core/transport/transport.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "res_frame.h"
#include "app/commands/menus.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "orvutil.h"
#include "shell/helpers/classrows.h"

// Holds one Piano roll window together. PianoRollWndProc builds a CPianoRollView at WM_CREATE and
// deletes it at WM_DESTROY; in between, PianoRollProc passes messages to functions that take the
// view. Those functions change the shared position, m_lLeft for time and m_nTopKey for keys, or
// the two zoom values, then repaint the affected panes and reset the scroll bars. The panes and
// tools translate between pixels and song data through the view's mapping methods. Layout must run
// before row counts mean anything, so the first fit to the notes waits for it.
const char g_szPianoRollSection[] = "Piano-roll View";

// PianoRollOnKey tries this table before the button mnemonics; the zero pair ends it.
static const DlgKeyButton s_aToolKeys[] = {
    { (WORD)'S', (WORD)PRID_SELECT }, { (WORD)'D', (WORD)PRID_PENCIL },
    { (WORD)'E', (WORD)PRID_ERASER }, { (WORD)'B', (WORD)PRID_SCRUB }, { 0, 0 }
};

// Indexed by the control id in WM_DRAWITEM, so the four zoom buttons must keep the ids 0 to 3 in
// this order.
static const char* const s_apszButtonBitmaps[4] = { "SMLMAG", "BIGMAG", "SMLMAG", "BIGMAG" };

// The horizontal zoom is a percentage kept within 10 to 100. It must not reach zero, as TimeOfX
// divides by it.
int ValidZoomX(int n)
{
    if (n < 10) return 10;
    if (n > 100) return 100;
    return n;
}

// The vertical zoom divides the line height and takes the values 1, 2, 4 or 6; others become 1.
int ValidZoomY(int n)
{
    if (n != 1 && n != 2 && n != 4 && n != 6) n = 1;
    while (n > 1 && g_cyLine / n <= 0) n = n == 6 ? 4 : n / 2;
    return n;
}

int ValidScanBack(int n)
{
    if (n < 0) return 0;
    if (n > 4096) return 4096;     // timebase x 4096 stays far inside 32 bits
    return n;
}

// ---------------------------------------------------------------------------
// coordinates

int CPianoRollView::XOfTime(LONG t) const
{
    // A quarter note is 120 pixels wide at 100 percent. With a timebase of 480 and a zoom of 50,
    // 960 ticks right of m_lLeft give 240 and then 120 pixels. The upper limit keeps the result
    // within 16 bits; times left of the view come out negative.
    LONG x = ((t - m_lLeft) * 120 / (LONG)m_nTimebase) * (LONG)m_nZoomX / 100;
    return x > 32767 ? 32767 : (int)x;
}

LONG CPianoRollView::TimeOfX(int x) const
{
    // The reverse of XOfTime, but only up to rounding. At a timebase of 480 and full zoom a pixel
    // covers 4 ticks, so ticks 0 to 3 share pixel 0, and pixel 1 maps back to tick 4.
    return m_lLeft + ((LONG)x * 100 / (LONG)m_nZoomX) * (LONG)m_nTimebase / 120;
}

int CPianoRollView::RowHeight() const
{
    int h = g_cyLine / (int)m_nZoomY;
    // Never below 1, because callers divide by the row height.
    return h > 0 ? h : 1;
}

int CPianoRollView::RowsShown() const
{
    // Counts whole rows. It is 0 while the note pane does not exist or has no height, so callers
    // have to cope with 0.
    return m_hwndNotes ? GetClientHeight(m_hwndNotes) / RowHeight() : 0;
}

LONG CPianoRollView::DisplayedLength(const CEVENT& e) const
{
    // Notes shorter than an eighth of a quarter are shown at that length so they stay visible, and
    // drum notes have that fixed length. At a timebase of 480 that is 60 ticks: a 30 tick note
    // counts as 60, and so does a 480 tick drum note. Painting extents and scrubbing use this
    // rather than the stored duration.
    WORD w = (WORD)(m_nTimebase / 8);
    if (m_bDrum || (WORD)e.GETDURATION() < w) return w;
    return e.GETDURATION();
}

LONG CPianoRollView::ScanStart() const
{
    // Scans begin this far left of the view to find notes that start earlier but reach into it.
    // With a timebase of 480, a scan-back of 8 and the left edge at 9600, the scan starts at 5760.
    // Longer notes that start before that point are not found.
    LONG l = m_lLeft - (LONG)m_nTimebase * (LONG)m_nScanBack;
    return l < 0 ? 0 : l;
}

LONG CPianoRollView::RightEdgeTime() const
{
    return TimeOfX(m_hwndNotes ? GetClientWidth(m_hwndNotes) : 0);
}

int CPianoRollView::QuarterStep() const
{
    // The pixel width of one quarter, 60 at a zoom of 50. PianoRollOnHScroll moves the picture by
    // this much when it moves m_lLeft by one timebase, so the two must agree.
    LONG d = ((LONG)m_nTimebase * 120 / (LONG)m_nTimebase) * (LONG)m_nZoomX / 100;
    return d > 32767 ? 32767 : (int)d;
}

// ---------------------------------------------------------------------------
// the view object

static HWND MakeChild(HWND hwnd, LPCSTR pszClass, LPCSTR pszText, DWORD dwStyle, int id)
{
    // Children start with no size; PianoRollLayout places them by id. The id travels in the menu
    // argument, as CreateWindow expects for child windows.
    return CreateWindow(pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, 0, 0, 0, 0,
                        hwnd, (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
}

CPianoRollView::CPianoRollView(HWND hwnd, CTRACK* pTrack)
    : m_pTrack(pTrack), m_sel(pTrack->GETSEQ(), pTrack, EVMASK_NOTES, NULL)
{
    CSEQ* pSeq = pTrack->GETSEQ();
    m_snap.nTicks = (short)GetSnapTicksFor(pSeq->m_nTimebase);
    m_snap.nTimebase = (short)pSeq->m_nTimebase;
    m_snap.bOffAllowed = 0;
    // Cleared before the children exist, since RowsShown and RightEdgeTime test the pane handle
    // and IsUsable is asked about the result.
    m_hwndNotes = m_hwndRuler = m_hwndKeyboard = m_hwndKeyScroll = m_hwndSizeBar = NULL;
    m_hwndVelPane = m_hwndVelScale = m_hwndVelScroll = m_hwndTimeScroll = NULL;
    m_pTool = NULL;
    RegisterView(this, hwnd);
    m_pClip = pTrack->FINDSTREAMNEARTIME(pSeq->m_lNow);
    m_nZoomX = (WORD)ValidZoomX(GetIniInt(g_szPianoRollSection, "Xres", 50, NULL));
    m_nZoomY = (WORD)ValidZoomY(GetIniInt(g_szPianoRollSection, "Yres", 1, NULL));
    m_lLeft = m_lNowShown = pSeq->m_lNow;
    m_nVelTop = 127;
    m_nNewChannel = 0;
    int v = GetIniInt(g_szPianoRollSection, "VelCY", 0, NULL);
    m_nVelHeight = (WORD)(v < 0 ? 0 : v > 128 ? 128 : v);
    // A song without a timebase gets 480 here, because the mapping methods divide by this value.
    m_nTimebase = pSeq->m_nTimebase ? pSeq->m_nTimebase : 480;
    m_nScanBack = (WORD)ValidScanBack(GetIniInt(g_szPianoRollSection, "ScanBack", DefaultScanBack(), NULL));
    m_nTopKey = 72;
    // The key 72 is provisional. The number of visible rows is unknown until the panes have a
    // size, so the first PianoRollLayout does the real fit.
    m_bFitPending = 1;
    m_bSuppressNotes = 0;
    m_bUseAssigned = 1;
    m_pNames = NULL;
    m_bDrum = 0;
    UpdateNoteNames(this, pSeq->m_lNow, TRUE, NULL, NULL);
    // One tick short of a quarter, or of an eighth of that for drums: 479 or 59 at a timebase of
    // 480.
    m_nNewDuration = (WORD)((m_bDrum ? (m_nTimebase >> 3) : m_nTimebase) - 1);
    m_nNewVelocity = 100;
    // May be NULL when memory runs out; PianoRollWndProc checks IsUsable after construction and
    // gives the view up.
    m_pTool = new (std::nothrow) CNotePencilTool;
    SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_PIANOROLL), pTrack->m_nNumber);
    m_hwndKeyScroll = SetPlainLook(MakeChild(hwnd, "SCROLLBAR", NULL, SBS_VERT, PRID_KEYSCROLL));
    m_hwndVelScroll = SetPlainLook(MakeChild(hwnd, "SCROLLBAR", NULL, SBS_VERT, PRID_VELSCROLL));
    m_hwndTimeScroll = SetPlainLook(MakeChild(hwnd, "SCROLLBAR", NULL, SBS_HORZ, PRID_TIMESCROLL));
    m_hwndRuler = MakeChild(hwnd, PIANORULER_CLASS, NULL, 0, PRID_RULER);
    m_hwndKeyboard = MakeChild(hwnd, KEYBOARD_CLASS, NULL, WS_BORDER, PRID_KEYBOARD);
    m_hwndNotes = MakeChild(hwnd, NOTEPANE_CLASS, NULL, WS_BORDER, PRID_NOTES);
    m_hwndSizeBar = MakeChild(hwnd, VELSIZEBAR_CLASS, NULL, 0, PRID_SIZEBAR);
    m_hwndVelPane = MakeChild(hwnd, VELPANE_CLASS, NULL, WS_BORDER, PRID_VELPANE);
    m_hwndVelScale = MakeChild(hwnd, VELSCALE_CLASS, NULL, WS_BORDER, PRID_VELSCALE);
    for (int i = 0; i < 4; i++)
        MakeChild(hwnd, "BUTTON", NULL, BS_OWNERDRAW, PRID_VZOOMOUT + i);
    static const char* const apszTools[4] = { "SELECT", "PENCIL", "ERASER", "SCRUB" };
    for (int i = 0; i < 4; i++) {
        // without the bitmap resource the button shows its name as text
        HRSRC hr = FindResource(GetModuleHandle(NULL), apszTools[i], RT_BITMAP);
        MakeChild(hwnd, g_szChkBitClass, apszTools[i], hr ? 0 : CHKBIT_TEXT, PRID_SELECT + i);
    }
    // Matches the pencil tool created above, so button and tool agree from the start.
    SendDlgItemMessage(hwnd, PRID_PENCIL, CHKBIT_SETSTATE, 1, 0);
    HWND hwndSnap = MakeChild(hwnd, "BUTTON", "S&nap..", BS_PUSHBUTTON, PRID_SNAP);
    if (hwndSnap) SendMessage(hwndSnap, WM_SETFONT, (WPARAM)g_hfontNormal, 0);
}

CPianoRollView::~CPianoRollView()
{
    // A minimised window's placement is not stored, which leaves the last normal one in force.
    if (m_hwnd && !IsIconic(m_hwnd))
        SaveViewPlacement(m_hwnd, PIANOROLL_CLASS);
    delete m_pTool;
    m_pTool = NULL;
    UnregisterView(this);
}

// Accepts the view's own window or a direct child of it, so the panes and tools can pass their own
// handle. The result is NULL when no view is found or when it is of another kind.
CPianoRollView* PianoRollFromHwnd(HWND hwnd)
{
    CView* p = ViewFromHwnd(hwnd);
    if (!p && hwnd) p = ViewFromHwnd(GetParent(hwnd));
    return dynamic_cast<CPianoRollView*>(p);
}

// ---------------------------------------------------------------------------
// opening and closing

BOOL OpenPianoRollView(BOOL bFill)
{
    // Only the first track of the active view's set is used, even if several are selected.
    CLockPtrSet set;
    FillTrackSetFromActiveView(FALSE, &set);
    CTRACK* pTrack = set.IsEmpty() ? NULL : (CTRACK*)set.GetAt(0);
    if (!pTrack && g_pSeq) {
        // no view answered: the Track view's current track
        CTRACK* t = NULL;
        if (g_pSeq->m_tracks.LOOKUP(GetTrackViewCurrentTrack(), &t)) pTrack = t;
    }
    if (!pTrack) return FALSE;
    MDICREATESTRUCT mcs = {};
    mcs.szClass = PIANOROLL_CLASS;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    if (bFill) {
        RECT rc;
        GetClientRect(g_hwndMDIClient, &rc);
        // Leaves a title bar's width and height free at the top left, and two and a half icon
        // heights at the bottom. With 32 pixel icons that is 80: a client height of 600 and a y of
        // 30 give a height of 490.
        mcs.x = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
        mcs.y = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        mcs.cx = rc.right - mcs.x;
        mcs.cy = rc.bottom - MulDiv(GetSystemMetrics(SM_CYICON), 5, 2) - mcs.y;
    }
    BOOL bMax = FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    // The new window opens maximised if the active one is, as MDI children share that state.
    mcs.style = bMax ? WS_MAXIMIZE : 0;
    // PianoRollWndProc picks the track up from here at WM_CREATE and refuses the window without
    // it.
    mcs.lParam = (LPARAM)pTrack;
    return CreateViewWindow(PIANOROLL_CLASS, &mcs) != NULL;
}

// The message is sent, not posted, so WM_DESTROY has run and the view object is deleted by the
// time this returns. A caller holding a view pointer must not use it afterwards.
BOOL ClosePianoRollView(HWND hwnd)
{
    if (!IsWindow(hwnd)) return FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    return TRUE;
}

void PianoRollSaveState(HWND hwnd)
{
    if (!IsIconic(hwnd)) SaveViewPlacement(hwnd, PIANOROLL_CLASS);
}

// ---------------------------------------------------------------------------
// layout

void PianoRollLayout(CPianoRollView* p, int W, int H)
{
    HWND hwnd = p->m_hwnd;
    int c = g_cxChar, l = g_cyLine, l3 = l / 3;
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    // A is the height left for the velocity pane after the ruler, the size bar and the horizontal
    // scroll bar. With H 150, a line of 16 and a scroll bar of 17 it is 150 - 48 - 5 - 17 = 80; a
    // stored height of 128 with 2 for borders is then cut to 78. m_nVelHeight itself is not
    // changed, so the full height returns when the window grows.
    int A = H - 3 * l - l3 - sy;
    int v = p->m_nVelHeight;
    // the stored height is the pane's client height; its borders come on top
    int vb = 2 * GetSystemMetrics(SM_CYBORDER);
    if (v > 0 && v + vb > A) v = A - vb;
    if (v < 0) v = 0;
    int vw = v > 0 ? v + vb : 0;        // the pane's window height
    struct { int id; int x, y, cx, cy; } a[] = {
        { PRID_RULER, 12 * c, 0, W - 12 * c - sx, 3 * l },
        { PRID_KEYSCROLL, W - sx, 0, sx, H - l3 - vw - 3 * sy },
        { PRID_SELECT, 0, 0, 4 * c, 3 * l / 2 },
        { PRID_PENCIL, 4 * c, 0, 4 * c, 3 * l / 2 },
        { PRID_ERASER, 8 * c, 0, 4 * c, 3 * l / 2 },
        { PRID_SCRUB, 0, 3 * l / 2, 4 * c, 3 * l / 2 },
        { PRID_SNAP, 4 * c, 3 * l / 2, 8 * c, 3 * l / 2 },
        { PRID_VZOOMOUT, W - sx, H - l3 - vw - 3 * sy, sx, sy },
        { PRID_VZOOMIN, W - sx, H - l3 - vw - 2 * sy, sx, sy },
        { PRID_KEYBOARD, 0, 3 * l, 12 * c, H - l3 - vw - 3 * l - sy },
        { PRID_NOTES, 12 * c, 3 * l, W - 12 * c - sx, H - l3 - vw - 3 * l - sy },
        { PRID_SIZEBAR, 0, H - l3 - vw - sy, W, l3 },
        { PRID_VELSCALE, 0, H - vw - sy, 12 * c, vw },
        { PRID_VELPANE, 12 * c, H - vw - sy, W - 12 * c - sx, vw },
        { PRID_VELSCROLL, W - sx, H - vw - sy, sx, vw },
        { PRID_TIMESCROLL, 0, H - sy, W - 3 * sx, sy },
        { PRID_HZOOMOUT, W - 3 * sx, H - sy, sx, sy },
        { PRID_HZOOMIN, W - 2 * sx, H - sy, sx, sy },
    };
    HDWP hdwp = BeginDeferWindowPos((int)(sizeof a / sizeof a[0]));
    for (auto& r : a) {
        HWND h = GetDlgItem(hwnd, r.id);
        if (!h) continue;
        // A small window makes some computed sizes negative; these become zero.
        int cx = r.cx < 0 ? 0 : r.cx, cy = r.cy < 0 ? 0 : r.cy;
        // The moves are gathered and applied together to limit flicker. Without a handle the
        // windows are moved one at a time.
        if (hdwp) hdwp = DeferWindowPos(hdwp, h, NULL, r.x, r.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        else SetWindowPos(h, NULL, r.x, r.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hdwp) EndDeferWindowPos(hdwp);
    // Must follow the moves, because the scroll ranges depend on the panes' new client sizes.
    PianoRollUpdateVScroll(p);
    UpdateVelocityScroll(p);
    PianoRollUpdateHScroll(p, p->m_lLeft);
    if (p->m_bFitPending) {
        // Cleared first so that the fit happens once; later resizes keep the user's position.
        p->m_bFitPending = 0;
        PianoRollFitKeys(p);
        PianoRollUpdateVScroll(p);
    }
}

// Chooses the top key so that the notes ending at or after the left edge sit in the middle of the
// pane. Without such notes the top key is 72.
void PianoRollFitKeys(CPianoRollView* p)
{
    int lo = 128, hi = -1;
    for (int c = 0; c < p->m_pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* s = p->m_pTrack->m_streams[c];
        for (int i = 0; i < s->GETCOUNT(); i++) {
            const CEVENT& e = s->GETAT(i);
            if (e.GETKIND() != EVK_NOTE) continue;
            if (e.GETTIME() + p->DisplayedLength(e) < p->m_lLeft) continue;
            if (e.GETKEY() < lo) lo = e.GETKEY();
            if (e.GETKEY() > hi) hi = e.GETKEY();
        }
    }
    if (hi < 0) { p->m_nTopKey = 72; return; }
    int R = p->RowsShown();
    int T;
    if (R <= 0) T = hi;
    else {
        // Half the spare rows go above the highest note. With 40 rows and notes from 60 to 72, the
        // top key is 72 + (40 - 12) / 2 = 86. If the notes span more than the pane, the spare is
        // negative and the middle of the span is shown.
        T = hi + (R - (hi - lo)) / 2;
        // R is the lowest top key that PianoRollScrollKeys allows too.
        if (T < R) T = R;
    }
    if (T < 0) T = 0;
    if (T > 127) T = 127;
    p->m_nTopKey = (WORD)T;
}

// ---------------------------------------------------------------------------
// scrolling

void PianoRollUpdateHScroll(CPianoRollView* p, LONG lTime)
{
    CSEQ* pSeq = p->m_pTrack->GETSEQ();
    const CMETERMAP& mm = pSeq->m_meterMap;
    LONG lEnd = pSeq->GETLASTEVENTSTARTTIME();
    // The bar counts in measures. Its range reaches at least measure 128 and grows to include the
    // last event and the current position, so the thumb can show a place past the song's end.
    LONG l128 = mm.MBT2TICK(128, 1, 0);
    if (l128 > lEnd) lEnd = l128;
    if (lTime > lEnd) lEnd = lTime;
    SetScrollRange(p->m_hwndTimeScroll, SB_CTL, 1, mm.TICK2MEAS(lEnd), FALSE);
    SetScrollPos(p->m_hwndTimeScroll, SB_CTL, mm.TICK2MEAS(lTime), TRUE);
}

static void InvalidateTimePanes(CPianoRollView* p)
{
    InvalidateRect(p->m_hwndRuler, NULL, TRUE);
    InvalidateRect(p->m_hwndNotes, NULL, TRUE);
    InvalidateRect(p->m_hwndVelPane, NULL, TRUE);
}

// Moves the left edge and returns TRUE if it did. The pencil relies on that result to know whether
// scrolling at the pane's edge can go on.
BOOL PianoRollOnHScroll(CPianoRollView* p, int nCode, int nPos)
{
    LONG P = p->m_nTimebase;
    int Wn = GetClientWidth(p->m_hwndNotes);
    int d = p->QuarterStep();
    switch (nCode) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        // A step left is refused when less than a quarter remains, which keeps m_lLeft from going
        // negative. From 300 at a timebase of 480 nothing moves; SB_PAGEUP or SB_TOP gets to 0.
        if (nCode == SB_LINEUP && P > p->m_lLeft) return FALSE;
        // Pending damage must be painted while m_lLeft still matches the pixels on screen. After
        // ScrollWindow shifts them, the second pair of updates fills the uncovered strip using the
        // new m_lLeft.
        UpdateWindow(p->m_hwndNotes);
        UpdateWindow(p->m_hwndVelPane);
        p->m_lLeft += nCode == SB_LINEUP ? -P : P;
        int dx = nCode == SB_LINEUP ? d : -d;
        ScrollWindow(p->m_hwndNotes, dx, 0, NULL, NULL);
        ScrollWindow(p->m_hwndVelPane, dx, 0, NULL, NULL);
        UpdateWindow(p->m_hwndNotes);
        UpdateWindow(p->m_hwndVelPane);
        InvalidateRect(p->m_hwndRuler, NULL, TRUE);
        PianoRollUpdateHScroll(p, p->m_lLeft);
        return TRUE;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        // Three quarters of the pane's width in ticks. 800 pixels at a zoom of 50 and a timebase
        // of 480 give 600, then 1200, then 4800 ticks.
        LONG pg = ((3L * Wn / 4) * 100 / p->m_nZoomX) * P / 120;
        if (nCode == SB_PAGEDOWN) p->m_lLeft += pg;
        else if (pg < p->m_lLeft) p->m_lLeft -= pg;
        else if (p->m_lLeft > 0) p->m_lLeft = 0;
        else return FALSE;
        break;
    }
    case SB_TOP:
        if (p->m_lLeft <= 0) return FALSE;
        p->m_lLeft = 0;
        break;
    case SB_BOTTOM:
        // Moves on by one full pane width.
        p->m_lLeft += ((LONG)Wn * 100 / p->m_nZoomX) * P / 120;
        break;
    case SB_THUMBTRACK:
        // nPos is a measure number, matching the range set in PianoRollUpdateHScroll, so dragging
        // lands on the start of a measure.
        p->m_lLeft = p->m_pTrack->GETSEQ()->m_meterMap.MBT2TICK(nPos, 1, 0);
        break;
    default:
        return FALSE;
    }
    InvalidateTimePanes(p);
    PianoRollUpdateHScroll(p, p->m_lLeft);
    return TRUE;
}

// The thumb position is 127 minus the top key, so position 0 has key 127 at the top. With 40 rows
// and a top key of 86 the position is 41 and the range ends at 87. The range is stretched if the
// top key is lower than R, and the bar is disabled when there is nowhere to scroll.
void PianoRollUpdateVScroll(CPianoRollView* p)
{
    int R = p->RowsShown();
    int m = 127 - p->m_nTopKey;
    if (127 - R > m) m = 127 - R;
    if (m < 0) m = 0;
    EnableWindow(p->m_hwndKeyScroll, m != 0);
    SetScrollRange(p->m_hwndKeyScroll, SB_CTL, 0, m, FALSE);
    SetScrollPos(p->m_hwndKeyScroll, SB_CTL, 127 - p->m_nTopKey, TRUE);
}

// Moves the top key between R and 127 and returns TRUE if it changed the view. Line steps shift
// the existing pixels; the larger moves repaint both panes.
BOOL PianoRollScrollKeys(CPianoRollView* p, int nCode, int nPos)
{
    int R = p->RowsShown(), T = p->m_nTopKey, h = p->RowHeight();
    switch (nCode) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        if (nCode == SB_LINEUP ? T >= 127 : T <= R) return FALSE;
        // As in horizontal line scrolling, old damage is painted before m_nTopKey changes, or it
        // would be drawn at the wrong rows.
        UpdateWindow(p->m_hwndNotes);
        UpdateWindow(p->m_hwndKeyboard);
        p->m_nTopKey = (WORD)(nCode == SB_LINEUP ? T + 1 : T - 1);
        int dy = nCode == SB_LINEUP ? h : -h;
        ScrollWindow(p->m_hwndNotes, 0, dy, NULL, NULL);
        ScrollWindow(p->m_hwndKeyboard, 0, dy, NULL, NULL);
        // A step up repaints the keyboard's top two line heights, more than the single row that
        // ScrollWindow uncovers.
        if (nCode == SB_LINEUP) {
            RECT rc = { 0, 0, GetClientWidth(p->m_hwndKeyboard), 2 * g_cyLine };
            InvalidateRect(p->m_hwndKeyboard, &rc, TRUE);
        }
        UpdateWindow(p->m_hwndNotes);
        UpdateWindow(p->m_hwndKeyboard);
        PianoRollUpdateVScroll(p);
        return TRUE;
    }
    case SB_PAGEUP:
        // A page that would reach 127 becomes a jump to the top. With 40 rows, 86 goes to 126,
        // while 90 goes to 127.
        if (T + R < 127) { T += R; break; }
        // fall through
    case SB_TOP:
        if (p->m_nTopKey >= 127) return FALSE;
        T = 127;
        break;
    case SB_PAGEDOWN:
        // At least R must remain after the step. With 40 rows, 86 goes to 46, while 70 falls
        // through and goes to 40.
        if (T >= 2 * R) { T -= R; break; }
        // fall through
    case SB_BOTTOM:
        if (p->m_nTopKey <= R) return FALSE;
        T = R;
        break;
    case SB_THUMBTRACK:
        if (T + nPos == 127) return FALSE;
        T = 127 - nPos;
        if (T < R) T = R;
        break;
    default:
        return FALSE;
    }
    // In a very tall pane R itself can exceed 127, so the limit is applied after the choices
    // above.
    if (T > 127) T = 127;
    if (T < 0) T = 0;
    p->m_nTopKey = (WORD)T;
    InvalidateRect(p->m_hwndKeyboard, NULL, TRUE);
    InvalidateRect(p->m_hwndNotes, NULL, TRUE);
    PianoRollUpdateVScroll(p);
    return TRUE;
}

// ---------------------------------------------------------------------------
// commands and keys

static CNoteTool* NewTool(int id)
{
    switch (id) {
    case PRID_SELECT: return new (std::nothrow) CNoteSelectTool;
    case PRID_PENCIL: return new (std::nothrow) CNotePencilTool;
    case PRID_ERASER: return new (std::nothrow) CNoteEraserTool;
    case PRID_SCRUB: return new (std::nothrow) CNoteScrubTool;
    }
    return NULL;
}

// Relies on the four tool ids being consecutive. An id of -1 clears all four buttons.
static void CheckTool(HWND hwnd, int id)
{
    for (int i = PRID_SELECT; i <= PRID_SCRUB; i++)
        SendDlgItemMessage(hwnd, i, CHKBIT_SETSTATE, i == id, 0);
}

// Handles the zoom, tool and snap buttons. Ids above PRID_SNAP and notifications other than clicks
// are dropped, so a new button needs an id at or below it.
void PianoRollOnCommand(CPianoRollView* p, int id, int nNotify)
{
    HWND hwnd = p->m_hwnd;
    if (id > PRID_SNAP || (nNotify != BN_CLICKED && nNotify != BN_DOUBLECLICKED)) return;
    BOOL bShift = GetKeyState(VK_SHIFT) < 0;
    BOOL bV = FALSE, bH = FALSE;
    if (id == PRID_VZOOMOUT || id == PRID_VZOOMIN) {
        int V = p->m_nZoomY, nv = V;
        // The zoom is a divisor, so zooming out raises it: 1, 2, 4, 6. Shift goes straight to the
        // end of the scale.
        if (id == PRID_VZOOMOUT && V < 6) nv = bShift ? 6 : V == 1 ? 2 : V == 2 ? 4 : V == 4 ? 6 : V;
        if (id == PRID_VZOOMIN && V > 1) nv = bShift ? 1 : V == 2 ? 1 : V == 4 ? 2 : V == 6 ? 4 : V;
        // Refuses a zoom whose rows would have no height, the same condition that ValidZoomY
        // enforces on stored values.
        if (nv != V && g_cyLine / nv > 0) {
            int R = p->RowsShown();
            p->m_nZoomY = (WORD)nv;
            int R2 = p->RowsShown();
            // Keeps the middle key in place. Going from 20 to 40 rows with 72 on top gives 72 + 20
            // - 10 = 82, and the middle is 62 both times.
            int T = p->m_nTopKey + R2 / 2 - R / 2;
            p->m_nTopKey = (WORD)(T < 0 ? 0 : T > 127 ? 127 : T);
            bV = TRUE;
        }
    } else if (id == PRID_HZOOMOUT || id == PRID_HZOOMIN) {
        int Z = p->m_nZoomX, nz = Z;
        // Steps of 10 that would leave 10 to 100 are not taken, so 15 stays 15; Shift still takes
        // it to 10.
        if (id == PRID_HZOOMOUT) nz = bShift ? (Z > 10 ? 10 : Z) : (Z - 10 >= 10 ? Z - 10 : Z);
        else nz = bShift ? (Z < 100 ? 100 : Z) : (Z + 10 <= 100 ? Z + 10 : Z);
        if (nz != Z) { p->m_nZoomX = (WORD)nz; bH = TRUE; }
    } else if (id >= PRID_SELECT && id <= PRID_SCRUB) {
        // a drag or scrub under way ends first: its note stops and the mouse goes free
        HWND hwndCap = GetCapture();
        if (hwndCap && (hwndCap == hwnd || IsChild(hwnd, hwndCap))) {
            SendMessage(hwndCap, WM_CANCELMODE, 0, 0);
            if (GetCapture() == hwndCap)
                ReleaseCapture();
        }
        // The new tool is made before the old one is deleted. If memory runs out the old tool
        // stays, and m_pTool is never left NULL, which PianoRollOnKey depends on.
        CNoteTool* pNew = NewTool(id);
        if (pNew) {
            RefreshCursor();
            delete p->m_pTool;
            p->m_pTool = pNew;
        }
        CheckTool(hwnd, pNew ? id : -1);
        if (!pNew) {
            // the old tool stays: its button again
            static const int aIds[] = { PRID_SELECT, PRID_PENCIL, PRID_ERASER, PRID_SCRUB };
            for (int i : aIds) {
                CNoteTool* t = p->m_pTool;
                BOOL b = (i == PRID_SELECT && dynamic_cast<CNoteSelectTool*>(t)) ||
                         (i == PRID_PENCIL && dynamic_cast<CNotePencilTool*>(t)) ||
                         (i == PRID_ERASER && dynamic_cast<CNoteEraserTool*>(t)) ||
                         (i == PRID_SCRUB && dynamic_cast<CNoteScrubTool*>(t));
                SendDlgItemMessage(hwnd, i, CHKBIT_SETSTATE, b, 0);
            }
        }
    } else if (id == PRID_SNAP) {
        PianoRollSnapDialog(p);
    }
    if (bV || bH) {
        InvalidateRect(p->m_hwndNotes, NULL, TRUE);
        InvalidateRect(p->m_hwndKeyboard, NULL, TRUE);
        InvalidateRect(p->m_hwndRuler, NULL, TRUE);
        if (bH) InvalidateRect(p->m_hwndVelPane, NULL, TRUE);
        if (bV) PianoRollUpdateVScroll(p);
        // The constructor reads these two values back for the next window.
        WriteIniInt(g_szPianoRollSection, "Xres", p->m_nZoomX, NULL);
        WriteIniInt(g_szPianoRollSection, "Yres", p->m_nZoomY, NULL);
    }
    // A clicked button may hold the focus; the keys are handled by the view's own window, so the
    // focus goes back there.
    SetFocus(hwnd);
}

// Control is passed to the tool on both press and release; the other keys act on the press alone.
void PianoRollOnKey(CPianoRollView* p, UINT nKey, BOOL bDown)
{
    if (nKey == VK_CONTROL) { p->m_pTool->OnCtrlKey(bDown); return; }
    if (!bDown) return;
    HWND hwndCap = GetCapture();
    switch (nKey) {
    case VK_ESCAPE:
        // Ends a drag through the same path as releasing the button, with an end code in place of
        // the key flags. It needs the note pane to hold the capture, so outside a drag the key
        // does nothing.
        if (hwndCap && hwndCap == p->m_hwndNotes) NotePaneOnLButtonUp(p, NOTEEND_CANCEL);
        return;
    case VK_DELETE:
        if (hwndCap && hwndCap == p->m_hwndNotes) NotePaneOnLButtonUp(p, NOTEEND_DELETE);
        return;
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_UP: case VK_DOWN: {
        // Scrolling by key is refused during a drag or scrub, which tracks its own position on
        // screen.
        if (hwndCap) { MessageBeep(0); return; }
        int code = nKey == VK_PRIOR ? SB_PAGEUP : nKey == VK_NEXT ? SB_PAGEDOWN : nKey == VK_HOME ? SB_TOP
                 : nKey == VK_END ? SB_BOTTOM : nKey == VK_UP ? SB_LINEUP : SB_LINEDOWN;
        PianoRollScrollKeys(p, code, 0);
        return;
    }
    case VK_LEFT: case VK_RIGHT:
        if (GetKeyState(VK_CONTROL) < 0) {
            if (!hwndCap) PianoRollStepClip(p, nKey == VK_RIGHT);
            return;
        }
        if (hwndCap) { MessageBeep(0); return; }
        PianoRollOnHScroll(p, nKey == VK_LEFT ? SB_LINEUP : SB_LINEDOWN, 0);
        return;
    }
    if (!DlgKeyTableToButton(p->m_hwnd, nKey, s_aToolKeys))
        DlgMnemonicToButton(p->m_hwnd, nKey);
}

// ---------------------------------------------------------------------------
// the current clip

static void InvalidateClipNotes(CPianoRollView* p, CSTREAM* s, BOOL bSelectedOnly)
{
    if (!s) return;
    // Limits the work to notes that can be in view. The break relies on the clip's events being in
    // time order.
    LONG lEnd = p->RightEdgeTime();
    for (int i = s->INDEXFORTIMEGE(p->ScanStart()); i < s->GETCOUNT(); i++) {
        const CEVENT& e = s->GETAT(i);
        if (e.GETTIME() >= lEnd) break;
        if (e.GETKIND() != EVK_NOTE) continue;
        if (bSelectedOnly && !p->m_sel.IsEventSelected(s, i, 0, NULL, NULL)) continue;
        InvalidateNote(p, s, i);
    }
}

// Repaints the notes of both the old and the new clip. Either may be NULL, as InvalidateClipNotes
// ignores that.
void PianoRollSetCurrentClip(CPianoRollView* p, CSTREAM* pClip)
{
    if (pClip == p->m_pClip) return;
    InvalidateClipNotes(p, p->m_pClip, FALSE);
    p->m_pClip = pClip;
    InvalidateClipNotes(p, pClip, FALSE);
    InvalidateRect(p->m_hwndVelPane, NULL, FALSE);
}

void PianoRollStepClip(CPianoRollView* p, BOOL bForward)
{
    CSTREAMPTRARRAY& a = p->m_pTrack->m_streams;
    int n = a.GETCOUNT();
    if (n < 2) { MessageBeep(0); return; }
    for (int i = 0; i < n; i++) {
        if (a[i] != p->m_pClip) continue;
        CSEQ* pSeq = p->m_pTrack->GETSEQ();
        CPAUSER pauser(pSeq);
        // Wraps round at both ends. Adding n before the modulo avoids a negative index: with 3
        // clips, stepping back from 0 gives (0 + 3 - 1) % 3 = 2.
        CSTREAM* s = a[bForward ? (i + 1) % n : (i + n - 1) % n];
        PianoRollSetCurrentClip(p, s);
        // The song position follows to the start of the chosen clip, under the pauser made above.
        pSeq->SETNOW(s->GETSTARTTIME());
        return;
    }
}

void PianoRollRedrawSelection(CPianoRollView* p)
{
    for (int c = 0; c < p->m_pTrack->m_streams.GETCOUNT(); c++)
        InvalidateClipNotes(p, p->m_pTrack->m_streams[c], TRUE);
}

// ---------------------------------------------------------------------------
// song changes

static void Recaption(CPianoRollView* p)
{
    SetViewCaption(p->m_hwnd, GetMenuItemText(IDM_VIEW_PIANOROLL), p->m_pTrack->m_nNumber);
}

// Looks the names up again at the shown position and repaints just what changed. bDrumToo is FALSE
// when the caller has already invalidated the note pane.
static void NamesAgain(CPianoRollView* p, BOOL bRefresh, BOOL bDrumToo)
{
    BOOL bNames = FALSE, bDrum = FALSE;
    UpdateNoteNames(p, p->m_lNowShown, bRefresh, &bNames, &bDrum);
    if (bNames) InvalidateRect(p->m_hwndKeyboard, NULL, TRUE);
    if (bDrum && bDrumToo) InvalidateRect(p->m_hwndNotes, NULL, TRUE);
}

// lValue means different things per hint: a track number with -1 for all tracks, a time, a packed
// pair or a clip pointer. bMatch therefore counts only in the cases that use it. Hints without a
// case reach the full redraw at the end.
void PianoRollOnSongChanged(CPianoRollView* p, int nHint, LPARAM lValue)
{
    BOOL bMatch = lValue == -1 || lValue == p->m_pTrack->m_nNumber;
    switch (nHint) {
    case HINT_TEMPO: case HINT_TRACKMIX: case HINT_TRACKKEY:
        return;
    case HINT_TRACKNAME:
        if (bMatch) Recaption(p);
        return;
    case HINT_TRACKSSHIFTED: case HINT_TRACKSREORDERED:
        Recaption(p);
        return;
    case HINT_INSTRUMENTS:
        NamesAgain(p, FALSE, TRUE);
        return;
    case HINT_TRACKPORT: case HINT_TRACKBANK: case HINT_TRACKPATCH:
        if (bMatch) NamesAgain(p, TRUE, TRUE);
        return;
    case HINT_NOW:
        PianoRulerSetNow(p, (LONG)lValue);
        return;
    case HINT_TRACKEVENTS:
        if (!bMatch) return;
        InvalidateRect(p->m_hwndNotes, NULL, TRUE);
        InvalidateRect(p->m_hwndVelPane, NULL, TRUE);
        NamesAgain(p, TRUE, FALSE);
        return;
    case HINT_TIMEBASE: {
        // The old timebase is in the low word and the new one in the high word. Stored times are
        // rescaled to keep their musical place: from 480 to 960, a left edge of 1920 becomes 3840.
        int nOld = LOWORD(lValue), nNew = HIWORD(lValue);
        if (nOld <= 0 || nNew <= 0) return;
        p->m_nTimebase = (WORD)nNew;
        p->m_lLeft = MULDIV32(p->m_lLeft, nNew, nOld);
        p->m_lNowShown = MULDIV32(p->m_lNowShown, nNew, nOld);
        p->m_finder.ONNEWPPQ(nOld, nNew);
        RescaleSnap(nOld, nNew, &p->m_snap);
        UpdateNoteNames(p, p->m_lNowShown, TRUE, NULL, NULL);
        InvalidateTimePanes(p);
        return;
    }
    case HINT_CLIPREMOVING: {
        CSTREAM* s = (CSTREAM*)lValue;
        if (!s || s->GETTRACK() != p->m_pTrack) return;
        CSTREAMPTRARRAY& a = p->m_pTrack->m_streams;
        // The hint comes while the clip is still in the list, so a count of 1 means that none will
        // remain. p is deleted by the close, hence the immediate return.
        if (a.GETCOUNT() <= 1) { ClosePianoRollView(p->m_hwnd); return; }
        // Moves off the clip before it goes, to the first one that is not being removed.
        if (s == p->m_pClip) p->m_pClip = a[0] != s ? a[0] : a[1];
        InvalidateRect(p->m_hwndNotes, NULL, TRUE);
        InvalidateRect(p->m_hwndVelPane, NULL, TRUE);
        return;
    }
    case HINT_TRACKDELETED:
        if (bMatch) ClosePianoRollView(p->m_hwnd);
        return;
    case HINT_SONGCLOSING:
        ClosePianoRollView(p->m_hwnd);
        return;
    }
    RedrawWindow(p->m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---------------------------------------------------------------------------
// the window procedure

static LRESULT PianoRollProc(CPianoRollView* p, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Cases that break go on to DefViewProc as well; those that return have dealt with the message
    // completely.
    switch (msg) {
    case WM_SIZE:
        // A minimised window has no useful size, and laying it out would spend the pending first
        // fit on empty panes.
        if (wParam != SIZE_MINIMIZED) PianoRollLayout(p, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pdis = (const DRAWITEMSTRUCT*)lParam;
        if (pdis->CtlID < 4) {
            DRAWBITMAPBUTTON(GetModuleHandle(NULL), s_apszButtonBitmaps[pdis->CtlID], pdis);
            return TRUE;
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        PianoRollOnKey(p, (UINT)wParam, msg == WM_KEYDOWN);
        return 0;
    case WM_COMMAND:
        PianoRollOnCommand(p, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_HSCROLL:
        PianoRollOnHScroll(p, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_VSCROLL:
        // Both vertical bars send this message, so the bar's handle in lParam tells them apart.
        if ((HWND)lParam == p->m_hwndKeyScroll) PianoRollScrollKeys(p, LOWORD(wParam), (short)HIWORD(wParam));
        else if ((HWND)lParam == p->m_hwndVelScroll) VelocityScroll(p, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MDIACTIVATE:
        // lParam is the window being activated. The selected notes are repainted on deactivation
        // too.
        if ((HWND)lParam == hwnd) SetEchoFromTrack(p->m_pTrack);
        PianoRollRedrawSelection(p);
        break;
    case WMU_SONGCHANGED:
        PianoRollOnSongChanged(p, (int)wParam, lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_PIANOROLL;
    case WMU_ISVIEWKIND:
        return wParam == 2;
    case WMU_SAVEVIEWSTATE:
        PianoRollSaveState(hwnd);
        return 0;
    case WMU_GETSELECTION:
        // The cast to the base class comes before the cast to an integer, since the receiver can
        // only turn the value back into the pointer type that was put in.
        return (LRESULT)(CSelection*)&p->m_sel;
    case WMU_GETTRACKSET:
        if (lParam) ((CLockPtrSet*)lParam)->Add(p->m_pTrack);
        return lParam != 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PianoRollWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        const CREATESTRUCT* pcs = (const CREATESTRUCT*)lParam;
        const MDICREATESTRUCT* pm = (const MDICREATESTRUCT*)pcs->lpCreateParams;
        CTRACK* pTrack = pm ? (CTRACK*)pm->lParam : NULL;
        // Returning -1 makes Windows abandon the window, so its creator gets NULL.
        if (!pTrack) return -1;
        CPianoRollView* p = new (std::nothrow) CPianoRollView(hwnd, pTrack);
        if (!p) return -1;
        if (!p->IsUsable()) { delete p; return -1; }   // never without a tool or a pane
        return 0;
    }
    // Messages that arrive before the view is registered find none and get the default handling.
    CPianoRollView* p = dynamic_cast<CPianoRollView*>(ViewFromHwnd(hwnd));
    if (msg == WM_DESTROY) {
        // The view's lifetime ends here, while its child windows still exist. Deleting NULL does
        // nothing, which covers a window that never got a view.
        delete p;
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    if (p) return PianoRollProc(p, hwnd, msg, wParam, lParam);
    return DefViewProc(hwnd, msg, wParam, lParam);
}

// The size bar and the velocity scale paint only their edges and lines: the
// face brush fills the rest.
BOOL RegisterPianoRollClasses(HINSTANCE hInst)
{
    // The note pane's row names no cursor because its tools set their own on mouse moves; a class
    // cursor would be put back by Windows as the mouse moves.
    static const ClassRow s_aRows[] = {
        { PIANOROLL_CLASS, 0, 0, "NoteView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, PianoRollWndProc },
        { NOTEPANE_CLASS, 0, 0, NULL, NULL, FALSE, BR_NONE, NotePaneWndProc },
        { PIANORULER_CLASS, CS_HREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, PianoRulerWndProc },
        { KEYBOARD_CLASS, CS_VREDRAW | CS_DBLCLKS, 0, NULL, "FINGER", FALSE, BR_WHITE, KeyboardPaneWndProc },
        { VELSIZEBAR_CLASS, CS_HREDRAW | CS_DBLCLKS, 0, NULL, "SIZEBARV", FALSE, BR_FACE, VelSizeBarWndProc },
        { VELPANE_CLASS, 0, 0, NULL, "PENCIL", FALSE, BR_NONE, VelocityPaneWndProc },
        { VELSCALE_CLASS, CS_VREDRAW, 0, NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, VelocityScaleWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}

// nothing left for after the frame: the classes are registered at start-up
BOOL InitPianoRollView(HWND)
{
    return TRUE;
}
