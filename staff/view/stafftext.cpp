// The text layers of a Staff view: lyrics below the notes with hyphens and
// extenders, chord names (and fret grids) above them, expressions, dynamics and
// hairpins below the lyrics, sustain-pedal marks below the notes.
#include "staff/view/stafftext.h"
#include <stdio.h>
#include <string.h>
#include "core/eventselection.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/services.h"

// The first matching rule wins: printing, dragged, sounding, selected, else black. ItemColor calls
// this once for the old time and once for the new and redraws only when the two results differ, so
// any new rule must depend on its arguments and on state that stays fixed during a paint.
COLORREF StaffEventColor(const CStaffView* pv, const CSTREAM* pStream, int nIndex, LONG lStart, LONG lEnd, LONG t)
{
    if (pv->m_bPrinting)
        return RGB(0, 0, 0);
    // The dragged event stays grey even while it sounds or is selected, because this test comes
    // before both of those.
    if (pStream && pStream == pv->m_pDraggedClip && nIndex == pv->m_nDraggedIndex)
        return RGB(128, 128, 128);
    // The span is half open: an event from 480 to 960 is lit at 480 and dark again at 960, so of
    // two adjoining events just one is lit at the boundary.
    if (t != STAFF_NOT_PLAYING && t >= lStart && t < lEnd)
        return GetRoleColor(STAFF_ROLE_NOTEON);
    // The selection colour appears only in the active view, and an event passed without a stream
    // can be neither dragged nor selected.
    if (pv->m_bActive && pStream && pv->m_pSelection
        && pv->m_pSelection->IsEventSelected(const_cast<CSTREAM*>(pStream), nIndex, 0, NULL, NULL))
        return GetRoleColor(STAFF_ROLE_VALUES);
    return RGB(0, 0, 0);
}

LONG StaffPaintTime(const CStaffView* pv)
{
    // STAFF_NOT_PLAYING turns off the sounding colour in StaffEventColor, so a stopped or printed
    // staff shows no event as lit.
    return g_bPlaying && !pv->m_bPrinting ? pv->m_lShownNow : STAFF_NOT_PLAYING;
}

