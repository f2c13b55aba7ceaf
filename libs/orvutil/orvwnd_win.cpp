// Window helpers: centring, and mouse moves that keep coming while the button is held.
#include "orvutil.h"
#include <map>
#include <mutex>

// Centres windows, and delivers delayed WM_MOUSEMOVE messages while the left button is held.
// CENTERWINDOW stands alone. For the moves, GENERATEMOUSEMOVEWHILELBUTTONISDOWN notes the window
// to repaint in a map guarded by a mutex and starts a timer; MouseMoveTimerProc takes the entry
// out and posts one move. Each request gives at most one move, so the caller has to ask again to
// keep them coming.
void CENTERWINDOW(HWND hwnd, BOOL bOnScreen)
{
    RECT rcWnd, rcArea, rcWork;
    if (!hwnd || !GetWindowRect(hwnd, &rcWnd)) return;
    HMONITOR hMon = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi;
    mi.cbSize = sizeof mi;
    if (hMon && GetMonitorInfoA(hMon, &mi)) rcWork = mi.rcWork;
    else SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);

    HWND hwndRef = NULL;
    if (!bOnScreen) {
        hwndRef = GetWindow(hwnd, GW_OWNER);
        if (!hwndRef && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) hwndRef = GetParent(hwnd);
    }
    if (!hwndRef || !IsWindowVisible(hwndRef) || IsIconic(hwndRef) || !GetWindowRect(hwndRef, &rcArea))
        rcArea = rcWork;

    int cx = rcWnd.right - rcWnd.left, cy = rcWnd.bottom - rcWnd.top;
    // For an area from 100 to 900 and a window 300 wide, x is 100 + (800 - 300) / 2 = 350.
    int x = rcArea.left + (rcArea.right - rcArea.left - cx) / 2;
    int y = rcArea.top + (rcArea.bottom - rcArea.top - cy) / 2;
    // stay on the work area; a window larger than it keeps its top-left corner visible
    if (x + cx > rcWork.right) x = rcWork.right - cx;
    if (y + cy > rcWork.bottom) y = rcWork.bottom - cy;
    // The left and top limits are applied last so that they win when the window is larger than the
    // work area.
    if (x < rcWork.left) x = rcWork.left;
    if (y < rcWork.top) y = rcWork.top;

    if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) {
        POINT pt = { x, y };
        // SetWindowPos places a child relative to its parent's client area, while x and y are
        // screen coordinates so far.
        ScreenToClient(GetParent(hwnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    SetWindowPos(hwnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// the window to update before the move, per pending window
static std::mutex s_mutexMove;
static std::map<HWND, HWND> s_mapMoveUpdate;
static const UINT_PTR kMoveTimerId = 0x4F4D;    // private timer id on the caller's window

static void CALLBACK MouseMoveTimerProc(HWND hwnd, UINT, UINT_PTR idEvent, DWORD)
{
    // A Windows timer repeats until it is killed, and one request means one move.
    KillTimer(hwnd, idEvent);
    HWND hwndUpdate = NULL;
    {
        // The lock covers only the map access. UpdateWindow below paints synchronously, and a
        // paint handler that made a new request would otherwise block on the same mutex.
        std::lock_guard<std::mutex> lock(s_mutexMove);
        auto it = s_mapMoveUpdate.find(hwnd);
        if (it != s_mapMoveUpdate.end()) {
            hwndUpdate = it->second;
            s_mapMoveUpdate.erase(it);
        }
    }
    if (!IsWindow(hwnd) || GetCapture() != hwnd) return;
    // GetAsyncKeyState reads the physical buttons, so with swapped buttons the logical left one is
    // VK_RBUTTON.
    if (!(GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000)) return;
    if (hwndUpdate && IsWindow(hwndUpdate)) UpdateWindow(hwndUpdate);
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hwnd, &pt);
    WPARAM wKeys = MK_LBUTTON;
    if (GetKeyState(VK_SHIFT) & 0x8000) wKeys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000) wKeys |= MK_CONTROL;
    PostMessageA(hwnd, WM_MOUSEMOVE, wKeys, MAKELPARAM((short)pt.x, (short)pt.y));
}

BOOL GENERATEMOUSEMOVEWHILELBUTTONISDOWN(HWND hwnd, HWND hwndUpdate, UINT nDelayMs)
{
    if (!hwnd || !IsWindow(hwnd)) return FALSE;
    {
        std::lock_guard<std::mutex> lock(s_mutexMove);
        try {
            s_mapMoveUpdate[hwnd] = hwndUpdate;
        } catch (const std::exception&) {
            return FALSE;
        }
    }
    // the same id replaces a pending request of this window
    if (!SetTimer(hwnd, kMoveTimerId, nDelayMs ? nDelayMs : 1, MouseMoveTimerProc)) {
        std::lock_guard<std::mutex> lock(s_mutexMove);
        // Without a timer nothing would ever take the entry out.
        s_mapMoveUpdate.erase(hwnd);
        return FALSE;
    }
    return TRUE;
}
