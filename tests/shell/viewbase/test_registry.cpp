// The view registry, the default view procedure and what commands ask of the active view.
#include <gtest/gtest.h>
#include "support/testviews.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/mousetool.h"
#include "shell/helpers/settings.h"
#include "shell/dialogs/dlghooks.h"
#include "core/selection.h"

namespace {

// The fixture adds nothing to its base. GoogleTest names a suite after its fixture class, so this
// only groups the registry tests under a name of their own.
class Registry : public ViewsTest {};

TEST_F(Registry, FindsObjectsFromHandlesPanesAndNothingElse)
{
    HWND hwndView = OpenTestView(TV_EVENTLIST);
    ASSERT_TRUE(hwndView);
    CView* pView = ViewFromHwnd(hwndView);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->m_hwnd, hwndView);

    HWND hwndPane = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 10, 10, hwndView, NULL, NULL, NULL);
    // For a pop-up the parent argument means the owner, and GetParent returns that owner too. A
    // lookup climbing through GetParent without regard to WS_CHILD would wrongly take this window
    // for a pane of the view.
    HWND hwndPopup = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, hwndView, NULL, NULL, NULL);
    ASSERT_TRUE(hwndPane && hwndPopup);
    static const struct { const char* pszWhat; int nWhich; bool bFound; } s_aCases[] = {
        { "the view itself", 0, true },
        { "a pane of the view", 1, true },
        { "a pop-up owned by the view", 2, false },
        { "the MDI client", 3, false },
        { "no window", 4, false },
    };
    // The order must match nWhich in the table above, which is used as an index into this array.
    HWND ahwnd[] = { hwndView, hwndPane, hwndPopup, g_hwndMDIClient, NULL };
    for (const auto& c : s_aCases)
        EXPECT_EQ(ViewFromHwnd(ahwnd[c.nWhich]), c.bFound ? pView : nullptr) << c.pszWhat;
    DestroyWindow(hwndPopup);
}

TEST_F(Registry, StaleEntriesAnswerNullAndUnregisterTakesOnlyItsOwn)
{
    HWND hwndA = OpenTestView(TV_EVENTLIST);
    HWND hwndB = OpenTestView(TV_PIANOROLL);
    CView* pA = ViewFromHwnd(hwndA);
    ASSERT_TRUE(pA && ViewFromHwnd(hwndB));

    // an object whose stored handle is now another window's is not this window's view
    CView other;
    // This takes over the entry that belonged to the piano roll view. Changing m_hwnd afterwards
    // makes entry and object disagree, and the lookup must then answer null instead of handing out
    // an object for the wrong window.
    RegisterView(&other, hwndB);
    other.m_hwnd = hwndA;
    EXPECT_EQ(ViewFromHwnd(hwndB), nullptr);
    // and unregistering it removes nothing that is not its own
    UnregisterView(&other);
    // The object named hwndA when it was unregistered, but the entry of hwndA holds pA. Removal
    // therefore has to match the object as well as the handle, or the Event list would lose its
    // entry here.
    EXPECT_EQ(ViewFromHwnd(hwndA), pA);

    // With the handle put back, object and entry agree and the entry goes. The piano roll view
    // does not return to the registry, because its own entry was replaced above.
    other.m_hwnd = hwndB;
    UnregisterView(&other);
    EXPECT_EQ(ViewFromHwnd(hwndB), nullptr);

    // a view closed and gone leaves no entry behind
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndA, 0);
    EXPECT_EQ(ViewFromHwnd(hwndA), nullptr);
}

class DefView : public ViewsTest {};

TEST_F(DefView, ActivationTracksActiveAndMouseViews)
{
    HWND hwndA = OpenTestView(TV_EVENTLIST);
    HWND hwndB = OpenTestView(TV_PIANOROLL);
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndA, 0);
    EXPECT_EQ(g_hwndActiveView, hwndA);
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndB, 0);
    EXPECT_EQ(g_hwndActiveView, hwndB);
    EXPECT_EQ(g_hwndMouseView, hwndA);      // the one just deactivated

    // a closed active view stays named until the next activation
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndB, 0);
    CTestFrame::Pump();
    EXPECT_NE(ActiveChild(), hwndB);
    // Which window MDI activates next is not laid down here, only that the global agrees with it
    // after the messages are pumped.
    EXPECT_EQ(g_hwndActiveView, ActiveChild());
}

