// The text layers of a Staff view as a paint records them: lyrics with
// hyphens and extenders, chord names with music-font signs and fret grids,
// mixed-font dynamics, hairpins and pedal marks, each at its anchor.
#include "staffviewtest.h"
#include <algorithm>
#include "support/screenshot.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/services.h"
#include "shell/helpers/inifile.h"
#include "staff/view/stafftext.h"
#include "core/eventselection.h"

namespace {

// Ticks in a quarter note: a 4/4 bar is 4 * Q = 1920 ticks, and the eighths of the lyric tests
// start Q / 2 = 240 apart.
const int Q = 480;

// One text output record together with the font, alignment and colour that were in force when it
// was drawn. x and y are the reference point of the call; which corner of the text that is depends
// on uAlign.
struct TextRun {
    std::string s;
    int x, y;
    UINT uAlign;
    std::wstring face;
    int nWeight;
    BOOL bItalic;
    BOOL bMusic;
    COLORREF cr;
};
struct Line { int x1, y1, x2, y2; };

// What Rec collects from one metafile, in drawing order. Tests rely on that order, for instance
// when they take runs[0] or compare the joined strings.
struct Recording {
    std::vector<TextRun> runs;
    std::vector<Line> lines;
    std::vector<RECT> ellipses;
    int nArcs = 0;
    // Matches the whole string exactly, case and spaces included: a syllable drawn as " le " is
    // not found by "le".
    std::vector<TextRun> Find(const std::string& s) const
    {
        std::vector<TextRun> v;
        for (const TextRun& r : runs)
            if (r.s == s) v.push_back(r);
        return v;
    }
    int Count(const std::string& s) const { return (int)Find(s).size(); }
};

// The drawing state carried from one metafile record to the next. A text or line record holds
// neither font, colour nor starting point, so these have to be remembered from the records before
// it.
struct RecState {
    Recording* pOut;
    std::vector<std::pair<DWORD, LOGFONTW>> fonts;
    LOGFONTW lfCur = {};
    UINT uAlign = 0;
    POINT pt = {};
    COLORREF cr = 0;
};

// Called by EnumEnhMetaFile for each record in turn. State records update the RecState, drawing
// records append to its Recording, and other kinds are passed over. Nothing is played to a device,
// and the return value 1 keeps the enumeration going.
int CALLBACK Rec(HDC, HANDLETABLE*, const ENHMETARECORD* p, int, LPARAM lParam)
{
    RecState& st = *(RecState*)lParam;
    switch (p->iType) {
    case EMR_EXTCREATEFONTINDIRECTW: {
        const EMREXTCREATEFONTINDIRECTW* q = (const EMREXTCREATEFONTINDIRECTW*)p;
        st.fonts.push_back({ q->ihFont, q->elfw.elfLogFont });
        break;
    }
    case EMR_SELECTOBJECT: {
        DWORD ih = ((const EMRSELECTOBJECT*)p)->ihObject;
        // The loop runs on after a match so that the newest font wins when a metafile has used the
        // same index twice. An index that belongs to no recorded font, such as that of a pen,
        // leaves the current font as it is.
        for (auto& f : st.fonts)
            if (f.first == ih) st.lfCur = f.second;
        break;
    }
    // The text alignment record is a header followed by one DWORD, the same layout as the select
    // record, so ihObject reads the alignment flags here.
    case EMR_SETTEXTALIGN: st.uAlign = ((const EMRSELECTOBJECT*)p)->ihObject; break;
    case EMR_SETTEXTCOLOR: st.cr = ((const EMRSETTEXTCOLOR*)p)->crColor; break;
    case EMR_MOVETOEX: st.pt = { ((const EMRMOVETOEX*)p)->ptl.x, ((const EMRMOVETOEX*)p)->ptl.y }; break;
    case EMR_LINETO: {
        POINTL q = ((const EMRLINETO*)p)->ptl;
        st.pOut->lines.push_back({ (int)st.pt.x, (int)st.pt.y, (int)q.x, (int)q.y });
        // LineTo also moves the current position, so a second LineTo without a MoveToEx starts
        // where this one ended.
        st.pt = { q.x, q.y };
        break;
    }
    case EMR_ELLIPSE: {
        RECTL r = ((const EMRELLIPSE*)p)->rclBox;
        st.pOut->ellipses.push_back({ r.left, r.top, r.right, r.bottom });
        break;
    }
    case EMR_ARC: st.pOut->nArcs++; break;
    case EMR_EXTTEXTOUTW: {
        const EMREXTTEXTOUTW* q = (const EMREXTTEXTOUTW*)p;
        // offString counts bytes from the start of the record, hence the cast to BYTE before
        // adding.
        const WCHAR* pw = (const WCHAR*)((const BYTE*)q + q->emrtext.offString);
        TextRun r;
        // Keeps only the low byte of each UTF-16 unit, so 0x0071 and 0xF071 both become "q" and
        // the tests can compare plain strings.
        for (DWORD i = 0; i < q->emrtext.nChars; i++) r.s += (char)(pw[i] & 0xFF);
        r.x = q->emrtext.ptlReference.x;
        r.y = q->emrtext.ptlReference.y;
        r.uAlign = st.uAlign;
        r.face = st.lfCur.lfFaceName;
        r.nWeight = st.lfCur.lfWeight;
        r.bItalic = st.lfCur.lfItalic;
        // Tells which face the font was created with, not which one the system chose for it, so
        // the flag does not prove that the music font is installed.
        r.bMusic = lstrcmpiW(st.lfCur.lfFaceName, L"OrvNote") == 0;
        r.cr = st.cr;
        st.pOut->runs.push_back(r);
        break;
    }
    }
    return 1;
}

} // namespace

