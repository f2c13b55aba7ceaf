// The Tempo view in a real frame, opened by its menu command: its curve's
// settings, zoom and the stored zoom values, the tools' strokes through real
// mouse messages, the Tempo dialog with its tap control, Insert Series of
// Tempos, the time-range selection and Delete, each edit undone and redone.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "mapviewstest.h"
#include "tarvek.h"
#include "resource.h"
#include "res_mapviews.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/inifile.h"
#include "mapviews/tempoview.h"

namespace {

// The fixture keeps the same globals in order as the one for the other views, and also the stored
// "Tempo View" settings, which the zoom buttons write and a newly opened view reads. A new song
// has one tempo, 120.00 at tick 0.
class TempoView : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 640);
        ASSERT_TRUE(m_frame->hwnd());
        EnsureMapViewClasses();
        // Clears the stored zooms before any view opens, so that each test starts from the
        // defaults, 50 across and 100 down.
        WriteIniString("Tempo View", NULL, NULL, NULL);
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
    }
    void TearDown() override
    {
        g_bPlaying = FALSE;
        CloseTempoView();
        CTestFrame::Pump();
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
        // Done after the view has closed, so that nothing stored during the test stays behind.
        WriteIniString("Tempo View", NULL, NULL, NULL);
    }
    void Command(int id)
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, id, 0);
        CTestFrame::Pump();
    }
    // Opens the view by its command and gives its object. ASSERT cannot be used in a function that
    // returns a value, so a failure is just recorded here and the callers check the pointer again.
    CTempoView* Open()
    {
        Command(IDM_VIEW_TEMPO);
        CTempoView* p = GetTempoView();
        EXPECT_TRUE(p);
        return p;
    }
    // Tempi are in hundredths of a BPM: 9000 is 90.00. The change goes straight into the map with
    // no undo step.
    void AddTempo(LONG t, int v)
    {
        CTEMPO c = { t, (WORD)v };
        ASSERT_TRUE(g_pSeq->m_pTempoMap->ADD(c));
    }
    // Writes the tempo map as "time:tempo " for each change, so a new song gives "0:12000 ".
    std::string Tempos()
    {
        std::string s;
        const CTEMPOMAP* p = g_pSeq->m_pTempoMap;
        for (int i = 0; i < p->GETCOUNT(); i++)
            s += std::to_string(p->GETAT(i).m_lTime) + ":" + std::to_string(p->GETAT(i).m_wTempo) + " ";
        return s;
    }
    void Mouse(CTempoView* p, UINT msg, int x, int y, UINT nKeys = 0)
    {
        // Coordinates are relative to the graph pane. The casts keep the 16-bit pattern of a
        // negative one, as a real mouse message carries it.
        SendMessage(p->m_hwndGraph, msg, nKeys, MAKELPARAM((WORD)(short)x, (WORD)(short)y));
    }
    // Needs at least one point: the press uses the first, and the release the last. The moves are
    // sent, not posted, so each one reaches the tool and none are merged.
    void Drag(CTempoView* p, std::vector<POINT> pts)
    {
        // as a real mouse does, the first move is still at the press
        Mouse(p, WM_LBUTTONDOWN, pts[0].x, pts[0].y, MK_LBUTTON);
        for (size_t i = 0; i < pts.size(); i++)
            Mouse(p, WM_MOUSEMOVE, pts[i].x, pts[i].y, MK_LBUTTON);
        // The release carries no MK_LBUTTON, as the button is already up in a real WM_LBUTTONUP.
        Mouse(p, WM_LBUTTONUP, pts.back().x, pts.back().y);
        CTestFrame::Pump();
    }
    // Sends just the key-down, and no WM_CHAR follows it. Letters are given as virtual keys, which
    // are the capitals.
    void Key(CTempoView* p, UINT vk)
    {
        SendMessage(p->m_hwnd, WM_KEYDOWN, vk, 0);
        CTestFrame::Pump();
    }
    std::unique_ptr<CTestFrame> m_frame;
};

