// The modal-dialog driver of the shell's tests (see modaldriver.h).
#include "modaldriver.h"
#include <gtest/gtest.h>
#include "shell/helpers/fonts.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"

// Hook and timer callbacks get no pointer of ours, so they find the driver here. Only one driver
// may live at a time. CTestFrame's constructor uses one of its own and clears this at its end, so
// a test creates its driver after the frame.
static CModalDriver* s_pDriver;
static UINT s_wmInspect;
static const UINT s_nWatchdogMs = 5000;
static const UINT s_nWatchTickMs = 250;

CModalDriver::CModalDriver(std::vector<Action> actions) : m_actions(std::move(actions))
{
    if (!s_wmInspect) s_wmInspect = RegisterWindowMessage("MolvTestInspectDialog");
    s_pDriver = this;
    // Both hooks cover only the current thread, so the dialogs must open on the thread that made
    // the driver.
    m_hCbt = SetWindowsHookEx(WH_CBT, CbtProc, NULL, GetCurrentThreadId());
    m_hGetMsg = SetWindowsHookEx(WH_GETMESSAGE, GetMsgProc, NULL, GetCurrentThreadId());
    // A timer without a window fires through whatever loop dispatches messages, which includes the
    // modal loop of a dialog or menu.
    m_idTimer = SetTimer(NULL, 0, s_nWatchTickMs, WatchdogProc);
}

CModalDriver::~CModalDriver()
{
    if (bWatchdogFired && !m_bExpectWatchdog)
        ADD_FAILURE() << "a dialog was still open after " << s_nWatchdogMs / 1000
                      << " s: the watchdog ended it (" << seen.size() << " dialogs seen)";
    KillTimer(NULL, m_idTimer);
    UnhookWindowsHookEx(m_hGetMsg);
    UnhookWindowsHookEx(m_hCbt);
    s_pDriver = nullptr;
}

CModalDriver::Action CModalDriver::Press(int id)
{
    return PressAll({ id });
}

// The clicks are posted, not sent, so they are handled in order by the dialog's loop after the
// hook has returned.
CModalDriver::Action CModalDriver::PressAll(std::vector<int> ids)
{
    return [ids](HWND hwnd, const SeenDialog&) {
        for (int id : ids)
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, id));
    };
}

// "#32770" is the system's class for dialogs, message boxes included.
static BOOL IsDialogWindow(HWND hwnd)
{
    char sz[16];
    return GetClassName(hwnd, sz, sizeof sz) && !lstrcmp(sz, "#32770");
}

LRESULT CALLBACK CModalDriver::CbtProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    CModalDriver* p = s_pDriver;
    if (p && nCode == HCBT_ACTIVATE && IsDialogWindow((HWND)wParam)) {
        HWND hwnd = (HWND)wParam;
        bool bKnown = false;
        // A dialog is activated again whenever it regains the focus; the list keeps it from being
        // inspected twice.
        for (HWND h : p->m_known) bKnown = bKnown || h == hwnd;
        if (!bKnown) {
            p->m_known.push_back(hwnd);
            // inspected from its own loop: by then it is shown and has the focus
            PostMessage(hwnd, s_wmInspect, 0, 0);
        }
    }
    return CallNextHookEx(p ? p->m_hCbt : NULL, nCode, wParam, lParam);
}

static BOOL CALLBACK CollectControl(HWND hwndChild, LPARAM lParam)
{
    SeenDialog* pSeen = (SeenDialog*)lParam;
    SeenControl c;
    char sz[512];
    GetClassName(hwndChild, sz, sizeof sz);
    c.sClass = sz;
    GetWindowText(hwndChild, sz, sizeof sz);
    c.sText = sz;
    c.id = GetDlgCtrlID(hwndChild);
    c.dwStyle = (DWORD)GetWindowLong(hwndChild, GWL_STYLE);
    c.bVisible = IsWindowVisible(hwndChild);
    c.bEnabled = IsWindowEnabled(hwndChild);
    GetWindowRect(hwndChild, &c.rc);
    // Turns the screen rectangle into client coordinates by mapping its two corners: with the
    // client area at (100, 200), a corner at (110, 220) becomes (10, 20).
    MapWindowPoints(NULL, pSeen->hwnd, (POINT*)&c.rc, 2);
    pSeen->controls.push_back(c);
    return TRUE;
}

LRESULT CALLBACK CModalDriver::GetMsgProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    CModalDriver* p = s_pDriver;
    MSG* pMsg = (MSG*)lParam;
    // The hook also runs for peeks that leave the message queued. Acting only on removal records
    // the dialog once.
    if (p && nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == s_wmInspect) {
        HWND hwnd = pMsg->hwnd;
        // The message is blanked so that the dialog doesn't get to see it.
        pMsg->message = WM_NULL;
        SeenDialog seen;
        seen.hwnd = hwnd;
        char sz[256];
        GetWindowText(hwnd, sz, sizeof sz);
        seen.sCaption = sz;
        EnumChildWindows(hwnd, CollectControl, (LPARAM)&seen);
        HWND hwndFocus = GetFocus();
        seen.idFocus = hwndFocus && IsChild(hwnd, hwndFocus) ? GetDlgCtrlID(hwndFocus) : -1;
        GetClientRect(hwnd, &seen.rcClient);
        seen.nHelpContext = GetHelpContext();
        // Eight vertical units are one character height of the dialog's font, so a height of 13
        // pixels makes bottom 13.
        RECT rcUnits = { 0, 0, 4, 8 };
        MapDialogRect(hwnd, &rcUnits);
        seen.cyUnits8 = rcUnits.bottom;
        // The list gets a copy and the action below gets the local one, which stays valid if
        // another dialog makes the list grow.
        p->seen.push_back(seen);
        size_t i = p->seen.size() - 1;
        // With two actions, dialogs 0, 1 and 2 get actions 0, 1 and 1. With none, the dialog is
        // only recorded and stays open until something else ends it.
        if (!p->m_actions.empty()) p->m_actions[i < p->m_actions.size() ? i : p->m_actions.size() - 1](hwnd, seen);
    }
    return CallNextHookEx(p ? p->m_hGetMsg : NULL, nCode, wParam, lParam);
}

