// The work file and template format (see WRKFORMAT.md).
#include "tvio.h"
#include "tvpayload.h"
#include "tvintern.h"
#include <new>
#include <algorithm>

// Saves a song to a chunked binary stream and builds a song back from one, either from memory or
// straight from a file. A saved song is an 8-byte header, then chunks of id, length and body, then
// an END chunk holding a CRC-32 of the bytes before it. Saving commits finished chunks as it goes,
// so sum and output advance together. Loading verifies the sum, hands each chunk body to a bounded
// reader, and recomputes derived times once all the chunks are in. Save and load functions mirror
// each other field by field, so a change to one needs the same change in the other.
static const BYTE s_abMagic[4] = { 'M', 'S', 'W', 'K' };
enum { WRK_VERSION_CURRENT = 4, WRK_VERSION_OLD = 3 };

// Packs four characters with the first in the low byte, so U32 writes them to the file in reading
// order: "SONG" becomes 0x474E4F53 and is stored as S, O, N, G. The cast on the last byte keeps
// the shift by 24 out of a signed int's sign bit.
static DWORD Id(const char* psz)
{
    return (BYTE)psz[0] | ((BYTE)psz[1] << 8) | ((BYTE)psz[2] << 16) | ((DWORD)(BYTE)psz[3] << 24);
}

// locked markers: the file keeps a lock as a frame count in the song's SMPTE
// format, the song as a label (tvintern.h)

static DWORD s_adwCrc[256];

// Fills the table for the reflected CRC-32 (polynomial 0xEDB88320), running each byte value
// through eight shift steps. Entry 0 comes out as 0 and entry 1 does not, which is why Crc32 tests
// entry 1 to see whether the table exists.
static void MakeCrcTable()
{
    for (DWORD i = 0; i < 256; i++) {
        DWORD c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_adwCrc[i] = c;
    }
}

