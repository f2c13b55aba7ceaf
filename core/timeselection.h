// A time range From..Thru over a set of tracks named by number, optionally
// narrowed to the events that pass the "Select Some" filter. Numbers and times
// hold on a shadow song as well as on the song.
#pragma once
#include <windows.h>
#include "core/selection.h"

// What the selections of a range in ticks and in samples share: a set of
// tracks by number, and the clips of those tracks that meet the range (each
// kind says which do).
class CTrackRangeSelection : public CSelection {
public:
    explicit CTrackRangeSelection(CSEQ* pSeq) : CSelection(pSeq), m_tracks(16) {}
    virtual BOOL IsClipInRange(CSTREAM* pClip) = 0;
    void SelectTrack(int nTrack, BOOL bSelect);
    BOOL HasTracks() override { return !m_tracks.IsEmpty(); }
    BOOL IsTrackSelected(int nTrack) override { return m_tracks.Contains(nTrack); }
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override;
    BOOL IsClipSelected(CSTREAM* pClip) override;
    BOOL ForEachClip(IClipVisitor* pVisitor) override;

protected:
    CTRACK* SelectedTrack(int i);                   // of set index i; NULL when the song lacks it
    TrackNumberSet m_tracks;
};

class CTimeSelection : public CTrackRangeSelection {
public:
    explicit CTimeSelection(CSEQ* pSeq);
    ~CTimeSelection() override;

    void SetSelFrom(long lFrom);                    // Thru follows up; the filter goes off
    void SetSelThru(long lThru);                    // From follows down; the filter goes off
    BOOL IsFiltered() const { return m_bFilter != 0; }
    void SetFiltered(BOOL b) { m_bFilter = b ? 1 : 0; }
    BOOL IsClipInRange(CSTREAM* pClip) override;

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override;
    long GetFrom() override { return m_lFrom; }
    long GetThru() override { return m_lThru; }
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
    BOOL HasEvents() override;
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}   // it holds no clips

private:
    BOOL EventInRange(CSTREAM* pClip, int nIndex);

    long m_lFrom;
    long m_lThru;
    WORD m_bFilter;
};

// The walks shared by the time selections: answer 1 of a track visitor over a
// set of numbers, and the tracks of a song, in set order.
BOOL ForEachNumberedTrack(CSelection* pSel, CSEQ* pSeq, TrackNumberSet& tracks, ITrackVisitor* pVisitor);
