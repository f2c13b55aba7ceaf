// The main of every test program, Win32 and native.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "testmain.h"
#ifdef _WIN32
#include <windows.h>
#include "screenshot.h"
#include "tempdirs.h"
#endif

namespace {

std::vector<::testing::TestEventListener* (*)()>& Makers()
{
    static std::vector<::testing::TestEventListener* (*)()> s_makers;
    return s_makers;
}

std::string TestName(const ::testing::TestInfo& info)
{
    return std::string(info.test_suite_name()) + "." + info.name();
}

// Skipped tests are listed with their reason: the brief printer says nothing of them.
class CSkipReporter : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* p = info.result();
        if (!p->Skipped()) return;
        std::string sWhy;
        for (int i = 0; i < p->total_part_count(); i++)
            if (p->GetTestPartResult(i).skipped()) sWhy = p->GetTestPartResult(i).message();
        printf("[  SKIPPED ] %s: %s\n", TestName(info).c_str(), sWhy.empty() ? "(no reason given)" : sWhy.c_str());
        fflush(stdout);
    }
};

#ifdef _WIN32
// A failed test leaves a picture of the desktop as it was at its end.
class CFailureShots : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!info.result()->Failed()) return;
        std::string path = SaveScreenshot("failed-" + TestName(info));
        if (!path.empty()) {
            printf("[  SHOT    ] %s\n", path.c_str());
            fflush(stdout);
        }
    }
};

// A test still running after the limit is hung: its name is printed, with a
// picture of the desktop, and the program ends at once with code 3, instead of
// waiting silently for the run's kill. MOLV_TEST_HANG_S sets another limit.
class CHangWatch : public ::testing::EmptyTestEventListener {
public:
    CHangWatch()
    {
        InitializeCriticalSection(&m_cs);
        char sz[16];
        DWORD n = GetEnvironmentVariableA("MOLV_TEST_HANG_S", sz, sizeof sz);
        int nSeconds = n && n < sizeof sz ? atoi(sz) : 0;
        m_dwLimitMs = (DWORD)(nSeconds > 0 ? nSeconds : 100) * 1000;
        HANDLE h = CreateThread(NULL, 0, WatchThread, this, 0, NULL);
        if (h) CloseHandle(h);
    }
private:
    CRITICAL_SECTION m_cs;
    std::string m_sTest;
    DWORD m_dwStart = 0;
    DWORD m_dwLimitMs;

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        EnterCriticalSection(&m_cs);
        m_sTest = TestName(info);
        m_dwStart = GetTickCount();
        LeaveCriticalSection(&m_cs);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        EnterCriticalSection(&m_cs);
        m_sTest.clear();
        LeaveCriticalSection(&m_cs);
    }
    static DWORD WINAPI WatchThread(LPVOID pv)
    {
        CHangWatch* p = (CHangWatch*)pv;
        for (;;) {
            Sleep(500);
            EnterCriticalSection(&p->m_cs);
            std::string sTest = p->m_sTest;
            BOOL bHung = !sTest.empty() && GetTickCount() - p->m_dwStart >= p->m_dwLimitMs;
            LeaveCriticalSection(&p->m_cs);
            if (!bHung) continue;
            std::string path = SaveScreenshot("hung-" + sTest);
            printf("[  HUNG    ] %s: still running after %lu s, the program is ended%s%s\n", sTest.c_str(),
                   p->m_dwLimitMs / 1000, path.empty() ? "" : "; the desktop: ", path.c_str());
            fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
};

// The program's own temporary folder: TMP and TEMP point into it, so every
// temporary file of the program and of the children it starts lands there.
std::string MakeOwnTempFolder()
{
    char szTemp[MAX_PATH], szExe[MAX_PATH];
    if (!GetTempPathA(sizeof szTemp, szTemp)) return "";
    DWORD n = GetModuleFileNameA(NULL, szExe, sizeof szExe);
    std::string exe(szExe, n);
    exe = exe.substr(exe.find_last_of("\\/") + 1);
    exe = exe.substr(0, exe.find_last_of('.'));
    std::string dir = std::string(szTemp) + "molvtest-" + exe;
    RemoveTestTree(dir);
    if (!CreateDirectoryA(dir.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS) return "";
    SetEnvironmentVariableA("TMP", dir.c_str());
    SetEnvironmentVariableA("TEMP", dir.c_str());
    return dir;
}
#endif

} // namespace

void AddTestListener(::testing::TestEventListener* (*pfnMake)())
{
    Makers().push_back(pfnMake);
}

int main(int argc, char** argv)
{
    // a crash ends the program at once, with a backtrace, instead of passing
    // for one failed test (the command line may still ask otherwise)
    GTEST_FLAG_SET(catch_exceptions, false);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
#ifdef _WIN32
    std::string sTemp = MakeOwnTempFolder();
    if (sTemp.empty()) {
        fprintf(stderr, "no temporary folder of its own for this test program\n");
        return 2;
    }
    ClearScreenshots();
    listeners.Append(new CFailureShots);
    listeners.Append(new CHangWatch);
#endif
    listeners.Append(new CSkipReporter);
    for (auto pfnMake : Makers()) listeners.Append(pfnMake());
    int rc = RUN_ALL_TESTS();
#ifdef _WIN32
    RemoveTestTree(sTemp);
    // the results are out: the program ends here, so that no thread or static
    // teardown of the code under test can keep it from ending
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)rc);
#endif
    return rc;
}
