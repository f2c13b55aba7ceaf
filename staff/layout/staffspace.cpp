// The last steps of the layout: rests shared between voices, accidentals per
// measure, the horizontal geometry of each slot and the rows' heights.
#include "staff/layout/stafflayout.h"
#include <string.h>

// ---------------------------------------------------------------------------
// Rest sharing

namespace {
// Holds one voice's place while ShareRests walks several voices in step. pSeg is the first segment
// of the current block and pNext the first one after it. A null pSeg means that the voice has run
// out.
struct RestCursor {
    CVoiceSegment* pSeg;
    CVoiceSegment* pNext;
    int nStart, nEnd;           // 96ths; a triplet group is one block
};
}

// Returns the length of the block that starts at p and hands back the segment after it. A group of
// unit 48 is taken whole, so a cursor stops at its edges and not inside it. p must not be null.
static int BlockLen96(const CVoiceSegment* p, const CVoiceSegment** ppNext)
{
    if (p->m_bUnit != 48) {
        *ppNext = p->m_pNext;
        return SegLen96(p);
    }
    // The first member sets the size of the group: members are added until their sum reaches three
    // times its length. With lengths 4, 4, 4 the sum reaches 12 and the result is 24, the same as
    // a straight segment of length 8. A first length of 0 ends the loop after one segment.
    int nFirst = p->m_nLen, nSum = 0;
    do {
        nSum += p->m_nLen;
        p = p->m_pNext;
    } while (p && p->m_bUnit == 48 && nSum < 3 * nFirst);
    *ppNext = p;
    return 2 * nSum;
}

// With p null the block is empty and nEnd equals nStart, which ShareRests takes as the end of the
// voice.
static void RestCursorLoad(RestCursor& c, CVoiceSegment* p, int nStart)
{
    c.pSeg = p;
    c.nStart = nStart;
    c.nEnd = nStart;
    c.pNext = nullptr;
    if (p) {
        const CVoiceSegment* pNext;
        c.nEnd = nStart + BlockLen96(p, &pNext);
        c.pNext = (CVoiceSegment*)pNext;
    }
}

static BOOL IsStraightRest(const CVoiceSegment* p) { return p->m_bUnit == 32 && !p->m_pNotes; }

// y's voice from y on adds up to exactly n96
static BOOL RunMatchesLength(const CVoiceSegment* y, int n96)
{
    // Whole blocks are added until the sum reaches or passes n96, so a block that sticks out over
    // the end makes the match fail, as does a voice that ends too early.
    int nSum = 0;
    while (y && nSum < n96) {
        const CVoiceSegment* pNext;
        nSum += BlockLen96(y, &pNext);
        y = pNext;
    }
    return nSum == n96;
}

// Tells whether the chain of shared rests from pFrom comes to pTo. ShareRestPair asks this before
// it links x to y, since a link back would close a ring. The limit of 64 steps bounds the walk.
static BOOL LinkReaches(const CVoiceSegment* pFrom, const CVoiceSegment* pTo)
{
    for (int i = 0; pFrom && i < 64; i++, pFrom = pFrom->m_pSharedRest)
        if (pFrom == pTo)
            return TRUE;
    return FALSE;
}

