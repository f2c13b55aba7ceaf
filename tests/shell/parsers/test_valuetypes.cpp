// Typed values at their edges: texts that must fail and store nothing, texts
// longer than any scratch buffer, outputs bounded by their size, and steps at
// the ends of a range. Inputs and outputs sit in blocks of exactly their size.
#include <gtest/gtest.h>
#include <string>
#include "parsertest.h"
#include "tarvek.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"

namespace {

// Runs the typed-value functions against texts, values and buffer sizes at their limits. The
// fixture pins the base octave to 0 and works with a context that has no song, so pitch names and
// beat lengths are the same in every run. Parse puts a text into its own block and hands it to
// ParseValueIn, while the formatting and stepping tests call their functions directly. Results are
// mostly compared with tables; the two broad sweeps check only rules that must hold for any input,
// such as an untouched output after a failure.
class ValueTypes : public ::testing::Test {
protected:
    void SetUp() override { m_nSaved = g_nBaseOctave; g_nBaseOctave = 0; }
    // The base octave is a global that other tests read too, so it goes back even after a failed
    // assertion.
    void TearDown() override { g_nBaseOctave = m_nSaved; }
    // no song: 4/4 at 120 ticks a beat, 30 frames
    static ValueContext Ctx(int nTimeFormat = 0) { return ValueContextOf(nullptr, nTimeFormat); }
    // What a and b mean depends on the type: a range for VT_INT, but nothing for a duration. The
    // defaults of 0 suit the types that take no range.
    static BOOL Parse(const std::string& s, int nType, LONG* pl, int a = 0, int b = 0, int nFormat = 0)
    {
        ExactBlock text(s);
        return ParseValueIn(Ctx(nFormat), text.Text(), nType, pl, a, b);
    }
    int m_nSaved = 0;
};

// The two sweeps below walk this list, so a numeric type left out of it is missed by both. VT_TEXT
// and VT_MULTILINE are absent because they go through FormatTextValue and ParseTextValue.
const int s_anNumericTypes[] = {
    VT_INT, VT_LONG, VT_MBT, VT_SMPTE, VT_PITCH, VT_INTERVAL, VT_COARSE, VT_HEX, VT_WORD,
    VT_HUNDREDTHS, VT_FIXED26, VT_DURATION, VT_OFFSET, VT_TIME,
};

} // namespace

