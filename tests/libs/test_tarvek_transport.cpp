// Playback and recording through the capture port on the virtual clock.
#include <gtest/gtest.h>
#include "tarvek.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plays and records songs with output going to a capture list and, in most tests, a virtual clock
// that moves when the test advances it, so ticks and milliseconds can be checked exactly. A test
// builds tracks, starts the transport, advances the clock, injects input and calls IDLE, which
// reports the end and takes up changes made while playing. The fixtures built on the first one add
// a metronome with a replaced speaker and a sync port with MIDI clock and time code. Some tests
// use the real clock and a second thread to check input and timing across threads.
struct Sent { LONG lTick; double dMs; DWORD dwMsg; };

// Unless a test changes it, the song has 480 ticks to a beat at 120 BPM. A beat is then 500 ms and
// 100 ms are 96 ticks, the figures behind most expected values below.
class TransportTest : public ::testing::Test {
protected:
    CSEQ* m_pSeq = nullptr;
    void SetUp() override
    {
        SEQUSEVIRTUALCLOCK(TRUE);
        SEQSETCAPTURE(TRUE);
        m_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(m_pSeq->SETPPQ(480));
        // Metronome and echo would add notes to the capture; tests that need them switch them on.
        m_pSeq->m_metronome.wPlayback = m_pSeq->m_metronome.wRecording = 0;
        m_pSeq->m_midiEcho.wMode = 0;
        m_pSeq->m_midiOutSync.wSearchback = 1;
        ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(m_pSeq));
    }
    void TearDown() override
    {
        // The order matters: playback stops and the transport lets go of the song before the song
        // is destroyed, and the clock is switched back after that.
        CTRANSPORT::STOP(0);
        CTRANSPORT::DISABLERECORDTIMEFILTER();
        CTRANSPORT::SETPLAYSEQ(nullptr);
        CSEQ::DESTROY(m_pSeq);
        SEQSETCAPTURE(FALSE);
        SEQUSEVIRTUALCLOCK(FALSE);
        SEQSETPOSTHOOK(nullptr);
    }
    // The track gets one empty clip, m_streams[0], into which Note and Event write.
    CTRACK* Track(int n, int nChannel)
    {
        CTRACK* p = CTRACK::CREATE(m_pSeq, n);
        p->SETCHAN(nChannel);
        CSTREAM::CREATE(p);
        return p;
    }
    static void Note(CTRACK* p, LONG t, int nKey, int nVel, int nDur)
    {
        CEVENT e(EVK_NOTE);
        e.SETTIME(t); e.SETKEY(nKey); e.SETVELOCITY(nVel); e.SETDURATION(nDur);
        CSTREAM* s = p->m_streams[0];
        // Inserting behind the events of the same time keeps the clip sorted and leaves events of
        // one tick in the order the test added them.
        s->INSERTAT(s->INDEXFORTIMEGT(t), e);
    }
    // The event is taken by value, so setting its time does not change the caller's.
    static void Event(CTRACK* p, CEVENT e, LONG t)
    {
        e.SETTIME(t);
        CSTREAM* s = p->m_streams[0];
        s->INSERTAT(s->INDEXFORTIMEGT(t), e);
    }
    // captured messages whose status (high nibble) is in the mask list, from capture iFirst on
    static std::vector<Sent> Captured(std::initializer_list<int> kinds, int iFirst = 0)
    {
        // The kinds are compared by the high nibble, which ignores the channel; 0xF0 therefore
        // matches all system messages. A kind listed twice would store a message twice.
        std::vector<Sent> v;
        for (int i = iFirst; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            for (int k : kinds) if ((int)(c.dwMsg & 0xF0) == k) v.push_back(Sent{c.lTick, c.dMs, c.dwMsg});
        }
        return v;
    }
    // Packs a short message with the status in the low byte and the data bytes above it: Msg(0x90,
    // 60, 100) is 0x643C90.
    static DWORD Msg(int s, int a, int b) { return (DWORD)s | (a << 8) | (b << 16); }
};

// At 120 BPM tick 960 falls at 1000 ms. From there 60 BPM holds, so the 480 ticks to 1440 take
// another 1000 ms. Keys 70 and 71, on the muted and the archived track, must not be heard.
TEST_F(TransportTest, PlaysTempoMapMuteArchiveAndOffsets)
{
    m_pSeq->m_pTempoMap->ADD(CTEMPO{960, 6000});        // 120 BPM, then 60 BPM from beat 3
    CTRACK* a = Track(0, 0);
    Note(a, 0, 60, 100, 240);
    Note(a, 960, 62, 100, 480);
    CTRACK* b = Track(1, 0);
    Note(b, 100, 70, 100, 10);
    b->SETISMUTE(TRUE);
    CTRACK* c = Track(2, 0);
    Note(c, 100, 71, 100, 10);
    c->SETISARCHIVED(TRUE);
    CTRACK* d = Track(3, 1);
    // The offsets apply at playback: key 64 becomes 66, velocity 100 + 40 stops at 127, and the
    // note from 0 to 120 sounds from 120 to 240.
    d->SETKEYPLUS(2); d->SETVELPLUS(40); d->SETTIMEPLUS(120);
    Note(d, 0, 64, 100, 120);                            // velocity held at 127
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(3000);
    static const Sent s_aWant[] = {
        { 0, 0, Msg(0x90, 60, 100) }, { 120, 125, Msg(0x91, 66, 127) },
        { 240, 250, Msg(0x80, 60, 0) }, { 240, 250, Msg(0x81, 66, 0) },
        { 960, 1000, Msg(0x90, 62, 100) }, { 1440, 2000, Msg(0x80, 62, 0) },
    };
    std::vector<Sent> v = Captured({0x80, 0x90});
    ASSERT_EQ(v.size(), sizeof s_aWant / sizeof s_aWant[0]);
    for (size_t i = 0; i < v.size(); i++) {
        EXPECT_EQ(v[i].lTick, s_aWant[i].lTick) << i;
        EXPECT_NEAR(v[i].dMs, s_aWant[i].dMs, 0.01) << i;
        EXPECT_EQ(v[i].dwMsg, s_aWant[i].dwMsg) << i;
    }
    // The end is reported by one IDLE; the next one has nothing more to tell.
    EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_ENDED);
    EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_NOTHING);
    EXPECT_FALSE(CTRANSPORT::ISPLAYING());
    // Now rests at the end of the last note, 960 + 480, not at the time the clock had reached.
    EXPECT_EQ(m_pSeq->m_lNow, 1440);
}

// A pass lasts 500 ms. Key 61 would sound to tick 1200 but gets its note-off at the loop end,
// ahead of the note-on that opens the next pass.
TEST_F(TransportTest, LoopRepeatsAndCutsNotesAtTheLoopEnd)
{
    CTRACK* a = Track(0, 0);
    Note(a, 0, 60, 100, 120);
    Note(a, 240, 61, 100, 960);                          // sounds past the loop end
    // Three flags are on, then come the time to go back to, 0, and the time to stop at, 480.
    m_pSeq->m_shuttle = SEQSHUTTLE{1, 1, 1, 0, 480};
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    // Three passes take 1500 ms, so the list ends with the first note of a fourth.
    SEQADVANCECLOCK(1600);
    std::vector<Sent> v = Captured({0x80, 0x90});
    static const struct { double dMs; DWORD dwMsg; } s_aWant[] = {
        { 0, Msg(0x90, 60, 100) }, { 125, Msg(0x80, 60, 0) }, { 250, Msg(0x90, 61, 100) }, { 500, Msg(0x80, 61, 0) },
        { 500, Msg(0x90, 60, 100) }, { 625, Msg(0x80, 60, 0) }, { 750, Msg(0x90, 61, 100) }, { 1000, Msg(0x80, 61, 0) },
        { 1000, Msg(0x90, 60, 100) }, { 1125, Msg(0x80, 60, 0) }, { 1250, Msg(0x90, 61, 100) }, { 1500, Msg(0x80, 61, 0) },
        { 1500, Msg(0x90, 60, 100) },
    };
    ASSERT_EQ(v.size(), sizeof s_aWant / sizeof s_aWant[0]);
    for (size_t i = 0; i < v.size(); i++) {
        EXPECT_NEAR(v[i].dMs, s_aWant[i].dMs, 0.01) << i;
        EXPECT_EQ(v[i].dwMsg, s_aWant[i].dwMsg) << i;
    }
    EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_NOTHING);     // a loop does not end
    EXPECT_TRUE(CTRANSPORT::ISPLAYING());
}

// Starting in the middle of a song first sends the patch and controller values in force there, so
// that the instrument sounds as if the song had been played from the beginning.
TEST_F(TransportTest, StartLaterChasesPatchAndControllers)
{
    CTRACK* a = Track(0, 2);
    Event(a, CEVENT(EVK_PATCH, -1, 5), 0);
    Event(a, CEVENT(EVK_CONTROL, 7, 90), 0);
    Event(a, CEVENT(EVK_CONTROL, 7, 80), 100);
    Event(a, CEVENT(EVK_CONTROL, 10, 30), 200);
    // A patch with bank 3 is sent as controllers 0 and 32 with the values 0 and 3, then the patch
    // itself. The bank of -1 in the patch before it asks for no bank select.
    Event(a, CEVENT(EVK_PATCH, 3, 9), 300);
    Event(a, CEVENT(EVK_CONTROL, 7, 20), 600);          // after the start: played, not chased
    Note(a, 500, 60, 100, 10);
    m_pSeq->SETNOW(480);
    LONG lStart = -1;
    ASSERT_TRUE(CTRANSPORT::START(nullptr, &lStart));
    EXPECT_EQ(lStart, 480);
    SEQADVANCECLOCK(5);
    // Just the latest value is sent: 80 for controller 7, not 90, and patch 9, not 5. All of it
    // carries the start tick 480 rather than the ticks of the events.
    static const DWORD s_aWant[] = { Msg(0xB2, 0, 0), Msg(0xB2, 32, 3), Msg(0xC2, 9, 0), Msg(0xB2, 7, 80), Msg(0xB2, 10, 30) };
    std::vector<Sent> v = Captured({0xB0, 0xC0});
    ASSERT_EQ(v.size(), sizeof s_aWant / sizeof s_aWant[0]);
    for (size_t i = 0; i < v.size(); i++) {
        EXPECT_EQ(v[i].dwMsg, s_aWant[i]) << i;
        EXPECT_EQ(v[i].lTick, 480) << i;
    }
    // Tick 600 comes 125 ms after the start at 480, so the value 20 has been played by now.
    SEQADVANCECLOCK(200);
    v = Captured({0xB0});
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().dwMsg, Msg(0xB2, 7, 20));
}

// The stop comes at tick 96, while keys 60 and 64 still have thousands of ticks to go and the
// pedal is down.
TEST_F(TransportTest, StopLeavesNoNoteHanging)
{
    CTRACK* a = Track(0, 0);
    Note(a, 0, 60, 100, 4000);
    Note(a, 10, 64, 100, 4000);
    Note(a, 20, 60, 90, 50);                             // the same key again, ended early
    Event(a, CEVENT(EVK_CONTROL, 64, 127), 30);          // sustain pedal down
    // This setting is on for the pedal release and controller 121, MIDI's reset of all
    // controllers, expected after the stop.
    m_pSeq->m_midiOutSync.wZeroControllers = 1;
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(100);
    CTRANSPORT::STOP(0);
    int anOn[128] = {};
    for (const Sent& s : Captured({0x80, 0x90})) {
        int nKey = (s.dwMsg >> 8) & 0x7F;
        // A note-on with velocity 0 is a note-off in MIDI and is counted as one.
        anOn[nKey] += (s.dwMsg & 0xF0) == 0x90 && (s.dwMsg >> 16) ? 1 : -1;
    }
    // More note-offs than note-ons are fine; what must not happen is a key left with a note-on too
    // many.
    for (int k = 0; k < 128; k++) EXPECT_LE(anOn[k], 0) << "key " << k;
    std::vector<Sent> c = Captured({0xB0});
    static const DWORD s_aCtrl[] = { Msg(0xB0, 64, 127), Msg(0xB0, 64, 0), Msg(0xB0, 121, 0) };
    ASSERT_EQ(c.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(c[i].dwMsg, s_aCtrl[i]) << i;
    EXPECT_FALSE(CTRANSPORT::ISPLAYING());
    EXPECT_GT(m_pSeq->m_lNow, 0);
}

// The song ends at tick 96, or 100 ms, but no IDLE has told the program so. A new start must
// honour the Now set since and not fail on the playback that has run out.
TEST_F(TransportTest, StartAfterAnUnreportedEndStartsFromNow)
{
    CTRACK* a = Track(0, 0);
    Note(a, 0, 60, 100, 48);
    Note(a, 48, 62, 100, 48);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(500);                                // past the end; no IDLE yet
    m_pSeq->SETNOW(48);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    EXPECT_TRUE(CTRANSPORT::ISPLAYING());
    SEQADVANCECLOCK(500);
    std::vector<Sent> v = Captured({0x90});
    // Three note-ons: keys 60 and 62 in the first run, then 62 again from tick 48.
    ASSERT_EQ(v.size(), 3u);                             // both notes, then the second again
    EXPECT_EQ((v[2].dwMsg >> 8) & 0x7F, 62u);
    EXPECT_EQ(v[2].lTick, 48);
    EXPECT_EQ(Captured({0x80}).size(), 3u);              // none left hanging
}

// The position holds at tick 96 while the pauser exists, so the 1000 ms that pass meanwhile do not
// count and a note added at tick 300 is still ahead.
TEST_F(TransportTest, PauseHoldsPlaybackWhileTheSongChanges)
{
    CTRACK* a = Track(0, 0);
    Note(a, 0, 60, 100, 10);
    Note(a, 480, 61, 100, 10);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(100);
    {
        // The pause lasts as long as this object: the end of the block resumes playback.
        CPAUSER pause(m_pSeq);
        SEQADVANCECLOCK(1000);                           // nothing goes out meanwhile
        EXPECT_EQ(Captured({0x90}).size(), 1u);
        Note(a, 300, 62, 100, 10);                       // added while paused: heard after
    }
    // From tick 96 another 960 ticks are played, which covers the new note at 300 and the old one
    // at 480.
    SEQADVANCECLOCK(1000);
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ((v[1].dwMsg >> 8) & 0x7F, 62u);
    EXPECT_EQ((v[2].dwMsg >> 8) & 0x7F, 61u);
}

// The song ends after 50 ms. IDLE then makes the change to the next song and reports it as
// SEQIDLE_NEXTSEQ rather than as an end.
TEST_F(TransportTest, NextSongFollowsTheEnd)
{
    Note(Track(0, 0), 0, 60, 100, 48);
    CSEQ* pNext = CSEQ::CREATE();
    // The next song has a metronome setting of its own, which must be off too for the count of
    // note-ons to hold.
    pNext->m_metronome.wPlayback = 0;
    CTRACK* b = CTRACK::CREATE(pNext, 0);
    CSTREAM::CREATE(b);
    Note(b, 0, 72, 100, 48);
    CTRANSPORT::SETNEXTSEQ(pNext);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(200);
    EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_NEXTSEQ);
    EXPECT_EQ(CTRANSPORT::M_PSEQPLAY, pNext);
    // The changeover sets the new song going; its note at tick 0 is out after the clock has moved
    // on by 1 ms.
    SEQADVANCECLOCK(1);
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ((v[1].dwMsg >> 8) & 0x7F, 72u);
    CTRANSPORT::STOP(0);
    // The transport goes back to the fixture's song before pNext is destroyed, since TearDown
    // looks after m_pSeq alone.
    CTRANSPORT::SETPLAYSEQ(m_pSeq);
    CSEQ::DESTROY(pNext);
}

