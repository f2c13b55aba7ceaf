// Window commands: switching views with the DOS keys, Close All, Minimize All,
// tiling, the question before closing, and the virtual piano.
#include <gtest/gtest.h>
#include "support/testviews.h"
#include "resource.h"
#include "app/frame/frame.h"
#include "shell/helpers/helpers.h"
#include "support/modaldriver.h"
#include "app/commands/wincmds.h"

namespace {

// Runs the window commands on real MDI views and judges them by what is left: the stacking order,
// the active child and g_viewLog, where the test views note messages they get. Handles are taken
// before the command runs, because a command closes and restacks views and ByClass could then find
// another one. Pump lets the messages still waiting be handled before the checks. The Track view
// is already open beside those a test opens, so three opened views give a stack of four.
class WinCmds : public ViewsTest {
protected:
    // the Event list and Piano roll views and one other kind, in opening order
    void OpenViews(int nEventLists, int nPianoRolls, int nOthers)
    {
        for (int i = 0; i < nEventLists; i++) ASSERT_TRUE(OpenTestView(TV_EVENTLIST, nullptr, 0, 0, 0, 200, 150));
        for (int i = 0; i < nPianoRolls; i++) ASSERT_TRUE(OpenTestView(TV_PIANOROLL, nullptr, 0, 0, 0, 200, 150));
        for (int i = 0; i < nOthers; i++) ASSERT_TRUE(OpenTestView(TV_CONTROLLERS, nullptr, 0, 0, 0, 200, 150));
    }
    // Goes from the front window back, so with several views of a class it returns the topmost.
    // Class names are compared without case, as Windows itself does; no match gives NULL.
    static HWND ByClass(LPCSTR pszClass)
    {
        char sz[64];
        for (HWND hwnd : ClientZOrder())
            if (GetClassName(hwnd, sz, sizeof sz) && !lstrcmpi(sz, pszClass)) return hwnd;
        return NULL;
    }
};

TEST_F(WinCmds, FindViewOfKindTakesTheFirstInZOrder)
{
    OpenViews(2, 1, 1);
    HWND hwndFirst = ByClass(TV_EVENTLIST);
    EXPECT_EQ(FindViewOfKind(VIEWKIND_EVENTLIST), hwndFirst);
    EXPECT_EQ(FindViewOfKind(VIEWKIND_PIANOROLL), ByClass(TV_PIANOROLL));
    EXPECT_EQ(FindViewOfKind(7), nullptr);
    // The lookup has to go by the live windows: once the one Piano roll is destroyed, its handle
    // must not come back.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)ByClass(TV_PIANOROLL), 0);
    EXPECT_EQ(FindViewOfKind(VIEWKIND_PIANOROLL), nullptr);
}

TEST_F(WinCmds, ViewSwitchingKeys)
{
    // NONE means that the Controllers view, active before the key, is still active after it. In
    // the Ctrl+F6 row with 2 and 2, both Event lists stay, the front one is restored and
    // activated, and both Piano rolls go.
    enum { TRACK, EVENTLIST, PIANOROLL, NONE };
    static const struct {
        const char* pszWhat; int id; int nEv, nNv; int nEvAfter, nNvAfter; int nActive;
    } s_aCases[] = {
        { "F6: only the Track view and other kinds stay", IDM_VIEW_SWITCH_F6, 1, 2, 0, 0, TRACK },
        { "Shift+F6 as F6", IDM_VIEW_SWITCH_SHIFTF6, 2, 1, 0, 0, TRACK },
        { "Ctrl+F6: to the Event list, Piano rolls go", IDM_VIEW_SWITCH_CTRLF6, 2, 2, 2, 0, EVENTLIST },
        { "Alt+F6: to the Piano roll, Event lists go", IDM_VIEW_SWITCH_ALTF6, 2, 1, 0, 1, PIANOROLL },
        { "Alt+F6 without a Piano roll still closes the Event lists", IDM_VIEW_SWITCH_ALTF6, 1, 0, 0, -1, NONE },
        { "Ctrl+F6 without an Event list still closes the Piano rolls", IDM_VIEW_SWITCH_CTRLF6, 0, 2, -1, 0, NONE },
        { "another id does nothing", IDM_VIEW_SWITCH_F6 + 20, 1, 1, 1, 1, NONE },
    };
    for (const auto& c : s_aCases) {
        OpenViews(c.nEv, c.nNv, 1);
        HWND hwndOther = ByClass(TV_CONTROLLERS);
        char sz[64];
        for (HWND hwnd : ClientZOrder())        // the key restores the one it goes to
            if (hwnd != hwndOther && GetClassName(hwnd, sz, sizeof sz)) ShowWindow(hwnd, SW_MINIMIZE);
        // Activating the Controllers view, which no row leads to, makes any move by SwitchToView
        // show.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndOther, 0);
        CTestFrame::Pump();
        HWND hwndEv = ByClass(TV_EVENTLIST), hwndNv = ByClass(TV_PIANOROLL);    // the first in z-order
        std::vector<HWND> before = ClientZOrder();
        // Setting up has already caused messages; emptied here, the log holds just what
        // SwitchToView brings about.
        g_viewLog.clear();

        SwitchToView(c.id);
        CTestFrame::Pump();

        // -1: whatever the opener made (it may be unable to make a view)
        if (c.nEvAfter >= 0) { EXPECT_EQ(CountChildrenOfClass(TV_EVENTLIST), c.nEvAfter) << c.pszWhat; }
        if (c.nNvAfter >= 0) { EXPECT_EQ(CountChildrenOfClass(TV_PIANOROLL), c.nNvAfter) << c.pszWhat; }
        EXPECT_TRUE(IsWindow(g_hwndTrackView) && IsWindow(hwndOther)) << c.pszWhat;
        HWND hwndTo = c.nActive == TRACK ? g_hwndTrackView : c.nActive == EVENTLIST ? hwndEv
                    : c.nActive == PIANOROLL ? hwndNv : NULL;
        if (hwndTo) {
            EXPECT_EQ(ActiveChild(), hwndTo) << c.pszWhat;
            EXPECT_FALSE(IsIconic(hwndTo)) << c.pszWhat;
        } else {
            EXPECT_EQ(ActiveChild(), hwndOther) << c.pszWhat;
        }
        // each view that went was asked to keep its edits first
        for (HWND hwnd : before) {
            if (IsWindow(hwnd)) continue;
            int nCommit = -1, nDestroy = -1;
            // Takes the first commit and the last destroy. If either is absent its index stays -1
            // and the check below fails, so a view closed without being asked is caught.
            for (size_t i = 0; i < g_viewLog.size(); i++) {
                if (g_viewLog[i].hwnd != hwnd) continue;
                if (g_viewLog[i].msg == WMU_COMMITEDITS && nCommit < 0) nCommit = (int)i;
                if (g_viewLog[i].msg == WM_DESTROY) nDestroy = (int)i;
            }
            EXPECT_TRUE(nCommit >= 0 && nCommit < nDestroy) << c.pszWhat;
        }
        // The loop walks the list taken at its start, so destroying children does not disturb it.
        // The Track view outlives the row and is restored by hand, having been minimized above.
        for (HWND hwnd : ClientZOrder())
            if (hwnd != g_hwndTrackView) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        ShowWindow(g_hwndTrackView, SW_RESTORE);
        CTestFrame::Pump();
    }
}

TEST_F(WinCmds, CloseAllLeavesTheTrackViewOnTopAndViewsThatRefuse)
{
    OpenViews(1, 1, 1);
    HWND hwndStays = ByClass(TV_PIANOROLL);
    // The Piano roll declines to close and Close All has to accept that: of four views, it and the
    // Track view remain.
    TestView(hwndStays)->bRefuseClose = TRUE;
    CloseAllViews();
    CTestFrame::Pump();
    std::vector<HWND> z = ClientZOrder();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], g_hwndTrackView);
    EXPECT_EQ(z[1], hwndStays);
}

