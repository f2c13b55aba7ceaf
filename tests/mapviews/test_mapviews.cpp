// The Meter/Key and Markers views in a real frame, opened by their menu
// commands over a song with known maps: the rows they list, the selection
// they give the edit commands, their dialogs with good and bad values, and
// every edit undone and redone.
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
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/maprows.h"

namespace {

// Copies one row of a list box. LB_GETTEXT takes no buffer size, so a row must fit in 127
// characters and the closing null; if the index has no row, the text stays empty.
std::string ListText(HWND hwndList, int i)
{
    char sz[128] = "";
    SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)sz);
    return sz;
}

// types text into a dialog's control, then presses a button
CModalDriver::Action SetAndPress(std::vector<std::pair<int, std::string>> texts, int idButton)
{
    // Both arguments are captured by value, because the action runs later, when the dialog is up
    // and the caller's temporary list is gone.
    return [texts, idButton](HWND hwnd, const SeenDialog&) {
        for (auto& t : texts)
            SetDlgItemText(hwnd, t.first, t.second.c_str());
        // Posted, not sent, so the action has returned before the dialog handles the press and
        // perhaps closes.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, idButton));
    };
}

// the error box is answered, and then the dialog under it cancelled
void AnswerErrorThenCancel(HWND hwnd, const SeenDialog&)
{
    // The owner is read while the box's window still exists. The two posts are taken in order, so
    // the box gets its OK before the dialog under it gets its Cancel.
    HWND hwndOwner = GetWindow(hwnd, GW_OWNER);
    PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    PostMessage(hwndOwner, WM_COMMAND, IDCANCEL, 0);
}

// Like SetAndPress, but for a combo box, chosen by index and not by text.
CModalDriver::Action SelectAndPress(int idCombo, int nIndex, int idButton)
{
    return [=](HWND hwnd, const SeenDialog&) {
        // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so the new choice counts when the dialog
        // reads the combo on the button press.
        SendDlgItemMessage(hwnd, idCombo, CB_SETCURSEL, nIndex, 0);
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, idButton));
    };
}

