// The time-range selection: its range rules, the tracks it reaches by number,
// the events it selects with and without the filter, sample positions, and a
// real edit through its snapshot.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "coretest.h"
#include "orvaud.h"
#include "core/editcmd.h"
#include "core/filter/eventfilter.h"
#include "core/shadow.h"
#include "core/timeselection.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"
#include "support/modaldriver.h"

namespace {

// Keys of the events a walk visits, clip by clip.
struct KeyVisitor : IEventVisitor {
    // Keys are enough to identify the notes: within each clip of the fixture they run from 60 to
    // 63 in time order.
    std::vector<int> keys;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        keys.push_back(pClip->GETAT(i).GETKEY());
        return VISIT_NEXT;
    }
};

// Records the track numbers in the order of the walk, so a test can see both which tracks were
// reached and in what sequence.
struct TrackCounter : ITrackVisitor {
    std::vector<int> numbers;
    int Visit(CSelection*, CTRACK* pTrack) override
    {
        numbers.push_back(pTrack->m_nNumber);
        return VISIT_NEXT;
    }
};

// Removes what it is given and answers 1.
struct EventEraser : IEventVisitor {
    int nVisits = 0;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        nVisits++;
        // If nothing could be removed the walk is stopped. Answering VISIT_REMOVED then would
        // leave it at the same event again and again.
        return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP;
    }
};

// slot 0 passes every event but key 61
void RejectKey61() { SetEventFilterRange(FILTER_SELECTSOME, FRNG_NOTEKEY, 1, 61, 61); }

class TimeSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // three tracks of one clip of four notes at 0, 100, 200, 300 (keys 60..63)
        m_pSeq = MakeSong(3, 1, 4);
        m_pSel = std::make_unique<CTimeSelection>(m_pSeq);
    }
    void TearDown() override
    {
        // The filters live outside both the song and the selection, so what RejectKey61 set would
        // carry over into later tests if it were not reset here.
        InitEventFilters(-1, 1);
        // The selection refers to the song, so it goes first.
        m_pSel.reset();
        CSEQ::DESTROY(m_pSeq);
    }
    std::vector<int> VisitedKeys()
    {
        KeyVisitor v;
        // The visitor never stops the walk, so the walk has to answer TRUE, even when it visits
        // nothing.
        EXPECT_TRUE(m_pSel->ForEachEvent(&v));
        return v.keys;
    }
    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTimeSelection> m_pSel;
};

TEST_F(TimeSelection, RangeSettersKeepFromAtOrBeforeThruAndTurnTheFilterOff)
{
    // SelectByTime acts as From set first and Thru second, and the later step wins. For 500 and
    // 100, From becomes 500, then Thru becomes 100 and pulls From down with it: the result is
    // 100..100, not the two ends swapped.
    static const struct { long lFrom, lThru, lWantFrom, lWantThru; } s_aCases[] = {
        { 100, 500, 100, 500 },
        { 500, 100, 100, 100 },     // the second step lowers From
        { 0, 0, 0, 0 },
        { -20, 40, 0, 40 },         // no time lies before the song's start
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << c.lFrom << ".." << c.lThru);
        // Switched on before every case, so that finding it off afterwards is the work of
        // SelectByTime.
        m_pSel->SetFiltered(TRUE);
        m_pSel->SelectByTime(c.lFrom, c.lThru);
        EXPECT_EQ(c.lWantFrom, m_pSel->GetFrom());
        EXPECT_EQ(c.lWantThru, m_pSel->GetThru());
        EXPECT_FALSE(m_pSel->IsFiltered());
    }
    m_pSel->SelectByTime(100, 200);
    // The range is 100..200, so a From of 300 pushes Thru up to 300. The Thru of 50 set next pulls
    // From back down to 50.
    m_pSel->SetSelFrom(300);
    EXPECT_EQ(300, m_pSel->GetThru());
    m_pSel->SetSelThru(50);
    EXPECT_EQ(50, m_pSel->GetFrom());
}

