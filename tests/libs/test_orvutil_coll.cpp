// Pointer collections, the lock count and the growable buffers.
#include <gtest/gtest.h>
#include "orvutil.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// Makes a fake pointer from a small number. The collections are only asked to store and compare
// these values, so nothing here may dereference one.
void* P(UINT_PTR n) { return (void*)n; }

// Reads through GETDATA instead of GETAT, so comparing the result checks the count and the order
// of the raw storage together.
std::vector<UINT_PTR> Values(const CPTRARRAY& a)
{
    std::vector<UINT_PTR> v;
    for (int i = 0; i < a.GETCOUNT(); i++) v.push_back((UINT_PTR)a.GETDATA()[i]);
    return v;
}

TEST(PtrArray, InsertRemoveFind)
{
    CPTRARRAY a(2);
    EXPECT_TRUE(a.ISEMPTY());
    EXPECT_EQ(a.ADD(P(10)), 0);
    EXPECT_EQ(a.ADD(P(30)), 1);
    EXPECT_TRUE(a.INSERTAT(1, P(20)));
    EXPECT_TRUE(a.INSERTAT(0, P(5)));
    EXPECT_TRUE(a.INSERTAT(4, P(30)));          // at the end; a duplicate is fine in an array
    // The count is 5 here, so index 5 would still append and 6 is the first index that must be
    // refused.
    EXPECT_FALSE(a.INSERTAT(6, P(99)));
    EXPECT_FALSE(a.INSERTAT(-1, P(99)));
    EXPECT_EQ(Values(a), (std::vector<UINT_PTR>{5, 10, 20, 30, 30}));

    // Starts at a value FIND has no reason to give, so both the 3 of a hit and the -1 of a miss
    // must have been written by the call.
    int i = -7;
    EXPECT_TRUE(a.FIND(P(30), &i));
    EXPECT_EQ(i, 3);                             // the first occurrence
    EXPECT_FALSE(a.FIND(P(99), &i));
    EXPECT_EQ(i, -1);
    // Two elements hold 30, and one call takes out just one of them.
    EXPECT_TRUE(a.REMOVE(P(30)));
    EXPECT_EQ(Values(a), (std::vector<UINT_PTR>{5, 10, 20, 30}));
    EXPECT_FALSE(a.REMOVE(P(99)));
    EXPECT_TRUE(a.REMOVEAT(1, 100));             // cut at the end
    EXPECT_EQ(Values(a), (std::vector<UINT_PTR>{5}));
    a.REMOVEALL();
    EXPECT_EQ(a.GETCOUNT(), 0);
}

TEST(PtrArray, BadIndexNeverTouchesElements)
{
    CPTRARRAY a;
    a.ADD(P(1));
    a.ADD(P(2));
    EXPECT_EQ(a.GETAT(2), nullptr);
    EXPECT_EQ(a.GETAT(-1), nullptr);
    a.ELEMENTAT(2) = P(77);                      // lands in the scratch slot
    a[-1] = P(78);
    EXPECT_EQ(Values(a), (std::vector<UINT_PTR>{1, 2}));
    // 77 and 78 were just written through bad indices. Reading NULL here means the slot is cleared
    // on access, so a stray write cannot show up in a later read.
    EXPECT_EQ(a.ELEMENTAT(5), nullptr);          // the scratch slot reads NULL every time
    a[1] = P(9);
    EXPECT_EQ(a.GETAT(1), P(9));
    EXPECT_FALSE(a.SETAT(2, P(3)));
    EXPECT_FALSE(a.REMOVEAT(2));
}

TEST(PtrSet, SortedDistinctUnsigned)
{
    CPTRSET s(4, 0);
    // Read as a signed number this is -6 and would sort before 0; the expected order below puts it
    // last.
    const UINT_PTR kHigh = ~(UINT_PTR)0 - 5;     // sorts after small values: compared unsigned
    // 7 comes twice and ADD answers TRUE both times, because the value is in the set afterwards.
    // Six calls therefore leave five elements.
    for (UINT_PTR v : {(UINT_PTR)40, (UINT_PTR)7, kHigh, (UINT_PTR)19, (UINT_PTR)7, (UINT_PTR)0})
        EXPECT_TRUE(s.ADD(P(v)));
    ASSERT_EQ(s.GETCOUNT(), 5);
    const UINT_PTR aWant[] = {0, 7, 19, 40, kHigh};
    for (int i = 0; i < 5; i++) EXPECT_EQ(s.GETAT(i), P(aWant[i])) << i;
    EXPECT_TRUE(s.CONTAINS(P(19)));
    EXPECT_FALSE(s.CONTAINS(P(20)));
    EXPECT_EQ(s.INDEXOF(P(40)), 3);
    EXPECT_EQ(s.INDEXOF(P(41)), -1);
    EXPECT_TRUE(s.REMOVE(P(7)));
    EXPECT_FALSE(s.REMOVE(P(7)));
    EXPECT_TRUE(s.REMOVEAT(0));
    // Removing 7 and then index 0 leaves 19, 40 and kHigh, so index 3 is one past the end.
    EXPECT_FALSE(s.REMOVEAT(3));
    EXPECT_EQ(s.GETAT(0), P(19));
    EXPECT_EQ(s.GETCOUNT(), 3);
    s.ELEMENTAT(9) = P(1);                       // scratch slot
    EXPECT_EQ(s.GETCOUNT(), 3);
    s.REMOVEALL();
    EXPECT_TRUE(s.ISEMPTY());
}

