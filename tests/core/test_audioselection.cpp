// The Audio view's selections: audio events only in clips the view has opened
// for them, and a time range in sample positions with its edge rules.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "coretest.h"
#include "orvaud.h"
#include "core/audioselection.h"
#include "core/editcmd.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"

namespace {

// Gathers the key of each visited event and leaves the song as it is. Keys pile up over several
// walks with one visitor, so a test that reuses it must count on what the earlier walk left there.
struct KeyVisitor : IEventVisitor {
    std::vector<int> keys;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        keys.push_back(pClip->GETAT(i).GETKEY());
        return VISIT_NEXT;
    }
};

// Command and visitor in one: Apply walks the working selection and gets each event back in Visit.
// REMOVEAT moves the later events down by one, so Visit answers VISIT_REMOVED rather than
// VISIT_NEXT; a removal that fails stops the walk.
class CRemoveCmd : public CEditCmd, public IEventVisitor {
public:
    int GetCommandId() override { return IDM_EDIT_DELETE; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override { return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP; }
};

class AudioSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        CAUDTRANSPORT::SETSAMPLERATE(-1);       // as a song reset leaves it
        m_pSeq = MakeSong(2, 2, 4);
        g_pSeq = m_pSeq;
    }
    void TearDown() override
    {
        // The history goes while the song its commands edited still exists, and the global is
        // cleared before the song is destroyed so that it never points at freed memory.
        ClearUndoHistory();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // Expected sample positions come from the song's own conversion, so the tests do not depend on
    // one sample rate.
    LONG S(LONG lTick) { return SelTickToSample(m_pSeq, lTick); }
    CSEQ* m_pSeq = nullptr;
};

TEST_F(AudioSelection, EventSelectionWorksOnlyOnClipsItWasGiven)
{
    CAudioEventSelection sel(m_pSeq, EVMASK_ALL);
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_EQ(0, sel.GetThruSample());
    CSTREAM* p10 = Clip(m_pSeq, 1, 0);
    EXPECT_FALSE(sel.SelectRange(p10, 1));          // no per-clip selection
    // SelectAll has no clip to work on before the first AddStream, so it adds neither events nor
    // clips.
    sel.SelectAll();
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_EQ(0, sel.GetStreamCount());
    ASSERT_TRUE(sel.AddStream(p10, NULL));
    ASSERT_TRUE(sel.SelectRange(p10, 2));
    // Notes start every 100 ticks from the clip's start, so index 2 of the first clip is at tick
    // 200.
    EXPECT_EQ(200, sel.GetFrom());
    EXPECT_EQ(S(200), sel.GetFromSample());
    EXPECT_TRUE(sel.IsTrackSelected(1));
    EXPECT_FALSE(sel.IsTrackSelected(0));
    // The clip holds four events, so index 9 is refused.
    EXPECT_FALSE(sel.SelectRange(p10, 9));
    sel.SelectAll();
    // SelectAll reaches just the clip that was added: the walk gives one run of 60 to 63, not one
    // for each clip of the song.
    EXPECT_FALSE(sel.IsClipSelected(Clip(m_pSeq, 0, 0)));
    KeyVisitor v;
    sel.ForEachEvent(&v);
    EXPECT_EQ((std::vector<int>{ 60, 61, 62, 63 }), v.keys);
    m_pSeq->SETNOW(40);
    ASSERT_TRUE(sel.DeselectRange(p10, 0));
    sel.SelectNone();
    EXPECT_TRUE(sel.IsEmpty());
    // Once empty, the selection answers GetFrom with the song's current position, here 40, but
    // GetFromSample with 0.
    EXPECT_EQ(40, sel.GetFrom());
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_FALSE(sel.DeselectRange(Clip(m_pSeq, 0, 0), 0));
}

TEST_F(AudioSelection, AudioMaskTakesAudioEventsOnly)
{
    CSTREAM* p = Clip(m_pSeq, 0, 0);
    CEVENT aud(EVK_AUDIO);
    aud.SETTIME(150);
    // The notes are at 0, 100, 200 and 300, so the first event later than 150 has index 2.
    // Inserting there keeps the clip in time order and makes the audio event index 2, with a note
    // still at index 1.
    ASSERT_TRUE(p->INSERTAT(p->INDEXFORTIMEGT(150), aud));
    CAudioEventSelection sel(m_pSeq, EVMASK_AUDIO);
    ASSERT_TRUE(sel.AddStream(p, NULL));
    sel.SelectAll();
    ASSERT_TRUE(sel.IsEventSelected(p, 2, SELUNITS_NONE, NULL, NULL));
    EXPECT_FALSE(sel.IsEventSelected(p, 1, SELUNITS_NONE, NULL, NULL));
    EXPECT_EQ(p->GETAT(2).GETSAMPLETIME(m_pSeq), sel.GetFromSample());
}

TEST_F(AudioSelection, SampleSelectAllReachesTheSongsEnd)
{
    CSampleTimeSelection sel(m_pSeq);
    sel.SelectAll();
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_EQ(S(m_pSeq->GETENDTIME()), sel.GetThruSample());
    // Thru is kept in samples, and the way back to ticks may round by one.
    EXPECT_NEAR(m_pSeq->GETENDTIME(), sel.GetThru(), 1);
    EXPECT_TRUE(sel.IsTrackSelected(0) && sel.IsTrackSelected(1));
    EXPECT_FALSE(sel.IsEmpty());
    EXPECT_FALSE(sel.CanSelectByFilter());
    EXPECT_TRUE(sel.CanSelectByTime());
    m_pSeq->SETNOW(480);
    sel.SelectNone();
    EXPECT_TRUE(sel.IsEmpty());
    EXPECT_FALSE(sel.HasTracks());
    // Clearing drops the tracks and folds both ends onto the current position, unlike the event
    // selection, whose sample position falls to 0.
    EXPECT_EQ(S(480), sel.GetFromSample());
    EXPECT_EQ(S(480), sel.GetThruSample());
}

