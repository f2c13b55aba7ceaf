// The undo history: its position, limit, redo tail, menu texts and dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "coretest.h"
#include "core/undo.h"
#include "orvutil.h"
#include "resource.h"
#include "support/modaldriver.h"

namespace {

// Checks the undo history through its global functions, using fake commands that write each undo,
// redo and deletion to a shared log, so a test can compare both the final position and the exact
// order of calls. The history takes ownership of an added command, which is why its deletion also
// shows in the log. The first fixture empties history and log before a test; the second builds on
// it and answers modal dialogs with scripted actions. A script must be handed to the driver before
// the call that opens the dialog, because that call returns after the dialog has closed.
std::vector<std::string> s_log;     // "u<name>", "r<name>", "d<name>" in the order they happened

class CFakeCmd : public CUndoable {
public:
    explicit CFakeCmd(const char* psz) : m_sName(psz) {}
    ~CFakeCmd() override { s_log.push_back("d" + m_sName); }
    LPCSTR GetName() override { return m_sName.c_str(); }
    // State 1 is done and 2 is undone, so one of the two queries holds at a time; with state 0
    // both refuse.
    BOOL CanUndo() override { return m_nState == 1; }
    BOOL CanRedo() override { return m_nState == 2; }
    BOOL Undo() override
    {
        // Logged before the failure check, so a failed attempt leaves an entry too. The state
        // stays 1 on failure, which keeps CanUndo true and lets the same command be tried again.
        s_log.push_back("u" + m_sName);
        if (m_bFail) return FALSE;
        m_nState = 2;
        return TRUE;
    }
    BOOL Redo() override
    {
        s_log.push_back("r" + m_sName);
        if (m_bFail) return FALSE;
        m_nState = 1;
        return TRUE;
    }
    std::string m_sName;
    // Starts as done, since a command enters the history after its work has been carried out.
    int m_nState = 1;
    bool m_bFail = false;
};

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        // Cleared after the reset, because commands deleted by the reset write their own "d"
        // entries.
        s_log.clear();
    }
    void TearDown() override { ResetUndoTestState(); }

    CFakeCmd* Add(const char* psz)
    {
        // The history owns the command once it is added; the returned pointer is borrowed and
        // dangles as soon as the history deletes that entry.
        CFakeCmd* p = new CFakeCmd(psz);
        EXPECT_TRUE(AddToUndoHistory(p));
        return p;
    }
    // the names oldest first, with a '|' at the position
    static std::string Contents()
    {
        std::string s;
        // Runs one past the last entry so that a position equal to the count still prints its bar:
        // A and B at position 1 give "A|B", at position 2 "AB|", and an empty history gives "|".
        for (int i = 0; i <= GetUndoCount(); i++) {
            if (i == GetUndoPosition()) s += "|";
            if (i < GetUndoCount()) s += GetUndoEntry(i)->GetName();
        }
        return s;
    }
    static std::string UndoText() { CSTRING s; GetUndoMenuText(s); return s.GETTEXT(); }
    static std::string RedoText() { CSTRING s; GetRedoMenuText(s); return s.GETTEXT(); }
};

TEST_F(UndoHistory, EmptyHistoryRefusesEverythingAndNamesNothing)
{
    EXPECT_FALSE(CanUndoNow());
    EXPECT_FALSE(CanRedoNow());
    EXPECT_FALSE(UndoLast());
    EXPECT_FALSE(RedoNext());
    EXPECT_FALSE(DropOldestUndo());
    // With no command to name, the text keeps the blank before the tab; the name between the two
    // fixed parts is just empty.
    EXPECT_EQ("Undo \tCtrl+Z", UndoText());
    EXPECT_EQ("Redo \tCtrl+A", RedoText());
    EXPECT_EQ("|", Contents());
}

TEST_F(UndoHistory, UndoAndRedoWalkThePositionAndNameTheirCommands)
{
    Add("A");
    Add("B");
    EXPECT_EQ("AB|", Contents());
    EXPECT_EQ("Undo B\tCtrl+Z", UndoText());
    EXPECT_EQ("Redo \tCtrl+A", RedoText());

    // The position drops from 2 to 1: entry 0 is now the next to undo and entry 1 the next to
    // redo.
    EXPECT_TRUE(UndoLast());
    EXPECT_EQ("A|B", Contents());
    EXPECT_EQ("Undo A\tCtrl+Z", UndoText());
    EXPECT_EQ("Redo B\tCtrl+A", RedoText());
    EXPECT_TRUE(CanUndoNow());
    EXPECT_TRUE(CanRedoNow());

    EXPECT_TRUE(UndoLast());
    EXPECT_FALSE(UndoLast());
    EXPECT_EQ("|AB", Contents());
    EXPECT_TRUE(RedoNext());
    EXPECT_TRUE(RedoNext());
    EXPECT_FALSE(RedoNext());
    EXPECT_EQ("AB|", Contents());
    // Four entries for six calls: the undo at position 0 and the redo at the end return FALSE
    // without reaching a command.
    EXPECT_EQ((std::vector<std::string>{ "uB", "uA", "rA", "rB" }), s_log);
}