// The song, the playing flag, the undo history and the change count are globals shared by the
// whole program, so each test builds them in SetUp and puts them back in TearDown. A new song
// already holds one meter row, 4/4 in C at measure 1, but no markers.
class MapViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The frame comes first, since the view commands are sent to it. The history is cleared
        // last, so that GetUndoCount starts at 0 for the test's own edits.
        m_frame = std::make_unique<CTestFrame>(900, 600);
        ASSERT_TRUE(m_frame->hwnd());
        EnsureMapViewClasses();
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
    }
    void TearDown() override
    {
        // A test may end with this still set, as the one about playing does, and the next must not
        // inherit it.
        g_bPlaying = FALSE;
        // The views go while the song they show still exists, and the pump lets their remaining
        // messages run. The history and the frame follow, and the song is destroyed after
        // everything that may refer to it.
        CloseMeterView();
        CloseMarkersView();
        CTestFrame::Pump();
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
    }
    // Sends a menu command to the frame. If it opens a modal dialog, SendMessage comes back once
    // that is closed, so a test must set up its CModalDriver before calling this. The pump then
    // handles what the command posted.
    void Command(int id)
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, id, 0);
        CTestFrame::Pump();
    }
    // Puts a change straight into the map, with no undo step. nValue is the power of two of the
    // beat: 2 is a quarter, 3 an eighth. nKey counts sharps, with flats negative: -3 is E-Flat. A
    // failed ASSERT here leaves this helper but not the test that called it.
    void AddMeter(int nMeasure, int nBeats, int nValue, int nKey)
    {
        CMETERKEY mk = {};
        mk.m_nMeasure = (short)nMeasure;
        mk.m_bBeats = (BYTE)nBeats;
        mk.m_bBeatValue = (BYTE)nValue;
        mk.m_cKey = (signed char)nKey;
        ASSERT_TRUE(g_pSeq->m_meterMap.ADD(mk));
    }
    // Also bypasses the undo history, so a test that adds markers this way still starts with an
    // undo count of 0.
    void AddMarker(LONG t, LPCSTR pszName, BOOL bLocked = FALSE)
    {
        CMARKER m;
        m.m_lTime = t;
        m.m_wLocked = (WORD)bLocked;
        m.m_strName.SETTEXT(pszName);
        ASSERT_TRUE(g_pSeq->m_markerMap.ADD(m));
    }
    // The list is the view's child with id 0. It is looked up at each call, so it works once the
    // view is open.
    HWND MeterList() { return GetDlgItem(GetMeterViewWnd(), 0); }
    HWND MarkerList() { return GetDlgItem(GetMarkersViewWnd(), 0); }
    // the user picks rows of a list: the view hears LBN_SELCHANGE
    void PickRows(HWND hwndList, std::vector<int> rows)
    {
        // With TRUE or FALSE and -1, LB_SETSEL acts on every row of a multiple-selection list;
        // here it drops the earlier picks.
        SendMessage(hwndList, LB_SETSEL, FALSE, -1);
        for (int r : rows)
            SendMessage(hwndList, LB_SETSEL, TRUE, r);
        // The caret goes to the last picked row, as after a real click. Enter edits the caret row,
        // and in the meter view Now moves to it.
        if (!rows.empty())
            SendMessage(hwndList, LB_SETCARETINDEX, rows.back(), FALSE);
        // A list box does not notify its parent of selections made by message, so the notification
        // is sent by hand. Without it the view's selection and buttons would stay as they were.
        SendMessage(GetParent(hwndList), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), (LPARAM)hwndList);
    }
    // Writes the meter map as one string to compare: measure, beats, beat value and key, with a
    // space after each row. Measure 7 with 3 beats, value 3 and key 2 gives "7:3/8k2 ", since 1 <<
    // 3 is 8. It reads the song and not the list, so no pump is needed before it.
    std::string MeterRows()
    {
        std::string s;
        for (int i = 0; i < g_pSeq->m_meterMap.GETCOUNT(); i++) {
            CMETERKEY mk = g_pSeq->m_meterMap.GETAT(i);
            s += std::to_string(mk.m_nMeasure) + ":" + std::to_string(mk.m_bBeats) + "/"
               + std::to_string(1 << mk.m_bBeatValue) + "k" + std::to_string(mk.m_cKey) + " ";
        }
        return s;
    }
    // Writes the marker map as time, an L if locked, and name: "1920L=Verse ". An empty map gives
    // an empty string.
    std::string Markers()
    {
        std::string s;
        for (int i = 0; i < g_pSeq->m_markerMap.GETCOUNT(); i++) {
            const CMARKER* p = g_pSeq->m_markerMap.ELEMENTAT(i);
            s += std::to_string(p->m_lTime) + (p->m_wLocked ? "L" : "") + "=" + p->m_strName.GETTEXT() + " ";
        }
        return s;
    }
    std::unique_ptr<CTestFrame> m_frame;
};

