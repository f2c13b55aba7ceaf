// Play, Stop, Record and what a recording leaves in the song: takes, the
// overwrite erase, auto punch, the split by channel and their undo steps. The
// engine runs on its virtual clock; MIDI input is injected.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "core/snapshot.h"
#include "res_transport.h"
#include "core/transport/transport.h"
#include "resource.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "shell/helpers/settings.h"
#include "support/framefixture.h"

namespace {

// Packs a short MIDI message the way the engine takes it: status in the low byte, then the two
// data bytes. Note-on 0x90, key 72, velocity 100 becomes 0x644890.
DWORD Msg(int s, int a, int b) { return (DWORD)s | (a << 8) | (b << 16); }

// Fixture with a song whose expected contents can be written as text. Tests with a case table call
// TearDown and SetUp themselves between cases, so the pair has to be repeatable within one test.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SEQUSEVIRTUALCLOCK(TRUE);
        SEQSETCAPTURE(TRUE);
        ClearUndoHistory();
        m_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(m_pSeq->SETPPQ(480));
        // Clicks, count-in, echo and auto-shuttle are all off, so recording starts at Now and a
        // tick count follows from the milliseconds advanced. Tests that need one of these turn it
        // on after SetUp.
        m_pSeq->m_metronome.wPlayback = m_pSeq->m_metronome.wRecording = 0;
        m_pSeq->m_metronome.wCountIn = 0;
        m_pSeq->m_midiEcho.wMode = 0;
        m_pSeq->m_shuttle = SEQSHUTTLE{0, 0, 0, 0, 0};
        g_pSeq = m_pSeq;
        // the record track (the current track, 0): notes every beat from 0 to 1920
        CTRACK* p = CTRACK::CREATE(m_pSeq, 0);
        CSTREAM* c = CSTREAM::CREATE(p);
        for (LONG t = 0; t <= 1920; t += 480) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(t); e.SETKEY(60); e.SETVELOCITY(90); e.SETDURATION(100);
            c->APPEND(e);
        }
        // These settings are globals that outlive the song, so a value left by one case would leak
        // into the next. g_nTakeNumber is not reset here; tests read it first and expect numbers
        // relative to it.
        g_bOverwrite = FALSE;
        g_bAutoPunch = FALSE;
        g_bRewindAtEnd = TRUE;
        ChannelTrackTable = ChannelTracks{};
    }
    void TearDown() override
    {
        // A second TearDown with no SetUp between them ends here, because the first one set m_pSeq
        // to null.
        if (!m_pSeq) return;
        // The order matters: stopping closes an open take and can file undo steps, so the history
        // is cleared after it. The play and global pointers are then detached before the song they
        // point to is destroyed.
        StopTransport();
        ClearUndoHistory();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
        m_pSeq = nullptr;
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
    }
    // at 120 beats a minute and 480 ticks a beat, a millisecond is 0.96 ticks
    static void Advance(double dMs) { SEQADVANCECLOCK(dMs); TransportIdle(); }
    // The note is stamped with the tick at which it goes down, and the clock is dHoldMs further on
    // when this returns. After Advance(100) from tick 0, two notes held 50 ms each start at 96 and
    // 144.
    static void PlayNote(int nChannel, int nKey, double dHoldMs)
    {
        SEQINJECTMIDIIN(Msg(0x90 | nChannel, nKey, 100));
        Advance(dHoldMs);
        SEQINJECTMIDIIN(Msg(0x80 | nChannel, nKey, 0));
    }
    // Looks the track up by number, not by position in the list; null when the song has no track
    // with that number.
    CTRACK* Track(int n) const
    {
        CTRACK* p = NULL;
        return m_pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
    }
    // "time:key" of every event of the track, clip by clip
    std::string Events(int nTrack) const
    {
        // The text keeps similar states apart: "none" is a missing track, an empty string is a
        // track without clips, and "[]" is a clip without events.
        std::string s;
        CTRACK* p = Track(nTrack);
        if (!p) return "none";
        for (int i = 0; i < p->m_streams.GETCOUNT(); i++) {
            CSTREAM* c = p->m_streams[i];
            s += "[";
            for (int k = 0; k < c->GETCOUNT(); k++)
                s += (k ? " " : "") + std::to_string(c->GETAT(k).GETTIME()) + ":" + std::to_string(c->GETAT(k).GETKEY());
            s += "]";
        }
        return s;
    }
    // A missing track and a track without clips both give an empty list here; use Events to tell
    // them apart. The clip made by SetUp shows up as an empty name.
    std::vector<std::string> ClipNames(int nTrack) const
    {
        std::vector<std::string> v;
        if (CTRACK* p = Track(nTrack))
            for (int i = 0; i < p->m_streams.GETCOUNT(); i++)
                v.push_back(p->m_streams[i]->GETNAME());
        return v;
    }
    static std::string LastUndoName()
    {
        // The undo position counts the steps now done, so the entry just before it is the one
        // UndoLast would take back.
        CUndoable* p = GetUndoEntry(GetUndoPosition() - 1);
        return p ? p->GetName() : "";
    }
    CSEQ* m_pSeq = nullptr;
};

