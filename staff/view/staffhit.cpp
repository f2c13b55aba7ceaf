// Hit testing of the staff pane: a point to a note head, a text event or an
// empty place; the time <-> x mapping; the position read-out.
#include "staff/view/staffhit.h"
#include <stdio.h>
#include "staff/view/staffview.h"
#include "staff/view/stafftool.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "core/song.h"

namespace {

// Rounds down where C++ division rounds towards zero: FloorDiv(-1, 8) is -((1 + 7) / 8) = -1, not
// 0. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Slot 1 holds the first measure, so first measure 5 and slot 3 mean measure 7. Without a song the
// start is 0.
LONG SlotMeasureStart(int nFirstMeasure, int nSlot)
{
    int m = nFirstMeasure + nSlot - 1;
    return g_pSeq ? g_pSeq->m_meterMap.MBT2TICK(m < 1 ? 1 : m, 1, 0) : 0;
}

int FirstMeasure(const CStaffView* pv)
{
    int m = 1, b, k;
    if (g_pSeq) g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &m, &b, &k);
    return m < 1 ? 1 : m;
}

int HeadWidthFor(const CStaffView* pv, int nLen32)
{
    const StaffGlyphMetrics& g = pv->m_metrics;
    return nLen32 < 16 ? g.nHeadWidth : nLen32 < 32 ? g.nHalfHeadWidth : g.nWholeHeadWidth;
}

int RowKey(const CStaffView* pv, int nSlot, int nRow)
{
    return pv->m_aSlots[nSlot].m_aKeys[nRow].nKey;
}

int StepKey(const CStaffView* pv, int nSlot, int nRow, int nStep)
{
    // The key sits in the low word; the cast to short brings back its sign, which StaffHitTest
    // tests before using the key.
    return (short)LOWORD(StaffStepToKey(nStep, RowKey(pv, nSlot, nRow), NULL));
}

BOOL InBand(int t, int nTop, int nBottom) { return t >= nTop && t <= nBottom; }

struct Bands {
    BOOL bLyric, bChord, bExpression, bPedal;
};

// the text kind a band holds: the hit code, 0 when the item is no text of the band
int TextHitCode(const CEVENT& e, const Bands& b)
{
    switch (e.GETKIND()) {
    case EVK_LYRIC: return b.bLyric ? STAFFHIT_LYRIC : 0;
    case EVK_CHORD: return b.bChord ? STAFFHIT_CHORD : 0;
    case EVK_EXPRESSION: return b.bExpression ? STAFFHIT_EXPRESSION : 0;
    case EVK_HAIRPIN: return b.bExpression ? STAFFHIT_HAIRPIN : 0;
    // Controller 64 is the MIDI sustain pedal; other controllers are no hit.
    case EVK_CONTROL: return b.bPedal && e.GETKEY() == 64 ? STAFFHIT_PEDAL : 0;
    }
    return 0;
}

// o and t have the scroll origin added, while StaffHit::pt stays in pane coordinates; mixing the
// two shifts hits by the scroll position.
struct HitContext {
    CStaffView* pv;
    HWND hwndPane;
    int nFirstMeasure;
    int W, S, nPpq;
    int cxPane;
    int o, t;               // the point in layout coordinates
    Bands bands;
    int nFirstRow, nLastRow;
};

// the texts of the hit's row and slot near the point
int FindText(const HitContext& c, StaffHit* pHit)
{
    CStaffView* pv = c.pv;
    // Pedal marks belong to the last row and the other texts to the first, so a point in the pedal
    // band alone goes straight to the last row.
    int nRow = c.bands.bPedal && !(c.bands.bLyric || c.bands.bChord || c.bands.bExpression) ? c.nLastRow
                                                                                             : c.nFirstRow;
    const CMeasureLayout& m = pv->m_aSlots[pHit->nSlot];
    int nTol = (c.W + 1) / 2;
    int xPoint = pHit->pt.x + pv->m_nOriginX;
    for (int r = nRow; r <= c.nLastRow; r++) {
        if (r != c.nFirstRow && r != c.nLastRow) continue;
        Bands b = c.bands;
        if (r != c.nFirstRow) b.bLyric = b.bChord = b.bExpression = FALSE;
        if (r != c.nLastRow) b.bPedal = FALSE;
        for (const CTextItem* p = m.m_apTexts[r]; p; p = p->m_pNext) {
            int x = StaffTextX(m, p->m_lOffset, c.nPpq, c.W);
            // The list is taken to run from left to right: once a text starts beyond the
            // tolerance, none after it can match.
            if (x > xPoint + nTol)
                break;
            const CEVENT& e = p->m_pStream->GETAT(p->m_nIndex);
            int xRight = x;
            if (e.GETKIND() == EVK_HAIRPIN)
                xRight += StaffEventX(m, e.GETDURATION(), c.nPpq) - m.m_x;
            if (xRight < xPoint - nTol)
                continue;
            int nCode = TextHitCode(e, b);
            if (!nCode)
                continue;
            pHit->pStream = p->m_pStream;
            pHit->nIndex = p->m_nIndex;
            pHit->ev = e;
            pHit->lOffset = p->m_lOffset;
            pHit->x = x;
            pHit->nUnit = pv->m_input.nTupletScale;
            // Ticks to the nearest unit of a whole note: 480 ticks at 480 per quarter and 32 units
            // give (15360 + 960) / 1920 = 8.
            pHit->nPosition = (int)((p->m_lOffset * pHit->nUnit + 2L * c.nPpq) / (4L * c.nPpq));
            return nCode;
        }
    }
    return 0;
}