// Two changes are added but three rows expected, the first being the new song's own 4/4 in C. The
// row texts pin the padding too: measures are five wide, beats and beat value two each.
TEST_F(MapViews, TheMeterViewListsEveryChangeInColumns)
{
    AddMeter(5, 3, 2, -3);
    AddMeter(9, 6, 3, 7);
    Command(IDM_VIEW_METERKEY);
    HWND hwnd = GetMeterViewWnd();
    ASSERT_TRUE(hwnd);
    char szTitle[64];
    GetWindowText(hwnd, szTitle, sizeof szTitle);
    EXPECT_STREQ(szTitle, "Meter/Key");
    ASSERT_EQ(SendMessage(MeterList(), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ListText(MeterList(), 0), "    1\t 4/ 4\tC");
    EXPECT_EQ(ListText(MeterList(), 1), "    5\t 3/ 4\t3 Flats (E-Flat)");
    EXPECT_EQ(ListText(MeterList(), 2), "    9\t 6/ 8\t7 Sharps (C-Sharp)");
    EXPECT_EQ(SendMessage(hwnd, WMU_GETVIEWCOMMAND, 0, 0), IDM_VIEW_METERKEY);
    // the menu command again brings the one view forward
    Command(IDM_VIEW_METERKEY);
    EXPECT_EQ(GetMeterViewWnd(), hwnd);
}

TEST_F(MapViews, PickedMeterRowsAreTheSelectionAndMoveNow)
{
    AddMeter(3, 4, 2, 0);
    AddMeter(5, 3, 2, 0);
    Command(IDM_VIEW_METERKEY);
    // The times are read back from the map, as AddMeter gives just the measures.
    LONG t3 = g_pSeq->m_meterMap.GETAT(1).m_lTime, t5 = g_pSeq->m_meterMap.GETAT(2).m_lTime;
    PickRows(MeterList(), { 1, 2 });
    // The pointer belongs to the view and follows later picks: the same pSel is checked again
    // after the second PickRows.
    CSelection* pSel = (CSelection*)SendMessage(GetMeterViewWnd(), WMU_GETSELECTION, 0, 0);
    ASSERT_TRUE(pSel);
    EXPECT_EQ(pSel->GetFrom(), t3);
    // The range ends one tick before the last picked change. At 480 ticks to a 4/4 measure, the
    // changes at measures 3 and 5 lie at 960 and 1920, so it runs from 960 to 1919.
    EXPECT_EQ(pSel->GetThru(), t5 - 1);
    EXPECT_TRUE(pSel->HasMeterKeys());
    EXPECT_FALSE(pSel->IsMeterKeySelected(0));
    EXPECT_TRUE(pSel->IsMeterKeySelected(2));
    EXPECT_FALSE(pSel->HasTempos());
    EXPECT_FALSE(pSel->HasMarkers());
    EXPECT_EQ(g_pSeq->m_lNow, t5);
    // one row, the first among them: Thru is never before From but the end of its measure
    PickRows(MeterList(), { 0 });
    EXPECT_EQ(pSel->GetFrom(), 0);
    // For the row at tick 0, one tick before its own time would be -1, so the range runs to the
    // end of that measure, 479.
    EXPECT_EQ(pSel->GetThru(), g_pSeq->m_meterMap.TICKNEXTMEAS(0) - 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(GetMeterViewWnd(), 2)));
}

