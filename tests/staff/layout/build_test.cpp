// Building the layout from small songs: events into measures, ties at bar
// lines, voices, triplets, Fill and Trim. 4/4, timebase 480, 16ths, Fill and
// Trim on unless a case says otherwise; steps: key 60 is 35, 64 is 37, 72 is 42.
#include "layoutfixture.h"

using BuildTest = StaffLayoutTest;

// An empty measure must still hold a voice with one rest, in every slot from 1 to the last.
TEST_F(BuildTest, EmptyMeasuresKeepOneWholeRest)
{
    Track(1);
    EXPECT_EQ(-1, Build());
    for (int k = 1; k <= 31; k++)
        EXPECT_EQ("r32:32", Dump(k)) << "slot " << k;
    EXPECT_EQ(31, m_pv->m_nLastSlot);
}

// The expected strings list a voice's pieces in order. n or r is note or rest; 32 marks plain
// values and 48 triplets; the number after the colon is the written length in 32nds; brackets hold
// the steps. A trailing ~ ties to the next piece, < ties from the one before, and | separates
// voices.
static const struct {
    const char* pszCase;
    // The resolution is a quarter halved r times: 1 is an eighth (240 ticks), 2 a 16th (120), 3 a
    // 32nd (60). At 2, the late triplet's edges 120, 280, 440 and 600 round to 1, 2, 4 and 5
    // sixteenths, hence lengths 2, 4, 2.
    int r;
    // Fill lengthens a note up to the next one or the bar line, so 120 ticks on each beat become 8
    // 32nds. Rows that look at rests turn it off.
    BOOL bFill;
    // Start tick, duration in ticks, key.
    std::initializer_list<NoteSpec> notes;
    const char* pszSlot1;
    const char* pszSlot2;
} s_aRows[] = {
    // the rest after a 16th is a dotted eighth: (2, 6) is one piece
    { "a note 0.3 of a quarter is a 16th", 2, FALSE, { { 0, 144, 60 } }, "n32:2[35] r32:6 r32:8 r32:16", "r32:32" },
    { "triplet eighths on a beat", 2, FALSE, { { 0, 160, 72 }, { 160, 160, 72 }, { 320, 160, 72 } },
      "n48:4[42] n48:4[42] n48:4[42] r32:8 r32:16", "r32:32" },
    { "the same a 16th later are no triplet", 2, FALSE, { { 120, 160, 72 }, { 280, 160, 72 }, { 440, 160, 72 } },
      "r32:2 n32:2[42] n32:4[42] n32:2[42] r32:6 r32:16", "r32:32" },
    { "Fill on: 16ths on each beat are quarters", 2, TRUE,
      { { 0, 120, 60 }, { 480, 120, 60 }, { 960, 120, 60 }, { 1440, 120, 60 } },
      "n32:8[35] n32:8[35] n32:8[35] n32:8[35]", "r32:32" },
    { "Fill off: 16ths with dotted-eighth rests", 2, FALSE,
      { { 0, 120, 60 }, { 480, 120, 60 }, { 960, 120, 60 }, { 1440, 120, 60 } },
      "n32:2[35] r32:6 n32:2[35] r32:6 n32:2[35] r32:6 n32:2[35] r32:6", "r32:32" },
    { "a note across the bar line is tied", 2, FALSE, { { 1440, 960, 60 } },
      "r32:24 n32:8[35]~", "n32:8[35]< r32:8 r32:16" },
    { "an end within half the resolution runs to the bar line, untied", 2, FALSE, { { 1440, 460, 60 } },
      "r32:24 n32:8[35]", "r32:32" },
    { "a start within half the resolution of the bar is the next measure's", 2, FALSE, { { 1910, 90, 60 } },
      "r32:32", "n32:2[35] r32:6 r32:8 r32:16" },
    { "a note shorter than the resolution gets it", 1, FALSE, { { 0, 50, 60 } },
      "n32:4[35] r32:4 r32:8 r32:16", "r32:32" },
    { "4/4: 6 at 4 is an eighth tied to a 16th", 3, FALSE, { { 240, 360, 60 } },
      "r32:4 n32:4[35]~ n32:2[35]< r32:6 r32:16", "r32:32" },
};

TEST_F(BuildTest, MeasureRows)
{
    for (const auto& c : s_aRows) {
        SCOPED_TRACE(c.pszCase);
        // GoogleTest calls SetUp once for the whole test, so each row renews the fixture by hand.
        // The last SetUp is paired with the framework's own TearDown.
        TearDown();
        SetUp();
        // Resolution and Fill must be set after SetUp, which renews the view, and before Build,
        // which reads them.
        m_pv->m_nResolution = (signed char)c.r;
        m_pv->m_bFill = (short)c.bFill;
        AddNotes(1, c.notes);
        Build();
        EXPECT_EQ(c.pszSlot1, Dump(1));
        EXPECT_EQ(c.pszSlot2, Dump(2));
    }
}

