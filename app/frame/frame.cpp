/*
 * Creates the program's main MDI window and answers its messages. FrameWndProc is the hub: it
 * hands each message to a handler here or elsewhere, and what is not answered goes on to
 * FrameDefProc. FrameOnCreate builds the control bar, the MDI client and the status line, sets the
 * shared window handles, and raises a flag at its end; FrameOnDestroy takes everything down in a
 * fixed order and reads that flag to tell a finished frame from a failed one. In between, moves
 * and sizes run through CalcFrameLayout, whose rectangles place the bar and the MDI client.
 */
#define OEMRESOURCE
#include "app/frame/frame.h"
#include <windowsx.h>
#include <shellapi.h>
#include "resource.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/fonts.h"
#include "app/frame/framelayout.h"
#include "app/hooks.h"
#include "core/song.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/msgloop.h"
#include "app/frame/openengine.h"
#include "app/frame/statusline.h"
#include "shell/viewbase/viewproto.h"
#include "app/commands/wincmds.h"
#include "views/print/print.h"
#include "qel/qel.h"

// read from the system before WinMain runs
int g_cyMenu = GetSystemMetrics(SM_CYMENU);
// A quarter taller than a menu bar, in whole pixels: a menu of 20 gives a band of 25. The status
// line itself is g_cyMenu high and sits centred in it.
int g_cyStatusBand = GetSystemMetrics(SM_CYMENU) * 5 / 4;

// Counts the WM_SIZE messages; FrameLayout tests for exactly the second one, so its late showing
// of the bar does not repeat on later restores.
int g_nSizeMessages;
int g_nLastSizeType = -1;
// Set while FrameOnActivateApp runs, so that an activation arriving from inside it is ignored.
BOOL g_bInActivateApp;
BOOL g_bMenuHelpPending;

const char g_szFrameClass[] = "MolveranMDIFrame";