// The notes lie at 0, 500, 1000 and 1500 ms. The mute is taken up at 600 and lifted at 1100, so
// just the third note is lost.
TEST_F(TransportTest, MuteDuringPlaybackTakesEffectAtTheNextIdle)
{
    CTRACK* a = Track(0, 0);
    for (int i = 0; i < 4; i++) Note(a, i * 480, 60 + i, 100, 100);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(600);                                // two notes out
    a->SETISMUTE(TRUE);
    // Changing the flag does nothing to the running schedule by itself; this call takes it up.
    CTRANSPORT::IDLE();
    SEQADVANCECLOCK(500);                                // the third is not heard
    a->SETISMUTE(FALSE);
    CTRANSPORT::IDLE();
    SEQADVANCECLOCK(1000);
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ((v[2].dwMsg >> 8) & 0x7F, 63u);
    EXPECT_EQ(Captured({0x80}).size(), 3u);              // each note ended once
}

// A ratio of 64 is the written tempo, so 128 doubles it and tick 480 comes after 250 ms instead of
// 500.
TEST_F(TransportTest, TempoRatioScalesPlayback)
{
    CTRACK* a = Track(0, 0);
    for (int i = 0; i < 3; i++) Note(a, i * 480, 60 + i, 100, 10);
    m_pSeq->m_pTempoMap->SETTEMPORATIOVALUE(1, 128);     // twice as fast
    m_pSeq->m_pTempoMap->SETWHICHTEMPORATIOINEFFECT(1);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(300);
    m_pSeq->m_pTempoMap->SETWHICHTEMPORATIOINEFFECT(0);  // back to the written tempo
    // This call makes the new ratio count from the position reached, tick 576 after 300 ms at
    // double speed. The 384 ticks left to 960 then take 400 ms.
    CTRANSPORT::IDLE();
    SEQADVANCECLOCK(1000);
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[1].dMs, 250, 0.01);
    EXPECT_NEAR(v[2].dMs, 300 + (960 - 576) * 500.0 / 480, 0.6);   // from tick 576 at 120 BPM
}

// Runs the real timing thread, so the test checks order and completeness but no exact times.
TEST_F(TransportTest, RealClockPlaysToTheEnd)
{
    // The clock is switched while the transport has no song; the song is set again afterwards.
    CTRANSPORT::SETPLAYSEQ(nullptr);
    SEQUSEVIRTUALCLOCK(FALSE);
    CTRANSPORT::SETPLAYSEQ(m_pSeq);
    CTRACK* a = Track(0, 0);
    for (int i = 0; i < 10; i++) Note(a, i * 12, 60 + i, 100, 12);   // 125 ms in all
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    int r = SEQIDLE_NOTHING;
    // Polls IDLE as a program would. The bound turns a playback that never ends into a failed test
    // rather than a hang.
    for (int i = 0; i < 1000 && r == SEQIDLE_NOTHING; i++) {       // at most about 10 s
        r = CTRANSPORT::IDLE();
        if (r == SEQIDLE_NOTHING) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(r, SEQIDLE_ENDED);
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 10u);
    for (size_t i = 1; i < v.size(); i++) EXPECT_GT(v[i].dMs, v[i - 1].dMs);   // in time order
    EXPECT_EQ(Captured({0x80}).size(), 10u);
}

// Playback, the program's idling and input from a device thread run at the same time. The fifty
// keys pressed and released must become fifty notes in order of time.
TEST_F(TransportTest, RealClockRecordsInputFromAnotherThread)
{
    CTRANSPORT::SETPLAYSEQ(nullptr);
    SEQUSEVIRTUALCLOCK(FALSE);
    CTRANSPORT::SETPLAYSEQ(m_pSeq);
    CTRACK* a = Track(0, 0);
    for (int i = 0; i < 20; i++) Note(a, i * 6, 60, 100, 5);
    CTRANSPORT::SETRECORDTRACK(3);
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    std::thread device([] {                              // a MIDI input device's callbacks
        for (int i = 0; i < 50; i++) {
            SEQINJECTMIDIIN(Msg(0x90, 40 + i, 100));
            SEQINJECTMIDIIN(Msg(0x80, 40 + i, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The idling goes on for about 100 ms while the device thread sends, so both sides work on the
    // recording together.
    for (int i = 0; i < 20; i++) {
        CTRANSPORT::IDLE();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread is joined before the stop, so that its last note still belongs to the recording.
    device.join();
    CTRANSPORT::STOP(0);
    const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
    ASSERT_EQ(clips.GETCOUNT(), 1);
    ASSERT_EQ(clips[0]->GETCOUNT(), 50);
    for (int i = 1; i < 50; i++) EXPECT_LE(clips[0]->GETAT(i - 1).GETTIME(), clips[0]->GETAT(i).GETTIME());
}

// ---------------------------------------------------------------------------
// Moving Now, rewinding, looping and the metronome's reach.

// keys whose note-ons outnumber their note-offs
static std::vector<int> KeysLeftOn(const std::vector<Sent>& v)
{
    // Expects note messages alone, since anything that is not a sounding note-on counts as an off.
    // Surplus note-offs give a negative count and are not listed.
    int anOn[128] = {};
    for (const Sent& s : v) anOn[(s.dwMsg >> 8) & 0x7F] += (s.dwMsg & 0xF0) == 0x90 && (s.dwMsg >> 16) ? 1 : -1;
    std::vector<int> keys;
    for (int k = 0; k < 128; k++) if (anOn[k] > 0) keys.push_back(k);
    return keys;
}

// Playback is at tick 96 when Now is set to 1440. The note sounding must be ended, the patch and
// controller in force at 1440 sent, and the note at 1200 skipped.
TEST_F(TransportTest, NowSetUnderAPauseMovesPlaybackThere)
{
    CTRACK* a = Track(0, 2);
    Event(a, CEVENT(EVK_PATCH, -1, 5), 0);
    Event(a, CEVENT(EVK_CONTROL, 7, 90), 0);
    Note(a, 0, 60, 100, 4000);                           // sounding at the pause
    Event(a, CEVENT(EVK_PATCH, -1, 9), 1000);
    Event(a, CEVENT(EVK_CONTROL, 7, 40), 1100);
    Note(a, 1200, 62, 100, 10);                          // jumped over
    Note(a, 2400, 64, 100, 10);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(100);
    {
        CPAUSER pause(m_pSeq);
        m_pSeq->SETNOW(1440);                            // a click in the Track view while playing
    }
    // The index and the time of the resume part what comes after the jump from what was sent
    // before it.
    int iResume = SEQGETCAPTURECOUNT();
    double dResume = SEQGETCLOCKMS();
    SEQADVANCECLOCK(500);
    CTRANSPORT::IDLE();
    // 500 ms after the resume the position is 1440 + 480.
    EXPECT_EQ(m_pSeq->m_lNow, 1920);
    SEQADVANCECLOCK(1000);
    std::vector<Sent> chased = Captured({0xB0, 0xC0}, iResume);
    // Patch 9 and value 40 lie in the part jumped over. They were never played, yet they are what
    // holds at tick 1440.
    static const DWORD s_aChase[] = { Msg(0xC2, 9, 0), Msg(0xB2, 7, 40) };
    ASSERT_EQ(chased.size(), 2u);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(chased[i].dwMsg, s_aChase[i]) << i;
        EXPECT_EQ(chased[i].lTick, 1440) << i;
    }
    std::vector<Sent> on = Captured({0x90}, iResume);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].dwMsg, Msg(0x92, 64, 100));
    // Tick 2400 is 960 ticks past 1440, so 1000 ms.
    EXPECT_NEAR(on[0].dMs - dResume, 1000, 0.01);
    EXPECT_TRUE(KeysLeftOn(Captured({0x80, 0x90})).empty());
}

// The stored time counts while its flag is on: with the flag off a rewind goes to 0 although 960
// is stored.
TEST_F(TransportTest, RewindGoesToTheRewindToTimeWhenItIsSet)
{
    static const struct { WORD wRewindTo; LONG lRewindTo, lWant; } s_aCases[] = {
        { 0, 960, 0 }, { 1, 960, 960 }, { 1, 0, 0 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.wRewindTo << " time " << c.lRewindTo);
        m_pSeq->SETNOW(1500);
        m_pSeq->m_shuttle = SEQSHUTTLE{0, c.wRewindTo, 0, c.lRewindTo, 0};
        m_pSeq->REWIND();
        EXPECT_EQ(m_pSeq->m_lNow, c.lWant);
    }
}

// At the wrap the patch and controller in force at the loop start must be sent again: 5 and 90,
// not the 9 and 40 changed to inside the loop. Then comes the note at tick 480.
TEST_F(TransportTest, LoopWrapChasesPatchAndControllersAtTheLoopStart)
{
    CTRACK* a = Track(0, 2);
    Event(a, CEVENT(EVK_PATCH, -1, 5), 0);
    Event(a, CEVENT(EVK_CONTROL, 7, 90), 0);
    Note(a, 480, 60, 100, 10);
    Event(a, CEVENT(EVK_PATCH, -1, 9), 960);             // inside the loop: heard before the wrap
    Event(a, CEVENT(EVK_CONTROL, 7, 40), 1000);
    m_pSeq->m_shuttle = SEQSHUTTLE{1, 1, 1, 480, 1440};
    static const DWORD s_aWant[] = { Msg(0xC2, 5, 0), Msg(0xB2, 7, 90), Msg(0x92, 60, 100) };
    // The start lies before the loop, at its start and inside it; the wrap has to do the same in
    // all three cases.
    for (LONG lFrom : { 0, 480, 700 }) {
        SCOPED_TRACE(testing::Message() << "from " << lFrom);
        CTRANSPORT::STOP(0);
        SEQCLEARCAPTURE();
        m_pSeq->SETNOW(lFrom);
        // The wrap comes when the ticks left to 1440 have been played: from 700 that is 740 ticks,
        // or about 771 ms.
        double dWrap = SEQGETCLOCKMS() + (1440 - lFrom) * 500.0 / 480;
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(dWrap - SEQGETCLOCKMS() + 100);
        std::vector<Sent> v;
        // Keeps what was sent from the wrap on, with a little slack for rounding. The clock stops
        // 100 ms after it, before the patch change at tick 960 is reached again.
        for (const Sent& x : Captured({0x90, 0xB0, 0xC0})) if (x.dMs > dWrap - 0.01) v.push_back(x);
        ASSERT_EQ(v.size(), 3u);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(v[i].dwMsg, s_aWant[i]) << i;
            EXPECT_EQ(v[i].lTick, 480) << i;
            EXPECT_NEAR(v[i].dMs, dWrap, 0.01) << i;
        }
    }
}

// An empty song has no end to run to, so the clicks must not depend on how long the song is. They
// go on for as long as the recording does.
TEST_F(TransportTest, MetronomeKeepsClickingWhileRecordingIntoAnEmptySong)
{
    SEQMETRONOME& m = m_pSeq->m_metronome;
    m.wRecording = 1;
    m.wMidiNote = 1;
    m.wSpeaker = 0;
    m.wChannel = 9;
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    double dStart = SEQGETCLOCKMS();
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    // The frequent IDLE matches a running program and gives the transport the chance to keep
    // adding clicks ahead. 80 seconds hold 160 beats of 500 ms, plus the one at the start.
    for (int i = 0; i < 800; i++) {                      // 80 s at 120 BPM: 161 beats
        SEQADVANCECLOCK(100);
        CTRANSPORT::IDLE();
    }
    std::vector<Sent> clicks;
    for (const Sent& x : Captured({0x90})) if ((x.dwMsg & 0x0F) == 9) clicks.push_back(x);
    ASSERT_EQ(clicks.size(), 161u);
    for (size_t i = 0; i < clicks.size(); i++) {
        EXPECT_EQ(clicks[i].lTick, (LONG)i * 480) << i;
        EXPECT_NEAR(clicks[i].dMs - dStart, i * 500.0, 0.01) << i;
    }
    EXPECT_TRUE(KeysLeftOn(Captured({0x80, 0x90})).size() <= 1u);   // the latest click may still sound
}

// Views edit clips while playing, outside a pause: the schedule follows from
// the position reached, a note sounding at the edit ends when it would have.
struct EditCase {
    const char* pszName;
    BOOL bLoop;                             // a loop over ticks 0..1440
    // Called on the clip of track 0 at about tick 96, between two calls of IDLE.
    void (*pfnEdit)(CSTREAM* p);
    std::vector<std::pair<int, LONG>> want; // (key, tick) of every note-on
    std::vector<int> wantVel = {};          // their velocities, when the case checks them
};

// the note at tick t changed and put back at its index, no sort
static void SetAtNote(CSTREAM* p, LONG t, void (*pfnChange)(CEVENT& e))
{
    // Finds the first event at or after t, so a note at exactly t has to be there.
    int i = p->INDEXFORTIMEGE(t);
    CEVENT e = p->GETAT(i);
    // Works on a copy; the clip changes when SETAT puts it back.
    pfnChange(e);
    p->SETAT(i, e);
}

static void InsertNote(CSTREAM* p, LONG t, int nKey)
{
    CEVENT e(EVK_NOTE);
    e.SETTIME(t); e.SETKEY(nKey); e.SETVELOCITY(100); e.SETDURATION(10);
    p->INSERTAT(p->INDEXFORTIMEGT(t), e);
}

// Edits happen at tick 96. A note inserted at 48 is already behind, so it is heard just in the
// looping case, on the second pass. The looping cases end at tick 480 of that pass, which is why
// their lists stop at key 61.
static const EditCase s_aEdits[] = {
    { "insert ahead", FALSE, [](CSTREAM* p) { InsertNote(p, 720, 64); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 64, 720 }, { 62, 960 } } },
    { "insert behind", FALSE, [](CSTREAM* p) { InsertNote(p, 48, 64); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 62, 960 } } },
    { "remove ahead", FALSE, [](CSTREAM* p) { p->REMOVEAT(p->INDEXFORTIMEGE(960)); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 } } },
    { "move by a sort", FALSE, [](CSTREAM* p) {
          // The note is moved from 480 to 1200, which puts it out of order until the sort places
          // it behind the one at 960.
          int i = p->INDEXFORTIMEGE(480);
          CEVENT e = p->GETAT(i);
          e.SETTIME(1200);
          p->SETAT(i, e);
          p->TEMPORALSORT();
      }, { { 60, 0 }, { 70, 240 }, { 62, 960 }, { 61, 1200 } } },
    // a key, a velocity or a time changed in place, as the Event list and the Piano roll do
    { "key changed in place", FALSE, [](CSTREAM* p) { SetAtNote(p, 960, [](CEVENT& e) { e.SETKEY(65); }); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 65, 960 } } },
    { "velocity changed in place", FALSE, [](CSTREAM* p) { SetAtNote(p, 480, [](CEVENT& e) { e.SETVELOCITY(1); }); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 62, 960 } }, { 100, 100, 1, 100 } },
    { "time changed in place, order kept", FALSE, [](CSTREAM* p) { SetAtNote(p, 960, [](CEVENT& e) { e.SETTIME(1100); }); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 62, 1100 } } },
    { "key changed in place in a loop", TRUE, [](CSTREAM* p) { SetAtNote(p, 0, [](CEVENT& e) { e.SETKEY(66); }); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 62, 960 }, { 66, 0 }, { 70, 240 }, { 61, 480 } } },
    { "insert behind in a loop", TRUE, [](CSTREAM* p) { InsertNote(p, 48, 64); },
      { { 60, 0 }, { 70, 240 }, { 61, 480 }, { 62, 960 }, { 60, 0 }, { 64, 48 }, { 70, 240 }, { 61, 480 } } },
};

