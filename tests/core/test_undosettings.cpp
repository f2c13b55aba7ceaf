// Undo and Redo give back only the song settings that the command itself
// changed: a setting changed after the command (the file format of a Save As,
// "mark for Media Player", the file information, the timebase, ...) stays
// through Undo and Redo, for edit commands and snapshots alike.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include "coretest.h"
#include "core/editcmd.h"
#include "core/shadow.h"
#include "core/snapshot.h"
#include "core/song.h"
#include "core/undo.h"
#include "resource.h"

namespace {

// Sets the velocity of every selected event; with a text it also sets the
// song's title (in the shadow song, as an edit does all its work).
class CVelocityCmd : public CEditCmd, public IEventVisitor {
public:
    // The title pointer is kept, not its text, so the string must outlive the command; string
    // literals do.
    explicit CVelocityCmd(int nVel, const char* pszTitle = nullptr) : m_nVel(nVel), m_pszTitle(pszTitle) {}
    int GetCommandId() override { return IDM_EDIT_SCALEVELOCITY; }
    BOOL Apply(CSelection* pWork) override
    {
        // The title goes first, so a failure here ends the command before an event has been
        // touched.
        if (m_pszTitle && !m_pShadow->m_pShadow->SETINFO(SEQINFO_TITLE, m_pszTitle))
            return FALSE;
        // The command is its own visitor: the selection calls Visit back for its events.
        return pWork->ForEachEvent(this);
    }
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        // The event is changed as a local copy, so nothing reaches the clip until SETAT writes it
        // back at the same index.
        CEVENT e = pClip->GETAT(i);
        e.SETVELOCITY(m_nVel);
        pClip->SETAT(i, e);
        return VISIT_NEXT;
    }
    int m_nVel;
    const char* m_pszTitle;
};

// One setting: a change to it (n = 1, 2, ... gives different values) and its value as text.
struct Setting {
    const char* pszName;
    // The value for 1 has to differ from a new song's value and from the value for 2; the tests
    // assert this, as a change without effect would let their later checks pass for nothing.
    std::function<void(CSEQ*, int)> change;
    // Text gives numbers, flags and strings one type to compare.
    std::function<std::string(CSEQ*)> read;
};

std::string Num(long n) { return std::to_string(n); }

std::vector<Setting> AllSettings()
{
    // Where a setting is a block of fields, the change writes two of them and the text joins both,
    // as in "1/960" for the shuttle with n = 1, so losing either one shows.
    std::vector<Setting> v = {
        { "file format", [](CSEQ* s, int n) { SeqSetFileFormat(s, n == 1 ? SEQFMT_MIDI0 : SEQFMT_MIDI1); },
          [](CSEQ* s) { return Num(SeqGetFileFormat(s)); } },
        { "mark for Media Player", [](CSEQ* s, int n) { s->SETMARKMIDI(n == 1); },
          [](CSEQ* s) { return Num(s->GETMARKMIDI()); } },
        { "timebase", [](CSEQ* s, int n) { ASSERT_TRUE(s->SETPPQ(n == 1 ? 480 : 96)); },
          [](CSEQ* s) { return Num(s->m_nTimebase); } },
        { "pop up on open", [](CSEQ* s, int n) { s->m_bPopUpInfo = (WORD)(n == 1); },
          [](CSEQ* s) { return Num(s->m_bPopUpInfo); } },
        { "clock source", [](CSEQ* s, int n) { s->SETCLOCKSOURCE(n); },
          [](CSEQ* s) { return Num(s->m_nClockSource); } },
        { "metronome", [](CSEQ* s, int n) { s->m_metronome.wMidiNote = (WORD)(40 + n); s->m_metronome.wAccent = 0; },
          [](CSEQ* s) { return Num(s->m_metronome.wMidiNote) + "/" + Num(s->m_metronome.wAccent); } },
        { "metronome unit", [](CSEQ* s, int n) { s->m_wMetroDurationUnit = (WORD)(60 * n); },
          [](CSEQ* s) { return Num(s->m_wMetroDurationUnit); } },
        { "MIDI in filter", [](CSEQ* s, int n) { s->m_midiInFilter.wChannels = (WORD)n; },
          [](CSEQ* s) { return Num(s->m_midiInFilter.wChannels); } },
        { "MIDI out sync", [](CSEQ* s, int n) { s->m_midiOutSync.wClock = 1; s->m_midiOutSync.wMmcId = (WORD)n; },
          [](CSEQ* s) { return Num(s->m_midiOutSync.wClock) + "/" + Num(s->m_midiOutSync.wMmcId); } },
        { "MIDI echo", [](CSEQ* s, int n) { s->m_midiEcho.SETMODE(1); s->m_midiEcho.SETKEYPLUS(n); },
          [](CSEQ* s) { return Num(s->m_midiEcho.wMode) + "/" + Num(s->m_midiEcho.nKeyPlus); } },
        { "auto shuttle", [](CSEQ* s, int n) { s->m_shuttle.wRewindTo = 1; s->m_shuttle.lRewindTo = 960 * n; },
          [](CSEQ* s) { return Num(s->m_shuttle.wRewindTo) + "/" + Num(s->m_shuttle.lRewindTo); } },
        { "record by channel", [](CSEQ* s, int n) { s->m_recordByChannel.wEnable = 1; s->m_recordByChannel.abTrack[3] = (BYTE)n; },
          [](CSEQ* s) { return Num(s->m_recordByChannel.wEnable) + "/" + Num(s->m_recordByChannel.abTrack[3]); } },
    };
    // Listed in index order, since the loop below pairs entry i with SETINFO(i). The text "title"
    // is also compared in a test to single out that setting.
    static const char* const s_apszInfo[SEQINFO_COUNT] = {
        "title", "subtitle", "instructions", "author", "copyright", "keywords", "comments" };
    // The lambdas capture i by value, because they run after this loop has ended.
    for (int i = 0; i < SEQINFO_COUNT; i++)
        v.push_back({ s_apszInfo[i],
                      [i](CSEQ* s, int n) { ASSERT_TRUE(s->SETINFO(i, ("changed " + Num(n)).c_str())); },
                      [i](CSEQ* s) { return std::string(s->GETINFO(i)); } });
    return v;
}

