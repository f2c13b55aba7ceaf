// The dispatcher's road: refused keys, the help request, escape mode, the
// Window menu's list, the commands that only beep, and who owns a command
// object at the end.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cmdtest.h"
#include "resource.h"
#include "core/editcmd.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "shell/commands/dispatch.h"
#include "shell/frame/frame.h"
#include "shell/hooks.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "support/modaldriver.h"
#include "shell/frame/statusline.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Feeds command ids to the frame and checks what is left behind: the return value, the counters on
// the selection object, posted messages, the undo history and the ini values. CMDNOTIFY_ACCEL
// makes the dispatcher ask whether the command is enabled, while a notify code of 0 skips that
// question. The tests set program globals such as g_bPlaying and g_bEscapeMode directly, then run
// a command and look at the result. Commands that may open a dialog run under a CModalDriver,
// which answers it.
class Dispatch : public CmdTest {
protected:
    // TRUE means the frame dealt with the command, even if it refused or ignored it; FALSE leaves
    // the command to DefFrameProc.
    BOOL Run(int id, UINT nNotify = 0) { return FrameOnCommand(m_frame->hwnd(), id, NULL, nNotify); }
};

TEST_F(Dispatch, ARefusedKeyDoesNothingButAMenuPostStillRuns)
{
    g_bPlaying = TRUE;      // Exit is refused while playing
    // Clears out any WM_CLOSE already queued, so the counts below belong to this test's two runs.
    DrainMessages(m_frame->hwnd(), WM_CLOSE);
    EXPECT_TRUE(Run(IDM_FILE_EXIT, CMDNOTIFY_ACCEL));
    EXPECT_EQ(DrainMessages(m_frame->hwnd(), WM_CLOSE), 0);
    EXPECT_TRUE(Run(IDM_FILE_EXIT, 0));     // a posted command is not asked again
    EXPECT_EQ(DrainMessages(m_frame->hwnd(), WM_CLOSE), 1);

    // With playback off again, the empty selection is what disables By Filter.
    m_pSel->bEmpty = TRUE;
    g_bPlaying = FALSE;
    EXPECT_TRUE(Run(IDM_SEL_BYFILTER, CMDNOTIFY_ACCEL));    // disabled: not even asked
    EXPECT_EQ(m_pSel->nByFilter, 0);
}

TEST_F(Dispatch, TheHelpContextIsTheCommandBeingRun)
{
    // Starts from 0, so the id read back can only have been set by Run.
    SetHelpContext(0);
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_EQ(GetHelpContext(), (UINT)IDM_SEL_ALL);
    EXPECT_EQ(m_pSel->nSelectAll, 1);
    // the Window menu's views belong to DefFrameProc, with no help context
    EXPECT_FALSE(Run(IDM_WINDOW_FIRSTCHILD));
    // The context still held IDM_SEL_ALL from the run above, so 0 shows it was cleared, not merely
    // left alone.
    EXPECT_EQ(GetHelpContext(), 0u);
}

TEST_F(Dispatch, TheWindowListActivatesItsViewThroughTheFrame)
{
    TestViewAnswers other;
    HWND hwndOther = OpenView(&other);
    ASSERT_TRUE(hwndOther);
    // The newly opened view is the active one, so choosing the first entry has a visible effect.
    ASSERT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwndOther);
    // the first view made is the list's first entry
    SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_WINDOW_FIRSTCHILD, 0);
    EXPECT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), m_hwndView);
    // The same road with the accelerator code, so the entry must pass the enabled check too.
    // SendMessage is used because Run stops at FrameOnCommand, and the activation happens in the
    // default frame procedure behind it.
    SendMessage(m_frame->hwnd(), WM_COMMAND, MAKEWPARAM(IDM_WINDOW_FIRSTCHILD + 1, CMDNOTIFY_ACCEL), 0);
    EXPECT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwndOther);
}

static std::vector<BOOL> s_fileDialogs;     // bSave of every file dialog asked for
// Stands in for the file dialog and answers as if the user cancelled, so nothing is opened or
// saved.
static BOOL CancelFileDialog(OPENFILENAME*, BOOL bSave)
{
    s_fileDialogs.push_back(bSave);
    return FALSE;
}

