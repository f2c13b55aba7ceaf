/*
 * Keeps picked map rows as a set of half-open ranges of row numbers, and turns them into times by
 * asking the map through RowCount and RowTime. The base class does the range work, and the
 * meter/key and marker classes supply the map, the time span and the visits. Because the set holds
 * numbers and not the entries themselves, it can outrun a map that has shrunk, so the time queries
 * check against RowCount.
 */
#include "mapviews/maprows.h"
#include <new>
#include <algorithm>
#include "tarvek.h"
#include "core/shadow.h"

void CMapRowSelection::SelectAll()
{
    m_rows.REMOVEALL();
    m_rows.INCLUDE(0, RowCount());
}

// Relies on the rows being in time order. With rows at 0, 1920 and 3840, From 1920 and Thru 3840
// give i = 1 and j = 2, which is row 1 alone.
void CMapRowSelection::SelectByTime(long lFrom, long lThru)
{
    m_rows.REMOVEALL();
    int n = RowCount(), i = 0;
    while (i < n && RowTime(i) < lFrom)
        i++;
    int j = i;
    while (j < n && RowTime(j) < lThru)
        j++;
    m_rows.INCLUDE(i, j);
}

int CMapRowSelection::FirstRow() const
{
    return m_rows.ISEMPTY() ? -1 : (int)m_rows.GETAT(0).lFrom;
}

int CMapRowSelection::LastRow() const
{
    // lThru is one past the range's end: a last range of 4 to 7 gives row 6.
    return m_rows.ISEMPTY() ? -1 : (int)m_rows.GETAT(m_rows.GETCOUNT() - 1).lThru - 1;
}

// Takes over pNew: it is deleted when the copy fails, and a NULL from a failed allocation passes
// straight through.
CMapRowSelection* CMapRowSelection::CloneRows(CMapRowSelection* pNew)
{
    if (pNew && !pNew->CopyRowsFrom(*this)) {
        delete pNew;
        return NULL;
    }
    return pNew;
}

// ---- meter/key rows

int CMeterSelection::RowCount() { return m_pSeq ? m_pSeq->m_meterMap.GETCOUNT() : 0; }
LONG CMeterSelection::RowTime(int nRow) { return m_pSeq->m_meterMap.GETAT(nRow).m_lTime; }

CSelection* CMeterSelection::Clone(CSEQ* pSeq)
{
    return CloneRows(new (std::nothrow) CMeterSelection(pSeq));
}

long CMeterSelection::GetFrom()
{
    int i = FirstRow();
    return i < 0 || i >= RowCount() ? 0 : RowTime(i);
}

long CMeterSelection::GetThru()
{
    int i = FirstRow(), j = LastRow();
    if (i < 0 || i >= RowCount())
        return 0;
    if (j >= RowCount())
        j = RowCount() - 1;
    LONG lFirstMeasureEnd = m_pSeq->m_meterMap.TICKNEXTMEAS(RowTime(i)) - 1;
    // If the next measure starts at 1920, row 0 at tick 0 alone gives max(-1, 1919) = 1919; with a
    // second row at 3840 it is 3839.
    return std::max(RowTime(j) - 1, lFirstMeasureEnd);
}

BOOL CMeterSelection::ForEachMeterKey(IMeterKeyVisitor* pVisitor)
{
    return ForEachRow([&](int j) { return pVisitor->Visit(this, j); });
}

// A shadow copy of the song with the selection's twin over it and its map copied.
static BOOL MakeMapSnapshot(CMapRowSelection* pSel, BOOL (*pfnCopy)(CShadowSeq*),
                            CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(pSel->GetSeq());
    if (!pShadow)
        return FALSE;
    // The twin is built over the shadow's song, so on failure it is deleted before the shadow. The
    // caller's pointers are written only on success.
    CSelection* pWork = pSel->Clone(pShadow->m_pShadow);
    if (!pWork || !pfnCopy(pShadow)) {
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

BOOL CMeterSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    return MakeMapSnapshot(this, ShadowCopyMeterMap, ppShadow, ppWork);
}

// ---- marker rows

int CMarkerSelection::RowCount() { return m_pSeq ? m_pSeq->m_markerMap.GETCOUNT() : 0; }
LONG CMarkerSelection::RowTime(int nRow) { return m_pSeq->m_markerMap.ELEMENTAT(nRow)->m_lTime; }

CSelection* CMarkerSelection::Clone(CSEQ* pSeq)
{
    return CloneRows(new (std::nothrow) CMarkerSelection(pSeq));
}

long CMarkerSelection::GetFrom()
{
    int i = FirstRow();
    return i < 0 || i >= RowCount() ? 0 : RowTime(i);
}

long CMarkerSelection::GetThru()
{
    // Either an empty selection or an empty map makes j -1, which answers 0.
    int j = std::min(LastRow(), RowCount() - 1);
    return j < 0 ? 0 : RowTime(j);
}

BOOL CMarkerSelection::ForEachMarker(IMarkerVisitor* pVisitor)
{
    // If rows 2 and 3 are selected and the visitor removes 2, the old row 3 is visited next, as
    // row 2.
    return ForEachRow([&](int j) { return pVisitor->Visit(this, j); });
}

BOOL CMarkerSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    return MakeMapSnapshot(this, ShadowCopyMarkerMap, ppShadow, ppWork);
}
