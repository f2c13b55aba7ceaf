// The song-change broadcast: who hears a hint, sent or posted, and what counts.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "tarvek.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/helpers/settings.h"
#include "core/trackhelp.h"
#include "shell/viewbase/viewproto.h"

// Calls NotifyViews against real windows and separates the hints it sends from those it posts. The
// fixture builds a hidden frame with an MDI client, three probe views and a probe bar, and points
// the program's globals at them. A sent hint has reached a probe procedure and s_heard by the time
// NotifyViews returns; a posted one waits in the queue, where CountQueued takes it out. No test
// here dispatches messages, which keeps the two counts apart. The second fixture needs just a
// song, for the measure and track helpers.
extern HWND g_hwndControlBar;

namespace {

struct Heard { HWND hwnd; int nHint; LONG lValue; };
std::vector<Heard> s_heard;         // hints handled, in order

// Everything but the hint goes to DefMDIChildProc, not DefWindowProc: the MDI client relies on it
// for activating and sizing its children.
LRESULT CALLBACK ProbeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED) {
        s_heard.push_back({ hwnd, (int)wParam, (LONG)lParam });
        return 0;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// The frame exists before its client, so the messages of its own creation arrive with whatever
// g_hwndMDIClient holds then, NULL after a TearDown.
LRESULT CALLBACK ProbeFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProc(hwnd, g_hwndMDIClient, msg, wParam, lParam);
}

