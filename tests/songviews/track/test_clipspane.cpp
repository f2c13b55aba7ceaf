// The clips pane: its time map, ruler labels, selecting with the mouse, moving
// and copying clips by dragging (with undo), the ruler click that sets Now and
// the Now line drawn and taken back by inversion.
#include "trackviewtest.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/clipselection.h"
#include "core/timeselection.h"
#include "core/undo.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"

namespace {

// Drives a track view's clips pane with window messages and a few direct calls, then compares the
// song, the selection, the undo list and the pixels on screen with worked-out values. A case
// usually places clips with AddClip, takes a point inside one from Centre and passes it to Mouse,
// which returns once the pane has handled the message, so state can be checked between press, move
// and release. Through such a gesture m_nDragState goes from 0 to 1 at the press on a clip, to 2
// when the drag begins, and back to 0 at the release or cancel. Times are written in P, the ticks
// of a quarter note, so expected values hold for any timebase.
class ClipsPane : public TrackViewTest {
protected:
    // Runs before each case, so a case can count on origin 0, no snapping and a view timebase
    // equal to the song's. A case that wants something else sets it after this.
    void SetUp() override
    {
        // The base set-up has to come first, since View() is used straight after it.
        TrackViewTest::SetUp();
        View()->m_nTimebase = (WORD)g_pSeq->m_nTimebase;
        View()->m_lTimeOrigin = 0;
        View()->m_snap.nTicks = 0;              // no snapping unless a case asks for it
    }
    HWND Pane() { return View()->m_hwndClips; }
    // a track with one clip of notes from lStart, lLength ticks long
    CSTREAM* AddClip(int nTrack, LONG lStart, LONG lLength)
    {
        // An existing track is reused, so a case can make the track first with its own name and
        // patch and then add the clip to it.
        CTRACK* p = Track(nTrack) ? Track(nTrack) : CTRACK::CREATE(g_pSeq, nTrack);
        CSTREAM* pClip = CSTREAM::CREATE(p);
        pClip->SETSTARTTIME(lStart);
        CEVENT e(EVK_NOTE);
        e.SETKEY(60);
        e.SETVELOCITY(90);
        e.SETDURATION((int)lLength);
        // The note gets the same start as the clip, in song time and not as an offset from the
        // clip's start.
        e.SETTIME(lStart);
        pClip->APPEND(e);
        // Only marks the pane for painting. A case that reads pixels must force the paint itself
        // with RedrawWindow.
        InvalidateRect(Pane(), NULL, TRUE);
        return pClip;
    }
    // The point is in client coordinates for the scroll and zoom of this moment. After either
    // changes it no longer lies on the clip and has to be taken again.
    POINT Centre(CSTREAM* pClip)
    {
        RECT rc = GetClipRect(View(), pClip);
        return POINT{ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 };
    }
    void Mouse(UINT msg, int x, int y, WPARAM keys = 0)
    {
        // SendMessage calls the window procedure directly, without the message queue. The casts to
        // short keep negative coordinates intact, which the cases that drag left of the pane
        // depend on.
        SendMessage(Pane(), msg, keys, MAKELPARAM((short)x, (short)y));
    }
    // Sent messages do not change the thread's keyboard state, so code that asks for the Ctrl key
    // itself would not see MK_CONTROL. This sets the state that GetKeyState reads; it stays until
    // changed, so a case must pair TRUE with FALSE.
    void SetCtrl(BOOL bDown)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        // The high bit is the one that means "down". The other 255 keys are written back as they
        // were read.
        keys[VK_CONTROL] = bDown ? 0x80 : 0;
        SetKeyboardState(keys);
    }
};

