// The event selections: per-clip ranges that follow inserts, removals and
// sorts through Do, Undo and Redo of real edits; the walks whose visitors
// remove what they visit; sinks that never outlive the selection; bad input.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "coretest.h"
#include "core/audioselection.h"
#include "core/editcmd.h"
#include "core/eventselection.h"
#include "core/filter/eventfilter.h"
#include "core/shadow.h"
#include "core/timeselection.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"
#include "support/modaldriver.h"

namespace {

struct EventEraser : IEventVisitor {
    int nVisits = 0;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        nVisits++;
        // VISIT_REMOVED brings the walk back to the same index, where the next event now lies. If
        // the removal failed, that answer would offer the same event again and again, so the walk
        // is stopped instead.
        return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP;
    }
};

struct KeyVisitor : IEventVisitor {
    std::vector<int> keys;
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        keys.push_back(pClip->GETAT(i).GETKEY());
        return VISIT_NEXT;
    }
};

// Asks the selection about each event in turn and does not use ForEachEvent, so the result does
// not depend on the walks tested elsewhere. Keys stay with their notes when an edit changes the
// indices.
std::vector<int> SelectedKeys(CSelection* pSel, CSTREAM* pClip)
{
    std::vector<int> v;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pSel->IsEventSelected(pClip, i, SELUNITS_NONE, NULL, NULL))
            v.push_back(pClip->GETAT(i).GETKEY());
    return v;
}

// The same question answered by position, for checks that a range has slid to the right place and
// not just kept the right notes.
std::vector<int> SelectedIndices(CSelection* pSel, CSTREAM* pClip)
{
    std::vector<int> v;
    for (int i = 0; i < pClip->GETCOUNT(); i++)
        if (pSel->IsEventSelected(pClip, i, SELUNITS_NONE, NULL, NULL))
            v.push_back(i);
    return v;
}

// Every events sink a selection has given the engine.
std::vector<ISTREAMEVENTSADVISESINK*> EventSinksOf(CSelection* pSel)
{
    std::vector<ISTREAMEVENTSADVISESINK*> v;
    // A per-clip selection is itself the sink, while a multi-clip selection has one for each clip
    // it holds. The pointers are not owned and may dangle once the selection is changed or
    // deleted.
    if (auto* p = dynamic_cast<CStreamEventSelection*>(pSel))
        v.push_back(p);
    if (auto* p = dynamic_cast<CEventSelection*>(pSel))
        for (int i = 0; i < p->GetStreamCount(); i++)
            v.push_back(p->GetStream(i));
    return v;
}

// The kinds of event selection, each made over a song with some events picked.
struct Kind {
    const char* pszName;
    // selects the events at the indices of clip (0,0), and for the multi-clip
    // kinds also those of clip (0,1)
    std::function<CSelection*(CSEQ*, std::vector<int>, std::vector<int>)> make;
    // False means that the second index list is ignored, so the tests then expect nothing to be
    // selected in clip (0,1).
    bool bMultiClip;
};

CSelection* MakeStreamSel(CSEQ* pSeq, std::vector<int> a, std::vector<int>)
{
    auto* p = new CStreamEventSelection(Clip(pSeq, 0, 0), EVMASK_ALL, NULL);
    for (int i : a) p->SelectEvent(i, TRUE);
    return p;
}

CSelection* MakeEventSel(CSEQ* pSeq, std::vector<int> a, std::vector<int> b)
{
    // The scope is the whole track list. No per-clip selection is added first, because
    // SelectEventRange makes the one it needs for a clip in scope.
    auto* p = new CEventSelection(pSeq, &pSeq->m_tracks, EVMASK_ALL, NULL);
    for (int i : a) p->SelectEventRange(Clip(pSeq, 0, 0), i);
    for (int i : b) p->SelectEventRange(Clip(pSeq, 0, 1), i);
    return p;
}

CSelection* MakeTrackEventSel(CSEQ* pSeq, std::vector<int> a, std::vector<int> b)
{
    CTRACK* pTrack = NULL;
    pSeq->m_tracks.LOOKUP(0, &pTrack);
    // The same class with a single track as its scope and notes as its mask. MakeSong fills the
    // clips with notes, so the narrower mask gives the same picks as EVMASK_ALL.
    auto* p = new CEventSelection(pSeq, pTrack, EVMASK_NOTES, NULL);
    for (int i : a) p->SelectEventRange(Clip(pSeq, 0, 0), i);
    for (int i : b) p->SelectEventRange(Clip(pSeq, 0, 1), i);
    return p;
}