// The members are public because the functions in CommandKind reach them through a plain
// UndoSettings pointer.
class UndoSettings : public ::testing::Test {
public:
    void SetUp() override
    {
        ResetUndoTestState();
        Fresh();
    }
    void TearDown() override
    {
        // The order follows the raw pointers: the history's commands work on the song, the views
        // hold the selection, and the selection was built on the song. So the song goes last,
        // after g_pSeq has let go of it.
        ClearUndoHistory();
        m_pViews.reset();
        m_pSel.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // a new song with a view selecting an event in each track
    void Fresh()
    {
        ClearUndoHistory();
        m_pViews.reset();
        m_pSel.reset();
        // Null on the first call, from SetUp; later calls replace the song of the previous round.
        if (m_pSeq)
            CSEQ::DESTROY(m_pSeq);
        m_pSeq = MakeSong(2, 2, 4);
        g_pSeq = m_pSeq;
        // A known title lets a test see whether undoing one setting disturbs another.
        m_pSeq->SETINFO(SEQINFO_TITLE, "Old title");
        m_pViews = std::make_unique<CTestViews>();
        m_pSel = std::make_unique<CTestEventSelection>(m_pSeq);
        m_pSel->Select(Clip(m_pSeq, 0, 0), 1);
        m_pSel->Select(Clip(m_pSeq, 1, 1), 2);
        m_pViews->AddView(m_pSel.get());
    }
    // Reads an event that both kinds of command change: the edit has it selected, and the snapshot
    // writes index 1 of the same clip.
    int Velocity() { return Clip(m_pSeq, 0, 0)->GETAT(1).GETVELOCITY(); }

    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    std::unique_ptr<CTestEventSelection> m_pSel;
};

// A command of each kind, done and filed, that changes velocity 64 to its own.
struct CommandKind {
    const char* pszName;
    // Returns true once the command is done and in the history; on failure it deletes the command
    // itself.
    std::function<bool(UndoSettings*)> doIt;
    int nVelocity;
};

TEST_F(UndoSettings, ASettingChangedAfterTheCommandStaysThroughUndoAndRedo)
{
    // The edit command is done on the selection and then added by hand. The snapshot hands out a
    // copy of the clip, which is changed freely and enters the song at CommitSnapshotCmd; that
    // call also files it, so no separate add follows.
    const CommandKind aKinds[] = {
        { "edit command", [](UndoSettings* t) {
              CVelocityCmd* pCmd = new CVelocityCmd(100);
              if (!pCmd->Do(t->m_pSel.get()) || !AddToUndoHistory(pCmd)) { delete pCmd; return false; }
              return true; }, 100 },
        { "snapshot", [](UndoSettings* t) {
              CSTREAM* pCopy = NULL;
              CSnapshotCmd* pCmd = SnapshotClip(IDS_MODIFY_EVENT, Clip(t->m_pSeq, 0, 0), &pCopy);
              if (!pCmd) return false;
              CEVENT e = pCopy->GETAT(1);
              e.SETVELOCITY(30);
              pCopy->SETAT(1, e);
              if (!CommitSnapshotCmd(pCmd)) { delete pCmd; return false; }
              return true; }, 30 },
    };
    for (const CommandKind& k : aKinds) {
        for (const Setting& s : AllSettings()) {
            SCOPED_TRACE(std::string(k.pszName) + ", " + s.pszName);
            // Confirms the starting velocity, without which the undo check below would prove
            // nothing.
            ASSERT_EQ(Velocity(), 64);
            std::string sBefore = s.read(m_pSeq);
            ASSERT_TRUE(k.doIt(this));
            ASSERT_EQ(Velocity(), k.nVelocity);
            // If the command changed the setting, undo would rightly take it back, and this case
            // would test something else.
            EXPECT_EQ(s.read(m_pSeq), sBefore) << "the command leaves the setting alone";
            s.change(m_pSeq, 1);
            std::string sChanged = s.read(m_pSeq);
            ASSERT_NE(sChanged, sBefore);

            ASSERT_TRUE(UndoLast());
            EXPECT_EQ(Velocity(), 64) << "the edit is undone";
            EXPECT_EQ(s.read(m_pSeq), sChanged) << "the setting stays through Undo";
            // Both sides are compared by content. Unless the title is the setting under test, it
            // must still be the one given in Fresh.
            EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), s.pszName == std::string("title") ? "changed 1" : "Old title");
            ASSERT_TRUE(RedoNext());
            EXPECT_EQ(Velocity(), k.nVelocity) << "the edit is redone";
            EXPECT_EQ(s.read(m_pSeq), sChanged) << "the setting stays through Redo";

            // changed once more between Undo and Redo
            ASSERT_TRUE(UndoLast());
            // Changed while the command is undone, so the value is one the command has not met in
            // either direction.
            s.change(m_pSeq, 2);
            std::string sAgain = s.read(m_pSeq);
            ASSERT_NE(sAgain, sChanged);
            ASSERT_TRUE(RedoNext());
            EXPECT_EQ(s.read(m_pSeq), sAgain) << "the newest value stays";
            ASSERT_TRUE(UndoLast());
            EXPECT_EQ(s.read(m_pSeq), sAgain);
            EXPECT_EQ(Velocity(), 64);
            // Rebuilds song, views and history for the next pass; the first pass uses the song
            // from SetUp.
            Fresh();
        }
    }
}

