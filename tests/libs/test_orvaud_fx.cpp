// Effects on small synthetic fixtures: values at known points, identities,
// filter magnitudes, gate and pulse points, mixdown, and every failure or
// cancel leaving all events as they were.
#include "orvaud_testutil.h"
#include <cmath>

using namespace audtest;

namespace {

class AudFx : public WaveDirTest {};

Samples Sine(size_t n, double hz, double amp, LONG lRate = 44100)
{
    Samples s(n);
    for (size_t i = 0; i < n; i++) s[i] = (int16_t)std::lrint(amp * std::sin(2 * kPi * hz * i / lRate));
    return s;
}

double Rms(const Samples& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++) sum += (double)s[i] * s[i];
    return std::sqrt(sum / (to - from));
}

TEST_F(AudFx, FadeFollowsItsSegmentsAcrossTheRange)
{
    // two events share the range [0, 200): one linear segment from 0 to full
    CAUDEVENT* a = MakeEvent(Samples(100, 10000), 0);
    CAUDEVENT* b = MakeEvent(Samples(100, 10000), 100);
    CAUDTRACK t;
    t.ADD(a);
    t.ADD(b);
    CAUDFXFADE in(AUDGETSTOCKFADE(AUDFADE_LINEARIN));
    ASSERT_TRUE(in.APPLY(&t, 0, 0, 200));
    Samples da = Data(a), db = Data(b);
    EXPECT_EQ(da[0], 0);
    EXPECT_EQ(da[50], 2500);
    EXPECT_EQ(db[0], 5000);
    EXPECT_EQ(db[99], 9950);
    // a range inside one event touches only that part
    CAUDEVENT* c = MakeEvent(Samples(100, 1000));
    AUDFADEPARAMS two[] = { { 1, 10000, 0, 10000 }, { 3, 0, 10000, 10000 }, { 0, 0, 0, 0 } };
    CAUDFXFADE v(two);
    ASSERT_TRUE(v.APPLY(c, 1, 20, 60));
    Samples dc = Data(c);
    EXPECT_EQ(dc[19], 1000);
    EXPECT_EQ(dc[20], 1000);
    EXPECT_EQ(dc[25], 500);
    EXPECT_EQ(dc[30], 0);
    EXPECT_EQ(dc[50], 667);
    EXPECT_EQ(dc[60], 1000);
    // 3 dB louder saturates at full scale
    CAUDEVENT* d = MakeEvent({ 10000, 30000, -30000 });
    CAUDFXFADE louder(AUDGETSTOCKFADE(AUDFADE_LOUDER3DB));
    ASSERT_TRUE(louder.APPLY(d, 0, 0, 3));
    EXPECT_EQ(Data(d), (Samples{ 14142, 32767, -32768 }));
    for (CAUDEVENT* p : { a, b, c, d }) p->DESTROY();
}

TEST_F(AudFx, FadeWithoutSegmentsIsRefused)
{
    CAUDEVENT* p = MakeEvent(Samples(10, 100));
    AUDFADEPARAMS none[] = { { 0, 0, 0, 0 } };
    AUDFADEPARAMS zeroScale[] = { { 1, 1, 1, 0 }, { 0, 0, 0, 0 } };
    CAUDFXFADE a(none), b(zeroScale), c(NULL);
    EXPECT_FALSE(a.APPLY(p, 0, 0, 10));
    EXPECT_FALSE(b.APPLY(p, 0, 0, 10));
    EXPECT_FALSE(c.APPLY(p, 0, 0, 10));
    EXPECT_EQ(Data(p), Samples(10, 100));
    p->DESTROY();
}