TEST_F(DefView, MouseActivationEatsTheFirstClickOnlyWhenAsked)
{
    HWND hwnd = OpenTestView(TV_EVENTLIST);
    HWND hwndOther = OpenTestView(TV_PIANOROLL);
    // A click is eaten only when four things hold together: the option is on, the view is not the
    // mouse view, it is not the active view, and the hit is in the client area or on a scroll bar.
    // Clicks on the caption or border get through even then.
    static const struct { BOOL bEat; bool bMouseView, bActive; UINT nHit; LRESULT lExpected; } s_aCases[] = {
        { FALSE, false, false, HTCLIENT, MA_ACTIVATE },
        { TRUE, true, false, HTCLIENT, MA_ACTIVATE },
        { TRUE, false, false, HTCLIENT, MA_ACTIVATEANDEAT },
        { TRUE, false, false, HTHSCROLL, MA_ACTIVATEANDEAT },
        { TRUE, false, false, HTVSCROLL, MA_ACTIVATEANDEAT },
        { TRUE, false, false, HTCAPTION, MA_ACTIVATE },
        { TRUE, false, false, HTBORDER, MA_ACTIVATE },
        // the active view: a pane that kept WM_SETCURSOR made every click the activating one
        { TRUE, false, true, HTCLIENT, MA_ACTIVATE },
        { TRUE, false, true, HTVSCROLL, MA_ACTIVATE },
        { TRUE, true, true, HTCLIENT, MA_ACTIVATE },
    };
    for (const auto& c : s_aCases) {
        // Activating comes before the globals are set, because it changes g_hwndMouseView itself
        // and would overwrite the value the row asks for.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)(c.bActive ? hwnd : hwndOther), 0);
        ASSERT_EQ(g_hwndActiveView, c.bActive ? hwnd : hwndOther);
        g_bWinEat1stClick = c.bEat;
        g_hwndMouseView = c.bMouseView ? hwnd : hwndOther;
        // The procedure is called directly, with no real mouse involved. The low word of the last
        // parameter carries the hit code and the high word the mouse message.
        EXPECT_EQ(DefViewProc(hwnd, WM_MOUSEACTIVATE, (WPARAM)g_hwndFrame, MAKELPARAM(c.nHit, WM_LBUTTONDOWN)),
                  c.lExpected) << c.bEat << " " << c.bMouseView << " " << c.bActive << " " << c.nHit;
    }
}