TEST_F(TimeSelection, FixedAnswers)
{
    EXPECT_EQ(SELKIND_EVENTS, m_pSel->GetKind());
    EXPECT_TRUE(m_pSel->CanSelectByFilter());
    EXPECT_TRUE(m_pSel->CanSelectByTime());
}

TEST_F(TimeSelection, SelectAllTakesEveryTrackToTheEndAndNoneLeavesNowNow)
{
    m_pSel->SelectAll();
    EXPECT_EQ(0, m_pSel->GetFrom());
    EXPECT_EQ(m_pSeq->GETENDTIME(), m_pSel->GetThru());
    EXPECT_EQ((std::vector<int>{ 60, 61, 62, 63, 60, 61, 62, 63, 60, 61, 62, 63 }), VisitedKeys());
    EXPECT_FALSE(m_pSel->IsEmpty());

    // SelectNone puts both ends at the current time, so Now is moved away from 0 to tell that
    // apart from a plain reset.
    m_pSeq->SETNOW(150);
    m_pSel->SelectNone();
    EXPECT_TRUE(m_pSel->IsEmpty());
    EXPECT_FALSE(m_pSel->HasTracks());
    EXPECT_FALSE(m_pSel->HasClips());
    EXPECT_EQ(150, m_pSel->GetFrom());
    EXPECT_EQ(150, m_pSel->GetThru());
    EXPECT_TRUE(VisitedKeys().empty());
}

TEST_F(TimeSelection, TracksAreReachedByNumberAndMissingOnesSkipped)
{
    for (int n = 0; n < 3; n++)
        m_pSel->SelectTrack(n, TRUE);
    CTRACK* pTrack = NULL;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(1, &pTrack));
    // The selection holds track numbers, not pointers. Destroying a selected track therefore
    // leaves its number in the selection, and the walk passes over a number that no track has.
    CTRACK::DESTROY(pTrack);
    TrackCounter v;
    EXPECT_TRUE(m_pSel->ForEachTrack(&v));
    EXPECT_EQ((std::vector<int>{ 0, 2 }), v.numbers);
    EXPECT_TRUE(m_pSel->IsTrackSelected(1));    // the number stays
    m_pSel->SelectTrack(1, FALSE);
    EXPECT_FALSE(m_pSel->IsTrackSelected(1));
    // a track of the same number made later is selected again at once
    ASSERT_TRUE(CTRACK::CREATE(m_pSeq, 1));
    m_pSel->SelectTrack(1, TRUE);
    TrackCounter v2;
    m_pSel->ForEachTrack(&v2);
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), v2.numbers);
}

TEST_F(TimeSelection, AClipAcrossTheRangeLiesInItButItsEventsOutsideAreNotSelected)
{
    m_pSel->SelectTrack(0, TRUE);
    // Only the note at 200 starts inside 150..250. The note at 100 lasts 50 ticks and so ends
    // exactly at From, yet it is not selected: the start decides.
    m_pSel->SelectByTime(150, 250);
    CSTREAM* pClip = Clip(m_pSeq, 0, 0);
    EXPECT_TRUE(m_pSel->IsClipSelected(pClip));
    EXPECT_FALSE(m_pSel->IsClipSelected(Clip(m_pSeq, 1, 0)));       // track not selected
    // Index 4 is one past the last of the four notes and must answer no.
    static const struct { int nIndex; bool bSelected; } s_aEvents[] = { { 0, false }, { 1, false }, { 2, true }, { 3, false }, { 4, false } };
    for (const auto& e : s_aEvents)
        EXPECT_EQ(e.bSelected, !!m_pSel->IsEventSelected(pClip, e.nIndex, SELUNITS_NONE, NULL, NULL)) << e.nIndex;
    EXPECT_EQ((std::vector<int>{ 62 }), VisitedKeys());
    // the range edges are inclusive
    m_pSel->SelectByTime(100, 200);
    EXPECT_EQ((std::vector<int>{ 61, 62 }), VisitedKeys());
    // a range past every clip's end: nothing selected, and empty
    m_pSel->SelectByTime(5000, 6000);
    EXPECT_FALSE(m_pSel->HasClips());
    // The track is still selected and the range has a length, but with no clip in reach the
    // selection counts as empty.
    EXPECT_TRUE(m_pSel->IsEmpty());
}

