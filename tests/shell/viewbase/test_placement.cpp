// Placements: the stored record, opening a view with it, saving it so one view
// comes back active, the open single-instance views and Remember Layout.
#include <gtest/gtest.h>
#include "support/testviews.h"
#include "resource.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "support/modaldriver.h"
#include "shell/helpers/settings.h"

namespace {

// A number counts only if a blank or the end of the string follows it, and the first piece that
// fails ends the reading: in "1 x 3 4 5" the 3, 4 and 5 are never reached and the count is 1. The
// count tells the caller how many leading fields were given.
TEST(PlacementValue, ParsesUpToFiveNumbersEachEndedByABlank)
{
    static const struct { const char* pszValue; int nTaken; int an[5]; } s_aCases[] = {
        { "1 10 20 300 200", 5, { 1, 10, 20, 300, 200 } },
        { "3 5", 2, { 3, 5, -7, -7, -7 } },                 // fewer: the rest untouched
        { "", 0, { -7, -7, -7, -7, -7 } },
        { "  2   -4\t7 ", 3, { 2, -4, 7, -7, -7 } },
        { "1 2 3 4 5 6 7", 5, { 1, 2, 3, 4, 5 } },           // past the fifth: ignored
        { "1 x 3 4 5", 1, { 1, -7, -7, -7, -7 } },           // a letter ends the reading
        { "12x 3", 0, { -7, -7, -7, -7, -7 } },              // a number needs a blank after it
        { "2 - 3", 1, { 2, -7, -7, -7, -7 } },
        { "1 99999999999 3", 1, { 1, -7, -7, -7, -7 } },     // too large to be a place
        { "1 2147483647", 2, { 1, 2147483647, -7, -7, -7 } },
    };
    for (const auto& c : s_aCases) {
        // Each slot starts at -7, a value no row stores, so a slot the parser leaves alone can be
        // told from one it wrote. "3 5" must give 3, 5, -7, -7, -7, which is how callers keep
        // their defaults for fields that are not given.
        int an[5] = { -7, -7, -7, -7, -7 };
        int* apn[5] = { &an[0], &an[1], &an[2], &an[3], &an[4] };
        EXPECT_EQ(ParsePlacementValue(c.pszValue, apn), c.nTaken) << c.pszValue;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(an[i], c.an[i]) << c.pszValue << " #" << i;
    }
}

TEST(PlacementValue, ShowStateIsRewrittenSoOneViewIsActive)
{
    // The states fall into groups. 1, 5, 8 and 9 become 1 for the active view and 8 for another,
    // while 2, 6 and 7 become 2 or 7. 3, 0 and 4 come back unchanged whichever view is asked
    // about.
    static const struct { int nRead; int nActive, nOther; } s_aCases[] = {
        { 1, 1, 8 }, { 5, 1, 8 }, { 8, 1, 8 }, { 9, 1, 8 },
        { 2, 2, 7 }, { 6, 2, 7 }, { 7, 2, 7 },
        { 3, 3, 3 }, { 0, 0, 0 }, { 4, 4, 4 },
    };
    for (const auto& c : s_aCases) {
        EXPECT_EQ(StoredShowState(c.nRead, TRUE), c.nActive) << c.nRead;
        EXPECT_EQ(StoredShowState(c.nRead, FALSE), c.nOther) << c.nRead;
    }
}

class Placement : public ViewsTest {
protected:
    // A null value deletes the key, which is how the tables below express that nothing is stored.
    static void Store(LPCSTR pszName, LPCSTR pszValue)
    {
        WritePrivateProfileString("Window Placements", pszName, pszValue, GetIniFile());
    }
    // The normal position is the restored rectangle, so it can be checked even while the window is
    // minimised or maximised. The length member has to be set before the call, and for an MDI
    // child the coordinates are relative to the MDI client.
    static RECT NormalRect(HWND hwnd)
    {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof wp;
        GetWindowPlacement(hwnd, &wp);
        return wp.rcNormalPosition;
    }
};

TEST_F(Placement, StoredShowStateSetsTheStyleAndWhoIsActivated)
{
    // The style passed in contradicts the stored state on purpose: "1" comes with WS_MAXIMIZE and
    // must still open normal. Only 1, 2 and 3 make the view the one to activate later; 7 and 8 are
    // the forms saved for views that were not active.
    static const struct { const char* pszValue; DWORD dwStyle; bool bMax, bMin, bRemembered; } s_aCases[] = {
        { "1 30 40 300 200", WS_MAXIMIZE, false, false, true },
        { "2 30 40 300 200", WS_MAXIMIZE, false, true, true },
        { "3 30 40 300 200", WS_MINIMIZE, true, false, true },
        { "7 30 40 300 200", WS_MAXIMIZE, false, true, false },
        { "8 30 40 300 200", WS_MINIMIZE, false, false, false },
        { nullptr, WS_MINIMIZE, false, true, false },      // none stored: the view's own style
        { nullptr, 0, false, false, false },
    };
    for (const auto& c : s_aCases) {
        Store(TV_CONTROLLERS, c.pszValue);
        // Cleared for each row, so that a match further down can only come from the view opened in
        // this one.
        g_hwndRestoreActive = NULL;
        g_nRestoreShow = 0;
        HWND hwnd = OpenTestView(TV_CONTROLLERS, nullptr, c.dwStyle, 5, 6, 250, 150);
        ASSERT_TRUE(hwnd) << c.pszValue;
        EXPECT_EQ(!!IsZoomed(hwnd), c.bMax) << (c.pszValue ? c.pszValue : "none");
        EXPECT_EQ(!!IsIconic(hwnd), c.bMin) << (c.pszValue ? c.pszValue : "none");
        EXPECT_EQ(g_hwndRestoreActive == hwnd, c.bRemembered) << (c.pszValue ? c.pszValue : "none");
        RECT rc = NormalRect(hwnd);
        // The stored fields are left, top, width and height, while a RECT holds right and bottom.
        // "1 30 40 300 200" therefore shows up as 30,40 to 330,240, and the differences are
        // compared.
        if (c.pszValue)
            EXPECT_TRUE(rc.left == 30 && rc.top == 40 && rc.right - rc.left == 300 && rc.bottom - rc.top == 200)
                << c.pszValue << ": " << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom;
        else
            EXPECT_TRUE(rc.left == 5 && rc.top == 6 && rc.right - rc.left == 250) << rc.left;
        // The view has to be gone before the next row opens one, because a second view of the same
        // kind would take the default place instead of the stored one.
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        CTestFrame::Pump();
    }
}

// A stored place off the screen, or too small to use, is not taken: the
// window opens where it would with nothing stored.
TEST_F(Placement, BadStoredPlacesFallBackToTheDefaults)
{
    RECT rcScreen;
    GetWindowRect(GetDesktopWindow(), &rcScreen);
    const int cxScreen = rcScreen.right - rcScreen.left, cyScreen = rcScreen.bottom - rcScreen.top;
    // The place is judged by how much of the window can be reached. At x -790 a width of 800
    // leaves 10 pixels on the screen and is refused, while at x -100 it leaves 700 and is taken.
    // "2 40 50" is taken too, with the size filled in from the defaults.
    static const struct { const char* pszValue; bool bTaken; } s_aFrame[] = {
        { "1 -500 -500 -800 -600", false },
        { "1 99999 99999 800 600", false },
        { "1 10 10 0 0", false },
        { "1 10 10 112 27", false },                    // the smallest frame the system makes
        { "1 -790 10 800 600", false },                 // ten pixels of it on the screen
        { "1 2147483647 0 2147483647 600", false },
        { "3 99999", false },                           // the default size does not bring it back
        { "3 30 40 700 500", true },
        { "1 -100 -20 800 600", true },                 // most of it on the screen
        { "2 40 50", true },
    };
    for (const auto& c : s_aFrame) {
        Store("Main Window", c.pszValue);
        // start-up's defaults: the whole screen
        int nShow = 5, x = rcScreen.left, y = rcScreen.top, cx = cxScreen, cy = cyScreen;
        // These are the expected results: the defaults, overwritten by the stored fields only when
        // the row is to be taken. For "2 40 50" that gives state 2 at 40,50 with the full screen
        // size.
        int an[5] = { nShow, x, y, cx, cy };
        int* apn[5] = { &an[0], &an[1], &an[2], &an[3], &an[4] };
        if (c.bTaken)
            ParsePlacementValue(c.pszValue, apn);
        // The five variables go in as defaults and come out as the result. A refused record must
        // leave all of them alone, the show state included: after "3 99999" nShow is still 5, not
        // 3.
        ReadWindowPlacement("Main Window", &nShow, &x, &y, &cx, &cy);
        EXPECT_TRUE(nShow == an[0] && x == an[1] && y == an[2] && cx == an[3] && cy == an[4])
            << c.pszValue << ": " << nShow << " " << x << " " << y << " " << cx << " " << cy;
    }
    Store("Main Window", NULL);

    // Views follow the same rule inside the frame: x -290 with width 300 leaves 10 pixels and is
    // refused, x -100 leaves 200 and is taken.
    static const struct { const char* pszValue; bool bTaken; } s_aView[] = {
        { "1 -500 -500 -800 -600", false },
        { "1 99999 99999 300 200", false },
        { "1 10 10 0 0", false },
        { "3 10 10 0 0", false },                       // neither maximised nor activated
        { "1 -290 10 300 200", false },
        { "1 -100 10 300 200", true },
        { "1 30 40 300 200", true },
    };
    for (const auto& c : s_aView) {
        Store(TV_CONTROLLERS, c.pszValue);
        g_hwndRestoreActive = NULL;
        HWND hwnd = OpenTestView(TV_CONTROLLERS, nullptr, 0, 7, 8, 210, 120);
        ASSERT_TRUE(hwnd) << c.pszValue;
        RECT rc = NormalRect(hwnd);
        // The first slot only gives the parser somewhere to put the show state and is not
        // compared. The other four start as the values passed to OpenTestView.
        int an[5] = { -1, 7, 8, 210, 120 };
        int* apn[5] = { &an[0], &an[1], &an[2], &an[3], &an[4] };
        if (c.bTaken)
            ParsePlacementValue(c.pszValue, apn);
        EXPECT_TRUE(rc.left == an[1] && rc.top == an[2] && rc.right - rc.left == an[3] && rc.bottom - rc.top == an[4])
            << c.pszValue << ": " << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom;
        EXPECT_FALSE(IsZoomed(hwnd)) << c.pszValue;
        // A refused place takes its show state down with it. "3 10 10 0 0" must neither maximise
        // the view nor mark it for activation, though the 3 alone would do both.
        EXPECT_EQ(g_hwndRestoreActive == hwnd, c.bTaken) << c.pszValue;
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        CTestFrame::Pump();
    }
}

// What is saved is what the next start would take; a view moved out of reach
// leaves nothing stored, so that it comes back at its default place.
TEST_F(Placement, OnlySoundPlacesAreSaved)
{
    static const struct { int x, y, cx, cy; const char* pszStored; } s_aCases[] = {
        { 20, 30, 250, 150, "1 20 30 250 150" },
        { 99999, 99999, 250, 150, "<none>" },
        { -5000, 10, 250, 150, "<none>" },
    };
    for (const auto& c : s_aCases) {
        Store(TV_EVENTLIST, "1 30 40 300 200");
        HWND hwnd = OpenTestView(TV_EVENTLIST);
        ASSERT_TRUE(hwnd);
        // The view is made active so that its saved state is 1; an inactive normal view would be
        // saved as 8.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwnd, 0);
        MoveWindow(hwnd, c.x, c.y, c.cx, c.cy, TRUE);
        // TRUE is expected even for the places out of reach, so the result does not say that a
        // record was written. It is FALSE when remembering is switched off.
        EXPECT_TRUE(SaveViewPlacement(hwnd, TV_EVENTLIST));
        EXPECT_EQ(ReadIni("Window Placements", TV_EVENTLIST), c.pszStored) << c.x << " " << c.cx;
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        CTestFrame::Pump();
    }
}

TEST_F(Placement, SecondViewOfAKindTakesTheDefaultPlaceButTheStoredSize)
{
    // Both views read this one record. With the same place as well as the same size, the second
    // would lie exactly over the first.
    Store(TV_EVENTLIST, "1 30 40 300 200");
    HWND hwndFirst = OpenTestView(TV_EVENTLIST);
    HWND hwndSecond = OpenTestView(TV_EVENTLIST);
    ASSERT_TRUE(hwndFirst && hwndSecond);
    RECT rc1 = NormalRect(hwndFirst), rc2 = NormalRect(hwndSecond);
    EXPECT_EQ(rc1.left, 30);
    EXPECT_EQ(rc1.top, 40);
    // The default place itself is not pinned down, only that it is not 30,40.
    EXPECT_FALSE(rc2.left == 30 && rc2.top == 40);
    EXPECT_EQ(rc2.right - rc2.left, 300);
    EXPECT_EQ(rc2.bottom - rc2.top, 200);
}

TEST_F(Placement, UnreadableValueLeavesTheDefaults)
{
    // The reading stops at the first word, so no field is taken although numbers follow, and the
    // values passed to OpenTestView stay in force.
    Store(TV_CONTROLLERS, "garbage 1 2 3");
    HWND hwnd = OpenTestView(TV_CONTROLLERS, nullptr, 0, 7, 8, 210, 120);
    ASSERT_TRUE(hwnd);
    RECT rc = NormalRect(hwnd);
    EXPECT_EQ(rc.left, 7);
    EXPECT_EQ(rc.right - rc.left, 210);
    EXPECT_EQ(g_hwndRestoreActive, nullptr);
}

TEST_F(Placement, SavedLayoutComesBackAfterARestart)
{
    // Each case goes through a full cycle: arrange two views, restart so that the placements are
    // saved, open both again and let ActivateRememberedView choose between them.
    static const struct { const char* pszWhat; bool bMinimizeBoth, bMaximize; } s_aCases[] = {
        { "normal views, the Event list active", false, false },
        { "two minimised views, one of them active", true, false },
        { "the active view maximised", false, true },
    };
    for (const auto& c : s_aCases) {
        HWND hwndEv = OpenTestView(TV_EVENTLIST, nullptr, 0, 10, 20, 310, 210);
        HWND hwndNv = OpenTestView(TV_PIANOROLL, nullptr, 0, 40, 50, 320, 220);
        if (c.bMinimizeBoth) {
            ShowWindow(hwndNv, SW_MINIMIZE);
            ShowWindow(hwndEv, SW_MINIMIZE);
        }
        // Activation comes after the minimising, so that the Event list is the active child
        // whatever minimising did to the order of the windows.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndEv, 0);
        if (c.bMaximize)
            SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndEv, 0);
        CTestFrame::Pump();
        ASSERT_EQ(ActiveChild(), hwndEv) << c.pszWhat;

        Restart();      // the frame's shut-down saves every view's placement
        // The first character is the show state. With both views minimised the active one is
        // stored as 2 and the other as 7, and that difference is what lets the right one be
        // activated again.
        EXPECT_EQ(ReadIni("Window Placements", TV_EVENTLIST).substr(0, 1),
                  c.bMaximize ? "3" : c.bMinimizeBoth ? "2" : "1") << c.pszWhat;
        EXPECT_EQ(ReadIni("Window Placements", TV_PIANOROLL).substr(0, 1),
                  c.bMinimizeBoth ? "7" : "8") << c.pszWhat;     // only the active child is maximised
        EXPECT_NE(ReadIni("Window Placements", "Main Window"), "<none>");

        // The views are reopened with a place and size unlike the first ones, so a match with 40,
        // 50, 320, 220 below can only have come from the stored record.
        hwndEv = OpenTestView(TV_EVENTLIST, nullptr, 0, 0, 0, 100, 100);
        hwndNv = OpenTestView(TV_PIANOROLL, nullptr, 0, 0, 0, 100, 100);
        // Another view is made active first; otherwise the Event list might already be the active
        // child and the next call would prove nothing.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)g_hwndTrackView, 0);
        ActivateRememberedView();
        CTestFrame::Pump();
        BOOL bMax = FALSE;
        EXPECT_EQ(ActiveChild(&bMax), hwndEv) << c.pszWhat;
        EXPECT_EQ(!!bMax, c.bMaximize) << c.pszWhat;
        EXPECT_EQ(!!IsIconic(hwndEv), c.bMinimizeBoth) << c.pszWhat;
        EXPECT_EQ(!!IsIconic(hwndNv), c.bMinimizeBoth) << c.pszWhat;
        if (!c.bMinimizeBoth && !c.bMaximize) {
            RECT rc = NormalRect(hwndNv);
            EXPECT_TRUE(rc.left == 40 && rc.top == 50 && rc.right - rc.left == 320 && rc.bottom - rc.top == 220)
                << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom;
        }
        EXPECT_EQ(g_hwndRestoreActive, nullptr);    // used once
        Restart();
        // A null key name deletes the whole section. This has to follow the restart, which saves
        // the open views again; done earlier, the next case would start with these records.
        WritePrivateProfileString("Window Placements", NULL, NULL, GetIniFile());
    }
}

