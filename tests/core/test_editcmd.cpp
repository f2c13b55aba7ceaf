// Edit commands through the shadow copy: Do, Undo and Redo against copies of
// the song taken before and after, the hints the views hear, the selections
// that follow the edited clips, and edits that fail half way.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "coretest.h"
#include "core/editcmd.h"
#include "core/shadow.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Sets the velocity of every selected event; with nFailAt it stops at that visit.
class CSetVelocityCmd : public CEditCmd, public IEventVisitor {
public:
    explicit CSetVelocityCmd(int nVel, int nFailAt = -1) : m_nVel(nVel), m_nFailAt(nFailAt) {}
    int GetCommandId() override { return IDM_EDIT_SCALEVELOCITY; }
    BOOL Apply(CSelection* pWork) override
    {
        m_bRecordingSeen = CTRANSPORT::ISRECORDING();
        return pWork->ForEachEvent(this);
    }
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        if (m_nVisits++ == m_nFailAt) return VISIT_STOP;
        CEVENT e = pClip->GETAT(i);
        e.SETVELOCITY(m_nVel);
        pClip->SETAT(i, e);
        return VISIT_NEXT;
    }
    int m_nVel, m_nFailAt, m_nVisits = 0;
    BOOL m_bRecordingSeen = FALSE;
};

// Makes a new clip in track nTrack.
class CNewClipCmd : public CEditCmd {
public:
    explicit CNewClipCmd(int nTrack) : m_nTrack(nTrack) {}
    int GetCommandId() override { return IDM_EDIT_PASTE; }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override { return ShadowCloneTrack(pShadow, m_nTrack, &m_pTrackClone); }
    BOOL Apply(CSelection*) override
    {
        m_pNew = CSTREAM::CREATE(m_pTrackClone);
        if (!m_pNew || !m_pNew->APPEND(Note(5000, 70, 90)))
            return FALSE;
        MarkStreamMoved(m_pNew);
        return TRUE;
    }
    int m_nTrack;
    CTRACK* m_pTrackClone = nullptr;
    CSTREAM* m_pNew = nullptr;
};

// Takes track nTrack out of the song.
class CKillTrackCmd : public CEditCmd {
public:
    explicit CKillTrackCmd(int nTrack) : m_nTrack(nTrack) {}
    int GetCommandId() override { return IDM_EDIT_DELETE; }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override { return ShadowCloneTrack(pShadow, m_nTrack, &m_pClone); }
    BOOL Apply(CSelection*) override
    {
        DropTrackClone(m_pClone);
        CTRACK::DESTROY(m_pClone);
        return TRUE;
    }
    int m_nTrack;
    CTRACK* m_pClone = nullptr;
};

// Makes a new track with one clip in the shadow; it moves into the song at each swap.
class CNewTrackCmd : public CEditCmd {
public:
    explicit CNewTrackCmd(int nTrack) : m_nTrack(nTrack) {}
    int GetCommandId() override { return IDM_EDIT_PASTE; }
    BOOL Apply(CSelection*) override
    {
        m_pNew = CTRACK::CREATE(m_pShadow->m_pShadow, m_nTrack);
        CSTREAM* pClip = m_pNew ? CSTREAM::CREATE(m_pNew) : NULL;
        if (!pClip || !pClip->APPEND(Note(0, 40, 40)))
            return FALSE;
        MarkTrackMoved(m_pNew);
        return TRUE;
    }
    int m_nTrack;
    CTRACK* m_pNew = nullptr;
};

