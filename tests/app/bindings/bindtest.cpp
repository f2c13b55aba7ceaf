/*
 * Gives each key-binding test a clean start: SetUp saves the shift key, empties the tables, counts
 * beeps through a hook and loads from a file in a fresh folder, and TearDown puts this back. The
 * file helpers read and write raw bytes past the profile functions, so they flush the profile
 * cache first. The rest set the modifier state, build key messages and drain queued commands.
 */
#include "bindtest.h"
#include <vector>
#include "support/tempdirs.h"

int BindTest::s_nBeeps;

void BindTest::SetUp()
{
    m_nOldShiftKey = g_nShiftKey;
    m_sDir = TempTestDir("bindings");
    m_sFile = m_sDir + "BINDINGS.INI";
    ClearKeyBindings();
    g_nShiftKey = 0;
    s_nBeeps = 0;
    SetBindingBeepHook([] { s_nBeeps++; });
    LoadKeyBindingsFrom(m_sFile.c_str());
}

void BindTest::TearDown()
{
    ClearKeyBindings();
    SetBindingBeepHook(NULL);
    g_nShiftKey = m_nOldShiftKey;
    g_bBindingDialogOpen = FALSE;
    WritePrivateProfileString(NULL, NULL, NULL, m_sFile.c_str());
    RemoveTestTree(m_sDir);
}

void BindTest::WriteFileText(const std::string& s)
{
    // The all-NULL call drops the cached copy of the file, so a later profile read sees these
    // bytes.
    WritePrivateProfileString(NULL, NULL, NULL, m_sFile.c_str());
    HANDLE h = CreateFile(m_sFile.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD cb;
    WriteFile(h, s.data(), (DWORD)s.size(), &cb, NULL);
    CloseHandle(h);
}

std::string BindTest::ReadFileText() const
{
    WritePrivateProfileString(NULL, NULL, NULL, m_sFile.c_str());
    std::string s;
    HANDLE h = CreateFile(m_sFile.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return s;
    char buf[4096];
    DWORD cb;
    while (ReadFile(h, buf, sizeof buf, &cb, NULL) && cb) s.append(buf, cb);
    CloseHandle(h);
    return s;
}

CHeldKeys::CHeldKeys(BOOL bCtrl, BOOL bShift, BOOL bAlt)
{
    GetKeyboardState(m_abOld);
    // Starting from zeros also lifts any key really held down during the run.
    BYTE ab[256] = {};
    if (bCtrl) ab[VK_CONTROL] = ab[VK_LCONTROL] = 0x80;
    if (bShift) ab[VK_SHIFT] = ab[VK_LSHIFT] = 0x80;
    if (bAlt) ab[VK_MENU] = ab[VK_LMENU] = 0x80;
    SetKeyboardState(ab);
}

CHeldKeys::~CHeldKeys()
{
    SetKeyboardState(m_abOld);
}

MSG KeyMsg(UINT vk, BOOL bAlt)
{
    MSG msg = {};
    msg.hwnd = NULL;
    // Windows delivers F10 as a system key even without Alt; bit 29 of lParam, the context code,
    // is set for Alt alone.
    msg.message = bAlt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = 1 | (bAlt ? (1 << 29) : 0);
    return msg;
}

std::vector<WPARAM> TakeCommands(HWND hwnd)
{
    std::vector<WPARAM> v;
    MSG msg;
    // The limit of 64 ends the loop even if commands keep arriving.
    while (v.size() < 64 && PeekMessage(&msg, hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        v.push_back(msg.wParam);
    return v;
}
