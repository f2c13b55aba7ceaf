// Events and their out-of-line payloads.
#include "tvpayload.h"
#include <string.h>
#include <new>

// Implements events whose larger data (text, chord grids, system-exclusive bytes, audio objects)
// lives in a global payload table. An event holds only a 24-bit handle, spread over m_bData2 and
// m_wDuration, with 0 for no payload. Each payload belongs to one event: copying clones it, moving
// hands it over, and RELEASEPAYLOAD frees it. Audio objects are reached through the hooks in
// g_tvAudio, each tested before use, so events also work without an audio engine. The table and
// the hooks are shared by all events and have no lock.
SEQAUDIOHOOKS g_tvAudio = {};

// The hooks are copied, so the caller's structure need not live on. NULL clears them all, after
// which audio objects can no longer be cloned or destroyed.
void SEQSETAUDIOHOOKS(const SEQAUDIOHOOKS* pHooks)
{
    if (pHooks) g_tvAudio = *pHooks; else g_tvAudio = SEQAUDIOHOOKS();
}

LONG SEQGETSAMPLERATE()
{
    // A missing hook or a rate of zero or less falls back to 44100, so callers get a positive
    // rate.
    LONG l = g_tvAudio.pfnGetSampleRate ? g_tvAudio.pfnGetSampleRate() : 0;
    return l > 0 ? l : 44100;
}

// ---------------------------------------------------------------------------
// The payload table: slot i holds handle i + 1; freed slots are reused first.

// built on first use, so events in other files' statics may use it safely
struct PAYLOADTABLE {
    // A freed slot holds NULL and its handle waits in aFree. Slots are never removed, because that
    // would shift the handles of the others.
    std::vector<TVPAYLOAD*> ap;
    std::vector<DWORD> aFree;
};

static PAYLOADTABLE& Table()
{
    static PAYLOADTABLE* s_p = new PAYLOADTABLE;   // never freed: events may outlive statics
    return *s_p;
}
#define s_apPayload (Table().ap)
#define s_aFree (Table().aFree)

BOOL TvKindHasPayload(int nKind)
{
    switch (nKind) {
    case EVK_TEXT: case EVK_LYRIC: case EVK_MCI: case EVK_AUDIO:
    case EVK_EXPRESSION: case EVK_CHORD: case EVK_SYSX:
        return TRUE;
    }
    return FALSE;
}

// Gives NULL for handle 0, for one past the table and for a freed slot, so callers test the
// pointer and not the handle.
TVPAYLOAD* TvPayload(DWORD h)
{
    if (h == 0 || h > s_apPayload.size()) return NULL;
    return s_apPayload[h - 1];
}