TEST_F(Placement, WithoutARememberedViewTheTrackViewIsActivated)
{
    HWND hwnd = OpenTestView(TV_EVENTLIST, nullptr, 0, 0, 0, 100, 100);
    ASSERT_EQ(ActiveChild(), hwnd);
    // Nothing was stored for this view, so none is remembered and the activation moves from it to
    // the Track view.
    ActivateRememberedView();
    EXPECT_EQ(ActiveChild(), g_hwndTrackView);

    // a remembered view that closed before activation is not touched
    g_hwndRestoreActive = hwnd;
    g_nRestoreShow = SW_SHOWMAXIMIZED;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    ActivateRememberedView();
    EXPECT_EQ(ActiveChild(), g_hwndTrackView);
}

TEST_F(Placement, RememberWindowsOffSavesNothingButStillUsesWhatIsStored)
{
    Store(TV_EVENTLIST, "1 30 40 300 200");
    g_bRememberWindows = FALSE;
    HWND hwnd = OpenTestView(TV_EVENTLIST);
    RECT rc = NormalRect(hwnd);
    EXPECT_EQ(rc.left, 30);
    // The view now differs from its record, so finding the old text in the file below shows that
    // nothing was written.
    MoveWindow(hwnd, 1, 2, 150, 100, TRUE);
    EXPECT_FALSE(SaveViewPlacement(hwnd, TV_EVENTLIST));
    SaveOpenViews();
    // With remembering off the views are not even asked to save their own state.
    EXPECT_EQ(CountLogged(hwnd, WMU_SAVEVIEWSTATE), 0);
    EXPECT_EQ(ReadIni("Window Placements", TV_EVENTLIST), "1 30 40 300 200");
    EXPECT_EQ(ReadIni("Open Views", "Tempo"), "<none>");

    g_bRememberWindows = TRUE;
    EXPECT_TRUE(SaveViewPlacement(hwnd, TV_EVENTLIST));
    EXPECT_EQ(ReadIni("Window Placements", TV_EVENTLIST), "1 1 2 150 100");
}

