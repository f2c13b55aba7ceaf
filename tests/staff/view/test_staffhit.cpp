// Hit testing of the staff pane against what the pane draws: every head of a
// small score is found where it was painted; empty places give their step,
// key and snapped time; time <-> x agree with the layout.
#include "staffviewtest.h"
#include <set>
#include "core/song.h"
#include "staff/view/staffhit.h"

namespace {
const int Q = 480;
}

class StaffHitTestF : public StaffViewTest {
protected:
    // hit test at a pane point, as the tools do
    int Hit(int x, int y, StaffHit* pHit, BOOL bTexts = TRUE, BOOL bChromatic = FALSE)
    {
        CStaffView* pv = View();
        int m = 1, b, k;
        g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
        return StaffHitTest(m, bTexts, pv->m_hwndPane, bChromatic, pHit, x, y, pv);
    }
    // the pane point of offset lTicks into slot nSlot, on step nStep of row nRow
    POINT PlaceOf(int nSlot, LONG lTicks, int nRow, int nStep)
    {
        CStaffView* pv = View();
        POINT pt;
        pt.x = StaffTextX(pv->m_aSlots[nSlot], lTicks, g_nStaffPpq, pv->m_metrics.nHeadWidth) - pv->m_nOriginX;
        pt.y = StaffStepY(pv, nRow, nStep) - pv->m_nOriginY;
        return pt;
    }
    void Repaint()
    {
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
};

// Each head drawn (quarters, a half, a whole, a chord with a second whose
// heads stand beside each other, a grand staff's lower row) is found at its
// centre: the note it belongs to, its step, and each note once.
TEST_F(StaffHitTestF, EveryHeadIsFoundWhereItIsDrawn)
{
    static const int s_anScale[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
    for (int i = 0; i < 8; i++)
        AddNotes(1, { { (LONG)i * Q, Q - 20, s_anScale[i] } });
    AddNotes(1, { { 8 * Q, 2 * Q - 20, 72 }, { 8 * Q, 2 * Q - 20, 74 }, { 10 * Q, 2 * Q - 20, 67 },
                  { 12 * Q, 4 * Q - 20, 76 }, { 16 * Q, Q - 20, 48 }, { 17 * Q, Q - 20, 43 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 2);
    DrawnPaint d = Record();
    CSTREAM* pClip = Track(1)->m_streams.GETAT(0);
    std::set<int> found;
    int nHeads = 0;
    for (const DrawnGlyph& g : d.glyphs) {
        if (!g.bMusic || (g.ch != 'q' && g.ch != 'h' && g.ch != 'w'))
            continue;
        nHeads++;
        const StaffGlyphBox& box = g.ch == 'q' ? pv->m_boxHead : g.ch == 'h' ? pv->m_boxHalfHead : pv->m_boxWholeHead;
        StaffHit h;
        int n = Hit(g.x + box.cx / 2, g.y, &h);
        ASSERT_EQ(n, STAFFHIT_HEAD) << "head " << g.ch << " at " << g.x << "," << g.y;
        EXPECT_EQ(h.pStream, pClip);
        EXPECT_EQ(h.nStep, StepOf(h.nRow, g.y)) << g.x;
        EXPECT_EQ(h.ev.GETKEY(), pClip->GETAT(h.nIndex).GETKEY());
        EXPECT_EQ(h.ev.GETTIME(), pClip->GETAT(h.nIndex).GETTIME());
        EXPECT_TRUE(found.insert(h.nIndex).second) << "index " << h.nIndex << " hit twice";
    }
    EXPECT_EQ(nHeads, pClip->GETCOUNT());
    EXPECT_EQ((int)found.size(), pClip->GETCOUNT());
}

// Empty places: the step's key at the pointed time; between two steps with
// chromatic on; the other staff of a grand staff; snapping to the beat.
TEST_F(StaffHitTestF, EmptyPlacesGiveStepKeyAndTime)
{
    AddNotes(1, { { 0, Q, 72 }, { Q, Q, 48 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 2);
    int S = pv->m_metrics.nStaffSpace;
    pv->m_bSnapOn = 0;
    LONG lBar2 = g_pSeq->m_meterMap.MBT2TICK(2, 1, 0);
    struct Case { const char* pszName; int nRow, nStep; LONG lTicks; int dy; BOOL bChromatic; int nCode, nKey; };
    static const Case s_a[] = {
        { "E4 on its line", 0, 37, Q, 0, FALSE, STAFFHIT_NOTEPLACE, 64 },
        { "G4 beat 3", 0, 39, 2 * Q, 0, FALSE, STAFFHIT_NOTEPLACE, 67 },
        { "a quarter space below E4, chromatic", 0, 37, Q, 0, TRUE, STAFFHIT_NOTEPLACE, 63 },
        { "a quarter space above D4, chromatic", 0, 36, Q, -1, TRUE, STAFFHIT_NOTEPLACE, 63 },
        { "a low note on the treble row", 0, 34, Q, 0, FALSE, STAFFHIT_OFFSTEPS, 59 },
        { "a high note on the bass row", 1, 36, Q, 0, FALSE, STAFFHIT_OFFSTEPS, 62 },
        { "C3 on the bass row", 1, 28, 3 * Q, 0, FALSE, STAFFHIT_NOTEPLACE, 48 },
    };
    for (const Case& c : s_a) {
        POINT pt = PlaceOf(2, c.lTicks, c.nRow, c.nStep);
        // past the chromatic threshold, still nearer the step's own line
        int dy = (S + 4) / 8 + 1;
        ASSERT_LE(2 * dy, S / 2);
        if (c.bChromatic) pt.y += c.dy < 0 ? -((S + 4) / 8) : dy;
        StaffHit h;
        int n = Hit(pt.x, pt.y, &h, TRUE, c.bChromatic);
        EXPECT_EQ(n, c.nCode) << c.pszName;
        EXPECT_EQ(h.nRow, c.nRow) << c.pszName;
        EXPECT_EQ(h.ev.GETKEY(), c.nKey) << c.pszName;
        EXPECT_EQ(h.ev.GETTIME(), lBar2 + c.lTicks) << c.pszName;
        EXPECT_EQ(h.pStream, nullptr) << c.pszName;
        EXPECT_EQ(h.nIndex, -1) << c.pszName;
    }
    // a snap of a beat: 40% into a beat is the beat, 60% the next; past the bar line one back
    pv->m_bSnapOn = 1;
    pv->m_snap.nTicks = Q;
    struct SnapCase { LONG lTicks, lWant; };
    static const SnapCase s_aSnap[] = { { Q + 2 * Q / 5, Q }, { Q + 3 * Q / 5, 2 * Q }, { 3 * Q + 3 * Q / 5, 3 * Q } };
    for (const SnapCase& c : s_aSnap) {
        POINT pt = PlaceOf(2, c.lTicks, 0, 39);
        StaffHit h;
        EXPECT_EQ(Hit(pt.x, pt.y, &h), STAFFHIT_NOTEPLACE) << c.lTicks;
        EXPECT_EQ(h.ev.GETTIME(), lBar2 + c.lWant) << c.lTicks;
        EXPECT_EQ(h.pt.x, PlaceOf(2, c.lWant, 0, 39).x) << c.lTicks;
    }
}

// The highest steps of a treble row lie above key 127: no place for a note.
TEST_F(StaffHitTestF, StepsAboveTheHighestKeyAreNoPlace)
{
    AddNotes(1, { { 0, Q, 72 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    // key 127 is step 74; step 75 (key 128) must not be offered. The pane
    // shows the space far above the staff as if scrolled there.
    int S = pv->m_metrics.nStaffSpace;
    pv->m_nOriginY -= 20 * S;
    int y75 = StaffStepY(pv, 0, 75) - pv->m_nOriginY;
    int y74 = StaffStepY(pv, 0, 74) - pv->m_nOriginY;
    ASSERT_GT(y75, 0);
    StaffHit h;
    POINT pt = PlaceOf(1, Q, 0, 74);
    EXPECT_EQ(Hit(pt.x, y74, &h), STAFFHIT_NOTEPLACE);
    EXPECT_EQ(h.ev.GETKEY(), 127);
    EXPECT_EQ(Hit(pt.x, y75, &h), STAFFHIT_OFFSTEPS);
}

// StaffXToTime and StaffTimeToX agree with the layout: every beat of the
// shown measures maps to the x the read-out snaps to and back.
TEST_F(StaffHitTestF, TimeAndXAgree)
{
    SetMeter(3, 2);
    AddNotes(1, { { 0, Q, 67 }, { 7 * Q, Q, 67 } });
    ASSERT_TRUE(Open());
    Repaint();
    CStaffView* pv = View();
    pv->m_bSnapOn = 0;
    ASSERT_GE(pv->m_nLastSlot, 3);
    for (LONG t = 0; t < 9 * Q; t += Q) {
        int x = StaffTimeToX(pv->m_hwndPane, pv, t, FALSE, NULL, NULL);
        ASSERT_NE(x, (int)STAFF_X_NONE) << t;
        EXPECT_EQ(StaffXToTime(x - pv->m_nOriginX, pv->m_hwndPane), t) << t;
    }
    // after the laid-out measures: not shown, and with scroll it becomes the first shown time
    LONG lFar = g_pSeq->m_meterMap.MBT2TICK(60, 2, 0);
    EXPECT_EQ(StaffTimeToX(pv->m_hwndPane, pv, lFar, FALSE, NULL, NULL), (int)STAFF_X_NONE);
    int x = StaffTimeToX(pv->m_hwndPane, pv, lFar, TRUE, NULL, NULL);
    EXPECT_NE(x, (int)STAFF_X_NONE);
    EXPECT_EQ(pv->m_lFirstTick, lFar);
    EXPECT_EQ(pv->m_bWithHeader, 1);
}
