// The stored text of a window placement: broken records stop the reading at
// the first bad number and leave the rest of the caller's values as they were;
// what is written reads back the same.
#include <gtest/gtest.h>
#include <limits.h>
#include <string>
#include "parsertest.h"
#include "shell/viewbase/placetext.h"

namespace {

struct Placement {
    int an[5] = { -7, -7, -7, -7, -7 };
    int Parse(const char* psz)
    {
        int* apn[5] = { &an[0], &an[1], &an[2], &an[3], &an[4] };
        if (!psz)
            return ParsePlacementValue(nullptr, apn);
        ExactBlock text{ std::string(psz) };
        return ParsePlacementValue(text.Text(), apn);
    }
};

} // namespace

TEST(PlacementText, BrokenRecordsKeepWhatFollowsUntouched)
{
    static const struct { const char* pszValue; int nTaken; int an[5]; } s_aCases[] = {
        { nullptr, 0, { -7, -7, -7, -7, -7 } },
        { "-", 0, { -7, -7, -7, -7, -7 } },
        { "--5 1", 0, { -7, -7, -7, -7, -7 } },
        { "+5 1", 0, { -7, -7, -7, -7, -7 } },            // no plus sign
        { "1 2 3 4 5x", 4, { 1, 2, 3, 4, -7 } },
        { "1,2,3,4,5", 0, { -7, -7, -7, -7, -7 } },
        { "1\t2\t3", 3, { 1, 2, 3, -7, -7 } },
        { "1\n2", 0, { -7, -7, -7, -7, -7 } },            // a line feed is no blank
        { "2147483647 -2147483647", 2, { 2147483647, -2147483647, -7, -7, -7 } },
        { "1 2147483648", 1, { 1, -7, -7, -7, -7 } },
        { "1 -2147483648", 1, { 1, -7, -7, -7, -7 } },     // what INT_MIN is written as
        { "1 99999999999999999999999", 1, { 1, -7, -7, -7, -7 } },
        { "00000000000000000000000000000000000000007 8", 2, { 7, 8, -7, -7, -7 } },
        { "-0 0", 2, { 0, 0, -7, -7, -7 } },
        { "1 2 3 4 5 garbage", 5, { 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : s_aCases) {
        Placement p;
        EXPECT_EQ(p.Parse(c.pszValue), c.nTaken) << (c.pszValue ? c.pszValue : "(null)");
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(p.an[i], c.an[i]) << (c.pszValue ? c.pszValue : "(null)") << " #" << i;
    }
}

TEST(PlacementText, LongRecordsAreReadToTheirEnd)
{
    // blanks far beyond any buffer the caller reads into, then the numbers
    Placement p;
    EXPECT_EQ(p.Parse((std::string(5000, ' ') + "1 2 3 4 5").c_str()), 5);
    EXPECT_EQ(p.an[4], 5);
    Placement q;
    EXPECT_EQ(q.Parse(std::string(5000, '9').c_str()), 0);
    // a missing output is skipped, the count still goes on
    int nX = -7, nCy = -7;
    int* apn[5] = { nullptr, &nX, nullptr, nullptr, &nCy };
    EXPECT_EQ(ParsePlacementValue("1 2 3 4 5", apn), 5);
    EXPECT_EQ(nX, 2);
    EXPECT_EQ(nCy, 5);
}

TEST(PlacementText, WrittenRecordsReadBack)
{
    static const int s_an[][5] = {
        { 1, 0, 0, 0, 0 },
        { 3, -32000, -32000, 160, 27 },
        { 2, INT_MAX, -INT_MAX, INT_MAX, -INT_MAX },
        { -INT_MAX, -INT_MAX, -INT_MAX, -INT_MAX, -INT_MAX },
    };
    for (const auto& v : s_an) {
        ExactBlock text(PLACEMENT_TEXTMAX);
        FormatPlacementValue(text.Text(), PLACEMENT_TEXTMAX, v[0], v[1], v[2], v[3], v[4]);
        Placement p;
        ASSERT_EQ(p.Parse(text.Text()), 5) << text.Text();
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(p.an[i], v[i]) << text.Text();
    }
    // a small buffer gets the start of the record, ended
    for (int cch = 1; cch < 12; cch++) {
        ExactBlock text((size_t)cch);
        FormatPlacementValue(text.Text(), cch, 1, -2147483647, 2, 3, 4);
        EXPECT_EQ(std::string(text.Text()), std::string("1 -2147483647 2 3 4").substr(0, (size_t)cch - 1));
    }
}

TEST(PlacementText, OnlyPlacesThatMeetTheAreaAtAUsableSizeAreSound)
{
    // a 1280 x 1024 screen, windows of at least 240 x 160
    const PlacementArea area = { 0, 0, 1280, 1024, 240, 160 };
    const int D = PLACEMENT_SYSDEFAULT;
    static const struct { int x, y, cx, cy; BOOL bSound; } s_aCases[] = {
        { 10, 20, 800, 600, TRUE },
        { 0, 0, 1280, 1024, TRUE },
        { -500, -500, -800, -600, FALSE },          // sizes below nothing
        { 99999, 99999, 800, 600, FALSE },          // past the right and the bottom
        { 10, 10, 0, 0, FALSE },
        { 10, 10, 112, 27, FALSE },                 // a sliver
        { 10, 10, 239, 600, FALSE },
        { 10, 10, 240, 160, TRUE },                 // the least size, all of it inside
        { -560, 10, 800, 600, TRUE },               // 240 of it inside
        { -561, 10, 800, 600, FALSE },
        { 1040, 864, 800, 600, TRUE },
        { 1041, 10, 800, 600, FALSE },
        { 10, 865, 800, 600, FALSE },
        { 2147483647, 0, 2147483647, 600, FALSE },  // no sum may wrap
        { -2147483647, 0, 2147483647, 600, FALSE },
        { D, D, 800, 600, TRUE },                   // the system places it
        { D, D, D, D, TRUE },
        { D, 10, 100, 600, FALSE },                 // but the size is still too small
        { 99999, D, 800, D, FALSE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsPlacementSound(area, c.x, c.y, c.cx, c.cy), c.bSound)
            << c.x << " " << c.y << " " << c.cx << " " << c.cy;
    // an area elsewhere than at the origin, as a second screen on the left
    const PlacementArea left = { -1024, 0, 1280, 1024, 64, 24 };
    EXPECT_TRUE(IsPlacementSound(left, -900, 10, 300, 200));
    EXPECT_FALSE(IsPlacementSound(left, -1300, 10, 300, 200));
}