TEST_F(UndoHistory, AddingAfterUndoDeletesTheRedoTail)
{
    Add("A");
    Add("B");
    Add("C");
    UndoLast();
    UndoLast();
    // Drops "uC" and "uB", so that what follows holds just the deletions made by the next Add.
    s_log.clear();
    Add("D");
    EXPECT_EQ("AD|", Contents());
    EXPECT_FALSE(CanRedoNow());
    // The tail goes from its oldest command to its newest, and A, still done, is left alone.
    EXPECT_EQ((std::vector<std::string>{ "dB", "dC" }), s_log);
}

TEST_F(UndoHistory, FailedOrRefusedStepsKeepThePosition)
{
    CFakeCmd* a = Add("A");
    CFakeCmd* b = Add("B");
    // CanUndo still says yes here, so the command is really called and the failure comes from Undo
    // itself.
    b->m_bFail = true;
    EXPECT_FALSE(UndoLast());
    EXPECT_EQ("AB|", Contents());
    b->m_bFail = false;
    b->m_nState = 0;                // neither done nor undone: refused without a call
    s_log.clear();
    EXPECT_FALSE(CanUndoNow());
    EXPECT_FALSE(UndoLast());
    EXPECT_TRUE(s_log.empty());
    // the menu still names the command at the undo index
    EXPECT_EQ("Undo B\tCtrl+Z", UndoText());
    (void)a;
}

// The history holds at most MaxUndoSteps - 1 commands, and always the newest.
TEST_F(UndoHistory, LimitKeepsOneFewerThanTheSetting)
{
    // The kept count is the smaller of the additions and the setting minus one, with a floor of
    // one: 5 keeps 4 of 10, while 1, 0 and -7 all keep 1. The last row stays far below its limit
    // and loses nothing.
    static const struct { int nSetting; int nAdds; int nKept; } s_aCases[] = {
        { 128, 127, 127 }, { 128, 128, 127 }, { 128, 200, 127 }, { 5, 10, 4 },
        { 2, 3, 1 }, { 1, 3, 1 }, { 0, 3, 1 }, { -7, 3, 1 }, { 0x7FFF, 300, 300 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nSetting);
        ResetUndoTestState();
        SetMaxUndoSteps(c.nSetting);
        // Must follow the reset, which deletes the commands of the previous case and so fills the
        // log.
        s_log.clear();
        char sz[16];
        for (int i = 0; i < c.nAdds; i++) {
            snprintf(sz, sizeof sz, "%d", i);
            Add(sz);
        }
        EXPECT_EQ(c.nKept, GetUndoCount());
        EXPECT_EQ(c.nKept, GetUndoPosition());
        // the oldest went first: the newest are what is left
        snprintf(sz, sizeof sz, "%d", c.nAdds - 1);
        EXPECT_STREQ(sz, GetUndoEntry(GetUndoCount() - 1)->GetName());
        // Each missing command was deleted once: setting 5 with 10 additions keeps "6" to "9" and
        // logs six deletions, "d0" to "d5".
        EXPECT_EQ((size_t)(c.nAdds - c.nKept), s_log.size());
        // Two cases drop nothing, so the log can be empty and has no first element to look at.
        if (!s_log.empty()) {
            EXPECT_EQ("d0", s_log[0]);
        }
    }
}

TEST_F(UndoHistory, DefaultLimitDropsTheOldestAtThe128thAdd)
{
    char sz[16];
    for (int i = 0; i < 127; i++) {
        snprintf(sz, sizeof sz, "%d", i);
        Add(sz);
    }
    // No limit is set in this test: 127 commands fit without a deletion, and the next one pushes
    // out "0".
    EXPECT_TRUE(s_log.empty());
    Add("last");
    EXPECT_EQ((std::vector<std::string>{ "d0" }), s_log);
    EXPECT_EQ(127, GetUndoCount());
    EXPECT_STREQ("1", GetUndoEntry(0)->GetName());
}

