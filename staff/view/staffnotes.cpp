// The music of every laid-out measure: note heads with ledger lines,
// accidentals and dots, stems and flags, beams over beat groups with their
// partial beams, tuplet numbers, ties, and rests stacked for several voices.
#include "staff/view/staffview.h"
#include <stdlib.h>
#include "shell/dialogs/colors.h"
#include "shell/helpers/inifile.h"
#include "staff/view/stafftext.h"

namespace {

// one item of a voice as the painter walks it
struct NoteItemPos {
    const CVoiceSegment* pSeg;
    int nPos96;         // from the measure start, 96 a whole note
    int nDur32;         // the written value in 32nds (a triplet member as its plain value)
    BOOL bTuplet;
    int x;
    // what painting drew of it: the stem's direction and the vertical extent
    BOOL bUp;
    int yMin, yMax;
};

// Bounds the array DrawVoice keeps on the stack; CollectItems stops there, and later items of the
// measure are not painted.
enum { MAX_ITEMS = 200 };

int HeadWidth(const CStaffView* pv) { return pv->m_metrics.nHeadWidth; }
int Space(const CStaffView* pv) { return pv->m_metrics.nStaffSpace; }

// The advance table has 128 entries, hence the mask; a glyph with no recorded advance counts as
// one head wide.
int Advance(const CStaffView* pv, char ch)
{
    int n = pv->m_anAdvance[(BYTE)ch & 0x7F];
    return n > 0 ? n : HeadWidth(pv);
}

int ItemX(const CMeasureLayout& m, int nPos96)
{
    return StaffNoteX96(m, nPos96);
}

// Turns a voice's linked segments into an array in time order and answers how many there are. Each
// item starts at the sum of the lengths before it: after a quarter note, 8 thirty-seconds, the
// next one stands at 24 of 96. A skipped segment does not move the position.
int CollectItems(const CMeasureLayout& m, const CStaffVoice* pVoice, NoteItemPos* a)
{
    int n = 0, nPos = 0;
    for (const CVoiceSegment* p = pVoice->m_pFirst; p && n < MAX_ITEMS; p = p->m_pNext) {
        if (!p->m_bUnit || p->m_nLen <= 0)
            continue;           // still in tick form: nothing to draw
        a[n] = {};
        a[n].pSeg = p;
        a[n].nPos96 = nPos;
        a[n].bTuplet = p->m_bUnit == 48;
        a[n].nDur32 = p->m_nLen;
        a[n].x = ItemX(m, nPos);
        nPos += SegLen96(p);
        n++;
    }
    return n;
}

// Takes the note chain to be sorted from the lowest step up, so the first and last notes give the
// range. The segment must have notes; callers test for a rest first.
void LowHigh(const CVoiceSegment* p, int* pnLow, int* pnHigh)
{
    *pnLow = p->m_pNotes->m_nStep;
    const CNoteItem* q = p->m_pNotes;
    while (q->m_pNext) q = q->m_pNext;
    *pnHigh = q->m_nStep;
}


// Holds the state shared by the drawing steps of one paint. The row, slot, measure and top step
// belong together and must be set before anything is drawn for them. Glyphs come out in the font
// and text alignment the DC already has, so a step that changes either must put it back.
struct Painter {
    HDC hdc;
    CStaffView* pv;
    int nRow;
    const CMeasureLayout* pm;
    int nSlot;
    int S, W, T, B;     // staff space, head width, beam thickness and spacing
    int nTopStep;
    CStaffRow* pr;
    LONG lPaintTime;    // the time shown as playing
    LONG lMinLit;       // the shortest time a note is lit

    // the note's colour by the view's rule; black while printing
    COLORREF NoteColor(const CNoteItem* pNote) const
    {
        // A note without a valid event behind it has no state to colour by and is drawn black.
        if (!pNote->m_pStream || pNote->m_nIndex < 0 || pNote->m_nIndex >= pNote->m_pStream->GETCOUNT())
            return RGB(0, 0, 0);
        const CEVENT& ev = pNote->m_pStream->GETAT(pNote->m_nIndex);
        LONG lStart = ev.GETTIME(), lDur = ev.GETDURATION();
        // A short note is treated as lasting at least lMinLit ticks: with a minimum of 13, a note
        // of 5 ticks at 100 counts as sounding up to 113.
        return StaffEventColor(pv, pNote->m_pStream, pNote->m_nIndex, lStart, lStart + (lDur > lMinLit ? lDur : lMinLit),
                               lPaintTime);
    }
    // a ledger line in the note's colour
    void Ledger(int x1, int y, int x2, COLORREF cr)
    {
        if (cr == RGB(0, 0, 0)) {
            FillPrintRect(hdc, x1, y, x2, y);
            return;
        }
        // FillRect leaves out the right and bottom edges, so one is added to each to get a line
        // one pixel high that includes x2.
        RECT rc = { x1, y, x2 + 1, y + 1 };
        HBRUSH hbr = CreateSolidBrush(cr);
        FillRect(hdc, &rc, hbr);
        DeleteObject(hbr);
    }

