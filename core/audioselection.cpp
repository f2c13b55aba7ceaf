/*
 * Answers selection questions for audio in two different ways. The first class forwards each
 * request to the per-clip selections already held in m_streams and merges their answers. The
 * second stores only a sample range and track numbers, and finds the matching events in the song
 * anew on each call: IsClipInRange filters whole clips, then EventSamples gives the bounds that
 * are compared with the range. Its setters keep From at or below Thru, and the other methods rely
 * on that order. Clone and MakeSnapshot carry the range and the track numbers to another song and
 * leave the caller owning the new objects.
 */
#include "core/audioselection.h"
#include <new>
#include "tarvek.h"
#include "core/shadow.h"
#include "core/timeselection.h"

// ---------------------------------------------------------------------------
// Audio events

CAudioEventSelection::CAudioEventSelection(CSEQ* pSeq, int nKindMask)
    : CEventSelection(pSeq, (CINTTOTRACKPTRDICT*)NULL, nKindMask, NULL)
{
}

// Carries over only the kind mask, not the clips; NULL when there is no memory.
CEventSelection* CAudioEventSelection::NewLike(CSEQ* pSeq)
{
    return new (std::nothrow) CAudioEventSelection(pSeq, m_nKindMask);
}

// Despite the name, nIndex picks a single event. The overall range is recalculated only after the
// per-clip selection accepted the change, so a refused call leaves it as it was.
BOOL CAudioEventSelection::SelectRange(CSTREAM* pClip, int nIndex)
{
    int i = FindStream(pClip);
    if (i < 0 || !GetStream(i)->SelectEvent(nIndex, TRUE))
        return FALSE;
    RecalcRange();
    return TRUE;
}

// The mirror of SelectRange. The range is recalculated here too, because the event taken out may
// have been the one that set an end of it.
BOOL CAudioEventSelection::DeselectRange(CSTREAM* pClip, int nIndex)
{
    int i = FindStream(pClip);
    if (i < 0 || !GetStream(i)->SelectEvent(nIndex, FALSE))
        return FALSE;
    RecalcRange();
    return TRUE;
}

long CAudioEventSelection::GetFromSample()
{
    // bAny marks the first non-empty clip, since 0 is both the start value and a valid position.
    // With clips starting at 4000 and 1500, l becomes 4000, then 1500; without bAny it would stay
    // 0. The result is also 0 when nothing is selected.
    BOOL bAny = FALSE;
    long l = 0;
    for (int i = 0; i < m_streams.GetCount(); i++) {
        CStreamEventSelection* p = GetStream(i);
        if (p->IsEmpty())
            continue;
        long s = p->GetFromSample();
        if (!bAny || s < l) l = s;
        bAny = TRUE;
    }
    return l;
}

long CAudioEventSelection::GetThruSample()
{
    // A maximum needs no such flag: starting from 0, ends at 3000 and 2500 give 3000, and an empty
    // selection gives 0.
    long l = 0;
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty() && GetStream(i)->GetThruSample() > l)
            l = GetStream(i)->GetThruSample();
    return l;
}

// Only the clips the view has given a per-clip selection.
void CAudioEventSelection::SelectAll()
{
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->SelectAll();
    // The range is set to the whole song without asking the clips, so it can be wider than the
    // selected events.
    m_lFrom = 0;
    m_lThru = m_pSeq ? m_pSeq->GETENDTIME() : 0;
}

void CAudioEventSelection::SelectByTime(long lFrom, long lThru)
{
    // A reversed range is ignored and the earlier selection stays; equal ends are accepted.
    if (lFrom > lThru)
        return;
    for (int i = 0; i < m_streams.GetCount(); i++)
        GetStream(i)->SelectByTime(lFrom, lThru);
    m_lFrom = lFrom;
    m_lThru = lThru;
}

BOOL CAudioEventSelection::IsTrackSelected(int nTrack)
{
    for (int i = 0; i < m_streams.GetCount(); i++)
        if (!GetStream(i)->IsEmpty() && GetStream(i)->IsTrackSelected(nTrack))
            return TRUE;
    return FALSE;
}

BOOL CAudioEventSelection::ForEachTrack(ITrackVisitor* pVisitor)
{
    // Track numbers are collected before the first visit, so this loop over m_streams has ended
    // when visitor code runs. Clips that are in no track are left out.
    TrackNumberSet tracks(16);
    for (int i = 0; i < m_streams.GetCount(); i++) {
        CSTREAM* pClip = GetStream(i)->GetClip();
        if (pClip && pClip->GETTRACK())
            tracks.Add(pClip->GETTRACK()->m_nNumber);
    }
    return ForEachNumberedTrack(this, m_pSeq, tracks, pVisitor);
}