TEST_F(TempoView, OpensOnceWithItsSettingsAndTheWholeAxisWhenItFits)
{
    // Written before Open, because the view takes its zooms from the settings when it opens.
    WriteIniInt("Tempo View", "Xres", 70, NULL);
    WriteIniInt("Tempo View", "Yres", 10, NULL);
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    char sz[64];
    GetWindowText(p->m_hwnd, sz, sizeof sz);
    EXPECT_STREQ(sz, "Tempo");
    EXPECT_EQ(SendMessage(p->m_hwnd, WMU_GETVIEWCOMMAND, 0, 0), IDM_VIEW_TEMPO);
    EXPECT_EQ(p->m_nZoom, 70);
    EXPECT_EQ(p->m_nScale, 10);
    EXPECT_EQ(p->GetMaxValue(), 25000);
    // 120.00 BPM centred: the top is the tempo plus half the pane's span, on a multiple of Yres
    RECT rc;
    GetClientRect(p->m_hwndGraph, &rc);
    LONG lSpan = rc.bottom * 10;
    // A pane 301 rows high at 10 per row spans 3010, so the top is 12000 + 1505 = 13505, brought
    // down to 13500.
    LONG lTop = 12000 + lSpan / 2;
    lTop -= lTop % 10;
    // The formula holds while the pane shows less than the whole axis; otherwise the top is 25000,
    // as checked at the end.
    if (lSpan < 25000) { EXPECT_EQ(p->m_nTopValue, lTop); }
    HWND hwnd = p->m_hwnd;
    Command(IDM_VIEW_TEMPO);
    EXPECT_EQ(GetTempoViewWnd(), hwnd);
    // Yres 100 over the same pane: the whole axis fits, so the top is the axis' top
    TempoViewShowTempo(hwnd, 12000, p);
    // The scale is set directly, so TempoViewShowTempo must be called again to work out the top.
    // At 100 per row the 25000 of the axis fit in 250 rows, which the pane must have.
    p->m_nScale = 100;
    TempoViewShowTempo(hwnd, 12000, p);
    EXPECT_EQ(p->m_nTopValue, 25000);
}

TEST_F(TempoView, StoredZoomsOutsideTheStepsAreTheDefaults)
{
    // Each axis is checked for itself, and a value between the steps is replaced by the default,
    // not rounded: 15 across gives 50, not 10 or 20, and 20 down gives 100. The last two cases are
    // valid and come back as they are.
    static const struct { int nX, nY, nXres, nYres; } s_a[] = {
        { 0, 0, 50, 100 }, { -20, -1, 50, 100 }, { 15, 20, 50, 100 }, { 110, 1000, 50, 100 },
        { 10, 1, 10, 1 }, { 100, 50, 100, 50 },
    };
    for (const auto& c : s_a) {
        WriteIniInt("Tempo View", "Xres", c.nX, NULL);
        WriteIniInt("Tempo View", "Yres", c.nY, NULL);
        EXPECT_EQ(TempoReadXres(), c.nXres) << c.nX;
        EXPECT_EQ(TempoReadYres(), c.nYres) << c.nY;
    }
}

TEST_F(TempoView, ZoomStepsStopAtTheirLimitsAndAreStored)
{
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    // Presses a zoom button and gives both zooms, so each check also shows that the other axis has
    // not moved.
    auto Zoom = [&](int id) {
        SendMessage(p->m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(p->m_hwnd, id));
        return std::make_pair((int)p->m_nZoom, (int)p->m_nScale);
    };
    EXPECT_EQ(Zoom(TV_ID_VZOOMIN), std::make_pair(50, 50));
    EXPECT_EQ(Zoom(TV_ID_VZOOMIN), std::make_pair(50, 10));
    EXPECT_EQ(Zoom(TV_ID_VZOOMIN), std::make_pair(50, 1));
    EXPECT_EQ(Zoom(TV_ID_VZOOMIN), std::make_pair(50, 1)) << "refused at 1";
    EXPECT_EQ(Zoom(TV_ID_VZOOMOUT), std::make_pair(50, 10));
    EXPECT_EQ(Zoom(TV_ID_HZOOMIN), std::make_pair(60, 10));
    // From 60, four of the six presses reach 100 and the last two must be refused.
    for (int i = 0; i < 6; i++)
        Zoom(TV_ID_HZOOMIN);
    EXPECT_EQ(p->m_nZoom, 100) << "never past 100";
    // Nine presses go from 100 to 10, and the other three must change nothing.
    for (int i = 0; i < 12; i++)
        Zoom(TV_ID_HZOOMOUT);
    EXPECT_EQ(p->m_nZoom, 10) << "never below 10";
    // The default passed is 0, which is no valid zoom, so 10 can come just from the stored
    // setting.
    EXPECT_EQ(GetIniInt("Tempo View", "Xres", 0, NULL), 10);
    EXPECT_EQ(GetIniInt("Tempo View", "Yres", 0, NULL), 10);
}

