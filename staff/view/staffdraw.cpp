// The frame of the score: staff lines, the system header (clefs, key and time
// signatures, track labels, the first measure number), signature changes, bar
// lines, the paint order of a page, and the control bar's meter-and-key picture.
#include "staff/view/staffview.h"
#include "staff/view/stafftext.h"
#include <stdio.h>
#include <stdlib.h>
#include "core/song.h"
#include "shell/helpers/helpers.h"

namespace {

// steps above a base step: flats B E A D G C F, sharps F C G D A E B
const int s_anFlatSteps[7] = { 6, 9, 5, 8, 4, 7, 3 };
// DrawKeySignature takes the first nCount entries, so the tables must stay in signature order.
// Step 0 is the C at the base.
const int s_anSharpSteps[7] = { 10, 7, 11, 8, 5, 9, 6 };

int HeadWidth(const CStaffView* pv) { return pv->m_metrics.nHeadWidth; }
int Space(const CStaffView* pv) { return pv->m_metrics.nStaffSpace; }

BOOL ShowsKeyOrTime(const CMeasureLayout& m)
{
    return (m.m_bFlags & ((int)MEASF_TIMESIG | (int)MEASF_KEYCOUNT)) != 0;
}

// the slot's leading, one head width less when it shows no signature
int HeaderLeading(const CStaffView* pv, const CMeasureLayout& m)
{
    // DrawStaffHeaders starts from m_x less this value, and PaintStaves clips the notes at the
    // same x, so the two must keep using the same function.
    return ShowsKeyOrTime(m) ? m.m_nLeading : m.m_nLeading - HeadWidth(pv);
}

int FirstVisibleRow(const CStaffView* pv)
{
    // Starts one row before the top row: a top row of 3 gives 2, while 0 and 1 both give 0.
    return pv->m_nTopRow > 0 ? pv->m_nTopRow - 1 : 0;
}

int LastRowOfEntry(const StaffTrackEntry& e)
{
    return e.bFirstRow + (e.bSplit ? 1 : 0);
}

void TextOutMusic(HDC hdc, int x, int y, char ch)
{
    // The y is a baseline and the glyph comes from the selected font; callers must have set
    // TA_BASELINE and the music font.
    TextOut(hdc, x, y, &ch, 1);
}

int DigitWidth(HDC hdc, char ch)
{
    SIZE sz = {};
    GetTextExtentPoint32(hdc, &ch, 1, &sz);
    return sz.cx;
}

} // namespace

int StaffStepY(const CStaffView* pv, int nRow, int nStep)
{
    const CStaffRow& r = pv->m_aRows[nRow];
    // A step is half a staff space, counted down from the top line at m_y, and an odd product is
    // rounded down the page. With a space of 7, three steps below the top line is (21 + 1) >> 1 =
    // 11 pixels.
    return r.m_y + ((Space(pv) * (r.m_nTopStep - nStep) + 1) >> 1);
}

void DrawClef(int x, int yTop, HDC hdc, int nClef, CStaffView* pv)
{
    // The baseline goes on the line the clef names: F on the second line for bass, G on the fourth
    // for treble, C on the second or third for tenor and alto, counted from the top. An unlisted
    // clef draws nothing.
    int S = Space(pv);
    switch (nClef) {
    case CLEF_BASS: TextOutMusic(hdc, x, yTop + S, '?'); break;
    case CLEF_TENOR: TextOutMusic(hdc, x, yTop + S, 'B'); break;
    case CLEF_OCTAVE_TREBLE: TextOutMusic(hdc, x, yTop + 3 * S, 'O'); break;
    case CLEF_ALTO: TextOutMusic(hdc, x, yTop + 2 * S, 'B'); break;
    case CLEF_TREBLE: TextOutMusic(hdc, x, yTop + 3 * S, '&'); break;
    }
}