TEST_F(DefView, SetCursorActivatesOnlyWithAutoActivate)
{
    HWND hwndA = OpenTestView(TV_EVENTLIST);
    HWND hwndB = OpenTestView(TV_PIANOROLL);
    ASSERT_EQ(ActiveChild(), hwndB);
    static const struct { BOOL bAuto; bool bActivates; } s_aCases[] = { { FALSE, false }, { TRUE, true } };
    for (const auto& c : s_aCases) {
        // Each round starts with B active and A as the view last deactivated. That is why A is
        // still the expected mouse view when the cursor message activates nothing.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndB, 0);
        g_bWinAutoActivate = c.bAuto;
        SendMessage(hwndA, WM_SETCURSOR, (WPARAM)hwndA, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // activated, the view it took over from is the last deactivated one
        EXPECT_EQ(g_hwndMouseView, c.bActivates ? hwndB : hwndA) << c.bAuto;
        EXPECT_EQ(ActiveChild() == hwndA, c.bActivates) << c.bAuto;
    }
    // The default procedure claims no kind, so a view has to answer this message itself to be
    // recognised.
    EXPECT_EQ(DefViewProc(hwndA, WMU_ISVIEWKIND, 1, 0), 0);
}

class ActiveSelection : public ViewsTest {};

TEST_F(ActiveSelection, ActiveViewFirstThenTheTrackView)
{
    HWND hwndView = OpenTestView(TV_EVENTLIST);
    CSelection* pViewSel = (CSelection*)0x1000;     // only handed on, never used
    CSelection* pTrackSel = (CSelection*)0x2000;
    // The Track view has a selection throughout, so 0x2000 in a row means the fallback was used.
    TestView(g_hwndTrackView)->pSel = pTrackSel;
    static const struct { const char* pszWhat; int nActive; bool bViewHasSel; CSelection* pExpected; } s_aCases[] = {
        { "active view with a selection", 1, true, (CSelection*)0x1000 },
        { "active view without one", 1, false, (CSelection*)0x2000 },
        { "no active view", 0, true, (CSelection*)0x2000 },
        { "active view closed", 2, true, (CSelection*)0x2000 },
    };
    for (const auto& c : s_aCases) {
        TestView(hwndView)->pSel = c.bViewHasSel ? pViewSel : nullptr;
        // Creating and destroying a window gives a handle that was once real and is now dead, as
        // g_hwndActiveView can be after the active view has closed. Being non-null is therefore
        // not enough for the handle to be used.
        HWND hwndGone = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
        DestroyWindow(hwndGone);
        g_hwndActiveView = c.nActive == 1 ? hwndView : c.nActive == 2 ? hwndGone : NULL;
        EXPECT_EQ(GetActiveSelection(), c.pExpected) << c.pszWhat;
    }
}

TEST_F(ActiveSelection, TrackSetComesFromTheActiveViewOrTheTrackView)
{
    HWND hwndView = OpenTestView(TV_PIANOROLL);
    // Only the addresses of these two are used, as two distinct track pointers; their values are
    // never set or read.
    int nViewTrack, nTrackViewTrack;
    TestView(g_hwndTrackView)->pTrack = &nTrackViewTrack;
    static const struct { bool bViewAdds, bTrackViewAdds, bResult; void* pWhich; } s_aCases[] = {
        { true, true, true, &nViewTrack },
        { false, true, true, &nTrackViewTrack },
        { false, false, false, nullptr },
    };
    g_hwndActiveView = hwndView;
    for (const auto& c : s_aCases) {
        TestView(hwndView)->pTrack = c.bViewAdds ? &nViewTrack : nullptr;
        TestView(g_hwndTrackView)->pTrack = c.bTrackViewAdds ? &nTrackViewTrack : nullptr;
        CLockPtrSet set;
        EXPECT_EQ(FillTrackSetFromActiveView(TRUE, &set), c.bResult);
        // In the first row both views could add a track, yet the set must hold one, the active
        // view's. The Track view is a fallback and not a second source.
        ASSERT_EQ(set.GetCount(), c.pWhich ? 1 : 0);
        if (c.pWhich) { EXPECT_EQ(set.GetAt(0), c.pWhich); }
    }
}

TEST(ViewCaption, NamesTheTrackOrSaysMultiple)
{
    // This test has no fixture, so it creates the song itself and has to destroy it and clear the
    // global at the end, or later tests would find a dangling pointer.
    g_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(g_pSeq);
    CTRACK* pNamed = CTRACK::CREATE(g_pSeq, 2);
    ASSERT_TRUE(pNamed && CTRACK::CREATE(g_pSeq, 3));
    pNamed->SETNAME("Bass");
    // Track numbers count from 0 and captions from 1, so track 2 reads "Track 3". A track without
    // a name and a number without a track both give just the number, and -1 stands for several
    // tracks.
    static const struct { int nTrack; const char* pszCaption; } s_aCases[] = {
        { 2, "Piano Roll - Track 3: Bass" },
        { 3, "Piano Roll - Track 4" },          // unnamed
        { 9, "Piano Roll - Track 10" },         // not in the song
        { -1, "Piano Roll - multiple tracks" },
    };
    for (const auto& c : s_aCases) {
        char sz[64];
        FormatViewCaption(sz, sizeof sz, "Piano Roll", c.nTrack);
        EXPECT_STREQ(sz, c.pszCaption) << c.nTrack;
    }
    // a long track name is cut at the buffer, never past it
    pNamed->SETNAME(std::string(300, 'x').c_str());
    // The buffer is larger than the size passed on, so that an overrun can be seen: with size 20
    // there is room for 19 characters and the final zero at index 19, and the mark at index 20
    // must survive.
    char szSmall[24];
    memset(szSmall, '#', sizeof szSmall);
    FormatViewCaption(szSmall, 20, "Piano Roll", 2);
    EXPECT_EQ(strlen(szSmall), 19u);
    EXPECT_EQ(szSmall[20], '#');
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
}

// ---- mouse tools

class CountingTool : public CMouseTool {
public:
    using CMouseTool::CMouseTool;
};

TEST(MouseTool, DefaultsReleaseOnlyTheirOwnCaptureAndRestoreTheArrow)
{
    HWND hwnd = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    HWND hwndOther = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(hwnd && hwndOther);
    HCURSOR hcurTool = LoadCursor(NULL, IDC_CROSS);
    HCURSOR hcurArrow = LoadCursor(NULL, IDC_ARROW);
    {
        CountingTool tool(hcurTool);
        // Releasing the button and cancelling follow the same rule: the capture is given up only
        // if the window passed in holds it.
        static const struct { bool bOwnCapture, bCancel; } s_aCases[] = {
            { true, false }, { false, false }, { true, true }, { false, true },
        };
        for (const auto& c : s_aCases) {
            HWND hwndCapture = c.bOwnCapture ? hwnd : hwndOther;
            SetCapture(hwndCapture);
            if (c.bCancel) tool.OnCancelMode(hwnd); else tool.OnLButtonUp(hwnd, 1, 1, 0);
            EXPECT_EQ(GetCapture(), c.bOwnCapture ? NULL : hwndCapture) << c.bOwnCapture << c.bCancel;
            // In the rows where the other window had the capture it is still held here, and it is
            // dropped before the next row.
            ReleaseCapture();
        }
        // The arrow is set first, so that the tool's cursor found below must have come from the
        // mouse move.
        SetCursor(hcurArrow);
        tool.OnMouseMove(hwnd, 1, 1, 0);
        EXPECT_EQ(GetCursor(), hcurTool);
    }
    EXPECT_EQ(GetCursor(), hcurArrow);          // the tool went with its cursor showing
    {
        CountingTool tool(hcurTool);
        SetCursor(LoadCursor(NULL, IDC_WAIT));  // someone else's cursor stays
    }
    // LoadCursor returns the same shared handle each time for a system cursor, so handles can be
    // compared directly.
    EXPECT_EQ(GetCursor(), LoadCursor(NULL, IDC_WAIT));
    {
        CountingTool none;                      // no cursor: moving changes nothing
        none.OnMouseMove(hwnd, 1, 1, 0);
        SetToolCursor(&none);
        // A null tool is accepted and, like a tool without a cursor, leaves the current cursor
        // alone.
        SetToolCursor(nullptr);
        EXPECT_EQ(GetCursor(), LoadCursor(NULL, IDC_WAIT));
    }
    DestroyWindow(hwnd);
    DestroyWindow(hwndOther);
}

} // namespace

