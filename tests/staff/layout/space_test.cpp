// Horizontal geometry of the measure slots, key and time signatures, text
// spacing and row heights. Metrics: W 10, S 10, whole head 14, sharp 8,
// double flat 12, bass clef 12; text 6 pixels a character.
#include "layoutfixture.h"

class SpaceTest : public StaffLayoutTest {
protected:
    // nPerMeasure notes of equal length in every measure of the window
    void FillMeasures(int nTrack, int nMeasures, int nPerMeasure, int nKey = 60)
    {
        CSTREAM* p = Stream(nTrack);
        int nLen = 1920 / nPerMeasure;
        for (int m = 0; m < nMeasures; m++)
            for (int i = 0; i < nPerMeasure; i++) {
                CEVENT e(EVK_NOTE);
                e.SETTIME(m * 1920 + i * nLen);
                e.SETKEY(nKey);
                e.SETDURATION(nLen);
                p->APPEND(e);
            }
    }
};

TEST_F(SpaceTest, QuartersWithAHeader)
{
    FillMeasures(1, 40, 4);
    Build();
    EXPECT_EQ(80, m_pv->m_nOriginX);            // the end of slot 0
    EXPECT_EQ(152, m_pv->m_aSlots[1].m_x);      // + 2W + clef + time signature + leading
    EXPECT_EQ(243, m_pv->m_aSlots[2].m_x);      // + body 80 + 1 + leading - W
    EXPECT_EQ(334, m_pv->m_aSlots[3].m_x);
    EXPECT_EQ(80, m_pv->m_aSlots[2].m_nWholeWidth);
    EXPECT_EQ(20, m_pv->m_aSlots[2].m_nLeading);
    EXPECT_TRUE(m_pv->m_aSlots[1].m_bFlags & MEASF_TIMESIG);
    EXPECT_FALSE(m_pv->m_aSlots[2].m_bFlags & MEASF_TIMESIG);
}

TEST_F(SpaceTest, NoteColumnsWidenTheMeasure)
{
    static const struct {
        const char* pszCase;
        const char* pszRow;
        int nWhole, nLeading;
        const char* pszAfter;
    } s_a[] = {
        { "quarters fit the base width", "n32:8[35] n32:8[35] n32:8[35] n32:8[35]", 80, 20, nullptr },
        { "16ths", "n32:2[35] n32:2[35] r32:4 r32:8 r32:16", 304, 20, nullptr },
        // q = W/4 rounded: 3; a = sharp + q = 11; w = 11 + 3, then + W
        { "a quarter with a sharp", "n32:8[35#] r32:8 r32:16", 96, 24, nullptr },
        { "a double flat is wider", "n32:8[35\"] r32:8 r32:16", 112, 28, nullptr },
        { "a second: heads beside each other", "n32:8[35,36] r32:8 r32:16", 88, 22, "n32:8[35,36] r32:8 r32:16" },
        { "a whole note's head", "n32:32[35]", 80, 23, nullptr },
        { "triplet eighths", "n48:4[35] n48:4[35] n48:4[35] r32:24", 304, 20, nullptr },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        TearDown();
        SetUp();
        Track(1);
        SetupLayoutMeasures(m_pv, -1, 0);
        SetRow(m_pv, 1, 0, c.pszRow);
        BOOL bChanged = FALSE;
        SpaceMeasure(m_pv, 0, 1, &bChanged, 100000);
        SpaceMeasure(m_pv, 1, 1, &bChanged, 100000);
        EXPECT_EQ(c.nWhole, m_pv->m_aSlots[1].m_nWholeWidth);
        EXPECT_EQ(c.nLeading, m_pv->m_aSlots[1].m_nLeading);
        EXPECT_EQ(c.nWhole != 80 || c.nLeading != 20, bChanged);
    }
}

TEST_F(SpaceTest, SecondsGetHeadPlacements)
{
    Track(1);
    SetupLayoutMeasures(m_pv, -1, 0);
    SetRow(m_pv, 1, 0, "n32:8[35,36,37] r32:8 r32:16");
    BOOL bChanged = FALSE;
    SpaceMeasure(m_pv, 0, 1, &bChanged, 100000);
    SpaceMeasure(m_pv, 1, 1, &bChanged, 100000);
    std::string s;
    for (const CNoteItem* n = m_pv->m_aSlots[1].m_apVoices[0]->m_pFirst->m_pNotes; n; n = n->m_pNext)
        s += std::to_string(n->m_bFlags & NOTEF_PLACEMENT);
    EXPECT_EQ("121", s);     // the middle head keeps its side; the top one goes back
}

