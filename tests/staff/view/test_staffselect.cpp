// The Staff view's Select tool through real mouse messages to its pane:
// click, Shift-click and band selection; drags in time, across staves and in
// pitch as one undo step each, the pitch spelled in the key at the new time.
#include "staffviewtest.h"
#include <vector>
#include "core/eventselection.h"
#include "core/song.h"
#include "core/undo.h"
#include "support/screenshot.h"
#include "staff/view/staffhit.h"
#include "staff/view/staffselect.h"
#include "staff/view/staffdrag.h"
#include "shell/helpers/mainwnd.h"
#include "res_frame.h"

namespace {
const int Q = 480;

struct Ev {
    int nTrack;
    LONG lTime;
    int nKey;
    bool operator==(const Ev& b) const { return nTrack == b.nTrack && lTime == b.lTime && nKey == b.nKey; }
};
std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.nTrack << "," << e.lTime << "," << e.nKey << "}";
}
}

class StaffSelect : public StaffViewTest {
protected:
    void Open2()
    {
        ASSERT_TRUE(Open());
        // the view starts with the Draw tool: the Select button is pressed
        ASSERT_FALSE(View()->m_pTool && View()->m_pTool->IsSelectTool());
        HWND hButton = GetDlgItem(m_hwnd, SV_ID_SELECT);
        ASSERT_TRUE(hButton);
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(SV_ID_SELECT, BN_CLICKED), (LPARAM)hButton);
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ASSERT_TRUE(View()->m_pTool && View()->m_pTool->IsSelectTool());
    }
    HWND Pane() { return View()->m_hwndPane; }
    // the pane point of the centre of the head of event nIndex of track nTrack's clip
    POINT Head(int nTrack, int nIndex)
    {
        CStaffView* pv = View();
        CSTREAM* pClip = Track(nTrack)->m_streams.GETAT(0);
        for (int k = 1; k <= pv->m_nLastSlot; k++)
            for (int r = 0; r < pv->m_nRowCount; r++)
                for (const CStaffVoice* v = pv->m_aSlots[k].m_apVoices[r]; v; v = v->m_pNext) {
                    int p96 = 0;
                    for (const CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                        for (const CNoteItem* q = s->m_pNotes; q; q = q->m_pNext)
                            if (q->m_pStream == pClip && q->m_nIndex == nIndex && !(q->m_bFlags & NOTEF_TIEDPREV)) {
                                RECT rc;
                                NoteHeadBox(StaffNoteX96(pv->m_aSlots[k], p96), s->m_nLen, r, q, pv, &rc);
                                return { (rc.left + rc.right) / 2 - pv->m_nOriginX,
                                         (rc.top + rc.bottom) / 2 - pv->m_nOriginY };
                            }
                        p96 += SegLen96(s);
                    }
                }
        ADD_FAILURE() << "no head for track " << nTrack << " index " << nIndex;
        return { -1, -1 };
    }
    // the pane x of time t
    int XOf(LONG t)
    {
        return StaffTimeToXClamped(Pane(), View(), t);
    }
    void Send(UINT msg, POINT pt, UINT nFlags)
    {
        SendMessage(Pane(), msg, nFlags, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
    }
    void Click(POINT pt, UINT nFlags = 0)
    {
        Send(WM_LBUTTONDOWN, pt, MK_LBUTTON | nFlags);
        Send(WM_LBUTTONUP, pt, nFlags);
        CTestFrame::Pump();
    }
    // a press, moves in steps to pt2, a release; nFlags MK_CONTROL copies
    void Drag(POINT pt1, POINT pt2, UINT nFlags = 0, BOOL bRightClick = FALSE)
    {
        Send(WM_LBUTTONDOWN, pt1, MK_LBUTTON | nFlags);
        if (bRightClick) Send(WM_RBUTTONDOWN, pt1, MK_LBUTTON | MK_RBUTTON | nFlags);
        for (int i = 1; i <= 4; i++) {
            POINT pt = { pt1.x + (pt2.x - pt1.x) * i / 4, pt1.y + (pt2.y - pt1.y) * i / 4 };
            Send(WM_MOUSEMOVE, pt, MK_LBUTTON | nFlags);
        }
        Send(WM_LBUTTONUP, pt2, nFlags);
        CTestFrame::Pump();
    }
    // the selected events as (track, time, key), in track and time order
    std::vector<std::pair<int, int>> Selected()
    {
        std::vector<std::pair<int, int>> v;
        CEventSelection* pSel = View()->m_pSelection;
        for (CTRACK* pTrack : m_tracks) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(0);
            for (int i = 0; i < pClip->GETCOUNT(); i++)
                if (pSel->IsEventSelected(pClip, i, 0, NULL, NULL)) v.push_back({ pTrack->m_nNumber, i });
        }
        return v;
    }
    std::vector<Ev> Events()
    {
        std::vector<Ev> v;
        for (CTRACK* pTrack : m_tracks) {
            CSTREAM* pClip = pTrack->m_streams.GETAT(0);
            for (int i = 0; i < pClip->GETCOUNT(); i++)
                v.push_back({ pTrack->m_nNumber, pClip->GETAT(i).GETTIME(), pClip->GETAT(i).GETKEY() });
        }
        return v;
    }
};


