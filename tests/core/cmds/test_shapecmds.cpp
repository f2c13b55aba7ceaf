// Slide, Transpose, Length, Retrograde and Scale Velocities: their arithmetic
// as tables, and each command on a time selection with its Undo compared with
// the song dump taken before it.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/lengthcmd.h"
#include "core/cmds/retrogradecmd.h"
#include "core/cmds/slidecmd.h"
#include "core/cmds/transposecmd.h"
#include "core/cmds/velocityscalecmd.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "core/cmds/fitcmds.h"

namespace {

// A timer callback gets no context argument, so the dialog and the picture name reach
// ShotAndCancel through these two variables.
HWND s_hwndShot;
const char* s_pszShot;
void CALLBACK ShotAndCancel(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // A timer made by SetTimer repeats until it is killed, so it is stopped first to fire once per
    // dialog.
    KillTimer(NULL, idTimer);
    // The dialog may have closed while the timer was pending, and its handle would then name no
    // window.
    if (!IsWindow(s_hwndShot)) return;
    // RDW_UPDATENOW paints the dialog and its children before the call returns, so the picture
    // does not catch a half-drawn window.
    RedrawWindow(s_hwndShot, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(s_pszShot, s_hwndShot);
    // Cancel is posted so that the callback returns before the dialog closes; it also makes the
    // waiting Invoke answer FALSE.
    PostMessage(s_hwndShot, WM_COMMAND, IDCANCEL, 0);
}

TEST(ShapeArithmetic, TransposeFoldsIntoTheKeyRangeByOctaves)
{
    // A result outside 0 to 127 moves by 12 until it fits, so the note name is kept: 126 + 3 = 129
    // becomes 117, and 60 - 127 = -67 needs six octaves up to reach 5. 0 + 127 lands on the limit
    // and stays.
    static const struct { int nKey, nAmount, nResult; } s_a[] = {
        { 126, 3, 117 }, { 2, -5, 9 }, { 60, 7, 67 }, { 0, -1, 11 }, { 127, 1, 116 }, { 60, -127, 5 },
        { 0, 127, 127 }, { 5, -17, 0 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nResult, TransposeKey(c.nKey, c.nAmount, FALSE, 0, 0)) << c.nKey << " + " << c.nAmount;
}

TEST(ShapeArithmetic, DiatonicTransposeStaysOnTheScale)
{
    // under C major: E up a step is F, B is C, C sharp (spelled so) is D
    EXPECT_EQ(65, TransposeKey(64, 1, TRUE, 0, 0));
    // The step from B crosses the octave, so the result is 72 and not the C below it.
    EXPECT_EQ(72, TransposeKey(71, 1, TRUE, 0, 0));
    // The last argument carries the spelling: with 2, key 61 counts as a raised C, and one step up
    // from C gives D, 62.
    EXPECT_EQ(62, TransposeKey(61, 1, TRUE, 0, 2));
    EXPECT_EQ(60, TransposeKey(64, -2, TRUE, 0, 0));
    // under G major an F sharp comes from the key signature
    EXPECT_EQ(66, TransposeKey(64, 1, TRUE, 1, 0));
}

TEST(ShapeArithmetic, LengthTimesAndDurations)
{
    // The distance from lFrom is scaled and added back: 1000 + 100 * 200 / 100 = 1200. Fractions
    // are dropped, so one tick at 33 percent gives 0 and the time stays 1000. In the last row
    // 5000000 * 32767 does not fit in 32 bits, and the result must still stop at SEQ_MAXTIME.
    static const struct { LONG t, lFrom; int nPercent; LONG lResult; } s_aTimes[] = {
        { 1100, 1000, 200, 1200 }, { 1000, 1000, 200, 1000 }, { 1300, 1000, 50, 1150 }, { 1001, 1000, 33, 1000 },
        { 2000, 1000, -100, 0 },           // a script percent below 0: not before tick 0
        { 5000000, 0, 32767, SEQ_MAXTIME },
    };
    for (const auto& c : s_aTimes)
        EXPECT_EQ(c.lResult, LengthTime(c.t, c.lFrom, c.nPercent)) << c.t << " " << c.nPercent;
    // Durations round to the nearest tick, unlike times: 3 at 50 percent is 1.5 and gives 2, while
    // 1 at 149 percent gives 1. They stop at 65535, the largest 16-bit value, so 80000 becomes
    // 65535.
    static const struct { int nDur, nPercent, nResult; } s_aDurs[] = {
        { 40000, 50, 20000 }, { 3, 50, 2 }, { 40000, 200, 65535 }, { 65535, 100, 65535 }, { 1, 149, 1 },
        { 1, 150, 2 }, { 100, 0, 0 },
    };
    for (const auto& c : s_aDurs)
        EXPECT_EQ(c.nResult, LengthDuration(c.nDur, c.nPercent)) << c.nDur << " " << c.nPercent;
}

TEST(ShapeArithmetic, VelocityRamp)
{
    // The ramp runs linearly from nBegin at lFrom to nEnd at lThru: at 200 of 400 it is 20 + 80 *
    // 200 / 400 = 60. Without bPct that value replaces the velocity; with it, it is a percentage
    // of the old one, so 10 at 300 gives 30. Results are held to 0 to 127. An empty range would
    // divide by zero and takes the middle, (20 + 100) / 2 = 60.
    static const struct { int nVel; LONG t, lFrom, lThru; int nBegin, nEnd; BOOL bPct; int nResult; } s_a[] = {
        { 64, 200, 0, 400, 20, 100, FALSE, 60 },
        { 64, 0, 0, 400, 20, 100, FALSE, 20 },
        { 64, 400, 0, 400, 20, 100, FALSE, 100 },
        { 64, 100, 100, 100, 20, 100, FALSE, 60 },      // From = Thru: the middle
        { 127, 50, 0, 100, 300, 300, TRUE, 127 },
        { 10, 50, 0, 100, 300, 300, TRUE, 30 },
        { 64, 50, 0, 100, 0, 0, FALSE, 0 },
        { 64, 50, 0, 100, 500, 500, FALSE, 127 },
        { 99, 1, 0, 3, 100, 0, TRUE, 66 },               // r = 100 - 33 = 67, 99 * 67 / 100 = 66
    };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nResult, ScaledVelocity(c.nVel, c.t, c.lFrom, c.lThru, c.nBegin, c.nEnd, c.bPct)) << c.t;
}

CEVENT NoteAt(LONG t, int nKey, int nVel, int nDur)
{
    CEVENT e(EVK_NOTE, nKey, nVel);
    e.SETTIME(t);
    e.SETDURATION(nDur);
    return e;
}

// one track: notes at 0 (240 long), 300, 600, 900, a controller at 100, 3/4 from measure 5
class ShapeCmds : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        m_pSeq = CSEQ::CREATE();
        g_pSeq = m_pSeq;
        CTRACK* t = CTRACK::CREATE(m_pSeq, 0);
        m_pClip = CSTREAM::CREATE(t);
        m_pClip->APPEND(NoteAt(0, 60, 20, 240));
        m_pClip->APPEND(MakeEvent(EVK_CONTROL, 100, 7, 99));
        m_pClip->APPEND(NoteAt(300, 64, 40, 60));
        m_pClip->APPEND(NoteAt(600, 67, 60, 60));
        m_pClip->APPEND(NoteAt(900, 71, 80, 60));
        // The first entry serves as a template, so the new one differs from it just in measure and
        // beats. A measure before it is 480 ticks long, which puts measure 5 at 4 * 480 = 1920.
        CMETERKEY mk = m_pSeq->m_meterMap.GETAT(0);
        mk.m_nMeasure = 5;
        mk.m_bBeats = 3;
        m_pSeq->m_meterMap.ADD(mk);
    }
    void TearDown() override
    {
        // The selections were built on the song, so they are released while it still exists.
        m_sels.clear();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // The fixture owns the selection and the caller borrows the pointer, which holds until
    // TearDown. Growth of the vector moves the unique_ptr, not the selection itself.
    CSelection* Sel(long lFrom, long lThru)
    {
        auto p = std::make_unique<CTimeSelection>(m_pSeq);
        p->SelectTrack(0, TRUE);
        p->SelectByTime(lFrom, lThru);
        m_sels.push_back(std::move(p));
        return m_sels.back().get();
    }
    // An event reads as status, time, key or controller number, velocity or value, and duration;
    // "90@300 64 40 60|" is the note at 300.
    std::string Events()
    {
        std::string s;
        for (int i = 0; i < m_pClip->GETCOUNT(); i++) s += EventText(m_pClip->GETAT(i), m_pSeq) + "|";
        return s;
    }
    // runs the command, checks Undo and Redo against dumps, answers the events after it
    std::string RunAndUndo(CEditCmd& cmd, CSelection* pSel)
    {
        std::string sBefore = DumpSong(m_pSeq);
        EXPECT_TRUE(cmd.Do(pSel));
        // The event text is taken before Undo, so it shows the result of Do itself. After the
        // final Redo the command stays applied, and callers may go on to inspect m_pClip.
        std::string sAfter = DumpSong(m_pSeq), sEvents = Events();
        EXPECT_TRUE(cmd.Undo());
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
        EXPECT_TRUE(cmd.Redo());
        EXPECT_EQ(sAfter, DumpSong(m_pSeq));
        return sEvents;
    }
    CSEQ* m_pSeq = nullptr;
    CSTREAM* m_pClip = nullptr;
    std::vector<std::unique_ptr<CSelection>> m_sels;
};

TEST_F(ShapeCmds, SlideByMeasuresAndTicks)
{
    // nUnits is 0 for measures and 1 for ticks; lFirst is where the first selected event must
    // land.
    struct Case { const char* pszWhat; LONG lFrom; int nAmount, nUnits; LONG lFirst; };
    const Case aCases[] = {
        // measure 2 beat 3 is tick 720; -2 measures cannot go below measure 1: beat 3 of measure 1
        { "-2 measures from 2:3", 720, -2, 0, 240 },
        { "+1 measure from 1:1", 0, 1, 0, 480 },
        { "-1000 ticks from 300", 300, -1000, 1, 0 },
        { "+25 ticks", 300, 25, 1, 325 },
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        // RunAndUndo leaves its change in the song, so each case starts from a fresh one. The
        // framework's own TearDown then pairs with the last SetUp.
        TearDown();
        SetUp();
        // Index 3 is the note at 600; it moves to 720 so that an event lies exactly at From.
        if (c.lFrom == 720) m_pClip->SETAT(3, NoteAt(720, 67, 60, 60));
        CSlideCmd cmd;
        cmd.m_nAmount = c.nAmount;
        cmd.m_nUnits = c.nUnits;
        RunAndUndo(cmd, Sel(c.lFrom, 2000));
        // This finds the first event at or after the expected time; the assertion keeps GETAT
        // inside the clip when there is none.
        int iFirst = m_pClip->INDEXFORTIMEGE(c.lFirst);
        ASSERT_LT(iFirst, m_pClip->GETCOUNT());
        EXPECT_EQ(c.lFirst, m_pClip->GETAT(iFirst).GETTIME()) << Events();
    }
}

TEST_F(ShapeCmds, SlideFromMeasureFiveCrossesTheMeterChangeWithOneDelta)
{
    // measure 5 (3/4) starts at 1920; -2 measures to measure 3 at 960: every event moves by -960
    m_pClip->APPEND(NoteAt(1920, 50, 50, 10));
    // 2280 is the start of measure 6, since a 3/4 measure has 360 ticks. Moved by measures on its
    // own it would land on measure 4 at 1440; with the common delta it lands at 2280 - 960 = 1320.
    m_pClip->APPEND(NoteAt(2280, 51, 50, 10));
    CSlideCmd cmd;
    cmd.m_nAmount = -2;
    RunAndUndo(cmd, Sel(1920, 3000));
    // Both notes land after the one at 900, so they are still the last two in the clip.
    EXPECT_EQ(960, m_pClip->GETAT(m_pClip->GETCOUNT() - 2).GETTIME());
    EXPECT_EQ(1320, m_pClip->GETAT(m_pClip->GETCOUNT() - 1).GETTIME());
}

TEST_F(ShapeCmds, SlideByZeroIsStillACommand)
{
    std::string sBefore = DumpSong(m_pSeq);
    CSlideCmd cmd;
    cmd.m_nUnits = 1;
    // The amount is left at zero: Do must still report success and be undoable, although the dump
    // does not change.
    EXPECT_TRUE(cmd.Do(Sel(0, 1000)));
    EXPECT_TRUE(cmd.CanUndo());
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
}

TEST_F(ShapeCmds, TransposeMovesNotesOnly)
{
    CTransposeCmd cmd;
    cmd.m_nAmount = 3;
    std::string s = RunAndUndo(cmd, Sel(0, 1000));
    // The controller's 7 sits where a note has its key; adding 3 to it would turn the event into
    // another controller.
    EXPECT_EQ("90@0 63 20 240|B0@100 7 99 0|90@300 67 40 60|90@600 70 60 60|90@900 74 80 60|", s);
}

TEST_F(ShapeCmds, LengthStartsAndDurations)
{
    CLengthCmd cmd;
    cmd.m_nPercent = 200;
    cmd.m_bDurations = TRUE;
    // Starts are stretched away from From at 300: 600 becomes 300 + 300 * 2 = 900, and 900 becomes
    // 1500. The note at 0 lies before the range and keeps its 240 ticks.
    std::string s = RunAndUndo(cmd, Sel(300, 1000));
    EXPECT_EQ("90@0 60 20 240|B0@100 7 99 0|90@300 64 40 120|90@900 67 60 120|90@1500 71 80 120|", s);
}

TEST_F(ShapeCmds, RetrogradeMirrorsEachEventsEnd)
{
    CRetrogradeCmd cmd;
    // An event's new start is From + Thru less its old end: the note at 300 ends at 360 and goes
    // to 960 - 360 = 600. Using the start alone would make notes begin where they should end.
    std::string s = RunAndUndo(cmd, Sel(0, 960));
    // the note at 0 lasting 240 ends at 960: it starts at 720; the controller at 100 goes to 860
    EXPECT_EQ("90@0 71 80 60|90@300 67 60 60|90@600 64 40 60|90@720 60 20 240|B0@860 7 99 0|", s);
}

TEST_F(ShapeCmds, RetrogradeNeverGoesBeforeTickZero)
{
    // a note reaching far past Thru would start before From
    m_pClip->SETAT(4, NoteAt(900, 71, 80, 5000));
    CRetrogradeCmd cmd;
    RunAndUndo(cmd, Sel(0, 960));
    // The long note would start at 960 - 5900 = -4940 and is held at 0; its key shows that it is
    // the event found there.
    EXPECT_EQ(0, m_pClip->GETAT(0).GETTIME());
    EXPECT_EQ(71, m_pClip->GETAT(0).GETKEY());
}

TEST_F(ShapeCmds, ScaleVelocitiesAlongTheRange)
{
    CVelocityScaleCmd cmd;
    cmd.m_nBegin = 20;
    cmd.m_nEnd = 100;
    // The ramp drops fractions: at 300 it is 20 + 80 * 300 / 900 = 46.67, stored as 46, and at 600
    // it is 73. The note at 900 lies on Thru and is still included. The controller keeps its 99.
    std::string s = RunAndUndo(cmd, Sel(0, 900));
    EXPECT_EQ("90@0 60 20 240|B0@100 7 99 0|90@300 64 46 60|90@600 67 73 60|90@900 71 100 60|", s);
}

TEST_F(ShapeCmds, DialogsGiveTheirValuesToTheCommand)
{
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        SetDlgItemText(hDlg, IDC_SHAPE_AMOUNT, "-12");
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    } });
    CTransposeCmd cmd;
    EXPECT_TRUE(cmd.Invoke(Sel(0, 1000)));
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_EQ("Transpose", driver.seen[0].sCaption);
    EXPECT_EQ(-12, cmd.m_nAmount);
    EXPECT_EQ(48, m_pClip->GETAT(0).GETKEY());
    // out of the field's limits: refused with the framework's box, then Cancel
    static HWND s_hwnd;
    // The second step answers the refusal box and then cancels the dialog beneath it, whose handle
    // the first step kept. Posted messages are taken in order, so the box closes first. The handle
    // is static so that lambdas without captures can share it.
    CModalDriver bad({
        [](HWND hDlg, const SeenDialog&) { s_hwnd = hDlg; SetDlgItemText(hDlg, IDC_SHAPE_AMOUNT, "200"); PostMessage(hDlg, WM_COMMAND, IDOK, 0); },
        [](HWND hBox, const SeenDialog&) { PostMessage(hBox, WM_COMMAND, IDOK, 0); PostMessage(s_hwnd, WM_COMMAND, IDCANCEL, 0); },
    });
    std::string sBefore = DumpSong(m_pSeq);
    CTransposeCmd cmd2;
    EXPECT_FALSE(cmd2.Invoke(Sel(0, 1000)));
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
}

