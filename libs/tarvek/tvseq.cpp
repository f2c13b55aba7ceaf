// Songs, data bags and the pause guard.
#include "tvpayload.h"
#include "tvintern.h"
#include <string.h>
#include <stdlib.h>
#include <new>
#include <algorithm>

// Builds and tears down songs and carries out the work that touches a whole song: changing its
// timebase, swapping it with another, and lending or taking back a tempo map. A song made by
// CREATE starts on its own tempo map; m_pTempoMap may later point to a borrowed one, but the
// destructor deletes just the own map. Tracks come and go through ADOPTTRACK and RELEASETRACK,
// which keep the track list and the track's back pointer in step. Named data bags are owned by
// their set, and CPAUSER counts nested pauses on the song.
CSEQ::CSEQ()
    : m_pTempoMap(NULL), m_lNow(0), m_nTimebase(120), m_nFileFormat(SEQFMT_WORK),
      m_nPauseCount(0), m_dwLoadChanges(0), m_bReleaseVelocity(64), m_pOwnTempoMap(NULL)
{
    RESETPROPS();
    m_meterMap.m_pSeq = this;
    m_markerMap.m_pSeq = this;
}

CSEQ::~CSEQ()
{
    REMOVEALLTRACKS();
    REMOVEALLSYSXBANKS();
    delete m_pOwnTempoMap;      // a shared map belongs to its song
}

// Restores the defaults of the song-level settings. Tracks, maps, bags, system-exclusive banks,
// m_lLengthMark and m_bReleaseVelocity keep their values.
void CSEQ::RESETPROPS()
{
    m_lNow = 0;
    m_nTimebase = 120;
    m_nFileFormat = SEQFMT_WORK;
    m_nClockSource = 0;
    m_bMarkMidi = 0;
    m_bPopUpInfo = 0;
    m_wTrackChanged = 0;
    m_wMetroDurationUnit = 30;
    m_metronome = SEQMETRONOME{1, 1, 1, 0, 1, 0, 1, 0, 9, 76, 77, 127, 100};
    m_midiInFilter = SEQMIDIINFILTER{0x7F, 0xFFFF};
    m_midiOutSync = SEQMIDIOUTSYNC{1, 0, 0, 0, 1, 0, 0, 0, 127};
    m_midiEcho = CMIDIECHO{2, 0, -1, 0, 0};
    m_shuttle = SEQSHUTTLE{0, 0, 0, 0, 0};
    m_recordByChannel = SEQRECORDBYCHANNEL();
    for (int i = 0; i < 16; i++) m_recordByChannel.abTrack[i] = (BYTE)i;
    for (auto& s : m_astrInfo) s.EMPTY();
}

CSEQ* CSEQ::CREATE()
{
    CSEQ* p = new (std::nothrow) CSEQ;
    if (!p) return NULL;
    p->m_pOwnTempoMap = new (std::nothrow) CTEMPOMAP;
    if (!p->m_pOwnTempoMap) { delete p; return NULL; }
    p->m_pOwnTempoMap->m_pSeq = p;
    p->m_pTempoMap = p->m_pOwnTempoMap;
    return p;
}

void CSEQ::DESTROY(CSEQ* p)
{
    delete p;
}

// When the number is refused, the track's m_pSeq is left alone and the caller still has the track.
// A track from another song must be released there first.
BOOL CSEQ::ADOPTTRACK(CTRACK* pTrack)
{
    if (!m_tracks.ADD(pTrack->m_nNumber, pTrack)) return FALSE;
    pTrack->m_pSeq = this;
    return TRUE;
}

void CSEQ::RELEASETRACK(CTRACK* pTrack)
{
    CTRACK* p = NULL;
    // The entry goes only if it is this very track, since another one may hold the number. The
    // track itself is not deleted.
    if (m_tracks.LOOKUP(pTrack->m_nNumber, &p) && p == pTrack) m_tracks.REMOVE(pTrack->m_nNumber);
    pTrack->m_pSeq = NULL;
}

// The loop ends because CTRACK::DESTROY takes the track out of m_tracks; nothing here lowers the
// count.
void CSEQ::REMOVEALLTRACKS()
{
    while (m_tracks.GETCOUNT() > 0) CTRACK::DESTROY(m_tracks[m_tracks.GETCOUNT() - 1]);
}

// The length mark is a lower bound: with a mark of 1920 and tracks ending at 960 the song ends at
// 1920.
LONG CSEQ::GETENDTIME() const
{
    LONG l = m_lLengthMark;
    for (int i = 0; i < m_tracks.GETCOUNT(); i++) l = std::max(l, m_tracks[i]->GETENDTIME());
    return l;
}

LONG CSEQ::GETLASTEVENTSTARTTIME() const
{
    LONG l = 0;
    for (int i = 0; i < m_tracks.GETCOUNT(); i++) l = std::max(l, m_tracks[i]->GETLASTEVENTSTARTTIME());
    return l;
}