TEST_F(TempoView, APencilStrokeOnOneRowWritesOneChangeAndUndoes)
{
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    // The scale and the edges are fixed by hand, so that a row means the same tempo whatever the
    // height of the pane.
    p->m_nScale = 100;
    p->m_nTopValue = 25000;
    p->m_lLeft = 0;
    Key(p, 'D');
    // Shows that the key really chose the pencil, as otherwise the drag would test another tool.
    ASSERT_TRUE(dynamic_cast<CTempoPencilTool*>(p->m_pTool));
    // row 100: 25000 - 100 * 100 = 150.00 BPM
    Drag(p, { { 20, 100 }, { 40, 100 }, { 60, 100 }, { 80, 100 } });
    LONG t20 = GraphViewTimeOfColumn(20, p);
    std::string sAfter = Tempos();
    // All four points give the same tempo, so one change at the first column is enough. Nothing is
    // written at the end of the stroke: 150.00 stays in force after it.
    EXPECT_EQ(sAfter, "0:12000 " + std::to_string(t20) + ":15000 ");
    ASSERT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), "0:12000 ");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Tempos(), sAfter);
}

TEST_F(TempoView, AOneColumnLineWritesTheStartRowsTempo)
{
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    p->m_nScale = 100;
    p->m_nTopValue = 25000;
    p->m_lLeft = 0;
    Key(p, 'L');
    ASSERT_TRUE(dynamic_cast<CTempoLineTool*>(p->m_pTool));
    Drag(p, { { 10, 50 }, { 10, 65 }, { 10, 80 } });
    LONG t10 = GraphViewTimeOfColumn(10, p);
    // Row 50 gives 25000 - 50 * 100 = 20000, the start row's tempo. The release at row 80 would
    // have given 17000.
    EXPECT_EQ(Tempos(), "0:12000 " + std::to_string(t10) + ":20000 ");
}

TEST_F(TempoView, TheEraserCutsItsSpanAndTheSelectToolSelectsTime)
{
    AddTempo(240, 9000);
    AddTempo(480, 10000);
    AddTempo(4800, 14000);
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    p->m_lLeft = 0;
    p->m_nZoom = 100;
    // Worked out after the left edge and the zoom are set, since both decide which column a time
    // falls in.
    int x240 = GraphViewColumnOfTime(240, p), x480 = GraphViewColumnOfTime(480, p);
    // a drag with the select tool selects time: the two changes in it
    Drag(p, { { x240 - 2, 50 }, { x480 + 2, 50 } });
    CSelection* pSel = (CSelection*)SendMessage(p->m_hwnd, WMU_GETSELECTION, 0, 0);
    ASSERT_TRUE(pSel);
    EXPECT_LT(pSel->GetFrom(), 240);
    EXPECT_GT(pSel->GetThru(), 480);
    // The indices are rows of the tempo map: 0 is the song's own tempo, 1 and 2 the changes at 240
    // and 480, and 3 the one at 4800.
    EXPECT_TRUE(pSel->IsTempoSelected(1) && pSel->IsTempoSelected(2));
    EXPECT_FALSE(pSel->IsTempoSelected(3));
    EXPECT_FALSE(pSel->HasMeterKeys() || pSel->HasMarkers() || pSel->HasEvents());
    // Delete removes them as one step
    Key(p, VK_DELETE);
    EXPECT_EQ(Tempos(), "0:12000 4800:14000 ");
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), "0:12000 240:9000 480:10000 4800:14000 ");
    // leaving the select tool empties the selection
    Key(p, 'E');
    EXPECT_EQ(pSel->GetFrom(), 0);
    EXPECT_EQ(pSel->GetThru(), 0);
    // With the selection empty, the eraser has to find its span from the stroke alone, and the
    // same drag removes the same two changes.
    Drag(p, { { x240 - 2, 50 }, { x480 + 2, 50 } });
    EXPECT_EQ(Tempos(), "0:12000 4800:14000 ");
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), "0:12000 240:9000 480:10000 4800:14000 ");
}

