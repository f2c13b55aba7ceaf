// Help through WinHelp, the README and mail: the contexts, and what happens
// when the help file, the README or the mail library are not there.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "cmdtest.h"
#include "resource.h"
#include "core/song.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "shell/helpers/inifile.h"
#include "app/commands/menus.h"
#include "support/modaldriver.h"
#include "app/frame/startup.h"
#include "shell/viewbase/viewproto.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"

namespace {

// HelpCommandFor gives back the WinHelp command and, through the pointer, the data that goes with
// it. The special contexts have their own command with data 0, while an ordinary command id
// becomes HELP_CONTEXT with the id itself as data.
TEST(HelpContexts, EachContextBecomesItsWinHelpCommand)
{
    static const struct { int nContext; const char* pszKey; UINT uCommand; ULONG_PTR dwData; } s_aCases[] = {
        { HELPCTX_CONTENTS, NULL, HELP_INDEX, 0 },
        { HELPCTX_HELPONHELP, NULL, HELP_HELPONHELP, 0 },
        { IDM_EDIT_TRANSPOSE, NULL, HELP_CONTEXT, IDM_EDIT_TRANSPOSE },
        { IDM_HELP_QUESTIONS, NULL, HELP_CONTEXT, IDM_HELP_QUESTIONS },
    };
    for (const auto& c : s_aCases) {
        // Starts at a value other than zero, so the rows that expect 0 fail if the function leaves
        // the data unwritten.
        ULONG_PTR dw = 12345;
        EXPECT_EQ(HelpCommandFor(c.nContext, c.pszKey, &dw), c.uCommand) << c.nContext;
        EXPECT_EQ(dw, c.dwData) << c.nContext;
    }
    // Both search contexts run through the same checks because they must behave alike.
    for (int nSearch : { HELPCTX_SEARCH, HELPCTX_SEARCH2 }) {
        ULONG_PTR dw = 0;
        static const char s_szKey[] = "tempo";
        EXPECT_EQ(HelpCommandFor(nSearch, s_szKey, &dw), (UINT)HELP_PARTIALKEY);
        // For a search the data is a pointer to the key stored as an integer, so it is cast back
        // and compared as text.
        EXPECT_STREQ((LPCSTR)dw, "tempo");
        // dw still points to "tempo" from the call before, so the function has to write it again.
        // A missing key must give a pointer to an empty string; a null pointer would fail the
        // comparison below.
        EXPECT_EQ(HelpCommandFor(nSearch, NULL, &dw), (UINT)HELP_PARTIALKEY);
        EXPECT_STREQ((LPCSTR)dw, "");       // the empty key: the search list
    }
}

// Used both here and by the last test of the file, which needs the view's answers and not the
// filled menus of MenuHelpLines.
class Help : public CmdTest {};

// Runs the help commands twice, once with no path at all and once with a path that leads nowhere.
// Both times the command must count as handled, show no dialog, start no WinHelp and still end the
// help request.
TEST_F(Help, WithoutAHelpFileNothingHangsAndTheRequestEnds)
{
    char szOld[MAX_PATH];
    // The path is a program global, so it is kept here and put back at the end. The checks in
    // between do not leave the test early, so the restoring line is reached even after a failed
    // one.
    lstrcpy(szOld, g_szHelpFile);
    static const char* s_apszFiles[] = { "", "c:\\no\\such\\WINMOLV.HLP" };
    for (const char* pszFile : s_apszFiles) {
        lstrcpy(g_szHelpFile, pszFile);
        EXPECT_FALSE(IsHelpFilePresent()) << pszFile;
        // No dialog is expected. The Cancel step is there so that an unexpected one would be
        // closed and recorded instead of holding up the test.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        for (int id : { IDM_HELP_CONTENTS, IDM_HELP_QUESTIONS, IDM_HELP_SEARCH, IDM_HELP_HOWTOUSE, IDM_HELP_ONVIEW }) {
            // Raised again before each command, since the one before should have cleared it. That
            // way the check two lines down says something about this command and not an earlier
            // one.
            g_bMenuHelpPending = TRUE;
            EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), id, NULL, CMDNOTIFY_ACCEL)) << id;
            EXPECT_FALSE(g_bMenuHelpPending);
        }
        EXPECT_TRUE(driver.seen.empty());
        // Looks for WinHelp's main window by its class, whatever the title; finding one would mean
        // the viewer was started after all.
        EXPECT_FALSE(FindWindow("MS_WINHELP", NULL));
        // Called with no help open, once for each kind of missing path, so it must cope with
        // having nothing to close.
        QuitHelp();
    }
    lstrcpy(g_szHelpFile, szOld);
}

TEST_F(Help, AMissingReadmeIsReported)
{
    // the test program's folder has no README.WRI
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // The command does not return until the driver has pressed OK. TRUE is still expected: a
    // failure reported to the user is a handled command.
    EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_HELP_README, NULL, 0));
    // An assertion that stops the test, because seen[0] is read below and must exist.
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_NE(driver.seen[0].AllText().find("Cannot find the README.WRI file."), std::string::npos)
        << driver.seen[0].AllText();
}

