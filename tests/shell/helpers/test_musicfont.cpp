// The music font: ORVNOTE.TTR from the program folder installs the way
// start-up installs it, GDI answers a symbol-font request for "OrvNote" with
// that face, and every glyph has the size and origin the staff drawing uses.
#include "common/testdirs.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>
#include "shell/helpers/musicfont.h"

// Every code the staff drawing uses, by role.
static const struct { char ch; const char* pszRole; } s_aGlyphs[] = {
    { '&', "treble clef" }, { 'O', "treble clef, octave below" }, { '?', "bass clef" },
    { 'B', "C clef" }, { 'w', "whole head" }, { 'h', "half head" }, { 'q', "filled head" },
    { 'c', "one flag up" }, { 'e', "two flags up" }, { 'j', "three flags up" },
    { 'd', "one flag down" }, { 'f', "two flags down" }, { 'l', "three flags down" },
    { 'r', "quarter rest" }, { 's', "eighth rest" }, { 't', "sixteenth rest" },
    { 'u', "thirty-second rest" }, { '#', "sharp" }, { 'b', "flat" }, { 'n', "natural" },
    { 'a', "double flat" }, { '!', "double sharp" }, { '0', "digit 0" }, { '1', "digit 1" },
    { '2', "digit 2" }, { '3', "digit 3" }, { '4', "digit 4" }, { '5', "digit 5" },
    { '6', "digit 6" }, { '7', "digit 7" }, { '8', "digit 8" }, { '9', "digit 9" },
    { 'P', "pedal down" }, { '*', "pedal up" },
};

static std::string ProgramFontFile()
{
    return ProgramDir() + "ORVNOTE.TTR";
}

static std::vector<char> ReadFileBytes(const std::string& path)
{
    std::vector<char> v;
    FILE* pf = fopen(path.c_str(), "rb");
    if (!pf) return v;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pf)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(pf);
    return v;
}

static bool WriteFileBytes(const std::string& path, const char* p, size_t n)
{
    FILE* pf = fopen(path.c_str(), "wb");
    if (!pf) return false;
    bool bOk = fwrite(p, 1, n, pf) == n;
    return fclose(pf) == 0 && bOk;
}

static HFONT CreateMusicFont(int nHeight, BYTE nCharSet = SYMBOL_CHARSET)
{
    return CreateFont(nHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, nCharSet,
                      OUT_TT_ONLY_PRECIS, 0, 0, 0, "OrvNote");
}

// A memory context with a music font of nHeight (its em) selected.
class FontDC {
public:
    explicit FontDC(int nHeight, BYTE nCharSet = SYMBOL_CHARSET)
        : m_hdc(CreateCompatibleDC(NULL)), m_hfont(CreateMusicFont(nHeight, nCharSet))
    {
        m_hfontOld = SelectObject(m_hdc, m_hfont);
    }
    ~FontDC()
    {
        SelectObject(m_hdc, m_hfontOld);
        DeleteObject(m_hfont);
        DeleteDC(m_hdc);
    }
    HDC Get() const { return m_hdc; }
    bool Metrics(char ch, GLYPHMETRICS* pgm) const
    {
        static const MAT2 mat = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
        return GetGlyphOutline(m_hdc, (BYTE)ch, GGO_METRICS, pgm, 0, NULL, &mat) != GDI_ERROR;
    }
    DWORD OutlineSize(char ch) const
    {
        static const MAT2 mat = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
        GLYPHMETRICS gm;
        return GetGlyphOutline(m_hdc, (BYTE)ch, GGO_NATIVE, &gm, 0, NULL, &mat);
    }
    std::string Face() const
    {
        char sz[LF_FACESIZE] = "";
        GetTextFace(m_hdc, sizeof sz, sz);
        return sz;
    }
private:
    HDC m_hdc;
    HFONT m_hfont;
    HGDIOBJ m_hfontOld;
};