// a running check sum: start from 0, feed the bytes in any pieces
static DWORD Crc32(const BYTE* p, size_t cb, DWORD crc = 0)
{
    if (!s_adwCrc[1]) MakeCrcTable();
    // Undoes the final inversion of the previous call, so a returned sum can be passed back in to
    // continue. A start value of 0 turns into the usual all-ones register.
    DWORD c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < cb; i++) c = s_adwCrc[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

BOOL TvIsWork(const BYTE* p, size_t cb)
{
    return cb >= 4 && memcmp(p, s_abMagic, 4) == 0;
}

// ---------------------------------------------------------------------------
// Save

static size_t BeginChunk(CTvWriter* pw, const char* pszId)
{
    // The length is written as 0 and filled in by EndChunk. The returned position is that of the
    // body's first byte, which puts the length field 4 bytes before it.
    pw->U32(Id(pszId));
    pw->U32(0);
    return pw->Pos();
}

static void EndChunk(CTvWriter* pw, size_t at)
{
    // For a chunk begun at position 100, the id is at 100, the length at 104 and the body at 108.
    // After one I32 the writer stands at 112, so 112 - 108 = 4 goes to position 104. That field
    // must still be in the writer's buffer, so nothing may be committed between BeginChunk and
    // EndChunk.
    pw->PatchU32(at - 4, (DWORD)(pw->Pos() - at));
}

// The bytes since the last commit are final: they join the check sum and, when
// the writer streams, go to the file. Lengths are patched only inside the
// chunk still held, so the check sum never sees a byte that changes later.
struct WRKSAVE {
    // cbDone is a position in the whole output, not an index into the buffer: how far crc has got.
    DWORD crc = 0;
    size_t cbDone = 0;
};

static void Commit(CTvWriter* pw, WRKSAVE* ps)
{
    if (pw->m_bFailed) return;
    // The writer's buffer begins at output position Written(), so the subtraction turns a position
    // into a buffer index. With 600 bytes written out and 600 summed, the new bytes start at index
    // 0; with nothing written out, they start at 600.
    size_t at = ps->cbDone - pw->Written();
    // The sum is taken before pw->Commit(), because the bytes may leave the buffer there.
    ps->crc = Crc32(pw->m_ab.data() + at, pw->Pos() - ps->cbDone, ps->crc);
    ps->cbDone = pw->Pos();
    pw->Commit();
}

static void SaveSongChunk(const CSEQ* s, CTvWriter* pw)
{
    size_t at = BeginChunk(pw, "SONG");
    pw->U16(s->m_nTimebase);
    pw->I32(s->m_lNow);
    pw->U16(s->m_nClockSource);
    pw->U16(s->m_bMarkMidi);
    pw->U16(s->m_bPopUpInfo);
    pw->U16(s->m_wTrackChanged);
    pw->U16(s->m_wMetroDurationUnit);
    // The struct goes out as a run of 16-bit words, with no count in front. Its size is therefore
    // part of the format: one more member would shift each field after it for LoadSongChunk. The
    // same holds for m_midiOutSync below.
    const WORD* pw16 = (const WORD*)&s->m_metronome;
    for (size_t i = 0; i < sizeof s->m_metronome / 2; i++) pw->U16(pw16[i]);
    pw->U16(s->m_midiInFilter.wTypes);
    pw->U16(s->m_midiInFilter.wChannels);
    pw16 = (const WORD*)&s->m_midiOutSync;
    for (size_t i = 0; i < sizeof s->m_midiOutSync / 2; i++) pw->U16(pw16[i]);
    pw->U16(s->m_midiEcho.wMode);
    pw->I16(s->m_midiEcho.nPort);
    pw->I16(s->m_midiEcho.nChannel);
    pw->I16(s->m_midiEcho.nKeyPlus);
    pw->I16(s->m_midiEcho.nVelPlus);
    pw->U16(s->m_shuttle.wStopAt);
    pw->U16(s->m_shuttle.wRewindTo);
    pw->U16(s->m_shuttle.wRestart);
    pw->I32(s->m_shuttle.lRewindTo);
    pw->I32(s->m_shuttle.lStopAt);
    pw->U16(s->m_recordByChannel.wEnable);
    pw->Bytes(s->m_recordByChannel.abTrack, 16);
    EndChunk(pw, at);
}

// Writes three chunks: tempos, meters and markers. A meter's time is left out because it follows
// from its measure and the timebase; FinishWorkLoad has it recomputed.
static void SaveMaps(const CSEQ* s, CTvWriter* pw, BOOL bOld)
{
    const CTEMPOMAP* tm = s->m_pTempoMap;
    size_t at = BeginChunk(pw, "TMPO");
    pw->U16(tm->m_nSmpteFormat);
    pw->I32(tm->m_lFrameOffset);
    pw->Bytes(tm->m_abRatio, 3);
    pw->U8(tm->m_nRatioInEffect);
    pw->U32(tm->GETCOUNT());
    for (int i = 0; i < tm->GETCOUNT(); i++) {
        pw->I32(tm->GETDATA()[i].m_lTime);
        pw->U16(tm->GETDATA()[i].m_wTempo);
    }
    EndChunk(pw, at);

    at = BeginChunk(pw, "METR");
    pw->U32(s->m_meterMap.GETCOUNT());
    for (int i = 0; i < s->m_meterMap.GETCOUNT(); i++) {
        const CMETERKEY& mk = s->m_meterMap.GETDATA()[i];
        pw->I16(mk.m_nMeasure);
        pw->U8(mk.m_bBeats);
        pw->U8(mk.m_bBeatValue);
        pw->U8((BYTE)mk.m_cKey);
    }
    EndChunk(pw, at);

    at = BeginChunk(pw, "MARK");
    pw->U32(s->m_markerMap.GETCOUNT());
    for (int i = 0; i < s->m_markerMap.GETCOUNT(); i++) {
        const CMARKER* m = s->m_markerMap.ELEMENTAT(i);
        pw->I32(m->m_lTime);
        // The old version stores just time and name for a marker, so saving in that format drops
        // the lock and the frame. LoadMarkers makes the same distinction through bOld.
        if (!bOld) {
            pw->U16(m->m_wLocked);
            pw->I32(m->m_wLocked ? TvMarkerFrameFromLabel(tm->m_nSmpteFormat, m->m_lFrame) : m->m_lFrame);
        }
        pw->Str(m->m_strName.GETPTR());
    }
    EndChunk(pw, at);
}

// SEQRES_SUCCESS, or why the event cannot be saved whole
static int SavePayload(const CEVENT& e, int nIndex, CTvWriter* pw, BOOL bOld)
{
    TVPAYLOAD* p = TvPayload(e.GETPAYLOADHANDLE());
    // Nothing is written for an event without a payload, not even its index. SaveClip's payload
    // count uses the same test, and the two must agree or the loader would read the wrong number
    // of records.
    if (!p) return SEQRES_SUCCESS;
    int k = e.GETKIND();
    // The event's index within the clip leads the record, as only events with a payload have one
    // and the loader must find its way back to them.
    pw->U32((DWORD)nIndex);
    if (k == EVK_SYSX) {
        pw->U32((DWORD)p->abSysx.size());
        pw->Bytes(p->abSysx.data(), p->abSysx.size());
    } else if (k == EVK_AUDIO) {
        // an audio event is saved whole or the save fails: never a silent gap
        DWORD cb = p->pAud && g_tvAudio.pfnSave ? g_tvAudio.pfnSave(p->pAud, NULL, 0) : 0;
        if (cb > TV_MAXAUDIOSAVE) return SEQRES_TOOLARGE;
        std::vector<BYTE> ab;
        try { ab.resize(cb); } catch (...) { return SEQRES_NOMEMORY; }
        // A second answer that differs from the first would leave the record's length wrong, so it
        // fails the save.
        if (cb && g_tvAudio.pfnSave(p->pAud, ab.data(), cb) != cb) return SEQRES_NOMEMORY;
        pw->U32(cb);
        pw->Bytes(ab.data(), cb);
    } else {
        pw->Str(p->strText.c_str());
        if (k == EVK_CHORD && !bOld) {
            pw->U8(p->nStrings);
            for (int i = 0; i < p->nStrings; i++) { pw->U8((BYTE)p->acFret[i]); pw->U8((BYTE)p->acFinger[i]); }
        }
    }
    return SEQRES_SUCCESS;
}

// Writes the clip's properties, its events as raw 8-byte records, then the payload records that
// belong to them. On a failure it returns without closing the chunk, so the output is unusable and
// the caller has to give up the save.
static int SaveClip(const CSTREAM* c, CTvWriter* pw, BOOL bOld)
{
    size_t at = BeginChunk(pw, "CLIP");
    pw->I32(c->m_lStart);
    pw->Str(c->m_strName.GETPTR());
    pw->U16(c->m_bAutoShrink ? 1 : 0);
    pw->U16(c->m_bRecord ? 1 : 0);
    int n = c->GETCOUNT();
    pw->U32((DWORD)n);
    const CEVENT* pe = c->GETDATA();
    size_t atEvents = pw->Pos();
    // The events are copied as they lie in memory. CEVENT must stay 8 bytes with this layout,
    // since the patching below and LoadClip both step by 8.
    pw->Bytes(pe, (size_t)n * sizeof(CEVENT));
    int nPayloads = 0;
    // After a failed write the buffer may not hold these bytes, so it must not be indexed.
    if (!pw->m_bFailed) {
        // payload handles are this run's: the file holds zeros there
        for (int i = 0; i < n; i++)
            if (pe[i].HASPAYLOAD()) {
                // Example: with the events at output position 1000 and 600 bytes already written
                // out, event 3 starts at index 1000 - 600 + 24 = 424, and its handle bytes are 429
                // to 431.
                BYTE* pb = &pw->m_ab[atEvents - pw->Written() + (size_t)i * 8];
                pb[5] = pb[6] = pb[7] = 0;
            }
    }
    // an event whose payload could not be made has none to write (it loads empty)
    for (int i = 0; i < n; i++)
        if (TvPayload(pe[i].GETPAYLOADHANDLE())) nPayloads++;
    pw->U32((DWORD)nPayloads);
    for (int i = 0; i < n; i++)
        if (pe[i].HASPAYLOAD())
            if (int res = SavePayload(pe[i], i, pw, bOld); res != SEQRES_SUCCESS) return res;
    EndChunk(pw, at);
    return SEQRES_SUCCESS;
}

// The clips are chunks nested inside the track's own, so the track's length is known only after
// the last clip. The whole track therefore stays in the buffer until TvSaveWork commits it.
static int SaveTrack(const CTRACK* t, CTvWriter* pw, BOOL bOld)
{
    size_t at = BeginChunk(pw, "TRAK");
    pw->U16(t->m_nNumber);
    pw->Str(t->m_strName.GETPTR());
    pw->I16(t->m_nPort); pw->I16(t->m_nChannel); pw->I16(t->m_nBank); pw->I16(t->m_nPatch);
    pw->I16(t->m_nVolume); pw->I16(t->m_nPan); pw->I16(t->m_nKeyPlus); pw->I16(t->m_nVelPlus);
    pw->I32(t->m_lTimePlus);
    pw->U16(t->m_bMute);
    pw->U16(t->m_bArchived);
    if (!bOld) pw->U32(t->m_dwStaffAttr);
    pw->U32(t->m_streams.GETCOUNT());
    for (int i = 0; i < t->m_streams.GETCOUNT(); i++)
        if (int res = SaveClip(t->m_streams.GETAT(i), pw, bOld); res != SEQRES_SUCCESS) return res;
    EndChunk(pw, at);
    return SEQRES_SUCCESS;
}

// Writes the chunks in a fixed order and commits between them, so a streaming writer holds about
// one track at a time. The old format leaves out INFO and BAGS, and the save functions it calls
// drop the fields that version lacks. On any result but success the output is incomplete and must
// be discarded.
int TvSaveWork(const CSEQ* s, CTvWriter* pw, int nFormat)
{
    BOOL bOld = nFormat == SEQFMT_WORKOLD;
    WRKSAVE ws;
    pw->Bytes(s_abMagic, 4);
    pw->U16(bOld ? WRK_VERSION_OLD : WRK_VERSION_CURRENT);
    // ReadVersion reads this word and ignores it; it completes the 8-byte header that the loaders
    // count on.
    pw->U16(0);
    SaveSongChunk(s, pw);
    Commit(pw, &ws);
    if (!bOld) {
        size_t at = BeginChunk(pw, "INFO");
        pw->U16(SEQINFO_COUNT);
        for (int i = 0; i < SEQINFO_COUNT; i++) pw->Str(s->m_astrInfo[i].GETPTR());
        EndChunk(pw, at);
        Commit(pw, &ws);
    }
    SaveMaps(s, pw, bOld);
    Commit(pw, &ws);
    for (int i = 0; i < s->m_tracks.GETCOUNT(); i++) {
        if (int res = SaveTrack(s->m_tracks[i], pw, bOld); res != SEQRES_SUCCESS) return res;
        Commit(pw, &ws);
    }
    if (!bOld) {
        size_t at = BeginChunk(pw, "BAGS");
        pw->U32(s->m_bags.GETCOUNT());
        for (int i = 0; i < s->m_bags.GETCOUNT(); i++) {
            const CSEQBAG* b = s->m_bags.GETAT(i);
            pw->Str(b->GETNAME());
            pw->U32(b->m_cbData);
            pw->Bytes(b->m_pData, b->m_cbData);
        }
        EndChunk(pw, at);
    }
    // both versions: a reader that does not know the chunk skips it
    if (!s->m_sysxBanks.ISEMPTY()) {
        size_t at = BeginChunk(pw, "SYSX");
        pw->U32(s->m_sysxBanks.GETCOUNT());
        int n;
        CSYSXBANK* b;
        for (int i = 0; s->m_sysxBanks.GETAT(i, &n, &b); i++) {
            pw->U16((unsigned)n);
            pw->Str(b->GETNAME());
            pw->U16(b->m_wPort);
            pw->U16(b->m_wAutoSend);
            pw->U32(b->m_cbData);
            pw->Bytes(b->m_pData, b->m_cbData);
        }
        EndChunk(pw, at);
    }
    // Written only when set. Without the chunk the loader leaves the song's own value alone, so
    // saving and loading agree only if the song being loaded into starts with no length mark. The
    // release velocity below relies on a starting value of 64 in the same way.
    if (s->m_lLengthMark > 0) {
        size_t at = BeginChunk(pw, "SLEN");
        pw->I32(s->m_lLengthMark);
        EndChunk(pw, at);
    }
    if (s->m_bReleaseVelocity != 64) {
        size_t at = BeginChunk(pw, "SREL");
        pw->U16(s->m_bReleaseVelocity);
        EndChunk(pw, at);
    }
    Commit(pw, &ws);
    // Commit does nothing once the writer has failed, so the sum would be incomplete; no trailer
    // is written over it.
    if (pw->m_bFailed) return SEQRES_NOMEMORY;
    // The trailer is 12 bytes: id, the length 4, and the sum. It lies outside the sum it carries,
    // and must come last because the loaders look for it at the very end.
    size_t at = BeginChunk(pw, "END ");
    pw->U32(ws.crc);
    EndChunk(pw, at);
    return pw->m_bFailed ? SEQRES_NOMEMORY : SEQRES_SUCCESS;
}

// ---------------------------------------------------------------------------
// Load: every count is checked against the bytes left before anything is made.

struct WRKLOAD {
    CSEQ* pSeq;
    BOOL bOld;
    // Collected over all the clips. Missing audio does not stop a load; it only changes the result
    // at the end.
    BOOL bMissingAudio = FALSE;
};

static BOOL LoadSongChunk(CTvReader& r, CSEQ* s)
{
    int nPpq = r.U16();
    // Checked before it is stored, because the times computed in FinishWorkLoad depend on the
    // timebase.
    if (nPpq < TV_MINPPQ || nPpq > TV_MAXPPQ) return FALSE;
    s->m_nTimebase = (WORD)nPpq;
    s->m_lNow = r.I32();
    if (s->m_lNow < 0) s->m_lNow = 0;
    s->m_nClockSource = (WORD)r.U16();
    s->m_bMarkMidi = (WORD)r.U16();
    s->m_bPopUpInfo = (WORD)r.U16();
    s->m_wTrackChanged = (WORD)r.U16();
    s->m_wMetroDurationUnit = (WORD)r.U16();
    WORD* pw16 = (WORD*)&s->m_metronome;
    for (size_t i = 0; i < sizeof s->m_metronome / 2; i++) pw16[i] = (WORD)r.U16();
    s->m_midiInFilter.wTypes = (WORD)r.U16();
    s->m_midiInFilter.wChannels = (WORD)r.U16();
    pw16 = (WORD*)&s->m_midiOutSync;
    for (size_t i = 0; i < sizeof s->m_midiOutSync / 2; i++) pw16[i] = (WORD)r.U16();
    s->m_midiEcho.wMode = (WORD)r.U16();
    s->m_midiEcho.nPort = (short)r.I16();
    s->m_midiEcho.nChannel = (short)r.I16();
    s->m_midiEcho.nKeyPlus = (short)r.I16();
    s->m_midiEcho.nVelPlus = (short)r.I16();
    s->m_shuttle.wStopAt = (WORD)r.U16();
    s->m_shuttle.wRewindTo = (WORD)r.U16();
    s->m_shuttle.wRestart = (WORD)r.U16();
    s->m_shuttle.lRewindTo = r.I32();
    s->m_shuttle.lStopAt = r.I32();
    s->m_recordByChannel.wEnable = (WORD)r.U16();
    // Take answers NULL when fewer than 16 bytes are left, and r.Ok() then refuses the chunk.
    const BYTE* p = r.Take(16);
    if (p) memcpy(s->m_recordByChannel.abTrack, p, 16);
    return r.Ok();
}

static BOOL LoadInfo(CTvReader& r, CSEQ* s)
{
    unsigned n = r.U16();
    std::string str;
    for (unsigned i = 0; i < n; i++) {
        if (!r.Str(&str)) return FALSE;
        // A file may hold more strings than this build knows. The extra ones are read and dropped,
        // and with fewer the remaining entries keep what they had.
        if (i < SEQINFO_COUNT && !s->m_astrInfo[i].SETTEXT(str.c_str())) return FALSE;
    }
    return r.Ok();
}

static BOOL LoadTempo(CTvReader& r, CSEQ* s)
{
    TvAudioSyncHold hold;           // the load's last RECALC syncs once
    CTEMPOMAP* tm = s->m_pTempoMap;
    int nFmt = r.U16();
    if (nFmt > SMPTE_30) return FALSE;
    tm->m_nSmpteFormat = nFmt;
    tm->m_lFrameOffset = r.I32();
    const BYTE* p = r.Take(3);
    if (p) memcpy(tm->m_abRatio, p, 3);
    int k = r.U8();
    // There are three ratios, so an index of 3 or more falls back to the first instead of failing
    // the load.
    tm->m_nRatioInEffect = k < 3 ? k : 0;
    DWORD n = r.U32();
    // A tempo takes 6 bytes, a 4-byte time and a 2-byte tempo, so 13 bytes left allow at most 2.
    // Dividing the bytes left, rather than multiplying n, keeps a huge count from overflowing the
    // test. Zero is refused because the first entry is what resets the map.
    if (n == 0 || n > r.Left() / 6) return FALSE;
    // Starting at -1 lets the required first time of 0 pass the strictly rising test; a repeated
    // time is refused.
    LONG lPrev = -1;
    for (DWORD i = 0; i < n; i++) {
        CTEMPO t;
        t.m_lTime = r.I32();
        t.m_wTempo = (WORD)r.U16();
        if (!r.Ok() || t.m_lTime <= lPrev || (i == 0 && t.m_lTime != 0) || t.m_lTime > SEQ_MAXTIME
            || t.m_wTempo < SEQ_MINTEMPO || t.m_wTempo > SEQ_MAXTEMPO) return FALSE;
        lPrev = t.m_lTime;
        if (i == 0) tm->CLEAR(t);
        else if (!tm->ADD(t)) return FALSE;
    }
    return TRUE;
}

// Same pattern as LoadTempo with 5-byte entries: the first must be measure 1, and the measures
// must rise strictly. The time is set to 0 here and becomes valid only with the RECALC in
// FinishWorkLoad.
static BOOL LoadMeter(CTvReader& r, CSEQ* s)
{
    DWORD n = r.U32();
    if (n == 0 || n > r.Left() / 5) return FALSE;
    int nPrev = 0;
    for (DWORD i = 0; i < n; i++) {
        CMETERKEY mk;
        mk.m_nMeasure = (short)r.I16();
        mk.m_bBeats = (BYTE)r.U8();
        mk.m_bBeatValue = (BYTE)r.U8();
        mk.m_cKey = (signed char)r.I8();
        mk.m_lTime = 0;
        if (!r.Ok() || mk.m_nMeasure <= nPrev || (i == 0 && mk.m_nMeasure != 1) || mk.m_bBeats < 1
            || mk.m_bBeatValue > 6 || mk.m_cKey < -7 || mk.m_cKey > 7) return FALSE;
        nPrev = mk.m_nMeasure;
        if (i == 0) s->m_meterMap.CLEAR(mk);
        else if (!s->m_meterMap.ADD(mk)) return FALSE;
    }
    return TRUE;
}

static BOOL LoadMarkers(CTvReader& r, WRKLOAD& w)
{
    CSEQ* s = w.pSeq;
    DWORD n = r.U32();
    if (n > r.Left() / 6) return FALSE;
    std::string str;
    LONG lPrev = 0;
    for (DWORD i = 0; i < n; i++) {
        CMARKER m;
        m.m_lTime = r.I32();
        // saved in time order; anything else is damage (and would cost a sort per marker)
        if (m.m_lTime < lPrev) return FALSE;
        lPrev = m.m_lTime;
        if (!w.bOld) {
            m.m_wLocked = (WORD)(r.U16() ? 1 : 0);
            m.m_lFrame = r.I32();
        }
        if (!r.Str(&str) || m.m_lTime < 0 || m.m_lTime > SEQ_MAXTIME || str.size() > SEQ_MAXMARKERNAME)
            return FALSE;
        if (!m.m_strName.SETTEXT(str.c_str())) return FALSE;
        // Kept aside because ADD may set the frame from the time. For a locked marker the value is
        // still a frame count at this point; FinishWorkLoad turns it into a label once the SMPTE
        // format is certain.
        LONG lFrame = m.m_lFrame;
        if (!s->m_markerMap.ADD(m)) return FALSE;
        // the saved frame is the lock's, not one recomputed from the time
        const CMARKER* pm = s->m_markerMap.ELEMENTAT(s->m_markerMap.INDEXFORTIME(m.m_lTime));
        if (pm) const_cast<CMARKER*>(pm)->m_lFrame = lFrame;
    }
    return TRUE;
}

// Tests an event's first byte. Beside the EVK_TEXT to EVK_CHORD range it takes MIDI status values
// from 0x90 up to and including 0xF0, so 0xF1 and above are refused.
static BOOL ValidKind(int b)
{
    if (b >= EVK_TEXT && b <= EVK_CHORD) return TRUE;
    return b >= 0x90 && b <= 0xF0;
}

// Fills the empty payload that LoadClip has already attached to the event. The record carries no
// kind of its own: the event's kind decides how the bytes are read, exactly as in SavePayload.
static BOOL LoadPayload(CTvReader& r, CEVENT& e, WRKLOAD& w)
{
    TVPAYLOAD* p = TvPayload(e.GETPAYLOADHANDLE());
    if (!p) return FALSE;
    int k = e.GETKIND();
    if (k == EVK_SYSX || k == EVK_AUDIO) {
        DWORD cb = r.U32();
        if (cb > (k == EVK_SYSX ? (DWORD)TV_MAXSYSX : (DWORD)TV_MAXAUDIOSAVE)) return FALSE;
        const BYTE* pb = r.Take(cb);
        if (!pb) return FALSE;
        if (k == EVK_SYSX) {
            try { p->abSysx.assign(pb, pb + cb); } catch (...) { return FALSE; }
        } else if (cb) {
            BOOL bMissing = FALSE;
            p->pAud = g_tvAudio.pfnLoad ? g_tvAudio.pfnLoad(pb, cb, &bMissing) : NULL;
            // Audio that cannot be loaded is reported but not treated as damage, so the rest of
            // the song still loads. A size of 0 skips this and does not count as missing.
            if (!p->pAud || bMissing) w.bMissingAudio = TRUE;
        }
        return TRUE;
    }
    if (!r.Str(&p->strText)) return FALSE;
    if (k == EVK_CHORD && !w.bOld) {
        unsigned n = r.U8();
        // Bounds the writes into acFret and acFinger below.
        if (n > SEQ_MAXGRIDSTRINGS) return FALSE;
        p->nStrings = (int)n;
        for (unsigned i = 0; i < n; i++) { p->acFret[i] = (signed char)r.I8(); p->acFinger[i] = (signed char)r.I8(); }
    }
    return r.Ok();
}

static BOOL LoadClip(CTvReader& r, CTRACK* t, WRKLOAD& w)
{
    LONG lStart = r.I32();
    std::string strName;
    if (!r.Str(&strName) || lStart < 0 || lStart > SEQ_MAXTIME) return FALSE;
    BOOL bShrink = r.U16() != 0, bRecord = r.U16() != 0;
    DWORD n = r.U32();
    if (!r.Ok() || n > r.Left() / 8 || n > TV_MAXSTREAMEVENTS) return FALSE;
    if (t->m_streams.GETCOUNT() >= TV_MAXCLIPS) return FALSE;
    CSTREAM* c = CSTREAM::CREATE(t, 1, bShrink, bRecord);
    if (!c) return FALSE;
    c->m_lStart = lStart;
    if (!c->m_strName.SETTEXT(strName.c_str()) || !c->RESERVE((int)n)) return FALSE;
    // Cannot run short: n was checked against the bytes left, and nothing has been read since.
    const BYTE* pb = r.Take((size_t)n * 8);
    BOOL bSorted = TRUE;
    LONG lPrev = 0;
    for (DWORD i = 0; i < n; i++, pb += 8) {
        if (!ValidKind(pb[0])) return FALSE;
        CEVENT e;
        memcpy((void*)&e, pb, 8);
        if (e.HASPAYLOAD()) {
            // The handle bytes in the file mean nothing in this run, so each payload event gets a
            // new, empty payload. One without a record further on simply stays empty.
            DWORD h = TvNewPayload();
            if (!h) return FALSE;
            e.SETPAYLOADHANDLE(h);
        }
        // With times 0, 480, 240 the third is below its predecessor, so the clip is marked for
        // sorting. Saved clips that are already in order skip that cost.
        if (e.GETTIME() < lPrev) bSorted = FALSE;
        lPrev = e.GETTIME();
        if (!c->APPENDRAW(std::move(e))) return FALSE;
    }
    DWORD nPay = r.U32();
    // The records must point into this clip, so there can be no more of them than events.
    if (!r.Ok() || nPay > n) return FALSE;
    for (DWORD i = 0; i < nPay; i++) {
        DWORD at = r.U32();
        if (!r.Ok() || at >= n) return FALSE;
        CEVENT& e = const_cast<CEVENT&>(c->GETAT((int)at));
        if (!e.HASPAYLOAD() || !LoadPayload(r, e, w)) return FALSE;
    }
    // Sorting has to wait until here. The payload records name events by their position in the
    // file, and an earlier sort would attach them to the wrong events.
    if (!bSorted) c->TEMPORALSORT();
    return r.Ok();
}

// A chunk's own reader; the sub-chunks of a track follow its properties.
static BOOL LoadTrack(CTvReader& r, WRKLOAD& w)
{
    unsigned nNumber = r.U16();
    std::string strName;
    if (!r.Str(&strName) || nNumber > SEQ_MAXTRACK) return FALSE;
    CTRACK* t = CTRACK::CREATE(w.pSeq, (int)nNumber);
    if (!t) return FALSE;                       // a duplicate number, or no memory
    if (!t->m_strName.SETTEXT(strName.c_str())) return FALSE;
    t->m_nPort = (short)r.I16(); t->m_nChannel = (short)r.I16();
    t->m_nBank = (short)r.I16(); t->m_nPatch = (short)r.I16();
    t->m_nVolume = (short)r.I16(); t->m_nPan = (short)r.I16();
    t->m_nKeyPlus = (short)r.I16(); t->m_nVelPlus = (short)r.I16();
    t->m_lTimePlus = r.I32();
    t->m_bMute = (WORD)(r.U16() ? 1 : 0);
    t->m_bArchived = (WORD)(r.U16() ? 1 : 0);
    if (!w.bOld) t->m_dwStaffAttr = r.U32();
    // -1 is accepted beside the 16 MIDI channels 0 to 15.
    if (t->m_nChannel < -1 || t->m_nChannel > 15) return FALSE;
    DWORD nClips = r.U32();
    // Each clip needs at least the 8 bytes of its chunk header.
    if (!r.Ok() || nClips > r.Left() / 8) return FALSE;
    for (DWORD i = 0; i < nClips; i++) {
        DWORD id = r.U32(), cb = r.U32();
        if (!r.Ok() || id != Id("CLIP") || cb > r.Left()) return FALSE;
        CTvReader rc(r.Take(cb), cb);
        // A clip must use up its chunk exactly; leftover bytes count as damage.
        if (!LoadClip(rc, t, w) || rc.Left() != 0) return FALSE;
    }
    return r.Ok();
}

static BOOL LoadBags(CTvReader& r, CSEQ* s)
{
    DWORD n = r.U32();
    if (n > TV_MAXBAGS || n > r.Left() / 6) return FALSE;
    std::string strName;
    for (DWORD i = 0; i < n; i++) {
        if (!r.Str(&strName)) return FALSE;
        DWORD cb = r.U32();
        if (cb > TV_MAXBAGDATA) return FALSE;
        const BYTE* p = r.Take(cb);
        if (!p) return FALSE;
        CSEQBAG* b = CSEQBAG::CREATE();
        if (!b || !b->SETNAME(strName.c_str()) || !b->SETDATA(p, cb) || !s->m_bags.ADD(b)) {
            // Until ADD succeeds the bag belongs to this function, so each failed step has to
            // release it.
            CSEQBAG::DESTROY(b);
            return FALSE;
        }
    }
    return TRUE;
}

static BOOL LoadLengthMark(CTvReader& r, CSEQ* s)
{
    LONG l = r.I32();
    if (!r.Ok() || l < 0 || l > SEQ_MAXTIME) return FALSE;
    s->m_lLengthMark = l;
    return TRUE;
}

static BOOL LoadReleaseVelocity(CTvReader& r, CSEQ* s)
{
    unsigned n = r.U16();
    if (!r.Ok() || n > 127) return FALSE;
    s->m_bReleaseVelocity = (BYTE)n;
    return TRUE;
}

static BOOL LoadSysxBanks(CTvReader& r, CSEQ* s)
{
    DWORD n = r.U32();
    // Bank numbers run from 0 to SEQ_MAXSYSXBANK, which makes one more than that the largest
    // possible count. The 12 is the smallest record: 10 bytes of fixed fields and an empty name.
    if (n > SEQ_MAXSYSXBANK + 1 || n > r.Left() / 12) return FALSE;
    std::string strName;
    for (DWORD i = 0; i < n; i++) {
        unsigned nBank = r.U16();
        if (!r.Str(&strName) || nBank > SEQ_MAXSYSXBANK) return FALSE;
        WORD wPort = (WORD)r.U16(), wAuto = (WORD)r.U16();
        DWORD cb = r.U32();
        if (cb > SEQ_MAXSYSXLENGTH) return FALSE;
        const BYTE* p = r.Take(cb);
        if (!p) return FALSE;
        CSYSXBANK* b = CSYSXBANK::CREATE(s, (int)nBank);
        if (!b) return FALSE;                   // a duplicate number, or no memory
        b->m_wPort = wPort;
        b->m_wAutoSend = wAuto ? 1 : 0;
        if (!b->SETNAME(strName.c_str()) || !b->APPENDDATA(p, cb)) return FALSE;     // a long name is cut
    }
    return TRUE;
}

// fuzzing builds skip the checksum, so generated inputs reach the parser
#ifdef TARVEK_FUZZING
static const BOOL g_bTvCheckCrc = FALSE;
#else
static const BOOL g_bTvCheckCrc = TRUE;
#endif

// One chunk's body; answers FALSE for a damaged one. Unknown chunks are skipped.
static BOOL LoadWorkChunk(DWORD id, CTvReader& rc, WRKLOAD& w)
{
    CSEQ* s = w.pSeq;
    if (id == Id("SONG")) return LoadSongChunk(rc, s);
    if (id == Id("INFO")) return LoadInfo(rc, s);
    if (id == Id("TMPO")) return LoadTempo(rc, s);
    if (id == Id("METR")) return LoadMeter(rc, s);
    if (id == Id("MARK")) return LoadMarkers(rc, w);
    if (id == Id("TRAK")) return LoadTrack(rc, w);
    if (id == Id("BAGS")) return LoadBags(rc, s);
    if (id == Id("SYSX")) return LoadSysxBanks(rc, s) && rc.Left() == 0;
    if (id == Id("SLEN")) return LoadLengthMark(rc, s) && rc.Left() == 0;
    if (id == Id("SREL")) return LoadReleaseVelocity(rc, s) && rc.Left() == 0;
    return TRUE;
}

static BOOL ReadVersion(CTvReader& r, WRKLOAD* pw)
{
    unsigned nVersion = r.U16();
    r.U16();
    if (!r.Ok() || (nVersion != WRK_VERSION_CURRENT && nVersion != WRK_VERSION_OLD)) return FALSE;
    pw->bOld = nVersion == WRK_VERSION_OLD;
    return TRUE;
}

// The trailer's check sum, or FALSE when the last 12 bytes are no END chunk.
static BOOL ReadTrailer(const BYTE* pEnd, DWORD* pcrc)
{
    // pEnd must have 12 readable bytes. Besides the id, the length has to be exactly 4, compared
    // byte by byte in file order.
    if (memcmp(pEnd, "END ", 4) != 0 || pEnd[4] != 4 || pEnd[5] || pEnd[6] || pEnd[7]) return FALSE;
    *pcrc = pEnd[8] | (pEnd[9] << 8) | (pEnd[10] << 16) | ((DWORD)pEnd[11] << 24);
    return TRUE;
}

// times depend on the timebase, which the SONG chunk may bring after the maps
static int FinishWorkLoad(WRKLOAD& w)
{
    CSEQ* s = w.pSeq;
    s->m_pTempoMap->RECALC(0);
    s->m_meterMap.RECALC();
    // locks: the file's frame counts are in its SMPTE format, which may follow the markers
    for (int i = 0; i < s->m_markerMap.GETCOUNT(); i++) {
        CMARKER* pm = const_cast<CMARKER*>(s->m_markerMap.ELEMENTAT(i));
        if (pm->m_wLocked) pm->m_lFrame = TvMarkerLabelFromFrame(s->m_pTempoMap->m_nSmpteFormat, pm->m_lFrame);
    }
    s->m_nFileFormat = w.bOld ? SEQFMT_WORKOLD : SEQFMT_WORK;
    return w.bMissingAudio ? SEQRES_MISSINGAUDIO : SEQRES_SUCCESS;
}

// Loads from a complete image in memory. The magic is skipped, not compared; TvIsWork is the test
// for it. After an error the song may already hold the chunks that came before the damage, so the
// caller should not go on using it.
int TvLoadWork(CSEQ* s, const BYTE* p, size_t cb)
{
    // the checksum first: a damaged file is refused before anything is built from it
    DWORD crc;
    // 8 bytes of header and 12 of trailer are the least a file can have.
    if (cb < 8 + 12 || !ReadTrailer(p + cb - 12, &crc)) return SEQRES_READERROR;
    if (g_bTvCheckCrc && crc != Crc32(p, cb - 12)) return SEQRES_READERROR;
    CTvReader r(p, cb);
    r.Take(4);
    WRKLOAD w{ s, FALSE };
    if (!ReadVersion(r, &w)) return SEQRES_READERROR;
    for (;;) {
        size_t atChunk = r.m_at;
        DWORD id = r.U32(), cbChunk = r.U32();
        if (!r.Ok() || cbChunk > r.Left()) return SEQRES_READERROR;
        CTvReader rc(r.Take(cbChunk), cbChunk);
        if (id == Id("END ")) {
            // END is accepted only where ReadTrailer found it, 12 bytes before the end, so one in
            // the middle is damage. Each round consumes at least 8 bytes, so the loop ends even
            // without it.
            if (cbChunk != 4 || atChunk != cb - 12 || r.Left() != 0) return SEQRES_READERROR;
            break;
        }
        if (!LoadWorkChunk(id, rc, w)) return SEQRES_READERROR;
    }
    return FinishWorkLoad(w);
}

// Reads exactly cb bytes; FALSE at the end of the file or on an error.
static BOOL ReadExact(CFILE* pFile, void* pv, size_t cb)
{
    BYTE* pb = (BYTE*)pv;
    while (cb) {
        // Asks for at most 1 MB per call and goes on after a short read. A request for 0 bytes
        // succeeds without touching the file.
        DWORD n = pFile->READ(pb, (DWORD)std::min<size_t>(cb, 0x100000));
        if (n == 0) return FALSE;
        pb += n;
        cb -= n;
    }
    return TRUE;
}

// The same from a file whose first four bytes (the magic) were read: the check
// sum is read through first, then the chunks are read and built one at a
// time, so the file is never held whole.
int TvLoadWorkFile(CSEQ* s, CFILE* pFile)
{
    LONG lPos = pFile->GETPOSITION(), lLen = pFile->GETLENGTH();
    if (lPos < 4 || lLen < lPos) {
        // a file that cannot say where it is: read whole
        std::vector<BYTE> ab(s_abMagic, s_abMagic + 4);
        if (!TvReadAll(pFile, &ab)) return SEQRES_READERROR;
        return TvLoadWork(s, ab.data(), ab.size());
    }
    // The work data need not begin at the start of the file; at and cb below count from here. With
    // the position at 4 and a length of 1000, lStart is 0, cb is 1000 and the trailer is at 988.
    LONG lStart = lPos - 4;
    size_t cb = (size_t)(lLen - lStart);
    if (cb < 8 + 12 || cb > TV_MAXFILE) return SEQRES_READERROR;
    BYTE abEnd[12];
    DWORD crc;
    LONG lEnd = lStart + (LONG)(cb - 12);
    if (pFile->SEEK(lEnd, CFILE::begin) != lEnd || !ReadExact(pFile, abEnd, 12) || !ReadTrailer(abEnd, &crc))
        return SEQRES_READERROR;
    std::vector<BYTE> ab;
    try {
        // At most 256 KB, and never empty: the smallest valid file gives 20 - 12 = 8 bytes, so the
        // summing loop always advances.
        ab.resize(std::min<size_t>(cb - 12, 0x40000));
    } catch (const std::bad_alloc&) {
        return SEQRES_NOMEMORY;
    }
    if (pFile->SEEK(lPos, CFILE::begin) != lPos) return SEQRES_READERROR;
    if (g_bTvCheckCrc) {
        // The file stands just past the magic, so those 4 bytes join the sum from the constant and
        // the loop starts at 4.
        DWORD crcFile = Crc32(s_abMagic, 4);
        for (size_t at = 4; at < cb - 12;) {
            size_t n = std::min(ab.size(), cb - 12 - at);
            if (!ReadExact(pFile, ab.data(), n)) return SEQRES_READERROR;
            crcFile = Crc32(ab.data(), n, crcFile);
            at += n;
        }
        if (crcFile != crc || pFile->SEEK(lPos, CFILE::begin) != lPos) return SEQRES_READERROR;
    }
    BYTE abHead[8];
    if (!ReadExact(pFile, abHead, 4)) return SEQRES_READERROR;
    CTvReader rv(abHead, 4);
    WRKLOAD w{ s, FALSE };
    if (!ReadVersion(rv, &w)) return SEQRES_READERROR;
    for (size_t at = 8;;) {
        if (!ReadExact(pFile, abHead, 8)) return SEQRES_READERROR;
        CTvReader rh(abHead, 8);
        DWORD id = rh.U32(), cbChunk = rh.U32();
        size_t atBody = at + 8;
        if (cbChunk > cb - atBody) return SEQRES_READERROR;
        if (id == Id("END ")) {
            // the trailer was checked above; it must be where it was found
            if (cbChunk != 4 || at != cb - 12) return SEQRES_READERROR;
            break;
        }
        try {
            // The buffer only grows, up to the largest chunk. cbChunk has been checked against the
            // file's size by now, so a damaged length cannot ask for more than that.
            if (cbChunk > ab.size()) ab.resize(cbChunk);
        } catch (const std::bad_alloc&) {
            return SEQRES_NOMEMORY;
        }
        // Unknown chunks are read as well, which leaves the file at the next chunk header without
        // a seek.
        if (!ReadExact(pFile, ab.data(), cbChunk)) return SEQRES_READERROR;
        CTvReader rc(ab.data(), cbChunk);
        if (!LoadWorkChunk(id, rc, w)) return SEQRES_READERROR;
        at = atBody + cbChunk;
    }
    return FinishWorkLoad(w);
}