    int Y(int nStep) const { return StaffStepY(pv, nRow, nStep); }
    // The extent can only grow here, since y runs downward and DrawStaffNotes resets it at the
    // start of a paint. Stems, beams, rests and triplet numbers report to it; heads do not.
    void Widen(int yTop, int yBottom)
    {
        if (nSlot < 1) return;
        if (yTop < pr->m_nNoteTop) pr->m_nNoteTop = yTop;
        if (yBottom > pr->m_nNoteBottom) pr->m_nNoteBottom = yBottom;
    }

    int HeadBoxWidth(int d) const
    {
        return d < 16 ? pv->m_boxHead.cx : d < 32 ? pv->m_boxHalfHead.cx : pv->m_boxWholeHead.cx;
    }

    // the flag count of d (-1: none drawn); the stem from y1 to y2
    int DrawStemAndFlags(int x, int y1, int y2, int d, BOOL bUp, BOOL bStem, BOOL bFlags)
    {
        int nFlags = StaffFlagCount(d);
        if (nFlags < 0) return -1;
        int yTop = y1 < y2 ? y1 : y2, yBottom = y1 < y2 ? y2 : y1;
        // Indexed by the flag count less one: a sixteenth, with two flags, takes 'e' on an upward
        // stem and 'f' on a downward one.
        static const char s_achUp[] = "cej", s_achDown[] = "dfl";
        if (bUp) {
            // An upward stem stands on the right edge of the head, a downward one on the left.
            // Only the end at the head is shortened, by a quarter space, so the stem does not
            // stick out past the head; the flag hangs at the untouched far end.
            x += W - 1;
            if (bFlags && nFlags > 0) TextOut(hdc, x, yTop, &s_achUp[nFlags - 1], 1);
            yBottom -= S / 4;
        } else {
            if (bFlags && nFlags > 0) TextOut(hdc, x, yBottom, &s_achDown[nFlags - 1], 1);
            yTop += S / 4;
        }
        if (bStem) FillPrintRect(hdc, x, yTop, x, yBottom + 1);
        Widen(yTop, yBottom);
        return nFlags;
    }

    // y is where the stems end, and further beams stack from there back toward the heads. With T
    // 4, B 6 and y 100, two beams on upward stems cover 96 to 100 and 102 to 106. Both x values
    // are item positions; the stem's side of the head is added here.
    void DrawBeams(int x, int y, BOOL bUp, int nCount, int x2)
    {
        if (nCount < 1) nCount = 1;
        if (nCount > 4) nCount = 4;
        for (int k = 0; k < nCount; k++) {
            if (bUp) FillPrintRect(hdc, x + W - 1, y - T + k * B, x2 + W, y + k * B);
            else FillPrintRect(hdc, x, y - k * B, x2 + 1, y + T - k * B);
        }
        Widen(bUp ? y - T : y - (nCount - 1) * B, bUp ? y + (nCount - 1) * B : y + T);
    }

    void Dot(int xc, int yc)
    {
        // The radius is two ninths of a space, at least one pixel so that the dot survives small
        // zooms. Ellipse excludes its right and bottom edges, hence the added one.
        int r = StaffMulDiv(S, 2, 9);
        if (r < 1) r = 1;
        Ellipse(hdc, xc - r, yc - r, xc + r + 1, yc + r + 1);
    }

