// "SpinCtrl": up and down arrows that send scroll steps to a buddy window.
#include "shell/dialogs/controls.h"
#include "res_values.h"
#include "orvutil.h"
#include <windowsx.h>

const char g_szSpinCtrlClass[] = "SpinCtrl";

enum { SC_BUDDY = 0 };         // window extra

static DWORD SysNow() { return GetTickCount(); }
// Any input ends the wait early, so callers must look at the clock again and not assume that the
// time has passed.
static void SysWait(DWORD ms) { MsgWaitForMultipleObjects(0, NULL, FALSE, ms, QS_ALLINPUT); }
// Either button keeps the tracking going, since a press of the right one starts it too. The high
// bit means down at this moment.
static BOOL SysButtonDown()
{
    return (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON)) & 0x8000 ? TRUE : FALSE;
}
static void SysGetCursor(POINT* ppt) { GetCursorPos(ppt); }
static void SysSetCursor(int x, int y) { SetCursorPos(x, y); }

static const SpinCtrlInput s_sysInput = { SysNow, SysWait, SysButtonDown, SysGetCursor, SysSetCursor };
// SpinCtrlTrack reaches clock, buttons and cursor through this table, so a substitute can drive it
// without a real mouse.
static SpinCtrlInput s_input = s_sysInput;

// The table is copied, so the caller's need not live on. Its functions are called without a null
// check, so each one must be set.
void SetSpinCtrlInput(const SpinCtrlInput* pInput)
{
    s_input = pInput ? *pInput : s_sysInput;
}

static HWND SpinBuddy(HWND hwnd)
{
    return (HWND)GetWindowLongPtr(hwnd, SC_BUDDY);
}

void GetSpinPartRect(int cx, int cy, int nPart, RECT* prc)
{
    // Each arrow gets two fifths of the height and the middle the rest: at 20 high the parts are
    // 0..8, 8..12 and 12..20.
    int a = MulDiv(cy, 2, 5);
    SetRect(prc, 0, 0, cx, 0);
    switch (nPart) {
    case SPIN_UP: prc->bottom = a; break;
    case SPIN_MIDDLE: prc->top = a; prc->bottom = cy - a; break;
    case SPIN_DOWN: prc->top = cy - a; prc->bottom = cy; break;
    default: SetRectEmpty(prc); break;
    }
}

int SpinHitTest(int cx, int cy, POINT pt)
{
    for (int nPart = SPIN_UP; nPart <= SPIN_DOWN; nPart++) {
        RECT rc;
        GetSpinPartRect(cx, cy, nPart, &rc);
        // PtInRect leaves out the right and bottom edges, so a point on a shared border belongs to
        // the lower part alone.
        if (PtInRect(&rc, pt))
            return nPart;
    }
    return SPIN_NONE;
}

static void SpinDrawArrow(HDC hdc, RECT rc, BOOL bUp)
{
    InflateRect(&rc, -2, -2);
    // The margin of 2 may use up a small part completely; then there is no arrow to draw.
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return;
    POINT apt[3];
    int xMid = (rc.left + rc.right) / 2;
    if (bUp) {
        apt[0] = { xMid, rc.top };
        apt[1] = { rc.right - 1, rc.bottom - 1 };
        apt[2] = { rc.left, rc.bottom - 1 };
    } else {
        apt[0] = { rc.left, rc.top };
        apt[1] = { rc.right - 1, rc.top };
        apt[2] = { xMid, rc.bottom - 1 };
    }
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    Polygon(hdc, apt, 3);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
}

static void SpinCtrlOnPaint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    for (int nPart = SPIN_UP; nPart <= SPIN_DOWN; nPart++) {
        RECT rc;
        GetSpinPartRect(rcClient.right, rcClient.bottom, nPart, &rc);
        DRAW3DRECTOUTSET(hdc, &rc);
        if (nPart != SPIN_MIDDLE)
            SpinDrawArrow(hdc, rc, nPart == SPIN_UP);
    }
    EndPaint(hwnd, &ps);
}

static void SpinCtrlOnNcPaint(HWND hwnd)
{
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER))
        return;
    HDC hdc = GetWindowDC(hwnd);
    RECT rcWnd;
    GetWindowRect(hwnd, &rcWnd);
    RECT rc = { 0, 0, rcWnd.right - rcWnd.left, rcWnd.bottom - rcWnd.top };
    DRAW3DRECTINSET(hdc, &rc);
    ReleaseDC(hwnd, hdc);
}

// Inverting twice restores the picture: SpinCtrlTrack calls this once at the press and once at the
// end. It needs both calls with the same part.
static void SpinInvertPart(HWND hwnd, int nPart)
{
    RECT rcClient, rc;
    GetClientRect(hwnd, &rcClient);
    GetSpinPartRect(rcClient.right, rcClient.bottom, nPart, &rc);
    HDC hdc = GetDC(hwnd);
    InvertRect(hdc, &rc);
    ReleaseDC(hwnd, hdc);
}

static void SpinSendStep(HWND hwnd, HWND hwndBuddy, BOOL bUp, BOOL bPage)
{
    // Tested at each step, because the buddy may disable itself on reaching a limit.
    if (!IsWindowEnabled(hwndBuddy))
        return;
    UINT nCode = bUp ? (bPage ? SB_PAGEUP : SB_LINEUP) : (bPage ? SB_PAGEDOWN : SB_LINEDOWN);
    SendMessage(hwndBuddy, WM_VSCROLL, MAKEWPARAM(nCode, 0), (LPARAM)hwnd);
}