TEST_F(ClipsPane, TimeAndPixelsMapBothWaysAtEveryZoom)
{
    const LONG P = View()->m_nTimebase;
    static const struct { int nZoomX; LONG lOrigin; } s_a[] = { { 1, 0 }, { 4, 0 }, { 4, 1000 }, { 20, 480 } };
    for (const auto& c : s_a) {
        View()->m_nZoomX = (WORD)c.nZoomX;
        View()->m_lTimeOrigin = c.lOrigin;
        EXPECT_EQ(ClipsTimeToX(View(), c.lOrigin), 0);
        EXPECT_EQ(ClipsTimeToX(View(), c.lOrigin + P), c.nZoomX) << "a quarter note is ZoomX pixels";
        EXPECT_EQ(ClipsTimeToX(View(), c.lOrigin + 10 * P), 10 * c.nZoomX);
        // Going from pixel to time and back must give the same pixel, also at positions that are
        // not on a quarter note, such as 7 at zoom 4. The other direction is not tested, because
        // several ticks can share one pixel.
        for (int x : { 0, 7, 100, 333 })
            EXPECT_EQ(ClipsTimeToX(View(), ClipsXToTime(View(), x)), x) << c.nZoomX << " x " << x;
    }
    View()->m_nZoomX = 4;
    View()->m_lTimeOrigin = 0;
    CSTREAM* pClip = AddClip(2, 4 * P, 8 * P);
    RECT rc = GetClipRect(View(), pClip);
    // The clip starts 4 quarters after the origin at 4 pixels each, so 4 * 4 = 16.
    EXPECT_EQ(rc.left, 16);
    // The right side is one pixel beyond the end time's position, as a RECT's right edge is not
    // part of the rectangle.
    EXPECT_EQ(rc.right, ClipsTimeToX(View(), pClip->GETENDTIME()) + 1);
    // Track 2 is the third row, two line heights below the ruler. The added 1 and the height of
    // g_cyLine - 1 leave one pixel row free between clips on neighbouring tracks.
    EXPECT_EQ(rc.top, View()->m_cyRuler + 2 * g_cyLine + 1);
    EXPECT_EQ(rc.bottom, rc.top + g_cyLine - 1);
    int nTrack;
    CSTREAM* pHit;
    POINT pt = Centre(pClip);
    EXPECT_TRUE(ClipFromPoint(View(), pt.x, pt.y, &nTrack, &pHit));
    EXPECT_EQ(pHit, pClip);
    // Three pixels left of the clip is a miss, yet nTrack still holds the row's track, so callers
    // can use it for a spot without a clip.
    EXPECT_FALSE(ClipFromPoint(View(), rc.left - 3, pt.y, &nTrack, &pHit));
    EXPECT_EQ(nTrack, 2);
    // scrolled down two rows, the same clip is two rows higher
    View()->m_nTopRow = 2;
    // Track 2 minus top row 2 is row 0, directly under the ruler.
    EXPECT_EQ(GetClipRect(View(), pClip).top, View()->m_cyRuler + 1);
    View()->m_nTopRow = 0;
}

