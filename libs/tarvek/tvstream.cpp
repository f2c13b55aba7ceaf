// Clips: contiguous time-sorted event arrays with advise sinks.
#include "tvpayload.h"
#include "tvintern.h"
#include <string.h>
#include <stdlib.h>
#include <new>
#include <algorithm>
#include <vector>

// Sinks are kept in arrays whose removed slots are nulled while a notification
// runs, so a sink may unadvise itself or another inside its callback.
struct CSTREAM::SINKS {
    // Told when the clip is destroyed; the sinks in apEvents hear of changes to its events.
    std::vector<ISTREAMADVISESINK*> apClip;
    std::vector<ISTREAMEVENTSADVISESINK*> apEvents;
    // Depth of notifications under way. A sink may edit the clip from its callback and so start a
    // nested one, hence a count rather than a flag.
    int nBusy = 0;
    void Compact()
    {
        // Erasing shifts later sinks down a slot, and a running loop, which goes by index, would
        // then skip one. The outermost notification calls this again once the count is back to
        // zero.
        if (nBusy) return;
        apClip.erase(std::remove(apClip.begin(), apClip.end(), nullptr), apClip.end());
        apEvents.erase(std::remove(apEvents.begin(), apEvents.end(), nullptr), apEvents.end());
    }
};

// Handed out by GETAT for an index out of range, so that it can return a reference without a null
// case.
static const CEVENT s_evEmpty;

CSTREAM::CSTREAM()
    : m_pTrack(NULL), m_lStart(0), m_bAutoShrink(FALSE), m_bRecord(FALSE),
      m_pEvents(NULL), m_nCount(0), m_nAlloc(0), m_pSinks(NULL), m_lEndCache(0), m_bEndValid(FALSE)
{
}

// The order matters. REMOVEALL runs the events' destructors, which free would not do for this raw
// block, and it still reports the removal to the event sinks, so the sink lists go last.
CSTREAM::~CSTREAM()
{
    REMOVEALL();
    free(m_pEvents);
    delete m_pSinks;
}

// nGrowBy has no effect. m_pTrack is set after the track has taken the clip, so a failed ADD
// leaves a clip that belongs to no track and can simply be deleted.
CSTREAM* CSTREAM::CREATE(CTRACK* pTrack, int nGrowBy, BOOL bAutoShrink, BOOL bRecord)
{
    (void)nGrowBy;
    CSTREAM* p = new (std::nothrow) CSTREAM;
    if (!p) return NULL;
    p->m_bAutoShrink = bAutoShrink;
    p->m_bRecord = bRecord;
    if (pTrack) {
        if (pTrack->m_streams.ADD(p) < 0) { delete p; return NULL; }
        p->m_pTrack = pTrack;
    }
    return p;
}

// Clip sinks are called first, while the events and the track link are still in place for them to
// look at. The track then drops its pointer before the memory goes. NULL is accepted.
void CSTREAM::DESTROY(CSTREAM* p)
{
    if (!p) return;
    if (p->m_pSinks) {
        SINKS* s = p->m_pSinks;
        s->nBusy++;
        // The size is read again on each pass, and nBusy keeps slots in place, so a sink may
        // unadvise from inside this callback.
        for (size_t i = 0; i < s->apClip.size(); i++)
            if (s->apClip[i]) s->apClip[i]->ONSTREAMDESTROYED(p);
        s->nBusy--;
    }
    if (p->m_pTrack) p->m_pTrack->m_streams.REMOVE(p);
    delete p;
}

CSEQ* CSTREAM::GETSEQ() const
{
    return m_pTrack ? m_pTrack->m_pSeq : NULL;
}

const CEVENT& CSTREAM::GETAT(int i) const
{
    if (i < 0 || i >= m_nCount) return s_evEmpty;
    return m_pEvents[i];
}

// Makes room for nNeeded events in total, not for that many more. Capacity starts at 16 and
// doubles: a request for 17 gives 32, while a request for 100 at capacity 16 gives exactly 100. On
// failure the old array is untouched; on success it may have moved, so pointers and references
// into it are stale.
BOOL CSTREAM::Grow(int nNeeded)
{
    if (nNeeded <= m_nAlloc) return TRUE;
    if (nNeeded > TV_MAXSTREAMEVENTS) return FALSE;
    // Doubled in 64 bits, so the result can't overflow before it is cut to the limit.
    long long n = m_nAlloc < 16 ? 16 : (long long)m_nAlloc * 2;
    if (n < nNeeded) n = nNeeded;
    if (n > TV_MAXSTREAMEVENTS) n = TV_MAXSTREAMEVENTS;
    // events are relocatable: their payload handles move with the bytes
    void* p = realloc((void*)m_pEvents, (size_t)n * sizeof(CEVENT));
    if (!p) return FALSE;
    m_pEvents = (CEVENT*)p;
    m_nAlloc = (int)n;
    return TRUE;
}

BOOL CSTREAM::RESERVE(int n)
{
    return n <= m_nCount || Grow(n);
}

