// The steps of a measure row on hand-built chains: display quantize with its
// triplet test and zero-length repair, voice packing, voice exchange, rest
// sharing and accidentals. 4/4, timebase 480, 16ths unless a case says otherwise.
#include "layoutfixture.h"

// Runs each step of the row layout by itself: a case's text becomes the voice chains of slot 1,
// row 0, one step changes them in place, and the result is compared as text. The layout is shared
// by all cases of a test, so SetRow replaces the chains each time, and the quantize cases also set
// resolution and Fill again. The base fixture must be set up first, then the tracks, then the
// measure slots, before a chain can be put in. Since no other step has run, an input must already
// have the form its step expects: ticks for quantizing, units for the others.
class RowTest : public StaffLayoutTest {
protected:
    void SetUp() override
    {
        StaffLayoutTest::SetUp();
        Track(1);
        Track(2);
        // SetRow writes nothing but the voice chains, so the rest of the slot has to be in place
        // from here.
        SetupLayoutMeasures(m_pv, -1, 1);
    }
    void Reset(int r, BOOL bFill)
    {
        // 2 stands for 16ths and 3 for 32nds. A grid step is then 120 or 60 ticks, which is 2 or 1
        // in the 32:n lengths.
        m_pv->m_nResolution = (signed char)r;
        m_pv->m_bFill = (short)bFill;
    }
};

static const struct {
    const char* pszCase;
    int r;
    // Lets the last note of a triplet group use the rest after it. Notes of 160, 160 and 40 ticks
    // end at 360, short of the group's end at 480. With Fill the third takes 120 ticks of the rest
    // and the group becomes three 48:4; without it the notes go to the plain grid.
    BOOL bFill;
    const char* pszIn;
    const char* pszOut;
} s_aQuantize[] = {
    { "triplet eighths", 2, FALSE, "nt:160[42] nt:160[42] nt:160[42] rt:1440", "n48:4[42] n48:4[42] n48:4[42] r32:24" },
    { "triplet quarters", 2, FALSE, "nt:320[42] nt:320[42] nt:320[42] rt:960", "n48:8[42] n48:8[42] n48:8[42] r32:16" },
    { "triplet 16ths need 32nds", 3, FALSE, "nt:80[42] nt:80[42] nt:80[42] rt:1680",
      "n48:2[42] n48:2[42] n48:2[42] r32:28" },
    { "triplet 16ths at 16ths are off the triplet grid", 2, FALSE, "nt:80[42] nt:80[42] nt:80[42] rt:1680",
      "n32:2[42,42] n32:2[42] r32:28" },
    { "a rest first is no triplet", 2, FALSE, "rt:160 nt:160[42] nt:160[42] rt:1440",
      "r32:2 n32:4[42] n32:2[42] r32:24" },
    { "a rest between is no triplet without Fill", 2, FALSE, "nt:160[42] rt:160 nt:160[42] rt:1440",
      "n32:2[42] r32:4 n32:2[42] r32:24" },
    { "q longer than c", 2, FALSE, "nt:160[42] nt:320[42] nt:160[42] rt:1280", "n32:2[42] n32:6[42] n32:2[42] r32:22" },
    { "p past the group's end", 2, FALSE, "nt:160[42] nt:160[42] nt:320[42] rt:1280", "n32:2[42] n32:4[42] n32:4[42] r32:22" },
    { "p short, no rest to reach the end", 2, FALSE, "nt:160[42] nt:160[42] nt:40[42] rt:1560",
      "n32:2[42] n32:2[42] n32:2[42] r32:26" },
    // the rest after a group that Fill reached into keeps its part after the
    // group, quantized like any segment (it was left in tick form)
    { "Fill: p reaches the group's end through the rest", 2, TRUE, "nt:160[42] nt:160[42] nt:40[42] rt:1560",
      "n48:4[42] n48:4[42] n48:4[42] r32:24" },
    { "zero length takes a step from the one before", 2, FALSE, "nt:500[35] nt:30[37] rt:1390",
      "n32:6[35] n32:2[37] r32:24" },
    { "zero length joins a previous step", 2, FALSE, "nt:120[35] nt:30[37] rt:1770", "n32:2[35,37] r32:30" },
    { "zero length first takes a step from the next", 2, FALSE, "nt:30[35] rt:1890", "n32:2[35] r32:30" },
    { "zero length first joins a short next", 2, FALSE, "nt:30[35] nt:100[37] rt:1790", "n32:2[35,37] r32:30" },
    { "a rest of zero length goes", 2, FALSE, "nt:480[35] rt:20 nt:1420[37]", "n32:8[35] n32:24[37]" },
    { "a timebase end short of the grid is sealed", 2, FALSE, "nt:1910[35]", "n32:32[35]" },
};

