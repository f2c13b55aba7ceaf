// Building the staff layout: the 32 measure slots from the meter/key map, the
// shown tracks' events collected measure by measure, each row laid out and
// each slot spaced until the pane is full.
#include "staff/layout/stafflayout.h"
#include <string.h>
#include "shell/dialogs/pitchname.h"

// Fills the window of measure slots with notes and text. BuildStaffLayout checks the state and
// runs BuildPass, which resets the slots, then walks the measures in rising order. Slot 0 holds
// the measure before the first one asked for and also gathers what is still held from earlier
// measures. Events pass through CollectEntryEvents and AddEventToLayout into tick-form voices, and
// a measure's rows are laid out and spaced once its own events are in. Nodes come from the arena
// in CStaffLayout, whose exhaustion is thrown up to BuildStaffLayout.
static CTRACK* LookupStaffTrack(const CStaffLayout* pv, int nTrack)
{
    CTRACK* pTrack = nullptr;
    if (!pv->m_pSeq || !pv->m_pSeq->m_tracks.LOOKUP(nTrack, &pTrack))
        return nullptr;
    return pTrack;
}

static LONG MeasureStartTick(const CStaffLayout* pv, int nMeasure)
{
    return pv->m_pSeq->m_meterMap.MBT2TICK(nMeasure < 1 ? 1 : nMeasure, 1, 0);
}

// the key signature of a row after its track's transposition
static int TransposedKey(int nKey, int nKeyPlus)
{
    // With no transposition the key passes through unfolded; otherwise the result is folded into
    // -6..5. For example nKey 0 and nKeyPlus 12 give 1266 % 12 = 6, and so 0 again.
    if (nKeyPlus == 0)
        return nKey;
    int n = (nKey + 5 * nKeyPlus + 1206) % 12;
    // The remainder takes the sign of the dividend, so a very low nKeyPlus could leave it negative
    // despite the added 1206.
    if (n < 0)
        n += 12;
    return n - 6;
}

// the length of the text's first line
static int FirstLineLength(LPCSTR psz)
{
    int n = 0;
    while (psz[n] && psz[n] != '\n' && psz[n] != '\r')
        n++;
    return n;
}

// An index of -1 is what marks a row as carrying nothing; the stream pointers keep their old
// values and mean nothing while it stands.
static void ResetCarried(CStaffRow& r)
{
    r.m_nCarriedLyric = -1;
    r.m_bCarriedLyricHyphen = 0;
    r.m_nCarriedExpr = -1;
    r.m_bCarriedExprDash = 0;
}

static int FindEntry(const CStaffLayout* pv, int nTrack)
{
    for (int i = 0; i < pv->m_nTrackCount; i++)
        if (pv->m_aTracks[i].nTrack == nTrack)
            return i;
    return -1;
}