// The bulk loading path: no sink is told, no audio start is synced and the time order is not
// checked. Since the searches rely on sorted times, a caller that appends out of order must run
// TEMPORALSORT afterwards.
BOOL CSTREAM::APPENDRAW(CEVENT&& e)
{
    if (m_nCount == m_nAlloc && !Grow(m_nCount + 1)) return FALSE;
    // The slot past the last event is raw memory, so the event is constructed there; an assignment
    // would treat stale bytes as a live event.
    new (&m_pEvents[m_nCount]) CEVENT(std::move(e));
    m_nCount++;
    m_bEndValid = FALSE;
    return TRUE;
}

// Takes ownership of p, which must come from malloc or realloc, since it is later passed to
// realloc and free. The first n slots must hold constructed events. Sinks hear of the old events'
// removal but not of the new ones.
void CSTREAM::ADOPTRAW(CEVENT* p, int n, int nAlloc)
{
    REMOVEALL();
    free((void*)m_pEvents);
    m_pEvents = p;
    m_nCount = n;
    m_nAlloc = nAlloc;
    m_bEndValid = FALSE;
}

// an audio event placed in a clip: its start sample follows its tick, the tick offset kept
static void SyncAudioStart(const CSTREAM* pStream, CEVENT* p)
{
    if (p->GETKIND() != EVK_AUDIO || !g_tvAudio.pfnSyncStart) return;
    CSEQ* pSeq = pStream->GETSEQ();
    CAUDEVENT* pAud = p->GETAUDEVENT();
    if (!pSeq || !pSeq->m_pTempoMap || !pAud) return;
    g_tvAudio.pfnSyncStart(pAud, pSeq->m_pTempoMap->TICK2SAMPLE(p->GETTIME(), SEQGETSAMPLERATE()));
}

// Counts per thread, so a hold is seen just on the thread that made it, and it has to end on that
// same thread. Holds may nest: the state lasts until the outermost one is gone.
static thread_local int t_nAudioSyncHolds = 0;
TvAudioSyncHold::TvAudioSyncHold() { t_nAudioSyncHolds++; }
TvAudioSyncHold::~TvAudioSyncHold() { t_nAudioSyncHolds--; }
bool TvAudioSyncHeld() { return t_nAudioSyncHolds > 0; }

// Works out the start sample of the audio events in all tracks again from their ticks, as is
// needed when the tick to sample relation has changed. Ticks stay as they are.
void TvSyncAudioStarts(CSEQ* pSeq)
{
    if (!pSeq || !pSeq->m_pTempoMap || !g_tvAudio.pfnSyncStart) return;
    LONG lRate = SEQGETSAMPLERATE();
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = pSeq->m_tracks[i];
        for (int c = 0; t && c < t->m_streams.GETCOUNT(); c++) {
            const CSTREAM* p = t->m_streams.GETAT(c);
            for (int k = 0; p && k < p->GETCOUNT(); k++) {
                const CEVENT& e = p->GETAT(k);
                CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : NULL;
                if (pAud) g_tvAudio.pfnSyncStart(pAud, pSeq->m_pTempoMap->TICK2SAMPLE(e.GETTIME(), lRate));
            }
        }
    }
}

// Replaces the event in place and does not move it: if its time differs, the caller has to restore
// the order.
BOOL CSTREAM::SETAT(int i, const CEVENT& e)
{
    if (i < 0 || i >= m_nCount) return FALSE;
    CEVENT copy(e);
    // A copy that has a payload kind but no handle, where the source had one, means the payload
    // could not be duplicated. Testing this on a local copy leaves the old event intact on
    // failure.
    if (copy.HASPAYLOAD() && !copy.GETPAYLOADHANDLE() && e.GETPAYLOADHANDLE()) return FALSE;
    m_pEvents[i] = std::move(copy);
    SyncAudioStart(this, &m_pEvents[i]);
    m_bEndValid = FALSE;
    NotifyChanged(i);
    return TRUE;
}

// i may equal the count, which appends. The position is the caller's choice and is not checked
// against the event's time.
BOOL CSTREAM::INSERTAT(int i, const CEVENT& e, int nCopies)
{
    if (i < 0 || i > m_nCount || nCopies < 1) return FALSE;
    // Written as a subtraction because m_nCount + nCopies could overflow for a huge nCopies.
    if (nCopies > TV_MAXSTREAMEVENTS - m_nCount || !Grow(m_nCount + nCopies)) return FALSE;
    // copies first, so a failure changes nothing
    CEVENT* pNew = (CEVENT*)malloc((size_t)nCopies * sizeof(CEVENT));
    if (!pNew) return FALSE;
    for (int k = 0; k < nCopies; k++) {
        new (&pNew[k]) CEVENT(e);
        if (pNew[k].HASPAYLOAD() && e.GETPAYLOADHANDLE() && !pNew[k].GETPAYLOADHANDLE()) {
            // Runs up to and including k, as the copy that failed was constructed too.
            for (int j = 0; j <= k; j++) pNew[j].~CEVENT();
            free(pNew);
            return FALSE;
        }
    }
    // Opens the gap by moving bytes, with no constructors or destructors run. Inserting 2 at index
    // 1 of 4 events moves events 1 to 3 up to 3 to 5.
    memmove((void*)&m_pEvents[i + nCopies], &m_pEvents[i], (size_t)(m_nCount - i) * sizeof(CEVENT));
    memcpy((void*)&m_pEvents[i], pNew, (size_t)nCopies * sizeof(CEVENT));
    // The memcpy above handed the payload handles to the clip, so the buffer is freed without
    // destroying its events; doing so would release payloads now in use.
    free(pNew);
    // Done before the notification, so that sinks see the final start samples.
    for (int k = 0; k < nCopies; k++) SyncAudioStart(this, &m_pEvents[i + k]);
    m_nCount += nCopies;
    m_bEndValid = FALSE;
    NotifyInserted(i, nCopies);
    return TRUE;
}