TEST_F(ValueTypes, BadTextsFailAndStoreNothing)
{
    // Several numbers are picked to look harmless once cut or wrapped: 65536 is 0 in 16 bits,
    // 4294967296 is 0 in 32 bits and 184467440737095516160 is 0 in 64. Hundredths are ranged after
    // scaling, so "328" is 32800 and exceeds 32767. A duration of 546:16 is 546 * 120 + 16 =
    // 65536. With C0 as key 0, G#10 is 128 and C-1 is -12. The rows with a bare type number carry
    // a good text, so only the type can make them fail.
    static const struct { int nType; const char* pszText; int a, b; } s_aCases[] = {
        { VT_INT, "", 0, 100 },
        { VT_INT, " ", 0, 100 },
        { VT_INT, "-", 0, 100 },
        { VT_INT, "+", 0, 100 },
        { VT_INT, "--1", -10, 10 },
        { VT_INT, "1-", -10, 10 },
        { VT_INT, "1 2", 0, 100 },
        { VT_INT, "0x10", 0, 100 },
        { VT_INT, "\t1", 0, 100 },
        { VT_INT, "32768", -32768, 32767 },
        { VT_INT, "99999999999999999999", -32768, 32767 },      // stops before it overflows
        { VT_WORD, "4294967295", 0, -1 },
        { VT_WORD, "4294967296", 0, -1 },
        { VT_WORD, "65536", 0, -1 },
        { VT_LONG, "2147483648", 0, 0 },
        { VT_LONG, "-2147483648", 0, 0 },
        { VT_LONG, "4294967296", 0, 0 },
        { VT_LONG, "184467440737095516160", 0, 0 },
        { VT_HUNDREDTHS, ".", 0, 10000 },
        { VT_HUNDREDTHS, "-.", -10000, 10000 },
        { VT_HUNDREDTHS, "1.x", 0, 10000 },
        { VT_HUNDREDTHS, "1..", 0, 10000 },
        { VT_HUNDREDTHS, "1000001", -32768, 32767 },
        { VT_HUNDREDTHS, "99999999999999999999.5", -32768, 32767 },
        { VT_HUNDREDTHS, "328", -32768, 32767 },
        { VT_FIXED26, "", 0, 255 },
        { VT_FIXED26, "-1", -255, 255 },
        { VT_FIXED26, "1.99x", 0, 255 },
        { VT_DURATION, ":", 0, 0 },
        { VT_DURATION, "1:", 0, 0 },
        { VT_DURATION, ":1", 0, 0 },
        { VT_DURATION, "1:-1", 0, 0 },
        { VT_DURATION, "-1:1", 0, 0 },
        { VT_DURATION, "1:2:3", 0, 0 },
        { VT_DURATION, "65536", 0, 0 },
        { VT_DURATION, "546:16", 0, 0 },                        // one tick past 16 bits at 120
        { VT_DURATION, "99999999999:0", 0, 0 },
        { VT_HEX, "", 0, 0 },
        { VT_HEX, " ", 0, 0 },
        { VT_HEX, "g", 0, 0 },
        { VT_HEX, "ff ff", 0, 0 },
        { VT_HEX, "-1", 0, 0 },
        { VT_HEX, "fffff", 0, 0 },
        { VT_HEX, "ffffffffffffffffffffffff", 0, 0 },
        { VT_MBT, "", 0, 0 },
        { VT_MBT, "x:1:0", 0, 0 },
        { VT_OFFSET, "+", 0, 0 },
        { VT_OFFSET, "-x", 0, 0 },
        { VT_OFFSET, "+2147483648", 0, 0 },
        { VT_PITCH, "", 0, 0 },
        { VT_PITCH, "H4", 0, 0 },
        { VT_PITCH, "C", 0, 0 },
        { VT_PITCH, "C#", 0, 0 },
        { VT_PITCH, "C-1", 0, 0 },
        { VT_PITCH, "G#10", 0, 0 },
        { VT_PITCH, "C99999999999", 0, 0 },
        { 15, "1", 0, 0 },
        { 16, "1", 0, 0 },
        { 17, "1", 0, 0 },
        { -1, "1", 0, 0 },
        { 1000, "1", 0, 0 },
    };
    for (const auto& c : s_aCases) {
        // The marker shows a store on the failure path, even one of 0 or of a half-read number.
        LONG l = 0x5A5A5A5A;
        EXPECT_FALSE(Parse(c.pszText, c.nType, &l, c.a, c.b)) << "type " << c.nType << " \"" << c.pszText << "\"";
        EXPECT_EQ(l, 0x5A5A5A5A) << "type " << c.nType << " \"" << c.pszText << "\"";
    }
}

TEST_F(ValueTypes, TextsAtTheEndsOfTheirRangesAreTaken)
{
    // These are the neighbours of the refused texts above: 546:15 is 65535 and G10 is 10 * 12 + 7
    // = 127. Negative 16-bit results are listed as their bit pattern, so -32768 stands as 0x8000.
    // A b of -1 for VT_WORD lets the whole range up to 65535 through.
    static const struct { int nType; const char* pszText; int a, b; LONG lValue; } s_aCases[] = {
        { VT_INT, "-32768", -32768, 32767, 0x8000 },
        { VT_INT, "32767", -32768, 32767, 0x7FFF },
        { VT_WORD, "65535", 0, -1, 0xFFFF },
        { VT_LONG, "2147483647", 0, 0, 2147483647L },
        { VT_LONG, "-2147483647", 0, 0, -2147483647L },
        { VT_HUNDREDTHS, "-327.68", -32768, 32767, 0x8000 },
        { VT_HUNDREDTHS, "327.67", -32768, 32767, 0x7FFF },
        { VT_DURATION, "546:15", 0, 0, 0xFFFF },
        { VT_DURATION, "65535", 0, 0, 0xFFFF },
        { VT_HEX, "ffff", 0, 0, 0xFFFF },
        { VT_HEX, " 0 ", 0, 0, 0 },
        { VT_OFFSET, "-2147483647", 0, 0, -2147483647L },
        { VT_PITCH, "C0", 0, 0, 0 },
        { VT_PITCH, "G10", 0, 0, 127 },
    };
    for (const auto& c : s_aCases) {
        LONG l = 0x5A5A5A5A;
        EXPECT_TRUE(Parse(c.pszText, c.nType, &l, c.a, c.b)) << "type " << c.nType << " \"" << c.pszText << "\"";
        // The 16-bit types are compared by their low word, the others in full, since -1 keeps
        // every bit. Pitch is left out of the masking so that stray high bits in a key number
        // would show.
        EXPECT_EQ(l & (IsWordValueType(c.nType) && c.nType != VT_PITCH ? 0xFFFF : -1), c.lValue)
            << "type " << c.nType << " \"" << c.pszText << "\"";
    }
}