// The direct pair, else (with a clone) the crossed one; no per-clip selection is made.
void CAudioEventSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    CAudioEventSelection* pO = dynamic_cast<CAudioEventSelection*>(pOther);
    if (!pO || !pClip)
        return;
    // In the direct pair this selection knows pClip and the other knows pClone; in the crossed
    // pair it is the reverse. Without a clone both must know pClip. If only one side is found,
    // nothing is exchanged.
    int i = FindStream(pClip);
    int k = pO->FindStream(pClone ? pClone : pClip);
    if (pClone && (i < 0 || k < 0)) {
        i = FindStream(pClone);
        k = pO->FindStream(pClip);
    }
    if (i >= 0 && k >= 0)
        GetStream(i)->ExchangeClip(pO->GetStream(k), pClip, pClone);
}

// ---------------------------------------------------------------------------
// Sample positions

CSampleTimeSelection::CSampleTimeSelection(CSEQ* pSeq) : CTrackRangeSelection(pSeq), m_lFrom(0), m_lThru(0)
{
}

CSampleTimeSelection::~CSampleTimeSelection()
{
    m_tracks.RemoveAll();
}

// Negative positions become 0. On a range of 100 to 200, a From of 300 gives 300 to 300.
void CSampleTimeSelection::SetSelFrom(long lSample)
{
    m_lFrom = lSample < 0 ? 0 : lSample;
    if (m_lThru < m_lFrom)
        m_lThru = m_lFrom;
}

// On a range of 100 to 200, a Thru of 50 gives 50 to 50.
void CSampleTimeSelection::SetSelThru(long lSample)
{
    m_lThru = lSample < 0 ? 0 : lSample;
    if (m_lFrom > m_lThru)
        m_lFrom = m_lThru;
}

// A coarse test that includes both ends: with a range of 1000 to 2000, a clip that starts at 2000
// still passes. Callers test the single events afterwards.
BOOL CSampleTimeSelection::IsClipInRange(CSTREAM* pClip)
{
    return pClip && SelTickToSample(m_pSeq, pClip->GETENDTIME()) >= m_lFrom
        && SelTickToSample(m_pSeq, pClip->GETSTARTTIME()) <= m_lThru;
}

// At the selection's own rate, so event and range positions compare alike; an
// audio event's length is the audio engine's sample count.
void CSampleTimeSelection::EventSamples(const CEVENT& e, LONG* plStart, LONG* plEnd)
{
    *plStart = SelEventStartSample(m_pSeq, e);
    // For other kinds the end tick is converted as a song position, rather than converting the
    // length and adding it to the start.
    if (e.GETKIND() == EVK_AUDIO)
        *plEnd = *plStart + e.GETSAMPLEDURATION(m_pSeq);
    else
        *plEnd = SelTickToSample(m_pSeq, e.GETTIME() + e.GETTICKDURATION(m_pSeq));
}

// The sample positions are copied unchanged, whatever song is given. A copy that could not take
// every track number is deleted, so the caller gets a full clone or NULL.
CSelection* CSampleTimeSelection::Clone(CSEQ* pSeq)
{
    CSampleTimeSelection* p = new (std::nothrow) CSampleTimeSelection(pSeq);
    if (!p)
        return NULL;
    p->m_lFrom = m_lFrom;
    p->m_lThru = m_lThru;
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        if (!p->m_tracks.Add(m_tracks.GetAt(i))) {
            delete p;
            return NULL;
        }
    }
    return p;
}

// Adds every track of the song to the set. Without a song the range becomes 0 to 0 and no track is
// added.
void CSampleTimeSelection::SelectAll()
{
    m_lFrom = 0;
    m_lThru = m_pSeq ? SelTickToSample(m_pSeq, m_pSeq->GETENDTIME()) : 0;
    for (int i = 0; m_pSeq && i < m_pSeq->m_tracks.GETCOUNT(); i++)
        m_tracks.Add(m_pSeq->m_tracks[i]->m_nNumber);
}

// The range collapses to the song's m_lNow, but it is the emptied track set that leaves no events
// selected.
void CSampleTimeSelection::SelectNone()
{
    m_lFrom = m_lThru = m_pSeq ? SelTickToSample(m_pSeq, m_pSeq->m_lNow) : 0;
    m_tracks.RemoveAll();
}

void CSampleTimeSelection::SelectByTime(long lFrom, long lThru)
{
    // Each setter may move the other end, yet the result is right for ordered input: from 100 to
    // 200, asking for 500 to 800 gives 500 to 500, then 500 to 800. Reversed input, 800 to 500,
    // ends as 500 to 500.
    SetSelFrom(SelTickToSample(m_pSeq, lFrom));
    SetSelThru(SelTickToSample(m_pSeq, lThru));
}

