// The song-change broadcast among real views of a real frame: the active view
// is the one MDI activated, the others hear posted hints once pumped.
#include <gtest/gtest.h>
#include "support/testviews.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/helpers/settings.h"

namespace {

class Hints : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        m_hwndA = OpenTestView(TV_EVENTLIST);
        m_hwndB = OpenTestView(TV_PIANOROLL);
        m_hwndC = OpenTestView(TV_CONTROLLERS);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwndA, 0);
        ASSERT_EQ(g_hwndActiveView, m_hwndA);
        g_bPostRedraws = TRUE;
        g_viewLog.clear();
    }
    void TearDown() override
    {
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        ViewsTest::TearDown();
    }
    static int Heard(HWND hwnd) { return CountLogged(hwnd, WMU_SONGCHANGED); }
    HWND m_hwndA = NULL, m_hwndB = NULL, m_hwndC = NULL;    // A active
};

// The routing itself is tested on probe windows with the view protocol; here
// real views of a real frame check what MDI activation and pumping add.
TEST_F(Hints, PostedHintsArriveOnceWhenPumped)
{
    NotifyViews(NULL, HINT_TRACKPROPS, 3);
    EXPECT_EQ(Heard(m_hwndA), 1);
    EXPECT_EQ(Heard(m_hwndB), 0);
    CTestFrame::Pump();
    EXPECT_EQ(Heard(m_hwndA), 1);       // never twice
    EXPECT_EQ(Heard(m_hwndB), 1);
    EXPECT_EQ(Heard(m_hwndC), 1);
}

TEST_F(Hints, BurstOfTheSameHintReachesAnInactiveViewOnce)
{
    for (int i = 0; i < 5; i++)
        NotifyViews(NULL, HINT_TRACKEVENTS, 2);
    NotifyViews(NULL, HINT_TRACKEVENTS, 4);
    CTestFrame::Pump();
    EXPECT_EQ(Heard(m_hwndA), 6);
    EXPECT_EQ(Heard(m_hwndB), 2);
    EXPECT_EQ(g_nChanges, 6);
}

TEST_F(Hints, ViewsClosingThemselvesMidBroadcast)
{
    static const struct { const char* pszWhat; int nCloser; } s_aCases[] = {
        { "the active view closes", 0 },
        { "an inactive view closes", 1 },
    };
    for (const auto& c : s_aCases) {
        HWND ahwnd[] = { OpenTestView(TV_EVENTLIST), OpenTestView(TV_PIANOROLL), OpenTestView(TV_CONTROLLERS) };
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)ahwnd[0], 0);
        TestView(ahwnd[c.nCloser])->bCloseOnHint = TRUE;
        g_viewLog.clear();
        NotifyViews(NULL, HINT_SONGCLOSING, 0);
        EXPECT_FALSE(IsWindow(ahwnd[c.nCloser])) << c.pszWhat;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(Heard(ahwnd[i]), 1) << c.pszWhat << " #" << i;
        EXPECT_EQ(Heard(g_hwndTrackView), 1) << c.pszWhat;
        for (HWND hwnd : ahwnd)
            if (IsWindow(hwnd)) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    }
}

} // namespace