// A count past the end is cut: with 10 events, i = 8 and n = 5 remove 2. Sinks are told after the
// gap is closed, so index i then holds the event that followed the removed ones.
BOOL CSTREAM::REMOVEAT(int i, int n)
{
    if (i < 0 || i >= m_nCount || n < 1) return FALSE;
    if (n > m_nCount - i) n = m_nCount - i;
    for (int k = i; k < i + n; k++) m_pEvents[k].~CEVENT();
    memmove((void*)&m_pEvents[i], &m_pEvents[i + n], (size_t)(m_nCount - i - n) * sizeof(CEVENT));
    m_nCount -= n;
    m_bEndValid = FALSE;
    NotifyRemoved(i, n);
    // Halves the block when under a quarter is used, for example 128 slots with 31 events go to
    // 64. The space left over keeps a few inserts from growing it straight back. If realloc fails
    // the larger block just stays.
    if (m_bAutoShrink && m_nAlloc > 64 && m_nCount < m_nAlloc / 4) {
        void* p = realloc((void*)m_pEvents, (size_t)(m_nAlloc / 2) * sizeof(CEVENT));
        if (p) { m_pEvents = (CEVENT*)p; m_nAlloc /= 2; }
    }
    return TRUE;
}

void CSTREAM::REMOVEALL()
{
    if (m_nCount) REMOVEAT(0, m_nCount);
}

// Binary search, so the events must be sorted by time. With times 10, 20, 20, 30, a t of 20 gives
// 1 here and 3 from INDEXFORTIMEGT; the result is m_nCount when no event qualifies.
int CSTREAM::INDEXFORTIMEGE(LONG t) const
{
    int lo = 0, hi = m_nCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (m_pEvents[mid].GETTIME() < t) lo = mid + 1; else hi = mid;
    }
    return lo;
}

int CSTREAM::INDEXFORTIMEGT(LONG t) const
{
    int lo = 0, hi = m_nCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (m_pEvents[mid].GETTIME() <= t) lo = mid + 1; else hi = mid;
    }
    return lo;
}

// Exchanges whole events as bytes, so payloads are neither copied nor released and the swap can't
// fail.
static void SwapRaw(CEVENT* a, CEVENT* b)
{
    BYTE tmp[sizeof(CEVENT)];
    memcpy(tmp, (void*)a, sizeof tmp);
    memcpy((void*)a, (void*)b, sizeof tmp);
    memcpy((void*)b, tmp, sizeof tmp);
}

// Stable: events at equal times keep their order. Times 1 4 6 2 5 9 have one fall, from 6 to 2,
// giving slots 2 to 3 with tMin 2 and tMax 6. The 4 before exceeds 2 and the 5 after is below 6,
// so the range widens to slots 1 to 4, while 1 and 9 stay untouched.
void CSTREAM::TEMPORALSORT()
{
    int n = m_nCount;
    if (n < 2) return;
    // only the stretch out of order is sorted: the first and last fall in time,
    // widened to every event the stretch's earliest and latest must pass
    int lo = -1, hi = -1;
    for (int i = 1; i < n; i++)
        if (m_pEvents[i].GETTIME() < m_pEvents[i - 1].GETTIME()) {
            if (lo < 0) lo = i - 1;
            hi = i;
        }
    // Already in order: no sink is called and the cached end time stays valid.
    if (lo < 0) return;
    LONG tMin = m_pEvents[lo].GETTIME(), tMax = tMin;
    for (int i = lo; i <= hi; i++) {
        tMin = std::min(tMin, m_pEvents[i].GETTIME());
        tMax = std::max(tMax, m_pEvents[i].GETTIME());
    }
    while (lo > 0 && m_pEvents[lo - 1].GETTIME() > tMin) lo--;
    while (hi < n - 1 && m_pEvents[hi + 1].GETTIME() < tMax) hi++;
    m_bEndValid = FALSE;
    BOOL bReport = m_pSinks && !m_pSinks->apEvents.empty();
    int m = hi - lo + 1;
    CEVENT* pe = m_pEvents + lo;
    std::vector<int> order;
    try {
        order.resize(m);
    } catch (const std::bad_alloc&) {
        // no memory for the permutation: a plain insertion sort still reports each exchange
        for (int i = 1; i < m; i++)
            for (int j = i; j > 0 && pe[j].GETTIME() < pe[j - 1].GETTIME(); j--) {
                // The strict comparison stops at an equal time, which keeps this path stable as
                // well. Slots are relative to pe, so lo is added to report clip indexes.
                SwapRaw(&pe[j], &pe[j - 1]);
                NotifyExchanged(lo + j - 1, lo + j);
            }
        return;
    }
    for (int i = 0; i < m; i++) order[i] = i;
    // Sorts slot numbers rather than events, so that each later move can be made as an exchange
    // and reported. For 4 6 2 5 the order becomes 2, 0, 3, 1.
    std::stable_sort(order.begin(), order.end(),
                     [pe](int a, int b) { return pe[a].GETTIME() < pe[b].GETTIME(); });
    // place by cycles: position i receives the event now at order[i]; where[] tracks moves
    std::vector<int> pos, where;
    try { pos.resize(m); where.resize(m); } catch (const std::bad_alloc&) { return; }
    for (int i = 0; i < m; i++) { pos[i] = i; where[i] = i; }   // pos: original -> current slot
    for (int i = 0; i < m; i++) {
        // Earlier exchanges may have moved the wanted event, so its present slot is looked up.
        // With 4 6 2 5: slots 0 and 2 swap to give 2 6 4 5, then 1 and 2 give 2 4 6 5, then 2 and
        // 3 give 2 4 5 6. The last slot is then already right.
        int src = pos[order[i]];            // current slot of the event that belongs at i
        if (src == i) continue;
        SwapRaw(&pe[i], &pe[src]);
        int a = where[i], b = where[src];   // original ids now in the two slots
        where[i] = b; where[src] = a;
        // pos and where are inverses of each other and must be updated together, or the next
        // lookup would find the wrong slot.
        pos[b] = i; pos[a] = src;
        if (bReport) NotifyExchanged(lo + i, lo + src);
    }
}

