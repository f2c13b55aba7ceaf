// Strings, 64-bit values and MULDIV32.
#include <gtest/gtest.h>
#include "orvutil.h"
#include <limits.h>
#include <string.h>
#include <utility>

namespace {

// An empty string, whether made from NULL or from "", has no text of its own: GETPTR gives NULL,
// while GETTEXT still gives a valid "" that can be passed on. Assigning "" brings a filled string
// back to that state.
TEST(String, EmptyIsNullPointer)
{
    static const struct { LPCSTR psz; bool bEmpty; } s_a[] = {
        {NULL, true}, {"", true}, {"x", false}, {"Track 1", false},
    };
    for (const auto& c : s_a) {
        CSTRING s(c.psz);
        EXPECT_EQ(s.GETPTR() == NULL, c.bEmpty);
        EXPECT_NE(s.GETTEXT(), nullptr);
        EXPECT_STREQ(s.GETTEXT(), c.psz ? c.psz : "");
        EXPECT_EQ(s.GETLENGTH(), c.psz ? (int)strlen(c.psz) : 0);
        s = "";
        EXPECT_EQ(s.GETPTR(), nullptr);
    }
}

TEST(String, AssignAppendAndAliasing)
{
    CSTRING a("abc");
    CSTRING b(a);
    a += "def";
    EXPECT_STREQ(b.GETTEXT(), "abc");            // the copy has its own text
    EXPECT_STREQ(a.GETTEXT(), "abcdef");
    a = a;                                       // self-assignment keeps the text
    EXPECT_STREQ(a.GETTEXT(), "abcdef");
    // The source is part of the text being replaced, so it must be copied before the old text is
    // released or overwritten.
    a = a.GETPTR() + 3;                          // assigning from inside its own text
    EXPECT_STREQ(a.GETTEXT(), "def");
    // The source grows together with the target here, so the length to append must be fixed
    // beforehand.
    a += a;                                      // appending itself
    EXPECT_STREQ(a.GETTEXT(), "defdef");
    a += '!';
    a += (LPCSTR)NULL;
    EXPECT_STREQ(a.GETTEXT(), "defdef!");
    // The second argument limits how many characters are taken: 6 of "Marker name". APPEND below
    // takes 1 in the same way, the "s".
    EXPECT_TRUE(a.SETTEXT("Marker name", 6));
    EXPECT_STREQ(a.GETTEXT(), "Marker");
    EXPECT_TRUE(a.APPEND("s and more", 1));
    EXPECT_STREQ(a.GETTEXT(), "Markers");

    CSTRING moved(std::move(a));
    EXPECT_STREQ(moved.GETTEXT(), "Markers");
    // This class promises an empty string after a move, so the later use of a is well defined.
    EXPECT_TRUE(a.ISEMPTY());
    EXPECT_TRUE(moved == "Markers");
    EXPECT_TRUE(moved != b);
    // NULL compares equal to an empty string.
    EXPECT_EQ(CSTRING().COMPARE(NULL), 0);
    EXPECT_LT(b.COMPARE("abd"), 0);
    moved.EMPTY();
    EXPECT_EQ(moved.GETPTR(), nullptr);
}

// ---------------------------------------------------------------------------

QWORD Q(uint64_t v) { return QWORD::FROM(v); }

TEST(QWord, Arithmetic)
{
    EXPECT_EQ(QWORD(5u).dwHigh, 0u);             // made from 32 bits: high dword 0
    static const struct { uint64_t a; DWORD w; uint64_t prod; } s_aMul[] = {
        {0xFFFFFFFFull, 0xFFFF, 0xFFFEFFFF0001ull},  // carries into the high dword
        {0xFFFFFFFFull, 0xFFFFFFFF, 0xFFFFFFFE00000001ull},
        {0x100000000ull, 3, 0x300000000ull},
        {0x8000000000000000ull, 2, 0},               // modulo 2^64
        {12345, 0, 0},
    };
    for (const auto& c : s_aMul) EXPECT_EQ(MULQW(Q(c.a), c.w).VALUE(), c.prod) << std::hex << c.a;

    static const struct { uint64_t a; DWORD d; uint64_t quot; DWORD rem; } s_aDiv[] = {
        {0xFFFEFFFF0001ull, 0xFFFF, 0xFFFFFFFFull, 0},
        {100, 7, 14, 2},                             // truncates
        {0x123456789ABCDEFull, 0x10000, 0x123456789ABull, 0xCDEF},
        {99, 0, 0, 0},                               // zero divisor: 0, no trap
    };
    for (const auto& c : s_aDiv) {
        // Starts at a value no row expects, so the row with divisor 0 shows that the remainder is
        // set to 0 and not left alone.
        DWORD rem = 1234;
        // Dividing by 0x10000 cuts off the last four hex digits, which come back as the remainder
        // 0xCDEF.
        EXPECT_EQ(DIVRQD(Q(c.a), c.d, &rem).VALUE(), c.quot) << std::hex << c.a;
        EXPECT_EQ(rem, c.rem);
    }

    EXPECT_EQ(SUBQQ(Q(0x100000000ull), Q(1)).VALUE(), 0xFFFFFFFFull);  // borrow across dwords
    EXPECT_EQ(SUBQQ(Q(0), Q(1)).VALUE(), ~0ull);
    EXPECT_EQ(ADDQQ(Q(0xFFFFFFFFull), Q(1)).VALUE(), 0x100000000ull);
    // The constructor takes the low dword first, so this compares 0xFFFFFFFF with 0x100000000.
    EXPECT_EQ(CMPQQ(QWORD(0xFFFFFFFF, 0), QWORD(0, 1)), -1);         // the high dword decides
    EXPECT_EQ(CMPQQ(QWORD(0, 1), QWORD(0xFFFFFFFF, 0)), 1);
    EXPECT_EQ(CMPQQ(Q(77), Q(77)), 0);
}

TEST(MulDiv32, Table)
{
    // The result is a * b / c, with the product kept in more than 32 bits. 1000000 * 3000 is
    // 3000000000, too large for a LONG, yet divided by 7 it gives 428571428. INT_MIN * INT_MIN is
    // 2^62, and dividing by INT_MIN brings it back to -2^31. INT_MIN * -1 is one more than the
    // largest LONG and is held there.
    static const struct { LONG a, b, c, r; const char* pszWhy; } s_a[] = {
        {10, 20, 3, 66, "truncates"},
        {-10, 20, 3, -66, "truncates toward zero, not down"},
        {10, -20, -3, 66, "signs"},
        {100000, 100000, 100000, 100000, "product beyond 32 bits"},
        {1000000, 3000, 7, 428571428, "intermediate 3e9"},
        {7, 9, 0, 0, "zero divisor answers 0"},
        {0x7FFFFFFF, 2, 1, 0x7FFFFFFF, "held at the maximum"},
        {INT_MIN, 2, 1, INT_MIN, "held at the minimum"},
        {INT_MIN, -1, 1, 0x7FFFFFFF, "negating the minimum"},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, "largest intermediate"},
        {0, 5, 7, 0, "zero"},
    };
    for (const auto& c : s_a) EXPECT_EQ(MULDIV32(c.a, c.b, c.c), c.r) << c.pszWhy;
}

} // namespace