// nFirstSlotMeasure is the measure of slot 0, one less than the first measure asked for, and so 0
// at the start of the song. A pass over all tracks recomputes meter, keys and widths; a pass over
// one track empties that track's rows and nothing else.
void SetupLayoutMeasures(CStaffLayout* pv, int nTrack, int nFirstSlotMeasure)
{
    const int W = pv->m_metrics.nHeadWidth;
    // The slots keep the meter, keys and widths of an earlier pass here, so a pass over all tracks
    // must have set up the same window before.
    if (nTrack >= 0) {
        int iEntry = FindEntry(pv, nTrack);
        if (iEntry < 0)
            return;
        const StaffTrackEntry& e = pv->m_aTracks[iEntry];
        int nRows = e.bSplit ? 2 : 1;
        for (int j = 0; j < nRows; j++)
            ResetCarried(pv->m_aRows[e.bFirstRow + j]);
        for (int k = 0; k < STAFF_SLOTS; k++)
            for (int j = 0; j < nRows; j++)
                ResetMeasureRow(pv, k, e.bFirstRow + j, !(k == 0 && nFirstSlotMeasure == 0));
        return;
    }
    for (CStaffRow& r : pv->m_aRows)
        ResetCarried(r);
    const CMETERMAP& map = pv->m_pSeq->m_meterMap;
    for (int k = 0; k < STAFF_SLOTS; k++) {
        CMeasureLayout& m = pv->m_aSlots[k];
        int nMeasure = nFirstSlotMeasure + k;
        CMETERKEY mk = map.GETAT(map.INDEXFORTIME(MeasureStartTick(pv, nMeasure)));
        // A beat count with the top bit set would turn negative in the signed char numerator, so
        // it is taken as 0.
        int nNum = (mk.m_bBeats & 0x80) ? 0 : mk.m_bBeats;
        // The beat value is a power of two: 2 gives 32 >> 2 = 8, a quarter in 32nds. The cap at 5
        // keeps the unit at 1 or more, which the width division below relies on.
        int nBeatValue = mk.m_bBeatValue > 5 ? 5 : mk.m_bBeatValue;
        m.m_nNumerator = (signed char)nNum;
        m.m_bBeatUnit = (BYTE)(32 >> nBeatValue);
        // The assignment also clears the other flags left by an earlier build. Any numerator
        // divisible by 3 sets the bit, 3 itself and 0 included.
        m.m_bFlags = (nNum % 3 == 0) ? MEASF_COMPOUND : 0;
        for (int i = 0; i < pv->m_nTrackCount; i++) {
            const StaffTrackEntry& e = pv->m_aTracks[i];
            CTRACK* pTrack = LookupStaffTrack(pv, e.nTrack);
            int nKey = TransposedKey(mk.m_cKey, pTrack ? pTrack->m_nKeyPlus : 0);
            for (int j = 0; j < (e.bSplit ? 2 : 1); j++) {
                m.m_aKeys[e.bFirstRow + j].nKey = (signed char)nKey;
                m.m_aKeys[e.bFirstRow + j].bDisplay = 0;
            }
        }
        m.m_nLeading = 2 * W;
        // One beat gets two head widths whatever its unit: a quarter beat (unit 8) gives 8 * W per
        // whole note, and a quarter of that is 2 * W.
        m.m_nWholeWidth = StaffMulDiv(2 * W, 32, m.m_bBeatUnit);
        if (nNum > 8) {
            // a measure of more than eight beats starts with the width of eight
            m.m_nLeading = StaffMulDiv(m.m_nLeading, 8, nNum);
            m.m_nWholeWidth = StaffMulDiv(m.m_nWholeWidth, 8, nNum);
        }
        // This must follow the numerator and beat unit, because the new empty voice takes its
        // length from them.
        for (int nRow = 0; nRow < pv->m_nRowCount; nRow++)
            ResetMeasureRow(pv, k, nRow, !(k == 0 && nFirstSlotMeasure == 0));
    }
    ComputeRowHeights(pv, nullptr);
}

// ---------------------------------------------------------------------------
// Tick-form placement of one note into a voice

static void SplitOffFront(CStaffLayout* pv, CVoiceSegment** ppLink, CVoiceSegment* q, LONG lFront)
{
    CVoiceSegment* pFront = NewVoiceSegment(pv);
    pFront->m_lTicks = lFront;
    pFront->m_pNext = q;
    *ppLink = pFront;
    q->m_lTicks -= lFront;
}

// Cuts q to lKeep ticks and puts the remainder behind it as a rest. Notes already in q stay with
// q, and the chain's total length is unchanged.
static void SplitOffBack(CStaffLayout* pv, CVoiceSegment* q, LONG lKeep)
{
    CVoiceSegment* pBack = NewVoiceSegment(pv);
    pBack->m_lTicks = q->m_lTicks - lKeep;
    pBack->m_pNext = q->m_pNext;
    q->m_pNext = pBack;
    q->m_lTicks = lKeep;
}

