/*
 * Decides which clips and events lie between From and Thru on a set of tracks, and walks them for
 * visitors. The set holds track numbers, not pointers, so the walks look each track up in the
 * current song and pass over numbers it lacks. The tests narrow from track number to clip to event
 * time and, when it is on, the filter. Both ends of the range are inclusive. The setters keep From
 * at or below Thru but drop the filter, so code that must keep it sets it after them.
 */
#include "core/timeselection.h"
#include <new>
#include "tarvek.h"
#include "core/filter/eventfilter.h"
#include "core/shadow.h"

CTimeSelection::CTimeSelection(CSEQ* pSeq)
    : CTrackRangeSelection(pSeq), m_lFrom(0), m_lThru(0), m_bFilter(0)
{
}

CTimeSelection::~CTimeSelection()
{
    m_tracks.RemoveAll();
}

void CTrackRangeSelection::SelectTrack(int nTrack, BOOL bSelect)
{
    if (bSelect)
        m_tracks.Add(nTrack);
    else
        m_tracks.Remove(nTrack);
}

// A negative time becomes 0, and Thru is pushed up rather than the call refused: on 100..200,
// SetSelFrom(300) leaves 300..300.
void CTimeSelection::SetSelFrom(long lFrom)
{
    m_lFrom = lFrom < 0 ? 0 : lFrom;
    if (m_lThru < m_lFrom)
        m_lThru = m_lFrom;
    m_bFilter = 0;
}

void CTimeSelection::SetSelThru(long lThru)
{
    m_lThru = lThru < 0 ? 0 : lThru;
    if (m_lFrom > m_lThru)
        m_lFrom = m_lThru;
    m_bFilter = 0;
}

// The index counts within the set, not within the song. The lookup runs anew on every call, so a
// walk can call this again after a visitor to learn whether the track is still there.
CTRACK* CTrackRangeSelection::SelectedTrack(int i)
{
    CTRACK* pTrack = NULL;
    if (!m_pSeq || !m_pSeq->m_tracks.LOOKUP(m_tracks.GetAt(i), &pTrack))
        return NULL;
    return pTrack;
}

// Touching an end is enough: with a range of 100..200 a clip that starts at 200 is in, one that
// starts at 201 is out. A NULL clip is out.
BOOL CTimeSelection::IsClipInRange(CSTREAM* pClip)
{
    return pClip && pClip->GETENDTIME() >= m_lFrom && pClip->GETSTARTTIME() <= m_lThru;
}

// The clip is taken to lie in the range on a selected track.
BOOL CTimeSelection::EventInRange(CSTREAM* pClip, int nIndex)
{
    if (nIndex < 0 || nIndex >= pClip->GETCOUNT())
        return FALSE;
    const CEVENT& e = pClip->GETAT(nIndex);
    LONG t = e.GETTIME();
    // Only the start time counts. A note that begins before From is out even when it still sounds
    // inside the range.
    return m_lFrom <= t && t <= m_lThru && (!m_bFilter || EventPassesFilter(FILTER_SELECTSOME, &e));
}

// The copy is bound to the given song but takes the track numbers unchecked; those the song lacks
// are skipped later by the lookups. The caller owns the result, and gets NULL rather than a
// partial copy when memory fails.
CSelection* CTimeSelection::Clone(CSEQ* pSeq)
{
    CTimeSelection* p = new (std::nothrow) CTimeSelection(pSeq);
    if (!p)
        return NULL;
    // Copied field by field, because SetSelFrom and SetSelThru would clear the filter flag.
    p->m_lFrom = m_lFrom;
    p->m_lThru = m_lThru;
    p->m_bFilter = m_bFilter;
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        if (!p->m_tracks.Add(m_tracks.GetAt(i))) {
            delete p;
            return NULL;
        }
    }
    return p;
}

// Selected tracks and a wide range still count as empty when no event in them passes.
BOOL CTimeSelection::IsEmpty()
{
    return !HasEvents();
}

long CTimeSelection::GetFromSample() { return SelTickToSample(m_pSeq, m_lFrom); }
long CTimeSelection::GetThruSample() { return SelTickToSample(m_pSeq, m_lThru); }

void CTimeSelection::SelectAll()
{
    m_lFrom = 0;
    m_lThru = m_pSeq ? m_pSeq->GETENDTIME() : 0;
    m_bFilter = 0;
    for (int i = 0; m_pSeq && i < m_pSeq->m_tracks.GETCOUNT(); i++)
        m_tracks.Add(m_pSeq->m_tracks[i]->m_nNumber);
}

