// The right button on the staff pane, as a user clicks it: the note under the
// pointer opens Note Properties, an accepted edit is one undo step; a tied
// continuation says to click the first head; an empty place opens nothing.
#include "staffviewtest.h"
#include "support/modaldriver.h"
#include "core/song.h"
#include "core/undo.h"
#include "staff/view/staffhit.h"
#include "res_staffedit.h"

namespace {
const int Q = 480;
}

class StaffPropsTest : public StaffViewTest {
protected:
    // the pane point of the first drawn head of a note of key nKey
    BOOL HeadOf(int nKey, LONG lTime, POINT* ppt)
    {
        CStaffView* pv = View();
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DrawnPaint d = Record();
        for (const DrawnGlyph& g : d.glyphs) {
            if (!g.bMusic || (g.ch != 'q' && g.ch != 'h' && g.ch != 'w')) continue;
            const StaffGlyphBox& box = g.ch == 'q' ? pv->m_boxHead : g.ch == 'h' ? pv->m_boxHalfHead : pv->m_boxWholeHead;
            StaffHit h;
            int m = 1, b, k;
            g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
            POINT pt = { g.x + box.cx / 2, g.y };
            if (StaffHitTest(m, TRUE, pv->m_hwndPane, FALSE, &h, pt.x, pt.y, pv) == STAFFHIT_HEAD &&
                h.ev.GETKEY() == nKey && h.ev.GETTIME() == lTime) {
                *ppt = pt;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RightClick(POINT pt)
    {
        HWND hwndPane = View()->m_hwndPane;
        SendMessage(hwndPane, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(hwndPane, WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        CTestFrame::Pump();
    }
};

TEST_F(StaffPropsTest, ARightClickedNoteIsEditedInItsDialogAndUndone)
{
    AddNotes(1, { { 0, Q, 60 }, { Q, Q, 64 }, { 2 * Q, Q, 67 } });
    ASSERT_TRUE(Open());
    POINT pt;
    ASSERT_TRUE(HeadOf(64, Q, &pt));
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        SetDlgItemText(h, IDC_SEV_VELOCITY, "33");
        SetDlgItemText(h, IDC_SEV_CHANNEL, "5");
        SetDlgItemText(h, IDC_SEV_TIME, "1:4:000");
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    RightClick(pt);
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_EQ("Note Properties", driver.seen[0].sCaption);
    EXPECT_EQ((UINT)HELP_STAFFEVENT, driver.seen[0].nHelpContext);
    ASSERT_EQ(3, pClip->GETCOUNT());
    const CEVENT& e = pClip->GETAT(2);
    EXPECT_EQ(64, e.GETKEY());
    EXPECT_EQ(3 * Q, e.GETTIME()) << "moved after the G, the clip in time order";
    EXPECT_EQ(33, e.GETVELOCITY());
    EXPECT_EQ(4, e.GETCHANNEL());
    EXPECT_EQ(67, pClip->GETAT(1).GETKEY());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(64, pClip->GETAT(1).GETKEY());
    EXPECT_EQ(Q, pClip->GETAT(1).GETTIME());
    EXPECT_NE(33, pClip->GETAT(1).GETVELOCITY());
    // the view was laid out again: the note is found where it was
    ASSERT_TRUE(HeadOf(64, Q, &pt));
    // Cancel changes nothing and adds no step
    int nUndo = GetUndoCount();
    CModalDriver cancel({ CModalDriver::Press(IDCANCEL) });
    RightClick(pt);
    EXPECT_EQ(1u, cancel.seen.size());
    EXPECT_EQ(nUndo, GetUndoCount());
}

TEST_F(StaffPropsTest, ATiedContinuationOrAnEmptyPlaceOpensNoDialog)
{
    // a note over the bar line: its second head is a tied continuation
    AddNotes(1, { { 3 * Q, 2 * Q, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DrawnPaint d = Record();
    std::vector<POINT> heads;
    for (const DrawnGlyph& g : d.glyphs)
        if (g.bMusic && g.ch == 'q') heads.push_back(POINT{ g.x + pv->m_boxHead.cx / 2, g.y });
    ASSERT_EQ(2u, heads.size());
    std::string sMsg;
    CModalDriver driver({ [&](HWND h, const SeenDialog& s) {
        sMsg = s.AllText();
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    RightClick(heads[1].x > heads[0].x ? heads[1] : heads[0]);
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_NE(std::string::npos, sMsg.find("Please click on the first of a series of tied noteheads")) << sMsg;
    // far below every staff: a beep, no dialog
    CModalDriver none({ CModalDriver::Press(IDCANCEL) });
    RECT rc;
    GetClientRect(pv->m_hwndPane, &rc);
    RightClick(POINT{ rc.right - 3, rc.bottom - 3 });
    EXPECT_EQ(0u, none.seen.size());
    EXPECT_EQ(0, GetUndoCount());
}