TEST_F(AudFx, ReverseTwiceAndNormalize)
{
    Samples m = Ramp(1000, -500, 1);
    CAUDEVENT* p = MakeEvent(m);
    CAUDFXREVERSE r;
    ASSERT_TRUE(r.APPLY(p, 0, 100, 200));
    Samples d = Data(p);
    EXPECT_EQ(d[100], m[199]);
    EXPECT_EQ(d[199], m[100]);
    EXPECT_EQ(d[99], m[99]);
    ASSERT_TRUE(r.APPLY(p, 0, 100, 200));
    EXPECT_EQ(Data(p), m);
    // one gain for all: the louder event reaches full scale, the balance kept
    CAUDEVENT* a = MakeEvent({ 1000, -2000 }, 0);
    CAUDEVENT* b = MakeEvent({ 500 }, 10);
    CAUDTRACK t;
    t.ADD(a);
    t.ADD(b);
    CAUDFXNORMALIZE n;
    ASSERT_TRUE(n.APPLY(&t, 1, 0, 100));
    EXPECT_EQ(Data(a), (Samples{ 16384, -32767 }));
    EXPECT_EQ(Data(b), (Samples{ 8192 }));
    // silence stays silence
    CAUDEVENT* z = MakeEvent(Samples(10, 0));
    ASSERT_TRUE(n.APPLY(z, 0, 0, 10));
    EXPECT_EQ(Data(z), Samples(10, 0));
    for (CAUDEVENT* q : { p, a, b, z }) q->DESTROY();
}