// Tries to let one of two neighbouring voices give up its rest at nTime in favour of the other
// voice. The rest given up gets m_pSharedRest, and the segments beside it get a new rank and
// count. At most one link is made for each call.
static void ShareRestPair(RestCursor* aCur, int nVoices, int i, int j, int nTime)
{
    CVoiceSegment* a = aCur[i].pSeg;
    // If voice i has already given up its rest, the comparison goes on with the segment that
    // stands in for it, at the end of the chain.
    for (int n = 0; a->m_pSharedRest && n < 64; n++)
        a = a->m_pSharedRest;
    CVoiceSegment* b = aCur[j].pSeg;
    // The first try gives up a, the second gives up b. If both are rests of the same length, it is
    // thus a that goes.
    for (int nTry = 0; nTry < 2; nTry++) {
        CVoiceSegment* x = nTry ? b : a;
        CVoiceSegment* y = nTry ? a : b;
        if (x == y || !IsStraightRest(x))
            continue;
        // A rest can go if the other voice has a straight rest of equal length, or if it is at
        // least 8 long and the other voice fills exactly its time. For a rest of 16 that time is
        // 48 in 96ths: a straight 8 (24) and a triplet group of 4, 4, 4 (24) match it.
        BOOL bMatch = (IsStraightRest(y) && y->m_nLen == x->m_nLen)
                      || (x->m_nLen >= 8 && RunMatchesLength(y, 3 * x->m_nLen));
        if (!bMatch || LinkReaches(y, x))
            continue;
        x->m_pSharedRest = y;
        // vx is the voice that now stands on x; it stays -1 if no cursor does, and then no rank is
        // lowered.
        int vx = -1;
        for (int k = 0; k < nVoices; k++)
            if (aCur[k].pSeg == x)
                vx = k;
        int nSpanEnd = nTime + 3 * x->m_nLen;
        // Every other voice that starts a block at nTime has its segments inside the time of x
        // adjusted, not just the voice that x was matched with. Segments that are themselves given
        // up keep their values.
        for (int k = 0; k < nVoices; k++) {
            if (k == vx || aCur[k].nStart != nTime)
                continue;
            int nPos = nTime;
            for (CVoiceSegment* s = aCur[k].pSeg; s && nPos < nSpanEnd; s = s->m_pNext) {
                if (!s->m_pSharedRest) {
                    // The rank is the voice's place among those left, and the count tells how many
                    // rests were taken away beside it. With three voices at rest, giving up voice
                    // 0 leaves ranks 0 and 1 for voices 1 and 2; giving up voice 1 as well brings
                    // voice 2 to rank 0 with count 2.
                    if (s->m_bRestCount == 0)
                        s->m_bRestRank = (BYTE)(vx >= 0 && k > vx ? k - 1 : k);
                    else if (k > vx && s->m_bRestRank > 0)
                        s->m_bRestRank--;
                    // The count is one byte and stops at 255, because a wrap to 0 would make the
                    // segment look untouched and set its rank afresh.
                    if (s->m_bRestCount < 255)
                        s->m_bRestCount++;
                }
                nPos += SegLen96(s);
            }
        }
        return;
    }
}

// Walks the voices of one row in one measure in step and compares neighbours wherever both start a
// block at the same time. Times count from the start of the measure in 96ths. Voices after the
// 32nd are left out.
void ShareRests(CStaffLayout* pv, int nRow, int nSlot)
{
    enum { MAXV = 32 };
    RestCursor aCur[MAXV];
    int nVoices = 0;
    for (CStaffVoice* v = pv->m_aSlots[nSlot].m_apVoices[nRow]; v && nVoices < MAXV; v = v->m_pNext)
        RestCursorLoad(aCur[nVoices++], v->m_pFirst, 0);
    if (nVoices < 2)
        return;
    int nTime = 0;
    for (;;) {
        // The walk ends as soon as one voice has run out, even if others go on.
        for (int k = 0; k < nVoices; k++)
            if (!aCur[k].pSeg)
                return;
        for (int k = 0; k + 1 < nVoices; k++)
            if (aCur[k].nStart == nTime && aCur[k + 1].nStart == nTime)
                ShareRestPair(aCur, nVoices, k, k + 1, nTime);
        // The next time is the earliest end of a block, so no start is passed over; a longer block
        // in another voice simply stays current.
        int nNext = aCur[0].nEnd;
        for (int k = 1; k < nVoices; k++)
            if (aCur[k].nEnd < nNext)
                nNext = aCur[k].nEnd;
        if (nNext <= nTime) {
            // zero-length segments: step over them without moving the time
            for (int k = 0; k < nVoices; k++)
                if (aCur[k].nEnd <= nTime)
                    RestCursorLoad(aCur[k], aCur[k].pNext, aCur[k].nEnd);
            continue;
        }
        nTime = nNext;
        for (int k = 0; k < nVoices; k++)
            if (aCur[k].nEnd == nTime)
                RestCursorLoad(aCur[k], aCur[k].pNext, nTime);
    }
}

