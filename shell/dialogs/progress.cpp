/*
 * Runs two modeless dialogs that a long operation drives by calling in again and again. The first
 * call creates the window and disables its owner; each further call updates it and dispatches
 * waiting messages, which is when a button press reaches the dialog procedure. The procedures just
 * record the press in a static, and the calling function reads it after the pump and closes the
 * dialog. All state is in file statics, so there is one dialog of each kind at a time. The caller
 * must end an operation with a total of 0 or a null title, or the owner stays disabled.
 */
#include "shell/dialogs/progress.h"
#include "orvutil.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/services.h"
#include "resource.h"

static const COLORREF s_crBarLight = RGB(0, 255, 255);
static const COLORREF s_crBarDark = RGB(0, 0, 127);

// the percentage dialog
static HWND s_hwndPct;
static HWND s_hwndPctOwner;
static BOOL s_bPctCancellable;
static BOOL s_bPctCancelRequested;
static int s_nPct;
// No percentage equals -1, so the first call after opening paints the bar.
static int s_nPctPainted = -1;

// the status dialog: 0 while running, 1 Done, 2 Cancel
static HWND s_hwndOngoing;
static HWND s_hwndOngoingOwner;
static int s_nOngoingResult;

// A total of 0 gives 0 instead of a division fault. For 30,000,000 of 40,000,000 the product is
// 3,000,000,000, too big for a LONG, and the result is 75.
int PercentDone(LONG lDone, LONG lTotal)
{
    if (lTotal == 0) return 0;
    // 64-bit product: done x 100 outgrows 32 bits past 21 million units
    LONGLONG llPct = (LONGLONG)lDone * 100 / lTotal;
    return llPct < 0 ? 0 : llPct > 100 ? 100 : (int)llPct;
}

