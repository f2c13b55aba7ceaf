/*
 * Mirrors each visited event within From and Thru, then puts the clips back in time order. Apply
 * saves both bounds first, because Visit computes every new time from them.
 */
#include "core/cmds/retrogradecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/sortclips.h"

int CRetrogradeCmd::GetCommandId() { return IDM_EDIT_RETROGRADE; }

BOOL CRetrogradeCmd::Apply(CSelection* pWork)
{
    m_lFrom = pWork->GetFrom();
    m_lThru = pWork->GetThru();
    return pWork->ForEachEvent(this) && pWork->ForEachClip(this) && SortTouchedClips(m_touched);
}

int CRetrogradeCmd::Visit(CSelection* pSel, CSTREAM* pClip, int nIndex)
{
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    CEVENT e = pClip->GETAT(nIndex);
    LONG d = e.GETTICKDURATION(pSel->GetSeq());
    // With From 0 and Thru 480, an event at 100 lasting 50 ends at 150 and therefore starts at
    // 330.
    LONG t = m_lFrom + m_lThru - e.GETTIME() - d;
    // an event that reaches past Thru would start before From: not before tick 0
    e.SETTIME(t < 0 ? 0 : t > SEQ_MAXTIME ? SEQ_MAXTIME : t);
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

int CRetrogradeCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