TEST_F(RowTest, Quantize)
{
    for (const auto& c : s_aQuantize) {
        SCOPED_TRACE(c.pszCase);
        Reset(c.r, c.bFill);
        SetRow(m_pv, 1, 0, c.pszIn);
        // Works on the row in place and reads the resolution and Fill that Reset has just stored
        // in the layout.
        QuantizeMeasureRow(m_pv, 0, 1);
        EXPECT_EQ(c.pszOut, Dump(1));
    }
}

// After an exchange each voice still fills the measure, 32 in 4/4. In "tails exchanged
// mid-measure" 35 lies below 40, so the start stays. At 8 the first voice has 45 and the second
// only a rest, so 45 moves to the second voice. The rest of 24 that comes back is cut at 16, where
// 45 ends, into 8 and 16.
static const struct {
    const char* pszCase;
    const char* pszIn;
    const char* pszOut;
} s_aExchange[] = {
    { "the earlier voice takes the lower notes", "n32:16[42] r32:16 | n32:8[35] n32:8[35] r32:16",
      "n32:8[35] n32:8[35] r32:16 | n32:16[42] r32:16" },
    { "kept apart already", "n32:8[35] r32:24 | n32:8[42] r32:24", "n32:8[35] r32:24 | n32:8[42] r32:24" },
    // undecided at the start; the midpoint found at 8 decides it on a second walk
    { "undecided until a midpoint", "r32:8 n32:8[42] r32:16 | n32:8[35] n32:8[30] r32:16",
      "n32:8[35] n32:8[30] r32:16 | r32:8 n32:8[42] r32:16" },
    // the tails change at 8; the rest is split where the note ends
    { "tails exchanged mid-measure", "n32:8[35] n32:8[45] r32:16 | n32:8[40] r32:24",
      "n32:8[35] r32:8 r32:16 | n32:8[40] n32:8[45] r32:16" },
    { "rests that meet after an exchange merge", "n32:8[35] r32:8 n32:16[45] | n32:8[40] r32:8 r32:16",
      "n32:8[35] r32:24 | n32:8[40] r32:8 n32:16[45]" },
    // the pair is walked twice: the second walk splits the merged rest where
    // the other voice's note ends
    { "a merged rest split again", "n32:8[35] r32:8 n32:16[45] | n32:8[40] n32:8[38] r32:16",
      "n32:8[35] r32:8 r32:16 | n32:8[40] n32:8[38] n32:16[45]" },
    { "three voices", "n32:32[46] | n32:32[42] | n32:32[35]", "n32:32[35] | n32:32[42] | n32:32[46]" },
    { "a triplet group moves as one block", "n48:4[42] n48:4[42] n48:4[42] r32:24 | n32:8[30] r32:24",
      "n32:8[30] r32:24 | n48:4[42] n48:4[42] n48:4[42] r32:24" },
};

TEST_F(RowTest, ExchangeVoices)
{
    for (const auto& c : s_aExchange) {
        SCOPED_TRACE(c.pszCase);
        SetRow(m_pv, 1, 0, c.pszIn);
        ExchangeVoices(m_pv, 0, 1);
        EXPECT_EQ(c.pszOut, Dump(1));
    }
}