// After an edit the events already played must not be repeated and those ahead must follow the new
// clip, while the untouched track 1 plays on as before.
TEST_F(TransportTest, EditsWhilePlayingAreHeardFromThePositionReached)
{
    for (const EditCase& c : s_aEdits) {
        SCOPED_TRACE(c.pszName);
        CTRANSPORT::STOP(0);
        // Each case starts with new tracks, so that one case's edit does not carry over into the
        // next.
        for (int n = 0; n < 2; n++) {
            CTRACK* p = NULL;
            if (m_pSeq->m_tracks.LOOKUP(n, &p)) CTRACK::DESTROY(p);
        }
        CTRACK* a = Track(0, 0);
        Note(a, 0, 60, 100, 1000);                       // sounding at the edit
        Note(a, 480, 61, 100, 10);
        Note(a, 960, 62, 100, 10);
        Note(Track(1, 1), 240, 70, 100, 10);             // another track, not edited
        // The loop to tick 1440 is 1500 ms long, so the 2000 ms of a case reach tick 480 of the
        // second pass.
        m_pSeq->m_shuttle = c.bLoop ? SEQSHUTTLE{1, 1, 1, 0, 1440} : SEQSHUTTLE{0, 0, 0, 0, 0};
        m_pSeq->SETNOW(0);
        SEQCLEARCAPTURE();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(100);
        // Playback is taken up to date before the edit, and the IDLE after the edit is the one
        // that must notice it.
        CTRANSPORT::IDLE();
        c.pfnEdit(a->m_streams[0]);
        CTRANSPORT::IDLE();
        SEQADVANCECLOCK(1900);                           // 2 s in: tick 1920, or 480 of a second pass
        CTRANSPORT::IDLE();
        std::vector<std::pair<int, LONG>> on;
        for (const Sent& x : Captured({0x90})) on.emplace_back((int)((x.dwMsg >> 8) & 0x7F), x.lTick);
        EXPECT_EQ(on, c.want);
        if (!c.wantVel.empty()) {
            std::vector<int> vel;
            for (const Sent& x : Captured({0x90})) vel.push_back((int)((x.dwMsg >> 16) & 0x7F));
            EXPECT_EQ(vel, c.wantVel);
        }
        std::vector<Sent> off = Captured({0x80});
        // Key 60 is searched for also where the edit changed that note to 66: what started as 60
        // must end as 60, at its old end.
        auto it = std::find_if(off.begin(), off.end(), [](const Sent& x) { return ((x.dwMsg >> 8) & 0x7F) == 60; });
        ASSERT_NE(it, off.end());
        EXPECT_EQ(it->lTick, 1000);                      // not cut at the edit
    }
}

// ---------------------------------------------------------------------------
// Recording from the injected input.

struct RecCase { const char* pszName; BOOL bFilter; LONG lFrom, lThru; int nWant; LONG lFirstTick; int nFirstDur; };

// The four inputs come at ticks 96, 288, 480 and 576 and make a note, a controller and a pitch
// bend. The time filter decides which of these go into the clip.
TEST_F(TransportTest, RecordBuildsTheClipWithTheTimeFilter)
{
    // Both limits are inclusive: 96 to 480 keeps the note and the controller but not the bend.
    // nWant 0 still expects a clip, an empty one, and nFirstDur 0 leaves the duration unchecked.
    static const RecCase s_aCases[] = {
        { "no filter", FALSE, 0, 0, 3, 96, 192 },
        { "filter keeps the later events", TRUE, 400, 2000, 2, 480, 0 },
        { "both ends are kept", TRUE, 96, 480, 2, 96, 192 },
        { "nothing inside: an empty take", TRUE, 2000, 3000, 0, 0, 0 },
    };
    for (const RecCase& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        SEQCLEARCAPTURE();
        m_pSeq->SETNOW(0);
        CTRANSPORT::SETRECORDTRACK(5);
        m_pSeq->m_midiInFilter.wTypes = 0x7F;
        if (c.bFilter) CTRANSPORT::ENABLERECORDTIMEFILTER(c.lFrom, c.lThru); else CTRANSPORT::DISABLERECORDTIMEFILTER();
        ASSERT_TRUE(CTRANSPORT::STARTRECORD());
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(100);  SEQINJECTMIDIIN(Msg(0x93, 60, 99));     // tick 96
        SEQADVANCECLOCK(200);  SEQINJECTMIDIIN(Msg(0x83, 60, 0));      // tick 288
        // An IDLE in the middle must not split the take or lose what came before it.
        CTRANSPORT::IDLE();
        SEQADVANCECLOCK(200);  SEQINJECTMIDIIN(Msg(0xB3, 7, 55));      // tick 480
        SEQADVANCECLOCK(100);  SEQINJECTMIDIIN(Msg(0xE3, 0, 0x40));    // tick 576
        SEQADVANCECLOCK(100);
        CTRANSPORT::STOP(0);
        const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
        ASSERT_EQ(clips.GETCOUNT(), 1);
        CSTREAM* p = clips[0];
        EXPECT_EQ(CTRANSPORT::GETCURRENTRECORDSTREAM(), p);      // still known after the stop
        EXPECT_EQ(p->GETTRACK()->m_nNumber, 5);
        ASSERT_EQ(p->GETCOUNT(), c.nWant);
        // The empty take is destroyed like the others, so that the next case finds just its own in
        // the list.
        if (c.nWant == 0) { CSTREAM::DESTROY(p); continue; }
        EXPECT_EQ(p->GETAT(0).GETTIME(), c.lFirstTick);
        // The channel comes from the low nibble of the input's status, 0x93.
        EXPECT_EQ(p->GETAT(0).GETCHANNEL(), 3);
        if (c.nFirstDur) {
            EXPECT_EQ(p->GETAT(0).GETDURATION(), c.nFirstDur);
        }
        CSTREAM::DESTROY(p);
        EXPECT_EQ(CTRANSPORT::GETSTREAMSLASTRECORDED().GETCOUNT(), 0);   // a destroyed take leaves the list
    }
}

// Each pass of a looped recording gives a clip of its own. Cancelling removes the take of the last
// finished pass and leaves the one being recorded.
TEST_F(TransportTest, LoopRecordingMakesOneTakePerPassAndZapsTheLast)
{
    m_pSeq->m_shuttle = SEQSHUTTLE{1, 1, 1, 0, 480};     // 500 ms passes
    CTRANSPORT::SETRECORDTRACK(1);
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    // No pass has been finished yet, so there is nothing to cancel.
    EXPECT_FALSE(CTRANSPORT::CANCANCELLOOPRECORDTAKE());
    ASSERT_TRUE(CTRANSPORT::GETCURRENTRECORDSTREAM());   // open before anything is played
    EXPECT_EQ(CTRANSPORT::GETCURRENTRECORDSTREAM()->GETTRACK()->m_nNumber, 1);
    static const int s_anKey[3] = { 60, 62, 64 };
    for (int nPass = 0; nPass < 3; nPass++) {
        // The clock reads 100, 600 and 1100 ms at the note-ons, each 100 ms into its pass. That is
        // why both takes that are left start at tick 96.
        SEQADVANCECLOCK(nPass ? 400 : 100);             // 100 ms into the pass
        SEQINJECTMIDIIN(Msg(0x90, s_anKey[nPass], 100));
        SEQADVANCECLOCK(50);
        SEQINJECTMIDIIN(Msg(0x80, s_anKey[nPass], 0));
        SEQADVANCECLOCK(nPass < 2 ? 50 : 10);            // the last pass stays open
        // This call comes 200 ms into the first two passes and 160 ms into the third, so two takes
        // are finished at the end of the loop.
        CTRANSPORT::IDLE();
    }
    ASSERT_TRUE(CTRANSPORT::CANCANCELLOOPRECORDTAKE());
    EXPECT_TRUE(CTRANSPORT::CANCELLOOPRECORDTAKE());     // the second pass's take
    // A second cancel in the same pass is not offered, although the first pass's take still
    // exists.
    EXPECT_FALSE(CTRANSPORT::CANCANCELLOOPRECORDTAKE());
    CTRANSPORT::STOP(0);
    const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
    // Left are the first take and the one open at the stop, with keys 60 and 64.
    ASSERT_EQ(clips.GETCOUNT(), 2);
    EXPECT_EQ(clips[0]->GETAT(0).GETKEY(), 60);
    EXPECT_EQ(clips[1]->GETAT(0).GETKEY(), 64);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(clips[i]->GETAT(0).GETTIME(), 96);
        EXPECT_EQ(clips[i]->GETAT(0).GETDURATION(), 48);
    }
}

// Recording starts at tick 48 of a running playback. Setting another record track opens a clip
// there and keeps the one before it, so the stop leaves two.
TEST_F(TransportTest, ChangingTheRecordTrackWhileRecordingStartsAClipThere)
{
    Note(Track(0, 0), 480, 60, 100, 1);                  // the song ends at 500 ms
    CTRANSPORT::SETRECORDTRACK(1);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(50);
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());             // while playing
    SEQADVANCECLOCK(50);
    SEQINJECTMIDIIN(Msg(0x90, 60, 100));
    // On and off come at the same tick, 96, and the note gets a duration of 1 rather than 0.
    SEQINJECTMIDIIN(Msg(0x80, 60, 0));
    CTRANSPORT::SETRECORDTRACK(2);
    ASSERT_TRUE(CTRANSPORT::GETCURRENTRECORDSTREAM());
    EXPECT_EQ(CTRANSPORT::GETCURRENTRECORDSTREAM()->GETTRACK()->m_nNumber, 2);
    // The clock is now at 2100 ms, tick 2016, far beyond the song's last note; while recording,
    // that is no end.
    SEQADVANCECLOCK(2000);                               // recording goes on past the end
    EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_NOTHING);
    // This key is not released. The stop, at the same tick, ends the note, again with a duration
    // of 1.
    SEQINJECTMIDIIN(Msg(0x90, 62, 100));
    CTRANSPORT::STOP(0);
    const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
    ASSERT_EQ(clips.GETCOUNT(), 2);
    static const struct { int nTrack, nKey; LONG t; int nDur; } s_aWant[] = { { 1, 60, 96, 1 }, { 2, 62, 2016, 1 } };
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(clips[i]->GETTRACK()->m_nNumber, s_aWant[i].nTrack);
        ASSERT_EQ(clips[i]->GETCOUNT(), 1);
        EXPECT_EQ(clips[i]->GETAT(0).GETKEY(), s_aWant[i].nKey);
        EXPECT_EQ(clips[i]->GETAT(0).GETTIME(), s_aWant[i].t);
        EXPECT_EQ(clips[i]->GETAT(0).GETDURATION(), s_aWant[i].nDur);   // held to the stop, or ended at once
    }
}