TEST(PtrDict, AddSetLookupRemove)
{
    CPTRTOPTRDICT d(16, 0);
    EXPECT_TRUE(d.ADD(P(30), P(300)));
    EXPECT_TRUE(d.ADD(P(10), P(100)));
    EXPECT_FALSE(d.ADD(P(30), P(999)));         // the key is there: value kept
    void* v = P(1);
    EXPECT_TRUE(d.LOOKUP(P(30), &v));
    EXPECT_EQ(v, P(300));
    // On a key that is present, SET replaces the value where ADD refused to.
    EXPECT_TRUE(d.SET(P(30), P(333)));
    EXPECT_TRUE(d.SET(P(20), P(200)));          // SET adds a new key
    v = P(1);
    EXPECT_FALSE(d.LOOKUP(P(25), &v));
    EXPECT_EQ(v, P(1));                          // untouched when not found
    // With NULL for the value, LOOKUP serves as a plain test for the key.
    EXPECT_TRUE(d.LOOKUP(P(10), NULL));

    ASSERT_EQ(d.GETCOUNT(), 3);
    // The keys went in as 30, 10, 20 and are expected back in ascending order. 333 is the value
    // from SET, not the first 300 or the refused 999.
    static const UINT_PTR aKeys[] = {10, 20, 30}, aVals[] = {100, 200, 333};
    for (int i = 0; i < 3; i++) {
        void *k = NULL, *val = NULL;
        EXPECT_TRUE(d.GETAT(i, &k, &val));
        EXPECT_EQ(k, P(aKeys[i]));
        EXPECT_EQ(val, P(aVals[i]));
        EXPECT_EQ(d.GETKEYAT(i), P(aKeys[i]));
        EXPECT_EQ(d.GETAT(i), P(aVals[i]));
    }
    EXPECT_FALSE(d.GETAT(3, NULL, NULL));
    d.ELEMENTAT(0) = P(101);                     // writes the value, not the key
    EXPECT_TRUE(d.LOOKUP(P(10), &v));
    EXPECT_EQ(v, P(101));

    EXPECT_TRUE(d.REMOVE(P(20)));
    EXPECT_FALSE(d.REMOVE(P(20)));
    // With 20 gone, key 10 is at index 0 and key 30 at index 1, so this removes 30.
    EXPECT_TRUE(d.REMOVEAT(1));
    EXPECT_FALSE(d.LOOKUP(P(30), NULL));
    d.REMOVEALL();
    EXPECT_TRUE(d.ISEMPTY());
}

TEST(LockableObject, CountStopsAtBothEnds)
{
    CLOCKABLEOBJECT o;
    EXPECT_FALSE(o.UNLOCK());                    // never below zero
    for (int i = 0; i < CLOCKABLEOBJECT::MAXLOCKS; i++) ASSERT_TRUE(o.LOCK());
    EXPECT_FALSE(o.LOCK());                      // never wraps
    EXPECT_EQ(o.GETLOCKCOUNT(), (UINT)CLOCKABLEOBJECT::MAXLOCKS);
    // One UNLOCK after the refused LOCK must make room for one more, which holds only if the
    // refusal left the count alone.
    EXPECT_TRUE(o.UNLOCK());
    EXPECT_TRUE(o.LOCK());
    // The source is at MAXLOCKS here, so a copied count would show at once.
    CLOCKABLEOBJECT copy(o);
    EXPECT_FALSE(copy.ISLOCKED());               // a copy starts unlocked
}

// ---------------------------------------------------------------------------

std::string Bytes(const CGROWBUF& b)
{
    // The length is given explicitly, as count times element size, because the contents may hold
    // zero bytes that would end a C string early.
    return std::string((const char*)b.GETDATA(), (size_t)b.GETCOUNT() * b.GETELEMENTSIZE());
}