// Merges the first n events of pSrc, shifted by lOffset. An n above the source's count is cut to
// it, and zero succeeds without a change.
BOOL CSTREAM::MERGEFROM(const CSTREAM* pSrc, int n, LONG lOffset)
{
    if (!pSrc || n < 0) return FALSE;
    if (n > pSrc->m_nCount) n = pSrc->m_nCount;
    if (n == 0) return TRUE;
    // Every shifted time is checked before anything is touched, so a merge that would leave the
    // valid range is refused whole.
    for (int i = 0; i < n; i++) {
        LONG t = pSrc->m_pEvents[i].GETTIME() + lOffset;
        if (t < 0 || t > SEQ_MAXTIME) return FALSE;
    }
    // Inserting into this clip would move the very events being read, so a merge with itself reads
    // from a temporary clone.
    if (pSrc == this) {
        CSTREAM* pCopy = CREATECLONE(NULL, TRUE, FALSE);
        if (!pCopy) return FALSE;
        BOOL b = MERGEFROM(pCopy, n, lOffset);
        DESTROY(pCopy);
        return b;
    }
    // Room for all n is made here, so the insertion loop below needs no allocation and can't stop
    // halfway.
    if (n > TV_MAXSTREAMEVENTS - m_nCount || !Grow(m_nCount + n)) return FALSE;
    // each source event goes after every event of equal or earlier time
    std::vector<CEVENT> copies;
    try { copies.reserve(n); } catch (const std::bad_alloc&) { return FALSE; }
    for (int i = 0; i < n; i++) {
        copies.emplace_back(pSrc->m_pEvents[i]);
        CEVENT& e = copies.back();
        if (e.HASPAYLOAD() && pSrc->m_pEvents[i].GETPAYLOADHANDLE() && !e.GETPAYLOADHANDLE()) return FALSE;
        e.SETTIME(pSrc->m_pEvents[i].GETTIME() + lOffset);
    }
    // The source's order is not relied on. Events at equal times stay in source order, since each
    // one is then inserted behind those already there.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const CEVENT& a, const CEVENT& b) { return a.GETTIME() < b.GETTIME(); });
    for (int i = 0; i < n; i++) {
        int at = INDEXFORTIMEGT(copies[i].GETTIME());
        memmove((void*)&m_pEvents[at + 1], &m_pEvents[at], (size_t)(m_nCount - at) * sizeof(CEVENT));
        // Slot at still holds the bytes of the event just moved up, so it is constructed over, not
        // assigned or destroyed.
        new (&m_pEvents[at]) CEVENT(std::move(copies[i]));
        m_nCount++;
        // The count is raised first, so the index reported fits the clip as it stands at that
        // moment, and the next search covers the new event.
        NotifyInserted(at, 1);
    }
    m_bEndValid = FALSE;
    return TRUE;
}

// The auto-shrink and record flags are copied in any case; bProps adds start time and name. Sinks
// are not carried over. The clone joins pTrack as the last step, so an earlier failure leaves the
// track unchanged.
CSTREAM* CSTREAM::CREATECLONE(CTRACK* pTrack, BOOL bEvents, BOOL bProps) const
{
    CSTREAM* p = CREATE(NULL, 1, m_bAutoShrink, m_bRecord);
    if (!p) return NULL;
    if (bProps) {
        p->m_lStart = m_lStart;
        if (!p->m_strName.SETTEXT(m_strName.GETPTR())) { DESTROY(p); return NULL; }
    }
    if (bEvents && m_nCount) {
        if (!p->Grow(m_nCount)) { DESTROY(p); return NULL; }
        for (int i = 0; i < m_nCount;) {
            // events without a payload are plain bytes: copied a run at a time
            int j = i;
            while (j < m_nCount && !m_pEvents[j].HASPAYLOAD()) j++;
            if (j > i) {
                memcpy((void*)&p->m_pEvents[i], (const void*)&m_pEvents[i], (size_t)(j - i) * sizeof(CEVENT));
                // The count follows each run at once, because DESTROY on a later failure destroys
                // exactly the events counted so far.
                p->m_nCount = j;
                i = j;
                continue;
            }
            // An event with a payload needs its copy constructor: copied as bytes, both clips
            // would hold and release the same handle.
            new (&p->m_pEvents[i]) CEVENT(m_pEvents[i]);
            p->m_nCount++;
            if (m_pEvents[i].GETPAYLOADHANDLE() && !p->m_pEvents[i].GETPAYLOADHANDLE()) { DESTROY(p); return NULL; }
            i++;
        }
    }
    if (pTrack) {
        if (pTrack->m_streams.ADD(p) < 0) { DESTROY(p); return NULL; }
        p->m_pTrack = pTrack;
    }
    return p;
}

