// The equalisers' records and Remove Silence's stretches without windows: the
// records the bands make, the gain each setting gives at chosen frequencies
// measured on the engine's output, the slider arithmetic, and the closed
// stretches and kept pieces the gate finds in silence with bursts.
#include <gtest/gtest.h>
#include <cmath>
#include <string.h>
#include "libs/orvaud_testutil.h"
#include "audio/cmds/eqbands.h"
#include "audio/cmds/silenceruns.h"

using namespace audtest;

namespace {

class EqGate : public WaveDirTest {};
typedef std::vector<AudRun> Runs;

Samples Tone(size_t n, double hz, double amp)
{
    Samples s(n);
    for (size_t i = 0; i < n; i++) s[i] = (int16_t)std::lrint(amp * std::sin(2 * kPi * hz * (double)i / 44100));
    return s;
}

double Rms(const Samples& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++) sum += (double)s[i] * s[i];
    return std::sqrt(sum / (double)(to - from));
}

// the gain in dB the records give a tone, measured once the filters settled
double MeasuredGainDb(const AUDEQPARAMS* pEq, double hz)
{
    const size_t n = 22050;
    Samples s = Tone(n, hz, 1000);      // room for +24 dB below full scale
    CAUDEVENT* p = MakeEvent(s);
    CAUDFXEQ fx(pEq);
    EXPECT_TRUE(fx.APPLY(p, 0, 0, (LONG)n));
    double db = 20 * std::log10(Rms(Data(p), n / 2, n) / Rms(s, n / 2, n));
    p->DESTROY();
    return db;
}

TEST(EqRecords, OnlyBandsWithAGainReachTheEngineInBandOrder)
{
    AUDEQPARAMS eq[GEQ_BANDS + 1];
    int g[GEQ_BANDS] = {};
    memset(eq, 0xFF, sizeof eq);
    EXPECT_EQ(BuildGraphicEqRecords(g, eq), 0);
    EXPECT_EQ(eq[0].wKind, AUDEQ_END);

    g[5] = 6;                                   // "1k" +6 dB
    ASSERT_EQ(BuildGraphicEqRecords(g, eq), 1);
    const WORD want[7] = { 1, 3, 689, 1378, 1, 0, 6 };
    EXPECT_EQ(memcmp(&eq[0], want, sizeof want), 0);
    EXPECT_EQ(eq[1].wKind, AUDEQ_END);

    // the ends are shelves of quality 2; gains past +-24 are held there
    int h[GEQ_BANDS] = { -3, 0, 0, 0, 0, 0, 0, 2, 0, 99 };
    ASSERT_EQ(BuildGraphicEqRecords(h, eq), 3);
    const WORD w0[7] = { 1, 0, 43, 0, 2, 0, (WORD)(short)-3 };
    const WORD w1[7] = { 1, 3, 2756, 5512, 1, 0, 2 };
    const WORD w2[7] = { 1, 1, 11025, 0, 2, 0, 24 };
    EXPECT_EQ(memcmp(&eq[0], w0, sizeof w0), 0);
    EXPECT_EQ(memcmp(&eq[1], w1, sizeof w1), 0);
    EXPECT_EQ(memcmp(&eq[2], w2, sizeof w2), 0);
    EXPECT_EQ(eq[3].wKind, AUDEQ_END);

    AUDEQPARAMS pe[2];
    BuildParamEqRecords(AUDEQ_BANDSTOP, 2000, 4000, 2, 0, -96, pe);
    const WORD wp[7] = { 2, 3, 2000, 4000, 2, 0, (WORD)(short)-96 };
    EXPECT_EQ(memcmp(&pe[0], wp, sizeof wp), 0);
    EXPECT_EQ(pe[1].wKind, AUDEQ_END);
}