// the Audio view's: per-clip selections only where the view made them
CSelection* MakeAudioSel(CSEQ* pSeq, std::vector<int> a, std::vector<int> b)
{
    auto* p = new CAudioEventSelection(pSeq, EVMASK_ALL);
    // Both clips get a per-clip selection before anything is picked, even when b is empty, so this
    // kind may hold a clip with no selected event.
    p->AddStream(Clip(pSeq, 0, 0), NULL);
    p->AddStream(Clip(pSeq, 0, 1), NULL);
    for (int i : a) p->SelectRange(Clip(pSeq, 0, 0), i);
    for (int i : b) p->SelectRange(Clip(pSeq, 0, 1), i);
    return p;
}

// The tests that loop over this table put every kind through the same checks, so a new kind of
// event selection needs just a maker and a row here.
const Kind s_aKinds[] = {
    { "per clip", MakeStreamSel, false },
    { "scope", MakeEventSel, true },
    { "one track", MakeTrackEventSel, true },
    { "audio", MakeAudioSel, true },
};

class EventSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        // two tracks of two clips of four notes: clip c at 1000c + 0, 100, 200, 300, keys 60..63
        m_pSeq = MakeSong(2, 2, 4);
        g_pSeq = m_pSeq;
    }
    void TearDown() override
    {
        ClearUndoHistory();
        // SelectByFilterDropsWhatFailsOnOkOnly changes a filter that lives outside the fixture. It
        // is put back here so that no later test depends on the order in which tests run.
        InitEventFilters(-1, 1);
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    CSEQ* m_pSeq = nullptr;
};

// The view's own selection is the one each command works on.
TEST_F(EventSelection, SelectedEventsStayThroughDoUndoAndRedo)
{
    struct Edit {
        const char* pszName;
        // A maker and not a ready command, because every pass gives its command to the undo
        // history and the next pass needs a fresh one.
        std::function<CEditCmd*()> make;
        // Listed by key because inserts and sorts change indices. In the slide, clip (0,1) has
        // 1000 and 1300 selected; they go to 1250 and 1550, so key 60 moves from index 0 to 2 and
        // must still be selected there.
        std::vector<int> keys00, keys01;            // selected after Do and Redo
    };
    const Edit s_aEdits[] = {
        { "insert before", [] { return new CInsertFirstCmd; }, { 61, 62 }, { 60, 63 } },
        { "remove selected", [] { return new CRemoveCmd; }, {}, {} },
        // 100 and 200 go to 350 and 450: the sort exchanges them past the note at 300
        { "slide past", [] { return new CTestSlideCmd(250); }, { 61, 62 }, { 60, 63 } },
    };
    for (const Kind& k : s_aKinds) {
        for (const Edit& e : s_aEdits) {
            SCOPED_TRACE(std::string(k.pszName) + ": " + e.pszName);
            CTestViews views;
            std::unique_ptr<CSelection> pSel(k.make(m_pSeq, { 1, 2 }, { 0, 3 }));
            views.AddView(pSel.get());
            CSTREAM* p00 = Clip(m_pSeq, 0, 0);
            CSTREAM* p01 = Clip(m_pSeq, 0, 1);
            std::vector<int> before01 = k.bMultiClip ? std::vector<int>{ 60, 63 } : std::vector<int>{};
            std::string sBefore = SongText(m_pSeq);
            // If the maker did not pick what was asked, the comparisons below would mean nothing,
            // so this pass ends the test at once.
            ASSERT_EQ((std::vector<int>{ 61, 62 }), SelectedKeys(pSel.get(), p00));

            CEditCmd* pCmd = e.make();
            ASSERT_TRUE(pCmd->Do(pSel.get()));
            ASSERT_TRUE(AddToUndoHistory(pCmd));
            std::string sAfter = SongText(m_pSeq);
            EXPECT_NE(sBefore, sAfter);
            EXPECT_EQ(e.keys00, SelectedKeys(pSel.get(), p00));
            EXPECT_EQ(k.bMultiClip ? e.keys01 : std::vector<int>{}, SelectedKeys(pSel.get(), p01));

            ASSERT_TRUE(UndoLast());
            EXPECT_EQ(sBefore, SongText(m_pSeq));
            // Indices are compared here because the song is back in its first order. After "remove
            // selected" this asks the most: the selection had become empty, and undo has to select
            // the returned events again.
            EXPECT_EQ((std::vector<int>{ 1, 2 }), SelectedIndices(pSel.get(), p00));
            EXPECT_EQ(before01, SelectedKeys(pSel.get(), p01));

            ASSERT_TRUE(RedoNext());
            EXPECT_EQ(sAfter, SongText(m_pSeq));
            EXPECT_EQ(e.keys00, SelectedKeys(pSel.get(), p00));
            EXPECT_EQ(k.bMultiClip ? e.keys01 : std::vector<int>{}, SelectedKeys(pSel.get(), p01));

            // The song is shared by all passes, so it is taken back to its first state before the
            // next kind or edit starts from it.
            ASSERT_TRUE(UndoLast());
            ClearUndoHistory();
            ASSERT_EQ(sBefore, SongText(m_pSeq));
        }
    }
}