    // the head's baseline y, -1 when d has no head
    int DrawNoteHead(int xItem, int xHead, int nOffset, const CNoteItem* pNote, int d)
    {
        return DrawNoteHead(xItem, xHead, nOffset, pNote, d, NoteColor(pNote));
    }
    int DrawNoteHead(int xItem, int xHead, int nOffset, const CNoteItem* pNote, int d, COLORREF cr)
    {
        char ch;
        BOOL bDot = FALSE;
        // d counts thirty-seconds, so 12 is a dotted quarter and 48 a dotted whole note. A value
        // of 0 gives a plain solid head, which StaffFlagCount leaves without a stem. A length no
        // single head can show, such as 5, draws nothing and answers -1.
        switch (d) {
        case 48: ch = 'w'; bDot = TRUE; break;
        case 0: case 1: case 2: case 4: case 8: ch = 'q'; break;
        case 3: case 6: case 12: ch = 'q'; bDot = TRUE; break;
        case 16: ch = 'h'; break;
        case 24: ch = 'h'; bDot = TRUE; break;
        case 32: ch = 'w'; break;
        default: return -1;
        }
        int nStep = pNote->m_nStep;
        // ledger lines as wide as the head drawn, so a whole note's stand out on both sides
        int wHead = HeadBoxWidth(d) > 0 ? HeadBoxWidth(d) : W;
        int xl = xHead - StaffMulDiv(W, 2, 5), xr = xHead + wHead + StaffMulDiv(W, 2, 5);
        // Lines are two steps apart, so the first ledger line above is at nTopStep + 2 and the
        // first below the five lines at nTopStep - 10. With a top step of 40, step 43 gets one
        // line at 42 and step 29 one at 30; a note within the staff enters neither loop.
        for (int s = nTopStep + 2; s <= nStep; s += 2)
            Ledger(xl, Y(s), xr, cr);
        for (int s = nTopStep - 10; s >= nStep; s -= 2)
            Ledger(xl, Y(s), xr, cr);
        int y = Y(nStep);
        // the head, its dot and its sign in the note's colour
        BOOL bColour = cr != RGB(0, 0, 0);
        // The pen and brush colour the dot, which is an ellipse, while the glyphs follow the text
        // colour; all three are needed for a note of one colour.
        HPEN hpen = bColour ? CreatePen(PS_SOLID, 0, cr) : NULL;
        HBRUSH hbr = bColour ? CreateSolidBrush(cr) : NULL;
        HGDIOBJ hOldPen = hpen ? SelectObject(hdc, hpen) : NULL, hOldBrush = hbr ? SelectObject(hdc, hbr) : NULL;
        COLORREF crOld = bColour ? SetTextColor(hdc, cr) : 0;
        TextOut(hdc, xHead, y, &ch, 1);
        if (bDot) {
            // a note on a line gets its dot in the space above, as notation has it
            BOOL bOnLine = ((nTopStep - nStep) & 1) == 0;
            // Measured from the item and not from the head, so both heads of a second have their
            // dots at the same x even though one is shifted.
            Dot(xItem + Advance(pv, ch) + StaffMulDiv(W, 4, 9) + (nOffset > 0 ? nOffset : 0),
                bOnLine ? y - S / 2 : y);
        }
        if (!(pNote->m_bSpelling & SPELL_IMPLIED)) {
            char chAcc = 0;
            switch (pNote->m_bSpelling) {
            case ' ': chAcc = 'n'; break;
            case '"': chAcc = 'a'; break;
            case '#': chAcc = '#'; break;
            case 'b': chAcc = 'b'; break;
            case 'x': chAcc = '!'; break;
            }
            // Subtracting the offset staggers the signs of a second. With heads 10 wide and the
            // stem up, the right head is at x + 9 and its sign is measured from x, while the left
            // head's sign is measured from x - 9.
            if (chAcc)
                TextOut(hdc, xHead - abs(nOffset) - StaffMulDiv(W, 1, 4) - Advance(pv, chAcc), y, &chAcc, 1);
        }
        if (bColour) {
            SetTextColor(hdc, crOld);
            // The old objects go back into the DC first, because GDI cannot properly delete a pen
            // or brush that is still selected.
            SelectObject(hdc, hOldPen);
            SelectObject(hdc, hOldBrush);
            DeleteObject(hpen);
            DeleteObject(hbr);
        }
        return y;
    }

    // nStep is the line the rest is placed by. A half rest sits on that line and a whole rest
    // hangs from the line one space higher, both as filled bars; shorter ones are glyphs. Other
    // lengths draw nothing and leave the row's extent alone.
    void DrawRest(int x, int nStep, int d)
    {
        int y = Y(nStep);
        char ch = 0;
        switch (d) {
        case 1: ch = 'u'; break;
        case 2: case 3: ch = 't'; break;
        case 4: case 6: ch = 's'; break;
        case 8: case 12: ch = 'r'; break;
        }
        int cxGlyph = W;
        if (ch) {
            TextOut(hdc, x, y, &ch, 1);
            cxGlyph = Advance(pv, ch);
        } else if (d == 16 || d == 24) {
            FillPrintRect(hdc, x, y - S / 2, x + W, y);
        } else if (d == 32 || d == 48) {
            FillPrintRect(hdc, x, y - S + 1, x + W, y - S + 1 + S / 2);
        } else {
            return;
        }
        if (d == 3 || d == 6 || d == 12 || d == 24 || d == 48)
            Dot(x + cxGlyph + StaffMulDiv(W, 4, 9), y - S / 2 + 1);
        Widen(y - S, y + S);
    }