TEST_F(UndoHistory, LoweredLimitShrinksOneEntryPerAddition)
{
    for (int i = 0; i < 10; i++) Add("x");
    // Lowering the limit does not trim the history to the two commands it allows. An addition
    // drops one entry and appends one, so a history that is too long keeps its length.
    SetMaxUndoSteps(3);
    Add("y");
    EXPECT_EQ(10, GetUndoCount());
    Add("z");
    EXPECT_EQ(10, GetUndoCount());      // one dropped, one added each time
    EXPECT_EQ(2, (int)std::count(s_log.begin(), s_log.end(), std::string("dx")));
}

TEST_F(UndoHistory, DroppingTheOldestKeepsThePositionOnTheSameCommands)
{
    Add("A");
    Add("B");
    Add("C");
    UndoLast();
    // Entry indexes shift down by one, so the position has to go from 2 to 1 to stay between B and
    // C.
    EXPECT_TRUE(DropOldestUndo());
    EXPECT_EQ("B|C", Contents());
    UndoLast();
    // From "|BC" the entry dropped is B, an undone command; at 0 the position has no room to move
    // down.
    EXPECT_TRUE(DropOldestUndo());
    EXPECT_EQ("|C", Contents());       // the position stays at 0
    EXPECT_TRUE(RedoNext());
    EXPECT_EQ("C|", Contents());
}

TEST_F(UndoHistory, ClearDeletesEveryCommandDoneOrUndone)
{
    Add("A");
    Add("B");
    UndoLast();
    s_log.clear();
    ClearUndoHistory();
    EXPECT_EQ("|", Contents());
    // Deletion runs from oldest to newest and ignores the position, so the undone B goes the same
    // way as A.
    EXPECT_EQ((std::vector<std::string>{ "dA", "dB" }), s_log);
    EXPECT_FALSE(CanUndoNow());
    EXPECT_FALSE(CanRedoNow());
}

TEST_F(UndoHistory, NullIsNotStored)
{
    EXPECT_FALSE(AddToUndoHistory(NULL));
    EXPECT_EQ("|", Contents());
}

// ---------------------------------------------------------------------------
// The warning and the history dialog

class UndoDialogs : public UndoHistory {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the shell and view objects are built on an empty
        // history.
        UndoHistory::SetUp();
        EnsureShellTestSetup();
        m_pViews = new CTestViews;
    }
    void TearDown() override
    {
        delete m_pViews;
        UndoHistory::TearDown();
    }
    // selects a row as the user would (the list tells its dialog), then OK
    static CModalDriver::Action ChooseRow(int nRow)
    {
        // The row is captured by value, since the action runs after ChooseRow has returned.
        return [nRow](HWND hDlg, const SeenDialog&) {
            HWND hwndList = GetDlgItem(hDlg, IDC_UNDO_LIST);
            // LB_SETCURSEL sends no LBN_SELCHANGE to the parent, so without the next line the
            // dialog would not learn of the new row.
            SendMessage(hwndList, LB_SETCURSEL, (WPARAM)nRow, 0);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_UNDO_LIST, LBN_SELCHANGE), (LPARAM)hwndList);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        };
    }
    static std::vector<std::string> Rows(HWND hDlg)
    {
        std::vector<std::string> v;
        HWND hwndList = GetDlgItem(hDlg, IDC_UNDO_LIST);
        int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
        // LB_GETTEXT takes no buffer size; a row text has to fit in 127 characters and the
        // terminator.
        char sz[128];
        for (int i = 0; i < n; i++) {
            SendMessage(hwndList, LB_GETTEXT, (WPARAM)i, (LPARAM)sz);
            v.push_back(sz);
        }
        return v;
    }
    CTestViews* m_pViews = nullptr;
};

TEST_F(UndoDialogs, ConfirmNotUndoableIsTrueOnlyForOk)
{
    static const struct { int idButton; BOOL bResult; } s_aCases[] = { { IDOK, TRUE }, { IDCANCEL, FALSE } };
    for (const auto& c : s_aCases) {
        CModalDriver driver({ CModalDriver::Press(c.idButton) });
        EXPECT_EQ(c.bResult, ConfirmNotUndoable());
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos,
                  driver.seen[0].AllText().find("Cannot 'Undo' this command later.  Proceed anyway?"));
        EXPECT_EQ(1014u, driver.seen[0].nHelpContext);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
}