// A view that only watches follows an edit made through another selection:
// an event selection, or the time selection of the Track view.
TEST_F(EventSelection, BystanderViewFollowsAnotherViewsEdit)
{
    struct Editor {
        const char* pszName;
        std::function<CSelection*(CSEQ*)> make;     // picks events 0 and 1 of clip (0,0)
    };
    const Editor s_aEditors[] = {
        { "events", [](CSEQ* s) { return MakeEventSel(s, { 0, 1 }, {}); } },
        { "time", [](CSEQ* s) -> CSelection* {
              auto* p = new CTimeSelection(s);
              p->SelectTrack(0, TRUE);
              // Both ends count, so 0 to 100 takes the notes at 0 and 100. The track's second clip
              // starts at 1000 and is not touched.
              p->SelectByTime(0, 100);
              return p;
          } },
    };
    for (const Editor& ed : s_aEditors) {
        for (const Kind& k : s_aKinds) {
            SCOPED_TRACE(std::string(k.pszName) + " watching " + ed.pszName);
            CTestViews views;
            // The watcher holds index 3, key 63. Taking out indices 0 and 1 below it must slide
            // its range to index 1 without changing which note it means.
            std::unique_ptr<CSelection> pWatch(k.make(m_pSeq, { 3 }, {}));
            std::unique_ptr<CSelection> pEdit(ed.make(m_pSeq));
            views.AddView(pWatch.get());
            views.AddView(pEdit.get());
            CSTREAM* p00 = Clip(m_pSeq, 0, 0);
            CRemoveCmd* pCmd = new CRemoveCmd;
            ASSERT_TRUE(pCmd->Do(pEdit.get()));
            ASSERT_TRUE(AddToUndoHistory(pCmd));
            ASSERT_EQ(2, p00->GETCOUNT());
            EXPECT_EQ((std::vector<int>{ 1 }), SelectedIndices(pWatch.get(), p00));
            EXPECT_EQ((std::vector<int>{ 63 }), SelectedKeys(pWatch.get(), p00));
            ASSERT_TRUE(UndoLast());
            // The two returning events push the range up from 1 to 3 but are not selected
            // themselves, since this view had not selected them before the edit.
            EXPECT_EQ((std::vector<int>{ 3 }), SelectedIndices(pWatch.get(), p00));
            ASSERT_TRUE(RedoNext());
            EXPECT_EQ((std::vector<int>{ 1 }), SelectedIndices(pWatch.get(), p00));
            ASSERT_TRUE(UndoLast());
            ClearUndoHistory();
        }
    }
}

// Answer 1 visits the same index again against ranges slid down by one.
TEST_F(EventSelection, RemovingVisitorTakesExactlyTheSelectedEvents)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSEQ* pSeq = MakeSong(1, 2, 10);
        // Removing index 2 brings old index 3 down to 2, so it is visited there next. Old 6 and 7
        // have by then slid to 4 and 5, and both are taken at index 4. In the second clip the
        // picks are the first and the last event, and old index 9 is met at 8.
        std::unique_ptr<CSelection> pSel(k.make(pSeq, { 2, 3, 6, 7 }, { 0, 9 }));
        EventEraser v;
        EXPECT_TRUE(pSel->ForEachEvent(&v));
        int nSecond = k.bMultiClip ? 2 : 0;
        EXPECT_EQ(4 + nSecond, v.nVisits);
        CSTREAM* p0 = Clip(pSeq, 0, 0);
        std::vector<int> keys;
        for (int i = 0; i < p0->GETCOUNT(); i++) keys.push_back(p0->GETAT(i).GETKEY());
        EXPECT_EQ((std::vector<int>{ 60, 61, 64, 65, 68, 69 }), keys);
        EXPECT_EQ(10 - nSecond, Clip(pSeq, 0, 1)->GETCOUNT());
        // Each removal also takes the event out of the selection, so a complete walk leaves
        // nothing selected.
        EXPECT_TRUE(pSel->IsEmpty());
        pSel.reset();
        CSEQ::DESTROY(pSeq);
    }
}

