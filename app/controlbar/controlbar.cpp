// The control bar's window: its controls, painting, commands, the measure
// scroll bar, the tempo spin and the docking drag.
#include "app/controlbar/controlbar.h"
#include <windowsx.h>
#include "resource.h"
#include "tarvek.h"
#include "orvutil.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "app/hooks.h"
#include "app/settings/settings.h"
#include "staff/view/staffopen.h"
#include "shell/viewbase/viewproto.h"
#include "app/controlbar/cbstate.h"

// Runs the control bar as a popup window owned by the frame, with g_nControlBarState as its
// docking state and g_cbar as its layout, display caches and drag. The layout must be calculated
// before the window is created, because WM_CREATE places the children from it. Notifications from
// the children reach ControlBarRunCommand, which posts commands to the frame or changes g_pSeq
// directly, and WMU_SONGCHANGED brings changes of the song back to the displays. A drag on the
// strip draws an inverted outline and ends in ControlBarSetState, which recalculates the layout,
// moves the children and has the frame size itself again.
int g_nControlBarState = CBAR_TOP;

static const char s_szClass[] = "CPL.1";
static const char s_szSection[] = "Control Bar";

CControlBarState g_cbar;

namespace {

struct ControlRow {
    LPCSTR pszClass;
    DWORD dwStyle;
    LPCSTR pszText;
};

// A row's index is also the child's control ID and its place in g_cbar.arc, so the rows must stay
// in the order of the CBC_ constants and of the layout tables.
const ControlRow s_aControls[CBC_COUNT] = {
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SemiStatic", WS_BORDER | SEMISTATIC_CENTER, "" },   // string 1283 at once
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SCROLLBAR", SBS_HORZ, "" },
    { "ChkBit", 0, "RewUp" },
    { "ChkBit", 0, "PlyUp" },
    { "ChkBit", 0, "RecUp" },
    { "ChkBit", 0, "Loop" },
    { "ChkBit", 0, "Punch" },
    { "ChkBit", 0, "Step" },
    { "ChkBit", 0, "ClkInt" },
    { "STATIC", 0, "" },                                    // string 1283
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "STATIC", 0, "" },                                    // string 1284
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SpinCtrl", WS_BORDER | WS_TABSTOP, "" },
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "SemiStatic", WS_BORDER | SEMISTATIC_RIGHT, "" },
    { "ChkBit", 0, "" },
    { "ChkBit", 0, "" },
    { "ChkBit", 0, "" },
    { "BUTTON", BS_OWNERDRAW, "" },
    { "BUTTON", BS_OWNERDRAW, "" },
};

HINSTANCE Instance() { return GetModuleHandle(NULL); }

// CalcControlBarLayout uses the same formula and adds 2 pixels before the controls begin; change
// both together or the strip runs into them.
int StripHeight() { return g_cyLine * 2 / 3; }

// Callers must not delete the brush: it is either the shared global one or one the system owns.
HBRUSH FaceBrush() { return g_hbrFace ? g_hbrFace : GetSysColorBrush(COLOR_BTNFACE); }

// The state is written back because the calculation replaces one with no orientation by CBAR_TOP.
void RecalcLayout()
{
    g_nControlBarState = CalcControlBarLayout(g_nControlBarState, g_cxChar, g_cyLine,
                                              g_cbar.arc, &g_cbar.size);
}

// Posted, not sent, so the command runs after the control's notification has been dealt with and
// the focus is back in the frame.
void PostToFrame(int id, UINT nNotify, HWND hwndCtl)
{
    PostMessage(g_hwndFrame, WM_COMMAND, MAKEWPARAM(id, nNotify), (LPARAM)hwndCtl);
}

void RepaintNow(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, FALSE);
    UpdateWindow(hwnd);
}

// ---------------------------------------------------------------------------
// The drag outline, drawn twice to erase

void DrawOutline(int nState, POINT pt)
{
    RECT rcFrame;
    GetClientRect(g_hwndFrame, &rcFrame);
    // ptGrab shifts the pointer to the bar's top left corner. It matters only for a floating
    // outline, since a docked one follows from the frame's size alone.
    RECT rc = ControlBarOutline(nState, pt.x + g_cbar.ptGrab.x, pt.y + g_cbar.ptGrab.y,
                                rcFrame.right, rcFrame.bottom, g_cbar.WindowSize());
    // The outline is drawn on the whole screen, so the rectangle is converted as two points from
    // frame client to screen coordinates.
    MapWindowPoints(g_hwndFrame, NULL, (POINT*)&rc, 2);
    BOOL bFloating = (nState & CBAR_FLOATING) != 0;
    // A docked outline gets a pen twice as thick, which tells the user that letting go will dock
    // the bar.
    int cx = GetSystemMetrics(SM_CXFRAME) * (bFloating ? 1 : 2);
    HDC hdc = GetDC(NULL);
    if (!hdc)
        return;
    HPEN hpen = CreatePen(PS_INSIDEFRAME, cx, RGB(127, 127, 127));
    // R2_NOT inverts the pixels under the pen, whatever its colour, so a second call with the same
    // state and point restores them. Between the two calls the frame, ptGrab and the bar's size
    // must not change, or traces stay on the screen.
    int nOldRop = SetROP2(hdc, R2_NOT);
    HGDIOBJ hOldPen = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    SetROP2(hdc, nOldRop);
    // The pen can be deleted only now that the old one is back in the DC.
    if (hpen) DeleteObject(hpen);
    ReleaseDC(NULL, hdc);
}