TEST_F(WinCmds, MinimizeAllSparesTheTrackView)
{
    OpenViews(1, 1, 1);
    MinimizeAllViews();
    CTestFrame::Pump();
    std::vector<HWND> z = ClientZOrder();
    ASSERT_EQ(z.size(), 4u);
    EXPECT_EQ(z[0], g_hwndTrackView);
    for (HWND hwnd : z)
        EXPECT_EQ(!!IsIconic(hwnd), hwnd != g_hwndTrackView);
}

TEST_F(WinCmds, TilingRestoresAMaximisedActiveViewAndKeepsItActive)
{
    static const BOOL s_abRows[] = { TRUE, FALSE };
    OpenViews(1, 1, 0);
    HWND hwndEv = ByClass(TV_EVENTLIST), hwndNv = ByClass(TV_PIANOROLL);
    for (BOOL bRows : s_abRows) {
        // Maximized afresh for each direction, as the first tiling undoes it.
        SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndEv, 0);
        CTestFrame::Pump();
        ASSERT_TRUE(IsZoomed(hwndEv));
        TileViews(bRows);
        CTestFrame::Pump();
        // Starts as TRUE, so the FALSE expected below must have been written by ActiveChild.
        BOOL bMax = TRUE;
        EXPECT_EQ(ActiveChild(&bMax), hwndEv) << bRows;
        EXPECT_FALSE(bMax) << bRows;
        // rows one above the other, columns side by side; the Track view is first
        RECT rcTrack = WindowRectOf(g_hwndTrackView), rcEv = WindowRectOf(hwndEv), rcNv = WindowRectOf(hwndNv);
        // One of the other two views beyond the Track view is enough, with a pixel of overlap
        // allowed.
        if (bRows)
            EXPECT_TRUE(rcTrack.bottom <= rcEv.top + 1 || rcTrack.bottom <= rcNv.top + 1) << "rows";
        else
            EXPECT_TRUE(rcTrack.right <= rcEv.left + 1 || rcTrack.right <= rcNv.left + 1) << "columns";
        EXPECT_EQ(rcTrack.left <= rcEv.left && rcTrack.top <= rcEv.top, true) << bRows;
    }
}

