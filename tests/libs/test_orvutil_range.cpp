// Range sets: include/exclude merging and splitting, index search, and the
// slides that keep event selections right while a clip changes.
#include <gtest/gtest.h>
#include "orvutil.h"
#include <initializer_list>
#include <string>

namespace {

// The largest LONG. Ranges placed near it show that a slide holds positions at the limit and does
// not wrap them to negative values.
const LONG kMax = 0x7FFFFFFF;

// Writes the ranges in index order as "[from,thru)", where thru is the first position not
// included. Comparing this text checks order, merging and bounds at once, and an empty set gives
// an empty string.
std::string Dump(const CRANGESET& set)
{
    std::string s;
    for (int i = 0; i < set.GETCOUNT(); i++) {
        RANGE r = set.GETAT(i);
        if (!s.empty()) s += ' ';
        s += '[' + std::to_string(r.lFrom) + ',' + std::to_string(r.lThru) + ')';
    }
    return s;
}

// Returns nothing because the ASSERT macros of googletest can only be used in functions returning
// void.
void Fill(CRANGESET& set, std::initializer_list<RANGE> ranges)
{
    for (const RANGE& r : ranges) ASSERT_TRUE(set.INCLUDE(r.lFrom, r.lThru));
}

enum Op { INC, EXC, INS, DEL };

struct RangeCase {
    const char* pszWhat;
    std::initializer_list<RANGE> before;
    Op op;
    // For INC and EXC these are the from and thru of a range; for INS and DEL they are a position
    // and a count. "INS, 6, 3" thus inserts three positions at 6 and does not mean a range from 6
    // to 3.
    LONG a, b;
    const char* pszAfter;
};

// Two rows traced. "del across three merges ends" removes positions 4 to 11: [2,5) is cut to
// [2,4), [7,9) vanishes, and what is left of [11,14), [12,14), moves down 8 to [4,6) and joins the
// first as [2,6). "ins held at the maximum" moves the first range up by 5, while both ends of the
// second would pass the limit, are held at it, and leave an empty range that is dropped.
const RangeCase s_aCases[] = {
    { "include into empty",           {},                        INC, 2, 5,   "[2,5)" },
    { "include touching after",       {{2,5}},                   INC, 5, 7,   "[2,7)" },
    { "include touching before",      {{5,7}},                   INC, 2, 5,   "[2,7)" },
    { "include apart",                {{2,5}},                   INC, 6, 8,   "[2,5) [6,8)" },
    { "include bridges three",        {{2,5},{8,10},{12,14}},    INC, 4, 12,  "[2,14)" },
    { "include inside",               {{2,5}},                   INC, 3, 4,   "[2,5)" },
    { "include covering",             {{2,5},{7,8}},             INC, 0, 10,  "[0,10)" },
    { "include before all",           {{10,12}},                 INC, 1, 2,   "[1,2) [10,12)" },
    { "include between",              {{1,2},{10,12}},           INC, 4, 6,   "[1,2) [4,6) [10,12)" },
    { "include empty range",          {{2,5}},                   INC, 5, 5,   "[2,5)" },
    { "include reversed range",       {{2,5}},                   INC, 7, 3,   "[2,5)" },
    { "include negative touching",    {{-5,-1}},                 INC, -1, 0,  "[-5,0)" },
    { "exclude splits",               {{2,10}},                  EXC, 4, 6,   "[2,4) [6,10)" },
    { "exclude whole",                {{2,10}},                  EXC, 2, 10,  "" },
    { "exclude head",                 {{2,10}},                  EXC, 0, 4,   "[4,10)" },
    { "exclude head at from",         {{2,10}},                  EXC, 2, 4,   "[4,10)" },
    { "exclude tail",                 {{2,10}},                  EXC, 8, 20,  "[2,8)" },
    { "exclude tail at thru",         {{2,10}},                  EXC, 6, 10,  "[2,6)" },
    { "exclude across three",         {{2,5},{7,9},{11,14}},     EXC, 4, 12,  "[2,4) [12,14)" },
    { "exclude touching after",       {{2,5}},                   EXC, 5, 7,   "[2,5)" },
    { "exclude touching before",      {{2,5}},                   EXC, 0, 2,   "[2,5)" },
    { "exclude in a gap",             {{2,5},{9,12}},            EXC, 6, 8,   "[2,5) [9,12)" },
    { "exclude from empty",           {},                        EXC, 0, 9,   "" },
    { "ins after all",                {{2,5},{7,9}},             INS, 10, 3,  "[2,5) [7,9)" },
    { "ins in a gap",                 {{2,5},{7,9}},             INS, 6, 3,   "[2,5) [10,12)" },
    { "ins at a from moves it",       {{2,5}},                   INS, 2, 3,   "[5,8)" },
    { "ins at a thru keeps it",       {{2,5}},                   INS, 5, 3,   "[2,5)" },
    { "ins inside splits, gap out",   {{2,5}},                   INS, 3, 2,   "[2,3) [5,7)" },
    { "ins splits and moves the rest",{{2,5},{7,9}},             INS, 3, 1,   "[2,3) [4,6) [8,10)" },
    { "ins of nothing",               {{2,5}},                   INS, 0, 0,   "[2,5)" },
    { "ins held at the maximum",      {{kMax-10,kMax-8},{kMax-4,kMax-1}}, INS, 0, 5, "[2147483642,2147483644)" },
    { "del closes and merges",        {{2,5},{7,9}},             DEL, 5, 2,   "[2,7)" },
    { "del inside shrinks",           {{2,10}},                  DEL, 4, 2,   "[2,8)" },
    { "del a whole range",            {{2,5},{7,9}},             DEL, 2, 3,   "[4,6)" },
    { "del everything",               {{4,6}},                   DEL, 0, 10,  "" },
    { "del across three merges ends", {{2,5},{7,9},{11,14}},     DEL, 4, 8,   "[2,6)" },
    { "del after all",                {{2,5}},                   DEL, 6, 3,   "[2,5)" },
    { "del of nothing",               {{2,5}},                   DEL, 3, 0,   "[2,5)" },
};

TEST(RangeSet, OperationsTable)
{
    for (const RangeCase& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        CRANGESET set;
        Fill(set, c.before);
        // Starts as FALSE so that a row whose operation matches no case fails.
        BOOL bOk = FALSE;
        switch (c.op) {
        case INC: bOk = set.INCLUDE(c.a, c.b); break;
        case EXC: bOk = set.EXCLUDE(c.a, c.b); break;
        case INS: bOk = set.SLIDEINS(c.a, c.b); break;
        case DEL: bOk = set.SLIDEDEL(c.a, c.b); break;
        }
        // Operations with nothing to do succeed too, such as including an empty or reversed range
        // or sliding by 0.
        EXPECT_TRUE(bOk);
        EXPECT_EQ(Dump(set), c.pszAfter);
    }
}

TEST(RangeSet, IndexSearchAndContains)
{
    CRANGESET set;
    Fill(set, {{2,5},{7,9},{11,14}});
    // The index is that of the last range starting at or before t, or -1 if there is none. It does
    // not say that t lies inside: 5 and 6 give index 0, yet [2,5) ends before them. CONTAINS must
    // look at the end of the range as well.
    static const struct { LONG t; int nIndex; bool bIn; } s_a[] = {
        {1, -1, false}, {2, 0, true}, {4, 0, true}, {5, 0, false}, {6, 0, false},
        {7, 1, true}, {8, 1, true}, {9, 1, false}, {13, 2, true}, {14, 2, false}, {1000, 2, false},
        {-kMax, -1, false},
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(set.INDEXWITHFROMLE(c.t), c.nIndex);
        // A BOOL may be any nonzero number, so it is reduced to true or false before the
        // comparison.
        EXPECT_EQ(set.CONTAINS(c.t) != FALSE, c.bIn);
    }
    CRANGESET empty;
    // An empty set has no range to point to, so the index must be negative here too.
    EXPECT_LT(empty.INDEXWITHFROMLE(0), 0);
    EXPECT_FALSE(empty.CONTAINS(0));
    EXPECT_EQ(set.GETAT(3).lThru, 0);       // out of range: {0, 0}
}

// A selection of event indices follows inserts and removals in its clip:
// the same events stay selected wherever they moved.
TEST(RangeSet, SlidesKeepTheSameEventsSelected)
{
    const int nEvents = 40;
    bool aSel[nEvents + 20] = {};
    CRANGESET set;
    // Each event goes in as a range of length 1, and neighbours merge: 3, 4 and 5 become [3,6).
    for (int i : {3, 4, 5, 9, 10, 20, 21, 22, 23, 30}) { aSel[i] = true; set.INCLUDE(i, i + 1); }
    // model: a vector of selected flags that we insert into and erase from
    std::string model(aSel, aSel + nEvents);
    // The steps build on each other. The first inserts 2 events at 4, so [3,6) becomes [3,4) and
    // [6,8): event 3 stays, 4 and 5 move to 6 and 7. The second removes indices 9 to 11, which
    // takes the event that began at 9 and brings the one that began at 10 back from 12 to 9.
    static const struct { bool bIns; int at, n; } s_aSteps[] = {
        {true, 4, 2}, {false, 9, 3}, {true, 0, 1}, {false, 0, 5}, {true, 25, 4}, {false, 3, 20},
    };
    for (const auto& s : s_aSteps) {
        if (s.bIns) {
            // New events arrive unselected, which matches the gap SLIDEINS leaves when it splits a
            // range.
            model.insert((size_t)s.at, (size_t)s.n, '\0');
            ASSERT_TRUE(set.SLIDEINS(s.at, s.n));
        } else {
            model.erase((size_t)s.at, (size_t)s.n);
            ASSERT_TRUE(set.SLIDEDEL(s.at, s.n));
        }
        // Looks 5 places past the end as well, where nothing may remain selected after a removal.
        for (int i = 0; i < (int)model.size() + 5; i++) {
            bool bWant = i < (int)model.size() && model[(size_t)i];
            ASSERT_EQ(set.CONTAINS(i) != FALSE, bWant) << "index " << i;
        }
        // The flags cannot show this, as [2,5) [5,7) contains the same indices as [2,7). Ends that
        // meet must have been merged, so the comparison is strict.
        for (int i = 1; i < set.GETCOUNT(); i++)    // never touching after a slide
            ASSERT_LT(set.GETAT(i - 1).lThru, set.GETAT(i).lFrom);
    }
}

TEST(RangeSet, CopyIsIndependent)
{
    CRANGESET a, b;
    Fill(a, {{1,3},{6,9}});
    ASSERT_TRUE(b.COPY(a));
    // Empties a, so a copy that shared its storage would change with it.
    a.EXCLUDE(0, 100);
    EXPECT_EQ(Dump(b), "[1,3) [6,9)");
    // Its elements have 4 bytes, while a RANGE holds two LONGs and is larger.
    CGROWBUF other(4);
    EXPECT_FALSE(b.COPY(other));            // element sizes differ: refused, unchanged
    EXPECT_EQ(Dump(b), "[1,3) [6,9)");
}

} // namespace