// Dispatches everything waiting; a quit request is put back for the main loop.
static void PumpWaitingMessages(HWND* phwndDlg)
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Return at once after reposting: another PeekMessage would fetch the same quit again
            // and the loop would not end.
            PostQuitMessage((int)msg.wParam);
            return;
        }
        if (*phwndDlg && IsDialogMessage(*phwndDlg, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

static void GreySystemClose(HWND hwnd)
{
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

// ---------------------------------------------------------------------------
// "PctDone"

static void PaintPctBar(HWND hwnd)
{
    HWND hwndBar = GetDlgItem(hwnd, IDC_PCTDONE_BAR);
    if (!hwndBar) return;
    char szFormat[64], szText[64];
    LoadString(GetModuleHandle(NULL), IDS_PCT_DONE, szFormat, sizeof szFormat);
    int cch = wsprintf(szText, szFormat, s_nPct);
    RECT rc;
    GetClientRect(hwndBar, &rc);
    HDC hdc = GetDC(hwndBar);
    HFONT hfont = (HFONT)SendMessage(hwnd, WM_GETFONT, 0, 0);
    HGDIOBJ hOld = hfont ? SelectObject(hdc, hfont) : NULL;
    SIZE sizeX;
    GetTextExtentPoint32(hdc, "X", 1, &sizeX);
    int x = (rc.right - rc.left) / 2, y = (rc.bottom - rc.top - sizeX.cy) / 2;
    // Both colours serve as text and as background, so they are matched to what the device can
    // show before use.
    COLORREF crLight = GetNearestColor(hdc, s_crBarLight), crDark = GetNearestColor(hdc, s_crBarDark);
    // With TA_CENTER the x passed to ExtTextOut is the middle of the text, not its left edge.
    UINT uAlignOld = SetTextAlign(hdc, TA_CENTER | TA_TOP);

    // both halves clip the same centred text, so it changes colour where the bar ends
    RECT rcDone = rc, rcLeft = rc;
    // At 35 percent a bar 200 wide splits into 0..70 and 70..200. The product is 64-bit so that a
    // large width cannot overflow it.
    rcDone.right = rc.left + (int)((LONGLONG)(rc.right - rc.left) * s_nPct / 100);
    rcLeft.left = rcDone.right;
    SetTextColor(hdc, crLight);
    SetBkColor(hdc, crDark);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rcDone, szText, (UINT)cch, NULL);
    SetTextColor(hdc, crDark);
    SetBkColor(hdc, crLight);
    ExtTextOut(hdc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rcLeft, szText, (UINT)cch, NULL);

    SetTextAlign(hdc, uAlignOld);
    if (hOld) SelectObject(hdc, hOld);
    ReleaseDC(hwndBar, hdc);
}

static BOOL PctDoneOnInitDialog(HWND hwnd)
{
    GreySystemClose(hwnd);
    HWND hwndCancel = GetDlgItem(hwnd, IDCANCEL);
    if (!s_bPctCancellable && hwndCancel) {
        RECT rcWnd, rcBtn;
        GetWindowRect(hwnd, &rcWnd);
        GetWindowRect(hwndCancel, &rcBtn);
        // Without a Cancel button the window loses the button's height plus one: 120 high with a
        // button of 23 becomes 96. This comes before the centring, which needs the final size.
        SetWindowPos(hwnd, NULL, 0, 0, rcWnd.right - rcWnd.left,
                     rcWnd.bottom - rcWnd.top - (rcBtn.bottom - rcBtn.top + 1),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(hwndCancel, SW_HIDE);
    }
    CENTERWINDOW(hwnd, FALSE);
    if (s_bPctCancellable) return TRUE;
    SetFocus(hwnd);
    if (hwndCancel) EnableWindow(hwndCancel, FALSE);
    // FALSE tells the dialog manager to leave the focus where SetFocus put it; TRUE would let it
    // pick a control.
    return FALSE;
}

static void PctDoneOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    // The empty paint validates the dialog itself, otherwise WM_PAINT would keep coming. The bar
    // control must then finish its own painting in UpdateWindow before PaintPctBar draws over it;
    // in the other order it would wipe out the percentage.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    HWND hwndBar = GetDlgItem(hwnd, IDC_PCTDONE_BAR);
    InvalidateRect(hwndBar, NULL, TRUE);
    UpdateWindow(hwndBar);
    PaintPctBar(hwnd);
}

static INT_PTR CALLBACK PctDoneDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return PctDoneOnInitDialog(hwnd);
    case WM_PAINT:
        PctDoneOnPaint(hwnd);
        return TRUE;
    case WM_COMMAND:
        // Records the press and leaves the closing to ProgressPct, which still uses the window
        // until its pump returns.
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == 0 && s_bPctCancellable)
            s_bPctCancelRequested = TRUE;
        return TRUE;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // These seven messages have consecutive numbers, so the difference is an index from 0 for
        // WM_CTLCOLORMSGBOX to 6 for WM_CTLCOLORSTATIC. The brush is returned directly, as dialog
        // procedures do for these messages.
        return (INT_PTR)DefCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    }
    return FALSE;
}

static void ClosePctDone()
{
    if (!s_hwndPct) return;
    HWND hwnd = s_hwndPct, hwndOwner = s_hwndPctOwner;
    // The statics are cleared first, so a call that arrives while the window goes away finds no
    // dialog.
    s_hwndPct = NULL;
    s_hwndPctOwner = NULL;
    // The owner must be enabled before the dialog disappears, because Windows does not activate a
    // disabled window and would pick another one.
    if (hwndOwner) EnableWindow(hwndOwner, TRUE);
    ShowWindow(hwnd, SW_HIDE);
    DestroyWindow(hwnd);
    if (hwndOwner) SetFocus(hwndOwner);
}