int DrawKeySignature(int x, int nKey, HDC hdc, int nSpace, int nWidth, int yTop, int nClefStep, BOOL bNaturalsAtFlats,
                     int nCount)
{
    // nClefStep is the step of the top line, so its distance from middle C identifies the clef.
    // The base C is then chosen by octave to bring the signs onto the staff. With a distance of 10
    // the base is middle C and the first flat, step 6, lies 4 steps or 2 spaces below the top
    // line.
    int nDiff = nClefStep - STAFF_MIDDLE_C_STEP;
    int nBase;
    if (nDiff == CLEF_BASS)
        nBase = STAFF_MIDDLE_C_STEP - 14;
    else if (nDiff < 2)
        nBase = STAFF_MIDDLE_C_STEP;
    else if (nDiff <= 4)
        nBase = STAFF_MIDDLE_C_STEP - 7;
    else if (nDiff <= 125)
        nBase = STAFF_MIDDLE_C_STEP;
    else
        return 0;
    char ch;
    const int* pTable;
    // With key 0 the signs are naturals that cancel the previous signature, and they must stand
    // where its flats or sharps stood. nCount therefore comes from the caller and not from nKey.
    if (nKey < 0) { ch = 'b'; pTable = s_anFlatSteps; }
    else if (nKey == 0) { ch = 'n'; pTable = bNaturalsAtFlats ? s_anFlatSteps : s_anSharpSteps; }
    else { ch = '#'; pTable = s_anSharpSteps; }
    if (nCount > 7) nCount = 7;
    for (int i = 0; i < nCount; i++) {
        int nStep = pTable[i] + nBase;
        // in tenor clef the sharps F and G would stand above the staff
        if (nDiff == CLEF_TENOR && pTable == s_anSharpSteps && (i == 0 || i == 2))
            nStep -= 7;
        TextOutMusic(hdc, x, yTop + ((nSpace * (nClefStep - nStep) + 1) >> 1), ch);
        x += nWidth;
    }
    // The number of signs drawn; a negative count draws none and returns 0.
    return nCount < 0 ? 0 : nCount;
}

void DrawTimeSignature(int x, int yTop, HDC hdc, int nSpace, int nWidth, int nHeadWidth, int nDenominator,
                       int nNumerator)
{
    int xc = x + nWidth / 2;
    // Half the space between two digits: each stands this far from the centre line, so numbers
    // such as 12 are split around the centre by their digits and not by their total width.
    int nGap = StaffMulDiv(nHeadWidth, 1, 12);
    const struct { int nValue, y; } a[2] = { { nNumerator, yTop + nSpace }, { nDenominator, yTop + 3 * nSpace } };
    // The loop variable has to be a reference, because the test below tells the denominator by its
    // address.
    for (const auto& v : a) {
        if (v.nValue < 0 || v.nValue >= 100) {
            if (&v == &a[1]) return;
            continue;           // a numerator of 100 or more is not drawn
        }
        if (v.nValue < 10) {
            char ch = (char)('0' + v.nValue);
            TextOutMusic(hdc, xc - DigitWidth(hdc, ch) / 2, v.y, ch);
        } else {
            char chTens = (char)('0' + v.nValue / 10), chUnits = (char)('0' + v.nValue % 10);
            TextOutMusic(hdc, xc - nGap - DigitWidth(hdc, chTens), v.y, chTens);
            TextOutMusic(hdc, xc + nGap, v.y, chUnits);
        }
    }
}

void DrawBarLine(int x, BOOL bDouble, HDC hdc, CStaffView* pv)
{
    int S = Space(pv);
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        // The line runs from the top line of the track's first row to the bottom line of its last,
        // so it crosses the gap of a grand staff but not the gap between tracks.
        int yTop = pv->m_aRows[e.bFirstRow].m_y, yBottom = pv->m_aRows[LastRowOfEntry(e)].m_y + 4 * S + 1;
        FillPrintRect(hdc, x, yTop, x, yBottom);
        if (bDouble)
            FillPrintRect(hdc, x + HeadWidth(pv) / 3, yTop, x + HeadWidth(pv) / 3, yBottom);
    }
}

