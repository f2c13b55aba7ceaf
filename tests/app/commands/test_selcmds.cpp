// The selection and GoTo commands on a small song: the From/Thru keys, the
// tip when the view cannot select by time, Select By Time, By Filter and the
// Now moves.
#include <gtest/gtest.h>
#include <string>
#include "cmdtest.h"
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/commands/dispatch.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "support/modaldriver.h"
#include "app/frame/msgloop.h"
#include "shell/dialogs/values.h"
#include "shell/viewbase/viewproto.h"

namespace {

// 4/4 at 120 ticks: a measure is 480 ticks, 5:1:000 is 1920
const long MEASURE = 480;
// The one note starts at 2400 and lasts 100 ticks, so the song ends at 2500. That lies past the
// fifth bar line at 1920, which leaves room for the bar-line cases.
const long SONG_END = 2500;

// Each test gets a fresh song with one track, one clip and one note. The tests set m_pSel by hand,
// send a command through the frame, then read what the command wrote back to m_pSel or to the
// sequence's Now.
class SelCmds : public CmdTest {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below already use m_pSeq.
        CmdTest::SetUp();
        CTRACK* pTrack = CTRACK::CREATE(m_pSeq, 0);
        ASSERT_TRUE(pTrack);
        CSTREAM* pClip = CSTREAM::CREATE(pTrack);
        ASSERT_TRUE(pClip);
        // 0x90 is a MIDI note-on, so the two data bytes are the key (60) and the velocity (100).
        CEVENT e(0x90);
        e.SETTIME(2400);
        e.m_bData1 = 60;
        e.m_bData2 = 100;
        e.m_wDuration = 100;
        ASSERT_TRUE(pClip->INSERTAT(0, e));
        ASSERT_EQ(m_pSeq->GETENDTIME(), SONG_END);
        // The time format outlives a single test, so the old one is kept for TearDown to put back.
        m_nOldFormat = SetTimeFormat(0);
    }
    void TearDown() override
    {
        SetTimeFormat(m_nOldFormat);
        CmdTest::TearDown();
    }
    // With nNotify left at 0 the command arrives as from a menu; CMDNOTIFY_ACCEL makes it arrive
    // as from a key.
    BOOL Run(int id, UINT nNotify = 0) { return FrameOnCommand(m_frame->hwnd(), id, NULL, nNotify); }
    // googletest calls TearDown even after a fatal failure in SetUp, so this needs a defined value
    // from the start.
    int m_nOldFormat = 0;
};

TEST_F(SelCmds, FromThruKeysOnASmallSong)
{
    // A new edge never leaves From above Thru: F9 at 500 with Thru 200 gives 500..500, and F10 at
    // 300 with From 900 gives 300..300. In the Track view, F10 exactly on a bar line ends one tick
    // earlier, 1920 becoming 1919, so the next measure stays out. At 0 there is no earlier tick
    // and Thru stays 0.
    static const struct {
        const char* pszWhat;
        int id;
        BOOL bTrackView;        // the active view is the Track view
        long lFrom, lThru, lNow;
        long lWantFrom, lWantThru;
    } s_aCases[] = {
        { "F9 after Thru", IDM_SEL_FROMNOW, TRUE, 100, 200, 500, 500, 500 },
        { "F9 inside", IDM_SEL_FROMNOW, TRUE, 100, 200, 150, 150, 200 },
        { "Ctrl+F9", IDM_SEL_FROMSTART, TRUE, 100, 200, 700, 0, 200 },
        { "F10 Track view at 5:1:000", IDM_SEL_THRUNOW, TRUE, 100, 200, 4 * MEASURE, 100, 4 * MEASURE - 1 },
        { "F10 Piano roll at 5:1:000", IDM_SEL_THRUNOW, FALSE, 100, 200, 4 * MEASURE, 100, 4 * MEASURE },
        { "F10 Track view off the bar line", IDM_SEL_THRUNOW, TRUE, 100, 200, 4 * MEASURE + 1, 100, 4 * MEASURE + 1 },
        { "F10 Track view at beat 2", IDM_SEL_THRUNOW, TRUE, 100, 200, 4 * MEASURE + 120, 100, 4 * MEASURE + 120 },
        { "F10 Track view at the start", IDM_SEL_THRUNOW, TRUE, 100, 200, 0, 0, 0 },
        { "F10 before From", IDM_SEL_THRUNOW, FALSE, 900, 1000, 300, 300, 300 },
        { "Ctrl+F10", IDM_SEL_THRUEND, TRUE, 100, 200, 0, 100, SONG_END },
        { "Ctrl+F10 From past the end", IDM_SEL_THRUEND, TRUE, 3000, 4000, 0, SONG_END, SONG_END },
    };
    // The second view answers with the same m_pSel, so the result lands in one place whichever
    // view is active and only the kind of view differs between cases.
    TestViewAnswers roll;
    roll.pSel = m_pSel;
    HWND hwndRoll = OpenView(&roll);
    ASSERT_TRUE(hwndRoll);
    for (const auto& c : s_aCases) {
        g_hwndActiveView = c.bTrackView ? m_hwndView : hwndRoll;
        m_pSel->lFrom = c.lFrom;
        m_pSel->lThru = c.lThru;
        // Emptied for each case, so a size of 1 below proves that the command selected exactly
        // once.
        m_pSel->byTime.clear();
        m_pSeq->SETNOW(c.lNow);
        EXPECT_TRUE(Run(c.id, CMDNOTIFY_ACCEL)) << c.pszWhat;
        ASSERT_EQ(m_pSel->byTime.size(), 1u) << c.pszWhat;
        EXPECT_EQ(m_pSel->byTime[0].first, c.lWantFrom) << c.pszWhat;
        EXPECT_EQ(m_pSel->byTime[0].second, c.lWantThru) << c.pszWhat;
        EXPECT_EQ(m_pSeq->m_lNow, c.lNow) << c.pszWhat;     // Now stays
    }
}

