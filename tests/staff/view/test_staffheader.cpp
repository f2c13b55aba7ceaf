// The parts of the score's frame drawn on their own: key signatures in every
// clef, the control bar's meter-and-key picture, and the header that a view
// scrolled by one beat leaves out.
#include "staffviewtest.h"
#include <math.h>
#include "core/song.h"
#include "staff/view/staffopen.h"

namespace {

struct Recorded {
    std::vector<DrawnGlyph> glyphs;
    std::vector<LONG> fontHeights;
    int nRects = 0;
};

int CALLBACK Collect(HDC, HANDLETABLE*, const ENHMETARECORD* pRec, int, LPARAM lParam)
{
    Recorded& r = *(Recorded*)lParam;
    if (pRec->iType == EMR_EXTTEXTOUTW) {
        const EMREXTTEXTOUTW* p = (const EMREXTTEXTOUTW*)pRec;
        const WCHAR* pwsz = (const WCHAR*)((const BYTE*)p + p->emrtext.offString);
        for (DWORD i = 0; i < p->emrtext.nChars; i++)
            r.glyphs.push_back({ (char)(pwsz[i] & 0xFF), (int)p->emrtext.ptlReference.x,
                                 (int)p->emrtext.ptlReference.y, TRUE });
    } else if (pRec->iType == EMR_EXTTEXTOUTA) {
        const EMREXTTEXTOUTA* p = (const EMREXTTEXTOUTA*)pRec;
        const char* psz = (const char*)((const BYTE*)p + p->emrtext.offString);
        for (DWORD i = 0; i < p->emrtext.nChars; i++)
            r.glyphs.push_back({ psz[i], (int)p->emrtext.ptlReference.x, (int)p->emrtext.ptlReference.y, TRUE });
    } else if (pRec->iType == EMR_EXTCREATEFONTINDIRECTW) {
        r.fontHeights.push_back(((const EMREXTCREATEFONTINDIRECTW*)pRec)->elfw.elfLogFont.lfHeight);
    } else if (pRec->iType == EMR_BITBLT) {
        r.nRects++;
    }
    return 1;
}

template <class F> Recorded RecordCalls(F f)
{
    HDC hdcRef = GetDC(NULL);
    HDC hdc = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
    f(hdc);
    HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
    ReleaseDC(NULL, hdcRef);
    Recorded r;
    EnumEnhMetaFile(NULL, hemf, Collect, &r, NULL);
    DeleteEnhMetaFile(hemf);
    return r;
}

struct KeyCase { const char* pszName; int nClef; int nKey; BOOL bNaturals; int nCount; char ch; std::vector<int> steps; };

} // namespace

class StaffHeader : public StaffViewTest {};

// Each sign on its step: the step of a glyph at y is clef step - 2 (y - top) / space.
TEST_F(StaffHeader, KeySignaturesInEveryClef)
{
    const int S = 10, TOP = 100;
    static const KeyCase s_a[] = {
        { "treble sharps", CLEF_TREBLE, 7, FALSE, 7, '#', { 45, 42, 46, 43, 40, 44, 41 } },
        { "treble flats", CLEF_TREBLE, -7, FALSE, 7, 'b', { 41, 44, 40, 43, 39, 42, 38 } },
        { "bass sharps", CLEF_BASS, 4, FALSE, 4, '#', { 31, 28, 32, 29 } },
        { "bass flats", CLEF_BASS, -3, FALSE, 3, 'b', { 27, 30, 26 } },
        { "alto sharps", CLEF_ALTO, 2, FALSE, 2, '#', { 38, 35 } },
        // in tenor clef F and G are an octave lower than the table has them
        { "tenor sharps", CLEF_TENOR, 4, FALSE, 4, '#', { 31, 35, 32, 36 } },
        { "naturals after sharps", CLEF_TREBLE, 0, FALSE, 2, 'n', { 45, 42 } },
        { "naturals after flats", CLEF_TREBLE, 0, TRUE, 3, 'n', { 41, 44, 40 } },
    };
    for (const KeyCase& c : s_a) {
        SCOPED_TRACE(c.pszName);
        int nClefStep = STAFF_MIDDLE_C_STEP + c.nClef;
        int nDrawn = 0;
        Recorded r = RecordCalls([&](HDC hdc) {
            nDrawn = DrawKeySignature(0, c.nKey, hdc, S, 8, TOP, nClefStep, c.bNaturals, c.nCount);
        });
        EXPECT_EQ(nDrawn, c.nCount);
        std::vector<int> steps;
        for (const DrawnGlyph& g : r.glyphs) {
            EXPECT_EQ(g.ch, c.ch);
            steps.push_back(nClefStep - (int)floor(2.0 * (g.y - TOP) / S + 0.5));
        }
        EXPECT_EQ(steps, c.steps);
    }
}