void DrawStaffLines(int xStart, int nLength, HDC hdc, BOOL bFinal, int xHeader, CStaffView* pv)
{
    int W = HeadWidth(pv), S = Space(pv);
    // DrawStaffHeaders passes a header x one head width left of where it stopped. With a header
    // the lines start at that stopping point, where the system's left bar also stands; without one
    // they start a head width earlier.
    int x = xHeader + (pv->m_bWithHeader ? W : 0);
    int xEnd = xStart + nLength;
    for (int nRow = FirstVisibleRow(pv); nRow < pv->m_nRowCount; nRow++)
        for (int k = 0; k < 5; k++)
            FillPrintRect(hdc, x, pv->m_aRows[nRow].m_y + k * S, xEnd, pv->m_aRows[nRow].m_y + k * S);
    // The closing bars and left bar belong to systems with a header. The row test also protects
    // the access to the first and last rows at the end.
    if (!pv->m_bWithHeader || !pv->m_nRowCount)
        return;
    int xBar = xHeader + W;
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        // A track whose first row lies above the visible ones gets no bars here, even if it is a
        // grand staff with its second row in view.
        if (e.bFirstRow < FirstVisibleRow(pv))
            continue;
        int yTop = pv->m_aRows[e.bFirstRow].m_y, yBottom = pv->m_aRows[LastRowOfEntry(e)].m_y + 4 * S + 1;
        if (e.bSplit)       // the grand staff's bar joins its two rows
            FillPrintRect(hdc, xBar - StaffMulDiv(W, 2, 3), yTop, xBar - StaffMulDiv(W, 1, 3), yBottom);
        // The end of the song has a thick bar up to xEnd with a thin one before it. For a head
        // width of 12 the thick bar covers the last 4 pixels and the thin one is 8 from the end.
        if (bFinal) {
            FillPrintRect(hdc, xEnd - W / 3, yTop, xEnd, yBottom);
            FillPrintRect(hdc, xEnd - 2 * (W / 3), yTop, xEnd - 2 * (W / 3), yBottom);
        } else {
            FillPrintRect(hdc, xEnd, yTop, xEnd, yBottom);
        }
    }
    // One line at the left edge joins all rows of the system, across tracks.
    FillPrintRect(hdc, xBar, pv->m_aRows[0].m_y, xBar, pv->m_aRows[pv->m_nRowCount - 1].m_y + 4 * S + 1);
}