// Tries to place a note of length b at tick a in this voice, with H as the tolerance. TRUE means
// pItem is now linked into a segment; FALSE leaves the voice untouched and pItem with the caller,
// who can try the next voice. The segments' total length must stay that of the measure, so what
// one segment loses another has to gain.
BOOL PlaceNoteInVoice(CStaffLayout* pv, LONG a, LONG b, int H, CNoteItem* pItem, int R, CStaffVoice* pVoice)
{
    CVoiceSegment** ppLink = &pVoice->m_pFirst;
    CVoiceSegment* pPrev = nullptr;
    LONG f = 0;
    CVoiceSegment* q = pVoice->m_pFirst;
    // A segment reaching past the start by H or less counts as already over. With H = 60, a
    // segment ending at 500 is skipped for a note at 480.
    while (q && f + q->m_lTicks <= a + H) {
        f += q->m_lTicks;
        pPrev = q;
        ppLink = &q->m_pNext;
        q = q->m_pNext;
    }
    if (!q)
        return FALSE;
    LONG l = f + q->m_lTicks;
    LONG h = a + b;
    BOOL bStartsAtStart = a < f + H;
    BOOL bEndsAtEnd = l <= h + H;

    // A sounding chord gives way if the part still to come is small enough: under half of a short
    // chord, nearer a quarter of a long one. With R = 120 and a chord of 480 ticks, 480 + 240 =
    // 720 must exceed 4 * (l - a), so a new note may start once fewer than 180 ticks remain.
    if (pv->m_bTrim && q->m_pNotes && bEndsAtEnd
        && q->m_lTicks + (q->m_lTicks < 2L * R ? q->m_lTicks : 2L * R) > 4 * (l - a)) {
        // the held chord is cut short so that the new note can start
        CVoiceSegment* pFront = NewVoiceSegment(pv);
        pFront->m_lTicks = a - f;
        pFront->m_pNotes = q->m_pNotes;
        q->m_pNotes = nullptr;
        pFront->m_pNext = q;
        *ppLink = pFront;
        if (q->m_pNext) {
            q->m_lTicks = b;
            q->m_pNext->m_lTicks += l - h;
        } else {
            q->m_lTicks -= a - f;
        }
        InsertNoteItem(q, pItem);
        return TRUE;
    }
    // The note outlasts the segment by H or more, so it cannot share it and needs another voice.
    if (l + H <= h)
        return FALSE;
    // Both ends agree within the tolerance: the note joins the chord there, or turns the whole
    // rest into a note.
    if (bStartsAtStart && bEndsAtEnd) {
        if (!q->m_pNotes && pPrev) {
            // the small gap goes to the segment before
            pPrev->m_lTicks += a - f;
            q->m_lTicks -= a - f;
        }
        InsertNoteItem(q, pItem);
        return TRUE;
    }
    // From here on the segment would have to be divided, which is done to rests but not to a
    // sounding chord.
    if (q->m_pNotes)
        return FALSE;
    if (bStartsAtStart) {
        // In the first segment there is nothing to hand the gap to, so the note is moved to the
        // start of the measure.
        if (pPrev) {
            pPrev->m_lTicks += a - f;
            q->m_lTicks -= a - f;
        }
        SplitOffBack(pv, q, b);
    } else if (bEndsAtEnd) {
        SplitOffFront(pv, ppLink, q, a - f);
    } else {
        // The front must come off first: SplitOffBack counts b from the start of q, which has to
        // be the note's start by then.
        SplitOffFront(pv, ppLink, q, a - f);
        SplitOffBack(pv, q, b);
    }
    InsertNoteItem(q, pItem);
    return TRUE;
}

// Offers the note to the row's voices in order, so a further voice arises only when all present
// ones refuse. The note is copied into the arena once, and that copy passes from voice to voice
// until one accepts it.
void AddNoteToRow(CStaffLayout* pv, int nRow, int nSlot, LONG lStart, const CNoteItem& item, int R, int H,
                  LONG lLength)
{
    CNoteItem* pItem = NewNoteItem(pv, item);
    CStaffVoice** ppVoice = &pv->m_aSlots[nSlot].m_apVoices[nRow];
    for (; *ppVoice; ppVoice = &(*ppVoice)->m_pNext)
        if (PlaceNoteInVoice(pv, lStart, lLength, H, pItem, R, *ppVoice))
            return;
    const CMeasureLayout& m = pv->m_aSlots[nSlot];
    // The new voice is a single rest over the measure, in tick form like the others while events
    // are being collected.
    CStaffVoice* pNew = NewStaffVoice(pv, m.m_nNumerator, m.m_bBeatUnit, TRUE);
    *ppVoice = pNew;
    if (!PlaceNoteInVoice(pv, lStart, lLength, H, pItem, R, pNew)) {
        // only a measure shorter than the tolerance refuses a note in an
        // empty voice: nothing of it can be shown there
        *ppVoice = nullptr;
        FreeStaffVoice(pv, pNew);
        FreeNoteItems(pv, pItem);
    }
}

// The spelling depends on the slot's key, so a note tied over a bar line has to be spelled again
// for the next slot. The step comes in the low byte and the sign in the next one; a negative
// result is replaced by 0.
static void SpellNote(const CStaffLayout* pv, int nRow, int nSlot, const CEVENT& ev, CNoteItem* pItem)
{
    int n = KeyToStaffStep(ev.GETKEY(), pv->m_aSlots[nSlot].m_aKeys[nRow].nKey, ev.GETENHARMONICSPELLING());
    if (n < 0)
        n = 0;
    pItem->m_nStep = (signed char)(n & 0xFF);
    pItem->m_bSpelling = (BYTE)((n >> 8) & 0xFF);
}