POINT BarToFrame(HWND hwnd, int x, int y)
{
    POINT pt = { x, y };
    MapWindowPoints(hwnd, g_hwndFrame, &pt, 1);
    return pt;
}

// Erases the outline by drawing it once more. The flag makes further calls harmless, which matters
// because button up, loss of capture and destruction all end here.
void EndDragOutline()
{
    if (!g_cbar.bDragging)
        return;
    g_cbar.bDragging = FALSE;
    DrawOutline(g_cbar.nOutlineState, g_cbar.ptOutline);
}

// ---------------------------------------------------------------------------
// Handlers

BOOL ControlBarOnCreate(HWND hwnd, LPCREATESTRUCT)
{
    HINSTANCE hInst = Instance();
    for (int i = 0; i < CBC_COUNT; i++) {
        const ControlRow& c = s_aControls[i];
        const RECT& r = g_cbar.arc[i];
        // The last two sizes really are width and height, as the layout stores them in right and
        // bottom. The loop index becomes the control ID that GetDlgItem and the command switch
        // rely on, and the spin control alone gets the bar's handle as its creation parameter.
        HWND hwndCtl = CreateWindow(c.pszClass, c.pszText, c.dwStyle | WS_CHILD | WS_VISIBLE,
                                    r.left, r.top, r.right, r.bottom, hwnd, (HMENU)(INT_PTR)i, hInst,
                                    i == CBC_TEMPOSPIN ? (LPVOID)hwnd : NULL);
        // FALSE turns into -1 from WM_CREATE, which makes CreateWindow in CreateControlBar return
        // NULL.
        if (!hwndCtl)
            return FALSE;
        if (!lstrcmp(c.pszClass, "SCROLLBAR"))
            SetPlainLook(hwndCtl);
        // The main position display keeps the system font; the continue skips the normal font set
        // at the end of the loop.
        if (i == CBC_NOW) {
            SendMessage(hwndCtl, WM_SETFONT, (WPARAM)GetStockObject(SYSTEM_FONT), TRUE);
            continue;
        }
        if (i == CBC_SMPTEFORMAT || i == CBC_FROMLABEL)
            SetWindowText(hwndCtl, LOADSTRINGPTR(hInst, IDS_CBAR_FROM));
        else if (i == CBC_THRULABEL)
            SetWindowText(hwndCtl, LOADSTRINGPTR(hInst, IDS_CBAR_THRU));
        SendMessage(hwndCtl, WM_SETFONT, (WPARAM)g_hfontNormal, TRUE);
    }
    return TRUE;
}

void ControlBarOnDestroy(HWND hwnd)
{
    // A drag may still be running, and its outline would stay on the screen once the bar is gone.
    EndDragOutline();
    WriteIniInt(s_szSection, "State", g_nControlBarState, NULL);
    // The position is saved only for a floating bar, so closing while docked keeps the last
    // floating X and Y in the file.
    if (g_nControlBarState & CBAR_FLOATING) {
        RECT rc;
        GetWindowRect(hwnd, &rc);
        WriteIniInt(s_szSection, "X", rc.left, NULL);
        WriteIniInt(s_szSection, "Y", rc.top, NULL);
    }
}