TEST_F(TimeSelection, FilteredEventsAreNeitherVisitedNorReported)
{
    RejectKey61();
    m_pSel->SelectTrack(0, TRUE);
    m_pSel->SelectByTime(0, 300);
    {
        // The driver must exist before SelectByFilter opens its dialog, since the call does not
        // return until a button is pressed. The inner block ends it before the test makes another
        // one.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        m_pSel->SelectByFilter();
    }
    ASSERT_TRUE(m_pSel->IsFiltered());
    CSTREAM* pClip = Clip(m_pSeq, 0, 0);
    // Index 1 is the note with key 61, the one the filter rejects. The note after it passes.
    EXPECT_FALSE(m_pSel->IsEventSelected(pClip, 1, SELUNITS_TICKS, NULL, NULL));
    EXPECT_TRUE(m_pSel->IsEventSelected(pClip, 2, SELUNITS_TICKS, NULL, NULL));
    EXPECT_EQ((std::vector<int>{ 60, 62, 63 }), VisitedKeys());
    // changing the range turns the filter off again
    m_pSel->SetSelThru(300);
    // Thru was 300 already, so setting it to the same value is enough to turn the filter off, and
    // key 61 is visited again.
    EXPECT_EQ((std::vector<int>{ 60, 61, 62, 63 }), VisitedKeys());
    // Cancel in the dialog turns it off too
    m_pSel->SetFiltered(TRUE);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    m_pSel->SelectByFilter();
    EXPECT_FALSE(m_pSel->IsFiltered());
}