// Voices fold together where the notes of one fall into the rests of the other, or where start and
// length are the same and they form a chord. Notes at 0 to 16 and 8 to 24 overlap, so they stay in
// two voices. A triplet group needs room as a whole: three 48:4 last as long as 32:8, so they fit
// the opening rest of 8 but not the time of a half note.
static const struct {
    const char* pszCase;
    BOOL bFill;
    const char* pszIn;
    const char* pszOut;
} s_aRepack[] = {
    { "two voices fold into one", FALSE, "n32:8[35] r32:24 | r32:8 n32:8[37] r32:16", "n32:8[35] n32:8[37] r32:16" },
    { "a chord of two voices", FALSE, "n32:8[35] r32:24 | n32:8[37] r32:24", "n32:8[35,37] r32:24" },
    { "overlaps stay apart", FALSE, "n32:16[35] r32:16 | r32:8 n32:16[37] r32:8",
      "n32:16[35] r32:16 | r32:8 n32:16[37] r32:8" },
    { "a triplet group beside a half", FALSE, "n32:16[28] r32:16 | n48:4[42] n48:4[42] n48:4[42] r32:24",
      "n32:16[28] r32:16 | n48:4[42] n48:4[42] n48:4[42] r32:24" },
    { "a triplet group into an empty voice", FALSE, "r32:8 n32:8[28] r32:16 | n48:4[42] n48:4[42] n48:4[42] r32:24",
      "n48:4[42] n48:4[42] n48:4[42] n32:8[28] r32:16" },
    { "three voices stay three", FALSE, "n32:32[35] | n32:16[37] r32:16 | n32:8[39] r32:24",
      "n32:32[35] | n32:16[37] r32:16 | n32:8[39] r32:24" },
};

TEST_F(RowTest, RepackVoices)
{
    for (const auto& c : s_aRepack) {
        SCOPED_TRACE(c.pszCase);
        SetRow(m_pv, 1, 0, c.pszIn);
        RepackVoices(m_pv, 0, 1);
        EXPECT_EQ(c.pszOut, Dump(1));
    }
}

TEST_F(RowTest, FillStopsAtTheNextBeatOrRest)
{
    // Beats are 8 apart in 4/4. In the first case the note of 2 takes the 6 of rest up to the beat
    // at 8. The second note runs from 8 to 10 and grows to 16, which leaves 22 - 6 = 16 of the
    // last rest. In the third case the beat is at 8, but the rest ends at 5 and the note stops
    // there.
    static const struct { const char* pszIn; const char* pszOut; } s_a[] = {
        { "n32:2[35] r32:6 n32:2[35] r32:22", "n32:8[35] n32:8[35] r32:16" },
        { "n32:8[35] r32:24", "n32:8[35] r32:24" },                    // on the beat: nothing
        { "n32:3[35] r32:2 n32:27[35]", "n32:5[35] n32:27[35]" },      // never past the rest
        { "n48:4[42] n48:4[42] n48:4[42] r32:24", "n48:4[42] n48:4[42] n48:4[42] r32:24" },
    };
    for (const auto& c : s_a) {
        SetRow(m_pv, 1, 0, c.pszIn);
        FillMeasureRow(m_pv, 0, 1);
        EXPECT_EQ(c.pszOut, Dump(1)) << c.pszIn;
    }
}

TEST_F(RowTest, SplitTiesTheNotePieces)
{
    // The note runs from 4 to 20 and is cut at the beats 8 and 16, into 4, 8 and 4. The new cuts
    // are tied on both sides. The last piece keeps the ~ because the note was tied onward before
    // the split.
    SetRow(m_pv, 1, 0, "r32:4 n32:16[35,37]~ r32:12");
    SplitNotatableDurations(m_pv, 0, 1, TRUE);
    EXPECT_EQ("r32:4 n32:4[35,37]~ n32:8[35,37]<~ n32:4[35,37]<~ r32:12", Dump(1));
    // TRUE leaves the rests whole; FALSE cuts them too. The rest from 20 to 32 is cut at the beat
    // at 24, into 4 and 8. The note pieces from the first call come through unchanged.
    SplitNotatableDurations(m_pv, 0, 1, FALSE);
    EXPECT_EQ("r32:4 n32:4[35,37]~ n32:8[35,37]<~ n32:4[35,37]<~ r32:4 r32:8", Dump(1));
    // triplet windows: a long member in a group of triplet eighths
    SetRow(m_pv, 1, 0, "n48:4[35] n48:8[35] r32:24");
    // 48:8 is a triplet quarter, which one note can show, so it is not cut.
    SplitNotatableDurations(m_pv, 0, 1, TRUE);
    EXPECT_EQ("n48:4[35] n48:8[35] r32:24", Dump(1));
    // an empty measure is left as it is
    SetRow(m_pv, 1, 0, "r32:32");
    SplitNotatableDurations(m_pv, 0, 1, FALSE);
    EXPECT_EQ("r32:32", Dump(1));
}