void ControlBarMoveControls(HWND hwnd)
{
    // The moves are gathered and carried out together, so the children don't crawl over one
    // another. If a step fails, hdwp becomes NULL, the loop stops and EndDeferWindowPos must not
    // be called.
    HDWP hdwp = BeginDeferWindowPos(CBC_COUNT);
    for (int i = 0; i < CBC_COUNT && hdwp; i++) {
        const RECT& r = g_cbar.arc[i];
        if (HWND hwndCtl = GetDlgItem(hwnd, i))
            hdwp = DeferWindowPos(hdwp, hwndCtl, NULL, r.left, r.top, r.right, r.bottom,
                                  SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hdwp)
        EndDeferWindowPos(hdwp);
}

void ControlBarOnSize(HWND hwnd, UINT, int, int)
{
    ControlBarMoveControls(hwnd);
}

// Only the strip shows whether the bar is active or enabled, so the controls below it are left
// alone.
void ControlBarRepaintStrip(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    rc.bottom = StripHeight();
    InvalidateRect(hwnd, &rc, FALSE);
    UpdateWindow(hwnd);
}

void ControlBarOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!(g_nControlBarState & CBAR_VERTICAL)) {
        // etched separators in front of the From label, the tempo, meter/key and Panic
        HPEN hpenDark = g_cbar.nColors > 2 ? CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)) : NULL;
        static const int s_aidBefore[] = { CBC_FROMLABEL, CBC_TEMPO, CBC_METERKEY, CBC_PANIC };
        for (int id : s_aidBefore) {
            // The line stands one character to the left of the control. A dark line with a white
            // one a pixel further right looks engraved; with two colours or fewer, black takes the
            // place of the shadow colour.
            int x = g_cbar.arc[id].left - g_cxChar;
            HGDIOBJ hOld = SelectObject(hdc, hpenDark ? (HGDIOBJ)hpenDark : GetStockObject(BLACK_PEN));
            MoveToEx(hdc, x, ps.rcPaint.top, NULL);
            LineTo(hdc, x, ps.rcPaint.bottom);
            SelectObject(hdc, GetStockObject(WHITE_PEN));
            MoveToEx(hdc, x + 1, ps.rcPaint.top, NULL);
            LineTo(hdc, x + 1, ps.rcPaint.bottom);
            SelectObject(hdc, hOld);
        }
        if (hpenDark) DeleteObject(hpenDark);
    }
    // The strip is painted after the separators because they run over the full height of the
    // painted area and would otherwise cross it.
    RECT rc;
    GetClientRect(hwnd, &rc);
    // GetActiveWindow gives NULL while another program is active, so the last test keeps a NULL
    // frame from counting as active.
    BOOL bActive = IsWindowEnabled(hwnd) && GetActiveWindow() == g_hwndFrame && g_hwndFrame;
    HBRUSH hbr = CreateSolidBrush(GetSysColor(bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, hbr ? (HGDIOBJ)hbr : GetStockObject(GRAY_BRUSH));
    // The left, top and right edges fall just outside the client area, which leaves only the
    // bottom edge as a black line under the strip.
    Rectangle(hdc, -1, -1, rc.right + 1, StripHeight());
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    if (hbr) DeleteObject(hbr);
    EndPaint(hwnd, &ps);
}

// The brushes returned here are stock, system or shared ones, so answering the message creates
// nothing that has to be freed. The position display gets cyan on black, while other buttons and
// statics get the button face colours.
HBRUSH ControlBarOnCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    if (nType == CTLCOLOR_BTN && GetDlgCtrlID(hwndCtl) == CBC_NOW) {
        SetTextColor(hdc, RGB(0, 255, 255));
        SetBkColor(hdc, RGB(0, 0, 0));
        return (HBRUSH)GetStockObject(BLACK_BRUSH);
    }
    if (nType == CTLCOLOR_BTN || nType == CTLCOLOR_STATIC) {
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        return FaceBrush();
    }
    return DefCtlColor(hwnd, hdc, hwndCtl, nType);
}

void ControlBarOnDrawItem(HWND, const DRAWITEMSTRUCT* pdis)
{
    if (pdis->CtlID == CBC_METERKEY) {
        if (!(pdis->itemAction & ODA_DRAWENTIRE))
            return;     // selection and focus changes draw nothing
        FillRect(pdis->hDC, &pdis->rcItem, FaceBrush());
        // Without a song the control is just an empty face; otherwise it shows the meter and key
        // entry found for the current time.
        if (g_pSeq) {
            const CMETERMAP& meters = g_pSeq->m_meterMap;
            CMETERKEY mk = meters.GETAT(meters.INDEXFORTIME(g_pSeq->m_lNow));
            DrawMeterKeyPreview(pdis->hDC, &pdis->rcItem, &mk);
        }
    } else if (pdis->CtlID == CBC_PANIC) {
        DRAWBITMAPBUTTON(Instance(), "Panic", pdis);
    }
}

void ControlBarOnNcPaint(HWND hwnd, HRGN hrgn)
{
    // A floating bar keeps the border Windows draws. A docked one gets a 3D edge instead, which is
    // why ControlBarSetState redraws the frame when this bit changes.
    if (g_nControlBarState & CBAR_FLOATING) {
        DefWindowProc(hwnd, WM_NCPAINT, (WPARAM)hrgn, 0);
        return;
    }
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc)
        return;
    RECT rc;
    GetWindowRect(hwnd, &rc);
    // A window DC has its origin at the window's own corner, so the screen rectangle is moved to
    // 0, 0.
    OffsetRect(&rc, -rc.left, -rc.top);
    DRAW3DRECTOUTSET(hdc, &rc);
    ReleaseDC(hwnd, hdc);
}

int ControlBarOnMouseActivate()
{
    // A click in the bar brings the frame forward in its place. MA_NOACTIVATE still lets the click
    // through to the control, so the button works at the first press.
    if (g_hwndFrame && GetActiveWindow() != g_hwndFrame)
        SetForegroundWindow(g_hwndFrame);
    return MA_NOACTIVATE;
}

