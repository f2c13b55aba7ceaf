// One staff row of one measure from tick form to notation: display quantize
// with triplets, voice packing, Fill, notatable durations and voice exchange.
#include "staff/layout/stafflayout.h"
#include <initializer_list>

// Ticks in one display grid step: resolution 0 is a quarter, 1 an eighth, 2 a sixteenth, 3 a 32nd.
// With 480 ticks to the quarter and resolution 2 a step is 120 ticks, and HalfRes gives 60.
static int Res(const CStaffLayout* pv) { return g_nStaffPpq >> pv->m_nResolution; }
static int HalfRes(const CStaffLayout* pv) { return g_nStaffPpq >> (pv->m_nResolution + 1); }

// Rounds a tick offset within the measure to the nearest straight grid step and answers in 32nds,
// at most the measure's length. At 480 ticks and resolution 2, offset 170 gives (170 + 60) / 120 =
// 1 step, which is 2. The shift needs a resolution of 0 to 3.
int StaffQ32(const CStaffLayout* pv, const CMeasureLayout& m, LONG x)
{
    int s = 3 - pv->m_nResolution;
    int D = MeasureLen32(m);
    long long v = ((long long)(x + HalfRes(pv)) / Res(pv)) << s;
    return v < D ? (int)v : D;
}

// The same rounding on the triplet grid, in 48ths of a whole note, so 12 to the quarter. At 480
// ticks and resolution 2 a step is 80 ticks: offset 170 rounds to 2 steps, which is 4. The sum is
// kept scaled by 48 so that the step need not divide evenly in ticks.
int StaffQ48(const CStaffLayout* pv, const CMeasureLayout& m, LONG x)
{
    int r = pv->m_nResolution;
    int G = (48 * MeasureLen32(m)) >> 5;
    long long v = ((48LL * x + ((long long)g_nStaffPpq << (4 - r))) / ((long long)g_nStaffPpq << (5 - r))) << (3 - r);
    return v < G ? (int)v : G;
}

// Afterwards *ppLink already holds the following segment, so a caller walking by links must not
// advance again.
static void UnlinkFree(CStaffLayout* pv, CVoiceSegment** ppLink)
{
    CVoiceSegment* p = *ppLink;
    *ppLink = p->m_pNext;
    FreeVoiceSegment(pv, p);
}

static CVoiceSegment* NewRestAfter(CStaffLayout* pv, CVoiceSegment* pSeg, int nLen, int nUnit)
{
    CVoiceSegment* p = NewVoiceSegment(pv);
    p->m_nLen = (short)nLen;
    p->m_bUnit = (BYTE)nUnit;
    p->m_pNext = pSeg->m_pNext;
    pSeg->m_pNext = p;
    return p;
}

// Inserts before the segment that ppLink leads to. Afterwards *ppLink is the new rest, no longer
// the segment the caller had in hand.
static CVoiceSegment* NewRestAt(CStaffLayout* pv, CVoiceSegment** ppLink, int nLen, int nUnit)
{
    CVoiceSegment* p = NewVoiceSegment(pv);
    p->m_nLen = (short)nLen;
    p->m_bUnit = (BYTE)nUnit;
    p->m_pNext = *ppLink;
    *ppLink = p;
    return p;
}

// The members of the triplet group starting at p: until three times the first
// member's length (at least one member); *ppLast gets the last, the answer is
// the group's length in 48ths.
static int TripletGroup(const CVoiceSegment* p, const CVoiceSegment** ppLast)
{
    int nFirst = p->m_nLen, nSum = 0;
    const CVoiceSegment* pLast = p;
    do {
        nSum += p->m_nLen;
        pLast = p;
        p = p->m_pNext;
    } while (p && p->m_bUnit == 48 && nSum < 3 * nFirst);
    if (ppLast)
        *ppLast = pLast;
    return nSum;
}

