// The Select, Time-select and Scissors tools of the Audio view through real
// mouse messages on a real frame: clicks, Shift, bands by the row rules,
// drags within and across rows with Ctrl read at the release, drops at 0
// and past the end, snapped outlines, Escape and a lost capture, cuts.
#include "audtoolfixture.h"
#include "audio/view/audselecttool.h"

namespace {

using Pairs = std::vector<std::pair<LONG, LONG>>;
using Sel = std::vector<std::pair<int, LONG>>;

class AudioSelectTool : public AudioToolsTest {
protected:
    // A (row 0, 1600..3200), B (row 0, 4800..6400), C (row 1, 1600..3200); 16 samples a pixel
    void MakeThree(LONG lDenom = 16)
    {
        Make({ { 0, 1600, 1600, "A" }, { 0, 4800, 1600, "B" }, { 1, 1600, 1600, "C" } }, lDenom);
    }
    CAudSelectTool* Tool() { return dynamic_cast<CAudSelectTool*>(m_p->pTool); }
    // a point in an event's body, clear of its name and knob
    int XIn(LONG lStart) const { return X(lStart) + 40; }
    // press, move in steps, release
    void Drag(int x0, int y0, int x1, int y1, UINT nKeysDown = 0, UINT nKeysMove = 0, UINT nKeysUp = 0)
    {
        Down(x0, y0, nKeysDown);
        for (int i = 1; i <= 4; i++)
            Move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, nKeysMove);
        Up(x1, y1, nKeysUp);
    }
    std::string LastUndoName()
    {
        CUndoable* p = GetUndoEntry(GetUndoPosition() - 1);
        return p ? p->GetName() : "";
    }
};

TEST_F(AudioSelectTool, ClicksSelectShiftTogglesAndAPressAloneChangesNothing)
{
    MakeThree();
    int y0 = YRow(0);
    Down(XIn(1600), y0); Up(XIn(1600), y0);
    EXPECT_EQ(Selected(), (Sel{ { 0, 1600 } }));
    Down(XIn(4800), y0); Up(XIn(4800), y0);
    EXPECT_EQ(Selected(), (Sel{ { 0, 4800 } }));
    Down(XIn(1600), y0, MK_SHIFT); Up(XIn(1600), y0, MK_SHIFT);
    EXPECT_EQ(Selected(), (Sel{ { 0, 1600 }, { 0, 4800 } }));
    // Shift on a selected event deselects it and starts no drag
    Down(XIn(1600), y0, MK_SHIFT);
    EXPECT_NE(GetCapture(), m_p->hwndClips);
    EXPECT_TRUE(PointerFree());
    Up(XIn(1600), y0, MK_SHIFT);
    EXPECT_EQ(Selected(), (Sel{ { 0, 4800 } }));
    // a press on a selected event and its release, no move: no command
    int nUndo = GetUndoCount();
    Down(XIn(4800), y0);
    EXPECT_EQ(GetCapture(), m_p->hwndClips);
    EXPECT_FALSE(PointerFree()) << "the block is kept within the rows";
    Up(XIn(4800), y0);
    EXPECT_TRUE(PointerFree());
    EXPECT_EQ(GetUndoCount(), nUndo);
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } }));
    // empty space: nothing selected
    Down(X(8000), y0); Up(X(8000), y0);
    EXPECT_TRUE(Selected().empty());
    // the right button selects too, but holds nothing afterwards
    Send(m_p->hwndClips, WM_RBUTTONDOWN, MK_RBUTTON, XIn(1600), YRow(1));
    EXPECT_EQ(Selected(), (Sel{ { 1, 1600 } }));
    EXPECT_NE(GetCapture(), m_p->hwndClips);
    EXPECT_TRUE(PointerFree());
}

