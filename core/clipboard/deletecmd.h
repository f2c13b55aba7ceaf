// Delete: removes what the selection holds, whole tracks, clips or events;
// a time range also takes the tempo changes (but the first), meter/key
// changes (but the first) and markers in it. It asks nothing and copies nothing.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"
#include <vector>

class CDeleteCmd : public CEditCmd, public ITrackVisitor, public IClipVisitor, public IEventVisitor,
                   public ITempoVisitor, public IMeterKeyVisitor, public IMarkerVisitor {
public:
    CDeleteCmd() : m_nKind(0), m_nMapWalk(0) {}
    int GetCommandId() override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;

    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, int nIndex) override;   // the map of m_nMapWalk

private:
    BOOL RemoveEmptiedClips();
    int m_nKind;
    int m_nMapWalk;
    std::vector<CSTREAM*> m_touched;    // the clips events were deleted from
};