// Lives on from test to test, so each test that uses it clears it first.
static std::vector<std::pair<UINT, UINT_PTR>> s_posted;
// Takes the place of posting to a window, so no real window is needed behind the handle.
static void RecordPost(HWND, UINT msg, UINT_PTR w, LONG_PTR) { s_posted.emplace_back(msg, w); }

// A step ends when the last key of the chord is released, and then one message is posted. Input
// that arrives after that waits until the program has had the chance to move the step position.
TEST_F(TransportTest, StepRecordingPostsOncePerChord)
{
    s_posted.clear();
    SEQSETPOSTHOOK(RecordPost);
    CTRACK* t = Track(0, 0);
    CSTREAM* p = CSTREAM::CREATE(t, 1, FALSE, TRUE);
    // A made-up handle: the hook receives the messages, and nothing is sent to a window.
    HWND hwnd = (HWND)(UINT_PTR)0x1234;
    ASSERT_TRUE(CTRANSPORT::STARTSTEPRECORDING(p, hwnd));
    // New steps go to tick 480 and get a duration of 240, whatever time the keys are held.
    CTRANSPORT::SETSTEPRECORDPROPS(480, 240, 0);
    SEQINJECTMIDIIN(Msg(0x90, 60, 100));
    SEQINJECTMIDIIN(Msg(0x90, 64, 90));
    SEQINJECTMIDIIN(Msg(0x80, 60, 0));
    EXPECT_EQ(p->GETCOUNT(), 0);                         // the input goes in at the idle
    CTRANSPORT::IDLE();
    EXPECT_EQ(p->GETCOUNT(), 2);
    EXPECT_TRUE(s_posted.empty());                       // a key of the chord is still held
    // the next step's keys come before the window has moved the position on:
    // they wait for the idle after the step's message
    SEQINJECTMIDIIN(Msg(0x90, 64, 0));
    SEQINJECTMIDIIN(Msg(0x90, 67, 100));
    SEQINJECTMIDIIN(Msg(0x80, 67, 0));
    CTRANSPORT::IDLE();
    // The release of key 64 completed the chord and posted its message; key 67 is held back and
    // not yet in the clip.
    ASSERT_EQ(s_posted.size(), 1u);
    EXPECT_EQ(s_posted[0].first, (UINT)SEQMSG_STEPRECORDED);
    EXPECT_EQ(p->GETCOUNT(), 2);
    // Does what the window would do on the message: the next step goes to 720 with a duration of
    // 120. The IDLE after it puts key 67 there.
    CTRANSPORT::SETSTEPRECORDPROPS(720, 120, 0);
    CTRANSPORT::IDLE();
    SEQINJECTMIDIIN(Msg(0x90, 69, 100));                 // before the stop, not yet in: kept
    // Stopping takes in the input still waiting, so key 69 is recorded although no IDLE came in
    // between.
    CTRANSPORT::STOPSTEPRECORDING();
    SEQINJECTMIDIIN(Msg(0x90, 71, 100));                 // after the stop: not recorded
    CTRANSPORT::IDLE();
    ASSERT_EQ(p->GETCOUNT(), 4);
    static const struct { LONG t; int nKey, nDur; } s_aWant[] = { { 480, 60, 240 }, { 480, 64, 240 }, { 720, 67, 120 }, { 720, 69, 120 } };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p->GETAT(i).GETTIME(), s_aWant[i].t);
        EXPECT_EQ(p->GETAT(i).GETKEY(), s_aWant[i].nKey);
        EXPECT_EQ(p->GETAT(i).GETDURATION(), s_aWant[i].nDur);
    }
    // One message for the chord and one for key 67. Key 69 was still held at the stop, so its step
    // posted none.
    EXPECT_EQ(s_posted.size(), 2u);
}

// The input device's thread plays steps while the program's thread idles, reads
// the clip, moves the step position on and changes the song's input settings:
// the thread touches neither the clip nor the song (ThreadSanitizer's build
// checks it). Each step lands where the position was moved after the one before.
static std::atomic<int> s_nStepPosts{0};
// Counts the step message and ignores others. The counter is atomic because two threads are at
// work during the test that reads it.
static void CountStepPost(HWND, UINT msg, UINT_PTR, LONG_PTR) { if (msg == SEQMSG_STEPRECORDED) s_nStepPosts++; }

TEST_F(TransportTest, StepRecordingFromTheInputThreadGoesInAtTheIdle)
{
    s_nStepPosts = 0;
    SEQSETPOSTHOOK(CountStepPost);
    // The echo is on, so each key pressed on the input thread also goes out and can be counted at
    // the end.
    m_pSeq->m_midiEcho = CMIDIECHO{1, 0, -1, 0, 0};
    CSTREAM* p = CSTREAM::CREATE(Track(0, 0), 1, FALSE, TRUE);
    ASSERT_TRUE(CTRANSPORT::STARTSTEPRECORDING(p, (HWND)(UINT_PTR)0x1234));
    CTRANSPORT::SETSTEPRECORDPROPS(0, 60, 0);
    CTRANSPORT::IDLE();
    enum { STEPS = 200 };
    std::atomic<bool> bDone{false};
    std::thread device([&bDone] {
        for (int i = 0; i < STEPS; i++) {
            SEQINJECTMIDIIN(Msg(0x90, 40 + i % 40, 100));
            SEQINJECTMIDIIN(Msg(0x80, 40 + i % 40, 0));
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        bDone = true;
    });
    long lSum = 0;
    // Goes on until the device has finished and all its steps have been posted. The bound on the
    // passes keeps a lost step from hanging the test.
    for (int k = 0; k < 1000000 && (!bDone || s_nStepPosts < STEPS); k++) {
        CTRANSPORT::IDLE();
        // Reads the clip on the program's thread without a lock, which is sound just as long as
        // the input thread leaves the clip alone.
        for (int i = 0; i < p->GETCOUNT(); i++) lSum += p->GETAT(i).GETKEY();
        // The position follows the number of steps posted: after 3 messages it is 180, where step
        // 3 belongs, counting from 0.
        CTRANSPORT::SETSTEPRECORDPROPS(60 * (LONG)s_nStepPosts, 60, 0);
        // The song's input settings are written here while the device thread sends, so that thread
        // must not read them from the song.
        m_pSeq->m_midiEcho.nVelPlus = (short)(k % 3);
        m_pSeq->m_midiInFilter.wTypes = 0x7F;
        CMIDIECHO::SETLOCALONPORT(-1);
    }
    // Joined first, so that nothing is injected while the recording is stopped and checked.
    device.join();
    CTRANSPORT::STOPSTEPRECORDING();
    EXPECT_GT(lSum, 0);
    ASSERT_EQ(s_nStepPosts, STEPS);
    ASSERT_EQ(p->GETCOUNT(), STEPS);
    for (int i = 0; i < STEPS; i++) {
        EXPECT_EQ(p->GETAT(i).GETTIME(), 60 * i);
        EXPECT_EQ(p->GETAT(i).GETKEY(), 40 + i % 40);
    }
    EXPECT_EQ(Captured({0x90}).size(), (size_t)STEPS);     // every key echoed
}

// With the macro enabled, key 36 acts as a shift: a key pressed while it is held becomes a message
// to the window and is neither echoed nor played.
TEST_F(TransportTest, RemoteKeysEchoAndLastKey)
{
    s_posted.clear();
    SEQSETPOSTHOOK(RecordPost);
    // The echo's fields appear in the result further down: channel 4, key plus 12 and velocity
    // minus 10 turn key 40 at 100 into 0x94, 52, 90.
    m_pSeq->m_midiEcho = CMIDIECHO{1, 0, 4, 12, -10};
    CTRANSPORT::IDLE();                                  // the input sees the song's settings from the idle on
    // Clears a key left over from before; the null pointer says the value is not wanted.
    CTRANSPORT::GETLASTMIDIKEYPRESSED(nullptr);
    CTRANSPORT::ENABLEMIDIMACRO((HWND)(UINT_PTR)0x99, 36);
    SEQINJECTMIDIIN(Msg(0x90, 40, 100));                 // shift not held: a normal key
    int nKey = -1;
    EXPECT_TRUE(CTRANSPORT::GETLASTMIDIKEYPRESSED(&nKey));
    EXPECT_EQ(nKey, 40);
    // Asking takes the key away, so a second call without new input finds none.
    EXPECT_FALSE(CTRANSPORT::GETLASTMIDIKEYPRESSED(&nKey));
    SEQINJECTMIDIIN(Msg(0x90, 36, 100));
    SEQINJECTMIDIIN(Msg(0x90, 50, 100));
    SEQINJECTMIDIIN(Msg(0x80, 50, 0));
    SEQINJECTMIDIIN(Msg(0x80, 36, 0));
    // One message for four inputs: the shift key itself and the releases post nothing. The posted
    // value is the number of the key.
    ASSERT_EQ(s_posted.size(), 1u);
    EXPECT_EQ(s_posted[0].first, (UINT)SEQMSG_MIDIREMOTEKEY);
    EXPECT_EQ(s_posted[0].second, 50u);
    CTRANSPORT::DISABLEMIDIMACRO();
    // only key 40 was echoed: to channel 5, an octave up, softer
    std::vector<Sent> v = Captured({0x80, 0x90});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].dwMsg, Msg(0x94, 52, 90));
    // Port 0 is the one the echo goes to. Once it is named as the local-on port, the next key must
    // not be echoed.
    CMIDIECHO::SETLOCALONPORT(0);
    SEQINJECTMIDIIN(Msg(0x90, 41, 100));
    EXPECT_EQ(Captured({0x90}).size(), 1u);              // the local-on port gets no echo
    // This setting does not belong to the song, so it is put back here or it would last into later
    // tests.
    CMIDIECHO::SETLOCALONPORT(-1);
}

class CountInAdvise : public ISEQSTARTPLAYADVISE {
public:
    std::vector<int> beats;
    // The default of -1 matches no beat, so the count-in runs through.
    int nGiveUpAt = -1, nSyncPolls = 0;
    BOOL ONCOUNTIN(int nBeat) override
    {
        // A beat may be reported more than once while it lasts; repeats are dropped, so the list
        // has one entry a beat.
        if (beats.empty() || beats.back() != nBeat) beats.push_back(nBeat);
        // Answering TRUE gives up the start.
        return nBeat == nGiveUpAt;
    }
    // Gives up at the fifth poll, so a wait for sync that does not come ends soon.
    BOOL ONWAITFORMIDISYNC() override { return ++nSyncPolls >= 5; }
    BOOL ONWAITFORSMPTE() override { return ++nSyncPolls >= 5; }
    BOOL ONCHASETO(int, int, int, int) override { return FALSE; }
    BOOL ONPOLL() override { return FALSE; }
};

// One measure of count-in is four beats, 2000 ms, and START returns when it is over. Giving up at
// any time makes START answer FALSE.
TEST_F(TransportTest, CountInBeforeRecordingAndGivingUp)
{
    m_pSeq->m_metronome.wCountIn = 1;
    m_pSeq->m_metronome.wRecording = 0;
    // Beats count from 0: giving up at beat 2 has reported 0, 1 and 2, hence three.
    static const struct { int nGiveUpAt; BOOL bStarts; size_t nBeats; } s_aCases[] = { { -1, TRUE, 4 }, { 2, FALSE, 3 } };
    for (const auto& c : s_aCases) {
        SEQCLEARCAPTURE();
        CountInAdvise adv;
        adv.nGiveUpAt = c.nGiveUpAt;
        ASSERT_TRUE(CTRANSPORT::STARTRECORD());
        double dBefore = SEQGETCLOCKMS();
        EXPECT_EQ(CTRANSPORT::START(&adv), c.bStarts);
        // The number of beats is checked also for the start given up, where the count-in breaks
        // off at once.
        EXPECT_EQ(adv.beats.size(), c.nBeats);
        if (c.bStarts) {
            EXPECT_NEAR(SEQGETCLOCKMS() - dBefore, 2000, 0.01);   // four beats at 120 BPM
            EXPECT_EQ(Captured({0x90}).size(), 4u);
            EXPECT_EQ(Captured({0x90})[0].dwMsg, Msg(0x99, 76, 127));   // the accented first beat
        }
        CTRANSPORT::STOP(0);
        CTRANSPORT::STOPRECORD();
    }
    m_pSeq->SETCLOCKSOURCE(1);                           // MIDI sync that never comes
    CountInAdvise adv;
    EXPECT_FALSE(CTRANSPORT::START(&adv));
    EXPECT_EQ(adv.nSyncPolls, 5);
    SEQINJECTMIDIIN(0xFA);
    CountInAdvise adv2;
    EXPECT_FALSE(CTRANSPORT::START(&adv2));              // a start before the wait does not count
}

// ---------------------------------------------------------------------------
// System-exclusive input.

typedef std::vector<BYTE> Bytes;

// the events of the one take, as (kind, tick) and the sysx bytes
struct Took { int nKind; LONG lTick; Bytes ab; };

