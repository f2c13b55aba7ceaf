// The Staff view's fonts: the music font at the view's point size and the
// text fonts that scale with its staff space; glyph boxes measured from the
// font itself on the device the view draws on.
#include "staff/view/staffview.h"
#include <string.h>
#include <vector>
#include "resource.h"
#include "res_staff.h"
#include "shell/dialogs/msgbox.h"

// Creates the six GDI fonts of a view and works out the glyph sizes its layout is built on.
// Control runs from CreateStaffFonts, which supplies a window DC, to CreateStaffFontsOn, which
// makes the music font, has MeasureStaffGlyphs fill the boxes, advances and metrics in the
// CStaffView, and then sizes the five text fonts. That order is fixed, since the text heights come
// from the measured staff space. Screen measurements are shared between views through one static
// list. DeleteStaffFonts gives the handles back.
static HFONT MakeTextFont(int nHeight, int nWeight, BOOL bItalic)
{
    LOGFONT lf = {};
    lf.lfHeight = nHeight;
    lf.lfWeight = nWeight;
    lf.lfItalic = (BYTE)bItalic;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    LoadString(GetModuleHandle(NULL), IDS_STAFF_TEXTFACE, lf.lfFaceName, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

// The font to measure must already be selected in hdc; pgm is written only when TRUE is returned.
BOOL MeasureGlyph(char ch, HDC hdc, GLYPHMETRICS* pgm)
{
    // FIXED holds the fraction before the whole part, so { 0, 1 } is 1.0 and the matrix leaves the
    // glyph unscaled.
    static const MAT2 s_identity = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
    GLYPHMETRICS gm = {};
    if (GetGlyphOutline(hdc, (BYTE)ch, GGO_METRICS, &gm, 0, NULL, &s_identity) == GDI_ERROR) {
        // no outline: the inked rows of the glyph drawn into a bitmap
        HDC hdcMem = CreateCompatibleDC(hdc);
        if (!hdcMem)
            return FALSE;
        HGDIOBJ hOldFont = SelectObject(hdcMem, GetCurrentObject(hdc, OBJ_FONT));
        SIZE sz = {};
        GetTextExtentPoint32(hdcMem, &ch, 1, &sz);
        TEXTMETRIC tm = {};
        GetTextMetrics(hdcMem, &tm);
        BOOL bOk = FALSE;
        if (sz.cx > 0 && sz.cy > 0) {
            HBITMAP hbm = CreateBitmap(sz.cx, sz.cy, 1, 1, NULL);
            if (hbm) {
                HGDIOBJ hOldBm = SelectObject(hdcMem, hbm);
                // White sets the bits of a one-bit bitmap and the black text clears them, so a 0
                // bit is ink in the scan below.
                PatBlt(hdcMem, 0, 0, sz.cx, sz.cy, WHITENESS);
                TextOut(hdcMem, 0, 0, &ch, 1);
                // Bitmap rows are padded to 16 bits: 17 pixels give (32 / 16) * 2 = 4 bytes.
                int cbRow = ((sz.cx + 15) / 16) * 2;
                BYTE* pBits = (BYTE*)calloc((size_t)cbRow * sz.cy, 1);
                if (pBits) {
                    GetBitmapBits(hbm, cbRow * sz.cy, pBits);
                    int nTop = -1, nBottom = -1;
                    for (int y = 0; y < sz.cy; y++) {
                        for (int x = 0; x < sz.cx; x++)
                            if (!(pBits[y * cbRow + x / 8] & (0x80 >> (x % 8)))) {
                                if (nTop < 0) nTop = y;
                                nBottom = y;
                                break;
                            }
                    }
                    if (nTop >= 0) {
                        gm.gmBlackBoxX = (UINT)sz.cx;
                        gm.gmBlackBoxY = (UINT)(nBottom - nTop + 1);
                        gm.gmptGlyphOrigin.x = 0;
                        // Height above the baseline: with an ascent of 20 and the first ink in row
                        // 5 the origin is 15.
                        gm.gmptGlyphOrigin.y = tm.tmAscent - nTop;
                        gm.gmCellIncX = (short)sz.cx;
                        gm.gmCellIncY = 0;
                        bOk = TRUE;
                    }
                    free(pBits);
                }
                SelectObject(hdcMem, hOldBm);
                DeleteObject(hbm);
            }
        }
        SelectObject(hdcMem, hOldFont);
        DeleteDC(hdcMem);
        if (!bOk)
            return FALSE;
    }
    // The metrics up to here are in device units. Subtracting the converted zero point drops the
    // origin of the mapping, and abs keeps the box sizes positive where an axis is flipped.
    if (GetMapMode(hdc) != MM_TEXT) {
        POINT a[4] = { { 0, 0 }, { (LONG)gm.gmBlackBoxX, (LONG)gm.gmBlackBoxY },
                       { gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y }, { gm.gmCellIncX, gm.gmCellIncY } };
        DPtoLP(hdc, a, 4);
        gm.gmBlackBoxX = (UINT)abs(a[1].x - a[0].x);
        gm.gmBlackBoxY = (UINT)abs(a[1].y - a[0].y);
        gm.gmptGlyphOrigin.x = a[2].x - a[0].x;
        gm.gmptGlyphOrigin.y = a[2].y - a[0].y;
        gm.gmCellIncX = (short)(a[3].x - a[0].x);
        gm.gmCellIncY = (short)(a[3].y - a[0].y);
    }
    *pgm = gm;
    return TRUE;
}

// A glyph that fails to measure leaves pBox as it was.
void MeasureGlyphBox(char ch, HDC hdc, StaffGlyphBox* pBox)
{
    GLYPHMETRICS gm;
    if (MeasureGlyph(ch, hdc, &gm)) {
        pBox->cx = (int)gm.gmBlackBoxX;
        pBox->cy = (int)gm.gmBlackBoxY;
    }
}

// what the screen's music font measured, by its height: measuring takes
// longer than opening the rest of a view, and the font does not change
struct StaffScreenGlyphs {
    LONG lHeight;
    int nDpi;
    StaffGlyphBox aBox[7];
    int anAdvance[128];
};

static std::vector<StaffScreenGlyphs> s_aScreenGlyphs;

void MeasureStaffGlyphs(HDC hdc, CStaffView* pv)
{
    StaffGlyphBox* const apBox[7] = { &pv->m_boxDoubleFlat, &pv->m_boxHalfHead, &pv->m_boxHead, &pv->m_boxSharp,
                                      &pv->m_boxBassClef, &pv->m_boxWholeHead, &pv->m_boxPedal };
    LOGFONT lf = {};
    // Printers and mapped DCs are measured afresh each time, as their sizes would not fit a list
    // keyed by height and dpi alone.
    BOOL bScreen = GetDeviceCaps(hdc, TECHNOLOGY) == DT_RASDISPLAY && GetMapMode(hdc) == MM_TEXT
                   && GetObject(pv->m_hfMusic, sizeof lf, &lf);
    int nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
    const StaffScreenGlyphs* pKept = NULL;
    for (const StaffScreenGlyphs& e : s_aScreenGlyphs)
        if (bScreen && e.lHeight == lf.lfHeight && e.nDpi == nDpi)
            pKept = &e;
    // pKept points into the vector, which grows only in the other branch, so it cannot be left
    // dangling here.
    if (pKept) {
        for (int i = 0; i < 7; i++)
            *apBox[i] = pKept->aBox[i];
        memcpy(pv->m_anAdvance, pKept->anAdvance, sizeof pv->m_anAdvance);
    } else {
        HGDIOBJ hOld = SelectObject(hdc, pv->m_hfMusic);
        // Same order as apBox: the index alone ties a character to its box.
        static const char s_ach[7] = { 'a', 'h', 'q', '#', '?', 'w', 'P' };
        for (int i = 0; i < 7; i++)
            MeasureGlyphBox(s_ach[i], hdc, apBox[i]);
        INT an[96] = {};
        if (GetCharWidth32(hdc, 32, 127, an))
            for (int i = 0; i < 96; i++)
                pv->m_anAdvance[32 + i] = an[i];
        SelectObject(hdc, hOld);
        // only a font that measured is kept
        if (bScreen && pv->m_boxHead.cx > 0 && pv->m_boxHead.cy > 1) {
            StaffScreenGlyphs e = { lf.lfHeight, nDpi, {}, {} };
            for (int i = 0; i < 7; i++)
                e.aBox[i] = *apBox[i];
            memcpy(e.anAdvance, pv->m_anAdvance, sizeof e.anAdvance);
            s_aScreenGlyphs.push_back(e);
        }
    }
    StaffGlyphMetrics& g = pv->m_metrics;
    // Floors of 1 and 2 keep later divisions by these sizes from meeting zero when nothing was
    // measured.
    g.nHeadWidth = pv->m_boxHead.cx > 0 ? pv->m_boxHead.cx : 1;
    g.nStaffSpace = pv->m_boxHead.cy > 1 ? pv->m_boxHead.cy : 2;
    g.nHalfHeadWidth = pv->m_boxHalfHead.cx;
    g.nWholeHeadWidth = pv->m_boxWholeHead.cx;
    g.nSharpWidth = pv->m_boxSharp.cx;
    g.nDoubleFlatWidth = pv->m_boxDoubleFlat.cx;
    g.nBassClefWidth = pv->m_boxBassClef.cx;
}

BOOL CreateStaffFontsOn(CStaffView* pv, HDC hdc, int nPoints)
{
    LOGFONT lf = {};
    // A negative height asks for the character height without internal leading: 24 points at 96
    // dpi give -32.
    lf.lfHeight = -StaffMulDiv(nPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpy(lf.lfFaceName, "OrvNote");
    pv->m_hfMusic = CreateFontIndirect(&lf);
    if (!pv->m_hfMusic)
        return FALSE;
    MeasureStaffGlyphs(hdc, pv);
    int S = pv->m_metrics.nStaffSpace;
    // With S = 8 the heights are 12 for measure and text, 16 for the other three.
    pv->m_hfMeasure = MakeTextFont(-StaffMulDiv(S, 3, 2), 600, FALSE);
    pv->m_hfTuplet = MakeTextFont(-2 * S, 600, TRUE);
    pv->m_hfText = MakeTextFont(-StaffMulDiv(S, 3, 2), 400, FALSE);
    pv->m_hfExpression = MakeTextFont(-StaffMulDiv(S, 4, 2), 0, TRUE);
    pv->m_hfDynamic = MakeTextFont(-StaffMulDiv(S, 4, 2), 700, TRUE);
    // On FALSE the fonts already made stay in pv until DeleteStaffFonts frees them.
    return pv->m_hfMeasure && pv->m_hfTuplet && pv->m_hfText && pv->m_hfExpression && pv->m_hfDynamic;
}

BOOL CreateStaffFonts(CStaffView* pv, HWND hwnd)
{
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return FALSE;
    BOOL bOk = FALSE;
    if (!(GetDeviceCaps(hdc, RASTERCAPS) & RC_BITBLT))
        ErrorMsgId(IDS_STAFF_NOGRAPHICS);
    else
        bOk = CreateStaffFontsOn(pv, hdc, g_nStaffPointSize);
    ReleaseDC(hwnd, hdc);
    return bOk;
}

void DeleteStaffFonts(CStaffView* pv)
{
    HFONT* a[] = { &pv->m_hfMusic, &pv->m_hfMeasure, &pv->m_hfTuplet, &pv->m_hfText, &pv->m_hfExpression,
                   &pv->m_hfDynamic };
    for (HFONT* p : a) {
        // Clearing each handle lets this run twice without deleting a font twice.
        if (*p) DeleteObject(*p);
        *p = NULL;
    }
}
