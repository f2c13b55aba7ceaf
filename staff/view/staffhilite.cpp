// Notes lighting up while the song plays: only the heads whose colour changes
// between two Now times are drawn again, over themselves, and the Now line is
// taken off and put back around each, so it survives every partial redraw.
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftext.h"
#include "core/eventselection.h"
#include "core/transport/transport.h"
#include "shell/dialogs/colors.h"
#include <stdlib.h>

// Recolours note heads in place as the Now time moves, without a paint of the whole pane.
// StaffHighlightStep borrows the pane's DC, DrawStaffHighlight clips it and shifts it to layout
// coordinates, and UpdateStaffHighlight asks StaffNoteColorIn for the colours of the shown notes
// and passes the heads to draw to RedrawHead. RedrawStaffNote takes a shorter path for the heads
// of one note. Positions come from NoteHeadBox and the slots in CStaffView, so the layout must be
// the one last painted.
int g_nStaffMinHiliteDur = 0;

namespace {

const COLORREF CR_BLACK = RGB(0, 0, 0), CR_GREY = RGB(128, 128, 128);

// Lengths are in 32nds of a whole note, so 8 is a quarter and 24 a dotted half. A length without a
// head of its own gives 0, and RedrawHead then draws nothing.
char HeadGlyph(int nLen32)
{
    switch (nLen32) {
    case 16: case 24: return 'h';
    case 32: case 48: return 'w';
    case 0: case 1: case 2: case 3: case 4: case 6: case 8: case 12: return 'q';
    }
    return 0;
}

struct Lighting {
    const CStaffView* pv;
    BOOL bSounding;             // playing or scrubbing
    LONG lMinDur;
    COLORREF crOn, crSelected;
};

Lighting LightingOf(const CStaffView* pv)
{
    Lighting l;
    l.pv = pv;
    l.bSounding = g_bPlaying || pv->m_bScrubbing;
    int nPpq = g_nStaffPpq;
    // Shortest time a note stays lit, derived when the setting is 0: 480 ticks a quarter at
    // resolution 2 give (480 >> 3) + 1 = 61.
    l.lMinDur = g_nStaffMinHiliteDur ? g_nStaffMinHiliteDur : (nPpq >> (pv->m_nResolution + 1)) + 1;
    l.crOn = GetRoleColor(CR_NOTEON);
    l.crSelected = GetRoleColor(CR_VALUES);
    return l;
}

} // namespace

COLORREF StaffNoteColor(const CStaffView* pv, CSTREAM* pClip, int nIndex, LONG t)
{
    Lighting l = LightingOf(pv);
    return StaffNoteColorIn(l.bSounding, l.lMinDur, pv, pClip, nIndex, t);
}

COLORREF StaffNoteColorIn(BOOL bSounding, LONG lMinDur, const CStaffView* pv, CSTREAM* pClip, int nIndex, LONG t)
{
    // The first test that matches decides: printing, the dragged note, sounding, then selected, so
    // a selected note that sounds shows the sounding colour.
    if (pv->m_bPrinting)
        return CR_BLACK;
    if (pClip == pv->m_pDraggedClip && nIndex == pv->m_nDraggedIndex)
        return CR_GREY;
    const CEVENT& e = pClip->GETAT(nIndex);
    if (bSounding) {
        LONG lStart = e.GETTIME();
        LONG lDur = e.GETDURATION() > lMinDur ? e.GETDURATION() : lMinDur;
        // The end is exclusive: start 480, duration 10 and a minimum of 61 light the note from 480
        // to 540.
        if (lStart <= t && t < lStart + lDur)
            return GetRoleColor(CR_NOTEON);
    }
    if (pv->m_bActive && pv->m_pSelection && pv->m_pSelection->IsEventSelected(pClip, nIndex, 0, NULL, NULL))
        return GetRoleColor(CR_VALUES);
    return CR_BLACK;
}

static int Advance(const CStaffView* pv, char ch)
{
    // The mask keeps the index inside the 128 advances; a character with no measured advance
    // counts as one head wide.
    int n = pv->m_anAdvance[(BYTE)ch & 0x7F];
    return n > 0 ? n : pv->m_metrics.nHeadWidth;
}

static char AccidentalGlyph(BYTE bSpelling)
{
    if (bSpelling & SPELL_IMPLIED)
        return 0;
    switch (bSpelling) {
    case ' ': return 'n';
    case '"': return 'a';
    case '#': return '#';
    case 'b': return 'b';
    case 'x': return '!';
    }
    return 0;
}

