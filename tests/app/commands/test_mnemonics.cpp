// The menu bar's mnemonics: one letter per item in each popup, and a letter
// typed into an open popup runs its item.
#include <gtest/gtest.h>
#include <ctype.h>
#include <map>
#include <string>
#include "cmdtest.h"
#include "resource.h"
#include "app/commands/menus.h"
#include "support/modaldriver.h"

namespace {

class Mnemonics : public CmdTest {};

// the letter after the first single '&', lower case; 0 without one
char MnemonicOf(const char* psz)
{
    for (const char* p = psz; *p && *p != '\t'; p++) {
        if (*p != '&') continue;
        if (p[1] == '&') { p++; continue; }
        return (char)tolower((unsigned char)p[1]);
    }
    return 0;
}

// every popup as the user opens it (its run-time texts set), and its sub-popups
void ExpectUniqueMnemonics(HWND hwndFrame, HMENU hPopup, const std::string& sWhere)
{
    SendMessage(hwndFrame, WM_INITMENUPOPUP, (WPARAM)hPopup, 0);
    std::map<char, std::string> seen;
    for (int i = 0; i < GetMenuItemCount(hPopup); i++) {
        char sz[256] = "";
        if (!GetMenuString(hPopup, (UINT)i, sz, sizeof sz, MF_BYPOSITION) || !sz[0])
            continue;                   // a separator
        if (HMENU hSub = GetSubMenu(hPopup, i))
            ExpectUniqueMnemonics(hwndFrame, hSub, sWhere + " > " + sz);
        char c = MnemonicOf(sz);
        if (!c) continue;
        auto it = seen.find(c);
        EXPECT_TRUE(it == seen.end()) << sWhere << ": \"" << sz << "\" and \"" << it->second
                                      << "\" share the letter " << c;
        seen[c] = sz;
    }
}

TEST_F(Mnemonics, NoTwoItemsOfAPopupShareALetter)
{
    HMENU hBar = GetMenu(m_frame->hwnd());
    ASSERT_TRUE(hBar);
    ASSERT_EQ(GetMenuItemCount(hBar), 10);
    std::map<char, std::string> seenBar;
    for (int i = 0; i < GetMenuItemCount(hBar); i++) {
        char sz[64] = "";
        GetMenuString(hBar, (UINT)i, sz, sizeof sz, MF_BYPOSITION);
        char c = MnemonicOf(sz);
        EXPECT_NE(c, 0) << sz;
        EXPECT_EQ(seenBar.count(c), 0u) << sz;
        seenBar[c] = sz;
        ExpectUniqueMnemonics(m_frame->hwnd(), GetSubMenu(hBar, i), sz);
    }
}

// types keys through the input queue and dispatches until the frame is gone
// or ms have passed; a menu still open then is ended
BOOL TypeAndWaitForClose(HWND hwndFrame, std::initializer_list<std::pair<WORD, bool>> keys, DWORD ms)
{
    for (const auto& k : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k.first;
        in.ki.dwFlags = k.second ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &in, sizeof in);
    }
    // the menu's own loop runs inside a dispatch: this timer ends it when the
    // letter did not choose an item
    static BOOL s_bEnded;
    s_bEnded = FALSE;
    UINT_PTR idTimer = SetTimer(NULL, 0, ms, [](HWND, UINT, UINT_PTR, DWORD) { s_bEnded = TRUE; EndMenu(); });
    DWORD dwEnd = GetTickCount() + ms + 500;
    while (IsWindow(hwndFrame) && (LONG)(dwEnd - GetTickCount()) > 0) {
        CTestFrame::Pump();
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    KillTimer(NULL, idTimer);
    CTestFrame::Pump();
    return !IsWindow(hwndFrame);
}

TEST_F(Mnemonics, AltFThenXExits)
{
    HWND hwnd = m_frame->hwnd();
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    CTestFrame::Pump();
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(TypeAndWaitForClose(hwnd, { { VK_MENU, true }, { 'F', true }, { 'F', false }, { VK_MENU, false },
                                            { 'X', true }, { 'X', false } }, 3000))
        << "File > Exit did not run";
    EXPECT_TRUE(driver.seen.empty()) << "a box opened: " << driver.seen[0].sCaption;
}

} // namespace