TEST_F(EqGate, GraphicBandsGiveTheirGainAtTheirFrequenciesAndLeaveTheRest)
{
    // a band's gain at the geometric centre of its edges, within 1 dB; other
    // frequencies two octaves or more away within 1 dB of unchanged
    struct Case { const char* name; int band, gain; double hz, wantDb, tolDb; };
    static const Case cases[] = {
        { "1k +6 at its centre", 5, 6, 974, 6, 1 },
        { "1k +6 far below", 5, 6, 150, 0, 1 },
        { "1k +6 far above", 5, 6, 6000, 0, 1 },
        { "1k -12 at its centre", 5, -12, 974, -12, 1 },
        { "260Hz +24 at its centre", 3, 24, 243, 24, 1 },
        { "260Hz +24 far above", 3, 24, 8000, 0, 1 },
        { "4k -6 at its centre", 7, -6, 3898, -6, 1 },
        { "32Hz shelf -12 below it", 0, -12, 20, -12, 4 },
        { "32Hz shelf -12 far above", 0, -12, 1000, 0, 0.5 },
        { "16.5k shelf +6 above it", 9, 6, 18000, 6, 1.5 },
        { "16.5k shelf +6 far below", 9, 6, 1000, 0, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int g[GEQ_BANDS] = {};
        g[c.band] = c.gain;
        AUDEQPARAMS eq[GEQ_BANDS + 1];
        BuildGraphicEqRecords(g, eq);
        EXPECT_NEAR(MeasuredGainDb(eq, c.hz), c.wantDb, c.tolDb);
    }
}

TEST_F(EqGate, ParametricFilterTypesMeasuredOnTones)
{
    struct Case { const char* name; int type; LONG f1, f2, gain, cut; double hz, wantDb, tolDb; };
    static const Case cases[] = {
        { "high-pass keeps above", AUDEQ_HIGHPASS, 2000, 4000, 0, -96, 8000, 0, 0.5 },
        { "high-pass cuts below", AUDEQ_HIGHPASS, 2000, 4000, 0, -96, 250, -36, 6 },
        { "low-pass keeps below", AUDEQ_LOWPASS, 2000, 4000, 0, -96, 250, 0, 0.5 },
        { "low-pass cuts above", AUDEQ_LOWPASS, 2000, 4000, 0, -96, 16000, -48, 6 },
        { "band-pass keeps its centre", AUDEQ_BANDPASS, 2000, 4000, 0, -96, 2828, 0, 0.5 },
        { "band-pass +6 at its centre", AUDEQ_BANDPASS, 2000, 4000, 6, 0, 2828, 6, 0.5 },
        { "band-pass +6 far off unchanged", AUDEQ_BANDPASS, 2000, 4000, 6, 0, 200, 0, 0.5 },
        { "notch takes its centre", AUDEQ_BANDSTOP, 2000, 4000, 0, -96, 2828, -60, 15 },
        { "notch leaves far off", AUDEQ_BANDSTOP, 2000, 4000, 0, -96, 200, 0, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AUDEQPARAMS eq[2];
        BuildParamEqRecords(c.type, c.f1, c.f2, 2, c.gain, c.cut, eq);
        EXPECT_NEAR(MeasuredGainDb(eq, c.hz), c.wantDb, c.tolDb);
    }
}

TEST(EqSliders, ScrollCodesLabelsAndEnds)
{
    struct Case { int pos, code, thumb, want; };
    static const Case cases[] = {
        { 24, 0, 0, 23 }, { 24, 1, 0, 25 }, { 24, 2, 0, 20 }, { 24, 3, 0, 28 },
        { 1, 2, 0, 0 }, { 47, 3, 0, 48 }, { 0, 0, 0, 0 }, { 48, 1, 0, 48 },
        { 24, 5, 10, 10 }, { 24, 6, 0, 0 }, { 24, 7, 0, 48 },
        { 24, 4, 10, -1 },                      // the release after tracking moves nothing
        { 24, 8, 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqSliderScroll(c.pos, c.code, c.thumb), c.want) << c.pos << " code " << c.code;
    EXPECT_EQ(EqSliderToGain(0), 24);
    EXPECT_EQ(EqSliderToGain(48), -24);
    EXPECT_EQ(EqGainToSlider(0), 24);
    struct Label { int gain; const char* text; };
    static const Label labels[] = { { 0, "+0dB" }, { 24, "+24dB" }, { -24, "-24dB" }, { -1, "-1dB" } };
    for (const Label& l : labels) {
        char sz[16];
        FormatEqGain(l.gain, sz, sizeof sz);
        EXPECT_STREQ(sz, l.text);
    }
}

TEST(SilenceRuns, StretchesAndPiecesFromPoints)
{
    struct Case {
        const char* name;
        std::vector<LONG> pts;
        LONG start, end, lo, hi;
        Runs silent, pieces;
    };
    const Case cases[] = {
        { "no points", {}, 0, 1000, 0, 1000, {}, { { 0, 1000 } } },
        { "one silent stretch", { 300, 600 }, 0, 1000, 0, 1000, { { 300, 600 } }, { { 0, 300 }, { 600, 1000 } } },
        { "odd count: silent to the end of the range", { 300, 600, 800 }, 0, 1000, 0, 1000,
          { { 300, 600 }, { 800, 1000 } }, { { 0, 300 }, { 600, 800 } } },
        { "a close and an open at one sample make no piece", { 300, 600, 600, 700 }, 0, 1000, 0, 1000,
          { { 300, 600 }, { 600, 700 } }, { { 0, 300 }, { 700, 1000 } } },
        { "silent from the first sample: no empty first piece", { 100, 400 }, 100, 1000, 100, 1000,
          { { 100, 400 } }, { { 400, 1000 } } },
        // time mode: the audio before From and after Thru stays with its neighbour
        { "range inside the event keeps the outside audio", { 300, 600 }, 0, 1000, 200, 800,
          { { 300, 600 } }, { { 0, 300 }, { 600, 1000 } } },
        { "closed at Thru: the audio after it is a piece", { 300 }, 0, 1000, 200, 800,
          { { 300, 800 } }, { { 0, 300 }, { 800, 1000 } } },
        { "points outside the range are held to it", { 100, 900 }, 0, 1000, 200, 800,
          { { 200, 800 } }, { { 0, 200 }, { 800, 1000 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GateSilentStretches(c.pts.data(), (int)c.pts.size(), c.lo, c.hi), c.silent);
        EXPECT_EQ(GateSoundPieces(c.pts.data(), (int)c.pts.size(), c.start, c.end, c.lo, c.hi), c.pieces);
    }
}

TEST_F(EqGate, TheGateFindsTheSilenceBetweenBursts)
{
    // at sample 5000: 10 ms of silence, 100 ms burst, 300 ms silence, 100 ms burst, 200 ms silence
    const LONG lStart = 5000;
    Samples s(35280, 0);
    auto burst = [&](size_t a, size_t n) {
        for (size_t i = a; i < a + n; i++) s[i] = (int16_t)std::lrint(9000 * std::sin(2 * kPi * 440 * (double)i / 44100));
    };
    burst(441, 4410);
    burst(19845, 4410);
    CAUDEVENT* p = MakeEvent(s, lStart);
    AUDGATEPARAMS g = { 3277, 1638, 2, 20, 10, 5 };     // open at 10 %, close at 5 %
    CAUDFXGATE gate(g);
    ASSERT_TRUE(gate.APPLY(p, 0, lStart, lStart + (LONG)s.size()));
    const CAUDLONGARRAY& pts = gate.GETTRANSITIONPOINTS();
    std::vector<LONG> v;
    for (int i = 0; i < pts.GETLENGTH(); i++) v.push_back(pts[i]);
    LONG lEnd = lStart + (LONG)s.size();
    Runs pieces = GateSoundPieces(v.data(), (int)v.size(), lStart, lEnd, lStart, lEnd);
    Runs silent = GateSilentStretches(v.data(), (int)v.size(), lStart, lEnd);
    // the leading silence is shorter than hold and release: it stays with the first burst
    ASSERT_EQ(pieces.size(), 2u) << v.size();
    EXPECT_EQ(pieces[0].lFrom, lStart);
    EXPECT_GE(pieces[0].lTo, lStart + 441 + 4410);                 // the whole first burst
    EXPECT_LE(pieces[0].lTo, lStart + 441 + 4410 + 2205);          // within hold, release and a window
    EXPECT_LE(pieces[1].lFrom, lStart + 19845);                     // opens at the burst's window
    EXPECT_GE(pieces[1].lFrom, lStart + 19845 - 221);
    EXPECT_GE(pieces[1].lTo, lStart + 19845 + 4410);
    EXPECT_LE(pieces[1].lTo, lStart + 19845 + 4410 + 2205);
    // the closed stretches are what the pieces leave, and hold only silence
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[0], (AudRun{ pieces[0].lTo, pieces[1].lFrom }));
    EXPECT_EQ(silent[1], (AudRun{ pieces[1].lTo, lEnd }));
    for (const AudRun& r : silent)
        for (LONG k = r.lFrom; k < r.lTo; k++) ASSERT_EQ(s[(size_t)(k - lStart)], 0) << k;
    p->DESTROY();
}

}