BOOL Stopped() { return !g_bPlaying; }

void BeepUnlessStopped(int idPost, UINT nNotify, HWND hwndCtl)
{
    if (Stopped())
        PostToFrame(idPost, nNotify, hwndCtl);
    else
        MessageBeep(0);
}

void ControlBarGoToSmpte()
{
    if (!Stopped() || !g_pSeq) {
        MessageBeep(0);
        return;
    }
    LONG lNow = g_pSeq->m_lNow;
    // The prompt works on a local copy, so cancelling leaves the position alone. g_pSeq is tested
    // again because messages are handled while the dialog is open and the song may be gone by
    // then.
    if (PromptValueSimple(g_hwndFrame, IDS_GOTO_TITLE, IDS_GOTO_TIME_PROMPT, &lNow, VT_SMPTE, 0, 0,
                          IDM_GOTO_TIME) && g_pSeq)
        g_pSeq->SETNOW(lNow);
}

void ControlBarOnLoop(HWND hwndCtl, UINT nNotify)
{
    // The control has already toggled when the notification arrives, so this is the new state. A
    // double click that finds the button down asks for the shuttle dialog instead of changing the
    // song.
    BOOL bDown = (BOOL)SendMessage(hwndCtl, CHKBIT_GETSTATE, 0, 0);
    if (nNotify == 5) {
        if (bDown)
            PostToFrame(IDM_RT_AUTOSHUTTLE, nNotify, hwndCtl);
        return;
    }
    if (nNotify != 0 || !g_pSeq)
        return;
    // One button drives three settings: down switches stop, rewind and restart on together, up
    // switches them off together.
    WORD w = bDown ? 1 : 0;
    g_pSeq->m_shuttle.wStopAt = w;
    g_pSeq->m_shuttle.wRewindTo = w;
    g_pSeq->m_shuttle.wRestart = w;
    CountSongChange();
}

void ControlBarOnClock(HWND hwndCtl)
{
    if (!g_pSeq)
        return;
    int nSource = g_pSeq->m_nClockSource;
    if (!Stopped()) {
        // The source can't change while the song plays, so the click's toggle is overwritten with
        // the look of the source in force: down for anything but 0.
        SendMessage(hwndCtl, CHKBIT_SETSTATE, nSource != 0, 0);
        MessageBeep(0);
        return;
    }
    int nNew = NextClockSource(nSource);
    // The button is set even if the source stays the same, since the click has already toggled it.
    // From source 3 the next one is 0.
    SetClockButton(nNew);
    if (nNew == nSource)
        return;
    g_pSeq->SETCLOCKSOURCE(nNew);
    CountSongChange();
}

void ControlBarOnRatioValue(HWND hwnd, int k)
{
    if (!g_pSeq)
        return;
    CTEMPOMAP* pTempos = g_pSeq->m_pTempoMap;
    WORD w = pTempos->m_abRatio[k];
    if (!PromptValueSimple(hwnd, IDS_TEMPORATIO_TITLE, IDS_TEMPORATIO_PROMPT, &w, VT_FIXED26, 1, 255,
                           IDH_TEMPORATIO) || !g_pSeq)
        return;
    // The map is fetched from g_pSeq again instead of using pTempos, because the prompt may have
    // let the song change. The position display is then refreshed, as the tempo depends on the
    // ratio.
    g_pSeq->m_pTempoMap->SETTEMPORATIOVALUE(k, w);
    UpdateNowDisplay(g_pSeq->m_lNow);
    CountSongChange();
}

void ControlBarOnRatioSelect(HWND hwndCtl, int k)
{
    // Forces the button down, so that a click on the ratio already chosen does not release it.
    SendMessage(hwndCtl, CHKBIT_SETSTATE, 1, 0);
    if (!g_pSeq)
        return;
    g_pSeq->m_pTempoMap->SETWHICHTEMPORATIOINEFFECT(k);
    UpdateNowDisplay(g_pSeq->m_lNow);
}

// a click toggles the button, the second press of a double click does not
void UndoClickToggle(HWND hwndCtl, UINT nNotify)
{
    if (nNotify == 0)
        SendMessage(hwndCtl, CHKBIT_SETSTATE, !SendMessage(hwndCtl, CHKBIT_GETSTATE, 0, 0), 0);
}

// the transport's own commands; its handlers set the buttons when they run
void ControlBarOnTransport(HWND hwndCtl, int id, int idCommand, UINT nNotify)
{
    PostToFrame(idCommand, nNotify, hwndCtl);
    // Rewind is not a lasting state, so its button comes up at once, without waiting for the
    // transport.
    if (id == CBC_REWIND)
        SendMessage(hwndCtl, CHKBIT_SETSTATE, 0, 0);
    else        // the click's toggle waits for the transport to say what runs
        UndoClickToggle(hwndCtl, nNotify);
}

void ControlBarRunCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    // 0 is a click and 5 the second press of a double click. Buttons that should react to each of
    // two quick presses must accept both.
    BOOL bClickOrDouble = nNotify == 0 || nNotify == 5;
    switch (id) {
    case CBC_NOW: if (nNotify == 0) BeepUnlessStopped(IDM_GOTO_TIME, nNotify, hwndCtl); break;
    case CBC_SMPTEFORMAT: if (nNotify == 0) BeepUnlessStopped(IDM_SET_TIMEFORMAT, nNotify, hwndCtl); break;
    case CBC_SMPTE: if (nNotify == 0) ControlBarGoToSmpte(); break;
    case CBC_REWIND: if (bClickOrDouble) ControlBarOnTransport(hwndCtl, id, IDM_RT_REWIND, nNotify); break;
    case CBC_PLAY: if (bClickOrDouble) ControlBarOnTransport(hwndCtl, id, IDM_RT_PLAY, nNotify); break;
    case CBC_RECORD: if (bClickOrDouble) ControlBarOnTransport(hwndCtl, id, IDM_RT_RECORD, nNotify); break;
    case CBC_LOOP: ControlBarOnLoop(hwndCtl, nNotify); break;
    case CBC_PUNCH:
        if (!bClickOrDouble) break;
        // only the Record Mode dialog changes the look
        UndoClickToggle(hwndCtl, nNotify);
        RepaintNow(hwndCtl);
        PostToFrame(IDM_RT_RECORDMODE, nNotify, hwndCtl);
        break;
    case CBC_STEP:
        if (nNotify != 0) break;
        // The button is shown pressed and then released, with a repaint forced each time; without
        // those only the final look would reach the screen.
        SendMessage(hwndCtl, CHKBIT_SETSTATE, 1, 0);
        RepaintNow(hwndCtl);
        SendMessage(hwndCtl, CHKBIT_SETSTATE, 0, 0);
        RepaintNow(hwndCtl);
        BeepUnlessStopped(IDM_RT_STEPRECORD, nNotify, hwndCtl);
        break;
    case CBC_CLOCK: if (bClickOrDouble) ControlBarOnClock(hwndCtl); break;
    case CBC_FROM: case CBC_THRU: if (nNotify == 0) PostToFrame(IDM_SEL_BYTIME, nNotify, hwndCtl); break;
    case CBC_TEMPO: if (nNotify == 0) PostToFrame(IDM_INSERT_TEMPOCHANGE, nNotify, hwndCtl); break;
    case CBC_RATIO0: case CBC_RATIO1: case CBC_RATIO2:
        // The difference serves as the index into the ratio map, so the three ratio IDs must
        // follow one another, as must the three selector IDs below.
        if (nNotify == 0) ControlBarOnRatioValue(hwnd, id - CBC_RATIO0);
        break;
    case CBC_RATIOSEL0: case CBC_RATIOSEL1: case CBC_RATIOSEL2:
        if (nNotify == 0) ControlBarOnRatioSelect(hwndCtl, id - CBC_RATIOSEL0);
        break;
    case CBC_METERKEY:
        if (nNotify == 0) BeepUnlessStopped(IDM_INSERT_METERKEYCHANGE, nNotify, hwndCtl);
        break;
    // Called directly and without asking whether the song is stopped, so it also works during
    // playback.
    case CBC_PANIC: if (nNotify == 0) Panic(); break;
    }
}

void ControlBarOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    ControlBarRunCommand(hwnd, id, hwndCtl, nNotify);
    // the keyboard never stays in the bar
    if (GetActiveWindow() && g_hwndFrame && IsWindowEnabled(g_hwndFrame))
        SetFocus(g_hwndFrame);
}

void ControlBarOnHScroll(HWND, HWND, UINT nCode, int nPos)
{
    // During playback the transport moves the position, so the scroll bar is ignored.
    if (g_bPlaying || !g_pSeq)
        return;
    const CMETERMAP& meters = g_pSeq->m_meterMap;
    LONG lNow = g_pSeq->m_lNow;
    switch (nCode) {
    case SB_LINELEFT: lNow = meters.TICKPREVBEAT(lNow); break;
    case SB_LINERIGHT: lNow = meters.TICKNEXTBEAT(lNow); break;
    case SB_PAGELEFT: lNow = meters.TICKPREVMEAS(lNow); break;
    case SB_PAGERIGHT: lNow = meters.TICKNEXTMEAS(lNow); break;
    // The scroll position is a measure number: 5 goes to measure 5, beat 1, tick 0.
    case SB_THUMBPOSITION: case SB_THUMBTRACK: lNow = meters.MBT2TICK(nPos, 1, 0); break;
    case SB_TOP: g_pSeq->REWIND(); break;
    case SB_BOTTOM: lNow = g_pSeq->GETLASTEVENTSTARTTIME(); break;
    default: return;
    }
    // REWIND has moved the song itself; setting the old lNow afterwards would undo it.
    if (nCode != SB_TOP)
        g_pSeq->SETNOW(lNow);
    UpdateNowDisplay(g_pSeq->m_lNow);
}

