// Standard MIDI Files: formats 0 and 1 are written; 0, 1 and 2 are read.
#include "tvio.h"
#include "tvpayload.h"
#include "tvintern.h"
#include <new>
#include <algorithm>
#include <queue>
#include <cmath>

BOOL TvIsMidi(const BYTE* p, size_t cb)
{
    return cb >= 4 && memcmp(p, "MThd", 4) == 0;
}

// ---------------------------------------------------------------------------
// Load

struct MIDIMAPEVENT {          // tempo, meter and key changes, applied after all tracks
    LONG t;
    int nType;                  // 0 tempo, 1 meter, 2 key
    int a, b;                   // a tempo's b: the file's microseconds a beat
    int nSeq;
};

struct MIDILOAD {
    CSEQ* pSeq;
    DWORD nPpqFile;
    DWORD nPpq;
    std::vector<MIDIMAPEVENT> aMaps;
    std::vector<std::pair<LONG, std::string>> aMarkers;     // added in time order at the end
    int nNextTrack = 0;
    BOOL bDropped = FALSE;
    int nChunk = 0;
    DWORD dwChanges = 0;                // SEQLOADCHANGE_ flags
    BOOL bFormat2 = FALSE;
    // format 0: the first name is the song's title, the next the track's
    BOOL bFormat0 = FALSE, bTitleRead = FALSE;
    unsigned long long tPattern = 0;    // format 2: file time where the next pattern starts
    BOOL bCopyright = FALSE;
    int nRelease = -1;                  // the note-offs' one velocity, -1 none yet
    BOOL bReleaseMixed = FALSE;
    LONG lEnd = 0;                      // the latest end of track
    LONG lLastEnd = 0;                  // the latest end of an event
    // the links of a track's sounding notes, kept from chunk to chunk
    std::vector<int> aNext;
    // a note of the loaded tracks starts at or after t0 and before t1
    BOOL NoteBetween(LONG t0, LONG t1) const
    {
        for (int n = 0; n < pSeq->m_tracks.GETCOUNT(); n++) {
            const CTRACK* pTrack = pSeq->m_tracks[n];
            if (!pTrack) continue;
            for (int k = 0; k < pTrack->m_streams.GETCOUNT(); k++) {
                const CSTREAM* c = pTrack->m_streams.GETAT(k);
                const CEVENT* b = c->GETDATA();
                const CEVENT* e = b + c->GETCOUNT();
                const CEVENT* it = std::lower_bound(b, e, t0, [](const CEVENT& x, LONG t) { return x.GETTIME() < t; });
                for (; it != e && it->GETTIME() < t1; ++it)
                    if ((it->m_bKind & 0xF0) == 0x90) return TRUE;
            }
        }
        return FALSE;
    }
    // -1 past lMax
    LONG Scale(unsigned long long t, LONG lMax = SEQ_MAXTIME) const
    {
        unsigned long long v = nPpq == nPpqFile ? t : (t * nPpq + nPpqFile / 2) / nPpqFile;
        return v > (unsigned long long)lMax ? -1 : (LONG)v;
    }
};

static int BankSelectMethod(int nPort, int nChannel)
{
    CINSTRUMENT* p = CTHEINSTRMAP::GET(nPort, nChannel);
    return p ? p->GETBANKSELECT() : BANKSELECT_NORMAL;
}

static void AssignText(std::string* ps, const BYTE* p, DWORD cb)
{
    if (cb > TV_MAXTEXT) cb = TV_MAXTEXT;
    ps->assign((const char*)p, cb);
}

// A track's events as they are read, in one block that the track's clip takes
// over whole: no copy, and the memory is touched once.
class CEventBlock {
public:
    CEventBlock() = default;
    CEventBlock(const CEventBlock&) = delete;
    CEventBlock& operator=(const CEventBlock&) = delete;
    ~CEventBlock() { Truncate(0); free((void*)m_p); }
    size_t size() const { return m_n; }
    BOOL empty() const { return m_n == 0; }
    CEVENT& operator[](size_t i) { return m_p[i]; }
    CEVENT& back() { return m_p[m_n - 1]; }
    BOOL Reserve(size_t n)
    {
        if (n <= m_nAlloc) return TRUE;
        // events are relocatable: their payload handles move with the bytes
        void* p = realloc((void*)m_p, n * sizeof(CEVENT));
        if (!p) return FALSE;
        m_p = (CEVENT*)p;
        m_nAlloc = n;
        return TRUE;
    }
    // a default event at the end; null without memory
    CEVENT* Add()
    {
        if (m_n == m_nAlloc && !Reserve(std::max<size_t>(16, m_nAlloc * 2))) return NULL;
        return new (&m_p[m_n++]) CEVENT;
    }
    BOOL Add(CEVENT&& e)
    {
        CEVENT* p = Add();
        if (!p) return FALSE;
        *p = std::move(e);
        return TRUE;
    }
    void Truncate(size_t n)
    {
        for (size_t i = n; i < m_n; i++) m_p[i].~CEVENT();
        m_n = std::min(m_n, n);
    }
    void HandTo(CSTREAM* c)
    {
        if (m_n < m_nAlloc) {
            void* p = realloc((void*)m_p, m_n * sizeof(CEVENT));
            if (p) { m_p = (CEVENT*)p; m_nAlloc = m_n; }
        }
        c->ADOPTRAW(m_p, (int)m_n, (int)m_nAlloc);
        m_p = NULL;
        m_n = m_nAlloc = 0;
    }
private:
    CEVENT* m_p = NULL;
    size_t m_n = 0, m_nAlloc = 0;
};

