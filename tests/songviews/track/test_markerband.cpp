// The marker band of the clips pane: a right click edits the marker in force
// there in the Marker dialog, as one undoable step; no marker, or the measure
// band, only beeps.
#include "trackviewtest.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "res_mapviews.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/helpers/fonts.h"

namespace {

class MarkerBand : public TrackViewTest {
protected:
    void SetUp() override
    {
        TrackViewTest::SetUp();
        View()->m_lTimeOrigin = 0;
        View()->m_snap.nTicks = 0;
    }
    void RightClick(LONG t, int y)
    {
        int x = ClipsTimeToX(View(), t);
        SendMessage(View()->m_hwndClips, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        SendMessage(View()->m_hwndClips, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
        CTestFrame::Pump();
    }
    std::string Markers()
    {
        std::string s;
        for (int i = 0; i < g_pSeq->m_markerMap.GETCOUNT(); i++) {
            const CMARKER* p = g_pSeq->m_markerMap.ELEMENTAT(i);
            s += std::to_string(p->m_lTime) + "=" + p->m_strName.GETTEXT() + " ";
        }
        return s;
    }
};

TEST_F(MarkerBand, ARightClickEditsTheMarkerInForceAsOneUndoStep)
{
    const LONG P = g_pSeq->m_nTimebase;
    CMARKER m;
    m.m_lTime = 4 * P;
    m.m_strName.SETTEXT("Verse");
    ASSERT_TRUE(g_pSeq->m_markerMap.ADD(m));
    int nUndo = GetUndoCount();
    std::string sShown;
    {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            sShown = seen.Find(IDC_MARKER_NAME)->sText;
            SetDlgItemText(hwnd, IDC_MARKER_NAME, "Bridge");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        RightClick(6 * P, g_cyLine / 2);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Marker");
    }
    EXPECT_EQ(sShown, "Verse");
    EXPECT_EQ(Markers(), std::to_string(4 * P) + "=Bridge ");
    ASSERT_EQ(GetUndoCount(), nUndo + 1);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Markers(), std::to_string(4 * P) + "=Verse ");
}

TEST_F(MarkerBand, NoMarkerThereOrTheMeasureBandOpensNothing)
{
    const LONG P = g_pSeq->m_nTimebase;
    CMARKER m;
    m.m_lTime = 4 * P;
    m.m_strName.SETTEXT("Verse");
    ASSERT_TRUE(g_pSeq->m_markerMap.ADD(m));
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    RightClick(2 * P, g_cyLine / 2);                // before the first marker
    RightClick(6 * P, g_cyLine + g_cyLine / 2);     // the measure band
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(Markers(), std::to_string(4 * P) + "=Verse ");
}

} // namespace
