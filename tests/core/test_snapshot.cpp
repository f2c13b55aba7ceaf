// Snapshots: a copy of a clip, a track or a map edited by a view, committed
// into the song and the history, undone and redone.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "coretest.h"
#include "core/shadow.h"
#include "core/snapshot.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"

namespace {

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        m_pSeq = MakeSong(2, 3, 4);
        g_pSeq = m_pSeq;
        // The marker case below removes entry 0 from its copy, so the song needs a marker to begin
        // with.
        CMARKER m;
        m.m_lTime = 480;
        m.m_strName = "Verse";
        m_pSeq->m_markerMap.ADD(m);
        m_pViews = std::make_unique<CTestViews>();
        // This view has no selection. It is here to receive the hints that Hints reads back.
        m_hwndView = m_pViews->AddView(NULL);
        // Taken after the marker is added, so this text is the state every undo has to return to.
        m_sBefore = SongText(m_pSeq);
        m_sIdentity = SongIdentity(m_pSeq);
    }
    void TearDown() override
    {
        // The history is emptied first, while the song its commands edited still exists.
        ClearUndoHistory();
        m_pViews.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    std::string Hints()
    {
        std::string s = HintText(HeardBy(m_hwndView));
        // Clearing after each reading means that a call returns only the hints sent since the one
        // before.
        Heard().clear();
        return s;
    }
    // commits, then checks Undo and Redo against the states around the commit
    void CommitUndoRedo(CSnapshotCmd* pCmd, const std::string& sHints)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // next lines still run. On success the song is left in the redone state, which the
        // callers' later checks rely on.
        ASSERT_TRUE(CommitSnapshotCmd(pCmd));
        std::string sAfter = SongText(m_pSeq);
        EXPECT_NE(m_sBefore, sAfter);
        // The text has to change while the identity stays the same: the edit must arrive inside
        // the song's existing objects.
        EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
        EXPECT_EQ(sHints, Hints());
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(sHints, Hints());
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(sAfter, SongText(m_pSeq));
        EXPECT_EQ(sHints, Hints());
    }

    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    HWND m_hwndView = NULL;
    std::string m_sBefore, m_sIdentity;
};

TEST_F(Snapshot, ClipCopyIsSwappedInAtCommit)
{
    CSTREAM* pClip = Clip(m_pSeq, 1, 2);
    CSTREAM* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotClip(IDS_MODIFY_EVENT, pClip, &pCopy);
    ASSERT_TRUE(pCmd);
    ASSERT_NE(pClip, pCopy);
    ASSERT_EQ(pClip->GETCOUNT(), pCopy->GETCOUNT());
    // The clip has four events, so removing one from the copy leaves three.
    pCopy->REMOVEAT(0, 1);
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));     // the song waits for the commit
    EXPECT_STREQ("Modify Event", pCmd->GetName());
    CommitUndoRedo(pCmd, "6:1 14:1");
    // pClip is the pointer taken before the snapshot, and it now shows the edited content. Views
    // that hold a clip pointer can therefore keep it across commit, undo and redo.
    EXPECT_EQ(3, pClip->GETCOUNT());
}

TEST_F(Snapshot, TrackCopyHoldsClonesOfAllItsClips)
{
    CTRACK* pTrack;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(0, &pTrack));
    CTRACK* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTrack(IDS_MODIFY_EVENT, pTrack, &pCopy);
    ASSERT_TRUE(pCmd);
    ASSERT_EQ(3, pCopy->m_streams.GETCOUNT());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(pTrack->m_streams[i]->GETCOUNT(), pCopy->m_streams[i]->GETCOUNT());
    // e is a copy of the event, so the new velocity reaches the track copy only through SETAT.
    CEVENT e = pCopy->m_streams[1]->GETAT(2);
    e.SETVELOCITY(5);
    pCopy->m_streams[1]->SETAT(2, e);
    pCopy->SETNAME("Renamed");
    CommitUndoRedo(pCmd, "6:0 14:0");
    // Read through the original track pointer after the final redo, so the name and the event
    // change both have to be in the song's own track.
    EXPECT_STREQ("Renamed", pTrack->m_strName.GETTEXT());
    EXPECT_EQ(5, pTrack->m_streams[1]->GETAT(2).GETVELOCITY());
}