    void Tie(int x1, int x2, int y, BOOL bOver)
    {
        int h = 3 * S / 4;
        // When the next head is too close or to the left, the tie still gets one head width.
        if (x2 <= x1 + 2) x2 = x1 + W;
        // Arc runs counterclockwise by default, so going from right to left gives the upper half
        // of the ellipse and going from left to right the lower half.
        if (bOver) Arc(hdc, x1, y - h - 2, x2, y + h - 2, x2, y - 2, x1, y - 2);
        else Arc(hdc, x1, y - h + 2, x2, y + h + 2, x1, y + 2, x2, y + 2);
    }

    void WholeMeasureRest()
    {
        const CMeasureLayout& m = *pm;
        int xLeft = m.m_x + (StaffBodyWidth(m) - m.m_nLeading + 1) / 2;
        // A leading wider than the body would push the rest left of the measure, so it is then
        // centred without the leading.
        if (xLeft < m.m_x) xLeft = m.m_x + (StaffBodyWidth(m) - W) / 2;
        int yLine = Y(nTopStep - 2);        // the line above the middle one
        // A 4/2 measure has 64 thirty-seconds and a beat of 16, and gets a rest filling the whole
        // space between two lines. Other measures get the hanging half-space bar, whatever their
        // length.
        if (MeasureLen32(m) >= 64 && m.m_bBeatUnit == 16)
            FillPrintRect(hdc, xLeft, yLine, xLeft + W, yLine + S);
        else
            FillPrintRect(hdc, xLeft, yLine + 1, xLeft + W, yLine + 1 + S / 2);
    }

