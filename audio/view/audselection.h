// The Audio view's selection: audio events or a sample range on a set of
// tracks, both kept, one active; every operation goes to the active part.
#pragma once
#include <windows.h>
#include "core/audioselection.h"

class CAudSelection : public CSelection {
public:
    explicit CAudSelection(CSEQ* pSeq);         // null: the parts come from Clone
    ~CAudSelection() override;

    WORD bTimeSelect = 0;                       // 1: the sample range is active
    CAudioEventSelection* pEvents = nullptr;
    CSampleTimeSelection* pTime = nullptr;

    CSelection* Active() const;
    // the active part's clips
    BOOL ForEachClipOfActivePart(IClipVisitor* pVisitor);

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override;
    long GetFrom() override;
    // Thru from the active part's samples, so it covers the end of the audio
    long GetThru() override;
    long GetFromSample() override;
    long GetThruSample() override;
    int GetKind() override;
    BOOL CanSelectByFilter() override { return FALSE; }
    BOOL CanSelectByTime() override;
    void SelectAll() override;
    void SelectNone() override;
    void SelectByFilter() override {}
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;
    void Rescale(int, int) override {}
    BOOL HasTracks() override;
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override;
    BOOL IsClipSelected(CSTREAM* pClip) override;
    BOOL ForEachClip(IClipVisitor*) override { return TRUE; }
    BOOL HasEvents() override;
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;
};