TEST_F(AudioSelectTool, BandsTakeWholeRowsForEventsAndTouchedRowsForTime)
{
    MakeThree();
    int top0 = AudioRowTop(m_p, 0), top1 = AudioRowTop(m_p, 1), top2 = AudioRowTop(m_p, 2);
    // rows: 0 and 1 their tops, 2 the bottom of row 1, 3 the middle of row 0
    static const struct {
        const char* pszCase;
        BOOL bSelectC;
        LONG la; int ya; LONG lb; int yb; UINT nKeys;
        Sel want;
    } s_a[] = {
        { "row 0 covered", FALSE, 1500, 0, 6500, 1, 0, { { 0, 1600 }, { 0, 4800 } } },
        { "row 0 half, row 1 covered", FALSE, 1500, 3, 6500, 2, 0, { { 1, 1600 } } },
        { "both rows, only A and C inside", FALSE, 1500, 0, 3300, 2, 0, { { 0, 1600 }, { 1, 1600 } } },
        { "B cut by the band's end", FALSE, 4000, 0, 6000, 1, 0, {} },
        { "Shift adds row 0 to C", TRUE, 1500, 0, 6500, 1, MK_SHIFT, { { 0, 1600 }, { 0, 4800 }, { 1, 1600 } } },
        { "Shift again takes it out", FALSE, 1500, 0, 6500, 1, MK_SHIFT, { { 1, 1600 } } },
        { "drawn upwards", FALSE, 6500, 2, 1500, 1, 0, { { 1, 1600 } } },
    };
    const int aY[] = { top0, top1, top2, top0 + 32 };
    for (const auto& c : s_a) {
        if (c.bSelectC) {
            Down(XIn(1600), YRow(1)); Up(XIn(1600), YRow(1));
        }
        Drag(X(c.la), aY[c.ya], X(c.lb), aY[c.yb], c.nKeys, c.nKeys, c.nKeys);
        EXPECT_EQ(Selected(), c.want) << c.pszCase;
        EXPECT_FALSE(Tool()->IsBanding());
    }
    // time mode: the sample range and every row the band touches
    SendMessage(m_hwnd, WM_CHAR, 't', 0);
    CTestFrame::Pump();
    ASSERT_EQ(m_p->pSelection->bTimeSelect, 1);
    Drag(X(1000), top0 + 40, X(2000), top1 + 5);
    CSampleTimeSelection* pTime = m_p->pSelection->pTime;
    EXPECT_EQ(pTime->GetFromSample(), PixelsToSamples(X(1000), m_p->hScale));
    EXPECT_EQ(pTime->GetThruSample(), PixelsToSamples(X(2000), m_p->hScale));
    EXPECT_TRUE(pTime->IsTrackSelected(0));
    EXPECT_TRUE(pTime->IsTrackSelected(1));
    Drag(X(1000), top1 + 40, X(2000), top1 + 50);
    EXPECT_FALSE(pTime->IsTrackSelected(0));
    EXPECT_TRUE(pTime->IsTrackSelected(1));
    EXPECT_FALSE(m_p->pSelection->IsEmpty());
}

TEST_F(AudioSelectTool, ADragMovesWithinAndAcrossRowsAsOneUndoableStep)
{
    MakeThree();
    // within the row: 50 pixels are 800 samples
    Drag(XIn(1600), YRow(0), XIn(1600) + 50, YRow(0));
    EXPECT_EQ(Starts(0), (Pairs{ { 2400, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(LastUndoName(), "Drag Move");
    EXPECT_EQ(Selected(), (Sel{ { 0, 2400 } })) << "the moved event stays selected";
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } }));
    // A and B down a row, 10 pixels left: one step; Undo puts both rows back
    Down(XIn(1600), YRow(0)); Up(XIn(1600), YRow(0));
    Down(XIn(4800), YRow(0), MK_SHIFT); Up(XIn(4800), YRow(0), MK_SHIFT);
    int nUndo = GetUndoPosition();
    Drag(XIn(4800), YRow(0), XIn(4800) - 10, YRow(1));
    EXPECT_EQ(GetUndoPosition(), nUndo + 1);
    EXPECT_TRUE(Starts(0).empty());
    EXPECT_EQ(Starts(1), (Pairs{ { 1440, 1600 }, { 1600, 1600 }, { 4640, 1600 } }));
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, 1600 } }));
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_TRUE(Starts(0).empty());
    EXPECT_EQ(Starts(1).size(), 3u);
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    // C up into row 0: the row's clip takes it
    Down(XIn(1600), YRow(1)); Up(XIn(1600), YRow(1));
    Drag(XIn(1600), YRow(1), XIn(1600) + 100, YRow(0));
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 3200, 1600 }, { 4800, 1600 } }));
    EXPECT_TRUE(Starts(1).empty());
    // back where it was after snapping: no command
    nUndo = GetUndoCount();
    Down(XIn(3200), YRow(0)); Up(XIn(3200), YRow(0));
    Drag(XIn(3200), YRow(0), XIn(3200) + 30, YRow(0) + 3);
    ASSERT_EQ(GetUndoCount(), nUndo + 1);
    Drag(XIn(3200) + 30, YRow(0), XIn(3200), YRow(0));
    EXPECT_EQ(GetUndoCount(), nUndo + 2);
    int n = GetUndoCount();
    Down(XIn(3200), YRow(0));
    Move(XIn(3200) + 40, YRow(0));
    Move(XIn(3200), YRow(0) + 5);
    Up(XIn(3200), YRow(0) + 5);
    EXPECT_EQ(GetUndoCount(), n) << "a drag back to its place files nothing";
}

