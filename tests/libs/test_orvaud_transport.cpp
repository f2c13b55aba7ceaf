// The transport on the capture device: mixed tracks sample-exact, routing,
// mute, the scrub head, recording from injected input with its meters, and the
// null device keeping time.
#include "orvaud_testutil.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace audtest;

namespace {

class AudTransport : public WaveDirTest {
protected:
    void SetUp() override
    {
        WaveDirTest::SetUp();
        AUDSETCAPTURE(TRUE, 2);
    }
    void TearDown() override
    {
        CAUDTRANSPORT::STOP();
        CAUDTRANSPORT::ENABLESCRUBBING(FALSE);
        CAUDTRANSPORT::SETTRACKS(NULL);
        for (int i = 0; i < CAUDTRANSPORT::GETTAKECOUNT(); i++) {
            CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(i, NULL);
            if (p) p->DESTROY();
        }
        AUDSETCAPTURE(FALSE, 0);
        WaveDirTest::TearDown();
    }
    Samples Captured()
    {
        LONG n = AUDGETCAPTURED(0, NULL, 0);
        Samples s((size_t)n * 2);
        if (n) {
            EXPECT_EQ(AUDGETCAPTURED(0, s.data(), n), n);
        }
        return s;
    }
};

TEST_F(AudTransport, PlaysTheTracksSampleExact)
{
    CAUDEVENT* a = MakeEvent({ 1000, 2000, 3000, 4000 }, 102);
    CAUDEVENT* b = MakeEvent({ 10, 20, 30 }, 104);
    AudEventSetLevel(b, 8192);
    CAUDTRACK left, both, muted;
    left.ADD(a);
    left.SETOUTPUTCHANNEL(0);
    both.ADD(b);
    both.SETOUTPUTCHANNEL(2);
    CAUDEVENT* c = MakeEvent({ 999, 999 }, 100);
    muted.ADD(c);
    muted.SETOUTPUTCHANNEL(2);
    AudTrackSetMute(&muted, TRUE);
    CINTTOAUDTRACKPTRDICT d;
    d.SETAT(0, &left);
    d.SETAT(1, &both);
    d.SETAT(2, &muted);
    CAUDTRANSPORT::SETTRACKS(&d);
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), &d);
    CAUDTRANSPORT::SETPOSITION(100);
    ASSERT_TRUE(CAUDTRANSPORT::START());
    EXPECT_TRUE(CAUDTRANSPORT::ISPLAYING());
    AUDADVANCECAPTURE(4);
    CAUDTRANSPORT::PUMPDATA();
    AUDADVANCECAPTURE(4);
    CAUDTRANSPORT::PUMPDATA();
    CAUDTRANSPORT::PUMPDATA();      // nothing more is due
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), 108);
    // frames (L, R) of samples 100..107
    EXPECT_EQ(Captured(), (Samples{ 0, 0, 0, 0, 1000, 0, 2000, 0, 3005, 5, 4010, 10, 15, 15, 0, 0 }));
    CAUDTRANSPORT::STOP();
    EXPECT_FALSE(CAUDTRANSPORT::ISPLAYING());
    AUDADVANCECAPTURE(4);
    CAUDTRANSPORT::PUMPDATA();
    EXPECT_EQ(AUDGETCAPTURED(0, NULL, 0), 8);
    // the export of the same sides is bit-equal
    CAUDTRACK l, r;
    l.ADD(a);
    l.ADD(b);
    r.ADD(b);
    ASSERT_TRUE(CAUDTRACK::EXPORTRIFFWAVE(Path("mix.wav").c_str(), &l, &r, 100, 108));
    std::vector<BYTE> file = ReadBytes(Path("mix.wav"));
    Samples cap = Captured();
    ASSERT_EQ(file.size(), 44 + cap.size() * 2);
    EXPECT_EQ(memcmp(file.data() + 44, cap.data(), cap.size() * 2), 0);
    CAUDTRANSPORT::SETTRACKS(NULL);
    for (CAUDEVENT* p : { a, b, c }) p->DESTROY();
}

