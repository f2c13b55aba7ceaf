// The guard of the shell's shared state. Every test starts from the state the
// test before it found: the settings, colours, folders and the INI file are put
// back after each test. What a test must clean up itself (a box or a frame left
// open, the transport left running, keys left to a text field) is a failure
// that names what was left, and is put back too.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "testmain.h"
#include "modaldriver.h"
#include "app/frame/about.h"
#include "shell/dialogs/colors.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"
#include "app/frame/msgloop.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"

namespace {

struct Watched {
    const char* pszName;
    void* p;
    size_t cb;
    bool bMustClean;            // left changed: the test fails
};

#define CLEAN(x) { #x, (void*)&(x), sizeof(x), true }
#define WATCH(x) { #x, (void*)&(x), sizeof(x), false }
const Watched s_aWatched[] = {
    CLEAN(g_bPlaying), CLEAN(g_bTextEntry),
    CLEAN(g_hwndFrame), CLEAN(g_hwndMDIClient), CLEAN(g_hwndMsgLine), CLEAN(g_hwndAbout),
    CLEAN(g_hwndControlBar),
    WATCH(g_nChanges), WATCH(g_nHelpContext), WATCH(g_nAutoSaveMinutes), WATCH(g_nAutoSaveChanges), WATCH(g_nBaseOctave),
    WATCH(g_bRewindAtEnd), WATCH(g_bWinAutoActivate), WATCH(g_bWinEat1stClick),
    WATCH(g_bDosViewKeys), WATCH(g_bAskSysxAutoSend), WATCH(g_bPostRedraws),
    WATCH(g_bRememberWindows), WATCH(g_bOverwrite), WATCH(g_bNoPatchCache),
    WATCH(g_bRemoteControl),
    WATCH(g_szWorkDir), WATCH(g_szStartDir), WATCH(g_szQelDir), WATCH(g_szQelLastDir),
    WATCH(g_szWaveDir), WATCH(g_szSysxDir), WATCH(g_szGrooveDir), WATCH(g_szWallpaper),
    WATCH(g_aPalette), WATCH(g_aColorRoles),
};
#undef WATCH
#undef CLEAN

bool ReadWhole(const std::string& path, std::string* ps)
{
    ps->clear();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[8192];
    DWORD cb;
    while (ReadFile(h, buf, sizeof buf, &cb, NULL) && cb) ps->append(buf, cb);
    CloseHandle(h);
    return true;
}

void WriteWhole(const std::string& path, bool bExisted, const std::string& s)
{
    // the profile cache must not write its old view over the restored file
    WritePrivateProfileStringA(NULL, NULL, NULL, path.c_str());
    if (!bExisted) {
        DeleteFileA(path.c_str());
        return;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD cb;
    WriteFile(h, s.data(), (DWORD)s.size(), &cb, NULL);
    CloseHandle(h);
}

BOOL CALLBACK CollectOwnWindow(HWND hwnd, LPARAM lParam)
{
    DWORD dwPid = 0;
    GetWindowThreadProcessId(hwnd, &dwPid);
    if (dwPid == GetCurrentProcessId() && IsWindowVisible(hwnd)) ((std::vector<HWND>*)lParam)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> OwnWindows()
{
    std::vector<HWND> v;
    EnumWindows(CollectOwnWindow, (LPARAM)&v);
    return v;
}

// The last bound of every test, with or without a dialog driver: a dialog or
// menu of the test's thread open this long is ended, and the test fails. A
// wait on a box nobody answers ends here instead of at the program's kill.
const DWORD s_dwModalLimitMs = 30000;
std::vector<std::pair<HWND, DWORD>> s_modalsOpen;
BOOL s_bModalEnded;

void CALLBACK ModalGuardProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (EndStaleModals(&s_modalsOpen, s_dwModalLimitMs)) s_bModalEnded = TRUE;
}

class CShellGuard : public ::testing::EmptyTestEventListener {
    UINT_PTR m_idModalGuard = 0;

    std::vector<HWND> m_windows;
    std::vector<std::vector<char>> m_values;
    std::string m_sIniPath, m_sIni;
    bool m_bIniExisted = false;

    void OnTestStart(const ::testing::TestInfo&) override
    {
        s_modalsOpen.clear();
        s_bModalEnded = FALSE;
        m_idModalGuard = SetTimer(NULL, 0, 1000, ModalGuardProc);
        m_windows = OwnWindows();
        m_values.clear();
        for (const Watched& w : s_aWatched)
            m_values.emplace_back((const char*)w.p, (const char*)w.p + w.cb);
        m_sIniPath = GetIniFile() ? GetIniFile() : "";
        if (!m_sIniPath.empty()) {
            WritePrivateProfileStringA(NULL, NULL, NULL, m_sIniPath.c_str());
            m_bIniExisted = ReadWhole(m_sIniPath, &m_sIni);
        }
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (m_idModalGuard) KillTimer(NULL, m_idModalGuard);
        m_idModalGuard = 0;
        if (s_bModalEnded)
            ADD_FAILURE() << "a dialog or menu was still open after " << s_dwModalLimitMs / 1000 << " s: it was ended";
        if (info.result()->Skipped() && !info.result()->Failed()) {
            Restore(nullptr);
            return;
        }
        std::string sLeft;
        CloseLeftWindows(&sLeft);
        Restore(&sLeft);
        if (!sLeft.empty()) ADD_FAILURE() << "the test left shared state changed: " << sLeft;
    }

    // a box or a frame that the test opened and left (a fixture's own windows
    // may live from one test to the next)
    void CloseLeftWindows(std::string* psLeft)
    {
        for (HWND hwnd : OwnWindows()) {
            bool bKnown = false;
            for (HWND h : m_windows) bKnown = bKnown || h == hwnd;
            if (bKnown || !IsWindow(hwnd)) continue;
            char szClass[64] = "", szText[128] = "";
            GetClassNameA(hwnd, szClass, sizeof szClass);
            if (lstrcmpA(szClass, "#32770") && lstrcmpA(szClass, g_szFrameClass)) continue;
            GetWindowTextA(hwnd, szText, sizeof szText);
            *psLeft += std::string(psLeft->empty() ? "" : ", ") + "a window of class \"" + szClass
                       + "\" titled \"" + szText + "\"";
            DestroyWindow(hwnd);
        }
    }

    void Restore(std::string* psLeft)
    {
        for (size_t i = 0; i < m_values.size(); i++) {
            const Watched& w = s_aWatched[i];
            if (memcmp(w.p, m_values[i].data(), w.cb)) {
                if (psLeft && w.bMustClean) *psLeft += std::string(psLeft->empty() ? "" : ", ") + w.pszName;
                memcpy(w.p, m_values[i].data(), w.cb);
            }
        }
        std::string sNowPath = GetIniFile() ? GetIniFile() : "";
        if (sNowPath != m_sIniPath) {
            // the first test's set-up chooses the tests' INI file: that one stays
            if (m_sIniPath.empty()) {
                m_sIniPath = sNowPath;
                return;
            }
            SetIniFile(m_sIniPath.c_str(), NULL);
        }
        if (m_sIniPath.empty()) return;
        WritePrivateProfileStringA(NULL, NULL, NULL, m_sIniPath.c_str());
        std::string sNow;
        bool bExists = ReadWhole(m_sIniPath, &sNow);
        if (bExists != m_bIniExisted || sNow != m_sIni) WriteWhole(m_sIniPath, m_bIniExisted, m_sIni);
    }
};

const bool s_bAdded = (AddTestListener([]() -> ::testing::TestEventListener* { return new CShellGuard; }), true);

} // namespace