static BOOL CreateStatusLine(HWND hwnd, int cx)
{
    g_hwndMsgLine = CreateWindow("SemiStatic", "", WS_CHILD | WS_VISIBLE | WS_BORDER | MSGLINE_CENTRE,
                                 0, 0, cx, g_cyMenu, hwnd, NULL, GetModuleHandle(NULL), NULL);
    if (!g_hwndMsgLine)
        return FALSE;
    SendMessage(g_hwndMsgLine, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    MsgLine(NULL);
    return TRUE;
}

// a frame whose creation failed has no views or placement worth remembering
static BOOL s_bFrameCreated;

// FALSE becomes -1 from WM_CREATE: the system then destroys the window, and FrameOnDestroy runs
// with s_bFrameCreated still FALSE. Anything added here must therefore cope with being torn down
// half made.
static BOOL FrameOnCreate(HWND hwnd, LPCREATESTRUCT pcs)
{
    s_bFrameCreated = FALSE;
    g_hwndFrame = hwnd;     // the children made below already talk to it
    RECT rc;
    GetClientRect(hwnd, &rc);
    // lpCreateParams carries the nCmdShow given to CreateFrameWindow.
    if ((int)(INT_PTR)pcs->lpCreateParams == SW_SHOWMAXIMIZED) {
        // the size the client will have once maximised
        rc.right += 2 * GetSystemMetrics(SM_CXFRAME);
        rc.bottom += 2 * GetSystemMetrics(SM_CYFRAME);
    }
    if (!CreateControlBar(hwnd))
        return FALSE;
    FrameRects fr;
    CalcFrameLayout(rc.right, rc.bottom, &fr);
    if (!CreateMdiClient(hwnd, fr.ptClient.x, fr.ptClient.y, fr.sizeClient.cx, fr.sizeClient.cy))
        return FALSE;
    if (!CreateStatusLine(hwnd, rc.right))
        return FALSE;
    InstallMsgFilterHook();
    g_uCommDlgHelpMsg = RegisterWindowMessage("commdlg_help");
    // Until this brush exists, FrameOnCtlColor gives the status line the default colours.
    g_hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    DragAcceptFiles(hwnd, TRUE);
    AddToolsMenuItem(hwnd);
    AddSendMenuItem(hwnd);
    SetMidiRemote(hwnd, TRUE);
    // Set last, when no step can fail any more.
    s_bFrameCreated = TRUE;
    return TRUE;
}

// The order matters: the transport stops and the timer dies before the engine is closed, and the
// open views are saved while they still exist.
static void FrameOnDestroy(HWND hwnd)
{
    StopTransport();
    KillTimer(hwnd, 1);
    SetMidiRemote(hwnd, FALSE);
    if (s_bFrameCreated)
        SaveOpenViews();
    DestroyAllViews();
    // the bar draws with the fonts: it goes first
    if (g_hwndControlBar)
        DestroyWindow(g_hwndControlBar);
    DeleteFonts();
    // Copied because the flag is cleared before the choice about the quit message below.
    BOOL bCreated = s_bFrameCreated;
    if (bCreated) {
        SaveMainWindowState();
    } else {
        ClearUndoHistory();
        FreeColorObjects();
    }
    s_bFrameCreated = FALSE;
    CloseEngine();
    // The status line outlives this handler, since children are destroyed after the parent's
    // WM_DESTROY. With the handle set to NULL, a late colour request gets the default answer
    // instead of a deleted brush.
    if (g_hbrFace) DeleteObject(g_hbrFace);
    g_hbrFace = NULL;
    RemoveMsgFilterHook();
    DragAcceptFiles(hwnd, FALSE);
    QuitHelp();
    // a frame that never came up ends no loop: the start-up's message box
    // that follows would see the quit and close unread
    if (bCreated)
        PostQuitMessage(0);
}

// WM_NCDESTROY comes after the children are gone, so these handles stay usable throughout
// FrameOnDestroy.
static void FrameOnNcDestroy(HWND)
{
    g_hwndFrame = NULL;
    g_hwndMDIClient = NULL;
    g_hwndMsgLine = NULL;
}

// The bar is a pop-up, not a child, so its place must be turned from frame-client into screen
// coordinates. uFlags adds to the fixed flags: SWP_NOSIZE for a plain move, 0 for a new layout.
static void MoveDockedBar(HWND hwnd, const FrameRects& fr, UINT uFlags)
{
    POINT pt = fr.ptBar;
    ClientToScreen(hwnd, &pt);
    SetWindowPos(g_hwndControlBar, NULL, pt.x, pt.y, fr.sizeBar.cx, fr.sizeBar.cy,
                 uFlags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Children travel with the frame, but a pop-up does not: without this a docked bar would stay
// behind on the screen.
static void FrameOnMove(HWND hwnd, int, int)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FrameRects fr;
    if (CalcFrameLayout(rc.right, rc.bottom, &fr) && g_hwndControlBar)
        MoveDockedBar(hwnd, fr, SWP_NOSIZE);
}

static void FrameLayout(HWND hwnd, UINT nType, int w, int h)
{
    FrameRects fr;
    if (CalcFrameLayout(w, h, &fr) && g_hwndControlBar)
        MoveDockedBar(hwnd, fr, 0);
    HWND hwndFull = g_bFullWindowChild ? GetDlgItem(hwnd, IDC_FULLWINDOWCHILD) : NULL;
    // The three possible windows are all children of the frame, as one batch requires; the pop-up
    // bar is moved separately above. DeferWindowPos may return a new handle, or NULL on failure,
    // so the result is stored and tested at every step, and a failed batch is not ended.
    HDWP hdwp = BeginDeferWindowPos(3);
    if (hdwp && g_hwndMDIClient)
        hdwp = DeferWindowPos(hdwp, g_hwndMDIClient, NULL, fr.ptClient.x, fr.ptClient.y,
                              fr.sizeClient.cx, fr.sizeClient.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // With h = 600, a menu height of 20 and a band of 25, the line's top is 600 - 25 + 2 = 577 and
    // it ends at 597.
    if (hdwp && g_hwndMsgLine)
        hdwp = DeferWindowPos(hdwp, g_hwndMsgLine, NULL, g_cxChar,
                              h - g_cyStatusBand + (g_cyStatusBand - g_cyMenu) / 2,
                              w - 2 * g_cxChar, g_cyMenu, SWP_NOZORDER | SWP_NOACTIVATE);
    if (hdwp && hwndFull)
        hdwp = DeferWindowPos(hdwp, hwndFull, NULL, 0, 0, w, h - g_cyStatusBand,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    if (hdwp)
        EndDeferWindowPos(hdwp);
    // a start minimised shows its control bar once the frame is first restored
    if (++g_nSizeMessages == 2 && g_nLastSizeType == SIZE_MINIMIZED) {
        ShowControlBar();
        if (g_hwndMDIClient) SendMessage(g_hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
    }
    // Stored after the test above, which needs the type of the message before this one.
    g_nLastSizeType = (int)nType;
}

static void FrameOnSize(HWND hwnd, UINT nType, int w, int h)
{
    FrameLayout(hwnd, nType, w, h);
}

static BOOL IsFrameBusy()
{
    // a running script keeps the song it works on
    return g_bPlaying || g_bFullWindowChild || g_bEscapeMode || QelIsRunning();
}

static void FrameOnClose(HWND hwnd)
{
    if (IsFrameBusy())
        return;
    if (QuerySaveChanges() && QueryCloseViews())
        DestroyWindow(hwnd);
}

// Only asks: another program may still refuse the end of the session, so nothing is closed until
// FrameOnEndSession.
static BOOL FrameOnQueryEndSession(HWND)
{
    return !g_bPlaying && QuerySaveChanges() && QueryCloseViews();
}

// fEnding is FALSE when the session goes on after all. When it does end, WM_DESTROY may not
// arrive, so the views are saved and the engine closed here.
static void FrameOnEndSession(HWND hwnd, BOOL fEnding)
{
    if (!fEnding)
        return;
    StopTransport();
    SaveOpenViews();
    CloseEngine();
    // the process may live on for a while: no timer tick may reach the closed engine
    KillTimer(hwnd, 1);
}

// The system sends this message to top-level windows only. The walk covers one level of children,
// which is why the caller repeats it for the MDI client to reach the views.
static void SendSysColorChangeToChildren(HWND hwndParent)
{
    for (HWND hwnd = GetWindow(hwndParent, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        SendMessage(hwnd, WM_SYSCOLORCHANGE, 0, 0);
        InvalidateRect(hwnd, NULL, TRUE);
    }
}

static void FrameOnSysColorChange(HWND hwnd)
{
    InitColors();
    if (g_hbrFace) DeleteObject(g_hbrFace);
    g_hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    InvalidateRect(hwnd, NULL, TRUE);
    SendSysColorChangeToChildren(hwnd);
    if (g_hwndMDIClient) SendSysColorChangeToChildren(g_hwndMDIClient);
}

// The status line's text: invisible in blink phase 0, else blue, or yellow on a blue face.
static HBRUSH FrameOnCtlColor(HWND hwnd, HDC hdc, HWND hwndChild, int nType)
{
    if (hwndChild != g_hwndMsgLine || !g_hbrFace)
        return DefCtlColor(hwnd, hdc, hwndChild, nType);
    COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    COLORREF crText;
    if (g_nEscapeBlink == 0)
        crText = crFace;
    else
        crText = crFace == RGB(0, 0, 255) ? RGB(255, 255, 0) : RGB(0, 0, 255);
    SetTextColor(hdc, crText);
    SetBkColor(hdc, crFace);
    return g_hbrFace;
}

static void FrameOnActivateApp(HWND hwnd, BOOL fActivate, DWORD)
{
    if (g_bInActivateApp)
        return;
    g_bInActivateApp = TRUE;
    if (fActivate)
        SetMidiRemote(hwnd, TRUE);
    else
        HeapCompact(GetProcessHeap(), 0);
    g_bInActivateApp = FALSE;
}

static void FrameOnCompacting(HWND hwnd, UINT)
{
    HeapCompact(GetProcessHeap(), 0);
    MessageBeep(MB_ICONHAND);
    if (MsgBoxYesNo(hwnd, MAKEINTRESOURCE(IDS_LOW_MEMORY_UNDO), MB_ICONHAND, 501) == IDYES)
        ClearUndoHistory();
}

static void FrameOnNcLButtonDblClk(HWND hwnd, BOOL, int x, int y, UINT nHitTest)
{
    BOOL bMaximized = FALSE;
    HWND hwndActive = g_hwndMDIClient
        ? (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMaximized) : NULL;
    if (nHitTest == HTMENU && hwndActive && bMaximized) {
        RECT rcFrame;
        GetWindowRect(hwnd, &rcFrame);
        BITMAP bm = {};
        // The picture is loaded just for its size. OBM_CLOSE is declared only if OEMRESOURCE is
        // defined before windows.h. If loading fails, bm stays zero, the rectangle is empty and
        // the click takes the default path.
        HBITMAP hbm = LoadBitmap(NULL, MAKEINTRESOURCE(OBM_CLOSE));
        if (hbm) {
            GetObject(hbm, sizeof bm, &bm);
            DeleteObject(hbm);
        }
        RECT rc;
        // The place of a maximised view's system menu box in the menu bar, in screen coordinates
        // like x and y. A frame at (100, 50) with borders of 4 and a caption of 19 gives left 102
        // and top 73.
        rc.left = rcFrame.left + GetSystemMetrics(SM_CXFRAME) / 2;
        rc.top = rcFrame.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        rc.right = rc.left + bm.bmWidth;
        rc.bottom = rc.top + bm.bmHeight;
        POINT pt = { x, y };
        if (PtInRect(&rc, pt)) {
            SendMessage(hwndActive, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(x, y));
            return;
        }
    }
    FrameDefProc(hwnd, WM_NCLBUTTONDBLCLK, nHitTest, MAKELPARAM(x, y));
}

static BOOL FrameOnSysCommand(WPARAM wParam)
{
    // The system uses the low four bits itself: 0xF095 must be masked to 0xF090 to match
    // SC_MOUSEMENU. TRUE from here swallows the command.
    UINT nCmd = (UINT)wParam & 0xFFF0;
    if ((nCmd == SC_MOUSEMENU || nCmd == SC_KEYMENU) && g_bEscapeMode)
        return TRUE;
    if (nCmd == SC_SCREENSAVE && g_bPlaying)
        return TRUE;
    return FALSE;
}

static void FrameOnMenuSelectMsg(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    UINT nFlags = HIWORD(wParam);
    HMENU hMenu = (HMENU)lParam;
    // Flags of 0xFFFF mean that the menu closed, and they contain the MF_POPUP bit too, so they
    // are ruled out first. For a pop-up the low word is a position, not a command id, hence
    // GetSubMenu.
    if (nFlags != 0xFFFF && (nFlags & MF_POPUP)) {
        HMENU hPopup = GetSubMenu(hMenu, LOWORD(wParam));
        FrameOnMenuSelect(hwnd, 0, hMenu, nFlags, hPopup);
    } else {
        FrameOnMenuSelect(hwnd, LOWORD(wParam), hMenu, nFlags, NULL);
    }
}

LRESULT FrameDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProc(hwnd, g_hwndMDIClient, msg, wParam, lParam);
}

// once an activation, a deactivation or a menu is through (Wine's desktop raises
// the frame's screen window after each), the control bar is put back over the frame
enum { RESTACK_TIMER = 2 };

void RestackControlBarSoon()
{
    // Setting a running timer again restarts it, so a burst of activations ends in one restack, 50
    // ms after the last. WM_TIMER kills it on its first tick.
    if (g_hwndFrame) SetTimer(g_hwndFrame, RESTACK_TIMER, 50, NULL);
}

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: return FrameOnCreate(hwnd, (LPCREATESTRUCT)lParam) ? 0 : -1;
    HANDLE_MSG(hwnd, WM_DESTROY, FrameOnDestroy);
    case WM_NCDESTROY: FrameOnNcDestroy(hwnd); break;
    HANDLE_MSG(hwnd, WM_MOVE, FrameOnMove);
    // HANDLE_MSG returns without the default: DefFrameProc would stretch the MDI client over the
    // whole frame and undo FrameLayout.
    HANDLE_MSG(hwnd, WM_SIZE, FrameOnSize);
    case WM_ACTIVATE:
        if (g_hwndControlBar) SendMessage(g_hwndControlBar, msg, wParam, lParam);
        // a dialog taking the activation raises the frame's screen window too
        RestackControlBarSoon();
        break;
    case WM_EXITMENULOOP: RestackControlBarSoon(); break;
    case WM_SETFOCUS:
        // Escape mode comes before the full-window child when both are on.
        if (g_bEscapeMode && g_hwndMsgLine) { SetFocus(g_hwndMsgLine); return 0; }
        if (g_bFullWindowChild) { SetFocus(GetDlgItem(hwnd, IDC_FULLWINDOWCHILD)); return 0; }
        break;
    // Disabling an owner does not disable its pop-ups, so the bar has to follow the frame
    // explicitly.
    case WM_ENABLE: if (g_hwndControlBar) EnableWindow(g_hwndControlBar, (BOOL)wParam); return 0;
    HANDLE_MSG(hwnd, WM_CLOSE, FrameOnClose);
    case WM_QUERYENDSESSION: return FrameOnQueryEndSession(hwnd);
    case WM_ENDSESSION: FrameOnEndSession(hwnd, (BOOL)wParam); return 0;
    HANDLE_MSG(hwnd, WM_SYSCOLORCHANGE, FrameOnSysColorChange);
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The seven messages are numbered consecutively, so nType runs from 0 (message box) to 6
        // (static); DefCtlColor adds the base back.
        return (LRESULT)FrameOnCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    case WM_WININICHANGE: FrameOnWinIniChange((LPCSTR)lParam); return 0;
    case WM_DEVMODECHANGE: FrameOnDevModeChange(); return 0;
    HANDLE_MSG(hwnd, WM_ACTIVATEAPP, FrameOnActivateApp);
    HANDLE_MSG(hwnd, WM_COMPACTING, FrameOnCompacting);
    case WM_POWER: return 0;
    HANDLE_MSG(hwnd, WM_NCLBUTTONDBLCLK, FrameOnNcLButtonDblClk);
    case WM_COMMAND:
        if (FrameOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam))) return 0;
        break;
    case WM_SYSCOMMAND: if (FrameOnSysCommand(wParam)) return 0; break;
    case WM_TIMER:
        if (wParam == RESTACK_TIMER) { KillTimer(hwnd, RESTACK_TIMER); RestackControlBar(); return 0; }
        FrameOnTimer(hwnd, (UINT)wParam);
        return 0;
    case WM_INITMENUPOPUP:
        FrameOnInitMenuPopup(hwnd, (HMENU)wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MENUSELECT: FrameOnMenuSelectMsg(hwnd, wParam, lParam); return 0;
    case WM_ENTERIDLE: FrameOnEnterIdle(hwnd, (UINT)wParam, (HWND)lParam); return 0;
    case WM_DROPFILES: FrameOnDropFiles(hwnd, (HDROP)wParam); return 0;
    case WM_RENDERFORMAT: case WM_RENDERALLFORMATS: case WM_DESTROYCLIPBOARD:
        return ClipboardOnRender(hwnd, msg, wParam);
    case WMU_CONTEXTHELP: ShowHelp((int)wParam, NULL); return 0;
    case WMU_MIDIREMOTEKEY: OnMidiRemoteKey((int)wParam); return 0;
    }
    // A registered message has no constant number and cannot be a case label. The variable may
    // still be 0 before FrameOnCreate registers it, and the second test keeps WM_NULL from
    // matching.
    if (msg == g_uCommDlgHelpMsg && msg) {
        ShowHelp((int)GetHelpContext(), NULL);
        return 0;
    }
    return FrameDefProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterFrameClass(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = hInst;
    wc.hIcon = LoadIcon(hInst, IDI_FRAME);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszMenuName = IDR_FRAME_MENU;
    wc.lpszClassName = g_szFrameClass;
    return RegisterClass(&wc) != 0;
}

// The class must be registered first. The window is made hidden, so showing it is left to the
// caller; nCmdShow only informs FrameOnCreate. NULL when creation failed.
HWND CreateFrameWindow(HINSTANCE hInst, int x, int y, int cx, int cy, int nCmdShow)
{
    char szTitle[64];
    LoadString(hInst, IDS_APP_TITLE, szTitle, sizeof szTitle);
    g_hwndFrame = CreateWindow(g_szFrameClass, szTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               x, y, cx, cy, NULL, NULL, hInst, (LPVOID)(INT_PTR)nCmdShow);
    return g_hwndFrame;
}

// The default colour answer of the frame, the views and the dialogs: the
// system's own, as DefWindowProc gives it for the control's type.
HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType)
{
    return (HBRUSH)DefWindowProc(hwnd, WM_CTLCOLORMSGBOX + nType, (WPARAM)hdc, (LPARAM)hwndCtl);
}