TEST_F(AudTransport, ScrubPlaysGrainsAtTheHead)
{
    CAUDEVENT* a = MakeEvent(Samples(44100, 10000), 0);
    CAUDTRACK t;
    t.ADD(a);
    t.SETOUTPUTCHANNEL(2);
    CINTTOAUDTRACKPTRDICT d;
    d.SETAT(0, &t);
    CAUDTRANSPORT::SETTRACKS(&d);
    CAUDTRANSPORT::ENABLESCRUBBING(TRUE);
    CAUDTRANSPORT::SCRUBTO(20000);
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), 20000);
    AUDADVANCECAPTURE(4410);
    CAUDTRANSPORT::PUMPDATA();
    Samples s = Captured();
    ASSERT_EQ(s.size(), 2u * 4410);
    // the first half grain rises; then the windows add up to the signal
    EXPECT_LT(std::abs(s[0]), 10);
    for (size_t i = 441; i < 4410; i++) ASSERT_NEAR(s[2 * i], 10000, 2) << i;
    // past the audio the head is silent
    CAUDTRANSPORT::SCRUBTO(50000);
    AUDADVANCECAPTURE(2000);
    CAUDTRANSPORT::PUMPDATA();
    s = Captured();
    EXPECT_EQ(s[2 * 6409], 0);
    // muted tracks are silent while scrubbing
    AudTrackSetMute(&t, TRUE);
    CAUDTRANSPORT::SCRUBTO(100);
    AUDADVANCECAPTURE(2000);
    CAUDTRANSPORT::PUMPDATA();
    s = Captured();
    EXPECT_EQ(s[2 * 8409], 0);
    CAUDTRANSPORT::ENABLESCRUBBING(FALSE);
    CAUDTRANSPORT::SETTRACKS(NULL);
    a->DESTROY();
}

TEST_F(AudTransport, RecordsInjectedInputWithMeters)
{
    ASSERT_EQ(CAUDCHANNELS::GETINPUTCOUNT(), 2);
    char sz[64];
    EXPECT_TRUE(CAUDCHANNELS::GETINPUTDESCRIPTION(1, sz, sizeof sz));
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, 3));
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(1, -1));
    ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, TRUE));
    short before[] = { 5, 5, 5 };
    AUDINJECTINPUT(0, before, 3);       // before the start: metered, not kept
    CAUDTRANSPORT::SETPOSITION(500);
    ASSERT_TRUE(CAUDTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CAUDTRANSPORT::START());
    EXPECT_TRUE(CAUDTRANSPORT::ISRECORDING());
    Samples take = Ramp(3000, -16384, 10);
    AUDINJECTINPUT(0, take.data(), 1000);
    short quiet[] = { 100, -200 };
    AUDINJECTINPUT(1, quiet, 2);
    CAUDTRANSPORT::PUMPDATA();
    AUDINJECTINPUT(0, take.data() + 1000, 2000);
    LONG levels[2] = { -1, -1 };
    CAUDCHANNELS::GETINPUTMETERS(levels);
    EXPECT_EQ(levels[0], 28);           // a peak of -6 dB
    EXPECT_EQ(levels[1], 2);            // -44 dB
    CAUDCHANNELS::GETINPUTMETERS(levels);
    EXPECT_EQ(levels[0], 0);            // nothing since the last read
    CAUDTRANSPORT::STOP();
    EXPECT_FALSE(CAUDTRANSPORT::ISRECORDING());
    // one take, from the input with a track, exact and at the record start
    ASSERT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 1);
    int nTrack = -1;
    CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(0, &nTrack);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nTrack, 3);
    EXPECT_EQ(AudEventGetStart(p), 500);
    EXPECT_EQ(Data(p), take);
    EXPECT_TRUE(AUDISCHANGED());
    EXPECT_FALSE(AUDISCHANGED());
    p->DESTROY();
}

TEST_F(AudTransport, MeterTestWithoutDestinationsWritesNothing)
{
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(0, -1));
    ASSERT_TRUE(CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(1, -1));
    CINTTOAUDTRACKPTRDICT empty;
    CAUDTRANSPORT::SETTRACKS(&empty);
    ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, TRUE));
    CAUDTRANSPORT::SETAUTOPUNCH(FALSE);
    CAUDTRANSPORT::SETPOSITION(0);
    ASSERT_TRUE(CAUDTRANSPORT::STARTRECORD());
    ASSERT_TRUE(CAUDCHANNELS::ARMRECORD(0, FALSE));
    ASSERT_TRUE(CAUDTRANSPORT::START());
    Samples s(500, 16384);
    AUDINJECTINPUT(1, s.data(), 500);
    LONG levels[2];
    CAUDCHANNELS::GETINPUTMETERS(levels);
    EXPECT_EQ(levels[1], 28);           // -6 dB
    CAUDTRANSPORT::STOP();
    EXPECT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "wave"));
    CAUDTRANSPORT::SETTRACKS(NULL);
}

