// The staff layout's nodes, their arena and the track's staff attribute.
#include "staff/layout/stafflayout.h"
#include <stdlib.h>
#include <string.h>

// Keeps the settings shared by the views, allocates and links the layout's nodes, and turns
// musical positions into pixels. Nodes come zero-filled from the layout's arena and go back to a
// free list of their size. A measure row starts as one voice holding a single rest, which the
// building code then divides. Lengths rest on 32nds of a whole note, with g_nStaffPpq / 8 ticks to
// each.
int g_nStaffPpq = 480;
BOOL g_bStaffViewsClosing = FALSE;
BOOL g_bStaffShowPedalEvents = TRUE;
BOOL g_bStaffShowChordGrids = TRUE;
int g_nStaffPreScanMeasures = 16;

// every node fits the arena's size classes
static_assert(sizeof(CNoteItem) <= 64 && sizeof(CVoiceSegment) <= 64 && sizeof(CStaffVoice) <= 64
              && sizeof(CTextItem) <= 64, "a layout node is at most 64 bytes");

// ---------------------------------------------------------------------------
// The arena: chunks carved front to back, freed nodes kept per size class

CStaffArena::~CStaffArena()
{
    while (m_pChunks) {
        Chunk* p = m_pChunks->pNext;
        free(m_pChunks);
        m_pChunks = p;
    }
}

// Sizes are rounded up to a multiple of 8 and served from eight classes: 24 bytes is class 2, 64
// is class 7. A size of 0 or above 64 is refused by throwing, as is a request that needs a chunk
// beyond the cap.
void* CStaffArena::Alloc(size_t cb)
{
    int nClass = ClassOf(cb);
    if (nClass < 0 || nClass >= CLASSES)
        throw StaffOutOfMemory();
    size_t cbRound = (size_t)(nClass + 1) * 8;
    if (void* p = m_apFree[nClass]) {
        // A freed block holds the link to the next free one in its first bytes.
        m_apFree[nClass] = *(void**)p;
        // Callers rely on zeroed links and flags. Recycled blocks must be cleared, whereas fresh
        // chunk memory is already zero from calloc.
        memset(p, 0, cbRound);
        return p;
    }
    // The header is rounded up to 16 bytes so that the nodes behind it start aligned.
    const size_t cbHead = (sizeof(Chunk) + 15) & ~(size_t)15;
    if (!m_pChunks || m_pChunks->cbUsed + cbRound > CHUNK) {
        // The cap counts whole chunks, so the default of 16 MB allows 256 of them. Space left at
        // the end of the previous chunk is not used again.
        if (m_cbUsed + CHUNK > m_cbCap)
            throw StaffOutOfMemory();
        Chunk* pNew = (Chunk*)calloc(1, CHUNK);
        if (!pNew)
            throw StaffOutOfMemory();
        pNew->pNext = m_pChunks;
        pNew->cbUsed = cbHead;
        m_pChunks = pNew;
        m_cbUsed += CHUNK;
    }
    void* p = (char*)m_pChunks + m_pChunks->cbUsed;
    m_pChunks->cbUsed += cbRound;
    return p;
}

// cb must be the size passed to Alloc, as it selects the free list. The memory stays with the
// arena until that is destroyed, so GetUsed does not fall.
void CStaffArena::Free(void* p, size_t cb)
{
    if (!p)
        return;
    int nClass = ClassOf(cb);
    *(void**)p = m_apFree[nClass];
    m_apFree[nClass] = p;
}

// Tests the address against the chunks, so a node that has been freed still counts as owned.
BOOL CStaffArena::Owns(const void* p) const
{
    for (const Chunk* c = m_pChunks; c; c = c->pNext)
        if ((const char*)p >= (const char*)c && (const char*)p < (const char*)c + CHUNK)
            return TRUE;
    return FALSE;
}

CStaffLayout::CStaffLayout()
{
    // These arrays have no initialisers of their own, and the first ResetMeasureRow frees whatever
    // lists the slots point to, so the pointers must start as null.
    memset(m_aRows, 0, sizeof m_aRows);
    memset(m_aSlots, 0, sizeof m_aSlots);
    for (CStaffRow& r : m_aRows)
        r.m_nCarriedLyric = r.m_nCarriedExpr = -1;
}

// ---------------------------------------------------------------------------
// Nodes

int StaffMulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    long long n = (long long)a * b;
    bool bNeg = (n < 0) != (c < 0);
    // Rounding is done on absolute values, so halves move away from zero: 7 / 2 gives 4 and -7 / 2
    // gives -4. The 64-bit product keeps a * b from overflowing.
    long long q = (llabs(n) + llabs((long long)c) / 2) / llabs((long long)c);
    return (int)(bNeg ? -q : q);
}