// With no take or more than one the list comes back empty, so a test that expects events fails at
// the size check and does not read the wrong clip.
static std::vector<Took> TakeEvents()
{
    std::vector<Took> v;
    const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
    if (clips.GETCOUNT() != 1) return v;
    for (int i = 0; i < clips[0]->GETCOUNT(); i++) {
        const CEVENT& e = clips[0]->GETAT(i);
        const BYTE* p = e.GETSYSXDATA();
        // A note has no sysx data, so its pointer is null and its bytes are left empty.
        v.push_back(Took{e.GETKIND(), e.GETTIME(), p ? Bytes(p, p + e.GETSYSXLENGTH()) : Bytes()});
    }
    return v;
}

// An empty list is passed on as a null pointer, the form in which a device error is injected.
static void InjectLong(const Bytes& ab) { SEQINJECTMIDIINLONG(ab.empty() ? nullptr : ab.data(), (DWORD)ab.size()); }

struct Buffer { double dAtMs; Bytes ab; };             // no bytes: the device reports a broken message
struct SysxCase { const char* pszName; std::vector<Buffer> buffers; std::vector<Took> want; };

// Sysx input comes in buffers cut at arbitrary places. The recording joins them into whole
// messages, each with the time of the buffer its F0 was in, and drops what was broken off.
TEST_F(TransportTest, RecordsSysxJoinedFromTheInputBuffers)
{
    // Times are in milliseconds from the start: 100 ms are tick 96 and 200 ms tick 192. The
    // message split over 100, 150 and 300 ms is one event at 96, and the one broken off by a new
    // F0 leaves just the second, at 192.
    static const SysxCase s_aCases[] = {
        { "one buffer", { { 100, { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7 } } },
          { { EVK_SYSX, 96, { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7 } } } },
        { "split over three buffers: timed at its F0", { { 100, { 0xF0, 0x41, 0x10 } }, { 150, { 0x42, 0x12 } }, { 300, { 0x40, 0xF7 } } },
          { { EVK_SYSX, 96, { 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0xF7 } } } },
        { "real-time bytes inside are left out", { { 100, { 0xF0, 0x7E, 0xF8, 0x7F, 0xFE, 0x01, 0xF7 } } },
          { { EVK_SYSX, 96, { 0xF0, 0x7E, 0x7F, 0x01, 0xF7 } } } },
        { "two messages in one buffer", { { 200, { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 } } },
          { { EVK_SYSX, 192, { 0xF0, 0x01, 0xF7 } }, { EVK_SYSX, 192, { 0xF0, 0x02, 0xF7 } } } },
        { "stray bytes before the F0 are skipped", { { 100, { 0x12, 0x34, 0xF7, 0xF0, 0x05, 0xF7 } } },
          { { EVK_SYSX, 96, { 0xF0, 0x05, 0xF7 } } } },
        { "a new F0 drops the message broken off", { { 100, { 0xF0, 0x41, 0x10 } }, { 200, { 0xF0, 0x42, 0xF7 } } },
          { { EVK_SYSX, 192, { 0xF0, 0x42, 0xF7 } } } },
        { "a status byte breaks it off", { { 100, { 0xF0, 0x41, 0x90, 0x3C, 0xF7 } } }, {} },
        { "a device error drops the message begun", { { 100, { 0xF0, 0x41 } }, { 120, {} }, { 150, { 0x10, 0xF7 } } }, {} },
    };
    for (const SysxCase& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(0);
        CTRANSPORT::SETRECORDTRACK(2);
        ASSERT_TRUE(CTRANSPORT::STARTRECORD());
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        double dAt = 0;
        for (const Buffer& b : c.buffers) {
            // The times count from the start of the case, so the clock moves on by the difference
            // to the buffer before.
            SEQADVANCECLOCK(b.dAtMs - dAt);
            dAt = b.dAtMs;
            InjectLong(b.ab);
        }
        SEQADVANCECLOCK(50);
        CTRANSPORT::STOP(0);
        std::vector<Took> v = TakeEvents();
        ASSERT_EQ(v.size(), c.want.size());
        for (size_t i = 0; i < v.size(); i++) {
            EXPECT_EQ(v[i].nKind, c.want[i].nKind) << i;
            EXPECT_EQ(v[i].lTick, c.want[i].lTick) << i;
            EXPECT_EQ(v[i].ab, c.want[i].ab) << i;
        }
        // The take is destroyed so that the next case, which records on the same track, starts
        // without it. The count is checked first, because there may be no take.
        if (CTRANSPORT::GETSTREAMSLASTRECORDED().GETCOUNT()) CSTREAM::DESTROY(CTRANSPORT::GETSTREAMSLASTRECORDED()[0]);
    }
}

// Recorded at 500 ms, the message must go out again at tick 480 when the song is played from the
// start.
TEST_F(TransportTest, RecordedSysxPlaysBack)
{
    CTRANSPORT::SETRECORDTRACK(0);
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(500);
    InjectLong({ 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 });
    SEQADVANCECLOCK(100);
    CTRANSPORT::STOP(0);
    // What was captured so far is dropped, so the single entry expected below comes from the
    // playback.
    SEQCLEARCAPTURE();
    m_pSeq->SETNOW(0);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(1000);
    std::vector<Sent> v = Captured({0xF0});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].lTick, 480);
}

// A message one byte over the limit is dropped whole, one of exactly the limit is kept, and the
// joining must work again for the short message that follows.
TEST_F(TransportTest, SysxLongerThanAnEventHoldsIsDropped)
{
    CTRANSPORT::SETRECORDTRACK(1);
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    // F0, the data, F7: one byte too long, then exactly as long as allowed
    for (DWORD cbWhole : { (DWORD)SEQ_MAXSYSXLENGTH + 1, (DWORD)SEQ_MAXSYSXLENGTH }) {
        SEQADVANCECLOCK(100);
        // The filler 0x55 is a plain data byte, so just the length can be the reason for dropping
        // the message.
        Bytes ab(cbWhole, 0x55);
        ab.front() = 0xF0;
        ab.back() = 0xF7;
        for (size_t i = 0; i < ab.size(); i += 0x10000)          // in 64 KiB buffers
            SEQINJECTMIDIINLONG(ab.data() + i, (DWORD)std::min<size_t>(0x10000, ab.size() - i));
    }
    SEQADVANCECLOCK(100);
    InjectLong({ 0xF0, 0x01, 0xF7 });                    // what follows is still recorded
    SEQADVANCECLOCK(100);
    CTRANSPORT::STOP(0);
    std::vector<Took> v = TakeEvents();
    ASSERT_EQ(v.size(), 2u);
    // The message that was too long came at tick 96 and left nothing; the one that fits came at
    // 200 ms, tick 192.
    EXPECT_EQ(v[0].lTick, 192);
    EXPECT_EQ(v[0].ab.size(), (size_t)SEQ_MAXSYSXLENGTH);
    EXPECT_EQ(v[1].ab, Bytes({ 0xF0, 0x01, 0xF7 }));
}

struct SysxFilterCase {
    const char* pszName;
    WORD wTypes, wChannels;
    BOOL bTimeFilter;
    BOOL bRecord;                       // FALSE: only playing
    // Kind and tick of the events wanted, in clip order. It stays empty where nothing is recorded.
    std::vector<std::pair<int, LONG>> want;
};

// The type and channel masks act on channel messages; sysx has neither, so it passes even with
// both masks at 0. The time filter does hold for it.
TEST_F(TransportTest, SysxFollowsTheTimeFilterButHasNoTypeOrChannel)
{
    // Each case plays the same input, a note and a sysx at tick 96 and again at 480. With the
    // filter starting at 400 just the second pair is left.
    static const SysxFilterCase s_aCases[] = {
        { "everything", 0x7F, 0xFFFF, FALSE, TRUE, { { EVK_NOTE, 96 }, { EVK_SYSX, 96 }, { EVK_NOTE, 480 }, { EVK_SYSX, 480 } } },
        { "no type and no channel: sysx only", 0, 0, FALSE, TRUE, { { EVK_SYSX, 96 }, { EVK_SYSX, 480 } } },
        { "only notes", 0x03, 0xFFFF, FALSE, TRUE, { { EVK_NOTE, 96 }, { EVK_SYSX, 96 }, { EVK_NOTE, 480 }, { EVK_SYSX, 480 } } },
        { "time filter from 400", 0x7F, 0xFFFF, TRUE, TRUE, { { EVK_NOTE, 480 }, { EVK_SYSX, 480 } } },
        { "playing without recording", 0x7F, 0xFFFF, FALSE, FALSE, {} },
    };
    for (const SysxFilterCase& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(0);
        m_pSeq->m_midiInFilter = SEQMIDIINFILTER{c.wTypes, c.wChannels};
        if (c.bTimeFilter) CTRANSPORT::ENABLERECORDTIMEFILTER(400, 2000); else CTRANSPORT::DISABLERECORDTIMEFILTER();
        CTRANSPORT::SETRECORDTRACK(4);
        if (c.bRecord) {
            ASSERT_TRUE(CTRANSPORT::STARTRECORD());
        }
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        for (LONG lAtMs : { 100, 500 }) {
            // The first note is released 50 ms after it starts, at 150 ms, so another 350 ms lead
            // to 500.
            SEQADVANCECLOCK(lAtMs == 100 ? 100 : 350);
            SEQINJECTMIDIIN(Msg(0x92, 60, 100));
            InjectLong({ 0xF0, 0x43, 0x20, 0xF7 });
            SEQADVANCECLOCK(50);
            SEQINJECTMIDIIN(Msg(0x82, 60, 0));
        }
        SEQADVANCECLOCK(50);
        CTRANSPORT::STOP(0);
        const CSTREAMPTRARRAY& clips = CTRANSPORT::GETSTREAMSLASTRECORDED();
        // Input during plain playback must not make a clip, so there is nothing to look into or
        // destroy.
        if (!c.bRecord) { EXPECT_EQ(clips.GETCOUNT(), 0); continue; }
        std::vector<Took> v = TakeEvents();
        ASSERT_EQ(v.size(), c.want.size());
        for (size_t i = 0; i < v.size(); i++) {
            EXPECT_EQ(v[i].nKind, c.want[i].first) << i;
            EXPECT_EQ(v[i].lTick, c.want[i].second) << i;
        }
        CSTREAM::DESTROY(clips[0]);
    }
}

// The sysx comes ahead of the key and must neither be stored nor keep the key from being taken as
// a step.
TEST_F(TransportTest, StepRecordingTakesNoSysx)
{
    CSTREAM* p = CSTREAM::CREATE(Track(0, 0), 1, FALSE, TRUE);
    ASSERT_TRUE(CTRANSPORT::STARTSTEPRECORDING(p, nullptr));
    CTRANSPORT::SETSTEPRECORDPROPS(0, 120, 0);
    InjectLong({ 0xF0, 0x01, 0xF7 });
    SEQINJECTMIDIIN(Msg(0x90, 60, 100));
    SEQINJECTMIDIIN(Msg(0x80, 60, 0));
    CTRANSPORT::IDLE();
    CTRANSPORT::STOPSTEPRECORDING();
    ASSERT_EQ(p->GETCOUNT(), 1);
    EXPECT_EQ(p->GETAT(0).GETKIND(), EVK_NOTE);
}

// ---------------------------------------------------------------------------
// The metronome on the PC speaker.

// a speaker that holds its caller until the test lets it go (5 s at most)
struct HeldSpeaker {
    // Guards the fields below, which are used by the thread that sounds the clicks and by the
    // test.
    std::mutex m;
    std::condition_variable cv;
    std::vector<DWORD> hz;
    // How many callers are inside the speaker at the moment: 1 while it holds one, 0 once it has
    // let go.
    int nInside = 0;
    // bRelease stays TRUE once it is set, so later clicks pass straight through. bTimedOut tells
    // that a caller went on because the five seconds were over and not because the test let it go.
    BOOL bRelease = FALSE, bTimedOut = FALSE;
};
// The hook is a plain function without a context argument, so it finds the test's object here. Set
// it before the hook is installed.
static HeldSpeaker* s_pSpeaker = nullptr;

static void HoldingSpeaker(DWORD dwHz, DWORD)
{
    HeldSpeaker& k = *s_pSpeaker;
    std::unique_lock<std::mutex> lock(k.m);
    // The pitch is stored before the wait, so the test sees the click while it is still held.
    k.hz.push_back(dwHz);
    k.nInside++;
    k.cv.notify_all();
    // The wait gives up the lock, which lets the test look at the counts and set bRelease
    // meanwhile.
    if (!k.cv.wait_for(lock, std::chrono::seconds(5), [&k] { return k.bRelease; })) k.bTimedOut = TRUE;
    k.nInside--;
    k.cv.notify_all();
}

// Makes no sound; the clicks are captured all the same.
static void SilentSpeaker(DWORD, DWORD) {}

// Adds a metronome that clicks during playback, with an accent. The song's note at tick 1920 lets
// the beats 0, 480, 960, 1440 and 1920 sound, five clicks in all.
class MetronomeTest : public TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        SEQSETSPEAKERHOOK(SilentSpeaker);
        SEQMETRONOME& m = m_pSeq->m_metronome;
        m.wPlayback = 1;
        m.wAccent = 1;
        Note(Track(0, 0), 1920, 60, 100, 10);            // one 4/4 measure, then the last note
    }
    void TearDown() override
    {
        // The base class stops playback first, so the speaker hook is not taken away under a
        // running metronome.
        TransportTest::TearDown();
        SEQSETSPEAKERHOOK(nullptr);
    }
    // Clicks on the speaker are captured under a port number of their own, with the pitch in
    // dwMsg.
    static std::vector<SEQCAPTURED> SpeakerClicks()
    {
        std::vector<SEQCAPTURED> v;
        for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            if (c.nPort == SEQCAPTURE_SPEAKER) v.push_back(c);
        }
        return v;
    }
};