TEST_F(AudTransport, TheNullDeviceKeepsTime)
{
    AUDSETCAPTURE(FALSE, 0);
    CAUDTRANSPORT::SETPOSITION(1000);
    ASSERT_TRUE(CAUDTRANSPORT::START());
    auto t0 = std::chrono::steady_clock::now();
    while (CAUDTRANSPORT::GETPOSITION() < 1000 + 441 &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(CAUDTRANSPORT::GETPOSITION(), 1000 + 441);
    CAUDTRANSPORT::STOP();
    LONG l = CAUDTRANSPORT::GETPOSITION();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), l);
    // recording without inputs succeeds and keeps nothing
    EXPECT_TRUE(CAUDTRANSPORT::STARTRECORD());
    CAUDTRANSPORT::STOPRECORD();
    EXPECT_EQ(CAUDTRANSPORT::GETTAKECOUNT(), 0);
}

}

#include "tarvek.h"

namespace {

// the sequencer's transport starts and stops the song's audio tracks
TEST_F(AudTransport, TheSongsAudioTracksPlayWithTheTransport)
{
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    CSEQ* s = CSEQ::CREATE();           // 120 bpm, 120 ppq: 240 ticks a second
    CTRACK* t = CTRACK::CREATE(s, 2);
    t->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));      // the left output
    t->SETVELPLUS(-32);                 // a level offset of -8192
    CSTREAM* c = CSTREAM::CREATE(t);
    CTRACK* muted = CTRACK::CREATE(s, 3);
    muted->SETPORT(-1);
    muted->SETISMUTE(TRUE);
    CSTREAM* m = CSTREAM::CREATE(muted);
    {
        CEVENT e(MakeEvent({ 1000, 2000, -3000 }));
        e.SETTIME(240);                 // sample 44100
        ASSERT_TRUE(c->APPEND(e));
        CEVENT f(MakeEvent({ 9999, 9999, 9999 }));
        f.SETTIME(240);
        ASSERT_TRUE(m->APPEND(f));
    }
    ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(s));
    s->SETNOW(120);                     // sample 22050
    ASSERT_TRUE(CTRANSPORT::START(NULL, NULL));
    EXPECT_TRUE(CAUDTRANSPORT::ISPLAYING());
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), 22050);
    AUDADVANCECAPTURE(22050 + 4);
    CAUDTRANSPORT::PUMPDATA();
    Samples cap = Captured();
    ASSERT_EQ(cap.size(), 2u * (22050 + 4));
    EXPECT_EQ(Samples(cap.end() - 8, cap.end()), (Samples{ 500, 0, 1000, 0, -1500, 0, 0, 0 }));
    CTRANSPORT::STOP(0);
    EXPECT_FALSE(CAUDTRANSPORT::ISPLAYING());
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), nullptr);
    CTRANSPORT::SETPLAYSEQ(nullptr);
    CSEQ::DESTROY(s);
    SEQSETCAPTURE(FALSE);
    SEQUSEVIRTUALCLOCK(FALSE);
    SEQSETAUDIOHOOKS(NULL);
}

}

