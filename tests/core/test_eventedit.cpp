// Single event changes made in the song with their own undo data, and the
// compound record of one user action.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "coretest.h"
#include "core/eventedit.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Two tracks of one clip of four notes (times 0, 100, 200, 300) and two views.
class EventEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the undo state is reset before a song exists, g_pSeq is set before
        // the views are made, and m_sBefore is taken last, so it is the text of the finished,
        // unedited song that undo has to give back.
        ResetUndoTestState();
        m_pSeq = MakeSong(2, 1, 4);
        g_pSeq = m_pSeq;
        m_pViews = std::make_unique<CTestViews>();
        m_hwndSender = m_pViews->AddView(NULL);
        m_hwndOther = m_pViews->AddView(NULL);
        m_pClip = Clip(m_pSeq, 0, 0);
        m_pClip1 = Clip(m_pSeq, 1, 0);
        m_sBefore = SongText(m_pSeq);
    }
    void TearDown() override
    {
        // Undo records are made with clip pointers, so the history is emptied while the song still
        // exists. Destroying the song first would leave records pointing at freed clips.
        ClearUndoHistory();
        m_pViews.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // what the view that made no change heard; the sender must have heard nothing of it
    std::string OtherHeard()
    {
        // The text is read before Heard() is cleared for both views. A test that also wants to
        // know what the sender heard has to ask before calling this, and the next call reports
        // just what came since.
        std::string s = HintText(HeardBy(m_hwndOther));
        Heard().clear();
        return s;
    }
    // Event times in index order, so one string shows the count, the order and the place of an
    // inserted note.
    std::string Times(CSTREAM* pClip)
    {
        std::string s;
        for (int i = 0; i < pClip->GETCOUNT(); i++)
            s += (s.empty() ? "" : " ") + std::to_string(pClip->GETAT(i).GETTIME());
        return s;
    }

    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    HWND m_hwndSender = NULL, m_hwndOther = NULL;
    CSTREAM* m_pClip = nullptr;
    CSTREAM* m_pClip1 = nullptr;
    std::string m_sBefore;
};

TEST_F(EventEdit, InsertIsUndoneAndRedoneAtItsIndex)
{
    // Time 150 belongs between 100 and 200, which is index 2. The caller gives the index, and key
    // 90 tells the new note from the song's own when redo is checked.
    CEVENT e = Note(150, 90, 33);
    ASSERT_TRUE(InsertEventUndoable(m_pClip, 2, &e, m_hwndSender));
    EXPECT_EQ("0 100 150 200 300", Times(m_pClip));
    EXPECT_TRUE(HeardBy(m_hwndSender).empty());
    EXPECT_EQ("14:0", OtherHeard());
    EXPECT_STREQ("Insert Event", GetUndoEntry(0)->GetName());
    std::string sAfter = SongText(m_pSeq);

    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ("14:0", HintText(HeardBy(m_hwndSender)));     // undo and redo come from no view
    EXPECT_EQ("14:0", OtherHeard());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    EXPECT_EQ(90, m_pClip->GETAT(2).GETKEY());
}