TEST_F(MapViews, AddOpensOnNowsMeasureAndInsertOnTheChangeInForce)
{
    AddMeter(5, 3, 2, 0);
    // Now is put in measure 9, past the change at measure 5, so that the two commands must propose
    // different measures.
    g_pSeq->SETNOW(g_pSeq->m_meterMap.MBT2TICK(9, 2, 0));
    Command(IDM_VIEW_METERKEY);
    std::string sAddMeasure, sInsertMeasure;
    {
        // The field is read inside the action, while the dialog is up, and kept in a string that
        // outlives the driver.
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            sAddMeasure = seen.Find(IDC_METER_MEASURE)->sText;
            CModalDriver::Press(IDCANCEL)(hwnd, seen);
        } });
        SendMessage(GetMeterViewWnd(), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Meter/Key Signature");
    }
    {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            sInsertMeasure = seen.Find(IDC_METER_MEASURE)->sText;
            CModalDriver::Press(IDCANCEL)(hwnd, seen);
        } });
        Command(IDM_INSERT_METERKEYCHANGE);
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_EQ(sAddMeasure, "9");
    EXPECT_EQ(sInsertMeasure, "5");
    // Both dialogs were cancelled, and a cancelled dialog must leave no undo step.
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(MapViews, AddedChangeIsListedUndoneAndRedone)
{
    g_pSeq->SETNOW(g_pSeq->m_meterMap.MBT2TICK(7, 1, 0));
    Command(IDM_VIEW_METERKEY);
    std::string sBefore = MeterRows();
    {
        CModalDriver driver({ [](HWND hwnd, const SeenDialog&) {
            SetDlgItemText(hwnd, IDC_METER_BEATS, "3");
            // The index is the power of two, as in m_bBeatValue: 3 gives 1 << 3, or 8.
            SendDlgItemMessage(hwnd, IDC_METER_BEATVALUE, CB_SETCURSEL, 3, 0);     // eighths
            // The index is the key plus 7, which makes room for the flats: 9 is two sharps, and 6,
            // used in the next test, is one flat.
            SendDlgItemMessage(hwnd, IDC_METER_KEY, CB_SETCURSEL, 7 + 2, 0);       // D
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        SendMessage(GetMeterViewWnd(), WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    }
    // Lets the view take in the change before its list is counted; the same pump follows undo and
    // redo.
    CTestFrame::Pump();
    std::string sAfter = MeterRows();
    EXPECT_EQ(sAfter, "1:4/4k0 7:3/8k2 ");
    ASSERT_EQ(SendMessage(MeterList(), LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(ListText(MeterList(), 1), "    7\t 3/ 8\t2 Sharps (D)");
    EXPECT_EQ(g_pSeq->m_lNow, g_pSeq->m_meterMap.GETAT(1).m_lTime);
    ASSERT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    CTestFrame::Pump();
    EXPECT_EQ(MeterRows(), sBefore);
    EXPECT_EQ(SendMessage(MeterList(), LB_GETCOUNT, 0, 0), 1);
    ASSERT_TRUE(RedoNext());
    CTestFrame::Pump();
    EXPECT_EQ(MeterRows(), sAfter);
}

TEST_F(MapViews, ChangeEditsTheCaretRowWithItsMeasureFixed)
{
    AddMeter(5, 3, 2, 0);
    Command(IDM_VIEW_METERKEY);
    PickRows(MeterList(), { 1 });
    // Starts as TRUE, so the check below fails if the action never ran.
    BOOL bMeasureEnabled = TRUE;
    {
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
            bMeasureEnabled = seen.Find(IDC_METER_MEASURE)->bEnabled;
            SelectAndPress(IDC_METER_KEY, 7 - 1, IDOK)(hwnd, seen);             // F
        } });
        SendMessage(MeterList(), WM_KEYDOWN, VK_RETURN, 0);
        CTestFrame::Pump();
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_FALSE(bMeasureEnabled);
    EXPECT_EQ(MeterRows(), "1:4/4k0 5:3/4k-1 ");
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(MeterRows(), "1:4/4k0 5:3/4k0 ");
}

TEST_F(MapViews, BadDialogValuesAreRefusedAndChangeNothing)
{
    // Each case spoils one field and leaves the other good. Measure 70000 matters because
    // m_nMeasure is a short: cut to 16 bits it would become 4464, which looks like a valid
    // measure.
    static const struct { const char* pszMeasure; const char* pszBeats; } s_aBad[] = {
        { "0", "4" }, { "70000", "4" }, { "3", "0" }, { "3", "100" }, { "x", "4" },
    };
    Command(IDM_VIEW_METERKEY);
    std::string sBefore = MeterRows();
    for (const auto& c : s_aBad) {
        CModalDriver driver({ SetAndPress({ { IDC_METER_MEASURE, c.pszMeasure }, { IDC_METER_BEATS, c.pszBeats } }, IDOK),
                              AnswerErrorThenCancel });
        Command(IDM_INSERT_METERKEYCHANGE);
        // Two windows must have been seen, the dialog and then its error box. A count of 1 would
        // mean that the value was accepted.
        ASSERT_EQ(driver.seen.size(), 2u) << c.pszMeasure << " " << c.pszBeats;
        EXPECT_NE(driver.seen[1].sCaption, "Meter/Key Signature") << "an error box comes between";
        EXPECT_EQ(MeterRows(), sBefore);
    }
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(MapViews, DeleteKeyRemovesThePickedRowsInOneStep)
{
    AddMeter(3, 3, 2, 0);
    AddMeter(5, 5, 2, 0);
    AddMeter(7, 7, 2, 0);
    Command(IDM_VIEW_METERKEY);
    // The picked rows are not neighbours, so removing one shifts the index of the other. The 5/4
    // row between them must survive.
    PickRows(MeterList(), { 1, 3 });
    SendMessage(MeterList(), WM_KEYDOWN, VK_DELETE, 0);
    CTestFrame::Pump();
    EXPECT_EQ(MeterRows(), "1:4/4k0 5:5/4k0 ");
    EXPECT_EQ(SendMessage(MeterList(), LB_GETCOUNT, 0, 0), 2);
    // Two rows went but there is one step, so a single undo brings both back.
    ASSERT_EQ(GetUndoCount(), 1);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(MeterRows(), "1:4/4k0 3:3/4k0 5:5/4k0 7:7/4k0 ");
}

TEST_F(MapViews, WhilePlayingTheButtonsAreOffAndKeysOpenNothing)
{
    AddMeter(5, 3, 2, 0);
    Command(IDM_VIEW_METERKEY);
    PickRows(MeterList(), { 1 });
    g_bPlaying = TRUE;
    // Setting the flag by hand tells the view nothing, so another selection notice makes it work
    // out its buttons again.
    SendMessage(GetMeterViewWnd(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), (LPARAM)MeterList());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(GetMeterViewWnd(), 1)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(GetMeterViewWnd(), 2)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(GetMeterViewWnd(), 4)));
    // The driver expects no dialog. Its Cancel is there so that one opened by mistake is closed
    // and counted, and does not hang the test.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    for (UINT vk : { VK_RETURN, VK_INSERT, VK_DELETE })
        SendMessage(MeterList(), WM_KEYDOWN, vk, 0);
    CTestFrame::Pump();
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(MeterRows(), "1:4/4k0 5:3/4k0 ");
}

TEST_F(MapViews, AnEmptyMarkerMapStillAddsAMarkerAtNow)
{
    g_pSeq->SETNOW(960);
    Command(IDM_VIEW_MARKERS);
    HWND hwnd = GetMarkersViewWnd();
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(SendMessage(MarkerList(), LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 2)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 3)));
    g_bPlaying = TRUE;      // Add does not wait for the transport
    {
        // Just the name is typed. The time 960 in the result is the one the dialog proposed from
        // Now.
        CModalDriver driver({ SetAndPress({ { IDC_MARKER_NAME, "Verse" } }, IDOK) });
        SendMessage(MarkerList(), WM_CHAR, 'a', 0);
        CTestFrame::Pump();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Marker");
    }
    g_bPlaying = FALSE;
    EXPECT_EQ(Markers(), "960=Verse ");
    EXPECT_EQ(SendMessage(MarkerList(), LB_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, 3)));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Markers(), "");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Markers(), "960=Verse ");
}

