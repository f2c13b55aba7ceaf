// Liang hyphenation with the English patterns shipped beside it: real words
// against their expected splits, the minimum ends, the buffer rules, and a
// broken pattern text.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "libs/hyphen/liang.h"

namespace {

std::string PatternPath()
{
    std::string s = __FILE__;
    s = s.substr(0, s.rfind("tests")) + "libs/hyphen/hyph_en_US.dic";
#ifdef _WIN32
    if (s[0] == '/') s = "Z:" + s;
#endif
    return s;
}

class Hyphen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_p = new CHyphenPatterns;
        ASSERT_TRUE(s_p->LoadFile(PatternPath().c_str())) << PatternPath();
    }
    static void TearDownTestSuite() { delete s_p; }
    static CHyphenPatterns* s_p;
};
CHyphenPatterns* Hyphen::s_p;

TEST_F(Hyphen, EnglishWords)
{
    struct { const char* pszWord; const char* pszSplit; } cases[] = {
        { "syllable", "syl-la-ble" }, { "hyphenation", "hy-phen-ation" }, { "birthday", "birth-day" },
        // the file keeps three letters after the last hyphen
        { "happy", "happy" }, { "computer", "com-puter" }, { "together", "to-gether" },
        { "Wonderful", "Won-der-ful" },          // capitals kept
        { "love", "love" }, { "a", "a" }, { "the", "the" }, { "", "" },
    };
    EXPECT_EQ(s_p->m_nLeftMin, 2);
    EXPECT_EQ(s_p->m_nRightMin, 3);
    for (auto& c : cases)
        EXPECT_EQ(s_p->Hyphenate(std::string(c.pszWord)), c.pszSplit) << c.pszWord;
}

TEST_F(Hyphen, InPlaceBufferAlwaysEndsWithNul)
{
    char sz[128];
    strcpy(sz, "syllable");
    s_p->Hyphenate(sz, sz, sizeof sz);
    EXPECT_STREQ(sz, "syl-la-ble");
    char small[6];
    memset(small, '#', sizeof small);
    s_p->Hyphenate("syllable", small, sizeof small);
    EXPECT_STREQ(small, "syl-l");
    strcpy(sz, "don't2");                    // not a plain word: unchanged
    s_p->Hyphenate(sz, sz, sizeof sz);
    EXPECT_STREQ(sz, "don't2");
    // an input without a NUL within the buffer is read only up to its size
    char raw[8];
    memset(raw, 'a', sizeof raw);
    s_p->Hyphenate(raw, raw, sizeof raw);
    EXPECT_EQ(raw[7], 0);
}

TEST(HyphenPatterns, TextForms)
{
    CHyphenPatterns p;
    EXPECT_FALSE(p.LoadText("", 0));
    EXPECT_FALSE(p.LoadText("UTF-8\n% nothing\n", 16));
    const char sz[] = "ISO8859-1\r\nLEFTHYPHENMIN 1\r\nRIGHTHYPHENMIN 1\r\n1b\r\nBAD\r\nx/y=z\r\n";
    ASSERT_TRUE(p.LoadText(sz, sizeof sz - 1));
    EXPECT_EQ(p.m_nLeftMin, 1);
    EXPECT_EQ(p.Hyphenate(std::string("abab")), "a-ba-b");
    EXPECT_TRUE(CHyphenPatterns().Hyphenate(std::string("syllable")) == "syllable");   // no patterns
}

} // namespace