// Installed as start-up installs it: the test program's folder holds the font
// file (copied from the program folder) and a stale resource from a past run.
class MusicFont : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string dir = ExeDir();
        RemoveMusicFont();              // whatever the shared set-up installed
        s_bCopied = CopyFile(ProgramFontFile().c_str(), (dir + "ORVNOTE.TTR").c_str(), FALSE);
        WriteFileBytes(dir + "ORVNOTE.FOR", "stale", 5);
    }
    static void TearDownTestSuite()
    {
        RemoveMusicFont();
        // the font file stays: later tests start the program's fonts from this folder
        DeleteFile((ExeDir() + "ORVNOTE.FOR").c_str());
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_bCopied) << "no " << ProgramFontFile();
        MusicFontResult res = MUSICFONT_NOT_ADDED;
        ASSERT_TRUE(InstallMusicFont(GetModuleHandle(NULL), &res));
        ASSERT_EQ(res, MUSICFONT_OK);
    }
    static BOOL s_bCopied;
};
BOOL MusicFont::s_bCopied = FALSE;

TEST_F(MusicFont, ReplacesStaleResourceAndGivesTheFace)
{
    std::vector<char> res = ReadFileBytes(ExeDir() + "ORVNOTE.FOR");
    EXPECT_GT(res.size(), 5u) << "the stale resource was not made again";

    // a symbol-font request, as every Staff view makes it
    FontDC dc(-35);
    EXPECT_EQ(dc.Face(), "OrvNote");
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc.Get(), &tm));
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
    // the very file, not a font of the same name from elsewhere
    std::vector<char> file = ReadFileBytes(ProgramFontFile());
    DWORD cb = GetFontData(dc.Get(), 0, 0, NULL, 0);
    ASSERT_EQ(cb, file.size());
    std::vector<char> data(cb);
    ASSERT_EQ(GetFontData(dc.Get(), 0, 0, data.data(), cb), cb);
    EXPECT_EQ(data, file);
}

TEST_F(MusicFont, EveryCodeHasItsGlyph)
{
    // also through a request without the symbol character set (chord names
    // and the preview make their own fonts)
    for (BYTE nCharSet : { (BYTE)SYMBOL_CHARSET, (BYTE)DEFAULT_CHARSET }) {
        FontDC dc(-35, nCharSet);
        ASSERT_EQ(dc.Face(), "OrvNote") << "character set " << (int)nCharSet;
        for (const auto& g : s_aGlyphs) {
            GLYPHMETRICS gm;
            ASSERT_TRUE(dc.Metrics(g.ch, &gm)) << g.pszRole;
            EXPECT_GT(dc.OutlineSize(g.ch), 0u) << g.pszRole << " '" << g.ch << "'";
            EXPECT_GT(gm.gmBlackBoxY, 1u) << g.pszRole;
            EXPECT_GT(gm.gmCellIncX, 0) << g.pszRole;
        }
        // a code outside the table has no outline: the check above can fail
        EXPECT_EQ(dc.OutlineSize('A'), 0u);
    }
}

// The rastral point sizes at 96 dpi, and the screen's default 26 points.
static const int s_aPoints[] = { 13, 18, 20, 22, 23, 26, 29, 33 };

TEST_F(MusicFont, HeadIsOneStaffSpaceAtEverySize)
{
    for (int nPoints : s_aPoints) {
        int nEm = MulDiv(nPoints, 96, 72);
        double dSpace = nEm / 5.0;          // the design's staff space
        FontDC dc(-nEm);
        GLYPHMETRICS q, h, w;
        ASSERT_TRUE(dc.Metrics('q', &q) && dc.Metrics('h', &h) && dc.Metrics('w', &w));
        EXPECT_NEAR((double)q.gmBlackBoxY, dSpace, 1.0) << nPoints << " points";
        // centred on the baseline: as much above it as below
        int nTop = q.gmptGlyphOrigin.y, nBottom = nTop - (int)q.gmBlackBoxY;
        EXPECT_LE(abs(nTop + nBottom), 1) << nPoints << " points";
        EXPECT_EQ(h.gmBlackBoxY, q.gmBlackBoxY) << nPoints << " points";
        EXPECT_EQ(w.gmBlackBoxY, q.gmBlackBoxY) << nPoints << " points";
        EXPECT_EQ(h.gmptGlyphOrigin.y, nTop) << nPoints << " points";
        EXPECT_EQ(w.gmptGlyphOrigin.y, nTop) << nPoints << " points";
        EXPECT_EQ(q.gmptGlyphOrigin.x, 0) << "heads start at their x";
    }
}