// 480 ticks at 120 per quarter and 120 beats a minute are two seconds.
TEST_F(AudioSelection, SelectByTimeInSamples)
{
    // A song of its own, so that the resolution is known; the fixture does not free it.
    CSEQ* pSeq = CSEQ::CREATE();
    ASSERT_TRUE(pSeq->SETPPQ(120));
    CSampleTimeSelection sel(pSeq);
    sel.SelectByTime(0, 480);
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    // SetUp left the rate at -1, so a real rate must be in force before it is used as a factor.
    ASSERT_GT(lRate, 0);
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_EQ(2 * lRate, sel.GetThruSample());
    EXPECT_EQ(480, sel.GetThru());
    sel.SelectByTime(480, 0);       // From comes down to Thru
    EXPECT_EQ(0, sel.GetFromSample());
    EXPECT_EQ(0, sel.GetThruSample());
    sel.SetSelThru(100);
    sel.SetSelFrom(300);
    // The end set last wins: From at 300 pushes Thru up from 100. A reversed SelectByTime does the
    // opposite and lowers From.
    EXPECT_EQ(300, sel.GetThruSample());
    CSEQ::DESTROY(pSeq);
}

// The note at 0 lasts 50 ticks: with From at its end it touches the range only.
TEST_F(AudioSelection, EventEndingAtFromIsReportedButNeitherCountedNorVisited)
{
    CSampleTimeSelection sel(m_pSeq);
    sel.SelectTrack(0, TRUE);
    sel.SetSelFrom(S(50));
    sel.SetSelThru(S(50));
    CSTREAM* p = Clip(m_pSeq, 0, 0);
    long lStart = -1, lEnd = -1;
    // The reported ends are cut to the range, so a note from 0 to 50 comes back with both at
    // S(50).
    EXPECT_TRUE(sel.IsEventSelected(p, 0, SELUNITS_SAMPLES, &lStart, &lEnd));
    EXPECT_EQ(S(50), lStart);
    EXPECT_EQ(S(50), lEnd);
    EXPECT_FALSE(sel.HasEvents());
    EXPECT_TRUE(sel.IsEmpty());
    KeyVisitor v;
    EXPECT_TRUE(sel.ForEachEvent(&v));
    EXPECT_TRUE(v.keys.empty());
    // one sample earlier it is inside
    sel.SetSelFrom(S(50) - 1);
    EXPECT_TRUE(sel.HasEvents());
    // The first walk added no key, so the same visitor can show that this one finds exactly one
    // note.
    EXPECT_TRUE(sel.ForEachEvent(&v));
    EXPECT_EQ((std::vector<int>{ 60 }), v.keys);
    // in ticks the ends are cut at the range
    sel.SetSelThru(S(120));
    // The note at index 1 runs from 100 to 150: its start lies inside the range and stays, its end
    // is cut to 120, give or take the rounding from samples.
    ASSERT_TRUE(sel.IsEventSelected(p, 1, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(100, lStart);
    EXPECT_NEAR(120, lEnd, 1);
}

TEST_F(AudioSelection, SampleRangeEditUndoesAndRedoes)
{
    CTestViews views;
    CSampleTimeSelection sel(m_pSeq);
    sel.SelectTrack(1, TRUE);
    // Thru counts as inside: the note that starts right at 1200 is taken as well.
    sel.SelectByTime(1100, 1200);
    std::string sBefore = SongText(m_pSeq);
    CRemoveCmd* pCmd = new CRemoveCmd;
    ASSERT_TRUE(pCmd->Do(&sel));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    std::string sAfter = SongText(m_pSeq);
    // the note at 1000 ends at 1050 and stays; 1100 and 1200 go
    CSTREAM* p = Clip(m_pSeq, 1, 1);
    ASSERT_EQ(2, p->GETCOUNT());
    EXPECT_EQ(60, p->GETAT(0).GETKEY());
    EXPECT_EQ(63, p->GETAT(1).GETKEY());
    // The track's other clip lies before the range, and track 0 is not selected, so both keep
    // their four notes.
    EXPECT_EQ(4, Clip(m_pSeq, 1, 0)->GETCOUNT());
    EXPECT_EQ(4, Clip(m_pSeq, 0, 1)->GETCOUNT());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    // The local views and selection end before TearDown runs, so the history is emptied while they
    // still exist.
    ClearUndoHistory();
}

TEST_F(AudioSelection, CloneKeepsRangeAndTracks)
{
    CSampleTimeSelection sel(m_pSeq);
    sel.SelectTrack(1, TRUE);
    sel.SetSelThru(5000);
    sel.SetSelFrom(10);
    std::unique_ptr<CSelection> pClone(sel.Clone(m_pSeq));
    ASSERT_TRUE(pClone);
    EXPECT_EQ(10, pClone->GetFromSample());
    EXPECT_EQ(5000, pClone->GetThruSample());
    EXPECT_TRUE(pClone->IsTrackSelected(1));
    EXPECT_FALSE(pClone->IsTrackSelected(0));
    // Setting the song, even the same one, drops the tracks but keeps the time range.
    sel.SetSeq(m_pSeq);
    EXPECT_FALSE(sel.HasTracks());
    EXPECT_EQ(5000, sel.GetThruSample());
}

} // namespace