static LONG Rescale(LONG t, int nNew, int nOld)
{
    // Adding half the divisor rounds to the nearest tick for times from zero up: 7 going from 480
    // to 120 is (840 + 240) / 480 = 2. The product is 64-bit because a large time multiplied by
    // the timebase can pass 32 bits.
    return (LONG)(((long long)t * nNew + nOld / 2) / nOld);
}

BOOL CSEQ::SETPPQ(int nPpq)
{
    if (nPpq < TV_MINPPQ || nPpq > TV_MAXPPQ) return FALSE;
    int nOld = m_nTimebase;
    if (nPpq == nOld) return TRUE;
    // refuse before changing anything when a time would pass 24 bits
    for (int i = 0; i < m_tracks.GETCOUNT(); i++) {
        CTRACK* t = m_tracks[i];
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            CSTREAM* s = t->m_streams.GETAT(c);
            if (Rescale(s->m_lStart, nPpq, nOld) > SEQ_MAXTIME) return FALSE;
            // Testing the last event is enough when the stream is in time order, as no earlier one
            // can be later after rescaling.
            if (s->GETCOUNT() && Rescale(s->GETAT(s->GETCOUNT() - 1).GETTIME(), nPpq, nOld) > SEQ_MAXTIME)
                return FALSE;
        }
    }
    CTEMPOMAP* pMap = m_pOwnTempoMap;
    if (Rescale(pMap->GETAT(pMap->GETCOUNT() - 1).m_lTime, nPpq, nOld) > SEQ_MAXTIME) return FALSE;
    if (m_markerMap.GETCOUNT()
        && Rescale(m_markerMap.ELEMENTAT(m_markerMap.GETCOUNT() - 1)->m_lTime, nPpq, nOld) > SEQ_MAXTIME)
        return FALSE;
    // This copy is the last step that can fail, so it is made while the song is still unchanged.
    std::vector<CTEMPO> aTempo;
    try {
        aTempo.assign(pMap->GETDATA(), pMap->GETDATA() + pMap->GETCOUNT());
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    for (int i = 0; i < m_tracks.GETCOUNT(); i++) {
        CTRACK* t = m_tracks[i];
        t->m_lTimePlus = Rescale(t->m_lTimePlus, nPpq, nOld);
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            CSTREAM* s = t->m_streams.GETAT(c);
            s->SETSTARTTIME(Rescale(s->m_lStart, nPpq, nOld), FALSE);
            CEVENT* pe = (CEVENT*)s->GETDATA();
            for (int k = 0; k < s->GETCOUNT(); k++) {
                // Rescale never turns two times around, so a list in time order stays in order,
                // though neighbours may land on one tick.
                pe[k].SETTIME(Rescale(pe[k].GETTIME(), nPpq, nOld));
                int kind = pe[k].GETKIND();
                // The duration is rescaled for these two kinds only. It is a 16-bit field, so
                // 20000 ticks going from 120 to 480 would be 80000 and is held at 65535.
                if (kind == EVK_NOTE || kind == EVK_HAIRPIN)
                    pe[k].m_wDuration = (WORD)std::min<LONG>(0xFFFF, Rescale(pe[k].m_wDuration, nPpq, nOld));
            }
        }
    }
    // own map only: a shared map is rescaled with the song that owns it. The times are
    // rebuilt in order; changes that land on one tick merge, the last one staying.
    pMap->CLEAR(aTempo[0]);
    for (size_t i = 1; i < aTempo.size(); i++) {
        aTempo[i].m_lTime = Rescale(aTempo[i].m_lTime, nPpq, nOld);
        pMap->ADD(aTempo[i]);       // never fails: the map has room for all of them
    }
    for (int i = 0; i < m_markerMap.GETCOUNT(); i++) {
        CMARKER m;
        m_markerMap.GETAT(i, &m);
        m.m_lTime = Rescale(m.m_lTime, nPpq, nOld);
        m_markerMap.SETAT(i, m, FALSE);
        // a lock's SMPTE label does not depend on the timebase
        if (m.m_wLocked) const_cast<CMARKER*>(m_markerMap.ELEMENTAT(i))->m_lFrame = m.m_lFrame;
    }
    m_lNow = Rescale(m_lNow, nPpq, nOld);
    m_lLengthMark = std::min<LONG>(SEQ_MAXTIME, Rescale(m_lLengthMark, nPpq, nOld));
    m_shuttle.lRewindTo = Rescale(m_shuttle.lRewindTo, nPpq, nOld);
    m_shuttle.lStopAt = Rescale(m_shuttle.lStopAt, nPpq, nOld);
    // Kept at 1 or more, since a small unit can round to nothing: 1 going from 480 to 120 gives 0.
    m_wMetroDurationUnit = (WORD)std::max<LONG>(1, Rescale(m_wMetroDurationUnit, nPpq, nOld));
    // Set before both maps are recalculated, so that they find the song already in its new ticks.
    m_nTimebase = (WORD)nPpq;
    pMap->RECALC(0);
    m_meterMap.RECALC();
    return TRUE;
}

