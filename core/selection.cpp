#include "core/selection.h"
#include "tarvek.h"
#include "orvaud.h"

CSelection::CSelection(CSEQ* pSeq) : m_pSeq(pSeq), m_bDestroying(0)
{
}

// The derived part has cleaned up by now; the observers hear last, and may
// neither register nor unregister while they do.
CSelection::~CSelection()
{
    m_bDestroying = 1;
    for (int i = 0; i < m_observers.GetCount(); i++)
        ((ISelectionObserver*)m_observers.GetAt(i))->OnSelectionDestroyed(this);
    m_bDestroying = 0;
    m_observers.RemoveAll();
}

BOOL CSelection::AddObserver(ISelectionObserver* pObserver)
{
    if (m_bDestroying || !pObserver)
        return FALSE;
    return m_observers.Add(pObserver);
}

BOOL CSelection::RemoveObserver(ISelectionObserver* pObserver)
{
    if (m_bDestroying)
        return FALSE;
    return m_observers.Remove(pObserver);
}

BOOL CSelection::IsEmpty() { return TRUE; }
long CSelection::GetFrom() { return 0; }
long CSelection::GetThru() { return 0; }
long CSelection::GetFromSample() { return 0; }
long CSelection::GetThruSample() { return 0; }
int CSelection::GetKind() { return SELKIND_OTHER; }
BOOL CSelection::CanSelectByFilter() { return FALSE; }
BOOL CSelection::CanSelectByTime() { return TRUE; }
void CSelection::SelectByFilter() {}
void CSelection::SetSeq(CSEQ* pSeq) { m_pSeq = pSeq; }
void CSelection::Rescale(int, int) {}
BOOL CSelection::HasTracks() { return FALSE; }
BOOL CSelection::IsTrackSelected(int) { return FALSE; }
BOOL CSelection::ForEachTrack(ITrackVisitor*) { return TRUE; }
BOOL CSelection::HasClips() { return FALSE; }
BOOL CSelection::IsClipSelected(CSTREAM*) { return FALSE; }
BOOL CSelection::ForEachClip(IClipVisitor*) { return TRUE; }
BOOL CSelection::HasEvents() { return FALSE; }
BOOL CSelection::IsEventSelected(CSTREAM*, int, int, long*, long*) { return FALSE; }
BOOL CSelection::ForEachEvent(IEventVisitor*) { return TRUE; }
void CSelection::ReplaceClip(CSTREAM*, CSTREAM*) {}

// The three maps seen alike: their entry count, entry times and time search.
namespace {

enum { MAP_TEMPO, MAP_METER, MAP_MARKER };

struct MapView {
    CSEQ* pSeq;
    int nMap;

