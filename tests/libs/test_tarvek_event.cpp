// The 8-byte event: byte layout, setter rules and deep payload copies.
#include <gtest/gtest.h>
#include "tarvek_testutil.h"

namespace {

// Pins down the bytes of an event and what each setter may change in them. The kind comes first,
// with the channel in its low four bits for MIDI kinds; then a 24-bit time, two data bytes and a
// 16-bit duration, low bytes first. Most tests build an event, call one setter and compare the raw
// fields or the getters. The payload tests change one event after copying it, so shared text or
// data would show in the copy. Only the test of durations needs a song, which it passes to the
// conversions.
TEST(TarvekEvent, ByteLayout)
{
    static const struct { int nKind; LONG t; int d1, d2, dur; BYTE ab[8]; } s_a[] = {
        {0x90, 0x000000, 60, 100, 480, {0x90, 0x00, 0x00, 0x00, 60, 100, 0xE0, 0x01}},
        {0x9F, 0x123456, 127, 1, 0xFFFF, {0x9F, 0x56, 0x34, 0x12, 127, 1, 0xFF, 0xFF}},
        {0xB3, 0xFFFFFF, 7, 127, 0, {0xB3, 0xFF, 0xFF, 0xFF, 7, 127, 0, 0}},
        {0xE0, 0x000100, 0x7F, 0x7F, 0, {0xE0, 0x00, 0x01, 0x00, 0x7F, 0x7F, 0, 0}},
    };
    for (const auto& c : s_a) {
        CEVENT e = MakeEvent(c.nKind, c.t, c.d1, c.d2, c.dur);
        EXPECT_EQ(0, memcmp(&e, c.ab, 8)) << std::hex << c.nKind;
        EXPECT_EQ(e.GETTIME(), c.t);
    }
}

TEST(TarvekEvent, SettersKeepOrClearTheFlag)
{
    static const struct { const char* pszStep; BYTE bData2Before, bData2After; BYTE bData1After; } s_a[] = {
        {"velocity keeps bit 7", 0x80 | 10, 0x80 | 99, 60},
        {"velocity without flag", 10, 99, 60},
        {"key clears bit 7", 0x80 | 10, 10, 72},
    };
    for (const auto& c : s_a) {
        CEVENT e = MakeEvent(0x90, 0, 60, c.bData2Before, 10);
        // The expected key also chooses the setter: a row with 72 calls SETKEY, the others
        // SETVELOCITY. With the flag set, velocity 99 is stored as 0x80 | 99 = 227, while a new
        // key turns 0x8A back into 10.
        if (c.bData1After == 72) e.SETKEY(72); else e.SETVELOCITY(99);
        EXPECT_EQ(e.m_bData2, c.bData2After) << c.pszStep;
        EXPECT_EQ(e.m_bData1, c.bData1After) << c.pszStep;
    }
}

TEST(TarvekEvent, EnharmonicChoiceLivesInTheFlagBits)
{
    for (int n = 0; n < 4; n++) {
        CEVENT e = MakeEvent(0x90, 0, 61, 100, 10);
        e.SETENHARMONICSPELLING(n);
        EXPECT_EQ(e.GETENHARMONICSPELLING(), n);
        // Key and velocity must read the same for all four choices, so their getters have to hide
        // the flag bits.
        EXPECT_EQ(e.GETKEY(), 61);
        EXPECT_EQ(e.GETVELOCITY(), 100);
        e.SETVELOCITY(5);
        EXPECT_EQ(e.GETENHARMONICSPELLING(), n);        // velocity leaves the choice
        e.SETKEY(62);
        EXPECT_EQ(e.GETENHARMONICSPELLING(), 0);        // a new key drops it
    }
}

TEST(TarvekEvent, TimeIsRefusedPast24Bits)
{
    static const struct { LONG t; BOOL bOk; } s_a[] = {
        {0, TRUE}, {SEQ_MAXTIME, TRUE}, {SEQ_MAXTIME + 1, FALSE}, {-1, FALSE}, {0x7FFFFFFF, FALSE},
    };
    for (const auto& c : s_a) {
        CEVENT e = MakeEvent(0x90, 77);
        EXPECT_EQ(e.SETTIME(c.t), c.bOk) << c.t;
        // A refused time leaves the old 77 in place. Cutting it to 24 bits would turn -1 into
        // 0xFFFFFF, a time that looks valid.
        EXPECT_EQ(e.GETTIME(), c.bOk ? c.t : 77);
    }
}

TEST(TarvekEvent, WheelPatchAndBank)
{
    CEVENT w(0xE2);
    static const int s_an[] = { 0, 1, 127, 128, 8192, 16383 };
    for (int n : s_an) {
        w.SETWHEEL(n);
        EXPECT_EQ(w.GETWHEEL(), n);
        // The 14-bit wheel value is split into two 7-bit halves, the low one first: 8192 gives 0
        // and 64, 16383 gives 127 and 127.
        EXPECT_EQ(w.m_bData1, n & 0x7F);
        EXPECT_EQ(w.m_bData2, n >> 7);
    }
    CEVENT p(0xC0, -1, 0);
    EXPECT_EQ(p.GETBANK(), -1);
    EXPECT_EQ(p.GETPATCH(), 0);
    // A patch event keeps its bank in the duration word. No bank is stored there as 0xFFFF and has
    // to be read back as -1, not 65535.
    EXPECT_EQ(p.m_wDuration, 0xFFFF);
    CEVENT q(0xC5, 16833, 127);
    EXPECT_EQ(q.GETBANK(), 16833);
    EXPECT_EQ(q.GETCHANNEL(), 5);
}

TEST(TarvekEvent, PayloadsAreCopiedDeeply)
{
    static const int s_anKind[] = { EVK_TEXT, EVK_LYRIC, EVK_MCI, EVK_EXPRESSION, EVK_CHORD };
    for (int k : s_anKind) {
        CEVENT a(k, "first");
        CEVENT b(a);
        CEVENT c;
        c = a;
        // Changed only after both copies exist, one made by the constructor and one by assignment,
        // so either of them sharing the text would fail.
        a.SETTEXT("changed");
        EXPECT_STREQ(b.GETTEXT(), "first") << k;
        EXPECT_STREQ(c.GETTEXT(), "first") << k;
        EXPECT_NE(b.GETPAYLOADHANDLE(), a.GETPAYLOADHANDLE());
        c = c;                                   // self-assignment keeps the text
        EXPECT_STREQ(c.GETTEXT(), "first");
    }
    CEVENT chord(EVK_CHORD, "G");
    ASSERT_TRUE(chord.SETGRIDSTRINGCOUNT(6));
    chord.SETFRET(5, 3);
    chord.SETFINGER(5, 2);
    CEVENT copy(chord);
    // The copy was taken at fret 3; changing the original to 7 must not reach the copied grid.
    // String 5 is the last of the six, counted from 0.
    chord.SETFRET(5, 7);
    EXPECT_EQ(copy.GETFRET(5), 3);
    EXPECT_EQ(copy.GETFINGER(5), 2);
    EXPECT_EQ(copy.GETFRET(0), -1);             // new strings start with no fret
    EXPECT_FALSE(chord.SETGRIDSTRINGCOUNT(SEQ_MAXGRIDSTRINGS + 1));

    CEVENT x(EVK_SYSX);
    static const BYTE s_ab[] = { 0xF0, 1, 2, 0xF7 };
    ASSERT_TRUE(x.SETSYSXDATA(s_ab, 4));
    CEVENT y(x);
    // The original shrinks to 2 bytes, while the copy must keep its own length as well as its own
    // 4 bytes.
    x.SETSYSXDATA(s_ab, 2);
    ASSERT_EQ(y.GETSYSXLENGTH(), 4u);
    EXPECT_EQ(0, memcmp(y.GETSYSXDATA(), s_ab, 4));
}

TEST(TarvekEvent, SetTypeMakesOrDropsThePayload)
{
    static const struct { int nFrom, nTo; const char* pszText; } s_a[] = {
        {EVK_TEXT, EVK_LYRIC, "kept"},          // text kinds keep the text
        {EVK_LYRIC, EVK_CHORD, "kept"},
        {EVK_TEXT, 0x90, ""},                   // a MIDI kind has none
        {0x93, EVK_EXPRESSION, ""},
    };
    for (const auto& c : s_a) {
        CEVENT e(c.nFrom);
        // On a MIDI kind this text has nowhere to go, so the change from 0x93 to an expression
        // starts with an empty one.
        e.SETTEXT("kept");
        e.SETTIME(500);
        e.SETTYPE(c.nTo);
        // Kinds below 0x80 are returned as they are; for MIDI kinds the channel is masked off, so
        // GETKIND gives 0x90 for any note.
        EXPECT_EQ(e.GETKIND(), c.nTo < 0x80 ? c.nTo : (c.nTo & 0xF0));
        EXPECT_STREQ(e.GETTEXT(), c.pszText);
        EXPECT_EQ(e.GETTIME(), 500);
        EXPECT_EQ(e.HASPAYLOAD(), e.GETPAYLOADHANDLE() != 0);
    }
    CEVENT n = MakeEvent(0x95, 0, 60, 100, 10);
    n.SETTYPE(0xB0);                            // the channel goes along
    EXPECT_EQ(n.GETCHANNEL(), 5);
    EXPECT_EQ(n.m_bKind, 0xB5);
}

TEST(TarvekEvent, HairpinAndDurations)
{
    CSEQ* s = CSEQ::CREATE();
    CEVENT h(EVK_HAIRPIN);
    h.SETISCRESCENDO(TRUE);
    h.SETDURATION(300);
    EXPECT_TRUE(h.GETISCRESCENDO());
    // Only the note and the hairpin have a length here. The controller carries 500 in its duration
    // word and must still count as 0 ticks.
    static const struct { CEVENT e; LONG d; } s_a[] = {
        {MakeEvent(0x90, 0, 60, 1, 123), 123}, {h, 300}, {MakeEvent(0xB0, 0, 1, 1, 500), 0}, {CEVENT(EVK_TEXT, "x"), 0},
    };
    for (const auto& c : s_a) EXPECT_EQ(c.e.GETTICKDURATION(s), c.d);
    // 120 bpm, 120 ppq: a tick is 44100 / 240 samples
    CEVENT n = MakeEvent(0x90, 240, 60, 1, 240);
    // 44100 / 240 is 183.75 samples a tick, so 240 ticks come to exactly 44100, for the start as
    // for the length.
    EXPECT_EQ(n.GETSAMPLETIME(s), 44100);
    EXPECT_EQ(n.GETSAMPLEDURATION(s), 44100);
    CSEQ::DESTROY(s);
}

} // namespace
