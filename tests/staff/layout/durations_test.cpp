// Notatable durations. The rule is literal: several rows below are not what a
// musician would write by instinct (a half on beat 2 of 4/4 is not split at
// the bar half, a rest of 24 at the bar line is one dotted-half rest, 3/4
// counts as grouped). Keep the table as it is when the code changes.
#include <string>
#include "layoutfixture.h"

// the pieces a segment is cut into, as SplitNotatableDurations cuts it
static std::string Pieces(int P, int N, int G, bool bNote, int U, bool C)
{
    std::string s;
    for (int nGuard = 0; N > 0 && nGuard < 64; nGuard++) {
        int d = NotatableDuration(P, N, G, bNote, U, C);
        if (d <= 0 || d > N)
            d = N;
        if (!s.empty())
            s += "+";
        s += std::to_string(d);
        P += d;
        N -= d;
    }
    return s;
}

static const struct {
    const char* pszMeter;
    int G, U;
    bool C;
    bool bNote;
    int P, N;
    const char* pszPieces;
} s_aDurations[] = {
    { "4/4", 4, 8, false, true, 0, 6, "6" },           // one dotted eighth
    { "4/4", 4, 8, false, true, 4, 6, "4+2" },         // an eighth tied to a 16th
    { "4/4", 4, 8, false, true, 0, 24, "24" },         // dotted half
    { "4/4", 4, 8, false, true, 8, 24, "24" },         // dotted half on beat 2
    { "4/4", 4, 8, false, true, 4, 8, "8" },           // an off-beat quarter stays one
    { "4/4", 4, 8, false, true, 4, 16, "4+8+4" },
    { "4/4", 4, 8, false, true, 8, 16, "16" },         // a half on beat 2: not split at the bar half
    { "4/4", 4, 8, false, false, 8, 24, "8+16" },
    { "4/4", 4, 8, false, false, 0, 12, "8+4" },       // no dotted rest at the bar line
    { "4/4", 4, 8, false, false, 0, 24, "24" },        // one dotted-half rest
    { "4/4", 4, 8, false, true, 0, 12, "12" },
    { "4/4", 4, 8, false, false, 2, 6, "6" },          // a 16th's dotted-eighth rest
    { "4/4", 4, 8, false, true, 0, 32, "32" },
    { "4/4", 4, 8, false, true, 12, 8, "4+4" },        // crosses the bar half
    { "3/4", 3, 8, true, false, 0, 24, "8+8+8" },      // three quarter rests
    { "3/4", 3, 8, true, true, 0, 24, "24" },          // one dotted half
    { "6/8", 6, 4, true, true, 0, 12, "12" },          // dotted quarter
    { "6/8", 6, 4, true, true, 0, 24, "24" },          // dotted half
    { "9/8", 9, 4, true, false, 0, 36, "12+12+12" },   // three dotted-quarter rests
    { "9/8", 9, 4, true, true, 0, 36, "24+12" },
    { "12/8", 12, 4, true, true, 0, 48, "48" },
    { "6/8", 6, 4, true, true, 4, 12, "8+4" },         // off the group start: to the group's end first
};

TEST(NotatableDuration, TableOfTheRule)
{
    for (const auto& c : s_aDurations)
        EXPECT_EQ(c.pszPieces, Pieces(c.P, c.N, c.G, c.bNote, c.U, c.C))
            << c.pszMeter << (c.bNote ? " note" : " rest") << " at " << c.P << " of " << c.N;
}

TEST(NotatableDuration, NothingForNothing)
{
    EXPECT_EQ(0, NotatableDuration(0, 0, 4, TRUE, 8, FALSE));
    EXPECT_EQ(0, NotatableDuration(5, -3, 4, FALSE, 8, FALSE));
}

// every answer is a piece of the length it was asked for, for any input
TEST(NotatableDuration, AlwaysAPieceOfTheLength)
{
    for (int G : { 1, 2, 3, 4, 5, 6, 7, 9, 12, 15 })
        for (int U : { 1, 2, 4, 8, 16, 32 })
            for (int C = 0; C < 2; C++)
                for (int bNote = 0; bNote < 2; bNote++)
                    for (int P = 0; P < 64; P++)
                        for (int N = 1; N < 64; N++) {
                            int d = NotatableDuration(P, N, G, bNote, U, C);
                            ASSERT_GE(d, 1) << G << " " << U << " " << C << " " << P << " " << N;
                            ASSERT_LE(d, N) << G << " " << U << " " << C << " " << P << " " << N;
                        }
}