typedef std::vector<std::pair<int, int>> Sel;

// A click selects one note, a click on another moves the selection, Shift adds
// and removes, a click on a selected note changes nothing; a band from an
// empty place selects the notes it covers and no others.
TEST_F(StaffSelect, ClickShiftClickAndBand)
{
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 64 }, { 2 * Q, Q, 67 }, { 3 * Q, Q, 72 },
                  { 4 * Q, Q, 62 }, { 5 * Q, Q, 65 }, { 6 * Q, Q, 69 }, { 8 * Q, Q, 71 } });
    Open2();
    Click(Head(1, 0));
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 } }));
    Click(Head(1, 2));
    EXPECT_EQ(Selected(), (Sel{ { 1, 2 } }));
    Click(Head(1, 0), MK_SHIFT);
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 }, { 1, 2 } }));
    Click(Head(1, 2), MK_SHIFT);
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 } }));
    std::vector<Ev> before = Events();
    Click(Head(1, 0));
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 } }));
    EXPECT_EQ(Events(), before);
    EXPECT_EQ(GetUndoCount(), 0);

    // a band over measure 2 from above the staff to just below it
    CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace, W = pv->m_metrics.nHeadWidth;
    int yTop = pv->m_aRows[0].m_y - pv->m_nOriginY - 2 * S;
    int yBottom = pv->m_aRows[0].m_y - pv->m_nOriginY + 4 * S + S / 2;
    POINT a = { Head(1, 4).x - W, yTop }, b = { Head(1, 6).x + W, yBottom };
    Drag(a, b);
    EXPECT_EQ(Selected(), (Sel{ { 1, 4 }, { 1, 5 }, { 1, 6 } }));
    // Shift keeps what was selected
    Drag({ Head(1, 7).x - W, yTop }, { Head(1, 7).x + W, yBottom }, MK_SHIFT);
    EXPECT_EQ(Selected(), (Sel{ { 1, 4 }, { 1, 5 }, { 1, 6 }, { 1, 7 } }));
    UpdateWindow(m_hwnd);
    SaveScreenshot("selected", m_hwnd);
}

// A drag of a note one beat right moves it by a beat, one undo step; Undo
// and Redo give the song before and after.
TEST_F(StaffSelect, DragInTimeUndoRedo)
{
    AddNotes(1, { { 0, Q, 67 }, { 2 * Q, Q, 72 } });
    Open2();
    POINT pt = Head(1, 0);
    std::vector<Ev> before = Events();
    Drag(pt, { pt.x + XOf(Q) - XOf(0), pt.y });
    std::vector<Ev> after = Events();
    EXPECT_EQ(after, (std::vector<Ev>{ { 1, Q, 67 }, { 1, 2 * Q, 72 } }));
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 } }));
    ASSERT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Events(), before);
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Events(), after);
}