TEST_F(MusicFont, DigitsAreTwoSpacesCentredOnTheBaseline)
{
    for (int nPoints : s_aPoints) {
        int nEm = MulDiv(nPoints, 96, 72);
        FontDC dc(-nEm);
        for (char ch = '0'; ch <= '9'; ch++) {
            GLYPHMETRICS gm;
            ASSERT_TRUE(dc.Metrics(ch, &gm));
            int nTop = gm.gmptGlyphOrigin.y, nBottom = nTop - (int)gm.gmBlackBoxY;
            // the black box is whole pixels: each end may gain part of one
            EXPECT_NEAR((double)gm.gmBlackBoxY, 2 * nEm / 5.0, 1.5) << ch << " at " << nPoints;
            EXPECT_LE(abs(nTop + nBottom), 1) << ch << " at " << nPoints;
        }
    }
}

// Where each glyph reaches, in staff spaces above (+) and below (-) its
// baseline, as the staff drawing places them.
enum Anchor {
    CENTRED,        // as far above as below (heads, sharps, naturals, digits)
    HANGS,          // top on the baseline: an up flag hangs from the stem top
    RISES,          // bottom on the baseline: a down flag rises from the stem end
    SPANS,          // reaches at least from dLow up to dHigh
    WITHIN,         // top and bottom both between dLow and dHigh
};
static const struct {
    char ch; Anchor anchor; double dLow, dHigh; const char* pszWhy;
} s_aPlacements[] = {
    { '&', SPANS,   -2.0, 4.0,  "treble clef: on the G line, curl to above the top line" },
    { 'O', SPANS,   -3.0, 4.0,  "treble clef with its 8 below the staff" },
    { '?', WITHIN,  -2.4, 1.3,  "bass clef: on the F line, top at the top line" },
    { '?', SPANS,   -1.8, 0.8,  "bass clef: reaches the top line and two spaces down" },
    { 'B', CENTRED, 0, 0,       "C clef: centred on its line" },
    { 'B', SPANS,   -1.9, 1.9,  "C clef: the whole staff" },
    { 'q', CENTRED, 0, 0,       "filled head" },
    { 'h', CENTRED, 0, 0,       "half head" },
    { 'w', CENTRED, 0, 0,       "whole head" },
    { 'c', HANGS,   -2.5, 0,    "one flag up" },
    { 'e', HANGS,   -3.0, 0,    "two flags up" },
    { 'j', HANGS,   -3.5, 0,    "three flags up" },
    { 'd', RISES,   0, 2.5,     "one flag down" },
    { 'f', RISES,   0, 2.5,     "two flags down" },
    { 'l', RISES,   0, 3.5,     "three flags down" },
    { 'r', SPANS,   -1.0, 1.0,  "quarter rest around its step" },
    { 's', SPANS,   -0.8, 0.6,  "eighth rest around its step" },
    { 't', SPANS,   -1.8, 0.6,  "sixteenth rest around its step" },
    { 'u', SPANS,   -1.8, 1.6,  "thirty-second rest around its step" },
    { '#', CENTRED, 0, 0,       "sharp on its step" },
    { 'n', CENTRED, 0, 0,       "natural on its step" },
    { '!', CENTRED, 0, 0,       "double sharp on its step" },
    { 'b', WITHIN,  -0.8, 2.0,  "flat: the bowl on its step, the stem above" },
    { 'b', SPANS,   -0.5, 1.5,  "flat: the bowl on its step, the stem above" },
    { 'a', WITHIN,  -0.8, 2.0,  "double flat like the flat" },
    { 'a', SPANS,   -0.5, 1.5,  "double flat like the flat" },
    { '4', CENTRED, 0, 0,       "digit centred on its line" },
    { 'P', RISES,   0, 1.5,     "pedal down stands on the baseline" },
    { '*', RISES,   0, 1.0,     "pedal up stands on the baseline" },
};

