// The progress dialogs and the temporary cursor, driven on the test display.
#include <gtest/gtest.h>
#include <windows.h>
#include <limits.h>
#include <string>
#include "support/modaldriver.h"
#include "resource.h"
#include "shell/helpers/fonts.h"
#include "shell/dialogs/progress.h"
#include "shell/dialogs/controls.h"
#include "shell/viewbase/tempcursor.h"

TEST(PercentDone, ClampsAndDoesNotOverflow)
{
    // The result is cut, not rounded, and held to 0..100. A zero total gives 0 instead of
    // dividing, and two negative values cancel out, so -5 of -100 is 5. In the large case 30000000
    // * 100 is 3000000000, above LONG_MAX.
    static const struct { LONG lDone, lTotal; int nWant; } s_aCases[] = {
        { 50, 100, 50 }, { 1, 3, 33 }, { 150, 100, 100 }, { -5, 100, 0 }, { 5, -100, 0 },
        { -5, -100, 5 }, { 0, 100, 0 }, { 7, 0, 0 },
        { 30000000, 60000000, 50 },         // done x 100 is past 32 bits
        { LONG_MAX, LONG_MAX, 100 }, { LONG_MIN, LONG_MAX, 0 },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(PercentDone(c.lDone, c.lTotal), c.nWant) << c.lDone << " of " << c.lTotal;
}

// One owner window for the suite (each top-level window costs Wine seconds),
// and the dialog found by its title.
class ProgressTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_hwndOwner = CreateWindow("STATIC", "owner", WS_OVERLAPPED | WS_CAPTION, 100, 100, 500, 300,
                                   NULL, NULL, GetModuleHandle(NULL), NULL);
    }
    static void TearDownTestSuite() { DestroyWindow(s_hwndOwner); }
    void SetUp() override
    {
        EnsureShellTestSetup();
        // the status text is a "SemiStatic", registered at start-up by its owner
        WNDCLASS wc;
        // Registering a class name twice in one module fails, so the class is looked up first and
        // registered only by the first test that needs it.
        if (!GetClassInfo(GetModuleHandle(NULL), g_szSemiStaticClass, &wc))
            ASSERT_TRUE(RegisterSemiStaticClass(GetModuleHandle(NULL)));
        ASSERT_NE(s_hwndOwner, (HWND)NULL);
        m_hwndOwner = s_hwndOwner;
    }
    // A failed ASSERT leaves its test early, perhaps with a dialog open and the shared owner
    // disabled. A zero total closes the progress dialog, a null title closes the ongoing one, and
    // the owner is enabled last so that the next test starts with a usable window.
    void TearDown() override
    {
        ProgressPct(m_hwndOwner, 0, 0, NULL, FALSE);
        ShowOngoingProcess(m_hwndOwner, NULL, NULL, 0);
        EnableWindow(m_hwndOwner, TRUE);
    }
    // "#32770" is the window class of system dialogs. The title alone tells them apart, so the
    // tests use different ones.
    static HWND Find(const char* pszTitle) { return FindWindow("#32770", pszTitle); }
    static HWND s_hwndOwner;
    HWND m_hwndOwner = NULL;
};
HWND ProgressTest::s_hwndOwner;

TEST_F(ProgressTest, TotalZeroWithoutDialogDoesNothing)
{
    // A zero total means "close". With nothing open it must neither create a dialog from the title
    // nor disable the owner.
    EXPECT_TRUE(ProgressPct(m_hwndOwner, 5, 0, "Molv never shown", TRUE));
    EXPECT_EQ(Find("Molv never shown"), (HWND)NULL);
    EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
}