// A visitor that destroys each clip it is given answers 1: the clip's
// per-clip selection has left through the sink, and the next one comes next.
TEST_F(EventSelection, ClipWalkWhoseVisitorDestroysTheClips)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSEQ* pSeq = MakeSong(1, 3, 4);
        // The third clip has no selected event, so the walk must pass it by. The multi-clip kinds
        // destroy two clips and leave 3 - 2 = 1; the per-clip kind destroys one and leaves two.
        std::unique_ptr<CSelection> pSel(k.make(pSeq, { 1 }, { 2 }));
        struct Destroyer : IClipVisitor {
            int nVisits = 0;
            int Visit(CSelection*, CSTREAM* pClip) override
            {
                nVisits++;
                CSTREAM::DESTROY(pClip);
                return VISIT_REMOVED;
            }
        } v;
        EXPECT_TRUE(pSel->ForEachClip(&v));
        EXPECT_EQ(k.bMultiClip ? 2 : 1, v.nVisits);
        EXPECT_EQ(3 - v.nVisits, pSeq->m_tracks[0]->m_streams.GETCOUNT());
        EXPECT_FALSE(pSel->HasClips());
        pSel.reset();
        CSEQ::DESTROY(pSeq);
    }
}

// An event visitor that destroys the whole clip: the walk goes on with the next clip.
TEST_F(EventSelection, EventWalkWhoseVisitorDestroysTheClip)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSEQ* pSeq = MakeSong(1, 3, 4);
        std::unique_ptr<CSelection> pSel(k.make(pSeq, { 1, 2 }, { 0, 3 }));
        struct Destroyer : IEventVisitor {
            int nVisits = 0;
            int Visit(CSelection*, CSTREAM* pClip, int) override
            {
                nVisits++;
                // The clip goes with its second selected event still unvisited. The walk must not
                // touch pClip or its ranges after this answer, which is why there is one visit per
                // clip and not one per event.
                CSTREAM::DESTROY(pClip);
                return VISIT_REMOVED;
            }
        } v;
        EXPECT_TRUE(pSel->ForEachEvent(&v));
        EXPECT_EQ(k.bMultiClip ? 2 : 1, v.nVisits);
        EXPECT_TRUE(pSel->IsEmpty());
        if (auto* p = dynamic_cast<CEventSelection*>(pSel.get())) {
            EXPECT_EQ(0, p->GetStreamCount());
        }
        pSel.reset();
        CSEQ::DESTROY(pSeq);
    }
}

TEST_F(EventSelection, StoppedWalkAnswersZero)
{
    for (const Kind& k : s_aKinds) {
        std::unique_ptr<CSelection> pSel(k.make(m_pSeq, { 1, 2 }, { 0 }));
        struct Stopper : IEventVisitor {
            int n = 0;
            // The multi-clip kinds still have a third event to come when the walk stops. For the
            // per-clip kind the second is the last one, and the answer must be FALSE all the same,
            // because a stop differs from reaching the end.
            int Visit(CSelection*, CSTREAM*, int) override { return ++n == 2 ? VISIT_STOP : VISIT_NEXT; }
        } v;
        EXPECT_FALSE(pSel->ForEachEvent(&v)) << k.pszName;
        EXPECT_EQ(2, v.n);
    }
}