TEST_F(MusicFont, GlyphsSitWhereTheStaffPutsThem)
{
    const int nEm = 400;                // a staff space of 80 units
    const double dSpace = nEm / 5.0, dTol = 0.05;
    FontDC dc(-nEm);
    for (const auto& p : s_aPlacements) {
        GLYPHMETRICS gm;
        ASSERT_TRUE(dc.Metrics(p.ch, &gm)) << p.pszWhy;
        double dTop = gm.gmptGlyphOrigin.y / dSpace;
        double dBottom = (gm.gmptGlyphOrigin.y - (int)gm.gmBlackBoxY) / dSpace;
        switch (p.anchor) {
        case CENTRED: EXPECT_NEAR(dTop + dBottom, 0, dTol) << p.pszWhy; break;
        case HANGS:
            EXPECT_NEAR(dTop, 0, dTol) << p.pszWhy;
            EXPECT_LE(dBottom, p.dLow) << p.pszWhy;
            break;
        case RISES:
            EXPECT_NEAR(dBottom, 0, dTol) << p.pszWhy;
            EXPECT_GE(dTop, p.dHigh) << p.pszWhy;
            break;
        case SPANS:
            EXPECT_LE(dBottom, p.dLow) << p.pszWhy;
            EXPECT_GE(dTop, p.dHigh) << p.pszWhy;
            break;
        case WITHIN:
            EXPECT_GE(dBottom, p.dLow) << p.pszWhy;
            EXPECT_LE(dTop, p.dHigh) << p.pszWhy;
            break;
        }
        if (p.anchor == HANGS || p.anchor == RISES) {
            // flags start at the stem's x and run to the right
            if (strchr("cejdfl", p.ch)) {
                EXPECT_LE(gm.gmptGlyphOrigin.x, 0) << p.pszWhy;
                EXPECT_GT(gm.gmptGlyphOrigin.x, -dSpace / 4) << p.pszWhy;
            }
        }
    }
    // more flags reach farther from the stem end
    GLYPHMETRICS g1, g2, g3;
    ASSERT_TRUE(dc.Metrics('c', &g1) && dc.Metrics('e', &g2) && dc.Metrics('j', &g3));
    EXPECT_LT(g1.gmBlackBoxY, g2.gmBlackBoxY);
    EXPECT_LT(g2.gmBlackBoxY, g3.gmBlackBoxY);
    ASSERT_TRUE(dc.Metrics('d', &g1) && dc.Metrics('f', &g2) && dc.Metrics('l', &g3));
    EXPECT_LT(g1.gmBlackBoxY, g2.gmBlackBoxY);
    EXPECT_LT(g2.gmBlackBoxY, g3.gmBlackBoxY);
    // the octave clef is the treble clef with something below it
    GLYPHMETRICS gG, gO;
    ASSERT_TRUE(dc.Metrics('&', &gG) && dc.Metrics('O', &gO));
    EXPECT_EQ(gO.gmptGlyphOrigin.y, gG.gmptGlyphOrigin.y);
    EXPECT_GE((int)gO.gmBlackBoxY - (int)gG.gmBlackBoxY, (int)(dSpace / 2));
}

// GDI may keep a font made for the same request: a check for a missing face
// asks for a height used nowhere else.
TEST_F(MusicFont, RemovedFontIsNoLongerGiven)
{
    {
        FontDC dc(-131);
        ASSERT_EQ(dc.Face(), "OrvNote");
    }
    RemoveMusicFont();
    {
        FontDC dc(-132);
        EXPECT_NE(dc.Face(), "OrvNote");
    }
    RemoveMusicFont();                  // twice is harmless
}

