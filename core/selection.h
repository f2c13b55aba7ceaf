// The selection interface: what one view has picked in the song, the visitors
// that walk it, and its part in the shadow-copy protocol.
#pragma once
#include <windows.h>
#include "shell/helpers/lockptr.h"

class CSEQ;
class CEVENT;
class CTRACK;
class CSTREAM;
class CSelection;
class CShadowSeq;

// Answers of every Visit.
enum { VISIT_NEXT = 0, VISIT_REMOVED = 1, VISIT_STOP = 2 };

// Selection kinds (GetKind).
enum { SELKIND_TRACKS = 0, SELKIND_CLIPS = 1, SELKIND_EVENTS = 2, SELKIND_OTHER = 3 };

// IsEventSelected: what the start and end pointers receive.
enum { SELUNITS_NONE = 0, SELUNITS_TICKS = 1, SELUNITS_SAMPLES = 2 };

class ISelectionObserver {
public:
    virtual void OnSelectionDestroyed(CSelection* pSel) = 0;
};

// Visit answers 0 next, 1 the current item was removed (visited again), 2 stop.
class ITrackVisitor {
public:
    virtual int Visit(CSelection* pSel, CTRACK* pTrack) = 0;
};
class IClipVisitor {
public:
    virtual int Visit(CSelection* pSel, CSTREAM* pClip) = 0;
};
class IEventVisitor {
public:
    virtual int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) = 0;
};
class ITempoVisitor {
public:
    virtual int Visit(CSelection* pSel, int nIndex) = 0;
};
class IMeterKeyVisitor {
public:
    virtual int Visit(CSelection* pSel, int nIndex) = 0;
};
class IMarkerVisitor {
public:
    virtual int Visit(CSelection* pSel, int nIndex) = 0;
};

// Times are ticks at the song's timebase, From and Thru both inclusive.
// A ForEach answers 0 when a visitor stopped it, 1 when it ran to the end.
class CSelection {
public:
    explicit CSelection(CSEQ* pSeq);
    virtual ~CSelection();                          // tells the observers last
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    virtual CSelection* Clone(CSEQ* pSeq) = 0;      // same objects, owned by pSeq; NULL on failure
    virtual BOOL IsEmpty();
    virtual long GetFrom();
    virtual long GetThru();
    virtual long GetFromSample();
    virtual long GetThruSample();
    virtual int GetKind();                          // a SELKIND_ value
    virtual BOOL CanSelectByFilter();
    virtual BOOL CanSelectByTime();
    virtual void SelectAll() = 0;
    virtual void SelectNone() = 0;
    virtual void SelectByFilter();
    virtual void SelectByTime(long lFrom, long lThru) = 0;
    virtual void SetSeq(CSEQ* pSeq);
    virtual void Rescale(int nOldPPQ, int nNewPPQ);
    virtual BOOL HasTracks();
    virtual BOOL IsTrackSelected(int nTrack);
    virtual BOOL ForEachTrack(ITrackVisitor* pVisitor);
    virtual BOOL HasClips();
    virtual BOOL IsClipSelected(CSTREAM* pClip);
    virtual BOOL ForEachClip(IClipVisitor* pVisitor);
    virtual BOOL HasEvents();
    // with nUnits 1 the ends get ticks, with 2 sample positions; either pointer may be NULL
    virtual BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd);
    virtual BOOL ForEachEvent(IEventVisitor* pVisitor);
    virtual BOOL HasTempos();
    virtual BOOL IsTempoSelected(int nIndex);
    virtual BOOL ForEachTempo(ITempoVisitor* pVisitor);
    virtual BOOL HasMeterKeys();
    virtual BOOL IsMeterKeySelected(int nIndex);
    virtual BOOL ForEachMeterKey(IMeterKeyVisitor* pVisitor);
    virtual BOOL HasMarkers();
    virtual BOOL IsMarkerSelected(int nIndex);
    virtual BOOL ForEachMarker(IMarkerVisitor* pVisitor);
    // the shadow of this selection's song and a working selection over it, the
    // selected clips already cloned; on failure FALSE and nothing left behind
    virtual BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) = 0;
    // a clone kept by a shadow: what it held of pOld now refers to pClone
    virtual void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone);
    // at a swap, with this selection's clone: exchange what concerns pClip;
    // pClone is its shadow clone, or NULL when the clip itself moved
    virtual void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) = 0;

    BOOL AddObserver(ISelectionObserver* pObserver);
    BOOL RemoveObserver(ISelectionObserver* pObserver);
    CSEQ* GetSeq() const { return m_pSeq; }

protected:
    CSEQ* m_pSeq;
    CLockPtrSet m_observers;
    WORD m_bDestroying;
};

// Sample positions on a song's tempo map at the audio transport's rate; a rate
// the transport cannot give (such as -1 after a song reset) falls back to the
// engine's own, so a conversion never goes negative.
LONG SelSampleRate();
LONG SelTickToSample(CSEQ* pSeq, LONG lTick);
LONG SelSampleToTick(CSEQ* pSeq, LONG lSample);
// an event's first sample: for audio its exact start (its tick's sample less its tick offset)
LONG SelEventStartSample(CSEQ* pSeq, const CEVENT& e);