namespace {

// Serves as the end time of an event with no successor, so the last lyric or chord of a row stays
// lit once it has started.
const LONG FOREVER = 0x7FFFFFFF;

int HeadWidth(const CStaffView* pv) { return pv->m_metrics.nHeadWidth; }
int Space(const CStaffView* pv) { return pv->m_metrics.nStaffSpace; }

// Measures in whatever font is selected in the DC, so the layer's font has to be selected first.
int TextHeight(HDC hdc, LPCSTR psz)
{
    SIZE sz = {};
    GetTextExtentPoint32(hdc, psz, lstrlen(psz), &sz);
    return sz.cy;
}

int TextWidthOn(HDC hdc, LPCSTR psz, int cch)
{
    SIZE sz = {};
    GetTextExtentPoint32(hdc, psz, cch, &sz);
    return sz.cx;
}

// the first line of a text, a final "-" removed and reported, at most 31 characters
int SyllableOf(LPCSTR psz, char* pszOut, BOOL* pbDash)
{
    // The dash is stripped before the cut to 31 characters, so it is reported for long texts too.
    // "glo-" gives "glo", TRUE and 3; a lone "-" gives an empty text with TRUE. The output buffer
    // needs 32 bytes.
    int n = 0;
    while (psz[n] && psz[n] != '\r' && psz[n] != '\n') n++;
    *pbDash = n > 0 && psz[n - 1] == '-';
    if (*pbDash) n--;
    if (n > 31) n = 31;
    memcpy(pszOut, psz, (size_t)n);
    pszOut[n] = 0;
    return n;
}

// Slot 1 is the first shown measure and slot 0 the one before it. Taking off the leading part
// gives the measure's left edge, where hyphens and dashes carried in from the left begin; with no
// measure the result is 0.
int FirstShownX(const CStaffView* pv)
{
    return pv->m_nLastSlot >= 1 ? pv->m_aSlots[1].m_x - pv->m_aSlots[1].m_nLeading : 0;
}

int LastShownEndX(const CStaffView* pv)
{
    // m_nLastSlot can reach STAFF_SLOTS or more, so it is clamped before it indexes the array.
    int k = pv->m_nLastSlot < STAFF_SLOTS ? pv->m_nLastSlot : STAFF_SLOTS - 1;
    return k >= 1 ? pv->m_aSlots[k].m_x + StaffBodyWidth(pv->m_aSlots[k]) : 0;
}

// A text item holds just a stream and an index, so the event is looked up afresh on each call and
// the index must still be valid in that stream.
const CEVENT& EventOf(const CTextItem* p) { return p->m_pStream->GETAT(p->m_nIndex); }

// Controller 64 is the sustain pedal in MIDI.
BOOL IsPedal(const CEVENT& ev) { return ev.GETKIND() == EVK_CONTROL && ev.m_bData1 == 64; }

// a layer's pick of the text items
typedef BOOL (*KindTest)(const CEVENT& ev);
BOOL IsLyric(const CEVENT& ev) { return ev.GETKIND() == EVK_LYRIC; }
BOOL IsChord(const CEVENT& ev) { return ev.GETKIND() == EVK_CHORD; }
BOOL IsExpression(const CEVENT& ev) { return ev.GETKIND() == EVK_EXPRESSION; }
BOOL IsHairpin(const CEVENT& ev) { return ev.GETKIND() == EVK_HAIRPIN; }
BOOL IsAnyController(const CEVENT& ev) { return ev.GETKIND() == EVK_CONTROL; }

// Gives the highest slot the layers may draw. The result can be 0 or less when no measure is laid
// out, which is why callers test for at least 1 before using the edge of the last measure.
int LastLaidSlot(const CStaffView* pv)
{
    return pv->m_nLastSlot < STAFF_SLOTS ? pv->m_nLastSlot : STAFF_SLOTS - 1;
}

// the time of the next event of the row that the test picks, after item p of slot k
LONG NextTime(const CStaffView* pv, int nRow, int k, const CTextItem* p, KindTest pfn)
{
    // The rest of the same measure's list is tried before later slots. The first match is taken
    // without comparing times, so the lists must be in time order.
    for (const CTextItem* q = p->m_pNext; q; q = q->m_pNext)
        if (pfn(EventOf(q))) return EventOf(q).GETTIME();
    // The search goes one slot past the last shown measure, so an item near the right edge goes
    // dark when its successor just out of view begins.
    int nLast = pv->m_nLastSlot + 1 < STAFF_SLOTS ? pv->m_nLastSlot + 1 : STAFF_SLOTS - 1;
    for (int j = k + 1; j <= nLast; j++)
        for (const CTextItem* q = pv->m_aSlots[j].m_apTexts[nRow]; q; q = q->m_pNext)
            if (pfn(EventOf(q))) return EventOf(q).GETTIME();
    return FOREVER;
}

// the colours of one item at the old and the new time; FALSE when it need not be drawn
BOOL ItemColor(const CStaffView* pv, const CTextItem* p, LONG lEnd, LONG lOld, LONG lNew, BOOL bFull, COLORREF* pcr)
{
    // An item is lit from its own start to lEnd, which the caller picks: the next event of its
    // kind for texts, the event's own end for hairpins.
    LONG lStart = EventOf(p).GETTIME();
    COLORREF crNew = StaffEventColor(pv, p->m_pStream, p->m_nIndex, lStart, lEnd, lNew);
    *pcr = crNew;
    if (bFull) return TRUE;
    // During playback just the items whose colour changes between the two times are redrawn. With
    // a lyric at 480 and the next at 960, a step from 470 to 490 redraws the first one, and a step
    // from 490 to 500 redraws neither.
    return StaffEventColor(pv, p->m_pStream, p->m_nIndex, lStart, lEnd, lOld) != crNew;
}

// the pen and the text colour (and for chords the brush) of one item
struct LayerInk {
    HDC hdc;
    HPEN hpenOn = NULL, hpenValues = NULL, hpenGrey = NULL;
    HBRUSH hbrOn = NULL, hbrValues = NULL, hbrGrey = NULL;
    HGDIOBJ hOldPen = NULL, hOldBrush = NULL;
    COLORREF crOldText;
    BOOL bBrushes;
    // Pens and brushes for the three colours other than black are made once per layer and reused
    // for all its items. Brushes are made only on request, since only chord grids have filled
    // dots.
    LayerInk(HDC h, BOOL bBrush) : hdc(h), bBrushes(bBrush)
    {
        hpenOn = CreatePen(PS_SOLID, 0, GetRoleColor(STAFF_ROLE_NOTEON));
        hpenValues = CreatePen(PS_SOLID, 0, GetRoleColor(STAFF_ROLE_VALUES));
        hpenGrey = CreatePen(PS_SOLID, 0, RGB(128, 128, 128));
        if (bBrushes) {
            hbrOn = CreateSolidBrush(GetRoleColor(STAFF_ROLE_NOTEON));
            hbrValues = CreateSolidBrush(GetRoleColor(STAFF_ROLE_VALUES));
            hbrGrey = CreateSolidBrush(RGB(128, 128, 128));
        }
        // Selecting the stock objects here yields the DC's previous pen and brush, which the
        // destructor needs in order to restore them.
        hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        crOldText = GetTextColor(hdc);
    }
    ~LayerInk()
    {
        // The old objects go back first, because GDI does not delete a pen or brush that is still
        // selected into a DC.
        SelectObject(hdc, hOldPen);
        SelectObject(hdc, hOldBrush);
        SetTextColor(hdc, crOldText);
        HGDIOBJ a[] = { hpenOn, hpenValues, hpenGrey, hbrOn, hbrValues, hbrGrey };
        for (HGDIOBJ h : a)
            if (h) DeleteObject(h);
    }
    // The colour must be one that StaffEventColor can return; any other gets its text colour but a
    // black pen and brush. Layers call this again with black after each item, so that hyphens and
    // extenders drawn next do not take on the item's colour.
    void Use(COLORREF cr)
    {
        SetTextColor(hdc, cr);
        HGDIOBJ hPen = GetStockObject(BLACK_PEN), hBrush = GetStockObject(BLACK_BRUSH);
        if (cr == GetRoleColor(STAFF_ROLE_NOTEON)) { hPen = hpenOn; hBrush = hbrOn; }
        else if (cr == GetRoleColor(STAFF_ROLE_VALUES)) { hPen = hpenValues; hBrush = hbrValues; }
        else if (cr == RGB(128, 128, 128)) { hPen = hpenGrey; hBrush = hbrGrey; }
        // If creating a pen failed, the handle is NULL and the pen already selected stays in use.
        if (hPen) SelectObject(hdc, hPen);
        if (bBrushes && hBrush) SelectObject(hdc, hBrush);
    }
};

// the Now line over a layer's band, inverted before and after the redraws of a row
struct NowGuard {
    HDC hdc;
    const CStaffView* pv;
    int yTop, yBottom;
    BOOL bOn = FALSE, bShown = FALSE;
    NowGuard(HDC h, const CStaffView* p, BOOL bIncremental) : hdc(h), pv(p)
    {
        int k = LastLaidSlot(pv);
        int x = pv->m_nNowMarkerX;
        // The guard works only for incremental redraws, and only while the marker lies between the
        // left edges of the first and last laid-out measures. In a full paint it does nothing.
        bOn = bIncremental && k >= 1 && x != STAFF_X_NONE && x >= pv->m_aSlots[1].m_x && x <= pv->m_aSlots[k].m_x;
    }
    // Has to be called before BeforeDraw, since the band's top and bottom have no initial value.
    void Band(int y1, int y2) { yTop = y1; yBottom = y2; }
    // Inverting the same pixels twice restores them, so one call takes the line off and a second
    // puts it back.
    void Invert() { PatBlt(hdc, pv->m_nNowMarkerX, yTop, 1, yBottom - yTop, DSTINVERT); }
    // Inverts just once per row, before the first item that is really redrawn, so a row with
    // nothing to redraw is left untouched.
    void BeforeDraw() { if (bOn && !bShown) { Invert(); bShown = TRUE; } }
    void EndRow() { if (bShown) Invert(); bShown = FALSE; }
};

struct LayerFont {
    HDC hdc;
    HGDIOBJ hOld;
    UINT uOldAlign;
    // Keeps the font and alignment found in the DC, so a layer may switch fonts freely and the
    // destructor still restores the caller's state.
    LayerFont(HDC h, HFONT hf, UINT uAlign) : hdc(h)
    {
        hOld = SelectObject(hdc, hf);
        uOldAlign = SetTextAlign(hdc, uAlign);
    }
    ~LayerFont()
    {
        SetTextAlign(hdc, uOldAlign);
        SelectObject(hdc, hOld);
    }
};

} // namespace