// Start-up's failures, each with the message the caller shows. Every case
// runs in its own folder; the good font stays installed from the fixture.
enum FontFileKind { NO_FILE, GOOD_FILE, NOT_A_FONT, CUT_SHORT };
static const struct {
    const char* pszCase; bool bTrueType; FontFileKind file; MusicFontResult res;
} s_aInstallCases[] = {
    { "ok",                    true,  GOOD_FILE,  MUSICFONT_OK },
    { "truetype-off",          false, GOOD_FILE,  MUSICFONT_NO_TRUETYPE },
    { "no-font-file",          true,  NO_FILE,    MUSICFONT_NOT_CREATED },
    { "not-a-font",            true,  NOT_A_FONT, MUSICFONT_NOT_CREATED },
    { "cut-short",             true,  CUT_SHORT,  MUSICFONT_NOT_CREATED },
};

TEST(MusicFontInstall, FailuresGiveTheirMessage)
{
    std::vector<char> font = ReadFileBytes(ProgramFontFile());
    ASSERT_GT(font.size(), 1000u) << "no " << ProgramFontFile();
    std::string base = ExeDir() + "musicfont.tmp\\";
    CreateDirectory(base.c_str(), NULL);
    int nHeight = -201;                 // a fresh request per case (see above)
    for (const auto& c : s_aInstallCases) {
        std::string dir = base + c.pszCase + "\\";
        CreateDirectory(dir.c_str(), NULL);
        std::string ttr = dir + "ORVNOTE.TTR", res = dir + "ORVNOTE.FOR";
        DeleteFile(ttr.c_str());
        bool bWritten = c.file == NO_FILE
            || (c.file == GOOD_FILE && WriteFileBytes(ttr, font.data(), font.size()))
            || (c.file == NOT_A_FONT && WriteFileBytes(ttr, "not a font at all", 17))
            || (c.file == CUT_SHORT && WriteFileBytes(ttr, font.data(), 200));
        ASSERT_TRUE(bWritten) << c.pszCase;
        if (!c.bTrueType) WriteProfileString("TrueType", "TTEnable", "0");

        MusicFontResult r = MUSICFONT_OK;
        BOOL bOk = InstallMusicFontIn(dir.c_str(), &r);
        if (!c.bTrueType) WriteProfileString("TrueType", "TTEnable", NULL);
        EXPECT_EQ(r, c.res) << c.pszCase;
        EXPECT_EQ(bOk, c.res == MUSICFONT_OK) << c.pszCase;
        if (c.res != MUSICFONT_OK) {
            FontDC dc(nHeight--);
            EXPECT_NE(dc.Face(), "OrvNote") << c.pszCase << ": a failure left a font";
        }
        // the font file itself is never touched
        if (c.file == GOOD_FILE) {
            EXPECT_EQ(ReadFileBytes(ttr), font) << c.pszCase;
        }
        RemoveMusicFont();
        DeleteFile(res.c_str());
        DeleteFile(ttr.c_str());
        RemoveDirectory(dir.c_str());
    }
    RemoveDirectory(base.c_str());
}

static bool SaveBitmap(const std::string& path, const BITMAPINFOHEADER& bih, const void* pBits)
{
    DWORD cbBits = ((bih.biWidth * 3 + 3) & ~3) * bih.biHeight;
    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 0x4D42;                // "BM"
    bfh.bfOffBits = sizeof bfh + sizeof bih;
    bfh.bfSize = bfh.bfOffBits + cbBits;
    std::vector<char> file((const char*)&bfh, (const char*)&bfh + sizeof bfh);
    file.insert(file.end(), (const char*)&bih, (const char*)&bih + sizeof bih);
    file.insert(file.end(), (const char*)pBits, (const char*)pBits + cbBits);
    return WriteFileBytes(path, file.data(), file.size());
}

// The stored page: for each row, the lengths of its runs of blank and ink
// (ink from a quarter black up, so grey edges are in), blank first. Lines
// starting with '#' are comments.
static const int PAGE_INK = 64;

