// The Track view's frame: its layout, size bar, zoom and select-mode buttons,
// the selection it hands out and the track set.
#include "trackviewtest.h"
#include "shell/helpers/helpers.h"
#include "support/modaldriver.h"
#include "support/testviews.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/view.h"
#include "resource.h"

namespace {

using TrackFrame = TrackViewTest;

// The child's place in the client coordinates of its parent, as the layout sets it. A RECT is
// passed as two points, so both corners are converted; a missing child gives an empty rectangle.
RECT ChildRect(HWND hwndParent, int id)
{
    RECT rc = {};
    HWND hwnd = GetDlgItem(hwndParent, id);
    if (!hwnd) return rc;
    GetWindowRect(hwnd, &rc);
    MapWindowPoints(NULL, hwndParent, (POINT*)&rc, 2);
    return rc;
}

TEST_F(TrackFrame, LayoutPlacesEveryChildAtSeveralSizes)
{
    // V is also the width and H the height of the small buttons, which line up with the scroll
    // bars.
    const int V = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
    const int nFull = TrackPaneFullWidth(View()) + 1;
    static const struct { int cx, cy, nPaneCX; } s_a[] = {
        { 800, 500, 30 },       // room for the pane width
        { 700, 300, 200 },      // pane width beyond the full sheet: limited to it
        { -1, 200, 30 },        // narrower than the pane width: the sheet shrinks, the clips pane is 0 wide
    };
    for (auto c : s_a) {
        // The narrow case depends on the font: ten characters, the size bar and the scroll bar.
        // The sheet then gets 10 columns instead of the 30 asked for, and W comes to exactly 0.
        if (c.cx < 0) c.cx = 10 * g_cxChar + View()->m_cxSizeBar + V;
        View()->m_nPaneCX = (WORD)std::min(c.nPaneCX, nFull);
        TrackViewLayout(View(), SIZE_RESTORED, c.cx, c.cy);
        // The sheet takes whole characters only, as many as fit beside the size bar and the
        // vertical scroll bar, and never more than the pane width.
        int nCols = std::min((int)View()->m_nPaneCX, std::max(0, (c.cx - View()->m_cxSizeBar - V) / g_cxChar));
        int S = nCols * g_cxChar, X = S + View()->m_cxSizeBar, W = std::max(0, c.cx - X - V);
        // The bottom strip holds the horizontal scroll bar and four buttons, the right strip the
        // vertical scroll bar and two buttons. Both strips stop short of the lower right corner,
        // which stays free, V wide and H high.
        struct { int id; RECT rc; } expect[] = {
            { TVID_SHEET, { 0, 0, S, c.cy } },
            { TVID_SIZEBAR, { S, 0, S + View()->m_cxSizeBar, c.cy } },
            { TVID_CLIPS, { X, 0, X + W, c.cy - H } },
            { TVID_HSCROLL, { X, c.cy - H, X + std::max(0, W - 4 * V), c.cy } },
            { TVID_SELECT_CLIPS, { c.cx - 5 * V, c.cy - H, c.cx - 4 * V, c.cy } },
            { TVID_SELECT_TIME, { c.cx - 4 * V, c.cy - H, c.cx - 3 * V, c.cy } },
            { TVID_ZOOMOUT_X, { c.cx - 3 * V, c.cy - H, c.cx - 2 * V, c.cy } },
            { TVID_ZOOMIN_X, { c.cx - 2 * V, c.cy - H, c.cx - V, c.cy } },
            { TVID_ZOOMOUT_Y, { c.cx - V, c.cy - 3 * H, c.cx, c.cy - 2 * H } },
            { TVID_ZOOMIN_Y, { c.cx - V, c.cy - 2 * H, c.cx, c.cy - H } },
            { TVID_VSCROLL, { c.cx - V, 0, c.cx, c.cy - 3 * H } },
        };
        for (const auto& e : expect) {
            RECT rc = ChildRect(View()->m_hwnd, e.id);
            EXPECT_TRUE(EqualRect(&rc, &e.rc)) << c.cx << "x" << c.cy << " child " << e.id << ": " << rc.left
                << "," << rc.top << "," << rc.right << "," << rc.bottom;
        }
        if (c.nPaneCX == 30 && c.cy == 200) {
            EXPECT_EQ(W, 0);
        }
        // one row count: the last page ends at track 256 and not a row later
        int nMin = -1, nMax = -1;
        GetScrollRange(View()->m_hwndVScroll, SB_CTL, &nMin, &nMax);
        // Two lines of the height belong to the bands above the rows, and a row is one line high
        // here. With a height of 500 and a line of 16, P is 29, the last top row 227, and the last
        // row shown 227 + 29 - 1 = 255.
        int P = (GetClientHeight(Sheet()) - 2 * g_cyLine) / g_cyLine;
        EXPECT_EQ(nMax, 256 - P) << c.cx << "x" << c.cy;
        SendMessage(View()->m_hwnd, WM_VSCROLL, SB_BOTTOM, (LPARAM)View()->m_hwndVScroll);
        EXPECT_EQ(View()->m_nTopRow, 256 - P);
        EXPECT_EQ(View()->m_nTopRow + P - 1, 255) << "the last row shown is the last track";
        // The next size starts from the top row again.
        SendMessage(View()->m_hwnd, WM_VSCROLL, SB_TOP, (LPARAM)View()->m_hwndVScroll);
    }
}

TEST_F(TrackFrame, SizeBarDoubleClickTogglesAndDragMovesByCharacters)
{
    const int nFull = TrackPaneFullWidth(View()) + 1;
    View()->m_nPaneCX = 20;
    // Setting the field moves nothing by itself; the layout has to be worked out again before the
    // bar is used.
    TrackViewRecalcLayout(View());
    SendMessage(View()->m_hwndSizeBar, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(View()->m_nPaneCX, nFull);
    // The second double click goes back to the width from before the first, 20, so the view has to
    // remember it while the sheet is full.
    SendMessage(View()->m_hwndSizeBar, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(View()->m_nPaneCX, 20);
    // a drag of 3.5 characters to the left: 3 whole characters
    SetForegroundWindow(m_frame->hwnd());
    SendMessage(View()->m_hwndSizeBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
    // The x is negative and travels in the low word of lParam, so it only arrives right if the
    // receiver reads it as a signed 16-bit value.
    SendMessage(View()->m_hwndSizeBar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 - (7 * g_cxChar) / 2, 10));
    SendMessage(View()->m_hwndSizeBar, WM_LBUTTONUP, 0, MAKELPARAM(1 - (7 * g_cxChar) / 2, 10));
    EXPECT_EQ(View()->m_nPaneCX, 17);
    EXPECT_EQ(GetClientWidth(Sheet()), 17 * g_cxChar);
}

TEST_F(TrackFrame, ZoomStepsShiftJumpsAndTheLimitChangesNothing)
{
    EXPECT_EQ(View()->m_nZoomX, 4);
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks a key as down in the thread's key table. The click is sent and so handled
    // at once, while the table says Shift is held.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_ZOOMIN_X, BN_CLICKED), 0);
    // Shift has to be released again, or the plain steps below would count as jumps.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(View()->m_nZoomX, 20);
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_ZOOMIN_X, BN_CLICKED), 0);
    // The jump went from 4 straight to the upper limit, so a further step in leaves 20 as it is.
    EXPECT_EQ(View()->m_nZoomX, 20);
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_ZOOMOUT_Y, BN_CLICKED), 0);
    EXPECT_EQ(View()->m_nZoomY, 1) << "already at the lower limit";
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_ZOOMIN_Y, BN_CLICKED), 0);
    EXPECT_EQ(View()->m_nZoomY, 2);
    EXPECT_EQ(TrackViewRowHeight(View()), 2 * g_cyLine);
    // BN_CLICKED is 0, so 7 in the high word is another notification from the same button.
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_ZOOMIN_Y, 7), 0);
    EXPECT_EQ(View()->m_nZoomY, 2) << "other notifications do nothing";
}