// The sinks a selection gave the engine are gone with it: withdrawing them
// again answers FALSE (the engine compares pointers only).
TEST_F(EventSelection, NoSinkOutlivesTheSelection)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSelection* pSel = k.make(m_pSeq, { 1 }, { 2 });
        pSel->SelectAll();
        // The sink pointers are collected while the selection lives, because dynamic_cast needs a
        // live object. After the delete they serve as plain addresses.
        ISTREAMADVISESINK* pClipSink = dynamic_cast<ISTREAMADVISESINK*>(pSel);
        ASSERT_TRUE(pClipSink);
        std::vector<ISTREAMEVENTSADVISESINK*> eventSinks = EventSinksOf(pSel);
        ASSERT_FALSE(eventSinks.empty());
        delete pSel;
        // All four clips are asked, including those outside the scope of some kinds, so a sink
        // left on an unexpected clip is found too.
        for (int t = 0; t < 2; t++)
            for (int c = 0; c < 2; c++) {
                CSTREAM* pClip = Clip(m_pSeq, t, c);
                EXPECT_FALSE(pClip->UNADVISE(pClipSink)) << t << c;
                for (ISTREAMEVENTSADVISESINK* p : eventSinks)
                    EXPECT_FALSE(pClip->UNADVISEEVENTS(p)) << t << c;
            }
    }
}

// The song goes first: every clip tells the selection, which then holds
// nothing and is deleted safely later.
TEST_F(EventSelection, SongDestroyedBeforeTheSelection)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSEQ* pSeq = MakeSong(1, 2, 4);
        std::unique_ptr<CSelection> pSel(k.make(pSeq, { 0, 1 }, { 3 }));
        ASSERT_FALSE(pSel->IsEmpty());
        CSEQ::DESTROY(pSeq);
        EXPECT_TRUE(pSel->IsEmpty());
        EXPECT_FALSE(pSel->HasClips());
        KeyVisitor v;
        // A walk over nothing counts as finished and answers TRUE; FALSE is for a visitor that
        // stopped it.
        EXPECT_TRUE(pSel->ForEachEvent(&v));
        EXPECT_TRUE(v.keys.empty());
        if (auto* p = dynamic_cast<CEventSelection*>(pSel.get())) {
            EXPECT_EQ(0, p->GetStreamCount());
            // The old song no longer exists when the new one is set, so the switch has to manage
            // without reaching back into it.
            p->SetSeq(m_pSeq);          // the view moves on to the next song
        } else {
            pSel->SetSeq(m_pSeq);
        }
    }
}

// The song is replaced while the view lives: its selection lets go of the old
// song's clips at once, so destroying that song later calls nobody.
TEST_F(EventSelection, SetSeqWithdrawsFromTheOldSongsClips)
{
    for (const Kind& k : s_aKinds) {
        SCOPED_TRACE(k.pszName);
        CSEQ* pOld = MakeSong(1, 2, 4);
        std::unique_ptr<CSelection> pSel(k.make(pOld, { 0 }, { 1 }));
        ISTREAMADVISESINK* pClipSink = dynamic_cast<ISTREAMADVISESINK*>(pSel.get());
        std::vector<ISTREAMEVENTSADVISESINK*> eventSinks = EventSinksOf(pSel.get());
        pSel->SetSeq(m_pSeq);
        EXPECT_EQ(m_pSeq, pSel->GetSeq());
        // Picks are not carried over to the clips in the same places of the new song; the
        // selection starts there with none.
        EXPECT_FALSE(pSel->HasClips());
        KeyVisitor v;
        EXPECT_TRUE(pSel->ForEachEvent(&v));
        EXPECT_TRUE(v.keys.empty());
        // the per-clip selections that held them may be gone: only pointers are compared
        for (int c = 0; c < 2; c++) {
            EXPECT_FALSE(Clip(pOld, 0, c)->UNADVISE(pClipSink)) << c;
            for (ISTREAMEVENTSADVISESINK* p : eventSinks)
                EXPECT_FALSE(Clip(pOld, 0, c)->UNADVISEEVENTS(p)) << c;
        }
        // The old song is destroyed while the selection is alive, so a sink still left on one of
        // its clips would be called here.
        CSEQ::DESTROY(pOld);
        pSel.reset();
    }
}