// The song-level properties: everything but tracks, maps and bags.
#define SEQ_PROPS(X) X(m_lNow) X(m_nTimebase) X(m_nFileFormat) X(m_nClockSource) X(m_bMarkMidi) \
    X(m_bPopUpInfo) X(m_wTrackChanged) X(m_wMetroDurationUnit) X(m_metronome) X(m_midiInFilter) \
    X(m_midiOutSync) X(m_midiEcho) X(m_shuttle) X(m_recordByChannel)

// Copying and swapping share the SEQ_PROPS list, so a property added there is handled by both. The
// info strings are an array and are done apart.
void CSEQ::COPYPROPSTO(CSEQ* t) const
{
    if (!t || t == this) return;
#define COPY1(f) t->f = f;
    SEQ_PROPS(COPY1)
#undef COPY1
    for (int i = 0; i < SEQINFO_COUNT; i++) t->m_astrInfo[i] = m_astrInfo[i];
}

void CSEQ::SWAPPROPSWITH(CSEQ* t)
{
    if (!t || t == this) return;
#define SWAP1(f) std::swap(f, t->f);
    SEQ_PROPS(SWAP1)
#undef SWAP1
    for (int i = 0; i < SEQINFO_COUNT; i++) std::swap(m_astrInfo[i], t->m_astrInfo[i]);
}

// The map is borrowed, so its owner must keep it alive while this song uses it. NULL returns the
// song to its own map, whose contents were not touched meanwhile.
void CSEQ::SHARETEMPOMAP(CTEMPOMAP* pMap)
{
    m_pTempoMap = pMap ? pMap : m_pOwnTempoMap;
    TvSyncAudioStarts(this);
}

BOOL CSEQ::UNSHARETEMPOMAP()
{
    if (m_pTempoMap == m_pOwnTempoMap) return TRUE;
    // the own map gets the shared map's contents, so the song sounds the same
    CTEMPOMAP* pShared = m_pTempoMap;
    // From here the song is on its own map, whatever COPYTO returns at the end.
    m_pTempoMap = m_pOwnTempoMap;
    CTEMPO t0 = pShared->GETAT(0);
    m_pOwnTempoMap->CLEAR(t0);
    m_pOwnTempoMap->m_nSmpteFormat = pShared->m_nSmpteFormat;
    m_pOwnTempoMap->m_lFrameOffset = pShared->m_lFrameOffset;
    memcpy(m_pOwnTempoMap->m_abRatio, pShared->m_abRatio, sizeof m_pOwnTempoMap->m_abRatio);
    m_pOwnTempoMap->m_nRatioInEffect = pShared->m_nRatioInEffect;
    return pShared->COPYTO(m_pOwnTempoMap, 0, 0x7FFFFFFF, NULL);
}

void CSEQ::SWAPCONTENTSWITH(CSEQ* o)
{
    // tracks: take both sets out, then give each to the other song
    CTRACK* apMine[SEQ_MAXTRACK + 1];
    CTRACK* apTheirs[SEQ_MAXTRACK + 1];
    int nMine = 0, nTheirs = 0;
    // Releasing track 0 moves the next one to the front, so index 0 serves until the list is
    // empty. Both lists are emptied before either is filled, because the two songs may use the
    // same track numbers.
    while (m_tracks.GETCOUNT()) { apMine[nMine] = m_tracks[0]; RELEASETRACK(apMine[nMine++]); }
    while (o->m_tracks.GETCOUNT()) { apTheirs[nTheirs] = o->m_tracks[0]; o->RELEASETRACK(apTheirs[nTheirs++]); }
    for (int i = 0; i < nMine; i++) o->ADOPTTRACK(apMine[i]);
    for (int i = 0; i < nTheirs; i++) ADOPTTRACK(apTheirs[i]);
    SWAPPROPSWITH(o);
    m_pTempoMap->SWAPWITH(o->m_pTempoMap);
    m_meterMap.SWAPWITH(&o->m_meterMap);
    m_markerMap.SWAPWITH(&o->m_markerMap);
    m_bags.SWAPWITH(&o->m_bags);
    m_sysxBanks.SWAPWITH(&o->m_sysxBanks);
    std::swap(m_lLengthMark, o->m_lLengthMark);
    std::swap(m_bReleaseVelocity, o->m_bReleaseVelocity);
    CSYSXBANK* p = NULL;
    // The banks changed songs with their sets and need new back pointers; the tracks got theirs
    // from ADOPTTRACK.
    for (int i = 0; m_sysxBanks.GETAT(i, NULL, &p); i++) p->m_pSeq = this;
    for (int i = 0; o->m_sysxBanks.GETAT(i, NULL, &p); i++) p->m_pSeq = o;
}

