// The clip selection: what it answers about whole clips, clips that leave by
// themselves when the engine destroys them, and a removed clip that comes back
// to the view's selection with the Undo.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "coretest.h"
#include "core/clipselection.h"
#include "core/editcmd.h"
#include "core/shadow.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"

namespace {

// Takes every selected clip out of the song.
class CRemoveClipsCmd : public CEditCmd, public IClipVisitor {
public:
    int GetCommandId() override { return IDM_EDIT_DELETE; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachClip(this); }
    // The walk runs over the command's working copy, so what is destroyed here is the clone and
    // not the song's own clip. That is why an undo can bring back the same clip object.
    int Visit(CSelection*, CSTREAM* pClone) override
    {
        // Must come before DESTROY, while the pointer still names a living clip.
        DropStreamClone(pClone);
        CSTREAM::DESTROY(pClone);
        return VISIT_REMOVED;
    }
};

// Counts its visits while it empties a clip. Each removal moves the next event into index i, so a
// count equal to the number of notes shows that the walk skipped none.
struct EventEraser : IEventVisitor {
    int nVisits = 0;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        nVisits++;
        return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP;
    }
};

class ClipSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        // three tracks of two clips of four notes: clip c at 1000c + 0..300
        m_pSeq = MakeSong(3, 2, 4);
        g_pSeq = m_pSeq;
        m_pSel = std::make_unique<CClipSelection>(m_pSeq);
    }
    void TearDown() override
    {
        // Order matters: commands in the history may still watch the selection, and the selection
        // is a sink on the song's clips. So the history goes first, then the selection, then the
        // song.
        ClearUndoHistory();
        m_pSel.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CClipSelection> m_pSel;
};

TEST_F(ClipSelection, EmptyAnswers)
{
    EXPECT_TRUE(m_pSel->IsEmpty());
    EXPECT_FALSE(m_pSel->HasTracks());
    EXPECT_EQ(0, m_pSel->GetFrom());
    EXPECT_EQ(0, m_pSel->GetThru());
    EXPECT_EQ(0, m_pSel->GetThruSample());
    EXPECT_EQ(SELKIND_CLIPS, m_pSel->GetKind());
    // Answers FALSE although SelectByTime does work on this kind when called directly.
    EXPECT_FALSE(m_pSel->CanSelectByTime());
    EXPECT_FALSE(m_pSel->CanSelectByFilter());
}