// The chain made to cover exactly the measure: a short one gets a rest at its
// end (a song timebase that is not a multiple of 8 rounds the last segment
// short), a long one is cut back.
static void SealVoice(CStaffLayout* pv, CStaffVoice* pVoice, int D)
{
    // Counted in 96ths, where a 32nd is 3 and a 48th is 2, so straight and triplet lengths add up
    // without fractions; the measure is 3 * D long.
    int n96 = 0;
    CVoiceSegment** pp = &pVoice->m_pFirst;
    CVoiceSegment* pLast = nullptr;
    while (*pp) {
        CVoiceSegment* p = *pp;
        int n = p->m_bUnit ? SegLen96(p) : 0;
        // A straight segment that crosses the barline keeps only what fits: with D 32 and 84
        // already used, a length of 8 becomes (96 - 84) / 3 = 4.
        if (n96 + n > 3 * D && p->m_bUnit == 32) {
            p->m_nLen = (short)((3 * D - n96) / 3);
            n = p->m_nLen * 3;
        }
        if (n96 >= 3 * D && n > 0) {
            while (*pp)
                UnlinkFree(pv, pp);
            break;
        }
        n96 += n;
        pLast = p;
        pp = &p->m_pNext;
    }
    if (n96 < 3 * D) {
        int nGap = (3 * D - n96) / 3;
        // A closing straight rest is lengthened rather than followed by a second one. This also
        // gives a length to the empty segment QuantizeVoice leaves when the measure's only note
        // had none.
        if (pLast && !pLast->m_pNotes && pLast->m_bUnit == 32)
            pLast->m_nLen = (short)(pLast->m_nLen + nGap);
        else if (pLast)
            NewRestAfter(pv, pLast, nGap, 32);
        else
            NewRestAt(pv, &pVoice->m_pFirst, nGap, 32);
    }
}

// ---------------------------------------------------------------------------
// Display quantize

