// The lyric text conversions on real tracks of a real song, without windows:
// events to text with the syllable table, text to syllables, text to events,
// and round trips.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "tarvek.h"
#include "songviews/lyrics/lyrictext.h"

namespace {

struct Ev { LONG t; const char* pszLyric; };    // a null lyric is a note

// Each test gets a fresh sequence with one track and one clip. Only the sequence is destroyed at
// the end, so a test that destroys the clip itself clears m_pClip and leaves the rest to TearDown.
class LyricText : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(m_pSeq);
        m_pTrack = CTRACK::CREATE(m_pSeq, 0);
        ASSERT_TRUE(m_pTrack);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
    }
    void TearDown() override { CSEQ::DESTROY(m_pSeq); }
    // Each event goes in at the index for a later time, so events of equal time keep the order of
    // the list: { 0, "Hap-" } before { 0, nullptr } puts the lyric ahead of its note. A failed
    // assertion in here leaves only Put, not the calling test.
    void Put(CSTREAM* pClip, const std::vector<Ev>& evs)
    {
        for (const Ev& ev : evs) {
            CEVENT e = ev.pszLyric ? CEVENT(EVK_LYRIC, ev.pszLyric) : CEVENT(EVK_NOTE, 60, 90);
            e.SETTIME(ev.t);
            if (!ev.pszLyric) e.SETDURATION(60);
            ASSERT_TRUE(pClip->INSERTAT(pClip->INDEXFORTIMEGT(ev.t), e, 1));
        }
    }
    // Besides returning the text, this refills m_table, which the syllable table test reads
    // afterwards. It expects the text to fit, so the overflow test calls the core function
    // directly.
    std::string Text(int nTimebase = 120)
    {
        char sz[LYRIC_TEXTMAX];
        EXPECT_TRUE(LyricsEventsToTextCore(m_pTrack, nTimebase, &m_table, sz));
        return sz;
    }
    // every lyric of the track as (time, text), in time order
    std::vector<std::pair<LONG, std::string>> Lyrics()
    {
        std::vector<std::pair<LONG, std::string>> a;
        // Every clip of the track is walked, not just m_pClip, so a lyric left behind in a second
        // clip shows up too.
        for (int i = 0; i < m_pTrack->m_streams.GETCOUNT(); i++) {
            CSTREAM* p = m_pTrack->m_streams.GETAT(i);
            for (int k = 0; k < p->GETCOUNT(); k++)
                if (p->GETAT(k).GETKIND() == EVK_LYRIC)
                    a.push_back({ p->GETAT(k).GETTIME(), p->GETAT(k).GETTEXT() });
        }
        // The sort must be stable: lyrics of equal time keep their clip and event order, so
        // comparing with a fixed list gives the same answer on each run.
        std::stable_sort(a.begin(), a.end(), [](auto& x, auto& y) { return x.first < y.first; });
        return a;
    }
    CSEQ* m_pSeq = nullptr;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
    LyricSyllableTable m_table;
};

TEST(LyricGapTest, FromTheTimebase)
{
    // The gap is a sixteenth of the timebase, rounded to the nearest tick: 120 / 16 = 7.5 gives 8,
    // 480 / 16 = 30, and a timebase of 1 rounds down to 0.
    EXPECT_EQ(LyricGap(120), 8);
    EXPECT_EQ(LyricGap(480), 30);
    EXPECT_EQ(LyricGap(96), 6);
    EXPECT_EQ(LyricGap(1), 0);
}