// What the command changed itself goes back and forth; what was changed since
// stays. The history dialog walks through the same steps.
TEST_F(UndoSettings, ASettingTheCommandChangesGoesBackAndForth)
{
    CVelocityCmd* pCmd = new CVelocityCmd(100, "By the command");
    ASSERT_TRUE(pCmd->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pCmd));
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "By the command");
    // Made after the command was filed, so the steps below must carry these two along while the
    // title alone goes back and forth.
    SeqSetFileFormat(m_pSeq, SEQFMT_MIDI1);
    m_pSeq->SETINFO(SEQINFO_AUTHOR, "Later author");

    ASSERT_TRUE(UndoLast());
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "Old title");
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI1);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_AUTHOR), "Later author");
    EXPECT_EQ(Velocity(), 64);

    // Set between Undo and Redo, so Redo must not replace it with the value from when the command
    // was done.
    m_pSeq->SETMARKMIDI(TRUE);
    ASSERT_TRUE(RedoNext());
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "By the command");
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI1);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_AUTHOR), "Later author");
    EXPECT_TRUE(m_pSeq->GETMARKMIDI());
    EXPECT_EQ(Velocity(), 100);

    // two commands: undoing both and redoing both keeps a later setting too
    CVelocityCmd* pSecond = new CVelocityCmd(20);
    ASSERT_TRUE(pSecond->Do(m_pSel.get()));
    ASSERT_TRUE(AddToUndoHistory(pSecond));
    SeqSetFileFormat(m_pSeq, SEQFMT_MIDI0);
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI0);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "Old title");
    ASSERT_TRUE(RedoNext());
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI0);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "By the command");
    // The velocity went from 64 to 100 to 20, and both redos ran in order, so the second command's
    // value is the last.
    EXPECT_EQ(Velocity(), 20);
}

