// The Audio view's arithmetic without windows: pixel maps and their clamps,
// zoom limits, scroll targets, ruler steps, the row search, hit zones, the
// samples/columns decision and snapping.
#include <gtest/gtest.h>
#include "audio/view/audscale.h"

namespace {

AudioScale Scale(int nNumer, DWORD lDenom, LONG lOrigin = 0, LONG lExtent = 1000000)
{
    AudioScale s;
    s.nNumer = (WORD)nNumer;
    s.lDenom = lDenom;
    s.lOrigin = lOrigin;
    s.lExtent = lExtent;
    return s;
}

TEST(AudioScaleMath, SamplesToPixelsClampsAndDoesNotDrift)
{
    static const struct { int n; DWORD d; LONG o, u; int want; } s_a[] = {
        { 1, 512, 0, 0, 0 },
        { 1, 512, 0, 5120, 10 },
        { 1, 1, 0, 40000, 32767 },                      // far right
        { 1, 1, 40000, 0, -32767 },                     // far left
        { 1, 1, 10, -5, -15 },                          // before sample 0
        { 32, 1, 0, 0x7FFFFFFF, 32767 },                // no overflow at the largest sample
        { 1, 512, 0x7FFFFF00, 0x7FFFFFFF, 0 },
        { 1, 3, 1, 4, 1 },                              // each side rounded: Q(4) - Q(1) = 1 - 0
        { 1, 3, 2, 5, 1 },
        { 1, 1, 0x7FFFFFFF, -0x7FFFFFFF, -32767 },      // the distance does not wrap
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d << " o " << c.o << " u " << c.u);
        EXPECT_EQ(SamplesToPixels(c.u, Scale(c.n, c.d, c.o)), c.want);
    }
}

TEST(AudioScaleMath, PixelsToSamplesInverts)
{
    EXPECT_EQ(PixelsToSamples(10, Scale(1, 512, 100)), 5220);
    EXPECT_EQ(PixelsToSamples(10, Scale(32, 1, 100)), 100);
    EXPECT_EQ(PixelsToSamples(32767, Scale(1, 0xFFFFFFFFu, 0)), 0x7FFFFFFF);      // clamped
}

TEST(AudioScaleMath, ZoomStepsAndLimits)
{
    AudioScale s = Scale(1, 512);
    for (int i = 0; i < 9; i++)
        ASSERT_TRUE(ZoomScaleIn(&s, 2)) << i;
    EXPECT_EQ(s.nNumer, 1);
    EXPECT_EQ(s.lDenom, 1u);
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(ZoomScaleIn(&s, 2)) << i;
    EXPECT_EQ(s.nNumer, 32);
    EXPECT_FALSE(ZoomScaleIn(&s, 2));                   // 64 is past the largest
    EXPECT_EQ(s.nNumer, 32);
    // out again, down to the floor: the extent stays at least 128 pixels wide
    s = Scale(1, 512, 0, 128 * 1024);
    EXPECT_TRUE(ZoomScaleOut(&s, 2));
    EXPECT_EQ(s.lDenom, 1024u);
    EXPECT_FALSE(ZoomScaleOut(&s, 2));
    EXPECT_EQ(s.lDenom, 1024u);
    // Shift: straight to the largest, and out as far as it goes
    s = Scale(1, 512, 0, 1000000);
    EXPECT_TRUE(ZoomAudioScale(&s, TRUE, TRUE));
    EXPECT_EQ(s.nNumer, 32);
    EXPECT_EQ(s.lDenom, 1u);
    EXPECT_TRUE(ZoomAudioScale(&s, FALSE, TRUE));
    EXPECT_GE(SamplesToPixels(s.lExtent, s), 128);
    EXPECT_LT(SamplesToPixels(s.lExtent, s), 256);
    // a zoom the pane could not show is refused
    EXPECT_FALSE(SetScaleZoom(&s, 64, 1));
    EXPECT_FALSE(SetScaleZoom(&s, 1, 0));
}