// Exchanges contents and properties, while each clip keeps its own track and sinks. Sinks are not
// told, so one that mirrors the events has to be refreshed by the caller.
void CSTREAM::SWAPWITH(CSTREAM* pOther)
{
    if (!pOther || pOther == this) return;
    std::swap(m_pEvents, pOther->m_pEvents);
    std::swap(m_nCount, pOther->m_nCount);
    std::swap(m_nAlloc, pOther->m_nAlloc);
    std::swap(m_lStart, pOther->m_lStart);
    std::swap(m_strName, pOther->m_strName);
    std::swap(m_bAutoShrink, pOther->m_bAutoShrink);
    std::swap(m_bRecord, pOther->m_bRecord);
    m_bEndValid = pOther->m_bEndValid = FALSE;
}

// NULL detaches the clip. The new track takes it before the old one lets go, so if ADD fails the
// clip stays where it was. bAppend has no effect.
BOOL CSTREAM::SETPARENTTRACK(CTRACK* pTrack, BOOL bAppend)
{
    (void)bAppend;
    if (pTrack == m_pTrack) return TRUE;
    if (pTrack && pTrack->m_streams.ADD(this) < 0) return FALSE;
    if (m_pTrack) m_pTrack->m_streams.REMOVE(this);
    m_pTrack = pTrack;
    return TRUE;
}

// With bMoveEvents the events shift by the same amount as the start; without it they keep their
// times. Sinks are not notified.
BOOL CSTREAM::SETSTARTTIME(LONG t, BOOL bMoveEvents)
{
    if (t < 0 || t > SEQ_MAXTIME) return FALSE;
    if (bMoveEvents && m_nCount) {
        LONG d = t - m_lStart;
        // Testing the first and last event covers the rest because the clip is sorted. Moving the
        // start from 100 to 40 shifts by -60, so a first event at 50 would land at -10 and the
        // call is refused before any change.
        LONG lFirst = m_pEvents[0].GETTIME() + d, lLast = m_pEvents[m_nCount - 1].GETTIME() + d;
        if (lFirst < 0 || lLast > SEQ_MAXTIME) return FALSE;
        for (int i = 0; i < m_nCount; i++) m_pEvents[i].SETTIME(m_pEvents[i].GETTIME() + d);
    }
    m_lStart = t;
    m_bEndValid = FALSE;
    return TRUE;
}

// The last event need not end last: a note at 0 lasting 960 outlives one at 480 lasting 120. Hence
// all events are scanned. An empty clip ends at its start time.
LONG CSTREAM::GETENDTIME() const
{
    if (m_bEndValid) return m_lEndCache;
    LONG lEnd = m_lStart;
    const CSEQ* pSeq = GETSEQ();
    for (int i = 0; i < m_nCount; i++) {
        const CEVENT& e = m_pEvents[i];
        LONG t = e.GETTIME();
        int k = e.GETKIND();
        if (k == EVK_NOTE || k == EVK_HAIRPIN || k == EVK_AUDIO) t += e.GETTICKDURATION(pSeq);
        if (t > lEnd) lEnd = t;
    }
    // audio spans depend on the tempo map, so only MIDI-only clips are cached
    BOOL bAudio = FALSE;
    for (int i = 0; i < m_nCount && !bAudio; i++) bAudio = m_pEvents[i].GETKIND() == EVK_AUDIO;
    m_lEndCache = lEnd;
    m_bEndValid = !bAudio;
    return lEnd;
}

// The pointer is kept but the sink is not owned, so it must be unadvised before it goes away.
// Adding the same sink twice makes it called twice, and each UNADVISE takes out one entry.
BOOL CSTREAM::ADVISE(ISTREAMADVISESINK* pSink)
{
    if (!pSink) return FALSE;
    try {
        if (!m_pSinks) m_pSinks = new SINKS;
        m_pSinks->apClip.push_back(pSink);
    } catch (const std::bad_alloc&) { return FALSE; }
    return TRUE;
}

BOOL CSTREAM::UNADVISE(ISTREAMADVISESINK* pSink)
{
    if (!m_pSinks) return FALSE;
    // Compact may erase the slot p refers to, so the loop has to return right after it.
    for (auto& p : m_pSinks->apClip)
        if (p == pSink) { p = nullptr; m_pSinks->Compact(); return TRUE; }
    return FALSE;
}

