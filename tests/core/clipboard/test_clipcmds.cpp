// Copy, Cut, Paste and Delete over each kind of selection: round trips
// through Cut, Paste, Undo and Redo compared with whole-song dumps, the maps
// that go with the material, repetitions, one-track and into-clip pastes, and
// the destinations that are refused.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include "cliptest.h"
#include "tarvek.h"
#include "resource.h"
#include "core/clipboard/clipsong.h"
#include "core/clipboard/copycmd.h"
#include "core/clipboard/cutcmd.h"
#include "core/clipboard/deletecmd.h"
#include "core/clipboard/pastecmd.h"
#include "core/clipselection.h"
#include "core/shadow.h"
#include "core/eventselection.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "core/undo.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

typedef std::vector<std::string> Notes;

// Gives each test a new song, also set as g_pSeq, and a reset clipboard. The tests that loop over
// cases call TearDown and SetUp themselves; a pass's commands are destroyed at the end of its
// body, before the next pass destroys the song they worked on.
class ClipCmds : public ::testing::Test {
public:
    void SetUp() override
    {
        {
            // Answers OK to a dialog that comes up during the shell's set-up. The inner scope ends
            // this driver before a test makes its own.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        m_pSeq = MakeClipTestSong();
        g_pSeq = m_pSeq;
        ResetClipboardSong(&ClipboardSong);
    }
    void TearDown() override
    {
        ClearClipboardSong(&ClipboardSong);
        // The selections were made on the song, so they go before it does.
        m_sels.clear();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    // The range includes both ends: 480 to 1079 is 600 ticks. The fixture owns the selection, so
    // the pointer holds until TearDown. An empty track list gives a selection without tracks.
    CTimeSelection* TimeSel(long lFrom, long lThru, std::initializer_list<int> tracks = { 0, 1 })
    {
        auto p = std::make_unique<CTimeSelection>(m_pSeq);
        for (int t : tracks) p->SelectTrack(t, TRUE);
        p->SelectByTime(lFrom, lThru);
        m_sels.push_back(std::move(p));
        return (CTimeSelection*)m_sels.back().get();
    }
    // The track must exist and have a clip i; neither is checked. The index counts the clips left
    // at the time of the call.
    CSTREAM* ClipOf(int nTrack, int i)
    {
        CTRACK* pTrack = NULL;
        m_pSeq->m_tracks.LOOKUP(nTrack, &pTrack);
        return pTrack->m_streams[i];
    }
    // pastes the clipboard song with the command's defaults changed by set
    BOOL Paste(CPasteCmd& cmd, std::function<void(CPasteCmd&)> set)
    {
        // The maps are switched off before set runs, so a test pastes just the ones it asks for.
        // The selection passed to Do has no tracks; the destination comes from the command's own
        // fields.
        cmd.m_bTempos = cmd.m_bMeters = cmd.m_bMarkers = FALSE;
        set(cmd);
        return cmd.Do(TimeSel(0, 0, {}));
    }
    std::string Dump() { return DumpSong(m_pSeq); }
    CSEQ* m_pSeq = nullptr;
    std::vector<std::unique_ptr<CSelection>> m_sels;
};

TEST_F(ClipCmds, CutPasteUndoAndRedoRoundTripForEachSelectionKind)
{
    struct Case {
        const char* pszKind;
        std::function<CSelection*(ClipCmds*)> make;
        // The start of the cut material, so that a paste there puts it back in place. For the
        // events it is 300, the range's start and also the time of track 1's third note.
        long lPasteAt;
    };
    const Case aCases[] = {
        { "time range", [](ClipCmds* t) -> CSelection* { return t->TimeSel(240, 719); }, 240 },
        { "one clip", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CClipSelection>(t->m_pSeq);
              p->AddClip(t->ClipOf(0, 0));
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, 0 },
        { "events", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CEventSelection>(t->m_pSeq, &t->m_pSeq->m_tracks, EVMASK_ALL, nullptr);
              p->SelectByTime(300, 1000);
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, 300 },
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszKind);
        TearDown();
        SetUp();
        std::string sBefore = Dump();
        Notes n0 = NotesOf(m_pSeq, 0), n1 = NotesOf(m_pSeq, 1);
        std::string sTempos = TemposOf(m_pSeq), sMarkers = MarkersOf(m_pSeq);
        CCutCmd cut;
        ASSERT_TRUE(cut.Do(c.make(this)));
        ASSERT_TRUE(ClipboardSong.pSeq);
        std::string sCut = Dump();
        EXPECT_NE(sBefore, sCut);
        // All three selections span tick 480, and the cut's map flags are left at their defaults.
        // Delete is different: with picked events or clips it leaves the tempos alone.
        EXPECT_EQ(std::string::npos, TemposOf(m_pSeq).find("480=")) << "the tempo inside the range went with the cut";
        ASSERT_TRUE(cut.Undo());
        EXPECT_EQ(sBefore, Dump()) << "Undo brings back the events, the tempo and the marker";
        ASSERT_TRUE(cut.Redo());
        EXPECT_EQ(sCut, Dump());
        // pasted back where it came from, the song sounds as before
        CPasteCmd paste;
        ASSERT_TRUE(Paste(paste, [&](CPasteCmd& p) {
            p.m_lStart = c.lPasteAt;
            p.m_bTempos = p.m_bMarkers = TRUE;
        }));
        // Compares notes and maps rather than the whole dump, because pasted notes may lie in
        // other clips than the ones they were cut from.
        EXPECT_EQ(n0, NotesOf(m_pSeq, 0));
        EXPECT_EQ(n1, NotesOf(m_pSeq, 1));
        EXPECT_EQ(sTempos, TemposOf(m_pSeq));
        EXPECT_EQ(sMarkers, MarkersOf(m_pSeq));
        std::string sPasted = Dump();
        ASSERT_TRUE(paste.Undo());
        EXPECT_EQ(sCut, Dump());
        ASSERT_TRUE(paste.Redo());
        EXPECT_EQ(sPasted, Dump());
    }
}

TEST_F(ClipCmds, CutOfEventsRemovesOnlyTheClipsItEmpties)
{
    CCutCmd cut;
    cut.m_bTempos = cut.m_bMeters = cut.m_bMarkers = FALSE;
    // Holds both notes of the second clip, 1920 and 2040. The first clip's last note is at 840, so
    // its eight notes stay, and track 1 isn't selected.
    ASSERT_TRUE(cut.Do(TimeSel(1900, 2100, { 0 })));
    EXPECT_EQ(1, ClipCount(m_pSeq, 0)) << "the clip at 1920 is empty now and gone";
    EXPECT_EQ(8u, NotesOf(m_pSeq, 0).size());
    EXPECT_EQ(8u, NotesOf(m_pSeq, 1).size());
}

TEST_F(ClipCmds, CutAndDeleteRemoveAClipEmptiedThatStartsBeforeTheRange)
{
    // a clip from 2400 with its events at 3000 and 3100 only
    CTRACK* p0 = NULL;
    m_pSeq->m_tracks.LOOKUP(0, &p0);
    // Pass 0 tests Cut and pass 1 Delete, on the same song. Each pass ends with the clip removed
    // by Redo, so the next one starts again from two clips and adds a third.
    for (int nCmd = 0; nCmd < 2; nCmd++) {
        CSTREAM* pClip = CSTREAM::CREATE(p0);
        pClip->SETSTARTTIME(2400, FALSE);
        CEVENT e(EVK_NOTE, 50, 90);
        e.SETTIME(3000);
        pClip->APPEND(e);
        e.SETTIME(3100);
        pClip->APPEND(e);
        int nClips = ClipCount(m_pSeq, 0);
        std::unique_ptr<CEditCmd> pCmd;
        if (nCmd == 0) pCmd = std::make_unique<CCutCmd>(); else pCmd = std::make_unique<CDeleteCmd>();
        // The range begins after the clip's start at 2400 but holds both its notes. The clip must
        // go because it is left empty, wherever it starts.
        ASSERT_TRUE(pCmd->Do(TimeSel(2900, 3200, { 0 })));
        EXPECT_EQ(nClips - 1, ClipCount(m_pSeq, 0)) << (nCmd ? "Delete" : "Cut");
        ASSERT_TRUE(pCmd->Undo());
        EXPECT_EQ(nClips, ClipCount(m_pSeq, 0));
        ASSERT_TRUE(pCmd->Redo());
        EXPECT_EQ(nClips - 1, ClipCount(m_pSeq, 0));
    }
}

TEST_F(ClipCmds, CutAndDeleteFromZeroKeepTheFirstTempoAndMeter)
{
    {
        CCutCmd cut;
        // Measures 1 and 2 take 480 ticks each and measure 3, in 3/4, takes 360, so 1319 is the
        // last tick of measure 3.
        ASSERT_TRUE(cut.Do(TimeSel(0, 1319)));      // measures 1 to 3 whole
        // The tempo at 480 is cut and the one at 0 stays. The one at 1440 keeps its time: a cut
        // leaves the gap open and doesn't pull later material forward.
        EXPECT_EQ("0=12000 1440=9000 ", TemposOf(m_pSeq));
        EXPECT_EQ("m1=4 ", MetersOf(m_pSeq));
        // The clipboard gets the first tempo and meter as well, though the song keeps its own.
        EXPECT_EQ("0=12000 480=10000 ", TemposOf(ClipboardSong.pSeq));
        EXPECT_EQ("m1=4 m3=3 ", MetersOf(ClipboardSong.pSeq));
        cut.Undo();     // and gone, as the history drops what was undone
    }
    CDeleteCmd del;
    // The Undo above brought the maps back, so this range has both later tempos, the meter at 960
    // and both markers to remove.
    ASSERT_TRUE(del.Do(TimeSel(0, 1500)));
    EXPECT_EQ("0=12000 ", TemposOf(m_pSeq));
    EXPECT_EQ("m1=4 ", MetersOf(m_pSeq));
    EXPECT_EQ("", MarkersOf(m_pSeq));
}

TEST_F(ClipCmds, CopyTakesMetersOfWholeMeasuresOnly)
{
    // 2/4 from measure 2, 3/4 from measure 3: measure 4 starts at 480 + 240 + 360
    CMETERKEY mk = m_pSeq->m_meterMap.GETAT(0);
    mk.m_nMeasure = 2;
    mk.m_bBeats = 2;
    m_pSeq->m_meterMap.ADD(mk);
    std::string sBefore = Dump();
    CCopyCmd copy;
    // Measure 2 runs from 480 to 719 and measure 3 from 720 to 1079, so the range is exactly two
    // whole measures.
    ASSERT_TRUE(copy.Do(TimeSel(480, 1079)));
    EXPECT_EQ(sBefore, Dump()) << "Copy changes nothing";
    EXPECT_FALSE(copy.CanUndo());
    ASSERT_TRUE(ClipboardSong.bHasMeter);
    // Measures are counted from the start of the copied range: the song's measure 2 becomes 1 and
    // its measure 3 becomes 2.
    EXPECT_EQ("m1=2 m2=3 ", MetersOf(ClipboardSong.pSeq));
    EXPECT_EQ(600, ClipboardSong.lLength);
    CCopyCmd other;
    // Ends inside measure 3, so no meter is taken and the clipboard song has plain 4/4.
    ASSERT_TRUE(other.Do(TimeSel(480, 1000)));
    EXPECT_FALSE(ClipboardSong.bHasMeter);
    EXPECT_EQ("m1=4 ", MetersOf(ClipboardSong.pSeq));
}

TEST_F(ClipCmds, PasteRepeatsAtTheIntervalAcrossAMeterChange)
{
    CCopyCmd copy;
    copy.m_bTempos = copy.m_bMarkers = FALSE;
    ASSERT_TRUE(copy.Do(TimeSel(0, 479, { 0 })));       // measure 1 of track 0, with its 4/4
    CPasteCmd paste;
    ASSERT_TRUE(Paste(paste, [](CPasteCmd& p) {
        // From tick 960 the measures are 360 ticks long, and (2400 - 960) / 360 = 4, which makes
        // this the start of measure 3 + 4 = 7.
        p.m_lStart = 2400;
        p.m_nStartTrack = 3;
        p.m_nRepeats = 3;
        p.m_lInterval = 480;
        p.m_bMeters = TRUE;
    }));
    EXPECT_EQ((Notes{ "2400:60", "2520:61", "2640:62", "2760:63", "2880:60", "3000:61", "3120:62", "3240:63",
                      "3360:60", "3480:61", "3600:62", "3720:63" }),
              NotesOf(m_pSeq, 3));
    // Track 3 wasn't in the song; the paste creates it and gives each of the three copies a clip
    // of its own.
    EXPECT_EQ(3, ClipCount(m_pSeq, 3));
    // 2400 is measure 7 in 3/4: the clip's 4/4 starts there, and the later
    // copies find 4/4 in force already
    EXPECT_EQ("m1=4 m3=3 m7=4 ", MetersOf(m_pSeq));
}

TEST_F(ClipCmds, PasteToOneTrackMergesEveryTrackIntoOneNewClip)
{
    CCopyCmd copy;
    copy.m_bTempos = copy.m_bMeters = copy.m_bMarkers = FALSE;
    // Takes two notes from each track: 0 and 120 from track 0, 60 and 180 from track 1. Merged
    // into one clip they must alternate in time.
    ASSERT_TRUE(copy.Do(TimeSel(0, 239)));
    std::string sBefore = Dump();
    CPasteCmd paste;
    ASSERT_TRUE(Paste(paste, [](CPasteCmd& p) {
        p.m_lStart = 4800;
        p.m_nStartTrack = 5;
        p.m_bToOneTrack = TRUE;
    }));
    EXPECT_EQ(1, ClipCount(m_pSeq, 5));
    EXPECT_EQ((Notes{ "4800:60", "4860:40", "4920:61", "4980:41" }), NotesOf(m_pSeq, 5));
    CTRACK* p5 = NULL;
    m_pSeq->m_tracks.LOOKUP(5, &p5);
    EXPECT_STREQ("Piano", p5->m_strName.GETTEXT()) << "a new track takes the first clip track's properties";
    paste.Undo();
    // Undo takes the new track away too, not just its clip.
    EXPECT_EQ(sBefore, Dump());
}

TEST_F(ClipCmds, PasteIntoClipsUsesTheNearestAndMakesOneOnlyWhereNone)
{
    CCopyCmd copy;
    copy.m_bTempos = copy.m_bMeters = copy.m_bMarkers = FALSE;
    // Takes one note from each track, at 0 and at 60, which the paste at 2100 puts at 2100 and
    // 2160.
    ASSERT_TRUE(copy.Do(TimeSel(0, 119)));
    CSTREAM::DESTROY(ClipOf(1, 0));          // track 1 is there, without clips
    CPasteCmd paste;
    ASSERT_TRUE(Paste(paste, [](CPasteCmd& p) {
        p.m_lStart = 2100;
        p.m_bIntoClips = TRUE;
    }));
    // Track 0 still has two clips, so the note joined one that was there. Track 1 had none, so it
    // gets a new one.
    EXPECT_EQ(2, ClipCount(m_pSeq, 0));
    EXPECT_EQ(3, ClipOf(0, 1)->GETCOUNT()) << "the note went into the clip at 1920";
    EXPECT_EQ(1, ClipCount(m_pSeq, 1));
    EXPECT_EQ((Notes{ "2160:40" }), NotesOf(m_pSeq, 1));
    paste.Undo();
    // The result is 0 and not -1: Undo removes the clip the paste made but leaves the track, which
    // was there before.
    EXPECT_EQ(0, ClipCount(m_pSeq, 1));
    EXPECT_EQ(2, ClipOf(0, 1)->GETCOUNT());
}

TEST_F(ClipCmds, PasteAfterATimebaseChangeKeepsTheMusicalPlaces)
{
    CCopyCmd copy;
    copy.m_bTempos = copy.m_bMeters = copy.m_bMarkers = FALSE;
    ASSERT_TRUE(copy.Do(TimeSel(0, 479, { 1 })));
    // Going from 120 to 480 ticks a quarter multiplies times by 4: the copied notes at 60, 180,
    // 300 and 420 become 240, 720, 1200 and 1680, counted from the paste at 7680.
    ASSERT_TRUE(m_pSeq->SETPPQ(480));
    CPasteCmd paste;
    ASSERT_TRUE(Paste(paste, [](CPasteCmd& p) {
        p.m_lStart = 4 * 1920;
        p.m_nStartTrack = 4;
    }));
    EXPECT_EQ((Notes{ "7920:40", "8400:41", "8880:42", "9360:43" }), NotesOf(m_pSeq, 4));
    // The clipboard song was copied at 120 ticks, with a length of 480. After the paste it is in
    // the song's new timebase itself.
    EXPECT_EQ(1920, ClipboardSong.lLength);
    EXPECT_EQ(480, ClipboardSong.pSeq->m_nTimebase);
}

TEST_F(ClipCmds, DestinationsPastTheLastTrackAndTimesPastTheEndAreRefused)
{
    CCopyCmd copy;
    ASSERT_TRUE(copy.Do(TimeSel(0, 479)));
    std::string sBefore = Dump();
    // Each entry breaks one limit and leaves the rest at the defaults. The clip has two tracks, so
    // a start at 255 needs track 256. In the fourth, the last copy would start 32766 intervals on,
    // far beyond a 32-bit LONG.
    const std::function<void(CPasteCmd&)> aSets[] = {
        [](CPasteCmd& p) { p.m_nStartTrack = 255; },            // track 1 would go to 256
        [](CPasteCmd& p) { p.m_nStartTrack = 32766; },
        [](CPasteCmd& p) { p.m_nStartTrack = 300; p.m_bToOneTrack = TRUE; },
        [](CPasteCmd& p) { p.m_nRepeats = 32767; p.m_lInterval = 0x7FFFFFF; },
        [](CPasteCmd& p) { p.m_lStart = SEQ_MAXTIME; },
    };
    for (const auto& set : aSets) {
        CPasteCmd paste;
        EXPECT_FALSE(Paste(paste, set));
        // A refusal must come before the first change, so that nothing is left half pasted.
        EXPECT_EQ(sBefore, Dump());
    }
}

// a selection of whole tracks: the time selection's tracks, as kind 0
class CWholeTracks : public CTimeSelection {
public:
    using CTimeSelection::CTimeSelection;
    int GetKind() override { return SELKIND_TRACKS; }
    // the working selection is of this kind too
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override
    {
        CSelection* pBase = nullptr;
        // The base class makes the shadow song and a working selection of its own kind. That
        // selection is replaced below by one that reports whole tracks; otherwise the command
        // would work on a time range.
        if (!CTimeSelection::MakeSnapshot(ppShadow, &pBase))
            return FALSE;
        auto* p = new CWholeTracks((*ppShadow)->m_pShadow);
        // Track 1 is fixed here to match the one case that uses this class. A case with other
        // tracks would need them selected here as well.
        p->SelectTrack(1, TRUE);
        p->SelectByTime(GetFrom(), GetThru());
        // Just the base's working selection is dropped; the shadow song stays in use, and the new
        // selection is handed to the caller.
        delete pBase;
        *ppWork = p;
        return TRUE;
    }
};

TEST_F(ClipCmds, DeleteRemovesTracksClipsOrEventsAndUndoBringsThemBack)
{
    struct Case {
        const char* pszKind;
        std::function<CSelection*(ClipCmds*)> make;
        // Runs right after Do, before Undo, on the edited song. The tracks case expects -1 from
        // ClipCount, since the track itself must go and not just its clips.
        std::function<void(CSEQ*)> check;
    };
    const Case aCases[] = {
        { "tracks", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CWholeTracks>(t->m_pSeq);
              p->SelectTrack(1, TRUE);
              p->SelectByTime(0, 5000);
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, [](CSEQ* s) { EXPECT_EQ(-1, ClipCount(s, 1)); EXPECT_EQ(2, ClipCount(s, 0)); } },
        { "clips", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CClipSelection>(t->m_pSeq);
              p->AddClip(t->ClipOf(0, 1));
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, [](CSEQ* s) { EXPECT_EQ(1, ClipCount(s, 0)); } },
        { "time range", [](ClipCmds* t) -> CSelection* { return t->TimeSel(200, 1000); },
          [](CSEQ* s) {
              // Notes from 240 to 840 fall in the range 200 to 1000 and go; the second clip lies
              // after it.
              EXPECT_EQ((Notes{ "0:60", "120:61", "1920:70", "2040:71" }), NotesOf(s, 0));
              EXPECT_EQ("0=12000 1440=9000 ", TemposOf(s));
              // The meter at 960 goes although the range doesn't cover whole measures, a condition
              // that Copy does set for taking meters.
              EXPECT_EQ("m1=4 ", MetersOf(s));
              EXPECT_EQ("", MarkersOf(s));
          } },
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszKind);
        TearDown();
        SetUp();
        std::string sBefore = Dump();
        CDeleteCmd del;
        ASSERT_TRUE(del.Do(c.make(this)));
        c.check(m_pSeq);
        std::string sAfter = Dump();
        ASSERT_TRUE(del.Undo());
        EXPECT_EQ(sBefore, Dump());
        ASSERT_TRUE(del.Redo());
        EXPECT_EQ(sAfter, Dump());
    }
}