LRESULT CALLBACK ProbeBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED) {
        s_heard.push_back({ hwnd, (int)wParam, (LONG)lParam });
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int CountQueued(HWND hwnd, UINT msg)
{
    // drain into a list and put nothing back: tests read the queue once
    int n = 0;
    MSG m;
    while (PeekMessage(&m, hwnd, msg, msg, PM_REMOVE))
        n++;
    return n;
}

class ViewProto : public ::testing::Test {
protected:
    // Window classes last as long as the process, so they are registered once for the suite; a
    // second RegisterClass with the same name would fail.
    static void SetUpTestSuite()
    {
        HINSTANCE hInst = GetModuleHandle(NULL);
        WNDCLASS wc = {};
        wc.hInstance = hInst;
        wc.lpfnWndProc = ProbeFrameProc;
        wc.lpszClassName = "ProbeFrame";
        RegisterClass(&wc);
        wc.lpfnWndProc = ProbeViewProc;
        wc.lpszClassName = "ProbeView";
        RegisterClass(&wc);
        wc.lpfnWndProc = ProbeBarProc;
        wc.lpszClassName = "ProbeBar";
        RegisterClass(&wc);
    }

    void SetUp() override
    {
        HINSTANCE hInst = GetModuleHandle(NULL);
        m_hwndFrame = CreateWindow("ProbeFrame", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                   0, 0, 600, 400, NULL, NULL, hInst, NULL);
        ASSERT_TRUE(m_hwndFrame);
        CLIENTCREATESTRUCT ccs = {};
        g_hwndMDIClient = CreateWindow("MDICLIENT", NULL, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE,
                                       0, 0, 600, 400, m_hwndFrame, NULL, hInst, &ccs);
        ASSERT_TRUE(g_hwndMDIClient);
        for (HWND& hwnd : m_ahwndView) {
            MDICREATESTRUCT mcs = {};
            mcs.szClass = "ProbeView";
            mcs.szTitle = "view";
            mcs.hOwner = hInst;
            mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
            hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
            ASSERT_TRUE(hwnd);
        }
        g_hwndControlBar = CreateWindow("ProbeBar", "bar", WS_POPUP, 0, 0, 10, 10,
                                        m_hwndFrame, NULL, hInst, NULL);
        // The probes do not follow MDI activation, so the active view is named by hand: the first
        // one, which leaves the second and third as the inactive views.
        g_hwndActiveView = m_ahwndView[0];
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        g_bPostRedraws = TRUE;
        g_nChanges = 0;
        // A last Now that differs from the 240 the idle test sets, so that its first HINT_IDLE
        // counts as a move.
        g_nLastNow = 0x7FFFFFFF;
        s_heard.clear();
        DrainAll();
    }

    void TearDown() override
    {
        DrainAll();
        // The client and views are children of the frame and the bar is owned by it, so this one
        // call destroys them all.
        DestroyWindow(m_hwndFrame);
        g_hwndMDIClient = NULL;
        g_hwndControlBar = NULL;
        g_hwndActiveView = NULL;
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;                 // a modified song would make the next frame ask to save
    }

    // Takes messages out without dispatching them, so posted hints do not end up in s_heard. The
    // loop ends because the frame stays hidden: PeekMessage does not remove a WM_PAINT while its
    // window still needs painting, and a visible window would be offered again and again.
    void DrainAll()
    {
        MSG m;
        while (PeekMessage(&m, NULL, 0, 0, PM_REMOVE))
            ;
    }

    int HeardBy(HWND hwnd) const
    {
        int n = 0;
        for (const Heard& h : s_heard)
            n += h.hwnd == hwnd;
        return n;
    }

    HWND m_hwndFrame = NULL;
    HWND m_ahwndView[3] = {};
};

// Who hears a hint and how: the active view and the control bar at once, in
// that order; the other views posted, or at once when the hint is always sent
// or PostRedraws is off; the sender never.
TEST_F(ViewProto, HintRouting)
{
    enum Who { NOBODY, ACTIVE, INACTIVE, BAR };
    static const struct {
        const char* pszWhat; int nHint; BOOL bPostRedraws; Who sender;
        int nActive, nBar;              // heard at once
        int nOtherSent, nOtherQueued;   // the inactive view that did not send
    } s_aCases[] = {
        { "ordinary hint", HINT_TRACKPROPS, TRUE, NOBODY, 1, 1, 0, 1 },
        { "ordinary hint, PostRedraws off", HINT_TRACKPROPS, FALSE, NOBODY, 1, 1, 1, 0 },
        { "markers, PostRedraws off", HINT_MARKERS, FALSE, NOBODY, 1, 1, 1, 0 },
        { "track deleted is always sent", HINT_TRACKDELETED, TRUE, NOBODY, 1, 1, 1, 0 },
        { "clip removing is always sent", HINT_CLIPREMOVING, TRUE, NOBODY, 1, 1, 1, 0 },
        { "tracks reordered is always sent", HINT_TRACKSREORDERED, TRUE, NOBODY, 1, 1, 1, 0 },
        { "song closing is always sent", HINT_SONGCLOSING, TRUE, NOBODY, 1, 1, 1, 0 },
        { "song opened is always sent", HINT_SONGOPENED, TRUE, NOBODY, 1, 1, 1, 0 },
        { "the active view sends", HINT_TRACKNAME, TRUE, ACTIVE, 0, 1, 0, 1 },
        { "the control bar sends", HINT_TRACKNAME, TRUE, BAR, 1, 0, 0, 1 },
        { "an inactive view sends", HINT_TRACKPROPS, TRUE, INACTIVE, 1, 1, 0, 1 },
        { "an inactive view sends an always-sent hint", HINT_TRACKDELETED, TRUE, INACTIVE, 1, 1, 1, 0 },
    };
    // The first inactive view sends in the INACTIVE rows and the second is the bystander. With
    // HINT_TRACKPROPS from the first, the active view and the bar hear 1 each, the bystander hears
    // 0 and has 1 queued, and the sender has 0 of both.
    HWND hwndInactive = m_ahwndView[1], hwndOther = m_ahwndView[2];
    for (const auto& c : s_aCases) {
        s_heard.clear();
        g_bPostRedraws = c.bPostRedraws;
        HWND hwndSender = c.sender == ACTIVE ? g_hwndActiveView : c.sender == BAR ? g_hwndControlBar
                        : c.sender == INACTIVE ? hwndInactive : NULL;
        NotifyViews(hwndSender, c.nHint, 4);
        EXPECT_EQ(HeardBy(g_hwndActiveView), c.nActive) << c.pszWhat;
        EXPECT_EQ(HeardBy(g_hwndControlBar), c.nBar) << c.pszWhat;
        EXPECT_EQ(HeardBy(hwndOther), c.nOtherSent) << c.pszWhat;
        EXPECT_EQ(CountQueued(hwndOther, WMU_SONGCHANGED), c.nOtherQueued) << c.pszWhat;
        if (c.sender == INACTIVE) {
            EXPECT_EQ(HeardBy(hwndInactive), 0) << c.pszWhat;
            EXPECT_EQ(CountQueued(hwndInactive, WMU_SONGCHANGED), 0) << c.pszWhat;
        }
        if (c.nActive && c.nBar) {
            ASSERT_GE(s_heard.size(), 2u) << c.pszWhat;
            EXPECT_EQ(s_heard[0].hwnd, g_hwndActiveView) << c.pszWhat;
            EXPECT_EQ(s_heard[1].hwnd, g_hwndControlBar) << c.pszWhat;
        }
        for (const Heard& h : s_heard) {
            EXPECT_EQ(h.nHint, c.nHint) << c.pszWhat;
            EXPECT_EQ(h.lValue, 4) << c.pszWhat;
        }
        // The first inactive view is not counted in the rows where it does not send, so a hint
        // posted to it is still queued; left there, it would break the 0 expected in the INACTIVE
        // rows.
        DrainAll();
    }
}

TEST_F(ViewProto, RepeatedPostedHintIsQueuedOnce)
{
    static const struct { LONG lFirst, lSecond; int nQueued; } s_aCases[] = {
        { 3, 3, 1 },    // same track twice: one message
        { 3, 4, 2 },    // different tracks: two
    };
    for (const auto& c : s_aCases) {
        NotifyViews(NULL, HINT_TRACKEVENTS, c.lFirst);
        NotifyViews(NULL, HINT_TRACKEVENTS, c.lSecond);
        EXPECT_EQ(CountQueued(m_ahwndView[1], WMU_SONGCHANGED), c.nQueued) << c.lFirst << "," << c.lSecond;
        DrainAll();
    }
}

// With 1 and 2 waiting, the third hint is compared with the 1 at the head, differs, and is queued
// too. A view may thus get the same hint twice and must cope with it.
TEST_F(ViewProto, OnlyTheFirstQueuedHintDeduplicates)
{
    NotifyViews(NULL, HINT_TRACKPROPS, 1);
    NotifyViews(NULL, HINT_TRACKPROPS, 2);
    NotifyViews(NULL, HINT_TRACKPROPS, 2);  // same as the second queued, not the first
    EXPECT_EQ(CountQueued(m_ahwndView[2], WMU_SONGCHANGED), 3);
}

TEST_F(ViewProto, ChangeCounting)
{
    static const struct { int nHint; WORD nAdded; } s_aCases[] = {
        { HINT_MARKERS, 1 }, { HINT_TEMPO, 1 }, { HINT_TRACKEVENTS, 1 }, { HINT_SONGCLOSING, 1 },
        { HINT_INSTRUMENTS, 0 }, { HINT_COLORS, 0 }, { HINT_SONGOPENED, 0 }, { HINT_NOW, 0 },
    };
    for (const auto& c : s_aCases) {
        // The counter runs on from row to row, reaching 4 after the first four, so each row looks
        // at the difference.
        WORD nBefore = g_nChanges;
        NotifyViews(NULL, c.nHint, 0);
        EXPECT_EQ(g_nChanges - nBefore, c.nAdded) << c.nHint;
        DrainAll();
    }
}

TEST_F(ViewProto, TrackEventsMarkTheSongAndTheCounterStopsAtTheTop)
{
    g_pSeq->m_wTrackChanged = 0;
    NotifyViews(NULL, HINT_TRACKEVENTS, 0);
    EXPECT_EQ(g_pSeq->m_wTrackChanged, 1);

    // a wrapped counter would make a modified song look saved
    g_nChanges = 0xFFFE;
    // The first call goes from 0xFFFE to 0xFFFF, the second stays there instead of wrapping to 0.
    NotifyViews(NULL, HINT_TRACKPROPS, 0);
    NotifyViews(NULL, HINT_TRACKPROPS, 0);
    EXPECT_EQ(g_nChanges, 0xFFFF);
}

TEST_F(ViewProto, IdleBecomesNowOnlyWhenNowMoved)
{
    g_pSeq->SETNOW(240);
    // 240 differs from the last Now told, so the idle hint reaches the active view as HINT_NOW
    // with the new time. The control bar is told by a posted WMU_NOWCHANGED.
    NotifyViews(NULL, HINT_IDLE, 0);
    ASSERT_EQ(HeardBy(g_hwndActiveView), 1);
    EXPECT_EQ(s_heard[0].nHint, HINT_NOW);
    EXPECT_EQ(s_heard[0].lValue, 240);
    EXPECT_EQ(CountQueued(g_hwndControlBar, WMU_NOWCHANGED), 1);

    s_heard.clear();
    DrainAll();
    NotifyViews(NULL, HINT_IDLE, 0);            // Now unchanged: nothing at all
    NotifyViews(NULL, HINT_NOW, 480);           // a direct HINT_NOW is dropped
    EXPECT_TRUE(s_heard.empty());
    EXPECT_EQ(CountQueued(m_ahwndView[2], WMU_SONGCHANGED), 0);
    EXPECT_EQ(g_nChanges, 0);
}

TEST_F(ViewProto, TimebaseZeroCarriesTheCurrentTimebaseTwice)
{
    // At a timebase of 120 the value sent is 120 in both words, 7864440 as one LONG.
    NotifyViews(NULL, HINT_TIMEBASE, 0);
    ASSERT_FALSE(s_heard.empty());
    WORD nTb = g_pSeq->m_nTimebase;
    EXPECT_EQ(LOWORD(s_heard[0].lValue), nTb);
    EXPECT_EQ(HIWORD(s_heard[0].lValue), nTb);
}

TEST_F(ViewProto, TrackEventsSortTheTrackClipsBeforeAnyViewHears)
{
    static const struct { LONG lValue; bool bTrack2Sorted, bTrack5Sorted; } s_aCases[] = {
        { 2, true, false },
        { 5, false, true },
        { 9, false, false },        // no such track: nothing sorted, nothing broken
        { -1, true, true },         // every track
    };
    for (const auto& c : s_aCases) {
        // Tracks are made anew for each row, since a sorted one would pass the next row without
        // any work.
        CTRACK* apTrack[2] = { CTRACK::CREATE(g_pSeq, 2), CTRACK::CREATE(g_pSeq, 5) };
        for (CTRACK* pTrack : apTrack) {
            ASSERT_TRUE(pTrack);
            // made later, placed earlier: out of time order
            CSTREAM* pLate = CSTREAM::CREATE(pTrack);
            CSTREAM* pEarly = CSTREAM::CREATE(pTrack);
            ASSERT_TRUE(pLate && pEarly);
            // pLate sits at index 0 and starts at 960; a sort brings the clip starting at 0 to the
            // front. So with value 2 the first clip of track 2 reads 0 and that of track 5 still
            // 960.
            pLate->SETSTARTTIME(960);
            pEarly->SETSTARTTIME(0);
        }
        NotifyViews(NULL, HINT_TRACKEVENTS, c.lValue);
        EXPECT_EQ(apTrack[0]->m_streams[0]->GETSTARTTIME() == 0, c.bTrack2Sorted) << c.lValue;
        EXPECT_EQ(apTrack[1]->m_streams[0]->GETSTARTTIME() == 0, c.bTrack5Sorted) << c.lValue;
        for (CTRACK* pTrack : apTrack)
            CTRACK::DESTROY(pTrack);
        DrainAll();
    }
}

// ---- tracks and clips of the current song

class TrackHelp : public ::testing::Test {
protected:
    void SetUp() override { g_pSeq = CSEQ::CREATE(); ASSERT_TRUE(g_pSeq); }
    void TearDown() override { CSEQ::DESTROY(g_pSeq); g_pSeq = nullptr; g_nChanges = 0; }
};

TEST_F(TrackHelp, MeasureStarts)
{
    static const struct { LONG lTick; BOOL bStart; int nMeasure; } s_aCases[] = {
        { 0, TRUE, 1 },
        { 1, FALSE, 1 },
        { 4L * 120, TRUE, 2 },          // 4/4 at the song's timebase
        { 4L * 120 + 120, FALSE, 2 },   // beat 2
    };
    // The ticks in the table rest on this: four beats of 120 make a measure of 480, so 480 opens
    // measure 2 and 600 is its second beat.
    ASSERT_EQ(g_pSeq->m_nTimebase, 120);
    for (const auto& c : s_aCases) {
        // The -1 shows that the measure is written even when the answer is FALSE, as for tick 1.
        int nMeasure = -1;
        EXPECT_EQ(IsOnMeasureStart(c.lTick, &nMeasure), c.bStart) << c.lTick;
        EXPECT_EQ(nMeasure, c.nMeasure) << c.lTick;
    }
    EXPECT_TRUE(IsOnMeasureStart(0, nullptr));
}

TEST_F(TrackHelp, EnsureTrackMakesTrackAndOneClip)
{
    ASSERT_EQ(LookupTrack(7, g_pSeq), nullptr);
    EXPECT_TRUE(EnsureTrack(7, FALSE, FALSE));
    CTRACK* pTrack = LookupTrack(7, g_pSeq);
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->m_bMute, 0);
    EXPECT_EQ(pTrack->m_streams.GETCOUNT(), 1);
    EXPECT_EQ(GetFirstStream(7, g_pSeq), pTrack->m_streams[0]);

    EXPECT_TRUE(EnsureTrack(7, FALSE, FALSE));  // nothing more to make
    EXPECT_EQ(pTrack->m_streams.GETCOUNT(), 1);
}