// The time types copy the text into a scratch buffer of VALUE_TEXTMAX: longer
// texts are cut there, never copied past it.
TEST_F(ValueTypes, TextsLongerThanAnyBufferAreHandled)
{
    // Each character is one that some type may accept, such as a digit, separator, sign or hex
    // letter, so the long texts get past the first character in at least some parsers.
    static const char s_szFill[] = "9 :|.-+f#x?";
    for (int nType : s_anNumericTypes) {
        for (int nFormat : { 0, 1 }) {
            // The lengths straddle VALUE_TEXTMAX, where an off-by-one in the cut or its terminator
            // would show, and then go far beyond it.
            for (size_t cch : { (size_t)VALUE_TEXTMAX - 2, (size_t)VALUE_TEXTMAX - 1, (size_t)VALUE_TEXTMAX,
                                (size_t)VALUE_TEXTMAX + 1, (size_t)300, (size_t)5000 }) {
                for (const char* p = s_szFill; *p; p++) {
                    // Three shapes: the character alone, the same after a valid start of a time,
                    // and a number behind blanks long enough to push it out of a scratch buffer.
                    for (const std::string& s : { std::string(cch, *p), "1:1:" + std::string(cch, *p), std::string(cch, ' ') + "1" }) {
                        LONG l = 0x5A5A5A5A;
                        BOOL bOk = Parse(s, nType, &l, -32768, 32767, nFormat);
                        // Either outcome is accepted, because a cut text may still read as a
                        // number. A failure must have stored nothing, and a 16-bit type must leave
                        // the high word clear.
                        if (!bOk) {
                            EXPECT_EQ(l, 0x5A5A5A5A) << "type " << nType << " length " << s.size();
                        } else if (IsWordValueType(nType)) {
                            EXPECT_EQ(l & ~0xFFFF, 0) << "type " << nType << " length " << s.size();
                        }
                    }
                }
            }
        }
    }
}

// Every output size from 0 up: the text is cut to fit and always ended, and
// what is written is the start of the full text.
TEST_F(ValueTypes, FormattedTextsStayInsideTheirBuffers)
{
    // The lowest value is written as a subtraction because 2147483648 does not fit a LONG, so its
    // negation cannot be written directly.
    static const LONG s_alValues[] = { 0, 1, -1, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 16777215, -16777215,
                                       2147483647L, -2147483647L - 1 };
    for (int nType : s_anNumericTypes) {
        for (int nFormat : { 0, 1 }) {
            for (LONG lValue : s_alValues) {
                // song times stay below 2^31 ticks
                if ((nType == VT_MBT || nType == VT_SMPTE || nType == VT_TIME || nType == VT_OFFSET)
                    && (lValue < -16777215 || lValue > 16777215))
                    continue;
                for (int a : { 0, -7, 7 }) {
                    // The full text is made without a size argument and serves as the reference
                    // for every shorter room.
                    char szFull[VALUE_TEXTMAX];
                    ASSERT_TRUE(FormatValueIn(Ctx(nFormat), lValue, nType, szFull, a)) << nType;
                    ASSERT_LT(strlen(szFull), (size_t)VALUE_TEXTMAX);
                    for (int cch = 0; cch <= VALUE_TEXTMAX; cch++) {
                        // A block of one byte stands in for size 0, so there is a byte to look at
                        // that must keep its fill.
                        ExactBlock out((size_t)(cch ? cch : 1));
                        ASSERT_TRUE(FormatValueIn(Ctx(nFormat), lValue, nType, out.Text(), a, cch));
                        if (cch == 0) {
                            EXPECT_EQ(out.Bytes()[0], 0x5A) << "nothing written without room";
                            continue;
                        }
                        // strnlen stops at the end of the block, so a missing terminator gives n
                        // equal to cch instead of a read past it.
                        size_t n = strnlen(out.Text(), (size_t)cch);
                        ASSERT_LT(n, (size_t)cch) << "type " << nType << " value " << lValue << ": not ended";
                        // Only a matching start is asked for, so a formatter may cut earlier than
                        // cch - 1 characters.
                        EXPECT_EQ(std::string(out.Text()), std::string(szFull).substr(0, n))
                            << "type " << nType << " value " << lValue << " room " << cch;
                    }
                }
            }
        }
    }
}