// into a row whose track has no clip: a clip is made for it, and Undo takes it away again
TEST_F(AudioSelectTool, ADragIntoATrackWithoutClipsMakesOneThatUndoRemoves)
{
    Make({ { 0, 1600, 1600, "A" }, { 1, 1600, 1600, "C" } });
    CSTREAM::DESTROY(Clip(1));
    ASSERT_TRUE(RefreshAudioRows(m_p, -1));
    ASSERT_EQ(m_tracks[1]->m_streams.GETCOUNT(), 0);
    Down(XIn(1600), YRow(0)); Up(XIn(1600), YRow(0));
    Drag(XIn(1600), YRow(0), XIn(1600) + 10, YRow(1));
    ASSERT_EQ(m_tracks[1]->m_streams.GETCOUNT(), 1);
    EXPECT_EQ(Starts(1), (Pairs{ { 1760, 1600 } }));
    EXPECT_TRUE(Starts(0).empty());
    EXPECT_EQ(m_tracks[0]->m_streams.GETCOUNT(), 0) << "the emptied clip is dropped";
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(m_tracks[1]->m_streams.GETCOUNT(), 0);
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 } }));
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(1), (Pairs{ { 1760, 1600 } }));
}

// Delete on the view is the frame's Delete of the view's selection
TEST_F(AudioSelectTool, TheDeleteKeyDeletesTheSelectedAudio)
{
    MakeThree();
    Down(XIn(4800), YRow(0)); Up(XIn(4800), YRow(0));
    SendMessage(m_hwnd, WM_KEYDOWN, VK_DELETE, 0);
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 } }));
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, 1600 } }));
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } }));
}

TEST_F(AudioSelectTool, CtrlAtTheReleaseDecidesCopyAndShowsAtOnce)
{
    MakeThree();
    HCURSOR hMove = LoadCursor(GetModuleHandle(NULL), "DRAGMOVE"), hCopy = LoadCursor(GetModuleHandle(NULL), "DRAGCOPY");
    ASSERT_TRUE(hMove && hCopy);
    Down(XIn(1600), YRow(0)); Up(XIn(1600), YRow(0));
    // Ctrl held while moving, let go before the release: a move
    Down(XIn(1600), YRow(0));
    Move(XIn(1600) + 20, YRow(0), MK_CONTROL);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_CONTROL, 0);
    EXPECT_EQ(GetCursor(), hCopy);
    SendMessage(m_hwnd, WM_KEYUP, VK_CONTROL, 0);
    EXPECT_EQ(GetCursor(), hMove);
    Move(XIn(1600) + 50, YRow(0));
    Up(XIn(1600) + 50, YRow(0));
    EXPECT_EQ(Starts(0), (Pairs{ { 2400, 1600 }, { 4800, 1600 } }));
    // Ctrl only at the release: a copy, the original stays
    Drag(XIn(2400), YRow(0), XIn(2400) + 100, YRow(0), 0, 0, MK_CONTROL);
    EXPECT_EQ(Starts(0), (Pairs{ { 2400, 1600 }, { 4000, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(LastUndoName(), "Drag Copy");
    // the copy was appended and the clip re-sorted: the selection still names the same audio
    EXPECT_EQ(Selected(), (Sel{ { 0, 2400 } }));
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 2400, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(Selected(), (Sel{ { 0, 2400 } })) << "after Undo too";
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(Selected(), (Sel{ { 0, 2400 } })) << "and after Redo";
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    // a copy into another row
    Drag(XIn(2400), YRow(0), XIn(2400) + 200, YRow(1), 0, 0, MK_CONTROL);
    EXPECT_EQ(Starts(0), (Pairs{ { 2400, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, 1600 }, { 5600, 1600 } }));
}

TEST_F(AudioSelectTool, DropsStopAtSampleZeroAndGoPastTheEnd)
{
    MakeThree();
    // A and B 150 pixels left: the block's From stops at 0, the spacing stays
    Down(XIn(1600), YRow(0)); Up(XIn(1600), YRow(0));
    Down(XIn(4800), YRow(0), MK_SHIFT); Up(XIn(4800), YRow(0), MK_SHIFT);
    Drag(XIn(1600), YRow(0), XIn(1600) - 150, YRow(0));
    EXPECT_EQ(Starts(0), (Pairs{ { 0, 1600 }, { 3200, 1600 } }));
    // B alone far past the pane's right edge: the view scrolls and B lands beyond everything
    Down(X(8000), YRow(0)); Up(X(8000), YRow(0));
    Down(XIn(3200), YRow(0)); Up(XIn(3200), YRow(0));
    RECT rc;
    GetClientRect(m_p->hwndClips, &rc);
    LONG lOrigin = m_p->hScale.lOrigin;
    Down(XIn(3200), YRow(0));
    Move(XIn(3200) + 10, YRow(0));
    for (int i = 0; i < 40; i++)
        Move(rc.right + 30, YRow(0));
    LONG lDrop = Tool()->GetDropSample();
    Up(rc.right + 30, YRow(0));
    EXPECT_GT(m_p->hScale.lOrigin, lOrigin) << "the view scrolled";
    // the pointer was held at the pane's last column while the view scrolled under it
    EXPECT_EQ(lDrop, 3200 + (rc.right - 1 - XIn(3200) + X(3200) - SamplesToPixels(3200, AudioScale{ m_p->hScale.nNumer, m_p->hScale.lDenom })) * 16 +
                         m_p->hScale.lOrigin - lOrigin);
    Pairs after = Starts(0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].first, lDrop);
    EXPECT_GT(lDrop, 6400) << "past the end of all the audio";
    CTestFrame::Pump();
    EXPECT_GE(m_p->hScale.lExtent, lDrop + 1600) << "the view's extent grows to take it";
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 0, 1600 }, { 3200, 1600 } }));
}