TEST_F(SpaceTest, KeySignatureChanges)
{
    // measure 1 two flats, 2 none, 3 two sharps, 4 three flats, 5 seven sharps, 6 seven flats, 7 none
    static const int s_anKeys[] = { -2, 0, 2, -3, 7, -7, 0 };
    for (int m = 0; m < 7; m++)
        SetMeter(4, 2, s_anKeys[m], m + 1);
    FillMeasures(1, 8, 4);
    Build();
    static const struct { int nDisplay; } s_aDisp[] = {
        { 2 }, { 2 | KEYDISP_CANCELFLATS }, { 2 }, { 3 }, { 7 }, { 7 }, { 7 | KEYDISP_CANCELFLATS }, { 0 },
    };
    for (int k = 1; k <= 8; k++) {
        const CMeasureLayout& m = m_pv->m_aSlots[k];
        EXPECT_EQ(s_aDisp[k - 1].nDisplay, m.m_aKeys[0].bDisplay) << "slot " << k;
        EXPECT_EQ(s_aDisp[k - 1].nDisplay & KEYDISP_COUNT, (m.m_bFlags & MEASF_KEYCOUNT) >> 2) << "slot " << k;
    }
    // the header's two flats: 2 signs + W/2; then two naturals + W/2, W/2 + W/3, leading
    EXPECT_EQ(152 + 2 * 8 + 5, m_pv->m_aSlots[1].m_x);
    EXPECT_EQ(m_pv->m_aSlots[1].m_x + 80 + 2 * 8 + 5 + 8 + 20, m_pv->m_aSlots[2].m_x);
}

TEST_F(SpaceTest, NotesInSevenSharpsAndFlats)
{
    static const struct { int nKey, nNote; const char* pszRow; } s_a[] = {
        { 7, 60, "n32:32[34]" },        // B sharp, in the key
        { 7, 61, "n32:32[35]" },        // C sharp, in the key
        { -7, 59, "n32:32[35]" },       // C flat, in the key
        { -7, 60, "n32:32[36\"]" },     // spelled D double flat: drawn
        { 0, 61, "n32:32[36b]" },       // spelled D flat: drawn
        { 1, 61, "n32:32[35#]" },
    };
    for (const auto& c : s_a) {
        TearDown();
        SetUp();
        SetMeter(4, 2, c.nKey);
        AddNotes(1, { { 0, 1920, c.nNote } });
        Build();
        EXPECT_EQ(c.pszRow, Dump(1)) << c.nKey << " " << c.nNote;
    }
}

TEST_F(SpaceTest, AccidentalsAcrossABarAndATie)
{
    // G major: C sharp tied over the bar line, C sharp again, then C
    SetMeter(4, 2, 1);
    AddNotes(1, { { 1440, 960, 61 }, { 2400, 480, 61 }, { 2880, 480, 60 } });
    m_pv->m_bFill = FALSE;
    Build();
    EXPECT_EQ("r32:24 n32:8[35#]~", Dump(1));
    // the measure starts afresh: the tied note draws its sign, the next does not
    EXPECT_EQ("n32:8[35#]< n32:8[35] n32:8[35n] r32:8", Dump(2));
}

TEST_F(SpaceTest, TimeSignatureOnlyWhereItChanges)
{
    // 3/4 from measure 3: a window starting there shows it at its first measure
    SetMeter(3, 2, 0, 3);
    FillMeasures(1, 4, 4);
    for (int nFirst : { 1, 2, 3 }) {
        SCOPED_TRACE(nFirst);
        Build(nFirst);
        std::string s;
        for (int k = 1; k <= 4; k++)
            s += (m_pv->m_aSlots[k].m_bFlags & MEASF_TIMESIG) ? "T" : ".";
        EXPECT_EQ(nFirst == 1 ? "T.T." : nFirst == 2 ? ".T.." : "T...", s);
    }
}