    int PlanBeamGroup(const NoteItemPos* a, int n, int i, int nVoices, BOOL* pbUp, int* pyBeam);
    void DrawVoice(const CStaffVoice* pVoice, int nVoiceIndex, int nVoices);
};

// the last item of the beam group starting at i, i itself when none starts
int Painter::PlanBeamGroup(const NoteItemPos* a, int n, int i, int nVoices, BOOL* pbUp, int* pyBeam)
{
    const CMeasureLayout& m = *pm;
    int nBeat = m.m_bBeatUnit ? m.m_bBeatUnit : 8;
    // Needs more than three beats, so a 3/8 measure is not grouped by dotted beats even when
    // flagged.
    BOOL bCompound = (m.m_bFlags & MEASF_COMPOUND) && m.m_nNumerator > 3;
    int nEnd96;
    if (a[i].bTuplet) {
        // a triplet group is beamed within its three units
        int nUnit = a[i].nDur32 > nBeat / 2 ? a[i].nDur32 : nBeat / 2;
        int nWin96 = 3 * nUnit * 2;          // three units of 48ths in 96ths
        int nStart = a[i].nPos96;
        int j = i;
        while (j > 0 && a[j - 1].bTuplet) j--;
        // Windows count from the first member of the triplet run, not from the measure start. In a
        // run starting at 24 with a window of 24, a note at 40 may be beamed up to 48 and one at
        // 48 up to 72.
        int nRel = nStart - a[j].nPos96;
        nEnd96 = a[j].nPos96 + (nRel / nWin96 + 1) * nWin96;
    } else {
        // The window in thirty-seconds: one beat, but no more than a quarter note. In 6/8 the beat
        // of 4 becomes 12 below, a dotted quarter.
        int v = nBeat < 8 ? nBeat : 8;
        int p = a[i].nPos96 / 3;
        int nExtra = 0;
        if (bCompound && nBeat < 8) {
            v = 3 * v;          // the group spans the dotted beat
        } else {
            int c = 0;
            // c is how many eighths may share one beam from here. In a flagged measure with a
            // quarter beat it is what remains of six: 6 at the start, 4 after one beat, 2 after
            // two. Otherwise it is four, and only from an even multiple of the window.
            if ((m.m_bFlags & MEASF_COMPOUND) && nBeat == 8 && p % 8 == 0)
                c = 6 - (p / 4) % 6;
            else if (((m.m_nNumerator % 4) == 0 || nBeat > 8) && (p & (2 * v - 1)) == 0)
                c = 4;
            if (c && a[i].nDur32 == v / 2) {
                int nRun = 0;
                for (int j = i; j < n && nRun < c && !a[j].bTuplet && a[j].pSeg->m_pNotes && a[j].nDur32 == v / 2; j++)
                    nRun++;
                // Two notes already fill the normal window and each further pair adds one. Six
                // eighths in 3/4 give 2 extra windows and an end at 72, the whole measure; three
                // eighths give none, so the third starts a new group.
                if (nRun >= 2) nExtra = (nRun - 2) >> 1;
            }
        }
        nEnd96 = 3 * v * (p / v + nExtra + 1);
    }
    // The range covers the whole group because its beam is level: one y, six steps beyond the
    // outermost head on the stem side, serves each stem.
    int nLast = i, nLow = 127, nHigh = -1, nMaxSounding = 0, nMaxRank = 0;
    for (int j = i; j < n; j++) {
        const NoteItemPos& it = a[j];
        // Triplet and plain members do not share a beam.
        if (it.bTuplet != a[i].bTuplet) break;
        // The item must end inside the window and be shorter than a quarter note, since longer
        // values carry no beam.
        BOOL bOk = it.nPos96 + SegLen96(it.pSeg) <= nEnd96 && it.nDur32 < 8
                   && (it.pSeg->m_pNotes || g_bStaffBeamRests);
        if (!bOk) break;
        nLast = j;
        if (it.pSeg->m_pNotes) {
            int lo, hi;
            LowHigh(it.pSeg, &lo, &hi);
            if (lo < nLow) nLow = lo;
            if (hi > nHigh) nHigh = hi;
        }
        int nSounding = nVoices - it.pSeg->m_bRestCount;
        if (nSounding > nMaxSounding) nMaxSounding = nSounding;
        if (it.pSeg->m_bRestRank > nMaxRank) nMaxRank = it.pSeg->m_bRestRank;
    }
    // One item alone, or a group of nothing but rests, is not beamed. The direction and beam
    // height are then left unset, and the caller must not use them.
    if (nLast == i || nHigh < 0)
        return i;
    *pbUp = nMaxSounding == 1 ? StemUpForRange(nLow, nHigh, nTopStep) : nMaxRank != 0;
    *pyBeam = *pbUp ? Y(nHigh + 6) : Y(nLow - 6);
    return nLast;
}

// Paints one voice of one measure in two passes: first heads, stems, beams, rests and ties, then
// the triplet numbers. The second pass relies on the direction and vertical extent the first
// stored in each item, so the order matters.
void Painter::DrawVoice(const CStaffVoice* pVoice, int nVoiceIndex, int nVoices)
{
    NoteItemPos a[MAX_ITEMS];
    int n = CollectItems(*pm, pVoice, a);
    int nGroupLast = -1, yBeam = 0;
    BOOL bGroupUp = TRUE;
    int nShortest = 8;
    for (int i = 0; i < n; i++) {
        const NoteItemPos& it = a[i];
        const CVoiceSegment* pSeg = it.pSeg;
        // A group is planned once, at its first item, and holds until its last. After an item that
        // starts none, nGroupLast is -1, so the next item plans again.
        if (i > nGroupLast) {
            nGroupLast = PlanBeamGroup(a, n, i, nVoices, &bGroupUp, &yBeam);
            if (nGroupLast == i)
                nGroupLast = -1;
            nShortest = 8;
            for (int j = i; j <= nGroupLast; j++)
                if (a[j].nDur32 < nShortest) nShortest = a[j].nDur32;
        }
        BOOL bInGroup = nGroupLast >= i;
        if (!pSeg->m_pNotes) {
            // Voices stack upward from the first. A lone voice rests on the middle line, nTopStep
            // - 4; of two, the first rests at nTopStep - 6 and the second at nTopStep - 2.
            int nStep = nTopStep - 2 - 2 * nVoices + 4 * nVoiceIndex;
            // This cancels the voice index and places by rank instead, as if there were
            // m_bRestCount fewer voices: three voices with a count of 1 use the same two places as
            // above.
            if (pSeg->m_bRestCount)
                nStep += 4 * pSeg->m_bRestRank + 2 * pSeg->m_bRestCount - 4 * nVoiceIndex;
            if (!pSeg->m_pSharedRest)
                DrawRest(it.x, nStep, it.nDur32);
            // The extent is stored even for a rest that is not drawn, since a triplet number may
            // have to clear it.
            a[i].yMin = Y(nStep) - S;
            a[i].yMax = Y(nStep) + S;
            if (bInGroup && i < nGroupLast) {
                // a beamed-over rest: the beam runs on to the next stem
                DrawBeams(it.x, yBeam, bGroupUp, 1, a[i + 1].x);
            }
            continue;
        }
        int nLow, nHigh;
        LowHigh(pSeg, &nLow, &nHigh);
        BOOL bUp;
        int yStemFrom, yStemTo;
        if (bInGroup) {
            bUp = bGroupUp;
            yStemFrom = Y(bUp ? nLow : nHigh);
            yStemTo = yBeam;
        } else {
            // A voice sounding alone chooses its stem by its steps. Among several, rank 0 points
            // down and the others up, to keep them apart.
            int nSounding = nVoices - pSeg->m_bRestCount;
            int nRank = pSeg->m_bRestCount ? pSeg->m_bRestRank : nVoiceIndex;
            bUp = nSounding == 1 ? StemUpForRange(nLow, nHigh, nTopStep) : nRank != 0;
            // Two steps make one space, so the stem starts at the head farthest from its tip,
            // crosses the chord and goes three spaces beyond. With S 8, a single note gets 24 and
            // a chord spanning four steps 40.
            int nLen = (S * (nHigh - nLow + 6) + 1) >> 1;
            yStemFrom = Y(bUp ? nLow : nHigh);
            yStemTo = bUp ? yStemFrom - nLen : yStemFrom + nLen;
        }
        a[i].bUp = bUp;
        a[i].yMin = Y(nHigh) - S / 2;
        a[i].yMax = Y(nLow) + S / 2;
        if (it.nDur32 < 32) {
            if (yStemTo < a[i].yMin) a[i].yMin = yStemTo;
            if (yStemTo > a[i].yMax) a[i].yMax = yStemTo;
        }
        // heads of seconds stand beside each other
        for (CNoteItem* q = pSeg->m_pNotes; q; q = q->m_pNext) {
            int nPlace = q->m_bFlags & NOTEF_PLACEMENT;
            // Placements 1 and 2 are the two heads of a second. With the stem up, placement 2
            // moves right; with it down, placement 1 moves left. The head that stays gets code 5
            // or 6, whose offset places its dot and sign clear of its neighbour.
            int nCode = nPlace == 1 ? (bUp ? 5 : 3) : nPlace == 2 ? (bUp ? 4 : 6) : 0;
            int w = HeadBoxWidth(it.nDur32);
            int xHead = it.x, nOffset = 0;
            switch (nCode) {
            // The shift is one pixel less than the head's width, so the two heads share the column
            // in which the stem stands.
            case 3: xHead -= w - 1; nOffset = 1 - w; break;
            case 4: xHead += w - 1; nOffset = w - 1; break;
            case 5: nOffset = w - 1; break;
            case 6: nOffset = 1 - w; break;
            }
            q->m_bHeadCode = (BYTE)nCode;       // the hit test finds the head where it was drawn
            int y = DrawNoteHead(it.x, xHead, nOffset, q, it.nDur32);
            if (y >= 0 && (q->m_bFlags & NOTEF_TIEDNEXT)) {
                int x2;
                // The tie runs to the next item of the voice. After the last item it runs to the
                // start of the next laid-out measure, or to the end of this one when there is
                // none.
                if (i + 1 < n) x2 = a[i + 1].x;
                else if (nSlot + 1 <= pv->m_nLastSlot) x2 = pv->m_aSlots[nSlot + 1].m_x;
                else x2 = pm->m_x + StaffBodyWidth(*pm);
                // A single voice curves its ties away from the stem; with several voices they
                // curve to the stem's side, away from the other voice.
                BOOL bOver = nVoices > 1 ? bUp : !bUp;
                Tie(xHead + w, x2, y, bOver);
            }
        }
        if (it.nDur32 >= 32)
            continue;           // a whole note has no stem
        if (!bInGroup) {
            DrawStemAndFlags(it.x, yStemFrom, yStemTo, it.nDur32, bUp, TRUE, TRUE);
            continue;
        }
        int nB = DrawStemAndFlags(it.x, yStemFrom, yStemTo, it.nDur32, bUp, TRUE, FALSE);
        // Each item draws the beams between itself and the next, so the last of a group has none
        // left to draw.
        if (i >= nGroupLast || nB < 1)
            continue;
        const NoteItemPos& nx = a[i + 1];
        int nN = StaffFlagCount(nx.nDur32);
        if (nN < 1) nN = 1;
        // Positions go from 96ths to thirty-seconds here, to match the written lengths; nEnd is
        // where the next item begins.
        int p = it.nPos96 / 3, nEnd = p + it.nDur32;
        // In a run of eight 32nds from the beat, the fourth ends at 4, a whole eighth, and is
        // joined to the fifth by a single beam.
        if (nShortest == 1 && i != nGroupLast - 1 && i > 0 && a[i - 1].pSeg && (nEnd % 4) == 0
            && !it.bTuplet) {
            DrawBeams(it.x, yBeam, bUp, 1, nx.x);       // secondary beams break on the eighth
        } else if (nN == nB) {
            DrawBeams(it.x, yBeam, bUp, nB, nx.x);
        } else if (nN < nB) {
            DrawBeams(it.x, yBeam, bUp, nN, nx.x);
            BOOL bFirst = i == 0 || a[i - 1].x == it.x || nGroupLast < 0;
            // The beams the next note lacks become a stub to the right when this note opens a
            // pair. A sixteenth from 0 to 2 has bit 2 set in its end and gets one; one from 6 to 8
            // does not, as it belongs with the note before.
            if (bFirst || (nEnd & (1 << (3 - nB))))
                DrawBeams(it.x, yBeam, bUp, nB, it.x + W);
        } else {
            DrawBeams(it.x, yBeam, bUp, nB, nx.x);
            // The reverse case: the next note has more beams, and its extra ones are a stub to its
            // left. A dotted eighth followed by a sixteenth, ending at 6, gives the sixteenth that
            // stub.
            if (i + 1 == nGroupLast || (nEnd & (1 << (3 - nN))))
                DrawBeams(nx.x - W, yBeam, bUp, nN, nx.x);
        }
    }
    // triplet numbers over each run of triplet members
    for (int i = 0; i < n;) {
        if (!a[i].bTuplet) { i++; continue; }
        int j = i;
        while (j + 1 < n && a[j + 1].bTuplet) j++;
        int nBeat = pm->m_bBeatUnit ? pm->m_bBeatUnit : 8;
        int nUnit = a[i].nDur32 > nBeat / 2 ? a[i].nDur32 : nBeat / 2;
        // The same window as in PlanBeamGroup, so numbers and beams agree. Eighth triplets at 0,
        // 8, 16, 24, 32 and 40 split at 24 and get two numbers.
        int nWin = 6 * nUnit;
        for (int k = i; k <= j;) {
            int nStart = a[k].nPos96, m = k;
            while (m + 1 <= j && a[m + 1].nPos96 < nStart + nWin) m++;
            int yTop = a[k].yMin, yBottom = a[k].yMax, nUp = 0, nDown = 0;
            for (int q = k; q <= m; q++) {
                if (a[q].yMin < yTop) yTop = a[q].yMin;
                if (a[q].yMax > yBottom) yBottom = a[q].yMax;
                if (a[q].pSeg->m_pNotes) (a[q].bUp ? nUp : nDown)++;
            }
            // The number goes to the side where more stems point; an even count, or nothing but
            // rests, puts it above.
            BOOL bAbove = nDown <= nUp;
            HGDIOBJ hOld = SelectObject(hdc, pv->m_hfTuplet);
            UINT uAlign = SetTextAlign(hdc, TA_CENTER | (bAbove ? TA_BOTTOM : TA_TOP));
            // Item positions are left edges, so one head width is added before halving to centre
            // the number over the first and last heads.
            int xc = (a[k].x + a[m].x + W) / 2;
            int y = bAbove ? yTop - StaffMulDiv(S, 5, 8) : yBottom + StaffMulDiv(S, 5, 8);
            TextOut(hdc, xc, y, "3", 1);
            SetTextAlign(hdc, uAlign);
            SelectObject(hdc, hOld);
            // The digit's height is taken as two spaces, not measured.
            if (bAbove) Widen(y - 2 * S, y);
            else Widen(y, y + 2 * S);
            k = m + 1;
        }
        i = j + 1;
    }
}

} // namespace