static void QuantizeVoice(CStaffLayout* pv, const CMeasureLayout& m, CStaffVoice* pVoice)
{
    // t is the position written so far in 32nds, cs the tick where c begins. Boundaries are
    // rounded, not lengths, and each length is the difference of two rounded boundaries, so
    // rounding errors do not add up along the measure.
    const int r = pv->m_nResolution;
    const int R = Res(pv);
    const int e = 1 << (3 - r);
    const int n1 = 8 >> r;                  // one resolution step in 32nds
    const BOOL bFill = pv->m_bFill;
    int t = 0;
    LONG cs = 0;
    CVoiceSegment* pPrev = nullptr;
    CVoiceSegment** ppLink = &pVoice->m_pFirst;
    CVoiceSegment* c = *ppLink;
    while (c) {
        LONG u = cs + c->m_lTicks;
        // look ahead: q and p, and the rests Fill looks through
        CVoiceSegment* pAfter = c->m_pNext;
        // With Fill on, a rest after each of c, q and p is counted into that note's span: f and o
        // are where q and p begin, l is where p itself ends and mm where the rest after it ends.
        CVoiceSegment *pRestCQ = nullptr, *pRestQP = nullptr, *pRestP = nullptr, *s2 = nullptr;
        LONG f = u;
        if (bFill && pAfter && !pAfter->m_pNotes) {
            pRestCQ = pAfter;
            f += pAfter->m_lTicks;
            pAfter = pAfter->m_pNext;
        }
        CVoiceSegment* q = pAfter;
        CVoiceSegment* p = nullptr;
        LONG o = 0, l = 0, mm = 0;
        if (q) {
            o = f + q->m_lTicks;
            pAfter = q->m_pNext;
            if (bFill && pAfter && !pAfter->m_pNotes) {
                pRestQP = pAfter;
                o += pAfter->m_lTicks;
                pAfter = pAfter->m_pNext;
            }
            p = pAfter;
            if (p) {
                l = mm = o + p->m_lTicks;
                s2 = p->m_pNext;
                if (bFill && s2 && !s2->m_pNotes) {
                    pRestP = s2;
                    mm = l + s2->m_lTicks;
                    s2 = s2->m_pNext;
                }
            }
        }
        int E = StaffQ32(pv, m, f);
        int Ht = StaffQ48(pv, m, f);
        BOOL bTriplet = FALSE;
        // L is the length c would have on the triplet grid, in 48ths; t is in 32nds, hence the
        // 3/2. A group of three fills 2 * L 32nds and must begin on a multiple of that.
        int L = Ht - (3 * t) / 2;
        if (c->m_pNotes && q && q->m_pNotes && p && p->m_pNotes && (E & e) && !(Ht & e)
            && (L == 2 || L == 4 || L == 8 || L == 16) && !(t & (2 * L - 1))) {
            int J = StaffQ48(pv, m, o), K = StaffQ32(pv, m, o);
            int M = StaffQ48(pv, m, mm), d = StaffQ48(pv, m, l);
            // The inner boundaries must fall on odd steps of the straight grid but even steps of
            // the triplet grid. At 480 ticks and resolution 2, notes at 0, 160 and 320 give
            // straight 2 and 6, triplet 4 and 8, so L is 4 and they form a group. Sixteenths at 0,
            // 120 and 240 fail, because 240 gives straight 4.
            bTriplet = J - L == Ht && (K & e) && !(J & e) && M - J >= L && d - J <= L;
            if (bTriplet) {
                for (CVoiceSegment* x : { c, q, p }) {
                    x->m_bUnit = 48;
                    x->m_nLen = (short)L;
                }
                // The rests looked through go away, since the three equal lengths already cover
                // their time.
                if (pRestCQ) { c->m_pNext = q; FreeVoiceSegment(pv, pRestCQ); }
                if (pRestQP) { q->m_pNext = p; FreeVoiceSegment(pv, pRestQP); }
                t += 2 * L;
                pPrev = p;
                ppLink = &p->m_pNext;
                // N is the tick where the group ends in notation, which may differ from the played
                // end; the remaining rest is measured from here so that it still ends at mm.
                LONG N = (LONG)t * (g_nStaffPpq / 8);
                if (M - J > L && pRestP && mm - N > 0) {
                    // the rest after the group keeps its part after it; it is
                    // quantized next, as any segment (not skipped in tick form)
                    pRestP->m_lTicks = mm - N;
                    cs = N;
                    c = pRestP;
                } else {
                    if (pRestP) { p->m_pNext = s2; FreeVoiceSegment(pv, pRestP); }
                    cs = mm;
                    c = s2;
                }
                continue;
            }
        }
        // Outside a triplet c ends at its own end, not after the rest Fill looked through; that
        // rest comes round next as a segment of its own.
        int Ep = pRestCQ ? StaffQ32(pv, m, u) : E;
        if (Ep < t)
            Ep = t;         // after a triplet group the grid may round back
        c->m_bUnit = 32;
        c->m_nLen = (short)(Ep - t);
        cs = u;
        if (c->m_nLen != 0) {
            t = Ep;
            pPrev = c;
            ppLink = &c->m_pNext;
            c = *ppLink;
            continue;
        }
        if (!c->m_pNotes) {
            UnlinkFree(pv, ppLink);
            c = *ppLink;
            continue;
        }
        // a note quantized to nothing takes one step from a neighbour or joins it
        CVoiceSegment* pNext = c->m_pNext;
        // The previous segment gives up its last step, so t stays as it is: the two together still
        // end at the same place.
        if (pPrev && pPrev->m_bUnit == 32 && pPrev->m_nLen > n1) {
            pPrev->m_nLen = (short)(pPrev->m_nLen - n1);
            c->m_nLen = (short)n1;
            pPrev = c;
            ppLink = &c->m_pNext;
        } else if (pPrev) {
            MergeNoteItems(c, pPrev);
            // The note has no room of its own and sounds in the previous segment's chord; the
            // links stay put because the segment now after them is the next to handle.
            UnlinkFree(pv, ppLink);
        } else if (pNext && pNext->m_lTicks > R) {
            // The first note of the measure takes a step from the front of its successor. Moving
            // cs on by the ticks taken off keeps the successor's end at the same tick, so later
            // boundaries do not shift.
            c->m_nLen = (short)n1;
            pNext->m_lTicks -= R;
            cs += R;
            t += n1;
            pPrev = c;
            ppLink = &c->m_pNext;
        } else if (pNext) {
            MergeNoteItems(c, pNext);
            UnlinkFree(pv, ppLink);
        } else {
            FreeNoteItems(pv, c->m_pNotes);     // the measure is too short for it
            c->m_pNotes = nullptr;
            pPrev = c;
            ppLink = &c->m_pNext;
        }
        c = *ppLink;
    }
    SealVoice(pv, pVoice, MeasureLen32(m));
}

void QuantizeMeasureRow(CStaffLayout* pv, int nRow, int nSlot)
{
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    for (CStaffVoice* v = m.m_apVoices[nRow]; v; v = v->m_pNext)
        QuantizeVoice(pv, m, v);
}

// ---------------------------------------------------------------------------
// Voice packing