TEST_F(BuildTest, TrimCutsTheHeldChordOrOpensAVoice)
{
    for (BOOL bTrim : { TRUE, FALSE }) {
        SCOPED_TRACE(bTrim ? "Trim on" : "Trim off");
        TearDown();
        SetUp();
        m_pv->m_bTrim = (short)bTrim;
        m_pv->m_bFill = FALSE;
        // The chord holds to 960, but a third note enters at 720. With Trim the chord ends there,
        // 720 / 60 = 12, and one voice is enough. Without it the chord keeps its 16, and the late
        // note gets a second voice with its own rests, 8 + 4, in front.
        AddNotes(1, { { 0, 960, 60 }, { 0, 960, 64 }, { 720, 240, 67 } });
        Build();
        if (bTrim)
            EXPECT_EQ("n32:12[35,37] n32:4[39] r32:16", Dump(1));
        else
            EXPECT_EQ("n32:16[35,37] r32:16 | r32:8 r32:4 n32:4[39] r32:16", Dump(1));
    }
}

TEST_F(BuildTest, PreScanFindsHeldNotes)
{
    // The note starts in measure 2, ten before the window. Looking back 16 measures reaches its
    // start; looking back 5 does not, and the note is then missing from the window altogether.
    for (int nPre : { 16, 5 }) {
        SCOPED_TRACE(nPre);
        TearDown();
        SetUp();
        g_nStaffPreScanMeasures = nPre;
        // from measure 2 to the middle of measure 13; the window starts at 12
        AddNotes(1, { { 1920, 11 * 1920 + 960, 60 } });
        Build(12);
        // slot 0 is measure 11, where the note is cut to start
        if (nPre == 16) {
            // There is no < here although the note began earlier: the first laid-out measure has
            // nothing before it to tie from.
            EXPECT_EQ("n32:32[35]~", Dump(0));
            EXPECT_EQ("n32:32[35]<~", Dump(1));
            EXPECT_EQ("n32:16[35]< r32:16", Dump(2));
        } else {
            for (int k = 0; k <= 2; k++)
                EXPECT_EQ("r32:32", Dump(k)) << k;
        }
    }
}

TEST_F(BuildTest, SplitStaffTakesLowNotesAndPedals)
{
    // The split key itself stays on the upper row: 60 goes to row 0 and 59 to row 1.
    Track(1, 60);
    AddNotes(1, { { 0, 480, 59 }, { 0, 480, 60 } });
    CEVENT ped(EVK_CONTROL, 64, 127);
    ped.SETTIME(0);
    AddEvent(1, ped);
    Build();
    EXPECT_EQ(2, m_pv->m_nRowCount);
    EXPECT_EQ("n32:8[35] r32:8 r32:16", Dump(1, 0));
    EXPECT_EQ("n32:8[34] r32:8 r32:16", Dump(1, 1));
    EXPECT_EQ(nullptr, m_pv->m_aSlots[1].m_apTexts[0]);
    // The pedal is a text item of the lower row, so row 0's list stays empty.
    ASSERT_NE(nullptr, m_pv->m_aSlots[1].m_apTexts[1]);
    g_bStaffShowPedalEvents = FALSE;
    Build();
    EXPECT_EQ(nullptr, m_pv->m_aSlots[1].m_apTexts[1]);
}

TEST_F(BuildTest, RowKeyFollowsTheTrackTransposition)
{
    // Keys count sharps as positive and flats as negative. A track transposed up is written lower,
    // 7 fifths for each semitone, brought back by twelves: 1 gives -7 + 12 = 5, and 2 gives -14 +
    // 12 = -2. Without transposition the song's key stands, even at 7 or -7.
    static const struct { int nKeyPlus, nSongKey, nRowKey; } s_a[] = {
        { 0, 3, 3 }, { 2, 0, -2 }, { 1, 0, 5 }, { -1, 0, -5 }, { 12, 0, 0 }, { 0, -7, -7 }, { 0, 7, 7 },
    };
    for (const auto& c : s_a) {
        TearDown();
        SetUp();
        SetMeter(4, 2, c.nSongKey);
        Track(1)->SETKEYPLUS(c.nKeyPlus);
        Build();
        EXPECT_EQ(c.nRowKey, m_pv->m_aSlots[1].m_aKeys[0].nKey) << c.nKeyPlus << " " << c.nSongKey;
    }
}