std::string TakeName(int n) { return "Take " + std::to_string(n); }

// ---------------------------------------------------------------------------

TEST_F(Transport, ATakeInEachRecordModeAndItsUndoSteps)
{
    // The take covers the old notes at 480 and 960, so overwrite removes those two and leaves 0,
    // 1440 and 1920. The erase is a step of its own filed before the take, which makes two steps
    // instead of one.
    static const struct {
        const char* pszName; BOOL bOverwrite; BOOL bMutedBefore;
        const char* pszAfter; int nSteps;
    } s_aCases[] = {
        // Record at 384 for 800 ms: the take lies over 384..1152
        { "sound on sound keeps what was there", FALSE, FALSE, "[0:60 480:60 960:60 1440:60 1920:60][480:72]", 1 },
        { "overwrite erases under the take", TRUE, FALSE, "[0:60 1440:60 1920:60][480:72]", 2 },
        { "a muted track stays muted", TRUE, TRUE, "[0:60 1440:60 1920:60][480:72]", 2 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        // The framework has already run SetUp for the first case; the later ones need a new song
        // and an empty undo history, or the step counts would add up.
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        g_bOverwrite = c.bOverwrite;
        Track(0)->SETISMUTE(c.bMutedBefore);
        std::string sBefore = Events(0);
        // The counter holds the last number used, so it must be read before recording starts to
        // know the name this take will get.
        int nTake = g_nTakeNumber + 1;
        m_pSeq->SETNOW(384);
        ASSERT_TRUE(StartRecording(0));
        EXPECT_TRUE(g_bPlaying && g_bRecording);
        if (c.bOverwrite) {
            EXPECT_TRUE(Track(0)->m_bMute);                     // the old material is not heard
        }
        Advance(100);                                           // tick 480
        PlayNote(0, 72, 200);
        Advance(500);
        StopTransport();
        EXPECT_FALSE(g_bPlaying || g_bRecording);
        EXPECT_EQ(Events(0), c.pszAfter);
        EXPECT_EQ(ClipNames(0), (std::vector<std::string>{ "", TakeName(nTake) }));
        // Overwrite mutes the track during the take, and stopping has to put back the earlier
        // state, not simply unmute. The third case is the one that would catch the difference.
        EXPECT_EQ(Track(0)->m_bMute, c.bMutedBefore);
        ASSERT_EQ(GetUndoPosition(), c.nSteps);
        EXPECT_EQ(LastUndoName(), "Recording");
        // the take goes first, then what it replaced comes back
        ASSERT_TRUE(UndoLast());
        // One undo removes the take clip alone. With overwrite the old clip still lacks its erased
        // notes until the second undo.
        EXPECT_EQ(ClipNames(0).size(), 1u);
        if (c.nSteps == 2) ASSERT_TRUE(UndoLast());
        EXPECT_EQ(Events(0), sBefore);
        // Redo runs forward through the same steps, erase first and then the take, and must end in
        // exactly the state the recording left.
        for (int i = 0; i < c.nSteps; i++) ASSERT_TRUE(RedoNext());
        EXPECT_EQ(Events(0), c.pszAfter);
    }
}

// The take counter belongs to the program, not to the song: two takes here and one in a new song
// must be numbered n + 1, n + 2 and n + 3.
TEST_F(Transport, TakeNumbersGoOnAcrossSongs)
{
    int n = g_nTakeNumber;
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(StartRecording(0));
        Advance(50);
        PlayNote(0, 64, 50);
        StopTransport();
    }
    EXPECT_EQ(ClipNames(0), (std::vector<std::string>{ "", TakeName(n + 1), TakeName(n + 2) }));
    TearDown();
    SetUp();                                    // another song
    ASSERT_TRUE(StartRecording(0));
    Advance(50);
    PlayNote(0, 64, 50);
    StopTransport();
    EXPECT_EQ(ClipNames(0), (std::vector<std::string>{ "", TakeName(n + 3) }));
}