// Ctrl at the drop copies: the source stays selected, the copy is not.
TEST_F(StaffSelect, CtrlDragCopies)
{
    AddNotes(1, { { 0, Q, 67 } });
    Open2();
    POINT pt = Head(1, 0);
    Drag(pt, { pt.x + XOf(2 * Q) - XOf(0), pt.y }, MK_CONTROL);
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 67 }, { 1, 2 * Q, 67 } }));
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 } }));
}

// A note dragged onto the staff of the next track moves into that track's clip.
TEST_F(StaffSelect, DragAcrossStaves)
{
    AddNotes(1, { { 0, Q, 67 }, { Q, Q, 69 } });
    AddNotes(2, { { 2 * Q, Q, 72 } });
    Open2();
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 2);
    POINT pt = Head(1, 0);
    // the same step one staff lower
    int dy = pv->m_aRows[1].m_y - pv->m_aRows[0].m_y;
    std::vector<Ev> before = Events();
    // while dragging, the outline lies around the note's head where it would land
    {
        Send(WM_LBUTTONDOWN, pt, MK_LBUTTON);
        Send(WM_MOUSEMOVE, { pt.x + 3, pt.y + dy / 2 }, MK_LBUTTON);
        Send(WM_MOUSEMOVE, { pt.x, pt.y + dy }, MK_LBUTTON);
        const CStaffSelectTool* pTool = static_cast<const CStaffSelectTool*>(pv->m_pTool);
        EXPECT_EQ(pTool->m_nState, CStaffSelectTool::DRAGGING);
        EXPECT_TRUE(pTool->m_bDropAllowed);
        EXPECT_TRUE(pTool->IsOutlineShown());
        RECT rc = pTool->GetFeedbackRect();
        OffsetRect(&rc, -pv->m_nOriginX, -pv->m_nOriginY);
        POINT ptLand = { pt.x, pt.y + dy };
        EXPECT_TRUE(PtInRect(&rc, ptLand)) << rc.left << "," << rc.top << "-" << rc.right << "," << rc.bottom;
        EXPECT_LT(rc.bottom - rc.top, 8 * pv->m_metrics.nStaffSpace);
        SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_FALSE(pTool->IsOutlineShown());
        EXPECT_EQ(Events(), before);
    }
    Drag(pt, { pt.x, pt.y + dy });
    std::vector<Ev> after = Events();
    EXPECT_EQ(after, (std::vector<Ev>{ { 1, Q, 69 }, { 2, 0, 67 }, { 2, 2 * Q, 72 } }));
    EXPECT_EQ(Selected(), (Sel{ { 2, 0 } }));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Events(), before);
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Events(), after);
}

// Dragging up one step follows the key at the new time: E4 in C major moved
// a measure on, into G major, becomes F sharp; a right click during the
// press moves by semitones instead; a drag before time 0 drops nothing.
TEST_F(StaffSelect, DragInPitchIsSpelledInTheKeyAtTheNewTime)
{
    SetMeter(4, 2, 0, 1);
    SetMeter(4, 2, 1, 2);
    AddNotes(1, { { 0, Q, 64 }, { Q, Q, 72 } });
    Open2();
    CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace;
    POINT pt = Head(1, 0);
    LONG lBar2 = g_pSeq->m_meterMap.MBT2TICK(2, 1, 0);
    Drag(pt, { pt.x + XOf(lBar2) - XOf(0), pt.y - S / 2 });
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, Q, 72 }, { 1, lBar2, 66 } }));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 64 }, { 1, Q, 72 } }));
    // the same step in place: C major, F natural
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pt = Head(1, 0);
    Drag(pt, { pt.x, pt.y - S / 2 });
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 65 }, { 1, Q, 72 } }));
    ASSERT_TRUE(UndoLast());
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // chromatic (a right click during the press): just above F's line is F sharp
    pt = Head(1, 0);
    Drag(pt, { pt.x, pt.y - S / 2 - (S + 4) / 8 }, 0, TRUE);
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 66 }, { 1, Q, 72 } }));
    ASSERT_TRUE(UndoLast());
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // before time 0: nothing
    int nUndo = GetUndoCount();
    pt = Head(1, 0);
    Drag(pt, { pt.x - 3 * (XOf(Q) - XOf(0)), pt.y });
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 64 }, { 1, Q, 72 } }));
    EXPECT_EQ(GetUndoCount(), nUndo);
}