void ControlBarOnVScroll(HWND hwnd, HWND hwndCtl, UINT nCode, int)
{
    if (!hwndCtl || hwndCtl != GetDlgItem(hwnd, CBC_TEMPOSPIN) || !g_pSeq)
        return;
    CTEMPOMAP* pTempos = g_pSeq->m_pTempoMap;
    LONG lNow = g_pSeq->m_lNow;
    int i = pTempos->INDEXFORTIME(lNow);
    // The step changes the tempo entry in force at the current time, not a new one. A copy is
    // edited and stored with SETAT, so a refused step leaves the map as it was.
    CTEMPO t = pTempos->GETAT(i);
    int nTempo = SpinTempo(t.m_wTempo, (int)nCode, g_cbar.nMinTempo, g_cbar.nMaxTempo);
    if (nTempo < 0)
        return;
    t.m_wTempo = (WORD)nTempo;
    {
        // The braces end the pauser's life before the display and the views are updated, so it
        // covers the change of the map alone.
        CPAUSER pause(g_pSeq);
        pTempos->SETAT(i, t, TRUE);
    }
    // The new value is drawn at once, before the views hear of it: 12000 stepped up by 100 shows
    // as 121.00.
    g_cbar.ShowTempo(hwnd, nTempo);
    NotifyViews(NULL, HINT_TEMPO, lNow);
}

void ControlBarOnLButtonDown(HWND hwnd, BOOL, int x, int y, UINT)
{
    // A drag starts only on the strip; a press on the bare face below it does nothing.
    if (y >= StripHeight() || !g_hwndFrame)
        return;
    SetCapture(hwnd);
    // A floating bar keeps its place under the pointer: grabbed at 30, 5 and dropped at 400, 300,
    // its corner lands at 370, 295. A docked bar has another shape once it floats, so its corner
    // goes to the pointer.
    if (g_nControlBarState & CBAR_FLOATING)
        g_cbar.ptGrab = { -x, -y };
    else
        g_cbar.ptGrab = { 0, 0 };
    g_cbar.bDragging = TRUE;
    // The point and state are stored before drawing, because the next move has to repeat exactly
    // these values to erase the outline.
    g_cbar.ptOutline = BarToFrame(hwnd, x, y);
    g_cbar.nOutlineState = g_cbar.DropState(g_cbar.ptOutline);
    DrawOutline(g_cbar.nOutlineState, g_cbar.ptOutline);
}

void ControlBarOnMouseMove(HWND hwnd, int x, int y, UINT)
{
    if (!g_cbar.bDragging || GetCapture() != hwnd)
        return;
    // Erases the old outline; this must come before the stored point and state are overwritten.
    DrawOutline(g_cbar.nOutlineState, g_cbar.ptOutline);
    g_cbar.ptOutline = BarToFrame(hwnd, x, y);
    g_cbar.nOutlineState = g_cbar.DropState(g_cbar.ptOutline);
    DrawOutline(g_cbar.nOutlineState, g_cbar.ptOutline);
}

void ControlBarOnLButtonUp(HWND hwnd, int x, int y, UINT)
{
    if (!g_cbar.bDragging)
        return;
    EndDragOutline();       // before the capture goes: losing it ends the drag too
    ReleaseCapture();
    // The point is converted while the bar is still in its old place, as it is relative to the
    // bar's client area.
    POINT pt = BarToFrame(hwnd, x, y);
    ControlBarSetState(g_cbar.DropState(pt), pt.x + g_cbar.ptGrab.x, pt.y + g_cbar.ptGrab.y);
}

// Each hint refreshes the displays that depend on it, and without a song nothing is touched.
// Opening a song also sets the punch, clock and loop buttons, which the other hints leave alone.
void ControlBarOnSongChanged(int nHint, LPARAM lValue)
{
    if (!g_pSeq)
        return;
    LONG lNow = g_pSeq->m_lNow;
    switch (nHint) {
    case HINT_TEMPO: UpdateNowDisplay(lNow); break;
    case HINT_METER:
        UpdateFromThruDisplay();
        UpdateMeasureScrollRange();
        UpdateNowDisplay(lNow);
        break;
    case HINT_KEYSIG: InvalidateRect(GetDlgItem(g_hwndControlBar, CBC_METERKEY), NULL, FALSE); break;
    // The time comes with the hint and is used instead of the song's own m_lNow.
    case HINT_NOW: UpdateNowDisplay((LONG)lValue); break;
    case HINT_TRACKEVENTS:
        UpdateMeasureScrollRange();
        UpdateNowDisplay(lNow);
        UpdateFromThruDisplay();
        break;
    case HINT_TIMEBASE:
        UpdateSmpteFormatDisplay();
        UpdateFromThruDisplay();
        UpdateNowDisplay(lNow);
        break;
    case HINT_CLIPREMOVING: case HINT_TRACKDELETED: UpdateFromThruDisplay(); break;
    case HINT_SONGOPENED:
        UpdateFromThruDisplay();
        UpdateSmpteFormatDisplay();
        SetPunchButton(g_bOverwrite, g_bAutoPunch);
        SetClockButton(g_pSeq->m_nClockSource);
        SetLoopButton(g_pSeq->m_shuttle.wRewindTo, g_pSeq->m_shuttle.wStopAt, g_pSeq->m_shuttle.wRestart);
        UpdateMeasureScrollRange();
        UpdateNowDisplay(lNow);
        break;
    }
}

