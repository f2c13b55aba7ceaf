// The marker band of the clips pane: a right click edits the marker in force
// there in the Marker dialog, as one undoable step; no marker, or the measure
// band, only beeps. And the song's maps edited in their own views reach the
// Track view, whose bar lines and ruler are drawn again.
#include "trackviewtest.h"
#include <functional>
#include "support/modaldriver.h"
#include "tarvek.h"
#include "res_mapviews.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/helpers/fonts.h"
#include "shell/dialogs/controls.h"
#include "mapviews/mapclasses.h"
#include "mapviews/meterview.h"
#include "mapviews/tempoview.h"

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

// the clips pane was drawn and is marked to be drawn again
static BOOL RedrawnAfter(HWND hwndPane, const std::function<void()>& edit)
{
    UpdateWindow(hwndPane);
    edit();
    RECT rc;
    return GetUpdateRect(hwndPane, &rc, FALSE);
}

TEST_F(MarkerBand, MeterAndTempoEditsInTheirViewsRedrawTheTrackView)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc;
    if (!GetClassInfo(hInst, "METER.1", &wc)) {
        RegisterChkBitClass(hInst);
        RegisterMeterViewClass(hInst);
        RegisterTempoViewClasses(hInst);
    }
    ASSERT_TRUE(OpenMeterView());
    HWND hwndClips = View()->m_hwndClips;
    ClearHints();
    // a 3/4 measure 3 from the Meter/Key view's Add
    BOOL bRedrawn = RedrawnAfter(hwndClips, [&] {
        g_pSeq->SETNOW(g_pSeq->m_meterMap.MBT2TICK(3, 1, 0));
        CModalDriver driver({ [](HWND hwnd, const SeenDialog&) {
            SetDlgItemText(hwnd, IDC_METER_BEATS, "3");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        SendMessage(GetMeterViewWnd(), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
        // the hints, which are posted, reach the views; the paint does not run yet
        MSG msg;
        while (PeekMessage(&msg, NULL, WMU_SONGCHANGED, WMU_SONGCHANGED, PM_REMOVE))
            DispatchMessage(&msg);
    });
    EXPECT_EQ(g_pSeq->m_meterMap.GETCOUNT(), 2);
    EXPECT_TRUE(bRedrawn);
    bool bMeterHeard = false;
    for (auto& h : Hints())
        bMeterHeard = bMeterHeard || h.first == HINT_METER;
    EXPECT_TRUE(bMeterHeard);
    CloseMeterView();
    // a tempo from Insert Series of Tempos
    ClearHints();
    bRedrawn = RedrawnAfter(hwndClips, [&] {
        ASSERT_TRUE(ApplyTempoSeries(0, 960, 9000, 9000, 100));
        MSG msg;
        while (PeekMessage(&msg, NULL, WMU_SONGCHANGED, WMU_SONGCHANGED, PM_REMOVE))
            DispatchMessage(&msg);
    });
    EXPECT_TRUE(bRedrawn);
    bool bTempoHeard = false;
    for (auto& h : Hints())
        bTempoHeard = bTempoHeard || h.first == HINT_TEMPO;
    EXPECT_TRUE(bTempoHeard);
}

} // namespace
