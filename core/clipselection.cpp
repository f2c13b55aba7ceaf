/*
 * Holds a list of whole clips and keeps an advise sink on each, so list and sinks must change
 * together; AddClip, RemoveClip, RemoveAllClips and the destroy notification see to that. The
 * walks over tracks, clips and events hand the list's contents to visitors, which may destroy what
 * they visit. MakeSnapshot builds the same selection over clones in a shadow song, while
 * ReplaceClip and ExchangeClip swap clips or hand them to another selection.
 */
#include "core/clipselection.h"
#include <new>
#include "core/shadow.h"
#include "core/timeselection.h"

CClipSelection::CClipSelection(CSEQ* pSeq) : CSelection(pSeq), m_clips(16)
{
}

CClipSelection::~CClipSelection()
{
    // A clip that outlives the selection must not keep a sink pointing at a dead object.
    RemoveAllClips();
}

BOOL CClipSelection::AddClip(CSTREAM* pClip)
{
    // The sink goes on first and comes off again if the insert fails, so a failed call leaves
    // nothing behind. Index 0 puts the newest clip in front and moves the others up by one.
    if (!pClip || !pClip->ADVISE(this))
        return FALSE;
    if (!m_clips.INSERTAT(0, pClip)) {
        pClip->UNADVISE(this);
        return FALSE;
    }
    return TRUE;
}

BOOL CClipSelection::RemoveClip(CSTREAM* pClip)
{
    if (!pClip || !m_clips.REMOVE(pClip))
        return FALSE;
    pClip->UNADVISE(this);
    return TRUE;
}

void CClipSelection::RemoveAllClips()
{
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        m_clips.GETAT(i)->UNADVISE(this);
    m_clips.REMOVEALL();
}

CSelection* CClipSelection::Clone(CSEQ* pSeq)
{
    CClipSelection* p = new (std::nothrow) CClipSelection(pSeq);
    if (!p)
        return NULL;
    // AddClip inserts at the front, so the copy holds the clips in reverse order: A, B, C becomes
    // C, B, A. One clip that can't be added drops the whole copy.
    for (int i = 0; i < m_clips.GETCOUNT(); i++) {
        if (!p->AddClip(m_clips.GETAT(i))) {
            delete p;
            return NULL;
        }
    }
    return p;
}

long CClipSelection::GetFrom()
{
    long l = 0;
    for (int i = 0; i < m_clips.GETCOUNT(); i++) {
        long t = m_clips.GETAT(i)->GETSTARTTIME();
        // The first clip must set the value, because the starting 0 would beat any later start.
        // With no clips the answer is 0.
        if (i == 0 || t < l) l = t;
    }
    return l;
}

// the last event's time, not the clip's end
long CClipSelection::GetThru()
{
    long l = 0;
    for (int i = 0; i < m_clips.GETCOUNT(); i++) {
        CSTREAM* p = m_clips.GETAT(i);
        // Takes the last event as the latest, which needs the clip in time order. Empty clips are
        // passed over.
        if (p->GETCOUNT() && p->GETAT(p->GETCOUNT() - 1).GETTIME() > l)
            l = p->GETAT(p->GETCOUNT() - 1).GETTIME();
    }
    return l;
}

long CClipSelection::GetFromSample()
{
    return SelTickToSample(m_pSeq, GetFrom());
}

long CClipSelection::GetThruSample()
{
    long l = 0;
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        if (m_clips.GETAT(i)->GETENDTIME() > l)
            l = m_clips.GETAT(i)->GETENDTIME();
    return SelTickToSample(m_pSeq, l);
}

void CClipSelection::SelectAll()
{
    for (int t = 0; m_pSeq && t < m_pSeq->m_tracks.GETCOUNT(); t++) {
        CTRACK* pTrack = m_pSeq->m_tracks[t];
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++)
            if (!IsClipSelected(pTrack->m_streams[c]))
                AddClip(pTrack->m_streams[c]);
    }
}

// Only clips wholly inside; a range that ends before it starts changes nothing.
void CClipSelection::SelectByTime(long lFrom, long lThru)
{
    if (lFrom > lThru)
        return;
    RemoveAllClips();
    for (int t = 0; m_pSeq && t < m_pSeq->m_tracks.GETCOUNT(); t++) {
        CTRACK* pTrack = m_pSeq->m_tracks[t];
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* p = pTrack->m_streams[c];
            // With a range of 0 to 960, a clip from 480 to 960 is taken and one from 480 to 961 is
            // not.
            if (p->GETSTARTTIME() >= lFrom && p->GETENDTIME() <= lThru)
                AddClip(p);
        }
    }
}

// The old song may be destroyed after this selection is gone: no sink may stay on its clips.
void CClipSelection::SetSeq(CSEQ* pSeq)
{
    RemoveAllClips();
    m_pSeq = pSeq;
}