void DrawStaffHeaders(int nFirstMeasure, int xStart, HDC hdc, BOOL bFinal, int nLength, CStaffView* pv)
{
    int W = HeadWidth(pv), S = Space(pv);
    int nFirstRow = FirstVisibleRow(pv);
    for (int i = 1; i <= pv->m_nLastSlot && i < STAFF_SLOTS; i++) {
        const CMeasureLayout& m = pv->m_aSlots[i];
        // x moves leftwards from the notes: time signature, then key signature, then clef or bar
        // line. Each part takes its own width off x before it is drawn, so the order of the blocks
        // fixes the order on paper.
        int x = m.m_x - HeaderLeading(pv, m);
        if (m.m_bFlags & MEASF_TIMESIG) {
            x -= 2 * W;
            // The beat unit counts thirty-seconds, so 8 gives a denominator of 4 and 4 gives 8.
            // The test for 0 guards the division.
            for (int nRow = nFirstRow; nRow < pv->m_nRowCount; nRow++)
                DrawTimeSignature(x, pv->m_aRows[nRow].m_y, hdc, S, 2 * W, W, m.m_bBeatUnit ? 32 / m.m_bBeatUnit : 0,
                                  m.m_nNumerator);
        }
        int nKeyCount = (m.m_bFlags & MEASF_KEYCOUNT) >> 2;
        if (nKeyCount) {
            // All rows share the width of the slot's key count, measured in sharps even for flats,
            // while each row draws its own count and kind. With 3 signs, a sharp 8 wide and a head
            // of 12, x moves left by 24 + 6 = 30.
            x -= nKeyCount * pv->m_boxSharp.cx + W / 2;
            for (int nRow = nFirstRow; nRow < pv->m_nRowCount; nRow++)
                DrawKeySignature(x, m.m_aKeys[nRow].nKey, hdc, S, pv->m_boxSharp.cx, pv->m_aRows[nRow].m_y,
                                 pv->m_aRows[nRow].m_nTopStep, (m.m_aKeys[nRow].bDisplay & KEYDISP_CANCELFLATS) != 0,
                                 m.m_aKeys[nRow].bDisplay & KEYDISP_COUNT);
        }
        if (i == 1 && pv->m_bWithHeader) {
            // The bass clef's width is reserved whatever clefs the rows use, so all rows begin at
            // the same x.
            x -= W + pv->m_boxBassClef.cx;
            for (int nRow = nFirstRow; nRow < pv->m_nRowCount; nRow++)
                DrawClef(x + StaffMulDiv(W, 2, 3), pv->m_aRows[nRow].m_y, hdc, pv->m_anRowClef[nRow], pv);
            HGDIOBJ hOld = SelectObject(hdc, pv->m_hfMeasure);
            UINT uAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
            // A single track needs no label. With more, each name stands one space below the
            // bottom line of the track's first row, wrapped within the header's width and limited
            // to three spaces of height.
            if (pv->m_nTrackCount > 1) {
                for (int t = 0; t < pv->m_nTrackCount; t++) {
                    const StaffTrackEntry& e = pv->m_aTracks[t];
                    CTRACK* pTrack = NULL;
                    char sz[128];
                    LPCSTR pszName = pv->m_pSeq && pv->m_pSeq->m_tracks.LOOKUP(e.nTrack, &pTrack) && pTrack
                                         ? pTrack->m_strName.GETTEXT() : "";
                    _snprintf(sz, sizeof sz, "%d: %s", e.nTrack + 1, pszName ? pszName : "");
                    // _snprintf leaves the text unterminated when a long name fills the buffer.
                    sz[sizeof sz - 1] = 0;
                    const CStaffRow& r = pv->m_aRows[e.bFirstRow];
                    RECT rc = { x, r.m_y + 5 * S, m.m_x - m.m_nLeading - W / 2, r.m_y + 5 * S + 3 * S };
                    DrawText(hdc, sz, -1, &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
                }
            }
            SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
            char sz[16];
            int n = wsprintf(sz, "%u ", (unsigned)nFirstMeasure);
            TextOut(hdc, x, pv->m_aRows[0].m_y - 3 * S / 2, sz, n);
            // The music alignment and font must be back before the later slots draw their
            // signatures, which rely on the baseline setting.
            SetTextAlign(hdc, uAlign);
            SelectObject(hdc, hOld);
        } else {
            // the bar line stands before the signatures that change here, where the layout left room
            int xBar = x - (ShowsKeyOrTime(m) ? W / 3 + W / 2 : 1);
            DrawBarLine(xBar, nKeyCount != 0, hdc, pv);
        }
        // The staff lines are drawn once for the whole system, and only after slot 1 has moved x
        // to the left end of its header.
        if (i == 1)
            DrawStaffLines(xStart, nLength, hdc, bFinal, x - W, pv);
    }
}

void PaintStaves(HDC hdc, HWND hwndPane, CStaffView* pv, int nFirstMeasure, int xStart, int nLength, BOOL bFinal)
{
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ hOldFont = SelectObject(hdc, pv->m_hfMusic);
    UINT uAlign = SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    COLORREF crText = SetTextColor(hdc, RGB(0, 0, 0));
    COLORREF crBk = SetBkColor(hdc, RGB(255, 255, 255));
    int nBkMode = SetBkMode(hdc, TRANSPARENT);
    POINT ptOrg;
    // The origin scrolls the picture: everything below draws in layout coordinates. The old origin
    // is kept for the end.
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, &ptOrg);

    if (pv->m_nRowCount && pv->m_nLastSlot >= 1) {
        DrawStaffHeaders(nFirstMeasure, xStart, hdc, bFinal, nLength, pv);
        // Without a pane, the clip is a large fixed area in place of a window's client area.
        RECT rcClip = { 0, 0, 0x4000, 0x4000 };
        if (hwndPane)
            GetClientRect(hwndPane, &rcClip);
        // IntersectClipRect takes logical coordinates, so the client area is shifted by the origin
        // just set.
        OffsetRect(&rcClip, pv->m_nOriginX, pv->m_nOriginY);
        const CMeasureLayout& m1 = pv->m_aSlots[1];
        int xFirst = m1.m_x - HeaderLeading(pv, m1);
        if (pv->m_bWithHeader && pv->m_nOriginX < xFirst)
            rcClip.left = xFirst;       // notes never cover the header
        // Intersecting can only shrink the clip region, so the caller's region comes back through
        // RestoreDC. The header is drawn before this and is not cut by the clip.
        int nSaved = SaveDC(hdc);
        IntersectClipRect(hdc, rcClip.left, rcClip.top, rcClip.right, rcClip.bottom);
        DrawStaffNotes(hdc, pv);
        LONG t = StaffPaintTime(pv);
        DrawStaffTextLayers(hdc, pv, t, t, TRUE);
        RestoreDC(hdc, nSaved);
    }

    // Runs also when there was nothing to draw, so the caller gets its device context back as it
    // was.
    SetWindowOrgEx(hdc, ptOrg.x, ptOrg.y, NULL);
    SetBkMode(hdc, nBkMode);
    SetBkColor(hdc, crBk);
    SetTextColor(hdc, crText);
    SetTextAlign(hdc, uAlign);
    SelectObject(hdc, hOldFont);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
}