class StaffText : public StaffViewTest {
protected:
    // Sorts after each append, so tests may add texts and controllers after the notes and out of
    // time order. An event's index can change with a later Add; look it up once all events are in.
    void Add(int nTrack, CEVENT e)
    {
        CSTREAM* p = Track(nTrack)->m_streams.GETAT(0);
        p->APPEND(e);
        p->TEMPORALSORT();
    }
    void Text(int nKind, LONG t, const char* psz)
    {
        CEVENT e(nKind, psz);
        e.SETTIME(t);
        Add(1, e);
    }
    // one of the layers (or, with pfn NULL, the whole paint) into a recording
    Recording RecordLayers(void (*pfn)(HDC, CStaffView*, LONG, LONG, BOOL) = nullptr, LONG lOld = 0, LONG lNew = 0,
                           BOOL bFull = TRUE)
    {
        // The layer function draws into a metafile on the pane's device context, and the records
        // are then read back through Rec. bFull, lOld and lNew matter only with a layer function;
        // the whole paint ignores them.
        Recording out;
        CStaffView* pv = View();
        HDC hdcRef = GetDC(pv->m_hwndPane);
        HDC hdc = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
        RECT rc;
        GetClientRect(pv->m_hwndPane, &rc);
        int nMeasure = 1, b, k;
        // Only the measure is used; beat and tick are fetched because the call returns all three.
        g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &nMeasure, &b, &k);
        if (pfn) {
            // the anchors come from a paint of the notes
            HDC hdcNull = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
            PaintStaves(hdcNull, pv->m_hwndPane, pv, nMeasure, pv->m_nOriginX, rc.right, FALSE);
            // Closing turns the device context into a metafile handle, which must be deleted even
            // though this paint is thrown away.
            DeleteEnhMetaFile(CloseEnhMetaFile(hdcNull));
            pfn(hdc, pv, lOld, lNew, bFull);
        } else {
            PaintStaves(hdc, pv->m_hwndPane, pv, nMeasure, pv->m_nOriginX, rc.right, FALSE);
        }
        HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
        ReleaseDC(pv->m_hwndPane, hdcRef);
        RecState st;
        st.pOut = &out;
        // No device context is needed because Rec only reads the records and plays none of them.
        EnumEnhMetaFile(NULL, hemf, Rec, &st, NULL);
        DeleteEnhMetaFile(hemf);
        return out;
    }
    void Shot(const char* psz)
    {
        // RDW_UPDATENOW makes the window and its children paint before the call returns, so the
        // screenshot shows the state the test has just set up.
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        SaveScreenshot(psz, m_hwnd);
    }
    // x of the heads drawn, in order
    std::vector<int> HeadXs(const Recording& r)
    {
        // The glyph "q" is the head of quarters and eighths alike. A half note is drawn with "h"
        // and would not be listed, so tests that index into this vector use short notes only.
        std::vector<int> v;
        for (const TextRun& t : r.runs)
            if (t.bMusic && t.s == "q") v.push_back(t.x);
        return v;
    }
    // Both read the metrics of the open view, so call them only after Open has succeeded.
    int W() { return View()->m_metrics.nHeadWidth; }
    int S() { return View()->m_metrics.nStaffSpace; }
};

// ---- lyrics

struct LyricCase {
    // Serves as the screenshot's name and as the suffix of the test's name, so it may hold only
    // characters that GoogleTest accepts there.
    const char* pszName;
    std::vector<std::pair<int, const char*>> syllables;     // note index, text
    int nHyphensMin, nHyphensMax;       // "-" runs between the first two
    std::vector<int> extenderEnds;      // the note each extender line reaches
};
class StaffLyrics : public StaffText, public ::testing::WithParamInterface<LyricCase> {};