// tempos 0, 480, 1440; meters m1, m3; markers 240 "A", 960 "B" (and one at 0
// here): Delete of picked events or clips leaves every map alone
TEST_F(ClipCmds, DeleteTakesTheMapsOnlyWithATimeRange)
{
    struct Case {
        const char* pszKind;
        std::function<CSelection*(ClipCmds*)> make;
        const char *pszTempos, *pszMeters, *pszMarkers;
    };
    const Case aCases[] = {
        { "two notes picked in a Piano roll or Event list", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CEventSelection>(t->m_pSeq, t->m_pSeq->m_tracks[0], EVMASK_ALL, nullptr);
              p->EnsureStreams();
              p->SelectEventRange(t->ClipOf(0, 0), 1);      // 120
              p->SelectEventRange(t->ClipOf(0, 0), 6);      // 720
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, "0=12000 480=10000 1440=9000 ", "m1=4 m3=3 ", "0:Z 240:A 960:B " },
        { "whole clips", [](ClipCmds* t) -> CSelection* {
              auto p = std::make_unique<CClipSelection>(t->m_pSeq);
              // The two clips span the tempo at 480 and both markers, yet the maps must stay as
              // they were.
              p->AddClip(t->ClipOf(0, 0));
              p->AddClip(t->ClipOf(1, 0));
              t->m_sels.push_back(std::move(p));
              return t->m_sels.back().get();
          }, "0=12000 480=10000 1440=9000 ", "m1=4 m3=3 ", "0:Z 240:A 960:B " },
        { "a time range", [](ClipCmds* t) -> CSelection* { return t->TimeSel(0, 1000); },
          "0=12000 1440=9000 ", "m1=4 ", "" },
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszKind);
        TearDown();
        SetUp();
        // A marker at 0 shows that the first tempo's and meter's protection doesn't extend to
        // markers: the time range from 0 removes it.
        CMARKER m;
        m.m_lTime = 0;
        m.m_strName.SETTEXT("Z");
        m_pSeq->m_markerMap.ADD(m);
        std::string sBefore = Dump();
        CDeleteCmd del;
        ASSERT_TRUE(del.Do(c.make(this)));
        // Without this check a Delete that did nothing would pass the two cases whose maps stay
        // the same.
        EXPECT_NE(sBefore, Dump()) << "something was deleted";
        EXPECT_EQ(c.pszTempos, TemposOf(m_pSeq));
        EXPECT_EQ(c.pszMeters, MetersOf(m_pSeq));
        std::string sMarkers;
        for (int i = 0; i < m_pSeq->m_markerMap.GETCOUNT(); i++) {
            CMARKER k;
            m_pSeq->m_markerMap.GETAT(i, &k);
            sMarkers += std::to_string(k.m_lTime) + ":" + k.m_strName.GETTEXT() + " ";
        }
        EXPECT_EQ(c.pszMarkers, sMarkers);
        ASSERT_TRUE(del.Undo());
        EXPECT_EQ(sBefore, Dump());
    }
}