TEST_F(MapViews, ChangedMarkerIsSortedInsideItsUndoStep)
{
    AddMarker(0, "Intro");
    AddMarker(1920, "Verse");
    AddMarker(3840, "Chorus");
    Command(IDM_VIEW_MARKERS);
    PickRows(MarkerList(), { 0 });
    CSelection* pSel = (CSelection*)SendMessage(GetMarkersViewWnd(), WMU_GETSELECTION, 0, 0);
    ASSERT_TRUE(pSel);
    EXPECT_EQ(pSel->GetFrom(), 0);
    // A single marker gives a range of no length, from its time to the same time, unlike a meter
    // row, whose range covers its measure.
    EXPECT_EQ(pSel->GetThru(), 0);
    {
        // "Intro" moves past "Chorus": measure 12
        CModalDriver driver({ SetAndPress({ { IDC_MARKER_TIME, "12:01:000" } }, IDOK) });
        SendMessage(MarkerList(), WM_CHAR, 'c', 0);
        CTestFrame::Pump();
        ASSERT_EQ(driver.seen.size(), 1u);
    }
    // Measure 12 starts after 11 measures of 480 ticks, at 5280, so the first row becomes the
    // last. One undo must bring back both the old time and the old order.
    EXPECT_EQ(Markers(), "1920=Verse 3840=Chorus 5280=Intro ");
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Markers(), "0=Intro 1920=Verse 3840=Chorus ");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Markers(), "1920=Verse 3840=Chorus 5280=Intro ");
}