// the head of a note with its accidental and dot drawn in cr, where the
// paint put them; the Now line under them kept
static void RedrawHead(HDC hdc, const CStaffView* pv, int xItem, const RECT& rcHead, int nOffset, int nRow,
                       const CNoteItem* q, int nLen32, COLORREF cr)
{
    char ch = HeadGlyph(nLen32);
    if (!ch)
        return;
    const int W = pv->m_metrics.nHeadWidth, S = pv->m_metrics.nStaffSpace;
    int y = StaffStepY(pv, nRow, q->m_nStep);
    char chAcc = AccidentalGlyph(q->m_bSpelling);
    // The accidental clears a head shifted to either side, hence the absolute offset: head at 100,
    // offset -8, W 8 and advance 7 give 100 - 8 - 2 - 7 = 83.
    int xAcc = chAcc ? rcHead.left - abs(nOffset) - StaffMulDiv(W, 1, 4) - Advance(pv, chAcc) : rcHead.left;
    BOOL bDot = nLen32 == 3 || nLen32 == 6 || nLen32 == 12 || nLen32 == 24 || nLen32 == 48;
    int xNow = pv->m_nNowMarkerX;
    BOOL bLine = xNow != (int)STAFF_X_NONE && xNow >= xAcc - 2 * W && xNow <= rcHead.left + 2 * W;
    // Inverting twice restores the pixels, so this rectangle must equal the one at the end. A head
    // drawn over the line would come out partly inverted when the line next moves.
    if (bLine) PatBlt(hdc, xNow, y - 3 * S, 1, 5 * S, DSTINVERT);
    SetTextColor(hdc, cr);
    TextOut(hdc, rcHead.left, y, &ch, 1);
    if (chAcc)
        TextOut(hdc, xAcc, y, &chAcc, 1);
    if (bDot) {
        // Steps of the same parity as the top line lie on a line, where the dot moves up half a
        // space to stay visible.
        BOOL bOnLine = ((pv->m_aRows[nRow].m_nTopStep - q->m_nStep) & 1) == 0;
        // xItem is the unshifted column, so only a shift to the right pushes the dot further.
        int xc = xItem + Advance(pv, ch) + StaffMulDiv(W, 4, 9) + (nOffset > 0 ? nOffset : 0);
        int yc = bOnLine ? y - S / 2 : y;
        int r = StaffMulDiv(S, 2, 9);
        if (r < 1) r = 1;
        HBRUSH hbr = CreateSolidBrush(cr);
        HPEN hpen = CreatePen(PS_SOLID, 0, cr);
        HGDIOBJ hOldBrush = SelectObject(hdc, hbr ? (HGDIOBJ)hbr : GetStockObject(BLACK_BRUSH));
        HGDIOBJ hOldPen = SelectObject(hdc, hpen ? (HGDIOBJ)hpen : GetStockObject(BLACK_PEN));
        Ellipse(hdc, xc - r, yc - r, xc + r + 1, yc + r + 1);
        SelectObject(hdc, hOldPen);
        SelectObject(hdc, hOldBrush);
        if (hpen) DeleteObject(hpen);
        if (hbr) DeleteObject(hbr);
    }
    if (bLine) PatBlt(hdc, xNow, y - 3 * S, 1, 5 * S, DSTINVERT);
}

// every note item of the shown measures with its x, row and segment
template <class F>
static void ForEachShownNote(const CStaffView* pv, F fn)
{
    for (int k = 1; k <= pv->m_nLastSlot && k < STAFF_SLOTS; k++) {
        const CMeasureLayout& m = pv->m_aSlots[k];
        for (int r = 0; r < pv->m_nRowCount; r++)
            for (const CStaffVoice* v = m.m_apVoices[r]; v; v = v->m_pNext) {
                int nPos96 = 0;
                for (const CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                    if (!s->m_bUnit) break;
                    // x is taken before the position moves on, since nPos96 is where the segment
                    // starts.
                    int x = StaffNoteX96(m, nPos96);
                    nPos96 += SegLen96(s);
                    for (const CNoteItem* q = s->m_pNotes; q; q = q->m_pNext)
                        fn(x, r, s, q);
                }
            }
    }
}