// Changes only this thread's key state table, which accelerator translation reads; no key is
// really pressed. Shift and Alt are cleared so that a key held during the run cannot turn the case
// into another combination. 0x80 is the bit for a key that is down.
static void SetCtrl(BOOL bCtrl)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = bCtrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_MENU] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);
}

// the keys themselves, through the program's key translation into the frame
TEST_F(SelCmds, TheKeysReachTheCommandsThroughTheAccelerators)
{
    // Now is 1000 in each case, past Thru, so plain F9 collapses the range to 1000..1000. It is no
    // bar line (960 and 1440 are the nearest), so plain F10 gives 1000 without the one-tick step
    // back.
    static const struct { WPARAM vk; BOOL bCtrl; long lWantFrom, lWantThru; } s_aCases[] = {
        { VK_F9, FALSE, 1000, 1000 },
        { VK_F9, TRUE, 0, 200 },
        { VK_F10, FALSE, 100, 1000 },
        { VK_F10, TRUE, 100, SONG_END },
    };
    SetTextEntryMode(FALSE);
    for (const auto& c : s_aCases) {
        m_pSel->lFrom = 100;
        m_pSel->lThru = 200;
        m_pSel->byTime.clear();
        m_pSeq->SETNOW(1000);
        SetCtrl(c.bCtrl);
        // F10 comes as a system key
        MSG msg = { m_hwndView, c.vk == VK_F10 && !c.bCtrl ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN, c.vk, 1, 0, { 0, 0 } };
        TranslateAndDispatch(&msg);
        // Ctrl is let go before pumping, so messages handled there and later cases do not see it
        // as held.
        SetCtrl(FALSE);
        CTestFrame::Pump();
        ASSERT_EQ(m_pSel->byTime.size(), 1u) << c.vk << " ctrl " << c.bCtrl;
        EXPECT_EQ(m_pSel->byTime[0], std::make_pair(c.lWantFrom, c.lWantThru)) << c.vk << " ctrl " << c.bCtrl;
    }
}

TEST_F(SelCmds, AClipSelectionGetsTheTipAndKeepsItsRange)
{
    m_pSel->bByTime = FALSE;
    m_pSel->lFrom = 100;
    m_pSel->lThru = 200;
    for (int id : { IDM_SEL_FROMNOW, IDM_SEL_THRUNOW, IDM_SEL_FROMSTART, IDM_SEL_THRUEND }) {
        // A new driver for each command, so seen holds only that command's box.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(Run(id));
        ASSERT_EQ(driver.seen.size(), 1u) << id;
        EXPECT_NE(driver.seen[0].AllText().find("Tip:"), std::string::npos) << id;
        EXPECT_NE(driver.seen[0].AllText().find("time-selection tool"), std::string::npos) << id;
        EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)id);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    EXPECT_TRUE(m_pSel->byTime.empty());
}

static void SetFieldTime(HWND hDlg, int id, long lTime)
{
    char sz[VALUE_TEXTMAX];
    // Formatted in the current value context, so the text follows the time format in force instead
    // of a fixed spelling.
    FormatValueIn(CurrentValueContext(), lTime, VT_TIME, sz, 0);
    SetDlgItemText(hDlg, id, sz);
}

// A missing control gives an empty text, so the comparison fails with a message instead of
// following a null pointer.
static std::string FieldText(const SeenDialog& seen, int id)
{
    const SeenControl* p = seen.Find(id);
    return p ? p->sText : "";
}

TEST_F(SelCmds, SelectByTimeOffersTheRangeAndSelectsWhatIsConfirmed)
{
    m_pSel->lFrom = 480;
    m_pSel->lThru = 960;
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        SetFieldTime(hDlg, IDC_FIELD_FROM, 120);
        SetFieldTime(hDlg, IDC_FIELD_THRU, 1500);
        // Posted rather than sent, so OK is handled by the dialog's own loop after this step has
        // returned.
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_SEL_BYTIME));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    char szFrom[VALUE_TEXTMAX], szThru[VALUE_TEXTMAX];
    FormatValueIn(CurrentValueContext(), 480, VT_TIME, szFrom, 0);
    FormatValueIn(CurrentValueContext(), 960, VT_TIME, szThru, 0);
    EXPECT_EQ(FieldText(driver.seen[0], IDC_FIELD_FROM), szFrom);
    EXPECT_EQ(FieldText(driver.seen[0], IDC_FIELD_THRU), szThru);
    EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)IDM_SEL_BYTIME);
    ASSERT_EQ(m_pSel->byTime.size(), 1u);
    // The L suffixes make a pair of longs, the type that byTime is compared with elsewhere.
    EXPECT_EQ(m_pSel->byTime[0], std::make_pair(120L, 1500L));
}

