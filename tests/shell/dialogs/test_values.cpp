// Typed values without windows: texts, parsing with ranges, stepping and the
// characters each type admits, on small songs built here.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "tarvek.h"
#include "shell/dialogs/values.h"

namespace {

// A song of the given timebase: 4/4 from measure 1, 3/4 from measure 3,
// 120 BPM then 60 BPM from tick nTempoAt (0 = none), 30 frames.
struct TinySong {
    // The struct owns the sequence, which its constructor creates and its destructor destroys, so
    // a TinySong must not be copied.
    CSEQ* pSeq;
    explicit TinySong(int nTimebase, LONG lTempoAt = 0)
    {
        pSeq = CSEQ::CREATE();
        pSeq->SETPPQ(nTimebase);
        // Measures 1 and 2 have four beats each, so 3/4 begins at beat 8, which is tick 960 at a
        // timebase of 120.
        pSeq->m_meterMap.ADD(CMETERKEY{3, 3, 2, 0, 0});
        // At 120 BPM a beat lasts half a second, or 15 frames. With a timebase of 120 a frame is
        // then exactly 8 ticks, which the SMPTE rows below rely on.
        pSeq->m_pTempoMap->SETSMPTEFORMAT(SMPTE_30);
        if (lTempoAt) pSeq->m_pTempoMap->ADD(CTEMPO{lTempoAt, 6000});
    }
    ~TinySong() { CSEQ::DESTROY(pSeq); }
    ValueContext Ctx(int nFormat = 0) const { return ValueContextOf(pSeq, nFormat); }
};

std::string Format(const ValueContext& ctx, LONG l, int nType, int a = 0)
{
    // The marker text would show up in a comparison if FormatValueIn reported success without
    // writing. A refusal becomes "<false>", so a table can expect it like any other text.
    char sz[VALUE_TEXTMAX] = "untouched";
    if (!FormatValueIn(ctx, l, nType, sz, a)) return "<false>";
    return sz;
}

} // namespace