TEST_F(EventSelection, DestroyedClipLeavesTheSelectionAtOnce)
{
    CEventSelection sel(m_pSeq, &m_pSeq->m_tracks, EVMASK_ALL, NULL);
    CSTREAM* p00 = Clip(m_pSeq, 0, 0);
    CSTREAM* p11 = Clip(m_pSeq, 1, 1);
    ASSERT_TRUE(sel.SelectEventRange(p00, 1));
    ASSERT_TRUE(sel.SelectEventRange(p11, 2));
    ASSERT_EQ(2, sel.GetStreamCount());
    CSTREAM::DESTROY(p00);
    EXPECT_EQ(1, sel.GetStreamCount());
    // p00 is used as an address to look up and is not followed, since the clip is gone. -1 means
    // that no per-clip selection is held for it.
    EXPECT_EQ(-1, sel.FindStream(p00));
    EXPECT_TRUE(sel.IsClipSelected(p11));
    // 1200 is the start of event 2 in a clip that begins at 1000, so losing the other clip has not
    // disturbed the range.
    EXPECT_EQ(1200, sel.GetThru());
}

TEST_F(EventSelection, KindMaskAndPredicateDecideWhatSelectAllTakes)
{
    CSTREAM* p00 = Clip(m_pSeq, 0, 0);
    CEVENT ctl(EVK_CONTROL, 7, 100);
    ctl.SETTIME(150);
    // The first time above 150 is 200 at index 2, so the controller goes between the notes at 100
    // and 200. The text inserted at 0 afterwards moves everything up by one, which gives the
    // indices listed below.
    ASSERT_TRUE(p00->INSERTAT(p00->INDEXFORTIMEGT(150), ctl));
    CEVENT text(EVK_TEXT, "hi");
    ASSERT_TRUE(p00->INSERTAT(0, text));
    // 0 text, 1..2 notes 60 61, 3 controller, 4..5 notes 62 63
    struct OnlyKey62 : IEventPredicate {
        BOOL IsEventInSet(const CEVENT& e) override { return e.GETKIND() == EVK_NOTE && e.GETKEY() == 62; }
    } pred;
    CTRACK* pTrack = p00->GETTRACK();
    // The two single-bit rows take just the controller at 3 and just the text at 0. In the last
    // row the mask is empty and the predicate alone lets in the note with key 62, at index 4.
    static const struct { int nMask; bool bPred; std::vector<int> indices; } s_aCases[] = {
        { EVMASK_NOTES, false, { 1, 2, 4, 5 } },
        { EVMASK_ALL, false, { 0, 1, 2, 3, 4, 5 } },
        { 0x0004, false, { 3 } },
        { 0x0100, false, { 0 } },
        { 0, true, { 4 } },
    };
    for (const auto& c : s_aCases) {
        CEventSelection sel(m_pSeq, pTrack, c.nMask, c.bPred ? &pred : NULL);
        sel.SelectAll();
        EXPECT_EQ(c.indices, SelectedIndices(&sel, p00)) << c.nMask;
        EXPECT_FALSE(sel.IsClipSelected(Clip(m_pSeq, 1, 0)));      // outside the scope
        // by time: only what is selectable in 100..200
        sel.SelectByTime(100, 200);
        std::vector<int> want;
        for (int i : c.indices)
            if (p00->GETAT(i).GETTIME() >= 100 && p00->GETAT(i).GETTIME() <= 200) want.push_back(i);
        EXPECT_EQ(want, SelectedIndices(&sel, p00)) << c.nMask;
        // The range is the time asked for, not the extent of what was found. With mask 0x0004 the
        // one event lies at 150, and the range still runs from 100 to 200.
        EXPECT_EQ(100, sel.GetFrom());
        EXPECT_EQ(200, sel.GetThru());
    }
    // Each kind tested has a single bit of its own, so kinds can be joined in one mask with OR.
    EXPECT_EQ(0x0001, EventKindBit(EVK_NOTE));
    EXPECT_EQ(0x0040, EventKindBit(EVK_SYSX));
    EXPECT_EQ(0x0800, EventKindBit(EVK_AUDIO));
    EXPECT_EQ(0x4000, EventKindBit(EVK_CHORD));
}