// Eight eighths in a bar of 4/4 and the syllables on some of them.
TEST_P(StaffLyrics, HyphensAndExtenders)
{
    const LyricCase& c = GetParam();
    for (int i = 0; i < 8; i++)
        AddNotes(1, { { (LONG)i * Q / 2, Q / 2 - 10, 67 } });
    for (auto& s : c.syllables)
        Text(EVK_LYRIC, (LONG)s.first * Q / 2, s.second);
    ASSERT_TRUE(Open());
    // The first recording holds the lyric layer alone, so its runs are syllables and hyphens and
    // its lines are extenders. The second is the whole paint and is needed for the x of the note
    // heads.
    Recording r = RecordLayers(DrawLyricLayer);
    Recording all = RecordLayers();
    Shot(c.pszName);
    std::vector<int> heads = HeadXs(all);
    ASSERT_GE(heads.size(), 8u);
    const CStaffRow& row = View()->m_aRows[0];
    // each syllable " text " centred under its note, its top on the note bottom
    std::vector<TextRun> syl;
    for (const TextRun& t : r.runs)
        if (t.s != "-") syl.push_back(t);
    ASSERT_EQ(syl.size(), c.syllables.size());
    for (size_t i = 0; i < syl.size(); i++) {
        // A syllable is drawn with a space on either side, and its trailing hyphen is a mark for
        // the layer, not text. "Hap-" becomes " Hap- ", whose last character but one is the
        // hyphen, and after the erase " Hap " is expected.
        std::string want = std::string(" ") + c.syllables[i].second + " ";
        if (want[want.size() - 2] == '-') want.erase(want.size() - 2, 1);
        EXPECT_EQ(syl[i].s, want);
        // TA_TOP is 0 and cannot be tested as a bit. Masking with all the alignment bits in
        // question and comparing the result shows that neither bottom nor baseline is set.
        EXPECT_EQ(syl[i].uAlign & (TA_CENTER | TA_BOTTOM | TA_BASELINE), (UINT)(TA_CENTER | TA_TOP));
        EXPECT_EQ(syl[i].y, row.m_nNoteBottom);
        EXPECT_EQ(syl[i].x, heads[c.syllables[i].first] + W() / 2) << i;
    }
    // Every hyphen has to lie between the first two syllables, so a case may hyphenate only its
    // first one and needs at least two.
    int nHyphens = 0;
    for (const TextRun& t : r.runs)
        if (t.s == "-") {
            nHyphens++;
            EXPECT_GT(t.x, syl[0].x);
            EXPECT_LT(t.x, syl[1].x);
        }
    EXPECT_GE(nHyphens, c.nHyphensMin);
    EXPECT_LE(nHyphens, c.nHyphensMax);
    // each to the right side of the last note held before the next syllable
    std::vector<int> ends;
    for (const Line& l : r.lines) {
        EXPECT_EQ(l.y1, l.y2);
        EXPECT_GT(l.y1, row.m_nNoteBottom);
        // An extender ends at the right side of a head, so x2 less the head width must equal some
        // head's x. If none fits, find returns the end and k becomes heads.size(), which no case
        // expects.
        int k = (int)(std::find(heads.begin(), heads.end(), l.x2 - W()) - heads.begin());
        ends.push_back(k);
    }
    EXPECT_EQ(ends, c.extenderEnds);
}
// The last syllable of each case sits on note 7, the last of the bar. It has no later note to be
// held to, so no extender is expected from it.
INSTANTIATE_TEST_SUITE_P(Cases, StaffLyrics, ::testing::Values(
    // two notes later: hyphens between, at least one; "py" is held to note 6
    LyricCase{ "hyphens", { { 0, "Hap-" }, { 2, "py" }, { 7, "end" } }, 1, 3, { 6 } },
    LyricCase{ "narrowhyphen", { { 0, "a-" }, { 1, "men" }, { 7, "end" } }, 1, 1, { 6 } },
    // a word on the first of three notes: an extender to the third
    LyricCase{ "extender", { { 0, "Love" }, { 3, "me" }, { 7, "end" } }, 0, 0, { 2, 6 } },
    // every word on the last note before the next syllable: no extender
    LyricCase{ "noextender", { { 0, "Yes" }, { 1, "sir" }, { 2, "I" }, { 3, "can" }, { 4, "boo" }, { 5, "gie" },
                               { 6, "all" }, { 7, "night" } }, 0, 0, {} }),
    [](const auto& i) { return std::string(i.param.pszName); });