TEST(ValueFormat, TextsOfEveryNumericType)
{
    TinySong song(120);
    // Tick 1450 shows the meter change at work: 960 ticks for measures 1 and 2 leave 490, one 3/4
    // measure of 360 leaves 130, and that is beat 2 and 10 ticks of measure 4. A duration counts
    // whole beats from zero instead, so 250 is 2 * 120 + 10. The last two rows give type numbers
    // that must be refused.
    static const struct { int nType; LONG lValue; const char* pszText; } s_a[] = {
        { VT_INT, 0xFFFB, "-5" },                 // 16 bits with a zero high word
        { VT_INTERVAL, 12, "12" },
        { VT_COARSE, 0x8001, "-32767" },
        { VT_LONG, -100000, "-100000" },
        { VT_HEX, 255, "ff" },
        { VT_WORD, 65535, "65535" },
        { VT_HUNDREDTHS, 1205, "12.05" },
        { VT_HUNDREDTHS, 7, "0.07" },
        { VT_FIXED26, 0x60, "1.50" },
        { VT_FIXED26, 0x41, "1.02" },             // (1 * 100 + 32) / 64 rounds
        { VT_DURATION, 250, "2:010" },
        { VT_DURATION, 90, "90" },
        { VT_DURATION, 120, "1:000" },
        { VT_OFFSET, 60, "+60" },
        { VT_OFFSET, 0, "0" },
        { VT_OFFSET, -5, "-5" },
        { VT_OFFSET, 480, "2:01:000" },
        { VT_MBT, 0, "1:01:000" },
        { VT_MBT, 1450, "4:02:010" },             // past the change to 3/4 at measure 3
        { VT_SMPTE, 120, "00:00:00:15" },
        { VT_SMPTE, 480, "00:00:02:00" },
        { 15, 1, "<false>" },
        { 17, 1, "<false>" },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(Format(song.Ctx(), c.lValue, c.nType), c.pszText) << "type " << c.nType << " value " << c.lValue;
}

// Tick 480 reads two ways: format 0 gives measure, beat and tick, format 1 gives SMPTE time, where
// 4 beats are 2 seconds. Parsing must follow the same choice.
TEST(ValueFormat, TimeTypeFollowsTheTimeFormat)
{
    TinySong song(120);
    EXPECT_EQ(Format(song.Ctx(0), 480, VT_TIME), "2:01:000");
    EXPECT_EQ(Format(song.Ctx(1), 480, VT_TIME), "00:00:02:00");
    LONG l = 0;
    ASSERT_TRUE(ParseValueIn(song.Ctx(1), "00:00:01:00", VT_TIME, &l, 0, 0));
    EXPECT_EQ(l, 240);
    ASSERT_TRUE(ParseValueIn(song.Ctx(0), "2:01:000", VT_TIME, &l, 0, 0));
    EXPECT_EQ(l, 480);
}

TEST(ValueParse, TextsRangesAndFailures)
{
    TinySong song(120);
    // a and b are the allowed range where the type has one. VT_LONG, hex and the times pass 0 and
    // 0 here and still accept larger values. Limits apply to the stored form: "100.01" is 10001
    // against 10000, "3.0" is 192 sixty-fourths against 128, and "600:0" is 72000 ticks against
    // 65535. Digits past the hundredths are dropped, so "12.345" gives 1234.
    static const struct { int nType; const char* pszText; int a, b; BOOL bOk; LONG lValue; } s_a[] = {
        { VT_INT, "-5", -10, 10, TRUE, 0xFFFB },
        { VT_INT, "11", -10, 10, FALSE, 0 },
        { VT_INT, "-11", -10, 10, FALSE, 0 },
        { VT_INT, "4x", 0, 10, FALSE, 0 },
        { VT_INT, "", 0, 10, FALSE, 0 },
        { VT_WORD, "65535", 0, -1, TRUE, 65535 },     // b compared unsigned
        { VT_WORD, "-1", 0, -1, FALSE, 0 },
        { VT_WORD, "70000", 0, -1, FALSE, 0 },
        { VT_LONG, "0", 0, 0, TRUE, 0 },
        { VT_LONG, "-2147483647", 0, 0, TRUE, -2147483647L },
        { VT_LONG, "abc", 0, 0, FALSE, 0 },
        { VT_HUNDREDTHS, "12.5", 0, 10000, TRUE, 1250 },
        { VT_HUNDREDTHS, "12.05", 0, 10000, TRUE, 1205 },
        { VT_HUNDREDTHS, "12.345", 0, 10000, TRUE, 1234 },
        { VT_HUNDREDTHS, "12", 0, 10000, TRUE, 1200 },
        { VT_HUNDREDTHS, "100.01", 0, 10000, FALSE, 0 },
        { VT_HUNDREDTHS, "1.2.3", 0, 10000, FALSE, 0 },
        { VT_FIXED26, "1.5", 0, 255, TRUE, 0x60 },
        { VT_FIXED26, "12.5", 0, 255, TRUE, 0x60 },   // only the first digit is the whole part
        { VT_FIXED26, ".5", 0, 255, TRUE, 0x20 },
        { VT_FIXED26, "x.5", 0, 255, FALSE, 0 },
        { VT_FIXED26, "3.0", 0, 128, FALSE, 0 },
        { VT_DURATION, "2:10", 0, 0, TRUE, 250 },
        { VT_DURATION, "2 10", 0, 0, TRUE, 250 },
        { VT_DURATION, "2|10", 0, 0, TRUE, 250 },
        { VT_DURATION, "2.10", 0, 0, TRUE, 250 },
        { VT_DURATION, "250", 0, 0, TRUE, 250 },
        { VT_DURATION, "600:0", 0, 0, FALSE, 0 },     // past 16 bits
        { VT_MBT, "2:1:0", 0, 0, TRUE, 480 },
        { VT_MBT, "2 1 0", 0, 0, TRUE, 480 },
        { VT_MBT, "4|2|10", 0, 0, TRUE, 1450 },
        { VT_MBT, "x", 0, 0, FALSE, 0 },
        { VT_SMPTE, "00:00:02:00", 0, 0, TRUE, 480 },
        { VT_OFFSET, "+60", 0, 0, TRUE, 60 },
        { VT_OFFSET, "-5", 0, 0, TRUE, -5 },
        { VT_OFFSET, "2:1:0", 0, 0, TRUE, 480 },
        { VT_HEX, "ff", 0, 0, TRUE, 255 },
        { VT_HEX, "10000", 0, 0, FALSE, 0 },
        { VT_PITCH, "zz", 0, 0, FALSE, 0 },
        { 16, "1", 0, 0, FALSE, 0 },
    };
    for (const auto& c : s_a) {
        // No row expects 0x5A5A, so finding it afterwards shows that a failed parse left the
        // caller's value alone.
        LONG l = 0x5A5A;
        BOOL bOk = ParseValueIn(song.Ctx(), c.pszText, c.nType, &l, c.a, c.b);
        EXPECT_EQ(bOk, c.bOk) << "type " << c.nType << " \"" << c.pszText << "\"";
        EXPECT_EQ(l, c.bOk ? c.lValue : 0x5A5A) << "type " << c.nType << " \"" << c.pszText << "\" (a failure stores nothing)";
    }
}

TEST(ValueParse, TimesRoundTripAtSeveralTimebasesAndMeters)
{
    // A frame at 120 BPM is a fifteenth of a beat: 6.4 ticks at 96, 8 at 120 and 32 at 480. At 96
    // most frames do not start on a whole tick, so rounding matters there.
    for (int nTimebase : { 96, 120, 480 }) {
        TinySong song(nTimebase, (LONG)nTimebase * 5);
        ValueContext ctx = song.Ctx();
        // The ticks cover the start, the last tick of the first beat, the first tick of 3/4 (beat
        // 8), 7 ticks into measure 4 (beat 11) and a point far into the song.
        for (LONG t : { 0L, 1L, (LONG)nTimebase - 1, (LONG)nTimebase * 8, (LONG)nTimebase * 11 + 7, 1000000L }) {
            for (int nType : { VT_MBT, VT_OFFSET }) {
                if (nType == VT_OFFSET && t < nTimebase) continue;     // "+ticks": a different text
                char sz[VALUE_TEXTMAX];
                ASSERT_TRUE(FormatValueIn(ctx, t, nType, sz, 0));
                LONG l = -1;
                ASSERT_TRUE(ParseValueIn(ctx, sz, nType, &l, 0, 0)) << sz;
                EXPECT_EQ(l, t) << "timebase " << nTimebase << " type " << nType << " " << sz;
            }
        }
        // SMPTE texts name frames: a frame's first tick comes back to that frame,
        // and "+" reaches the next frame (the nearest tick of frame 1 at 96
        // ticks lies in frame 0, which left the step stuck)
        const CTEMPOMAP* pT = song.pSeq->m_pTempoMap;
        // The tempo change at beat 5 is frame 75, so these frames lie on both sides of it. 29 and
        // 30 meet at the first full second, and 1799 ends the first minute.
        for (LONG f : { 0L, 1L, 29L, 30L, 1799L, 54000L }) {
            LONG t = pT->FRAME2TICK(f, 2);
            LONG lNext = t;
            ASSERT_TRUE(StepValueIn(ctx, '+', VT_SMPTE, 0, 0, &lNext));
            EXPECT_EQ(pT->TICK2FRAME(lNext), f + 1) << "timebase " << nTimebase;
            char sz[VALUE_TEXTMAX];
            ASSERT_TRUE(FormatValueIn(ctx, t, VT_SMPTE, sz, 0));
            LONG l = -1;
            ASSERT_TRUE(ParseValueIn(ctx, sz, VT_SMPTE, &l, 0, 0)) << sz;
            // Frames are compared, not ticks, because the text carries no ticks and several ticks
            // share one frame.
            EXPECT_EQ(pT->TICK2FRAME(l), f) << "timebase " << nTimebase << " " << sz;
        }
    }
}

TEST(ValueParse, NumbersRoundTrip)
{
    TinySong song(120);
    // Negative values of the 16-bit types are given as they are stored, with a zero high word.
    // 0xFF as VT_FIXED26 needs rounding both ways: 63 sixty-fourths print as (63 * 100 + 32) / 64
    // = 98 hundredths, and 98 * 64 / 100 = 62.72 must come back as 63.
    static const struct { int nType; int a, b; LONG alValues[4]; } s_a[] = {
        { VT_INT, -32767, 32767, { 0xFFFB, 0, 32767, 0x8001 } },
        { VT_WORD, 0, -1, { 0, 1, 9999, 65535 } },
        { VT_HUNDREDTHS, -10000, 10000, { 0, 5, 1205, (WORD)-1205 } },
        { VT_FIXED26, 0, 255, { 0, 0x40, 0x60, 0xFF } },
        { VT_DURATION, 0, 0, { 0, 90, 250, 65535 } },
        { VT_HEX, 0, 0, { 0, 9, 0xab, 0xFFFF } },
        { VT_LONG, 0, 0, { 0, -1, 2147483647L, -2147483647L } },
    };
    for (const auto& c : s_a) {
        for (LONG v : c.alValues) {
            char sz[VALUE_TEXTMAX];
            ASSERT_TRUE(FormatValueIn(song.Ctx(), v, c.nType, sz, c.a));
            LONG l = -1;
            EXPECT_TRUE(ParseValueIn(song.Ctx(), sz, c.nType, &l, c.a, c.b)) << sz;
            EXPECT_EQ(l, v) << "type " << c.nType << " " << sz;
        }
    }
}

TEST(ValueParse, PitchesRoundTripOverKeysAndSignatures)
{
    TinySong song(120);
    for (int nKeySig : { -7, -3, 0, 4, 7 }) {
        for (int nKey : { 0, 1, 59, 60, 61, 66, 127 }) {
            char sz[VALUE_TEXTMAX];
            ASSERT_TRUE(FormatValueIn(song.Ctx(), nKey, VT_PITCH, sz, nKeySig));
            LONG l = -1;
            ASSERT_TRUE(ParseValueIn(song.Ctx(), sz, VT_PITCH, &l, nKeySig, 0)) << sz;
            // Only the low byte is the key number. The bits above it can hold an enharmonic
            // choice, as in 0x0140 for key 64.
            EXPECT_EQ(l & 0xFF, nKey) << "\"" << sz << "\" in key signature " << nKeySig;
        }
    }
}

// A multi-line text shows its newline as the character 0xB6 and parsing turns it back, while
// VT_TEXT leaves a newline as it is. A buffer size of 5 keeps four characters, as the terminator
// takes the last place.
TEST(ValueText, MultiLineTextsShowPilcrows)
{
    char sz[32];
    FormatTextValue("one\ntwo", VT_MULTILINE, sz, sizeof sz);
    EXPECT_STREQ(sz, "one\xB6two");
    char szBack[32];
    ParseTextValue(sz, VT_MULTILINE, szBack, sizeof szBack);
    EXPECT_STREQ(szBack, "one\ntwo");
    ParseTextValue("abcdefgh", VT_TEXT, szBack, 5);     // b is the buffer size
    EXPECT_STREQ(szBack, "abcd");
    FormatTextValue("one\ntwo", VT_TEXT, sz, sizeof sz);
    EXPECT_STREQ(sz, "one\ntwo");
}

TEST(ValueStep, KeysOfEveryType)
{
    TinySong song(120);
    // A step past a limit ends in one of two ways. Plain numbers are cut, so 95 + 10 gives 100,
    // while an octave that does not fit is left out: 13 + 12 = 25 is past 24, so 13 stays. Offsets
    // stop at beat lines: 115 + 10 would cross 120, so 120 is the result. The large SMPTE step
    // goes to a whole second, which is 240 ticks at 120 BPM.
    static const struct { int nType; char ch; int a, b; LONG lIn, lOut; const char* pszCase; } s_a[] = {
        { VT_INT, '+', 0, 100, 100, 100, "up stops at the maximum" },
        { VT_INT, ']', 0, 100, 95, 100, "a large step is cut at the maximum" },
        { VT_INT, '[', 0, 100, 5, 0, "and at the minimum" },
        { VT_INT, '-', -10, 10, 0, 0xFFFF, "down to -1, kept in 16 bits" },
        { VT_INTERVAL, ']', -24, 24, 13, 13, "no octave when it would pass b" },
        { VT_INTERVAL, ']', -24, 24, 12, 24, "an octave up to b" },
        { VT_INTERVAL, '[', -24, 24, (WORD)-13, (WORD)-13, "no octave below a" },
        { VT_COARSE, ']', 0, 1000, 10, 110, "coarse steps by 100" },
        { VT_HEX, ']', 0, 255, 0x10, 0x20, "hex steps by 16" },
        { VT_WORD, '[', 0, -1, 5, 0, "a word's range is unsigned" },
        { VT_WORD, ']', 0, -1, 65530, 65535, "up to 65535" },
        { VT_HUNDREDTHS, '+', 0, 10000, 1205, 1305, "whole units" },
        { VT_HUNDREDTHS, ']', 0, 10000, 9500, 10000, "tens, cut at b" },
        { VT_HUNDREDTHS, '}', 0, 10000, 1205, 1206, "hundredths" },
        { VT_HUNDREDTHS, '(', 0, 10000, 1205, 1195, "tenths" },
        { VT_FIXED26, ']', 0, 255, 0x40, 0x4A, "ten sixty-fourths" },
        { VT_DURATION, ']', 0, -1, 100, 130, "a quarter of a beat" },
        { VT_DURATION, '[', 0, -1, 20, 0, "not below 0" },
        { VT_DURATION, ']', 0, -1, 65530, 65535, "not past 65535" },
        { VT_LONG, '+', 0, 0, 2147483647L, 2147483647L, "the top stays" },
        { VT_LONG, '[', 0, 0, -2147483640L, -2147483640L, "too near the bottom for ten" },
        { VT_OFFSET, ']', 0, 0, 0, 10, "tens below a beat" },
        { VT_OFFSET, ']', 0, 0, 115, 120, "then the next beat" },
        { VT_OFFSET, '[', 0, 0, 200, 190, "tens below two beats" },
        { VT_OFFSET, '[', 0, 0, 250, 240, "then the previous beat" },
        { VT_MBT, '+', 0, 0, 10, 11, "small step 1 by default" },
        { VT_MBT, '+', 5, 0, 10, 15, "the small step a" },
        { VT_MBT, '-', 5, 0, 3, 3, "no step below 0" },
        { VT_MBT, ']', 0, 0, 10, 120, "the next beat without b" },
        { VT_MBT, ']', 0, 480, 10, 490, "b when given" },
        { VT_MBT, '[', 0, 0, 130, 120, "the previous beat" },
        { VT_MBT, '[', 0, 480, 130, 130, "not below 0 by b" },
        { VT_PITCH, '+', 0, 0, 127, 127, "the top key stays" },
        { VT_PITCH, ']', 0, 0, 116, 116, "an octave would pass 127" },
        { VT_PITCH, ']', 0, 0, 115, 127, "the last octave up" },
        { VT_PITCH, '[', 0, 0, 11, 11, "an octave would pass 0" },
        { VT_PITCH, '-', 0, 0, 0x0140, 63, "the enharmonic choice is cleared" },
        { VT_SMPTE, '+', 0, 0, 0, 8, "the next frame" },
        { VT_SMPTE, '+', 0, 0, 7, 8, "from inside a frame" },
        { VT_SMPTE, '-', 0, 0, 0, 0, "no frame before the start" },
        { VT_SMPTE, ']', 0, 0, 120, 240, "the next whole second" },
        { VT_SMPTE, '[', 0, 0, 120, 120, "at 00:00:00:15 the seconds are 0" },
        { VT_SMPTE, '[', 0, 0, 600, 240, "from 00:00:02:15 to 00:00:01:00" },
        { VT_INT, '}', 0, 100, 5, 5, "braces step hundredths only" },
    };
    for (const auto& c : s_a) {
        LONG l = c.lIn;
        // The result tells that the key is a step key for the type, not that the value moved: it
        // is TRUE at a limit and also for a brace on VT_INT.
        EXPECT_TRUE(StepValueIn(song.Ctx(), c.ch, c.nType, c.a, c.b, &l)) << c.pszCase;
        EXPECT_EQ(l, c.lOut) << c.pszCase;
    }
}

TEST(ValueStep, OtherKeysAndTextsAreNoSteps)
{
    TinySong song(120);
    LONG l = 5;
    EXPECT_FALSE(StepValueIn(song.Ctx(), 'x', VT_INT, 0, 10, &l));
    EXPECT_FALSE(StepValueIn(song.Ctx(), '+', VT_TEXT, 0, 10, &l));
    EXPECT_FALSE(StepValueIn(song.Ctx(), '+', VT_MULTILINE, 0, 10, &l));
    EXPECT_EQ(l, 5);
    WORD w = 127;     // the public form writes 16 bits only
    DWORD adw[2] = { 0xAAAAAAAA, 0xBBBBBBBB };
    // The word lands in the low half of adw[0], making 0xAAAA007F. The other bytes are guards: a
    // 32-bit write would replace the 0xAAAA, a longer one the second DWORD.
    memcpy(adw, &w, sizeof w);
    EXPECT_TRUE(StepValue('-', VT_PITCH, 0, 0, adw));
    EXPECT_EQ(adw[0], 0xAAAA007Eu);
    EXPECT_EQ(adw[1], 0xBBBBBBBBu);
}

TEST(ValueChars, WhatEachTypeAdmits)
{
    // This filter for single characters is separate from what ParseValueIn reads: a duration
    // admits no colon here, although the text "2:10" parses.
    static const struct { int nType; const char* pszYes; const char* pszNo; } s_a[] = {
        { VT_TEXT, "a-+ :\xB6", "" },
        { VT_MULTILINE, "a-+ ", "" },
        { VT_INT, "0123456789-+", "a.: " },
        { VT_LONG, "9-+", "." },
        { VT_INTERVAL, "0-+", "." },
        { VT_COARSE, "0", "-+." },
        { VT_MBT, "0: |.", "-+a" },
        { VT_SMPTE, "0: |.", "-+" },
        { VT_OFFSET, "0: |.-+", "a" },
        { VT_HEX, "09afAF", "g-" },
        { VT_WORD, "0", "-+." },
        { VT_HUNDREDTHS, "0-+.", ":" },
        { VT_FIXED26, "0", "." },
        { VT_DURATION, "0", ":" },
        { VT_PITCH, "\"b #xabcdefgABCDEFG?0", "hy-+" },
    };
    for (const auto& c : s_a) {
        // The cast keeps 0xB6 at 182, where a signed char would be extended to a negative number.
        for (const char* p = c.pszYes; *p; p++) EXPECT_TRUE(IsValueChar((BYTE)*p, c.nType)) << c.nType << " '" << *p << "'";
        for (const char* p = c.pszNo; *p; p++) EXPECT_FALSE(IsValueChar((BYTE)*p, c.nType)) << c.nType << " '" << *p << "'";
    }
}