static std::string PageDigest(const std::vector<BYTE>& dark, int cx, int cy)
{
    std::string s = "# the music font's reference page, " + std::to_string(cx) + " x " + std::to_string(cy)
        + ": runs of blank and ink per row, blank first\n";
    for (int y = 0; y < cy; y++) {
        bool bInk = false;
        int n = 0;
        for (int x = 0; x < cx; x++) {
            if ((dark[y * cx + x] >= PAGE_INK) != bInk) {
                s += std::to_string(n) + " ";
                bInk = !bInk;
                n = 0;
            }
            n++;
        }
        s += std::to_string(n) + "\n";
    }
    return s;
}

// The stored page as ink (1) and blank (0); empty when the text is not a page of cx x cy.
static std::vector<BYTE> ParsePageDigest(const std::string& text, int cx, int cy)
{
    std::vector<BYTE> ink;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        size_t nRow = ink.size();
        BYTE b = 0;
        const char* p = line.c_str();
        char* pEnd;
        for (long n = strtol(p, &pEnd, 10); pEnd != p; n = strtol(p, &pEnd, 10)) {
            if (n < 0 || n > cx) return {};
            ink.insert(ink.end(), (size_t)n, b);
            b ^= 1;
            p = pEnd;
        }
        if (ink.size() - nRow != (size_t)cx) return {};
    }
    if (ink.size() != (size_t)cx * cy) return {};
    return ink;
}

// Whether any pixel within one of (x, y) passes.
template <class F>
static bool Near(int x, int y, int cx, int cy, F f)
{
    for (int j = std::max(0, y - 1); j <= std::min(cy - 1, y + 1); j++)
        for (int i = std::max(0, x - 1); i <= std::min(cx - 1, x + 1); i++)
            if (f(j * cx + i)) return true;
    return false;
}

// Rasterisers differ in their grey edges, so a drawn page matches the stored
// one when every stored ink pixel has some drawn ink (an eighth black) within
// one pixel and every dark drawn pixel (three quarters) has stored ink within
// one: a glyph missing, changed or two pixels off fails; the same page drawn
// without smoothing or with subpixel smoothing passes. Answers the first
// pixels that do not match.
static std::vector<std::string> PageMismatches(const std::vector<BYTE>& dark, const std::vector<BYTE>& ink,
                                               int cx, int cy)
{
    std::vector<std::string> v;
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++) {
            const char* pszWhat = NULL;
            if (ink[y * cx + x] && !Near(x, y, cx, cy, [&](int i) { return dark[i] >= PAGE_INK / 2; }))
                pszWhat = "stored ink not drawn";
            else if (dark[y * cx + x] >= PAGE_INK * 3 && !Near(x, y, cx, cy, [&](int i) { return ink[i] != 0; }))
                pszWhat = "drawn ink not stored";
            if (pszWhat && v.size() < 20)
                v.push_back(std::string(pszWhat) + " at " + std::to_string(x) + "," + std::to_string(y));
            else if (pszWhat)
                v.back() = "and more";
        }
    return v;
}

// tests/shell/helpers/data: where the test command says, or beside this file.
static std::string ShellTestData(const char* pszFile)
{
    const char* psz = getenv("MOLV_TEST_DATA");
    std::string dir;
    if (psz && *psz) {
        dir = psz;
    } else {
        dir = __FILE__;
        dir = dir.substr(0, dir.find_last_of("\\/") + 1) + "data";
    }
    std::string path = dir + "/" + pszFile;
    if (path[0] == '/') path = "Z:" + path;         // a host path: drive Z: is the host's root
    for (char& ch : path) if (ch == '/') ch = '\\';
    return path;
}