// The pitch rules of the command: diatonic steps below the lowest octave
// fold up, keys beyond 0..127 fold into the end octaves.
TEST(StaffDragKeys, FoldingAndSteps)
{
    static const struct { int nIn, nOut; } s_aFold[] = { { -1, 11 }, { -12, 0 }, { -13, 11 }, { 128, 116 },
                                                         { 131, 119 }, { 140, 116 }, { 60, 60 } };
    for (const auto& c : s_aFold)
        EXPECT_EQ(StaffFoldKey(c.nIn), c.nOut) << c.nIn;
    static const struct { int nKey, nSig, nSteps, nOut; } s_aSteps[] = {
        { 64, 0, 1, 65 }, { 64, 1, 1, 66 }, { 60, 0, -1, 59 }, { 60, -1, 3, 65 }, { 66, -1, 1, 69 },     // in flats 66 is G flat: a step up is A
        { 2, 0, -3, 9 },    // below key 0 the step folds up an octave
    };
    for (const auto& c : s_aSteps)
        EXPECT_EQ(StaffMoveKeyBySteps(c.nKey, 0, c.nSig, c.nSteps), c.nOut) << c.nKey << " " << c.nSteps;
}

// A lyric dragged onto the next track's lyric line a beat later moves there
// in time and track; its pitch line never changes.
TEST_F(StaffSelect, ALyricMovesInTimeAndAcrossTracks)
{
    AddNotes(1, { { 0, Q, 67 }, { Q, Q, 69 } });
    AddNotes(2, { { 0, Q, 72 }, { Q, Q, 74 } });
    CEVENT lyric(EVK_LYRIC);
    lyric.SETTIME(0);
    ASSERT_TRUE(lyric.SETTEXT("la"));
    Track(1)->m_streams.GETAT(0)->APPEND(lyric);
    Track(1)->m_streams.GETAT(0)->TEMPORALSORT();
    Open2();
    CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace;
    POINT pt = { StaffTimeToXClamped(Pane(), pv, 0), pv->m_aRows[0].m_nNoteBottom + S - pv->m_nOriginY };
    StaffHit h;
    int m = 1, b, k;
    g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
    ASSERT_EQ(StaffHitTest(m, TRUE, Pane(), FALSE, &h, pt.x, pt.y, pv), STAFFHIT_LYRIC);
    POINT pt2 = { StaffTimeToXClamped(Pane(), pv, Q), pv->m_aRows[1].m_nNoteBottom + S - pv->m_nOriginY };
    Drag(pt, pt2);
    CSTREAM* p1 = Track(1)->m_streams.GETAT(0);
    CSTREAM* p2 = Track(2)->m_streams.GETAT(0);
    ASSERT_EQ(p1->GETCOUNT(), 2);
    ASSERT_EQ(p2->GETCOUNT(), 3);
    int nLyric = -1;
    for (int i = 0; i < p2->GETCOUNT(); i++)
        if (p2->GETAT(i).GETKIND() == EVK_LYRIC) nLyric = i;
    ASSERT_GE(nLyric, 0);
    EXPECT_EQ(p2->GETAT(nLyric).GETTIME(), Q);
    EXPECT_STREQ(p2->GETAT(nLyric).GETTEXT(), "la");
    EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 67 }, { 1, Q, 69 }, { 2, 0, 72 }, { 2, Q, 74 }, { 2, Q, 0 } }));
}