TEST_F(BuildTest, MeterChangeInsideTheWindow)
{
    // The second argument is the denominator as a power of two (2 is a quarter, 3 an eighth); the
    // fourth is the measure where the meter starts.
    SetMeter(4, 2);
    SetMeter(3, 2, 0, 3);       // 3/4 from measure 3
    SetMeter(6, 3, 0, 5);       // 6/8 from measure 5
    AddNotes(1, { { 2 * 1920, 1440, 60 } });                    // measure 3: one dotted half
    // Measure 5 follows two 4/4 measures and two 3/4 measures of 3 * 480 = 1440 ticks.
    AddNotes(1, { { 2 * 1920 + 2 * 1440, 720, 60 } });         // measure 5: a dotted quarter
    Build();
    EXPECT_EQ(4, m_pv->m_aSlots[2].m_nNumerator);
    EXPECT_EQ(3, m_pv->m_aSlots[3].m_nNumerator);
    EXPECT_EQ("n32:24[35]", Dump(3));
    // An empty measure takes one rest of its full length, 24 32nds in 3/4.
    EXPECT_EQ("r32:24", Dump(4));
    EXPECT_EQ("n32:12[35] r32:12", Dump(5));
    EXPECT_TRUE(m_pv->m_aSlots[3].m_bFlags & MEASF_TIMESIG);
    // The flag marks the measure where the meter changes, not the later ones that keep it.
    EXPECT_FALSE(m_pv->m_aSlots[4].m_bFlags & MEASF_TIMESIG);
    EXPECT_TRUE(m_pv->m_aSlots[5].m_bFlags & MEASF_TIMESIG);
}

TEST_F(BuildTest, TextItemsKeepArrivalOrderAtEqualOffsets)
{
    Track(1);
    // Build is not called here, so the row count and the slots are prepared by hand before items
    // can be added.
    m_pv->m_nRowCount = 1;
    SetupLayoutMeasures(m_pv, -1, 0);
    // The index tells the items apart. It equals the offset, except that the second 120 finds two
    // items already in the list and gets 121. The 60 comes last and must be sorted in before both.
    for (LONG l : { 0L, 120L, 120L, 60L })
        AddTextItem(m_pv, 0, 1, l, (int)l + (l == 120 && m_pv->m_aSlots[1].m_apTexts[0] &&
                                             m_pv->m_aSlots[1].m_apTexts[0]->m_pNext ? 1 : 0), nullptr);
    std::string s;
    for (const CTextItem* t = m_pv->m_aSlots[1].m_apTexts[0]; t; t = t->m_pNext)
        s += std::to_string(t->m_lOffset) + "/" + std::to_string(t->m_nIndex) + " ";
    EXPECT_EQ("0/0 60/60 120/120 120/121 ", s);
}

TEST_F(BuildTest, WindowOverALongSong)
{
    // two notes a measure for 200 measures
    CSTREAM* p = Stream(1);
    for (int m = 0; m < 200; m++)
        for (int i = 0; i < 2; i++) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(m * 1920 + i * 960);
            e.SETKEY(60 + i * 4);
            e.SETDURATION(960);
            p->APPEND(e);
        }
    // Slot k shows measure nFirst + k - 1, so from 170 the last slot, 31, is measure 200, the end
    // of the song.
    for (int nFirst : { 1, 50, 170 }) {
        SCOPED_TRACE(nFirst);
        Build(nFirst);
        EXPECT_EQ(31, m_pv->m_nLastSlot);
        for (int k = 1; k <= 31; k++)
            EXPECT_EQ(nFirst + k - 1 <= 200 ? "n32:16[35] n32:16[37]" : "r32:32", Dump(k)) << k;
    }
}

TEST_F(BuildTest, OutOfMemoryClosesTheViewOnce)
{
    AddNotes(1, { { 0, 120, 60 }, { 120, 120, 62 } });
    // The cap goes on before the extra tracks and notes, so that Build runs out of room partway
    // through the layout.
    m_pv->m_heap.SetCap(64 * 1024);
    // 32 slots of 16ths in 24 rows do not fit in one chunk
    for (int n = 2; n < 24; n++)
        Track(n);
    CSTREAM* p = Stream(1);
    for (int i = 0; i < 32 * 16; i++) {
        CEVENT e(EVK_NOTE);
        e.SETTIME(i * 120);
        e.SETKEY(40 + i % 40);
        e.SETDURATION(60);
        p->APPEND(e);
    }
    EXPECT_EQ(STAFFBUILD_GONE, Build());
    // One message and one request to close, however many rows were still to be laid out.
    EXPECT_EQ(std::vector<int>{ IDS_STAFF_OUTOFMEMORY }, m_host.errors);
    EXPECT_EQ(1, m_host.nCloses);
    // the record is not used again: a later build does nothing
    EXPECT_EQ(STAFFBUILD_GONE, Build());
    EXPECT_EQ(1, m_host.nCloses);
}

