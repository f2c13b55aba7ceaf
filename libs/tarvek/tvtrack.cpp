// Tracks and the track dictionary.
#include "tvintern.h"
#include <stdlib.h>
#include <new>
#include <algorithm>

// In the channel, bank, patch, volume and pan, -1 means not set: playback then sends no such
// setup, and events keep their own channel.
CTRACK::CTRACK()
    : m_pSeq(NULL), m_nNumber(0), m_nPort(0), m_nChannel(-1), m_nBank(-1), m_nPatch(-1),
      m_nVolume(-1), m_nPan(-1), m_nKeyPlus(0), m_nVelPlus(0), m_lTimePlus(0),
      m_bMute(0), m_bArchived(0), m_dwStaffAttr(0xFF81), m_streams(16)
{
}

// The loop relies on CSTREAM::DESTROY taking the clip out of m_streams.
CTRACK::~CTRACK()
{
    while (m_streams.GETCOUNT() > 0) CSTREAM::DESTROY(m_streams.GETAT(m_streams.GETCOUNT() - 1));
}

CTRACK* CTRACK::CREATE(CSEQ* pSeq, int n)
{
    if (n < 0 || n > SEQ_MAXTRACK) return NULL;
    // Without a song the track stands alone and its number is not checked for duplicates.
    if (pSeq && pSeq->m_tracks.LOOKUP(n, NULL)) return NULL;
    CTRACK* p = new (std::nothrow) CTRACK;
    if (!p) return NULL;
    p->m_nNumber = n;
    if (pSeq && !pSeq->ADOPTTRACK(p)) { delete p; return NULL; }
    return p;
}

void CTRACK::DESTROY(CTRACK* p)
{
    if (!p) return;
    // The song lets go of the track before it is deleted, so no pointer to freed memory stays
    // behind.
    if (p->m_pSeq) p->m_pSeq->RELEASETRACK(p);
    delete p;
}

// The number, the song and the clips are not copied, so the target keeps its place in its own
// song.
void CTRACK::COPYPROPSTO(CTRACK* t) const
{
    if (!t || t == this) return;
    t->m_strName = m_strName;
    t->m_nPort = m_nPort; t->m_nChannel = m_nChannel; t->m_nBank = m_nBank;
    t->m_nPatch = m_nPatch; t->m_nVolume = m_nVolume; t->m_nPan = m_nPan;
    t->m_nKeyPlus = m_nKeyPlus; t->m_nVelPlus = m_nVelPlus; t->m_lTimePlus = m_lTimePlus;
    t->m_bMute = m_bMute; t->m_bArchived = m_bArchived; t->m_dwStaffAttr = m_dwStaffAttr;
}

void CTRACK::SWAPPROPSWITH(CTRACK* t)
{
    if (!t || t == this) return;
    std::swap(m_strName, t->m_strName);
    std::swap(m_nPort, t->m_nPort); std::swap(m_nChannel, t->m_nChannel);
    std::swap(m_nBank, t->m_nBank); std::swap(m_nPatch, t->m_nPatch);
    std::swap(m_nVolume, t->m_nVolume); std::swap(m_nPan, t->m_nPan);
    std::swap(m_nKeyPlus, t->m_nKeyPlus); std::swap(m_nVelPlus, t->m_nVelPlus);
    std::swap(m_lTimePlus, t->m_lTimePlus); std::swap(m_bMute, t->m_bMute);
    std::swap(m_bArchived, t->m_bArchived); std::swap(m_dwStaffAttr, t->m_dwStaffAttr);
}

CTRACK* CTRACK::CREATECLONE(CSEQ* pSeq, BOOL bClips, BOOL bProps) const
{
    // The clone takes the same number, so cloning into the track's own song fails; another song
    // needs that number free.
    CTRACK* p = CREATE(pSeq, m_nNumber);
    if (!p) return NULL;
    if (bProps) COPYPROPSTO(p);
    if (bClips) {
        for (int i = 0; i < m_streams.GETCOUNT(); i++)
            if (!m_streams.GETAT(i)->CREATECLONE(p, TRUE, TRUE)) { DESTROY(p); return NULL; }
    }
    return p;
}