// rest count and rank per segment, "count/rank" or "-" for a linked one
static std::string RestMarks(const CStaffLayout* pv, int nSlot)
{
    std::string s;
    for (const CStaffVoice* v = pv->m_aSlots[nSlot].m_apVoices[0]; v; v = v->m_pNext) {
        if (!s.empty())
            s += " |";
        // A linked rest is drawn through the rest it points to, so it has no marks of its own
        // here. 0/0 stands for a note as well as for a rest that nothing is linked to.
        for (const CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext)
            s += p->m_pSharedRest ? " -" : " " + std::to_string(p->m_bRestCount) + "/" + std::to_string(p->m_bRestRank);
    }
    return s;
}

TEST_F(RowTest, ShareRests)
{
    // Of rests that coincide, the one in the last voice stays and the earlier voices link to it;
    // its count is the number of rests linked. With three voices the rest at 16 stands in all of
    // them and gets 2, the one at 8 in two of them and gets 1. A longer rest may also link across
    // two shorter ones, and then both count it: a half over two quarters gives 1/0 1/0.
    static const struct { const char* pszCase; const char* pszIn; const char* pszMarks; } s_a[] = {
        { "two rests at the same time", "n32:16[35] r32:16 | n32:8[42] r32:8 r32:16", " 0/0 - | 0/0 0/0 1/0" },
        { "three voices", "n32:16[35] r32:16 | n32:8[42] r32:8 r32:16 | n32:4[46] r32:4 r32:8 r32:16",
          " 0/0 - | 0/0 - - | 0/0 0/0 1/1 2/0" },
        { "a half rest over two quarter rests", "n32:16[35] r32:16 | n32:16[42] r32:8 r32:8", " 0/0 - | 0/0 1/0 1/0" },
        { "a quarter rest over two eighth rests", "n32:24[35] r32:8 | n32:24[42] r32:4 r32:4",
          " 0/0 - | 0/0 1/0 1/0" },
        { "an eighth rest does not cover two 16ths", "n32:28[35] r32:4 | n32:28[42] r32:2 r32:2",
          " 0/0 0/0 | 0/0 0/0 0/0" },
        { "one voice: nothing", "n32:16[35] r32:16", " 0/0 0/0" },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        SetRow(m_pv, 1, 0, c.pszIn);
        // Links and counts are stored in the segments, so each case needs the new chains from
        // SetRow.
        ShareRests(m_pv, 0, 1);
        EXPECT_EQ(c.pszMarks, RestMarks(m_pv, 1));
    }
}

TEST_F(RowTest, Accidentals)
{
    // The sign in the input is how the note is spelled, the sign in the output what is drawn.
    // Signs are remembered for each step within one voice; steps 35 and 42 are an octave, 7 steps,
    // apart and do not affect each other. In the last case the first chord puts # on 35 and b on
    // 37. In the second chord 35 is natural again and draws n, while the flat on 37 is still in
    // force and is left out.
    static const struct { const char* pszCase; const char* pszIn; const char* pszOut; } s_a[] = {
        { "a sign in force is not drawn again", "n32:8[35#] n32:8[35#] r32:16", "n32:8[35#] n32:8[35] r32:16" },
        { "a natural after a sharp is drawn", "n32:8[35#] n32:8[35] r32:16", "n32:8[35#] n32:8[35n] r32:16" },
        { "the other voice is not affected", "n32:8[35#] r32:24 | r32:8 n32:8[35] r32:16",
          "n32:8[35#] r32:24 | r32:8 n32:8[35] r32:16" },
        { "another octave is another step", "n32:8[35#] n32:8[42#] r32:16", "n32:8[35#] n32:8[42#] r32:16" },
        // which sign is in force is kept: a flat after a sharp is drawn
        { "a flat after a sharp", "n32:8[35#] n32:8[35b] r32:16", "n32:8[35#] n32:8[35b] r32:16" },
        { "a double sharp after a sharp", "n32:8[35#] n32:8[35x] n32:8[35x] r32:8",
          "n32:8[35#] n32:8[35x] n32:8[35] r32:8" },
        { "chord notes in step order", "n32:8[35#,37b] n32:8[35,37b] r32:16", "n32:8[35#,37b] n32:8[35n,37] r32:16" },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        SetRow(m_pv, 1, 0, c.pszIn);
        MarkAccidentals(m_pv, 0, 1);
        EXPECT_EQ(c.pszOut, Dump(1));
    }
}