TEST_F(UndoDialogs, HistoryListsNewestFirstAndWalksToTheChosenRow)
{
    // With three commands, row r stands for position 3 - r. The dialog opens at "AB|C", so row 3
    // asks for two undos, row 0 for one redo and row 1 for no step.
    static const struct { int nRow; const char* pszAfter; } s_aCases[] = {
        { 3, "|ABC" },      // "<start>": the two done commands are undone
        { 0, "ABC|" },      // the newest row: the undone one is redone
        { 1, "AB|C" },      // the current row: nothing happens
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nRow);
        ResetUndoTestState();
        Add("A");
        Add("B");
        Add("C");
        UndoLast();
        std::vector<std::string> rows;
        int nSelected = -1;
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog& seen) {
            // Read inside the action, as the list is gone once the dialog call returns.
            rows = Rows(hDlg);
            nSelected = (int)SendDlgItemMessage(hDlg, IDC_UNDO_LIST, LB_GETCURSEL, 0, 0);
            ChooseRow(c.nRow)(hDlg, seen);
        } });
        OnUndoHistory();
        EXPECT_FALSE(driver.bWatchdogFired);
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Undo History", driver.seen[0].sCaption);
        EXPECT_EQ((std::vector<std::string>{ "C", "B", "A", "<start>" }), rows);
        EXPECT_EQ(1, nSelected);
        EXPECT_EQ(c.pszAfter, Contents());
    }
}

TEST_F(UndoDialogs, HistoryCancelChangesNothing)
{
    Add("A");
    Add("B");
    CModalDriver driver({ [](HWND hDlg, const SeenDialog& seen) {
        HWND hwndList = GetDlgItem(hDlg, IDC_UNDO_LIST);
        // Row 2 is "<start>", which would undo both commands if OK were pressed; Cancel has to
        // discard it.
        SendMessage(hwndList, LB_SETCURSEL, 2, 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_UNDO_LIST, LBN_SELCHANGE), (LPARAM)hwndList);
        CModalDriver::Press(IDCANCEL)(hDlg, seen);
    } });
    OnUndoHistory();
    EXPECT_EQ("AB|", Contents());
}

TEST_F(UndoDialogs, ClearAnsweredWithCancelKeepsDialogAndHistory)
{
    Add("A");
    Add("B");
    // The second action receives the message box's handle, so the history dialog's own handle is
    // saved for it here.
    HWND hUndoDlg = NULL;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog& seen) { hUndoDlg = hDlg; CModalDriver::Press(IDC_UNDO_CLEAR)(hDlg, seen); },
        [&](HWND hBox, const SeenDialog& seen) {
            CModalDriver::Press(IDCANCEL)(hBox, seen);
            ChooseRow(2)(hUndoDlg, seen);       // the history dialog is still there to use
        },
    });
    OnUndoHistory();
    EXPECT_FALSE(driver.bWatchdogFired);
    ASSERT_EQ(2u, driver.seen.size());
    EXPECT_NE(std::string::npos, driver.seen[1].AllText().find("Clear the entire Undo History."));
    EXPECT_EQ(503u, driver.seen[1].nHelpContext);
    EXPECT_EQ("|AB", Contents());
}

TEST_F(UndoDialogs, ClearAnsweredWithOkClearsTheHistory)
{
    Add("A");
    Add("B");
    UndoLast();
    s_log.clear();
    // The second action answers the confirmation box. No third one is given, so the history dialog
    // must close by itself after clearing, or the watchdog would fire.
    CModalDriver driver({ CModalDriver::Press(IDC_UNDO_CLEAR), CModalDriver::Press(IDOK) });
    OnUndoHistory();
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ("|", Contents());
    EXPECT_EQ((std::vector<std::string>{ "dA", "dB" }), s_log);
}

TEST_F(UndoDialogs, DoubleClickTakesTheRow)
{
    Add("A");
    Add("B");
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        HWND hwndList = GetDlgItem(hDlg, IDC_UNDO_LIST);
        SendMessage(hwndList, LB_SETCURSEL, 1, 0);
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_UNDO_LIST, LBN_SELCHANGE), (LPARAM)hwndList);
        // No OK is sent: the double click alone has to end the dialog with the row that
        // LBN_SELCHANGE reported. Row 1 is A, so B is undone.
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_UNDO_LIST, LBN_DBLCLK), (LPARAM)hwndList);
    } });
    OnUndoHistory();
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ("A|B", Contents());
}

TEST_F(UndoDialogs, FailingUndoDoesNotStopTheWalk)
{
    Add("A");
    CFakeCmd* b = Add("B");
    Add("C");
    b->m_bFail = true;
    s_log.clear();
    CModalDriver driver({ ChooseRow(3) });
    OnUndoHistory();
    // three steps were asked for: C, then B twice (it refuses each time)
    EXPECT_EQ((std::vector<std::string>{ "uC", "uB", "uB" }), s_log);
    // The number of steps is fixed from the chosen row, so the walk ends although B never moves; A
    // is not reached, because B stays at the undo index.
    EXPECT_EQ("AB|C", Contents());
}

} // namespace