// ---- helpers shared by the layers

void DrawHyphens(int xStart, int xEnd, HDC hdc, int y, const CStaffView* pv)
{
    // Hyphens stand five head widths apart, and the group is centred in the gap. With a head width
    // of 8 the step is 40, so a gap from 100 to 220 gets three, at 120, 160 and 200. A gap shorter
    // than one step still gets one, in its middle.
    int nStep = 5 * HeadWidth(pv);
    if (nStep < 1) nStep = 1;
    int n = (xEnd - xStart) / nStep;
    if (n < 1) n = 1;
    int x = xStart + (xEnd - xStart - (n - 1) * nStep + 1) / 2;
    // Centring is set here because callers differ: the lyric layer already centres its text, while
    // the expression layer aligns left.
    UINT uAlign = SetTextAlign(hdc, TA_CENTER | TA_TOP);
    for (int i = 0; i < n; i++, x += nStep)
        TextOut(hdc, x, y, "-", 1);
    SetTextAlign(hdc, uAlign);
}

void DrawExtender(int xStart, int xEnd, HDC hdc, int y, const CStaffView* pv)
{
    // Leaves an eighth of a head width, rounded, between the syllable and its line.
    xStart += (HeadWidth(pv) + 4) / 8;
    // This also covers a measure without notes: LastNoteXBefore then returns 0, which is not to
    // the right of the start, so no line is drawn.
    if (xStart >= xEnd)
        return;
    MoveToEx(hdc, xStart, y, NULL);
    // xEnd is the position of the last note, so one more head width carries the line under the
    // whole note head.
    LineTo(hdc, xEnd + HeadWidth(pv), y);
}

// Walks each voice of the row in the slot, adding up segment lengths, and returns the rightmost x
// of a segment with notes that starts before lOffset. A negative lOffset means the whole measure;
// 0 means that no note was found.
int LastNoteXBefore(const CStaffView* pv, int nRow, LONG lOffset, int nSlot)
{
    if (nSlot < 0 || nSlot >= STAFF_SLOTS || nRow < 0 || nRow >= STAFF_MAX_ROWS)
        return 0;
    // The limit counts 32nds of a whole note, while the walk below counts 96ths, hence the factor
    // 3 in the comparison. The default of 127 equals 381 ninety-sixths, almost four whole notes.
    int nPos32 = 127;
    if (lOffset >= 0 && g_nStaffPpq > 0) {
        LONG lUnit = g_nStaffPpq >> pv->m_nResolution;
        if (lUnit < 1) lUnit = 1;
        // The offset is rounded to the view's resolution so that it compares with note positions.
        // With 480 ticks per quarter and resolution 2 the unit is 120: offset 250 becomes 240,
        // which is 4 thirty-seconds, and only notes starting before 12 ninety-sixths count.
        LONG lRounded = (lOffset + lUnit / 2) / lUnit * lUnit;
        nPos32 = (int)(lRounded * 8 / g_nStaffPpq);
    }
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    int xBest = 0;
    for (const CStaffVoice* v = m.m_apVoices[nRow]; v; v = v->m_pNext) {
        int nPos96 = 0;
        for (const CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext) {
            // The walk of this voice ends at a segment that is no unit or has no length; the next
            // voice is still examined.
            if (!p->m_bUnit || p->m_nLen <= 0)
                break;
            if (nPos96 >= 3 * nPos32)
                break;
            if (p->m_pNotes) {
                // Positions are proportional to the width of a whole note. With a whole width of
                // 192, a note 24 ninety-sixths into the measure lies 48 pixels from the measure's
                // x.
                int x = m.m_x + (m.m_nWholeWidth * nPos96 + 48) / 96;
                if (x > xBest) xBest = x;
            }
            // Segments without notes move the position on too, so the notes after them keep their
            // place.
            nPos96 += SegLen96(p);
        }
    }
    return xBest;
}