// The track numbers belonged to the old song and are dropped; the sample range is kept.
void CSampleTimeSelection::SetSeq(CSEQ* pSeq)
{
    m_pSeq = pSeq;
    m_tracks.RemoveAll();
}

// An event that ends exactly at From counts for IsEventSelected only.
BOOL CSampleTimeSelection::HasEvents()
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        CTRACK* pTrack = SelectedTrack(i);
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams[c];
            if (!IsClipInRange(pClip))
                continue;
            for (int k = 0; k < pClip->GETCOUNT(); k++) {
                LONG s, e;
                EventSamples(pClip->GETAT(k), &s, &e);
                // Leaving the loop here relies on the clip's events being ordered by start.
                if (s > m_lThru)
                    break;
                if (e > m_lFrom)
                    return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CSampleTimeSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    // Both output pointers are optional, and units other than samples or ticks leave them
    // unwritten. With a range of 1000 to 2000, an event from 500 to 1500 reports 1000 to 1500.
    if (!IsClipSelected(pClip) || nIndex < 0 || nIndex >= pClip->GETCOUNT())
        return FALSE;
    const CEVENT& ev = pClip->GETAT(nIndex);
    LONG s, e;
    EventSamples(ev, &s, &e);
    if (e < m_lFrom || s > m_lThru)
        return FALSE;
    if (nUnits == SELUNITS_SAMPLES) {
        if (plStart) *plStart = s > m_lFrom ? s : m_lFrom;
        if (plEnd) *plEnd = e < m_lThru ? e : m_lThru;
    } else if (nUnits == SELUNITS_TICKS) {
        // The event's own ticks are compared with the converted range, so an end that is not cut
        // keeps its exact tick instead of going through samples and back.
        LONG t = ev.GETTIME(), tEnd = t + ev.GETTICKDURATION(m_pSeq);
        LONG tFrom = GetFrom(), tThru = GetThru();
        if (plStart) *plStart = t > tFrom ? t : tFrom;
        if (plEnd) *plEnd = tEnd < tThru ? tEnd : tThru;
    }
    return TRUE;
}

BOOL CSampleTimeSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        for (int c = 0;;) {
            // The track and the clip count are read again on each pass, because the visitor may
            // remove clips or the track itself.
            CTRACK* pTrack = SelectedTrack(i);
            if (!pTrack || c >= pTrack->m_streams.GETCOUNT())
                break;
            CSTREAM* pClip = pTrack->m_streams[c];
            if (!IsClipInRange(pClip)) {
                c++;
                continue;
            }
            BOOL bGone = FALSE;
            for (int k = 0; k < pClip->GETCOUNT();) {
                LONG s, e;
                EventSamples(pClip->GETAT(k), &s, &e);
                if (s > m_lThru)
                    break;
                if (e <= m_lFrom) {
                    k++;
                    continue;
                }
                int r = pVisitor->Visit(this, pClip, k);
                if (r == VISIT_STOP)
                    return FALSE;
                // The track is compared first, so pTrack is only used while it is still the
                // selected one. If slot c holds another clip now, c is not advanced: when clip A
                // is removed from A, B, then B sits in slot 0 and is examined next.
                if (SelectedTrack(i) != pTrack || pTrack->m_streams.GETAT(c) != pClip) {
                    bGone = TRUE;
                    break;
                }
                // After a removal the next event has moved down to index k, so k must stay or that
                // event would be skipped.
                if (r != VISIT_REMOVED)
                    k++;
            }
            if (!bGone)
                c++;
        }
    }
    return TRUE;
}

// Builds a shadow song holding the selected tracks and their clips in range, plus an equal
// selection that works on it. The output pointers are written only on success, and the caller then
// owns both objects.
BOOL CSampleTimeSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CSampleTimeSelection* pWork = new (std::nothrow) CSampleTimeSelection(pShadow->m_pShadow);
    BOOL bOk = pWork != NULL;
    if (bOk) {
        pWork->m_lFrom = m_lFrom;
        pWork->m_lThru = m_lThru;
    }
    for (int i = 0; bOk && i < m_tracks.GetCount(); i++) {
        CTRACK* pTrack = SelectedTrack(i);
        if (!pTrack)
            continue;
        // The track is cloned before its clips. The same track number goes into the work
        // selection, so it finds the cloned track by that number.
        bOk = pWork->m_tracks.Add(pTrack->m_nNumber) && ShadowCloneTrack(pShadow, pTrack->m_nNumber, NULL);
        for (int c = 0; bOk && c < pTrack->m_streams.GETCOUNT(); c++)
            if (IsClipInRange(pTrack->m_streams[c]))
                ShadowCloneStream(pShadow, pTrack->m_streams[c], NULL);
    }
    if (!bOk) {
        // The work selection points at the shadow's song, so it is deleted before the shadow.
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}