TEST_F(ClipCmds, CopyAsksOnlyWhenTheSelectionOffersMoreThanOneKind)
{
    {
        // events only: no dialog
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        CCopyCmd copy;
        // A dialog would get Cancel, so the TRUE result and the empty list both show that none was
        // opened.
        EXPECT_TRUE(copy.Invoke(TimeSel(1900, 2100, { 0 })));
        EXPECT_TRUE(driver.seen.empty());
        // Clipboard times count from the range's start at 1900, not from the first note: 1920
        // becomes 20 and 2040 becomes 140.
        EXPECT_EQ((Notes{ "20:70", "140:71" }), NotesOf(ClipboardSong.pSeq, 0));
    }
    {
        // events, a tempo and a marker, but not whole measures: the meter box is off
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CCopyCmd copy;
        // The range has the marker at 240 and the tempo at 480, so there is a choice to offer.
        EXPECT_TRUE(copy.Invoke(TimeSel(240, 700)));
        ASSERT_EQ(1u, driver.seen.size());
        const SeenDialog& d = driver.seen[0];
        EXPECT_EQ("Copy", d.sCaption);
        EXPECT_TRUE(d.Find(IDC_CLIP_EVENTS)->bEnabled);
        EXPECT_TRUE(d.Find(IDC_CLIP_TEMPOS)->bEnabled);
        EXPECT_FALSE(d.Find(IDC_CLIP_METERS)->bEnabled);
        EXPECT_TRUE(d.Find(IDC_CLIP_MARKERS)->bEnabled);
        EXPECT_FALSE(ClipboardSong.bHasTempo) << "only the events box was checked";
    }
    {
        std::string sBefore = Dump();
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        CCutCmd cut;
        EXPECT_FALSE(cut.Invoke(TimeSel(240, 700)));
        // With no dialog seen, at() throws and fails the test instead of reading past the end.
        EXPECT_EQ("Cut", driver.seen.at(0).sCaption);
        EXPECT_EQ(sBefore, Dump());
    }
}

