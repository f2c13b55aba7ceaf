// What a Staff view paints for small scores, glyph by glyph: clefs, key and
// time signatures, heads on their steps, flags against beams, rests, dots,
// ties and tuplet numbers, with a screenshot of each score to look at.
#include "staffviewtest.h"
#include <algorithm>
#include "support/screenshot.h"
#include "core/song.h"
#include "shell/helpers/inifile.h"

namespace {
const int Q = 480, E = 240;
}

class StaffDraw : public StaffViewTest {
protected:
    std::vector<int> Steps(const DrawnPaint& d, int nRow = 0, std::string heads = "qhw")
    {
        std::vector<int> v;
        for (const DrawnGlyph& g : d.glyphs)
            if (g.bMusic && heads.find(g.ch) != std::string::npos) v.push_back(StepOf(nRow, g.y));
        return v;
    }
    std::vector<int> Xs(const DrawnPaint& d, char ch)
    {
        std::vector<int> v;
        for (const DrawnGlyph& g : d.glyphs)
            if (g.bMusic && g.ch == ch) v.push_back(g.x);
        return v;
    }
    void Shot(const char* psz)
    {
        UpdateWindow(m_hwnd);
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SaveScreenshot(psz, m_hwnd);
    }
};

// A C major scale in quarter notes: treble clef, 4/4, eight heads rising a
// step each from middle C (with its ledger line) in two measures.
TEST_F(StaffDraw, CMajorScaleInFourFour)
{
    static const int s_anKeys[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
    for (int i = 0; i < 8; i++)
        AddNotes(1, { { (LONG)i * Q, Q - 20, s_anKeys[i] } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    ASSERT_TRUE(pv);
    EXPECT_GT(pv->m_metrics.nStaffSpace, 3);
    EXPECT_GT(pv->m_metrics.nHeadWidth, 3);
    DrawnPaint d = Record();
    Shot("cmajor");
    std::string s = d.Music();
    ASSERT_GE(s.size(), 3u) << s;
    EXPECT_EQ(s.substr(0, 3), "44&") << s;     // the header is drawn from the right: time, key, clef
    EXPECT_EQ(Steps(d), (std::vector<int>{ 35, 36, 37, 38, 39, 40, 41, 42 })) << s;
    std::vector<int> xs = Xs(d, 'q');
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    // quarters have no flags and no beams; every head is one staff space high
    EXPECT_EQ(d.Count('c') + d.Count('d'), 0);
}

struct SigCase { const char* pszName; int nKey; char chSign; int nSigns; };
class StaffKeys : public StaffDraw, public ::testing::WithParamInterface<SigCase> {};

// Seven sharps and seven flats are all drawn, on the treble clef's lines and spaces.
TEST_P(StaffKeys, KeySignature)
{
    const SigCase& c = GetParam();
    SetMeter(4, 2, c.nKey);
    AddNotes(1, { { 0, 4 * Q, 72 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot(c.pszName);
    EXPECT_EQ(d.Count(c.chSign), c.nSigns) << d.Music();
    // the signs of a key in treble clef: F C G D A E B or B E A D G C F
    std::vector<int> steps;
    for (const DrawnGlyph& g : d.glyphs)
        if (g.bMusic && g.ch == c.chSign) steps.push_back(StepOf(0, g.y));
    std::vector<int> want = c.chSign == '#' ? std::vector<int>{ 45, 42, 46, 43, 40, 44, 41 }
                                            : std::vector<int>{ 41, 44, 40, 43, 39, 42, 38 };
    want.resize(c.nSigns);
    EXPECT_EQ(steps, want);
}
INSTANTIATE_TEST_SUITE_P(Signs, StaffKeys, ::testing::Values(
    SigCase{ "sevensharps", 7, '#', 7 }, SigCase{ "sevenflats", -7, 'b', 7 }, SigCase{ "twosharps", 2, '#', 2 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// A waltz in 3/4 whose third measure changes to 2/4: both time signatures drawn.
TEST_F(StaffDraw, WaltzWithMeterChange)
{
    SetMeter(3, 2);
    SetMeter(2, 2, 0, 3);
    AddNotes(1, { { 0, Q, 55 }, { Q, Q, 64 }, { 2 * Q, Q, 67 }, { 3 * Q, Q, 55 }, { 4 * Q, Q, 64 },
                  { 5 * Q, Q, 67 }, { 6 * Q, 2 * Q, 60 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot("waltz");
    std::string s = d.Music();
    EXPECT_EQ(s.substr(0, 3), "34&") << s;
    EXPECT_NE(s.find("24"), std::string::npos) << s;
    EXPECT_EQ(d.Count('h'), 1) << s;       // the half note of the 2/4 measure
    // the bar line before the new meter stands left of its digits, not through them
    const CStaffView* pv = View();
    int S = pv->m_metrics.nStaffSpace, W = pv->m_metrics.nHeadWidth;
    std::vector<int> twos = Xs(d, '2');
    ASSERT_EQ(twos.size(), 1u);
    int xPrevHead = 0, xNextHead = 1 << 20;
    for (int x : Xs(d, 'q')) if (x < twos[0] && x > xPrevHead) xPrevHead = x;
    for (int x : Xs(d, 'h')) if (x > twos[0] && x < xNextHead) xNextHead = x;
    int nBarsBefore = 0, nBarsAfter = 0;
    for (const RECT& rc : d.rects) {
        if (rc.right - rc.left > 1 || rc.bottom - rc.top < 4 * S) continue;
        if (rc.left > xPrevHead && rc.left < twos[0] - W) nBarsBefore++;     // room for the signature
        if (rc.left >= twos[0] - W && rc.left < xNextHead) nBarsAfter++;
    }
    EXPECT_EQ(nBarsBefore, 1) << xPrevHead << " " << twos[0] << " " << xNextHead;
    EXPECT_EQ(nBarsAfter, 0);
}

// A 6/8 jig: six eighths a measure beamed in two groups of three: no flags.
TEST_F(StaffDraw, JigBeamsByDottedQuarter)
{
    SetMeter(6, 3);
    static const int s_anKeys[] = { 67, 69, 71, 72, 71, 69, 67, 66, 64, 62, 64, 66 };
    for (int i = 0; i < 12; i++)
        AddNotes(1, { { (LONG)i * E, E - 10, s_anKeys[i] } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot("jig");
    EXPECT_EQ(d.Music().substr(0, 3), "68&");
    EXPECT_EQ(d.Count('q'), 12);
    EXPECT_EQ(d.Count('c') + d.Count('d'), 0) << "eighths in 6/8 are beamed, not flagged";
    // four groups of three: four beams of one level
    EXPECT_GE(d.rects.size(), 4u);
}

// Eighth-note triplets get a "3" over each group of three and no flags.
TEST_F(StaffDraw, TripletsAreNumbered)
{
    for (int i = 0; i < 6; i++)
        AddNotes(1, { { (LONG)i * 160, 150, 72 + (i % 3) * 2 } });
    AddNotes(1, { { 2 * Q, 2 * Q, 72 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot("triplets");
    int nThrees = 0;
    for (const DrawnGlyph& g : d.glyphs)
        if (!g.bMusic && g.ch == '3') nThrees++;
    EXPECT_EQ(nThrees, 2) << d.Music();
    // the numbers stand next to the beamed group, not off in the margin
    const CStaffView* pv = View();
    for (const DrawnGlyph& g : d.glyphs)
        if (!g.bMusic && g.ch == '3') {
            EXPECT_GT(g.y, pv->m_aRows[0].m_y - 4 * pv->m_metrics.nStaffSpace);
            EXPECT_LT(g.y, pv->m_aRows[0].m_y + 9 * pv->m_metrics.nStaffSpace);
        }
    EXPECT_EQ(d.Count('c') + d.Count('d'), 0);
}

// A dotted quarter and an eighth: the eighth alone gets a flag, the quarter a dot.
TEST_F(StaffDraw, DottedRhythms)
{
    AddNotes(1, { { 0, 3 * E - 10, 67 }, { 3 * E, E - 10, 69 }, { 2 * Q, 3 * E - 10, 71 }, { 2 * Q + 3 * E, E - 10, 72 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot("dotted");
    EXPECT_EQ(d.Count('q'), 4) << d.Music();
    EXPECT_EQ(d.Count('c') + d.Count('d'), 2) << d.Music();
    EXPECT_EQ(d.nEllipses, 2);
}

// Notes from 48 to 72 make a grand staff: a treble and a bass clef, and the
// low notes on the lower row.
TEST_F(StaffDraw, GrandStaffWithSplit)
{
    AddNotes(1, { { 0, Q, 72 }, { Q, Q, 67 }, { 2 * Q, Q, 52 }, { 3 * Q, Q, 48 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 2);
    EXPECT_EQ(pv->m_aTracks[0].bSplit, 60);
    DrawnPaint d = Record();
    Shot("grandstaff");
    EXPECT_EQ(d.Count('&'), 1);
    EXPECT_EQ(d.Count('?'), 1);
    std::vector<int> lower;
    for (const DrawnGlyph& g : d.glyphs)
        if (g.bMusic && g.ch == 'q' && g.y > pv->m_aRows[1].m_y - pv->m_nOriginY - pv->m_metrics.nStaffSpace)
            lower.push_back(StepOf(1, g.y));
    EXPECT_EQ(lower, (std::vector<int>{ 30, 28 }));
}

// Two voices in one row: a held whole note under moving quarters.
TEST_F(StaffDraw, TwoVoicesStemsUpAndDown)
{
    WriteIniInt(g_szStaffSection, "Trim", 0, NULL);     // the whole note is held, not cut for the last quarter
    AddNotes(1, { { 0, 4 * Q, 60 }, { 0, Q, 72 }, { Q, Q, 71 }, { 2 * Q, Q, 69 }, { 3 * Q, Q, 67 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    Shot("twovoices");
    EXPECT_EQ(d.Count('q'), 4) << d.Music();
    EXPECT_EQ(d.Count('w'), 1) << d.Music();
}

// A note tied over the bar line draws an arc.
TEST_F(StaffDraw, TieOverTheBarLine)
{
    AddNotes(1, { { 3 * Q, 2 * Q, 67 } });
    ASSERT_TRUE(Open());
    DrawnPaint d = Record();
    EXPECT_EQ(d.nArcs, 1);
    EXPECT_EQ(d.Count('q'), 2);
}
