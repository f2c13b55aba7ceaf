// The control bar's window-free part: layout, stored States, drop hit test,
// floating start place, tempo spin steps and the clock cycle.
#include <gtest/gtest.h>
#include "app/controlbar/controlbar.h"

namespace {

TEST(ControlBarLayout, HorizontalCellsInCharactersAndEighths)
{
    RECT rc[CBC_COUNT];
    SIZE size;
    ASSERT_EQ(CBAR_TOP, CalcControlBarLayout(CBAR_TOP, 8, 16, rc, &size));
    // Now: x 1, y 2/8 line below the 2/3-line strip and 2 pixels, 15 x 12/8
    EXPECT_EQ(8, rc[CBC_NOW].left);
    EXPECT_EQ(16, rc[CBC_NOW].top);
    EXPECT_EQ(120, rc[CBC_NOW].right);
    EXPECT_EQ(24, rc[CBC_NOW].bottom);
    // the labels move half a character left
    EXPECT_EQ(48 * 8 - 4, rc[CBC_FROMLABEL].left);
    EXPECT_EQ(48 * 8 - 4, rc[CBC_THRULABEL].left);
    EXPECT_EQ(53 * 8, rc[CBC_FROM].left);
    // widest: Panic's right edge 106 characters, plus one; lowest: 68 pixels, plus half a line
    EXPECT_EQ(107 * 8, size.cx);
    EXPECT_EQ(68 + 8, size.cy);
}

TEST(ControlBarLayout, VerticalHasNoSmpteFormat)
{
    RECT rc[CBC_COUNT];
    SIZE size;
    ASSERT_EQ(CBAR_LEFT, CalcControlBarLayout(CBAR_LEFT, 8, 16, rc, &size));
    EXPECT_EQ(0, rc[CBC_SMPTEFORMAT].right);
    EXPECT_EQ(0, rc[CBC_SMPTEFORMAT].bottom);
    EXPECT_EQ(8, rc[CBC_FROMLABEL].left);     // no label shift here
    // Panic lowest: (200 + 20) eighths of 16 plus the strip
    EXPECT_EQ(220 * 2 + 12 + 8, size.cy);
    EXPECT_EQ(17 * 8, size.cx);
}

TEST(ControlBarLayout, StatesWithoutAnOrientationAreTop)
{
    RECT rc[CBC_COUNT];
    SIZE size;
    for (int n : { 0, 0x1000, 99, 0x0001 })
        EXPECT_EQ(CBAR_TOP, CalcControlBarLayout(n, 8, 16, rc, &size)) << n;
    EXPECT_EQ(CBAR_FLOATV, CalcControlBarLayout(CBAR_FLOATV, 8, 16, rc, &size));
}

TEST(ControlBarLayout, StoredStatesOutsideTheSixAreTheDefault)
{
    static const struct { int nIn, nOut; } s_a[] = {
        { 16, 16 }, { 17, 17 }, { 256, 256 }, { 257, 257 }, { 4112, 4112 }, { 4352, 4352 },
        { 0, 16 }, { 99, 16 }, { -1, 16 }, { 0x0030, 16 },
        { 0x0110, 16 },         // both orientations: the frame could not place it
        { 0x1111, 16 }, { 0x1000, 16 }, { 65535, 16 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nOut, NormalizeControlBarState(c.nIn)) << c.nIn;
}

TEST(ControlBarDrag, HitTestOrderTopBottomLeftRight)
{
    static const struct { int x, y, nState, nOut; } s_a[] = {
        { 5, 5, CBAR_TOP, CBAR_TOP },               // the top wins over the left
        { 400, 0, CBAR_TOP, CBAR_TOP },
        { 400, 15, CBAR_TOP, CBAR_TOP },
        { 400, 16, CBAR_TOP, CBAR_FLOATH },
        { 400, 590, CBAR_TOP, CBAR_BOTTOM },
        { 400, 600, CBAR_TOP, CBAR_BOTTOM },
        { 400, 601, CBAR_TOP, CBAR_FLOATH },        // below the frame's client
        { 5, 300, CBAR_TOP, CBAR_LEFT },
        { 795, 300, CBAR_TOP, CBAR_RIGHT },
        { 800, 300, CBAR_TOP, CBAR_RIGHT },
        { 5, 590, CBAR_TOP, CBAR_BOTTOM },          // the bottom wins over the left
        { 400, 300, CBAR_TOP, CBAR_FLOATH },
        { 400, 300, CBAR_LEFT, CBAR_FLOATV },       // floating keeps the orientation
        { 400, 300, CBAR_FLOATV, CBAR_FLOATV },
        { -3, 300, CBAR_TOP, CBAR_FLOATH },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nOut, ControlBarHitTest(c.x, c.y, 800, 600, 16, 16, c.nState)) << c.x << "," << c.y;
}

TEST(ControlBarDrag, OutlinesByState)
{
    SIZE bar = { 300, 40 };
    static const struct { int nState; RECT rc; } s_a[] = {
        { CBAR_TOP, { 0, 0, 800, 75 } },
        { CBAR_BOTTOM, { 0, 525, 800, 600 } },
        { CBAR_LEFT, { 0, 0, 100, 600 } },
        { CBAR_RIGHT, { 700, 0, 800, 600 } },
        { CBAR_FLOATH, { 50, 60, 350, 100 } },
    };
    for (const auto& c : s_a) {
        RECT rc = ControlBarOutline(c.nState, 50, 60, 800, 600, bar);
        EXPECT_TRUE(EqualRect(&rc, &c.rc)) << c.nState;
    }
}

TEST(ControlBarPlace, FloatingOutsideTheShrunkDesktopIsCentred)
{
    RECT rcDesktop = { 0, 0, 1280, 1000 };     // shrunk: 64..1216, 50..950
    SIZE bar = { 400, 60 };
    static const struct { int x, y, xOut, yOut; } s_a[] = {
        { 100, 100, 100, 100 },
        { -5000, 100, 408, 445 },
        { 100, 5000, 408, 445 },
        { -336, 100, 408, 445 },        // right edge on the shrunk left: does not meet
        { -335, 100, -335, 100 },       // one pixel in
        { 1215, 949, 1215, 949 },
        { 1216, 100, 408, 445 },
    };
    for (const auto& c : s_a) {
        POINT pt = ControlBarFloatingPos(c.x, c.y, bar, rcDesktop);
        EXPECT_EQ(c.xOut, pt.x) << c.x << "," << c.y;
        EXPECT_EQ(c.yOut, pt.y) << c.x << "," << c.y;
    }
}

TEST(ControlBarTempo, SpinStepsWithinTheLimits)
{
    static const struct { int nTempo, nCode, nOut; } s_a[] = {
        { 12000, SB_LINEUP, 12100 }, { 12000, SB_LINEDOWN, 11900 },
        { 12000, SB_PAGEUP, 13000 }, { 12000, SB_PAGEDOWN, 11000 },
        { 850, SB_LINEDOWN, -1 },       // 7.50 is below 8.00
        { 900, SB_LINEDOWN, 800 },
        { 24950, SB_PAGEUP, -1 },
        { 24000, SB_PAGEUP, 25000 },
        { 24901, SB_LINEUP, -1 },       // 250.01
        { 12000, SB_THUMBTRACK, -1 }, { 12000, SB_ENDSCROLL, -1 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nOut, SpinTempo(c.nTempo, c.nCode, 800, 25000)) << c.nTempo << " " << c.nCode;
}

TEST(ControlBarButtons, ClockCycleAndPictures)
{
    EXPECT_EQ(1, NextClockSource(0));
    EXPECT_EQ(2, NextClockSource(1));
    EXPECT_EQ(3, NextClockSource(2));
    EXPECT_EQ(0, NextClockSource(3));
    EXPECT_EQ(7, NextClockSource(7));
    EXPECT_EQ(-1, NextClockSource(-1));
    EXPECT_STREQ("ClkInt", ClockBitmapName(0));
    EXPECT_STREQ("ClkAudio", ClockBitmapName(3));
    EXPECT_EQ(nullptr, ClockBitmapName(4));
    EXPECT_STREQ("Punch", PunchBitmapName(FALSE, FALSE));
    EXPECT_STREQ("Overwrit", PunchBitmapName(TRUE, FALSE));
    EXPECT_STREQ("AutoPunc", PunchBitmapName(TRUE, TRUE));
    EXPECT_STREQ("AutoPunc", PunchBitmapName(FALSE, TRUE));
}

} // namespace