// a head under the point; in the lyric band, the column of a head
int FindHead(const HitContext& c, StaffHit* pHit, BOOL bLyricBand)
{
    CStaffView* pv = c.pv;
    const CMeasureLayout& m = pv->m_aSlots[pHit->nSlot];
    // a head is hit where the pointer is; a lyric column at the time pointed to
    int xPoint = bLyricBand ? pHit->pt.x + pv->m_nOriginX : c.o;
    int yPoint = c.t;
    // A lyric column may belong to a head in either row of a split track, so both rows are
    // searched.
    int nFrom = bLyricBand ? c.nFirstRow : pHit->nRow, nTo = bLyricBand ? c.nLastRow : pHit->nRow;
    for (int r = nFrom; r <= nTo; r++) {
        for (const CStaffVoice* v = m.m_apVoices[r]; v; v = v->m_pNext) {
            int nPos96 = 0;
            for (const CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                if (!s->m_bUnit) break;         // still in tick form
                int x = StaffNoteX96(m, nPos96);
                // 96ths to the segment's own unit: a position of 24, one quarter in, is 12 of 48
                // or 8 of 32.
                int nPosUnit = s->m_bUnit == 48 ? nPos96 / 2 : nPos96 / 3;
                nPos96 += SegLen96(s);
                for (const CNoteItem* q = s->m_pNotes; q; q = q->m_pNext) {
                    RECT rc;
                    int nOffset = NoteHeadBox(x, s->m_nLen, r, q, pv, &rc);
                    BOOL bTiedPrev = (q->m_bFlags & NOTEF_TIEDPREV) != 0;
                    // A head tied from the previous one carries on an old note, so in the lyric
                    // band it takes no word.
                    BOOL bHit = bLyricBand ? xPoint >= rc.left && xPoint < rc.right && !bTiedPrev
                                           : xPoint >= rc.left && xPoint < rc.right && yPoint >= rc.top
                                                 && yPoint < rc.bottom;
                    if (!bHit)
                        continue;
                    if (bLyricBand) {
                        // a lyric at the head's place is the lyric
                        for (const CTextItem* p = m.m_apTexts[c.nFirstRow]; p; p = p->m_pNext) {
                            const CEVENT& e = p->m_pStream->GETAT(p->m_nIndex);
                            // A text's x is half a head right of the note column; the two must
                            // match exactly for the word to belong to this head.
                            if (e.GETKIND() == EVK_LYRIC && StaffTextX(m, p->m_lOffset, c.nPpq, c.W) - c.W / 2 == x) {
                                pHit->pStream = p->m_pStream;
                                pHit->nIndex = p->m_nIndex;
                                pHit->ev = e;
                                pHit->lOffset = p->m_lOffset;
                                pHit->x = x;
                                return STAFFHIT_LYRIC;
                            }
                        }
                    }
                    pHit->pStream = q->m_pStream;
                    pHit->nIndex = q->m_nIndex;
                    pHit->ev = q->m_pStream->GETAT(q->m_nIndex);
                    pHit->nPosition = nPosUnit;
                    pHit->nLength = s->m_nLen;
                    pHit->nUnit = s->m_bUnit;
                    pHit->bTied = (q->m_bFlags & NOTEF_TIEDNEXT) != 0;
                    pHit->x = x;
                    pHit->xHeadLeft = rc.left;
                    pHit->nHeadOffset = nOffset;
                    pHit->pt.x = (rc.left + rc.right) / 2 - pv->m_nOriginX;
                    pHit->pt.y = (rc.top + rc.bottom) / 2 - pv->m_nOriginY;
                    pHit->nRow = r;
                    pHit->nStep = q->m_nStep;
                    pHit->bSpelling = q->m_bSpelling;
                    // the head's own step in the row's key, the event's spelling kept
                    int nStepArg = q->m_nStep | ((q->m_bSpelling & SPELL_IMPLIED) ? 0 : q->m_bSpelling << 8);
                    // The spelling travels in the high byte and the step in the low one. A key
                    // outside 0 to 127 leaves the event's own key in place.
                    int nKey = (short)LOWORD(StaffStepToKey(nStepArg, RowKey(pv, pHit->nSlot, r), NULL));
                    if (nKey >= 0 && nKey <= 127) {
                        int nSpell = pHit->ev.GETENHARMONICSPELLING();
                        pHit->ev.SETKEY(nKey);
                        pHit->ev.SETENHARMONICSPELLING(nSpell);
                    }
                    return bTiedPrev ? STAFFHIT_TIEDHEAD : bLyricBand ? STAFFHIT_LYRICPLACE : STAFFHIT_HEAD;
                }
            }
        }
    }
    return 0;
}