TEST_F(ClipsPane, RulerLabelsAreSpacedSoTheirTextFits)
{
    // The step is a whole-number division that drops the remainder: 44 / 16 gives 2, and two
    // measures of 16 pixels make 32, enough for a label of 28. At zoom 1, 32 / 4 gives 8, again 32
    // pixels. A label without width still gives step 1, not 0.
    static const struct { int nZoomX, cxLabel, nStep; } s_a[] = {
        { 20, 28, 1 },      // 80 pixels a measure: every measure
        { 4, 28, 2 },       // 16 pixels: (16 + 28) / 16
        { 1, 28, 8 },       // 4 pixels: (4 + 28) / 4
        { 1, 0, 1 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(ClipsRulerLabelStep(c.nZoomX, c.cxLabel), c.nStep) << c.nZoomX;
}

TEST_F(ClipsPane, ClickShiftClickAndBandSelectClips)
{
    const LONG P = View()->m_nTimebase;
    // The three clips lie on a falling diagonal: a ends at 4 P, b runs from 8 P to 12 P one row
    // lower, and c starts at 40 P on the third row. The band can so take in a and b while c stays
    // outside it both to the right and below.
    CSTREAM* a = AddClip(0, 0, 4 * P);
    CSTREAM* b = AddClip(1, 8 * P, 4 * P);
    CSTREAM* c = AddClip(2, 40 * P, 4 * P);
    CClipSelection* pClips = View()->m_sel.m_pClips;
    POINT pa = Centre(a), pb = Centre(b);
    Mouse(WM_LBUTTONDOWN, pa.x, pa.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, pa.x, pa.y);
    EXPECT_TRUE(pClips->IsClipSelected(a));
    EXPECT_EQ(View()->m_nDragState, 0) << "a click and release within 2 pixels starts no drag";
    // Shift adds to the selection; without it the press on b would be a plain click. The same
    // Shift-click on a clip already selected takes it out, as the next press on a shows.
    Mouse(WM_LBUTTONDOWN, pb.x, pb.y, MK_LBUTTON | MK_SHIFT);
    Mouse(WM_LBUTTONUP, pb.x, pb.y);
    EXPECT_TRUE(pClips->IsClipSelected(a) && pClips->IsClipSelected(b));
    Mouse(WM_LBUTTONDOWN, pa.x, pa.y, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(GetCapture(), (HWND)NULL) << "a Shift-click that deselects starts no drag";
    EXPECT_FALSE(pClips->IsClipSelected(a));
    // a band from an empty spot over the first two rows' clips, wholly inside it
    int y0 = View()->m_cyRuler + 2, y1 = GetClipRect(View(), b).bottom - 1;
    // Just right of b's end but at the height of row 0, where a ended long before, so the press
    // hits no clip.
    int x1 = GetClipRect(View(), b).right + 2;
    Mouse(WM_LBUTTONDOWN, x1, y0, MK_LBUTTON);
    EXPECT_TRUE(pClips->IsEmpty()) << "a press off the clips clears the selection";
    // The band is pulled leftwards, so its start is the right edge and its end the left one. It
    // must select the same clips as one drawn the other way.
    Mouse(WM_MOUSEMOVE, 0, y1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 0, y1);
    EXPECT_TRUE(pClips->IsClipSelected(a) && pClips->IsClipSelected(b));
    EXPECT_FALSE(pClips->IsClipSelected(c));
    EXPECT_EQ(pClips->GetClipCount(), 2);
}

TEST_F(ClipsPane, InTimeModeABandSelectsTimeAndTracks)
{
    const LONG P = View()->m_nTimebase;
    AddClip(0, 0, 16 * P);
    AddClip(1, 0, 16 * P);
    AddClip(3, 0, 16 * P);
    // Switches the view to selecting time by sending the command its button would send.
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    int x0 = ClipsTimeToX(View(), 2 * P), x1 = ClipsTimeToX(View(), 6 * P);
    // The end point is 2 pixels into the fourth row, so the band touches rows 0 to 3 without
    // covering the last one fully. Touching a row is enough to select its track.
    int yTop = View()->m_cyRuler + 1, yBottom = View()->m_cyRuler + 3 * g_cyLine + 2;    // rows 0..3
    Mouse(WM_LBUTTONDOWN, x0, yTop, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, yBottom, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, yBottom);
    CTimeSelection* pTime = View()->m_sel.m_pTime;
    EXPECT_EQ(pTime->GetFrom(), 2 * P);
    // The last tick is included in the range, so a band that ends at 6 P gives 6 P - 1 and the
    // tick at 6 P is left out.
    EXPECT_EQ(pTime->GetThru(), 6 * P - 1);
    EXPECT_TRUE(pTime->IsTrackSelected(0) && pTime->IsTrackSelected(1) && pTime->IsTrackSelected(3));
    EXPECT_FALSE(pTime->IsTrackSelected(2)) << "no track there";
}

TEST_F(ClipsPane, DragMoveAcrossTimeAndTracksUndoesAndRedoes)
{
    const LONG P = View()->m_nTimebase;
    CTRACK* pFirst = AddTrack(0, "Lead");
    pFirst->SETPATCH(33);
    CSTREAM* pClip = AddClip(0, 4 * P, 4 * P);
    // With snapping on, the drop must fall on a whole quarter. A move of 3 zoom units is exactly 3
    // quarters, so the clip goes from 4 P to 7 P.
    View()->m_snap.nTicks = (short)P;      // whole quarter notes
    POINT pt = Centre(pClip);
    Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    EXPECT_EQ(View()->m_nDragState, 1);
    Mouse(WM_MOUSEMOVE, pt.x + 1, pt.y, MK_LBUTTON);
    EXPECT_EQ(View()->m_nDragState, 1) << "less than 2 pixels";
    // Two row heights down from track 0 is track 2, which does not exist yet, so the drop also has
    // to create it.
    int dx = 3 * View()->m_nZoomX, dy = 2 * TrackViewRowHeight(View());
    Mouse(WM_MOUSEMOVE, pt.x + dx, pt.y + dy, MK_LBUTTON);
    EXPECT_EQ(View()->m_nDragState, 2);
    Mouse(WM_MOUSEMOVE, pt.x + dx, pt.y + dy, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, pt.x + dx, pt.y + dy);
    EXPECT_EQ(View()->m_nDragState, 0);
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_EQ(pClip->GETSTARTTIME(), 7 * P);
    // The track pointer is checked with ASSERT because the next line reads through it; a failed
    // EXPECT would carry on and use NULL.
    ASSERT_TRUE(pClip->GETTRACK());
    EXPECT_EQ(pClip->GETTRACK()->m_nNumber, 2);
    ASSERT_TRUE(Track(2));
    EXPECT_EQ(Track(2)->m_nPatch, 33) << "a new destination takes the old track's properties";
    ASSERT_EQ(GetUndoCount(), 1);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), "Drag Move");
    EXPECT_TRUE(UndoLast());
    // pClip is still used after the move, after Undo and after Redo: the same clip object travels
    // between the tracks and is not replaced by a copy.
    EXPECT_EQ(pClip->GETSTARTTIME(), 4 * P);
    EXPECT_EQ(pClip->GETTRACK()->m_nNumber, 0);
    EXPECT_TRUE(RedoNext());
    EXPECT_EQ(pClip->GETSTARTTIME(), 7 * P);
    EXPECT_EQ(pClip->GETTRACK()->m_nNumber, 2);
}

TEST_F(ClipsPane, MovesStopAtTheFirstAndLastTrackAndTheSongStart)
{
    const LONG P = View()->m_nTimebase;
    CSTREAM* pLow = AddClip(254, 2 * P, P);
    // ClipsPaneDropClips works on the selection, and no mouse press has selected the clip here, so
    // the case adds it by hand.
    View()->m_sel.m_pClips->AddClip(pLow);
    // Both amounts go too far: 254 + 5 would be track 259 and 2 P - 10 P would be before the
    // start. Each is limited by itself, to 255 and 0, and the drop still counts as a change.
    EXPECT_TRUE(ClipsPaneDropClips(View(), -10 * P, 5, FALSE));
    EXPECT_EQ(pLow->GETTRACK()->m_nNumber, 255) << "not beyond the last track";
    EXPECT_EQ(pLow->GETSTARTTIME(), 0) << "not before the song's start";
    EXPECT_TRUE(UndoLast());
    EXPECT_EQ(pLow->GETTRACK()->m_nNumber, 254);
    EXPECT_EQ(pLow->GETSTARTTIME(), 2 * P);
    EXPECT_FALSE(ClipsPaneDropClips(View(), 0, 0, FALSE)) << "nothing to do, nothing recorded";
    // The undone move is still in the count, since its entry is kept for Redo. The drop with both
    // amounts 0 adds nothing to it.
    EXPECT_EQ(GetUndoCount(), 1);
}

TEST_F(ClipsPane, CtrlDragCopiesAndUndoRemovesTheCopies)
{
    const LONG P = View()->m_nTimebase;
    CSTREAM* pClip = AddClip(1, 0, 4 * P);
    POINT pt = Centre(pClip);
    // Ctrl is set both in the keyboard state and in the message flags for the whole drag,
    // including the release.
    SetCtrl(TRUE);
    Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON | MK_CONTROL);
    int dy = 3 * TrackViewRowHeight(View());
    Mouse(WM_MOUSEMOVE, pt.x, pt.y + dy, MK_LBUTTON | MK_CONTROL);
    Mouse(WM_LBUTTONUP, pt.x, pt.y + dy, MK_CONTROL);
    // Released before the first ASSERT, which would leave the case at once and keep Ctrl down for
    // the cases that follow.
    SetCtrl(FALSE);
    EXPECT_EQ(pClip->GETTRACK()->m_nNumber, 1) << "the dragged clip stays";
    // Three rows below track 1 is track 4, created by the drop to hold the copy.
    ASSERT_TRUE(Track(4));
    ASSERT_EQ(Track(4)->m_streams.GETCOUNT(), 1);
    EXPECT_EQ(Track(4)->m_streams.GETAT(0)->GETCOUNT(), 1);
    ASSERT_EQ(GetUndoCount(), 1);
    EXPECT_TRUE(UndoLast());
    // Passes whether Undo removes the new track or leaves it empty. The first half of the test
    // keeps a missing track from being read.
    EXPECT_FALSE(Track(4) && Track(4)->m_streams.GETCOUNT()) << "Undo removes the copy";
    ASSERT_TRUE(Track(1));
    EXPECT_EQ(Track(1)->m_streams.GETCOUNT(), 1);
}