// Adds a marker, or a tempo change.
class CMapCmd : public CEditCmd {
public:
    explicit CMapCmd(bool bTempo) : m_bTempo(bTempo) {}
    int GetCommandId() override { return IDM_EDIT_PASTE; }
    BOOL Prepare(CSelection*, CShadowSeq* pShadow) override
    {
        return m_bTempo ? ShadowCopyTempoMap(pShadow) : ShadowCopyMarkerMap(pShadow);
    }
    BOOL Apply(CSelection*) override
    {
        CSEQ* pShadowSeq = m_pShadow->m_pShadow;
        if (m_bTempo)
            return pShadowSeq->m_pTempoMap->ADD(CTEMPO{ 480, 6000 });
        CMARKER m;
        m.m_lTime = 300;
        m.m_strName = "Bridge";
        return pShadowSeq->m_markerMap.ADD(m);
    }
    bool m_bTempo;
};

// Overrides nothing but its id.
class CIdOnlyCmd : public CEditCmd {
public:
    int GetCommandId() override { return IDM_EDIT_TRANSPOSE; }
};

struct DestroyWatch : ISTREAMADVISESINK {
    int nDestroyed = 0;
    void ONSTREAMDESTROYED(CSTREAM*) override { nDestroyed++; }
};

// Two tracks of two clips of four notes; one view whose selection the commands
// work on and a second view selecting other events.
class EditCmd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        m_pSeq = MakeSong(2, 2, 4);
        g_pSeq = m_pSeq;
        m_pViews = std::make_unique<CTestViews>();
        m_pSel = std::make_unique<CTestEventSelection>(m_pSeq);
        m_pOther = std::make_unique<CTestEventSelection>(m_pSeq);
        m_pSel->Select(Clip(m_pSeq, 0, 0), 1);
        m_pSel->Select(Clip(m_pSeq, 0, 0), 2);
        m_pSel->Select(Clip(m_pSeq, 0, 1), 0);
        m_pSel->Select(Clip(m_pSeq, 0, 1), 3);
        m_pOther->Select(Clip(m_pSeq, 0, 0), 3);
        m_hwndView = m_pViews->AddView(m_pSel.get());
        m_hwndOther = m_pViews->AddView(m_pOther.get());
        m_sBefore = SongText(m_pSeq);
        m_sIdentity = SongIdentity(m_pSeq);
        m_apTrack[0] = m_pSeq->m_tracks[0];
        m_apTrack[1] = m_pSeq->m_tracks[1];
    }
    void TearDown() override
    {
        ClearUndoHistory();
        m_pViews.reset();
        m_pSel.reset();
        m_pOther.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    std::string Hints()
    {
        std::string s = HintText(HeardBy(m_hwndView));
        EXPECT_EQ(s, HintText(HeardBy(m_hwndOther)));      // no view is left out
        Heard().clear();
        return s;
    }
    static std::string Ptr(const void* p) { return std::to_string((long long)(LPARAM)p); }
    // the swap tells tracks in the order of their objects' addresses
    std::string ByTrackOrder(const std::string& s0, const std::string& s1)
    {
        bool b0First = (UINT_PTR)m_apTrack[0] < (UINT_PTR)m_apTrack[1];
        return b0First ? s0 + " " + s1 : s1 + " " + s0;
    }

    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    std::unique_ptr<CTestEventSelection> m_pSel, m_pOther;
    HWND m_hwndView = NULL, m_hwndOther = NULL;
    std::string m_sBefore, m_sIdentity;
    CTRACK* m_apTrack[2] = {};
};

TEST_F(EditCmd, DoUndoRedoSwapWholeStatesAndHintEachTrackOnce)
{
    CSetVelocityCmd* pCmd = new CSetVelocityCmd(100);
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(pCmd->CanUndo());
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    std::string sAfter = SongText(m_pSeq);
    // exactly the selected events changed, in the song's own clips
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < 4; i++) {
            std::vector<int> sel = m_pSel->Indices(Clip(m_pSeq, 0, c));
            bool bSel = std::find(sel.begin(), sel.end(), i) != sel.end();
            EXPECT_EQ(bSel ? 100 : 64, Clip(m_pSeq, 0, c)->GETAT(i).GETVELOCITY()) << c << " " << i;
        }
    EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
    // two clips of one track: one props and one events hint for it
    EXPECT_EQ("6:0 14:0", Hints());

    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
    EXPECT_EQ("6:0 14:0", Hints());

    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(sAfter, SongText(m_pSeq));
    EXPECT_EQ("6:0 14:0", Hints());
    EXPECT_EQ((std::vector<int>{ 1, 2 }), m_pSel->Indices(Clip(m_pSeq, 0, 0)));
}