// ---- lyrics

void DrawLyricLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    if (!bFull && lOld == lNew)
        return;
    LayerFont font(hdc, pv->m_hfText, TA_CENTER | TA_TOP);
    LayerInk ink(hdc, FALSE);
    int W = HeadWidth(pv);
    int hM = TextHeight(hdc, "M");
    // With this setting on, hyphens continued from an earlier measure start at the first shown
    // measure's left edge instead of at x 0.
    BOOL bLeading = GetIniInt("WinMolv", "StaffViewLyricsLeadingHyphen", 0, NULL) != 0;
    int nLast = LastLaidSlot(pv);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        const CStaffRow& r = pv->m_aRows[nRow];
        int yAnchor = r.m_nNoteBottom;
        // Extenders run three quarters of the way down the text height, while hyphens are drawn as
        // text from the anchor itself.
        int yLine = yAnchor + (3 * hM + 2) / 4;
        NowGuard now(hdc, pv, !bFull);
        now.Band(yAnchor, yAnchor + 2 * hM);
        // Starts from the syllable carried in from before the laid-out measures; a syllable found
        // in slot 0 is later and replaces it.
        BOOL bPrev = r.m_nCarriedLyric >= 0, bPrevHyphen = bPrev && r.m_bCarriedLyricHyphen;
        const int xHyphenStart = bLeading ? FirstShownX(pv) : 0;
        int xPrevEnd = xHyphenStart;
        for (int k = 0; k <= nLast; k++) {
            const CMeasureLayout& m = pv->m_aSlots[k];
            for (const CTextItem* p = m.m_apTexts[nRow]; p; p = p->m_pNext) {
                const CEVENT& ev = EventOf(p);
                if (!IsLyric(ev))
                    continue;
                char szSyl[32], sz[40];
                BOOL bHyphen;
                SyllableOf(ev.GETTEXT(), szSyl, &bHyphen);
                if (k == 0) {
                    // the measure before the first shown one: only what the next syllable continues
                    bPrev = TRUE;
                    bPrevHyphen = bHyphen;
                    xPrevEnd = xHyphenStart;
                    continue;
                }
                // The space on each side becomes part of the measured width, which keeps hyphens
                // and extenders clear of the letters. At most 31 letters plus two spaces fit the
                // buffer, so the count is never negative.
                int n = _snprintf(sz, sizeof sz, " %s ", szSyl);
                int x = StaffTextX(m, p->m_lOffset, g_nStaffPpq, W);
                int w = TextWidthOn(hdc, sz, n);
                COLORREF cr;
                BOOL bDraw = ItemColor(pv, p, NextTime(pv, nRow, k, p, IsLyric), lOld, lNew, bFull, &cr);
                // Connectors are drawn in full paints only. They do not change colour with
                // playback, so an incremental redraw replaces just the syllable.
                if (bFull) {
                    if (bPrev && bPrevHyphen)
                        DrawHyphens(xPrevEnd, x - w / 2, hdc, yAnchor, pv);
                    else if (bPrev)
                        DrawExtender(xPrevEnd, LastNoteXBefore(pv, nRow, p->m_lOffset, k), hdc, yLine, pv);
                }
                if (bDraw) {
                    now.BeforeDraw();
                    ink.Use(cr);
                    TextOut(hdc, x, yAnchor, sz, n);
                    ink.Use(RGB(0, 0, 0));
                }
                bPrev = TRUE;
                bPrevHyphen = bHyphen;
                // The text is centred on x, so the next connector starts half the padded width to
                // the right.
                xPrevEnd = x + w / 2;
            }
            // A held syllable is extended once per measure, to that measure's last note. xPrevEnd
            // does not move, so the line grows from the syllable's end each time. Slot 0 is
            // skipped because it is not shown.
            if (k > 0 && bFull && bPrev && !bPrevHyphen)
                DrawExtender(xPrevEnd, LastNoteXBefore(pv, nRow, -1, k), hdc, yLine, pv);
        }
        // What is still open after the last shown measure depends on the kind: hyphens run to that
        // measure's end, while an extender may go on into the next slot.
        if (bFull && bPrev && nLast >= 1) {
            if (bPrevHyphen) {
                DrawHyphens(xPrevEnd, LastShownEndX(pv), hdc, yAnchor, pv);
            } else if (nLast + 1 < STAFF_SLOTS) {
                // into the next measure, up to its last note before the row's first syllable there
                LONG lFirst = -1;
                for (const CTextItem* p = pv->m_aSlots[nLast + 1].m_apTexts[nRow]; p; p = p->m_pNext)
                    if (IsLyric(EventOf(p))) { lFirst = p->m_lOffset; break; }
                // An offset of 0 means a new syllable opens the next measure, leaving nothing to
                // extend there. With no syllable, lFirst stays -1 and the line reaches that
                // measure's last note.
                if (lFirst != 0 && pv->m_aSlots[nLast + 1].m_apVoices[nRow])
                    DrawExtender(xPrevEnd, LastNoteXBefore(pv, nRow, lFirst, nLast + 1), hdc, yLine, pv);
            }
        }
        now.EndRow();
    }
}