TEST_F(Placement, OpenViewsAreWrittenForEverySingleInstanceView)
{
    HWND hwnd = OpenTestView(TV_EVENTLIST);
    SaveOpenViews();
    EXPECT_EQ(CountLogged(hwnd, WMU_SAVEVIEWSTATE), 1);
    EXPECT_EQ(CountLogged(g_hwndTrackView, WMU_SAVEVIEWSTATE), 1);
    EXPECT_NE(ReadIni("Window Placements", "Track View"), "<none>");
    char szKeys[512] = {};
    // With a null key name the call returns the names of all keys in the section, each ended by a
    // zero and the list by one more, as in "Tempo", "Meter", "". The loop below stops at that
    // empty name.
    GetPrivateProfileString("Open Views", NULL, "", szKeys, sizeof szKeys, GetIniFile());
    std::vector<std::string> keys;
    for (const char* p = szKeys; *p; p += strlen(p) + 1)
        keys.push_back(p);
    // The vectors are compared in order, so the sequence of the keys matters as well as their
    // names. The Event list is open but not among them, since several views of that kind can be
    // open at once.
    const std::vector<std::string> expected = { "Tempo", "Meter", "Marker", "BigTime", "Faders",
                                                "Sysx", "AudioMeters", "PlayList" };
    EXPECT_EQ(keys, expected);
    for (const std::string& k : keys)
        EXPECT_EQ(ReadIni("Open Views", k.c_str()), "0") << k;      // none of them is open
}