// Each output is switched by itself, so the five clicks go to one, both or neither.
TEST_F(MetronomeTest, ClicksOnTheSpeakerTheMidiNoteOrBoth)
{
    static const struct { WORD wMidiNote, wSpeaker; size_t nMidi, nSpeaker; } s_aCases[] = {
        { 1, 0, 5, 0 }, { 0, 1, 0, 5 }, { 1, 1, 5, 5 }, { 0, 0, 0, 0 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << "midi " << c.wMidiNote << " speaker " << c.wSpeaker);
        SEQCLEARCAPTURE();
        m_pSeq->SETNOW(0);
        m_pSeq->m_metronome.wMidiNote = c.wMidiNote;
        m_pSeq->m_metronome.wSpeaker = c.wSpeaker;
        double dStart = SEQGETCLOCKMS();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(3000);
        CTRANSPORT::STOP(0);
        std::vector<Sent> midi;
        // Channel 9 holds the clicks; the song's own note is on channel 0 and drops out here.
        for (const Sent& x : Captured({0x90})) if ((x.dwMsg & 0x0F) == 9) midi.push_back(x);
        std::vector<SEQCAPTURED> spk = SpeakerClicks();
        ASSERT_EQ(midi.size(), c.nMidi);
        ASSERT_EQ(spk.size(), c.nSpeaker);
        for (size_t i = 0; i < spk.size(); i++) {
            EXPECT_EQ(spk[i].lTick, (LONG)i * 480) << i;
            EXPECT_NEAR(spk[i].dMs - dStart, i * 500.0, 0.01) << i;
            // Clicks 0 and 4 open a measure and share the accent's pitch, while 1 to 3 have the
            // other one.
            EXPECT_EQ(spk[i].dwMsg == spk[0].dwMsg, i % 4 == 0) << i;    // the accent differs
        }
    }
}

// A speaker call may block for as long as the sound lasts. While it does, the MIDI clicks must go
// on in time, and speaker clicks that come meanwhile are left out.
TEST_F(MetronomeTest, SpeakerNeverHoldsTheTimingThread)
{
    HeldSpeaker k;
    s_pSpeaker = &k;
    SEQSETSPEAKERHOOK(HoldingSpeaker);
    m_pSeq->m_metronome.wMidiNote = 1;
    m_pSeq->m_metronome.wSpeaker = 1;
    Note(m_pSeq->m_tracks[0], 7680, 60, 100, 10);        // four measures
    ASSERT_TRUE(CTRANSPORT::START(nullptr));             // the first click goes to the speaker
    {
        // Waits until the first click is held inside the speaker, since the rest of the test
        // depends on its being busy.
        std::unique_lock<std::mutex> lock(k.m);
        ASSERT_TRUE(k.cv.wait_for(lock, std::chrono::seconds(5), [&k] { return k.nInside == 1; }));
    }
    // Beats fall at 500, 1000 and 1500 ms. This call must come back although the speaker is still
    // held.
    SEQADVANCECLOCK(1600);                               // three more beats while it sounds
    {
        // The first click must still be the one inside, and held by the test rather than timed
        // out; otherwise the step before proved nothing.
        std::lock_guard<std::mutex> lock(k.m);
        EXPECT_EQ(k.nInside, 1);
        EXPECT_FALSE(k.bTimedOut);
        k.bRelease = TRUE;
        k.cv.notify_all();
    }
    std::vector<Sent> midi;
    for (const Sent& x : Captured({0x90})) if ((x.dwMsg & 0x0F) == 9) midi.push_back(x);
    EXPECT_EQ(midi.size(), 4u);
    EXPECT_EQ(SpeakerClicks().size(), 4u);               // every click was handed over
    {
        // Waits for the first click to leave the speaker, so that the clicks tried next find it
        // free.
        std::unique_lock<std::mutex> lock(k.m);
        ASSERT_TRUE(k.cv.wait_for(lock, std::chrono::seconds(5), [&k] { return k.nInside == 0; }));
    }
    // the clicks that came while it sounded were left out, not kept for later;
    // a click after that sounds
    size_t nSounded = 1;
    // Each round plays one more beat and gives the speaker a moment to sound it. Twelve rounds of
    // 500 ms end at 7600 ms, before the song's last note at 8000 ms.
    for (int i = 0; i < 12 && nSounded < 2; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SEQADVANCECLOCK(500);
        std::unique_lock<std::mutex> lock(k.m);
        k.cv.wait_for(lock, std::chrono::milliseconds(100), [&k] { return k.hz.size() > 1; });
        nSounded = k.hz.size();
    }
    CTRANSPORT::STOP(0);
    // Another hook goes in before the local object is read for the last time and its pointer
    // cleared.
    SEQSETSPEAKERHOOK(SilentSpeaker);
    std::lock_guard<std::mutex> lock(k.m);
    ASSERT_GE(k.hz.size(), 2u);
    // Three clicks at least were captured but not sounded, those of the beats that passed while
    // the speaker was held.
    EXPECT_LE(k.hz.size(), SpeakerClicks().size() - 3);
    EXPECT_EQ(k.hz[0], SpeakerClicks()[0].dwMsg);
    s_pSpeaker = nullptr;
}

// The metronome is off for both recording and playback, so all four clicks belong to the count-in,
// and with the MIDI note off they go to the speaker alone.
TEST_F(MetronomeTest, CountInClicksOnTheSpeaker)
{
    m_pSeq->m_metronome.wCountIn = 1;
    m_pSeq->m_metronome.wMidiNote = 0;
    m_pSeq->m_metronome.wSpeaker = 1;
    m_pSeq->m_metronome.wRecording = m_pSeq->m_metronome.wPlayback = 0;
    ASSERT_TRUE(CTRANSPORT::STARTRECORD());
    CountInAdvise adv;
    double dStart = SEQGETCLOCKMS();
    ASSERT_TRUE(CTRANSPORT::START(&adv));
    std::vector<SEQCAPTURED> spk = SpeakerClicks();
    ASSERT_EQ(spk.size(), 4u);
    for (size_t i = 0; i < spk.size(); i++) {
        // The count-in comes before the song starts, so its clicks have no tick and carry -1.
        EXPECT_EQ(spk[i].lTick, -1) << i;
        EXPECT_NEAR(spk[i].dMs - dStart, i * 500.0, 0.01) << i;
    }
    // The accented first beat is higher in pitch than the others.
    EXPECT_GT(spk[0].dwMsg, spk[1].dwMsg);
    EXPECT_TRUE(Captured({0x90}).empty());
}

// Uses the system's own speaker hook on the real clock. Whether it makes a sound does not matter
// here: the five clicks must be handed over and the song must reach its end.
TEST_F(MetronomeTest, RealClockPlaysWithTheSpeakerAsTheSystemHasIt)
{
    CTRANSPORT::SETPLAYSEQ(nullptr);
    SEQUSEVIRTUALCLOCK(FALSE);
    CTRANSPORT::SETPLAYSEQ(m_pSeq);
    SEQSETSPEAKERHOOK(nullptr);                          // the system's own: none under Wine or here
    m_pSeq->m_pTempoMap->ADD(CTEMPO{0, 48000});          // 480 BPM: the measure lasts half a second
    m_pSeq->m_metronome.wSpeaker = 1;
    m_pSeq->m_metronome.wMidiNote = 1;
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    int r = SEQIDLE_NOTHING;
    for (int i = 0; i < 1000 && r == SEQIDLE_NOTHING; i++) {       // at most about 10 s
        r = CTRANSPORT::IDLE();
        if (r == SEQIDLE_NOTHING) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(r, SEQIDLE_ENDED);
    EXPECT_EQ(SpeakerClicks().size(), 5u);
}

// ---------------------------------------------------------------------------
// MIDI sync: clock, song position, start/continue/stop and machine control out;
// an external MIDI clock in.

class SyncTest : public TransportTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, as it creates the song whose settings are changed here.
        TransportTest::SetUp();
        SEQMIDIOUTSYNC& sy = m_pSeq->m_midiOutSync;
        sy.wClock = 1;
        sy.wSongPointer = 1;
        sy.wContinue = 1;
        // The sync messages get a port of their own, which tells them apart from the notes.
        sy.wSyncPort = 2;
        sy.wLocateDelay = 0;
        sy.wMachineControl = 0;
        sy.wMmcId = 0;
    }
    // a song of notes on every sixteenth (120 ticks) up to lEnd
    void Sixteenths(LONG lEnd)
    {
        CTRACK* a = Track(0, 0);
        // The end is included, so a song up to 1920 has 17 notes and ends at 1980.
        for (LONG t = 0; t <= lEnd; t += 120) Note(a, t, 60, 100, 60);
    }
    struct Real { BYTE bStatus; LONG lTick; double dMs; int nPort; DWORD dwMsg; };
    // the system messages sent (status 0xF0..0xFF), from capture iFirst on
    static std::vector<Real> System(int iFirst = 0)
    {
        std::vector<Real> v;
        for (int i = iFirst; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            // Both short system messages and sysx pass this test, since a sysx is captured as
            // 0xF0.
            if ((c.dwMsg & 0xF0) == 0xF0) v.push_back(Real{(BYTE)c.dwMsg, c.lTick, c.dMs, c.nPort, c.dwMsg});
        }
        return v;
    }
    static std::vector<Real> Only(const std::vector<Real>& v, BYTE b)
    {
        std::vector<Real> r;
        for (const Real& x : v) if (x.bStatus == b) r.push_back(x);
        return r;
    }
    // the sysx bytes sent, in order
    static std::vector<Bytes> SysxSent()
    {
        std::vector<Bytes> v;
        for (int i = 0; i < SEQGETCAPTURECOUNT(); i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            if (c.dwMsg != 0xF0) continue;
            Bytes ab(SEQGETCAPTUREDSYSX(i, NULL, 0));
            SEQGETCAPTUREDSYSX(i, ab.data(), (DWORD)ab.size());
            v.push_back(ab);
        }
        return v;
    }
};

// answers the wait for MIDI sync by sending what the master sends, once
class MasterAdvise : public ISEQSTARTPLAYADVISE {
public:
    // What the master sends when the song begins to wait, in this order.
    std::vector<DWORD> msgs;
    int nWaits = 0;
    BOOL ONCOUNTIN(int) override { return FALSE; }
    BOOL ONWAITFORMIDISYNC() override
    {
        // The messages are sent from inside the wait because a start that comes before it does not
        // count. Later polls send nothing.
        if (nWaits++ == 0) for (DWORD m : msgs) SEQINJECTMIDIIN(m);
        // Gives up at the eleventh poll, so that a start which is not recognised fails the test
        // and does not hang it.
        return nWaits > 10;
    }
    BOOL ONWAITFORSMPTE() override { return TRUE; }
    BOOL ONCHASETO(int, int, int, int) override { return FALSE; }
    BOOL ONPOLL() override { return FALSE; }
};

// MIDI clock runs at 24 to the beat, so its pace follows both the tempo and the ratio, while the
// ticks between two clocks stay at 20.
TEST_F(SyncTest, ClockFollowsTheTempoMapAndTheRatio)
{
    // In 3 seconds 120 BPM gives 6 beats, or 144 clocks. In the last case the first second holds 2
    // beats and the two seconds at 60 BPM another 2, so 96.
    static const struct {
        const char* pszName; int nTempo; int nRatio; int nLaterTempo;   // from tick 960 (0: none)
        size_t nClocks; double dFirstMs, dLastMs;                        // in the first 3 s; spacing at both ends
    } s_aCases[] = {
        { "120 BPM", 12000, 64, 0, 144, 500.0 / 24, 500.0 / 24 },
        { "90 BPM", 9000, 64, 0, 108, 2000.0 / 3 / 24, 2000.0 / 3 / 24 },
        { "120 BPM at double speed", 12000, 128, 0, 288, 250.0 / 24, 250.0 / 24 },
        { "120 BPM at half speed", 12000, 32, 0, 72, 1000.0 / 24, 1000.0 / 24 },
        { "120 BPM, then 60 from beat 3", 12000, 64, 6000, 96, 500.0 / 24, 1000.0 / 24 },
    };
    Sixteenths(480 * 40);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->m_pTempoMap->CLEAR(CTEMPO{0, (WORD)c.nTempo});
        if (c.nLaterTempo) m_pSeq->m_pTempoMap->ADD(CTEMPO{960, (WORD)c.nLaterTempo});
        m_pSeq->m_pTempoMap->SETTEMPORATIOVALUE(0, c.nRatio);
        m_pSeq->SETNOW(0);
        SEQCLEARCAPTURE();
        double dStart = SEQGETCLOCKMS();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(3000);
        std::vector<Real> sys = System();
        ASSERT_FALSE(sys.empty());
        EXPECT_EQ(sys[0].bStatus, 0xFA);                 // a start from the song's start
        EXPECT_NEAR(sys[0].dMs, dStart, 1e-6);
        std::vector<Real> clk;
        // A clock may fall on the 3000 ms themselves, where rounding decides whether it was sent,
        // so it is left out of the count.
        for (const Real& x : Only(sys, 0xF8)) if (x.dMs < dStart + 3000 - 1e-6) clk.push_back(x);
        ASSERT_EQ(clk.size(), c.nClocks);
        EXPECT_NEAR(clk[0].dMs, dStart, 1e-6);
        EXPECT_EQ(clk[0].nPort, 2);
        EXPECT_NEAR(clk[1].dMs - clk[0].dMs, c.dFirstMs, 1e-6);
        EXPECT_NEAR(clk.back().dMs - clk[clk.size() - 2].dMs, c.dLastMs, 1e-6);
        for (size_t i = 1; i < clk.size(); i++) ASSERT_EQ(clk[i].lTick, (LONG)(i * 20)) << i;   // 480 / 24 ticks apart
        CTRANSPORT::STOP(0);
        // Back to 64, the written tempo, for the tests of the next case.
        m_pSeq->m_pTempoMap->SETTEMPORATIOVALUE(0, 64);
    }
}

