// Whole clips, newest addition first. Every clip held has this selection's
// sink, so a clip the engine destroys leaves by itself.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "core/selection.h"

class CClipSelection : public CSelection, public ISTREAMADVISESINK {
public:
    explicit CClipSelection(CSEQ* pSeq);
    ~CClipSelection() override;

    BOOL AddClip(CSTREAM* pClip);                   // no test for duplicates
    BOOL RemoveClip(CSTREAM* pClip);                // FALSE when it was not held
    void RemoveAllClips();
    void SelectAllClips() { SelectAll(); }
    int GetClipCount() const { return m_clips.GETCOUNT(); }
    // Index 0 is the newest clip. An AddClip shifts the others by one, so an index can't be kept
    // across it.
    CSTREAM* GetClipAt(int i) const { return m_clips.GETAT(i); }

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override { return m_clips.ISEMPTY(); }
    long GetFrom() override;
    long GetThru() override;
    long GetFromSample() override;
    long GetThruSample() override;
    int GetKind() override { return SELKIND_CLIPS; }
    // SelectByTime still replaces the selection when it is called; it takes whole clips and
    // doesn't cut them at the range.
    BOOL CanSelectByTime() override { return FALSE; }
    void SelectAll() override;
    void SelectNone() override { RemoveAllClips(); }
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;
    BOOL HasTracks() override { return HasClips(); }
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override { return !m_clips.ISEMPTY(); }
    BOOL IsClipSelected(CSTREAM* pClip) override;
    BOOL ForEachClip(IClipVisitor* pVisitor) override;
    BOOL HasEvents() override;
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    // Sets both outputs on TRUE and neither on FALSE.
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    // Does nothing when pClone is NULL or pOld isn't held.
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    // Does nothing when pClone is given or pOther is another kind of selection.
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

    void ONSTREAMDESTROYED(CSTREAM* pStream) override;

private:
    // The clips are not owned. Change the list through AddClip and RemoveClip, so that an entry
    // has its sink; without one, a destroyed clip would leave a stale pointer here.
    CSTREAMPTRARRAY m_clips;
};