TEST_F(Dispatch, FileCommandsGoTheirDialogRoad)
{
    g_nChanges = 0;
    s_fileDialogs.clear();
    SetFileDialogFunc(CancelFileDialog);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(Run(IDM_FILE_OPEN, CMDNOTIFY_ACCEL));
    EXPECT_TRUE(Run(IDM_FILE_SAVEAS, CMDNOTIFY_ACCEL));
    SetFileDialogFunc(NULL);
    // One dialog for each command, in order: FALSE from Open, TRUE from Save As.
    EXPECT_EQ(s_fileDialogs, (std::vector<BOOL>{ FALSE, TRUE }));
    EXPECT_FALSE(driver.bWatchdogFired);
}

TEST_F(Dispatch, AHelpRequestShowsHelpInsteadOfRunning)
{
    // The request is used up by one command: the first run clears the flag and selects nothing,
    // the second runs normally.
    g_bMenuHelpPending = TRUE;
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_FALSE(g_bMenuHelpPending);
    EXPECT_EQ(m_pSel->nSelectAll, 0);
    EXPECT_FALSE(FindWindow("MS_WINHELP", NULL));   // no help file here: no help program either
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_EQ(m_pSel->nSelectAll, 1);
}

TEST_F(Dispatch, EscapeModeIgnoresCommands)
{
    g_bEscapeMode = TRUE;
    // TRUE although nothing ran: the command is swallowed, not passed on.
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    g_bEscapeMode = FALSE;
    EXPECT_EQ(m_pSel->nSelectAll, 0);
}

TEST_F(Dispatch, ADisabledFrameStillTakesTheVirtualPianoKey)
{
    EnableWindow(m_frame->hwnd(), FALSE);
    EXPECT_TRUE(Run(IDM_SEL_ALL, CMDNOTIFY_ACCEL));
    // there is no virtual piano beside the tests: its report proves the command ran
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(Run(IDM_RT_VIRTUALPIANO, CMDNOTIFY_ACCEL));
    // Enabled again before the checks, so a failed check does not leave the frame disabled.
    EnableWindow(m_frame->hwnd(), TRUE);
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(m_pSel->nSelectAll, 0);
}

TEST_F(Dispatch, CommandsOfMissingServicesOnlyBeep)
{
    // The FALSE rows are only asked about and never run, since some of them, such as Exit, would
    // really act.
    static const struct { int id; BOOL bUnavailable; } s_aCases[] = {
        { IDM_EDIT_TRANSPOSE, TRUE }, { IDM_RT_PLAY, TRUE }, { IDM_VIEW_TEMPO, TRUE },
        { IDM_TRACK_SOLO, TRUE }, { IDM_SET_CLOCK, TRUE }, { 873, TRUE }, { IDM_HELP_ABOUT, FALSE },
        { IDM_SEL_ALL, FALSE }, { IDM_FILE_EXIT, FALSE }, { IDM_EDIT_UNDO, FALSE },
        { IDM_SET_COLORS, FALSE }, { IDM_EDIT_PASTESPECIAL, FALSE }, { IDM_WINDOW_FIRSTCHILD, FALSE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsCommandUnavailable(c.id), c.bUnavailable) << c.id;
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // Run with notify code 0, so the enabled check cannot stop a command before it reaches the
    // unavailable case.
    for (const auto& c : s_aCases)
        if (c.bUnavailable) { EXPECT_TRUE(Run(c.id)) << c.id; }
    EXPECT_TRUE(driver.seen.empty());       // nothing is shown
}

TEST_F(Dispatch, ViewOptionsToggleAndAreWritten)
{
    // The starting values are kept because the checks are relative to them; neither option is
    // assumed to be on or off.
    BOOL bAuto = g_bWinAutoActivate, bDos = g_bDosViewKeys;
    EXPECT_TRUE(Run(IDM_VIEW_AUTOACTIVATE));
    EXPECT_EQ(g_bWinAutoActivate, !bAuto);
    // The two settings are opposites: if auto-activate was TRUE it is now FALSE, and eating the
    // first click takes the old TRUE.
    EXPECT_EQ(g_bWinEat1stClick, bAuto);
    // The default of -1 matches neither 0 nor 1, so a key that was not written fails the check.
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "WinAutoActivate", -1, GetIniFile()), !bAuto ? 1 : 0);
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "WinEat1stClick", -1, GetIniFile()), bAuto ? 1 : 0);
    EXPECT_TRUE(Run(IDM_VIEW_DOSKEYS));
    EXPECT_EQ(g_bDosViewKeys, !bDos);
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "DosViewKeys", -1, GetIniFile()), !bDos ? 1 : 0);
    // A second toggle puts both options back, in memory and in the ini file.
    Run(IDM_VIEW_AUTOACTIVATE);
    Run(IDM_VIEW_DOSKEYS);
    EXPECT_EQ(g_bWinAutoActivate, bAuto);
    EXPECT_EQ(g_bDosViewKeys, bDos);
}

