// Pitch names, enharmonic spelling, staff steps and note values.
#include <gtest/gtest.h>
#include <string>
#include "shell/dialogs/pitchname.h"
#include "shell/helpers/settings.h"

namespace {

// Keys are numbered 12 to the octave, and the printed octave is key / 12 plus g_nBaseOctave. SetUp
// puts that global at 0, so key 60 reads "C 5" whatever was set before. Tests may overwrite it
// freely, because TearDown puts the saved value back.
class PitchName : public ::testing::Test {
protected:
    void SetUp() override { m_nSaved = g_nBaseOctave; g_nBaseOctave = 0; }
    void TearDown() override { g_nBaseOctave = m_nSaved; }
    static std::string Name(int nKey, int nKeySig, int nChoice)
    {
        char sz[NOTENAME_MAX];
        // Filling with 'Z' first means that a zero byte found afterwards was written by the call
        // and not left over from the stack.
        memset(sz, 'Z', sizeof sz);
        EXPECT_TRUE(KeyToNoteName(nKey, nKeySig, sz, nChoice));
        EXPECT_NE(memchr(sz, '\0', sizeof sz), nullptr) << "name not terminated";
        return sz;
    }
    int m_nSaved = 0;
};

TEST_F(PitchName, KeyToNameAcrossKeySignaturesAndChoices)
{
    static const struct { int nKey, nKeySig, nChoice, nBaseOctave; const char* psz; } s_a[] = {
        { 60, 0, 0, 0, "C 5" },
        { 60, 0, 0, -1, "C 4" },
        { 61, 0, 0, 0, "Db5" },
        { 61, 2, 0, 0, "C#5" },
        { 61, 0, 1, 0, "Bx4" },         // the octave follows the letter, not the sound
        { 72, 0, 1, 0, "B#5" },
        { 59, 0, 3, 0, "Cb5" },
        { 70, 0, 3, 0, "C\"6" },        // double flat shown as '"'
        { 60, 4, 0, 0, "B#4" },
        { 60, -7, 0, 0, "D\"5" },
        { 67, 5, 0, 0, "Fx5" },
        { 66, -2, 0, 0, "F#5" },
        { 66, -1, 0, 0, "Gb5" },
        { 63, 0, 2, 0, "Eb5" },
        { 0, 0, 0, 0, "C 0" },
        { 0, 0, 0, -8, "C -8" },
        { 0, 0, 1, -8, "B#-9" },
        { 127, 0, 0, 0, "G 10" },
        { 127, 0, 0, 89, "G 99" },
        { 0x85, 0, 0, 0, "F ?" },       // any octave
        { 0x81, 2, 0, 0, "C#?" },
        { 0x8B, 0, 3, 0, "Cb?" },
        { -1, 0, 0, 0, "???" },
        { 140, 0, 0, 0, "???" },
        { 60, 9, 0, 0, "B#4" },         // a key signature out of range is held to 7
        { 61, -20, 0, 0, "Db5" },
    };
    for (const auto& c : s_a) {
        g_nBaseOctave = c.nBaseOctave;
        EXPECT_EQ(Name(c.nKey, c.nKeySig, c.nChoice), c.psz)
            << "key " << c.nKey << " sig " << c.nKeySig << " choice " << c.nChoice;
    }
}

// every cell of every spelling row must sound its own pitch class
TEST_F(PitchName, EverySpellingSoundsItsPitchClass)
{
    // Rows -7 to 7 are the key signatures with choice 0. Rows 8 to 10 become choices 1 to 3
    // without sharps or flats, so row 9 is choice 2.
    for (int nRow = -7; nRow <= 10; nRow++) {
        int nKeySig = nRow <= 7 ? nRow : 0, nChoice = nRow <= 7 ? 0 : nRow - 7;
        // One octave covers all pitch classes. It lies clear of the lowest key, so a spelling that
        // slips into the next octave, such as key 24 as B#1, still parses to a valid key.
        for (int nKey = 24; nKey < 36; nKey++) {
            std::string s = Name(nKey, nKeySig, nChoice);
            int nChoiceBack = -1;
            EXPECT_EQ(ParseNoteName(s.c_str(), FALSE, nKeySig, &nChoiceBack), nKey) << s << " row " << nRow;
            // the choice read back spells the name as typed
            EXPECT_EQ(Name(nKey, nKeySig, nChoiceBack), s) << "row " << nRow;
            // Only choice 0 must come back as the same number. For the others it is enough that
            // the returned choice spells the same name.
            if (!nChoice) {
                EXPECT_EQ(nChoiceBack, 0) << s << " row " << nRow;
            }
        }
    }
}

TEST_F(PitchName, ParseNames)
{
    // The base octave is subtracted again: "C 4" with base -1 is (4 + 1) * 12 = 60. The range is
    // checked after the sign is applied, so "G#10" (128) and "Cb0" (-1) are refused although their
    // letters alone are in range. '?' counts only with bWild.
    static const struct { const char* psz; BOOL bWild; int nBaseOctave; int nKey; } s_a[] = {
        { "c#5", FALSE, 0, 61 },
        { "C#5", FALSE, 0, 61 },
        { "  C 5", FALSE, 0, 60 },
        { "C5", FALSE, 0, 60 },
        { "C?", TRUE, 0, 0x80 },
        { "C?", FALSE, 0, -1 },
        { "Cb?", TRUE, 0, 0x8B },       // the class is brought into 0..11
        { "B#?", TRUE, 0, 0x80 },
        { "C", FALSE, 0, -1 },
        { "C#", FALSE, 0, -1 },
        { "G10", FALSE, 0, 127 },
        { "G#10", FALSE, 0, -1 },
        { "C0", FALSE, 0, 0 },
        { "Cb0", FALSE, 0, -1 },
        { "C-1", FALSE, -1, 0 },
        { "C 4", FALSE, -1, 60 },
        { "ebb5", FALSE, 0, -1 },       // a double flat is typed as '"', not bb
        { "E\"5", FALSE, 0, 62 },
        { "fx5", FALSE, 0, 67 },
        { "B#4", FALSE, 0, 60 },
        { "H5", FALSE, 0, -1 },
        { "", FALSE, 0, -1 },
        { "C99999999999", FALSE, 0, -1 },  // no overflow into a valid key
    };
    for (const auto& c : s_a) {
        g_nBaseOctave = c.nBaseOctave;
        // The choice pointer may be NULL when the caller wants only the key.
        EXPECT_EQ(ParseNoteName(c.psz, c.bWild, 0, NULL), c.nKey) << "'" << c.psz << "'";
    }
}

TEST_F(PitchName, EnharmonicChoiceOfTypedSpelling)
{
    // The choice depends on the key signature as well as the name: "C#5" is choice 2 without
    // sharps, but choice 0 with two sharps, where it is the normal spelling.
    static const struct { const char* psz; int nKeySig; int nChoice; } s_a[] = {
        { "Db5", 0, 0 }, { "C#5", 0, 2 }, { "C#5", 2, 0 }, { "B#4", 0, 1 }, { "Cb5", 0, 3 },
        { "C 5", 0, 0 }, { "Bx4", 0, 1 }, { "D\"5", 0, 3 }, { "B#4", 4, 0 },
    };
    for (const auto& c : s_a) {
        int nChoice = -1;
        ParseNoteName(c.psz, FALSE, c.nKeySig, &nChoice);
        EXPECT_EQ(nChoice, c.nChoice) << c.psz << " in " << c.nKeySig;
    }
}

TEST_F(PitchName, StaffSteps)
{
    // Steps count letters, seven to an octave: F in octave 5 is 5 * 7 + 3 = 38. The second byte
    // holds the accidental, with 0x80 added when the key signature already implies it and no sign
    // need be drawn.
    static const struct { int nKey, nKeySig, nChoice, nStep; int chAcc; } s_a[] = {
        { 0, 0, 0, 0, ' ' | 0x80 },
        { 60, 0, 0, 35, ' ' | 0x80 },
        { 61, 0, 0, 36, 'b' },          // Db: D not flatted without flats
        { 61, 2, 0, 35, '#' | 0x80 },   // C# in D major: implied
        { 66, 1, 0, 38, '#' | 0x80 },   // F# in G
        { 65, 1, 0, 38, ' ' },          // F natural in G: the sign is needed
        { 70, -1, 0, 41, 'b' | 0x80 },  // Bb in F
        { 72, 0, 1, 41, '#' },          // B#5 sits a step below C6
        { 67, 5, 0, 38, 'x' },          // double sharps always show
        { 128, 0, 0, -1, 0 },
        { -1, 0, 0, -1, 0 },
    };
    for (const auto& c : s_a) {
        int n = KeyToStaffStep(c.nKey, c.nKeySig, c.nChoice);
        // A refused key is compared whole, since masking -1 would turn it into step 255.
        if (c.nStep < 0) {
            EXPECT_EQ(n, -1) << c.nKey;
            continue;
        }
        EXPECT_EQ(n & 0xFF, c.nStep) << c.nKey << " in " << c.nKeySig;
        EXPECT_EQ((n >> 8) & 0xFF, c.chAcc) << c.nKey << " in " << c.nKeySig;
    }
}

// a step and its accidental lead back to the key and the spelling
TEST_F(PitchName, StaffStepRoundTrip)
{
    // The keys start at 2 because 0 and 1 can be spelled B# and Bx, which belong to the octave
    // below step 0.
    for (int nKeySig = -7; nKeySig <= 7; nKeySig++)
        for (int nChoice = 0; nChoice <= 3; nChoice++)
            for (int nKey = 2; nKey < 126; nKey++) {
                int n = KeyToStaffStep(nKey, nKeySig, nChoice);
                int nChoiceBack = -1;
                // The result packs two values: the key in the low word and the letter's index, C =
                // 0 to B = 6, in the high word.
                LONG l = StaffStepToKey(n, nKeySig, &nChoiceBack);
                ASSERT_EQ(LOWORD(l), nKey) << "sig " << nKeySig << " choice " << nChoice;
                char sz[NOTENAME_MAX];
                KeyToNoteName(nKey, nKeySig, sz, nChoice);
                ASSERT_EQ(HIWORD(l), (int)(strchr("CDEFGAB", sz[0]) - "CDEFGAB")) << sz;
                // Bit 15 is the "implied" flag of the accidental byte. The returned choice is
                // compared only when the sign has to be shown; otherwise key and letter suffice.
                if (!(n & 0x8000)) {
                    char szBack[NOTENAME_MAX];
                    KeyToNoteName(nKey, nKeySig, szBack, nChoiceBack);
                    ASSERT_EQ(std::string(szBack), std::string(sz)) << "sig " << nKeySig;
                }
            }
}

TEST_F(PitchName, StaffStepByKeySignature)
{
    // no accidental: the key signature decides
    static const struct { int nStep, nKeySig, nKey; } s_a[] = {
        { 35, 0, 60 }, { 35, 2, 61 }, { 38, 1, 66 }, { 41, -1, 70 }, { 38, -7, 64 }, { 41, 7, 72 },
    };
    // A bare step has a zero accidental byte. Step 41 is B in octave 5, key 71, and seven sharps
    // raise it to 72.
    for (const auto& c : s_a) {
        int nChoice = -1;
        EXPECT_EQ(LOWORD(StaffStepToKey(c.nStep, c.nKeySig, &nChoice)), c.nKey) << c.nStep << " in " << c.nKeySig;
        EXPECT_EQ(nChoice, 0);
    }
    // A sign in the second byte overrides the key signature. A space is a sign too, a natural, and
    // so differs from a zero byte.
    EXPECT_EQ(LOWORD(StaffStepToKey(35 | ('#' << 8), 0, NULL)), 61);
    EXPECT_EQ(LOWORD(StaffStepToKey(35 | (' ' << 8), 2, NULL)), 60);     // explicit natural
}

TEST_F(PitchName, KeySignatureNames)
{
    static const struct { int nKeySig; const char* psz; BOOL bOk; } s_a[] = {
        { -7, "7 Flats (C-Flat)", TRUE }, { 0, "C", TRUE }, { 7, "7 Sharps (C-Sharp)", TRUE },
        { 8, "", FALSE }, { -8, "", FALSE },
    };
    for (const auto& c : s_a) {
        // The old text shows that a refused key signature empties the buffer instead of leaving it
        // alone.
        char sz[64] = "junk";
        EXPECT_EQ(LoadKeySigName(c.nKeySig, sz, sizeof sz), c.bOk) << c.nKeySig;
        EXPECT_STREQ(sz, c.psz);
    }
}

TEST_F(PitchName, NoteValues)
{
    ASSERT_EQ(GetNoteValueCount(), 9);
    static const int s_anDivisors[9] = { 1, 2, 4, 8, 12, 16, 24, 32, 48 };
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(GetNoteValue(i), s_anDivisors[i]);
        char sz[81];
        ASSERT_TRUE(LoadNoteValueName(i, sz, sizeof sz));
        EXPECT_EQ(FindNoteValueByName(sz), s_anDivisors[i]) << sz;
    }
    // Case is ignored, but the whole name must match: a trailing space gives 0, and so does a
    // plain number of ticks.
    static const struct { const char* psz; int nDivisor; } s_a[] = {
        { "quarter", 4 }, { "EIGHTH TRIPLET", 12 }, { "32nd", 32 }, { "Quarter ", 0 }, { "", 0 }, { "120", 0 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(FindNoteValueByName(c.psz), c.nDivisor) << "'" << c.psz << "'";
    EXPECT_EQ(GetNoteValue(9), 0);
    char sz[8] = "junk";
    EXPECT_FALSE(LoadNoteValueName(-1, sz, sizeof sz));
    EXPECT_STREQ(sz, "");
}

TEST_F(PitchName, EngineObjectNamesLikeKeyToNoteName)
{
    IDIATONICSTRING* p = &g_diatonicString;
    char sz[16];
    p->KEYTONAME(61, 0, 2, sz);
    EXPECT_STREQ(sz, "C#5");
    // This call fixes the argument order as choice, then key signature. The call before it would
    // give "C#5" either way round, but "Bx4" comes only from choice 1.
    p->KEYTONAME(61, 1, 0, sz);
    EXPECT_STREQ(sz, "Bx4");
}

}  // namespace