BOOL CSTREAM::ADVISEEVENTS(ISTREAMEVENTSADVISESINK* pSink)
{
    if (!pSink) return FALSE;
    try {
        if (!m_pSinks) m_pSinks = new SINKS;
        m_pSinks->apEvents.push_back(pSink);
    } catch (const std::bad_alloc&) { return FALSE; }
    return TRUE;
}

BOOL CSTREAM::UNADVISEEVENTS(ISTREAMEVENTSADVISESINK* pSink)
{
    if (!m_pSinks) return FALSE;
    for (auto& p : m_pSinks->apEvents)
        if (p == pSink) { p = nullptr; m_pSinks->Compact(); return TRUE; }
    return FALSE;
}

// Called once the array has changed. The list is walked by index with its size read on each pass,
// because a callback may advise another sink and make the vector reallocate; such a sink is called
// in the same round.
void CSTREAM::NotifyInserted(int i, int n)
{
    if (!m_pSinks) return;
    m_pSinks->nBusy++;
    for (size_t k = 0; k < m_pSinks->apEvents.size(); k++)
        if (m_pSinks->apEvents[k]) m_pSinks->apEvents[k]->ONEVENTSINSERTED(this, i, n);
    m_pSinks->nBusy--;
    m_pSinks->Compact();
}

// The events are already destroyed here; i and n say where they were, and can't be used to read
// them.
void CSTREAM::NotifyRemoved(int i, int n)
{
    if (!m_pSinks) return;
    m_pSinks->nBusy++;
    for (size_t k = 0; k < m_pSinks->apEvents.size(); k++)
        if (m_pSinks->apEvents[k]) m_pSinks->apEvents[k]->ONEVENTSREMOVED(this, i, n);
    m_pSinks->nBusy--;
    m_pSinks->Compact();
}

void CSTREAM::NotifyChanged(int i)
{
    if (!m_pSinks) return;
    m_pSinks->nBusy++;
    for (size_t k = 0; k < m_pSinks->apEvents.size(); k++)
        if (m_pSinks->apEvents[k]) m_pSinks->apEvents[k]->ONEVENTCHANGED(this, i);
    m_pSinks->nBusy--;
    m_pSinks->Compact();
}

// Both indexes are clip positions, the lower first. A sink that applies the reported exchanges in
// the order they come ends with the same arrangement as the clip.
void CSTREAM::NotifyExchanged(int a, int b)
{
    if (!m_pSinks) return;
    m_pSinks->nBusy++;
    for (size_t k = 0; k < m_pSinks->apEvents.size(); k++)
        if (m_pSinks->apEvents[k]) m_pSinks->apEvents[k]->ONEVENTSEXCHANGED(this, a, b);
    m_pSinks->nBusy--;
    m_pSinks->Compact();
}

// ---------------------------------------------------------------------------
// CMULTISTREAM

CMULTISTREAM::CMULTISTREAM(CINTTOTRACKPTRDICT* pTracks)
    : m_pTracks(pTracks), m_pEntries(NULL), m_nAlloc(0), m_nCount(0), m_bTable(FALSE),
      m_pSources(NULL), m_nSources(0), m_nSourceAlloc(0), m_pnHeads(NULL), m_nCursor(-1)
{
}

// Frees just its own arrays: the tracks and clips are borrowed.
CMULTISTREAM::~CMULTISTREAM()
{
    free(m_pEntries);
    free(m_pSources);
    free(m_pnHeads);
}

// first index of pe[0..n) with a time >= t (bAtToo FALSE) or > t (TRUE)
static int TimeBound(const CEVENT* pe, int n, LONG t, BOOL bAtToo)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        LONG m = pe[mid].GETTIME();
        if (m < t || (bAtToo && m == t)) lo = mid + 1; else hi = mid;
    }
    return lo;
}

// Equal times count as sorted, as do arrays of zero or one event.
static BOOL IsTimeSorted(const CEVENT* pe, int n)
{
    for (int k = 1; k < n; k++)
        if (pe[k].GETTIME() < pe[k - 1].GETTIME()) return FALSE;
    return TRUE;
}

// The smaller of the two counts also hides events added since the merge, so the sources can't
// yield more entries than m_nCount.
int CMULTISTREAM::Live(int j) const
{
    // a clip edited since the merge may hold fewer events than it did
    int n = m_pSources[j].pStream->GETCOUNT();
    return n < m_pSources[j].nCount ? n : m_pSources[j].nCount;
}