BOOL DrawMeterKeyPreview(HDC hdc, const RECT* prc, const CMETERKEY* pmk)
{
    if (!hdc || !prc || !pmk)
        return FALSE;
    int cx = prc->right - prc->left, cy = prc->bottom - prc->top;
    // The size follows the width at 42/78 but is capped by the height. A box of 78 by 50 gives 42
    // and a font height of -35, negative so that it means the character height without internal
    // leading.
    int nSize = StaffMulDiv(cx, 42, 78);
    if (cy < nSize) nSize = cy;
    LOGFONT lf = {};
    lf.lfHeight = -(5 * nSize / 6);
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpy(lf.lfFaceName, "OrvNote");
    HFONT hf = CreateFontIndirect(&lf);
    // Nothing has been selected yet, so this failure has no state to restore.
    if (!hf)
        return FALSE;
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    UINT uAlign = SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    int nBkMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF crText = SetTextColor(hdc, RGB(0, 0, 0));
    HGDIOBJ hOldFont = SelectObject(hdc, hf);
    // The beat value is a power of two: 2 gives 4 and 3 gives 8.
    int nBeats = pmk->m_bBeats, nDenominator = 1 << (pmk->m_bBeatValue & 7);
    int nKey = pmk->m_cKey, nCount = abs(nKey);
    StaffGlyphBox q = {};
    // The note glyph supplies the measures that a view's metrics would: its width serves as head
    // width and its height as staff space. The font must be selected first.
    MeasureGlyphBox('q', hdc, &q);
    int nSharp = 0;
    if (!GetCharWidth32(hdc, '#', '#', &nSharp)) nSharp = q.cx;
    int xKey = prc->left + q.cx / 2;
    // The time signature starts after the key signs plus half a head, so it moves right as the key
    // gains sharps or flats.
    int xTime = xKey + nCount * nSharp + q.cx / 2;
    // Two spaces are left above the staff, as signs can stand over the top line.
    int yTop = prc->top + 2 * q.cy;
    DrawKeySignature(xKey, nKey, hdc, q.cy, nSharp, yTop, (int)STAFF_MIDDLE_C_STEP + (int)CLEF_TREBLE, FALSE, nCount);
    DrawTimeSignature(xTime, yTop, hdc, q.cy, 3 * q.cx / 2, q.cx, nDenominator, nBeats);
    for (int k = 0; k < 5; k++)
        FillPrintRect(hdc, prc->left, yTop + k * q.cy, prc->right, yTop + k * q.cy);
    // The font has to be out of the device context before DeleteObject can free it.
    SelectObject(hdc, hOldFont);
    SetTextColor(hdc, crText);
    SetBkMode(hdc, nBkMode);
    SetTextAlign(hdc, uAlign);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
    DeleteObject(hf);
    return TRUE;
}