TEST_F(ClipCmds, CopyOfNothingLeavesTheClipboardEmpty)
{
    CCopyCmd copy;
    // Nothing lies in this range, the last note being at 2040. Do still returns TRUE, so success
    // alone doesn't mean there is something to paste.
    EXPECT_TRUE(copy.Do(TimeSel(3000, 3100)));
    EXPECT_FALSE(ClipboardSong.pSeq);
}

TEST_F(ClipCmds, PasteDialogOffersWhatTheClipHolds)
{
    CCopyCmd copy;
    copy.m_bMeters = copy.m_bMarkers = FALSE;
    // Takes four notes of track 1, 180 to 540, and the tempo at 480, as the tempo flag is left on.
    // The clip is 480 ticks long.
    ASSERT_TRUE(copy.Do(TimeSel(120, 599, { 1 })));
    m_pSeq->SETNOW(960);
    std::string sBefore = Dump();
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        CPasteCmd paste;
        EXPECT_FALSE(paste.Invoke(TimeSel(0, 0, {})));
        ASSERT_EQ(1u, driver.seen.size());
        const SeenDialog& d = driver.seen[0];
        EXPECT_EQ("Paste", d.sCaption);
        // The dialog counts tracks from 1, so "2" is track 1, the one the clip was copied from.
        EXPECT_EQ("2", d.Find(IDC_PASTE_TRACK)->sText);
        EXPECT_FALSE(d.Find(IDC_PASTE_ONETRACK)->bEnabled) << "a clip of one track";
        EXPECT_TRUE(d.Find(IDC_CLIP_TEMPOS)->bEnabled);
        EXPECT_FALSE(d.Find(IDC_CLIP_METERS)->bEnabled);
        EXPECT_FALSE(d.Find(IDC_CLIP_MARKERS)->bEnabled);
        EXPECT_EQ(sBefore, Dump());
    }
    {
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            ShotThen("paste-dialog", hDlg, [](HWND h) {
                SetDlgItemText(h, IDC_PASTE_REPEATS, "2");
                // OK is posted, not sent, so it is handled after this callback has returned.
                PostMessage(h, WM_COMMAND, IDOK, 0);
            });
        } });
        CPasteCmd paste;
        EXPECT_TRUE(paste.Invoke(TimeSel(0, 0, {})));
        // at Now, twice, 480 ticks apart
        EXPECT_EQ(16u, NotesOf(m_pSeq, 1).size());
        Notes n = NotesOf(m_pSeq, 1);
        // The first copied note was at 180, 60 ticks into the range, so it lands at 960 + 60 =
        // 1020 and, one interval of 480 later, at 1500. With the eight notes already there, the
        // two copies of four make 16.
        EXPECT_EQ(1, std::count(n.begin(), n.end(), "1020:41"));
        EXPECT_EQ(1, std::count(n.begin(), n.end(), "1500:41"));
        EXPECT_EQ(960, paste.m_lStart);
        EXPECT_EQ(480, paste.m_lInterval);
    }
    // without a clipboard song Paste does nothing
    ResetClipboardSong(&ClipboardSong);
    CPasteCmd none;
    // No driver is active by now, so Invoke has to return before it opens a dialog.
    EXPECT_FALSE(none.Invoke(TimeSel(0, 0, {})));
}

} // namespace