LONG MeasureTicks(const CMeasureLayout& m)
{
    // In 4/4 this is 32 * 60 = 1920 ticks at 480 a quarter. NewStaffVoice uses the same formula,
    // and the two must agree for a voice to fill its measure.
    return (LONG)MeasureLen32(m) * (g_nStaffPpq / 8);
}

void AssignStaffRows(CStaffLayout* pv)
{
    int nRow = 0;
    if (pv->m_nTrackCount > STAFF_MAX_TRACKS)
        pv->m_nTrackCount = STAFF_MAX_TRACKS;
    int i = 0;
    for (; i < pv->m_nTrackCount; i++) {
        StaffTrackEntry& e = pv->m_aTracks[i];
        int nRows = e.bSplit ? 2 : 1;
        // With 24 rows, twelve split tracks fit and a thirteenth ends the loop, even if a track
        // with one staff follows it.
        if (nRow + nRows > STAFF_MAX_ROWS)
            break;                  // the rows are full: the rest is not shown
        e.bFirstRow = (BYTE)nRow;
        nRow += nRows;
    }
    // The entries that did not fit are cut off the count, so later loops do not meet an entry
    // without a row.
    pv->m_nTrackCount = (short)i;
    pv->m_nRowCount = (BYTE)nRow;
    if (pv->m_nTopRow >= nRow)
        pv->m_nTopRow = (signed char)(nRow > 0 ? nRow - 1 : 0);
}

CVoiceSegment* NewVoiceSegment(CStaffLayout* pv)
{
    return (CVoiceSegment*)pv->m_heap.Alloc(sizeof(CVoiceSegment));
}

CStaffVoice* NewStaffVoice(CStaffLayout* pv, int nNumerator, int nBeatUnit, BOOL bTickForm)
{
    CStaffVoice* pVoice = (CStaffVoice*)pv->m_heap.Alloc(sizeof(CStaffVoice));
    CVoiceSegment* pSeg = NewVoiceSegment(pv);
    if (bTickForm) {
        // The unit stays 0 from the zero fill, which is what marks tick form.
        pSeg->m_lTicks = (LONG)nNumerator * nBeatUnit * (g_nStaffPpq / 8);
    } else {
        pSeg->m_nLen = (short)(nNumerator * nBeatUnit);
        pSeg->m_bUnit = 32;
    }
    pVoice->m_pFirst = pSeg;
    return pVoice;
}

CNoteItem* NewNoteItem(CStaffLayout* pv, const CNoteItem& src)
{
    CNoteItem* p = (CNoteItem*)pv->m_heap.Alloc(sizeof(CNoteItem));
    *p = src;
    // The copy brought along the link of src, which must not tie the new note into another list.
    p->m_pNext = nullptr;
    return p;
}

void FreeNoteItems(CStaffLayout* pv, CNoteItem* p)
{
    while (p) {
        CNoteItem* pNext = p->m_pNext;
        pv->m_heap.Free(p, sizeof(CNoteItem));
        p = pNext;
    }
}

// The segment's notes go with it, but its neighbours are not relinked, so the caller must have
// taken it out of the chain.
void FreeVoiceSegment(CStaffLayout* pv, CVoiceSegment* pSeg)
{
    if (!pSeg)
        return;
    FreeNoteItems(pv, pSeg->m_pNotes);
    pv->m_heap.Free(pSeg, sizeof(CVoiceSegment));
}

void FreeStaffVoice(CStaffLayout* pv, CStaffVoice* pVoice)
{
    if (!pVoice)
        return;
    for (CVoiceSegment* p = pVoice->m_pFirst; p;) {
        CVoiceSegment* pNext = p->m_pNext;
        FreeVoiceSegment(pv, p);
        p = pNext;
    }
    pv->m_heap.Free(pVoice, sizeof(CStaffVoice));
}

void FreeVoiceList(CStaffLayout* pv, CStaffVoice* pVoice)
{
    while (pVoice) {
        CStaffVoice* pNext = pVoice->m_pNext;
        FreeStaffVoice(pv, pVoice);
        pVoice = pNext;
    }
}

void FreeTextItems(CStaffLayout* pv, CTextItem* p)
{
    while (p) {
        CTextItem* pNext = p->m_pNext;
        pv->m_heap.Free(p, sizeof(CTextItem));
        p = pNext;
    }
}