TEST_F(TempoView, ATimebaseChangeScalesTheLeftEdge)
{
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    p->m_lLeft = 1000;
    // The old timebase is in the low word and the new one in the high word. The left edge keeps
    // its musical place: 1000 * 480 / 120 = 4000.
    SendMessage(p->m_hwnd, WMU_SONGCHANGED, HINT_TIMEBASE, MAKELONG(120, 480));
    EXPECT_EQ(p->m_lLeft, 4000);
    EXPECT_EQ(p->m_nTimebase, 480);
}

TEST_F(TempoView, TapsGiveTheTempoOfTheLastInterval)
{
    // A minute is 60000 ms, so the tempo in hundredths is 6000000 / ms: 500 gives 12000. The
    // result is held between 800 and 25000: 8000 ms would give 750 and becomes 800, and an
    // interval of zero or less gives the top value.
    static const struct { LONG lMs; int nTempo; } s_a[] = {
        { 500, 12000 }, { 1000, 6000 }, { 240, 25000 }, { 2000, 3000 }, { 8000, 800 }, { 0, 25000 }, { -5, 25000 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(TapTempo(c.lMs), c.nTempo) << c.lMs;
}

TEST_F(TempoView, TheTempoDialogInsertsOrChangesTheMostRecentTempo)
{
    AddTempo(1920, 9000);
    // Now is past the change at 1920, so that is the tempo in force and the dialog must show
    // 90.00.
    g_pSeq->SETNOW(2400);
    std::string sShown;
    BOOL bTimeEnabled = TRUE;
    {
        // insert mode: 132.50 at measure 9
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            sShown = seen.Find(1552)->sText;
            bTimeEnabled = seen.Find(32535)->bEnabled;
            // Insert mode is chosen before the fields are filled, because the dialog opens in
            // change mode.
            SendDlgItemMessage(hwnd, 901, BM_CLICK, 0, 0);
            SetDlgItemText(hwnd, 1552, "132.50");
            SetDlgItemText(hwnd, 32535, "9:01:000");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        Command(IDM_INSERT_TEMPOCHANGE);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Tempo");
    }
    EXPECT_EQ(sShown, "90.00");
    EXPECT_FALSE(bTimeEnabled) << "change mode first: the time field is off";
    // Measure 9 starts after 8 measures of 480 ticks, at 3840. Now is still 2400, which the second
    // dialog relies on.
    EXPECT_EQ(Tempos(), "0:12000 1920:9000 3840:13250 ");
    {
        // change mode: the tempo in force at the time field's Now becomes 100.00
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            SendDlgItemMessage(hwnd, 900, BM_CLICK, 0, 0);
            SetDlgItemText(hwnd, 1552, "100.00");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        Command(IDM_INSERT_TEMPOCHANGE);
    }
    // The change that was at 1920 is now at 2400 with the new tempo, and none stays at 1920, so
    // there are still three. One undo brings back both its old time and its old tempo.
    EXPECT_EQ(Tempos(), "0:12000 2400:10000 3840:13250 ");
    ASSERT_EQ(GetUndoCount(), 2);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), "0:12000 1920:9000 3840:13250 ");
}