// Places one event, starting in nSlot, and carries a note on through later slots as tied parts. H
// is half of the resolution R. The event's time must not lie before lMeasureStart by more than
// snapping to offset 0 should hide.
void AddEventToLayout(CStaffLayout* pv, int H, int R, int nIndex, LONG lMeasureStart, int nSlot, int nRow,
                      CSTREAM* pStream, const CEVENT& ev)
{
    LONG lOffset = ev.GETTIME() - lMeasureStart;
    LONG L = MeasureTicks(pv->m_aSlots[nSlot]);
    if (lOffset < H) {
        lOffset = 0;
    } else if (lOffset + H >= L) {
        // within half the resolution of the bar line: the next measure's
        if (++nSlot >= STAFF_SLOTS)
            return;
        lOffset = 0;
        L = MeasureTicks(pv->m_aSlots[nSlot]);
    }
    // Text, hairpins and pedals are stored by offset, stream and index; no duration is kept for
    // them here.
    if (ev.GETKIND() != EVK_NOTE) {
        AddTextItem(pv, nRow, nSlot, lOffset, nIndex, pStream);
        return;
    }
    // A note shorter than the resolution is lengthened to it, so that it does not vanish when
    // placed.
    LONG lLength = ev.GETDURATION() > R ? ev.GETDURATION() : R;
    CNoteItem item = {};
    item.m_pStream = pStream;
    item.m_nIndex = nIndex;
    SpellNote(pv, nRow, nSlot, ev, &item);
    for (;;) {
        LONG lEnd = lOffset + lLength;
        // An end less than H past the bar line still counts as ending at it, which avoids a tiny
        // tied remainder. With L = 1920 and H = 60, an end from 1860 to 1979 becomes 1920.
        if (lEnd < L + H) {
            if (lEnd >= L - H)
                lLength = L - lOffset;      // runs to the bar line
            item.m_bFlags &= ~NOTEF_TIEDNEXT;
            AddNoteToRow(pv, nRow, nSlot, lOffset, item, R, H, lLength);
            return;
        }
        // For instance offset 1440 and length 960 in a measure of 1920 give a part of 480 here and
        // a tied part of 480 in the next slot.
        LONG lPart = L - lOffset;
        item.m_bFlags |= NOTEF_TIEDNEXT;
        AddNoteToRow(pv, nRow, nSlot, lOffset, item, R, H, lPart);
        // Past the last slot the remainder is dropped, but the part already placed keeps its tie
        // to the next measure.
        if (++nSlot >= STAFF_SLOTS)
            return;
        L = MeasureTicks(pv->m_aSlots[nSlot]);
        SpellNote(pv, nRow, nSlot, ev, &item);
        item.m_bFlags = (BYTE)((item.m_bFlags & ~NOTEF_TIEDNEXT) | NOTEF_TIEDPREV);
        lOffset = 0;
        // The remainder is at least H but may be below R, so it too is raised to R: 70 ticks
        // become 120 when R is 120.
        lLength = lLength - lPart > R ? lLength - lPart : R;
    }
}

// ---------------------------------------------------------------------------
// The build

struct CarryState { LONG lLyricTime, lExprTime; };

// Remembers the latest lyric or expression before slot 0, so the row can continue it. Equal times
// let the later call win, and a text whose first line is empty does not replace the one held.
static void CarryText(CStaffRow& r, const CEVENT& ev, CSTREAM* pStream, int nIndex, CarryState* pc)
{
    LPCSTR psz = ev.GETTEXT();
    int n = FirstLineLength(psz);
    BOOL bDash = n > 0 && psz[n - 1] == '-';
    if (ev.GETKIND() == EVK_LYRIC) {
        if (ev.GETTIME() < pc->lLyricTime || n == 0)
            return;
        pc->lLyricTime = ev.GETTIME();
        r.m_pCarriedLyricStream = pStream;
        r.m_nCarriedLyric = nIndex;
        r.m_bCarriedLyricHyphen = (short)bDash;
    } else {
        if (ev.GETTIME() < pc->lExprTime || n == 0)
            return;
        pc->lExprTime = ev.GETTIME();
        r.m_pCarriedExprStream = pStream;
        r.m_nCarriedExpr = nIndex;
        r.m_bCarriedExprDash = (short)bDash;
    }
}