BOOL CTRACK::SETPARENTSEQ(CSEQ* pSeq)
{
    if (pSeq == m_pSeq) return TRUE;
    // Checked before the old song releases the track, so a taken number changes nothing. If the
    // adoption fails later, the track is handed back to its old song.
    if (pSeq && pSeq->m_tracks.LOOKUP(m_nNumber, NULL)) return FALSE;
    CSEQ* pOld = m_pSeq;
    if (pOld) pOld->RELEASETRACK(this);
    if (pSeq && !pSeq->ADOPTTRACK(this)) {
        if (pOld) pOld->ADOPTTRACK(this);
        return FALSE;
    }
    return TRUE;
}

BOOL CTRACK::SETTRACKNUMBER(int n)
{
    if (n < 0 || n > SEQ_MAXTRACK) return FALSE;
    if (n == m_nNumber) return TRUE;
    if (!m_pSeq) { m_nNumber = n; return TRUE; }
    if (m_pSeq->m_tracks.LOOKUP(n, NULL)) return FALSE;
    // The new entry is added before the old one goes: if memory runs out, the track is still filed
    // under its old number. m_nNumber changes last because REMOVE needs the old value.
    if (!m_pSeq->m_tracks.ADD(n, this)) return FALSE;
    m_pSeq->m_tracks.REMOVE(m_nNumber);
    m_nNumber = n;
    return TRUE;
}

CSTREAM* CTRACK::FINDSTREAMATTIME(LONG t) const
{
    for (int i = 0; i < m_streams.GETCOUNT(); i++) {
        CSTREAM* p = m_streams.GETAT(i);
        // Both ends count as inside. Where one clip ends and another starts at t, the first in
        // list order is returned.
        if (p->GETSTARTTIME() <= t && t <= p->GETENDTIME()) return p;
    }
    return NULL;
}

CSTREAM* CTRACK::FINDSTREAMNEARTIME(LONG t) const
{
    CSTREAM* pBest = NULL;
    LONG lBest = 0;
    for (int i = 0; i < m_streams.GETCOUNT(); i++) {
        CSTREAM* p = m_streams.GETAT(i);
        LONG s = p->GETSTARTTIME(), e = p->GETENDTIME();
        // The distance to a clip is 0 inside it. For a clip from 100 to 200, t = 50 gives 50 and t
        // = 230 gives 30. On a tie the earlier clip in the list stays; NULL comes back only when
        // there are no clips.
        LONG d = t < s ? s - t : (t > e ? t - e : 0);
        if (!pBest || d < lBest) { pBest = p; lBest = d; }
        if (d == 0) break;
    }
    return pBest;
}

void CTRACK::SORTSTREAMSBYTIME()
{
    int n = m_streams.GETCOUNT();
    void** pp = m_streams.GETDATA();
    if (n < 2 || !pp) return;
    // The pointers are sorted in place, and clips with the same start keep their order.
    std::stable_sort(pp, pp + n, [](void* a, void* b) {
        return ((CSTREAM*)a)->GETSTARTTIME() < ((CSTREAM*)b)->GETSTARTTIME();
    });
}

LONG CTRACK::GETLASTEVENTSTARTTIME() const
{
    LONG l = 0;
    for (int i = 0; i < m_streams.GETCOUNT(); i++) {
        CSTREAM* p = m_streams.GETAT(i);
        // Takes the clip's last event as its latest, so events must be in time order. Durations
        // and the track's m_lTimePlus are not counted.
        if (p->GETCOUNT()) l = std::max(l, p->GETAT(p->GETCOUNT() - 1).GETTIME());
    }
    return l;
}

LONG CTRACK::GETENDTIME() const
{
    LONG l = 0;
    for (int i = 0; i < m_streams.GETCOUNT(); i++) {
        CSTREAM* p = m_streams.GETAT(i);
        // Empty clips are left out, so a track without events ends at 0.
        if (p->GETCOUNT()) l = std::max(l, p->GETENDTIME());
    }
    return l;
}