LRESULT CALLBACK ControlBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: return ControlBarOnCreate(hwnd, (LPCREATESTRUCT)lParam) ? 0 : -1;
    HANDLE_MSG(hwnd, WM_DESTROY, ControlBarOnDestroy);
    // From here on the functions that test g_hwndControlBar treat the bar as absent. The break
    // matters, since DefWindowProc must still see this message.
    case WM_NCDESTROY: if (g_hwndControlBar == hwnd) g_hwndControlBar = NULL; break;
    HANDLE_MSG(hwnd, WM_SIZE, ControlBarOnSize);
    // Returning 0 without DefWindowProc keeps activation from giving the bar the keyboard focus.
    case WM_ACTIVATE: case WM_ENABLE: ControlBarRepaintStrip(hwnd); return 0;
    case WM_PAINT: ControlBarOnPaint(hwnd); return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The messages are numbered in the order of the old CTLCOLOR_ types, so the difference
        // gives the type: WM_CTLCOLORBTN is 3 past the first, and CTLCOLOR_BTN is 3.
        return (LRESULT)ControlBarOnCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    case WM_MOUSEACTIVATE: return ControlBarOnMouseActivate();
    case WM_DRAWITEM: ControlBarOnDrawItem(hwnd, (const DRAWITEMSTRUCT*)lParam); return TRUE;
    case WM_NCPAINT: ControlBarOnNcPaint(hwnd, (HRGN)wParam); return 0;
    HANDLE_MSG(hwnd, WM_COMMAND, ControlBarOnCommand);
    HANDLE_MSG(hwnd, WM_HSCROLL, ControlBarOnHScroll);
    HANDLE_MSG(hwnd, WM_VSCROLL, ControlBarOnVScroll);
    HANDLE_MSG(hwnd, WM_LBUTTONDOWN, ControlBarOnLButtonDown);
    HANDLE_MSG(hwnd, WM_MOUSEMOVE, ControlBarOnMouseMove);
    HANDLE_MSG(hwnd, WM_LBUTTONUP, ControlBarOnLButtonUp);
    // lParam is the window that gains the capture, so the drag survives if the bar captures the
    // mouse again. After a normal drop the outline is already gone and this does nothing.
    case WM_CAPTURECHANGED: if ((HWND)lParam != hwnd) EndDragOutline(); return 0;
    case WMU_SONGCHANGED: ControlBarOnSongChanged((int)wParam, lParam); return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

// ---------------------------------------------------------------------------

SIZE CControlBarState::WindowSize() const
{
    SIZE s = size;
    // The real window counts once it exists, as it need not have the calculated size; before that
    // the layout's size has to do.
    if (g_hwndControlBar) {
        RECT rc;
        GetWindowRect(g_hwndControlBar, &rc);
        s.cx = rc.right - rc.left;
        s.cy = rc.bottom - rc.top;
    }
    return s;
}

int CControlBarState::DropState(POINT pt) const
{
    RECT rc = { 0, 0, 0, 0 };
    if (g_hwndFrame)
        GetClientRect(g_hwndFrame, &rc);
    // The docking zone is four frame widths deep: a border of 4 pixels gives 16 pixels along each
    // edge.
    return ControlBarHitTest(pt.x, pt.y, rc.right, rc.bottom, 4 * GetSystemMetrics(SM_CXFRAME),
                             4 * GetSystemMetrics(SM_CYFRAME), g_nControlBarState);
}

void CControlBarState::ShowTempo(HWND hwnd, int nTempo)
{
    char sz[16];
    // Tempos are in hundredths, so 9550 becomes 95.50, with a leading space to keep the width.
    wsprintf(sz, "%3d.%02d", nTempo / 100, nTempo % 100);
    HWND hwndCtl = GetDlgItem(hwnd, CBC_TEMPO);
    SetWindowText(hwndCtl, sz);
    UpdateWindow(hwndCtl);
    // Remembered so that a later refresh can tell that this value is already on display.
    nLastTempo = nTempo;
}

BOOL RegisterControlBarClass(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    // With this style the second press of a double click on the strip arrives as another message,
    // which has no handler here, so it starts no new drag.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ControlBarWndProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = s_szClass;
    return RegisterClass(&wc) != 0;
}