DWORD TvNewPayload()
{
    try {
        TVPAYLOAD* p = new TVPAYLOAD;
        if (!s_aFree.empty()) {
            DWORD h = s_aFree.back();
            s_aFree.pop_back();
            s_apPayload[h - 1] = p;
            return h;
        }
        // The size limits the handles given out, since a handle must fit the 24 bits an event has
        // for it.
        if (s_apPayload.size() >= TV_MAXHANDLE) { delete p; return 0; }
        s_apPayload.push_back(p);
        return (DWORD)s_apPayload.size();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Makes a deep copy or nothing: if a step fails, the new payload is freed and 0 returned. pSrc
// stays good while the table grows, because the table moves pointers and not the payloads.
DWORD TvClonePayload(DWORD h)
{
    TVPAYLOAD* pSrc = TvPayload(h);
    if (!pSrc) return 0;
    DWORD hNew = TvNewPayload();
    TVPAYLOAD* p = TvPayload(hNew);
    if (!p) return 0;
    try {
        p->strText = pSrc->strText;
        p->nStrings = pSrc->nStrings;
        memcpy(p->acFret, pSrc->acFret, sizeof p->acFret);
        memcpy(p->acFinger, pSrc->acFinger, sizeof p->acFinger);
        p->abSysx = pSrc->abSysx;
    } catch (const std::bad_alloc&) {
        TvFreePayload(hNew);
        return 0;
    }
    if (pSrc->pAud) {
        // Only the audio engine can duplicate its object. Without a clone the copy is dropped, as
        // sharing the pointer would lead to destroying it twice.
        p->pAud = g_tvAudio.pfnClone ? g_tvAudio.pfnClone(pSrc->pAud) : NULL;
        if (!p->pAud) { TvFreePayload(hNew); return 0; }
    }
    return hNew;
}

void TvFreePayload(DWORD h)
{
    TVPAYLOAD* p = TvPayload(h);
    if (!p) return;
    if (p->pAud && g_tvAudio.pfnDestroy) g_tvAudio.pfnDestroy(p->pAud);
    delete p;
    s_apPayload[h - 1] = NULL;
    try { s_aFree.push_back(h); } catch (const std::bad_alloc&) {}    // the slot is lost, not reused
}

// ---------------------------------------------------------------------------
// CEVENT

DWORD CEVENT::GETPAYLOADHANDLE() const
{
    if (!HASPAYLOAD()) return 0;
    // The low byte is in m_bData2 and the upper 16 bits in m_wDuration: 0x45 and 0x0123 make
    // handle 0x012345. For these kinds the two fields are therefore no data byte or duration.
    return m_bData2 | (m_wDuration << 8);
}

void CEVENT::SETPAYLOADHANDLE(DWORD h)
{
    m_bData2 = (BYTE)h;
    m_wDuration = (WORD)(h >> 8);
}

void CEVENT::RELEASEPAYLOAD()
{
    if (HASPAYLOAD()) {
        TvFreePayload(GETPAYLOADHANDLE());
        // Clearing the handle makes a second release harmless.
        SETPAYLOADHANDLE(0);
    }
}

// A new payload; an audio event gets an empty audio object when the audio engine is there.
static DWORD NewPayloadFor(int nKind)
{
    DWORD h = TvNewPayload();
    if (h && nKind == EVK_AUDIO && g_tvAudio.pfnCreate) TvPayload(h)->pAud = g_tvAudio.pfnCreate();
    return h;
}

CEVENT::CEVENT(int nKind) : CEVENT()
{
    m_bKind = (BYTE)nKind;
    if (GETKIND() == EVK_PATCH) m_wDuration = 0xFFFF;
    if (HASPAYLOAD()) SETPAYLOADHANDLE(NewPayloadFor(GETKIND()));
}

CEVENT::CEVENT(int nKind, LPCSTR pszText) : CEVENT(nKind)
{
    // Kinds that carry no text refuse it, and the event is then made without it.
    SETTEXT(pszText);
}

CEVENT::CEVENT(int nKind, int n1, int n2) : CEVENT(nKind)
{
    if (GETKIND() == EVK_PATCH) {
        SETBANK(n1);
        SETPATCH(n2);
    } else if (GETKIND() == EVK_SYSX) {
        // m_bData2 holds part of the payload handle here, so n2 is dropped.
        m_bData1 = (BYTE)n1;
    } else if (!HASPAYLOAD()) {
        // The other payload kinds skip this branch and ignore both numbers, since writing m_bData2
        // would damage the handle.
        m_bData1 = (BYTE)n1;
        m_bData2 = (BYTE)n2;
    }
}

// The event takes over pAud. If no payload can be made, the object is destroyed at once, so the
// caller must not use it as its own afterwards.
CEVENT::CEVENT(CAUDEVENT* pAud) : CEVENT()
{
    m_bKind = EVK_AUDIO;
    SETPAYLOADHANDLE(TvNewPayload());
    TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
    if (p) p->pAud = pAud;
    else if (pAud && g_tvAudio.pfnDestroy) g_tvAudio.pfnDestroy(pAud);
}

CEVENT::CEVENT(const CEVENT& e)
{
    memcpy((void*)this, &e, sizeof(CEVENT));
    // The byte copy also took the source's handle. It has to be replaced by a clone's, or two
    // events would free one payload. If cloning fails the handle is 0.
    if (HASPAYLOAD()) SETPAYLOADHANDLE(TvClonePayload(e.GETPAYLOADHANDLE()));
}

CEVENT& CEVENT::operator=(const CEVENT& e)
{
    if (this == &e) return *this;
    // The clone is made before the old payload goes, and its handle is put in after the byte copy
    // has overwritten both fields.
    DWORD h = e.HASPAYLOAD() ? TvClonePayload(e.GETPAYLOADHANDLE()) : 0;
    RELEASEPAYLOAD();
    memcpy((void*)this, &e, sizeof(CEVENT));
    if (HASPAYLOAD()) SETPAYLOADHANDLE(h);
    return *this;
}

CEVENT& CEVENT::operator=(CEVENT&& e) noexcept
{
    if (this == &e) return *this;
    RELEASEPAYLOAD();
    memcpy((void*)this, &e, sizeof(CEVENT));
    // The source keeps its kind but loses the handle, so releasing it later leaves the moved
    // payload alone.
    if (e.HASPAYLOAD()) e.SETPAYLOADHANDLE(0);
    return *this;
}

BOOL CEVENT::SETTIME(LONG t)
{
    if (t < 0 || t > SEQ_MAXTIME) return FALSE;
    // The time is kept in three bytes, lowest first: 100000 is 0x0186A0 and is stored as A0, 86,
    // 01.
    m_abTime[0] = (BYTE)t;
    m_abTime[1] = (BYTE)(t >> 8);
    m_abTime[2] = (BYTE)(t >> 16);
    return TRUE;
}

int CEVENT::GETVELOCITY() const
{
    if (GETKIND() == EVK_AUDIO) return GETAUDEVENTVEL();
    return m_bData2 & 0x7F;
}

void CEVENT::SETVELOCITY(int n)
{
    if (GETKIND() == EVK_AUDIO) { SETAUDEVENTVEL(n); return; }
    // The top bit is kept because notes and key aftertouch store part of the enharmonic spelling
    // in it.
    m_bData2 = (BYTE)((m_bData2 & 0x80) | (n & 0x7F));
}

// Changes the kind in place. Between two text kinds the payload stays; otherwise the payload and
// data are reset and a new payload is made if the kind needs one. The channel is carried over to
// kinds from 0x80 up to 0xEF.
void CEVENT::SETTYPE(int nKind)
{
    int nOld = GETKIND();
    // From 0x80 up the low four bits are masked off before comparing, so 0x93 counts as 0x90 and a
    // call that differs only there changes nothing.
    int nNew = nKind < 0x80 ? nKind : (nKind & 0xF0);
    if (nOld == nNew) return;
    int nChannel = GETCHANNEL();
    BOOL bOldText = nOld == EVK_TEXT || nOld == EVK_LYRIC || nOld == EVK_MCI
                 || nOld == EVK_EXPRESSION || nOld == EVK_CHORD;
    BOOL bNewText = nNew == EVK_TEXT || nNew == EVK_LYRIC || nNew == EVK_MCI
                 || nNew == EVK_EXPRESSION || nNew == EVK_CHORD;
    if (bOldText && bNewText) {             // the text goes along
        TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
        // The grid belongs to chords alone, so its string count is cleared when the event becomes
        // another text kind.
        if (p && nNew != EVK_CHORD) p->nStrings = 0;
        m_bKind = (BYTE)nNew;
        return;
    }
    // This must come before the fields are zeroed, because the handle is read from them.
    RELEASEPAYLOAD();
    m_bKind = (BYTE)nKind;
    m_bData1 = m_bData2 = 0;
    m_wDuration = 0;
    if (nNew >= 0x80 && nNew < 0xF0) SETCHANNEL(nChannel);
    if (nNew == EVK_PATCH) m_wDuration = 0xFFFF;
    if (HASPAYLOAD()) SETPAYLOADHANDLE(NewPayloadFor(nNew));
}

LPCSTR CEVENT::GETTEXT() const
{
    int k = GETKIND();
    if (k == EVK_AUDIO || k == EVK_SYSX) return "";
    TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
    return p ? p->strText.c_str() : "";
}

// The event's payload, made when it has none yet; NULL when out of handles or memory.
static TVPAYLOAD* EnsurePayload(CEVENT* pEv)
{
    // An event can lack a payload when making or cloning one failed earlier, or after it was moved
    // from; setting its data then tries again.
    if (TVPAYLOAD* p = TvPayload(pEv->GETPAYLOADHANDLE()))
        return p;
    DWORD h = TvNewPayload();
    if (!h) return NULL;
    pEv->SETPAYLOADHANDLE(h);
    return TvPayload(h);
}

// Text beyond TV_MAXTEXT bytes is cut off and still counts as success. NULL stores an empty text.
BOOL CEVENT::SETTEXT(LPCSTR psz)
{
    int k = GETKIND();
    if (!HASPAYLOAD() || k == EVK_AUDIO || k == EVK_SYSX) return FALSE;
    TVPAYLOAD* p = EnsurePayload(this);
    if (!p) return FALSE;
    size_t cch = psz ? strlen(psz) : 0;
    if (cch > TV_MAXTEXT) cch = TV_MAXTEXT;
    try { p->strText.assign(psz ? psz : "", cch); } catch (const std::bad_alloc&) { return FALSE; }
    return TRUE;
}

int CEVENT::GETENHARMONICSPELLING() const
{
    if (GETKIND() != EVK_NOTE && GETKIND() != EVK_KEYAFT) return 0;
    // The two-bit spelling uses the spare top bits of the data bytes: bit 0 is in m_bData1, bit 1
    // in m_bData2. With only the top bit of m_bData2 set, 0x80 >> 6 gives 2.
    return ((m_bData1 >> 7) & 1) | ((m_bData2 >> 6) & 2);
}

void CEVENT::SETENHARMONICSPELLING(int n)
{
    if (GETKIND() != EVK_NOTE && GETKIND() != EVK_KEYAFT) return;
    m_bData1 = (BYTE)((m_bData1 & 0x7F) | ((n & 1) << 7));
    m_bData2 = (BYTE)((m_bData2 & 0x7F) | ((n & 2) << 6));
}

static TVPAYLOAD* ChordPayload(const CEVENT* pe)
{
    return pe->GETKIND() == EVK_CHORD ? TvPayload(pe->GETPAYLOADHANDLE()) : NULL;
}

int CEVENT::GETGRIDSTRINGCOUNT() const
{
    TVPAYLOAD* p = ChordPayload(this);
    return p ? p->nStrings : 0;
}

BOOL CEVENT::SETGRIDSTRINGCOUNT(int n)
{
    TVPAYLOAD* p = ChordPayload(this);
    if (!p || n < 0 || n > SEQ_MAXGRIDSTRINGS) return FALSE;
    // Strings added by growing start at fret -1 and finger 0, so values from before an earlier
    // shrink do not come back.
    for (int i = p->nStrings; i < n; i++) { p->acFret[i] = -1; p->acFinger[i] = 0; }
    p->nStrings = n;
    return TRUE;
}

// -1 answers a bad index or an event that is no chord, but it is also a value SETFRET accepts, so
// it does not prove an error.
int CEVENT::GETFRET(int i) const
{
    TVPAYLOAD* p = ChordPayload(this);
    return p && i >= 0 && i < p->nStrings ? p->acFret[i] : -1;
}

BOOL CEVENT::SETFRET(int i, int n)
{
    TVPAYLOAD* p = ChordPayload(this);
    if (!p || i < 0 || i >= p->nStrings || n < -1 || n > 127) return FALSE;
    p->acFret[i] = (signed char)n;
    return TRUE;
}

int CEVENT::GETFINGER(int i) const
{
    TVPAYLOAD* p = ChordPayload(this);
    return p && i >= 0 && i < p->nStrings ? p->acFinger[i] : 0;
}

BOOL CEVENT::SETFINGER(int i, int n)
{
    TVPAYLOAD* p = ChordPayload(this);
    if (!p || i < 0 || i >= p->nStrings || n < -1 || n > 127) return FALSE;
    p->acFinger[i] = (signed char)n;
    return TRUE;
}

// The object still belongs to the event's payload and is destroyed with it.
CAUDEVENT* CEVENT::GETAUDEVENT() const
{
    if (GETKIND() != EVK_AUDIO) return NULL;
    TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
    return p ? p->pAud : NULL;
}

int CEVENT::GETAUDEVENTVEL() const
{
    CAUDEVENT* pAud = GETAUDEVENT();
    return pAud && g_tvAudio.pfnGetLevel ? g_tvAudio.pfnGetLevel(pAud) : 0;
}

void CEVENT::SETAUDEVENTVEL(int n)
{
    CAUDEVENT* pAud = GETAUDEVENT();
    if (pAud && g_tvAudio.pfnSetLevel) g_tvAudio.pfnSetLevel(pAud, n);
}

DWORD CEVENT::GETSYSXLENGTH() const
{
    if (GETKIND() != EVK_SYSX) return 0;
    TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
    return p ? (DWORD)p->abSysx.size() : 0;
}

// The pointer leads into the payload's own buffer, so it lasts only until the data is set again or
// the payload is freed.
const BYTE* CEVENT::GETSYSXDATA() const
{
    if (GETKIND() != EVK_SYSX) return NULL;
    TVPAYLOAD* p = TvPayload(GETPAYLOADHANDLE());
    return p && !p->abSysx.empty() ? p->abSysx.data() : NULL;
}

BOOL CEVENT::SETSYSXDATA(const BYTE* pb, DWORD cb)
{
    // NULL is accepted with a zero count, which empties the data.
    if (GETKIND() != EVK_SYSX || cb > TV_MAXSYSX || (cb && !pb)) return FALSE;
    TVPAYLOAD* p = EnsurePayload(this);
    if (!p) return FALSE;
    try { p->abSysx.assign(pb, pb + cb); } catch (const std::bad_alloc&) { return FALSE; }
    return TRUE;
}

LONG CEVENT::GETTICKDURATION(const CSEQ* pSeq) const
{
    int k = GETKIND();
    if (k == EVK_NOTE || k == EVK_HAIRPIN) return m_wDuration;
    if (k == EVK_AUDIO && pSeq) {
        CAUDEVENT* pAud = GETAUDEVENT();
        LONG cs = pAud && g_tvAudio.pfnGetDuration ? g_tvAudio.pfnGetDuration(pAud) : 0;
        if (cs <= 0) return 0;
        LONG lRate = SEQGETSAMPLERATE();
        // The audio length is in samples, so the end is found on the sample scale and turned back
        // into a tick. Going through the positions lets the tempo map account for tempo changes
        // during the event.
        LONG s = pSeq->m_pTempoMap->TICK2SAMPLE(GETTIME(), lRate);
        LONG d = pSeq->m_pTempoMap->SAMPLE2TICK(s + cs, lRate) - GETTIME();
        return d > 0 ? d : 0;
    }
    return 0;
}

LONG CEVENT::GETSAMPLETIME(const CSEQ* pSeq) const
{
    if (!pSeq) return 0;
    return pSeq->m_pTempoMap->TICK2SAMPLE(GETTIME(), SEQGETSAMPLERATE());
}

LONG CEVENT::GETSAMPLEDURATION(const CSEQ* pSeq) const
{
    if (GETKIND() == EVK_AUDIO) {
        CAUDEVENT* pAud = GETAUDEVENT();
        return pAud && g_tvAudio.pfnGetDuration ? g_tvAudio.pfnGetDuration(pAud) : 0;
    }
    if (!pSeq) return 0;
    LONG lRate = SEQGETSAMPLERATE();
    LONG t = GETTIME();
    // The length is the distance between the start and end positions, as a tick's length depends
    // on the tempo at that place. Kinds without a duration give 0, both positions being equal.
    return pSeq->m_pTempoMap->TICK2SAMPLE(t + GETTICKDURATION(pSeq), lRate)
         - pSeq->m_pTempoMap->TICK2SAMPLE(t, lRate);
}
