// The faders layout in the song's bags: the defaults, the bytes written, the
// older bag read, and damaged bags refused whole so the song still loads with
// the default layout.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tarvek.h"
#include "utilviews/faders/faderlayout.h"

namespace {

std::vector<BYTE> Packed(const FaderLayout& layout)
{
    // The buffer must have the full bag size before packing, as PackFadersLayout gets only a
    // pointer and no length.
    std::vector<BYTE> ab(FADERS_BAG_SIZE);
    PackFadersLayout(layout, ab.data());
    return ab;
}

// Stores a 16-bit value low byte first, as the bag holds it: 300 becomes 2C 01 and -2 becomes FE
// FF. Both at and at + 1 must lie inside the buffer.
void PutShort(std::vector<BYTE>& ab, size_t at, int n)
{
    ab[at] = (BYTE)n;
    ab[at + 1] = (BYTE)(n >> 8);
}

void AddBag(CSEQ* pSeq, const char* pszName, const std::vector<BYTE>& ab)
{
    CSEQBAG* pBag = CSEQBAG::CREATE();
    ASSERT_TRUE(pBag);
    ASSERT_TRUE(pBag->SETNAME(pszName));
    // An empty vector is passed as NULL with length 0, because data() of an empty vector is no
    // address to rely on.
    ASSERT_TRUE(pBag->SETDATA(ab.empty() ? NULL : ab.data(), (DWORD)ab.size()));
    ASSERT_TRUE(SeqBagSet(pSeq)->ADD(pBag));
}

bool SameCell(const FaderCell& a, const FaderCell& b)
{
    // The cell's kind is compared too, although the bag does not store it, so a reader that loses
    // the kind is caught. bUpdate belongs to the whole layout and is checked apart.
    return a.nTrack == b.nTrack && a.nKind == b.nKind && a.nNumber == b.nNumber && a.nMin == b.nMin
        && a.nMax == b.nMax && a.nValue == b.nValue && a.nGroup == b.nGroup;
}

// a layout unlike the defaults in every field
FaderLayout Changed()
{
    FaderLayout l;
    ResetFaderLayout(&l);
    l.bUpdate = 0;
    for (int i = 0; i < FADER_COUNT; i++) {
        FaderCell& c = l.aCells[i];
        // Every value stays within what the reader accepts: numbers and groups start at -1, minima
        // run 0..19 and maxima 98..127, so no range is reversed. Thus a bag made from this layout
        // is refused only for the damage a test adds.
        c.nTrack = (short)((i * 7) % 256);
        c.nNumber = (short)(i % 129 - 1);
        c.nMin = (short)(i % 20);
        c.nMax = (short)(127 - i % 30);
        c.nValue = (short)(i % 128);
        c.nGroup = (short)(i % 17 - 1);
    }
    return l;
}

class FaderLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { m_pSeq = CSEQ::CREATE(); ASSERT_TRUE(m_pSeq); }
    void TearDown() override { CSEQ::DESTROY(m_pSeq); }
    CSEQ* m_pSeq = nullptr;
};

} // namespace

TEST_F(FaderLayoutTest, ASongWithoutABagHasTheDefaultLayout)
{
    FaderLayout l;
    // The flag starts at the opposite of the expected result, so a reader that never sets it
    // fails.
    BOOL bRefused = TRUE;
    ReadSongFadersLayout(m_pSeq, &l, &bRefused);
    EXPECT_FALSE(bRefused);
    EXPECT_EQ(l.bUpdate, 1);
    static const struct { int nRow, nKind, nNumber, nValue; } s_aRows[] = {
        { 0, FADERKIND_NOTE, -1, 127 }, { 1, FADERKIND_CONTROLLER, -1, 64 },
        { 2, FADERKIND_CONTROLLER, 10, 64 }, { 3, FADERKIND_CONTROLLER, 7, 127 },
    };
    for (const auto& r : s_aRows)
        for (int c = 0; c < FADER_COLUMNS; c++) {
            // The cells lie row after row: with 32 columns, row 3 column 2 is cell 98.
            const FaderCell& f = l.aCells[r.nRow * FADER_COLUMNS + c];
            // The trace packs both indexes into one number: 302 means row 3, column 2.
            SCOPED_TRACE(r.nRow * 100 + c);
            EXPECT_EQ(f.nTrack, c);
            EXPECT_EQ(f.nKind, r.nKind);
            EXPECT_EQ(f.nNumber, r.nNumber);
            EXPECT_EQ(f.nValue, r.nValue);
            EXPECT_EQ(f.nMin, 0);
            EXPECT_EQ(f.nMax, 127);
            EXPECT_EQ(f.nGroup, -1);
        }
}