// the point's x at lOffset of the hit's slot; 17 or 18 outside the pane
int PlaceAtOffset(const HitContext& c, StaffHit* pHit)
{
    const CMeasureLayout& m = c.pv->m_aSlots[pHit->nSlot];
    // Moving pt.x to the exact x of the offset is what lets the second pass of StaffHitTest look
    // for texts at the snapped column.
    pHit->pt.x = StaffTextX(m, pHit->lOffset, c.nPpq, c.W) - c.pv->m_nOriginX;
    if (pHit->pt.x < 0) return STAFFHIT_LEFT;
    if (pHit->pt.x >= c.cxPane) return STAFFHIT_RIGHT;
    return 0;
}

} // namespace

void CopyStaffHit(StaffHit* pTo, const StaffHit& from)
{
    *pTo = from;
}

// Returns the signed offset by which callers place the accidental and dot. Codes 3 and 4 move the
// box as well, by one pixel less than a head, so neighbouring heads overlap by a column: with d =
// 10, code 3 moves x by -9 and returns -9. The other nonzero codes report an offset and leave x
// alone.
int NoteHeadBox(int x, int nLen32, int nRow, const CNoteItem* pNote, const CStaffView* pv, RECT* prc)
{
    int d = HeadWidthFor(pv, nLen32);
    int S = pv->m_metrics.nStaffSpace;
    int e = 0;
    switch (pNote->m_bHeadCode) {
    case 0: break;
    case 3: e = 1 - d; x -= d - 1; break;
    case 4: e = d - 1; x += d - 1; break;
    case 6: e = 1 - d; break;
    default: e = d - 1; break;
    }
    int nTop = StaffStepY(pv, nRow, pNote->m_nStep) - S / 2;
    SetRect(prc, x, nTop, x + d, nTop + S);
    return e;
}

// A split track takes two rows. A row of no track gives m_nTrackCount, which callers must test
// before indexing.
int StaffEntryOfRow(const CStaffView* pv, int nRow)
{
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        if (nRow >= e.bFirstRow && nRow <= e.bFirstRow + (e.bSplit ? 1 : 0))
            return i;
    }
    return pv->m_nTrackCount;
}

BOOL IsKeyOnOtherStaff(int nEntry, int nRow, int nKey, const CStaffView* pv)
{
    if (nEntry < 0 || nEntry >= pv->m_nTrackCount)
        return FALSE;
    const StaffTrackEntry& e = pv->m_aTracks[nEntry];
    if (!e.bSplit)
        return FALSE;
    // bSplit is also the dividing key: at 60 the first row takes 60 and up, the second 59 and
    // down.
    return nRow == e.bFirstRow ? nKey < e.bSplit : nKey >= e.bSplit;
}