// A hyphenated syllable before the first shown measure: hyphens run from the
// pane's left edge, or with StaffViewLyricsLeadingHyphen from the first
// measure's start, to the next syllable.
TEST_F(StaffText, ACarriedHyphenStartsAtTheEdgeOrTheFirstMeasure)
{
    for (int i = 0; i < 8; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, 67 } });
    Text(EVK_LYRIC, 3 * Q, "Hal-");
    Text(EVK_LYRIC, 6 * Q, "le");
    ASSERT_TRUE(Open());
    // Pages right so that "Hal-" at 3 * Q = 1440, the last quarter of bar 1, lies before the first
    // shown measure, while "le" at 6 * Q = 2880 in bar 2 is still drawn.
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    CStaffView* pv = View();
    for (int bLeading = 0; bLeading < 2; bLeading++) {
        // The view stays open between the two passes, so the setting has to take effect at the
        // next paint.
        WriteIniInt("WinMolv", "StaffViewLyricsLeadingHyphen", bLeading, NULL);
        Recording r = RecordLayers(DrawLyricLayer);
        ASSERT_EQ(r.Count(" le "), 1);
        std::vector<TextRun> dashes = r.Find("-");
        ASSERT_GE(dashes.size(), 1u);
        // Without the setting the gap begins at x 0, the pane's left edge; with it, at the slot's
        // x less the leading space in front of it.
        int xFrom = bLeading ? pv->m_aSlots[1].m_x - pv->m_aSlots[1].m_nLeading : 0;
        int xTo = r.Find(" le ")[0].x;
        for (const TextRun& t : dashes) {
            EXPECT_GT(t.x, xFrom);
            EXPECT_LT(t.x, xTo);
        }
        // centred in the gap
        int nMid = (dashes.front().x + dashes.back().x) / 2;
        EXPECT_NEAR(nMid, (xFrom + xTo - 40) / 2, 5 * W()) << bLeading;
    }
    // The setting lives in the INI file and outlasts the view, so it is put back to 0 for the
    // tests that follow.
    WriteIniInt("WinMolv", "StaffViewLyricsLeadingHyphen", 0, NULL);
}

// ---- chords

struct ChordNameCase { const char* pszName; const char* pszText; const char* pszRuns; int nRaised; };
class StaffChordNames : public StaffText, public ::testing::WithParamInterface<ChordNameCase> {};

