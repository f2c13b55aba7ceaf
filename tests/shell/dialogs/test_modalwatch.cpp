// The dialog driver's watchdog: a box is timed from when it opened, not from
// when the driver was made, and a menu nobody closes is ended too.
#include <gtest/gtest.h>
#include <windows.h>
#include "support/modaldriver.h"

namespace {

// the messages of this thread for ms
void PumpFor(DWORD ms)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < ms) {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
}

UINT_PTR s_idAnswer;
HWND s_hwndBox;

void CALLBACK AnswerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    if (s_hwndBox) PostMessage(s_hwndBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

} // namespace

// a box that opens late and is answered within the limit is no watchdog case
TEST(ModalWatchdog, TimesEachBoxFromWhenItOpened)
{
    CModalDriver driver({ [](HWND hwnd, const SeenDialog&) {
        // answered a while after it opened
        s_hwndBox = hwnd;
        s_idAnswer = SetTimer(NULL, 0, 2000, AnswerProc);
    } });
    PumpFor(4000);          // the code under test works before its box
    DWORD dwStart = GetTickCount();
    EXPECT_EQ(MessageBox(NULL, "Late", "Watchdog", MB_OK), IDOK);
    EXPECT_LT(GetTickCount() - dwStart, 4500u);
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    s_hwndBox = NULL;
}

// a popup menu left open ends, and the watchdog says so
TEST(ModalWatchdog, EndsAMenuLeftOpen)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvTestMenuOwner";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("MolvTestMenuOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                             NULL, NULL, GetModuleHandle(NULL), NULL);
    ASSERT_TRUE(hwnd);
    SetForegroundWindow(hwnd);
    HMENU hMenu = CreatePopupMenu();
    AppendMenu(hMenu, MF_STRING, 1, "&One");
    AppendMenu(hMenu, MF_STRING, 2, "&Two");
    DWORD dwStart = GetTickCount();
    BOOL bFired;
    {
        CModalDriver driver({});
        driver.ExpectWatchdog();
        TrackPopupMenu(hMenu, TPM_RIGHTBUTTON, 50, 50, 0, hwnd, NULL);
        bFired = driver.bWatchdogFired;
    }
    EXPECT_TRUE(bFired);
    EXPECT_LT(GetTickCount() - dwStart, 20000u);
    DestroyMenu(hMenu);
    DestroyWindow(hwnd);
}