// The bytes of a track chunk, read without a failure flag: a read past the
// end answers -1.
struct MIDIIN {
    const BYTE* p;
    const BYTE* e;
    int Byte() { return p == e ? -1 : *p++; }
    // at most four bytes, so at most 0x0FFFFFFF
    long Vlq()
    {
        long v = 0;
        for (int i = 0; i < 4 && p != e; i++) {
            unsigned b = *p++;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return -1;
    }
    const BYTE* Take(long cb)
    {
        if (cb < 0 || (unsigned long)cb > (size_t)(e - p)) return NULL;
        const BYTE* q = p;
        p += cb;
        return q;
    }
};

enum { TV_ENDOFTRACK = -1000 };

// A note may start as late as any event and last its longest: its note-off (and
// the end of its track) may come that much after the latest event time.
enum { TV_MAXNOTEEND = SEQ_MAXTIME + 0xFFFF };

// What a track chunk gathers besides its channel messages.
struct TRACKLOAD {
    CEventBlock aEvents;
    std::string strName, strText;
    BOOL bHasName = FALSE, bHasChannel = FALSE, bHasPort = FALSE;
    BOOL bOtherPrefix = FALSE;      // a channel prefix naming another channel
    int nChannel = -1, nPort = 0;
    BOOL bContent = FALSE;          // events other than map changes
};

// A meta event (b 0xFF) or system exclusive (0xF0, 0xF7) at t, out of the
// channel messages' loop; TV_ENDOFTRACK at the end of the track.
static int LoadMidiOther(MIDIIN& in, unsigned b, LONG t, MIDILOAD& m, TRACKLOAD& k)
{
    CSEQ* s = m.pSeq;
    if (b != 0xFF && t > SEQ_MAXTIME) return SEQRES_READERROR;
    if (b == 0xFF) {
        int nType = in.Byte();
        long lcb = nType < 0 ? -1 : in.Vlq();
        const BYTE* p = in.Take(lcb);
        if (!p) return SEQRES_READERROR;
        DWORD cb = (DWORD)lcb;
        if (nType == 0x2F) return TV_ENDOFTRACK;
        if (t > SEQ_MAXTIME) return SEQRES_READERROR;
        switch (nType) {
        case 0x01: case 0x05: {
            CEVENT e(nType == 0x01 ? EVK_TEXT : EVK_LYRIC);
            if (!e.GETPAYLOADHANDLE()) return SEQRES_NOMEMORY;
            e.SETTIME(t);
            AssignText(&TvPayload(e.GETPAYLOADHANDLE())->strText, p, cb);
            if (!k.aEvents.Add(std::move(e))) return SEQRES_NOMEMORY;
            k.bContent = TRUE;
            break;
        }
        case 0x02:
            // the first one (the conductor's) is the song's
            if (m.bCopyright) { m.dwChanges |= SEQLOADCHANGE_METAS; break; }
            m.bCopyright = TRUE;
            AssignText(&k.strText, p, cb);
            if (!s->m_astrInfo[SEQINFO_COPYRIGHT].SETTEXT(k.strText.c_str())) return SEQRES_NOMEMORY;
            break;
        case 0x03:
            if (m.bFormat0 && !m.bTitleRead) {
                m.bTitleRead = TRUE;
                AssignText(&k.strText, p, cb);
                if (!s->m_astrInfo[SEQINFO_TITLE].SETTEXT(k.strText.c_str())) return SEQRES_NOMEMORY;
            } else if (!k.bHasName) {
                AssignText(&k.strName, p, cb);
                k.bHasName = TRUE;
            } else {
                m.dwChanges |= SEQLOADCHANGE_METAS;
            }
            break;
        case 0x06: {
            std::string strMarker;
            AssignText(&strMarker, p, std::min<DWORD>(cb, SEQ_MAXMARKERNAME));
            m.aMarkers.emplace_back(t, std::move(strMarker));
            break;
        }
        case 0x20:
            // scopes the metas and sysex after it; forces the track only when it
            // names the one channel of all its messages (checked at the end)
            if (cb >= 1) {
                if (!k.bHasChannel) { k.nChannel = p[0] & 15; k.bHasChannel = TRUE; }
                else if ((p[0] & 15) != k.nChannel) k.bOtherPrefix = TRUE;
            }
            break;
        case 0x21:
            if (cb >= 1 && !k.bHasPort) { k.nPort = p[0] & 0x7F; k.bHasPort = TRUE; }
            break;
        case 0x51:
            if (cb >= 3) {
                DWORD us = ((DWORD)p[0] << 16) | (p[1] << 8) | p[2];
                // hundredths of a beat per minute, held to the model's range
                // before it becomes an int: a tiny period would not fit
                double dTempo = us ? 6000000000.0 / us : 2.0 * (double)SEQ_MAXTEMPO;
                if (dTempo < (double)SEQ_MINTEMPO - 0.5 || dTempo >= (double)SEQ_MAXTEMPO + 0.5)
                    m.dwChanges |= SEQLOADCHANGE_TEMPO;
                dTempo = std::min<double>(SEQ_MAXTEMPO, std::max<double>(SEQ_MINTEMPO, dTempo));
                m.aMaps.push_back(MIDIMAPEVENT{t, 0, (int)(dTempo + 0.5), (int)us, (int)m.aMaps.size()});
            } else {
                m.dwChanges |= SEQLOADCHANGE_METAS;
            }
            break;
        case 0x58:
            if (cb >= 2) m.aMaps.push_back(MIDIMAPEVENT{t, 1, p[0], p[1], (int)m.aMaps.size()});
            else m.dwChanges |= SEQLOADCHANGE_METAS;
            // a save writes 24 clocks a click and 8 32nds a quarter
            if (cb >= 4 && (p[2] != 24 || p[3] != 8)) m.dwChanges |= SEQLOADCHANGE_METERCLICKS;
            break;
        case 0x59:
            if (cb >= 1) m.aMaps.push_back(MIDIMAPEVENT{t, 2, (signed char)p[0], 0, (int)m.aMaps.size()});
            else m.dwChanges |= SEQLOADCHANGE_METAS;
            // the song holds a key's signature, not its mode
            if (cb >= 2 && p[1] != 0) m.dwChanges |= SEQLOADCHANGE_KEYMODE;
            break;
        default:
            // sequence number, SMPTE offset, cue point, instrument, program and
            // device names, sequencer-specific and unknown metas have no place
            m.dwChanges |= SEQLOADCHANGE_METAS;
            break;
        }
        return SEQRES_SUCCESS;
    }
    if (b == 0xF0 || b == 0xF7) {
        long lcb = in.Vlq();
        const BYTE* p = in.Take(lcb);
        if (!p || lcb > TV_MAXSYSX) return SEQRES_READERROR;
        DWORD cb = (DWORD)lcb;
        CEVENT e(EVK_SYSX);
        TVPAYLOAD* pp = TvPayload(e.GETPAYLOADHANDLE());
        if (!pp) return SEQRES_NOMEMORY;
        e.SETTIME(t);
        // an F0 message keeps its F0; an F7 packet is stored as it stands
        if (b == 0xF0) pp->abSysx.push_back(0xF0);
        pp->abSysx.insert(pp->abSysx.end(), p, p + cb);
        if (!k.aEvents.Add(std::move(e))) return SEQRES_NOMEMORY;
        k.bContent = TRUE;
        return SEQRES_SUCCESS;
    }
    return SEQRES_SUCCESS;
}

// One track chunk. Notes pair first in, first out per channel and key.
static int LoadMidiTrackBody(CTvReader& r, MIDILOAD& m)
{
    CSEQ* s = m.pSeq;
    TRACKLOAD k;
    CEventBlock& aEvents = k.aEvents;
    // the notes sounding per channel and key, first in first out: a list through aNext
    std::vector<int> aFirst(16 * 128, -1), aLast(16 * 128, -1);
    std::vector<int>& aNext = m.aNext;
    unsigned nChannelsUsed = 0;     // a bit per channel of the channel messages
    // bank selects waiting for their program change, per channel: event index or -1
    int aanBankCc[16][2];
    for (auto& a : aanBankCc) a[0] = a[1] = -1;
    std::vector<BYTE> abFolded;     // 1 for a bank select folded into a patch
    // format 2 patterns play one after another
    unsigned long long T = m.bFormat2 ? m.tPattern : 0;
    unsigned nStatus = 0;
    MIDIIN in{r.m_p + r.m_at, r.m_p + r.m_cb};
    try {
        // a channel message mostly takes three or four bytes
        if (!aEvents.Reserve(std::min<size_t>(r.Left() / 3 + 16, (size_t)TV_MAXSTREAMEVENTS + 1)))
            return SEQRES_NOMEMORY;
        while (in.p != in.e) {
            long dt = in.Vlq();
            if (dt < 0) return SEQRES_READERROR;
            T += (unsigned long)dt;
            // past 24 bits only a note's end; further on refused, not wrapped
            LONG t = m.Scale(T, TV_MAXNOTEEND);
            if (t < 0) return SEQRES_READERROR;
            int nb = in.Byte();
            if (nb < 0) return SEQRES_READERROR;
            unsigned b = (unsigned)nb;
            if (b == 0xFF || b == 0xF0 || b == 0xF7) {
                nStatus = 0;
                int res = LoadMidiOther(in, b, t, m, k);
                if (res == TV_ENDOFTRACK) break;
                if (res != SEQRES_SUCCESS) return res;
                continue;
            }
            int n1 = (int)b, n2 = 0;
            if (b & 0x80) {
                if (b > 0xF0) return SEQRES_READERROR;  // system real-time or common: not in files
                nStatus = b;
                n1 = in.Byte();
            } else if (!nStatus) {
                return SEQRES_READERROR;
            }
            unsigned hi = nStatus & 0xF0, ch = nStatus & 0x0F;
            if (hi != 0xC0 && hi != 0xD0) n2 = in.Byte();
            if (n1 < 0 || n2 < 0) return SEQRES_READERROR;
            unsigned d1 = (unsigned)n1 & 0x7F, d2 = (unsigned)n2 & 0x7F;
            k.bContent = TRUE;
            nChannelsUsed |= 1u << ch;
            BOOL bBankCc = hi == 0xB0 && (d1 == 0 || d1 == 32);
            if (hi != 0xC0 && !bBankCc) aanBankCc[ch][0] = aanBankCc[ch][1] = -1;
            if (hi == 0x80 || (hi == 0x90 && d2 == 0)) {
                int slot = ch * 128 + d1;
                int i = aFirst[slot];
                if (i >= 0) {
                    // mostly one note sounds per key: the list is not read then
                    if (i == aLast[slot]) aFirst[slot] = aLast[slot] = -1;
                    else aFirst[slot] = aNext[i];
                    LONG d = t - aEvents[i].GETTIME();
                    if (d > 0xFFFF) m.dwChanges |= SEQLOADCHANGE_LONGNOTES;
                    aEvents[i].m_wDuration = (WORD)std::min<LONG>(d, 0xFFFF);
                    m.lLastEnd = std::max(m.lLastEnd, t);
                    // the song keeps one release velocity for all its notes
                    if (hi == 0x80) {
                        if (m.nRelease < 0) m.nRelease = (int)d2;
                        else if (m.nRelease != (int)d2) m.bReleaseMixed = TRUE;
                    }
                } else {
                    m.dwChanges |= SEQLOADCHANGE_NOTEOFFS;     // dropped: no note to end
                }
                continue;
            }
            if (t > SEQ_MAXTIME) return SEQRES_READERROR;
            if (aEvents.size() >= (size_t)TV_MAXSTREAMEVENTS) return SEQRES_READERROR;
            int i = (int)aEvents.size();
            CEVENT* pe = aEvents.Add();
            if (!pe) return SEQRES_NOMEMORY;
            pe->m_bKind = (BYTE)nStatus;
            pe->m_abTime[0] = (BYTE)t;
            pe->m_abTime[1] = (BYTE)(t >> 8);
            pe->m_abTime[2] = (BYTE)(t >> 16);
            pe->m_bData1 = (BYTE)d1;
            pe->m_bData2 = (BYTE)d2;
            if (hi == 0x90) {
                int slot = ch * 128 + d1;
                if (aLast[slot] >= 0) {
                    if ((size_t)aLast[slot] >= aNext.size())
                        aNext.resize(std::max<size_t>(aNext.size() * 2, (size_t)aLast[slot] + 1));
                    aNext[aLast[slot]] = i;
                }
                else aFirst[slot] = i;
                aLast[slot] = i;
            } else if (hi == 0xC0) {
                pe->m_wDuration = 0xFFFF;
                // the bank selects before it at its time, as playback would send them
                int i0 = aanBankCc[ch][0], i32 = aanBankCc[ch][1];
                if (i0 >= 0 && aEvents[i0].GETTIME() != t) i0 = -1;
                if (i32 >= 0 && aEvents[i32].GETTIME() != t) i32 = -1;
                int nBank = -1;
                switch (BankSelectMethod(k.nPort, (int)ch)) {
                case BANKSELECT_NORMAL:
                    if (i0 >= 0 && i32 >= 0) nBank = (aEvents[i0].m_bData2 << 7) | aEvents[i32].m_bData2;
                    else i0 = i32 = -1;
                    break;
                case BANKSELECT_CTRL0:
                    if (i0 >= 0) nBank = aEvents[i0].m_bData2;
                    i32 = -1;
                    break;
                case BANKSELECT_CTRL32:
                    if (i32 >= 0) nBank = aEvents[i32].m_bData2;
                    i0 = -1;
                    break;
                default:
                    i0 = i32 = -1;
                    break;
                }
                if (nBank >= 0) {
                    abFolded.resize(aEvents.size(), 0);
                    if (i0 >= 0) abFolded[i0] = 1;
                    if (i32 >= 0) abFolded[i32] = 1;
                    pe->m_wDuration = (WORD)nBank;
                }
                aanBankCc[ch][0] = aanBankCc[ch][1] = -1;
            } else if (bBankCc) {
                aanBankCc[ch][d1 == 0 ? 0 : 1] = i;
            }
        }
        // notes still sounding end with the track
        LONG tEnd = m.Scale(T, TV_MAXNOTEEND);
        if (tEnd < 0) return SEQRES_READERROR;
        m.lEnd = std::max(m.lEnd, tEnd);
        if (!aEvents.empty()) m.lLastEnd = std::max(m.lLastEnd, aEvents.back().GETTIME());
        for (int slot = 0; slot < 16 * 128; slot++)
            for (int k = aFirst[slot]; k >= 0; k = k == aLast[slot] ? -1 : aNext[k]) {
                CEVENT& e = aEvents[k];
                m.lLastEnd = std::max(m.lLastEnd, tEnd);
                if (tEnd - e.GETTIME() > 0xFFFF) m.dwChanges |= SEQLOADCHANGE_LONGNOTES;
                e.m_wDuration = (WORD)std::min<LONG>(tEnd - e.GETTIME(), 0xFFFF);
            }
        if (!abFolded.empty()) {
            abFolded.resize(aEvents.size(), 0);
            size_t n = 0;
            for (size_t i = 0; i < aEvents.size(); i++)
                if (!abFolded[i]) { if (n != i) aEvents[n] = std::move(aEvents[i]); n++; }
            aEvents.Truncate(n);
        }
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    m.nChunk++;
    m.tPattern = T;
    // a conductor chunk (only map changes) names the song instead of a track
    if (!k.bContent && !k.bHasChannel && !k.bHasPort) {
        if (k.bHasName && m.nChunk == 1 && !m.bFormat0 && !s->m_astrInfo[SEQINFO_TITLE].SETTEXT(k.strName.c_str()))
            return SEQRES_NOMEMORY;
        if (!k.bHasName || m.nChunk == 1) return SEQRES_SUCCESS;
    }
    if (m.nNextTrack > SEQ_MAXTRACK) { m.bDropped = TRUE; return SEQRES_SUCCESS; }
    CTRACK* pTrack = CTRACK::CREATE(s, m.nNextTrack++);
    if (!pTrack) return SEQRES_NOMEMORY;
    if (k.bHasName && !pTrack->SETNAME(k.strName.c_str())) return SEQRES_NOMEMORY;
    if (k.bHasChannel && !k.bOtherPrefix && (nChannelsUsed & ~(1u << k.nChannel)) == 0) pTrack->SETCHAN(k.nChannel);
    if (k.bHasPort) pTrack->SETPORT(k.nPort);
    if (!aEvents.empty()) {
        CSTREAM* c = CSTREAM::CREATE(pTrack, 1, FALSE, FALSE);
        if (!c) return SEQRES_NOMEMORY;
        aEvents.HandTo(c);
    }
    return SEQRES_SUCCESS;
}

static int LoadMidiTrack(CTvReader& r, MIDILOAD& m)
{
    try {
        return LoadMidiTrackBody(r, m);
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
}

// A key change at measure nMeas. A meter moved to a later bar may already hold
// the key that was in force where it landed: the new key lasts through those
// entries, up to the next measure a key change set (aKeyed, sorted).
static BOOL SetKeyFrom(CMETERMAP& mm, std::vector<short>& aKeyed, int nMeas, int nKey)
{
    signed char cKey = (signed char)std::max(-7, std::min(7, nKey));
    CMETERKEY mk = mm.GETAT(mm.INDEXFORTIME(mm.MBT2TICK(nMeas, 1, 0)));
    mk.m_nMeasure = (short)nMeas;
    mk.m_cKey = cKey;
    if (!mm.ADD(mk)) return FALSE;
    auto it = std::lower_bound(aKeyed.begin(), aKeyed.end(), (short)nMeas);
    if (it == aKeyed.end() || *it != nMeas) it = aKeyed.insert(it, (short)nMeas);
    int nStop = ++it == aKeyed.end() ? 0x7FFF + 1 : *it;
    for (int i = mm.INDEXFORTIME(mm.MBT2TICK(nMeas, 1, 0)) + 1; i < mm.GETCOUNT(); i++) {
        CMETERKEY later = mm.GETAT(i);
        if (later.m_nMeasure >= nStop) break;
        later.m_cKey = cKey;
        if (!mm.SETAT(i, later, FALSE)) return FALSE;
    }
    return TRUE;
}

// Tempos are held in 1/100 BPM and written back from that: the load says so when
// the rounding moves a later event by more than a tick. m.aMaps is in time order.
static BOOL TempoRoundingMoves(const MIDILOAD& m)
{
    LONG tEnd = std::max(m.lEnd, m.lLastEnd);
    double dDrift = 0;                      // microseconds, saved minus file
    LONG t = 0;
    double usFile = 500000, usSaved = 500000;
    for (size_t i = 0; i <= m.aMaps.size(); i++) {
        if (i < m.aMaps.size() && m.aMaps[i].nType != 0) continue;
        LONG tNext = i < m.aMaps.size() ? std::min(m.aMaps[i].t, tEnd) : tEnd;
        if (tNext > t) {
            dDrift += (double)(tNext - t) * (usSaved - usFile) / m.nPpq;
            t = tNext;
            if (std::abs(dDrift) > usSaved / m.nPpq) return TRUE;
        }
        if (i == m.aMaps.size()) break;
        int n = std::max<int>(SEQ_MINTEMPO, std::min<int>(SEQ_MAXTEMPO, m.aMaps[i].a));
        usSaved = (double)(DWORD)(6000000000.0 / n + 0.5);
        // a clamped tempo is reported as such
        DWORD us = (DWORD)m.aMaps[i].b;
        double dExact = us ? 6000000000.0 / us : 0;
        BOOL bClamped = dExact < (double)SEQ_MINTEMPO - 0.5 || dExact >= (double)SEQ_MAXTEMPO + 0.5;
        usFile = bClamped ? usSaved : (double)us;
    }
    return FALSE;
}

static BOOL ApplyMaps(MIDILOAD& m)
{
    CSEQ* s = m.pSeq;
    TvAudioSyncHold hold;
    // a key at a meter's time goes where that meter goes: meters first
    std::stable_sort(m.aMaps.begin(), m.aMaps.end(), [](const MIDIMAPEVENT& a, const MIDIMAPEVENT& b) {
        return a.t != b.t ? a.t < b.t : (a.nType == 2) < (b.nType == 2);
    });
    CMETERMAP& mm = s->m_meterMap;
    std::vector<short> aKeyed;          // measures whose key a key change set, in order
    LONG tMeter = -1;                   // the last meter change's file time and measure
    int nMeterMeas = 0;
    for (const auto& e : m.aMaps) {
        if (e.nType == 0) {
            int n = std::max<int>(SEQ_MINTEMPO, std::min<int>(SEQ_MAXTEMPO, e.a));
            if (!s->m_pTempoMap->ADD(CTEMPO{e.t, (WORD)n})) return FALSE;
            continue;
        }
        if (e.nType == 2 && e.t == tMeter) {
            if (!SetKeyFrom(mm, aKeyed, nMeterMeas, e.a)) return FALSE;
            continue;
        }
        // A change off a measure start: a few ticks after the bar line with no note
        // before it in the bar (where converters put the first one) it is the bar's.
        // Else it goes to the nearer bar line from which the file's later bar lines
        // stay where they were, or to the next one.
        int nMeas = mm.TICK2MEAS(e.t);
        LONG tBar = mm.MBT2TICK(nMeas, 1, 0);
        if (tBar != e.t) {
            BOOL bNoteBefore = m.NoteBetween(tBar, e.t);
            if (e.t - tBar > std::max<LONG>(1, (LONG)m.nPpq / 16) || bNoteBefore) {
                m.dwChanges |= SEQLOADCHANGE_MAPMOVED;
                LONG tNext = mm.MBT2TICK(nMeas + 1, 1, 0);
                BOOL bPrev = TRUE, bNext = TRUE;    // a key change moves no bar line
                if (e.nType == 1) {
                    LONG lBar = std::max<LONG>(1, ((LONG)m.nPpq * 4) >> std::min(6, e.b)) * std::max(1, e.a);
                    bPrev = (e.t - tBar) % lBar == 0;
                    bNext = (tNext - e.t) % lBar == 0;
                }
                if (!bPrev || (bNext && tNext - e.t < e.t - tBar)) nMeas++;
            }
        }
        if (nMeas > 0x7FFF) continue;
        if (e.nType == 2) {
            if (!SetKeyFrom(mm, aKeyed, nMeas, e.a)) return FALSE;
            continue;
        }
        CMETERKEY mk = mm.GETAT(mm.INDEXFORTIME(mm.MBT2TICK(nMeas, 1, 0)));
        mk.m_nMeasure = (short)nMeas;
        mk.m_bBeats = (BYTE)std::max(1, e.a);
        mk.m_bBeatValue = (BYTE)std::min(6, e.b);
        if (!mm.ADD(mk)) return FALSE;
        tMeter = e.t;
        nMeterMeas = nMeas;
    }
    return TRUE;
}

// The file's bytes after "MThd": from memory, or read from a file a chunk at a
// time so a large file is never held whole beside the song it becomes.
class CMIDISOURCE {
public:
    CMIDISOURCE(const BYTE* p, size_t cb) : m_r(p, cb), m_pFile(NULL) {}
    explicit CMIDISOURCE(CFILE* pFile) : m_r(NULL, 0), m_pFile(pFile) {}
    // n bytes, valid until the next call; NULL when the file has fewer
    const BYTE* Take(size_t n)
    {
        if (!m_pFile) return m_r.Take(n);
        if (m_cbRead + n > TV_MAXFILE) return NULL;
        // the buffer grows with the bytes read, not with what a damaged length claims
        size_t at = 0;
        try {
            while (at < n) {
                size_t cbStep = std::min<size_t>(n - at, 0x100000);
                if (m_ab.size() < at + cbStep) m_ab.resize(std::max(at + cbStep, std::min(n, m_ab.size() * 2)));
                DWORD k = m_pFile->READ(m_ab.data() + at, (DWORD)cbStep);
                if (k == 0) break;
                at += k;
            }
        } catch (const std::bad_alloc&) {
            return NULL;
        }
        m_cbRead += at;
        m_bEnd = at < n;
        m_cbLast = at;
        return at == n ? m_ab.data() : NULL;
    }
    // no byte left: at the end of memory, or a read that found none
    BOOL AtEnd()
    {
        if (!m_pFile) return m_r.Left() == 0;
        return m_bEnd && m_cbLast == 0;
    }
private:
    CTvReader m_r;
    CFILE* m_pFile;
    std::vector<BYTE> m_ab;
    size_t m_cbRead = 0, m_cbLast = 0;
    BOOL m_bEnd = FALSE;
};

static DWORD BE32Of(const BYTE* p) { return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3]; }

static int LoadMidiFrom(CSEQ* s, CMIDISOURCE& src);

int TvLoadMidi(CSEQ* s, const BYTE* p, size_t cb)
{
    if (cb < 4) return SEQRES_READERROR;
    CMIDISOURCE src(p + 4, cb - 4);
    return LoadMidiFrom(s, src);
}

int TvLoadMidiFile(CSEQ* s, CFILE* pFile)
{
    CMIDISOURCE src(pFile);
    return LoadMidiFrom(s, src);
}

static int LoadMidiFrom(CSEQ* s, CMIDISOURCE& src)
{
    const BYTE* pLen = src.Take(4);
    if (!pLen) return SEQRES_READERROR;
    DWORD cbHead = BE32Of(pLen);
    if (cbHead < 6 || cbHead > TV_MAXFILE) return SEQRES_READERROR;
    const BYTE* pHead = src.Take(cbHead);
    if (!pHead) return SEQRES_READERROR;
    CTvReader rh(pHead, cbHead);
    unsigned nFormat = rh.BE16(), nTracks = rh.BE16(), nDivision = rh.BE16();
    if (nFormat > 2 || (nDivision & 0x8000) || nDivision == 0) return SEQRES_READERROR;
    MIDILOAD m;
    m.pSeq = s;
    m.nPpqFile = nDivision;
    m.nPpq = std::max<DWORD>(TV_MINPPQ, std::min<DWORD>(TV_MAXPPQ, nDivision));
    if (m.nPpq != m.nPpqFile) m.dwChanges |= SEQLOADCHANGE_TIMEBASE;
    m.bFormat2 = nFormat == 2;
    m.bFormat0 = nFormat == 0;
    if (m.bFormat2) m.dwChanges |= SEQLOADCHANGE_FORMAT2;
    s->m_nTimebase = (WORD)m.nPpq;
    s->m_pTempoMap->RECALC(0);
    s->m_meterMap.RECALC();
    unsigned nFound = 0;
    while (nFound < nTracks) {
        const BYTE* pId = src.Take(8);
        if (!pId) {
            if (src.AtEnd()) break;
            return SEQRES_READERROR;
        }
        DWORD id = BE32Of(pId), cbChunk = BE32Of(pId + 4);
        const BYTE* pChunk = src.Take(cbChunk);
        if (!pChunk) return SEQRES_READERROR;
        CTvReader rc(pChunk, cbChunk);
        if (id != 0x4D54726B) continue;        // "MTrk"; unknown chunks are skipped
        nFound++;
        int res = LoadMidiTrack(rc, m);
        if (res != SEQRES_SUCCESS) return res;
    }
    if (nFound < nTracks) return SEQRES_READERROR;  // truncated
    try {
        if (!ApplyMaps(m)) return SEQRES_NOMEMORY;
        if (TempoRoundingMoves(m)) m.dwChanges |= SEQLOADCHANGE_TEMPOROUND;
        std::stable_sort(m.aMarkers.begin(), m.aMarkers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& x : m.aMarkers) {
            CMARKER mk;
            mk.m_lTime = x.first;
            if (!mk.m_strName.SETTEXT(x.second.c_str()) || !s->m_markerMap.ADD(mk)) return SEQRES_NOMEMORY;
        }
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    // an end of track past the last event keeps the song that long
    s->m_lLengthMark = 0;
    if (m.lEnd > m.lLastEnd) s->m_lLengthMark = std::min<LONG>(m.lEnd, SEQ_MAXTIME);
    s->m_nFileFormat = nFormat == 0 ? SEQFMT_MIDI0 : SEQFMT_MIDI1;
    if (m.bDropped) m.dwChanges |= SEQLOADCHANGE_TRACKSDROPPED;
    if (m.bReleaseMixed) m.dwChanges |= SEQLOADCHANGE_RELEASE;
    else if (m.nRelease >= 0) s->m_bReleaseVelocity = (BYTE)m.nRelease;
    s->m_dwLoadChanges = m.dwChanges;
    return m.dwChanges ? SEQRES_PARTIAL : SEQRES_SUCCESS;
}

// ---------------------------------------------------------------------------
// Save: the clips of a track are merged as they are written, through a small heap
// of clip cursors and a queue of pending note-offs; format 0 merges the tracks the
// same way. Only the conductor's few messages are listed first.

// a message: up to four bytes held in it, longer ones in the pool
struct MIDIMSG {
    LONG t;
    DWORD at;
    DWORD cb;
    BYTE ab[4];
};

struct MIDISAVE {
    std::vector<BYTE> pool;
    std::vector<MIDIMSG> list;
    void Msg(LONG t, const BYTE* p, DWORD cb)
    {
        MIDIMSG m{t, 0, cb, {0, 0, 0, 0}};
        if (cb <= sizeof m.ab) {
            for (DWORD k = 0; k < cb; k++) m.ab[k] = p[k];
        } else {
            m.at = (DWORD)pool.size();
            pool.insert(pool.end(), p, p + cb);
        }
        list.push_back(m);
    }
    const BYTE* Bytes(const MIDIMSG& m) const { return m.cb <= sizeof m.ab ? m.ab : &pool[m.at]; }
    void Clear() { pool.clear(); list.clear(); }
};

// Writes a chunk's messages with delta times and running status, through a
// buffer so the writer sees large blocks.
class CMIDIOUT {
public:
    explicit CMIDIOUT(CTvWriter* pw) : m_pw(pw), m_ab(1 << 16) {}
    void Begin()
    {
        m_pw->BE32(0x4D54726B);
        m_pw->BE32(0);
        m_at = m_pw->Pos();
        m_tPrev = 0;
        m_nStatus = 0;
    }
    void Msg(LONG t, const BYTE* p, DWORD cb)
    {
        if (m_n + 5 + (size_t)cb > m_ab.size()) Flush();
        DWORD v = (DWORD)(t - m_tPrev);
        m_tPrev = t;
        if (v < 0x80) {
            m_ab[m_n++] = (BYTE)v;
        } else {
            BYTE vl[5]; int k = 0;
            vl[k++] = (BYTE)(v & 0x7F);
            while (v >>= 7) vl[k++] = (BYTE)(0x80 | (v & 0x7F));
            while (k) m_ab[m_n++] = vl[--k];
        }
        if (p[0] < 0xF0) {
            if (p[0] == m_nStatus) { p++; cb--; }       // running status
            else m_nStatus = p[0];
        } else {
            m_nStatus = 0;
        }
        if (m_n + cb > m_ab.size()) { Flush(); m_pw->Bytes(p, cb); return; }
        // a channel message's few bytes by hand: a library call costs more than they
        BYTE* q = &m_ab[m_n];
        if (cb <= 3) {
            for (DWORD k = 0; k < cb; k++) q[k] = p[k];
        } else {
            memcpy(q, p, cb);
        }
        m_n += cb;
    }
    // the end of the track, no earlier than tEnd
    void End(LONG tEnd = 0)
    {
        static const BYTE abEnd[3] = { 0xFF, 0x2F, 0 };
        if (m_n + 8 > m_ab.size()) Flush();
        DWORD v = tEnd > m_tPrev ? (DWORD)(tEnd - m_tPrev) : 0;
        BYTE vl[5]; int k = 0;
        vl[k++] = (BYTE)(v & 0x7F);
        while (v >>= 7) vl[k++] = (BYTE)(0x80 | (v & 0x7F));
        while (k) m_ab[m_n++] = vl[--k];
        memcpy(&m_ab[m_n], abEnd, 3);
        m_n += 3;
        Flush();
        m_pw->PatchBE32(m_at - 4, (DWORD)(m_pw->Pos() - m_at));
    }
private:
    void Flush() { m_pw->Bytes(m_ab.data(), m_n); m_n = 0; }
    CTvWriter* m_pw;
    std::vector<BYTE> m_ab;
    size_t m_n = 0;
    size_t m_at = 0;
    LONG m_tPrev = 0;
    unsigned m_nStatus = 0;
};

template <class SINK>
static void MetaTo(SINK& sink, std::vector<BYTE>& ab, LONG t, int nType, const void* p, size_t cb)
{
    ab.clear();
    ab.push_back(0xFF);
    ab.push_back((BYTE)nType);
    DWORD v = (DWORD)cb;
    BYTE vl[5]; int k = 0;
    vl[k++] = (BYTE)(v & 0x7F);
    while (v >>= 7) vl[k++] = (BYTE)(0x80 | (v & 0x7F));
    while (k) ab.push_back(vl[--k]);
    ab.insert(ab.end(), (const BYTE*)p, (const BYTE*)p + cb);
    sink.Msg(t, ab.data(), (DWORD)ab.size());
}

// A track of the song has a name.
static BOOL AnyTrackNamed(const CSEQ* s)
{
    for (int i = 0; i < s->m_tracks.GETCOUNT(); i++)
        if (*s->m_tracks[i]->m_strName.GETTEXT()) return TRUE;
    return FALSE;
}

// The tempo, meter, key and marker metas, in time order. In format 0 (bMerged)
// the first name in the file is the title and the next the track's: an empty
// title goes first when a track has a name, so the track keeps its own.
static void ConductorMessages(const CSEQ* s, MIDISAVE& ms, BOOL bMerged)
{
    std::vector<BYTE> ab;
    LPCSTR psz = s->m_astrInfo[SEQINFO_TITLE].GETTEXT();
    if (*psz || (bMerged && AnyTrackNamed(s))) MetaTo(ms, ab, 0, 0x03, psz, strlen(psz));
    psz = s->m_astrInfo[SEQINFO_COPYRIGHT].GETTEXT();
    if (*psz) MetaTo(ms, ab, 0, 0x02, psz, strlen(psz));
    const CTEMPOMAP* tm = s->m_pTempoMap;
    for (int i = 0; i < tm->GETCOUNT(); i++) {
        DWORD us = (DWORD)(6000000000.0 / tm->GETDATA()[i].m_wTempo + 0.5);
        BYTE abT[3] = { (BYTE)(us >> 16), (BYTE)(us >> 8), (BYTE)us };
        MetaTo(ms, ab, tm->GETDATA()[i].m_lTime, 0x51, abT, 3);
    }
    int nKey = 0;
    for (int i = 0; i < s->m_meterMap.GETCOUNT(); i++) {
        const CMETERKEY& mk = s->m_meterMap.GETDATA()[i];
        if (mk.m_lTime > SEQ_MAXTIME) break;
        BYTE abM[4] = { mk.m_bBeats, mk.m_bBeatValue, 24, 8 };
        MetaTo(ms, ab, mk.m_lTime, 0x58, abM, 4);
        if (mk.m_cKey != nKey || (i == 0 && mk.m_cKey != 0)) {
            BYTE abKey[2] = { (BYTE)mk.m_cKey, 0 };
            MetaTo(ms, ab, mk.m_lTime, 0x59, abKey, 2);
        }
        nKey = mk.m_cKey;
    }
    for (int i = 0; i < s->m_markerMap.GETCOUNT(); i++) {
        const CMARKER* pm = s->m_markerMap.ELEMENTAT(i);
        LPCSTR pszName = pm->m_strName.GETTEXT();
        MetaTo(ms, ab, pm->m_lTime, 0x06, pszName, strlen(pszName));
    }
    std::stable_sort(ms.list.begin(), ms.list.end(), [](const MIDIMSG& x, const MIDIMSG& y) { return x.t < y.t; });
}

struct PENDINGOFF {
    LONG t; long long nSeq; BYTE ch, key;
    bool operator>(const PENDINGOFF& o) const { return t != o.t ? t > o.t : nSeq > o.nSeq; }
};

// A patch as playback sends it: the bank by the instrument's method, then the program.
template <class SINK>
static void PatchMessages(SINK& sink, LONG t, int nPort, int nCh, int nBank, int nPatch)
{
    if (nBank >= 0) {
        int nMethod = BankSelectMethod(nPort, nCh);
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL0) {
            BYTE ab[3] = { (BYTE)(0xB0 | nCh), 0, (BYTE)((nMethod == BANKSELECT_NORMAL ? nBank >> 7 : nBank) & 0x7F) };
            sink.Msg(t, ab, 3);
        }
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL32) {
            BYTE ab[3] = { (BYTE)(0xB0 | nCh), 32, (BYTE)(nBank & 0x7F) };
            sink.Msg(t, ab, 3);
        }
        if (nMethod == BANKSELECT_PATCH100) {
            BYTE ab[2] = { (BYTE)(0xC0 | nCh), (BYTE)(100 + std::max(0, std::min(27, nBank))) };
            sink.Msg(t, ab, 2);
        }
    }
    BYTE ab[2] = { (BYTE)(0xC0 | nCh), (BYTE)(nPatch & 0x7F) };
    sink.Msg(t, ab, 2);
}

// A track's messages in time order: the clips merged (equal times in clip order),
// a note-off before anything else at its time. Channel messages carry the channel
// they play on. A merged chunk (bMerged) gets no channel or port prefix: they would
// apply to every track's messages.
class CTRACKCURSOR {
public:
    CTRACKCURSOR(const CTRACK* pTrack, BOOL bMerged) : m_pTrack(pTrack), m_bMerged(bMerged)
    {
        m_nForced = pTrack->m_nChannel >= 0 && pTrack->m_nChannel <= 15 ? pTrack->m_nChannel : -1;
        const CSEQ* s = pTrack->GETSEQ();
        m_bRelease = s ? (BYTE)(s->m_bReleaseVelocity & 0x7F) : 0x40;
        for (int k = 0; k < pTrack->m_streams.GETCOUNT(); k++) {
            const CSTREAM* c = pTrack->m_streams.GETAT(k);
            if (c->GETCOUNT() > 0) m_clips.push_back(CLIP{c->GETDATA(), c->GETDATA() + c->GETCOUNT(), k});
        }
        std::make_heap(m_clips.begin(), m_clips.end(), Later);
    }
    // bName FALSE leaves the name out
    template <class SINK> void Head(SINK& sink, BOOL bName = TRUE)
    {
        LPCSTR psz = m_pTrack->m_strName.GETTEXT();
        if (*psz && bName) MetaTo(sink, m_ab, 0, 0x03, psz, strlen(psz));
        if (!m_bMerged && m_pTrack->m_nChannel >= 0) { BYTE b = (BYTE)m_pTrack->m_nChannel; MetaTo(sink, m_ab, 0, 0x20, &b, 1); }
        if (!m_bMerged && m_pTrack->m_nPort >= 0) { BYTE b = (BYTE)std::min<int>(m_pTrack->m_nPort, 127); MetaTo(sink, m_ab, 0, 0x21, &b, 1); }
    }
    // The next note-off or event; FALSE when the track is done.
    template <class SINK> BOOL Step(SINK& sink)
    {
        LONG t = m_clips.empty() ? 0x7FFFFFFF : m_clips.front().p->GETTIME();
        if (!m_offs.empty() && m_offs.top().t <= t) {
            const PENDINGOFF& o = m_offs.top();
            BYTE ab[3] = { (BYTE)(0x80 | o.ch), o.key, m_bRelease };
            sink.Msg(o.t, ab, 3);
            m_offs.pop();
            return TRUE;
        }
        if (m_clips.empty()) return FALSE;
        const CEVENT& e = *m_clips.front().p;
        if (m_clips.size() == 1) {
            if (++m_clips.front().p == m_clips.front().pEnd) m_clips.clear();
        } else {
            std::pop_heap(m_clips.begin(), m_clips.end(), Later);
            if (++m_clips.back().p == m_clips.back().pEnd) m_clips.pop_back();
            else std::push_heap(m_clips.begin(), m_clips.end(), Later);
        }
        Event(sink, e, t);
        return TRUE;
    }
private:
    struct CLIP { const CEVENT* p; const CEVENT* pEnd; int k; };
    static bool Later(const CLIP& a, const CLIP& b)
    {
        LONG ta = a.p->GETTIME(), tb = b.p->GETTIME();
        return ta != tb ? ta > tb : a.k > b.k;
    }
    BYTE Status(const CEVENT& e) const
    {
        return (BYTE)(m_nForced >= 0 ? (e.m_bKind & 0xF0) | m_nForced : e.m_bKind);
    }
    template <class SINK> void Event(SINK& sink, const CEVENT& e, LONG t)
    {
        int k = e.GETKIND();
        switch (k) {
        case EVK_NOTE: {
            BYTE ab[3] = { Status(e), (BYTE)e.GETKEY(), (BYTE)std::max(1, e.GETVELOCITY()) };
            sink.Msg(t, ab, 3);
            m_offs.push(PENDINGOFF{t + e.m_wDuration, m_nSeq++, (BYTE)(ab[0] & 0x0F), (BYTE)e.GETKEY()});
            break;
        }
        case EVK_KEYAFT: case EVK_CONTROL: case EVK_WHEEL: {
            BYTE ab[3] = { Status(e), (BYTE)(e.m_bData1 & 0x7F), (BYTE)(e.m_bData2 & 0x7F) };
            sink.Msg(t, ab, 3);
            break;
        }
        case EVK_PATCH:
            PatchMessages(sink, t, m_pTrack->m_nPort, Status(e) & 0x0F, e.GETBANK(), e.m_bData1);
            break;
        case EVK_CHANAFT: {
            BYTE ab[2] = { Status(e), (BYTE)(e.m_bData1 & 0x7F) };
            sink.Msg(t, ab, 2);
            break;
        }
        case EVK_TEXT: case EVK_LYRIC: {
            LPCSTR psz = e.GETTEXT();
            MetaTo(sink, m_ab, t, k == EVK_TEXT ? 0x01 : 0x05, psz, strlen(psz));
            break;
        }
        case EVK_SYSX: {
            DWORD cb = e.GETSYSXLENGTH();
            if (cb) {
                SysxTo(sink, t, e.GETSYSXDATA(), cb);
                break;
            }
            // a bank's reference: its messages, each an event of its own
            const CSEQ* s = m_pTrack->GETSEQ();
            CSYSXBANK* pBank = NULL;
            if (!s || !s->m_sysxBanks.LOOKUP(e.GETSYSXBANK(), &pBank) || !pBank || !pBank->m_pData) break;
            const BYTE* p = pBank->m_pData;
            const BYTE* pEnd = p + pBank->m_cbData;
            while (p < pEnd) {
                const BYTE* q = p;
                while (q < pEnd && *q != 0xF7) q++;
                if (q < pEnd) q++;
                SysxTo(sink, t, p, (DWORD)(q - p));
                p = q;
            }
            break;
        }
        default:
            break;      // MCI, audio, expression, hairpin and chord events have no place in the file
        }
    }
    // one message: F0 and the rest, or an F7 packet as it stands
    template <class SINK>
    void SysxTo(SINK& sink, LONG t, const BYTE* pb, DWORD cb)
    {
        m_ab.clear();
        BOOL bF0 = pb[0] == 0xF0;
        m_ab.push_back(bF0 ? 0xF0 : 0xF7);
        DWORD v = bF0 ? cb - 1 : cb;
        BYTE vl[5]; int kk = 0;
        vl[kk++] = (BYTE)(v & 0x7F);
        while (v >>= 7) vl[kk++] = (BYTE)(0x80 | (v & 0x7F));
        while (kk) m_ab.push_back(vl[--kk]);
        m_ab.insert(m_ab.end(), pb + (bF0 ? 1 : 0), pb + cb);
        sink.Msg(t, m_ab.data(), (DWORD)m_ab.size());
    }
    const CTRACK* m_pTrack;
    BOOL m_bMerged;
    int m_nForced;
    BYTE m_bRelease;                // the note-offs' velocity
    std::vector<CLIP> m_clips;      // a heap, earliest (time, clip) on top
    std::priority_queue<PENDINGOFF, std::vector<PENDINGOFF>, std::greater<PENDINGOFF>> m_offs;
    long long m_nSeq = 0;
    std::vector<BYTE> m_ab;         // a meta or sysex being built
};

// Format 0: one source per track plus the conductor, each holding the messages of
// its next steps; equal times go in source order, as the chunks were appended.
// A track is stepped a batch at a time: one clip read on its own stays in the
// cache, where the steps of sixteen clips taken in turn miss it.
struct MIDISOURCE {
    enum { BATCH = 256 };
    CTRACKCURSOR* pCursor;          // NULL for the conductor
    MIDISAVE ms;
    size_t i = 0;
    BOOL Next()                     // moves to the next message; FALSE when done
    {
        if (++i < ms.list.size()) return TRUE;
        if (!pCursor) return FALSE;
        ms.Clear();
        i = 0;
        while (ms.list.size() < BATCH && pCursor->Step(ms)) {}
        return !ms.list.empty();
    }
    LONG T() const { return ms.list[i].t; }
};

static void WriteMerged(const CSEQ* s, CMIDIOUT& out)
{
    int nTracks = s->m_tracks.GETCOUNT();
    std::vector<CTRACKCURSOR> cursors;
    cursors.reserve(nTracks);
    std::vector<MIDISOURCE> src(nTracks + 1);
    src[0].pCursor = NULL;
    ConductorMessages(s, src[0].ms, TRUE);
    // the one track a reader makes of it takes the first name
    BOOL bNamed = FALSE;
    for (int n = 0; n < nTracks; n++) {
        cursors.emplace_back(s->m_tracks[n], TRUE);
        src[n + 1].pCursor = &cursors.back();
        BOOL bName = !bNamed && *s->m_tracks[n]->m_strName.GETTEXT();
        bNamed |= bName;
        cursors.back().Head(src[n + 1].ms, bName);
    }
    // The tracks go through a loser tree over their (time, source) keys, a spent
    // track's key the largest: a message written costs one replay from its
    // track's leaf to the root, one compare a level (a binary heap's sift costs
    // two, and with many tracks on the same beats they are mostly guessed wrong).
    // The conductor's few messages are merged in beside the tree.
    const unsigned long long DONE = ~0ULL;
    auto key = [&src](size_t n) {
        return ((unsigned long long)((long long)src[n].T() + 0x80000000LL) << 32) | (unsigned)n;
    };
    auto first = [&](size_t n) {
        MIDISOURCE& x = src[n];
        if (x.ms.list.empty()) { x.i = (size_t)-1; if (!x.Next()) return DONE; }
        return key(n);
    };
    size_t nLeaves = 1;                 // leaf k is source k + 1
    while (nLeaves < (size_t)nTracks) nLeaves *= 2;
    std::vector<unsigned long long> keys(nLeaves, DONE);
    for (int n = 0; n < nTracks; n++) keys[n] = first(n + 1);
    std::vector<unsigned> losers(nLeaves), winners(2 * nLeaves);
    for (size_t n = 0; n < nLeaves; n++) winners[nLeaves + n] = (unsigned)n;
    for (size_t k = nLeaves - 1; k >= 1; k--) {
        unsigned a = winners[2 * k], b = winners[2 * k + 1];
        BOOL bA = keys[a] < keys[b];
        winners[k] = bA ? a : b;
        losers[k] = bA ? b : a;
    }
    unsigned w = winners[1];
    unsigned long long kc = first(0);
    for (;;) {
        unsigned long long kw = keys[w];
        for (MIDISOURCE& c = src[0]; kc < kw;) {
            const MIDIMSG& m = c.ms.list[c.i];
            out.Msg(m.t, c.ms.Bytes(m), m.cb);
            kc = c.Next() ? key(0) : DONE;
        }
        if (kw == DONE) break;
        // the winner's messages at its time all come before any other track's
        MIDISOURCE& x = src[w + 1];
        LONG t = x.T();
        BOOL bMore;
        do {
            const MIDIMSG& m = x.ms.list[x.i];
            out.Msg(m.t, x.ms.Bytes(m), m.cb);
            bMore = x.Next();
        } while (bMore && x.T() == t);
        kw = bMore ? key(w + 1) : DONE;
        keys[w] = kw;
        for (size_t k = (nLeaves + w) / 2; k >= 1; k /= 2) {
            unsigned l = losers[k];
            unsigned long long kl = keys[l];
            BOOL bSwap = kl < kw;
            losers[k] = bSwap ? w : l;
            w = bSwap ? l : w;
            kw = bSwap ? kl : kw;
        }
    }
}

int TvSaveMidi(const CSEQ* s, CTvWriter* pw, int nMidiFormat)
{
    try {
        int nTracks = s->m_tracks.GETCOUNT();
        if (nMidiFormat == 1 && nTracks + 1 > 0xFFFF) return SEQRES_NOMEMORY;
        if (!pw->Streaming()) {
            // about what the file takes, so the buffer seldom grows
            size_t cbGuess = 4096;
            for (int i = 0; i < nTracks; i++)
                for (int c = 0; c < s->m_tracks[i]->m_streams.GETCOUNT(); c++) {
                    const CSTREAM* p = s->m_tracks[i]->m_streams.GETAT(c);
                    for (int k = 0; k < p->GETCOUNT(); k++)
                        cbGuess += p->GETDATA()[k].GETKIND() == EVK_NOTE ? 8 : 4;
                }
            pw->m_ab.reserve(pw->m_ab.size() + cbGuess);
        }
        pw->Bytes("MThd", 4);
        pw->BE32(6);
        pw->BE16(nMidiFormat);
        pw->BE16(nMidiFormat == 1 ? (unsigned)nTracks + 1 : 1);
        pw->BE16(s->m_nTimebase);
        CMIDIOUT out(pw);
        if (nMidiFormat == 0) {
            out.Begin();
            WriteMerged(s, out);
            out.End(s->m_lLengthMark);
        } else {
            {
                MIDISAVE ms;
                ConductorMessages(s, ms, FALSE);
                out.Begin();
                for (const auto& m : ms.list) out.Msg(m.t, ms.Bytes(m), m.cb);
                out.End(s->m_lLengthMark);
            }
            for (int i = 0; i < nTracks; i++) {
                CTRACKCURSOR cur(s->m_tracks[i], FALSE);
                out.Begin();
                cur.Head(out);
                while (cur.Step(out)) {}
                out.End(s->m_lLengthMark);
            }
        }
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    return pw->m_bFailed ? SEQRES_NOMEMORY : SEQRES_SUCCESS;
}