TEST_F(ValueTypes, TextValuesAreCutToTheirBuffers)
{
    // VT_MULTILINE shows each line feed as the single byte 0xB6, while VT_TEXT keeps it as it is.
    // One byte replaces one byte, so the cut falls at the same place in both directions.
    static const struct { int nType; const char* pszValue; const char* pszShown; } s_aCases[] = {
        { VT_TEXT, "plain", "plain" },
        { VT_TEXT, "two\nlines", "two\nlines" },
        { VT_MULTILINE, "two\nlines\n", "two\xB6lines\xB6" },
        { VT_MULTILINE, "", "" },
    };
    for (const auto& c : s_aCases) {
        std::string sShown = c.pszShown;
        // The last two sizes are the exact fit with its terminator and one byte to spare; all
        // smaller ones cut.
        for (int cch = 1; cch <= (int)sShown.size() + 2; cch++) {
            ExactBlock shown((size_t)cch);
            FormatTextValue(c.pszValue, c.nType, shown.Text(), cch);
            std::string sWant = sShown.substr(0, (size_t)cch - 1);
            EXPECT_EQ(std::string(shown.Text()), sWant) << c.pszValue << " in " << cch;
            // The way back starts from the complete shown text, not from the cut one, so it tests
            // the cutting of ParseTextValue by itself.
            ExactBlock back((size_t)cch);
            ExactBlock from(sShown);
            ParseTextValue(from.Text(), c.nType, back.Text(), cch);
            EXPECT_EQ(std::string(back.Text()), std::string(c.pszValue).substr(0, (size_t)cch - 1)) << c.pszShown << " in " << cch;
        }
    }
    // Even a lone terminator would replace the 'u', so size 0 must write nothing at all.
    char ch = 'u';
    FormatTextValue("abc", VT_TEXT, &ch, 0);
    ParseTextValue("abc", VT_TEXT, &ch, 0);
    EXPECT_EQ(ch, 'u') << "no room, nothing written";
    // The old content must go: a null value writes an empty text instead of leaving "xyz".
    char sz[4] = "xyz";
    FormatTextValue(nullptr, VT_TEXT, sz, sizeof sz);
    EXPECT_STREQ(sz, "") << "no value shows as empty";
}