void UpdateStaffHighlight(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull, BOOL bTextOnly)
{
    // Nothing is drawn while printing; the flag records that a paint is due.
    if (pv->m_bPrinting) {
        g_bStaffPaintPending = TRUE;
        return;
    }
    if (!bFull && lOld == lNew)
        return;
    if (bTextOnly) {
        // the texts redraw only those whose colour changes, keeping the Now line
        if (!bFull) DrawStaffTextLayers(hdc, pv, lOld, lNew, FALSE);
        return;
    }
    Lighting l = LightingOf(pv);
    // An opaque background would wipe the staff lines round each head, and RedrawHead gives
    // TextOut the baseline, not the top.
    int nBkMode = SetBkMode(hdc, TRANSPARENT);
    UINT uAlign = SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    HGDIOBJ hOldFont = SelectObject(hdc, pv->m_hfMusic);
    COLORREF crText = GetTextColor(hdc);
    ForEachShownNote(pv, [&](int x, int r, const CVoiceSegment* s, const CNoteItem* q) {
        COLORREF crNew = StaffNoteColorIn(l.bSounding, l.lMinDur, pv, q->m_pStream, q->m_nIndex, lNew);
        if (!bFull) {
            COLORREF crOld = StaffNoteColorIn(l.bSounding, l.lMinDur, pv, q->m_pStream, q->m_nIndex, lOld);
            if (crOld == crNew)
                return;
        } else if (bFull == STAFFHILITE_COLOURED && crNew == CR_BLACK) {
            return;         // a fresh paint drew it black already
        }
        RECT rc;
        int nOffset = NoteHeadBox(x, s->m_nLen, r, q, pv, &rc);
        RedrawHead(hdc, pv, x, rc, nOffset, r, q, s->m_nLen, crNew);
    });
    SetTextColor(hdc, crText);
    SelectObject(hdc, hOldFont);
    SetTextAlign(hdc, uAlign);
    SetBkMode(hdc, nBkMode);
    if (!bFull) DrawStaffTextLayers(hdc, pv, lOld, lNew, FALSE);
}

void DrawStaffHighlight(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    RECT rc;
    GetClientRect(pv->m_hwndPane, &rc);
    int nSaved = SaveDC(hdc);
    // heads never cover the header, as in a paint
    if (pv->m_bWithHeader && pv->m_nLastSlot >= 1) {
        // Counted in pane pixels, so it must run before the origin is shifted below: m_x 200,
        // leading 40 and origin 100 exclude the left 60.
        int xFirst = pv->m_aSlots[1].m_x - pv->m_aSlots[1].m_nLeading - pv->m_nOriginX;
        if (xFirst > 0) ExcludeClipRect(hdc, 0, 0, xFirst, rc.bottom);
    }
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, NULL);
    UpdateStaffHighlight(hdc, pv, lOld, lNew, bFull, FALSE);
    RestoreDC(hdc, nSaved);
}

void StaffHighlightStep(CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull)
{
    HDC hdc = pv->m_hwndPane ? GetDC(pv->m_hwndPane) : NULL;
    if (!hdc)
        return;
    DrawStaffHighlight(hdc, pv, lOld, lNew, bFull);
    ReleaseDC(pv->m_hwndPane, hdc);
}

void StaffViewOnPlayState(HWND hwnd, BOOL bStarted, LONG lNow)
{
    CStaffView* pv = StaffViewFromHwnd(hwnd);
    if (!pv)
        return;
    // 0x7FFFFFFF is a time at which no note sounds, so on a start only the heads sounding at lNow
    // change. Once playing has ended both times give the same colour and a comparison would find
    // nothing, so a stop asks for a full pass.
    if (bStarted)
        StaffHighlightStep(pv, 0x7FFFFFFF, lNow, FALSE);
    else
        StaffHighlightStep(pv, lNow, 0x7FFFFFFF, TRUE);
}

void RedrawStaffNote(HWND hwndPane, CStaffView* pv, const StaffHit& hit)
{
    if (!hwndPane || !hit.pStream || hit.nIndex < 0 || pv->m_bPrinting)
        return;
    HDC hdc = GetDC(hwndPane);
    if (!hdc)
        return;
    int nSaved = SaveDC(hdc);
    SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, NULL);
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    SelectObject(hdc, pv->m_hfMusic);
    Lighting l = LightingOf(pv);
    // Judged at m_lShownNow, so a note lit at that time is drawn lit again.
    COLORREF cr = StaffNoteColorIn(l.bSounding, l.lMinDur, pv, hit.pStream, hit.nIndex, pv->m_lShownNow);
    // every head of the note: a tied one has one in each part
    ForEachShownNote(pv, [&](int x, int r, const CVoiceSegment* s, const CNoteItem* q) {
        if (q->m_pStream != hit.pStream || q->m_nIndex != hit.nIndex) return;
        RECT rc;
        int nOffset = NoteHeadBox(x, s->m_nLen, r, q, pv, &rc);
        RedrawHead(hdc, pv, x, rc, nOffset, r, q, s->m_nLen, cr);
    });
    RestoreDC(hdc, nSaved);
    ReleaseDC(hwndPane, hdc);
}