// Draws the page glyph by glyph where the staff drawing puts each one; a red
// dot marks every glyph's reference point.
class ReferencePage {
public:
    ReferencePage(HDC hdc, int nTop) : m_hdc(hdc), m_nTop(nTop)
    {
        static const MAT2 mat = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
        GLYPHMETRICS gm;
        GetGlyphOutline(hdc, 'q', GGO_METRICS, &gm, 0, NULL, &mat);
        m_nSpace = gm.gmBlackBoxY;
        m_nHead = gm.gmBlackBoxX;
        GetGlyphOutline(hdc, 'P', GGO_METRICS, &gm, 0, NULL, &mat);
        m_nPedal = gm.gmBlackBoxY;
    }
    int Space() const { return m_nSpace; }
    int Line(int i) const { return m_nTop + i * m_nSpace; }      // 0 = top line
    int Advance(char ch) const
    {
        SIZE sz;
        GetTextExtentPoint32(m_hdc, &ch, 1, &sz);
        return sz.cx;
    }
    void Glyph(int x, int y, char ch) const
    {
        TextOut(m_hdc, x, y, &ch, 1);
        SetPixel(m_hdc, x, y, RGB(255, 0, 0));
    }
    void Staff(int nWidth) const
    {
        for (int i = 0; i < 5; i++) PatBlt(m_hdc, 0, Line(i), nWidth, 1, BLACKNESS);
    }
    void Stem(int x, int yTop, int yBottom) const
    {
        PatBlt(m_hdc, x, yTop, 1, yBottom - yTop + 1, BLACKNESS);
    }
    // a filled head at y with an up or down stem of three spaces and its flags
    void FlaggedNote(int x, int y, bool bUp, char chFlag) const
    {
        Glyph(x, y, 'q');
        if (bUp) {
            int xs = x + m_nHead - 1, top = y - 3 * m_nSpace;
            Stem(xs, top, y - m_nSpace / 4);
            Glyph(xs, top, chFlag);
        } else {
            int bottom = y + 3 * m_nSpace;
            Stem(x, y + m_nSpace / 4, bottom);
            Glyph(x, bottom, chFlag);
        }
    }
    // an accidental before a head, as notes place it
    void Accidental(int x, int y, char ch) const
    {
        Glyph(x - m_nHead / 4 - Advance(ch), y, ch);
        Glyph(x, y, 'q');
    }
    void Pedal(int x, char ch) const
    {
        UINT ta = SetTextAlign(m_hdc, TA_CENTER | TA_BASELINE);
        Glyph(x, Line(5) + m_nSpace / 2 + m_nPedal, ch);
        SetTextAlign(m_hdc, ta);
    }
    void Digit(int xc, int y, char ch) const
    {
        Glyph(xc - Advance(ch) / 2, y, ch);
    }
    int Head() const { return m_nHead; }
private:
    HDC m_hdc;
    int m_nTop, m_nSpace, m_nHead, m_nPedal;
};