TEST_F(Placement, RememberLayoutOffOffersTheFactoryDefaults)
{
    static const struct { int idAnswer; bool bKept; } s_aCases[] = { { IDNO, true }, { IDYES, false } };
    for (const auto& c : s_aCases) {
        Store(TV_EVENTLIST, "1 30 40 300 200");
        WritePrivateProfileString("Open Views", "Tempo", "1", GetIniFile());
        // Switched on again for each answer, because the toggle in the previous round left it off.
        g_bRememberWindows = TRUE;
        // The question is modal and the toggle returns only after it is answered, so the driver
        // that presses the button must exist before the call.
        CModalDriver driver({ CModalDriver::Press(c.idAnswer) });
        ToggleRememberLayout();
        EXPECT_FALSE(g_bRememberWindows);
        EXPECT_EQ(ReadIni("WinMolv", "RememberWindows"), "0");
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("factory default"), std::string::npos);
        EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)IDM_VIEW_REMEMBERLAYOUT);
        // Yes clears the stored placements and the open views together, No keeps both. Remembering
        // is switched off with either answer.
        EXPECT_EQ(ReadIni("Window Placements", TV_EVENTLIST) != "<none>", c.bKept) << c.idAnswer;
        EXPECT_EQ(ReadIni("Open Views", "Tempo") != "<none>", c.bKept) << c.idAnswer;
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    // switching it back on asks nothing
    CModalDriver driver({ CModalDriver::Press(IDNO) });
    // The loop left remembering off, so this call switches it on. The driver is there only to show
    // that no dialog appeared.
    ToggleRememberLayout();
    EXPECT_TRUE(g_bRememberWindows);
    EXPECT_EQ(ReadIni("WinMolv", "RememberWindows"), "1");
    EXPECT_TRUE(driver.seen.empty());
}

} // namespace