TEST_F(TimeSelection, EventExtentsAreCutAtTheRange)
{
    m_pSel->SelectTrack(0, TRUE);
    // The note at 200 would end at 250 and is cut to Thru, 220. The note at 100 ends at 150,
    // inside the range, and keeps its own end.
    m_pSel->SelectByTime(100, 220);
    CSTREAM* pClip = Clip(m_pSeq, 0, 0);
    long lStart = -1, lEnd = -1;
    // the note at 200 lasts 50 ticks: it ends after Thru
    ASSERT_TRUE(m_pSel->IsEventSelected(pClip, 2, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(200, lStart);
    EXPECT_EQ(220, lEnd);
    ASSERT_TRUE(m_pSel->IsEventSelected(pClip, 1, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(150, lEnd);
    // In samples the same rule holds: the start is the event's own position, and the cut end
    // equals the selection's Thru in samples.
    ASSERT_TRUE(m_pSel->IsEventSelected(pClip, 2, SELUNITS_SAMPLES, &lStart, &lEnd));
    EXPECT_EQ(pClip->GETAT(2).GETSAMPLETIME(m_pSeq), lStart);
    EXPECT_EQ(m_pSel->GetThruSample(), lEnd);
    EXPECT_TRUE(m_pSel->IsEventSelected(pClip, 2, SELUNITS_TICKS, NULL, NULL));    // either pointer may be NULL
}

// At 120 beats a minute a quarter lasts half a second; after a song reset the
// rate is the transport's configured one, never a negative count.
TEST_F(TimeSelection, SamplePositionsAfterARateReset)
{
    // The -1 asks for the configured rate and not for a rate of -1, so the rate read back next
    // must be positive.
    ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(-1));
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    ASSERT_GT(lRate, 0);
    // Twice the timebase is two quarters, which last one second at 120 beats a minute. Thru in
    // samples must therefore equal the sample rate itself.
    m_pSel->SelectByTime(0, 2 * m_pSeq->m_nTimebase);
    EXPECT_EQ(0, m_pSel->GetFromSample());
    EXPECT_EQ(lRate, m_pSel->GetThruSample());
    EXPECT_GE(SelSampleRate(), 1);
    // Without a song there is no tempo to convert with, and the answer is 0.
    EXPECT_EQ(0, SelTickToSample(NULL, 100));
}

TEST_F(TimeSelection, RescaleScalesBothEnds)
{
    // Each end is multiplied by the new timebase over the old: 100 x 480 / 120 = 400 and 150 x 480
    // / 120 = 600. The second row goes back the same way. An old timebase of 0 would mean dividing
    // by zero, so the range stays as it is.
    static const struct { int nOld, nNew; long lFrom, lThru, lWantFrom, lWantThru; } s_aCases[] = {
        { 120, 480, 100, 150, 400, 600 },
        { 480, 120, 400, 600, 100, 150 },
        { 0, 480, 100, 150, 100, 150 },         // no old timebase: nothing to scale from
    };
    for (const auto& c : s_aCases) {
        m_pSel->SelectByTime(c.lFrom, c.lThru);
        m_pSel->SetFiltered(TRUE);
        m_pSel->Rescale(c.nOld, c.nNew);
        EXPECT_EQ(c.lWantFrom, m_pSel->GetFrom()) << c.nOld << "->" << c.nNew;
        EXPECT_EQ(c.lWantThru, m_pSel->GetThru());
    }
}

TEST_F(TimeSelection, SetSeqKeepsTheRangeAndDropsTheTracks)
{
    m_pSel->SelectAll();
    long lThru = m_pSel->GetThru();
    CSEQ* pOther = MakeSong(1, 1, 1);
    m_pSel->SetSeq(pOther);
    EXPECT_EQ(pOther, m_pSel->GetSeq());
    EXPECT_FALSE(m_pSel->HasTracks());
    EXPECT_EQ(lThru, m_pSel->GetThru());
    // Moved back to the fixture's song before pOther is destroyed, so the selection is not left on
    // a song that is gone.
    m_pSel->SetSeq(m_pSeq);
    CSEQ::DESTROY(pOther);
}

// Each removal slides the rest down; the walk re-reads count and Thru.
TEST_F(TimeSelection, RemovingVisitorTakesExactlyTheRange)
{
    m_pSel->SelectTrack(0, TRUE);
    m_pSel->SelectTrack(2, TRUE);
    // The notes at 100 and 200 lie in the range, in two selected tracks, which makes four visits.
    // Each of those clips keeps its notes at 0 and 300, keys 60 and 63.
    m_pSel->SelectByTime(100, 200);
    EventEraser v;
    EXPECT_TRUE(m_pSel->ForEachEvent(&v));
    EXPECT_EQ(4, v.nVisits);
    for (int n : { 0, 2 }) {
        CSTREAM* pClip = Clip(m_pSeq, n, 0);
        ASSERT_EQ(2, pClip->GETCOUNT());
        EXPECT_EQ(60, pClip->GETAT(0).GETKEY());
        EXPECT_EQ(63, pClip->GETAT(1).GETKEY());
    }
    // Track 1 was never selected, so its clip keeps all four notes.
    EXPECT_EQ(4, Clip(m_pSeq, 1, 0)->GETCOUNT());
}

// A visitor that destroys the clip it is walking (or the track): the walk goes
// on at the same place, which now holds the next clip or track.
TEST_F(TimeSelection, WalksWhoseVisitorsDestroyClipsAndTracks)
{
    // The first round destroys clips, the second whole tracks. The first event visited takes its
    // clip or track with it, so there is one visit for each: 2 x 3 = 6 clips, or 2 tracks.
    for (int bTrack = 0; bTrack < 2; bTrack++) {
        CSEQ* pSeq = MakeSong(2, 3, 4);
        CTimeSelection sel(pSeq);
        sel.SelectAll();
        struct Destroyer : IEventVisitor {
            BOOL bTrack;
            int nVisits = 0;
            int Visit(CSelection*, CSTREAM* pClip, int) override
            {
                nVisits++;
                if (bTrack) CTRACK::DESTROY(pClip->GETTRACK());
                else CSTREAM::DESTROY(pClip);
                // The answer is the same as for a single removed event, although the clip itself
                // is gone. The walk has to find its place again without touching pClip.
                return VISIT_REMOVED;
            }
        } v;
        v.bTrack = bTrack;
        EXPECT_TRUE(sel.ForEachEvent(&v));
        EXPECT_EQ(bTrack ? 2 : 6, v.nVisits);
        EXPECT_FALSE(sel.HasClips());
        CSEQ::DESTROY(pSeq);
    }
}

TEST_F(TimeSelection, CloneSelectsTheSameOnAnotherSong)
{
    // The other song is created empty, so track 2 does not exist there. The clone must keep the
    // number all the same.
    m_pSel->SelectTrack(2, TRUE);
    m_pSel->SelectByTime(10, 20);
    m_pSel->SetFiltered(TRUE);
    CSEQ* pOther = CSEQ::CREATE();
    std::unique_ptr<CSelection> pClone(m_pSel->Clone(pOther));
    ASSERT_TRUE(pClone);
    auto* p = dynamic_cast<CTimeSelection*>(pClone.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(pOther, p->GetSeq());
    EXPECT_EQ(10, p->GetFrom());
    EXPECT_EQ(20, p->GetThru());
    EXPECT_TRUE(p->IsFiltered());
    EXPECT_TRUE(p->IsTrackSelected(2));
    EXPECT_FALSE(p->IsTrackSelected(0));
    // The clone refers to pOther, so it is deleted before that song.
    pClone.reset();
    CSEQ::DESTROY(pOther);
}

// Removes every selected event.
class CEraseCmd : public CEditCmd, public IEventVisitor {
public:
    int GetCommandId() override { return IDM_EDIT_DELETE; }
    // The command is its own visitor: it walks the working selection it is handed, not the one
    // given to Do, and a stopped walk makes it report failure.
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override { return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP; }
};

TEST_F(TimeSelection, EditThroughTheSnapshotUndoesAndRedoes)
{
    ResetUndoTestState();
    g_pSeq = m_pSeq;
    CTestViews views;
    m_pSel->SelectTrack(1, TRUE);
    // The notes at 100 and 200 of track 1 fall in 100..250, so two of its four are left, and the
    // other tracks are untouched.
    m_pSel->SelectByTime(100, 250);
    std::string sBefore = SongText(m_pSeq), sIdentity = SongIdentity(m_pSeq);
    CEraseCmd* pCmd = new CEraseCmd;
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    // From here the history holds the command, so the test does not delete it.
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    std::string sAfter = SongText(m_pSeq);
    EXPECT_EQ(2, Clip(m_pSeq, 1, 0)->GETCOUNT());
    EXPECT_EQ(4, Clip(m_pSeq, 0, 0)->GETCOUNT());
    EXPECT_EQ(sIdentity, SongIdentity(m_pSeq));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    // Cleared while the song still exists, because TearDown destroys it and does not empty the
    // history.
    ClearUndoHistory();
    g_pSeq = nullptr;
}

TEST_F(TimeSelection, FailedSnapshotLeavesNothingBehind)
{
    m_pSel->SelectAll();
    std::string sBefore = SongText(m_pSeq);
    // Each round refuses a later allocation. A snapshot may still succeed in spite of a refusal,
    // so the loop ends early only on a success in which no allocation was refused.
    for (int n = 0; n < 40; n++) {
        CShadowSeq* pShadow = NULL;
        CSelection* pWork = NULL;
        FailNthAllocation(n);
        BOOL b = m_pSel->MakeSnapshot(&pShadow, &pWork);
        BOOL bFailed = AllocationFailed();
        FailNthAllocation(-1);
        if (b) {
            ASSERT_TRUE(pShadow && pWork);
            // The working selection refers to the shadow song, so it is deleted first.
            delete pWork;
            DestroyShadowSeq(pShadow);
        } else {
            // A refused allocation is the only reason accepted for a failure, and the caller must
            // then be left with no shadow to destroy.
            EXPECT_TRUE(bFailed) << n;
            EXPECT_EQ(nullptr, pShadow);
        }
        EXPECT_EQ(sBefore, SongText(m_pSeq));
        if (b && !bFailed)
            break;
    }
}

} // namespace