// ---- chords

int ChordGridBaseFret(const CEVENT& ev)
{
    // Only strings with a finger above 0 count; open strings do not affect the base. If none is
    // fingered, nHigh stays -1 and the result is 0.
    int nLow = 1 << 20, nHigh = -1;
    for (int i = 0; i < ev.GETGRIDSTRINGCOUNT(); i++) {
        if (ev.GETFINGER(i) <= 0) continue;
        int f = ev.GETFRET(i);
        if (f < nLow) nLow = f;
        if (f > nHigh) nHigh = f;
    }
    // A chord reaching no higher than fret 4 is drawn from the top of the neck. Otherwise the
    // lowest fingered fret takes the first row: frets 5 and 7 give base 4 and land in rows 1 and
    // 3.
    return nHigh < 5 ? 0 : nLow - 1;
}

// Draws the text up to a '[', without outer spaces. The DC must hold the text font and be aligned
// centre and bottom, since a name without signs is drawn with the caller's settings and the
// run-by-run path imitates them.
void DrawChordName(HDC hdc, int x, int y, LPCSTR pszText)
{
    while (*pszText == ' ') pszText++;
    int n = 0;
    while (pszText[n] && pszText[n] != '[') n++;
    while (n > 0 && pszText[n - 1] == ' ') n--;
    if (n == 0)
        return;
    BOOL bSigns = FALSE;
    // Every 'b' and '#' is taken as a sign wherever it stands in the name.
    for (int i = 0; i < n; i++)
        if (pszText[i] == 'b' || pszText[i] == '#') bSigns = TRUE;
    if (!bSigns) {
        TextOut(hdc, x, y, pszText, n);
        return;
    }
    LOGFONT lf = {};
    // The negative height asks for a character height rather than a cell height. A text height of
    // 29 gives a music font of 44.
    lf.lfHeight = -MulDiv(TextHeight(hdc, "M"), 44, 29);
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpy(lf.lfFaceName, "OrvNote");
    HFONT hfMusic = CreateFontIndirect(&lf);
    // Without the music font the name is still drawn, with plain letters for the signs.
    if (!hfMusic) {
        TextOut(hdc, x, y, pszText, n);
        return;
    }
    HFONT hfText = (HFONT)GetCurrentObject(hdc, OBJ_FONT);
    SelectObject(hdc, hfMusic);
    int cxFlat = TextWidthOn(hdc, "b", 1), cxSharp = TextWidthOn(hdc, "#", 1);
    SelectObject(hdc, hfText);
    int nPad = cxSharp / 4;
    // Two passes are needed: text in mixed fonts cannot be centred by one alignment setting, so
    // the total width is summed first and the runs are then placed from the left. Both passes must
    // split and pad the runs alike, or the name drifts off centre.
    int cxTotal = 0;
    for (int i = 0; i < n;) {
        if (pszText[i] == 'b' || pszText[i] == '#') {
            cxTotal += 2 * nPad + (pszText[i] == 'b' ? cxFlat : cxSharp);
            i++;
            continue;
        }
        int j = i;
        while (j < n && pszText[j] != 'b' && pszText[j] != '#') j++;
        cxTotal += TextWidthOn(hdc, pszText + i, j - i);
        i = j;
    }
    // the runs one after another, each at the end of the one before
    UINT uAlign = GetTextAlign(hdc);
    int xRun = x - cxTotal / 2;
    for (int i = 0; i < n;) {
        char ch = pszText[i];
        if (ch == 'b' || ch == '#') {
            // Signs are placed by their baseline, raised above y by 1.4 times the flat's width or
            // 1.6 times the sharp's.
            int nRaise = ch == 'b' ? MulDiv(cxFlat, 14, 10) : MulDiv(cxSharp, 16, 10);
            SelectObject(hdc, hfMusic);
            SetTextAlign(hdc, TA_LEFT | TA_BASELINE);
            TextOut(hdc, xRun + nPad, y - nRaise, &ch, 1);
            SelectObject(hdc, hfText);
            xRun += 2 * nPad + (ch == 'b' ? cxFlat : cxSharp);
            i++;
            continue;
        }
        int j = i;
        while (j < n && pszText[j] != 'b' && pszText[j] != '#') j++;
        SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
        TextOut(hdc, xRun, y, pszText + i, j - i);
        xRun += TextWidthOn(hdc, pszText + i, j - i);
        i = j;
    }
    SetTextAlign(hdc, uAlign);
    // The text font was selected again after the last sign, so the music font is free to be
    // deleted.
    DeleteObject(hfMusic);
}