TEST_F(ClipSelection, RangeIsFromTheEarliestStartToTheLatestEventTime)
{
    // The later clip is added first, so a From of 0 shows that the earliest start is searched for
    // and not taken from the first clip added.
    ASSERT_TRUE(m_pSel->AddClip(Clip(m_pSeq, 2, 1)));
    ASSERT_TRUE(m_pSel->AddClip(Clip(m_pSeq, 0, 0)));
    EXPECT_EQ(0, m_pSel->GetFrom());
    EXPECT_EQ(1300, m_pSel->GetThru());             // not the clip's end, 1350
    // In samples the range reaches the end of the last note, 1300 + 50, while GetThru stops at its
    // start.
    EXPECT_EQ(SelTickToSample(m_pSeq, 1350), m_pSel->GetThruSample());
    EXPECT_TRUE(m_pSel->IsTrackSelected(2));
    EXPECT_FALSE(m_pSel->IsTrackSelected(1));
    long lStart = -1, lEnd = -1;
    EXPECT_TRUE(m_pSel->IsEventSelected(Clip(m_pSeq, 2, 1), 3, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(1300, lStart);
    EXPECT_EQ(1350, lEnd);
    // Event 3 exists here but its clip is not selected; in the next check the clip is selected but
    // has no index 4.
    EXPECT_FALSE(m_pSel->IsEventSelected(Clip(m_pSeq, 2, 0), 3, SELUNITS_TICKS, NULL, NULL));
    EXPECT_FALSE(m_pSel->IsEventSelected(Clip(m_pSeq, 2, 1), 4, SELUNITS_TICKS, NULL, NULL));
}

TEST_F(ClipSelection, SelectByTimeTakesOnlyClipsWhollyInside)
{
    // Clips span 0 to 350 or 1000 to 1350, one of each per track, so every span that fits counts
    // three. Both limits are inclusive: 350 takes the first clips and 349 does not, and a From of
    // 1001 misses the second ones by one tick.
    static const struct { long lFrom, lThru; int nClips; } s_aCases[] = {
        { 0, 5000, 6 },
        { 0, 349, 0 },          // cuts every first clip at its end
        { 0, 350, 3 },
        { 1000, 1350, 3 },
        { 1001, 5000, 0 },
    };
    for (const auto& c : s_aCases) {
        // Nothing is cleared between rows, so the drop from 6 clips to 0 also shows that each call
        // replaces the selection.
        m_pSel->SelectByTime(c.lFrom, c.lThru);
        EXPECT_EQ(c.nClips, m_pSel->GetClipCount()) << c.lFrom << ".." << c.lThru;
    }
    m_pSel->SelectByTime(0, 350);
    m_pSel->SelectByTime(500, 100);                 // reversed: changes nothing
    EXPECT_EQ(3, m_pSel->GetClipCount());
    m_pSel->SelectAll();
    m_pSel->SelectAll();                            // nothing twice
    EXPECT_EQ(6, m_pSel->GetClipCount());
    m_pSel->SelectNone();
    EXPECT_TRUE(m_pSel->IsEmpty());
}

TEST_F(ClipSelection, EmptiedClipStaysAndDestroyedClipLeaves)
{
    CSTREAM* p = Clip(m_pSeq, 1, 0);
    ASSERT_TRUE(m_pSel->AddClip(p));
    EventEraser v;
    EXPECT_TRUE(m_pSel->ForEachEvent(&v));
    EXPECT_EQ(4, v.nVisits);
    // The selection holds clips, not events: without notes HasEvents turns false, yet IsEmpty
    // stays false as long as a clip is listed.
    EXPECT_TRUE(m_pSel->IsClipSelected(p));
    EXPECT_FALSE(m_pSel->HasEvents());
    EXPECT_FALSE(m_pSel->IsEmpty());
    // No RemoveClip is called. The selection hears of the destruction as the clip's sink and drops
    // the pointer, which is not valid after this line.
    CSTREAM::DESTROY(p);
    EXPECT_TRUE(m_pSel->IsEmpty());
}

TEST_F(ClipSelection, CloneListsTheClipsInReverseOrder)
{
    m_pSel->AddClip(Clip(m_pSeq, 0, 0));
    m_pSel->AddClip(Clip(m_pSeq, 1, 0));
    // The clip added last is at index 0, so the original lists track 1 then track 0 and the clone
    // track 0 then track 1. An index from one must not be used in the other.
    ASSERT_EQ(Clip(m_pSeq, 1, 0), m_pSel->GetClipAt(0));
    std::unique_ptr<CSelection> pClone(m_pSel->Clone(m_pSeq));
    auto* p = dynamic_cast<CClipSelection*>(pClone.get());
    ASSERT_TRUE(p);
    ASSERT_EQ(2, p->GetClipCount());
    EXPECT_EQ(Clip(m_pSeq, 0, 0), p->GetClipAt(0));
}

TEST_F(ClipSelection, RemovedClipComesBackWithTheUndo)
{
    CTestViews views;
    // The selection is registered as a view's, since it is the views' selections that get the clip
    // back at the undo.
    views.AddView(m_pSel.get());
    CSTREAM* p = Clip(m_pSeq, 1, 1);
    ASSERT_TRUE(m_pSel->AddClip(p));
    std::string sBefore = SongText(m_pSeq);
    CRemoveClipsCmd* pCmd = new CRemoveClipsCmd;
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    EXPECT_EQ(1, m_pSeq->m_tracks[1]->m_streams.GETCOUNT());
    EXPECT_TRUE(m_pSel->IsEmpty());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(sBefore, SongText(m_pSeq));
    // Compared by address: the clip was kept aside while it was out of the song, not rebuilt. The
    // second round of redo and undo shows that this can be repeated.
    EXPECT_TRUE(m_pSel->IsClipSelected(p));
    ASSERT_TRUE(RedoNext());
    EXPECT_TRUE(m_pSel->IsEmpty());
    ASSERT_TRUE(UndoLast());
    EXPECT_TRUE(m_pSel->IsClipSelected(p));
    // Cleared while the local views still exist, as they end before TearDown.
    ClearUndoHistory();
}

// A selection gone, or moved to another song, leaves no sink on the clips.
TEST_F(ClipSelection, NoSinkStaysOnTheClips)
{
    // Round 0 deletes the selection, round 1 moves it to another song.
    for (int bSetSeq = 0; bSetSeq < 2; bSetSeq++) {
        auto* pSel = new CClipSelection(m_pSeq);
        pSel->SelectAll();
        // Taken before the delete, since the sink part of the object may have its own address and
        // cannot be worked out from a dead object. Afterwards it is just a value to compare.
        ISTREAMADVISESINK* pSink = pSel;
        CSEQ* pNext = CSEQ::CREATE();
        if (bSetSeq) {
            pSel->SetSeq(pNext);
            EXPECT_TRUE(pSel->IsEmpty());
            EXPECT_EQ(pNext, pSel->GetSeq());
        } else {
            delete pSel;
        }
        // UNADVISE answers FALSE for a sink the clip does not have, so each clip of the old song
        // must refuse it.
        for (int t = 0; t < 3; t++)
            for (int c = 0; c < 2; c++)
                EXPECT_FALSE(Clip(m_pSeq, t, c)->UNADVISE(pSink)) << bSetSeq << t << c;
        if (bSetSeq)
            delete pSel;
        CSEQ::DESTROY(pNext);
    }
}

TEST_F(ClipSelection, TracksOfTheClipsAreVisitedOnceEach)
{
    // Added in the track order 2, 0, 2, 0, yet visited as 0, 2: two clips of one track give one
    // visit, and the order is by track rather than by adding.
    for (int c = 0; c < 2; c++) {
        m_pSel->AddClip(Clip(m_pSeq, 2, c));
        m_pSel->AddClip(Clip(m_pSeq, 0, c));
    }
    struct Tracks : ITrackVisitor {
        std::vector<int> v;
        int Visit(CSelection*, CTRACK* p) override { v.push_back(p->m_nNumber); return VISIT_NEXT; }
    } tv;
    EXPECT_TRUE(m_pSel->ForEachTrack(&tv));
    EXPECT_EQ((std::vector<int>{ 0, 2 }), tv.v);
}

TEST_F(ClipSelection, BadInputIsRefused)
{
    EXPECT_FALSE(m_pSel->AddClip(NULL));
    EXPECT_FALSE(m_pSel->RemoveClip(NULL));
    // A valid clip that was never selected is refused just like NULL.
    EXPECT_FALSE(m_pSel->RemoveClip(Clip(m_pSeq, 0, 0)));
    EXPECT_TRUE(m_pSel->IsEmpty());
}

} // namespace