TEST_F(LyricText, EventsToTextCases)
{
    struct Case { const char* pszName; std::vector<Ev> evs; const char* pszText; };
    // At timebase 120 the gap is 8 ticks and the comparison is strict: notes at 0, 3 and 7 count
    // as one, while a note 8 ticks after a lyric gets its own hyphen. A trailing hyphen joins
    // without a blank, a sentence end takes two blanks, and "\n" comes out as "\r\n".
    const Case cases[] = {
        { "empty", {}, "" },
        { "notes only", { { 0, nullptr }, { 120, nullptr }, { 240, nullptr } }, "- - -" },
        { "a chord is one note", { { 0, nullptr }, { 3, nullptr }, { 7, nullptr }, { 120, nullptr } }, "- -" },
        { "hyphen joins", { { 0, "Hap-" }, { 0, nullptr }, { 120, "py" }, { 120, nullptr } }, "Hap-py" },
        { "sentence end", { { 0, "world." }, { 120, "And" } }, "world.  And" },
        { "question", { { 0, "why?" }, { 120, "Now" } }, "why?  Now" },
        { "line break", { { 0, "day\n" }, { 120, "to" } }, "day\r\nto" },
        { "bare note in a word", { { 0, "Lo-" }, { 120, nullptr }, { 240, "ve" } }, "Lo--ve" },
        { "bare note between words", { { 0, "word" }, { 120, nullptr }, { 240, "next" } }, "word - next" },
        { "7 ticks after a lyric is covered", { { 0, "la" }, { 7, nullptr } }, "la" },
        { "8 ticks after is not", { { 0, "la" }, { 8, nullptr } }, "la -" },
        { "a lyric within the gap after a note covers it", { { 0, nullptr }, { 5, "oh" } }, "oh" },
        { "blanks normalised", { { 0, "  one  " }, { 120, "two " } }, "one two" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // All cases share one clip, so the events of the case before must go first.
        m_pClip->REMOVEALL();
        Put(m_pClip, c.evs);
        EXPECT_EQ(Text(), c.pszText);
    }
}

TEST_F(LyricText, SyllableTableGivesEachSyllablesTimeAndPlace)
{
    Put(m_pClip, { { 0, "Hap-" }, { 0, nullptr }, { 120, "py\n" }, { 120, nullptr }, { 240, nullptr },
                   { 480, "end." } });
    EXPECT_EQ(Text(), "Hap-py\r\n- end.");
    ASSERT_EQ(m_table.nCount, 4);
    // Offsets count characters of the whole text and the end is exclusive. "Hap-" is 0 to 4 and
    // "py" 4 to 6; the "\r\n" at 6 and 7 and the blank at 9 belong to no syllable, so the bare
    // note's hyphen is 8 to 9.
    struct { LONG t; int a, b; } want[] = { { 0, 0, 4 }, { 120, 4, 6 }, { 240, 8, 9 }, { 480, 10, 14 } };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m_table.pEntries[i].lTime, want[i].t) << i;
        EXPECT_EQ(m_table.pEntries[i].nStart, want[i].a) << i;
        EXPECT_EQ(m_table.pEntries[i].nEnd, want[i].b) << i;
    }
}

TEST_F(LyricText, TextThatDoesNotFitAnswersFalseWithinTheBuffer)
{
    // A hundred words of 100 characters with single blanks between them need 10099 characters,
    // which must be more than LYRIC_TEXTMAX for this test to mean anything.
    std::string sWord(100, 'x');
    for (int i = 0; i < 100; i++)
        Put(m_pClip, { { (LONG)(i * 120), sWord.c_str() } });
    // The 16 extra '#' bytes are a guard: one written past LYRIC_TEXTMAX would no longer match.
    std::vector<char> buf(LYRIC_TEXTMAX + 16, '#');
    EXPECT_FALSE(LyricsEventsToTextCore(m_pTrack, 120, &m_table, buf.data()));
    EXPECT_LT(strlen(buf.data()), (size_t)LYRIC_TEXTMAX);
    for (size_t i = LYRIC_TEXTMAX; i < buf.size(); i++)
        EXPECT_EQ(buf[i], '#');
}

TEST(LyricSplit, Syllables)
{
    // A hyphen ends its syllable and stays on it, so "Lo--ve" gives "Lo-", "-" and "ve". A line
    // break is kept as "\n" on the syllable before it; with none before it, as in "\r\nfirst", it
    // is dropped.
    struct { const char* pszText; std::vector<std::string> syl; } cases[] = {
        { "Hap-py birth-day\r\nto you", { "Hap-", "py", "birth-", "day\n", "to", "you" } },
        { "  one   two  ", { "one", "two" } },
        { "\r\nfirst", { "first" } },
        { "Lo--ve", { "Lo-", "-", "ve" } },
        { "a - b", { "a", "-", "b" } },
        { "end\r\n\r\nnext", { "end\n\n", "next" } },
        { "", {} },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        std::vector<char> buf(LYRIC_TEXTMAX, '#');
        EXPECT_TRUE(LyricsSplitSyllables(c.pszText, buf.data()));
        std::vector<std::string> got;
        // The result is a row of zero-terminated strings closed by an empty one. The '#' filling
        // makes a missing terminator show as a wrong syllable.
        for (const char* p = buf.data(); *p; p += strlen(p) + 1)
            got.push_back(p);
        EXPECT_EQ(got, c.syl);
    }
}

TEST(LyricSplit, AnOverlongTextStaysInTheBuffer)
{
    // Text of the form "a a a" needs two bytes a syllable in the result as well, about three
    // buffers in all. Unlike the conversion from events, the split still answers TRUE and keeps
    // what fits.
    std::string s(3 * LYRIC_TEXTMAX, 'a');
    for (size_t i = 1; i < s.size(); i += 2) s[i] = ' ';
    std::vector<char> buf(LYRIC_TEXTMAX + 16, '#');
    EXPECT_TRUE(LyricsSplitSyllables(s.c_str(), buf.data()));
    for (size_t i = LYRIC_TEXTMAX; i < buf.size(); i++)
        ASSERT_EQ(buf[i], '#');
    const char* p = buf.data();
    while (*p) p += strlen(p) + 1;
    EXPECT_LT(p - buf.data(), LYRIC_TEXTMAX);
}