TEST_F(TrackFrame, SelectModeSwitchClearsTheNewlyActiveSelectionOnly)
{
    AddTrack(0, "One");
    AddTrack(1, "Two");
    CTrackViewSelection& sel = View()->m_sel;
    // Both halves are filled while clip mode is on, so that each switch shows which half it clears
    // and which it leaves.
    sel.m_pClips->AddClip(Track(0)->m_streams.GETAT(0));
    sel.m_pTime->SelectTrack(1, TRUE);
    // The view hands out the wrapper and not the active half, so the caller does not see which
    // mode is on. The casts bring both sides to the same base pointer before they are compared.
    EXPECT_EQ((CSelection*)SendMessage(View()->m_hwnd, WMU_GETSELECTION, 0, 0), (CSelection*)&sel);
    EXPECT_TRUE(sel.IsTrackSelected(0));       // clip mode: the clip's track
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    EXPECT_EQ(sel.m_nMode, 1);
    EXPECT_FALSE(sel.m_pTime->HasTracks()) << "the time selection is cleared";
    EXPECT_FALSE(sel.m_pClips->IsEmpty()) << "the clip selection stays";
    // The buttons stand in m_ahwndSelect in the order of m_nMode: 0 for clips, 1 for time. Exactly
    // one is checked.
    EXPECT_EQ(SendMessage(View()->m_ahwndSelect[1], CHKBIT_GETSTATE, 0, 0), 1);
    EXPECT_EQ(SendMessage(View()->m_ahwndSelect[0], CHKBIT_GETSTATE, 0, 0), 0);
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_CLIPS, BN_CLICKED), 0);
    EXPECT_EQ(sel.m_nMode, 0);
    EXPECT_TRUE(sel.m_pClips->IsEmpty());
    // a click on the active one keeps it checked and changes nothing
    sel.m_pClips->AddClip(Track(1)->m_streams.GETAT(0));
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_CLIPS, BN_CLICKED), 0);
    EXPECT_FALSE(sel.m_pClips->IsEmpty());
    EXPECT_EQ(SendMessage(View()->m_ahwndSelect[0], CHKBIT_GETSTATE, 0, 0), 1);
}