TEST_F(EventSelection, CachedRangeFollowsTheSelectedEvents)
{
    CEventSelection sel(m_pSeq, &m_pSeq->m_tracks, EVMASK_ALL, NULL);
    // The current time is what an empty selection answers for both ends of its range. 777 is the
    // time of no event, so it cannot be mistaken for one.
    m_pSeq->SETNOW(777);
    // The later event is selected first, so the start has to move down to 100 when the earlier one
    // is added, whatever the order of the calls.
    ASSERT_TRUE(sel.SelectEventRange(Clip(m_pSeq, 1, 1), 2));     // time 1200
    ASSERT_TRUE(sel.SelectEventRange(Clip(m_pSeq, 0, 0), 1));     // time 100
    EXPECT_EQ(100, sel.GetFrom());
    EXPECT_EQ(1200, sel.GetThru());
    ASSERT_TRUE(sel.DeselectEventRange(Clip(m_pSeq, 0, 0), 1));
    // Taking out the earliest event must work the start out again from what is left, 1200, and not
    // keep the old 100.
    EXPECT_EQ(1200, sel.GetFrom());
    ASSERT_TRUE(sel.DeselectEventRange(Clip(m_pSeq, 1, 1), 2));
    EXPECT_EQ(777, sel.GetFrom());
    EXPECT_EQ(777, sel.GetThru());
    EXPECT_TRUE(sel.IsEmpty());
    sel.SelectAll();
    EXPECT_EQ(0, sel.GetFrom());
    EXPECT_EQ(m_pSeq->GETENDTIME(), sel.GetThru());
    // Going from 120 to 240 doubles the cached ticks. The song itself is not rescaled, which is
    // why the expected value is twice its unchanged end time.
    sel.Rescale(120, 240);
    EXPECT_EQ(2 * m_pSeq->GETENDTIME(), sel.GetThru());
    sel.SelectNone();
    EXPECT_EQ(777, sel.GetThru());
}

TEST_F(EventSelection, TracksOfSelectedEventsAreVisitedOnceEach)
{
    CSEQ* pSeq = MakeSong(6, 2, 3);
    CEventSelection sel(pSeq, &pSeq->m_tracks, EVMASK_ALL, NULL);
    // Track 5 is picked before track 2, with two clips on each. The walk must still give 2 then 5,
    // in track order, and each once although four clips hold events.
    for (int t : { 5, 2 })
        for (int c = 0; c < 2; c++)
            sel.SelectEventRange(Clip(pSeq, t, c), 1);
    sel.EnsureStreams();        // empty per-clip selections on the other tracks count for nothing
    struct Tracks : ITrackVisitor {
        std::vector<int> v;
        int Visit(CSelection*, CTRACK* p) override { v.push_back(p->m_nNumber); return VISIT_NEXT; }
    } tv;
    EXPECT_TRUE(sel.ForEachTrack(&tv));
    EXPECT_EQ((std::vector<int>{ 2, 5 }), tv.v);
    EXPECT_TRUE(sel.IsTrackSelected(5));
    EXPECT_FALSE(sel.IsTrackSelected(3));
    CSEQ::DESTROY(pSeq);
}

TEST_F(EventSelection, SelectByFilterDropsWhatFailsOnOkOnly)
{
    CEventSelection sel(m_pSeq, &m_pSeq->m_tracks, EVMASK_ALL, NULL);
    sel.SelectAll();
    CSTREAM* p00 = Clip(m_pSeq, 0, 0);
    // This filter setting makes key 61 the one that fails, so it is the key that disappears after
    // OK.
    SetEventFilterRange(FILTER_SELECTSOME, FRNG_NOTEKEY, 1, 61, 61);
    {
        // The dialog is modal and SelectByFilter does not return until it closes, so the button
        // press has to be arranged before the call. Each driver lives in its own block and is gone
        // before the next is made.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        sel.SelectByFilter();
    }
    EXPECT_EQ((std::vector<int>{ 60, 61, 62, 63 }), SelectedKeys(&sel, p00));
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        sel.SelectByFilter();
    }
    EXPECT_EQ((std::vector<int>{ 60, 62, 63 }), SelectedKeys(&sel, p00));
    // The filter acts on the whole scope: the last clip of the other track loses its key 61 too.
    EXPECT_EQ((std::vector<int>{ 60, 62, 63 }), SelectedKeys(&sel, Clip(m_pSeq, 1, 1)));
}