// ---------------------------------------------------------------------------
// Bags

CSEQBAG* CSEQBAG::CREATE()
{
    return new (std::nothrow) CSEQBAG;
}

void CSEQBAG::DESTROY(CSEQBAG* p)
{
    delete p;
}

CSEQBAG::~CSEQBAG()
{
    free(m_pData);
}

BOOL CSEQBAG::SETDATA(const void* p, DWORD cb)
{
    if (!p || cb == 0) { free(m_pData); m_pData = NULL; m_cbData = 0; return TRUE; }
    if (cb > TV_MAXBAGDATA) return FALSE;
    // The new buffer is filled before the old one is freed, so a failure keeps the old data and p
    // may even point into it.
    BYTE* pNew = (BYTE*)malloc(cb);
    if (!pNew) return FALSE;
    memcpy(pNew, p, cb);
    free(m_pData);
    m_pData = pNew;
    m_cbData = cb;
    return TRUE;
}

CSEQBAGSET::~CSEQBAGSET()
{
    REMOVEALL();
}

CSEQBAG* CSEQBAGSET::FIND(LPCSTR pszName) const
{
    for (int i = 0; i < m_bags.GETCOUNT(); i++) {
        CSEQBAG* p = GETAT(i);
        if (p->m_strName == (pszName ? pszName : "")) return p;
    }
    return NULL;
}

// The set takes the pointer itself, not a copy, and destroys it in REMOVEALL. On FALSE, for a name
// already present or a full set, the bag stays the caller's.
BOOL CSEQBAGSET::ADD(CSEQBAG* p)
{
    if (!p || FIND(p->GETNAME()) || m_bags.GETCOUNT() >= TV_MAXBAGS) return FALSE;
    return m_bags.ADD(p) >= 0;
}

// With bDestroy FALSE the bag is handed back to the caller, who must destroy it. A bag that is not
// in this set is left alone.
BOOL CSEQBAGSET::REMOVE(CSEQBAG* p, BOOL bDestroy)
{
    if (!p || !m_bags.REMOVE(p)) return FALSE;
    if (bDestroy) CSEQBAG::DESTROY(p);
    return TRUE;
}

void CSEQBAGSET::REMOVEALL()
{
    for (int i = 0; i < m_bags.GETCOUNT(); i++) CSEQBAG::DESTROY(GETAT(i));
    m_bags.REMOVEALL();
}

// Adds copies to what t already holds, so a name present in both makes it fail; bags copied before
// that stay in t.
BOOL CSEQBAGSET::COPYTO(CSEQBAGSET* t) const
{
    for (int i = 0; i < GETCOUNT(); i++) {
        CSEQBAG* p = CSEQBAG::CREATE();
        if (!p || !p->SETNAME(GETAT(i)->GETNAME()) || !p->SETDATA(GETAT(i)->m_pData, GETAT(i)->m_cbData)
            || !t->ADD(p)) {
            CSEQBAG::DESTROY(p);
            return FALSE;
        }
    }
    return TRUE;
}

void CSEQBAGSET::SWAPWITH(CSEQBAGSET* o)
{
    // pointer arrays: exchanged through temporary lists made before anything changes
    try {
        std::vector<void*> a(m_bags.GETDATA(), m_bags.GETDATA() + m_bags.GETCOUNT());
        std::vector<void*> b(o->m_bags.GETDATA(), o->m_bags.GETDATA() + o->m_bags.GETCOUNT());
        m_bags.REMOVEALL();
        o->m_bags.REMOVEALL();
        for (void* p : b) m_bags.ADD(p);
        for (void* p : a) o->m_bags.ADD(p);
    } catch (const std::bad_alloc&) {
    }
}

// ---------------------------------------------------------------------------
// Pause guard

static PFNSEQPAUSEHOOK s_pfnPause = NULL;

void SEQSETPAUSEHOOK(PFNSEQPAUSEHOOK pfn)
{
    s_pfnPause = pfn;
}

CPAUSER::CPAUSER(CSEQ* pSeq) : m_pSeq(pSeq)
{
    // The hook runs only as the count leaves 0: two nested guards count 1, 2, 1, 0 and give one
    // call with TRUE and one with FALSE. The count moves even when no hook is set.
    if (m_pSeq && m_pSeq->m_nPauseCount++ == 0 && s_pfnPause) s_pfnPause(m_pSeq, TRUE);
}

CPAUSER::~CPAUSER()
{
    if (m_pSeq && --m_pSeq->m_nPauseCount == 0 && s_pfnPause) s_pfnPause(m_pSeq, FALSE);
}