// The name's runs in order (text runs plain, signs in the music font marked by
// brackets), the signs raised off the text's bottom line.
TEST_P(StaffChordNames, NameWithMusicSigns)
{
    const ChordNameCase& c = GetParam();
    g_bStaffShowChordGrids = TRUE;
    AddNotes(1, { { 0, 4 * Q - 10, 67 } });
    Text(EVK_CHORD, 0, c.pszText);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawChordLayer);
    Shot(c.pszName);
    std::string s;
    int yText = 0, nRaised = 0;
    // Builds the string to compare: the runs "B", "b" in the music font and "7" give "B[b]7".
    // yText is complete only after this pass, so the raised signs are counted in a second one.
    for (const TextRun& t : r.runs) {
        if (t.bMusic) s += "[" + t.s + "]";
        else { s += t.s; yText = t.y; }
    }
    EXPECT_EQ(s, c.pszRuns);
    for (const TextRun& t : r.runs)
        if (t.bMusic) {
            // The bits of TA_BASELINE include that of TA_BOTTOM, so the whole mask is compared; a
            // nonzero result alone would not prove a baseline anchor.
            EXPECT_EQ(t.uAlign & TA_BASELINE, (UINT)TA_BASELINE);
            // y grows downwards, so a smaller y means higher on the page.
            if (t.y < yText) nRaised++;
        }
    EXPECT_EQ(nRaised, c.nRaised);
    // The case "[x]" draws no run at all, and back() must not be called on an empty vector.
    // Otherwise the last run stands a staff space above the highest note, with one pixel of slack.
    if (!r.runs.empty()) {
        EXPECT_LE(r.runs.back().y, View()->m_aRows[0].m_nNoteTop - S() + 1);
    }
}
// The cases also fix what is left out: leading spaces and anything in square brackets are not
// drawn, so a name that is only a bracket leaves nothing.
INSTANTIATE_TEST_SUITE_P(Cases, StaffChordNames, ::testing::Values(
    ChordNameCase{ "plainchord", "Cmaj7", "Cmaj7", 0 },
    ChordNameCase{ "flatseven", "Bb7", "B[b]7", 1 },
    ChordNameCase{ "sharpminor", "F#m", "F[#]m", 1 },
    ChordNameCase{ "bracketed", "  C [bass in E]", "C", 0 },
    ChordNameCase{ "emptyname", "[x]", "", 0 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// The arrays run over the strings 0 to 5. Fret 0 is an open string and finger -1 a muted one.
// nDots counts ellipses, both fretted dots and open circles: the open G has three of each, 6 in
// all, and the muted case three dots and two circles, 5.
struct GridCase { const char* pszName; int anFret[6]; int anFinger[6]; int nBase; const char* pszLabel; int nDots; int nArcs; };
class StaffChordGrids : public StaffText, public ::testing::WithParamInterface<GridCase> {};

TEST_P(StaffChordGrids, FretGrid)
{
    const GridCase& c = GetParam();
    g_bStaffShowChordGrids = TRUE;
    AddNotes(1, { { 0, 4 * Q - 10, 67 } });
    CEVENT e(EVK_CHORD, "G");
    ASSERT_TRUE(e.SETGRIDSTRINGCOUNT(6));
    for (int i = 0; i < 6; i++) {
        e.SETFRET(i, c.anFret[i]);
        e.SETFINGER(i, c.anFinger[i]);
    }
    // The base fret is computed from the event alone, so it is checked before anything is drawn.
    EXPECT_EQ(ChordGridBaseFret(e), c.nBase);
    Add(1, e);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawChordLayer);
    Shot(c.pszName);
    // six strings and five frets
    int nV = 0, nH = 0;
    // Vertical lines count as strings and horizontal ones as frets; a slanted line counts as
    // neither.
    for (const Line& l : r.lines) {
        if (l.x1 == l.x2) nV++;
        else if (l.y1 == l.y2) nH++;
    }
    EXPECT_GE(nV, 6);
    EXPECT_EQ(nH, 5);
    EXPECT_EQ((int)r.ellipses.size(), c.nDots);
    EXPECT_EQ(r.nArcs, c.nArcs);
    std::string labels;
    for (const TextRun& t : r.runs)
        if (t.s.find("fr.") != std::string::npos) labels += t.s;
    EXPECT_EQ(labels, c.pszLabel);
    EXPECT_EQ(r.Count("G"), 1) << "the name above the grid";
    // the name stands above the grid's top fret line
    int yTopFret = 1 << 20;
    for (const Line& l : r.lines) if (l.y1 == l.y2 && l.y1 < yTopFret) yTopFret = l.y1;
    EXPECT_LT(r.Find("G")[0].y, yTopFret);
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffChordGrids, ::testing::Values(
    // an open G: frets below 5 start at the nut, no label; three open strings
    GridCase{ "opengrid", { 3, 2, 0, 0, 0, 3 }, { 2, 1, 0, 0, 0, 3 }, 0, "", 6, 0 },
    // frets 5 to 7 start at fret 4; the label names the last dotted string's fret
    GridCase{ "barregrid", { 5, 7, 7, 6, 5, 5 }, { 1, 3, 4, 2, 1, 1 }, 4, "5 fr.", 6, 1 },
    // a muted string draws an X, not a circle
    GridCase{ "mutedgrid", { 0, 3, 2, 0, 1, 0 }, { -1, 3, 2, 0, 1, 0 }, 0, "", 5, 0 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// ---- expressions and hairpins

struct ExprCase { const char* pszName; const char* pszText; const char* pszRuns; };
class StaffExpressions : public StaffText, public ::testing::WithParamInterface<ExprCase> {};

// Each run and its font: "i" italic, "B" bold italic.
TEST_P(StaffExpressions, Fonts)
{
    const ExprCase& c = GetParam();
    AddNotes(1, { { 0, 4 * Q - 10, 67 } });
    Text(EVK_EXPRESSION, 0, c.pszText);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawExpressionLayer);
    Shot(c.pszName);
    std::string s;
    for (const TextRun& t : r.runs) {
        EXPECT_TRUE(t.bItalic) << t.s;
        // A weight of 700 is bold. "mf" gives "i:m|B:f|": one run in italic and one in bold
        // italic.
        s += (t.nWeight >= 700 ? "B:" : "i:") + t.s + "|";
    }
    EXPECT_EQ(s, c.pszRuns);
    if (!r.runs.empty()) {
        EXPECT_EQ(r.runs[0].y, View()->m_aRows[0].m_nNoteBottom + 2 * S());
    }
}
// Neighbouring letters of the same font share a run, as "pp" shows, while "sfz" is split in three.
// Of a text with several lines only the first is drawn.
INSTANTIATE_TEST_SUITE_P(Cases, StaffExpressions, ::testing::Values(
    ExprCase{ "mf", "mf", "i:m|B:f|" },
    ExprCase{ "sfz", "sfz", "i:s|B:f|i:z|" },
    ExprCase{ "pp", "pp", "B:pp|" },
    ExprCase{ "cresc", "cresc.", "i:cresc.|" },
    ExprCase{ "dolce", "dolce\nsecond line", "i:dolce|" }),
    [](const auto& i) { return std::string(i.param.pszName); });

// A dashed expression ("rit.-") draws dashes up to the next expression.
TEST_F(StaffText, ADashedExpressionRunsToTheNext)
{
    for (int i = 0; i < 8; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, 67 } });
    // The trailing hyphen asks for the dashes and is not part of the word, so the text run is
    // expected as "rit." and each dash as a run of its own.
    Text(EVK_EXPRESSION, 0, "rit.-");
    Text(EVK_EXPRESSION, 6 * Q, "a tempo");
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawExpressionLayer);
    ASSERT_EQ(r.Count("rit."), 1);
    ASSERT_EQ(r.Count("a tempo"), 1);
    int nDashes = r.Count("-");
    EXPECT_GE(nDashes, 1);
    for (const TextRun& t : r.Find("-")) {
        EXPECT_GT(t.x, r.Find("rit.")[0].x);
        EXPECT_LT(t.x, r.Find("a tempo")[0].x);
    }
}

struct HairpinCase { const char* pszName; BOOL bCrescendo; };
class StaffHairpins : public StaffText, public ::testing::WithParamInterface<HairpinCase> {};

TEST_P(StaffHairpins, OpensTheRightWay)
{
    const HairpinCase& c = GetParam();
    for (int i = 0; i < 8; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, 67 } });
    CEVENT e(EVK_HAIRPIN);
    // Starts on the second note and lasts two quarters, so it ends at 3 * Q = 1440, where the
    // fourth note begins.
    e.SETTIME(Q);
    e.SETDURATION(2 * Q);
    e.SETISCRESCENDO(c.bCrescendo);
    Add(1, e);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawExpressionLayer);
    Recording all = RecordLayers();
    Shot(c.pszName);
    ASSERT_EQ(r.lines.size(), 2u);
    // Half the opening of the wide end. MulDiv rounds to the nearest pixel: a staff space of 8
    // gives 5, and the two lines stand 10 apart there.
    int nFull = MulDiv(S(), 5, 8);
    const Line& a = r.lines[0];
    const Line& b = r.lines[1];
    // The first line recorded is the upper one. As y grows downwards, the lower line less the
    // upper one gives a gap that is 0 at the closed end and positive at the open end.
    int nStartGap = b.y1 - a.y1, nEndGap = b.y2 - a.y2;
    EXPECT_EQ(nStartGap, c.bCrescendo ? 0 : 2 * nFull);
    EXPECT_EQ(nEndGap, c.bCrescendo ? 2 * nFull : 0);
    std::vector<int> heads = HeadXs(all);
    ASSERT_GE(heads.size(), 4u);
    EXPECT_EQ(a.x1, heads[1]);              // from the second note's head
    EXPECT_GT(a.x2, heads[2]);              // past the third
    EXPECT_LE(a.x2, heads[3] + W());
    EXPECT_GE(std::min(a.y1, a.y2), View()->m_aRows[0].m_nNoteBottom + 2 * S());
}
INSTANTIATE_TEST_SUITE_P(Cases, StaffHairpins, ::testing::Values(
    HairpinCase{ "crescendo", TRUE }, HairpinCase{ "diminuendo", FALSE }),
    [](const auto& i) { return std::string(i.param.pszName); });