TEST_F(EventSelection, BadInputIsRefusedAndChangesNothing)
{
    CEventSelection sel(m_pSeq, &m_pSeq->m_tracks, EVMASK_ALL, NULL);
    CSTREAM* p00 = Clip(m_pSeq, 0, 0);
    // One good pick comes first, so the checks after the refused calls have something that could
    // have been lost or changed.
    ASSERT_TRUE(sel.SelectEventRange(p00, 1));
    EXPECT_FALSE(sel.SelectEventRange(NULL, 0));
    EXPECT_FALSE(sel.SelectEventRange(p00, 4));
    EXPECT_FALSE(sel.SelectEventRange(p00, -1));
    EXPECT_FALSE(sel.DeselectEventRange(Clip(m_pSeq, 1, 0), 0));    // no per-clip selection
    EXPECT_FALSE(sel.DeselectEventRange(NULL, 0));
    EXPECT_FALSE(sel.AddStream(p00, NULL));                         // held already
    EXPECT_FALSE(sel.AddStream(NULL, NULL));
    EXPECT_FALSE(sel.RemoveStream(Clip(m_pSeq, 1, 0)));
    // SelectByTime otherwise replaces what was selected. A reversed range has to be refused before
    // the old picks are dropped, or event 1 would be lost here.
    sel.SelectByTime(500, 100);                                     // ends before it starts
    EXPECT_EQ(1, sel.GetStreamCount());
    EXPECT_EQ((std::vector<int>{ 1 }), SelectedIndices(&sel, p00));
    EXPECT_EQ(100, sel.GetFrom());
    EXPECT_EQ(100, sel.GetThru());
    CStreamEventSelection one(p00, EVMASK_ALL, NULL);
    EXPECT_FALSE(one.SelectEvent(9, TRUE));
    EXPECT_TRUE(one.IsEmpty());
    // A selection over no clip can still be made and destroyed; it just has no clip to be advised
    // by.
    CStreamEventSelection none(NULL, EVMASK_ALL, NULL);
    EXPECT_FALSE(none.IsAdvised());
}

TEST_F(EventSelection, ExtentsInTicksAndSamples)
{
    CStreamEventSelection sel(Clip(m_pSeq, 0, 1), EVMASK_ALL, NULL);
    sel.SelectEvent(1, TRUE);
    sel.SelectEvent(2, TRUE);
    long lStart = -1, lEnd = -1;
    ASSERT_TRUE(sel.IsEventSelected(Clip(m_pSeq, 0, 1), 1, SELUNITS_TICKS, &lStart, &lEnd));
    EXPECT_EQ(1100, lStart);
    // An event's own extent runs to its end: the note starts at 1100 and lasts 50 ticks.
    EXPECT_EQ(1150, lEnd);
    EXPECT_EQ(1100, sel.GetFrom());
    // The range of the selection ends where its last event starts, 1200, and not where that note
    // ends, 1250.
    EXPECT_EQ(1200, sel.GetThru());
    EXPECT_EQ(SelTickToSample(m_pSeq, 1100), sel.GetFromSample());
    EXPECT_EQ(SelTickToSample(m_pSeq, 1200), sel.GetThruSample());
    // Index 1 is selected, but in another clip; the clip must match before the index means
    // anything.
    EXPECT_FALSE(sel.IsEventSelected(Clip(m_pSeq, 0, 0), 1, SELUNITS_TICKS, &lStart, &lEnd));
}

TEST_F(EventSelection, CloneHoldsTheSameEventsOfTheSameClips)
{
    CEventSelection sel(m_pSeq, &m_pSeq->m_tracks, EVMASK_ALL, NULL);
    sel.SelectEventRange(Clip(m_pSeq, 0, 1), 2);
    // Adds empty per-clip selections for the other clips in scope, so that the clone has something
    // to leave out.
    sel.EnsureStreams();
    std::unique_ptr<CSelection> pClone(sel.Clone(m_pSeq));
    ASSERT_TRUE(pClone);
    auto* p = dynamic_cast<CEventSelection*>(pClone.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(1, p->GetStreamCount());          // only the non-empty ones
    EXPECT_EQ((std::vector<int>{ 2 }), SelectedIndices(p, Clip(m_pSeq, 0, 1)));
    EXPECT_EQ(sel.GetScope(), p->GetScope());
    // Each pass makes a later allocation fail, so Clone is interrupted at successive points. It
    // must then answer null and not a half-filled copy. Passes beyond its last allocation get a
    // complete clone, which is deleted like any other.
    for (int n = 0; n < 6; n++) {
        FailNthAllocation(n);
        CSelection* pFail = sel.Clone(m_pSeq);
        // The flag is read and the forced failure switched off before the check, so that the
        // test's own allocations are not hit.
        bool bFailed = AllocationFailed();
        FailNthAllocation(-1);
        if (bFailed) {
            EXPECT_EQ(nullptr, pFail) << n;
        }
        delete pFail;
    }
}

} // namespace
