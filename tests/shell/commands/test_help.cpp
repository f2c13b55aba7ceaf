// Help through WinHelp, the README and mail: the contexts, and what happens
// when the help file, the README or the mail library are not there.
#include <gtest/gtest.h>
#include <string>
#include "cmdtest.h"
#include "resource.h"
#include "core/song.h"
#include "shell/commands/dispatch.h"
#include "shell/frame/frame.h"
#include "shell/commands/menus.h"
#include "support/modaldriver.h"
#include "shell/frame/startup.h"
#include "shell/viewbase/viewproto.h"
#include "shell/standin/cmds_needs.h"

namespace {

// Turns help contexts into WinHelp commands, and runs the help, README and mail commands through
// the frame. The first test calls HelpCommandFor directly; the others send menu ids to
// FrameOnCommand while a CModalDriver presses a button in whatever box comes up and records it in
// seen. The help tests share the globals g_szHelpFile and g_bMenuHelpPending, which must be put
// back or cleared before a test ends.
TEST(HelpContexts, EachContextBecomesItsWinHelpCommand)
{
    static const struct { int nContext; const char* pszKey; UINT uCommand; ULONG_PTR dwData; } s_aCases[] = {
        { HELPCTX_CONTENTS, NULL, HELP_INDEX, 0 },
        { HELPCTX_HELPONHELP, NULL, HELP_HELPONHELP, 0 },
        { IDM_EDIT_TRANSPOSE, NULL, HELP_CONTEXT, IDM_EDIT_TRANSPOSE },
        { IDM_HELP_QUESTIONS, NULL, HELP_CONTEXT, IDM_HELP_QUESTIONS },
    };
    for (const auto& c : s_aCases) {
        // A value no case expects, so a call that leaves the data unset fails even where the
        // wanted data is 0.
        ULONG_PTR dw = 12345;
        EXPECT_EQ(HelpCommandFor(c.nContext, c.pszKey, &dw), c.uCommand) << c.nContext;
        EXPECT_EQ(dw, c.dwData) << c.nContext;
    }
    for (int nSearch : { HELPCTX_SEARCH, HELPCTX_SEARCH2 }) {
        ULONG_PTR dw = 0;
        static const char s_szKey[] = "tempo";
        EXPECT_EQ(HelpCommandFor(nSearch, s_szKey, &dw), (UINT)HELP_PARTIALKEY);
        EXPECT_STREQ((LPCSTR)dw, "tempo");
        // dw still points at "tempo" from the call before, so the NULL key has to store a new
        // pointer, and one to a real empty string: EXPECT_STREQ fails on a null pointer.
        EXPECT_EQ(HelpCommandFor(nSearch, NULL, &dw), (UINT)HELP_PARTIALKEY);
        EXPECT_STREQ((LPCSTR)dw, "");       // the empty key: the search list
    }
}

class Help : public CmdTest {};

TEST_F(Help, WithoutAHelpFileNothingHangsAndTheRequestEnds)
{
    // The checks below are EXPECTs, which let the test run on, so the saved path is put back even
    // after a failure.
    char szOld[MAX_PATH];
    lstrcpy(szOld, g_szHelpFile);
    static const char* s_apszFiles[] = { "", "c:\\no\\such\\WINMOLV.HLP" };
    for (const char* pszFile : s_apszFiles) {
        lstrcpy(g_szHelpFile, pszFile);
        EXPECT_FALSE(IsHelpFilePresent()) << pszFile;
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        for (int id : { IDM_HELP_CONTENTS, IDM_HELP_QUESTIONS, IDM_HELP_SEARCH, IDM_HELP_HOWTOUSE, IDM_HELP_ONVIEW }) {
            // Raised before each command, so finding it FALSE afterwards shows that this command
            // ended the request.
            g_bMenuHelpPending = TRUE;
            EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), id, NULL, CMDNOTIFY_ACCEL)) << id;
            EXPECT_FALSE(g_bMenuHelpPending);
        }
        EXPECT_TRUE(driver.seen.empty());
        EXPECT_FALSE(FindWindow("MS_WINHELP", NULL));
        QuitHelp();
    }
    lstrcpy(g_szHelpFile, szOld);
}

TEST_F(Help, AMissingReadmeIsReported)
{
    // the test program's folder has no README.WRI
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_HELP_README, NULL, 0));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_NE(driver.seen[0].AllText().find("Cannot find the README.WRI file."), std::string::npos)
        << driver.seen[0].AllText();
}

TEST_F(Help, SendWithoutTheMailLibraryIsReported)
{
    // Whether the library exists depends on the system, so it is probed first; the probe's
    // reference is released before the skip.
    HMODULE h = LoadLibrary("MAPI.DLL");
    if (h) {
        FreeLibrary(h);
        GTEST_SKIP() << "this system has a mail library";
    }
    g_nChanges = 1;     // no save question comes before the library is there
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_FILE_SEND, NULL, 0));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_NE(driver.seen[0].AllText().find("MAPI.DLL cannot be loaded."), std::string::npos)
        << driver.seen[0].AllText();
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
        g_bMenuHelpPending = FALSE;
        EXPECT_TRUE(FrameOnCommand(m_frame->hwnd(), IDM_HELP_ONVIEW, NULL, CMDNOTIFY_ACCEL));
        // For 551 help is shown and the flag ends FALSE; for -1 no help runs and the flag raised
        // by the view's answer stays TRUE.
        EXPECT_EQ(g_bMenuHelpPending, !c.bShown) << c.lViewCommand;
    }
    g_bMenuHelpPending = FALSE;
}

} // namespace