// The selections of both views follow the events they hold through every swap.
TEST_F(EditCmd, SelectionsFollowInsertsRemovalsAndResorts)
{
    struct Case {
        const char* pszName;
        std::function<CEditCmd*()> make;
        std::vector<int> sel00, sel01, other00;     // after Do
    };
    const Case s_aCases[] = {
        { "insert before", [] { return new CInsertFirstCmd; }, { 2, 3 }, { 1, 4 }, { 4 } },
        { "remove selected", [] { return new CRemoveCmd; }, {}, {}, { 1 } },
        // clip 0,0 times 0 100 200 300: the selected 100 and 200 go to 350 and 450
        { "slide past", [] { return new CTestSlideCmd(250); }, { 2, 3 }, { 2, 3 }, { 1 } },
    };
    std::vector<int> before00 = m_pSel->Indices(Clip(m_pSeq, 0, 0));
    std::vector<int> before01 = m_pSel->Indices(Clip(m_pSeq, 0, 1));
    std::vector<int> other00 = m_pOther->Indices(Clip(m_pSeq, 0, 0));
    for (const Case& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        CEditCmd* pCmd = c.make();
        ASSERT_TRUE(pCmd->Do(m_pSel.get()));
        ASSERT_TRUE(AddToUndoHistory(pCmd));
        std::string sAfter = SongText(m_pSeq);
        EXPECT_EQ(c.sel00, m_pSel->Indices(Clip(m_pSeq, 0, 0)));
        EXPECT_EQ(c.sel01, m_pSel->Indices(Clip(m_pSeq, 0, 1)));
        EXPECT_EQ(c.other00, m_pOther->Indices(Clip(m_pSeq, 0, 0)));
        // the other view still holds the note it held (key 63)
        EXPECT_EQ(63, Clip(m_pSeq, 0, 0)->GETAT(m_pOther->Indices(Clip(m_pSeq, 0, 0))[0]).GETKEY());

        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(before00, m_pSel->Indices(Clip(m_pSeq, 0, 0)));
        EXPECT_EQ(before01, m_pSel->Indices(Clip(m_pSeq, 0, 1)));
        EXPECT_EQ(other00, m_pOther->Indices(Clip(m_pSeq, 0, 0)));

        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(sAfter, SongText(m_pSeq));
        EXPECT_EQ(c.sel00, m_pSel->Indices(Clip(m_pSeq, 0, 0)));
        EXPECT_EQ(c.other00, m_pOther->Indices(Clip(m_pSeq, 0, 0)));

        // back to the start for the next case; the clear drops the redo state
        ASSERT_TRUE(UndoLast());
        ClearUndoHistory();
        ASSERT_EQ(m_sBefore, SongText(m_pSeq));
        if (c.sel00.empty()) {          // the removal's selection came back with the undo
            EXPECT_EQ(before00, m_pSel->Indices(Clip(m_pSeq, 0, 0)));
        }
    }
}