// ---- pedal marks

TEST_F(StaffText, PedalDownAndUpMarks)
{
    g_bStaffShowPedalEvents = TRUE;
    for (int i = 0; i < 4; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, 60 } });
    // Controller 64 is the sustain pedal in MIDI, down at 127 and up at 0. Controller 7 is the
    // volume; it falls between the two and must leave no mark.
    CEVENT down(EVK_CONTROL, 64, 127), up(EVK_CONTROL, 64, 0), other(EVK_CONTROL, 7, 100);
    down.SETTIME(0);
    up.SETTIME(3 * Q);
    other.SETTIME(Q);
    Add(1, down);
    Add(1, up);
    Add(1, other);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers(DrawPedalLayer);
    Recording all = RecordLayers();
    Shot("pedal");
    std::string s;
    for (const TextRun& t : r.runs) {
        EXPECT_TRUE(t.bMusic);
        s += t.s;
    }
    // Exactly one sign for each of the two pedal events, in time order, and nothing for the
    // volume.
    EXPECT_EQ(s, "P*");
    std::vector<int> heads = HeadXs(all);
    ASSERT_EQ(r.runs.size(), 2u);
    ASSERT_GE(heads.size(), 4u);
    EXPECT_EQ(r.runs[0].x, heads[0] + W() / 2);
    EXPECT_EQ(r.runs[1].x, heads[3] + W() / 2);
    const CStaffView* pv = View();
    EXPECT_EQ(r.runs[0].y, pv->m_aRows[0].m_nNoteBottom + S() / 2 + pv->m_boxPedal.cy);
}

// ---- all four at once, and the incremental mode

TEST_F(StaffText, EveryLayerInOnePaintAndShot)
{
    g_bStaffShowPedalEvents = TRUE;
    g_bStaffShowChordGrids = TRUE;
    static const int s_an[] = { 67, 69, 71, 72, 74, 72, 71, 69 };
    for (int i = 0; i < 8; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, s_an[i] } });
    Text(EVK_LYRIC, 0, "Ma-");
    Text(EVK_LYRIC, Q, "ry");
    Text(EVK_LYRIC, 2 * Q, "had");
    Text(EVK_LYRIC, 4 * Q, "a");
    Text(EVK_CHORD, 0, "Bb7");
    Text(EVK_CHORD, 4 * Q, "F#m");
    Text(EVK_EXPRESSION, 0, "mf");
    CEVENT h(EVK_HAIRPIN);
    h.SETTIME(4 * Q);
    h.SETDURATION(3 * Q);
    h.SETISCRESCENDO(TRUE);
    Add(1, h);
    CEVENT down(EVK_CONTROL, 64, 127), up(EVK_CONTROL, 64, 0);
    down.SETTIME(0);
    up.SETTIME(3 * Q);
    Add(1, down);
    Add(1, up);
    ASSERT_TRUE(Open());
    Recording r = RecordLayers();
    Shot("alllayers");
    EXPECT_EQ(r.Count(" Ma "), 1);
    EXPECT_EQ(r.Count(" ry "), 1);
    EXPECT_EQ(r.Count("B"), 1);
    EXPECT_EQ(r.Count("m"), 2);      // "F#m" and "mf"
    // the chord above the staff, the lyrics below it, the dynamics below the lyrics
    const CStaffRow& row = View()->m_aRows[0];
    // m_y is the top staff line and m_y + 4 * S() the bottom one, as five lines enclose four
    // spaces.
    EXPECT_LT(r.Find("B")[0].y, row.m_y);
    EXPECT_GT(r.Find(" Ma ")[0].y, row.m_y + 4 * S());
    // Find is exact and minds case, so the "F" of the chord name is not mistaken for the "f" of
    // "mf".
    EXPECT_GT(r.Find("f").back().y, r.Find(" Ma ")[0].y);
}