TEST_F(MapViews, TheLockBoxShowsTheSameTimeInTheOtherFormat)
{
    AddMarker(1920, "Verse");
    Command(IDM_VIEW_MARKERS);
    std::string sMbt, sSmpte, sBack;
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog& seen) {
        sMbt = seen.Find(IDC_MARKER_TIME)->sText;
        char sz[64];
        // BM_CLICK is sent, so the dialog has rewritten the time field by the next line. Of the
        // three clicks the first locks, the second unlocks and the third locks again, so OK stores
        // a locked marker.
        SendDlgItemMessage(hwnd, IDC_MARKER_LOCK, BM_CLICK, 0, 0);
        GetDlgItemText(hwnd, IDC_MARKER_TIME, sz, sizeof sz);
        sSmpte = sz;
        SendDlgItemMessage(hwnd, IDC_MARKER_LOCK, BM_CLICK, 0, 0);
        GetDlgItemText(hwnd, IDC_MARKER_TIME, sz, sizeof sz);
        sBack = sz;
        SendDlgItemMessage(hwnd, IDC_MARKER_LOCK, BM_CLICK, 0, 0);
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    } });
    // No row was picked, so Enter works on the caret row, the one marker.
    SendMessage(MarkerList(), WM_KEYDOWN, VK_RETURN, 0);
    CTestFrame::Pump();
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(sMbt, "5:01:000");
    EXPECT_NE(sSmpte, sMbt);
    EXPECT_NE(sSmpte.find(':'), std::string::npos);
    EXPECT_EQ(sBack, sMbt);
    // The time went out to the other format and was read back from it at OK, and must still be
    // tick 1920.
    EXPECT_EQ(Markers(), "1920L=Verse ");
}

TEST_F(MapViews, DeleteRemovesThePickedMarkersAndUndoBringsThemBack)
{
    AddMarker(0, "A");
    AddMarker(480, "B");
    AddMarker(960, "C");
    AddMarker(1440, "D");
    Command(IDM_VIEW_MARKERS);
    // Neighbouring rows: once row 1 is gone, row 2 takes its index, and it must be removed as
    // well.
    PickRows(MarkerList(), { 1, 2 });
    SendMessage(MarkerList(), WM_CHAR, 'd', 0);
    CTestFrame::Pump();
    EXPECT_EQ(Markers(), "0=A 1440=D ");
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Markers(), "0=A 480=B 960=C 1440=D ");
}

TEST_F(MapViews, ABadMarkerTimeIsRefused)
{
    AddMarker(480, "B");
    Command(IDM_VIEW_MARKERS);
    CModalDriver driver({ SetAndPress({ { IDC_MARKER_TIME, "nonsense" } }, IDOK), AnswerErrorThenCancel });
    SendMessage(MarkerList(), WM_KEYDOWN, VK_RETURN, 0);
    CTestFrame::Pump();
    EXPECT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(Markers(), "480=B ");
    // AddMarker leaves no step, so 0 shows that the refused edit left none either.
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(MapViews, TheSelectionWalkVisitsRemovedRowsAgain)
{
    for (int i = 0; i < 6; i++)
        AddMarker(i * 100, "m");
    // The selection is used without a view, directly on the song's map.
    CMarkerSelection sel(g_pSeq);
    sel.IncludeRow(1);
    sel.IncludeRow(2);
    sel.IncludeRow(4);
    std::vector<int> visited;
    // removes every visited marker from the map, as a cut does
    EXPECT_TRUE(sel.ForEachRow([&](int j) {
        visited.push_back(j);
        return g_pSeq->m_markerMap.REMOVEAT(j) ? VISIT_REMOVED : VISIT_STOP;
    }));
    // Rows 1, 2 and 4 are picked. Removing row 1 moves the other picks to 1 and 3, so index 1 is
    // visited again; removing that moves the last pick to 2. Times 100, 200 and 400 go, and the
    // selection ends empty.
    EXPECT_EQ(visited, (std::vector<int>{ 1, 1, 2 }));
    EXPECT_EQ(Markers(), "0=m 300=m 500=m ");
    EXPECT_TRUE(sel.IsEmpty());
}

} // namespace