// Fills pHit in stages: row, slot and offset, step, bands, then a search for an existing event,
// and last the key of an empty place. A zero nResult means still undecided; the first reason found
// is kept.
int StaffHitTest(int nFirstMeasure, BOOL bTexts, HWND hwndPane, BOOL bChromatic, StaffHit* pHit, int x, int y,
                 CStaffView* pv)
{
    StaffHit& h = *pHit;
    h = StaffHit{};
    h.nIndex = -1;
    h.pt.x = x;
    h.pt.y = y;
    h.nUnit = 32;
    // A note with the input settings, which the result for an empty place keeps and a found event
    // replaces.
    h.ev = CEVENT(EVK_NOTE);
    h.ev.SETVELOCITY(pv->m_input.nVelocity);
    h.ev.SETDURATION(pv->m_input.nDurTicks);
    h.ev.SETCHANNEL(pv->m_input.nChannel);
    int K = StaffToolUsesKindButtons(pv->m_pTool) ? (int)pv->m_nDrawKind : (int)STAFFKIND_QUARTER;

    RECT rcPane = {};
    if (hwndPane) GetClientRect(hwndPane, &rcPane);
    // With no pane the rectangle is empty and every point ends here.
    if (y < 0 || y >= rcPane.bottom || !pv->m_nRowCount || pv->m_nLastSlot < 1)
        return STAFFHIT_NOTHING;
    if (x < 0) return STAFFHIT_LEFT;
    if (x >= rcPane.right) return STAFFHIT_RIGHT;

    HitContext c = {};
    c.pv = pv;
    c.hwndPane = hwndPane;
    c.nFirstMeasure = nFirstMeasure;
    c.W = pv->m_metrics.nHeadWidth;
    c.S = pv->m_metrics.nStaffSpace > 0 ? pv->m_metrics.nStaffSpace : 1;
    c.nPpq = g_nStaffPpq;
    c.cxPane = rcPane.right;
    c.t = y + pv->m_nOriginY;
    c.o = x + pv->m_nOriginX;
    const int S = c.S, W = c.W;

    // the row: the first whose band reaches below the point
    int i = pv->m_nTopRow > 0 ? pv->m_nTopRow - 1 : 0;
    // The last row has no limit below, so any lower point belongs to it.
    for (; i < pv->m_nRowCount - 1; i++) {
        const CStaffRow& next = pv->m_aRows[i + 1];
        if (c.t < next.m_y - next.m_nSpaceAbove)
            break;
    }
    h.nRow = i;
    h.nEntry = StaffEntryOfRow(pv, i);
    if (h.nEntry < pv->m_nTrackCount) {
        const StaffTrackEntry& e = pv->m_aTracks[h.nEntry];
        c.nFirstRow = e.bFirstRow;
        c.nLastRow = e.bFirstRow + (e.bSplit ? 1 : 0);
        CTRACK* pTrack = NULL;
        if (g_pSeq && g_pSeq->m_tracks.LOOKUP(e.nTrack, &pTrack)) h.pTrack = pTrack;
    } else {
        c.nFirstRow = c.nLastRow = i;
    }

    // the slot, the offset into it and the point's x there
    int j = 1;
    while (j < pv->m_nLastSlot && pv->m_aSlots[j].m_x + StaffBodyWidth(pv->m_aSlots[j]) <= c.o)
        j++;
    h.nSlot = j;
    const CMeasureLayout& m = pv->m_aSlots[j];
    if (c.o < pv->m_aSlots[1].m_x - W)
        return STAFFHIT_LEFT;
    // Half a head is taken off because a note's centre lies that far right of its column.
    int B = c.o - W / 2 - m.m_x;
    if (B < 0) B = 0;
    // Pixels to ticks by the width of a whole note, rounded: 50 pixels of 200 at 480 per quarter
    // give 480. The product is 64 bits wide, as it can outgrow 32.
    LONG lOffset = m.m_nWholeWidth > 0 ? (LONG)(((long long)B * 4 * c.nPpq + m.m_nWholeWidth / 2) / m.m_nWholeWidth) : 0;
    LONG lTicks = MeasureTicks(m);
    if (lOffset > lTicks - 1) lOffset = lTicks - 1;
    if (lOffset < 0) lOffset = 0;
    h.lOffset = lOffset;
    LONG lMeasure = SlotMeasureStart(nFirstMeasure, j);
    int nResult = PlaceAtOffset(c, &h);

    // the step
    const CStaffRow& row = pv->m_aRows[i];
    // Two steps per staff space, counted from the top line: top step 40, S 8 and a point 8 below
    // the line give (320 - 16 + 4) / 8 = 38. FloorDiv keeps the rounding even below step 0.
    int nStep = FloorDiv(row.m_nTopStep * S + 2 * (row.m_y - c.t) + S / 2, S);
    if (nStep < 0) { nStep = 0; if (!nResult) nResult = STAFFHIT_OFFSTEPS; }
    if (nStep > 77) { nStep = 77; if (!nResult) nResult = STAFFHIT_OFFSTEPS; }
    h.nStep = nStep;

    // the text bands of the entry's rows
    if (h.nEntry < pv->m_nTrackCount) {
        const CStaffRow& f = pv->m_aRows[c.nFirstRow];
        const CStaffRow& l = pv->m_aRows[c.nLastRow];
        if (i == c.nFirstRow) {
            // The bands may overlap, so several flags can be set at once; FindText then tells the
            // texts apart by event kind.
            c.bands.bLyric = InBand(c.t, f.m_nNoteBottom, f.m_nNoteBottom + 2 * S);
            c.bands.bChord = InBand(c.t, f.m_nNoteTop - 7 * S, f.m_nNoteTop - S);
            c.bands.bExpression = InBand(c.t, f.m_nNoteBottom + 2 * S, f.m_nNoteBottom + 4 * S);
        }
        if (i == c.nLastRow)
            c.bands.bPedal = InBand(c.t, l.m_nNoteBottom + S / 2, l.m_nNoteBottom + 5 * S / 2);
    }
    BOOL bInBand = c.bands.bLyric || c.bands.bChord || c.bands.bExpression || c.bands.bPedal;

    LONG J = 0;
    if (pv->m_bSnapOn) {
        // The grid is held to one beat at most: a unit of 8 at 480 per quarter is 8 * 60 = 480
        // ticks. A snap of 1 tick or less counts as off.
        LONG lBeat = (LONG)m.m_bBeatUnit * (c.nPpq >> 3);
        J = pv->m_snap.nTicks > 1 ? pv->m_snap.nTicks : 0;
        if (J > lBeat) J = lBeat;
    }

    // The first pass looks at the time pointed to, the second at the snapped time, so an event off
    // the grid is found before snapping pulls the point away from it. Clearing J ends the search.
    for (int nPass = 0; !nResult && nPass < 2; nPass++) {
        // a head drawn over a band is the head
        int nCode = bTexts ? FindHead(c, &h, FALSE) : 0;
        if (!nCode && bTexts && bInBand)
            nCode = FindText(c, &h);
        if (!nCode && c.bands.bLyric && (bTexts || K == STAFFKIND_LYRIC))
            nCode = FindHead(c, &h, TRUE);
        if (nCode)
            return nCode;       // the event keeps its own time
        if (!J)
            break;
        // Nearest grid line: with J 120, an offset of 130 gives 120 and 190 gives 240.
        LONG lSnapped = (h.lOffset + J / 2) / J * J;
        // Rounding up at the end would land in the next measure: 1900 of 1920 rounds to 1920 and
        // drops back to 1800.
        if (lSnapped >= lTicks) lSnapped -= J;
        h.lOffset = lSnapped;
        nResult = PlaceAtOffset(c, &h);
        J = 0;
    }
    h.ev.SETTIME(lMeasure + h.lOffset);

    // an empty place: the key of the step, or between two steps
    h.pStream = NULL;
    h.nIndex = -1;
    int nKey = StepKey(pv, j, i, h.nStep);
    if (nKey < 0) nKey = 0;
    int yLine = StaffStepY(pv, i, h.nStep);
    if (bChromatic) {
        // L is positive below the step's line. Past about an eighth of a space the key is averaged
        // with the neighbouring step's: 62 and 60 give 61, while 65 and 64 give 64, there being no
        // key between them.
        int L = c.t - yLine;
        if (L > (S + 4) / 8) {
            int nBelow = h.nStep > 0 ? StepKey(pv, j, i, h.nStep - 1) : nKey - 1;
            nKey = nKey == 1 ? 0 : FloorDiv(nKey + nBelow, 2);
            yLine += (S + 2) / 4;
        } else if (L <= -(S + 4) / 8 && nKey < 127) {
            int nAbove = StepKey(pv, j, i, h.nStep + 1);
            nKey = nKey == 126 ? 127 : FloorDiv(nKey + nAbove, 2);
            yLine -= (S + 2) / 4;
        }
    }
    if (nKey < 0) nKey = 0;
    h.pt.y = yLine - pv->m_nOriginY;
    if (nKey > 127) {
        // steps above key 127 are no place for a note
        if (!nResult) nResult = STAFFHIT_OFFSTEPS;
        nKey = 127;
    }
    h.ev.SETKEY(nKey);
    // Averaging can change the step a key is written on, so both are taken anew from the key: the
    // step in the low byte, the spelling above it.
    int n = KeyToStaffStep(nKey, RowKey(pv, j, i), 0);
    if (n >= 0) {
        h.nStep = n & 0xFF;
        h.bSpelling = (BYTE)(n >> 8);
    }
    // Held back until now so that a place off the steps still carries a time and a key.
    if (nResult)
        return nResult;
    switch (K) {
    case STAFFKIND_LYRIC: return STAFFHIT_NOTHING;
    case STAFFKIND_CHORD: return c.bands.bChord ? STAFFHIT_CHORDPLACE : STAFFHIT_NOTHING;
    case STAFFKIND_EXPRESSION: return c.bands.bExpression ? STAFFHIT_EXPRESSIONPLACE : STAFFHIT_NOTHING;
    case STAFFKIND_HAIRPIN: return c.bands.bExpression ? STAFFHIT_HAIRPINPLACE : STAFFHIT_NOTHING;
    case STAFFKIND_PEDAL: return c.bands.bPedal ? STAFFHIT_PEDALPLACE : STAFFHIT_NOTHING;
    }
    // On a split track a key that belongs to the other staff is refused here.
    return IsKeyOnOtherStaff(h.nEntry, i, nKey, pv) ? STAFFHIT_OFFSTEPS : STAFFHIT_NOTEPLACE;
}