// The page is kept for a look; when it no longer matches the stored one, the
// text beside it is what to store after checking the picture.
TEST_F(MusicFont, DrawsTheStoredReferencePage)
{
    const int cx = 1400, cy = 240;
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof bih;
    bih.biWidth = cx;
    bih.biHeight = cy;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    void* pBits = NULL;
    HBITMAP hbm = CreateDIBSection(NULL, (BITMAPINFO*)&bih, DIB_RGB_COLORS, &pBits, NULL, 0);
    ASSERT_TRUE(hbm && pBits);
    FontDC dc(-MulDiv(26, 96, 72));
    HGDIOBJ hbmOld = SelectObject(dc.Get(), hbm);
    PatBlt(dc.Get(), 0, 0, cx, cy, WHITENESS);
    SetBkMode(dc.Get(), TRANSPARENT);
    SetTextAlign(dc.Get(), TA_BASELINE | TA_LEFT);

    ReferencePage pg(dc.Get(), 80);
    const int ss = pg.Space(), hw = pg.Head();
    pg.Staff(cx);
    int x = 10;
    const struct { char ch; int nLine; } aClefs[] = {   // on their lines, as in a header
        { '&', 3 }, { 'O', 3 }, { '?', 1 }, { 'B', 2 }, { 'B', 1 },
    };
    for (const auto& c : aClefs) {
        pg.Glyph(x, pg.Line(c.nLine), c.ch);
        x += pg.Advance(c.ch) + hw;
    }
    // 4/4 and 12/8
    pg.Digit(x + hw, pg.Line(1), '4');
    pg.Digit(x + hw, pg.Line(3), '4');
    x += 3 * hw;
    int gap = MulDiv(hw, 1, 12);
    pg.Glyph(x + hw - gap - pg.Advance('1'), pg.Line(1), '1');
    pg.Glyph(x + hw + gap, pg.Line(1), '2');
    pg.Digit(x + hw, pg.Line(3), '8');
    x += 3 * hw;
    // the heads on a line, in a space, on the middle line
    pg.Glyph(x, pg.Line(2), 'w');
    x += pg.Advance('w') + hw;
    pg.Glyph(x, pg.Line(1) + ss / 2, 'h');
    x += 2 * hw;
    pg.Glyph(x, pg.Line(4), 'q');
    x += 2 * hw;
    // flags: up stems from the second line, down stems from the fourth
    for (char ch : { 'c', 'e', 'j' }) { pg.FlaggedNote(x, pg.Line(3), true, ch); x += 2 * hw + hw / 2; }
    for (char ch : { 'd', 'f', 'l' }) { pg.FlaggedNote(x, pg.Line(1), false, ch); x += 2 * hw + hw / 2; }
    // rests on the middle line
    for (char ch : { 'r', 's', 't', 'u' }) { pg.Glyph(x, pg.Line(2), ch); x += pg.Advance(ch) + hw; }
    // accidentals in a space and on a line
    x += hw;
    for (char ch : { '#', 'b', 'n', 'a', '!' }) {
        x += pg.Advance(ch) + hw / 2;
        pg.Accidental(x, pg.Line(2) + ss / 2, ch);
        x += 2 * hw;
        pg.Accidental(x + pg.Advance(ch), pg.Line(1), ch);
        x += pg.Advance(ch) + 2 * hw;
    }
    // every digit in a row, and the pedal marks below the staff
    for (char ch = '0'; ch <= '9'; ch++) { pg.Digit(x, pg.Line(1), ch); x += hw + hw / 2; }
    pg.Pedal(x, 'P');
    pg.Pedal(x + 3 * hw, '*');
    EXPECT_LT(x + 4 * hw, cx) << "the page is too narrow for its glyphs";
    GdiFlush();

    EXPECT_TRUE(SaveBitmap("musicfont-page.bmp", bih, pBits));
    // darkness of each pixel, top row first (the section is bottom-up)
    std::vector<BYTE> dark((size_t)cx * cy);
    const int nStride = (cx * 3 + 3) & ~3;
    for (int y = 0; y < cy; y++) {
        const BYTE* p = (const BYTE*)pBits + (size_t)(cy - 1 - y) * nStride;
        for (int x = 0; x < cx; x++, p += 3) dark[(size_t)y * cx + x] = (BYTE)(255 - std::min({ p[0], p[1], p[2] }));
    }
    SelectObject(dc.Get(), hbmOld);
    DeleteObject(hbm);

    std::string stored = ShellTestData("musicfont-page.txt");
    std::vector<char> text = ReadFileBytes(stored);
    std::vector<BYTE> ink = ParsePageDigest(std::string(text.begin(), text.end()), cx, cy);
    std::vector<std::string> bad = ink.empty() ? std::vector<std::string>{ "missing, or not a page of this size" }
                                               : PageMismatches(dark, ink, cx, cy);
    if (!bad.empty()) {
        std::string digest = PageDigest(dark, cx, cy);
        WriteFileBytes("musicfont-page.txt", digest.data(), digest.size());
        std::string list;
        for (const std::string& b : bad) list += "\n  " + b;
        ADD_FAILURE() << "the page drawn (musicfont-page.bmp, as text musicfont-page.txt in "
                      << ExeDir() << ") differs from " << stored << ":" << list;
    }
}
