// Pitch names at the edges: every name fits NOTENAME_MAX bytes at every base
// octave, names out of range are refused, and hostile key signatures, choices
// and staff steps stay inside the spelling tables.
#include <gtest/gtest.h>
#include <string>
#include "parsertest.h"
#include "shell/dialogs/pitchname.h"

namespace {

class PitchSpell : public ::testing::Test {
protected:
    void SetUp() override { m_nSaved = g_nBaseOctave; }
    void TearDown() override { g_nBaseOctave = m_nSaved; }
    int m_nSaved = 0;
};

const int s_anBaseOctaves[] = { -8, -1, 0, 4, 89 };

} // namespace

// The name goes into a block of exactly NOTENAME_MAX bytes: a longer name is
// a write past it. Every real key reads back as itself.
TEST_F(PitchSpell, EveryNameFitsAndReadsBack)
{
    for (int nBase : s_anBaseOctaves) {
        g_nBaseOctave = nBase;
        for (int nKeySig = -7; nKeySig <= 7; nKeySig++) {
            for (int nChoice = 0; nChoice <= 3; nChoice++) {
                for (int nKey = 0; nKey <= KEY_WILDCARD + 11; nKey++) {
                    ExactBlock name(NOTENAME_MAX);
                    ASSERT_TRUE(KeyToNoteName(nKey, nKeySig, name.Text(), nChoice));
                    ASSERT_NE(memchr(name.Text(), 0, NOTENAME_MAX), nullptr) << "not ended";
                    bool bWild = nKey >= KEY_WILDCARD;
                    if (nKey > 127 && !bWild) {
                        EXPECT_STREQ(name.Text(), "???") << nKey;
                        continue;
                    }
                    int nChoiceBack = -1;
                    EXPECT_EQ(ParseNoteName(name.Text(), bWild, nKeySig, &nChoiceBack), nKey)
                        << "\"" << name.Text() << "\" base " << nBase << " sig " << nKeySig << " choice " << nChoice;
                    EXPECT_GE(nChoiceBack, 0);
                    EXPECT_LE(nChoiceBack, 3);
                }
            }
        }
    }
}

TEST_F(PitchSpell, NamesOutOfRangeAreRefused)
{
    static const struct { const char* psz; int nBase; BOOL bWild; int nKey; } s_aCases[] = {
        { "C-8", -8, FALSE, 0 },
        { "Cb-8", -8, FALSE, -1 },          // below key 0
        { "C-9", -8, FALSE, -1 },
        { "B#-9", -8, FALSE, 0 },           // the octave follows the letter
        { "G99", 89, FALSE, 127 },
        { "G#99", 89, FALSE, -1 },
        { "Ab99", 89, FALSE, -1 },
        { "C100", 89, FALSE, -1 },
        { "C1000", 0, FALSE, -1 },
        { "C1001", 0, FALSE, -1 },
        { "C-1000", 0, FALSE, -1 },
        { "C-99999999999", 0, FALSE, -1 },
        { "C99999999999999999999", -8, FALSE, -1 },
        { "C--1", 0, FALSE, -1 },
        { "C-", 0, FALSE, -1 },
        { "C -1", -1, FALSE, 0 },
        { "Cx", 0, FALSE, -1 },
        { "C\"", 0, FALSE, -1 },
        { "?", 0, TRUE, -1 },
        { "#5", 0, FALSE, -1 },
        { "I5", 0, FALSE, -1 },
        { "@5", 0, FALSE, -1 },
        { "\xC3\x89" "5", 0, FALSE, -1 },
        { "C?", 0, FALSE, -1 },
        { "C\"?", 0, TRUE, KEY_WILDCARD + 10 },
        { "Bx?", 0, TRUE, KEY_WILDCARD + 1 },
        { "", 0, TRUE, -1 },
        { "      ", 0, TRUE, -1 },
    };
    for (const auto& c : s_aCases) {
        g_nBaseOctave = c.nBase;
        ExactBlock text(std::string(c.psz));
        int nChoice = -7;
        EXPECT_EQ(ParseNoteName(text.Text(), c.bWild, 0, &nChoice), c.nKey) << "\"" << c.psz << "\" base " << c.nBase;
    }
}

// Key signatures, choices and steps from anywhere in an int: clamped or
// refused, never an index outside the tables.
TEST_F(PitchSpell, HostileArgumentsStayInTheTables)
{
    g_nBaseOctave = 0;
    static const int s_anOdd[] = { -2147483647 - 1, -1000, -8, 8, 15, 1000, 2147483647 };
    for (int nOdd : s_anOdd) {
        for (int nKey : { 0, 61, 127 }) {
            ExactBlock name(NOTENAME_MAX);
            KeyToNoteName(nKey, nOdd, name.Text(), 0);
            int nSig = nOdd < 0 ? -7 : 7;
            char szClamped[NOTENAME_MAX];
            KeyToNoteName(nKey, nSig, szClamped, 0);
            EXPECT_STREQ(name.Text(), szClamped) << "key signature " << nOdd << " is " << nSig;
            KeyToNoteName(nKey, 0, name.Text(), nOdd);
            KeyToNoteName(nKey, 0, szClamped, 0);
            EXPECT_STREQ(name.Text(), szClamped) << "choice " << nOdd << " spells by the key signature";
            int n = KeyToStaffStep(nKey, nOdd, nOdd);
            EXPECT_GE(n, 0);
            EXPECT_EQ(KeyToStaffStep(nKey, nOdd, nOdd), KeyToStaffStep(nKey, nSig, 0));
            int nChoice = EnharmonicChoice(nOdd, '#', nOdd);
            EXPECT_TRUE(nChoice >= 0 && nChoice <= 3) << nOdd;
        }
        if (nOdd >= 0 && nOdd <= KEY_WILDCARD + 11)
            continue;
        ExactBlock name(NOTENAME_MAX);
        ASSERT_TRUE(KeyToNoteName(nOdd, 0, name.Text(), 0));
        EXPECT_STREQ(name.Text(), "???") << "key " << nOdd;
        EXPECT_EQ(KeyToStaffStep(nOdd, 0, 0), -1) << "key " << nOdd;
    }
    // every step and accidental byte: the letter is always one of the seven
    for (int nStep = 0; nStep <= 0xFFFF; nStep++) {
        int nChoice = -1;
        LONG l = StaffStepToKey(nStep, (nStep % 31) - 15, &nChoice);
        int nLetter = (int)((unsigned long)l >> 16);
        ASSERT_TRUE(nLetter >= 0 && nLetter < 7) << nStep;
        ASSERT_TRUE(nChoice >= 0 && nChoice <= 3) << nStep;
    }
}