// A track can exist with no clip, as CREATE leaves it. The helper then adds the clip alone and
// reports through nCreated whether it made one: 1 the first time, 0 the second.
TEST_F(TrackHelp, ExistingTrackWithoutClipKeepsItsMute)
{
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 3);
    ASSERT_TRUE(pTrack);
    pTrack->SETISMUTE(TRUE);
    int nCreated = -1;
    EXPECT_TRUE(EnsureTrackHasStream(3, FALSE, &nCreated));
    EXPECT_EQ(nCreated, 1);
    EXPECT_EQ(pTrack->m_streams.GETCOUNT(), 1);
    EXPECT_EQ(pTrack->m_bMute, 1);

    EXPECT_TRUE(EnsureTrackHasStream(3, FALSE, &nCreated));
    EXPECT_EQ(nCreated, 0);
    EXPECT_EQ(pTrack->m_streams.GETCOUNT(), 1);
}

// No modal driver runs here, so a message box would hold up the test: the refusal has to come back
// as FALSE and nothing more.
TEST_F(TrackHelp, TrackOutsideTheSongIsRefusedSilently)
{
    EXPECT_FALSE(EnsureTrack(256, FALSE, FALSE));
    EXPECT_FALSE(EnsureTrack(-1, FALSE, FALSE));
    EXPECT_EQ(LookupTrack(256, g_pSeq), nullptr);
    EXPECT_EQ(GetFirstStream(5, g_pSeq), nullptr);
    EXPECT_EQ(GetFirstStream(5, nullptr), nullptr);
}

} // namespace