// s is the distance between strings, f between frets, and y the bottom of the grid. The current
// brush fills the dots, so the layer's ink must be set before the call.
void DrawChordSymbol(HDC hdc, const CEVENT& ev, int x, int y, int s, int f, BOOL bGrids)
{
    int n = ev.GETGRIDSTRINGCOUNT();
    if (n <= 0 || !bGrids) {
        DrawChordName(hdc, x, y, ev.GETTEXT());
        return;
    }
    // Six strings 9 pixels apart make a grid 45 wide, starting 22 left of x; its height is four
    // frets.
    int W = s * (n - 1), L = x - W / 2, G = y - 4 * f;
    for (int i = 0; i < n; i++) {
        MoveToEx(hdc, L + i * s, G, NULL);
        // LineTo leaves out its end point, hence the extra pixel here and on the fret lines.
        LineTo(hdc, L + i * s, y + 1);
    }
    for (int j = 0; j <= 4; j++) {
        MoveToEx(hdc, L, G + j * f, NULL);
        LineTo(hdc, L + W + 1, G + j * f);
    }
    int b = ChordGridBaseFret(ev);
    int rDot = MulDiv(s, 3, 8), rOpen = MulDiv(s, 5, 16);
    int yLastDot = 0, nLastDotFret = -1;
    int axFinger[6] = {}, ayFinger[6] = {}, anFirst[6], anLast[6], anCount[6] = {};
    for (int i = 0; i < n; i++) {
        int xi = L + i * s + 1, nFinger = ev.GETFINGER(i), nFret = ev.GETFRET(i);
        if (nFinger > 0) {
            // Puts the dot in the middle of its fret's row, counted from the base: with base 4,
            // fret 5 falls in the top row.
            int yi = f * (nFret - b - 1) + f / 2 + G + 1;
            Ellipse(hdc, xi - rDot, yi - rDot, xi + rDot + 1, yi + rDot + 1);
            yLastDot = yi;
            nLastDotFret = nFret;
            // The arrays hold indexes up to 5, so a higher finger number still gets its dot but
            // takes part in no arc.
            if (nFinger <= 5) {
                // anFirst is set on a finger's first string only and has no value before that, so
                // it is read only where anCount shows at least two strings.
                if (!anCount[nFinger]++) anFirst[nFinger] = i;
                anLast[nFinger] = i;
                axFinger[nFinger] = xi;
                ayFinger[nFinger] = yi;
            }
        } else if (nFinger == 0 && nFret >= 0) {
            // The current brush is solid, so an open string needs the null brush to show as a
            // ring.
            HGDIOBJ hOld = SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Ellipse(hdc, xi - rOpen, G - 2 * rOpen, xi + rOpen + 1, G + 1);
            SelectObject(hdc, hOld);
        } else if (nFinger == -1 && nFret >= 0) {
            MoveToEx(hdc, xi - rOpen, G - 2 * rOpen, NULL);
            LineTo(hdc, xi + rOpen + 1, G + 1);
            MoveToEx(hdc, xi - rOpen, G, NULL);
            LineTo(hdc, xi + rOpen + 1, G - 2 * rOpen - 1);
        }
    }
    // A grid that does not start at the top of the neck gets a fret number beside its last dot,
    // which names the fret of that dot and not of the first row.
    if (b != 0 && nLastDotFret >= 0) {
        char sz[16];
        int k = wsprintf(sz, "%d fr.", nLastDotFret);
        UINT uAlign = SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
        TextOut(hdc, L + W + s, yLastDot + TextHeight(hdc, sz) / 2, sz, k);
        SetTextAlign(hdc, uAlign);
    }
    // One finger on two or more strings gets an arc from its first string to its last. With GDI's
    // default counterclockwise direction, going from the right end to the left draws the upper
    // half of the ellipse.
    for (int g = 1; g <= 5; g++) {
        if (anCount[g] < 2) continue;
        int x1 = L + anFirst[g] * s + 1, x2 = L + anLast[g] * s + 1, yc = ayFinger[g];
        Arc(hdc, x1, yc - f, x2, yc + f, x2, yc, x1, yc);
        (void)axFinger;
    }
    DrawChordName(hdc, x, G - MulDiv(f, 3, 4), ev.GETTEXT());
}

void DrawChordLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    if (!bFull && lOld == lNew)
        return;
    LayerFont font(hdc, pv->m_hfText, TA_CENTER | TA_BOTTOM);
    LayerInk ink(hdc, TRUE);
    int W = HeadWidth(pv), S = Space(pv);
    // With a head width and staff space of 16, strings lie 9 apart and frets 13, making a grid 52
    // high.
    int s = MulDiv(W, 9, 16), f = MulDiv(S, 13, 16);
    int nLast = LastLaidSlot(pv);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        int yAnchor = pv->m_aRows[nRow].m_nNoteTop - S;
        NowGuard now(hdc, pv, !bFull);
        now.Band(yAnchor - 8 * S + 1, yAnchor + 1);
        // Starts at slot 1 because a chord in the measure before has nothing to carry into view.
        for (int k = 1; k <= nLast; k++) {
            const CMeasureLayout& m = pv->m_aSlots[k];
            for (const CTextItem* p = m.m_apTexts[nRow]; p; p = p->m_pNext) {
                if (!IsChord(EventOf(p)))
                    continue;
                COLORREF cr;
                if (!ItemColor(pv, p, NextTime(pv, nRow, k, p, IsChord), lOld, lNew, bFull, &cr))
                    continue;
                now.BeforeDraw();
                ink.Use(cr);
                DrawChordSymbol(hdc, EventOf(p), StaffTextX(m, p->m_lOffset, g_nStaffPpq, W), yAnchor, s, f,
                                g_bStaffShowChordGrids);
                ink.Use(RGB(0, 0, 0));
            }
        }
        now.EndRow();
    }
}

// ---- expressions, dynamics and hairpins

