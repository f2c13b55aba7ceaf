// Selections of single events. A per-clip selection keeps the selected event
// indices of one clip as ranges and follows every insert, removal and sort of
// the clip through its sinks; the event selection of a MIDI view keeps one per
// clip of the tracks in its scope, with a From..Thru that follows them.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "core/selection.h"
#include "shell/helpers/lockptr.h"

// Which event kinds a view may select: one bit per kind (EventKindBit).
enum { EVMASK_NOTES = 0x0001, EVMASK_AUDIO = 0x0800, EVMASK_ALL = 0x7FFF };
int EventKindBit(int nKind);                        // a GETKIND value; 0 for none

// Decides instead of the kind mask which events belong to a view's set.
class IEventPredicate {
public:
    virtual BOOL IsEventInSet(const CEVENT& e) = 0;
};

class CStreamEventSelection : public CSelection, public ISTREAMADVISESINK, public ISTREAMEVENTSADVISESINK {
public:
    CStreamEventSelection(CSTREAM* pClip, int nKindMask, IEventPredicate* pPredicate);
    ~CStreamEventSelection() override;

    BOOL IsAdvised() const { return m_pClip != NULL; }  // FALSE: the engine refused the sinks
    CSTREAM* GetClip() const { return m_pClip; }
    const CRANGESET& GetRanges() const { return *m_pRanges; }
    BOOL CopyRanges(const CRANGESET* pRanges);      // NULL empties; FALSE (unchanged) without memory
    BOOL SelectEvent(int nIndex, BOOL bSelect);     // FALSE for an index the clip lacks
    BOOL IsSelectable(const CEVENT& e) const;
    void DropFailingFilter();                       // selected events that fail slot 0 leave
    int GetSelectedCount() const;

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override { return m_pRanges->ISEMPTY(); }
    long GetFrom() override;
    long GetThru() override;
    long GetFromSample() override;
    long GetThruSample() override;
    int GetKind() override { return SELKIND_EVENTS; }
    BOOL CanSelectByFilter() override { return TRUE; }
    void SelectAll() override;
    void SelectNone() override;
    void SelectByFilter() override;
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;               // lets go of the clip
    BOOL HasTracks() override { return m_pClip != NULL; }
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override { return m_pClip != NULL; }
    BOOL IsClipSelected(CSTREAM* pClip) override { return pClip && pClip == m_pClip; }
    BOOL ForEachClip(IClipVisitor* pVisitor) override;
    BOOL HasEvents() override { return !m_pRanges->ISEMPTY(); }
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

    void ONSTREAMDESTROYED(CSTREAM* pStream) override;
    void ONEVENTSINSERTED(CSTREAM* pStream, int i, int n) override;
    void ONEVENTSREMOVED(CSTREAM* pStream, int i, int n) override;
    void ONEVENTSEXCHANGED(CSTREAM* pStream, int a, int b) override;

private:
    BOOL Attach(CSTREAM* pClip);                    // both sinks, or neither
    void Detach();
    CSEQ* TimeSeq() const;
    LONG EventStartSample(const CEVENT& e) const;
    LONG EventEndSample(const CEVENT& e) const;

    CSTREAM* m_pClip;                               // NULL once the clip is gone
    CRANGESET* m_pRanges;                           // by pointer: an exchange cannot fail
    WORD m_nKindMask;
    IEventPredicate* m_pPredicate;
};

// The index of the range holding nValue, -1 when none.
int RangeSetFindIndex(LONG nValue, const CRANGESET& ranges);

class CEventSelection : public CSelection, public ISTREAMADVISESINK {
public:
    // the scope is the caller's and outlives the selection
    CEventSelection(CSEQ* pSeq, CINTTOTRACKPTRDICT* pTracks, int nKindMask, IEventPredicate* pPredicate);
    // a scope of its own holding the one track
    CEventSelection(CSEQ* pSeq, CTRACK* pTrack, int nKindMask, IEventPredicate* pPredicate);
    ~CEventSelection() override;

    BOOL AddStream(CSTREAM* pClip, const CRANGESET* pRanges);  // FALSE for a clip held already
    BOOL RemoveStream(CSTREAM* pClip);
    int FindStream(CSTREAM* pClip) const;
    BOOL EnsureStreams();
    BOOL SelectEventRange(CSTREAM* pClip, int nIndex);
    BOOL DeselectEventRange(CSTREAM* pClip, int nIndex);
    int GetStreamCount() const { return m_streams.GetCount(); }
    CStreamEventSelection* GetStream(int i) const { return (CStreamEventSelection*)m_streams.GetAt(i); }
    CINTTOTRACKPTRDICT* GetScope() const { return m_pScope; }

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override;
    long GetFrom() override;
    long GetThru() override;
    long GetFromSample() override;
    long GetThruSample() override;
    int GetKind() override { return SELKIND_EVENTS; }
    BOOL CanSelectByFilter() override { return TRUE; }
    void SelectAll() override;
    void SelectNone() override;
    void SelectByFilter() override;
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;
    void Rescale(int nOldPPQ, int nNewPPQ) override;
    BOOL HasTracks() override { return !IsEmpty(); }
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override { return !IsEmpty(); }
    BOOL IsClipSelected(CSTREAM* pClip) override;
    BOOL ForEachClip(IClipVisitor* pVisitor) override;
    BOOL HasEvents() override { return !IsEmpty(); }
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

    void ONSTREAMDESTROYED(CSTREAM* pStream) override;

protected:
    // an empty selection of the same class and scope, for clones and working selections
    virtual CEventSelection* NewLike(CSEQ* pSeq);
    BOOL InScope(CSTREAM* pClip) const;
    void RecalcRange();
    void DeleteStreamAt(int i);                     // withdraws the clip advice first
    void DeleteGoneStreams();                       // the per-clip selections whose clip is gone

    CINTTOTRACKPTRDICT* m_pScope;
    WORD m_bOwnScope;
    WORD m_nKindMask;
    IEventPredicate* m_pPredicate;
    CLockPtrArray m_streams;                        // CStreamEventSelection*, owned
    long m_lFrom;
    long m_lThru;
    WORD m_nWalking = 0;                            // a per-clip selection's walk is on the stack
};
