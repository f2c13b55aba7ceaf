// Fit Improvisation and Fit to Time: the tempo map a reference clip gives,
// the other clips on its beats, the scaling of a range by its events or its
// tempos, the refusals, and Undo compared with the song dump.
#include <gtest/gtest.h>
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "core/clipselection.h"
#include "core/cmds/fitcmds.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"

namespace {

CEVENT NoteAt(LONG t, int nDur = 10)
{
    CEVENT e(EVK_NOTE, 60, 90);
    e.SETTIME(t);
    e.SETDURATION(nDur);
    return e;
}

// The reference clip is on track 0 and the clip that has to follow it on track 1. At 480 ticks a
// beat, the expected tempos and times below can be worked out by hand.
class Fit : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The driver lasts for this inner block and is gone before a test makes its own.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        m_pSeq = CSEQ::CREATE();
        m_pSeq->SETPPQ(480);
        g_pSeq = m_pSeq;
        m_pRef = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 0));
        m_pOther = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 1));
    }
    void TearDown() override
    {
        // The global is cleared first so that it does not point to a destroyed song.
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // Writes each tempo as time=value, with the value in hundredths of a BPM: 12000 is 120 BPM.
    std::string Tempos()
    {
        std::string s;
        for (int i = 0; i < m_pSeq->m_pTempoMap->GETCOUNT(); i++) {
            CTEMPO t = m_pSeq->m_pTempoMap->GETAT(i);
            s += std::to_string(t.m_lTime) + "=" + std::to_string(t.m_wTempo) + " ";
        }
        return s;
    }
    CSEQ* m_pSeq = nullptr;
    CSTREAM* m_pRef = nullptr;
    CSTREAM* m_pOther = nullptr;
};

TEST_F(Fit, ImprovisationFollowsTheReference)
{
    // Each gap between reference events becomes one beat. 500 ticks give 12000 * 480 / 500 =
    // 11520, and the last gap of 400 gives 14400. The second gap repeats the first tempo and adds
    // no entry, so the next one stands at 960.
    for (LONG t : { 0, 500, 1000, 1400 }) m_pRef->APPEND(NoteAt(t));
    m_pOther->APPEND(NoteAt(250));
    m_pOther->APPEND(NoteAt(1200));
    std::string sBefore = DumpSong(m_pSeq);
    CClipSelection sel(m_pSeq);
    sel.AddClip(m_pRef);
    CFitImprovisationCmd cmd;
    ASSERT_TRUE(cmd.Do(&sel));
    EXPECT_EQ("0=11520 960=14400 ", Tempos());
    // The other clip keeps its place within the beat: 250 is half of the first gap and becomes
    // 240; 1200 is half of the last gap and becomes 960 + 240 = 1200.
    EXPECT_EQ(240, m_pOther->GETAT(0).GETTIME());
    EXPECT_EQ(1200, m_pOther->GETAT(1).GETTIME());
    EXPECT_EQ(1400, m_pRef->GETAT(3).GETTIME()) << "the reference stays";
    ASSERT_TRUE(cmd.Undo());
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
}

TEST_F(Fit, ImprovisationRefusals)
{
    struct Case { std::vector<LONG> times; const char* pszText; };
    // One event gives no gap, two on the same tick give a gap of zero, and 10000 ticks would need
    // 12000 * 480 / 10000 = 576, or 5.76 BPM.
    const Case aCases[] = {
        { { 0 }, "Reference track must have at least two events." },
        { { 0, 0 }, "Reference track has two events on same tick." },
        { { 0, 10000 }, "Required tempo exceeds available range." },
    };
    for (const Case& c : aCases) {
        m_pRef->REMOVEALL();
        for (LONG t : c.times) m_pRef->APPEND(NoteAt(t));
        std::string sBefore = DumpSong(m_pSeq);
        CClipSelection sel(m_pSeq);
        sel.AddClip(m_pRef);
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CFitImprovisationCmd cmd;
        EXPECT_FALSE(cmd.Do(&sel));
        ASSERT_EQ(1u, driver.seen.size()) << c.pszText;
        EXPECT_NE(std::string::npos, driver.seen[0].AllText().find(c.pszText));
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
    // 5000 ticks a beat at 120 needs 11.52 BPM: accepted
    m_pRef->REMOVEALL();
    m_pRef->APPEND(NoteAt(0));
    m_pRef->APPEND(NoteAt(5000));
    CClipSelection sel(m_pSeq);
    sel.AddClip(m_pRef);
    CFitImprovisationCmd cmd;
    EXPECT_TRUE(cmd.Do(&sel));
    EXPECT_EQ("0=1152 ", Tempos());
}

TEST_F(Fit, ToTimeByEventsOrByTempos)
{
    m_pOther->APPEND(NoteAt(0, 100));
    m_pOther->APPEND(NoteAt(480, 100));
    m_pOther->APPEND(NoteAt(960, 100));
    std::string sBefore = DumpSong(m_pSeq);
    {
        CTimeSelection sel(m_pSeq);
        sel.SelectTrack(1, TRUE);
        sel.SelectByTime(0, 960);
        CFitToTimeCmd cmd;
        // The end moves from 960 to 1920, a factor of 2 from the start at 0: the note at 480 goes
        // to 960 and a duration of 100 becomes 200.
        cmd.m_lNewThru = 1920;
        ASSERT_TRUE(cmd.Do(&sel));
        EXPECT_EQ(960, m_pOther->GETAT(1).GETTIME());
        EXPECT_EQ(1920, m_pOther->GETAT(2).GETTIME());
        EXPECT_EQ(200, m_pOther->GETAT(0).GETDURATION());
        ASSERT_TRUE(cmd.Undo());
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
    {
        CTimeSelection sel(m_pSeq);
        sel.SelectTrack(1, TRUE);
        sel.SelectByTime(960, 1919);
        CFitToTimeCmd cmd;
        cmd.m_nMode = 0;
        // Mode 0 changes tempos instead of events. The span of 959 ticks is doubled, so the tempo
        // halves from 12000 to 6000. The end tick 1919 belongs to the range, so the old tempo
        // returns at 1920.
        cmd.m_lNewThru = 960 + 2 * 959;
        ASSERT_TRUE(cmd.Do(&sel));
        EXPECT_EQ("0=12000 960=6000 1920=12000 ", Tempos());
        ASSERT_TRUE(cmd.Undo());
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
}

TEST_F(Fit, ToTimeRefusesNoSpanAndAnEndBeforeTheStart)
{
    m_pOther->APPEND(NoteAt(480));
    std::string sBefore = DumpSong(m_pSeq);
    CTimeSelection sel(m_pSeq);
    sel.SelectTrack(1, TRUE);
    sel.SelectByTime(480, 960);
    // The range starts at 480: an end of 480 leaves no span and 100 lies before the start.
    for (LONG lNewThru : { 480L, 100L }) {
        CFitToTimeCmd cmd;
        cmd.m_lNewThru = lNewThru;
        EXPECT_FALSE(cmd.Do(&sel)) << lNewThru;
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
    CFitToTimeCmd same;
    // An end equal to the present one is accepted as success and changes nothing.
    same.m_lNewThru = 960;
    EXPECT_TRUE(same.Do(&sel));
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    // a tempo that would fall below the range
    CFitToTimeCmd slow;
    slow.m_nMode = 0;
    // Stretches 480 ticks to 9600, a factor of 20, which would need a tempo of 12000 / 20 = 600,
    // or 6 BPM.
    slow.m_lNewThru = 480 + 480 * 20;
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_FALSE(slow.Do(&sel));
    EXPECT_EQ(1u, driver.seen.size());
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
}

} // namespace
