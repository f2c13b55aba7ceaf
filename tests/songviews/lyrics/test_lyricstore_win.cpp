// Storing a Lyrics view's text in a real song with a real frame: one undo
// step that Undo and Redo swap, and a store that fails midway leaves the
// song's lyrics as they were.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "resource.h"
#include "res_lyrics.h"
#include "core/song.h"
#include "app/hooks.h"
#include "core/undo.h"
#include "songviews/lyrics/lyricstore.h"

namespace {

class LyricStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(640, 480);
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        ClearUndoHistory();
        m_pTrack = CTRACK::CREATE(g_pSeq, 0);
        ASSERT_TRUE(m_pTrack);
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
    }
    void TearDown() override
    {
        ClearUndoHistory();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        g_nChanges = 0;
    }
    void Note(LONG t)
    {
        CEVENT e(EVK_NOTE, 60, 90);
        e.SETTIME(t);
        m_pClip->INSERTAT(m_pClip->INDEXFORTIMEGT(t), e, 1);
    }
    void Lyric(LONG t, const char* psz)
    {
        CEVENT e(EVK_LYRIC, psz);
        e.SETTIME(t);
        m_pClip->INSERTAT(m_pClip->INDEXFORTIMEGE(t), e, 1);
    }
    std::string Text()
    {
        char sz[LYRIC_TEXTMAX];
        LyricSyllableTable table;
        EXPECT_TRUE(LyricsEventsToText(m_pTrack, &table, sz));
        return sz;
    }
    std::unique_ptr<CTestFrame> m_frame;
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
};

TEST_F(LyricStore, StoreIsOneUndoStep)
{
    for (int i = 0; i < 4; i++) Note(i * 120);
    Lyric(0, "old");
    ASSERT_TRUE(LyricsTextToEvents(m_pTrack, "Hap-py birth-day", NULL));
    EXPECT_EQ(Text(), "Hap-py birth-day");
    ASSERT_EQ(GetUndoCount(), 1);
    char sz[64];
    LoadString(GetModuleHandle(NULL), IDS_LYRICS_EDIT, sz, sizeof sz);
    EXPECT_STREQ(GetUndoEntry(0)->GetName(), sz);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Text(), "old - - -");
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Text(), "Hap-py birth-day");
    // the same text again files nothing
    ASSERT_TRUE(LyricsTextToEvents(m_pTrack, "Hap-py   birth-day", NULL));
    EXPECT_EQ(GetUndoCount(), 1);
}

TEST_F(LyricStore, AFailureMidwayRollsBackAndSaysSo)
{
    // the second syllable would fall after the last tick a song can hold
    Note(SEQ_MAXTIME - 10);
    Lyric(SEQ_MAXTIME - 10, "keep");
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_FALSE(LyricsTextToEvents(m_pTrack, "one two three", NULL));
    CTestFrame::Pump();
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(Text(), "keep");
    EXPECT_EQ(GetUndoCount(), 0);
}

} // namespace