BOOL PlaceSegmentInVoice(CStaffLayout* pv, int a, CVoiceSegment* x, BOOL bGroupStart, CStaffVoice* pVoice)
{
    int nUnit = 32, nPos = 0, nEnd = 0;
    CVoiceSegment** ppLink = &pVoice->m_pFirst;
    CVoiceSegment* pSeg = *ppLink;
    while (pSeg) {
        if (pSeg->m_bUnit == 48 && x->m_bUnit != 48) {
            // a triplet group is stepped over as one block
            const CVoiceSegment* pLast;
            int nSum = TripletGroup(pSeg, &pLast);
            nEnd = nPos + nSum * 32 / 48;
            // A straight segment cannot begin inside a triplet group, so the voice is refused as
            // soon as the block reaches past a.
            if (nEnd > a)
                return FALSE;
            nPos = nEnd;
            ppLink = (CVoiceSegment**)&pLast->m_pNext;
            pSeg = *ppLink;
            continue;
        }
        // nPos is counted in the unit of the current segment and converted when that changes: 8
        // 32nds become 12 48ths.
        if (pSeg->m_bUnit != nUnit) {
            nPos = nPos * pSeg->m_bUnit / nUnit;
            nUnit = pSeg->m_bUnit;
        }
        int aw = (x->m_bUnit == 48 && nUnit == 32) ? a * 32 / 48 : a;
        nEnd = nPos + pSeg->m_nLen;
        if (nEnd > aw)
            break;
        nPos = nEnd;
        ppLink = &pSeg->m_pNext;
        pSeg = *ppLink;
    }
    if (!pSeg)
        return FALSE;
    if (x->m_bUnit == nUnit) {
        int xs = a, xe = a + x->m_nLen;
        // Same start and same length make a chord, or fill a rest exactly. This is the one way
        // notes join a segment that already has notes.
        if (xs == nPos && xe == nEnd) {
            MergeNoteItems(x, pSeg);
            return TRUE;
        }
        if (pSeg->m_pNotes || xs < nPos || xe > nEnd)
            return FALSE;
        // The rest is carved into up to three parts: a note of 4 at 8 in a rest of 32 leaves a
        // rest of 8, the note, and a rest of 20.
        if (xs > nPos)
            NewRestAt(pv, ppLink, xs - nPos, nUnit);
        pSeg->m_nLen = x->m_nLen;
        if (nEnd > xe)
            NewRestAfter(pv, pSeg, nEnd - xe, nUnit);
        MergeNoteItems(x, pSeg);
        return TRUE;
    }
    // the first member of a triplet group into a straight rest
    if (!bGroupStart || pSeg->m_pNotes || x->m_bUnit != 48)
        return FALSE;
    // Room is taken for the whole group, though only x is placed now. x must still be linked in
    // its old chain, as the group's length is read from the segments after it. Three members of 4
    // make 12 48ths, or 8 32nds; at 24 in a rest of 32 this leaves a rest of 16, the note, a 48th
    // rest of 8 and a rest of 8.
    int g48 = TripletGroup(x, nullptr);
    int a32 = a * 32 / 48, g32 = g48 * 32 / 48;
    if (a32 < nPos || a32 + g32 > nEnd)
        return FALSE;
    if (a32 > nPos)
        NewRestAt(pv, ppLink, a32 - nPos, 32);
    pSeg->m_bUnit = 48;
    pSeg->m_nLen = x->m_nLen;
    CVoiceSegment* pTail = pSeg;
    if (g48 > x->m_nLen)
        pTail = NewRestAfter(pv, pSeg, g48 - x->m_nLen, 48);
    if (nEnd > a32 + g32)
        NewRestAfter(pv, pTail, nEnd - (a32 + g32), 32);
    MergeNoteItems(x, pSeg);
    return TRUE;
}

// The first voice that takes the segment gets it, so the order of the voices decides where notes
// go. When none does, a new voice is added at the end.
void AddSegmentToRow(CStaffLayout* pv, int nRow, int nSlot, int nPos, CVoiceSegment* pSeg, BOOL bGroupStart)
{
    CMeasureLayout& m = pv->m_aSlots[nSlot];
    CStaffVoice** pp = &m.m_apVoices[nRow];
    for (; *pp; pp = &(*pp)->m_pNext)
        if (PlaceSegmentInVoice(pv, nPos, pSeg, bGroupStart, *pp))
            return;
    CStaffVoice* pNew = NewStaffVoice(pv, m.m_nNumerator, m.m_bBeatUnit, FALSE);
    *pp = pNew;
    // The second try lets a later triplet member open a group by itself, for when the voice
    // holding its first member had no place for it.
    if (PlaceSegmentInVoice(pv, nPos, pSeg, bGroupStart, pNew)
        || PlaceSegmentInVoice(pv, nPos, pSeg, TRUE, pNew))
        return;
    // a segment that no empty voice takes lies outside the measure
    *pp = nullptr;
    FreeStaffVoice(pv, pNew);
}