TEST_F(EditCmd, CreatedClipComesInAtDoLeavesAtUndoAndDiesWithTheShadow)
{
    CNewClipCmd* pCmd = new CNewClipCmd(1);
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    CSTREAM* pNew = pCmd->m_pNew;
    CTRACK* pTrack1;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(1, &pTrack1));
    EXPECT_EQ(3, pTrack1->m_streams.GETCOUNT());
    EXPECT_EQ(pTrack1, pNew->GETTRACK());
    // the view's clips of track 0 were cloned too and come first
    EXPECT_EQ(ByTrackOrder("6:0", "6:1") + " 14:0 14:1", Hints());

    ASSERT_TRUE(UndoLast());
    for (const HeardHint& h : HeardBy(m_hwndView))
        if (h.nHint == HINT_CLIPREMOVING) {
            EXPECT_EQ(5, h.nSongClips);     // still in the song when the views heard of it
        }
    EXPECT_EQ(2, pTrack1->m_streams.GETCOUNT());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
    // told while the clip was still in the song, before the events hint of track 0
    EXPECT_EQ(ByTrackOrder("6:0", "6:1") + " 16:" + Ptr(pNew) + " 14:0", Hints());

    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(3, pTrack1->m_streams.GETCOUNT());
    EXPECT_EQ(ByTrackOrder("6:0", "6:1") + " 14:0 14:1", Hints());

    ASSERT_TRUE(UndoLast());
    DestroyWatch watch;
    pNew->ADVISE(&watch);
    ClearUndoHistory();             // the command goes in its undone state
    EXPECT_EQ(1, watch.nDestroyed);
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
}

TEST_F(EditCmd, KilledTrackMovesToTheShadowAndBack)
{
    CTRACK* pTrack1;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(1, &pTrack1));
    CKillTrackCmd* pCmd = new CKillTrackCmd(1);
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    EXPECT_FALSE(m_pSeq->m_tracks.LOOKUP(1, NULL));
    EXPECT_EQ(ByTrackOrder("6:0", "17:1") + " 14:0", Hints());

    ASSERT_TRUE(UndoLast());
    CTRACK* pBack;
    ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(1, &pBack));
    EXPECT_EQ(pTrack1, pBack);
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
    EXPECT_EQ("6:0 14:0 14:1", Hints());
}

// A track made by the edit arrives and leaves; where the song has its number
// already the move is skipped, and hinted all the same.
TEST_F(EditCmd, CreatedTrackMovesInUnlessItsNumberIsTaken)
{
    static const struct { int nTrack; const char* pszDo; const char* pszUndo; bool bArrives; } s_aCases[] = {
        { 5, "14:5", "17:5", true },
        { 1, "14:1", "14:1", false },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nTrack);
        CTestEventSelection none(m_pSeq);
        CNewTrackCmd* pCmd = new CNewTrackCmd(c.nTrack);
        ASSERT_TRUE(pCmd->Do(&none));
        ASSERT_TRUE(AddToUndoHistory(pCmd));
        EXPECT_EQ(c.pszDo, Hints());
        CTRACK* pInSong = NULL;
        ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(c.nTrack, &pInSong));
        EXPECT_EQ(c.bArrives, pInSong == pCmd->m_pNew);
        if (!c.bArrives) {
            EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        }
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(c.pszUndo, Hints());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(c.pszDo, Hints());
        ClearUndoHistory();         // deleted while done: the new track stays in the song
        if (c.bArrives) {
            ASSERT_TRUE(m_pSeq->m_tracks.LOOKUP(c.nTrack, &pInSong));
            CTRACK::DESTROY(pInSong);
        }
        ASSERT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