static void OpenPctDone(HWND hwndOwner, LPCSTR pszTitle, BOOL bCancellable)
{
    // Must be set before CreateDialog, which sends WM_INITDIALOG before it returns.
    s_bPctCancellable = bCancellable;
    s_nPctPainted = -1;
    s_hwndPct = CreateDialog(GetModuleHandle(NULL), IDD_PCTDONE, hwndOwner, PctDoneDlgProc);
    // If creation fails the owner stays enabled and the operation runs on without a dialog; the
    // next ProgressPct call tries again.
    if (!s_hwndPct) return;
    s_hwndPctOwner = hwndOwner;
    if (pszTitle) SetWindowText(s_hwndPct, pszTitle);
    ShowWindow(s_hwndPct, SW_SHOW);
    UpdateWindow(s_hwndPct);
    SetFocus(s_hwndPct);
    if (hwndOwner) EnableWindow(hwndOwner, FALSE);
    // Drops a press left over from an earlier run, which would otherwise cancel this one at once.
    s_bPctCancelRequested = FALSE;
}

BOOL ProgressPct(HWND hwndOwner, LONG lDone, LONG lTotal, LPCSTR pszTitle, BOOL bCancellable)
{
    TransportIdle();
    if (lTotal == 0) {
        ClosePctDone();
        return TRUE;
    }
    // Owner, title and the cancel option count on the call that opens the dialog; later calls
    // cannot change them.
    if (!s_hwndPct) OpenPctDone(hwndOwner, pszTitle, bCancellable);
    s_nPct = PercentDone(lDone, lTotal);
    // Calls may come far more often than the percentage changes, so an unchanged value is not
    // drawn again.
    if (s_hwndPct && s_nPct != s_nPctPainted) {
        PaintPctBar(s_hwndPct);
        s_nPctPainted = s_nPct;
    }
    PumpWaitingMessages(&s_hwndPct);
    if (s_bPctCancelRequested) {
        s_bPctCancelRequested = FALSE;
        ClosePctDone();
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// "OngoingProcess"

static void OngoingOnInitDialog(HWND hwnd, UINT uOptions)
{
    GreySystemClose(hwnd);
    // Without Done, Cancel has to become the default button. BM_SETSTYLE changes the look of the
    // two buttons, while DM_SETDEFID decides what Enter presses.
    if (!(uOptions & OPO_DONEBUTTON)) {
        HWND hwndDone = GetDlgItem(hwnd, IDOK);
        EnableWindow(hwndDone, FALSE);
        ShowWindow(hwndDone, SW_HIDE);
        SendMessage(hwndDone, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
        SendMessage(GetDlgItem(hwnd, IDCANCEL), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
        SendMessage(hwnd, DM_SETDEFID, IDCANCEL, 0);
    }
    HWND hwndStatus = GetDlgItem(hwnd, IDC_ONGOING_STATUS);
    if (!hwndStatus) return;
    RECT rc;
    GetWindowRect(hwndStatus, &rc);
    // Turns the screen rectangle into dialog coordinates, which CreateWindow expects for a child;
    // the 2 treats the RECT as two points.
    MapWindowPoints(NULL, hwnd, (POINT*)&rc, 2);
    char szText[256];
    GetWindowText(hwndStatus, szText, sizeof szText);
    DestroyWindow(hwndStatus);
    HINSTANCE hInst = GetModuleHandle(NULL);
    // style 1: centred
    hwndStatus = CreateWindow("SemiStatic", szText, WS_CHILD | WS_VISIBLE | 1, rc.left, rc.top,
                              rc.right - rc.left, rc.bottom - rc.top, hwnd,
                              (HMENU)(UINT_PTR)IDC_ONGOING_STATUS, hInst, NULL);
    if (hwndStatus && g_hfontBold) SendMessage(hwndStatus, WM_SETFONT, (WPARAM)g_hfontBold, FALSE);
}

static INT_PTR CALLBACK OngoingDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        OngoingOnInitDialog(hwnd, (UINT)lParam);
        return TRUE;
    case WM_COMMAND:
        if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && HIWORD(wParam) == 0)
            s_nOngoingResult = LOWORD(wParam);
        return TRUE;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return (INT_PTR)DefCtlColor(hwnd, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    }
    return FALSE;
}

static void ShowTopLevelWithoutActivating(HWND hwnd, BOOL bShow)
{
    if (hwnd)
        SetWindowPos(hwnd, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW | SWP_NOREDRAW));
}

// Shows the dialog; when another program is active it must not take the activation.
static void PlaceOngoing(HWND hwnd)
{
    if (g_hwndFrame) EnableWindow(g_hwndFrame, FALSE);
    HWND hwndActive = GetForegroundWindow();
    // With the frame in front, or nothing, the dialog may be activated normally. Any other
    // foreground window takes the longer path below.
    if (!hwndActive || hwndActive == g_hwndFrame) {
        CENTERWINDOW(hwnd, FALSE);
        SetWindowPos(hwnd, g_hwndFrame ? g_hwndFrame : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return;
    }
    // Follows parents and owners up to the root, so the dialog goes behind the whole window group
    // and not between a window and its popup.
    HWND hwndTop = GetAncestor(hwndActive, GA_ROOTOWNER);
    if (!hwndTop) hwndTop = hwndActive;
    BOOL bHideFrame = g_hwndFrame && !IsIconic(g_hwndFrame);
    if (bHideFrame) {
        ShowTopLevelWithoutActivating(g_hwndFrame, FALSE);
        ShowTopLevelWithoutActivating(g_hwndControlBar, FALSE);
    }
    DWORD_PTR dwIgnored;
    // the active window may belong to another program: never wait on it for long
    SendMessageTimeout(hwndActive, WM_SETREDRAW, FALSE, 0, SMTO_ABORTIFHUNG, 1000, &dwIgnored);
    // Shown far off the screen, behind the active program and without activation; the CENTERWINDOW
    // at the end brings it into view. The redraw switched off just before must be switched on
    // again after this.
    SetWindowPos(hwnd, hwndTop, -32000, -32000, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SendMessageTimeout(hwndActive, WM_SETREDRAW, TRUE, 0, SMTO_ABORTIFHUNG, 1000, &dwIgnored);
    SetWindowPos(hwndActive, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (bHideFrame) {
        ShowTopLevelWithoutActivating(g_hwndFrame, TRUE);
        ShowControlBar();       // above the frame again
    }
    CENTERWINDOW(hwnd, FALSE);
}

static void CloseOngoing()
{
    if (!s_hwndOngoing) return;
    HWND hwnd = s_hwndOngoing, hwndOwner = s_hwndOngoingOwner;
    s_hwndOngoing = NULL;
    s_hwndOngoingOwner = NULL;
    if (hwndOwner) EnableWindow(hwndOwner, TRUE);
    // the frame was disabled when the dialog was placed, whoever the owner
    if (g_hwndFrame && g_hwndFrame != hwndOwner) EnableWindow(g_hwndFrame, TRUE);
    DestroyWindow(hwnd);
}

// The options count on the call that creates the dialog. After an answer of 1 or 2 the caller must
// stop, since another call with a title would open a new dialog and reset the result.
int ShowOngoingProcess(HWND hwndOwner, LPCSTR pszTitle, LPCSTR pszText, UINT uOptions)
{
    if (!pszTitle) {
        CloseOngoing();
        // The result outlives the dialog, so a closing call still reports how it ended.
        return s_nOngoingResult;
    }
    if (!s_hwndOngoing) {
        s_nOngoingResult = 0;
        s_hwndOngoing = CreateDialogParam(GetModuleHandle(NULL), IDD_ONGOINGPROCESS, hwndOwner,
                                          OngoingDlgProc, (LPARAM)uOptions);
        if (!s_hwndOngoing) return 0;
        s_hwndOngoingOwner = hwndOwner;
        SetWindowText(s_hwndOngoing, pszTitle);
        PlaceOngoing(s_hwndOngoing);
    }
    if (pszText) SetDlgItemText(s_hwndOngoing, IDC_ONGOING_STATUS, pszText);
    PumpWaitingMessages(&s_hwndOngoing);
    // Closes after the pump has finished with the window, and not from inside the dialog
    // procedure.
    if (s_nOngoingResult != 0) CloseOngoing();
    return s_nOngoingResult;
}