// Gathers the clips of all tracks and returns the index of the first entry at or after t. Clips
// that are all sorted are merged on the fly with one head per clip; otherwise a sorted table is
// built. Clip pointers are kept, so this must run again before further use once a clip has been
// destroyed. With no tracks or no memory the view is empty.
int CMULTISTREAM::REBUILD(LONG t)
{
    m_nCount = 0;
    m_nSources = 0;
    // Marks the heads as meaningless, so the next Seek has to search.
    m_nCursor = -1;
    m_bTable = FALSE;
    if (!m_pTracks) return 0;
    long long nTotal = 0;
    BOOL bSorted = TRUE;
    for (int i = 0; i < m_pTracks->GETCOUNT(); i++) {
        CTRACK* pTrack = (*m_pTracks)[i];
        if (!pTrack) continue;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* p = pTrack->m_streams.GETAT(c);
            if (!p) continue;
            if (m_nSources == m_nSourceAlloc) {
                int nNew = m_nSourceAlloc ? m_nSourceAlloc * 2 : 16;
                void* pSources = realloc(m_pSources, (size_t)nNew * sizeof(SOURCE));
                void* pHeads = pSources ? realloc(m_pnHeads, (size_t)nNew * sizeof(int)) : NULL;
                // Each pointer is stored even if the other realloc failed, since a successful one
                // has already released its old block. The shared capacity is raised only when both
                // arrays have grown.
                if (pSources) m_pSources = (SOURCE*)pSources;
                if (pHeads) m_pnHeads = (int*)pHeads;
                if (!pSources || !pHeads) { m_nSources = 0; return 0; }
                m_nSourceAlloc = nNew;
            }
            m_pSources[m_nSources].pStream = p;
            m_pSources[m_nSources].nCount = p->GETCOUNT();
            m_nSources++;
            nTotal += p->GETCOUNT();
            // One unsorted clip settles the matter, so later clips are no longer scanned.
            if (bSorted) bSorted = IsTimeSorted(p->GETDATA(), p->GETCOUNT());
        }
    }
    if (!bSorted || nTotal > TV_MAXSTREAMEVENTS) {
        if (!BuildTable()) { m_nSources = 0; return 0; }
    } else {
        m_nCount = (int)nTotal;
    }
    return INDEXFORTIMEGE(t);
}

// every entry in one table, a stable sort by time of the clips taken in order;
// past the most a clip may hold, the later clips' events are left out
BOOL CMULTISTREAM::BuildTable()
{
    long long nTotal = 0;
    for (int j = 0; j < m_nSources; j++) nTotal += m_pSources[j].nCount;
    if (nTotal > TV_MAXSTREAMEVENTS) nTotal = TV_MAXSTREAMEVENTS;
    // The table is kept between rebuilds and reallocated only when it must grow.
    if (nTotal > m_nAlloc) {
        void* p = realloc(m_pEntries, (size_t)nTotal * sizeof(ENTRY));
        if (!p) return FALSE;
        m_pEntries = (ENTRY*)p;
        m_nAlloc = (int)nTotal;
    }
    m_nCount = 0;
    for (int j = 0; j < m_nSources; j++) {
        const CEVENT* pe = m_pSources[j].pStream->GETDATA();
        for (int k = 0; k < m_pSources[j].nCount && m_nCount < nTotal; k++) {
            ENTRY& e = m_pEntries[m_nCount++];
            // The time is stored with the entry, so the table stays sorted even if the clip is
            // edited before the next REBUILD.
            e.lTime = pe[k].GETTIME();
            e.nIndex = k;
            e.pStream = m_pSources[j].pStream;
        }
    }
    // Stability puts ties in clip order and then index order, the same order that Pick yields
    // without a table.
    std::stable_sort(m_pEntries, m_pEntries + m_nCount,
                     [](const ENTRY& a, const ENTRY& b) { return a.lTime < b.lTime; });
    m_bTable = TRUE;
    return TRUE;
}

// entries before the first with a time >= t (bAtToo: > t)
int CMULTISTREAM::CountBefore(LONG t, BOOL bAtToo) const
{
    if (m_bTable) {
        int lo = 0, hi = m_nCount;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            LONG m = m_pEntries[mid].lTime;
            if (m < t || (bAtToo && m == t)) lo = mid + 1; else hi = mid;
        }
        return lo;
    }
    long long n = 0;
    // The position in the merge is the sum of the positions in each clip, so no merging is needed.
    // With clips 10, 30 and 20, 30, there are 1 + 1 = 2 entries before 30 and 2 + 2 = 4 up to and
    // including it.
    for (int j = 0; j < m_nSources; j++) n += TimeBound(m_pSources[j].pStream->GETDATA(), Live(j), t, bAtToo);
    return n < m_nCount ? (int)n : m_nCount;
}

// the source whose next entry is the cursor's: the earliest, the first source on a tie
int CMULTISTREAM::Pick() const
{
    int nBest = -1;
    LONG lBest = 0;
    for (int j = 0; j < m_nSources; j++) {
        // A head at the end of its clip means that source is used up; with all of them used up the
        // result is -1.
        if (m_pnHeads[j] >= Live(j)) continue;
        LONG t = m_pSources[j].pStream->GETDATA()[m_pnHeads[j]].GETTIME();
        if (nBest < 0 || t < lBest) { nBest = j; lBest = t; }
    }
    return nBest;
}

// the source of the entry before the cursor's: the latest, the last source on a tie
int CMULTISTREAM::PickBack() const
{
    int nBest = -1;
    LONG lBest = 0;
    for (int j = 0; j < m_nSources; j++) {
        // A head past the live count belongs to a clip that has since shrunk, and reading before
        // it could go past the end.
        if (m_pnHeads[j] <= 0 || m_pnHeads[j] > Live(j)) continue;
        LONG t = m_pSources[j].pStream->GETDATA()[m_pnHeads[j] - 1].GETTIME();
        // The >= is the mirror of the < in Pick: stepping back undoes a forward step exactly, even
        // among equal times.
        if (nBest < 0 || t >= lBest) { nBest = j; lBest = t; }
    }
    return nBest;
}