TEST_F(TrackFrame, SelectionCloneCopiesBothHalvesAndTheMode)
{
    AddTrack(2, "Three");
    CTrackViewSelection& sel = View()->m_sel;
    // The mode is set in the field and not by the button, which would clear the time selection.
    sel.m_nMode = 1;
    sel.m_pTime->SelectTrack(2, TRUE);
    sel.m_pClips->AddClip(Track(2)->m_streams.GETAT(0));
    // The clone belongs to the caller, who deletes it through the base class.
    std::unique_ptr<CSelection> pClone(sel.Clone(g_pSeq));
    ASSERT_TRUE(pClone);
    auto* pWrap = static_cast<CTrackViewSelection*>(pClone.get());
    EXPECT_EQ(pWrap->m_nMode, 1);
    EXPECT_TRUE(pWrap->m_pTime->IsTrackSelected(2));
    EXPECT_EQ(pWrap->m_pClips->GetClipCount(), 1);
    // The halves are held by pointer. A clone sharing them would change with every later selection
    // in the view.
    EXPECT_NE(pWrap->m_pClips, sel.m_pClips);
}

TEST_F(TrackFrame, TrackSetHasTheCurrentTrackAndTheSelected)
{
    AddTrack(1, "Two");
    AddTrack(4, "Five");
    // The switch clears the time selection, so it has to come before the tracks are selected.
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    View()->m_sel.m_pTime->SelectTrack(1, TRUE);
    View()->m_sel.m_pTime->SelectTrack(4, TRUE);
    SetTrackViewCurrentTrack(View(), 4);
    CLockPtrSet set;
    EXPECT_TRUE(SendMessage(View()->m_hwnd, WMU_GETTRACKSET, 1, (LPARAM)&set));
    // Track 4 is both current and selected but is in the set once, which gives 2 and not 3.
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_TRUE(set.Contains(Track(4)));
    EXPECT_TRUE(set.Contains(Track(1)));
    CLockPtrSet one;
    // With 0 in wParam the selection is left out and the set holds the current track alone.
    EXPECT_TRUE(SendMessage(View()->m_hwnd, WMU_GETTRACKSET, 0, (LPARAM)&one));
    EXPECT_EQ(one.GetCount(), 1);
    // a current track that does not exist is made, with a clip
    SetTrackViewCurrentTrack(View(), 9);
    CLockPtrSet made;
    EXPECT_TRUE(SendMessage(View()->m_hwnd, WMU_GETTRACKSET, 0, (LPARAM)&made));
    ASSERT_TRUE(Track(9));
    EXPECT_EQ(made.GetAt(0), Track(9));
}

TEST_F(TrackFrame, OneViewWhoseCloseMinimisesAndWhoseCurrentTrackIsTheProgramsOwn)
{
    EXPECT_EQ(GetTrackViewCurrentTrack(), 0);
    SetCurrentTrackIfOpen(7);
    EXPECT_EQ(GetTrackViewCurrentTrack(), 7);
    EXPECT_FALSE(OpenTrackView()) << "a second Track view is refused";
    EXPECT_EQ(CountChildrenOfClass("TV.1"), 1);
    SendMessage(g_hwndTrackView, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(g_hwndTrackView));
    EXPECT_TRUE(IsIconic(g_hwndTrackView));
    EXPECT_EQ(SendMessage(g_hwndTrackView, WMU_GETVIEWCOMMAND, 0, 0), 551);
    // WM_CLOSE only minimises the view, so the fixture's own way of closing is needed to see the
    // state without one.
    CloseView();
    EXPECT_EQ(g_pTrackView, nullptr);
    EXPECT_EQ(GetTrackViewCurrentTrack(), 0) << "no Track view: track 0";
    OpenView();
}

// Ends the menu that is open on this thread, once: the timer is stopped first so that it cannot
// close a later menu.
void CALLBACK EndMenuProc(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    EndMenu();
}