TEST_F(FaderLayoutTest, TheBagHoldsTheHeaderAndTwelveBytesPerControl)
{
    FaderLayout l;
    ResetFaderLayout(&l);
    // Two different bytes show the order in which a short is stored: 02 has to come before 01.
    l.aCells[0].nTrack = 0x0102;
    std::vector<BYTE> ab = Packed(l);
    // The header is three shorts and each of the 128 controls six: 6 + 128 * 12 = 1542.
    ASSERT_EQ(ab.size(), 1542u);
    // The header's shorts are 4 rows, 32 columns and the Update switch at 1.
    EXPECT_EQ(std::vector<BYTE>(ab.begin(), ab.begin() + 6), (std::vector<BYTE>{ 4, 0, 32, 0, 1, 0 }));
    EXPECT_EQ(ab[6], 0x02);
    EXPECT_EQ(ab[7], 0x01);
    EXPECT_EQ(ab[8], 0xFF) << "number -1";
    EXPECT_EQ(ab[9], 0xFF);
    EXPECT_EQ(ab[16], 0xFF) << "group -1";
    // the last slider: track 31, controller 7, 0..127, value 127
    EXPECT_EQ(std::vector<BYTE>(ab.end() - 12, ab.end()),
              (std::vector<BYTE>{ 31, 0, 7, 0, 0, 0, 127, 0, 127, 0, 0xFF, 0xFF }));
}

TEST_F(FaderLayoutTest, WritingTwiceReplacesTheBagAndReadsBackEveryField)
{
    FaderLayout l = Changed();
    ASSERT_TRUE(WriteSongFadersLayout(m_pSeq, l));
    ASSERT_TRUE(WriteSongFadersLayout(m_pSeq, l));
    EXPECT_EQ(SeqBagSet(m_pSeq)->GETCOUNT(), 1);
    const CSEQBAG* pBag = SeqBagSet(m_pSeq)->FIND("Faders 3.00");
    ASSERT_TRUE(pBag);
    // The stored bytes are compared as well as the fields read back, so a writer and a reader that
    // share one mistake do not pass together.
    EXPECT_EQ(std::vector<BYTE>(pBag->m_pData, pBag->m_pData + pBag->m_cbData), Packed(l));
    FaderLayout back;
    BOOL bRefused = TRUE;
    ReadSongFadersLayout(m_pSeq, &back, &bRefused);
    EXPECT_FALSE(bRefused);
    EXPECT_EQ(back.bUpdate, 0);
    for (int i = 0; i < FADER_COUNT; i++)
        EXPECT_TRUE(SameCell(back.aCells[i], l.aCells[i])) << i;
}

TEST_F(FaderLayoutTest, TracksAreLimitedToTheSongsTrackNumbers)
{
    // The offset is added to the stored track and the result held to 0..255: 250 + 10 = 260 gives
    // 255, and 3 - 5 = -2 gives 0. A track out of range is limited, while the other fields out of
    // range get the bag refused.
    static const struct { int nStored, nOffset, nRead; } s_aCases[] = {
        { 300, 0, 255 }, { -3, 0, 0 }, { 10, 5, 15 }, { 250, 10, 255 }, { 3, -5, 0 },
    };
    for (const auto& c : s_aCases) {
        FaderLayout l;
        ResetFaderLayout(&l);
        std::vector<BYTE> ab = Packed(l);
        PutShort(ab, 6, c.nStored);
        ASSERT_TRUE(UnpackFadersLayout(ab.data(), (DWORD)ab.size(), (short)c.nOffset, &l)) << c.nStored;
        EXPECT_EQ(l.aCells[0].nTrack, c.nRead) << c.nStored << " + " << c.nOffset;
    }
}