// Empties one row of a slot, leaving a voice with one rest over the measure. The slot's numerator
// and beat unit must be set already.
void ResetMeasureRow(CStaffLayout* pv, int nSlot, int nRow, BOOL bTickForm)
{
    CMeasureLayout& m = pv->m_aSlots[nSlot];
    FreeVoiceList(pv, m.m_apVoices[nRow]);
    // Cleared before the new voice is allocated, because that can throw and the slot would then
    // keep pointing at freed nodes.
    m.m_apVoices[nRow] = nullptr;
    FreeTextItems(pv, m.m_apTexts[nRow]);
    m.m_apTexts[nRow] = nullptr;
    m.m_apVoices[nRow] = NewStaffVoice(pv, m.m_nNumerator, m.m_bBeatUnit, bTickForm);
}

CTextItem* AddTextItem(CStaffLayout* pv, int nRow, int nSlot, LONG lOffset, int nIndex, CSTREAM* pStream)
{
    CTextItem* pItem = (CTextItem*)pv->m_heap.Alloc(sizeof(CTextItem));
    pItem->m_pStream = pStream;
    pItem->m_nIndex = nIndex;
    pItem->m_lOffset = lOffset;
    CTextItem** pp = &pv->m_aSlots[nSlot].m_apTexts[nRow];
    // Passing items of equal offset puts the new one behind them.
    while (*pp && (*pp)->m_lOffset <= lOffset)
        pp = &(*pp)->m_pNext;
    pItem->m_pNext = *pp;
    *pp = pItem;
    return pItem;
}

void InsertNoteItem(CVoiceSegment* pSeg, CNoteItem* pItem)
{
    CNoteItem** pp = &pSeg->m_pNotes;
    // A note on an equal step goes in front of the one already there.
    while (*pp && (*pp)->m_nStep < pItem->m_nStep)
        pp = &(*pp)->m_pNext;
    pItem->m_pNext = *pp;
    *pp = pItem;
}

// Leaves pFrom without notes, and so a rest. The next link is read first because InsertNoteItem
// overwrites it.
void MergeNoteItems(CVoiceSegment* pFrom, CVoiceSegment* pTo)
{
    CNoteItem* p = pFrom->m_pNotes;
    pFrom->m_pNotes = nullptr;
    while (p) {
        CNoteItem* pNext = p->m_pNext;
        InsertNoteItem(pTo, p);
        p = pNext;
    }
}

// ---------------------------------------------------------------------------
// The track's staff attribute

DWORD TrackGetStaffAttr(const CTRACK* pTrack) { return pTrack->m_dwStaffAttr; }
void TrackSetStaffAttr(CTRACK* pTrack, DWORD dwAttr) { pTrack->m_dwStaffAttr = dwAttr; }
DWORD StaffAttrSetAuto(DWORD) { return STAFF_CLEF_AUTO; }
// The low word is sign-extended, so the automatic value 0xFF81 reads as -127.
int StaffAttrGetClef(DWORD dwAttr) { return (short)(WORD)(dwAttr & 0xFFFF); }
DWORD StaffAttrSetClef(DWORD, int nClef) { return (DWORD)(WORD)nClef; }
int StaffAttrGetSplit(DWORD dwAttr) { return (int)(dwAttr >> 16); }
// Neither setter keeps the other half: a split resets the clef to automatic, and setting a clef
// removes the split.
DWORD StaffAttrSetSplit(DWORD, int nSplit) { return ((DWORD)(WORD)nSplit << 16) | STAFF_CLEF_AUTO; }

// ---------------------------------------------------------------------------
// Horizontal geometry

int StaffBodyWidth(const CMeasureLayout& m)
{
    // m_nWholeWidth covers 32 units, and adding 16 rounds to nearest: 24 units at 144 pixels give
    // 108.
    return (MeasureLen32(m) * m.m_nWholeWidth + 16) >> 5;
}

int StaffNoteX(const CMeasureLayout& m, int nPos32)
{
    return m.m_x + ((m.m_nWholeWidth * nPos32 + 16) >> 5);
}

int StaffNoteX96(const CMeasureLayout& m, int nPos96)
{
    return m.m_x + (m.m_nWholeWidth * nPos96 + 48) / 96;
}

int StaffEventX(const CMeasureLayout& m, LONG lTicks, int nPpq)
{
    // Ticks times pixels is formed in 64 bits. A whole note has 4 * nPpq ticks, and an nPpq of 0
    // yields the first beat's x.
    long long n = (long long)lTicks * m.m_nWholeWidth;
    long long d = 4LL * nPpq;
    return m.m_x + (int)(d ? (n + d / 2) / d : 0);
}

int StaffTextX(const CMeasureLayout& m, LONG lTicks, int nPpq, int nHeadWidth)
{
    long long d = 4LL * nPpq;
    // The added 2 * nPpq is half the divisor, so this rounds to nearest as StaffEventX does.
    long long n = (long long)lTicks * m.m_nWholeWidth + 2LL * nPpq;
    return m.m_x + (int)(d ? n / d : 0) + nHeadWidth / 2;
}