TEST(AudioScaleMath, ScrollTargetsAreClampedAndNeverDivideByZero)
{
    AudioScale s = Scale(1, 1, 0, 1000);
    FitScale(&s, 100);
    ASSERT_FALSE(s.bFits);
    EXPECT_EQ(s.lMaxOrigin, 900);
    EXPECT_EQ(s.lPage, 50);
    EXPECT_EQ(s.lLine, 6);
    static const struct { int nCode, nThumb; LONG lFrom, want; } s_a[] = {
        { 0, 0, 0, 0 },             // line up at the start stays
        { 1, 0, 0, 6 },
        { 3, 0, 880, 900 },         // page down stops at the end
        { 2, 0, 20, 0 },
        { 5, 450, 0, 450 },         // thumb half way
        { 6, 0, 500, 0 },
        { 7, 0, 0, 900 },
        { 8, 0, 300, 300 },         // end of scroll: no move
    };
    for (const auto& c : s_a) {
        s.lOrigin = c.lFrom;
        EXPECT_EQ(ScrollScaleTarget(s, c.nCode, c.nThumb), c.want) << c.nCode;
    }
    // zoomed past one pixel per sample with everything on the pane: no range at all
    AudioScale z = Scale(32, 1, 0, 2);
    FitScale(&z, 100);
    EXPECT_EQ(z.nRangeMax, 0);
    EXPECT_EQ(ScrollScaleTarget(z, 5, 40), 0);
    EXPECT_EQ(ScaleThumb(z, 5), 0);
    // an extent that fits: origin 0, no scrolling
    AudioScale f = Scale(1, 512, 700, 10000);
    FitScale(&f, 400);
    EXPECT_TRUE(f.bFits);
    EXPECT_EQ(f.lOrigin, 0);
}

TEST(AudioScaleMath, ExtentDoublesUntilItWouldNotFit)
{
    EXPECT_EQ(AudioExtentFor(0, 0), 0);
    EXPECT_EQ(AudioExtentFor(100, 40), 200);
    EXPECT_EQ(AudioExtentFor(40, 100), 200);
    EXPECT_EQ(AudioExtentFor(0, 0x3FFFFFFE), 0x7FFFFFFC);
    EXPECT_EQ(AudioExtentFor(0, 0x3FFFFFFF), 0x7FFFFFFF);
}

TEST(AudioScaleMath, SampleRulerSteps)
{
    static const struct { int n; DWORD d; LONG M, m; } s_a[] = {
        { 1, 512, 100000, 10000 }, { 1, 10, 1000, 100 }, { 1, 1, 100, 10 }, { 8, 1, 10, 1 }, { 4, 1, 100, 10 },
    };
    for (const auto& c : s_a) {
        LONG M = 0, m = 0;
        GetSampleRulerSteps(Scale(c.n, c.d), &M, &m);
        EXPECT_EQ(M, c.M) << c.n << "/" << c.d;
        EXPECT_EQ(m, c.m) << c.n << "/" << c.d;
    }
}

TEST(AudioScaleMath, WaveModeIsDecidedOnce)
{
    EXPECT_EQ(AudioWaveMode(0, 100, 100), WAVE_SAMPLES);
    EXPECT_EQ(AudioWaveMode(0, 101, 100), WAVE_COLUMNS);
    EXPECT_EQ(AudioWaveMode(-0x7FFFFFFF, 0x7FFFFFFF, 32767), WAVE_COLUMNS);    // no overflow
}