void StaffHairpinRect(int x, int nFirstMeasure, int nRow, const CEVENT& e, const CStaffView* pv, RECT* prc)
{
    const int W = pv->m_metrics.nHeadWidth, S = pv->m_metrics.nStaffSpace, nPpq = g_nStaffPpq;
    // A first measure below 1 means the hairpin starts before the view, so it is drawn from two
    // heads left of the first slot.
    int nLeft = nFirstMeasure < 1 && pv->m_nLastSlot >= 1 ? pv->m_aSlots[1].m_x - 2 * W : x - W / 2;
    // the band's centre: two spaces below the notes and half a line of text
    int c = pv->m_aRows[nRow].m_nNoteBottom + 2 * S + S / 2;
    int hh = StaffMulDiv(S, 5, 8);
    int nRight = nLeft;
    if (g_pSeq && pv->m_nLastSlot >= 1) {
        int nMeasure, nBeat, nTick;
        g_pSeq->m_meterMap.TICK2MBT(e.GETTIME() + e.GETDURATION(), &nMeasure, &nBeat, &nTick);
        int nFirst = nFirstMeasure < 1 ? 1 : nFirstMeasure;
        // Slot of the end: first measure 3 and an end in measure 5 give slot 3. An end before the
        // view leaves the rectangle with no width.
        int k = nMeasure - nFirst + 1;
        if (k > pv->m_nLastSlot) {
            const CMeasureLayout& m = pv->m_aSlots[pv->m_nLastSlot];
            nRight = m.m_x + StaffBodyWidth(m) - W / 4;
        } else if (k >= 1) {
            const CMeasureLayout& m = pv->m_aSlots[k];
            // Beats count from 1 and the beat unit is in 32nds: beat 3 of unit 8 at 480 per
            // quarter is 60 * 2 * 8 = 960 ticks.
            long long t = (long long)(nPpq / 8) * (nBeat - 1) * m.m_bBeatUnit + nTick;
            nRight = m.m_x + W + (int)((t * m.m_nWholeWidth + 2LL * nPpq) / (4LL * nPpq));
        }
    }
    SetRect(prc, nLeft, c - hh, nRight, c + hh + 1);
}