// puts the cursor on entry i: a few steps from where it is, else a search
BOOL CMULTISTREAM::Seek(int i) const
{
    // Entry i is under the cursor when the heads add up to i. Reading in sequence costs one step
    // per entry, each step looking at all sources. The cursor changes even in const calls, so
    // GETAT must not run on two threads at once.
    enum { MAXSTEPS = 512 };
    if (m_nCursor >= 0 && i >= m_nCursor - MAXSTEPS && i <= m_nCursor + MAXSTEPS) {
        for (; m_nCursor < i; m_nCursor++) {
            int j = Pick();
            // The heads no longer match the clips, so the cursor is dropped and the next call
            // searches afresh.
            if (j < 0) { m_nCursor = -1; return FALSE; }
            m_pnHeads[j]++;
        }
        for (; m_nCursor > i; m_nCursor--) {
            int j = PickBack();
            if (j < 0) { m_nCursor = -1; return FALSE; }
            m_pnHeads[j]--;
        }
        return TRUE;
    }
    // the smallest time with more than i entries at or before it...
    LONG lo = 0, hi = SEQ_MAXTIME;
    while (lo < hi) {
        LONG mid = lo + (hi - lo) / 2;
        if (CountBefore(mid, TRUE) > i) hi = mid; else lo = mid + 1;
    }
    // How many entries at time lo come before entry i. For clips 10, 30 and 20, 30 with i = 3, lo
    // is 30 and the offset is 3 - 2 = 1.
    int nOffset = i - CountBefore(lo, FALSE);
    if (CountBefore(lo, TRUE) <= i || nOffset < 0) { m_nCursor = -1; return FALSE; }
    // ...then the entries at that time in source order
    for (int j = 0; j < m_nSources; j++) {
        const CEVENT* pe = m_pSources[j].pStream->GETDATA();
        int nFirst = TimeBound(pe, Live(j), lo, FALSE);
        int nAt = TimeBound(pe, Live(j), lo, TRUE) - nFirst;
        // Continuing that example, the first clip has one entry at 30, so its head goes past it to
        // 2 and the offset falls to 0. The second clip's head then stops at 1, and 2 + 1 = 3. An
        // offset of -1 marks the entry as found; later sources stay before their entries at that
        // time.
        if (nOffset < 0) {
            m_pnHeads[j] = nFirst;
        } else if (nOffset < nAt) {
            m_pnHeads[j] = nFirst + nOffset;
            nOffset = -1;
        } else {
            m_pnHeads[j] = nFirst + nAt;
            nOffset -= nAt;
        }
    }
    m_nCursor = i;
    return TRUE;
}

// Either output pointer may be NULL, and neither is written on failure.
BOOL CMULTISTREAM::GETAT(int i, CSTREAM** ppStream, int* pnIndex) const
{
    if (i < 0 || i >= m_nCount) return FALSE;
    CSTREAM* p;
    int k;
    if (m_bTable) {
        p = m_pEntries[i].pStream;
        k = m_pEntries[i].nIndex;
    } else if (m_nSources == 1) {
        // With a single sorted clip the merged index is the clip's own, so no cursor is needed.
        if (i >= Live(0)) return FALSE;
        p = m_pSources[0].pStream;
        k = i;
    } else {
        int j = Seek(i) ? Pick() : -1;
        if (j < 0) return FALSE;
        p = m_pSources[j].pStream;
        k = m_pnHeads[j];
    }
    if (ppStream) *ppStream = p;
    if (pnIndex) *pnIndex = k;
    return TRUE;
}

int CMULTISTREAM::INDEXFORTIMEGE(LONG t) const
{
    return CountBefore(t, FALSE);
}

int CMULTISTREAM::INDEXFORTIMEGT(LONG t) const
{
    return CountBefore(t, TRUE);
}

// The inverse of GETAT: the merged index of a clip's event, or -1 if the view doesn't hold it.
int CMULTISTREAM::INDEXFOREVENT(const CSTREAM* pStream, int nIndex) const
{
    if (!pStream || nIndex < 0 || nIndex >= pStream->GETCOUNT()) return -1;
    LONG t = pStream->GETAT(nIndex).GETTIME();
    if (m_bTable) {
        // Entries at one time sit together, so only that run is searched.
        for (int i = INDEXFORTIMEGE(t); i < m_nCount && m_pEntries[i].lTime == t; i++)
            if (m_pEntries[i].pStream == pStream && m_pEntries[i].nIndex == nIndex) return i;
        return -1;
    }
    int r = 0;
    while (r < m_nSources && m_pSources[r].pStream != pStream) r++;
    // An event past the live count was added after the merge and has no entry yet.
    if (r == m_nSources || nIndex >= Live(r)) return -1;
    // before it: the earlier sources' entries up to its time, the later ones' before it
    long long n = nIndex;
    // Ties go to the earlier source, hence j < r. For the second event of the second clip in 10,
    // 30 and 20, 30, its own index 1 plus 2 entries of the first clip gives 3; for the second
    // event of the first clip, 1 + 1 gives 2.
    for (int j = 0; j < m_nSources; j++)
        if (j != r) n += TimeBound(m_pSources[j].pStream->GETDATA(), Live(j), t, j < r);
    return n < m_nCount ? (int)n : -1;
}