TEST_F(EditCmd, MapOnlyEditsHintTheirMapAndNoTrack)
{
    static const struct { bool bTempo; const char* pszHints; } s_aCases[] = {
        { false, "0:-1" }, { true, "1:-1" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.bTempo);
        CTestEventSelection none(m_pSeq);           // nothing selected: no clip is cloned
        CTEMPOMAP* pMap = m_pSeq->m_pTempoMap;
        CMapCmd* pCmd = new CMapCmd(c.bTempo);
        ASSERT_TRUE(pCmd->Do(&none));
        ASSERT_TRUE(AddToUndoHistory(pCmd));
        EXPECT_EQ(c.pszHints, Hints());
        EXPECT_NE(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(pMap, m_pSeq->m_pTempoMap);
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(c.pszHints, Hints());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        ASSERT_TRUE(RedoNext());
        ClearUndoHistory();                         // deleted while done: the shadow holds the old map
        EXPECT_EQ(pMap, m_pSeq->m_pTempoMap);
        EXPECT_NE(m_sBefore, SongText(m_pSeq));     // the edit stays, the song's map is whole
        // put the song back for the next case
        if (c.bTempo) {
            m_pSeq->m_pTempoMap->REMOVEAT(1);
        } else {
            m_pSeq->m_markerMap.REMOVEAT(0);
        }
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        Hints();
    }
}

TEST_F(EditCmd, ClosedViewIsForgottenAndTheCommandStaysUndoable)
{
    CSetVelocityCmd* pCmd = new CSetVelocityCmd(7);
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    EXPECT_EQ(2, pCmd->m_pShadow->m_selClones.GETCOUNT());
    m_pViews->CloseView(m_hwndOther);
    m_pOther.reset();                               // the view's selection dies with the view
    EXPECT_EQ(1, pCmd->m_pShadow->m_selClones.GETCOUNT());
    Heard().clear();
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(7, Clip(m_pSeq, 0, 0)->GETAT(1).GETVELOCITY());
}

TEST_F(EditCmd, CommandWithoutWorkIsNeverPerformed)
{
    CIdOnlyCmd cmd;
    EXPECT_FALSE(cmd.Do(m_pSel.get()));
    EXPECT_FALSE(cmd.CanUndo());
    EXPECT_FALSE(cmd.Undo());
    EXPECT_FALSE(cmd.Redo());
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    EXPECT_EQ("", Hints());
    EXPECT_EQ(0, GetUndoCount());
}

TEST_F(EditCmd, UndoAndRedoOutOfTurnAnswerFalse)
{
    CSetVelocityCmd cmd(1);
    EXPECT_FALSE(cmd.Undo());           // state 0
    EXPECT_FALSE(cmd.Redo());
    ASSERT_TRUE(cmd.Do(m_pSel.get()));
    EXPECT_FALSE(cmd.Do(m_pSel.get())); // once only
    EXPECT_FALSE(cmd.Redo());           // state 1
    std::string sDone = SongText(m_pSeq);
    ASSERT_TRUE(cmd.Undo());
    EXPECT_FALSE(cmd.Undo());           // state 2
    EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    ASSERT_TRUE(cmd.Redo());
    EXPECT_EQ(sDone, SongText(m_pSeq));
}

TEST_F(EditCmd, NameIsTheMenuItemText)
{
    CIdOnlyCmd cmd;
    EXPECT_STREQ("Transpose", cmd.GetName());
    CSetVelocityCmd vel(1);
    EXPECT_STREQ("Scale Velocities", vel.GetName());
}

TEST_F(EditCmd, InvokeAndScriptStartPerformTheCommand)
{
    CSetVelocityCmd a(9), b(10);
    EXPECT_TRUE(a.Invoke(m_pSel.get()));
    EXPECT_EQ(9, Clip(m_pSeq, 0, 0)->GETAT(1).GETVELOCITY());
    QelValue v = b.InvokeFromScript(m_pSel.get(), 0, NULL, NULL);
    EXPECT_EQ(QELV_NIL, v.wType);
    EXPECT_TRUE(b.CanUndo());
    EXPECT_EQ(10, Clip(m_pSeq, 0, 0)->GETAT(1).GETVELOCITY());
}

// A command that fails, at any step, leaves the song, its objects, the
// selections and the history as they were.
TEST_F(EditCmd, FailingHalfWayChangesNothing)
{
    struct Case { const char* pszName; std::function<BOOL()> run; };
    const Case s_aCases[] = {
        { "work stops at the third event", [&] { CSetVelocityCmd c(100, 2); return c.Do(m_pSel.get()); } },
        { "a view selection cannot clone", [&] {
              m_pOther->m_bFailClone = TRUE;
              CSetVelocityCmd c(100);
              BOOL b = c.Do(m_pSel.get());
              m_pOther->m_bFailClone = FALSE;
              return b; } },
        { "preparation refused", [&] { CKillTrackCmd c(9); return c.Do(m_pSel.get()); } },
    };
    CSetVelocityCmd* pEarlier = new CSetVelocityCmd(64);    // a history to keep
    ASSERT_TRUE(pEarlier->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pEarlier));
    Heard().clear();
    for (const Case& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
        EXPECT_EQ((std::vector<int>{ 1, 2 }), m_pSel->Indices(Clip(m_pSeq, 0, 0)));
        // only the earlier command's shadow still watches the views' selections
        EXPECT_EQ(1, m_pSel->ObserverCount());
        EXPECT_EQ(1, m_pOther->ObserverCount());
        EXPECT_EQ(1, GetUndoCount());
        EXPECT_EQ(1, GetUndoPosition());
        EXPECT_EQ("", Hints());
    }
}