int NextTiedHeadLeft(const CStaffView* pv, int nRow, int nSlot, const CNoteItem* pNote, int xHeadLeft)
{
    StaffHit h = {};
    h.nRow = nRow;
    h.nSlot = nSlot;
    h.pStream = pNote->m_pStream;
    h.nIndex = pNote->m_nIndex;
    h.xHeadLeft = xHeadLeft;
    return FindNoteHit(pv, &h) ? h.xHeadLeft : -1;
}

// Finds the next head of the same note to the right of xHeadLeft, starting in nSlot. pHit changes
// only on TRUE.
BOOL FindNoteHit(const CStaffView* pv, StaffHit* pHit)
{
    // One slot past the last shown is searched as well, for a tie that leaves the view.
    int nLast = pv->m_nLastSlot + 1 < STAFF_SLOTS ? pv->m_nLastSlot + 1 : pv->m_nLastSlot;
    for (int k = pHit->nSlot; k >= 1 && k <= nLast; k++) {
        const CMeasureLayout& m = pv->m_aSlots[k];
        for (const CStaffVoice* v = m.m_apVoices[pHit->nRow]; v; v = v->m_pNext) {
            int nPos96 = 0;
            for (const CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                if (!s->m_bUnit) break;
                int x = StaffNoteX96(m, nPos96);
                int nPosUnit = s->m_bUnit == 48 ? nPos96 / 2 : nPos96 / 3;
                nPos96 += SegLen96(s);
                for (const CNoteItem* q = s->m_pNotes; q; q = q->m_pNext) {
                    if (q->m_pStream != pHit->pStream || q->m_nIndex != pHit->nIndex)
                        continue;
                    RECT rc;
                    int nOffset = NoteHeadBox(x, s->m_nLen, pHit->nRow, q, pv, &rc);
                    if (rc.left > pHit->xHeadLeft) {
                        pHit->nSlot = k;
                        pHit->nPosition = nPosUnit;
                        pHit->nLength = s->m_nLen;
                        pHit->bTied = (q->m_bFlags & NOTEF_TIEDNEXT) != 0;
                        pHit->nUnit = s->m_bUnit;
                        pHit->nStep = q->m_nStep;
                        pHit->bSpelling = q->m_bSpelling;
                        pHit->x = x;
                        pHit->xHeadLeft = rc.left;
                        pHit->nHeadOffset = nOffset;
                        return TRUE;
                    }
                    // This head is not to the right and no tie leaves it, so no later head can
                    // follow.
                    if (!(q->m_bFlags & NOTEF_TIEDNEXT))
                        return FALSE;
                }
            }
        }
    }
    return FALSE;
}