TEST_F(LyricText, StoringPlacesOneSyllablePerNoteThenQuarterNotes)
{
    // The notes at 0 and 4 form a chord and take one syllable. The four places hold "Hap-" to
    // "day"; the last two syllables follow the note at 360 in steps of the timebase, at 480 and
    // 600.
    Put(m_pClip, { { 0, nullptr }, { 4, nullptr }, { 120, nullptr }, { 240, nullptr }, { 360, nullptr } });
    ASSERT_EQ(LyricsPlaceText(m_pTrack, "Hap-py birth-day to you", 120), LYRICS_STORED);
    std::vector<std::pair<LONG, std::string>> want = {
        { 0, "Hap-" }, { 120, "py" }, { 240, "birth-" }, { 360, "day" }, { 480, "to" }, { 600, "you" } };
    EXPECT_EQ(Lyrics(), want);
    // each lyric stands before the note of its time
    EXPECT_EQ(m_pClip->GETAT(0).GETKIND(), EVK_LYRIC);
    EXPECT_EQ(Text(), "Hap-py birth-day to you");
}

TEST_F(LyricText, StoringWithoutNotesStartsAtZero)
{
    ASSERT_EQ(LyricsPlaceText(m_pTrack, "one two three", 96), LYRICS_STORED);
    std::vector<std::pair<LONG, std::string>> want = { { 0, "one" }, { 96, "two" }, { 192, "three" } };
    EXPECT_EQ(Lyrics(), want);
}

TEST_F(LyricText, StoringReplacesEveryLyricAndKeepsOtherEvents)
{
    CSTREAM* pOther = CSTREAM::CREATE(m_pTrack);
    ASSERT_TRUE(pOther);
    pOther->SETSTARTTIME(960, FALSE);
    Put(m_pClip, { { 0, nullptr }, { 0, "old" }, { 120, nullptr }, { 120, "older" } });
    Put(pOther, { { 1000, "far away" } });
    CEVENT cc(EVK_CONTROL, 7, 100);
    cc.SETTIME(60);
    m_pClip->INSERTAT(m_pClip->INDEXFORTIMEGT(60), cc, 1);
    // The lone hyphen uses up the note at 0 without storing a lyric, so "new" lands on the note at
    // 120. The old lyrics go from both clips.
    ASSERT_EQ(LyricsPlaceText(m_pTrack, "- new", 120), LYRICS_STORED);
    std::vector<std::pair<LONG, std::string>> want = { { 120, "new" } };
    EXPECT_EQ(Lyrics(), want);
    int nControls = 0;
    for (int k = 0; k < m_pClip->GETCOUNT(); k++)
        nControls += m_pClip->GETAT(k).GETKIND() == EVK_CONTROL;
    EXPECT_EQ(nControls, 1);
    EXPECT_EQ(Text(), "- new");             // the bare note survives the round trip
}

TEST_F(LyricText, StoringWithoutAClipStoresNothing)
{
    CSTREAM::DESTROY(m_pClip);
    m_pClip = nullptr;
    // With no clip to hold lyrics the answer is still LYRICS_STORED, so the result alone does not
    // tell that something was written.
    EXPECT_EQ(LyricsPlaceText(m_pTrack, "la la", 120), LYRICS_STORED);
    EXPECT_TRUE(Lyrics().empty());
}

TEST_F(LyricText, RoundTripsNormaliseBlanks)
{
    struct { const char* pszIn; const char* pszOut; } cases[] = {
        { "Hap-py birth-day\r\nto you", "Hap-py birth-day\r\nto you" },
        { "one   two", "one two" },
        { "end.  Next", "end.  Next" },
        { "end. Next", "end.  Next" },
        { "Lo--ve - me", "Lo--ve - me" },
        { "a\r\nb\r\nc", "a\r\nb\r\nc" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.pszIn);
        m_pClip->REMOVEALL();
        // Twelve notes are more than the syllables of any case, so each syllable finds a note and
        // the text ends in spare hyphens, which is why only its head is compared.
        for (int i = 0; i < 12; i++)
            Put(m_pClip, { { (LONG)(i * 120), nullptr } });
        ASSERT_EQ(LyricsPlaceText(m_pTrack, c.pszIn, 120), LYRICS_STORED);
        std::string s = Text();
        // the notes left over show as bare notes after the text
        std::string sHead = s.substr(0, strlen(c.pszOut));
        EXPECT_EQ(sHead, c.pszOut);
    }
}

} // namespace