// Between two times inside one syllable's span nothing changes colour; a step
// across the next syllable redraws exactly the two whose state changed.
TEST_F(StaffText, IncrementalRedrawsOnlyWhatChangesColour)
{
    for (int i = 0; i < 4; i++) AddNotes(1, { { (LONG)i * Q, Q - 10, 67 } });
    Text(EVK_LYRIC, 0, "one");
    Text(EVK_LYRIC, Q, "two");
    Text(EVK_LYRIC, 2 * Q, "three");
    ASSERT_TRUE(Open());
    EXPECT_EQ(RecordLayers(DrawLyricLayer, 10, 10, FALSE).runs.size(), 0u);
    // Ticks 10 and 200 both fall within "one", which lasts from 0 to 480, so no syllable changes
    // state.
    EXPECT_EQ(RecordLayers(DrawLyricLayer, 10, 200, FALSE).runs.size(), 0u);
    // From 200 to 490 the time passes 480, where "two" begins: "one" goes back to black and "two"
    // takes the colour of a sounding note. "three" at 960 is not reached.
    Recording r = RecordLayers(DrawLyricLayer, 200, Q + 10, FALSE);
    ASSERT_EQ(r.runs.size(), 2u);
    EXPECT_EQ(r.runs[0].s, " one ");
    EXPECT_EQ(r.runs[0].cr, RGB(0, 0, 0));
    EXPECT_EQ(r.runs[1].s, " two ");
    EXPECT_EQ(r.runs[1].cr, GetRoleColor(STAFF_ROLE_NOTEON));
    // the last one plays for ever once started
    EXPECT_EQ(RecordLayers(DrawLyricLayer, 2 * Q + 5, 50 * Q, FALSE).runs.size(), 0u);
}

// ---- the colours of notes and texts

struct ColorCase {
    const char* pszName;
    // The conditions are combined on purpose in the cases, to show which one wins when several
    // hold.
    BOOL bSelect, bDrag, bPlaying, bPrinting, bInactive;
    int nRole;              // -1 black, -2 grey
};
class StaffColors : public StaffText, public ::testing::WithParamInterface<ColorCase> {
protected:
    // Clears the drag and playing state before the base class tears down, while the view can still
    // be reached. The playing flag is global and would otherwise carry over into the next test.
    void TearDown() override
    {
        if (CStaffView* pv = View()) {
            pv->m_pDraggedClip = nullptr;
            pv->m_nDraggedIndex = -1;
        }
        g_bPlaying = FALSE;
        StaffText::TearDown();
    }
};