// Slot 0, the measure before the first, is accepted too. On FALSE neither output is written.
BOOL StaffTimeToSlot(const CStaffView* pv, LONG t, int* pnSlot, LONG* plOffset)
{
    if (!g_pSeq)
        return FALSE;
    int nMeasure, b, k;
    g_pSeq->m_meterMap.TICK2MBT(t, &nMeasure, &b, &k);
    int nSlot = nMeasure - FirstMeasure(pv) + 1;
    if (nSlot < 0 || nSlot > pv->m_nLastSlot || nSlot >= STAFF_SLOTS)
        return FALSE;
    if (pnSlot) *pnSlot = nSlot;
    if (plOffset) *plOffset = t - g_pSeq->m_meterMap.MBT2TICK(nMeasure, 1, 0);
    return TRUE;
}

// the layout x of lOffset ticks into slot nSlot by the input grid
static int OffsetX(const CStaffView* pv, int nSlot, LONG lOffset)
{
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    const int W = pv->m_metrics.nHeadWidth, nPpq = g_nStaffPpq;
    int g = pv->m_input.nTupletScale;
    int nNext = nSlot + 1 <= pv->m_nLastSlot && nSlot + 1 < STAFF_SLOTS ? pv->m_aSlots[nSlot + 1].m_x
                                                                         : m.m_x + StaffBodyWidth(m);
    if (g != 48) {
        // A time that rounds up to the full measure is placed at the next measure's first column.
        int p = StaffQ32(pv, m, lOffset);
        return p < MeasureLen32(m) ? StaffNoteX(m, p) + W / 2 : W / 2 + nNext;
    }
    int r = pv->m_nResolution;
    // Rounds to steps of 1 << (4 - r) 48ths: 480 ticks at 480 per quarter and r 2 give 26880 /
    // 7680 = 3, shifted to 12, a quarter of 48.
    long long p = (((long long)g * lOffset + ((long long)nPpq << (5 - r))) / ((long long)nPpq << (6 - r))) << (4 - r);
    if (p >= (long long)MeasureLen32(m) * g / 32)
        return W / 2 + nNext;
    return W / 2 + m.m_x + (int)((p * m.m_nWholeWidth + g / 2) / g);
}

int StaffTimeToX(HWND hwndPane, CStaffView* pv, LONG t, BOOL bScroll, int* pnSlot, LONG* plOffset)
{
    RECT rc = {};
    if (hwndPane) GetClientRect(hwndPane, &rc);
    for (int nTry = 0; nTry < 2; nTry++) {
        int nSlot = 0;
        LONG lOffset = 0;
        if (StaffTimeToSlot(pv, t, &nSlot, &lOffset)) {
            if (pnSlot) *pnSlot = nSlot;
            if (plOffset) *plOffset = lOffset;
            int x = OffsetX(pv, nSlot, lOffset);
            if (x > pv->m_nOriginX && x < pv->m_nOriginX + rc.right)
                return x;
        }
        if (!bScroll || nTry)
            break;
        LONG lBeat = (LONG)pv->m_aSlots[1].m_bBeatUnit * (g_nStaffPpq >> 3);
        LONG d = t - pv->m_lFirstTick;
        // Only a jump of more than one beat brings the header back.
        pv->m_bWithHeader = (short)((d < 0 ? -d : d) > lBeat);
        pv->m_lFirstTick = t;
        HWND hwnd = GetParent(hwndPane);
        int nMeasure = 1, b, k;
        g_pSeq->m_meterMap.TICK2MBT(t, &nMeasure, &b, &k);
        SetStaffScrollRange(hwnd, nMeasure);
        // The rebuild can end with the view gone, and pv must not be touched after that.
        if (RebuildStaffView(hwnd, pv, -1) == STAFFBUILD_GONE)
            return STAFF_X_NONE;
    }
    return STAFF_X_NONE;
}

