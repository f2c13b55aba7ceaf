// The selections of the map list views: a set of rows of one of the song's
// maps (meter/key changes or markers), picked in a list.
#pragma once
#include <windows.h>
#include "core/selection.h"
#include "orvutil.h"

class CMapRowSelection : public CSelection {
public:
    explicit CMapRowSelection(CSEQ* pSeq) : CSelection(pSeq) {}

    BOOL IsEmpty() override { return m_rows.ISEMPTY(); }
    int GetKind() override { return SELKIND_OTHER; }
    BOOL CanSelectByFilter() override { return FALSE; }
    void SelectAll() override;
    void SelectNone() override { m_rows.REMOVEALL(); }
    // the rows from the first at or after lFrom up to, not including, the first at or after lThru
    void SelectByTime(long lFrom, long lThru) override;
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
    // the rows' times do not scale: a timebase change moves the maps themselves
    void Rescale(int, int) override {}
    // no tempo is selected (the base would pick those in the rows' time range)
    BOOL HasTempos() override { return FALSE; }
    BOOL IsTempoSelected(int) override { return FALSE; }
    BOOL ForEachTempo(ITempoVisitor*) override { return TRUE; }

    BOOL IncludeRow(int nRow) { return m_rows.INCLUDE(nRow, nRow + 1); }
    BOOL ContainsRow(int nRow) const { return m_rows.CONTAINS(nRow); }
    BOOL CopyRowsFrom(const CMapRowSelection& other) { return m_rows.COPY(other.m_rows); }
    int FirstRow() const;           // -1 when empty
    int LastRow() const;            // -1 when empty

    // The rows in order, up to the map's end. fn answers VISIT_NEXT, VISIT_REMOVED
    // (the row was taken out of the map: the rows after it move down one, and the
    // same row number is visited again), VISIT_STOP (FALSE), or anything else to
    // visit the row again.
    template <class FN>
    BOOL ForEachRow(FN fn)
    {
        LONG j = 0;
        for (;;) {
            const RANGE* p = m_rows.GETDATA();
            int n = m_rows.GETCOUNT(), i = 0;
            while (i < n && p[i].lThru <= j)
                i++;
            if (i == n)
                return TRUE;
            if (p[i].lFrom > j)
                j = p[i].lFrom;
            if (j >= RowCount())
                return TRUE;
            int r = fn((int)j);
            if (r == VISIT_NEXT)
                j++;
            else if (r == VISIT_REMOVED)
                m_rows.SLIDEDEL(j, 1);
            else if (r == VISIT_STOP)
                return FALSE;
        }
    }

    // the map's rows and their times
    virtual int RowCount() = 0;
    virtual LONG RowTime(int nRow) = 0;
protected:
    // a new selection of this kind over pSeq with the same rows, NULL on failure
    CMapRowSelection* CloneRows(CMapRowSelection* pNew);
    CRANGESET m_rows;
};

// The Meter/Key view's selection: rows of the meter map.
class CMeterSelection : public CMapRowSelection {
public:
    explicit CMeterSelection(CSEQ* pSeq) : CMapRowSelection(pSeq) {}
    CSelection* Clone(CSEQ* pSeq) override;
    long GetFrom() override;
    // the tick before the last selected change, and never before the end of
    // the first selected change's measure, so one row is a whole measure
    long GetThru() override;
    long GetFromSample() override { return SelTickToSample(m_pSeq, GetFrom()); }
    long GetThruSample() override { return SelTickToSample(m_pSeq, GetThru()); }
    BOOL HasMeterKeys() override { return !m_rows.ISEMPTY(); }
    BOOL IsMeterKeySelected(int i) override { return ContainsRow(i); }
    BOOL ForEachMeterKey(IMeterKeyVisitor* pVisitor) override;
    BOOL HasMarkers() override { return FALSE; }
    BOOL IsMarkerSelected(int) override { return FALSE; }
    BOOL ForEachMarker(IMarkerVisitor*) override { return TRUE; }
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    int RowCount() override;
    LONG RowTime(int nRow) override;
};

// The Markers view's selection: rows of the marker map.
class CMarkerSelection : public CMapRowSelection {
public:
    explicit CMarkerSelection(CSEQ* pSeq) : CMapRowSelection(pSeq) {}
    CSelection* Clone(CSEQ* pSeq) override;
    long GetFrom() override;
    long GetThru() override;        // the last selected marker's time
    long GetFromSample() override { return SelTickToSample(m_pSeq, GetFrom()); }
    long GetThruSample() override { return SelTickToSample(m_pSeq, GetThru()); }
    BOOL HasMeterKeys() override { return FALSE; }
    BOOL IsMeterKeySelected(int) override { return FALSE; }
    BOOL ForEachMeterKey(IMeterKeyVisitor*) override { return TRUE; }
    BOOL HasMarkers() override { return !m_rows.ISEMPTY(); }
    BOOL IsMarkerSelected(int i) override { return ContainsRow(i); }
    BOOL ForEachMarker(IMarkerVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    int RowCount() override;
    LONG RowTime(int nRow) override;
};