// ---------------------------------------------------------------------------
// CINTTOTRACKPTRDICT

CINTTOTRACKPTRDICT::CINTTOTRACKPTRDICT(int nGrowBy, int nInitAlloc)
    : m_pEntries(NULL), m_nCount(0), m_nAlloc(0), m_nGrowBy(nGrowBy < 1 ? 1 : nGrowBy)
{
    // A size outside 1 to 256 or a failed allocation just starts with no table; ADD then allocates
    // it, growing by at least one entry.
    if (nInitAlloc > 0 && nInitAlloc <= 256) {
        m_pEntries = (ENTRY*)malloc(nInitAlloc * sizeof(ENTRY));
        if (m_pEntries) m_nAlloc = nInitAlloc;
    }
}

CINTTOTRACKPTRDICT::~CINTTOTRACKPTRDICT()
{
    // Only the table is freed; the tracks are not the dictionary's to delete.
    free(m_pEntries);
}

int CINTTOTRACKPTRDICT::Find(int n, BOOL* pbFound) const
{
    // Finds the first entry whose number is not below n, which is also where a missing n belongs.
    // With 2, 5 and 9, a search for 5 gives index 1 and found; 6 gives index 2 and not found. The
    // entries must stay sorted.
    int lo = 0, hi = m_nCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (m_pEntries[mid].n < n) lo = mid + 1; else hi = mid;
    }
    *pbFound = lo < m_nCount && m_pEntries[lo].n == n;
    return lo;
}

BOOL CINTTOTRACKPTRDICT::ADD(int n, CTRACK* pTrack)
{
    BOOL bFound;
    int i = Find(n, &bFound);
    if (bFound) return FALSE;
    if (m_nCount == m_nAlloc) {
        int nNew = m_nAlloc + m_nGrowBy;
        void* p = realloc(m_pEntries, nNew * sizeof(ENTRY));
        if (!p) return FALSE;
        m_pEntries = (ENTRY*)p;
        m_nAlloc = nNew;
    }
    // Moved from the end backwards, so no entry is overwritten before it has been copied.
    for (int k = m_nCount; k > i; k--) m_pEntries[k] = m_pEntries[k - 1];
    m_pEntries[i].n = n;
    m_pEntries[i].pTrack = pTrack;
    m_nCount++;
    return TRUE;
}

BOOL CINTTOTRACKPTRDICT::SET(int n, CTRACK* pTrack)
{
    BOOL bFound;
    int i = Find(n, &bFound);
    // A missing number is added, which can fail for memory. A replaced track is only dropped from
    // the table, not destroyed.
    if (!bFound) return ADD(n, pTrack);
    m_pEntries[i].pTrack = pTrack;
    return TRUE;
}

BOOL CINTTOTRACKPTRDICT::REMOVE(int n)
{
    BOOL bFound;
    int i = Find(n, &bFound);
    if (!bFound) return FALSE;
    // Later entries move down one place, so a forward loop over GETAT that removes as it goes
    // would skip entries.
    for (int k = i; k < m_nCount - 1; k++) m_pEntries[k] = m_pEntries[k + 1];
    m_nCount--;
    return TRUE;
}

BOOL CINTTOTRACKPTRDICT::LOOKUP(int n, CTRACK** ppTrack) const
{
    BOOL bFound;
    int i = Find(n, &bFound);
    // On a miss *ppTrack is left as it was, unlike in the bank dictionary, so callers must test
    // the result or preset the pointer.
    if (bFound && ppTrack) *ppTrack = m_pEntries[i].pTrack;
    return bFound;
}

BOOL CINTTOTRACKPTRDICT::GETAT(int i, int* pn, CTRACK** ppTrack) const
{
    // i is a position in ascending track-number order, not a track number.
    if (i < 0 || i >= m_nCount) return FALSE;
    if (pn) *pn = m_pEntries[i].n;
    if (ppTrack) *ppTrack = m_pEntries[i].pTrack;
    return TRUE;
}