    int Count() const
    {
        if (!pSeq) return 0;
        switch (nMap) {
        case MAP_TEMPO: return pSeq->m_pTempoMap ? pSeq->m_pTempoMap->GETCOUNT() : 0;
        case MAP_METER: return pSeq->m_meterMap.GETCOUNT();
        default: return pSeq->m_markerMap.GETCOUNT();
        }
    }
    LONG Time(int i) const
    {
        switch (nMap) {
        case MAP_TEMPO: return pSeq->m_pTempoMap->GETAT(i).m_lTime;
        case MAP_METER: return pSeq->m_meterMap.GETAT(i).m_lTime;
        default: return pSeq->m_markerMap.ELEMENTAT(i)->m_lTime;
        }
    }
    int IndexForTime(LONG t) const
    {
        switch (nMap) {
        case MAP_TEMPO: return pSeq->m_pTempoMap->INDEXFORTIME(t);
        case MAP_METER: return pSeq->m_meterMap.INDEXFORTIME(t);
        default: return pSeq->m_markerMap.INDEXFORTIME(t);
        }
    }
};

// The first entry at or after lFrom. The entry in force at From is taken and
// stepped past when it lies before From; a map with nothing at or before From
// (only the marker map can be so) starts at its first entry.
int FirstIndexFrom(const MapView& map, LONG lFrom)
{
    int n = map.Count();
    if (n == 0)
        return 0;
    int i = map.IndexForTime(lFrom);
    if (i < 0)
        return 0;
    if (i < n && map.Time(i) < lFrom)
        i++;
    // the search answers the last of several entries at one time: take the first
    while (i > 0 && i <= n && map.Time(i - 1) >= lFrom)
        i--;
    return i;
}

BOOL MapHas(CSelection* pSel, const MapView& map)
{
    int i = FirstIndexFrom(map, pSel->GetFrom());
    return i < map.Count() && map.Time(i) <= pSel->GetThru();
}

BOOL MapIsSelected(CSelection* pSel, const MapView& map, int nIndex)
{
    if (nIndex < 0 || nIndex >= map.Count())
        return FALSE;
    LONG t = map.Time(nIndex);
    return pSel->GetFrom() <= t && t <= pSel->GetThru();
}

// Count and Thru are read again at every step: a visitor may delete its entry and answer 1.
template <class VISIT>
BOOL MapForEach(CSelection* pSel, const MapView& map, VISIT visit)
{
    int i = FirstIndexFrom(map, pSel->GetFrom());
    while (i < map.Count() && map.Time(i) <= pSel->GetThru()) {
        int r = visit(i);
        if (r == VISIT_STOP)
            return FALSE;
        if (r != VISIT_REMOVED)
            i++;
    }
    return TRUE;
}

} // namespace

BOOL CSelection::HasTempos() { return MapHas(this, { m_pSeq, MAP_TEMPO }); }
BOOL CSelection::IsTempoSelected(int i) { return MapIsSelected(this, { m_pSeq, MAP_TEMPO }, i); }
BOOL CSelection::ForEachTempo(ITempoVisitor* pVisitor)
{
    return MapForEach(this, { m_pSeq, MAP_TEMPO }, [&](int i) { return pVisitor->Visit(this, i); });
}

BOOL CSelection::HasMeterKeys() { return MapHas(this, { m_pSeq, MAP_METER }); }
BOOL CSelection::IsMeterKeySelected(int i) { return MapIsSelected(this, { m_pSeq, MAP_METER }, i); }
BOOL CSelection::ForEachMeterKey(IMeterKeyVisitor* pVisitor)
{
    return MapForEach(this, { m_pSeq, MAP_METER }, [&](int i) { return pVisitor->Visit(this, i); });
}

BOOL CSelection::HasMarkers() { return MapHas(this, { m_pSeq, MAP_MARKER }); }
BOOL CSelection::IsMarkerSelected(int i) { return MapIsSelected(this, { m_pSeq, MAP_MARKER }, i); }
BOOL CSelection::ForEachMarker(IMarkerVisitor* pVisitor)
{
    return MapForEach(this, { m_pSeq, MAP_MARKER }, [&](int i) { return pVisitor->Visit(this, i); });
}

LONG SelSampleRate()
{
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    return lRate > 0 ? lRate : SEQGETSAMPLERATE();
}

LONG SelTickToSample(CSEQ* pSeq, LONG lTick)
{
    if (!pSeq || !pSeq->m_pTempoMap || lTick <= 0)
        return 0;
    return pSeq->m_pTempoMap->TICK2SAMPLE(lTick, SelSampleRate());
}

LONG SelSampleToTick(CSEQ* pSeq, LONG lSample)
{
    if (!pSeq || !pSeq->m_pTempoMap || lSample <= 0)
        return 0;
    return pSeq->m_pTempoMap->SAMPLE2TICK(lSample, SelSampleRate());
}

LONG SelEventStartSample(CSEQ* pSeq, const CEVENT& e)
{
    LONG s = SelTickToSample(pSeq, e.GETTIME());
    if (e.GETKIND() == EVK_AUDIO)
        if (CAUDEVENT* pAud = e.GETAUDEVENT())
            s -= AudEventGetTickOffset(pAud);
    return s;
}