// Answers for a length in thirty-seconds: 0 means a stem without flags, -1 no stem at all. Whole
// notes fall under -1, as do lengths that one note cannot show. A dot does not change the count,
// so 2 and 3 both have two flags.
int StaffFlagCount(int d)
{
    switch (d) {
    case 1: return 3;
    case 2: case 3: return 2;
    case 4: case 6: return 1;
    case 8: case 12: case 16: case 24: return 0;
    }
    return -1;
}

// Measures from the middle line, nTopStep - 4, and follows the note farther from it. With the
// middle at 36, a chord from 33 to 38 reaches 3 below and 2 above, so its stem goes up; from 34 to
// 38 both reach 2, and it goes down.
BOOL StemUpForRange(int nLowest, int nHighest, int nTopStep)
{
    int nMid = nTopStep - 4;
    if (nLowest >= nMid)
        return FALSE;
    return nHighest < nMid || nHighest - nMid < nMid - nLowest;
}

void DrawStaffNotes(HDC hdc, CStaffView* pv)
{
    Painter pt = {};
    pt.hdc = hdc;
    pt.pv = pv;
    pt.S = Space(pv);
    pt.W = HeadWidth(pv);
    // Beams are at most half a space thick and placed three quarters of a space apart, which
    // leaves a gap between them: S 8 gives 4 and 6, S 4 gives 2 and 3.
    int T = pt.S * 6 / 8 - 1;
    if (pt.S * 4 / 8 < T) T = pt.S * 4 / 8;
    pt.T = T < 1 ? 1 : T;
    pt.B = pt.S * 6 / 8;
    // Read once, so that all notes of this paint are coloured for the same moment.
    pt.lPaintTime = StaffPaintTime(pv);
    pt.lMinLit = StaffMinLitTicks(pv);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        // Each row starts with its five lines and one space on either side. This has to precede
        // all drawing, since the painter only widens these values.
        pv->m_aRows[nRow].m_nNoteTop = pv->m_aRows[nRow].m_y - pt.S;
        pv->m_aRows[nRow].m_nNoteBottom = pv->m_aRows[nRow].m_y + 5 * pt.S;
    }
    // slot 0, the measure before the first shown one, is not drawn
    for (int k = 1; k <= pv->m_nLastSlot && k < STAFF_SLOTS; k++) {
        const CMeasureLayout& m = pv->m_aSlots[k];
        pt.pm = &m;
        pt.nSlot = k;
        for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
            pt.nRow = nRow;
            pt.pr = &pv->m_aRows[nRow];
            pt.nTopStep = pt.pr->m_nTopStep;
            const CStaffVoice* pFirst = m.m_apVoices[nRow];
            if (!pFirst)
                continue;
            int nVoices = 0;
            for (const CStaffVoice* v = pFirst; v; v = v->m_pNext) nVoices++;
            const CVoiceSegment* p = pFirst->m_pFirst;
            // A measure holding one voice with one rest gets a centred measure rest, whatever
            // length the segment has.
            if (p && !p->m_pNotes && !p->m_pNext && nVoices == 1) {
                pt.WholeMeasureRest();
                continue;
            }
            int i = 0;
            for (const CStaffVoice* v = pFirst; v; v = v->m_pNext, i++)
                pt.DrawVoice(v, i, nVoices);
        }
    }
}