namespace {

// Clock source audio: the MIDI schedule follows the samples heard, so an output
// running fast or slow keeps every note on the audio's time over a minute (the
// system clock alone would be 300 ms off at 0.5 %). Without audio the song
// plays on the system clock.
TEST_F(AudTransport, MidiFollowsTheAudioClock)
{
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    SEQUSEVIRTUALCLOCK(TRUE);
    SEQSETCAPTURE(TRUE);
    const double kBoundMs = 10;         // the most the MIDI may stray from the audio
    struct Case { const char* name; double dDeviceRate; bool bAudio; };
    const Case cases[] = {
        { "an exact device", 1.0, true },
        { "a device 0.5 % fast", 1.005, true },
        { "a device 0.5 % slow", 0.995, true },
        { "no audio events", 1.005, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AUDSETCAPTURE(TRUE, 0);
        SEQCLEARCAPTURE();
        CSEQ* s = CSEQ::CREATE();       // 120 bpm, 120 ppq: 240 ticks a second
        s->SETCLOCKSOURCE(3);
        s->m_metronome.wPlayback = s->m_metronome.wRecording = 0;
        CTRACK* midi = CTRACK::CREATE(s, 1);
        midi->SETPORT(0);
        CSTREAM* n = CSTREAM::CREATE(midi);
        for (LONG t = 0; t < 240 * 60; t += 120) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(t); e.SETKEY(60); e.SETVELOCITY(100); e.SETDURATION(60);
            ASSERT_TRUE(n->APPEND(e));
        }
        {
            CEVENT e(EVK_NOTE);         // far on, so the song does not end within the minute
            e.SETTIME(240 * 120); e.SETKEY(60); e.SETVELOCITY(100); e.SETDURATION(60);
            ASSERT_TRUE(n->APPEND(e));
        }
        if (k.bAudio) {
            CTRACK* t = CTRACK::CREATE(s, 2);
            t->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));
            CEVENT e(MakeEvent({ 1, 2, 3 }));
            e.SETTIME(0);
            ASSERT_TRUE(CSTREAM::CREATE(t)->APPEND(e));
        }
        ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(s));
        s->SETNOW(120);                 // sample 22050
        ASSERT_TRUE(CTRANSPORT::START(NULL, NULL));
        double dWorstMs = 0;
        int nNotes = 0, iSeen = 0;
        int64_t nFrames = 0;
        for (int ms = 1; ms <= 60000; ms++) {
            if (k.bAudio) {
                int64_t nTo = std::llround(ms * 44.1 * k.dDeviceRate);
                AUDADVANCECAPTURE((LONG)(nTo - nFrames));
                nFrames = nTo;
                CAUDTRANSPORT::PUMPDATA();
            }
            SEQADVANCECLOCK(1);
            // where the listener is: the audio heard, or the clock without audio
            double dHeardSec = k.bAudio ? CAUDTRANSPORT::GETPOSITION() / 44100.0 : 0.5 + ms / 1000.0;
            for (; iSeen < SEQGETCAPTURECOUNT(); iSeen++) {
                SEQCAPTURED c;
                ASSERT_TRUE(SEQGETCAPTURED(iSeen, &c));
                if ((c.dwMsg & 0xF0) != 0x90 || !(c.dwMsg >> 16)) continue;
                nNotes++;
                dWorstMs = std::max(dWorstMs, std::fabs(dHeardSec - s->m_pTempoMap->TICK2SECONDS(c.lTick)) * 1000);
            }
        }
        EXPECT_EQ(nNotes, 119);         // every half second from the start at 0.5 s
        EXPECT_LE(dWorstMs, kBoundMs);
        CTRANSPORT::STOP(0);
        // Now stops where the audio was heard
        LONG lHeard = k.bAudio ? s->m_pTempoMap->SAMPLE2TICK(CAUDTRANSPORT::GETPOSITION(), 44100) : 120 + 240 * 60;
        EXPECT_NEAR(s->m_lNow, lHeard, 1);
        CTRANSPORT::SETPLAYSEQ(nullptr);
        CSEQ::DESTROY(s);
    }
    SEQSETCAPTURE(FALSE);
    SEQUSEVIRTUALCLOCK(FALSE);
    SEQSETAUDIOHOOKS(NULL);
}

}

namespace {

// On the MIDI clock (clock source internal) the song's audio follows the
// sequencer: a small drift is taken back one sample in a thousand past 10 ms, a
// large one by a seek past 200 ms. Uncorrected, 0.05 % is 30 ms in a minute.
TEST_F(AudTransport, AudioFollowsTheMidiClock)
{
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    SEQUSEVIRTUALCLOCK(TRUE);
    struct Case { const char* name; double dDeviceRate, dBoundMs; };
    const Case cases[] = {
        { "an exact device", 1.0, 1 },
        { "a device 0.05 % fast", 1.0005, 11 },
        { "a device 0.05 % slow", 0.9995, 11 },
        { "a device 0.5 % fast: seeks", 1.005, 201 },
        { "a device 0.5 % slow: seeks", 0.995, 201 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AUDSETCAPTURE(TRUE, 0);
        CSEQ* s = CSEQ::CREATE();       // 120 bpm, 120 ppq
        s->m_metronome.wPlayback = s->m_metronome.wRecording = 0;
        CTRACK* t = CTRACK::CREATE(s, 2);
        t->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));
        {
            CEVENT e(MakeEvent({ 1, 2, 3 }));
            e.SETTIME(240 * 120);       // far on, so the song does not end within the minute
            ASSERT_TRUE(CSTREAM::CREATE(t)->APPEND(e));
        }
        ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(s));
        s->SETNOW(120);
        ASSERT_TRUE(CTRANSPORT::START(NULL, NULL));
        double dWorstMs = 0;
        int64_t nFrames = 0;
        for (int ms = 1; ms <= 60000; ms++) {
            int64_t nTo = std::llround(ms * 44.1 * k.dDeviceRate);
            AUDADVANCECAPTURE((LONG)(nTo - nFrames));
            nFrames = nTo;
            CAUDTRANSPORT::PUMPDATA();
            SEQADVANCECLOCK(1);
            double dSec = 0;
            ASSERT_TRUE(SEQGETPLAYSECONDS(&dSec));
            dWorstMs = std::max(dWorstMs, std::fabs(CAUDTRANSPORT::GETPOSITION() / 44100.0 - dSec) * 1000);
        }
        EXPECT_LE(dWorstMs, k.dBoundMs);
        CTRANSPORT::STOP(0);
        EXPECT_FALSE(SEQGETPLAYSECONDS(NULL));
        CTRANSPORT::SETPLAYSEQ(nullptr);
        CSEQ::DESTROY(s);
    }
    SEQUSEVIRTUALCLOCK(FALSE);
    SEQSETAUDIOHOOKS(NULL);
}

}