TEST_F(AudioSelectTool, TheOutlinesJumpToTheSnappedDrop)
{
    // a quarter note is 22050 samples at 120 beats a minute: 172 pixels at 1/128
    Make({ { 0, 22050, 8000, "A" } }, 128);
    m_p->nSnap = g_pSeq->m_nTimebase;
    LONG q = g_pSeq->m_pTempoMap->TICK2SAMPLE(g_pSeq->m_nTimebase, SEQGETSAMPLERATE());
    ASSERT_EQ(q, 22050);
    int x = XIn(22050), y = YRow(0);
    Down(x, y); Up(x, y);
    Down(x, y);
    Move(x + 30, y + 7);
    EXPECT_TRUE(Tool()->IsDragging());
    EXPECT_EQ(Tool()->GetDropSample(), q) << "30 pixels snap back to the same quarter";
    RECT rc = Tool()->GetDragOutline();
    EXPECT_EQ(rc.left, X(q)) << "the outline stays at the snapped place";
    EXPECT_EQ(rc.top, AudioRowTop(m_p, 0) + 7) << "vertically it follows the mouse";
    Move(x + 100, y);
    EXPECT_EQ(Tool()->GetDropSample(), 2 * q);
    EXPECT_EQ(Tool()->GetDragOutline().left, X(2 * q));
    {
        // drawn on the pane, inverting the white background
        HDC hdc = GetDC(m_p->hwndClips);
        int yMid = (Tool()->GetDragOutline().top + Tool()->GetDragOutline().bottom) / 2;
        // the block's 3-pixel edge and, one pixel inside, the clicked event's: where they overlap they cancel
        EXPECT_EQ(GetPixel(hdc, X(2 * q) - 1, yMid), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(hdc, X(2 * q) + 2, yMid), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(hdc, X(2 * q) - 6, yMid), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(hdc, x + 100, yMid), GetPixel(hdc, x + 100 - 40, yMid)) << "nothing under the pointer itself";
        ReleaseDC(m_p->hwndClips, hdc);
    }
    Move(x - 300, y);
    EXPECT_EQ(Tool()->GetDropSample(), 0);
    EXPECT_EQ(Tool()->GetDragOutline().left, X(0));
    Move(x + 100, y);
    Up(x + 100, y);
    EXPECT_EQ(Starts(0), (Pairs{ { 2 * q, 8000 } }));
}