TEST_F(SpaceTest, PaneWidthEndsTheLayout)
{
    FillMeasures(1, 40, 16);
    Build(1, 300);
    EXPECT_EQ(1, m_pv->m_nLastSlot);
    EXPECT_EQ(152, m_pv->m_aSlots[1].m_x);
    EXPECT_EQ(304, StaffBodyWidth(m_pv->m_aSlots[1]));
}

TEST_F(SpaceTest, LyricsAndChordsWidenTheMeasure)
{
    static const struct {
        const char* pszCase;
        int nKind;
        LONG lSecond;
        const char *psz1, *psz2;
        int nWhole;
    } s_a[] = {
        // (g + right + left) * 4 PPQ / distance = (6 + 15 + 15) * 1920 / 120
        { "lyrics a 16th apart", EVK_LYRIC, 120, "abcde", "fghij", 576 },
        { "at the same offset", EVK_LYRIC, 0, "abcde", "fghij", 80 },
        { "a hyphen is not measured", EVK_LYRIC, 120, "abcde-", "fghij", 576 },
        { "chord names", EVK_CHORD, 120, "Cmaj7", "G7 [x]", (6 + 15 + 6) * 16 },
        { "an empty chord name is skipped", EVK_CHORD, 120, "Cmaj7", " [x]", 80 },
        { "lyrics far apart fit", EVK_LYRIC, 960, "ab", "cd", 80 },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        TearDown();
        SetUp();
        AddText(1, c.nKind, 0, c.psz1);
        AddText(1, c.nKind, c.lSecond, c.psz2);
        Build();
        EXPECT_EQ(c.nWhole, m_pv->m_aSlots[1].m_nWholeWidth);
    }
}

TEST_F(SpaceTest, ChordGridsTakeTheirWidth)
{
    CEVENT chord(EVK_CHORD, "A");
    chord.SETTIME(0);
    ASSERT_TRUE(chord.SETGRIDSTRINGCOUNT(6));
    for (int i = 0; i < 6; i++) {
        chord.SETFRET(i, i == 2 ? 5 : 0);
        chord.SETFINGER(i, i == 2 ? 1 : 0);
    }
    AddEvent(1, chord);
    CEVENT e2(EVK_CHORD, "E");
    e2.SETTIME(120);
    AddEvent(1, e2);
    Build();
    // right of a grid off the nut 17W/4 = 42, then the name's left 3
    EXPECT_EQ((6 + 42 + 3) * 16, m_pv->m_aSlots[1].m_nWholeWidth);
    EXPECT_GE(m_pv->m_aRows[0].m_nSpaceAbove, 9 * 10);
    g_bStaffShowChordGrids = FALSE;
    Build();
    EXPECT_EQ((6 + 3 + 3) * 16 > 80 ? (6 + 3 + 3) * 16 : 80, m_pv->m_aSlots[1].m_nWholeWidth);
}

TEST_F(SpaceTest, RowHeights)
{
    static const struct {
        const char* pszCase;
        int nSplit;
        int nKind;
        int y0, y1;
    } s_a[] = {
        { "two single staves", 0, 0, 60, 180 },
        { "lyrics on the first", 0, EVK_LYRIC, 60, 200 },
        { "expressions on the first", 0, EVK_EXPRESSION, 60, 200 },
        { "chords on the first", 0, EVK_CHORD, 80, 200 },
        { "one split entry", 60, 0, 60, 160 },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszCase);
        TearDown();
        SetUp();
        Track(1, c.nSplit);
        if (!c.nSplit)
            Track(2);
        if (c.nKind)
            AddText(1, c.nKind, 0, "word");
        Build();
        EXPECT_EQ(c.y0, m_pv->m_aRows[0].m_y);
        EXPECT_EQ(c.y1, m_pv->m_aRows[1].m_y);
        m_pv->m_nTopRow = 1;
        Build();
        EXPECT_EQ(c.y1 - c.y0, m_pv->m_nOriginY);
    }
}

TEST_F(SpaceTest, OriginOfAWindowThatStartsOnABeat)
{
    FillMeasures(1, 40, 4);
    m_pv->m_lFirstTick = 1920 + 480;            // measure 2, beat 2
    m_pv->m_bWithHeader = 0;
    Build(2);
    const CMeasureLayout& m = m_pv->m_aSlots[1];
    EXPECT_EQ(StaffMulDiv(8, m.m_nWholeWidth, 32) + m.m_x - 12 - 1, m_pv->m_nOriginX);
    m_pv->m_lFirstTick = 1920;
    Build(2);
    EXPECT_EQ(m_pv->m_aSlots[0].m_x + StaffBodyWidth(m_pv->m_aSlots[0]) - 10 / 6, m_pv->m_nOriginX);
}