// every waiting message goes its normal way, so the buddy repaints while held
static void SpinPumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);     // for the main loop
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Holds the whole press in one loop, from button down to release, pumping messages itself. The
// left button sends line steps, the right one page steps. Since any handler can run in the pump,
// the loop checks capture and buddy again afterwards.
static void SpinCtrlTrack(HWND hwnd, BOOL bPage, POINT ptPress)
{
    HWND hwndBuddy = SpinBuddy(hwnd);
    // A capture already held means another mouse operation is in progress, possibly an outer run
    // of this loop.
    if (GetCapture() || !hwndBuddy || !IsWindowEnabled(hwndBuddy))
        return;
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    int nPart = SpinHitTest(rcClient.right, rcClient.bottom, ptPress);
    if (nPart == SPIN_NONE)
        return;

    SpinInvertPart(hwnd, nPart);
    BOOL bFocus = !(GetWindowLong(hwnd, GWL_STYLE) & SPINCTRL_KEEPFOCUS);
    if (bFocus)
        SetFocus(hwnd);
    SetCapture(hwnd);
    HCURSOR hcurOld = NULL;
    if (nPart == SPIN_MIDDLE)
        if (HCURSOR hcur = LoadCursor(GetModuleHandle(NULL), IDC_SPINCTRL_DRAG))
            hcurOld = SetCursor(hcur);

    POINT ptScreenPress = ptPress;
    ClientToScreen(hwnd, &ptScreenPress);
    // Due at once, so the first step goes out on the press itself.
    DWORD tNext = s_input.pfnNow();
    BOOL bFirst = TRUE;
    while (GetCapture() == hwnd && IsWindowEnabled(hwndBuddy) && s_input.pfnButtonDown()) {
        SpinPumpMessages();
        if (GetCapture() != hwnd || !IsWindow(hwndBuddy))
            break;
        POINT pt;
        s_input.pfnGetCursor(&pt);
        if (nPart == SPIN_MIDDLE) {
            // a drag scrolls one step per movement, the cursor held at the press height
            if (pt.y == ptScreenPress.y) {
                s_input.pfnWait(SPIN_REPEATDELAY);
                // Without the wait above, a held but motionless mouse would keep the processor
                // busy.
                continue;
            }
            SpinSendStep(hwnd, hwndBuddy, pt.y < ptScreenPress.y, bPage);
            // Putting the cursor back at the press height makes each movement count afresh and
            // keeps a long drag from running into the screen edge.
            s_input.pfnSetCursor(pt.x, ptScreenPress.y);
            continue;
        }
        ScreenToClient(hwnd, &pt);
        // Leaving the pressed arrow ends the tracking; moving back does not resume it.
        if (SpinHitTest(rcClient.right, rcClient.bottom, pt) != nPart)
            break;
        DWORD tNow = s_input.pfnNow();
        // The signed difference survives the wrap of the tick counter: with tNow 0xFFFFFFF0 and
        // tNext 5 it is -21, so the wait is 21 ms.
        if ((LONG)(tNow - tNext) < 0) {
            s_input.pfnWait(tNext - tNow);
            continue;
        }
        SpinSendStep(hwnd, hwndBuddy, nPart == SPIN_UP, bPage);
        // Counts from now and not from the due time, so a slow buddy does not get a burst of
        // overdue steps. The first pause has its own length, so a short click can stay a single
        // step.
        tNext = tNow + (bFirst ? SPIN_FIRSTDELAY : SPIN_REPEATDELAY);
        bFirst = FALSE;
    }

    if (hcurOld)
        SetCursor(hcurOld);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // The control took the focus for the press and hands it to the buddy, not to the window that
    // had it before.
    if (bFocus && IsWindow(hwndBuddy))
        SetFocus(hwndBuddy);
    if (IsWindow(hwnd))         // a message handled in the loop may have closed the dialog
        SpinInvertPart(hwnd, nPart);
}

static BOOL SpinCtrlOnCreate(HWND hwnd, LPCREATESTRUCT pcs)
{
    // The buddy's handle comes in as the creation parameter from CreateSpinCtrl. With a null
    // buddy, SpinCtrlTrack ignores presses.
    SetWindowLongPtr(hwnd, SC_BUDDY, (LONG_PTR)pcs->lpCreateParams);
    return TRUE;
}

static LRESULT CALLBACK SpinCtrlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    HANDLE_MSG(hwnd, WM_CREATE, SpinCtrlOnCreate);
    case WM_PAINT: SpinCtrlOnPaint(hwnd); return 0;
    case WM_NCPAINT: SpinCtrlOnNcPaint(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;     // the dialog manager never gives it the focus
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SpinCtrlTrack(hwnd, msg == WM_RBUTTONDOWN, POINT{ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterSpinCtrlClass(HINSTANCE hInst)
{
    // The style has no CS_DBLCLKS, so the second press of a quick pair also arrives as a
    // button-down message and gives a step.
    WNDCLASS wc = {};
    wc.lpfnWndProc = SpinCtrlWndProc;
    // Holds the buddy handle at offset SC_BUDDY.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = g_szSpinCtrlClass;
    return RegisterClass(&wc) != 0;
}

BOOL InitSpinCtrl()
{
    return TRUE;
}

HWND CreateSpinCtrl(HWND hwndParent, HWND hwndBuddy, int x, int y, int cx, int cy, DWORD dwStyle, int id)
{
    // RegisterSpinCtrlClass must have succeeded for this module, otherwise the result is NULL. For
    // a child window the menu argument carries the control ID.
    return CreateWindow(g_szSpinCtrlClass, NULL, WS_CHILD | WS_VISIBLE | dwStyle, x, y, cx, cy, hwndParent,
                        (HMENU)(INT_PTR)id, GetModuleHandle(NULL), (LPVOID)hwndBuddy);
}