// A start at the song's beginning is a plain 0xFA. Elsewhere the position goes out first and then
// a continue. Positions count in sixteenths of 120 ticks, so a start between two of them lets the
// clock begin at the next.
TEST_F(SyncTest, StartFromNowTellsTheSongPosition)
{
    // Tick 960 is sixteenth 8. Tick 1000 lies between 8 and 9, so position 9 is sent and the first
    // clock waits 80 ticks, to 1080.
    static const struct {
        const char* pszName; LONG lNow; WORD wSpp, wContinue, wDelay;
        std::vector<BYTE> starts;       // the sync messages before the first clock
        int nSpp;                       // the song position sent, sixteenths (-1 none)
        LONG lFirstClock; double dFirstClockMs;
    } s_aCases[] = {
        { "from the start", 0, 1, 1, 0, { 0xFA }, -1, 0, 0 },
        { "from beat 3", 960, 1, 1, 0, { 0xF2, 0xFB }, 8, 960, 0 },
        { "between sixteenths: from the next", 1000, 1, 1, 0, { 0xF2, 0xFB }, 9, 1080, 80 * 500.0 / 480 },
        { "start, never continue", 960, 1, 0, 0, { 0xF2, 0xFA }, 8, 960, 0 },
        { "no song position", 960, 0, 1, 0, { 0xFB }, -1, 960, 0 },
        { "a locate delay of half a second", 960, 1, 1, 5, { 0xF2, 0xFB }, 8, 960, 0 },
        { "a far position", 480 * 4 * 200, 1, 1, 0, { 0xF2, 0xFB }, 3200, 480 * 4 * 200, 0 },
    };
    // Two measures more than the farthest start, at measure 200, so that there are notes to play
    // from there.
    Sixteenths(480 * 4 * 202);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->m_midiOutSync.wSongPointer = c.wSpp;
        m_pSeq->m_midiOutSync.wContinue = c.wContinue;
        m_pSeq->m_midiOutSync.wLocateDelay = c.wDelay;
        m_pSeq->SETNOW(c.lNow);
        SEQCLEARCAPTURE();
        double dStart = SEQGETCLOCKMS();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(1000);
        std::vector<Real> sys = System();
        std::vector<BYTE> starts;
        size_t i = 0;
        // Collects the messages up to the first clock; i then stands at that clock.
        for (; i < sys.size() && sys[i].bStatus != 0xF8; i++) starts.push_back(sys[i].bStatus);
        EXPECT_EQ(starts, c.starts);
        ASSERT_LT(i, sys.size());
        EXPECT_EQ(sys[i].lTick, c.lFirstClock);
        // The locate delay counts in tenths of a second: 5 adds 500 ms, which gives the slave time
        // to find its place.
        EXPECT_NEAR(sys[i].dMs - dStart, c.dFirstClockMs + c.wDelay * 100.0, 1e-6);
        std::vector<Real> spp = Only(sys, 0xF2);
        if (c.nSpp < 0) EXPECT_TRUE(spp.empty());
        else {
            ASSERT_EQ(spp.size(), 1u);
            // The position is 14 bits wide, with the low seven in the first data byte: 3200 goes
            // out as 0 and 25.
            EXPECT_EQ((int)(((spp[0].dwMsg >> 8) & 0x7F) | (((spp[0].dwMsg >> 16) & 0x7F) << 7)), c.nSpp);
            EXPECT_NEAR(spp[0].dMs, dStart, 1e-6);      // at once, before the delay
        }
        // the notes (on the sixteenths) wait for the delay too
        std::vector<Sent> on = Captured({0x90});
        ASSERT_FALSE(on.empty());
        EXPECT_NEAR(on[0].dMs - dStart, c.dFirstClockMs + c.wDelay * 100.0, 1e-6);
        CTRANSPORT::STOP(0);
    }
}

// The slave must get exactly one stop and no clock after it, whether the song is stopped or runs
// out.
TEST_F(SyncTest, StopEndsTheClock)
{
    static const struct { const char* pszName; BOOL bToTheEnd; } s_aCases[] = {
        { "stopped", FALSE }, { "played to the end", TRUE },
    };
    Sixteenths(480 * 4);                                 // ends at 2.06 s at 120 BPM
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(0);
        SEQCLEARCAPTURE();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(c.bToTheEnd ? 3000 : 500);
        if (c.bToTheEnd) {
            EXPECT_EQ(CTRANSPORT::IDLE(), SEQIDLE_ENDED);
        }
        // Also called after the end has been reported, and must not send a second 0xFC then.
        CTRANSPORT::STOP(0);
        SEQADVANCECLOCK(500);
        std::vector<Real> sys = System();
        ASSERT_FALSE(sys.empty());
        EXPECT_EQ(sys.back().bStatus, 0xFC);
        EXPECT_EQ(Only(sys, 0xFC).size(), 1u);
        if (!c.bToTheEnd) {
            // 500 ms hold 24 intervals, so 25 clocks with the one at the start.
            EXPECT_EQ(Only(sys, 0xF8).size(), 25u);      // 0 .. 500 ms at 20.8 ms
        }
    }
    m_pSeq->m_midiOutSync.wClock = 0;                    // nothing to the sync port
    m_pSeq->SETNOW(0);
    SEQCLEARCAPTURE();
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(500);
    CTRANSPORT::STOP(0);
    EXPECT_TRUE(System().empty());
}

// Machine control sends a locate to the start position and a play at the start, then a stop. It
// works with clock and song position switched off.
TEST_F(SyncTest, MachineControlLocatesPlaysAndStops)
{
    // bHour holds the hour, 0 here, together with the bits that tell the frame rate: 0x60, 0x00
    // and 0x20. At 960 ticks a second tick 1920 is second 2 and tick 960 second 1.
    static const struct { const char* pszName; int nFormat; LONG lNow; BYTE bHour; BYTE bSec; } s_aCases[] = {
        { "30 frame, from the start", SMPTE_30, 0, 0x60, 0 },
        { "24 frame, from beat 5", SMPTE_24, 1920, 0x00, 2 },
        { "25 frame, from beat 3", SMPTE_25, 960, 0x20, 1 },
    };
    Sixteenths(480 * 8);
    m_pSeq->m_midiOutSync.wClock = 0;
    m_pSeq->m_midiOutSync.wSongPointer = 0;
    m_pSeq->m_midiOutSync.wMachineControl = 1;
    m_pSeq->m_midiOutSync.wMmcId = 5;
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->m_pTempoMap->SETSMPTEFORMAT(c.nFormat);
        m_pSeq->SETNOW(c.lNow);
        SEQCLEARCAPTURE();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(200);
        CTRANSPORT::STOP(0);
        std::vector<Bytes> v = SysxSent();
        ASSERT_EQ(v.size(), 3u);
        // The three messages share the device id 5 and differ in the command: 0x44 locates, 0x02
        // plays and 0x01 stops.
        EXPECT_EQ(v[0], (Bytes{0xF0, 0x7F, 5, 0x06, 0x44, 0x06, 0x01, c.bHour, 0, c.bSec, 0, 0, 0xF7}));
        EXPECT_EQ(v[1], (Bytes{0xF0, 0x7F, 5, 0x06, 0x02, 0xF7}));
        EXPECT_EQ(v[2], (Bytes{0xF0, 0x7F, 5, 0x06, 0x01, 0xF7}));
    }
}

// A slave cannot know of the loop, so each wrap is told as a stop, the position of the loop start
// and a continue.
TEST_F(SyncTest, LoopWrapTellsTheLoopStart)
{
    Sixteenths(480 * 8);
    SEQSHUTTLE& sh = m_pSeq->m_shuttle;
    sh.wRewindTo = sh.wStopAt = sh.wRestart = 1;
    sh.lRewindTo = 960;
    sh.lStopAt = 1920;                                   // one second a pass at 120 BPM
    m_pSeq->SETNOW(960);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    SEQADVANCECLOCK(2500);
    std::vector<Real> sys = System();
    std::vector<Real> clk = Only(sys, 0xF8);
    // A pass is 960 ticks, or 48 clocks. 2500 ms are two passes and 24 intervals more, so the
    // third gives 25.
    ASSERT_EQ(clk.size(), 48u * 2 + 25);                 // 48 a pass, then up to 500 ms
    for (size_t i = 0; i < clk.size(); i++) ASSERT_EQ(clk[i].lTick, 960 + (LONG)(i % 48) * 20) << i;
    std::vector<BYTE> ctl;
    for (const Real& x : sys) if (x.bStatus != 0xF8) ctl.push_back(x.bStatus);
    // The first pair is the start at 960; each of the two wraps adds 0xFC, 0xF2 and 0xFB.
    EXPECT_EQ(ctl, (std::vector<BYTE>{0xF2, 0xFB, 0xFC, 0xF2, 0xFB, 0xFC, 0xF2, 0xFB}));
}

// With an external clock the master sets the pace: n clocks put the song at tick 20 * n, whether
// they come faster or slower than the song's own tempo.
TEST_F(SyncTest, FollowsAnExternalClock)
{
    // ticks at a steady pace; the song goes a clock (20 ticks) a tick, whatever its tempo
    static const struct { const char* pszName; double dPeriodMs; int nClocks; } s_aCases[] = {
        { "slower than the song", 25.0, 2400 },          // 100 BPM for a minute against the song's 120
        { "faster than the song", 10.0, 480 },
        { "the song's own pace", 500.0 / 24, 240 },
    };
    Sixteenths(480 * 24 * 10);
    m_pSeq->m_midiOutSync.wClock = 0;
    m_pSeq->SETCLOCKSOURCE(1);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(960);                             // a start is from the song's start
        SEQCLEARCAPTURE();
        MasterAdvise adv;
        adv.msgs = {0xFA};
        ASSERT_TRUE(CTRANSPORT::START(&adv));
        // 0xFA means from the beginning, so the Now of 960 set before is given up.
        EXPECT_EQ(m_pSeq->m_lNow, 0);
        double dStart = SEQGETCLOCKMS();
        std::vector<double> ticks;
        for (int n = 1; n <= c.nClocks; n++) {
            SEQADVANCECLOCK(c.dPeriodMs);
            SEQINJECTMIDIIN(0xF8);
            ticks.push_back(SEQGETCLOCKMS());
            // The position is compared on each beat and after the last clock, right behind the
            // clock that leads there.
            if (n % 24 == 0 || n == c.nClocks) {
                CTRANSPORT::IDLE();
                ASSERT_EQ(m_pSeq->m_lNow, n * 20) << n;
            }
        }
        // Half a period on, the song may have moved into the next clock's 20 ticks but not past
        // them.
        SEQADVANCECLOCK(c.dPeriodMs / 2);                // between ticks: never past the next one
        CTRANSPORT::IDLE();
        EXPECT_GE(m_pSeq->m_lNow, c.nClocks * 20);
        EXPECT_LE(m_pSeq->m_lNow, c.nClocks * 20 + 20);
        // each note goes at the tick of its sixteenth (every sixth clock); the first at the start
        std::vector<Sent> on = Captured({0x90});
        ASSERT_GE(on.size(), (size_t)(c.nClocks / 6));
        EXPECT_NEAR(on[0].dMs, dStart, 1e-6);
        for (size_t j = 1; j <= (size_t)(c.nClocks / 6); j++) {
            ASSERT_EQ(on[j].lTick, (LONG)j * 120);
            // ticks[0] belongs to clock 1, so the note at sixteenth j, clock 6 * j, is found at
            // index 6 * j - 1.
            ASSERT_NEAR(on[j].dMs, ticks[j * 6 - 1], 1e-6) << j;
        }
        // no ticks: the song holds at the next clock
        SEQADVANCECLOCK(2000);
        CTRANSPORT::IDLE();
        EXPECT_LE(m_pSeq->m_lNow, c.nClocks * 20 + 20);
        // Without further clocks at most the note due at the next one may have gone out, two
        // seconds later or not.
        EXPECT_LE(Captured({0x90}).size(), (size_t)(c.nClocks / 6 + 1));
        CTRANSPORT::STOP(0);
    }
}

// The master's song position decides where the song goes, both while it waits to start and while
// it plays.
TEST_F(SyncTest, ExternalSongPositionLocates)
{
    Sixteenths(480 * 40);
    m_pSeq->m_midiOutSync.wClock = 0;
    m_pSeq->SETCLOCKSOURCE(1);
    m_pSeq->SETNOW(0);
    MasterAdvise adv;
    // Sixteenth 16 is tick 16 * 120 = 1920. The value fits in the first data byte, so the second
    // one is 0.
    adv.msgs = {Msg(0xF2, 16, 0), 0xFB};                 // continue from sixteenth 16
    ASSERT_TRUE(CTRANSPORT::START(&adv));
    EXPECT_EQ(m_pSeq->m_lNow, 1920);
    for (int n = 0; n < 12; n++) { SEQADVANCECLOCK(20); SEQINJECTMIDIIN(0xF8); }
    CTRANSPORT::IDLE();
    // Twelve clocks of 20 ticks each.
    EXPECT_EQ(m_pSeq->m_lNow, 1920 + 240);
    // the master stops, moves to sixteenth 100 and continues
    SEQINJECTMIDIIN(0xFC);
    for (int n = 0; n < 5; n++) { SEQADVANCECLOCK(20); SEQINJECTMIDIIN(0xF8); }   // ticks while stopped count nothing
    SEQINJECTMIDIIN(Msg(0xF2, 100 & 0x7F, 0));
    SEQINJECTMIDIIN(0xFB);
    // Cleared before the IDLE that makes the move, so the first note captured is the one at the
    // new place.
    SEQCLEARCAPTURE();
    CTRANSPORT::IDLE();
    // Sixteenth 100 is tick 12000. The five clocks sent after the stop have not been added to it.
    EXPECT_EQ(m_pSeq->m_lNow, 12000);
    for (int n = 0; n < 6; n++) { SEQADVANCECLOCK(20); SEQINJECTMIDIIN(0xF8); }
    CTRANSPORT::IDLE();
    EXPECT_EQ(m_pSeq->m_lNow, 12000 + 120);
    std::vector<Sent> on = Captured({0x90});
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on[0].lTick, 12000);
    EXPECT_EQ(on.back().lTick, 12120);
}