// The range collapses onto the Now time, or onto 0 without a song.
void CTimeSelection::SelectNone()
{
    m_lFrom = m_lThru = m_pSeq ? m_pSeq->m_lNow : 0;
    m_bFilter = 0;
    m_tracks.RemoveAll();
}

void CTimeSelection::SelectByFilter()
{
    // A zero answer from the dialog also switches off a filter that was on.
    m_bFilter = EventFilterDialog(GetActiveWindow(), FILTER_SELECTSOME) ? 1 : 0;
}

// Thru is set last and wins when the times are reversed: (500, 200) first makes From 500, then
// pulls it down, leaving 200..200.
void CTimeSelection::SelectByTime(long lFrom, long lThru)
{
    SetSelFrom(lFrom);
    SetSelThru(lThru);
}

// The track numbers belonged to the former song and are dropped; the times and the filter flag
// stay.
void CTimeSelection::SetSeq(CSEQ* pSeq)
{
    m_pSeq = pSeq;
    m_tracks.RemoveAll();
}

void CTimeSelection::Rescale(int nOldPPQ, int nNewPPQ)
{
    if (nOldPPQ <= 0 || nNewPPQ <= 0)
        return;
    // Both ends are scaled before either is stored, since SetSelFrom may move Thru. Going from 120
    // to 480, 100..200 becomes 400..800; stored too early, From 400 would lift Thru to 400 and
    // that would scale to 1600.
    long lFrom = MULDIV32(m_lFrom, nNewPPQ, nOldPPQ);
    long lThru = MULDIV32(m_lThru, nNewPPQ, nOldPPQ);
    SetSelFrom(lFrom);
    SetSelThru(lThru);
}

// Numbers stay in the set when their track goes, so answer 1 moves on unless
// the visitor took the number out of the set too.
BOOL ForEachNumberedTrack(CSelection* pSel, CSEQ* pSeq, TrackNumberSet& tracks, ITrackVisitor* pVisitor)
{
    for (int i = 0; i < tracks.GetCount();) {
        int n = tracks.GetAt(i);
        CTRACK* pTrack = NULL;
        if (!pSeq || !pSeq->m_tracks.LOOKUP(n, &pTrack) || !pTrack) {
            i++;
            continue;
        }
        int r = pVisitor->Visit(pSel, pTrack);
        if (r == VISIT_STOP)
            return FALSE;
        // If the visitor takes 5 out of {2, 5, 7} and 7 moves to its index, the index stays so
        // that 7 is not skipped.
        if (r != VISIT_REMOVED || tracks.GetAt(i) == n)
            i++;
    }
    return TRUE;
}

BOOL CTrackRangeSelection::ForEachTrack(ITrackVisitor* pVisitor)
{
    return ForEachNumberedTrack(this, m_pSeq, m_tracks, pVisitor);
}

// IsClipInRange is virtual, so this walk and ForEachClip serve any kind of range that derives from
// the class.
BOOL CTrackRangeSelection::HasClips()
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        CTRACK* pTrack = SelectedTrack(i);
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++)
            if (IsClipInRange(pTrack->m_streams[c]))
                return TRUE;
    }
    return FALSE;
}

// The match is by track number and does not compare songs, so a clip of a shadow song is
// recognised as well. A clip without a track is never selected.
BOOL CTrackRangeSelection::IsClipSelected(CSTREAM* pClip)
{
    return pClip && pClip->GETTRACK() && m_tracks.Contains(pClip->GETTRACK()->m_nNumber) && IsClipInRange(pClip);
}

// Track and count are read at every step: a visitor may destroy its clip
// (or even the track) and answer 1.
BOOL CTrackRangeSelection::ForEachClip(IClipVisitor* pVisitor)
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        for (int c = 0;;) {
            CTRACK* pTrack = SelectedTrack(i);
            if (!pTrack || c >= pTrack->m_streams.GETCOUNT())
                break;
            CSTREAM* pClip = pTrack->m_streams[c];
            if (!IsClipInRange(pClip)) {
                c++;
                continue;
            }
            int r = pVisitor->Visit(this, pClip);
            if (r == VISIT_STOP)
                return FALSE;
            if (r != VISIT_REMOVED)
                c++;
        }
    }
    return TRUE;
}