// ---------------------------------------------------------------------------
// Accidentals, per voice and measure. The sign in force on each step is kept,
// not only that there is one: C# then Cb draws the flat.

void MarkAccidentals(CStaffLayout* pv, int nRow, int nSlot)
{
    // The signs in force start empty for each voice, so a sharp in one voice does not spare the
    // other voice its own.
    for (CStaffVoice* v = pv->m_aSlots[nSlot].m_apVoices[nRow]; v; v = v->m_pNext) {
        BYTE abInForce[STAFF_STEPS] = {};
        for (CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
            for (CNoteItem* n = s->m_pNotes; n; n = n->m_pNext) {
                if (n->m_nStep < 0 || n->m_nStep >= STAFF_STEPS)
                    continue;
                BYTE& bForce = abInForce[n->m_nStep];
                // The implied bit is both read and written here, so the spellings must be fresh:
                // on a second run a repeated sharp, already marked implied, would be taken for a
                // return to the key. NoteColumns reads the result, so this has to come before the
                // spacing.
                BYTE chSign = n->m_bSpelling & 0x7F;
                if (n->m_bSpelling & SPELL_IMPLIED) {
                    if (bForce) {
                        n->m_bSpelling &= ~SPELL_IMPLIED;   // restores the key's sign
                        bForce = 0;
                    }
                } else if (bForce == chSign) {
                    n->m_bSpelling |= SPELL_IMPLIED;        // already in force
                } else {
                    bForce = chSign;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Spacing

static int Abs(int n) { return n < 0 ? -n : n; }

// Works out how many key signs each row shows in slot k, and returns the largest number so that
// the notes of all rows start at the same x. It reads slot k - 1, so k must be at least 1.
static void KeySignatureSigns(CStaffLayout* pv, int k, int* pnMax)
{
    CMeasureLayout& m = pv->m_aSlots[k];
    const CMeasureLayout& prev = pv->m_aSlots[k - 1];
    int nMax = 0;
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        int nKey = m.m_aKeys[nRow].nKey, nPrev = prev.m_aKeys[nRow].nKey;
        int nCount = 0;
        BYTE bCancelFlats = 0;
        // At the head of a line the full key is shown whatever came before. Elsewhere only a
        // change counts: a new key shows its own signs, and a change to no signs shows as many as
        // the old key had, to cancel them. From -3 to 0 gives 3 with KEYDISP_CANCELFLATS.
        if (pv->m_bWithHeader && k == 1)
            nCount = Abs(nKey);
        else if (nKey == nPrev)
            nCount = 0;
        else if (nKey != 0)
            nCount = Abs(nKey);
        else {
            nCount = Abs(nPrev);
            bCancelFlats = nPrev < 0 ? KEYDISP_CANCELFLATS : 0;
        }
        if (nCount > 7)
            nCount = 7;
        m.m_aKeys[nRow].bDisplay = (BYTE)(nCount | bCancelFlats);
        if (nCount > nMax)
            nMax = nCount;
    }
    // The limit of 7 above also keeps the count within the three bits that start at bit 2 of the
    // flags.
    m.m_bFlags = (BYTE)((m.m_bFlags & ~MEASF_KEYCOUNT) | (nMax << 2));
    *pnMax = nMax;
}

// Raises the measure's whole-note width and its leading until every segment has room for its heads
// and signs. Both values only grow here. It also sets on which side of the stem the heads of close
// notes go, in the NOTEF_PLACEMENT bits.
static void NoteColumns(CStaffLayout* pv, CMeasureLayout& m)
{
    const StaffGlyphMetrics& g = pv->m_metrics;
    const int W = g.nHeadWidth;
    const int q = StaffMulDiv(W, 1, 4);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        for (CStaffVoice* v = m.m_apVoices[nRow]; v; v = v->m_pNext) {
            for (CVoiceSegment* s = v->m_pFirst; s; s = s->m_pNext) {
                if (!s->m_bUnit)
                    continue;
                // u is the length in 32nds. A segment of another unit lasts two thirds of its
                // m_nLen, so half of it is on the short side and gives a little more room.
                int u = s->m_bUnit == 32 ? s->m_nLen : s->m_nLen / 2;
                if (u < 1)
                    continue;
                int h = (s->m_bUnit == 32 && s->m_nLen == 32) ? g.nWholeHeadWidth : W;
                int a = 0, nm = 0, nn = 0;
                for (CNoteItem* n = s->m_pNotes; n; n = n->m_pNext) {
                    BOOL bSign = !(n->m_bSpelling & SPELL_IMPLIED);
                    if (bSign) {
                        int w = ((n->m_bSpelling & 0x7F) == '"' ? g.nDoubleFlatWidth : g.nSharpWidth) + q;
                        if (w > a)
                            a = w;
                    }
                    CNoteItem* pUp = n->m_pNext;
                    // Notes less than two steps apart cannot share a column, so a second column of
                    // heads is needed. The test relies on the list running from low to high.
                    if (pUp && pUp->m_nStep - n->m_nStep < 2) {
                        nn = W - 1;
                        if (bSign)
                            nm = W - 1;
                        // The sides alternate through a cluster: for three adjacent steps the
                        // first pair gets 1 and 2, and the next pair finds 2 and gives the third
                        // note 1.
                        if ((n->m_bFlags & NOTEF_PLACEMENT) == 2) {
                            pUp->m_bFlags = (BYTE)((pUp->m_bFlags & ~NOTEF_PLACEMENT) | 1);
                        } else {
                            n->m_bFlags = (BYTE)((n->m_bFlags & ~NOTEF_PLACEMENT) | 1);
                            pUp->m_bFlags = (BYTE)((pUp->m_bFlags & ~NOTEF_PLACEMENT) | 2);
                        }
                    }
                }
                int w = nm + nn + a + q;
                if (w < W - 1)
                    w = W - 1;
                w += h;
                // This is the width a whole note needs for this segment to get w. With w = 20, a
                // length of 8 asks for 80 and a length of 1 for 640, so short notes mostly decide
                // the spacing.
                int nWhole = w * 32 / u;
                if (nWhole > m.m_nWholeWidth)
                    m.m_nWholeWidth = nWhole;
                if (w > m.m_nLeading)
                    m.m_nLeading = w;
            }
        }
    }
}

namespace {
// Follows one line of text through a measure: where the first item stands, for the leading, and
// how far the last one reaches to the right, for the gap to the next.
struct TextSeq {
    BOOL bAny = FALSE;
    int nFirstLeft = 0;
    LONG lFirstOffset = 0;
    int nPrevRight = 0;
    LONG lPrevOffset = 0;
};
}

static void FitTextSpacing(TextSeq& seq, LONG lOffset, int nLeft, int nRight, int g, int nPaneWidth,
                           CMeasureLayout& m)
{
    if (!seq.bAny) {
        seq.bAny = TRUE;
        seq.nFirstLeft = nLeft;
        seq.lFirstOffset = lOffset;
    } else if (lOffset != seq.lPrevOffset) {
        // The gap, the right half of the last text and the left half of this one must fit in the
        // time between them. If that is 4 + 10 + 16 = 30 over one quarter, the whole note needs
        // 120. The division rounds up, and long long keeps the product from overflowing.
        long long n = (long long)(g + seq.nPrevRight + nLeft) * 4 * g_nStaffPpq;
        long long d = lOffset - seq.lPrevOffset;
        if (d > 0) {
            long long nNeed = (n + d - 1) / d;
            // A demand of four pane widths or more is passed over, so two texts almost at the same
            // time cannot blow up the measure.
            if (nNeed < 4LL * nPaneWidth && nNeed > m.m_nWholeWidth)
                m.m_nWholeWidth = (int)nNeed;
        }
    } else {
        return;
    }
    seq.nPrevRight = nRight;
    seq.lPrevOffset = lOffset;
}

static void FitTextLeading(const TextSeq& seq, int W, int nPaneWidth, CMeasureLayout& m)
{
    if (!seq.bAny)
        return;
    long long d = 4LL * g_nStaffPpq;
    // x0 is where the first text falls at the present whole-note width. Only what this distance
    // does not cover is asked of the leading, so the width must be settled first.
    int x0 = (int)((seq.lFirstOffset * (long long)m.m_nWholeWidth + d / 2) / d);
    int nLead = (seq.nFirstLeft + W + 1) / 2 - x0;
    if (nLead < nPaneWidth && nLead > m.m_nLeading)
        m.m_nLeading = nLead;
}

// Without a text measurer every text has width 0, and only the chord grids and the time distances
// still have a say.
static int MeasureText(CStaffLayout* pv, LPCSTR psz, int cch)
{
    if (!pv->m_pTextMeasure || cch <= 0)
        return 0;
    return pv->m_pTextMeasure->TextWidth(psz, cch);
}

// the highest fret that carries a finger
static int HighestFingeredFret(const CEVENT& ev)
{
    int nHigh = 0;
    for (int i = 0; i < ev.GETGRIDSTRINGCOUNT(); i++)
        if (ev.GETFINGER(i) >= 1 && ev.GETFRET(i) > nHigh)
            nHigh = ev.GETFRET(i);
    return nHigh;
}

static void TextColumns(CStaffLayout* pv, CMeasureLayout& m, int nPaneWidth)
{
    const int W = pv->m_metrics.nHeadWidth;
    const int g = MeasureText(pv, "-", 1);
    const LONG lLen = MeasureTicks(m);
    for (int nRow = 0; nRow < pv->m_nRowCount; nRow++) {
        TextSeq lyrics, chords;
        for (const CTextItem* t = m.m_apTexts[nRow]; t; t = t->m_pNext) {
            if (!t->m_pStream)
                continue;
            const CEVENT& ev = t->m_pStream->GETAT(t->m_nIndex);
            LPCSTR psz = ev.GETTEXT();
            if (ev.GETKIND() == EVK_LYRIC) {
                int n = 0;
                while (psz[n] && psz[n] != '\n' && psz[n] != '\r')
                    n++;
                // The closing hyphen is not measured with the syllable, since the gap g already
                // has the width of one. A lyric that is only a hyphen takes no part.
                if (n > 0 && psz[n - 1] == '-')
                    n--;
                if (n > 31)
                    n = 31;
                if (n == 0)
                    continue;
                // Texts are centred on their time, so half the width, rounded up, counts on each
                // side.
                int w = (MeasureText(pv, psz, n) + 1) / 2;
                FitTextSpacing(lyrics, t->m_lOffset, w, w, g, nPaneWidth, m);
            } else if (ev.GETKIND() == EVK_CHORD) {
                int nStart = 0, n = 0;
                while (psz[n] && psz[n] != '[')
                    n++;
                while (nStart < n && psz[nStart] == ' ')
                    nStart++;
                while (n > nStart && psz[n - 1] == ' ')
                    n--;
                int w = (MeasureText(pv, psz + nStart, n - nStart) + 1) / 2;
                int nLeft = w, nRight = w;
                // A grid needs its own room even if the chord has no name, and more on the right
                // if a finger lies at fret 5 or higher. With a head width of 8 that is 14 on the
                // left and 34 on the right; a wider name takes over.
                if (ev.GETGRIDSTRINGCOUNT() > 0 && g_bStaffShowChordGrids) {
                    nLeft = 7 * W / 4;
                    nRight = HighestFingeredFret(ev) >= 5 ? 17 * W / 4 : 7 * W / 4;
                    if (nLeft < w) nLeft = w;
                    if (nRight < w) nRight = w;
                } else if (n == nStart) {
                    continue;
                }
                FitTextSpacing(chords, t->m_lOffset, nLeft, nRight, g, nPaneWidth, m);
            }
        }
        // the bar line ends both sequences
        FitTextSpacing(lyrics, lLen, 0, 0, g, nPaneWidth, m);
        FitTextSpacing(chords, lLen, 0, 0, g, nPaneWidth, m);
        // The leading comes after both sequences, because either of them can still widen the whole
        // note that it is reckoned from.
        FitTextLeading(lyrics, W, nPaneWidth, m);
        FitTextLeading(chords, W, nPaneWidth, m);
    }
}

// Places slot k after slot k - 1, so the slots have to be spaced in rising order, with slot 0
// holding the keys and meter that came before. TRUE means that the bar line before the measure
// still lies within the pane.
BOOL SpaceMeasure(CStaffLayout* pv, int k, int nFirstMeasure, BOOL* pbChanged, int nPaneWidth)
{
    if (k < 0 || k >= STAFF_SLOTS)
        return FALSE;
    CMeasureLayout& m = pv->m_aSlots[k];
    if (k == 0) {
        m.m_x = 0;
        m.m_bFlags &= ~(MEASF_TIMESIG | MEASF_KEYCOUNT);
        return TRUE;
    }
    const StaffGlyphMetrics& g = pv->m_metrics;
    const int W = g.nHeadWidth;
    const CMeasureLayout& prev = pv->m_aSlots[k - 1];
    const BOOL bHeader = pv->m_bWithHeader && k == 1;
    const int B = prev.m_x + StaffBodyWidth(prev);
    int x = B;
    if (bHeader)
        x += 2 * W + g.nBassClefWidth;
    int nSigns;
    KeySignatureSigns(pv, k, &nSigns);
    if (nSigns)
        x += nSigns * g.nSharpWidth + W / 2;
    BOOL bTime = (nFirstMeasure == 1 && k == 1) || m.m_nNumerator != prev.m_nNumerator
                 || m.m_bBeatUnit != prev.m_bBeatUnit;
    m.m_bFlags = (BYTE)((m.m_bFlags & ~MEASF_TIMESIG) | (bTime ? MEASF_TIMESIG : 0));
    if (bTime)
        x += 2 * W;
    const BOOL bSig = bTime || nSigns;
    // From the bar line B, x passes the clef, key signs and time signature in turn, and last the
    // leading. Without any signature the leading loses one head width, which makes the measure
    // start tighter.
    if (!bHeader)
        x += bSig ? W / 2 + W / 3 : 1;
    int nWholeBefore = m.m_nWholeWidth, nLeadBefore = m.m_nLeading;
    // The columns must be fitted before the leading is added to x, as they may raise it. pbChanged
    // is only ever set, so the caller has to clear it.
    NoteColumns(pv, m);
    TextColumns(pv, m, nPaneWidth);
    if (pbChanged && (m.m_nWholeWidth != nWholeBefore || m.m_nLeading != nLeadBefore))
        *pbChanged = TRUE;
    x += bSig ? m.m_nLeading : m.m_nLeading - W;
    m.m_x = x;
    if (k == 1) {
        // the pane starts at the first shown time
        int nMeasure, nBeat, nTick;
        pv->m_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &nMeasure, &nBeat, &nTick);
        // w is the first shown time within the measure in 32nds: the third beat of 8 gives 16,
        // half a whole note. The origin then stays left of that note by a double flat and one
        // pixel, to keep its sign in view.
        int w = m.m_bBeatUnit * (nBeat - 1) + StaffQ32(pv, m, nTick);
        if (w != 0)
            pv->m_nOriginX = StaffMulDiv(w, m.m_nWholeWidth, 32) + x - g.nDoubleFlatWidth - 1;
        else
            pv->m_nOriginX = pv->m_bWithHeader ? B : B - W / 6;
    }
    return B - pv->m_nOriginX <= nPaneWidth;
}

// ---------------------------------------------------------------------------
// Row heights

int ScanRowTextKinds(const CStaffLayout* pv, int nRow)
{
    // A lyric or dashed expression carried in from before the shown slots needs its band even if
    // no new text follows.
    const CStaffRow& r = pv->m_aRows[nRow];
    int nKinds = 0;
    if (r.m_nCarriedLyric != -1)
        nKinds |= ROWTEXT_LYRICS;
    if (r.m_nCarriedExpr != -1 && r.m_bCarriedExprDash)
        nKinds |= ROWTEXT_EXPRESSIONS;
    for (int k = 0; k <= pv->m_nLastSlot && k < STAFF_SLOTS; k++) {
        for (const CTextItem* t = pv->m_aSlots[k].m_apTexts[nRow]; t; t = t->m_pNext) {
            if (!t->m_pStream)
                continue;
            const CEVENT& ev = t->m_pStream->GETAT(t->m_nIndex);
            switch (ev.GETKIND()) {
            case EVK_LYRIC: nKinds |= ROWTEXT_LYRICS; break;
            case EVK_EXPRESSION:
            case EVK_HAIRPIN: nKinds |= ROWTEXT_EXPRESSIONS; break;
            case EVK_CHORD:
                nKinds |= ROWTEXT_CHORDS;
                if (ev.GETGRIDSTRINGCOUNT() > 0 && g_bStaffShowChordGrids)
                    nKinds |= ROWTEXT_GRIDS;
                break;
            case EVK_CONTROL: nKinds |= ROWTEXT_PEDALS; break;
            }
        }
    }
    return nKinds;
}

// With pbChanged null each row goes back to its plain height. Otherwise the rows only grow to fit
// their texts, so repeated layout passes settle instead of swinging to and fro. The positions are
// worked out anew in both cases.
void ComputeRowHeights(CStaffLayout* pv, BOOL* pbChanged)
{
    const int S = pv->m_metrics.nStaffSpace;
    for (int i = 0; i < pv->m_nTrackCount; i++) {
        const StaffTrackEntry& e = pv->m_aTracks[i];
        int nRows = e.bSplit ? 2 : 1;
        for (int j = 0; j < nRows; j++) {
            int nRow = e.bFirstRow + j;
            if (nRow >= STAFF_MAX_ROWS)
                continue;
            CStaffRow& r = pv->m_aRows[nRow];
            int nAbove = j == 0 ? 4 * S : 3 * S;
            // The two rows of a split track stand closer together, with 3 spaces each on the sides
            // that face.
            int nBelow = (e.bSplit && j == 0) ? 3 * S : 4 * S;
            if (!pbChanged) {
                r.m_nSpaceAbove = nAbove;
                r.m_nSpaceBelow = nBelow;
                continue;
            }
            int nKinds = ScanRowTextKinds(pv, nRow);
            if (nKinds & ROWTEXT_GRIDS)
                nAbove += 5 * S;
            else if (nKinds & ROWTEXT_CHORDS)
                nAbove += 2 * S;
            // Lyrics and pedals share one band below the staff, while expressions get a second
            // one. With both, the row gains 4 spaces.
            if (nKinds & (ROWTEXT_LYRICS | ROWTEXT_PEDALS))
                nBelow += 2 * S;
            if (nKinds & ROWTEXT_EXPRESSIONS)
                nBelow += 2 * S;
            if (nAbove > r.m_nSpaceAbove) {
                r.m_nSpaceAbove = nAbove;
                *pbChanged = TRUE;
            }
            if (nBelow > r.m_nSpaceBelow) {
                r.m_nSpaceBelow = nBelow;
                *pbChanged = TRUE;
            }
        }
    }
    for (int i = 0; i < pv->m_nRowCount; i++) {
        CStaffRow& r = pv->m_aRows[i];
        // The y of a row lies above the 4 spaces of its staff. For two single rows without text
        // and a space of 8, the first is at 32 + 16 = 48 and the second at 48 + 32 + 32 + 32 =
        // 144.
        if (i == 0)
            r.m_y = r.m_nSpaceAbove + 2 * S;
        else
            r.m_y = pv->m_aRows[i - 1].m_y + pv->m_aRows[i - 1].m_nSpaceBelow + 4 * S + r.m_nSpaceAbove;
    }
    int nTop = pv->m_nTopRow;
    if (nTop < 0 || nTop >= pv->m_nRowCount)
        nTop = 0;
    pv->m_nOriginY = pv->m_nRowCount ? pv->m_aRows[nTop].m_y - pv->m_aRows[0].m_y : 0;
}
