// Search and Search Next over the active view's tracks: the event at Now,
// the ones after it, the restart from the beginning and its refusal.
#include <gtest/gtest.h>
#include <windows.h>
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/searchcmd.h"
#include "core/filter/eventfilter.h"
#include "core/song.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "support/modaldriver.h"

namespace {

// The window procedure is a plain function and cannot reach the fixture, so SetUp leaves the
// current song here before any search asks the view for its tracks.
CSEQ* s_pViewSeq;

// a view that hands out every track of the song
LRESULT CALLBACK TrackSetViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The caller passes its own CLockPtrSet through lParam, and TRUE tells it that the set was
    // filled.
    if (msg == WMU_GETTRACKSET) {
        CLockPtrSet* pSet = (CLockPtrSet*)lParam;
        for (int i = 0; i < s_pViewSeq->m_tracks.GETCOUNT(); i++) pSet->Add(s_pViewSeq->m_tracks[i]);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The inner block ends this driver before the test body installs one of its own.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        WNDCLASS wc = {};
        wc.lpfnWndProc = TrackSetViewProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "SearchTestView";
        // The class stays registered between tests, so a repeated registration fails and
        // CreateWindow uses the class from the first one.
        RegisterClass(&wc);
        m_hwndView = CreateWindow("SearchTestView", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, wc.hInstance, NULL);
        m_hwndOldActive = g_hwndActiveView;
        g_hwndActiveView = m_hwndView;
        m_pSeq = CSEQ::CREATE();
        s_pViewSeq = m_pSeq;
        g_pSeq = m_pSeq;
        // key 60 at 100 and 200 on track 0, at 200 and 201 on track 1; key 61 at 150
        CSTREAM* a = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 0));
        CSTREAM* b = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 1));
        for (auto p : { std::pair<LONG, int>{ 100, 60 }, { 150, 61 }, { 200, 60 } }) {
            CEVENT e(EVK_NOTE, p.second, 90);
            e.SETTIME(p.first);
            a->APPEND(e);
        }
        for (LONG t : { 200, 201 }) {
            CEVENT e(EVK_NOTE, 60, 90);
            e.SETTIME(t);
            b->APPEND(e);
        }
        InitEventFilters(-1, 1);
        // Narrowing the filter to key 60 makes the key 61 event at 150 the one that must be
        // skipped. The last found time lives outside the song, so it is reset too, or a previous
        // test's search would carry over.
        SetEventFilterRange(FILTER_SEARCH, FRNG_NOTEKEY, 0, 60, 60);
        ResetLastFoundTime();
    }
    void TearDown() override
    {
        // The global is put back before the window it names is destroyed, and g_pSeq is cleared
        // before the song goes.
        g_hwndActiveView = m_hwndOldActive;
        DestroyWindow(m_hwndView);
        InitEventFilters(-1, 1);
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    CSEQ* m_pSeq = nullptr;
    HWND m_hwndView = NULL, m_hwndOldActive = NULL;
};

TEST_F(Search, FindsAtNowThenMovesOn)
{
    m_pSeq->SETNOW(100);
    // FALSE is a fresh Search, which may stop on Now itself; TRUE is Search Next, which must move
    // past the time last found.
    EXPECT_TRUE(GotoFilteredEvent(FALSE));
    EXPECT_EQ(100, m_pSeq->m_lNow) << "the event at Now is found";
    EXPECT_TRUE(GotoFilteredEvent(TRUE));
    EXPECT_EQ(200, m_pSeq->m_lNow) << "key 61 at 150 does not pass";
    EXPECT_TRUE(GotoFilteredEvent(TRUE));
    EXPECT_EQ(201, m_pSeq->m_lNow) << "the other event at 200 is passed over";
}

TEST_F(Search, OffersTheStartAgainAndKeepsNowOnNo)
{
    // The last matching event is at 201, so a search from 300 runs out and has to ask.
    m_pSeq->SETNOW(300);
    {
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        EXPECT_FALSE(GotoFilteredEvent(TRUE));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen[0].AllText().find("Try from the beginning?"));
    }
    EXPECT_EQ(300, m_pSeq->m_lNow);
    // After a refusal the last found time is the largest 32-bit LONG, so no event lies after it.
    EXPECT_EQ(0x7FFFFFFF, GetLastFoundTime());
    {
        CModalDriver driver({ CModalDriver::Press(IDYES) });
        EXPECT_TRUE(GotoFilteredEvent(TRUE));
    }
    EXPECT_EQ(100, m_pSeq->m_lNow);
    // nothing anywhere: the restart finds nothing either
    SetEventFilterRange(FILTER_SEARCH, FRNG_NOTEKEY, 0, 1, 1);
    {
        // Key 1 occurs nowhere in the song: Yes accepts the restart, and OK closes the message
        // that follows it.
        CModalDriver driver({ CModalDriver::Press(IDYES), CModalDriver::Press(IDOK) });
        EXPECT_FALSE(GotoFilteredEvent(FALSE));
        ASSERT_EQ(2u, driver.seen.size());
        EXPECT_NE(std::string::npos, driver.seen[1].AllText().find("No event matching your search criteria was found."));
    }
    EXPECT_EQ(100, m_pSeq->m_lNow);
}

TEST_F(Search, TheMenuCommandAsksForTheFilterFirst)
{
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    QelValue v = SearchCmd(1, NULL, NULL);
    EXPECT_EQ(QELV_NIL, v.wType);
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_EQ("Event Filter - Search", driver.seen[0].sCaption);
    // with an argument no dialog: the present filter
    QelValue w = SearchCmd(2, NULL, NULL);
    EXPECT_EQ(QELV_INT, w.wType);
    EXPECT_EQ(1u, w.dwValue);
}

} // namespace