TEST_F(EventEdit, DeleteIsUndoneAndRedone)
{
    ASSERT_TRUE(DeleteEventUndoable(m_pClip, 1, m_hwndSender));
    EXPECT_EQ("0 200 300", Times(m_pClip));
    EXPECT_EQ("14:0", OtherHeard());
    EXPECT_TRUE(HeardBy(m_hwndSender).empty());
    EXPECT_STREQ("Delete Event", GetUndoEntry(0)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ("0 200 300", Times(m_pClip));
}

TEST_F(EventEdit, BadIndicesAreRefusedWithNothingChanged)
{
    CEVENT e = Note(0, 60, 1);
    // With four events, index 5 lies beyond the end of the clip even for an insert, while for
    // delete and modify index 4 already names no event.
    EXPECT_FALSE(InsertEventUndoable(m_pClip, 5, &e, NULL));
    EXPECT_FALSE(InsertEventUndoable(m_pClip, -1, &e, NULL));
    EXPECT_FALSE(InsertEventUndoable(m_pClip, 0, NULL, NULL));
    EXPECT_FALSE(DeleteEventUndoable(m_pClip, 4, NULL));
    EXPECT_FALSE(DeleteEventUndoable(NULL, 0, NULL));
    EXPECT_FALSE(ModifyEventUndoable(m_pClip, 4, m_pClip, &e, NULL, FALSE, NULL));
    // The creating form answers a null record where the others answer FALSE. A refusal also leaves
    // no history entry and sends no hint, as the last checks show.
    EXPECT_EQ(nullptr, CreateModifyEventCmd(m_pClip, -1, m_pClip, &e, NULL, FALSE, NULL));
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ(0, GetUndoCount());
    EXPECT_EQ("", OtherHeard());
}

TEST_F(EventEdit, ModifyInPlaceKeepsTheIndexAndHintsOnce)
{
    // e is a copy, so setting its velocity leaves the clip alone until ModifyEventUndoable writes
    // it back. The time is unchanged, so the index stays 2.
    CEVENT e = m_pClip->GETAT(2);
    e.SETVELOCITY(127);
    int nNew = -1;
    ASSERT_TRUE(ModifyEventUndoable(m_pClip, 2, m_pClip, &e, m_hwndSender, FALSE, &nNew));
    EXPECT_EQ(2, nNew);
    EXPECT_EQ(127, m_pClip->GETAT(2).GETVELOCITY());
    EXPECT_EQ("14:0", OtherHeard());
    EXPECT_STREQ("Modify Event", GetUndoEntry(0)->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(127, m_pClip->GETAT(2).GETVELOCITY());
}

// A note moved in time lands before or after the events at its new time.
TEST_F(EventEdit, ModifyMovingInTimeFindsItsPlaceByTheFlag)
{
    // The new index counts with the old event already taken out. In the first row 0 leaves 100 200
    // 300, and the first time at or after 200 is index 1; with bAfter TRUE the note goes past the
    // equal time to index 2. For 999 nothing is later, so it lands at the end, index 3.
    static const struct { int nOld; LONG lNew; BOOL bAfter; int nNew; const char* pszTimes; } s_aCases[] = {
        { 0, 200, FALSE, 1, "100 200 200 300" },    // at or after: before the equal time
        { 0, 200, TRUE, 2, "100 200 200 300" },     // after the equal times
        { 3, 50, FALSE, 1, "0 50 100 200" },
        { 1, 999, TRUE, 3, "0 200 300 999" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nOld);
        CEVENT e = m_pClip->GETAT(c.nOld);
        // Two notes at 200 look the same in Times, so the key is what proves which of them was
        // moved.
        int nKey = e.GETKEY();
        e.SETTIME(c.lNew);
        int nNew = -1;
        ASSERT_TRUE(ModifyEventUndoable(m_pClip, c.nOld, m_pClip, &e, NULL, c.bAfter, &nNew));
        EXPECT_EQ(c.nNew, nNew);
        EXPECT_EQ(c.pszTimes, Times(m_pClip));
        EXPECT_EQ(nKey, m_pClip->GETAT(nNew).GETKEY());
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(nKey, m_pClip->GETAT(c.nOld).GETKEY());
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(nKey, m_pClip->GETAT(c.nNew).GETKEY());
        // The redo above moved the note again. This undo gives the next row the original song, and
        // the history and hints are emptied so that nothing carries over.
        ASSERT_TRUE(UndoLast());
        ClearUndoHistory();
        Heard().clear();
    }
}

TEST_F(EventEdit, ModifyIntoAnotherTracksClipHintsBothTracks)
{
    CEVENT e = m_pClip->GETAT(1);
    e.SETTIME(250);
    int nNew = -1;
    ASSERT_TRUE(ModifyEventUndoable(m_pClip, 1, m_pClip1, &e, m_hwndSender, FALSE, &nNew));
    // nNew is an index in the target clip: 250 goes after 0, 100 and 200 there, hence 3.
    EXPECT_EQ(3, nNew);
    EXPECT_EQ("0 200 300", Times(m_pClip));
    EXPECT_EQ("0 100 200 250 300", Times(m_pClip1));
    // The number after the colon is the track. Source and target lie on tracks 0 and 1, so each
    // gets its own hint, on undo as well as on the edit.
    EXPECT_EQ("14:0 14:1", OtherHeard());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ("14:0 14:1", OtherHeard());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ("0 100 200 250 300", Times(m_pClip1));
}

TEST_F(EventEdit, RecordsOutOfTurnAnswerFalse)
{
    // The records are made but not performed, so there is nothing to take back or repeat. Undo and
    // Redo are called directly to show that they refuse by themselves and do not rely on the
    // caller asking CanUndo first.
    CEVENT e = Note(10, 1, 1);
    CInsertEventCmd ins(m_pClip, 0, e);
    CDeleteEventCmd del(m_pClip, 0);
    CModifyEventCmd mod(m_pClip, 0, m_pClip, e, FALSE);
    for (CUndoable* p : std::vector<CUndoable*>{ &ins, &del, &mod }) {
        EXPECT_FALSE(p->CanUndo());
        EXPECT_FALSE(p->Undo());
        EXPECT_FALSE(p->Redo());
    }
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

// Three deletions of the first event: only last-first undoing and first-last
// redoing put the right notes back in the right places.
TEST_F(EventEdit, CompoundUndoesLastFirstAndRedoesFirstToLast)
{
    CCompoundCmd* pComp = new CCompoundCmd(IDS_DELETE_EVENT);
    // Each pass deletes index 0, taking the notes at 0, 100 and 200 in turn. Undone last first,
    // 200, 100 and 0 go back in front one by one and the order is right; undone first to last, the
    // clip would read 200 100 0 300.
    for (int i = 0; i < 3; i++) {
        CDeleteEventCmd* p = new CDeleteEventCmd(m_pClip, 0);
        // A record is performed before it is added, because the compound just collects it and does
        // not carry it out.
        ASSERT_TRUE(p->Perform(m_hwndSender));
        ASSERT_TRUE(AddToCompound(pComp, p));
    }
    EXPECT_TRUE(pComp->CanUndo());
    ASSERT_TRUE(AddToUndoHistory(pComp));
    EXPECT_EQ("300", Times(m_pClip));
    EXPECT_STREQ("Delete Event", pComp->GetName());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_TRUE(pComp->CanRedo());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ("300", Times(m_pClip));
    EXPECT_EQ(63, m_pClip->GETAT(0).GETKEY());
}

TEST_F(EventEdit, CompoundUndoIsTrueWhenASubRecordFails)
{
    CCompoundCmd comp(IDS_MODIFY_EVENT);
    CDeleteEventCmd* pDel = new CDeleteEventCmd(m_pClip, 3);
    ASSERT_TRUE(pDel->Perform(NULL));
    ASSERT_TRUE(AddToCompound(&comp, new CInsertEventCmd(m_pClip, 0, Note(0, 1, 1))));  // never performed
    ASSERT_TRUE(AddToCompound(&comp, pDel));
    // Undo starts with the deletion, which succeeds, and then meets the insertion, which refuses.
    // The answer is still TRUE and the good record is not held back. Redo likewise passes over the
    // insertion and deletes the note at 300 again.
    EXPECT_TRUE(comp.Undo());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_TRUE(comp.Redo());
    EXPECT_EQ("0 100 200", Times(m_pClip));
}

TEST_F(EventEdit, AbortedCompoundTakesBackItsRecords)
{
    CCompoundCmd comp(IDS_MODIFY_EVENT);
    CEVENT e = m_pClip->GETAT(0);
    e.SETTIME(250);
    ASSERT_TRUE(AddToCompound(&comp, CreateModifyEventCmd(m_pClip, 0, m_pClip, &e, NULL, FALSE, NULL)));
    CDeleteEventCmd* pDel = new CDeleteEventCmd(m_pClip1, 2);
    ASSERT_TRUE(pDel->Perform(NULL));
    ASSERT_TRUE(AddToCompound(&comp, pDel));
    AbortCompound(&comp);
    // Aborting empties the compound as well as undoing it, so when comp goes out of scope it holds
    // no record that could act on the song again.
    EXPECT_EQ(0, comp.m_records.GETCOUNT());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ(0, GetUndoCount());
}

// Payload events keep their payload through delete, undo and redo.
TEST_F(EventEdit, TextEventSurvivesDeleteUndoRedo)
{
    CEVENT lyric(EVK_LYRIC, "la-");
    lyric.SETTIME(150);
    ASSERT_TRUE(InsertEventUndoable(m_pClip, 2, &lyric, NULL));
    ASSERT_TRUE(DeleteEventUndoable(m_pClip, 2, NULL));
    ASSERT_TRUE(UndoLast());
    EXPECT_STREQ("la-", m_pClip->GETAT(2).GETTEXT());
    // From here the deletion is redone, then deletion and insertion are both undone. The last redo
    // has to bring the text from the insert record, since by then the clip has no lyric to copy it
    // from.
    ASSERT_TRUE(RedoNext());
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_STREQ("la-", m_pClip->GETAT(2).GETTEXT());
}

} // namespace
