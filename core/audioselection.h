// The Audio view's two selections: single audio events, kept per clip only for
// the clips the view has made a per-clip selection for, and a time range in
// sample positions over a set of tracks.
#pragma once
#include <windows.h>
#include "core/eventselection.h"
#include "core/timeselection.h"

// No track scope and no predicate: it works only on clips given to AddStream.
class CAudioEventSelection : public CEventSelection {
public:
    CAudioEventSelection(CSEQ* pSeq, int nKindMask);

    BOOL SelectRange(CSTREAM* pClip, int nIndex);   // FALSE without a per-clip selection
    BOOL DeselectRange(CSTREAM* pClip, int nIndex);

    long GetFromSample() override;
    long GetThruSample() override;
    void SelectAll() override;
    void SelectByTime(long lFrom, long lThru) override;
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

protected:
    CEventSelection* NewLike(CSEQ* pSeq) override;
};

class CSampleTimeSelection : public CTrackRangeSelection {
public:
    explicit CSampleTimeSelection(CSEQ* pSeq);
    ~CSampleTimeSelection() override;

    void SetSelFrom(long lSample);                  // Thru follows up
    void SetSelThru(long lSample);                  // From follows down
    BOOL IsClipInRange(CSTREAM* pClip) override;

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override { return !HasEvents(); }
    long GetFrom() override { return SelSampleToTick(m_pSeq, m_lFrom); }
    long GetThru() override { return SelSampleToTick(m_pSeq, m_lThru); }
    long GetFromSample() override { return m_lFrom; }
    long GetThruSample() override { return m_lThru; }
    int GetKind() override { return SELKIND_EVENTS; }
    void SelectAll() override;
    void SelectNone() override;
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;
    BOOL HasEvents() override;
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}   // it holds no clips

private:
    void EventSamples(const CEVENT& e, LONG* plStart, LONG* plEnd);

    long m_lFrom;
    long m_lThru;
};