// Every damaged bag is refused whole: no MIDI data byte above 127 can come
// out of a song file, and the layout is the default one.
TEST_F(FaderLayoutTest, ADamagedBagIsRefusedAndTheDefaultsStay)
{
    // A control's fields start at 6 track, 8 number, 10 min, 12 max, 14 value and 16 group, plus
    // 12 for each control before it, so 8 + 12 * 5 is the number of control 5. A length of 0 keeps
    // the full size. The length cases write the 4 that is there already, so only their size is
    // wrong.
    static const struct { const char* pszWhat; size_t at; int n; int nLength; } s_aCases[] = {
        { "16 columns", 2, 16, 0 },
        { "3 rows", 0, 3, 0 },
        { "update 2", 4, 2, 0 },
        { "number 128", 8 + 12 * 5, 128, 0 },
        { "number -2", 8 + 12 * 5, -2, 0 },
        { "min 200", 10 + 12 * 6, 200, 0 },
        { "min -1", 10 + 12 * 6, -1, 0 },
        { "max 128", 12 + 12 * 7, 128, 0 },
        { "value 128", 14 + 12 * 127, 128, 0 },
        { "value -1", 14, -1, 0 },
        { "value 0x7FFF", 14 + 12 * 40, 0x7FFF, 0 },
        { "group 16", 16 + 12 * 8, 16, 0 },
        { "group -2", 16 + 12 * 8, -2, 0 },
        { "short by one", 0, 4, 1541 },
        { "long by one", 0, 4, 1543 },
        { "header only", 0, 4, 6 },
        { "one byte", 0, 4, 1 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        CSEQ* pSeq = CSEQ::CREATE();
        ASSERT_TRUE(pSeq);
        std::vector<BYTE> ab = Packed(Changed());
        PutShort(ab, c.at, c.n);
        // A smaller length cuts the bag off and a larger one pads it with zeros.
        if (c.nLength)
            ab.resize(c.nLength, 0);
        AddBag(pSeq, "Faders 3.00", ab);
        // The target starts out different from the defaults, so the check below proves that a
        // refusal writes them and does not just leave the target alone.
        FaderLayout l = Changed();
        BOOL bRefused = FALSE;
        ReadSongFadersLayout(pSeq, &l, &bRefused);
        EXPECT_TRUE(bRefused);
        FaderLayout def;
        ResetFaderLayout(&def);
        for (int i = 0; i < FADER_COUNT; i++)
            ASSERT_TRUE(SameCell(l.aCells[i], def.aCells[i])) << i;
        EXPECT_EQ(l.bUpdate, 1);
        // the bag itself is left in the song as it was
        const CSEQBAG* pBag = SeqBagSet(pSeq)->FIND("Faders 3.00");
        ASSERT_TRUE(pBag);
        EXPECT_EQ(pBag->m_cbData, ab.size());
        CSEQ::DESTROY(pSeq);
    }
}

TEST_F(FaderLayoutTest, TheOldBagFillsTheFirstSixteenColumns)
{
    // 20 records: the sliders of columns 0..15, then the row-1 knobs of 0..3
    std::vector<BYTE> ab = { 20, 0 };
    for (int r = 0; r < 20; r++) {
        // An old record has four bytes: the track as a short, then number and value in one byte
        // each. Record 0 is 40, 0, 1, 100.
        ab.push_back((BYTE)(40 + r)); ab.push_back(0);
        ab.push_back((BYTE)(r == 19 ? 0xFF : r + 1));   // number, the last -1
        ab.push_back((BYTE)(100 - r));
    }
    AddBag(m_pSeq, "FADERS", ab);
    FaderLayout l;
    BOOL bRefused = TRUE;
    ReadSongFadersLayout(m_pSeq, &l, &bRefused);
    EXPECT_FALSE(bRefused);
    for (int r = 0; r < 16; r++) {
        const FaderCell& c = l.aCells[3 * FADER_COLUMNS + r];
        EXPECT_EQ(c.nTrack, 40 + r);
        EXPECT_EQ(c.nNumber, r + 1);
        EXPECT_EQ(c.nValue, 100 - r);
    }
    for (int r = 16; r < 20; r++) {
        // Records 16..19 go to row 1 from column 0 on, so record 18 lands in cell 32 + 18 - 16 =
        // 34.
        const FaderCell& c = l.aCells[FADER_COLUMNS + r - 16];
        EXPECT_EQ(c.nTrack, 40 + r);
        EXPECT_EQ(c.nNumber, r == 19 ? -1 : r + 1);
        EXPECT_EQ(c.nKind, FADERKIND_CONTROLLER);
    }
    // The cells just behind the last filled ones, column 4 of the knobs and column 16 of the
    // sliders, must still be the defaults.
    EXPECT_TRUE(SameCell(l.aCells[FADER_COLUMNS + 4], DefaultFaderCell(FADER_COLUMNS + 4)));
    EXPECT_TRUE(SameCell(l.aCells[3 * FADER_COLUMNS + 16], DefaultFaderCell(3 * FADER_COLUMNS + 16)));
    // writing the layout drops the old bag
    ASSERT_TRUE(WriteSongFadersLayout(m_pSeq, l));
    EXPECT_FALSE(SeqBagSet(m_pSeq)->FIND("FADERS"));
    EXPECT_TRUE(SeqBagSet(m_pSeq)->FIND("Faders 3.00"));
}

TEST_F(FaderLayoutTest, TheOldBagIsCheckedAndTheNewOneWins)
{
    // Each bag is a count, then records. 200 is above 127 and 0xFB is -5, so both are refused and
    // the slider keeps 127. A count that is too high is no damage: the whole records present are
    // read, and the half record 6, 0 is dropped.
    static const struct { const char* pszWhat; std::vector<BYTE> ab; bool bRefused; int nSliderValue; } s_aCases[] = {
        { "value 200", { 1, 0, 5, 0, 7, 200 }, true, 127 },
        { "number -5", { 1, 0, 5, 0, 0xFB, 100 }, true, 127 },
        { "count beyond the data", { 9, 0, 5, 0, 7, 90, 6, 0 }, false, 90 },
        { "count 0xFFFF", { 0xFF, 0xFF, 5, 0, 7, 80 }, false, 80 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        CSEQ* pSeq = CSEQ::CREATE();
        ASSERT_TRUE(pSeq);
        AddBag(pSeq, "FADERS", c.ab);
        FaderLayout l;
        // The flag starts at the wrong answer in each case, so it has to be written both when the
        // bag is refused and when it is read.
        BOOL bRefused = !c.bRefused;
        ReadSongFadersLayout(pSeq, &l, &bRefused);
        EXPECT_EQ(bRefused != FALSE, c.bRefused);
        EXPECT_EQ(l.aCells[3 * FADER_COLUMNS].nValue, c.nSliderValue);
        EXPECT_EQ(l.aCells[3 * FADER_COLUMNS + 1].nValue, 127);
        CSEQ::DESTROY(pSeq);
    }
    // with both bags the new one gives every control
    FaderLayout mine = Changed();
    AddBag(m_pSeq, "FADERS", { 1, 0, 5, 0, 7, 33 });
    AddBag(m_pSeq, "Faders 3.00", Packed(mine));
    FaderLayout l;
    // The refused flag is optional: NULL is passed by a caller that does not ask. Slider 0 would
    // be 33 from the old bag and is 96 from the new one.
    ReadSongFadersLayout(m_pSeq, &l, NULL);
    EXPECT_TRUE(SameCell(l.aCells[3 * FADER_COLUMNS], mine.aCells[3 * FADER_COLUMNS]));
}