BOOL CClipSelection::IsTrackSelected(int nTrack)
{
    for (int i = 0; i < m_clips.GETCOUNT(); i++) {
        CTRACK* pTrack = m_clips.GETAT(i)->GETTRACK();
        if (pTrack && pTrack->m_nNumber == nTrack)
            return TRUE;
    }
    return FALSE;
}

BOOL CClipSelection::ForEachTrack(ITrackVisitor* pVisitor)
{
    // The numbers are gathered before the visitor runs, so it may change the clip list without
    // upsetting this loop.
    TrackNumberSet tracks(16);
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        if (CTRACK* pTrack = m_clips.GETAT(i)->GETTRACK())
            tracks.Add(pTrack->m_nNumber);
    return ForEachNumberedTrack(this, m_pSeq, tracks, pVisitor);
}

BOOL CClipSelection::IsClipSelected(CSTREAM* pClip)
{
    int i;
    return pClip && m_clips.FIND(pClip, &i);
}

// A visitor that destroys its clip answers 1: the sink has taken it out already.
BOOL CClipSelection::ForEachClip(IClipVisitor* pVisitor)
{
    for (int i = 0; i < m_clips.GETCOUNT();) {
        CSTREAM* p = m_clips.GETAT(i);
        int r = pVisitor->Visit(this, p);
        if (r == VISIT_STOP)
            return FALSE;
        // After a removal the next clip has slid into slot i, so i stays. If the slot still holds
        // p, i must advance or the loop would visit p for ever.
        if (r != VISIT_REMOVED || m_clips.GETAT(i) == p)
            i++;
    }
    return TRUE;
}

BOOL CClipSelection::HasEvents()
{
    for (int i = 0; i < m_clips.GETCOUNT(); i++)
        if (!m_clips.GETAT(i)->ISEMPTY())
            return TRUE;
    return FALSE;
}

BOOL CClipSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    if (!IsClipSelected(pClip) || nIndex < 0 || nIndex >= pClip->GETCOUNT())
        return FALSE;
    const CEVENT& e = pClip->GETAT(nIndex);
    CSEQ* pSeq = pClip->GETSEQ();
    // The answer depends on the clip being held, not on the single event. Units other than ticks
    // and samples leave the outputs untouched, and either pointer may be NULL.
    if (nUnits == SELUNITS_TICKS) {
        if (plStart) *plStart = e.GETTIME();
        if (plEnd) *plEnd = e.GETTIME() + e.GETTICKDURATION(pSeq);
    } else if (nUnits == SELUNITS_SAMPLES) {
        LONG s = e.GETSAMPLETIME(pSeq);
        if (plStart) *plStart = s;
        if (plEnd) *plEnd = s + e.GETSAMPLEDURATION(pSeq);
    }
    return TRUE;
}

BOOL CClipSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    for (int c = 0; c < m_clips.GETCOUNT();) {
        CSTREAM* p = m_clips.GETAT(c);
        BOOL bGone = FALSE;
        for (int i = 0; i < p->GETCOUNT();) {
            int r = pVisitor->Visit(this, p, i);
            if (r == VISIT_STOP)
                return FALSE;
            // Compares the pointer without touching p, which may be freed by now. After the break
            // c stays, as the next clip has taken this slot.
            if (m_clips.GETAT(c) != p) {        // the visitor destroyed the clip
                bGone = TRUE;
                break;
            }
            if (r != VISIT_REMOVED)
                i++;
        }
        if (!bGone)
            c++;
    }
    return TRUE;
}

BOOL CClipSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CClipSelection* pWork = new (std::nothrow) CClipSelection(pShadow->m_pShadow);
    BOOL bOk = pWork != NULL;
    for (int i = 0; bOk && i < m_clips.GETCOUNT(); i++) {
        CSTREAM* pClone = NULL;
        bOk = ShadowCloneStream(pShadow, m_clips.GETAT(i), &pClone) && pClone && pWork->AddClip(pClone);
    }
    // pWork goes before the shadow so that its sinks come off the clones first. The outputs are
    // not written on failure.
    if (!bOk) {
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

void CClipSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    if (pClone && RemoveClip(pOld))
        AddClip(pClone);
}

// A clip with a clone keeps its identity; a moved clip goes to the side that lacks it.
void CClipSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    CClipSelection* pO = dynamic_cast<CClipSelection*>(pOther);
    if (pClone || !pO || !pClip)
        return;
    // The else is needed: with two separate tests, a clip just handed to pO would be found there
    // and taken back.
    if (RemoveClip(pClip))
        pO->AddClip(pClip);
    else if (pO->RemoveClip(pClip))
        AddClip(pClip);
}

void CClipSelection::ONSTREAMDESTROYED(CSTREAM* pStream)
{
    // No UNADVISE here, since the stream itself is going; the entry just has to leave the list.
    m_clips.REMOVE(pStream);
}