// Distributes the events of one track that start in one measure. Measures before slot 0 contribute
// held notes and hairpins, plus text to carry; all other events there are passed over.
static void CollectEntryEvents(CStaffLayout* pv, const StaffTrackEntry& e, int nMeasure, int nSlot,
                               LONG lSlot0Start, int R, int H)
{
    CTRACK* pTrack = LookupStaffTrack(pv, e.nTrack);
    if (!pTrack)
        return;
    LONG lStart = MeasureStartTick(pv, nMeasure);
    LONG lNext = MeasureStartTick(pv, nMeasure + 1);
    // Events from measures before slot 0 are clipped to its start, so their offsets must be
    // counted from there and not from their own measure.
    LONG lNoteStart = lStart > lSlot0Start ? lStart : lSlot0Start;
    int nRow = e.bFirstRow;
    // The times start afresh for each measure. The latest text still wins, because BuildPass
    // visits the measures in rising order; they serve to compare the streams within one measure.
    CarryState carry = { 0, 0 };
    for (int s = 0; s < pTrack->m_streams.GETCOUNT(); s++) {
        CSTREAM* pStream = pTrack->m_streams.GETAT(s);
        int nCount = pStream->GETCOUNT();
        for (int i = pStream->INDEXFORTIMEGE(lStart); i < nCount; i++) {
            const CEVENT& src = pStream->GETAT(i);
            LONG t = src.GETTIME();
            if (t >= lNext)
                break;
            switch (src.GETKIND()) {
            case EVK_NOTE:
            case EVK_HAIRPIN: {
                LONG lEnd = t + src.GETDURATION();
                if (lEnd < lSlot0Start)
                    break;
                // The clipping is done on a copy, so the song's event stays as it is, and the
                // index i still leads to the original.
                CEVENT ev(src);
                if (t < lSlot0Start) {
                    // A note starting 480 ticks before slot 0 with a duration of 960 is entered at
                    // its start with 480.
                    ev.SETDURATION(src.GETDURATION() - (lSlot0Start - t));
                    ev.SETTIME(lSlot0Start);
                }
                int nNoteRow = nRow;
                // bSplit is both the flag for two rows and the lowest key of the upper one.
                // Hairpins stay on the upper row.
                if (src.GETKIND() == EVK_NOTE && e.bSplit && src.GETKEY() < e.bSplit)
                    nNoteRow = nRow + 1;
                AddEventToLayout(pv, H, R, i, lNoteStart, nSlot, nNoteRow, pStream, ev);
                break;
            }
            case EVK_LYRIC:
            case EVK_EXPRESSION:
                if (t >= lSlot0Start)
                    AddEventToLayout(pv, H, R, i, lStart, nSlot, nRow, pStream, src);
                else
                    CarryText(pv->m_aRows[nRow], src, pStream, i, &carry);
                break;
            case EVK_CHORD:
                if (t >= lSlot0Start)
                    AddEventToLayout(pv, H, R, i, lStart, nSlot, nRow, pStream, src);
                break;
            case EVK_CONTROL:
                // Pedal events go to the lower row of a split track.
                if (g_bStaffShowPedalEvents && src.GETKEY() == 64 && t >= lSlot0Start)
                    AddEventToLayout(pv, H, R, i, lStart, nSlot, e.bSplit ? nRow + 1 : nRow, pStream, src);
                break;
            }
        }
    }
}

