// Interpolate: values mapped from the Search filter's ranges onto the Replace
// filter's, as a table, held to each field's range, and the command's Undo.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/interpolatecmd.h"
#include "core/filter/eventfilter.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "libs/tarvek_testutil.h"

namespace {

// The filters are global, so they are reset both before and after each test and no range reaches
// the next one.
class Interpolate : public ::testing::Test {
protected:
    void SetUp() override { InitEventFilters(-1, 1); }
    void TearDown() override { InitEventFilters(-1, 1); }
    // The event is taken by value, so a test can map the same one again with other ranges. Nothing
    // is matched against the search filter here; the mapping alone is tested.
    CEVENT Mapped(CEVENT e)
    {
        InterpolateEventValues(&e, EventFilterSlots[FILTER_SEARCH], EventFilterSlots[FILTER_REPLACE]);
        return e;
    }
};

CEVENT Note(int nKey, int nVel, int nDur = 10)
{
    CEVENT e(EVK_NOTE, nKey, nVel);
    e.SETDURATION(nDur);
    return e;
}

TEST_F(Interpolate, VelocitiesOntoAReplaceRange)
{
    SetEventFilterRange(FILTER_REPLACE, FRNG_VELOCITY, 0, 64, 100);
    // Positions in 0 to 127 are carried over in proportion: 64 gives 64 + 64 x 36 / 127 = 82,
    // rounded down.
    static const struct { int nIn, nOut; } s_a[] = { { 127, 100 }, { 0, 64 }, { 64, 82 } };
    for (const auto& c : s_a)
        EXPECT_EQ(c.nOut, Mapped(Note(60, c.nIn)).m_bData2 & 0x7F) << c.nIn;
    // high to low reverses
    SetEventFilterRange(FILTER_REPLACE, FRNG_VELOCITY, 0, 127, 0);
    EXPECT_EQ(127, Mapped(Note(60, 0)).m_bData2 & 0x7F);
    EXPECT_EQ(0, Mapped(Note(60, 127)).m_bData2 & 0x7F);
}

TEST_F(Interpolate, OneValueRangesAndPitchClasses)
{
    SetEventFilterRange(FILTER_SEARCH, FRNG_VELOCITY, 0, 50, 50);
    SetEventFilterRange(FILTER_REPLACE, FRNG_VELOCITY, 0, 33, 90);
    // A range from 50 to 50 has a span of 0, which cannot be divided by, so this case needs a rule
    // of its own.
    EXPECT_EQ(33, Mapped(Note(60, 50)).m_bData2 & 0x7F) << "a search range of one value gives the replace min";
    SetEventFilterRange(FILTER_REPLACE, FRNG_NOTEKEY, 0, 0x80 | 0, 0x80 | 0);
    // The bit 0x80 marks a pitch class instead of a key. 64 is in the octave that starts at 60,
    // and class 0 gives 60 + 0.
    EXPECT_EQ(60, Mapped(Note(64, 90)).GETKEY()) << "C?: the octave stays";
    // a pitch class in the top octave would pass 127: an octave lower
    SetEventFilterRange(FILTER_REPLACE, FRNG_NOTEKEY, 0, 0x80 | 11, 0x80 | 11);
    // 121 is in the octave from 120, where class 11 would be 131; 12 less is 119.
    EXPECT_EQ(119, Mapped(Note(121, 90)).GETKEY());
}

TEST_F(Interpolate, PatchBanksAndFieldRanges)
{
    SetEventFilterRange(FILTER_REPLACE, FRNG_BANK, 0, 1, 1);
    CEVENT p(EVK_PATCH, -1, 5);
    // The filter counts banks from 1 and the event from 0, so bank 1 in the range is 0 in the
    // event.
    EXPECT_EQ(0, Mapped(p).GETBANK());
    // a search that lets values through from outside its range cannot map past the field
    SetEventFilterRange(FILTER_SEARCH, FRNG_CTRLVALUE, 1, 0, 10);
    SetEventFilterRange(FILTER_REPLACE, FRNG_CTRLVALUE, 0, 0, 127);
    CEVENT c = MakeEvent(EVK_CONTROL, 0, 7, 100);
    // 100 on a search range of 0 to 10 would map to 1270 and is held at 127. With the replace
    // range reversed it would fall far below 0 and is held there.
    EXPECT_EQ(127, Mapped(c).m_bData2);
    SetEventFilterRange(FILTER_REPLACE, FRNG_CTRLVALUE, 0, 127, 0);
    EXPECT_EQ(0, Mapped(c).m_bData2);
    // channels map too, text does not
    SetEventFilterRange(FILTER_REPLACE, FRNG_CHANNEL, 0, 9, 9);
    EXPECT_EQ(9, Mapped(Note(60, 90)).GETCHANNEL());
    CEVENT t(EVK_TEXT, "x");
    EXPECT_STREQ("x", Mapped(t).GETTEXT());
}

TEST_F(Interpolate, CommandChangesOnlyMatchingEventsAndUndoes)
{
    CSEQ* pSeq = CSEQ::CREATE();
    g_pSeq = pSeq;
    CSTREAM* pClip = CSTREAM::CREATE(CTRACK::CREATE(pSeq, 0));
    CEVENT a = Note(60, 100), b = Note(72, 100);
    a.SETTIME(0);
    b.SETTIME(50);
    pClip->APPEND(a);
    pClip->APPEND(b);
    // Only the note with key 60 matches; the one with key 72 has the same velocity, so a change to
    // it would show.
    SetEventFilterRange(FILTER_SEARCH, FRNG_NOTEKEY, 0, 60, 60);
    SetEventFilterRange(FILTER_REPLACE, FRNG_VELOCITY, 0, 1, 1);
    std::string sBefore = DumpSong(pSeq);
    {
        // The inner scope ends the selection and the command before the song they work on is
        // destroyed.
        CTimeSelection sel(pSeq);
        sel.SelectTrack(0, TRUE);
        sel.SelectByTime(0, 100);
        CInterpolateCmd cmd;
        ASSERT_TRUE(cmd.Do(&sel));
        EXPECT_EQ(1, pClip->GETAT(0).m_bData2 & 0x7F);
        EXPECT_EQ(100, pClip->GETAT(1).m_bData2 & 0x7F);
        EXPECT_EQ(50, pClip->GETAT(1).GETTIME());
        ASSERT_TRUE(cmd.Undo());
        EXPECT_EQ(sBefore, DumpSong(pSeq));
    }
    g_pSeq = nullptr;
    CSEQ::DESTROY(pSeq);
}

} // namespace