TEST(GrowBuf, InsertFromItselfAndZeroFill)
{
    CGROWBUF b(2, 1);                            // growth 1: every insert reallocates
    // Lengths and indices count elements, not bytes: 3 elements of 2 bytes take all of "abcdef".
    ASSERT_TRUE(b.APPEND("abcdef", 3));
    // the source lies inside the buffer that the insert moves and reallocates
    ASSERT_TRUE(b.INSERT(1, 2, b.ELEMENTAT(1)));
    // Elements 1 and 2, "cdef", go in before index 1: "ab" + "cdef" + the old tail "cdef". Reading
    // the source after the tail had moved would give other bytes.
    EXPECT_EQ(Bytes(b), "abcdefcdef");
    // Index 5 equals the count, so this appends, and a NULL source asks for zero-filled elements.
    ASSERT_TRUE(b.INSERT(5, 1, NULL));
    EXPECT_EQ(Bytes(b), std::string("abcdefcdef\0\0", 12));
    // There are 6 elements now; inserting at 6 would append, and 7 would leave a hole.
    EXPECT_FALSE(b.INSERT(7, 1, "zz"));
    EXPECT_FALSE(b.INSERT(0, -1, "zz"));

    // shrinking and growing again must not bring old bytes back
    ASSERT_TRUE(b.SETLENGTH(1));
    ASSERT_TRUE(b.SETLENGTH(3));
    EXPECT_EQ(Bytes(b), std::string("ab\0\0\0\0", 6));
    EXPECT_FALSE(b.SETLENGTH(-1));
    EXPECT_EQ(b.ELEMENTAT(3), nullptr);

    CGROWBUF c(2);
    ASSERT_TRUE(c.COPY(b));
    // Emptying the source before looking at the copy shows that c holds bytes of its own.
    b.REMOVEALL();
    EXPECT_EQ(c.GETCOUNT(), 3);
    EXPECT_EQ(Bytes(c).substr(0, 2), "ab");
    CGROWBUF wrong(3);
    EXPECT_FALSE(wrong.COPY(c));
}

// The huge buffer holds more than 64 KB of 6-byte elements {clip dword, index word};
// REMOVEAT closes gaps anywhere in it.
TEST(HugeGrowBuf, RemoveAtTable)
{
    const int kCount = 20000;                        // 120,000 bytes
    // nLeft is the count expected afterwards, and nFirstGone is the index of the first element
    // removed, or -1 when the call must change nothing.
    static const struct { int i, n; BOOL bOk; int nLeft; int nFirstGone; } s_a[] = {
        {0, 1, TRUE, kCount - 1, 0},
        {kCount - 1, 1, TRUE, kCount - 1, kCount - 1},
        {10000, 11000, TRUE, 10000, 10000},          // n is cut at the end
        {12000, 0, TRUE, kCount, -1},
        {kCount, 1, FALSE, kCount, -1},
        {-1, 1, FALSE, kCount, -1},
        {5, -2, FALSE, kCount, -1},
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(testing::Message() << "REMOVEAT(" << c.i << ", " << c.n << ")");
        // Built anew for each row, because a successful REMOVEAT changes the contents the next row
        // relies on.
        CHUGEGROWBUF b(6, 16);
        for (int k = 0; k < kCount; k++) {
            BYTE e[6];
            // Each element carries its index twice, times 7 in the dword and plain in the word, so
            // an element put together from two neighbours is noticed.
            DWORD dw = (DWORD)k * 7;
            memcpy(e, &dw, 4);
            e[4] = (BYTE)k; e[5] = (BYTE)(k >> 8);
            ASSERT_TRUE(b.APPEND(e));
        }
        EXPECT_EQ(b.REMOVEAT(c.i, c.n), c.bOk);
        ASSERT_EQ(b.GETCOUNT(), c.nLeft);
        int nRemoved = kCount - c.nLeft;
        for (int k = 0; k < c.nLeft; k++) {
            // Elements behind the gap moved down by the number removed. After REMOVEAT(0, 1), slot
            // 0 must hold what was element 1, while slots before nFirstGone keep their own.
            int nOrig = (c.nFirstGone >= 0 && k >= c.nFirstGone) ? k + nRemoved : k;
            const BYTE* e = (const BYTE*)b.ELEMENTAT(k);
            DWORD dw;
            // Copied out because a 6-byte stride leaves every other dword off a 4-byte boundary.
            // Element 10922 covers bytes 65532 to 65537 and so lies across the 64 KB line.
            memcpy(&dw, e, 4);
            ASSERT_EQ(dw, (DWORD)nOrig * 7) << "element " << k;
            ASSERT_EQ(e[4] | (e[5] << 8), nOrig & 0xFFFF);
        }
    }
}

} // namespace