TEST_F(TrackFrame, RightClickMakesTheRowCurrentAndSelectsItsClipsBeforeTheMenu)
{
    CTRACK* pTrack = AddTrack(3, "Keys");
    CSTREAM* pSecond = CSTREAM::CREATE(pTrack);
    ASSERT_TRUE(pSecond);
    POINT pt = CellCentre(TVCOL_NAME, 3);
    // The timer is set before the click, because an open menu runs a message loop of its own, and
    // the timer still fires in it.
    SetTimer(NULL, 0, 100, EndMenuProc);             // the menu goes away by itself
    SendMessage(Sheet(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
    CTestFrame::Pump();
    EXPECT_EQ(GetTrackViewCurrentTrack(), 3);
    EXPECT_EQ(View()->m_aCol[View()->m_nCursorCol].wId, TVCOL_STATUS) << "the cursor column stays";
    // AddTrack gave the track one clip and CREATE a second; the click selects both.
    EXPECT_EQ(View()->m_sel.m_pClips->GetClipCount(), 2);
}

TEST_F(TrackFrame, ViewOptionsStoreTheirChecksOnOkOnly)
{
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            CheckDlgButton(hDlg, 127, BST_CHECKED);
            CheckDlgButton(hDlg, 128, BST_UNCHECKED);
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        SendMessage(g_hwndTrackView, WM_COMMAND, 874, 0);
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    // Both checks were turned round before Cancel, so these are the values the view had before,
    // not ones the dialog stored.
    EXPECT_EQ(View()->m_bVerticalRules, 0);
    EXPECT_EQ(View()->m_bDrawClipNames, 1);
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            CheckDlgButton(hDlg, 127, BST_CHECKED);
            CheckDlgButton(hDlg, 128, BST_UNCHECKED);
            CheckDlgButton(hDlg, 129, BST_CHECKED);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        SendMessage(g_hwndTrackView, WM_COMMAND, 874, 0);
    }
    EXPECT_EQ(View()->m_bVerticalRules, 1);
    EXPECT_EQ(View()->m_bDrawClipNames, 0);
    EXPECT_EQ(View()->m_bDrawClipContents, 1);
    EXPECT_EQ(GetFocus(), Sheet()) << "the focus comes back to the sheet";
    // The new view has none of the old one's fields, so the option must have been stored outside
    // it.
    ReopenView();
    EXPECT_EQ(View()->m_bVerticalRules, 1) << "kept in the INI";
}

} // namespace

namespace {

// Track > Wipe on the view's time selection: every clip of the selected track
// that meets the range goes, from either side; the others stay
TEST_F(TrackFrame, WipeOnTheTimeSelectionTakesEveryClipThatMeetsTheRange)
{
    // The range is 1000 to 2000. A clip goes if it starts at or before 2000 and its last event is
    // at or after 1000: 500 to 1100 reaches in, 800 to 2500 spans it, while 0 to 400 and 2100 to
    // 2400 lie wholly outside.
    static const struct { LONG lStart, lLast; BOOL bGoes; } s_aClips[] = {
        { 0, 400, FALSE }, { 500, 1100, TRUE }, { 800, 2500, TRUE }, { 1000, 2000, TRUE },
        { 1200, 1300, TRUE }, { 1800, 2300, TRUE }, { 2100, 2400, FALSE },
    };
    // FALSE leaves out the clip AddTrack otherwise makes, so the track holds just the clips of the
    // table.
    CTRACK* t = AddTrack(0, "One", FALSE);
    for (const auto& c : s_aClips) {
        CSTREAM* p = CSTREAM::CREATE(t);
        CEVENT e(EVK_NOTE);
        e.SETTIME(c.lStart); e.SETKEY(60); e.SETVELOCITY(64); e.SETDURATION(10);
        p->APPEND(e);
        e.SETTIME(c.lLast);
        p->APPEND(e);
        p->SETSTARTTIME(c.lStart, FALSE);
    }
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    CTimeSelection* pTime = View()->m_sel.m_pTime;
    pTime->SelectTrack(0, TRUE);
    pTime->SetSelFrom(1000);
    pTime->SetSelThru(2000);
    SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_TRACK_WIPE, 0);
    CTestFrame::Pump();
    // What is left is told by its start times in track order, so the table has to keep the clips
    // in the order they are created. The wanted text is " 0 2100".
    std::string sLeft, sWant;
    for (const auto& c : s_aClips)
        if (!c.bGoes) sWant += " " + std::to_string(c.lStart);
    for (int i = 0; i < Track(0)->m_streams.GETCOUNT(); i++)
        sLeft += " " + std::to_string(Track(0)->m_streams[i]->GETSTARTTIME());
    EXPECT_EQ(sWant, sLeft);
}

} // namespace