TEST_F(ShapeCmds, DialogsAsShown)
{
    struct Case { const char* pszShot; const char* pszCaption; std::function<BOOL(CSelection*)> invoke; };
    const Case aCases[] = {
        { "slide-dialog", "Slide", [](CSelection* p) { CSlideCmd c; return c.Invoke(p); } },
        { "transpose-dialog", "Transpose", [](CSelection* p) { CTransposeCmd c; return c.Invoke(p); } },
        { "length-dialog", "Length", [](CSelection* p) { CLengthCmd c; return c.Invoke(p); } },
        { "velocityscale-dialog", "Velocity Scale", [](CSelection* p) { CVelocityScaleCmd c; return c.Invoke(p); } },
        { "fittotime-dialog", "Fit to Time", [](CSelection* p) { CFitToTimeCmd c; return c.Invoke(p); } },
    };
    for (const Case& c : aCases) {
        // The picture name must be set before invoke, because the timer fires while the modal
        // dialog is still running.
        s_pszShot = c.pszShot;
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            s_hwndShot = hDlg;
            // The delay of 400 ms lets the dialog come up before it is captured. ShotAndCancel
            // then closes it, and without that the modal call would not return.
            SetTimer(NULL, 0, 400, ShotAndCancel);
        } });
        EXPECT_FALSE(c.invoke(Sel(0, 1000)));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ(c.pszCaption, driver.seen[0].sCaption);
    }
}

} // namespace