// answers the wait for time code with the master's first quarter frame
class TimeCodeAdvise : public ISEQSTARTPLAYADVISE {
public:
    // Counts the polls; the first one injects the quarter frame, the eleventh gives up.
    int nWaits = 0;
    BOOL ONCOUNTIN(int) override { return FALSE; }
    BOOL ONWAITFORMIDISYNC() override { return TRUE; }
    BOOL ONWAITFORSMPTE() override
    {
        if (nWaits++ == 0) SEQINJECTMIDIIN(0xF1);
        return nWaits > 10;
    }
    BOOL ONCHASETO(int, int, int, int) override { return FALSE; }
    BOOL ONPOLL() override { return FALSE; }
};

// the eight quarter frames of frame f at 25 frames a second, a quarter frame apart
static void SendTimeCode(LONG f, double dQuarterMs)
{
    // Splits the frame number into hours, minutes, seconds and frames at 25 a second: frame 750 is
    // second 30, frame 0.
    int h = (int)(f / (25 * 3600)), m = (int)(f / (25 * 60) % 60), sec = (int)(f / 25 % 60), fr = (int)(f % 25);
    // Time code is sent as eight nibbles, the low one of each pair first. The last also carries
    // the frame rate above the hour's top bit, where 1 stands for 25 frames.
    const int an[8] = { fr & 15, fr >> 4, sec & 15, sec >> 4, m & 15, m >> 4, h & 15, (h >> 4) | (1 << 1) };
    for (int i = 0; i < 8; i++) {
        SEQADVANCECLOCK(dQuarterMs);
        // The upper nibble of the data byte tells which of the eight pieces it is.
        SEQINJECTMIDIIN(0xF1 | ((DWORD)((i << 4) | an[i]) << 8));
    }
}

// The song follows time code at the master's pace, holds when it stops and goes along when it
// jumps. A frame at 25 a second is 38.4 ticks here.
TEST_F(SyncTest, FollowsMidiTimeCode)
{
    // the song at 120 BPM, 480 ticks a quarter: a second is 960 ticks
    static const struct { const char* pszName; double dPace; } s_aCases[] = {
        { "the time code's own pace", 1.0 }, { "a master running fast", 1.1 }, { "a master running slow", 0.8 },
    };
    Sixteenths(960 * 40);
    m_pSeq->m_midiOutSync.wClock = 0;
    m_pSeq->m_pTempoMap->SETSMPTEFORMAT(SMPTE_25);
    m_pSeq->m_pTempoMap->SETFRAMEOFFSET(0);
    m_pSeq->SETCLOCKSOURCE(2);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(0);
        SEQCLEARCAPTURE();
        TimeCodeAdvise adv;
        ASSERT_TRUE(CTRANSPORT::START(&adv));
        // the master is at 00:00:04:00: the song goes there and follows it for 20 s of time code
        double dQuarter = 1000.0 / 25 / 4 / c.dPace;
        // Frame 100 at 25 a second is 4 seconds, tick 3840.
        LONG f = 100;
        // Eight quarter frames last two frames, so each set tells a time two frames after the one
        // before. 250 sets are 500 frames, or 20 seconds of time code.
        for (int n = 0; n < 250; n++, f += 2) {
            SendTimeCode(f, dQuarter);
            if (n % 10 == 0) CTRANSPORT::IDLE();
        }
        CTRANSPORT::IDLE();
        // the last time told was frame f - 2, two frames old when its last piece came
        LONG lTold = (LONG)((f - 2 + 2) * 960 / 25);
        // The tolerance is one frame, 38 ticks.
        EXPECT_NEAR(m_pSeq->m_lNow, lTold, 960 / 25) << "where the last time code put it";
        std::vector<Sent> on = Captured({0x90});
        ASSERT_FALSE(on.empty());
        EXPECT_GE(on.front().lTick, 4 * 960 - 120) << "played from where the master stood";
        // each sixteenth at its time code: 8 ticks of song a frame, at the master's pace
        for (size_t j = 1; j < on.size(); j++) {
            // Leaves out the first second, while the song still settles on the master's pace, and
            // the last stretch before the end.
            if (on[j].lTick < 5 * 960 || on[j].lTick > lTold - 240) continue;
            double dMs = on[j].dMs - on[j - 1].dMs;
            // A sixteenth is 125 ms at the written tempo; a master at pace 0.8 stretches it to
            // 156.25 ms.
            ASSERT_NEAR(dMs, 125.0 / c.dPace, 2.0) << on[j].lTick;
        }
        // the master stops: the song holds a little past its last time
        SEQADVANCECLOCK(2000);
        CTRANSPORT::IDLE();
        // The song may run on for a fifth of a second, 192 ticks, before it holds.
        EXPECT_LE(m_pSeq->m_lNow, lTold + 960 / 5);
        // and jumps: the song goes to the new time
        SendTimeCode(25 * 30, dQuarter);
        // The capture is cleared once the first set of the new time is complete and before the
        // IDLE that moves the song there, so the notes found come from the new place.
        SEQCLEARCAPTURE();
        CTRANSPORT::IDLE();
        SendTimeCode(25 * 30 + 2, dQuarter);
        CTRANSPORT::IDLE();
        // The second set starts at frame 752 and takes two frames to send, so the master is at
        // frame 754 when it is complete.
        EXPECT_NEAR(m_pSeq->m_lNow, (25 * 30 + 4) * 960 / 25, 960 / 25);
        on = Captured({0x90});
        ASSERT_FALSE(on.empty());
        // The first set told second 30 and was two frames old when complete, hence the 77 ticks.
        // The first note may lie up to a sixteenth from there.
        EXPECT_NEAR(on.front().lTick, 30 * 960 + 77, 120);
        CTRANSPORT::STOP(0);
    }
}

// A mute or unmute makes the next IDLE rebuild the schedule in the middle of playback. The clocks
// must run on across it, none left out and none sent twice.
TEST_F(SyncTest, RebuildsSendNoClockTwice)
{
    Sixteenths(480 * 8);
    CTRACK* b = Track(1, 1);
    // The note lasts for the whole song, so that it is sounding at each of the changes.
    Note(b, 0, 64, 100, 480 * 8);
    ASSERT_TRUE(CTRANSPORT::START(nullptr));
    for (int i = 0; i < 4; i++) {                        // a mute, then an unmute, ... every 500 ms
        SEQADVANCECLOCK(500);
        b->SETISMUTE(i % 2 == 0);
        CTRANSPORT::IDLE();
    }
    std::vector<Real> clk = Only(System(), 0xF8);
    // 2000 ms are 96 intervals, so 97 clocks.
    ASSERT_EQ(clk.size(), 97u);                          // 0 .. 2000 ms, one each 20.8 ms
    for (size_t i = 0; i < clk.size(); i++) {
        ASSERT_EQ(clk[i].lTick, (LONG)i * 20) << i;
        ASSERT_NEAR(clk[i].dMs - clk[0].dMs, i * 500.0 / 24, 1e-6) << i;
    }
}

// Moving Now under a pause means that the slave has to be moved too: it gets a stop and then a new
// start from the place chosen.
TEST_F(SyncTest, NowMovedDuringAPauseRelocatesTheSlave)
{
    // At tick 0 a plain start is enough and no position is sent. If Now was not moved, the slave
    // is told nothing. A target of -1 leaves Now alone.
    static const struct { const char* pszName; LONG lMoveTo; std::vector<BYTE> ctl; LONG lFirstClock; } s_aCases[] = {
        { "moved on", 1920, { 0xFA, 0xFC, 0xF2, 0xFB }, 1920 },
        { "moved back to the start", 0, { 0xFA, 0xFC, 0xFA }, 0 },
        { "left where it was", -1, { 0xFA }, -1 },
    };
    Sixteenths(480 * 16);
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        m_pSeq->SETNOW(0);
        SEQCLEARCAPTURE();
        ASSERT_TRUE(CTRANSPORT::START(nullptr));
        SEQADVANCECLOCK(500);
        // Parts the clocks sent after the pause from those before it, which end with the one at
        // tick 480.
        int iPause = SEQGETCAPTURECOUNT();
        {
            CPAUSER pause(m_pSeq);
            if (c.lMoveTo >= 0) m_pSeq->SETNOW(c.lMoveTo);
        }
        SEQADVANCECLOCK(500);
        std::vector<BYTE> ctl;
        for (const Real& x : System()) if (x.bStatus != 0xF8) ctl.push_back(x.bStatus);
        EXPECT_EQ(ctl, c.ctl);
        std::vector<Real> after = Only(System(iPause), 0xF8);
        ASSERT_FALSE(after.empty());
        if (c.lFirstClock >= 0) {
            EXPECT_EQ(after[0].lTick, c.lFirstClock);
        } else {
            EXPECT_EQ(after[0].lTick, 500);              // on from tick 480 where it held: no clock twice
        }
        CTRANSPORT::STOP(0);
    }
}

// the master's clock comes on a thread of its own, on the real clock
TEST_F(SyncTest, FollowsAnExternalClockFromAnotherThread)
{
    // As in the other tests on the real clock, the transport has no song while the clock is
    // switched.
    CTRANSPORT::SETPLAYSEQ(nullptr);
    SEQUSEVIRTUALCLOCK(FALSE);
    CTRANSPORT::SETPLAYSEQ(m_pSeq);
    Sixteenths(480 * 8);
    m_pSeq->m_midiOutSync.wClock = 0;
    m_pSeq->SETCLOCKSOURCE(1);
    MasterAdvise adv;
    adv.msgs = {0xFA};
    ASSERT_TRUE(CTRANSPORT::START(&adv));
    // 48 clocks are 960 ticks, eight sixteenths, so nine notes with the one at tick 0.
    const int CLOCKS = 48;
    std::atomic<bool> bDone{false};
    std::thread master([&] {
        for (int i = 0; i < CLOCKS; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            SEQINJECTMIDIIN(0xF8);
        }
        bDone = true;
    });
    for (int i = 0; i < 2000 && !bDone; i++) {             // at most about 10 s
        CTRANSPORT::IDLE();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The master thread must have ended before the final IDLE, so that all 48 clocks count in the
    // position read after it.
    master.join();
    CTRANSPORT::IDLE();
    EXPECT_GE(m_pSeq->m_lNow, CLOCKS * 20);              // on into the clock since, not past the next
    EXPECT_LE(m_pSeq->m_lNow, CLOCKS * 20 + 20);
    size_t nOn = 0;
    // The notes go out on the timing thread, so the last may come a little after the position; the
    // loop waits for it, up to about 5 seconds.
    for (int i = 0; i < 1000 && nOn < CLOCKS / 6 + 1u; i++) {   // the timing thread sends the last
        nOn = Captured({0x90}).size();
        if (nOn < CLOCKS / 6 + 1u) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(nOn, CLOCKS / 6 + 1u);                     // up to the note at the last clock, no further
    CTRANSPORT::STOP(0);
}

} // namespace

#include "orvaud.h"

namespace {

// With the audio as the clock the timing thread reads the audio engine's
// position while the caller's thread pumps it, as the program's paints do.
TEST_F(TransportTest, TheTimingThreadFollowsTheAudioClock)
{
    // The transport leaves the virtual clock here, because the audio engine sets the pace and the
    // system clock drives its null device.
    SEQUSEVIRTUALCLOCK(FALSE);
    // Connects the audio engine with the transport. It is taken off again at the end of the test,
    // once playback has stopped.
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    AUDSETCAPTURE(FALSE, 0);                    // the null device, paced by the system clock
    m_pSeq->SETCLOCKSOURCE(3);
    CTRACK* midi = Track(1, 0);
    for (int i = 0; i < 10; i++) Note(midi, i * 24, 60 + i, 100, 12);      // every 25 ms
    CTRACK* audio = CTRACK::CREATE(m_pSeq, 2);
    // An audio channel is addressed as a port, so this conversion is what makes the track an audio
    // track.
    audio->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));
    CSTREAM* pAudio = CSTREAM::CREATE(audio);
    {
        CAUDEVENT* p = CAUDEVENT::CREATE();
        // The silent event gives the engine something to play; the position of that audio is what
        // the MIDI notes are timed by.
        ASSERT_TRUE(p && p->INSERTSILENCE(0, 44100));
        CEVENT e(p);
        e.SETTIME(0);
        ASSERT_TRUE(pAudio->APPEND(e));
    }
    ASSERT_TRUE(CTRANSPORT::START(NULL, NULL));
    // Starting the transport must have started the audio engine along with it.
    EXPECT_TRUE(CAUDTRANSPORT::ISPLAYING());
    auto t0 = std::chrono::steady_clock::now();
    // Audio data is pumped from this thread while the notes go out, since the audio clock depends
    // on it. The loop ends with the tenth note or after ten seconds.
    while (Captured({0x90}).size() < 10 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        CAUDTRANSPORT::PUMPDATA();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<Sent> v = Captured({0x90});
    ASSERT_EQ(v.size(), 10u);
    for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(v[i].lTick, (LONG)i * 24);
    CTRANSPORT::STOP(0);
    // The stop has to reach the audio engine too, before its event is removed and the hooks are
    // taken off.
    EXPECT_FALSE(CAUDTRANSPORT::ISPLAYING());
    pAudio->REMOVEALL();                        // while the engine can still free it
    SEQSETAUDIOHOOKS(NULL);
}

}