TEST_F(SpaceTest, WiderColumnsRebuildEveryTrack)
{
    FillMeasures(1, 40, 4);
    Track(2);
    EXPECT_EQ(-1, Build());
    EXPECT_EQ(2, Build(1, 100000, 2));          // nothing grew: that track only
    EXPECT_EQ(80, m_pv->m_aSlots[3].m_nWholeWidth);
    FillMeasures(2, 40, 16);
    EXPECT_EQ(-1, Build(1, 100000, 2));          // 16ths widen every measure
    EXPECT_EQ(304, m_pv->m_aSlots[3].m_nWholeWidth);
    EXPECT_EQ("n32:8[35] n32:8[35] n32:8[35] n32:8[35]", Dump(3, 0));
    EXPECT_EQ(31, m_pv->m_nLastSlot);
}

TEST(StaffGeometry, OneHelperPerFormula)
{
    CMeasureLayout m = {};
    m.m_x = 100;
    m.m_nWholeWidth = 90;
    m.m_nNumerator = 3;
    m.m_bBeatUnit = 8;
    static const struct { int nPos32; LONG lTicks; int nNote, nEvent, nText; } s_a[] = {
        { 0, 0, 100, 100, 105 },
        { 8, 480, 123, 123, 128 },      // 22.5, all rounded half up; the text is centred on a head
        { 1, 60, 103, 103, 108 },       // 2.8
        { 24, 1440, 168, 168, 173 },    // 67.5
    };
    for (const auto& c : s_a) {
        EXPECT_EQ(c.nNote, StaffNoteX(m, c.nPos32)) << c.nPos32;
        EXPECT_EQ(c.nEvent, StaffEventX(m, c.lTicks, 480)) << c.lTicks;
        EXPECT_EQ(c.nText, StaffTextX(m, c.lTicks, 480, 10)) << c.lTicks;
    }
    EXPECT_EQ(68, StaffBodyWidth(m));
}

TEST(StaffAttr, ClefAndSplitExcludeEachOther)
{
    DWORD a = StaffAttrSetSplit(0, 60);
    EXPECT_EQ(60, StaffAttrGetSplit(a));
    EXPECT_EQ((int)(short)STAFF_CLEF_AUTO, StaffAttrGetClef(a));
    a = StaffAttrSetClef(a, -2);
    EXPECT_EQ(-2, StaffAttrGetClef(a));
    EXPECT_EQ(0, StaffAttrGetSplit(a));
    a = StaffAttrSetAuto(StaffAttrSetSplit(a, 55));
    EXPECT_EQ(0, StaffAttrGetSplit(a));
    EXPECT_EQ((int)(short)STAFF_CLEF_AUTO, StaffAttrGetClef(a));
}

// A window after measure 1 that begins with a header (after a page scroll, or
// a printed line) draws the key signature at its start but not the time
// signature, unless the meter changes there.
TEST_F(SpaceTest, HeaderAfterTheFirstMeasure)
{
    SetMeter(4, 2, 3);
    FillMeasures(1, 20, 4, 61);     // C sharp: in the key, no sign
    m_pv->m_bWithHeader = 1;
    Build(5);
    EXPECT_EQ(3, m_pv->m_aSlots[1].m_aKeys[0].bDisplay);
    EXPECT_FALSE(m_pv->m_aSlots[1].m_bFlags & MEASF_TIMESIG);
    EXPECT_EQ(0, m_pv->m_aSlots[2].m_aKeys[0].bDisplay);
    const CMeasureLayout& m0 = m_pv->m_aSlots[0];
    int B = m0.m_x + StaffBodyWidth(m0);
    EXPECT_EQ(B + 2 * 10 + 12 + 3 * 8 + 5 + 20, m_pv->m_aSlots[1].m_x);
    m_pv->m_bWithHeader = 0;
    Build(5);
    EXPECT_EQ(0, m_pv->m_aSlots[1].m_aKeys[0].bDisplay);
}