TEST_F(TempoView, TheTempoDialogRefusesTempiOutOfRange)
{
    // The first two lie 0.01 outside the range of 8.00 to 250.00, and the third is no number. Each
    // must lead to an error box and leave the map as it was.
    for (const char* psz : { "7.99", "250.01", "fast" }) {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            SetDlgItemText(hwnd, 1552, psz);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        }, [](HWND hwnd, const SeenDialog&) {
            HWND hwndOwner = GetWindow(hwnd, GW_OWNER);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            PostMessage(hwndOwner, WM_COMMAND, IDCANCEL, 0);
        } });
        Command(IDM_INSERT_TEMPOCHANGE);
        EXPECT_EQ(driver.seen.size(), 2u) << psz;
        EXPECT_EQ(Tempos(), "0:12000 ") << psz;
    }
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(TempoView, TheTapControlWritesATempoIntoTheField)
{
    std::string sAfter;
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        HWND hwndTap = GetDlgItem(hwnd, 289);
        char szClass[32] = "";
        GetClassName(hwndTap, szClass, sizeof szClass);
        EXPECT_STREQ(szClass, "SemiStatic");
        // A click is simulated by its notification, code 0. The first tap just starts the
        // interval; the second one ends it and fills the field.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(289, 0), (LPARAM)hwndTap);
        Sleep(300);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(289, 0), (LPARAM)hwndTap);
        char sz[32];
        GetDlgItemText(hwnd, 1552, sz, sizeof sz);
        sAfter = sz;
        PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    } });
    Command(IDM_INSERT_TEMPOCHANGE);
    ASSERT_EQ(driver.seen.size(), 1u);
    // about 300 ms between the taps: some 200 BPM, never the preset 120.00
    EXPECT_NE(sAfter, "120.00");
    double d = atof(sAfter.c_str());
    // Sleep can last longer than asked, so the limit is loose: 100.00 would take 600 ms between
    // the taps.
    EXPECT_GT(d, 100.0);
    EXPECT_LE(d, 250.0);
}

TEST_F(TempoView, ASeriesFillsItsRangeAndKeepsTheTempoAfterIt)
{
    // From 100.00 to 120.00 in steps of 1.00 is 20 steps, so there are 21 tempi, 1920 / 20 = 96
    // ticks apart. The first replaces the one at tick 0, and one more at 1921 brings back the
    // 120.00 that was in force: 22 in all.
    ASSERT_TRUE(ApplyTempoSeries(0, 1920, 10000, 12000, 100));
    const CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    ASSERT_EQ(pMap->GETCOUNT(), 22);
    for (int k = 0; k <= 20; k++) {
        EXPECT_EQ(pMap->GETAT(k).m_lTime, 96 * k) << k;
        EXPECT_EQ(pMap->GETAT(k).m_wTempo, 10000 + 100 * k) << k;
    }
    EXPECT_EQ(pMap->GETAT(21).m_lTime, 1921);
    EXPECT_EQ(pMap->GETAT(21).m_wTempo, 12000);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), "0:12000 ");
    // n = 0: only the first value
    ASSERT_TRUE(ApplyTempoSeries(480, 960, 12000, 11950, 100));
    EXPECT_EQ(Tempos(), "0:12000 480:12000 961:12000 ");
}

TEST_F(TempoView, TheSeriesDialogStartsOnTheSelectionAndChecksItsValues)
{
    AddTempo(0, 12000);
    CTempoView* p = Open();
    ASSERT_TRUE(p);
    // The selection is set before the command, as the dialog takes its range from it: 480 is the
    // start of measure 2.
    p->m_pSel->SetRange(480, 960);
    std::string sFrom;
    {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            sFrom = seen.Find(32533)->sText;
            SetDlgItemText(hwnd, 103, "60.00");
            SetDlgItemText(hwnd, 104, "61.00");
            SetDlgItemText(hwnd, 1552, "1.50");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        }, [](HWND hwnd, const SeenDialog&) {
            HWND hwndOwner = GetWindow(hwnd, GW_OWNER);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            PostMessage(hwndOwner, WM_COMMAND, IDCANCEL, 0);
        } });
        Command(IDM_INSERT_TEMPOSERIES);
        // The second window is the error box; its action also cancels the dialog, so the next
        // command opens a new one.
        EXPECT_EQ(driver.seen.size(), 2u) << "a step above 1.00 is refused";
    }
    EXPECT_EQ(sFrom, "2:01:000");
    EXPECT_EQ(Tempos(), "0:12000 ");
    {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            SetDlgItemText(hwnd, 103, "60.00");
            SetDlgItemText(hwnd, 104, "61.00");
            SetDlgItemText(hwnd, 1552, "1.00");
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        Command(IDM_INSERT_TEMPOSERIES);
    }
    // A step of exactly 1.00 is accepted and gives one step, 60.00 at 480 and 61.00 at 960. The
    // old 120.00 comes back one tick after the range, at 961.
    EXPECT_EQ(Tempos(), "0:12000 480:6000 960:6100 961:12000 ");
}

} // namespace