TEST_F(AudioSelectTool, EscapeAndALostCaptureEndTheDragWithNothingChanged)
{
    MakeThree();
    Down(XIn(1600), YRow(0)); Up(XIn(1600), YRow(0));
    int nUndo = GetUndoCount();
    static const struct { const char* pszCase; int nEnd; } s_a[] = {
        { "Escape", 0 }, { "capture taken", 1 }, { "system cancel", 2 } };
    for (const auto& c : s_a) {
        Down(XIn(1600), YRow(0));
        Move(XIn(1600) + 30, YRow(0) + 20);
        ASSERT_TRUE(Tool()->IsDragging()) << c.pszCase;
        EXPECT_FALSE(PointerFree()) << c.pszCase;
        if (c.nEnd == 0)
            SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else if (c.nEnd == 1)
            SetCapture(m_hwnd);
        else
            SendMessage(m_p->hwndClips, WM_CANCELMODE, 0, 0);
        CTestFrame::Pump();
        EXPECT_FALSE(Tool()->IsDragging()) << c.pszCase;
        EXPECT_TRUE(PointerFree()) << c.pszCase << ": the pointer is free";
        ReleaseCapture();
        // the release and moves after it do nothing
        Move(XIn(1600) + 60, YRow(0));
        Up(XIn(1600) + 60, YRow(0));
        EXPECT_EQ(GetUndoCount(), nUndo) << c.pszCase;
        EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } })) << c.pszCase;
    }
    // a band ends the same way
    Down(X(7000), YRow(0));
    Move(X(8000), YRow(1));
    ASSERT_TRUE(Tool()->IsBanding());
    SetCapture(m_hwnd);
    CTestFrame::Pump();
    EXPECT_FALSE(Tool()->IsBanding());
    ReleaseCapture();
}

TEST_F(AudioSelectTool, ScissorsCutOnceOnAClickAndTwiceWithABand)
{
    MakeThree();
    SendMessage(m_hwnd, WM_CHAR, 'c', 0);
    CTestFrame::Pump();
    ASSERT_TRUE(Tool());
    // B stays selected through the cut of A (a piece is appended and the clip re-sorted)
    m_p->pSelection->pEvents->SelectRange(Clip(0), 1);
    ASSERT_EQ(Selected(), (Sel{ { 0, 4800 } }));
    int nUndo = GetUndoCount();
    Down(X(2400), YRow(0), MK_SHIFT); Up(X(2400), YRow(0), MK_SHIFT);
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 800 }, { 2400, 800 }, { 4800, 1600 } }));
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, 1600 } })) << "only the clicked row";
    EXPECT_EQ(GetUndoCount(), nUndo + 1);
    EXPECT_EQ(LastUndoName(), "Split");
    EXPECT_EQ(Selected(), (Sel{ { 0, 4800 } })) << "the same audio, not the same index";
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 1600 }, { 4800, 1600 } }));
    EXPECT_EQ(Selected(), (Sel{ { 0, 4800 } })) << "after Undo";
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 800 }, { 2400, 800 }, { 4800, 1600 } }));
    EXPECT_EQ(Selected(), (Sel{ { 0, 4800 } })) << "after Redo";
    // a click on an event's edge cuts nothing
    Down(X(4800), YRow(0)); Up(X(4800), YRow(0));
    EXPECT_EQ(GetUndoCount(), nUndo + 1);
    // a band cuts at both ends and selects the piece between
    Drag(X(5200), YRow(0), X(6000), YRow(0) + 5);
    EXPECT_EQ(Starts(0), (Pairs{ { 1600, 800 }, { 2400, 800 }, { 4800, 400 }, { 5200, 800 }, { 6000, 400 } }));
    EXPECT_EQ(GetUndoCount(), nUndo + 3);
    EXPECT_EQ(Selected(), (Sel{ { 0, 5200 } }));
    // a snapped click: the cut at the grid
    m_p->nSnap = g_pSeq->m_nTimebase / 8;       // 2756 samples
    LONG t = SnapSampleTime(m_p, PixelsToSamples(XIn(1600) - 30, m_p->hScale));
    Down(XIn(1600) - 30, YRow(1)); Up(XIn(1600) - 30, YRow(1));
    ASSERT_GT(t, 1600);
    ASSERT_LT(t, 3200);
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, t - 1600 }, { t, 3200 - t } }));
    // each cut undoes on its own
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(Starts(1), (Pairs{ { 1600, 1600 } }));
}

} // namespace