// A snapshot made before a setting changed does not bring the old setting back
// when it is committed.
TEST_F(UndoSettings, ASnapshotCommittedLaterKeepsTheSettingsOfThatTime)
{
    CSTREAM* pCopy = NULL;
    CSnapshotCmd* pCmd = SnapshotClip(IDS_MODIFY_EVENT, Clip(m_pSeq, 0, 0), &pCopy);
    ASSERT_TRUE(pCmd);
    CEVENT e = pCopy->GETAT(1);
    e.SETVELOCITY(30);
    pCopy->SETAT(1, e);
    // The snapshot was taken while the song still had its earlier format and comments; these two
    // changes fall between taking and committing it.
    SeqSetFileFormat(m_pSeq, SEQFMT_MIDI0);
    m_pSeq->SETINFO(SEQINFO_COMMENTS, "meanwhile");
    ASSERT_TRUE(CommitSnapshotCmd(pCmd));
    EXPECT_EQ(Velocity(), 30);
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI0);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_COMMENTS), "meanwhile");
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_TITLE), "Old title");
    // its own Undo and Redo, outside the history too
    SeqSetFileFormat(m_pSeq, SEQFMT_MIDI1);
    // Called on the command directly, so the history's position does not move. The Redo that
    // follows leaves the command done, as the history has it.
    ASSERT_TRUE(pCmd->Undo());
    EXPECT_EQ(Velocity(), 64);
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI1);
    ASSERT_TRUE(pCmd->Redo());
    EXPECT_EQ(SeqGetFileFormat(m_pSeq), SEQFMT_MIDI1);
    EXPECT_STREQ(m_pSeq->GETINFO(SEQINFO_COMMENTS), "meanwhile");
}

// The settings block: copied, compared setting by setting, put back by mask.
TEST_F(UndoSettings, SettingsBlockComparesAndPutsBackEachSetting)
{
    std::vector<Setting> all = AllSettings();
    for (const Setting& s : all) {
        SCOPED_TRACE(s.pszName);
        // A song of its own, since the settings functions take the song directly and need neither
        // views nor history.
        CSEQ* pSeq = CSEQ::CREATE();
        SongSettings before, reference;
        ASSERT_TRUE(GetSongSettings(pSeq, &before));
        // PutSongSettings gets a pointer to the first copy; this second one is never passed there
        // and remains a clean yardstick for the comparisons after it.
        ASSERT_TRUE(GetSongSettings(pSeq, &reference));
        EXPECT_EQ(CompareSongSettings(pSeq, before), 0u);
        std::string sBefore = s.read(pSeq);
        s.change(pSeq, 1);
        DWORD dw = CompareSongSettings(pSeq, before);
        EXPECT_NE(dw, 0u);
        // one bit for one setting (a new timebase also rescales the metronome's unit)
        if (s.pszName != std::string("timebase")) {
            // Subtracting one and masking clears the lowest set bit, so the result is zero for a
            // single bit: 8 & 7 is 0, but 12 & 11 is 8.
            EXPECT_EQ(dw & (dw - 1), 0u);
        }
        // Everything except the changed setting is put back. Those already match, so the
        // difference must stay exactly the same.
        PutSongSettings(pSeq, &before, SONGSET_ALL & ~dw);
        EXPECT_NE(s.read(pSeq), sBefore) << "outside the mask: kept";
        EXPECT_EQ(CompareSongSettings(pSeq, reference), dw);
        // The mask from the comparison is enough to restore the song fully, also for the timebase,
        // which can set more than one bit.
        PutSongSettings(pSeq, &before, dw);
        EXPECT_EQ(s.read(pSeq), sBefore) << "inside the mask: put back";
        EXPECT_EQ(CompareSongSettings(pSeq, reference), 0u);
        CSEQ::DESTROY(pSeq);
    }
}

}  // namespace