TEST_F(Help, SendWithoutTheMailLibraryIsReported)
{
    // The outcome depends on the machine, so the library is tried first. Where it loads, the
    // message tested here cannot appear and the test is skipped.
    HMODULE h = LoadLibrary("MAPI.DLL");
    if (h) {
        // Gives back the reference taken by the probe before the skip leaves the test.
        FreeLibrary(h);
        GTEST_SKIP() << "this system has a mail library";
    }
    g_nChanges = 1;     // no save question comes before the library is there
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_FILE_SEND, NULL, 0));
    // Exactly one box: with an unsaved change pending, a save question asked first would show up
    // here as a different or additional dialog.
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_NE(driver.seen[0].AllText().find("MAPI.DLL cannot be loaded."), std::string::npos)
        << driver.seen[0].AllText();
}

// The help lines of the menus, read from the status line as the frame shows them
// for the highlighted entry.
class MenuHelpLines : public CmdTest {
protected:
    // The order matters: the frame comes first, then the old mail setting is saved, and only then
    // are the items added, since adding them overwrites that setting.
    void SetUp() override
    {
        CmdTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with a frame that may not exist.
        if (HasFatalFailure()) return;
        GetProfileString("MAIL", "MAPI", "", m_szOldMapi, sizeof m_szOldMapi);
        AddRunTimeItems();
    }
    void TearDown() override
    {
        // Passing NULL as the value removes the key, so nothing from these tests stays in the ini
        // file.
        WritePrivateProfileString("Tools", "Tool0", NULL, GetIniFile());
        // An empty saved text stands for a setting that was not there, so the key is removed again
        // and not left behind with an empty value.
        WriteProfileString("MAIL", "MAPI", m_szOldMapi[0] ? m_szOldMapi : NULL);
        for (int n = 0; n < RECENT_FILES; n++) WritePrivateProfileString("Recent Files List", RecentKey(n).c_str(), NULL, GetIniFile());
        CmdTest::TearDown();
    }
    static std::string RecentKey(int n) { return "File" + std::to_string(n); }
    // the Tools and Send items and four recent files, as a configured program has them
    void AddRunTimeItems()
    {
        HWND hwnd = m_frame->hwnd();
        HMENU hFile = GetFramePopup(0);
        // Takes out whatever the frame added at its creation, so that both items come from the
        // settings written below.
        DeleteMenu(hFile, IDM_FILE_TOOL, MF_BYCOMMAND);
        DeleteMenu(hFile, IDM_FILE_SEND, MF_BYCOMMAND);
        // The value holds the menu text and the command line, split by a semicolon. It has to be
        // written before AddToolsMenuItem, which takes the item from the ini file.
        WritePrivateProfileString("Tools", "Tool0", "Editor;notepad.exe", GetIniFile());
        AddToolsMenuItem(hwnd);
        WriteProfileString("MAIL", "MAPI", "1");
        AddSendMenuItem(hwnd);
        for (int n = 0; n < RECENT_FILES; n++) {
            std::string sPath = "c:\\songs\\song" + std::to_string(n) + ".wrk";
            WritePrivateProfileString("Recent Files List", RecentKey(n).c_str(), sPath.c_str(), GetIniFile());
        }
        // Called once, after all the entries are written, because it builds the menu from the ini
        // file as it stands at that moment.
        UpdateRecentFilesMenu();
    }
    // SendMessage returns after the frame has handled the message, so the line can be read at
    // once. With MF_POPUP in the flags uItem is a position in hMenu; otherwise it is a command id.
    std::string Highlight(UINT uItem, UINT nFlags, HMENU hMenu)
    {
        SendMessage(m_frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(uItem, nFlags), (LPARAM)hMenu);
        char sz[512] = "";
        GetWindowText(g_hwndMsgLine, sz, sizeof sz);
        return sz;
    }
    // the whole string, longer than the status line's buffer if it is too long for it
    static std::string FullText(int nId)
    {
        char sz[512] = "";
        LoadString(GetModuleHandle(NULL), (UINT)nId, sz, sizeof sz);
        return sz;
    }
    // every item of the menu and of its sub-popups, however deep
    void ExpectItemLines(HMENU hMenu, const std::string& sWhere)
    {
        int n = GetMenuItemCount(hMenu);
        for (int i = 0; i < n; i++) {
            char szText[128] = "";
            GetMenuString(hMenu, (UINT)i, szText, sizeof szText, MF_BYPOSITION);
            std::string sItem = sWhere + " > " + szText;
            // A sub-popup has no command id of its own, so the walk goes into it and skips the
            // item checks for its row.
            if (HMENU hSub = GetSubMenu(hMenu, i)) {
                ExpectItemLines(hSub, sItem);
                continue;
            }
            if (GetMenuState(hMenu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR) continue;
            UINT id = GetMenuItemID(hMenu, i);
            if (id >= IDM_WINDOW_FIRSTCHILD && id <= 799) continue;    // the Window menu's list of views
            std::string sLine = Highlight(id, MF_HILITE, hMenu);
            // The line shown starts with a space. An id without a string would give " " on both
            // sides of the comparison below and pass it, so the length is checked separately.
            EXPECT_GT(sLine.size(), 1u) << sItem << " (" << id << ") has no help line";
            EXPECT_EQ(sLine, " " + FullText((int)id)) << sItem << " (" << id << ")";
            // Remembered so that the test can prove afterwards that the walk reached certain
            // items.
            m_seen.insert(id);
        }
    }
    char m_szOldMapi[16] = "";
    std::set<UINT> m_seen;
};

// Compares the lines shown with the string resources for the whole menu tree, so a new menu item
// without a help string fails here.
TEST_F(MenuHelpLines, EveryPopupAndItemOfTheMenuBarHasOne)
{
    HMENU hBar = GetMenu(m_frame->hwnd());
    ASSERT_TRUE(hBar);
    int n = GetMenuItemCount(hBar);
    // Exactly the program's own popups. A maximised view would add its system menu in front and
    // shift the positions, and nPos would no longer fit GetPopupHelpId.
    ASSERT_EQ(n, 10);
    for (int nPos = 0; nPos < n; nPos++) {
        char szText[64] = "";
        GetMenuString(hBar, (UINT)nPos, szText, sizeof szText, MF_BYPOSITION);
        std::string sLine = Highlight((UINT)nPos, MF_POPUP | MF_HILITE, hBar);
        EXPECT_GT(sLine.size(), 1u) << szText << " has no help line";
        EXPECT_EQ(sLine, " " + FullText(GetPopupHelpId(nPos))) << szText;
        ExpectItemLines(GetSubMenu(hBar, nPos), szText);
    }
    // the walk reached the sub-popups and the items added at run time
    for (UINT id : { IDM_SEL_THRUEND, IDM_AUDIO_COMBINE, IDM_VIEW_REMEMBERLAYOUT, IDM_TRACK_PAN, IDM_FILE_TOOL,
                     IDM_FILE_SEND, IDM_FILE_RECENT1, IDM_FILE_RECENT4, IDM_HELP_ABOUT })
        EXPECT_EQ(m_seen.count(id), 1u) << id;
    // Flags of 0xFFFF with no menu are how Windows reports a closed menu; this ends the help
    // display before the fixture goes away.
    Highlight(0, 0xFFFF, NULL);
}

// The walk above would accept any wording as long as line and resource agree. Here a few texts are
// written out, so a changed or swapped string is noticed.
TEST_F(MenuHelpLines, TheTextsTheProgramGivesAreTheLinesShown)
{
    // With nPos -1 the menu is the bar itself and uItem a position in it; otherwise nPos picks the
    // popup and uItem is a command id.
    static const struct { UINT uItem; UINT nFlags; int nPos; const char* pszLine; } s_aCases[] = {
        { 0, MF_POPUP, -1, " Open or save files" },
        { 1, MF_POPUP, -1, " Global editing commands" },
        { IDM_FILE_COMPACTAUDIO, 0, 0, " Minimize the amount of disk storage taken up by this song's audio" },
        { IDM_FILE_CLEANAUDIODISK, 0, 0, " Scan for unused audio files, optionally deleting them" },
        { IDM_FILE_EXPORTWAVE, 0, 0, " Create a stereo RIFF .WAV file from the selected audio events" },
    };
    HMENU hBar = GetMenu(m_frame->hwnd());
    for (const auto& c : s_aCases) {
        HMENU hMenu = c.nPos < 0 ? hBar : GetFramePopup(c.nPos);
        EXPECT_EQ(Highlight(c.uItem, c.nFlags | MF_HILITE, hMenu), c.pszLine) << c.uItem;
    }
    Highlight(0, 0xFFFF, NULL);
}

TEST_F(Help, HelpOnTheViewAsksTheActiveView)
{
    // ShowHelp ends the help request: the flag the view's answer raised tells whether it ran
    static const struct { LRESULT lViewCommand; BOOL bShown; } s_aCases[] = {
        { IDM_VIEW_PIANOROLL, TRUE }, { 551, TRUE }, { -1, FALSE },
    };
    m_answers.bMarkViewCommand = TRUE;
    for (const auto& c : s_aCases) {
        m_answers.lViewCommand = c.lViewCommand;
        // Cleared first, so that a raised flag after the command can only come from the view's
        // answer in this pass.
        g_bMenuHelpPending = FALSE;
        EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_HELP_ONVIEW, NULL, CMDNOTIFY_ACCEL));
        // For the piano roll the view's answer raises the flag and ShowHelp lowers it again, so
        // FALSE equals !TRUE. For -1 no help is shown, the flag stays up, and TRUE equals !FALSE.
        EXPECT_EQ(g_bMenuHelpPending, !c.bShown) << c.lViewCommand;
    }
    // The last case leaves the request raised on purpose; it is dropped here so that it does not
    // reach a later test.
    g_bMenuHelpPending = FALSE;
}

} // namespace