LONG StaffMinLitTicks(const CStaffView* pv)
{
    // A nonzero setting is used as it stands. Otherwise the minimum shrinks as the resolution
    // number grows: 192 ticks a quarter with resolution 3 give 192 >> 4, plus 1, or 13. The added
    // one keeps it above zero.
    int n = GetIniInt("WinMolv", "StaffViewMinHiliteDur", 0, NULL);
    return n != 0 ? n : (g_nStaffPpq >> (pv->m_nResolution + 1)) + 1;
}

// Draws a single note in a given colour outside the normal paint, with the same head code but
// always an upward stem of three spaces. It leaves pNote unchanged and puts the DC's pen and text
// colour back.
void DrawNoteGlyph(HDC hdc, CStaffView* pv, int nRow, const CNoteItem* pNote, int nDur32, int x, int xHead, int nOffset,
                   COLORREF cr, BOOL bStem, BOOL bLonger)
{
    if (nRow < 0 || nRow >= pv->m_nRowCount || !pNote)
        return;
    Painter pt = {};
    pt.hdc = hdc;
    pt.pv = pv;
    pt.S = Space(pv);
    pt.W = HeadWidth(pv);
    pt.T = pt.B = 1;
    pt.nRow = nRow;
    pt.pr = &pv->m_aRows[nRow];
    pt.nTopStep = pt.pr->m_nTopStep;
    pt.nSlot = 0;           // draws without widening the row's extent
    int y = pt.DrawNoteHead(x, xHead, nOffset, pNote, nDur32, cr);
    // Without a stem the work ends here, so bLonger takes effect only together with bStem.
    if (y < 0 || !bStem)
        return;
    BOOL bColour = cr != RGB(0, 0, 0);
    HPEN hpen = bColour ? CreatePen(PS_SOLID, 0, cr) : NULL;
    HGDIOBJ hOldPen = hpen ? SelectObject(hdc, hpen) : NULL;
    COLORREF crOld = SetTextColor(hdc, cr);
    if (nDur32 < 32) {
        // the stem in the colour: a filled rectangle in the colour's brush
        HBRUSH hbr = bColour ? CreateSolidBrush(cr) : NULL;
        if (hbr) {
            int xs = x + pt.W - 1;
            // Repeats the place and the quarter-space trim that DrawStemAndFlags uses for an
            // upward stem, so both must change together. The call below then adds only the flag,
            // which follows the text colour.
            RECT rc = { xs, y - 3 * pt.S + pt.S / 4, xs + 1, y - pt.S / 4 + 1 };
            FillRect(hdc, &rc, hbr);
            DeleteObject(hbr);
            pt.DrawStemAndFlags(x, y, y - 3 * pt.S, nDur32, TRUE, FALSE, TRUE);
        } else {
            pt.DrawStemAndFlags(x, y, y - 3 * pt.S, nDur32, TRUE, TRUE, TRUE);
        }
    }
    if (bLonger) {
        // the input note held on: a tie under the head to the right
        int h = 3 * pt.S / 4;
        Arc(hdc, xHead + pt.W, y - h, xHead + 3 * pt.W, y + h, xHead + pt.W, y + 2, xHead + 3 * pt.W, y + 2);
    }
    SetTextColor(hdc, crOld);
    if (hpen) {
        SelectObject(hdc, hOldPen);
        DeleteObject(hpen);
    }
}