BOOL CTimeSelection::HasEvents()
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        CTRACK* pTrack = SelectedTrack(i);
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams[c];
            if (!IsClipInRange(pClip))
                continue;
            // Starts at the first event at or after From and stops at the first one past Thru,
            // which relies on the clip keeping its events in time order. EventInRange then adds
            // the filter test.
            for (int k = pClip->INDEXFORTIMEGE(m_lFrom); k < pClip->GETCOUNT() && pClip->GETAT(k).GETTIME() <= m_lThru; k++)
                if (EventInRange(pClip, k))
                    return TRUE;
        }
    }
    return FALSE;
}

// Either output pointer may be NULL. Units other than ticks and samples still return TRUE but
// leave the outputs untouched.
BOOL CTimeSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    if (!IsClipSelected(pClip) || !EventInRange(pClip, nIndex))
        return FALSE;
    const CEVENT& e = pClip->GETAT(nIndex);
    if (nUnits == SELUNITS_TICKS) {
        LONG lEnd = e.GETTIME() + e.GETTICKDURATION(m_pSeq);
        if (plStart) *plStart = e.GETTIME();
        // The end is cut at Thru: in a range of 0..960 an event at 900 lasting 120 reports 960,
        // not 1020. The start needs no cut here, as EventInRange has already placed it in the
        // range.
        if (plEnd) *plEnd = lEnd < m_lThru ? lEnd : m_lThru;
    } else if (nUnits == SELUNITS_SAMPLES) {
        LONG s = e.GETSAMPLETIME(m_pSeq);
        LONG sEnd = s + e.GETSAMPLEDURATION(m_pSeq);
        LONG sFrom = GetFromSample(), sThru = GetThruSample();
        if (plStart) *plStart = s > sFrom ? s : sFrom;
        if (plEnd) *plEnd = sEnd < sThru ? sEnd : sThru;
    }
    return TRUE;
}

BOOL CTimeSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    for (int i = 0; i < m_tracks.GetCount(); i++) {
        for (int c = 0;;) {
            CTRACK* pTrack = SelectedTrack(i);
            if (!pTrack || c >= pTrack->m_streams.GETCOUNT())
                break;
            CSTREAM* pClip = pTrack->m_streams[c];
            if (!IsClipInRange(pClip)) {
                c++;
                continue;
            }
            // count and Thru read at every step: answer 1 visits the same index again
            BOOL bGone = FALSE;
            for (int k = pClip->INDEXFORTIMEGE(m_lFrom); k < pClip->GETCOUNT() && pClip->GETAT(k).GETTIME() <= m_lThru;) {
                // The loop bounds have settled the time, so only the filter is left to ask.
                if (m_bFilter && !EventPassesFilter(FILTER_SELECTSOME, &pClip->GETAT(k))) {
                    k++;
                    continue;
                }
                int r = pVisitor->Visit(this, pClip, k);
                if (r == VISIT_STOP)
                    return FALSE;
                // the visitor destroyed the clip or its track: the same place holds the next one
                if (SelectedTrack(i) != pTrack || pTrack->m_streams.GETAT(c) != pClip) {
                    // Leaving the index c alone makes the outer loop look up the track and clip
                    // again, so the old pointers are not used any more.
                    bGone = TRUE;
                    break;
                }
                if (r != VISIT_REMOVED)
                    k++;
            }
            if (!bGone)
                c++;
        }
    }
    return TRUE;
}

// Builds the shadow song and a selection over it with the same range, filter and those tracks that
// still exist. The outputs are written only on success, when both objects pass to the caller; on
// failure both are destroyed here.
BOOL CTimeSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CTimeSelection* pWork = new (std::nothrow) CTimeSelection(pShadow->m_pShadow);
    BOOL bOk = pWork != NULL;
    if (bOk) {
        pWork->SetSelFrom(m_lFrom);
        pWork->SetSelThru(m_lThru);
        // Must follow the two setters, which reset the flag.
        pWork->m_bFilter = m_bFilter;
        bOk = ShadowCopyMeterMap(pShadow) && ShadowCopyTempoMap(pShadow) && ShadowCopyMarkerMap(pShadow);
    }
    for (int i = 0; bOk && i < m_tracks.GetCount(); i++) {
        CTRACK* pTrack = SelectedTrack(i);
        if (!pTrack)
            continue;
        bOk = pWork->m_tracks.Add(pTrack->m_nNumber) && ShadowCloneTrack(pShadow, pTrack->m_nNumber, NULL);
        // a clip that cannot be cloned stays out of the shadow, and so out of the edit
        for (int c = 0; bOk && c < pTrack->m_streams.GETCOUNT(); c++)
            if (IsClipInRange(pTrack->m_streams[c]))
                ShadowCloneStream(pShadow, pTrack->m_streams[c], NULL);
    }
    if (!bOk) {
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}