TEST_F(SelCmds, SelectByTimeCancelledChangesNothing)
{
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(Run(IDM_SEL_BYTIME));
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_TRUE(m_pSel->byTime.empty());
}

TEST_F(SelCmds, AllNoneAndByFilter)
{
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_EQ(m_pSel->nSelectAll, 1);
    EXPECT_TRUE(Run(IDM_SEL_NONE));
    EXPECT_EQ(m_pSel->nSelectNone, 1);
    {
        // nothing passed the filter: the user is told
        m_pSel->bByFilter = TRUE;       // enabled: a selection that can be filtered
        m_pSel->bEmpty = FALSE;
        m_pSel->bFilterEmpties = TRUE;
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(Run(IDM_SEL_BYFILTER));
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("No events met your criteria."), std::string::npos);
    }
    {
        m_pSel->bEmpty = FALSE;
        m_pSel->bFilterEmpties = FALSE;
        // No box is expected here. The step is there so that an unexpected one would be closed and
        // recorded instead of blocking the run.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(Run(IDM_SEL_BYFILTER));
        EXPECT_TRUE(driver.seen.empty());
    }
    // One call from each block above, whether or not the box appeared.
    EXPECT_EQ(m_pSel->nByFilter, 2);
}

TEST_F(SelCmds, GoToMovesNow)
{
    // From 1000, the previous measure is 960 and the next 1440. A Now already on a bar line moves
    // a whole measure, so 960 goes to 480 or 1440, and 0 has nowhere earlier to go.
    static const struct { int id; long lNow; long lWant; } s_aCases[] = {
        { IDM_GOTO_FROM, 0, 300 },
        { IDM_GOTO_THRU, 0, 1700 },
        { IDM_GOTO_BEGINNING, 1000, 0 },
        { IDM_GOTO_END, 0, SONG_END },
        { IDM_GOTO_PREVMEASURE, 1000, 2 * MEASURE },
        { IDM_GOTO_PREVMEASURE, 2 * MEASURE, MEASURE },        // at a bar line: the one before
        { IDM_GOTO_PREVMEASURE, 0, 0 },
        { IDM_GOTO_NEXTMEASURE, 1000, 3 * MEASURE },
        { IDM_GOTO_NEXTMEASURE, 2 * MEASURE, 3 * MEASURE },
    };
    m_pSel->lFrom = 300;
    m_pSel->lThru = 1700;
    for (const auto& c : s_aCases) {
        m_pSeq->SETNOW(c.lNow);
        EXPECT_TRUE(Run(c.id, CMDNOTIFY_ACCEL));
        EXPECT_EQ(m_pSeq->m_lNow, c.lWant) << c.id << " from " << c.lNow;
    }
}

TEST_F(SelCmds, MeasureStepsTellEveryViewAtOnce)
{
    m_pSeq->SETNOW(1000);
    // A value no position in this song reaches, so finding 1440 afterwards proves it was written
    // during the command. Nothing is pumped between Run and the check, so a notice left waiting in
    // the queue would not pass.
    g_nLastNow = 0x7FFFFFFF;
    DrainMessages(m_hwndView, WMU_SONGCHANGED);
    EXPECT_TRUE(Run(IDM_GOTO_NEXTMEASURE));
    EXPECT_EQ(g_nLastNow, 3 * MEASURE);     // the idle broadcast ran with the new Now
}

TEST_F(SelCmds, GoToTimeTakesThePromptedTime)
{
    m_pSeq->SETNOW(100);
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        SetFieldTime(hDlg, 257, 960);       // the prompt's edit
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(Run(IDM_GOTO_TIME));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Go To");
    EXPECT_EQ(m_pSeq->m_lNow, 960);
}

TEST_F(SelCmds, WithoutAnySelectionNothingHappens)
{
    // Only the views' answer is taken away. The m_pSel object remains, so its counter can still be
    // read at the end.
    m_answers.pSel = nullptr;       // neither the active view nor the Track view has one
    m_pSeq->SETNOW(700);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // The commands still return TRUE: they count as handled even when there is nothing to act on.
    for (int id : { IDM_SEL_ALL, IDM_SEL_FROMNOW, IDM_SEL_BYTIME, IDM_SEL_BYFILTER, IDM_GOTO_FROM })
        EXPECT_TRUE(Run(id)) << id;
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(m_pSeq->m_lNow, 700);
    EXPECT_EQ(m_pSel->nSelectAll, 0);
}

} // namespace