int StaffTimeToXClamped(HWND hwndPane, CStaffView* pv, LONG t)
{
    RECT rc = {};
    if (hwndPane) GetClientRect(hwndPane, &rc);
    int x = StaffTimeToX(hwndPane, pv, t, FALSE, NULL, NULL);
    if (x != STAFF_X_NONE)
        return x - pv->m_nOriginX;
    return t < pv->m_lFirstTick ? -1 : rc.right;
}

LONG StaffXToTime(int x, HWND hwndPane)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwndPane));
    if (!pv)
        return 0;
    StaffHit h;
    // Only x matters, so y is 0. FALSE for bTexts leaves out the search for a head under the
    // point; the snap still applies.
    StaffHitTest(FirstMeasure(pv), FALSE, hwndPane, FALSE, &h, x, 0, pv);
    return h.ev.GETTIME();
}

// A t of -1 reads the place under the mouse; otherwise the caller's time, key and track are shown.
// A NULL pane forgets what was last shown, so the next call writes the text again.
void ShowStaffPosition(LONG t, HWND hwndPane, int nKey, CTRACK* pTrack)
{
    static LONG s_lShown = -2;
    static int s_nKeyShown = -2;
    if (!hwndPane) {
        s_lShown = -2;
        s_nKeyShown = -2;
        return;
    }
    HWND hwndView = GetParent(hwndPane);
    CStaffView* pv = StaffViewFromHwnd(hwndView);
    if (!pv || !g_pSeq)
        return;
    if (t == -1) {
        POINT pt;
        GetCursorPos(&pt);
        BOOL bRuler = WindowFromPoint(pt) == pv->m_hwndRuler;
        ScreenToClient(hwndPane, &pt);
        // Over the ruler only the time counts; y 0 keeps the hit test from giving up on a point
        // outside the pane.
        if (bRuler) pt.y = 0;
        StaffHit h;
        int n = StaffHitTest(FirstMeasure(pv), FALSE, hwndPane, FALSE, &h, pt.x, pt.y, pv);
        nKey = -1;
        pTrack = h.pTrack;
        switch (n) {
        case STAFFHIT_NOTEPLACE:
            t = h.ev.GETTIME();
            if (!bRuler) nKey = h.ev.GETKEY();
            break;
        case STAFFHIT_LYRICPLACE: case STAFFHIT_CHORDPLACE: case STAFFHIT_EXPRESSIONPLACE:
        case STAFFHIT_HAIRPINPLACE: case STAFFHIT_PEDALPLACE: case STAFFHIT_OFFSTEPS:
            t = h.ev.GETTIME();
            break;
        default:
            t = pv->m_lFirstTick;
        }
    }
    if (t == s_lShown && nKey == s_nKeyShown)
        return;
    s_lShown = t;
    s_nKeyShown = nKey;
    char szTime[VALUE_TEXTMAX], sz[2 * VALUE_TEXTMAX];
    FormatValue(&t, 14, szTime, 0);
    if (nKey < 0) {
        lstrcpyn(sz, szTime, sizeof sz);
    } else {
        int nSig = g_pSeq->m_meterMap.GETAT(g_pSeq->m_meterMap.INDEXFORTIME(t)).m_cKey;
        int nTrans = pTrack ? pTrack->m_nKeyPlus : 0;
        // The signature nTrans semitones lower, since a semitone down is five fifths up, modulo
        // 12: signature 1 and transposition 2 give (1 + 10 + 1206) % 12 - 6 = -1. The 1206 keeps
        // the sum positive and centres the result on -6 to 5.
        int nShown = ((nSig + 5 * nTrans + 1206) % 12) - 6;
        char szPitch[VALUE_TEXTMAX];
        KeyToNoteName(nKey, nShown, szPitch, 0);
        wsprintf(sz, "%s  %s (%d)", szTime, szPitch, nKey);
    }
    SetDlgItemText(hwndView, SV_ID_POSITION, sz);
}