TEST_F(Snapshot, EachMapCopyIsSwappedInWithItsHint)
{
    struct Case {
        const char* pszName;
        // Takes the snapshot, edits the copy and returns the command uncommitted, or NULL when no
        // snapshot could be made.
        std::function<CSnapshotCmd*()> start;
        const char* pszHints;
    };
    const Case s_aCases[] = {
        { "tempo", [&] {
              CTEMPOMAP* pCopy = NULL;
              CSnapshotCmd* p = SnapshotTempoMap(IDS_MODIFY_EVENT, m_pSeq->m_pTempoMap, &pCopy);
              if (p) pCopy->ADD(CTEMPO{ 960, 9000 });
              return p; }, "1:-1" },
        { "meter", [&] {
              CMETERMAP* pCopy = NULL;
              CSnapshotCmd* p = SnapshotMeterMap(IDS_MODIFY_EVENT, &m_pSeq->m_meterMap, &pCopy);
              if (p) pCopy->ADD(CMETERKEY{ 3, 7, 3, 2, 0 });
              return p; }, "2:-1" },
        { "marker", [&] {
              CMARKERMAP* pCopy = NULL;
              CSnapshotCmd* p = SnapshotMarkerMap(IDS_MODIFY_EVENT, &m_pSeq->m_markerMap, &pCopy);
              if (p) pCopy->REMOVEAT(0);
              return p; }, "0:-1" },
    };
    for (const Case& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        CSnapshotCmd* pCmd = c.start();
        ASSERT_TRUE(pCmd);
        // The copy has been edited by now, so this shows that the edit has not reached the song's
        // own map.
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        CommitUndoRedo(pCmd, c.pszHints);
        // The helper leaves the edit redone. It is undone here, and the history and the hints are
        // emptied, so that the next map starts from m_sBefore with nothing left to redo.
        ASSERT_TRUE(UndoLast());
        ClearUndoHistory();
        Hints();
        ASSERT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

TEST_F(Snapshot, DeletedWithoutCommitLeavesSongAndViewsAlone)
{
    CTEMPOMAP* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotTempoMap(IDS_MODIFY_EVENT, m_pSeq->m_pTempoMap, &pCopy);
    ASSERT_TRUE(pCmd);
    pCopy->ADD(CTEMPO{ 960, 9000 });
    CTEMPOMAP* pMap = m_pSeq->m_pTempoMap;
    // A command that was never committed still belongs to the caller, and deleting it throws the
    // edited copy away with it.
    delete pCmd;
    EXPECT_EQ(pMap, m_pSeq->m_pTempoMap);
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ("", Hints());
    EXPECT_EQ(0, GetUndoCount());
}

TEST_F(Snapshot, SecondCommitIsRefused)
{
    CSTREAM* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotClip(IDS_MODIFY_EVENT, Clip(m_pSeq, 0, 0), &pCopy);
    ASSERT_TRUE(pCmd);
    pCopy->REMOVEALL();
    // The test does not delete the command after this: it is now in the history, which TearDown
    // clears.
    ASSERT_TRUE(CommitSnapshotCmd(pCmd));
    std::string sAfter = SongText(m_pSeq);
    // Drops the first commit's hints, so the empty string expected below speaks for the second
    // commit alone.
    Hints();
    EXPECT_FALSE(CommitSnapshotCmd(pCmd));
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    EXPECT_EQ("", Hints());
    EXPECT_EQ(1, GetUndoCount());
    EXPECT_FALSE(pCmd->Redo());             // out of turn
}

TEST_F(Snapshot, StartsFailWithNothingLeftBehind)
{
    CSTREAM* pLoose = CSTREAM::CREATE(NULL);    // in no song
    CSTREAM* pCopy = NULL;
    CTRACK* pTrackCopy = NULL;
    EXPECT_EQ(nullptr, SnapshotClip(IDS_MODIFY_EVENT, pLoose, &pCopy));
    EXPECT_EQ(nullptr, SnapshotClip(IDS_MODIFY_EVENT, NULL, &pCopy));
    EXPECT_EQ(nullptr, SnapshotTrack(IDS_MODIFY_EVENT, NULL, &pTrackCopy));
    CSTREAM::DESTROY(pLoose);
    // every allocation refused in turn
    CTRACK* pTrack;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(1, &pTrack));
    bool bDone = false;
    // n moves the refused allocation one step further each round, until a round ends without
    // reaching it. That round must succeed, and bDone records it. The limit of 500 keeps the loop
    // from running on if that never happens.
    for (int n = 0; n < 500 && !bDone; n++) {
        SCOPED_TRACE(n);
        FailNthAllocation(n);
        CSnapshotCmd* pCmd = SnapshotTrack(IDS_MODIFY_EVENT, pTrack, &pTrackCopy);
        bool bFailed = AllocationFailed();
        // Refusals are switched off before the checks, which build strings of their own.
        FailNthAllocation(-1);
        if (!bFailed) {
            ASSERT_TRUE(pCmd);
            bDone = true;
        }
        // In a failed round pCmd may be NULL, which delete accepts. In the successful round this
        // discards the uncommitted copy, so the song must be unchanged either way.
        delete pCmd;
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
    }
    EXPECT_TRUE(bDone);
    EXPECT_EQ("", Hints());
}

} // namespace