// How far below the staff a band reaches decides the text lines it takes:
// less than 2.5 spaces no pedal marks, from 4 spaces the expressions too.
TEST_F(StaffSelect, TheBandsBottomEdgeReachesTextLinesByDistance)
{
    AddNotes(1, { { Q, Q, 67 } });
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    CEVENT ped(EVK_CONTROL, 64, 127);
    ped.SETTIME(Q);
    pClip->APPEND(ped);
    CEVENT expr(EVK_EXPRESSION);
    expr.SETTIME(Q);
    ASSERT_TRUE(expr.SETTEXT("p"));
    pClip->APPEND(expr);
    pClip->TEMPORALSORT();
    Open2();
    CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace, W = pv->m_metrics.nHeadWidth;
    int yBottomLine = pv->m_aRows[0].m_y + 4 * S - pv->m_nOriginY;
    int yTop = pv->m_aRows[0].m_y - pv->m_nOriginY - 2 * S;
    int x1 = StaffTimeToXClamped(Pane(), pv, Q) - W, x2 = StaffTimeToXClamped(Pane(), pv, Q) + 2 * W;
    struct Case { int dy; BOOL bPedal, bExpr; };
    static const Case s_a[] = { { 2, FALSE, FALSE }, { 3, TRUE, FALSE }, { 5, TRUE, TRUE } };
    for (const Case& c : s_a) {
        View()->m_pSelection->SelectNone();
        Drag({ x1, yTop }, { x2, yBottomLine + c.dy * S });
        BOOL bNote = FALSE, bPedal = FALSE, bExpr = FALSE;
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            if (!pv->m_pSelection->IsEventSelected(pClip, i, 0, NULL, NULL)) continue;
            int n = pClip->GETAT(i).GETKIND();
            (n == EVK_NOTE ? bNote : n == EVK_CONTROL ? bPedal : bExpr) = TRUE;
        }
        EXPECT_TRUE(bNote) << c.dy;
        EXPECT_EQ(bPedal, c.bPedal) << c.dy;
        EXPECT_EQ(bExpr, c.bExpr) << c.dy;
    }
}

// Escape during a drag drops nothing; Delete hands the selection to the
// Edit menu's Delete.
TEST_F(StaffSelect, EscapeCancelsAndDeleteDeletesDuringADrag)
{
    AddNotes(1, { { 0, Q, 67 } });
    Open2();
    POINT pt = Head(1, 0);
    POINT pt2 = { pt.x + XOf(Q) - XOf(0), pt.y };
    for (UINT vk : { (UINT)VK_ESCAPE, (UINT)VK_DELETE }) {
        Send(WM_LBUTTONDOWN, pt, MK_LBUTTON);
        Send(WM_MOUSEMOVE, { pt.x + 4, pt.y }, MK_LBUTTON);
        Send(WM_MOUSEMOVE, pt2, MK_LBUTTON);
        SendMessage(m_hwnd, WM_KEYDOWN, vk, 0);
        EXPECT_NE(GetCapture(), Pane());
        MSG msg;
        BOOL bDelete = PeekMessage(&msg, g_hwndFrame, WM_COMMAND, WM_COMMAND, PM_REMOVE) && LOWORD(msg.wParam) == IDM_EDIT_DELETE;
        EXPECT_EQ(bDelete, vk == VK_DELETE);
        EXPECT_EQ(Events(), (std::vector<Ev>{ { 1, 0, 67 } }));
        EXPECT_EQ(GetUndoCount(), 0);
    }
}

// A move past the song's last tick is refused as a whole: nothing moves and
// no time wraps round to the start.
TEST_F(StaffSelect, AMovePastTheLastTickChangesNothing)
{
    AddNotes(1, { { 0, Q, 67 }, { SEQ_MAXTIME - 100, 50, 72 } });
    Open2();
    CStaffView* pv = View();
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    pv->m_pSelection->SelectEventRange(pClip, 0);
    pv->m_pSelection->SelectEventRange(pClip, 1);
    std::vector<Ev> before = Events();
    CStaffDragCmd* pCmd = new CStaffDragCmd(FALSE, pv, 200, 0, 0, FALSE, m_hwnd);
    EXPECT_FALSE(pCmd->Invoke(pv->m_pSelection));
    delete pCmd;
    EXPECT_EQ(Events(), before);
    EXPECT_EQ(Selected(), (Sel{ { 1, 0 }, { 1, 1 } }));
}