TEST_F(ClipsPane, EscapeOrCancelEndsADragWithoutChange)
{
    const LONG P = View()->m_nTimebase;
    CSTREAM* pClip = AddClip(0, 4 * P, 4 * P);
    POINT pt = Centre(pClip);
    // Both ways out run on the same clip and the same point, which works because neither round may
    // move the clip.
    for (UINT msgEnd : { (UINT)WM_KEYDOWN, (UINT)WM_CANCELMODE }) {
        Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, pt.x + 20, pt.y, MK_LBUTTON);
        EXPECT_EQ(View()->m_nDragState, 2);
        SendMessage(Pane(), msgEnd, msgEnd == WM_KEYDOWN ? VK_ESCAPE : 0, 0);
        EXPECT_EQ(View()->m_nDragState, 0);
        EXPECT_EQ(GetCapture(), (HWND)NULL);
        // A user still holds the button when pressing Escape, so the release arrives after the
        // drag is over. It must not drop the clip.
        Mouse(WM_LBUTTONUP, pt.x + 20, pt.y);
        EXPECT_EQ(pClip->GETSTARTTIME(), 4 * P);
    }
    EXPECT_EQ(GetUndoCount(), 0);
    // held 200 ms without moving, a drag starts; dropped in place it does nothing
    Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    DWORD dwStart = GetTickCount();
    // The pane is sent nothing more here, so the drag can begin only through messages that Pump
    // hands on. The limit of 3 seconds ends the wait if it never does; the unsigned subtraction
    // stays right when the tick count wraps.
    while (View()->m_nDragState == 1 && GetTickCount() - dwStart < 3000) {
        CTestFrame::Pump();
        Sleep(10);
    }
    EXPECT_EQ(View()->m_nDragState, 2);
    Mouse(WM_LBUTTONUP, pt.x, pt.y);
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(ClipsPane, RulerClickSetsNowAndTheNowLineIsTakenBackByInversion)
{
    const LONG P = View()->m_nTimebase;
    AddClip(0, 0, 16 * P);
    // GetPixel reads what is on the screen, so the window is brought to the front and painted
    // before the first sample.
    SetForegroundWindow(m_frame->hwnd());
    RedrawWindow(Pane(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC hdc = GetDC(Pane());
    // Takes one pixel column over three row heights below the ruler. Comparing whole columns
    // covers clip, gap and background pixels alike, which inversion changes to different colours.
    auto column = [&](int x) {
        std::vector<COLORREF> v;
        for (int y = View()->m_cyRuler; y < View()->m_cyRuler + 3 * g_cyLine; y++) v.push_back(GetPixel(hdc, x, y));
        return v;
    };
    int xNew = ClipsTimeToX(View(), 8 * P);
    std::vector<COLORREF> before = column(xNew);
    // Now is still at 0 here, so this column is read with the line on it.
    std::vector<COLORREF> beforeZero = column(0);
    // a click in the measure band moves Now there, the line with it
    Mouse(WM_LBUTTONDOWN, xNew, g_cyLine + g_cyLine / 2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, xNew, g_cyLine + g_cyLine / 2);
    EXPECT_EQ(g_pSeq->m_lNow, 8 * P);
    // m_lNowDrawn is the time at which the line stands on the screen. Inverting a second time
    // restores the pixels only at that very place, so it has to follow each drawing of the line.
    EXPECT_EQ(View()->m_lNowDrawn, 8 * P);
    std::vector<COLORREF> after = column(xNew);
    EXPECT_NE(after[0], before[0]) << "the line is drawn by inversion";
    EXPECT_NE(column(0), beforeZero) << "the line left its old place";
    // moving it back restores every pixel it covered
    ClipsPaneSetNow(View(), 0);
    EXPECT_EQ(column(xNew), before);
    // a scroll of the time line leaves no trail of the line behind
    ClipsPaneSetNow(View(), 8 * P);
    // One step to the right moves the time line by a quarter, so everything, the Now line
    // included, goes ZoomX pixels to the left.
    ClipsPaneOnHScroll(View(), SB_LINERIGHT, 0);
    int xMoved = ClipsTimeToX(View(), 8 * P);
    EXPECT_EQ(xMoved, xNew - View()->m_nZoomX);
    // Both columns are read before the full repaint, which would wipe out a trail and leave
    // nothing to find.
    std::vector<COLORREF> scrolled = column(xNew), scrolledLine = column(xMoved);
    RedrawWindow(Pane(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(column(xNew), scrolled) << "what the scroll left equals a fresh paint";
    EXPECT_EQ(column(xMoved), scrolledLine);
    ReleaseDC(Pane(), hdc);
}

TEST_F(ClipsPane, DraggingPastTheEdgeScrollsAndTheOutlineKeepsItsPlaceInTime)
{
    const LONG P = View()->m_nTimebase;
    // Starting at 8 P leaves quarters to the left of the pane for the drag to scroll into.
    View()->m_lTimeOrigin = 8 * P;
    CSTREAM* pClip = AddClip(0, 12 * P, 4 * P);
    RedrawWindow(Pane(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    POINT pt = Centre(pClip);
    // Distance from the clip's left edge to the point held. The clip keeps this distance to the
    // mouse, so the drop time has to take it into account.
    int xGrab = pt.x - GetClipRect(View(), pClip).left;
    Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, pt.x + 4, pt.y, MK_LBUTTON);
    ASSERT_EQ(View()->m_nDragState, 2);
    // The start point is kept in pixels, so a scroll must shift it. Its time is noted here to show
    // that it still means the same place in the song afterwards.
    LONG lStartTime = ClipsXToTime(View(), View()->m_ptDragStart.x);
    Mouse(WM_MOUSEMOVE, -5, pt.y, MK_LBUTTON);          // left of the pane: one quarter back
    EXPECT_EQ(View()->m_lTimeOrigin, 7 * P);
    EXPECT_EQ(ClipsXToTime(View(), View()->m_ptDragStart.x), lStartTime) << "the drag start moved with the time line";
    // The same position sent again scrolls again: each move outside the pane counts, not only the
    // one that crosses the edge.
    Mouse(WM_MOUSEMOVE, -5, pt.y, MK_LBUTTON);
    EXPECT_EQ(View()->m_lTimeOrigin, 6 * P);
    Mouse(WM_LBUTTONUP, 0, pt.y);
    // the grab point went to the pane's left edge, where the time line now starts
    EXPECT_EQ(pClip->GETSTARTTIME(), std::max(0L, ClipsXToTime(View(), -xGrab)));
    EXPECT_LT(pClip->GETSTARTTIME(), 12 * P) << "moved earlier";
    EXPECT_TRUE(UndoLast());
    EXPECT_EQ(pClip->GETSTARTTIME(), 12 * P);
}

TEST_F(ClipsPane, AClickInTheMarkerBandSelectsUpToTheNextMarker)
{
    const LONG P = View()->m_nTimebase;
    CMARKER m;
    m.m_lTime = 4 * P;
    m.m_strName.SETTEXT("Verse");
    g_pSeq->m_markerMap.ADD(m);
    m.m_lTime = 12 * P;
    m.m_strName.SETTEXT("Chorus");
    g_pSeq->m_markerMap.ADD(m);
    // This clip fills 4 P to 12 P, exactly the stretch between the markers, so touching both
    // limits still counts as inside. The other runs from 10 P to 14 P and only overlaps it.
    CSTREAM* pIn = AddClip(0, 4 * P, 8 * P);
    CSTREAM* pOut = AddClip(1, 10 * P, 4 * P);
    Mouse(WM_LBUTTONDOWN, ClipsTimeToX(View(), 6 * P), g_cyLine / 2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, ClipsTimeToX(View(), 6 * P), g_cyLine / 2);
    EXPECT_TRUE(View()->m_sel.m_pClips->IsClipSelected(pIn));
    EXPECT_FALSE(View()->m_sel.m_pClips->IsClipSelected(pOut)) << "it reaches past the next marker";
    // The same click now selects time, and there the whole stretch is taken on both tracks, even
    // where a clip reaches past its end.
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    Mouse(WM_LBUTTONDOWN, ClipsTimeToX(View(), 6 * P), g_cyLine / 2, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, ClipsTimeToX(View(), 6 * P), g_cyLine / 2);
    CTimeSelection* pTime = View()->m_sel.m_pTime;
    EXPECT_EQ(pTime->GetFrom(), 4 * P);
    EXPECT_EQ(pTime->GetThru(), 12 * P - 1);
    EXPECT_TRUE(pTime->IsTrackSelected(0) && pTime->IsTrackSelected(1));
}

TEST_F(ClipsPane, MiniaturesPutANoteAtTheHeightOfItsKey)
{
    const LONG P = View()->m_nTimebase;
    View()->m_nZoomY = 4;               // room for the heights
    View()->m_nZoomX = 8;
    View()->m_bDrawClipContents = 1;
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 0);
    CSTREAM* pClip = CSTREAM::CREATE(pTrack);
    // Keys at 1/8, 1/2 and 7/8 of the range of 128, far enough apart that a wrong scale or an
    // upside-down drawing would miss them.
    static const int s_anKeys[] = { 16, 64, 112 };
    for (int i = 0; i < 3; i++) {
        CEVENT e(EVK_NOTE);
        e.SETKEY(s_anKeys[i]);
        e.SETDURATION((int)P);
        // Notes of one quarter at 0, 2 P and 4 P leave a silent quarter after each of the first
        // two.
        e.SETTIME((LONG)(2 * i) * P);
        pClip->APPEND(e);
    }
    SetForegroundWindow(m_frame->hwnd());
    RedrawWindow(Pane(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT rc = GetClipRect(View(), pClip);
    // The notes are drawn inside a margin of 2 pixels, so the height for the scale is that of the
    // smaller rectangle.
    InflateRect(&rc, -2, -2);
    int h = rc.bottom - rc.top;
    HDC hdc = GetDC(Pane());
    // The fill colour comes from the upper left corner, which is free of notes: the first note is
    // the lowest key and the highest one starts only at 4 P.
    COLORREF crFill = GetPixel(hdc, rc.left + 1, rc.top + 1);
    for (int i = 0; i < 3; i++) {
        int xMid = ClipsTimeToX(View(), (LONG)(2 * i) * P + P / 2);
        // Measured up from the bottom. With a height of 64, keys 16, 64 and 112 lie 8, 32 and 56
        // pixels above it.
        int y = rc.bottom - h * s_anKeys[i] / 128;
        EXPECT_NE(GetPixel(hdc, xMid, y), crFill) << "key " << s_anKeys[i];
        EXPECT_EQ(GetPixel(hdc, xMid, y - 3), crFill) << "key " << s_anKeys[i] << ": a thin dash";
        // The last note is left out because the clip ends with it and there is no gap behind it to
        // look at.
        if (i < 2) {
            EXPECT_EQ(GetPixel(hdc, ClipsTimeToX(View(), (LONG)(2 * i + 1) * P + P / 2), y), crFill)
                << "nothing between the notes";
        }
    }
    ReleaseDC(Pane(), hdc);
}

TEST_F(ClipsPane, ATimebaseChangeRescalesTheTimeLine)
{
    View()->m_lTimeOrigin = 960;
    View()->m_lNowDrawn = 480;
    int nOld = View()->m_nTimebase;
    // The old timebase is in the low word and the new one in the high word. The view scales its
    // times by new / old, here 2, so 960 becomes 1920 and 480 becomes 960.
    SendMessage(g_hwndTrackView, WMU_SONGCHANGED, HINT_TIMEBASE, MAKELONG(nOld, 2 * nOld));
    EXPECT_EQ(View()->m_nTimebase, 2 * nOld);
    EXPECT_EQ(View()->m_lTimeOrigin, 1920);
    EXPECT_EQ(View()->m_lNowDrawn, 960);
}

} // namespace

namespace {

// A drag held below or above the pane scrolls the rows; the clip then lands on
// the track its outline is over, wherever the drag started.
TEST_F(ClipsPane, AfterTheRowsScrolledTheClipLandsUnderItsOutline)
{
    const LONG P = View()->m_nTimebase;
    const int H = TrackViewRowHeight(View());
    // nScroll is positive for down. The cases use tracks 0, 1, 4 and 5, so a clip left from an
    // earlier case, put back by Undo, is never under the next press.
    static const struct { const char* pszCase; int nTopRow, nTrack, nScroll, nRowsDown; } s_a[] = {
        { "scrolled down one row, dropped on the start row", 0, 0, 1, 0 },
        { "scrolled down two rows, dropped one row lower", 0, 1, 2, 1 },
        { "scrolled up one row", 3, 4, -1, 0 },
        { "scrolled up two rows, dropped three rows lower", 5, 5, -2, 3 },
    };
    for (const auto& c : s_a) {
        TrackViewSetTopRow(View(), c.nTopRow);
        CSTREAM* pClip = AddClip(c.nTrack, 4 * P, 4 * P);
        RedrawWindow(Pane(), NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        POINT pt = Centre(pClip);
        Mouse(WM_LBUTTONDOWN, pt.x, pt.y, MK_LBUTTON);
        // Three pixels are enough to start the drag, which the moves outside the pane need in
        // order to scroll.
        Mouse(WM_MOUSEMOVE, pt.x, pt.y + 3, MK_LBUTTON);
        ASSERT_EQ(View()->m_nDragState, 2) << c.pszCase;
        // Five pixels below the pane's bottom or above the ruler's lower edge. Each move there
        // scrolls one row.
        int yOut = c.nScroll > 0 ? View()->m_cyClips + 5 : View()->m_cyRuler - 5;
        for (int i = 0; i < abs(c.nScroll); i++)
            Mouse(WM_MOUSEMOVE, pt.x, yOut, MK_LBUTTON);
        ASSERT_EQ(View()->m_nTopRow, c.nTopRow + c.nScroll) << c.pszCase;
        // the outline back on the pane, over the row the start row's clip now shows on
        int yDrop = pt.y + c.nRowsDown * H;
        Mouse(WM_MOUSEMOVE, pt.x, yDrop, MK_LBUTTON);
        // Read before the release, while the outline still exists. Its top less the ruler, divided
        // by the row height, is the row on the pane; the top row turns that into a track.
        int nUnder = View()->m_nTopRow + (View()->m_rcDrag.top - View()->m_cyRuler) / H;
        Mouse(WM_LBUTTONUP, pt.x, yDrop);
        ASSERT_TRUE(pClip->GETTRACK()) << c.pszCase;
        // For the last case: top row 5 - 2 = 3, start row 5 - 5 = 0, three rows lower, so track 6.
        // The distance of the mouse from the press alone would give 5 + 3 = 8.
        EXPECT_EQ(nUnder, c.nTopRow + c.nScroll + (c.nTrack - c.nTopRow) + c.nRowsDown) << c.pszCase;
        EXPECT_EQ(pClip->GETTRACK()->m_nNumber, nUnder) << c.pszCase;
        EXPECT_EQ(pClip->GETSTARTTIME(), 4 * P) << c.pszCase;
        EXPECT_TRUE(UndoLast()) << c.pszCase;
        EXPECT_EQ(pClip->GETTRACK()->m_nNumber, c.nTrack) << c.pszCase;
        // Each case starts with an empty undo list, so its UndoLast can only take back its own
        // move.
        ClearUndoHistory();
    }
}

} // namespace

namespace {

// Closes the menu that the right click opens. The menu runs its own message loop, which calls this
// timer while the click is still being handled. The timer is removed first so that it fires once.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    EndMenu();
}

// sheet pixels below the header
std::vector<COLORREF> SheetPixels(HWND hwndSheet)
{
    RECT rc;
    GetClientRect(hwndSheet, &rc);
    HDC hdc = GetDC(hwndSheet);
    std::vector<COLORREF> v;
    // Pixels are stored row by row over the full client width, so index i stands for x = i % width
    // and y = i / width below the header. The case that reports differences relies on this order.
    for (int y = TrackViewHeaderHeight(); y < rc.bottom && y < TrackViewHeaderHeight() + 12 * g_cyLine; y++)
        for (int x = 0; x < rc.right; x += 1)
            v.push_back(GetPixel(hdc, x, y));
    ReleaseDC(hwndSheet, hdc);
    return v;
}

// A right click in the clips pane makes its row current; the sheet's cell
// cursor moves there whole, with nothing of it left on the old row.
TEST_F(ClipsPane, ARightClickMovesTheCellCursorWithoutLeavingMarks)
{
    const LONG P = View()->m_nTimebase;
    for (int n = 0; n < 6; n++) AddClip(n, 0, 8 * P);
    SetForegroundWindow(m_frame->hwnd());
    static const struct { const char* pszCase; int nFrom, nTo; } s_a[] = {
        { "down three rows", 0, 3 },
        { "up one row", 3, 2 },
        { "down one row", 2, 3 },
    };
    for (const auto& c : s_a) {
        SetTrackViewCurrentTrack(View(), c.nFrom);
        RedrawWindow(Sheet(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        int y = View()->m_cyRuler + c.nTo * TrackViewRowHeight(View()) + TrackViewRowHeight(View()) / 2;
        // Must be set before the click, because the sent message does not return until the menu is
        // closed.
        SetTimer(NULL, 0, 50, EndMenuSoon);
        // At 12 P the click is right of the clips, which end at 8 P, so it meets an empty part of
        // the row.
        Mouse(WM_RBUTTONDOWN, ClipsTimeToX(View(), 12 * P), y, MK_RBUTTON);
        Mouse(WM_RBUTTONUP, ClipsTimeToX(View(), 12 * P), y);
        CTestFrame::Pump();
        ASSERT_EQ(View()->m_nCurrentTrack, c.nTo) << c.pszCase;
        // Paints only what the change of track has marked as invalid. A piece of the old cursor
        // outside that area stays visible and shows up against the full repaint below.
        UpdateWindow(Sheet());
        std::vector<COLORREF> after = SheetPixels(Sheet());
        RedrawWindow(Sheet(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        std::vector<COLORREF> fresh = SheetPixels(Sheet());
        // nFirst and nLast are the indexes of the first and last differing pixel and have a
        // meaning only when nDiff is not 0. They are turned into coordinates for the failure text.
        size_t nDiff = 0, nFirst = 0, nLast = 0;
        for (size_t i = 0; i < after.size() && i < fresh.size(); i++)
            if (after[i] != fresh[i]) { if (!nDiff++) nFirst = i; nLast = i; }
        RECT rcSheet;
        GetClientRect(Sheet(), &rcSheet);
        EXPECT_EQ(nDiff, 0u) << c.pszCase << ": what is shown equals a fresh paint; first at "
                             << nFirst % rcSheet.right << "," << nFirst / rcSheet.right << ", last at "
                             << nLast % rcSheet.right << "," << nLast / rcSheet.right;
    }
}

} // namespace