// A time signature of two digits sits around the centre, the denominator centred below.
TEST_F(StaffHeader, TwelveEight)
{
    HFONT hf = NULL;
    Recorded r = RecordCalls([&](HDC hdc) { DrawTimeSignature(100, 50, hdc, 10, 20, 12, 8, 12); });
    (void)hf;
    ASSERT_EQ(r.glyphs.size(), 3u);
    EXPECT_EQ(r.glyphs[0].ch, '1');
    EXPECT_EQ(r.glyphs[1].ch, '2');
    EXPECT_EQ(r.glyphs[2].ch, '8');
    EXPECT_LT(r.glyphs[0].x, 110);
    EXPECT_GE(r.glyphs[1].x, 110);
    EXPECT_EQ(r.glyphs[0].y, 60);
    EXPECT_EQ(r.glyphs[2].y, 80);
}

// The control bar's picture: a rectangle 78 wide and 60 high takes the size
// of its width (42), a music font 35 units high; the key's signs, the meter's
// digits and five lines.
TEST_F(StaffHeader, MeterKeyPreview)
{
    CMETERKEY mk = {};
    mk.m_bBeats = 6;
    mk.m_bBeatValue = 3;
    mk.m_cKey = -3;
    RECT rc = { 0, 0, 78, 60 };
    BOOL bDrawn = FALSE;
    Recorded r = RecordCalls([&](HDC hdc) { bDrawn = DrawMeterKeyPreview(hdc, &rc, &mk); });
    EXPECT_TRUE(bDrawn);
    ASSERT_FALSE(r.fontHeights.empty());
    EXPECT_EQ(r.fontHeights[0], -35);
    std::string s;
    for (const DrawnGlyph& g : r.glyphs) s += g.ch;
    EXPECT_EQ(s, "bbb68");
    EXPECT_EQ(r.nRects, 5);
    EXPECT_FALSE(DrawMeterKeyPreview(NULL, &rc, &mk));
}

// Scrolled by one beat the view starts without a header: no clef, and the
// staff lines start at a bar line; a page step brings the header back.
TEST_F(StaffHeader, OneBeatScrollDropsTheHeader)
{
    for (int i = 0; i < 16; i++)
        AddNotes(1, { { (LONG)i * 480, 470, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    EXPECT_EQ(Record().Count('&'), 1);
    // within measure 1 the header stays: the layout starts at measure 1
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(pv->m_lFirstTick, 1920);
    EXPECT_EQ(pv->m_bWithHeader, 1);
    SendMessage(m_hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(pv->m_lFirstTick, 2400);
    EXPECT_EQ(pv->m_bWithHeader, 0);
    EXPECT_EQ(Record().Count('&'), 0);
    SendMessage(m_hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(pv->m_lFirstTick, 3840);
    EXPECT_EQ(pv->m_bWithHeader, 1);
    EXPECT_EQ(Record().Count('&'), 1);
    // a key beeps nothing away: Right and Left step by beats
    SendMessage(m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(pv->m_lFirstTick, 4320);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(pv->m_lFirstTick, 0);
}