// Steps from the ends of a range stay in it; none overflows on the way.
TEST_F(ValueTypes, StepsAtTheEndsOfARangeStayInIt)
{
    // The duration row spans all of 16 bits because that is its real limit; its a and b do not act
    // as a range, as the next test shows.
    static const struct { int nType; int a, b; } s_aRanges[] = {
        { VT_INT, -32768, 32767 }, { VT_INT, 0, 0 }, { VT_INT, 5, 9 },
        { VT_INTERVAL, -32768, 32767 }, { VT_INTERVAL, -24, 24 },
        { VT_COARSE, -32768, 32767 }, { VT_HEX, 0, 0xFFFF }, { VT_WORD, 0, 0xFFFF }, { VT_WORD, 100, 200 },
        { VT_HUNDREDTHS, -32768, 32767 }, { VT_HUNDREDTHS, 0, 150 }, { VT_FIXED26, 0, 255 },
        { VT_DURATION, 0, 0xFFFF },
    };
    for (const auto& r : s_aRanges) {
        // The same 16 bits read differently by type: 0xFFFF is 65535 for a word, and would fail
        // the lower bound if it were read as -1.
        bool bSigned = r.nType != VT_HEX && r.nType != VT_WORD && r.nType != VT_DURATION;
        for (int v : { r.a, r.b }) {
            for (char ch : std::string("+-[](){}")) {
                // The value goes in as a zero-extended word, so -32768 is passed as 0x8000. The
                // result must keep that form, with the high word clear, and is widened by its sign
                // only for the comparison.
                LONG l = (WORD)v;
                ASSERT_TRUE(StepValueIn(Ctx(), ch, r.nType, r.a, r.b, &l)) << r.nType << " '" << ch << "'";
                int nGot = bSigned ? (short)(WORD)l : (int)(WORD)l;
                EXPECT_GE(nGot, r.a) << "type " << r.nType << " from " << v << " by '" << ch << "'";
                EXPECT_LE(nGot, r.b) << "type " << r.nType << " from " << v << " by '" << ch << "'";
                EXPECT_EQ(l & ~0xFFFF, 0) << "16 bits only";
            }
        }
    }
    // These types are stepped with a and b of 0, which must not hold them at 0. The pitch 0xFFFF
    // is no valid key, and a step from it must still land within 0 to 127.
    static const struct { int nType; LONG lFrom; } s_aLongs[] = {
        { VT_LONG, 2147483647L }, { VT_LONG, -2147483647L }, { VT_LONG, 2147483640L }, { VT_LONG, -2147483640L },
        { VT_OFFSET, 16777215 }, { VT_OFFSET, -16777215 }, { VT_PITCH, 0 }, { VT_PITCH, 127 }, { VT_PITCH, 0xFFFF },
        { VT_MBT, 0 }, { VT_SMPTE, 0 },
    };
    for (const auto& c : s_aLongs) {
        for (char ch : std::string("+-[]")) {
            LONG l = c.lFrom;
            ASSERT_TRUE(StepValueIn(Ctx(), ch, c.nType, 0, 0, &l));
            // No upper check is needed, as a LONG cannot exceed 2147483647. A step of one that
            // wrapped at the top would give -2147483648, just below the bound.
            if (c.nType == VT_LONG) {
                EXPECT_GE(l, -2147483647L) << c.lFrom << " '" << ch << "'";
            } else if (c.nType == VT_PITCH) {
                EXPECT_GE(l, 0) << c.lFrom << " '" << ch << "'";
                EXPECT_LE(l, 127) << c.lFrom << " '" << ch << "'";
            } else if (c.nType == VT_OFFSET) {
                // A beat is 120 ticks here, so the next one after 16777215 starts at 16777320,
                // which is 105 further on.
                EXPECT_LE(l, 16777215 + 120) << c.lFrom << " '" << ch << "'";     // ']' may go to the next beat
                EXPECT_GE(l, -16777215 - 10) << c.lFrom << " '" << ch << "'";
            } else {
                EXPECT_GE(l, 0) << "type " << c.nType << " '" << ch << "'";
            }
        }
    }
}

// A duration's a and b are no range: callers pass anything there (often 0),
// and + and - still move by a tick over all of 16 bits.
TEST_F(ValueTypes, DurationStepsIgnoreTheFieldsAAndB)
{
    // The pair from 101 to 100 and from 100 to 99 passes straight through a, which shows that a
    // does not stop the step even when the value sits on it.
    static const struct { char ch; int a, b; LONG lIn, lOut; } s_a[] = {
        { '+', 0, 0, 0, 1 },            // b = 0 left + stuck at 0
        { '+', 0, 0, 250, 251 },
        { '+', 0, 100, 250, 251 },      // b below the value is no maximum
        { '+', 500, 600, 250, 251 },
        { '+', 0, 0, 65535, 65535 },    // the top of 16 bits stays
        { '-', 0, 0, 250, 249 },
        { '-', 300, 0, 250, 249 },      // a above the value is no minimum
        { '-', 100, 0, 101, 100 },
        { '-', 100, 0, 100, 99 },
        { '-', 0, 0, 0, 0 },            // not below 0
    };
    for (const auto& c : s_a) {
        LONG l = c.lIn;
        ASSERT_TRUE(StepValueIn(Ctx(), c.ch, VT_DURATION, c.a, c.b, &l));
        EXPECT_EQ(l, c.lOut) << "'" << c.ch << "' from " << c.lIn << " with a " << c.a << " b " << c.b;
    }
}