TEST_F(AudFx, EqualiserMagnitudesByFilterType)
{
    // a sine at f0 and two octaves off through each type; gain 0 dB, cut -96 dB
    struct Case { const char* name; WORD type; WORD f1, f2; double hz; double lo, hi; };
    const Case cases[] = {
        { "high-pass passes above", AUDEQ_HIGHPASS, 1000, 0, 4000, 0.95, 1.05 },
        { "high-pass stops below", AUDEQ_HIGHPASS, 1000, 0, 250, 0.0, 0.08 },
        { "high-pass at f0 is -3 dB", AUDEQ_HIGHPASS, 1000, 0, 1000, 0.66, 0.75 },
        { "low-pass passes below", AUDEQ_LOWPASS, 1000, 0, 250, 0.95, 1.05 },
        { "low-pass stops above", AUDEQ_LOWPASS, 1000, 0, 4000, 0.0, 0.08 },
        { "band-pass passes its centre", AUDEQ_BANDPASS, 707, 1414, 1000, 0.95, 1.05 },
        { "band-pass stops far off", AUDEQ_BANDPASS, 707, 1414, 8000, 0.0, 0.15 },
        { "band-stop stops its centre", AUDEQ_BANDSTOP, 707, 1414, 1000, 0.0, 0.05 },
        { "band-stop passes far off", AUDEQ_BANDSTOP, 707, 1414, 8000, 0.9, 1.05 },
        { "band edges swapped", AUDEQ_BANDSTOP, 1414, 707, 1000, 0.0, 0.05 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Samples s = Sine(44100, c.hz, 10000);
        CAUDEVENT* p = MakeEvent(s);
        AUDEQPARAMS eq[] = { { AUDEQ_PARAMETRIC, c.type, c.f1, c.f2, 2, 0, (WORD)(short)-96 }, {} };
        CAUDFXEQ fx(eq);
        ASSERT_TRUE(fx.APPLY(p, 0, 0, 44100));
        double ratio = Rms(Data(p), 11025, 44100) / Rms(s, 11025, 44100);
        EXPECT_GE(ratio, c.lo);
        EXPECT_LE(ratio, c.hi);
        p->DESTROY();
    }
}

TEST_F(AudFx, EqualiserAtZeroDecibelsIsTheIdentityAndWildValuesAreTamed)
{
    Samples s = Sine(4410, 440, 12000);
    CAUDEVENT* p = MakeEvent(s);
    AUDEQPARAMS flat[] = { { AUDEQ_GRAPHIC, AUDEQ_BANDSTOP, 300, 600, 2, 0, 0 }, { AUDEQ_GRAPHIC, AUDEQ_LOWPASS, 11025, 0, 2, 0, 0 }, {} };
    CAUDFXEQ a(flat);
    ASSERT_TRUE(a.APPLY(p, 0, 0, 4410));
    Samples d = Data(p);
    for (size_t i = 0; i < s.size(); i++) ASSERT_LE(std::abs(d[i] - s[i]), 1) << i;
    // gains of +-32767 dB and a frequency past Nyquist: clamped, never inf or NaN
    AUDEQPARAMS wild[] = { { AUDEQ_PARAMETRIC, AUDEQ_LOWPASS, 65000, 0, 0, 32767, (WORD)(short)-32767 }, {} };
    CAUDFXEQ b(wild);
    ASSERT_TRUE(b.APPLY(p, 0, 0, 4410));
    p->DESTROY();
}

TEST_F(AudFx, GatePointsFollowTwoBurstsWithoutCuttingRamps)
{
    // 100 ms loud, 200 ms quiet, 100 ms loud at 44.1 kHz
    Samples s(17640, 0);
    for (int i = 0; i < 4410; i++) s[i] = (int16_t)(i % 2 ? 8000 : -8000);
    for (int i = 13230; i < 17640; i++) s[i] = (int16_t)(i % 2 ? 8000 : -8000);
    CAUDEVENT* p = MakeEvent(s, 1000);
    AUDGATEPARAMS g = { 1000, 500, 5, 20, 10, 10 };     // windows of 441 samples
    CAUDFXGATE gate(g);
    ASSERT_TRUE(gate.APPLY(p, 1, 0, 100000));
    const CAUDLONGARRAY& pts = gate.GETTRANSITIONPOINTS();
    ASSERT_EQ(pts.GETLENGTH(), 2);
    // closes after hold (882) and release (441) past the burst; opens at the second burst
    EXPECT_EQ(pts[0], 1000 + 4410 + 882 + 441);
    EXPECT_EQ(pts[1], 1000 + 13230);
    Samples d = Data(p);
    EXPECT_EQ(d[4409], s[4409]);                  // inside the hold: untouched
    EXPECT_EQ(d[13230], 0);                       // the attack starts from nothing
    EXPECT_EQ(std::abs(d[13230 + 110]), 4000);    // half way up the 5 ms attack
    EXPECT_EQ(d[17000], s[17000]);                // after the attack: untouched
    p->DESTROY();
}

TEST_F(AudFx, PulsesOnAClickTrain)
{
    // clicks every 100 ms of rising height, on two events
    Samples a(22050, 0), b(22050, 0);
    for (int k = 0; k < 5; k++) a[k * 4410 + 10] = (int16_t)(5000 + 1000 * k);
    for (int k = 0; k < 5; k++) b[k * 4410 + 10] = 20000;
    CAUDEVENT* pa = MakeEvent(a, 0);
    CAUDEVENT* pb = MakeEvent(b, 22050);
    CAUDTRACK t;
    t.ADD(pa);
    t.ADD(pb);
    AUDPULSEPARAMS pp = { 6000, 50 };
    CAUDFXFINDPULSE f(pp);
    ASSERT_TRUE(f.APPLY(&t, 1, 0, 44100));
    const CAUDLONGARRAY& pts = f.GETPULSEPOINTS();
    ASSERT_EQ(pts.GETLENGTH(), 2 * 9);        // the first click is under the trigger
    EXPECT_EQ(pts[0], 4410 + 10);
    EXPECT_EQ(pts[1], 6000);
    EXPECT_EQ(pts[16], 22050 + 4 * 4410 + 10);
    EXPECT_EQ(pts[17], 20000);
    // the finder leaves the samples alone
    EXPECT_EQ(Data(pa), a);
    // a trigger of 0 counts as 1 and finds every click, each level at least 1
    AUDPULSEPARAMS p0 = { 0, 50 };
    CAUDFXFINDPULSE f0(p0);
    ASSERT_TRUE(f0.APPLY(pa, 0, 0, 22050));
    EXPECT_EQ(f0.GETPULSEPOINTS().GETLENGTH(), 10);
    pa->DESTROY();
    pb->DESTROY();
}

TEST_F(AudFx, MixdownPolyphonicAndMonophonic)
{
    CAUDEVENT* a = MakeEvent({ 100, 100, 100, 100 }, 10);
    CAUDEVENT* b = MakeEvent({ 30000, 30000 }, 12);
    AudEventSetLevel(b, 16384);
    CAUDTRACK t;
    t.ADD(a);
    t.ADD(b);
    CAUDEVENT* poly = CAUDEVENT::CREATE();
    ASSERT_TRUE(t.MIXDOWN(poly, 8, 15, TRUE, 0));
    EXPECT_EQ(AudEventGetStart(poly), 8);
    EXPECT_EQ(Data(poly), (Samples{ 0, 0, 100, 100, 30100, 30100, 0 }));
    CAUDEVENT* mono = CAUDEVENT::CREATE();
    ASSERT_TRUE(t.MIXDOWN(mono, 10, 14, FALSE, 0));
    EXPECT_EQ(Data(mono), (Samples{ 100, 100, 30000, 30000 }));
    for (CAUDEVENT* p : { a, b, poly, mono }) p->DESTROY();
}

// stops at the nth report
struct Canceller : CAUDPROGRESSADVISE {
    int nLeft;
    int nEnds = 0;
    explicit Canceller(int n) : nLeft(n) {}
    BOOL OnProgress(DWORD, DWORD dwTotal, LPCSTR, BOOL) override
    {
        if (!dwTotal) { nEnds++; return TRUE; }
        return --nLeft > 0;
    }
};

TEST_F(AudFx, CancelAndFailuresLeaveEveryEventUnchanged)
{
    Samples ma = Sine(20000, 300, 5000), mb = Ramp(20000, -10000, 1);
    CAUDEVENT* a = MakeEvent(ma, 0);
    CAUDEVENT* b = MakeEvent(mb, 10000);
    CAUDTRACK t;
    t.ADD(a);
    t.ADD(b);
    DWORD ida = AudEventGetId(a), idb = AudEventGetId(b);
    AUDEQPARAMS eq[] = { { AUDEQ_PARAMETRIC, AUDEQ_LOWPASS, 500, 0, 2, 0, (WORD)(short)-96 }, {} };
    AUDGATEPARAMS g = *AUDGETSTOCKGATE(0);
    struct Case { const char* name; CAUDFX* fx; };
    CAUDFXREVERSE rev;
    CAUDFXNORMALIZE norm;
    CAUDFXFADE fade(AUDGETSTOCKFADE(AUDFADE_EXPOUT));
    CAUDFXEQ feq(eq);
    CAUDFXGATE gate(g);
    const Case cases[] = { { "reverse", &rev }, { "normalize", &norm }, { "fade", &fade }, { "eq", &feq }, { "gate", &gate } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a cancel at the first report
        Canceller stop(1);
        AUDSETPROGRESSADVISE(&stop);
        EXPECT_FALSE(c.fx->APPLY(&t, 1, 0, 30000));
        int nStatus, nDetail;
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, AUDST_CANCELLED);
        AUDSETPROGRESSADVISE(NULL);
        // the second part's new data cannot be made
        CAUDFX::FAILAFTER(2);
        EXPECT_FALSE(c.fx->APPLY(&t, 1, 0, 30000));
        CAUDFX::FAILAFTER(0);
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, AUDST_NOMEMORY);
        // the disk fills up at the second block
        AUDFAILBLOCKWRITE(2);
        EXPECT_FALSE(c.fx->APPLY(&t, 1, 0, 30000));
        AUDFAILBLOCKWRITE(0);
        AUDGETLASTERROR(&nStatus, &nDetail);
        EXPECT_EQ(nStatus, AUDST_WRITEFAULT);
        EXPECT_EQ(nDetail, AUDDET_DISKFULL);
        EXPECT_EQ(Data(a), ma);
        EXPECT_EQ(Data(b), mb);
        EXPECT_EQ(AudEventGetId(a), ida);
        EXPECT_EQ(AudEventGetId(b), idb);
    }
    // empty ranges and empty tracks succeed and change nothing
    CAUDTRACK none;
    EXPECT_TRUE(rev.APPLY(&none, 1, 0, 100));
    EXPECT_TRUE(rev.APPLY(&t, 1, 50000, 60000));
    EXPECT_FALSE(rev.APPLY(&t, 1, 100, 50));
    a->DESTROY();
    b->DESTROY();
}

}