TEST_F(ProgressTest, CancelOnlyWhenCancellable)
{
    static const struct { BOOL bCancellable; const char* pszTitle; } s_aCases[] = {
        { FALSE, "Molv progress fixed" }, { TRUE, "Molv progress cancellable" },
    };
    int acyWindow[2];
    for (int i = 0; i < 2; i++) {
        const auto& c = s_aCases[i];
        ASSERT_TRUE(ProgressPct(m_hwndOwner, 1, 10, c.pszTitle, c.bCancellable));
        HWND hwnd = Find(c.pszTitle);
        ASSERT_NE(hwnd, (HWND)NULL) << c.pszTitle;
        HWND hwndCancel = GetDlgItem(hwnd, IDCANCEL);
        // IsWindowVisible also looks at the parents, so for the cancellable case this proves that
        // the dialog itself is on screen.
        EXPECT_EQ(!!IsWindowVisible(hwndCancel), !!c.bCancellable);
        EXPECT_EQ(!!IsWindowEnabled(hwndCancel), !!c.bCancellable);
        EXPECT_FALSE(IsWindowEnabled(m_hwndOwner)) << "the owner waits";
        EXPECT_TRUE(GetMenuState(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
        RECT rc;
        GetWindowRect(hwnd, &rc);
        acyWindow[i] = rc.bottom - rc.top;

        // what the user can do: click Cancel, or press Escape in the dialog
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)hwndCancel);
        // The posted click waits in the queue until this call handles messages, for the test runs
        // no loop of its own. The fixed dialog gets the same command and must ignore it: the
        // answer stays TRUE and the dialog stays open.
        BOOL bGoOn = ProgressPct(m_hwndOwner, 2, 10, NULL, c.bCancellable);
        EXPECT_EQ(bGoOn, !c.bCancellable) << c.pszTitle;
        EXPECT_EQ(Find(c.pszTitle) != NULL, !!bGoOn) << "a cancelled dialog is closed already";
        if (bGoOn) {
            EXPECT_TRUE(ProgressPct(m_hwndOwner, 10, 10, NULL, FALSE));
        }
        // The closing call is made after a cancel too, when the dialog is already gone, and must
        // still answer TRUE.
        EXPECT_TRUE(ProgressPct(m_hwndOwner, 0, 0, NULL, FALSE));
        EXPECT_EQ(Find(c.pszTitle), (HWND)NULL);
        EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
    }
    EXPECT_LT(acyWindow[0], acyWindow[1]) << "without Cancel the dialog is shorter";

    // a new operation after a cancel starts afresh
    EXPECT_TRUE(ProgressPct(m_hwndOwner, 1, 10, "Molv progress again", TRUE));
    EXPECT_NE(Find("Molv progress again"), (HWND)NULL);
}

static bool SameColour(COLORREF a, COLORREF b)
{
    // Only the low 24 bits of a COLORREF hold the colour. A failed GetPixel gives CLR_INVALID,
    // which masks to white and so matches neither colour of the bar.
    return (a & 0xFFFFFF) == (b & 0xFFFFFF);
}

TEST_F(ProgressTest, BarShowsThePercentageInTwoColours)
{
    const COLORREF crDark = RGB(0, 0, 127), crLight = RGB(0, 255, 255);
    static const struct { LONG lDone, lTotal; bool bLeftDark, bRightDark; } s_aCases[] = {
        { 50, 100, true, false }, { 0, 100, false, false }, { 100, 100, true, true },
        { 250, 100, true, true }, { -3, 100, false, false },
    };
    // The dialog stays open from case to case, so the bar is also seen going back, from 50 to 0
    // and from full to empty.
    for (const auto& c : s_aCases) {
        ASSERT_TRUE(ProgressPct(m_hwndOwner, c.lDone, c.lTotal, "Molv progress bar", FALSE));
        HWND hwndBar = GetDlgItem(Find("Molv progress bar"), IDC_PCTDONE_BAR);
        ASSERT_NE(hwndBar, (HWND)NULL);
        RECT rc;
        GetClientRect(hwndBar, &rc);
        HDC hdc = GetDC(hwndBar);
        // The pixels are read with no message loop in between, so the bar must be painted by the
        // time ProgressPct returns. At 50 of 100 the left end is dark and the right end still
        // light.
        COLORREF crLeft = GetPixel(hdc, 1, 1), crRight = GetPixel(hdc, rc.right - 2, 1);
        ReleaseDC(hwndBar, hdc);
        EXPECT_TRUE(SameColour(crLeft, c.bLeftDark ? crDark : crLight)) << c.lDone << ": " << std::hex << crLeft;
        EXPECT_TRUE(SameColour(crRight, c.bRightDark ? crDark : crLight)) << c.lDone << ": " << std::hex << crRight;
    }
}