// Every allocation of Do refused in turn, until Do needs none refused.
TEST_F(EditCmd, RefusedAllocationAnywhereLeavesSongAndHistoryUnchanged)
{
    struct Case { const char* pszName; std::function<CEditCmd*()> make; };
    const Case s_aCases[] = {
        { "set velocity", [] { return new CSetVelocityCmd(100); } },
        { "new clip", [] { return new CNewClipCmd(1); } },
        { "marker", [] { return new CMapCmd(false); } },
    };
    for (const Case& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        bool bDone = false;
        for (int n = 0; n < 500 && !bDone; n++) {
            SCOPED_TRACE(n);
            std::unique_ptr<CEditCmd> pCmd(c.make());
            FailNthAllocation(n);
            BOOL bOk = pCmd->Do(m_pSel.get());
            bool bFailed = AllocationFailed();
            FailNthAllocation(-1);
            if (!bFailed) {
                ASSERT_TRUE(bOk);           // nothing refused: the command runs
                ASSERT_TRUE(pCmd->Undo());
                bDone = true;
            } else if (!bOk) {
                EXPECT_EQ(m_sBefore, SongText(m_pSeq));
                EXPECT_EQ(m_sIdentity, SongIdentity(m_pSeq));
                EXPECT_EQ("", Hints());
            } else {
                ASSERT_TRUE(pCmd->Undo());  // a refusal the command could live with
            }
            pCmd.reset();
            EXPECT_EQ(m_sBefore, SongText(m_pSeq));
            EXPECT_EQ(0, m_pSel->ObserverCount());
            EXPECT_EQ(0, GetUndoCount());
            Heard().clear();
        }
        EXPECT_TRUE(bDone);
    }
}

// ---------------------------------------------------------------------------
// Recording is suspended around the edit and running again afterwards.

class EditCmdRecording : public EditCmd {
protected:
    void SetUp() override
    {
        EditCmd::SetUp();
        SEQUSEVIRTUALCLOCK(TRUE);
        SEQSETCAPTURE(TRUE);
        m_pSeq->m_metronome.wPlayback = m_pSeq->m_metronome.wRecording = 0;
        ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(m_pSeq));
    }
    void TearDown() override
    {
        CTRANSPORT::STOP(0);
        CTRANSPORT::SETPLAYSEQ(nullptr);
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
        EditCmd::TearDown();
    }
};

TEST_F(EditCmdRecording, RecordingResumesWhetherTheWorkSucceedsOrFails)
{
    static const struct { int nFailAt; BOOL bDone; } s_aCases[] = { { -1, TRUE }, { 0, FALSE } };
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.nFailAt);
        CSetVelocityCmd cmd(100, c.nFailAt);
        ASSERT_TRUE(CTRANSPORT::ISRECORDING());
        EXPECT_EQ(c.bDone, cmd.Do(m_pSel.get()));
        EXPECT_FALSE(cmd.m_bRecordingSeen);
        EXPECT_TRUE(CTRANSPORT::ISRECORDING());
        if (c.bDone) cmd.Undo();
    }
    CTRANSPORT::STOPRECORD();
}

} // namespace