TEST_F(Dispatch, ACommandObjectEndsInTheHistoryOrIsDeleted)
{
    static const struct { BOOL bInvokeOk, bUndoable; bool bKept; } s_aCases[] = {
        { FALSE, FALSE, false },    // cancelled
        { FALSE, TRUE, false },     // cancelled before it did anything
        { TRUE, FALSE, false },     // ran, cannot be undone (as Copy)
        { TRUE, TRUE, true },
    };
    for (const auto& c : s_aCases) {
        ClearUndoHistory();
        bool bDeleted = false;
        CTestCmd* pCmd = new CTestCmd(c.bInvokeOk, c.bUndoable, &bDeleted);
        // Ownership passes to RunEditCmd here. Unless the command is kept, pCmd dangles
        // afterwards, so it is used only under bKept.
        RunEditCmd(pCmd);
        EXPECT_EQ(!bDeleted, c.bKept) << c.bInvokeOk << c.bUndoable;
        EXPECT_EQ(GetUndoCount(), c.bKept ? 1 : 0);
        if (c.bKept) {
            EXPECT_EQ(GetUndoEntry(0), pCmd);
            EXPECT_EQ(pCmd->m_pSel, m_pSel);        // it ran on the active selection
            ClearUndoHistory();                     // the history deletes what it owns
            EXPECT_TRUE(bDeleted);
        }
    }
    RunEditCmd(nullptr);    // a failed allocation: nothing happens
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(Dispatch, ACommandObjectWithoutASelectionIsDeletedUnrun)
{
    m_answers.pSel = nullptr;
    bool bDeleted = false;
    // Both flags are TRUE, the combination the history would keep, so only the missing selection
    // can explain the deletion.
    CTestCmd* pCmd = new CTestCmd(TRUE, TRUE, &bDeleted);
    RunEditCmd(pCmd);
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(Dispatch, UndoAndRedoRunThroughTheHistory)
{
    bool bDeleted = false;
    RunEditCmd(new CTestCmd(TRUE, TRUE, &bDeleted));
    // The position goes 1 after the run, 0 after Undo, still 0 after the refused Undo, and 1 after
    // Redo.
    ASSERT_EQ(GetUndoPosition(), 1);
    EXPECT_TRUE(Run(IDM_EDIT_UNDO, CMDNOTIFY_ACCEL));
    EXPECT_EQ(GetUndoPosition(), 0);
    EXPECT_TRUE(Run(IDM_EDIT_UNDO, CMDNOTIFY_ACCEL));      // nothing left: refused
    EXPECT_EQ(GetUndoPosition(), 0);
    EXPECT_TRUE(Run(IDM_EDIT_REDO, CMDNOTIFY_ACCEL));
    EXPECT_EQ(GetUndoPosition(), 1);
    // An undone command must stay alive in the history, or Redo would have nothing to run.
    EXPECT_FALSE(bDeleted);
    ClearUndoHistory();
    EXPECT_TRUE(bDeleted);
}

} // namespace