static BOOL CALLBACK CollectOpenWindow(HWND hwnd, LPARAM lParam)
{
    char sz[16];
    // "#32768" is the system's class for popup menus.
    if (IsWindowVisible(hwnd) && GetClassName(hwnd, sz, sizeof sz) && (!lstrcmp(sz, "#32770") || !lstrcmp(sz, "#32768")))
        ((std::vector<HWND>*)lParam)->push_back(hwnd);
    return TRUE;
}

// Each dialog or menu of this thread is timed from when it was first seen open,
// so a slow machine that shows it late does not end it early; one still open
// after the limit is ended: a dialog with EndDialog, a menu with EndMenu.
BOOL EndStaleModals(std::vector<std::pair<HWND, DWORD>>* pWatched, DWORD dwLimitMs)
{
    std::vector<HWND> open;
    EnumThreadWindows(GetCurrentThreadId(), CollectOpenWindow, (LPARAM)&open);
    DWORD dwNow = GetTickCount();
    std::vector<std::pair<HWND, DWORD>> still;
    BOOL bEnded = FALSE;
    for (HWND hwnd : open) {
        DWORD dwSince = dwNow;
        for (const auto& w : *pWatched) if (w.first == hwnd) dwSince = w.second;
        // A window seen for the first time has an age of 0. With a limit of 5000, one first seen
        // at tick 1000 is kept until a check at 6000 or later. The unsigned difference stays right
        // when the tick count wraps.
        if (dwNow - dwSince < dwLimitMs) {
            still.emplace_back(hwnd, dwSince);
            continue;
        }
        // An ended window is not carried over, so if it is still open at the next check its time
        // starts afresh.
        bEnded = TRUE;
        if (IsDialogWindow(hwnd)) EndDialog(hwnd, 0);
        else EndMenu();
    }
    *pWatched = std::move(still);
    return bEnded;
}

void CALLBACK CModalDriver::WatchdogProc(HWND, UINT, UINT_PTR, DWORD)
{
    CModalDriver* p = s_pDriver;
    if (p && EndStaleModals(&p->m_watched, s_nWatchdogMs)) p->bWatchdogFired = TRUE;
}

void EnsureShellTestSetup()
{
    static bool s_bDone;
    if (s_bDone) return;
    // Set before the work, so a failed set-up is reported once and not tried again by later tests.
    s_bDone = true;
    std::string dir = TempTestDir("ini");
    SetIniFile(dir.c_str(), "WINMOLV.INI");
    ASSERT_TRUE(CreateFonts());
}

// Holds one pending batch of keys: a second TypeLater before the first is delivered replaces it.
static std::vector<std::pair<UINT, WPARAM>> s_typed;
static HWND s_hwndFocusBefore;
static DWORD s_dwTypeSince;
static const DWORD s_nTypeWaitMs = 5000;

// the keys go to the window that has taken the focus since the call (the
// editor or box being opened); a loaded machine may pump a message before
// it is there, so the timer waits for it, within a bound
static void CALLBACK TypeProc(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND hwnd = GetFocus();
    if ((hwnd == s_hwndFocusBefore || !hwnd) && GetTickCount() - s_dwTypeSince < s_nTypeWaitMs)
        return;
    // The timer repeats, so it is stopped before the keys are posted.
    KillTimer(NULL, id);
    for (auto& k : s_typed)
        PostMessage(hwnd, k.first, k.second, 0);
    s_typed.clear();
}

void TypeLater(std::vector<std::pair<UINT, WPARAM>> keys)
{
    s_typed = std::move(keys);
    s_hwndFocusBefore = GetFocus();
    s_dwTypeSince = GetTickCount();
    SetTimer(NULL, 0, 1, TypeProc);
}

BOOL ClickAt(POINT pt)
{
    INPUT in[3] = {};
    // Absolute mouse positions run from 0 to 65535 across the primary screen. At a width of 1920,
    // x = 1919 gives 65535 and x = 960 gives 32785.
    LONG x = MulDiv(pt.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    LONG y = MulDiv(pt.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    static const DWORD s_adw[3] = { 0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP };
    for (int i = 0; i < 3; i++) {
        in[i].type = INPUT_MOUSE;
        in[i].mi.dx = x;
        in[i].mi.dy = y;
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | s_adw[i];
    }
    // Move, press and release go in as one batch, so no other input can fall between them.
    return SendInput(3, in, sizeof in[0]) == 3;
}

BOOL WaitForQueuedClick(DWORD dwMs)
{
    MSG msg;
    for (DWORD t0 = GetTickCount();; Sleep(10)) {
        // Looks before checking the time, so a dwMs of 0 still makes one look.
        if (PeekMessage(&msg, NULL, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE | PM_NOYIELD))
            return TRUE;
        if (GetTickCount() - t0 >= dwMs)
            return FALSE;
    }
}