namespace {

// The song's audio loops with the MIDI: the frame after the loop's last is its
// first, sample-exact, pass after pass; a device running a little fast or slow
// is followed across the wraps without a seek (a step other than a wrap or the
// one-sample drift correction).
TEST_F(AudTransport, TheSongsAudioFollowsTheLoop)
{
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    SEQUSEVIRTUALCLOCK(TRUE);
    struct Case { const char* name; double dDeviceRate; };
    const Case cases[] = {
        { "an exact device", 1.0 },
        { "a device 0.05 % fast", 1.0005 },
        { "a device 0.05 % slow", 0.9995 },
    };
    const LONG kFrom = 22050, kTo = 44100, kStart = 11025;      // ticks 120, 240 and 60
    const int kOffset = 20000;          // a frame's value is its place less this
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AUDSETCAPTURE(TRUE, 0);
        CSEQ* s = CSEQ::CREATE();       // 120 bpm, 120 ppq: a tick is 183.75 samples
        s->m_metronome.wPlayback = s->m_metronome.wRecording = 0;
        s->m_shuttle = SEQSHUTTLE{ 1, 1, 1, 120, 240 };
        CTRACK* t = CTRACK::CREATE(s, 2);
        t->SETPORT(CTHEOUTPORTS::CONVERTAUDIOCHANNELTOPORTNUMBER(0));
        {
            CEVENT e(MakeEvent(Ramp(50000, -kOffset)));
            e.SETTIME(0);
            ASSERT_TRUE(CSTREAM::CREATE(t)->APPEND(e));
        }
        ASSERT_TRUE(CTRANSPORT::SETPLAYSEQ(s));
        s->SETNOW(60);
        ASSERT_TRUE(CTRANSPORT::START(NULL, NULL));
        int64_t nFrames = 0;
        for (int ms = 1; ms <= 10000; ms++) {
            int64_t nTo = std::llround(ms * 44.1 * k.dDeviceRate);
            AUDADVANCECAPTURE((LONG)(nTo - nFrames));
            nFrames = nTo;
            CAUDTRANSPORT::PUMPDATA();
            SEQADVANCECLOCK(1);
        }
        CTRANSPORT::STOP(0);
        Samples cap = Captured();
        ASSERT_EQ(cap.size(), 2u * nFrames);
        int nWraps = 0, nBad = 0, nMisplaced = 0;
        LONG lWant = kStart;
        for (size_t f = 0; f < cap.size() / 2; f++) {
            LONG lAt = cap[2 * f] + kOffset;
            if (k.dDeviceRate == 1.0 && lAt != lWant && nMisplaced++ < 5) ADD_FAILURE() << "frame " << f << " plays " << lAt << ", not " << lWant;
            if (++lWant == kTo) lWant = kFrom;
            if (f == 0) continue;
            LONG lPrev = cap[2 * f - 2] + kOffset, d = lAt - lPrev;
            if (lPrev >= kTo - 2 && lAt <= kFrom + 1) nWraps++;
            else if (d < 0 || d > 2 || lAt >= kTo) nBad++;
        }
        EXPECT_EQ(nMisplaced, 0);
        EXPECT_EQ(nBad, 0);
        EXPECT_NEAR(nWraps, 19, 1);     // 0.25 s to the loop's end, then every half second
        CTRANSPORT::SETPLAYSEQ(nullptr);
        CSEQ::DESTROY(s);
    }
    SEQUSEVIRTUALCLOCK(FALSE);
    SEQSETAUDIOHOOKS(NULL);
}

}