// Middle C (a ledger line) and its lyric: in the colour of the rule; the
// notes around it black.
TEST_P(StaffColors, NoteAndLyric)
{
    const ColorCase& c = GetParam();
    AddNotes(1, { { 0, Q - 10, 67 }, { Q, Q - 10, 60 }, { 2 * Q, Q - 10, 67 } });
    Text(EVK_LYRIC, Q, "sel");
    ASSERT_TRUE(Open());
    CSTREAM* p = Track(1)->m_streams.GETAT(0);
    // The indices are looked up in the sorted stream, since the lyric was added last but stands
    // among the notes by its time.
    int iNote = -1, iLyric = -1;
    for (int i = 0; i < p->GETCOUNT(); i++) {
        if (p->GETAT(i).GETKIND() == EVK_NOTE && p->GETAT(i).GETKEY() == 60) iNote = i;
        if (p->GETAT(i).GETKIND() == EVK_LYRIC) iLyric = i;
    }
    ASSERT_GE(iNote, 0);
    CStaffView* pv = View();
    if (c.bSelect) {
        ASSERT_TRUE(pv->m_pSelection);
        pv->m_pSelection->SelectEventRange(p, iNote);
        if (iLyric >= 0) pv->m_pSelection->SelectEventRange(p, iLyric);
    }
    if (c.bDrag) {
        pv->m_pDraggedClip = p;
        pv->m_nDraggedIndex = (short)iNote;
    }
    // Tick 580 lies inside the middle note, which sounds from 480 to 950, and inside its lyric's
    // span.
    if (c.bPlaying) { g_bPlaying = TRUE; pv->m_lShownNow = Q + 100; }
    pv->m_bPrinting = c.bPrinting;
    pv->m_bActive = !c.bInactive;
    Recording r = RecordLayers();
    // Both flags are set for this one recording only and go back to the normal state before any
    // check can end the test.
    pv->m_bPrinting = FALSE;
    pv->m_bActive = 1;
    COLORREF crWant = c.nRole == -1 ? RGB(0, 0, 0) : c.nRole == -2 ? RGB(128, 128, 128) : GetRoleColor(c.nRole);
    std::vector<COLORREF> heads;
    for (const TextRun& t : r.runs)
        if (t.bMusic && t.s == "q") heads.push_back(t.cr);
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0], RGB(0, 0, 0));
    EXPECT_EQ(heads[1], crWant);
    EXPECT_EQ(heads[2], RGB(0, 0, 0));
    // The dragged index names the note alone, so crWant says nothing about the lyric in a drag
    // case.
    if (!c.bDrag) {
        ASSERT_EQ(r.Count(" sel "), 1);
        EXPECT_EQ(r.Find(" sel ")[0].cr, crWant);
    }
}
// Read as an order of precedence: printing makes everything black whatever else holds, playing
// beats selection, dragging beats selection, and a selection shows only in an active view.
INSTANTIATE_TEST_SUITE_P(Cases, StaffColors, ::testing::Values(
    ColorCase{ "plain", FALSE, FALSE, FALSE, FALSE, FALSE, -1 },
    ColorCase{ "selected", TRUE, FALSE, FALSE, FALSE, FALSE, STAFF_ROLE_VALUES },
    ColorCase{ "selectedinactive", TRUE, FALSE, FALSE, FALSE, TRUE, -1 },
    ColorCase{ "dragged", TRUE, TRUE, FALSE, FALSE, FALSE, -2 },
    ColorCase{ "playing", TRUE, FALSE, TRUE, FALSE, FALSE, STAFF_ROLE_NOTEON },
    ColorCase{ "printing", TRUE, TRUE, TRUE, TRUE, FALSE, -1 }),
    [](const auto& i) { return std::string(i.param.pszName); });

// A short note stays lit for half the display unit plus one tick.
TEST_F(StaffText, AShortNoteIsLitAtLeastHalfAUnit)
{
    AddNotes(1, { { 0, 30, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    pv->m_nResolution = 2;
    // With resolution 2 the unit is 480 >> 2 = 120 ticks, half of it is 60, and one more makes 61,
    // about twice the 30 ticks this note lasts.
    EXPECT_EQ(StaffMinLitTicks(pv), (480 >> 3) + 1);
}

// nDur32 counts thirty-seconds: 8 is a quarter, 4 an eighth and 24 a dotted half. pszMusic lists
// the glyphs in drawing order, the head first and then the accidental.
struct GlyphCase { const char* pszName; int nDur32; BOOL bStem, bLonger; const char* pszMusic; int nArcs; };
class StaffNoteGlyph : public StaffText, public ::testing::WithParamInterface<GlyphCase> {};

// One head drawn alone, as the highlight and the Draw tool's ghost use it.
TEST_P(StaffNoteGlyph, DrawsOneHead)
{
    const GlyphCase& c = GetParam();
    AddNotes(1, { { 0, 4 * Q, 72 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    // The item is built by hand with only its step and spelling set. The head drawn is this one
    // and not the note in the track.
    CNoteItem note = {};
    note.m_nStep = 33;          // B below middle C: a ledger line
    note.m_bSpelling = 'b';
    COLORREF cr = RGB(200, 0, 0);
    HDC hdcRef = GetDC(pv->m_hwndPane);
    HDC hdc = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
    DrawNoteGlyph(hdc, pv, 0, &note, c.nDur32, 100, 100, 0, cr, c.bStem, c.bLonger);
    HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
    ReleaseDC(pv->m_hwndPane, hdcRef);
    Recording g;
    RecState st;
    st.pOut = &g;
    EnumEnhMetaFile(NULL, hemf, Rec, &st, NULL);
    DeleteEnhMetaFile(hemf);
    std::string s;
    for (const TextRun& t : g.runs) {
        s += t.s;
        // The colour given must reach every glyph, the accidental as well as the head.
        EXPECT_EQ(t.cr, cr) << t.s;
    }
    EXPECT_EQ(s, c.pszMusic);
    EXPECT_EQ(g.nArcs, c.nArcs);
    EXPECT_EQ(g.runs[0].y, StaffStepY(pv, 0, 33));
}
// Stem and dot are not text runs, so the dotted half shows only "hb". Its one arc comes with
// bLonger.
INSTANTIATE_TEST_SUITE_P(Cases, StaffNoteGlyph, ::testing::Values(
    GlyphCase{ "quarter", 8, FALSE, FALSE, "qb", 0 },
    GlyphCase{ "eighthwithstem", 4, TRUE, FALSE, "qbc", 0 },
    GlyphCase{ "dottedhalflonger", 24, TRUE, TRUE, "hb", 1 }),
    [](const auto& i) { return std::string(i.param.pszName); });