TEST_F(WinCmds, QueryCloseStopsAtTheFirstViewThatDeclines)
{
    static const struct { int nRefuser; BOOL bResult; } s_aCases[] = {
        { -1, TRUE }, { 0, FALSE }, { 1, FALSE }, { 3, FALSE },
    };
    OpenViews(1, 1, 1);
    std::vector<HWND> z = ClientZOrder();
    ASSERT_EQ(z.size(), 4u);
    for (const auto& c : s_aCases) {
        // Sets or clears the flag on all four, so the refuser of the row before agrees again. With
        // refuser 1, the views at 0 and 1 are asked once, 2 and 3 not at all, and the result is
        // FALSE.
        for (size_t i = 0; i < z.size(); i++)
            TestView(z[i])->bRefuseEnd = (int)i == c.nRefuser;
        g_viewLog.clear();
        EXPECT_EQ(QueryCloseViews(), c.bResult) << c.nRefuser;
        for (size_t i = 0; i < z.size(); i++)
            EXPECT_EQ(CountLogged(z[i], WM_QUERYENDSESSION),
                      c.nRefuser < 0 || (int)i <= c.nRefuser ? 1 : 0) << c.nRefuser << " #" << i;
    }
}

static LRESULT CALLBACK PianoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(WinCmds, VirtualPianoIsRaisedWhenRunningElseItsAbsenceIsReported)
{
    {
        // no TASTIX.EXE beside the tests: one message, answered
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // Must come before the window below exists, or there would be a piano to raise and no
        // message.
        RunVirtualPiano();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("TASTIX.EXE"), std::string::npos);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    WNDCLASS wc = {};
    wc.lpfnWndProc = PianoProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "OrvathenKeyboard";
    RegisterClass(&wc);
    HWND hwndPiano = CreateWindow("OrvathenKeyboard", "piano", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  300, 300, 200, 100, NULL, NULL, wc.hInstance, NULL);
    ASSERT_TRUE(hwndPiano);
    // Puts the frame in front, so that finding the piano on top later says something about
    // RunVirtualPiano.
    SetForegroundWindow(g_hwndFrame);
    CTestFrame::Pump();
    {
        // No box is expected; the driver is there so that one would be recorded and answered
        // instead of blocking.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        RunVirtualPiano();
        CTestFrame::Pump();
        EXPECT_TRUE(driver.seen.empty());       // raised, not started again
    }
    HWND hwndTop = GetTopWindow(NULL);
    EXPECT_EQ(hwndTop, hwndPiano);
    DestroyWindow(hwndPiano);
}

} // namespace