TEST_F(BuildTest, NothingIsBuiltWhileClosing)
{
    AddNotes(1, { { 0, 480, 60 } });
    g_bStaffViewsClosing = TRUE;
    EXPECT_EQ(STAFFBUILD_GONE, Build());
    // The flag is global, so it is cleared again before the check and cannot stop the tests that
    // follow.
    g_bStaffViewsClosing = FALSE;
    EXPECT_EQ(nullptr, m_pv->m_aSlots[1].m_apVoices[0]);
}

// every voice of every laid-out row covers its measure exactly
TEST_F(BuildTest, VoicesAddUpToTheMeter)
{
    // 7/8 is 28 32nds. VoiceLen96 counts three units to a 32nd, so triplets come out whole: a
    // triplet eighth is 4 * 3 * 32 / 48 = 8, and three of them make 24, a quarter.
    SetMeter(7, 3);
    // The notes overlap, hold a run of triplet-length notes off the beat, and cross the bar line
    // at 1680, to put rounding, voices and ties to the test at once.
    AddNotes(1, { { 0, 100, 60 }, { 50, 700, 64 }, { 300, 160, 67 }, { 460, 160, 69 }, { 620, 160, 71 },
                  { 1000, 2000, 48 }, { 1800, 30, 50 } });
    for (int r = 0; r < 4; r++)
        for (int bFill = 0; bFill < 2; bFill++) {
            m_pv->m_nResolution = (signed char)r;
            m_pv->m_bFill = (short)bFill;
            // The same view is built again for every setting, so each build must replace the
            // previous layout completely.
            Build();
            for (int k = 1; k <= m_pv->m_nLastSlot; k++)
                for (const CStaffVoice* v = m_pv->m_aSlots[k].m_apVoices[0]; v; v = v->m_pNext)
                    EXPECT_EQ(3 * 28, VoiceLen96(v)) << "r " << r << " fill " << bFill << " slot " << k << ": "
                                                     << Dump(k);
        }
}

// A measure shorter than half the resolution (1/32 at quarters) takes no
// note: the note is dropped there, the view is not closed for lack of memory.
TEST_F(BuildTest, TinyMeasuresDropNotesQuietly)
{
    // One 32nd per measure: 60 ticks, against a resolution of 480 whose half is 240.
    SetMeter(1, 5);
    m_pv->m_nResolution = 0;
    AddNotes(1, { { 0, 240, 60 }, { 60, 30, 62 } });
    EXPECT_NE(STAFFBUILD_GONE, Build());
    EXPECT_TRUE(m_host.errors.empty());
    EXPECT_EQ(0, m_host.nCloses);
    // With the notes dropped, each voice must still fill its measure, which is 3 units.
    for (int k = 1; k <= m_pv->m_nLastSlot; k++)
        for (const CStaffVoice* v = m_pv->m_aSlots[k].m_apVoices[0]; v; v = v->m_pNext)
            EXPECT_EQ(3, VoiceLen96(v)) << k << ": " << Dump(k);
}

TEST_F(BuildTest, StaffEventsAreTheShownKinds)
{
    // The pedal switch matters for controller 64 alone; controller 7 stays out even with it on.
    static const struct { int nKind, n1; BOOL bPedals, bIn; } s_a[] = {
        { EVK_NOTE, 60, TRUE, TRUE }, { EVK_LYRIC, 0, TRUE, TRUE }, { EVK_EXPRESSION, 0, TRUE, TRUE },
        { EVK_HAIRPIN, 0, TRUE, TRUE }, { EVK_CHORD, 0, TRUE, TRUE }, { EVK_TEXT, 0, TRUE, FALSE },
        { EVK_CONTROL, 64, TRUE, TRUE }, { EVK_CONTROL, 64, FALSE, FALSE }, { EVK_CONTROL, 7, TRUE, FALSE },
        { EVK_PATCH, 1, TRUE, FALSE }, { EVK_WHEEL, 0, TRUE, FALSE },
    };
    for (const auto& c : s_a) {
        g_bStaffShowPedalEvents = c.bPedals;
        CEVENT e(c.nKind, c.n1, 127);
        EXPECT_EQ(c.bIn, IsStaffEvent(e)) << c.nKind << " " << c.n1 << " " << c.bPedals;
    }
}

TEST(StaffTemplates, TheDrawToolStartsFromThese)
{
    EXPECT_EQ(EVK_CHORD, StaffChordTemplate().GETKIND());
    EXPECT_STREQ("C", StaffChordTemplate().GETTEXT());
    EXPECT_EQ(EVK_HAIRPIN, StaffHairpinTemplate().GETKIND());
    EXPECT_EQ(EVK_CONTROL, StaffPedalDownTemplate().GETKIND());
    // For a control event GETKEY gives the controller number and GETVELOCITY its value.
    EXPECT_EQ(64, StaffPedalDownTemplate().GETKEY());
    EXPECT_EQ(127, StaffPedalDownTemplate().GETVELOCITY());
    EXPECT_EQ(0, StaffLastPickedPedal().GETKIND());
}
