// Standard MIDI Files: formats 0 and 1 are written; 0, 1 and 2 are read.
#include "tvio.h"
#include "tvpayload.h"
#include "tvintern.h"
#include <new>
#include <algorithm>
#include <queue>

BOOL TvIsMidi(const BYTE* p, size_t cb)
{
    return cb >= 4 && memcmp(p, "MThd", 4) == 0;
}

// ---------------------------------------------------------------------------
// Load

struct MIDIMAPEVENT {          // tempo, meter and key changes, applied after all tracks
    LONG t;
    int nType;                  // 0 tempo, 1 meter, 2 key
    int a, b;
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
    unsigned long long tPattern = 0;    // format 2: file time where the next pattern starts
    BOOL bCopyright = FALSE;
    std::vector<LONG> aNoteTimes;       // where notes start, for placing map changes
    LONG Scale(unsigned long long t) const
    {
        unsigned long long v = nPpq == nPpqFile ? t : (t * nPpq + nPpqFile / 2) / nPpqFile;
        return v > (unsigned long long)SEQ_MAXTIME ? -1 : (LONG)v;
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

// One track chunk. Notes pair first in, first out per channel and key.
static int LoadMidiTrackBody(CTvReader& r, MIDILOAD& m)
{
    CSEQ* s = m.pSeq;
    std::vector<CEVENT> aEvents;
    std::vector<std::vector<int>> aPending(16 * 128);
    std::vector<size_t> aHead(16 * 128, 0);
    std::vector<unsigned long long> aStartFile;     // file time of each pending note
    std::string strName, strText;
    BOOL bHasName = FALSE, bHasChannel = FALSE, bHasPort = FALSE;
    BOOL bOtherPrefix = FALSE;      // a channel prefix naming another channel
    int nChannel = -1, nPort = 0;
    unsigned nChannelsUsed = 0;     // a bit per channel of the channel messages
    // bank selects waiting for their program change, per channel: event index or -1
    int aanBankCc[16][2];
    for (auto& a : aanBankCc) a[0] = a[1] = -1;
    std::vector<BYTE> abFolded;     // 1 for a bank select folded into a patch
    BOOL bContent = FALSE;          // events other than map changes
    // format 2 patterns play one after another
    unsigned long long T = m.bFormat2 ? m.tPattern : 0;
    unsigned nStatus = 0;
    int nSeq = 0;
    try {
        while (r.Left() > 0) {
            T += r.Vlq();
            if (!r.Ok()) return SEQRES_READERROR;
            LONG t = m.Scale(T);
            if (t < 0) return SEQRES_READERROR;        // past 24 bits: refused, not wrapped
            unsigned b = r.U8();
            if (!r.Ok()) return SEQRES_READERROR;
            if (b == 0xFF) {
                nStatus = 0;
                unsigned nType = r.U8();
                DWORD cb = r.Vlq();
                const BYTE* p = r.Take(cb);
                if (!p) return SEQRES_READERROR;
                if (nType == 0x2F) break;
                switch (nType) {
                case 0x01: case 0x05: {
                    CEVENT e(nType == 0x01 ? EVK_TEXT : EVK_LYRIC);
                    if (!e.GETPAYLOADHANDLE()) return SEQRES_NOMEMORY;
                    e.SETTIME(t);
                    AssignText(&TvPayload(e.GETPAYLOADHANDLE())->strText, p, cb);
                    aEvents.push_back(std::move(e));
                    bContent = TRUE;
                    break;
                }
                case 0x02:
                    // the first one (the conductor's) is the song's
                    if (m.bCopyright) break;
                    m.bCopyright = TRUE;
                    AssignText(&strText, p, cb);
                    if (!s->m_astrInfo[SEQINFO_COPYRIGHT].SETTEXT(strText.c_str())) return SEQRES_NOMEMORY;
                    break;
                case 0x03:
                    if (!bHasName) { AssignText(&strName, p, cb); bHasName = TRUE; }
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
                        if (!bHasChannel) { nChannel = p[0] & 15; bHasChannel = TRUE; }
                        else if ((p[0] & 15) != nChannel) bOtherPrefix = TRUE;
                    }
                    break;
                case 0x21:
                    if (cb >= 1 && !bHasPort) { nPort = p[0] & 0x7F; bHasPort = TRUE; }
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
                        m.aMaps.push_back(MIDIMAPEVENT{t, 0, (int)(dTempo + 0.5), 0, (int)m.aMaps.size()});
                    }
                    break;
                case 0x58:
                    if (cb >= 2) m.aMaps.push_back(MIDIMAPEVENT{t, 1, p[0], p[1], (int)m.aMaps.size()});
                    break;
                case 0x59:
                    if (cb >= 1) m.aMaps.push_back(MIDIMAPEVENT{t, 2, (signed char)p[0], 0, (int)m.aMaps.size()});
                    break;
                default:
                    break;          // other meta events are skipped
                }
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                nStatus = 0;
                DWORD cb = r.Vlq();
                const BYTE* p = r.Take(cb);
                if (!p || cb > TV_MAXSYSX) return SEQRES_READERROR;
                CEVENT e(EVK_SYSX);
                TVPAYLOAD* pp = TvPayload(e.GETPAYLOADHANDLE());
                if (!pp) return SEQRES_NOMEMORY;
                e.SETTIME(t);
                // an F0 message keeps its F0; an F7 packet is stored as it stands
                if (b == 0xF0) pp->abSysx.push_back(0xF0);
                pp->abSysx.insert(pp->abSysx.end(), p, p + cb);
                aEvents.push_back(std::move(e));
                bContent = TRUE;
                continue;
            }
            unsigned d1;
            if (b & 0x80) {
                if (b > 0xF0) return SEQRES_READERROR;  // system real-time or common: not in files
                nStatus = b;
                d1 = r.U8() & 0x7F;
            } else {
                if (!nStatus) return SEQRES_READERROR;
                d1 = b;
            }
            unsigned hi = nStatus & 0xF0, ch = nStatus & 0x0F;
            unsigned d2 = (hi == 0xC0 || hi == 0xD0) ? 0 : (r.U8() & 0x7F);
            if (!r.Ok()) return SEQRES_READERROR;
            bContent = TRUE;
            nChannelsUsed |= 1u << ch;
            BOOL bBankCc = hi == 0xB0 && (d1 == 0 || d1 == 32);
            if (hi != 0xC0 && !bBankCc) aanBankCc[ch][0] = aanBankCc[ch][1] = -1;
            if (hi == 0x80 || (hi == 0x90 && d2 == 0)) {
                int slot = ch * 128 + d1;
                if (aHead[slot] < aPending[slot].size()) {
                    int i = aPending[slot][aHead[slot]++];
                    LONG d = t - aEvents[i].GETTIME();
                    if (d > 0xFFFF) m.dwChanges |= SEQLOADCHANGE_LONGNOTES;
                    aEvents[i].m_wDuration = (WORD)std::min<LONG>(d, 0xFFFF);
                }
                continue;               // an unpaired note-off is dropped
            }
            CEVENT e;
            e.m_bKind = (BYTE)nStatus;
            e.SETTIME(t);
            e.m_bData1 = (BYTE)d1;
            e.m_bData2 = (BYTE)d2;
            if (hi == 0xC0) {
                e.m_wDuration = 0xFFFF;
                // the bank selects before it at its time, as playback would send them
                int i0 = aanBankCc[ch][0], i32 = aanBankCc[ch][1];
                if (i0 >= 0 && aEvents[i0].GETTIME() != t) i0 = -1;
                if (i32 >= 0 && aEvents[i32].GETTIME() != t) i32 = -1;
                int nBank = -1;
                switch (BankSelectMethod(nPort, (int)ch)) {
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
                    e.m_wDuration = (WORD)nBank;
                }
                aanBankCc[ch][0] = aanBankCc[ch][1] = -1;
            }
            if (bBankCc) aanBankCc[ch][d1 == 0 ? 0 : 1] = (int)aEvents.size();
            if (hi == 0x90) {
                int slot = ch * 128 + d1;
                if (aHead[slot] == aPending[slot].size()) { aPending[slot].clear(); aHead[slot] = 0; }
                aPending[slot].push_back((int)aEvents.size());
                m.aNoteTimes.push_back(t);
            }
            aEvents.push_back(std::move(e));
            if (aEvents.size() > (size_t)TV_MAXSTREAMEVENTS) return SEQRES_READERROR;
        }
        (void)nSeq;
        // notes still sounding end with the track
        LONG tEnd = m.Scale(T);
        if (tEnd < 0) return SEQRES_READERROR;
        for (int slot = 0; slot < 16 * 128; slot++)
            for (size_t k = aHead[slot]; k < aPending[slot].size(); k++) {
                CEVENT& e = aEvents[aPending[slot][k]];
                if (tEnd - e.GETTIME() > 0xFFFF) m.dwChanges |= SEQLOADCHANGE_LONGNOTES;
                e.m_wDuration = (WORD)std::min<LONG>(tEnd - e.GETTIME(), 0xFFFF);
            }
        if (!abFolded.empty()) {
            abFolded.resize(aEvents.size(), 0);
            size_t n = 0;
            for (size_t i = 0; i < aEvents.size(); i++)
                if (!abFolded[i]) { if (n != i) aEvents[n] = std::move(aEvents[i]); n++; }
            aEvents.resize(n);
        }
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    m.nChunk++;
    m.tPattern = T;
    // a conductor chunk (only map changes) names the song instead of a track
    if (!bContent && !bHasChannel && !bHasPort) {
        if (bHasName && m.nChunk == 1 && !s->m_astrInfo[SEQINFO_TITLE].SETTEXT(strName.c_str()))
            return SEQRES_NOMEMORY;
        if (!bHasName || m.nChunk == 1) return SEQRES_SUCCESS;
    }
    if (m.nNextTrack > SEQ_MAXTRACK) { m.bDropped = TRUE; return SEQRES_SUCCESS; }
    CTRACK* pTrack = CTRACK::CREATE(s, m.nNextTrack++);
    if (!pTrack) return SEQRES_NOMEMORY;
    if (bHasName && !pTrack->SETNAME(strName.c_str())) return SEQRES_NOMEMORY;
    if (bHasChannel && !bOtherPrefix && (nChannelsUsed & ~(1u << nChannel)) == 0) pTrack->SETCHAN(nChannel);
    if (bHasPort) pTrack->SETPORT(nPort);
    if (!aEvents.empty()) {
        CSTREAM* c = CSTREAM::CREATE(pTrack, 1, FALSE, FALSE);
        if (!c || !c->RESERVE((int)aEvents.size())) return SEQRES_NOMEMORY;
        for (auto& e : aEvents) c->APPENDRAW(std::move(e));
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

static BOOL ApplyMaps(MIDILOAD& m)
{
    CSEQ* s = m.pSeq;
    std::stable_sort(m.aMaps.begin(), m.aMaps.end(),
                     [](const MIDIMAPEVENT& a, const MIDIMAPEVENT& b) { return a.t < b.t; });
    CMETERMAP& mm = s->m_meterMap;
    for (const auto& e : m.aMaps) {
        if (e.nType == 0) {
            int n = std::max<int>(SEQ_MINTEMPO, std::min<int>(SEQ_MAXTEMPO, e.a));
            if (!s->m_pTempoMap->ADD(CTEMPO{e.t, (WORD)n})) return FALSE;
            continue;
        }
        // A change off a measure start: a few ticks after the bar line with no note
        // before it in the bar (where converters put the first one) it is the bar's.
        // Else it goes to the nearer bar line from which the file's later bar lines
        // stay where they were, or to the next one.
        int nMeas = mm.TICK2MEAS(e.t);
        LONG tBar = mm.MBT2TICK(nMeas, 1, 0);
        if (tBar != e.t) {
            auto it = std::lower_bound(m.aNoteTimes.begin(), m.aNoteTimes.end(), tBar);
            BOOL bNoteBefore = it != m.aNoteTimes.end() && *it < e.t;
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
        CMETERKEY cur = mm.GETAT(mm.INDEXFORTIME(mm.MBT2TICK(nMeas, 1, 0)));
        CMETERKEY mk = cur;
        mk.m_nMeasure = (short)nMeas;
        if (e.nType == 1) {
            mk.m_bBeats = (BYTE)std::max(1, e.a);
            mk.m_bBeatValue = (BYTE)std::min(6, e.b);
        } else {
            mk.m_cKey = (signed char)std::max(-7, std::min(7, e.a));
        }
        if (!mm.ADD(mk)) return FALSE;
    }
    return TRUE;
}

int TvLoadMidi(CSEQ* s, const BYTE* p, size_t cb)
{
    CTvReader r(p, cb);
    r.Take(4);
    DWORD cbHead = r.BE32();
    if (!r.Ok() || cbHead < 6 || cbHead > r.Left()) return SEQRES_READERROR;
    CTvReader rh(r.Take(cbHead), cbHead);
    unsigned nFormat = rh.BE16(), nTracks = rh.BE16(), nDivision = rh.BE16();
    if (nFormat > 2 || (nDivision & 0x8000) || nDivision == 0) return SEQRES_READERROR;
    MIDILOAD m;
    m.pSeq = s;
    m.nPpqFile = nDivision;
    m.nPpq = std::max<DWORD>(TV_MINPPQ, std::min<DWORD>(TV_MAXPPQ, nDivision));
    if (m.nPpq != m.nPpqFile) m.dwChanges |= SEQLOADCHANGE_TIMEBASE;
    m.bFormat2 = nFormat == 2;
    if (m.bFormat2) m.dwChanges |= SEQLOADCHANGE_FORMAT2;
    s->m_nTimebase = (WORD)m.nPpq;
    s->m_pTempoMap->RECALC(0);
    s->m_meterMap.RECALC();
    unsigned nFound = 0;
    while (r.Left() > 0 && nFound < nTracks) {
        DWORD id = r.BE32(), cbChunk = r.BE32();
        if (!r.Ok() || cbChunk > r.Left()) return SEQRES_READERROR;
        CTvReader rc(r.Take(cbChunk), cbChunk);
        if (id != 0x4D54726B) continue;        // "MTrk"; unknown chunks are skipped
        nFound++;
        int res = LoadMidiTrack(rc, m);
        if (res != SEQRES_SUCCESS) return res;
    }
    if (nFound < nTracks) return SEQRES_READERROR;  // truncated
    try {
        std::sort(m.aNoteTimes.begin(), m.aNoteTimes.end());
        if (!ApplyMaps(m)) return SEQRES_NOMEMORY;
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
    s->m_nFileFormat = nFormat == 0 ? SEQFMT_MIDI0 : SEQFMT_MIDI1;
    if (m.bDropped) m.dwChanges |= SEQLOADCHANGE_TRACKSDROPPED;
    s->m_dwLoadChanges = m.dwChanges;
    return m.dwChanges ? SEQRES_PARTIAL : SEQRES_SUCCESS;
}

// ---------------------------------------------------------------------------
// Save: each chunk is a time-ordered list of messages in a shared byte pool.

struct MIDIMSG { LONG t; DWORD at; DWORD cb; };

struct MIDISAVE {
    std::vector<BYTE> pool;
    void Add(std::vector<MIDIMSG>& list, LONG t, const BYTE* p, size_t cb)
    {
        list.push_back(MIDIMSG{t, (DWORD)pool.size(), (DWORD)cb});
        pool.insert(pool.end(), p, p + cb);
    }
    void Meta(std::vector<MIDIMSG>& list, LONG t, int nType, const void* p, size_t cb)
    {
        BYTE ab[6] = { 0xFF, (BYTE)nType };
        size_t n = 2;
        DWORD v = (DWORD)cb;
        BYTE vl[5]; int k = 0;
        vl[k++] = (BYTE)(v & 0x7F);
        while (v >>= 7) vl[k++] = (BYTE)(0x80 | (v & 0x7F));
        while (k) ab[n++] = vl[--k];
        list.push_back(MIDIMSG{t, (DWORD)pool.size(), (DWORD)(n + cb)});
        pool.insert(pool.end(), ab, ab + n);
        pool.insert(pool.end(), (const BYTE*)p, (const BYTE*)p + cb);
    }
};

static void ConductorMessages(const CSEQ* s, MIDISAVE& ms, std::vector<MIDIMSG>& list)
{
    std::vector<MIDIMSG> a;
    LPCSTR psz = s->m_astrInfo[SEQINFO_TITLE].GETTEXT();
    if (*psz) ms.Meta(a, 0, 0x03, psz, strlen(psz));
    psz = s->m_astrInfo[SEQINFO_COPYRIGHT].GETTEXT();
    if (*psz) ms.Meta(a, 0, 0x02, psz, strlen(psz));
    const CTEMPOMAP* tm = s->m_pTempoMap;
    for (int i = 0; i < tm->GETCOUNT(); i++) {
        DWORD us = (DWORD)(6000000000.0 / tm->GETDATA()[i].m_wTempo + 0.5);
        BYTE ab[3] = { (BYTE)(us >> 16), (BYTE)(us >> 8), (BYTE)us };
        ms.Meta(a, tm->GETDATA()[i].m_lTime, 0x51, ab, 3);
    }
    int nKey = 0;
    for (int i = 0; i < s->m_meterMap.GETCOUNT(); i++) {
        const CMETERKEY& mk = s->m_meterMap.GETDATA()[i];
        if (mk.m_lTime > SEQ_MAXTIME) break;
        BYTE ab[4] = { mk.m_bBeats, mk.m_bBeatValue, 24, 8 };
        ms.Meta(a, mk.m_lTime, 0x58, ab, 4);
        if (mk.m_cKey != nKey || (i == 0 && mk.m_cKey != 0)) {
            BYTE abKey[2] = { (BYTE)mk.m_cKey, 0 };
            ms.Meta(a, mk.m_lTime, 0x59, abKey, 2);
        }
        nKey = mk.m_cKey;
    }
    for (int i = 0; i < s->m_markerMap.GETCOUNT(); i++) {
        const CMARKER* pm = s->m_markerMap.ELEMENTAT(i);
        LPCSTR pszName = pm->m_strName.GETTEXT();
        ms.Meta(a, pm->m_lTime, 0x06, pszName, strlen(pszName));
    }
    std::stable_sort(a.begin(), a.end(), [](const MIDIMSG& x, const MIDIMSG& y) { return x.t < y.t; });
    list.insert(list.end(), a.begin(), a.end());
}

struct PENDINGOFF {
    LONG t; long long nSeq; BYTE ch, key;
    bool operator>(const PENDINGOFF& o) const { return t != o.t ? t > o.t : nSeq > o.nSeq; }
};

// A patch as playback sends it: the bank by the instrument's method, then the program.
static void PatchMessages(MIDISAVE& ms, std::vector<MIDIMSG>& list, LONG t, int nPort, int nCh, int nBank, int nPatch)
{
    if (nBank >= 0) {
        int nMethod = BankSelectMethod(nPort, nCh);
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL0) {
            BYTE ab[3] = { (BYTE)(0xB0 | nCh), 0, (BYTE)((nMethod == BANKSELECT_NORMAL ? nBank >> 7 : nBank) & 0x7F) };
            ms.Add(list, t, ab, 3);
        }
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL32) {
            BYTE ab[3] = { (BYTE)(0xB0 | nCh), 32, (BYTE)(nBank & 0x7F) };
            ms.Add(list, t, ab, 3);
        }
        if (nMethod == BANKSELECT_PATCH100) {
            BYTE ab[2] = { (BYTE)(0xC0 | nCh), (BYTE)(100 + std::max(0, std::min(27, nBank))) };
            ms.Add(list, t, ab, 2);
        }
    }
    BYTE ab[2] = { (BYTE)(0xC0 | nCh), (BYTE)(nPatch & 0x7F) };
    ms.Add(list, t, ab, 2);
}

// The track's events in time order; a note-off goes before anything else at its time.
// Channel messages carry the channel they play on. A merged chunk (bMerged) gets no
// channel or port prefix: they would apply to every track's messages.
static void TrackMessages(const CTRACK* pTrack, MIDISAVE& ms, std::vector<MIDIMSG>& list, BOOL bMerged)
{
    if (*pTrack->m_strName.GETTEXT()) ms.Meta(list, 0, 0x03, pTrack->m_strName.GETTEXT(), strlen(pTrack->m_strName.GETTEXT()));
    if (!bMerged && pTrack->m_nChannel >= 0) { BYTE b = (BYTE)pTrack->m_nChannel; ms.Meta(list, 0, 0x20, &b, 1); }
    if (!bMerged && pTrack->m_nPort >= 0) { BYTE b = (BYTE)std::min<int>(pTrack->m_nPort, 127); ms.Meta(list, 0, 0x21, &b, 1); }
    const int nForced = pTrack->m_nChannel >= 0 && pTrack->m_nChannel <= 15 ? pTrack->m_nChannel : -1;
    auto status = [nForced](const CEVENT& e) {
        return (BYTE)(nForced >= 0 ? (e.m_bKind & 0xF0) | nForced : e.m_bKind);
    };

    // clips merged: one clip is already in order, several go through a stable sort
    std::vector<const CEVENT*> merged;
    const CEVENT* const* pp;
    size_t n;
    std::vector<const CEVENT*> one;
    int nClips = pTrack->m_streams.GETCOUNT();
    if (nClips == 1) {
        const CSTREAM* c = pTrack->m_streams.GETAT(0);
        one.resize(c->GETCOUNT());
        for (int i = 0; i < c->GETCOUNT(); i++) one[i] = &c->GETDATA()[i];
        pp = one.data(); n = one.size();
    } else {
        for (int k = 0; k < nClips; k++) {
            const CSTREAM* c = pTrack->m_streams.GETAT(k);
            for (int i = 0; i < c->GETCOUNT(); i++) merged.push_back(&c->GETDATA()[i]);
        }
        std::stable_sort(merged.begin(), merged.end(),
                         [](const CEVENT* a, const CEVENT* b) { return a->GETTIME() < b->GETTIME(); });
        pp = merged.data(); n = merged.size();
    }
    std::priority_queue<PENDINGOFF, std::vector<PENDINGOFF>, std::greater<PENDINGOFF>> offs;
    long long nSeq = 0;
    for (size_t i = 0; i <= n; i++) {
        LONG t = i < n ? pp[i]->GETTIME() : 0x7FFFFFFF;
        while (!offs.empty() && offs.top().t <= t) {
            BYTE ab[3] = { (BYTE)(0x80 | offs.top().ch), offs.top().key, 0x40 };
            ms.Add(list, offs.top().t, ab, 3);
            offs.pop();
        }
        if (i == n) break;
        const CEVENT& e = *pp[i];
        int k = e.GETKIND();
        switch (k) {
        case EVK_NOTE: {
            BYTE ab[3] = { status(e), (BYTE)e.GETKEY(), (BYTE)std::max(1, e.GETVELOCITY()) };
            ms.Add(list, t, ab, 3);
            offs.push(PENDINGOFF{t + e.m_wDuration, nSeq++, (BYTE)(ab[0] & 0x0F), (BYTE)e.GETKEY()});
            break;
        }
        case EVK_KEYAFT: case EVK_CONTROL: case EVK_WHEEL: {
            BYTE ab[3] = { status(e), (BYTE)(e.m_bData1 & 0x7F), (BYTE)(e.m_bData2 & 0x7F) };
            ms.Add(list, t, ab, 3);
            break;
        }
        case EVK_PATCH:
            PatchMessages(ms, list, t, pTrack->m_nPort, status(e) & 0x0F, e.GETBANK(), e.m_bData1);
            break;
        case EVK_CHANAFT: {
            BYTE ab[2] = { status(e), (BYTE)(e.m_bData1 & 0x7F) };
            ms.Add(list, t, ab, 2);
            break;
        }
        case EVK_TEXT: case EVK_LYRIC: {
            LPCSTR psz = e.GETTEXT();
            ms.Meta(list, t, k == EVK_TEXT ? 0x01 : 0x05, psz, strlen(psz));
            break;
        }
        case EVK_SYSX: {
            DWORD cb = e.GETSYSXLENGTH();
            const BYTE* pb = e.GETSYSXDATA();
            if (!cb) break;
            std::vector<BYTE> ab;
            BOOL bF0 = pb[0] == 0xF0;
            ab.push_back(bF0 ? 0xF0 : 0xF7);
            DWORD v = bF0 ? cb - 1 : cb;
            BYTE vl[5]; int kk = 0;
            vl[kk++] = (BYTE)(v & 0x7F);
            while (v >>= 7) vl[kk++] = (BYTE)(0x80 | (v & 0x7F));
            while (kk) ab.push_back(vl[--kk]);
            ab.insert(ab.end(), pb + (bF0 ? 1 : 0), pb + cb);
            ms.Add(list, t, ab.data(), ab.size());
            break;
        }
        default:
            break;      // MCI, audio, expression, hairpin and chord events have no place in the file
        }
    }
}

static void WriteChunk(CTvWriter* pw, const MIDISAVE& ms, const std::vector<MIDIMSG>& list)
{
    pw->BE32(0x4D54726B);
    pw->BE32(0);
    size_t at = pw->Pos();
    LONG tPrev = 0;
    unsigned nStatus = 0;
    for (const auto& msg : list) {
        pw->Vlq((DWORD)(msg.t - tPrev));
        tPrev = msg.t;
        const BYTE* p = &ms.pool[msg.at];
        if (p[0] < 0xF0) {
            if (p[0] == nStatus) { pw->Bytes(p + 1, msg.cb - 1); continue; }   // running status
            nStatus = p[0];
        } else {
            nStatus = 0;
        }
        pw->Bytes(p, msg.cb);
    }
    pw->Vlq(0);
    pw->U8(0xFF); pw->U8(0x2F); pw->U8(0);
    pw->PatchBE32(at - 4, (DWORD)(pw->Pos() - at));
}

int TvSaveMidi(const CSEQ* s, CTvWriter* pw, int nMidiFormat)
{
    try {
        MIDISAVE ms;
        size_t nEvents = 0;
        for (int i = 0; i < s->m_tracks.GETCOUNT(); i++)
            for (int c = 0; c < s->m_tracks[i]->m_streams.GETCOUNT(); c++)
                nEvents += s->m_tracks[i]->m_streams.GETAT(c)->GETCOUNT();
        ms.pool.reserve(nEvents * 5 + 4096);
        pw->m_ab.reserve(nEvents * 4 + 4096);
        std::vector<std::vector<MIDIMSG>> chunks(1);
        ConductorMessages(s, ms, chunks[0]);
        for (int i = 0; i < s->m_tracks.GETCOUNT(); i++) {
            if (nMidiFormat == 1) chunks.emplace_back();
            TrackMessages(s->m_tracks[i], ms, nMidiFormat == 1 ? chunks.back() : chunks[0], nMidiFormat == 0);
        }
        if (nMidiFormat == 0)
            std::stable_sort(chunks[0].begin(), chunks[0].end(),
                             [](const MIDIMSG& a, const MIDIMSG& b) { return a.t < b.t; });
        if (chunks.size() > 0xFFFF) return SEQRES_NOMEMORY;
        pw->Bytes("MThd", 4);
        pw->BE32(6);
        pw->BE16(nMidiFormat);
        pw->BE16((unsigned)chunks.size());
        pw->BE16(s->m_nTimebase);
        for (const auto& c : chunks) WriteChunk(pw, ms, c);
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    return pw->m_bFailed ? SEQRES_NOMEMORY : SEQRES_SUCCESS;
}