int GetControlBarState(int* pcx, int* pcy)
{
    // Asking for the state also recalculates the layout in g_cbar from the current character
    // sizes. Both pointers must be valid.
    RecalcLayout();
    *pcx = g_cbar.size.cx;
    *pcy = g_cbar.size.cy;
    return g_nControlBarState;
}

BOOL CreateControlBar(HWND hwndFrame)
{
    HINSTANCE hInst = Instance();
    // The caches and the drag flag have to be clean before the window exists, since its messages
    // already use g_cbar.
    g_cbar.Reset();
    g_cbar.nMaxTempo = SEQ_MAXTEMPO;
    g_cbar.nMinTempo = SEQ_MINTEMPO;
    g_cbar.nColors = (int)GETNUMBEROFCOLORS();
    // an unknown stored State is outside input: it falls back to the default
    g_nControlBarState = NormalizeControlBarState(GetIniInt(s_szSection, "State", CBAR_TOP, NULL));
    // Must come before CreateWindow, which needs the size here and runs WM_CREATE, where the
    // children take their places from g_cbar.arc.
    RecalcLayout();
    POINT pt = { 0, 0 };
    if (g_nControlBarState & CBAR_FLOATING) {
        RECT rcDesktop;
        GetWindowRect(GetDesktopWindow(), &rcDesktop);
        // The stored position may come from a larger screen, so it is checked against the present
        // desktop. The size used is the one just calculated.
        pt = ControlBarFloatingPos(GetIniInt(s_szSection, "X", 100, NULL), GetIniInt(s_szSection, "Y", 100, NULL),
                                   g_cbar.size, rcDesktop);
    }
    g_hwndControlBar = CreateWindow(s_szClass, NULL, WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, pt.x, pt.y,
                                    g_cbar.size.cx, g_cbar.size.cy, hwndFrame, NULL, hInst, NULL);
    return g_hwndControlBar != NULL;
}

void ShowControlBar()
{
    // An owned window stays above its owner, but Wine's screen may stack the
    // frame over the bar all the same; only a move in the window order puts the
    // screen right, and the bar is at the top of it already.
    if (!g_hwndControlBar)
        return;
    const UINT uFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Going topmost and straight back leaves the bar above the ordinary windows without keeping it
    // there for good. The first step draws nothing; the second one shows the bar.
    SetWindowPos(g_hwndControlBar, HWND_TOPMOST, 0, 0, 0, 0, uFlags | SWP_NOREDRAW);
    SetWindowPos(g_hwndControlBar, HWND_NOTOPMOST, 0, 0, 0, 0, uFlags | SWP_SHOWWINDOW);
}

void RestackControlBar()
{
    // Wine's desktop raises the frame's own screen window when the frame is
    // activated or a menu ends, and the bar, above it in the window order, is
    // drawn over; the same move as at the start puts the screen right
    if (!g_hwndControlBar || !IsWindowVisible(g_hwndControlBar))
        return;
    const UINT uFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(g_hwndControlBar, HWND_TOPMOST, 0, 0, 0, 0, uFlags | SWP_NOREDRAW);
    SetWindowPos(g_hwndControlBar, HWND_NOTOPMOST, 0, 0, 0, 0, uFlags);
}

// x and y are in the frame's client coordinates and are used only if the bar is to float.
void ControlBarSetState(int nState, int x, int y)
{
    HWND hwnd = g_hwndControlBar;
    if (!hwnd)
        return;
    int nOld = g_nControlBarState;
    g_nControlBarState = nState;
    RecalcLayout();
    // Holds the bits that differ between the old and the new state, so later steps can be limited
    // to a real change of floating or orientation.
    int nChanged = nOld ^ g_nControlBarState;
    if (nChanged & CBAR_FLOATING)
        RedrawWindow(hwnd, NULL, NULL, RDW_FRAME | RDW_INVALIDATE);
    if (g_nControlBarState & CBAR_FLOATING) {
        POINT pt = { x, y };
        // The bar is a popup window, so its position must be given in screen coordinates.
        ClientToScreen(g_hwndFrame, &pt);
        SetWindowPos(hwnd, NULL, pt.x, pt.y, g_cbar.size.cx, g_cbar.size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        // The frame and the MDI client are repainted because the bar may have left a docked place
        // in them.
        InvalidateRect(g_hwndFrame, NULL, TRUE);
        if (g_hwndMDIClient) InvalidateRect(g_hwndMDIClient, NULL, TRUE);
    }
    // the same size with another layout sends no WM_SIZE
    ControlBarMoveControls(hwnd);
    InvalidateRect(hwnd, NULL, TRUE);
    RECT rc;
    GetClientRect(g_hwndFrame, &rc);
    // A docked bar is not moved by this function. The frame gets a WM_SIZE with its unchanged
    // client size, so that it arranges its contents for the new state.
    SendMessage(g_hwndFrame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    if ((nChanged & (CBAR_VERTICAL | CBAR_FLOATING)) && g_hwndMDIClient)
        SendMessage(g_hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
}