namespace {
// a time range, all the dialogs' time keys ask of a selection
class CRangeSelection : public CSelection {
public:
    CRangeSelection(long lFrom, long lThru) : CSelection(nullptr), m_lFrom(lFrom), m_lThru(lThru) {}
    long GetFrom() override { return m_lFrom; }
    long GetThru() override { return m_lThru; }
    // This and the overrides below return nothing useful and change nothing, so the class fits
    // only callers that ask for the two ends of the range.
    CSelection* Clone(CSEQ*) override { return nullptr; }
    void SelectAll() override {}
    void SelectNone() override {}
    void SelectByTime(long, long) override {}
    BOOL MakeSnapshot(CShadowSeq**, CSelection**) override { return FALSE; }
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
private:
    long m_lFrom, m_lThru;
};
}

TEST_F(ActiveSelection, DialogTimeKeysTakeTheActiveSelectionsRange)
{
    HWND hwndView = OpenTestView(TV_EVENTLIST);
    CRangeSelection viewSel(480, 1919), trackSel(0, 95);
    // The two ranges differ at both ends, so the result shows which selection was asked. With no
    // selection in reach the call must fail and leave the outputs at the -1 they are given before
    // it.
    static const struct { const char* pszWhat; bool bActive, bViewSel, bTrackSel; BOOL bOk; LONG lFrom, lThru; } s_a[] = {
        { "the active view's", true, true, true, TRUE, 480, 1919 },
        { "the Track view's when the view has none", true, false, true, TRUE, 0, 95 },
        { "none at all", false, false, false, FALSE, -1, -1 },
    };
    for (const auto& c : s_a) {
        TestView(hwndView)->pSel = c.bViewSel ? &viewSel : nullptr;
        TestView(g_hwndTrackView)->pSel = c.bTrackSel ? &trackSel : nullptr;
        g_hwndActiveView = c.bActive ? hwndView : NULL;
        LONG lFrom = -1, lThru = -1;
        EXPECT_EQ(DlgGetSelectionTimes(&lFrom, &lThru), c.bOk) << c.pszWhat;
        EXPECT_EQ(lFrom, c.lFrom) << c.pszWhat;
        EXPECT_EQ(lThru, c.lThru) << c.pszWhat;
    }
    // The selections are locals and end with this function, while the fixture's tear-down runs
    // after it. The views must not keep pointers to them until then.
    TestView(hwndView)->pSel = nullptr;
    TestView(g_hwndTrackView)->pSel = nullptr;
}
