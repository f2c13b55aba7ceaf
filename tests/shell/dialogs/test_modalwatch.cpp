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

// ---- a hung test ends its program, named

// only run by the test below, in a copy of this program
TEST(HangWatch, DISABLED_StaysInALoop)
{
    DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < 60000) Sleep(50);
}

TEST(HangWatch, AHungTestEndsItsProgramAndIsNamed)
{
    char szExe[MAX_PATH], szTemp[MAX_PATH];
    GetModuleFileNameA(NULL, szExe, sizeof szExe);
    GetTempPathA(sizeof szTemp, szTemp);
    // a copy under another name: its temporary folder is not this program's
    std::string copy = std::string(szTemp) + "hangwatch_child.exe", out = std::string(szTemp) + "hangwatch.txt";
    ASSERT_TRUE(CopyFileA(szExe, copy.c_str(), FALSE));
    SECURITY_ATTRIBUTES sa = { sizeof sa, NULL, TRUE };
    HANDLE hOut = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(hOut, INVALID_HANDLE_VALUE);
    std::string cmd = "\"" + copy + "\" --gtest_filter=HangWatch.DISABLED_StaysInALoop --gtest_also_run_disabled_tests";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = hOut;
    PROCESS_INFORMATION pi = {};
    SetEnvironmentVariableA("MOLV_TEST_HANG_S", "2");
    BOOL bStarted = CreateProcessA(NULL, &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    SetEnvironmentVariableA("MOLV_TEST_HANG_S", NULL);
    CloseHandle(hOut);
    ASSERT_TRUE(bStarted);
    DWORD dwWait = WaitForSingleObject(pi.hProcess, 45000);
    if (dwWait != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    DWORD dwCode = 0;
    GetExitCodeProcess(pi.hProcess, &dwCode);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(dwWait, WAIT_OBJECT_0) << "the hung test was not ended";
    EXPECT_EQ(dwCode, 3u);
    std::string s;
    if (FILE* f = fopen(out.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
    }
    EXPECT_NE(s.find("[  HUNG    ] HangWatch.DISABLED_StaysInALoop: still running after 2 s"), std::string::npos) << s;
    DeleteFileA(out.c_str());
    DeleteFileA(copy.c_str());
}
