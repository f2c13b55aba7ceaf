/*
 * Forwards the CSelection interface to one of two owned parts, picked by bTimeSelect through
 * Active() on every call. Queries and selecting reach the active part alone, while SetSeq,
 * ReplaceClip and ExchangeClip go to both, so the idle part stays in step for when the flag
 * changes. Either part can be null, after a failed allocation or a construction without a
 * sequence, and the forwarders then return a neutral value.
 */
#include "audio/view/audselection.h"
#include <new>
#include "tarvek.h"

CAudSelection::CAudSelection(CSEQ* pSeq) : CSelection(pSeq)
{
    if (!pSeq)
        return;
    pEvents = new (std::nothrow) CAudioEventSelection(pSeq, EVMASK_AUDIO);
    pTime = new (std::nothrow) CSampleTimeSelection(pSeq);
}

CAudSelection::~CAudSelection()
{
    delete pEvents;
    delete pTime;
}

CSelection* CAudSelection::Active() const
{
    return bTimeSelect ? (CSelection*)pTime : (CSelection*)pEvents;
}

BOOL CAudSelection::ForEachClipOfActivePart(IClipVisitor* pVisitor)
{
    CSelection* p = Active();
    // ForEachClip of this class visits nothing, so a caller that wants the clips must come here.
    // TRUE without a part means the walk was not stopped.
    return p ? p->ForEachClip(pVisitor) : TRUE;
}

CSelection* CAudSelection::Clone(CSEQ* pSeq)
{
    CAudSelection* p = new (std::nothrow) CAudSelection(nullptr);
    if (!p)
        return nullptr;
    // The constructor was given null to keep it from allocating parts that the next lines would
    // replace, so the sequence is set by hand.
    p->m_pSeq = pSeq;
    p->pEvents = pEvents ? dynamic_cast<CAudioEventSelection*>(pEvents->Clone(pSeq)) : nullptr;
    p->pTime = pTime ? dynamic_cast<CSampleTimeSelection*>(pTime->Clone(pSeq)) : nullptr;
    // Both parts are required, even the idle one; deleting the copy frees whichever part was made.
    if (!p->pEvents || !p->pTime) {
        delete p;
        return nullptr;
    }
    p->bTimeSelect = bTimeSelect;
    return p;
}

// Declares pPart and leaves the function when there is none; with an empty argument it becomes a
// plain return for void functions. It expands to several statements, so it cannot be the body of
// an if without braces.
#define ACTIVE_OR(value) CSelection* pPart = Active(); if (!pPart) return value

BOOL CAudSelection::IsEmpty() { ACTIVE_OR(TRUE); return pPart->IsEmpty(); }
long CAudSelection::GetFrom() { ACTIVE_OR(0); return pPart->GetFrom(); }
long CAudSelection::GetThru()
{
    ACTIVE_OR(0);
    // Only Thru is converted from samples; GetFrom passes on the part's own tick.
    return SelSampleToTick(m_pSeq, pPart->GetThruSample());
}
long CAudSelection::GetFromSample() { ACTIVE_OR(0); return pPart->GetFromSample(); }
long CAudSelection::GetThruSample() { ACTIVE_OR(0); return pPart->GetThruSample(); }
int CAudSelection::GetKind() { ACTIVE_OR(SELKIND_EVENTS); return pPart->GetKind(); }
BOOL CAudSelection::CanSelectByTime() { ACTIVE_OR(FALSE); return pPart->CanSelectByTime(); }
void CAudSelection::SelectAll() { ACTIVE_OR(); pPart->SelectAll(); }
void CAudSelection::SelectNone() { ACTIVE_OR(); pPart->SelectNone(); }
void CAudSelection::SelectByTime(long lFrom, long lThru) { ACTIVE_OR(); pPart->SelectByTime(lFrom, lThru); }
BOOL CAudSelection::HasTracks() { ACTIVE_OR(FALSE); return pPart->HasTracks(); }
BOOL CAudSelection::IsTrackSelected(int nTrack) { ACTIVE_OR(FALSE); return pPart->IsTrackSelected(nTrack); }
BOOL CAudSelection::ForEachTrack(ITrackVisitor* pVisitor) { ACTIVE_OR(TRUE); return pPart->ForEachTrack(pVisitor); }
BOOL CAudSelection::HasClips() { ACTIVE_OR(FALSE); return pPart->HasClips(); }
BOOL CAudSelection::IsClipSelected(CSTREAM* pClip) { ACTIVE_OR(FALSE); return pPart->IsClipSelected(pClip); }
BOOL CAudSelection::HasEvents() { ACTIVE_OR(FALSE); return pPart->HasEvents(); }
BOOL CAudSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    ACTIVE_OR(FALSE);
    return pPart->IsEventSelected(pClip, nIndex, nUnits, plStart, plEnd);
}
BOOL CAudSelection::ForEachEvent(IEventVisitor* pVisitor) { ACTIVE_OR(TRUE); return pPart->ForEachEvent(pVisitor); }

// the commands work on a clone of the active part
BOOL CAudSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    // On FALSE for a missing part, neither output pointer has been written.
    ACTIVE_OR(FALSE);
    return pPart->MakeSnapshot(ppShadow, ppWork);
}

void CAudSelection::SetSeq(CSEQ* pSeq)
{
    CSelection::SetSeq(pSeq);
    if (pEvents) pEvents->SetSeq(pSeq);
    if (pTime) pTime->SetSeq(pSeq);
}

void CAudSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    if (pEvents) pEvents->ReplaceClip(pOld, pClone);
    if (pTime) pTime->ReplaceClip(pOld, pClone);
}

// part by part with the other composite's
void CAudSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    CAudSelection* pO = dynamic_cast<CAudSelection*>(pOther);
    if (!pO)
        return;
    if (pEvents && pO->pEvents) pEvents->ExchangeClip(pO->pEvents, pClip, pClone);
    if (pTime && pO->pTime) pTime->ExchangeClip(pO->pTime, pClip, pClone);
}