static BOOL IsDynamic(LPCSTR psz)
{
    // Without this test an empty text would pass the loop and count as a dynamic. "mf" and "(sfz)"
    // qualify, while "dim" fails on its first letter.
    if (!*psz) return FALSE;
    for (; *psz; psz++)
        if (!strchr("fpmsz() ", *psz)) return FALSE;
    return TRUE;
}

// Needs left alignment, as each run starts where the one before ended, and the expression font
// selected on entry. That font is selected again on return.
static void DrawExpressionText(HDC hdc, CStaffView* pv, int x, int y, LPCSTR psz)
{
    int n = lstrlen(psz);
    if (!IsDynamic(psz)) {
        TextOut(hdc, x, y, psz, n);
        return;
    }
    // letters of "fp " in the bold font, the others in italics, run after run
    for (int i = 0; i < n;) {
        // A space counts as bold, so "f p" stays one run; "mf" splits into an italic "m" and a
        // bold "f".
        BOOL bBold = strchr("fp ", psz[i]) != NULL;
        int j = i;
        while (j < n && (strchr("fp ", psz[j]) != NULL) == bBold) j++;
        SelectObject(hdc, bBold ? pv->m_hfDynamic : pv->m_hfExpression);
        TextOut(hdc, x, y, psz + i, j - i);
        x += TextWidthOn(hdc, psz + i, j - i);
        i = j;
    }
    SelectObject(hdc, pv->m_hfExpression);
}

// the x where a hairpin ends, or FALSE when it ends before the first shown measure
static BOOL HairpinEndX(const CStaffView* pv, const CEVENT& ev, int* px, BOOL* pbBeyond)
{
    int W = HeadWidth(pv);
    LONG lEnd = ev.GETTIME() + ev.GETDURATION();
    int m = 1, b = 1, t = 0, m0 = 1, b0, t0;
    pv->m_pSeq->m_meterMap.TICK2MBT(lEnd, &m, &b, &t);
    pv->m_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m0, &b0, &t0);
    // Turns measure numbers into slots: if the first shown measure is 5, an end in measure 7 lies
    // in slot 3.
    int nSlot = m - m0 + 1;
    int nLast = LastLaidSlot(pv);
    *pbBeyond = FALSE;
    if (nSlot < 1)
        return FALSE;
    // A hairpin running past the last slot is cut a little short of that measure's right edge, and
    // the flag lets the caller leave a diminuendo's end open.
    if (nSlot > nLast) {
        const CMeasureLayout& ml = pv->m_aSlots[nLast];
        *px = ml.m_x + StaffBodyWidth(ml) - W / 4;
        *pbBeyond = TRUE;
        return TRUE;
    }
    const CMeasureLayout& ms = pv->m_aSlots[nSlot];
    // The beat unit counts 32nds and beats count from 1. At 480 ticks per quarter, beat 3 with
    // unit 8 is 60 * 2 * 8 = 960 ticks, half a whole note, so x moves by half the whole width. The
    // 64-bit type keeps the product below from overflowing.
    long long lTicks = (long long)(g_nStaffPpq / 8) * (b - 1) * ms.m_bBeatUnit + t;
    *px = ms.m_x + (int)((lTicks * ms.m_nWholeWidth + 2LL * g_nStaffPpq) / (4LL * g_nStaffPpq)) + W;
    return TRUE;
}

void DrawExpressionLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    if (!bFull && lOld == lNew)
        return;
    LayerFont font(hdc, pv->m_hfExpression, TA_LEFT | TA_TOP);
    LayerInk ink(hdc, FALSE);
    int W = HeadWidth(pv), S = Space(pv);
    HGDIOBJ hOld = SelectObject(hdc, pv->m_hfExpression);
    int hSample = TextHeight(hdc, "M");
    SelectObject(hdc, hOld);
    int nLast = LastLaidSlot(pv);
    int nFull = MulDiv(S, 5, 8), nPart = MulDiv(S, 2, 8);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        const CStaffRow& r = pv->m_aRows[nRow];
        int yAnchor = r.m_nNoteBottom + 2 * S;
        NowGuard now(hdc, pv, !bFull);
        now.Band(yAnchor, yAnchor + 2 * hSample);
        BOOL bDash = r.m_nCarriedExpr >= 0 && r.m_bCarriedExprDash;
        int xDash = FirstShownX(pv);
        // Slot 0 is included, unlike in the chord layer: a hairpin that starts there can reach
        // into view, and its last expression decides whether dashes are carried in.
        for (int k = 0; k <= nLast; k++) {
            const CMeasureLayout& m = pv->m_aSlots[k];
            for (const CTextItem* p = m.m_apTexts[nRow]; p; p = p->m_pNext) {
                const CEVENT& ev = EventOf(p);
                int x = StaffTextX(m, p->m_lOffset, g_nStaffPpq, W);
                if (IsHairpin(ev)) {
                    int xEnd;
                    BOOL bBeyond;
                    if (!HairpinEndX(pv, ev, &xEnd, &bBeyond))
                        continue;
                    COLORREF cr;
                    LONG lStart = ev.GETTIME();
                    // A hairpin is lit for its own duration, not until the next event as texts
                    // are.
                    if (!ItemColor(pv, p, lStart + ev.GETDURATION(), lOld, lNew, bFull, &cr))
                        continue;
                    BOOL bBefore = k == 0;
                    // A hairpin from the measure before starts two head widths left of the first
                    // shown measure.
                    int xStart = bBefore ? pv->m_aSlots[1].m_x - 2 * W : x - W / 2;
                    int yMid = yAnchor + hSample / 2;
                    int hStart, hEnd;
                    // A crescendo already under way starts partly open, and a diminuendo that goes
                    // on past the view ends partly open, which tells both from hairpins that
                    // really begin or end there.
                    if (ev.GETISCRESCENDO()) { hStart = bBefore ? nPart : 0; hEnd = nFull; }
                    else { hStart = nFull; hEnd = bBeyond ? nPart : 0; }
                    now.BeforeDraw();
                    ink.Use(cr);
                    MoveToEx(hdc, xStart, yMid - hStart, NULL);
                    LineTo(hdc, xEnd, yMid - hEnd);
                    MoveToEx(hdc, xStart, yMid + hStart, NULL);
                    LineTo(hdc, xEnd, yMid + hEnd);
                    ink.Use(RGB(0, 0, 0));
                    continue;
                }
                if (!IsExpression(ev))
                    continue;
                char sz[32];
                BOOL bThisDash;
                int n = SyllableOf(ev.GETTEXT(), sz, &bThisDash);
                if (k == 0) {
                    // before the first shown measure: its dashes start at that measure
                    bDash = bThisDash;
                    xDash = FirstShownX(pv);
                    continue;
                }
                // With left alignment, this shift centres the first letter, rather than the whole
                // text, half a head width left of x.
                int xText = x - W / 2 - (n ? TextWidthOn(hdc, sz, 1) : 0) / 2;
                if (bFull && bDash)
                    DrawHyphens(xDash, xText, hdc, yAnchor, pv);
                COLORREF cr;
                // A text of just "-" has no letters to draw but still starts a row of dashes
                // below.
                if (ItemColor(pv, p, NextTime(pv, nRow, k, p, IsExpression), lOld, lNew, bFull, &cr) && n) {
                    now.BeforeDraw();
                    ink.Use(cr);
                    DrawExpressionText(hdc, pv, xText, yAnchor, sz);
                    ink.Use(RGB(0, 0, 0));
                }
                bDash = bThisDash;
                SIZE szExt = {};
                // the run's end: the text measured in the fonts it was drawn in
                if (IsDynamic(sz)) {
                    // Each letter is measured in the font DrawExpressionText used for it; one font
                    // for all would misplace the start of the dashes.
                    int cx = 0;
                    for (int i = 0; i < n; i++) {
                        SelectObject(hdc, strchr("fp ", sz[i]) ? pv->m_hfDynamic : pv->m_hfExpression);
                        cx += TextWidthOn(hdc, sz + i, 1);
                    }
                    // The hyphens and later texts rely on the expression font being selected
                    // again.
                    SelectObject(hdc, pv->m_hfExpression);
                    szExt.cx = cx;
                } else {
                    GetTextExtentPoint32(hdc, sz, n, &szExt);
                }
                xDash = xText + szExt.cx;
            }
        }
        if (bFull && bDash && nLast >= 1)
            DrawHyphens(xDash, LastShownEndX(pv), hdc, yAnchor, pv);
        now.EndRow();
    }
}

// ---- pedal marks

void DrawPedalLayer(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    if (!g_bStaffShowPedalEvents || (!bFull && lOld == lNew))
        return;
    LayerFont font(hdc, pv->m_hfMusic, TA_CENTER | TA_BASELINE);
    LayerInk ink(hdc, FALSE);
    int W = HeadWidth(pv), S = Space(pv);
    int nLast = LastLaidSlot(pv);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        int yBottom = pv->m_aRows[nRow].m_nNoteBottom;
        // Text is placed by its baseline, so the glyph box height is added to put the mark's top
        // half a staff space below the notes.
        int yAnchor = yBottom + S / 2 + pv->m_boxPedal.cy;
        NowGuard now(hdc, pv, !bFull);
        now.Band(yBottom + S / 2, yBottom + S / 2 + pv->m_boxPedal.cy + 1);
        for (int k = 1; k <= nLast; k++) {
            const CMeasureLayout& m = pv->m_aSlots[k];
            for (const CTextItem* p = m.m_apTexts[nRow]; p; p = p->m_pNext) {
                const CEVENT& ev = EventOf(p);
                if (!IsPedal(ev))
                    continue;
                COLORREF cr;
                // The mark stays lit until the next controller event of any number, not just the
                // next pedal event, because the test passed here is IsAnyController.
                if (!ItemColor(pv, p, NextTime(pv, nRow, k, p, IsAnyController), lOld, lNew, bFull, &cr))
                    continue;
                now.BeforeDraw();
                ink.Use(cr);
                // Values below 64 mean pedal up in MIDI and get '*', so 63 draws a release and 64
                // a press.
                char ch = ev.m_bData2 < 64 ? '*' : 'P';
                TextOut(hdc, StaffTextX(m, p->m_lOffset, g_nStaffPpq, W), yAnchor, &ch, 1);
                ink.Use(RGB(0, 0, 0));
            }
        }
        now.EndRow();
    }
}

// The layers can run in sequence on one DC because each restores the font, alignment, pen, brush
// and text colour it found. With bFull FALSE, each returns at once when both times are equal.
void DrawStaffTextLayers(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    DrawLyricLayer(hdc, pv, lOld, lNew, bFull);
    DrawChordLayer(hdc, pv, lOld, lNew, bFull);
    DrawExpressionLayer(hdc, pv, lOld, lNew, bFull);
    DrawPedalLayer(hdc, pv, lOld, lNew, bFull);
}