TEST(AudioScaleMath, FindRowIndex)
{
    const LONG a[] = { 0, 100, 100, 200 };
    static const struct { BOOL bAfter; LONG t; int want; } s_a[] = {
        { TRUE, 100, 3 }, { FALSE, 100, 0 }, { TRUE, 150, 3 }, { FALSE, 150, 2 },
        { TRUE, -5, 0 }, { TRUE, 200, 4 }, { FALSE, 0, 0 }, { FALSE, 500, 3 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(FindRowIndex(a, 4, c.bAfter, c.t), c.want) << c.bAfter << " " << c.t;
    EXPECT_EQ(FindRowIndex(a, 0, TRUE, 0), -1);
}

TEST(AudioScaleMath, HitZones)
{
    // box (100, 0) - (300, 60), "M" 8 x 12, knob 16
    static const struct { int x, y, want; } s_a[] = {
        { 101, 1, AUDHIT_NAME }, { 107, 11, AUDHIT_NAME }, { 108, 11, AUDHIT_BODY }, { 107, 12, AUDHIT_BODY },
        { 101, 59, AUDHIT_LEVEL }, { 115, 44, AUDHIT_LEVEL }, { 116, 44, AUDHIT_BODY }, { 115, 43, AUDHIT_BODY },
        { 200, 30, AUDHIT_BODY },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(AudioHitZone(100, 0, 300, 60, c.x, c.y, 8, 12, 16), c.want) << c.x << "," << c.y;
}

TEST(AudioScaleMath, SnapToGridAtMeasureEdges)
{
    // 4/4 at 120 ticks a quarter: measures of 480, a grid of 300
    static const struct { LONG t, want; } s_a[] = {
        { 460, 480 },       // past the grid's last point in the measure: the next measure
        { 140, 0 }, { 160, 300 }, { 300, 300 }, { 450, 480 }, { 0, 0 },
    };
    for (const auto& c : s_a) {
        LONG m = c.t / 480 * 480;
        EXPECT_EQ(SnapTicksToGrid(300, c.t, m, m + 480), c.want) << c.t;
    }
    // a measure longer than 32767 ticks keeps its offsets
    EXPECT_EQ(SnapTicksToGrid(960, 40000, 0, 50000), 40320);
    EXPECT_EQ(SnapTicksToGrid(1, 77, 0, 480), 77);
}

TEST(AudioScaleMath, SnapToNearestEventEdge)
{
    const LONG a[] = { 0, 1000 };
    static const struct { LONG t, want; } s_a[] = { { 500, 0 }, { 501, 1000 }, { -20, 0 }, { 5000, 1000 }, { 999, 1000 } };
    for (const auto& c : s_a)
        EXPECT_EQ(SnapToNearestTime(a, 2, c.t), c.want) << c.t;
    EXPECT_EQ(SnapToNearestTime(a, 0, 77), 77);
}

TEST(AudioScaleMath, MultiPassProgressIsOneRun)
{
    // three passes: (done, total) in, shown or swallowed, what is shown
    static const struct { DWORD dwDone, dwTotal; BOOL bShow; LONG lDone, lTotal; } s_a[] = {
        { 50, 100, TRUE, 50, 300 },
        { 0, 0, FALSE, 0, 0 },          // the first pass ends
        { 50, 100, TRUE, 150, 300 },
        { 0, 0, FALSE, 0, 0 },
        { 100, 100, TRUE, 300, 300 },
        { 0, 0, TRUE, 0, 0 },           // the last end is shown: the progress closes
    };
    int nPass = 0;
    for (size_t i = 0; i < sizeof s_a / sizeof s_a[0]; i++) {
        LONG lDone = -1, lTotal = -1;
        BOOL bShow = MultiPassProgress(3, &nPass, s_a[i].dwDone, s_a[i].dwTotal, &lDone, &lTotal);
        EXPECT_EQ(bShow, s_a[i].bShow) << i;
        if (bShow) {
            EXPECT_EQ(lDone, s_a[i].lDone) << i;
            EXPECT_EQ(lTotal, s_a[i].lTotal) << i;
        }
    }
    // totals past the LONG range are scaled down together
    nPass = 1;
    LONG lDone = 0, lTotal = 0;
    ASSERT_TRUE(MultiPassProgress(2, &nPass, 0x40000000u, 0x80000000u, &lDone, &lTotal));
    EXPECT_GT(lTotal, 0);
    EXPECT_NEAR((double)lDone / lTotal, 0.75, 1e-6);
}

} // namespace