// Rebuilds the row from its notes alone: rests are not carried over but arise again as what is
// left of the new voices. Notes with equal position and length from different voices become
// chords, and voices may disappear. A row with a single voice is left as it is.
void RepackVoices(CStaffLayout* pv, int nRow, int nSlot)
{
    CMeasureLayout& m = pv->m_aSlots[nSlot];
    CStaffVoice* pOld = m.m_apVoices[nRow];
    if (!pOld || !pOld->m_pNext)
        return;
    m.m_apVoices[nRow] = NewStaffVoice(pv, m.m_nNumerator, m.m_bBeatUnit, FALSE);
    while (pOld) {
        int nPos = 0, nUnit = 32, nRun = 0, nFirst = 0;
        for (CVoiceSegment* p = pOld->m_pFirst; p; p = p->m_pNext) {
            if (p->m_bUnit != nUnit && p->m_bUnit) {
                nPos = nPos * p->m_bUnit / nUnit;
                nUnit = p->m_bUnit;
            }
            BOOL bGroupStart = FALSE;
            if (p->m_bUnit == 48) {
                // The same rule as TripletGroup: a group is full at three times its first member's
                // length, and the next 48th segment opens another.
                if (nRun == 0 || nRun >= 3 * nFirst) {
                    bGroupStart = TRUE;
                    nFirst = p->m_nLen;
                    nRun = 0;
                }
                nRun += p->m_nLen;
            } else {
                nRun = 0;
            }
            if (p->m_pNotes)
                AddSegmentToRow(pv, nRow, nSlot, nPos, p, bGroupStart);
            nPos += p->m_nLen;
        }
        CStaffVoice* pNext = pOld->m_pNext;
        // Freed only after its last segment is placed, because placing a triplet reads ahead in
        // this chain.
        FreeStaffVoice(pv, pOld);
        pOld = pNext;
    }
}

// ---------------------------------------------------------------------------
// Fill: notes sound on to the next beat, never past the rest after them