TEST_F(ProgressTest, OngoingProcessEndsWithItsButtons)
{
    // The answer is 0 while the process runs, 1 after Done and 2 after Cancel.
    static const struct { UINT uOptions; int idPress; int nWant; } s_aCases[] = {
        { OPO_DONEBUTTON, IDOK, 1 }, { OPO_DONEBUTTON, IDCANCEL, 2 }, { 0, IDCANCEL, 2 },
    };
    const char* pszTitle = "Molv receiving";
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.uOptions << " press " << c.idPress);
        // From the second case on, the answer of the case before is still stored. Opening a new
        // dialog must reset it to 0.
        ASSERT_EQ(ShowOngoingProcess(m_hwndOwner, pszTitle, "Waiting for data", c.uOptions), 0);
        HWND hwnd = Find(pszTitle);
        ASSERT_NE(hwnd, (HWND)NULL);
        HWND hwndStatus = GetDlgItem(hwnd, IDC_ONGOING_STATUS);
        char sz[64];
        GetWindowText(hwndStatus, sz, sizeof sz);
        EXPECT_STREQ(sz, "Waiting for data");
        EXPECT_EQ((HFONT)SendMessage(hwndStatus, WM_GETFONT, 0, 0), g_hfontBold);
        GetClassName(hwndStatus, sz, sizeof sz);
        EXPECT_STREQ(sz, "SemiStatic");
        HWND hwndDone = GetDlgItem(hwnd, IDOK);
        bool bDone = (c.uOptions & OPO_DONEBUTTON) != 0;
        EXPECT_EQ(!!IsWindowVisible(hwndDone), bDone);
        if (!bDone) {
            // Without Done, Cancel has to be the default, so that Enter has a button to press. The
            // dialog's default id and the button's style are kept separately, and both must agree.
            EXPECT_EQ(LOWORD(SendMessage(hwnd, DM_GETDEFID, 0, 0)), IDCANCEL);
            EXPECT_EQ(GetWindowLong(GetDlgItem(hwnd, IDCANCEL), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
        }

        EXPECT_EQ(ShowOngoingProcess(m_hwndOwner, pszTitle, "12 bytes", c.uOptions), 0);
        EXPECT_EQ(ShowOngoingProcess(m_hwndOwner, pszTitle, NULL, c.uOptions), 0);
        GetWindowText(GetDlgItem(hwnd, IDC_ONGOING_STATUS), sz, sizeof sz);
        EXPECT_STREQ(sz, "12 bytes") << "a null text keeps the last one";

        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(c.idPress, BN_CLICKED), 0);
        // This call handles the posted press, closes the dialog and reports which button ended it.
        EXPECT_EQ(ShowOngoingProcess(m_hwndOwner, pszTitle, NULL, c.uOptions), c.nWant);
        EXPECT_EQ(Find(pszTitle), (HWND)NULL);
        EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
        EXPECT_EQ(ShowOngoingProcess(m_hwndOwner, NULL, NULL, 0), c.nWant) << "the result stays";
    }
}

TEST_F(ProgressTest, OngoingProcessClosedByNullTitleAnswersRunning)
{
    ASSERT_EQ(ShowOngoingProcess(m_hwndOwner, "Molv closing", NULL, OPO_DONEBUTTON), 0);
    // Closing from the program while no button was pressed answers 0, unlike a dialog ended by its
    // user, whose answer is kept.
    EXPECT_EQ(ShowOngoingProcess(m_hwndOwner, NULL, NULL, 0), 0);
    EXPECT_EQ(Find("Molv closing"), (HWND)NULL);
    EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
}

// The two cursors are nested and must end in reverse order, since each End brings back the cursor
// that was showing at its own Begin. Ending the outer one first would leave the wrong cursor
// behind. Handles can be compared because LoadCursor gives the same shared handle for a system
// cursor each time.
TEST(TempCursor, ShowsTheCursorAndPutsTheOldOneBack)
{
    static const LPCSTR s_apszCursors[] = { IDC_WAIT, IDC_CROSS, IDC_SIZEALL };
    HCURSOR hcurArrow = LoadCursor(NULL, IDC_ARROW);
    for (LPCSTR pszCursor : s_apszCursors) {
        SetCursor(hcurArrow);
        CTempCursor outer, inner;
        BeginTempCursor(&outer, NULL, pszCursor);
        EXPECT_EQ(GetCursor(), LoadCursor(NULL, pszCursor));
        BeginWaitCursor(&inner);
        EXPECT_EQ(GetCursor(), LoadCursor(NULL, IDC_WAIT));
        EndTempCursor(&inner);
        EXPECT_EQ(GetCursor(), LoadCursor(NULL, pszCursor));
        EndTempCursor(&outer);
        EXPECT_EQ(GetCursor(), hcurArrow);
    }
}