// Recording with nothing coming in: the empty take leaves no clip, no track
// made for it, no take number and no undo step of its own.
TEST_F(Transport, ATakeWithNothingRecordedLeavesTheSongAsItWas)
{
    static const struct {
        const char* pszName; BOOL bOverwrite, bSplit, bNoTrack;
        const char* pszAfter; int nSteps;
    } s_aCases[] = {
        { "sound on sound", FALSE, FALSE, FALSE, "[0:60 480:60 960:60 1440:60 1920:60]", 0 },
        { "split by channel", FALSE, TRUE, FALSE, "[0:60 480:60 960:60 1440:60 1920:60]", 0 },
        { "a record track made for the take", FALSE, FALSE, TRUE, "none", 0 },
        // overwrite still erases what went unheard: that step, and no take
        { "overwrite", TRUE, FALSE, FALSE, "[0:60 1440:60 1920:60]", 1 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        g_bOverwrite = c.bOverwrite;
        if (c.bSplit) {
            // Channels 0 to 15 point to tracks 10 to 25, none of which exist. A track made for a
            // channel that received nothing would show in the track count below.
            ChannelTrackTable.wEnable = 1;
            for (int ch = 0; ch < 16; ch++) ChannelTrackTable.awTrack[ch] = (WORD)(10 + ch);
        }
        // With track 0 gone, StartRecording has to make one. "none" afterwards proves that it was
        // removed again with the empty take.
        if (c.bNoTrack) CTRACK::DESTROY(Track(0));
        // Both counts are read after the track may have been destroyed, so they describe the song
        // as recording finds it.
        int nTakes = g_nTakeNumber, nTracks = m_pSeq->m_tracks.GETCOUNT();
        m_pSeq->SETNOW(384);
        ASSERT_TRUE(StartRecording(0));
        Advance(800);
        StopTransport();
        EXPECT_EQ(Events(0), c.pszAfter);
        EXPECT_EQ(m_pSeq->m_tracks.GETCOUNT(), nTracks);
        EXPECT_EQ(g_nTakeNumber, nTakes);
        EXPECT_EQ(GetUndoPosition(), c.nSteps);
        if (c.nSteps) EXPECT_EQ(LastUndoName(), "Recording");
        // the next take with something in it is numbered on from the last real one
        ChannelTrackTable = ChannelTracks{};
        // The channel table was cleared just before so that this take stays on track 0 as a clip,
        // where its name can be checked.
        ASSERT_TRUE(StartRecording(0));
        Advance(50);
        PlayNote(0, 64, 50);
        StopTransport();
        EXPECT_EQ(ClipNames(0).back(), TakeName(nTakes + 1));
        EXPECT_GT(GetUndoPosition(), c.nSteps);
    }
}

// Both tracks have notes at the same times but with different keys, 60 and 50, so what is missing
// from each shows the range erased there.
TEST_F(Transport, SwitchingTheRecordTrackErasesEachTrackOnlyWhereItWasRecorded)
{
    g_bOverwrite = TRUE;
    CTRACK* p1 = CTRACK::CREATE(m_pSeq, 1);
    CSTREAM* c = CSTREAM::CREATE(p1);
    for (LONG t = 0; t <= 1920; t += 480) {
        CEVENT e(EVK_NOTE);
        e.SETTIME(t); e.SETKEY(50); e.SETVELOCITY(90); e.SETDURATION(100);
        c->APPEND(e);
    }
    ASSERT_TRUE(StartRecording(0));             // from 0
    Advance(600);                               // tick 576
    // Switching ends the overwrite on the old track and begins it on the new one at tick 576, so
    // the temporary mute has to move along with it.
    ChangeRecordTrack(1);
    EXPECT_FALSE(Track(0)->m_bMute);
    EXPECT_TRUE(Track(1)->m_bMute);
    Advance(600);                               // tick 1152
    PlayNote(0, 70, 100);
    Advance(100);
    StopTransport();
    // erased where it was recorded; its take had nothing in it and is gone
    EXPECT_EQ(Events(0), "[960:60 1440:60 1920:60]");         // 0..576
    // Recording on track 1 runs from 576 to 1344, since the last 200 ms add 192 ticks to 1152. Of
    // its old notes only 960 lies in that range.
    EXPECT_EQ(Events(1), "[0:50 480:50 1440:50 1920:50][1152:70]");   // 576..1344
    EXPECT_FALSE(Track(1)->m_bMute);
}

// A track made in the middle of an overwrite take is muted like any other record track. Its state
// from before must count as unmuted, or stopping would restore silence.
TEST_F(Transport, ATrackMadeBySwitchingMidTakeIsHeardAfterIt)
{
    g_bOverwrite = TRUE;
    ASSERT_TRUE(StartRecording(0));
    Advance(300);
    ChangeRecordTrack(2);                       // no track 2 yet
    ASSERT_NE(Track(2), nullptr);
    Advance(100);
    PlayNote(0, 70, 100);
    Advance(100);
    StopTransport();
    EXPECT_EQ(Events(2).find("[]"), std::string::npos) << Events(2);
    EXPECT_NE(Events(2).find(":70"), std::string::npos) << Events(2);
    EXPECT_FALSE(Track(2)->m_bMute) << "its take would be silent";
    EXPECT_FALSE(Track(2)->m_bArchived);
    EXPECT_FALSE(Track(0)->m_bMute);
}

// Record at 384 with a note at 480; the stop-at time is 1200. What lay under
// the take goes, also when the engine rewound Now before the take was closed.
TEST_F(Transport, OverwriteErasesUpToWhereTheTakeEnded)
{
    // The shuttle values are, in order: stop on, rewind on, loop on, rewind-to time, stop-at time.
    // A single pass erases 384 to 1200 and keeps the note at 0. A loop has also recorded from 0,
    // so 0, 480 and 960 all go.
    static const struct {
        const char* pszName; SEQSHUTTLE shuttle; double dAfterNoteMs, dStopMs; const char* pszOld;
    } s_aCases[] = {
        { "the auto-shuttle stop, rewind-to set", { 1, 1, 0, 0, 1200 }, 600, 0, "[0:60 1440:60 1920:60]" },
        { "the auto-shuttle stop, no rewind-to", { 1, 0, 0, 0, 1200 }, 600, 0, "[0:60 1440:60 1920:60]" },
        { "the auto-shuttle stop, rewind-to before the take", { 1, 1, 0, 240, 1200 }, 600, 0, "[0:60 1440:60 1920:60]" },
        // the loop wraps at 1200 to 0 and is stopped in its second pass near 288
        { "loop recording, stopped in the next pass", { 1, 1, 1, 0, 1200 }, 600, 250, "[1440:60 1920:60]" },
        { "loop recording, stopped as the next pass begins", { 1, 1, 1, 0, 1200 }, 560, 10, "[1440:60 1920:60]" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        g_bOverwrite = TRUE;
        m_pSeq->m_shuttle = c.shuttle;
        m_pSeq->SETNOW(384);
        ASSERT_TRUE(StartRecording(0));
        Advance(100);                           // tick 480
        PlayNote(0, 72, 200);
        // The note ends at tick 672, and 600 ms more would reach 1248, past the stop at 1200. With
        // 560 ms the clock gets to about 1210, so the loop has only just wrapped when the stop
        // follows.
        if (c.dAfterNoteMs > 0) Advance(c.dAfterNoteMs);
        if (c.dStopMs > 0) {
            Advance(c.dStopMs);
            StopTransport();
        }
        // Where the engine stops by itself, TransportIdle has to notice it, and Advance calls
        // that. The limit of ten rounds turns a transport that never stops into a failure instead
        // of a hang.
        for (int i = 0; i < 10 && g_bPlaying; i++) Advance(100);
        ASSERT_FALSE(g_bPlaying);
        std::string s = Events(0);
        // Only the first clip, the old material, is compared in full, because looping may leave
        // further clips behind it. The recorded note is then looked for wherever its clip stands.
        EXPECT_EQ(s.substr(0, s.find(']') + 1), c.pszOld) << s;
        EXPECT_NE(s.find("[480:72]"), std::string::npos) << s;
        EXPECT_FALSE(Track(0)->m_bMute);
    }
}

// Unlike overwrite, auto punch knows its range beforehand, so the erase is filed when recording
// starts and the take when it stops.
TEST_F(Transport, AutoPunchErasesThePunchRangeAsItsOwnStep)
{
    g_bAutoPunch = TRUE;
    g_lPunchIn = 480;
    g_lPunchOut = 960;                          // kept: an event exactly there goes too
    m_pSeq->SETNOW(0);
    PlayFromNow();
    ASSERT_TRUE(g_bPlaying);
    OnRecord();                                 // while playing: only a beep
    EXPECT_FALSE(g_bRecording);
    StopTransport();
    ASSERT_TRUE(StartRecording(0));
    EXPECT_EQ(LastUndoName(), "Auto Punch");
    EXPECT_EQ(Events(0), "[0:60 1440:60 1920:60][]");    // and the take, open
    Advance(300);                               // tick 288: outside the punch
    // This note falls at tick 288, before the punch-in at 480, and must be missing from the take.
    // The next one, at 624, is kept.
    PlayNote(0, 65, 50);
    Advance(300);                               // tick 624: inside
    PlayNote(0, 67, 50);
    Advance(100);
    OnRecord();                                 // with auto punch, Record stops
    EXPECT_FALSE(g_bPlaying);
    EXPECT_EQ(Events(0), "[0:60 1440:60 1920:60][624:67]");
    ASSERT_EQ(GetUndoPosition(), 2);
    ASSERT_TRUE(UndoLast());
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Events(0), "[0:60 480:60 960:60 1440:60 1920:60]");
}

// One take is dealt out by channel to a track that does not exist yet and to one that is muted and
// archived. Both must end up audible, and the whole split must be a single undo step.
TEST_F(Transport, RecordByChannelSplitsTheTakeOntoTheTableTracks)
{
    ChannelTrackTable.wEnable = 1;
    ChannelTrackTable.awTrack[0] = 2;
    ChannelTrackTable.awTrack[9] = 9;
    CTRACK* p9 = CTRACK::CREATE(m_pSeq, 9);
    p9->SETISMUTE(TRUE);
    p9->SETISARCHIVED(TRUE);
    ASSERT_TRUE(StartRecording(0));
    Advance(100);
    PlayNote(0, 60, 50);
    PlayNote(9, 36, 50);
    PlayNote(0, 62, 50);
    StopTransport();
    EXPECT_EQ(ClipNames(0), (std::vector<std::string>{ "" }));  // the take clip is gone
    EXPECT_EQ(Events(2), "[96:60 192:62]");
    EXPECT_EQ(Events(9), "[144:36]");
    // each starts at its first note, not at 0 over everything before it
    EXPECT_EQ(Track(2)->m_streams[0]->GETSTARTTIME(), 96);
    EXPECT_EQ(Track(9)->m_streams[0]->GETSTARTTIME(), 144);
    EXPECT_EQ(Track(2)->m_nChannel, 0);
    EXPECT_FALSE(Track(9)->m_bMute || Track(9)->m_bArchived);
    ASSERT_EQ(GetUndoPosition(), 1);
    ASSERT_TRUE(UndoLast());
    // Empty text, not "none": undo takes the clips away, but track 2, made for the recording,
    // stays in the song.
    EXPECT_EQ(Events(2), "");
    EXPECT_EQ(Events(9), "");
}

// The redo needs tracks 3 and 4. With 4 destroyed it must refuse as a whole, before putting
// anything on track 3.
TEST_F(Transport, RedoOfATakeMovesNothingWhenATrackIsGone)
{
    ChannelTrackTable.wEnable = 1;
    ChannelTrackTable.awTrack[0] = 3;
    ChannelTrackTable.awTrack[1] = 4;
    ASSERT_TRUE(StartRecording(0));
    Advance(100);
    PlayNote(0, 60, 50);
    PlayNote(1, 61, 50);
    StopTransport();
    ASSERT_TRUE(UndoLast());
    CTRACK::DESTROY(Track(4));
    EXPECT_FALSE(RedoNext());
    EXPECT_EQ(Events(3), "");                   // not half the take
}

TEST_F(Transport, EndOfPlayAndStopFollowTheAutoShuttle)
{
    // A wanted Now of -1 means no exact position: without a rewind-to, Now just has to be at or
    // past the stop time of 960.
    static const struct { const char* pszName; BOOL bRewindTo; BOOL bStop; LONG lWantNow; } s_aCases[] = {
        { "the end, rewind-to set", TRUE, FALSE, 240 },
        { "the end, no rewind-to", FALSE, FALSE, -1 },
        { "Stop, rewind-to set", TRUE, TRUE, 240 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        // The automatic stop is off in the case that stops by hand, yet the rewind to 240 must
        // still happen. That stop comes after 500 ms, at tick 480, while the others run 1200 ms to
        // get past 960.
        m_pSeq->m_shuttle = SEQSHUTTLE{(WORD)!c.bStop, (WORD)c.bRewindTo, 0, 240, 960};
        m_pSeq->SETNOW(0);
        ASSERT_TRUE(PlayFromNow());
        Advance(c.bStop ? 500 : 1200);
        if (c.bStop) StopTransport();
        for (int i = 0; i < 10 && g_bPlaying; i++) Advance(100);
        EXPECT_FALSE(g_bPlaying);
        if (c.lWantNow >= 0) {
            EXPECT_EQ(m_pSeq->m_lNow, c.lWantNow);
        } else {
            EXPECT_GE(m_pSeq->m_lNow, 960);
        }
    }
}

TEST_F(Transport, PlayPastTheEndStartsFromTheBeginning)
{
    LONG lEnd = m_pSeq->GETENDTIME();
    // Play goes back to the beginning only when Now is beyond the end and the setting is on.
    // Exactly at the end it stays put, which is what the middle case pins down.
    static const struct { LONG lDelta; BOOL bRewindAtEnd; BOOL bFromZero; } s_aCases[] = {
        { 1, TRUE, TRUE }, { 0, TRUE, FALSE }, { 1, FALSE, FALSE },
    };
    for (const auto& c : s_aCases) {
        g_bRewindAtEnd = c.bRewindAtEnd;
        m_pSeq->SETNOW(lEnd + c.lDelta);
        LONG lStart = -1;
        ASSERT_TRUE(PlayFromNow());
        // The clock is not moved between Play and Stop, so Now still shows where playback began.
        StopTransport();
        (void)lStart;
        EXPECT_EQ(m_pSeq->m_lNow < lEnd, c.bFromZero) << c.lDelta << " " << c.bRewindAtEnd;
    }
}

// The reject comes about 210 ms into the second pass. It drops the finished first pass with key
// 70, and the pass still being recorded, with key 71, goes on and becomes the one take.
TEST_F(Transport, RejectLoopTakeDropsTheLastPass)
{
    m_pSeq->m_shuttle = SEQSHUTTLE{1, 1, 1, 0, 480};    // passes of 500 ms
    ASSERT_TRUE(StartRecording(0));
    for (int nPass = 0; nPass < 2; nPass++) {
        // The first round uses 200 ms of the 500 ms pass. Another 400 ms wraps and lands 100 ms
        // into the second pass, so both notes fall on tick 96 and only the key tells them apart.
        Advance(nPass ? 400 : 100);
        PlayNote(0, 70 + nPass, 50);
        Advance(50);
    }
    Advance(10);
    OnCancelLoopTake();
    StopTransport();
    std::vector<std::string> names = ClipNames(0);
    ASSERT_EQ(names.size(), 2u);                // the song's clip and one take
    // the pass before the one being recorded
    EXPECT_EQ(Events(0).substr(Events(0).find("]") + 1), "[96:71]");
    OnCancelLoopTake();                         // nothing to reject: a beep, no change
    EXPECT_EQ(ClipNames(0).size(), 2u);
}

// ---------------------------------------------------------------------------
// Through a real frame and its message loop

class TransportInFrame : public Transport {
protected:
    void SetUp() override { Transport::SetUp(); m_pFrame = new CTestFrame(); }
    // The song goes first, so that StopTransport still runs with the frame and its windows in
    // place.
    void TearDown() override { Transport::TearDown(); delete m_pFrame; m_pFrame = nullptr; }
    // The command is posted and then pumped, so it takes the route of a real menu choice and its
    // effect can be checked when this returns.
    void Command(int id)
    {
        PostMessage(m_pFrame->hwnd(), WM_COMMAND, id, 0);
        CTestFrame::Pump();
    }
    CTestFrame* m_pFrame = nullptr;
};

TEST_F(TransportInFrame, RecordAndPlayFromTheMenuCommands)
{
    g_bOverwrite = TRUE;
    m_pSeq->SETNOW(384);
    Command(IDM_RT_RECORD);
    ASSERT_TRUE(g_bRecording);
    Advance(100);
    PlayNote(0, 72, 200);
    Advance(500);
    Command(IDM_RT_PLAY);                       // Play while playing stops
    EXPECT_FALSE(g_bPlaying);
    EXPECT_EQ(Events(0), "[0:60 1440:60 1920:60][480:72]");
    EXPECT_EQ(GetUndoPosition(), 2);
}

// Giving up must undo exactly what the start itself filed. Undoing one step blindly would, with no
// record track, take back the user's edit and bring the note at 0 back.
TEST_F(TransportInFrame, EscapeDuringTheCountInGivesUpTheStart)
{
    static const struct { const char* pszName; int nTrack; int nWantPosition; const char* pszWant; } s_aCases[] = {
        // the punch erase this start filed is taken back
        { "the record track is there", 0, 1, "[480:60 960:60 1440:60 1920:60]" },
        // no erase was filed: the user's edit before stays done
        { "no record track", 5, 1, "[480:60 960:60 1440:60 1920:60]" },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        if (&c != &s_aCases[0]) { TearDown(); SetUp(); }
        // the user's edit: the first note removed
        CSTREAM* pCopy = NULL;
        // The edit is made on a copy of the clip, and the commit puts it into the song as one undo
        // step. That is the position of 1 expected at the end.
        CSnapshotCmd* pEdit = SnapshotClip(IDS_AUTO_PUNCH, Track(0)->m_streams[0], &pCopy);
        ASSERT_TRUE(pEdit);
        pCopy->REMOVEAT(0);
        ASSERT_TRUE(CommitSnapshotCmd(pEdit));
        m_pSeq->m_metronome.wCountIn = 1;
        g_bAutoPunch = TRUE;
        g_lPunchIn = 400;
        g_lPunchOut = 1000;
        // Escape is queued beforehand because StartRecording does not return until the count-in is
        // over or given up; it finds the key while handling messages during the wait.
        PostMessage(g_hwndMsgLine, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_FALSE(StartRecording(c.nTrack));
        EXPECT_FALSE(g_bPlaying || g_bRecording || g_bEscapeMode);
        // In the first case the punch erase of 480 and 960 had raised the position to 2. Back at
        // 1, both notes are there again and the user's removal still holds.
        EXPECT_EQ(GetUndoPosition(), c.nWantPosition);
        EXPECT_EQ(Events(0), c.pszWant);
    }
}

} // namespace