void FillMeasureRow(CStaffLayout* pv, int nRow, int nSlot)
{
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    const int b = m.m_bBeatUnit ? m.m_bBeatUnit : 1;
    for (CStaffVoice* v = m.m_apVoices[nRow]; v; v = v->m_pNext) {
        int n96 = 0;
        for (CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext) {
            n96 += SegLen96(p);
            CVoiceSegment* pRest = p->m_pNext;
            if (p->m_bUnit != 32 || !p->m_pNotes || !pRest || pRest->m_pNotes || pRest->m_bUnit != 32
                || n96 % 3)
                continue;
            int nEnd = n96 / 3;
            // The distance to the next beat, 0 when the note ends on one. With a beat of 8, an end
            // at 10 leaves 8 - 2 = 6 and an end at 8 leaves 0.
            int nRoom = b - (((b + nEnd - 1) % b) + 1);
            if (nRoom < pRest->m_nLen) {
                pRest->m_nLen = (short)(pRest->m_nLen - nRoom);
                p->m_nLen = (short)(p->m_nLen + nRoom);
                // The running position follows the note's new end, or the beat distance of every
                // later note would be wrong.
                n96 += 3 * nRoom;
            } else {
                p->m_nLen = (short)(p->m_nLen + pRest->m_nLen);
                n96 += 3 * pRest->m_nLen;
                UnlinkFree(pv, &p->m_pNext);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Notatable durations

int NotatableDuration(int P, int N, int G, BOOL bNote, int U, BOOL C)
{
    if (N <= 0)
        return 0;
    if (U < 1)
        U = 1;
    const int U8 = U < 8 ? U : 8;
    if (C && G >= 6) {
        const int T = 3 * U;
        if (P % T != 0 || N < 2 * T) {
            // A length off the dotted beat, or shorter than two of them, ends at the next dotted
            // beat and is then judged inside it. In 6/8 with U 4, a length of 16 at 4 is cut to 8:
            // a note is written as 8, a rest as 4 first.
            int nToGroup = T - (P % T);
            P %= T;
            if (N > nToGroup)
                N = nToGroup;
        } else {
            int q = P / T;
            int nLimit = (!bNote && G == 9) ? T : 48;
            if (N > nLimit + 1)
                N = nLimit + 1;
            for (int d = T;; d *= 2) {
                if (2 * d > N)
                    return d;
                if (q & 1) {
                    if (!bNote)
                        return d;
                    return (!(q & 2) && 2 * d == N) ? 2 * d : d;
                }
                q /= 2;
            }
        }
    }
    // In three, longer rests are held near a beat and a half, so with U 8 a rest of 16 at 8 is
    // written as two of 8. nHalf is the middle of a bar of four, 16 for U 8, and 255 where there
    // is none to respect.
    int nLimit = (!bNote && G == 3) ? U + U / 2 : 48;
    int nHalf = (G % 4 == 0 && !C) ? (U * G) / 2 : 255;
    if (N > nLimit + 1)
        N = nLimit + 1;
    int q = P;
    for (int d = 1;; d *= 2) {
        if (2 * d > N) {
            if (d == U) {
                // A piece of one beat that reaches the middle of the bar is not dotted across it:
                // in 4/4 a note of 12 at 8 gives 8, while at 0 it gives 12.
                if (P + d == nHalf)
                    return d;
                if (!bNote && P == 0)
                    return d;
                return d + d / 2 == N ? d + d / 2 : d;
            }
            if (d <= 1 || d + d / 2 > N)
                return d;
            if (d > U)
                return (q & 1) == 0 ? d + d / 2 : d;
            return ((P + d) & (U8 - 1)) != 0 ? d + d / 2 : d;
        }
        // d is now the largest power of two that divides P, so a longer value would be syncopated.
        // Below half a beat this is allowed inside a beat only: with U 8 a length of 4 at 2 stays
        // 4, but at 6 it gives 2, ending on the beat.
        if (q & 1) {
            if (2 * d < U) {
                if (((P + d) & (U8 - 1)) == 0) return d;
                if (2 * d == N) return 2 * d;
                if (3 * d == N) return 3 * d;
                if (3 * d > N) return d;
                return (q & 2) == 0 ? 3 * d : d;
            }
            // From half a beat up, notes may be syncopated but rests may not, and not in the
            // second half of a group of four: with U 8 a note of 8 at 4 stays whole, at 12 it
            // gives 4.
            if (!bNote || (q & 2)) return d;
            if (2 * d == N) return 2 * d;
            if (3 * d == N) return 3 * d;
            if (3 * d > N) return d;
            return d >= U ? 3 * d : d;
        }
        q /= 2;
    }
}

static void CutSegment(CStaffLayout* pv, CVoiceSegment* p, int d)
{
    CVoiceSegment* pNew = NewRestAfter(pv, p, p->m_nLen - d, p->m_bUnit);
    p->m_nLen = (short)d;
    CNoteItem** ppTail = &pNew->m_pNotes;
    for (CNoteItem* n = p->m_pNotes; n; n = n->m_pNext) {
        // Copied before the flag is set on n, so the later piece keeps whatever tie the note had
        // onward and the earlier piece keeps its tie from before.
        CNoteItem* pCopy = NewNoteItem(pv, *n);
        pCopy->m_bFlags |= NOTEF_TIEDPREV;
        n->m_bFlags |= NOTEF_TIEDNEXT;
        *ppTail = pCopy;
        ppTail = &pCopy->m_pNext;
    }
}

void SplitNotatableDurations(CStaffLayout* pv, int nRow, int nSlot, BOOL bNotes)
{
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    const CStaffVoice* pFirst = m.m_apVoices[nRow];
    // A first voice that is one single rest stays whole instead of being cut into beats.
    if (!pFirst || !pFirst->m_pFirst || (!pFirst->m_pFirst->m_pNext && !pFirst->m_pFirst->m_pNotes))
        return;
    const int nBeat = m.m_bBeatUnit;
    const BOOL bCompound = (m.m_bFlags & MEASF_COMPOUND) != 0;
    for (CStaffVoice* v = m.m_apVoices[nRow]; v; v = v->m_pNext) {
        int nPos = 0, nUnit = 32, o = m.m_nNumerator, l = nBeat, hgrp = 0;
        BOOL bGrouped = bCompound;
        for (CVoiceSegment* p = v->m_pFirst; p; p = p->m_pNext) {
            if (p->m_bUnit != nUnit) {
                nPos = nPos * p->m_bUnit / nUnit;
                nUnit = p->m_bUnit;
                if (nUnit == 48) {
                    // A triplet group is judged as three units of l, taken from its first member
                    // but at least half a beat, and hgrp is where it ends in 48ths. With l 4 a
                    // group at 12 ends at 24; past that the unit is worked out again.
                    l = p->m_nLen > nBeat / 2 ? p->m_nLen : nBeat / 2;
                    if (l < 1) l = 1;
                    o = 3;
                    bGrouped = TRUE;
                    hgrp = 3 * l * (nPos / (3 * l) + 1);
                } else {
                    o = m.m_nNumerator;
                    l = nBeat;
                    bGrouped = bCompound;
                }
            } else if (nUnit == 48 && nPos >= hgrp) {
                l = p->m_nLen > l / 2 ? p->m_nLen : l / 2;
                if (l < 1) l = 1;
                hgrp = o * l * (nPos / (o * l) + 1);
            }
            if ((p->m_pNotes != nullptr) == (bNotes != FALSE)) {
                for (;;) {
                    int d = NotatableDuration(nPos, p->m_nLen, o, bNotes, l, bGrouped);
                    if (d <= 0 || d >= p->m_nLen)
                        break;
                    // p moves on to the remainder after each cut, so the loop ends when what is
                    // left can be written as one value.
                    CutSegment(pv, p, d);
                    nPos += d;
                    p = p->m_pNext;
                }
            }
            nPos += p->m_nLen;
        }
    }
}

// ---------------------------------------------------------------------------
// Voice exchange: the earlier voice keeps the lower notes

namespace {
struct SegCursor {
    CVoiceSegment** ppLink;
    CVoiceSegment* pSeg;
    CVoiceSegment* pLast;       // the block's last segment (a triplet group is one block)
    // 96ths let a straight voice and a triplet voice be compared without rounding.
    int nPos, nEnd;             // in 96ths
};
}

static void CursorLoad(SegCursor& c)
{
    if (!c.pSeg)
        return;
    if (c.pSeg->m_bUnit == 48) {
        const CVoiceSegment* pLast;
        int n = TripletGroup(c.pSeg, &pLast);
        c.pLast = (CVoiceSegment*)pLast;
        c.nEnd = c.nPos + 2 * n;
    } else {
        c.pLast = c.pSeg;
        c.nEnd = c.nPos + SegLen96(c.pSeg);
    }
}

static void CursorStart(SegCursor& c, CVoiceSegment** ppFirst)
{
    c.ppLink = ppFirst;
    c.pSeg = *ppFirst;
    c.nPos = 0;
    CursorLoad(c);
}

static void CursorAdvance(SegCursor& c)
{
    c.ppLink = &c.pLast->m_pNext;
    c.pSeg = *c.ppLink;
    c.nPos = c.nEnd;
    CursorLoad(c);
}

// splits straight rest c at nAt (96ths) when a note of the other voice ends there
static void SplitRestAt(CStaffLayout* pv, SegCursor& c, int nAt)
{
    if (c.pSeg->m_pNotes || c.pSeg->m_bUnit != 32 || nAt <= c.nPos || nAt >= c.nEnd || (nAt - c.nPos) % 3)
        return;
    // The cut gives both voices a common boundary, and voices can be swapped only where both
    // cursors stand at the same place.
    int nKeep = (nAt - c.nPos) / 3;
    NewRestAfter(pv, c.pSeg, c.pSeg->m_nLen - nKeep, 32);
    c.pSeg->m_nLen = (short)nKeep;
    CursorLoad(c);
}

static void MergeRestsAt(CStaffLayout* pv, CStaffVoice* v, const int* anAt, int nAt)
{
    int n96 = 0;
    for (CVoiceSegment* p = v->m_pFirst; p && p->m_pNext;) {
        n96 += SegLen96(p);
        CVoiceSegment* pNext = p->m_pNext;
        BOOL bAt = FALSE;
        for (int i = 0; i < nAt; i++)
            bAt |= anAt[i] == n96;
        if (bAt && !p->m_pNotes && !pNext->m_pNotes && p->m_bUnit == 32 && pNext->m_bUnit == 32) {
            p->m_nLen = (short)(p->m_nLen + pNext->m_nLen);
            UnlinkFree(pv, &p->m_pNext);
            continue;
        }
        p = pNext;
    }
}

// Walks both voices together and swaps them where B has the lower note. A note against a rest is
// judged by nMid, the middle of the last two notes that met: steps 10 and 5 give 8, so a lone 9
// belongs in B.
static void ExchangeVoicePair(CStaffLayout* pv, CStaffVoice* A, CStaffVoice* B)
{
    enum { MAXAT = 64 };
    int anAt[MAXAT], nAt = 0;
    int nMid = 0;
    BOOL bHaveMid = FALSE;
    for (int nPass = 0; nPass < 2; nPass++) {
        BOOL bPending = FALSE, bRestart = FALSE;
        SegCursor ca, cb;
        CursorStart(ca, &A->m_pFirst);
        CursorStart(cb, &B->m_pFirst);
        while (ca.pSeg && cb.pSeg) {
            if (ca.nPos == cb.nPos) {
                const CNoteItem* na = ca.pSeg->m_pNotes;
                const CNoteItem* nb = cb.pSeg->m_pNotes;
                BOOL bSwap = FALSE;
                if (na && nb) {
                    nMid = (na->m_nStep + nb->m_nStep + 1) / 2;
                    bHaveMid = TRUE;
                    // The earlier lone notes can be judged now that nMid is known. Nothing was
                    // swapped before this point, as a swap needs a middle or a pair of notes.
                    if (bPending && nPass == 0) {
                        // an undecided boundary before: walk again from the start
                        bRestart = TRUE;
                        break;
                    }
                    bSwap = nb->m_nStep < na->m_nStep;
                } else if (na || nb) {
                    if (bHaveMid)
                        bSwap = na ? na->m_nStep >= nMid : nb->m_nStep < nMid;
                    else
                        bPending = TRUE;
                }
                if (bSwap) {
                    // Exchanging the links swaps everything from here to the end of the measure;
                    // later boundaries are judged anew and may swap back.
                    CVoiceSegment* p = *ca.ppLink;
                    *ca.ppLink = *cb.ppLink;
                    *cb.ppLink = p;
                    ca.pSeg = *ca.ppLink;
                    cb.pSeg = *cb.ppLink;
                    CursorLoad(ca);
                    CursorLoad(cb);
                    if (nAt < MAXAT)
                        anAt[nAt++] = ca.nPos;
                }
            }
            if (ca.pSeg->m_pNotes && ca.pSeg->m_bUnit == 32)
                SplitRestAt(pv, cb, ca.nEnd);
            else if (cb.pSeg->m_pNotes && cb.pSeg->m_bUnit == 32)
                SplitRestAt(pv, ca, cb.nEnd);
            int nEnd = ca.nEnd < cb.nEnd ? ca.nEnd : cb.nEnd;
            BOOL bA = ca.nEnd == nEnd, bB = cb.nEnd == nEnd;
            if (bA) CursorAdvance(ca);
            if (bB) CursorAdvance(cb);
        }
        if (!bRestart)
            break;
    }
    MergeRestsAt(pv, A, anAt, nAt);
    MergeRestsAt(pv, B, anAt, nAt);
}

// Each pair is gone over twice, always with the voice earlier in the list as A. Only segments
// change places, not the voices themselves.
void ExchangeVoices(CStaffLayout* pv, int nRow, int nSlot)
{
    CStaffVoice* pList = pv->m_aSlots[nSlot].m_apVoices[nRow];
    int i = 0;
    for (CStaffVoice* p = pList; p; p = p->m_pNext, i++) {
        int j = 0;
        for (CStaffVoice* q = pList; q; q = q->m_pNext, j++)
            if (p != q)
                ExchangeVoicePair(pv, i < j ? p : q, i < j ? q : p);
    }
}

// ---------------------------------------------------------------------------

void LayoutMeasureRow(CStaffLayout* pv, int nRow, int nSlot)
{
    if (nRow < 0 || nRow >= pv->m_nRowCount || nSlot < 0 || nSlot >= STAFF_SLOTS)
        return;
    // Has to come first, as the later steps read the lengths and units it sets from the ticks.
    QuantizeMeasureRow(pv, nRow, nSlot);
    RepackVoices(pv, nRow, nSlot);
    if (pv->m_bFill) {
        FillMeasureRow(pv, nRow, nSlot);
        RepackVoices(pv, nRow, nSlot);
    }
    SplitNotatableDurations(pv, nRow, nSlot, TRUE);
    // Cut notes may now match pieces in other voices and join them. Rests are cut only after this
    // and the exchange, since repacking makes them afresh.
    RepackVoices(pv, nRow, nSlot);
    ExchangeVoices(pv, nRow, nSlot);
    SplitNotatableDurations(pv, nRow, nSlot, FALSE);
    ShareRests(pv, nRow, nSlot);
    MarkAccidentals(pv, nRow, nSlot);
}
