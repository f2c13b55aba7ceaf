#include "core/clipboard/deletecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "core/shadow.h"
#include "core/timeselection.h"
#include "core/cmds/sortclips.h"
#include "shell/dialogs/msgbox.h"

enum { MAPWALK_TEMPO, MAPWALK_METER, MAPWALK_MARKER };

int CDeleteCmd::GetCommandId() { return IDM_EDIT_DELETE; }

// the maps are removed from in the shadow's own copies, so Undo brings them back
BOOL CDeleteCmd::Prepare(CSelection*, CShadowSeq* pShadow)
{
    return ShadowCopyTempoMap(pShadow) && ShadowCopyMeterMap(pShadow) && ShadowCopyMarkerMap(pShadow);
}

BOOL CDeleteCmd::Apply(CSelection* pWork)
{
    m_nKind = pWork->GetKind();
    BOOL bOk;
    switch (m_nKind) {
    case SELKIND_TRACKS: bOk = pWork->ForEachTrack(this); break;
    case SELKIND_CLIPS:  bOk = pWork->ForEachClip(this); break;
    case SELKIND_EVENTS: bOk = pWork->ForEachEvent(this) && pWork->ForEachClip(this) && RemoveEmptiedClips(); break;
    default:             bOk = TRUE; break;     // rows of the maps alone: their walks below
    }
    // Only a time range, or rows picked in a map's own view, take the maps
    // with it. Events and clips are what the user picked: the tempo changes,
    // meter/keys and markers between them (or at 0, once the deleted clips
    // have left the range empty) stay.
    BOOL bRange = m_nKind == SELKIND_OTHER || dynamic_cast<CTrackRangeSelection*>(pWork) != NULL;
    if (bOk && bRange) {
        m_nMapWalk = MAPWALK_TEMPO;
        bOk = pWork->ForEachTempo(this);
    }
    if (bOk && bRange) {
        m_nMapWalk = MAPWALK_METER;
        bOk = pWork->ForEachMeterKey(this);
    }
    if (bOk && bRange) {
        m_nMapWalk = MAPWALK_MARKER;
        bOk = pWork->ForEachMarker(this);
    }
    if (!bOk)
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    return bOk;
}

int CDeleteCmd::Visit(CSelection*, CTRACK* pTrack)
{
    // the clip clones go with the track: the shadow must not keep them
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++)
        DropStreamClone(pTrack->m_streams[i]);
    DropTrackClone(pTrack);
    CTRACK::DESTROY(pTrack);
    return VISIT_REMOVED;
}

// a clip emptied whose start lies before the range: the clip walk no longer meets it
BOOL CDeleteCmd::RemoveEmptiedClips()
{
    for (CSTREAM* pClip : m_touched)
        if (pClip->ISEMPTY()) {
            DropStreamClone(pClip);
            CSTREAM::DESTROY(pClip);
        }
    m_touched.clear();
    return TRUE;
}

int CDeleteCmd::Visit(CSelection*, CSTREAM* pClip)
{
    if (m_nKind == SELKIND_EVENTS && !pClip->ISEMPTY())
        return VISIT_NEXT;
    ForgetTouched(m_touched, pClip);
    DropStreamClone(pClip);
    CSTREAM::DESTROY(pClip);
    return VISIT_REMOVED;
}

int CDeleteCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    return pClip->REMOVEAT(nIndex, 1) ? VISIT_REMOVED : VISIT_STOP;
}

int CDeleteCmd::Visit(CSelection* pSel, int nIndex)
{
    CSEQ* pSeq = pSel->GetSeq();
    switch (m_nMapWalk) {
    case MAPWALK_TEMPO:
        if (nIndex == 0) return VISIT_NEXT;
        return pSeq->m_pTempoMap->REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
    case MAPWALK_METER:
        if (nIndex == 0) return VISIT_NEXT;
        return pSeq->m_meterMap.REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
    }
    return pSeq->m_markerMap.REMOVEAT(nIndex) ? VISIT_REMOVED : VISIT_STOP;
}