// Runs one pass over the window. A measure is laid out right after its own events are collected:
// earlier measures may already have put tied parts into its slot, while later ones do not write
// back into it.
static int BuildPass(CStaffLayout* pv, int nTrack, int nFirst, int nPaneWidth, BOOL* pbChanged)
{
    // At 480 ticks a quarter, resolution 2 gives R = 120 and H = 60.
    const int R = g_nStaffPpq >> pv->m_nResolution;
    const int H = g_nStaffPpq >> (pv->m_nResolution + 1);
    SetupLayoutMeasures(pv, nTrack, nFirst - 1);
    int nPre = g_nStaffPreScanMeasures < 1 ? 1 : (g_nStaffPreScanMeasures > 1024 ? 1024 : g_nStaffPreScanMeasures);
    // Starting early finds notes that began before the window and still sound in it; a note that
    // began before this range is not found. For nFirst 20 and 16 measures the walk starts at 4.
    int m = nFirst > nPre ? nFirst - nPre : 1;
    // The walk then begins with measure 1 in slot 1, so slot 0 is spaced here, ahead of the slots
    // that follow it.
    if (nFirst == 1)
        SpaceMeasure(pv, 0, nFirst, pbChanged, nPaneWidth);
    LONG lSlot0Start = MeasureStartTick(pv, nFirst - 1 > 1 ? nFirst - 1 : 1);
    int nSlot = 0;
    for (;; m++) {
        nSlot = m < nFirst ? 0 : m - nFirst + 1;
        if (nSlot >= STAFF_SLOTS)
            break;
        for (int i = 0; i < pv->m_nTrackCount; i++) {
            const StaffTrackEntry& e = pv->m_aTracks[i];
            if (nTrack >= 0 && e.nTrack != nTrack)
                continue;
            CollectEntryEvents(pv, e, m, nSlot, lSlot0Start, R, H);
            // Measures further back share slot 0 with measure nFirst - 1, so its rows wait until
            // all of them have been collected.
            if (m >= nFirst - 1) {
                LayoutMeasureRow(pv, e.bFirstRow, nSlot);
                if (e.bSplit)
                    LayoutMeasureRow(pv, e.bFirstRow + 1, nSlot);
            }
        }
        if (m >= nFirst - 1 && !SpaceMeasure(pv, nSlot, nFirst, pbChanged, nPaneWidth))
            break;
    }
    // nSlot is one past the last slot that fits, whether the pane filled up or the slots ran out.
    pv->m_nLastSlot = (short)(nSlot - 1);
    ComputeRowHeights(pv, pbChanged);
    return nSlot;
}

// Rebuilds one track, or all for -1. If one track's pass changed widths or heights, all tracks are
// built again. An all-tracks pass that changed them is reported as widened but not repeated.
int BuildStaffLayout(CStaffLayout* pv, int nTrack, int nFirstMeasure, int nPaneWidth)
{
    if (g_bStaffViewsClosing || pv->m_bGone || !pv->m_pSeq)
        return STAFFBUILD_GONE;
    if (nFirstMeasure < 1)
        nFirstMeasure = 1;
    // Below 8 the ticks per 32nd, g_nStaffPpq / 8, would be 0 and measures would have no length.
    if (g_nStaffPpq < 8)
        g_nStaffPpq = 8;
    if (pv->m_nResolution < 0 || pv->m_nResolution > 3)
        pv->m_nResolution = 2;
    try {
        if (nFirstMeasure == 1)
            pv->m_bWithHeader = 1;
        BOOL bChanged = FALSE;
        BuildPass(pv, nTrack, nFirstMeasure, nPaneWidth, &bChanged);
        if (!bChanged)
            return nTrack;
        if (nTrack >= 0) {
            // widths or heights grew: every track is laid out again with them
            bChanged = FALSE;
            BuildPass(pv, -1, nFirstMeasure, nPaneWidth, &bChanged);
        }
        return STAFFBUILD_WIDENED;
    } catch (const StaffOutOfMemory&) {
        // The flag is set before the host is called, so a build requested from within those calls
        // returns at once. pv is not used after CloseView.
        pv->m_bGone = TRUE;
        if (pv->m_pHost) {
            pv->m_pHost->ReportError(IDS_STAFF_OUTOFMEMORY);
            pv->m_pHost->CloseView();
        }
        return STAFFBUILD_GONE;
    }
}

// Kinds and pedal test match the switch in CollectEntryEvents; a change to one needs the same
// change in the other, or what is shown and what can be selected would differ.
BOOL IsStaffEvent(const CEVENT& ev)
{
    switch (ev.GETKIND()) {
    case EVK_NOTE: case EVK_LYRIC: case EVK_EXPRESSION: case EVK_HAIRPIN: case EVK_CHORD:
        return TRUE;
    case EVK_CONTROL:
        return g_bStaffShowPedalEvents && ev.GETKEY() == 64;
    }
    return FALSE;
}

// function statics: the events' text payloads are made after the engine's
CEVENT& StaffChordTemplate()
{
    static CEVENT s_ev(EVK_CHORD, "C");
    return s_ev;
}

CEVENT& StaffHairpinTemplate()
{
    static CEVENT s_ev(EVK_HAIRPIN);
    return s_ev;
}

CEVENT& StaffPedalDownTemplate()
{
    static CEVENT s_ev(EVK_CONTROL, 64, 127);
    return s_ev;
}

// One event shared by all callers: what is stored through the reference stays until the next
// store.
CEVENT& StaffLastPickedPedal()
{
    static CEVENT s_ev = [] { CEVENT e; e.m_bKind = 0; return e; }();
    return s_ev;
}
