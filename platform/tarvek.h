// The sequencer engine: the song model (songs, tracks, clips, events, the tempo,
// meter/key and marker maps, data bags) and the song files. Builds without windows.h.
//
// Conventions:
// - Failures are return values (FALSE, NULL, a result code); nothing throws out.
// - Event times are 24-bit ticks (0..SEQ_MAXTIME); an edit or a load that would
//   go past that is refused, never wrapped.
// - Track numbers run 0..255; a negative port is an audio output; channel -1 is none.
#pragma once
#include <string.h>
#include "orvtypes.h"
#include "orvutil.h"
#include "tarvekopen.h"

class CSEQ;
class CTRACK;
class CSTREAM;
class CTEMPOMAP;
class CFILE;
class CAUDEVENT;        // the audio engine's audio event (opaque here)

enum { SEQ_MAXTIME = 0xFFFFFF, SEQ_MAXTRACK = 255, SEQ_MAXMARKERNAME = 128 };

// Results of CSEQ::LOAD and CSEQ::SAVE.
enum {
    SEQRES_NOMEMORY = 0,        // out of memory
    SEQRES_NOTASONG = 2,        // LOAD: not a song file of a known format
    SEQRES_NOFILE = 3,          // the file is not open
    SEQRES_READERROR = 4,       // LOAD: truncated, damaged or out-of-range content
    SEQRES_WRITEERROR = 5,      // SAVE: the medium refused data
    SEQRES_MISSINGAUDIO = 6,    // LOAD: loaded, some external audio is missing
    SEQRES_PARTIAL = 7,         // LOAD: loaded, some content could not be expanded
    SEQRES_SUCCESS = 8,
    SEQRES_TOOLARGE = 9         // SAVE: part of the song does not fit the file's format
};

// What a load of a MIDI file had to change to fit the song (CSEQ::GETLOADCHANGES).
enum {
    SEQLOADCHANGE_LONGNOTES = 0x01,     // notes longer than 65,535 ticks cut to that
    SEQLOADCHANGE_TEMPO = 0x02,         // tempos outside the song's range clamped
    SEQLOADCHANGE_TIMEBASE = 0x04,      // a timebase outside 24..960 rescaled
    SEQLOADCHANGE_FORMAT2 = 0x08,       // format 2: the patterns laid one after another
    SEQLOADCHANGE_MAPMOVED = 0x10,      // meter or key changes moved to a bar line
    SEQLOADCHANGE_TRACKSDROPPED = 0x20, // tracks past the last track number left out
    SEQLOADCHANGE_KEYMODE = 0x40,       // minor keys read as the major key of their signature
    SEQLOADCHANGE_METERCLICKS = 0x80,   // a meter's clocks per click and 32nds other than 24 and 8
    SEQLOADCHANGE_RELEASE = 0x100,      // note-off velocities other than 64
    SEQLOADCHANGE_METAS = 0x200,        // meta events the song has no place for left out
    SEQLOADCHANGE_TEMPOROUND = 0x400,   // tempos rounded to 1/100 BPM move later events by over a tick
    SEQLOADCHANGE_NOTEOFFS = 0x800      // note-offs without a sounding note left out
};

// The song's file format word.
enum { SEQFMT_WORK = 0, SEQFMT_WORKOLD = 1, SEQFMT_MIDI0 = 2, SEQFMT_MIDI1 = 3 };

// Event kinds (byte 0). MIDI kinds carry the channel in the low nibble.
enum {
    EVK_TEXT = 1, EVK_LYRIC = 2, EVK_MCI = 3, EVK_AUDIO = 4, EVK_EXPRESSION = 5,
    EVK_HAIRPIN = 6, EVK_CHORD = 7,
    EVK_NOTE = 0x90, EVK_KEYAFT = 0xA0, EVK_CONTROL = 0xB0, EVK_PATCH = 0xC0,
    EVK_CHANAFT = 0xD0, EVK_WHEEL = 0xE0, EVK_SYSX = 0xF0
};

enum { SEQ_MAXGRIDSTRINGS = 12 };
enum { SEQ_MAXSYSXLENGTH = 0x100000 };             // bytes of one system-exclusive event

// ---------------------------------------------------------------------------
// The 8-byte event. Byte 0 kind; bytes 1-3 time (low byte first); byte 4 key,
// controller, patch, value or wheel low 7 bits; byte 5 velocity or value in bits
// 0-6 with a flag in bit 7, or wheel high 7 bits; bytes 6-7 duration or a patch's
// bank (-1 none). Text, lyric, MCI, expression, chord, audio and system-exclusive
// events keep their payload out of line: bytes 5-7 then hold its handle. A note's
// enharmonic choice (0..3) lives in bit 7 of bytes 4 and 5, so setting the key
// (which clears both) also clears the choice.
struct CEVENT {
    BYTE m_bKind;
    BYTE m_abTime[3];
    BYTE m_bData1;
    BYTE m_bData2;
    WORD m_wDuration;

    CEVENT() : m_bKind(EVK_NOTE), m_abTime{0, 0, 0}, m_bData1(0), m_bData2(0), m_wDuration(0) {}
    explicit CEVENT(int nKind);                     // an empty event of the kind
    CEVENT(int nKind, LPCSTR pszText);              // a text kind with a copy of the text
    CEVENT(int nKind, int n1, int n2);              // patch: (bank, patch); others: data bytes
    explicit CEVENT(CAUDEVENT* pAud);               // an audio event taking over pAud
    CEVENT(const CEVENT& e);                        // payloads are copied deeply
    CEVENT(CEVENT&& e) noexcept
    {
        memcpy((void*)this, &e, sizeof(CEVENT));
        if (e.HASPAYLOAD()) e.SETPAYLOADHANDLE(0);
    }
    CEVENT& operator=(const CEVENT& e);
    CEVENT& operator=(CEVENT&& e) noexcept;
    ~CEVENT() { if (HASPAYLOAD()) RELEASEPAYLOAD(); }

    // plain fields
    int GETKIND() const { return m_bKind < 0x80 ? m_bKind : (m_bKind & 0xF0); }
    BOOL ISMIDI() const { return m_bKind >= 0x80; }
    int GETCHANNEL() const { return m_bKind >= 0x80 && m_bKind < 0xF0 ? (m_bKind & 0x0F) : 0; }
    void SETCHANNEL(int n) { if (m_bKind >= 0x80 && m_bKind < 0xF0) m_bKind = (BYTE)((m_bKind & 0xF0) | (n & 0x0F)); }
    LONG GETTIME() const { return m_abTime[0] | (m_abTime[1] << 8) | ((LONG)m_abTime[2] << 16); }
    BOOL SETTIME(LONG t);                           // FALSE (unchanged) outside 0..SEQ_MAXTIME
    int GETKEY() const { return m_bData1 & 0x7F; }
    void SETKEY(int n) { m_bData1 = (BYTE)(n & 0x7F); m_bData2 &= 0x7F; }
    int GETVELOCITY() const;                        // audio events: the level
    void SETVELOCITY(int n);                        // keeps the flag bit
    int GETDURATION() const { return m_wDuration; }
    void SETDURATION(int n) { m_wDuration = (WORD)n; }
    int GETWHEEL() const { return (m_bData1 & 0x7F) | ((m_bData2 & 0x7F) << 7); }
    void SETWHEEL(int n) { m_bData1 = (BYTE)(n & 0x7F); m_bData2 = (BYTE)((n >> 7) & 0x7F); }
    int GETPATCH() const { return m_bData1; }
    void SETPATCH(int n) { m_bData1 = (BYTE)n; }
    int GETBANK() const { return (short)m_wDuration; }
    void SETBANK(int n) { m_wDuration = (WORD)n; }

    // kind and payload members
    void SETTYPE(int nKind);                        // keeps time and channel; payload made or dropped
    LPCSTR GETTEXT() const;                         // "" when the kind has no text
    BOOL SETTEXT(LPCSTR psz);                       // FALSE for a kind without text, or no memory
    int GETENHARMONICSPELLING() const;
    void SETENHARMONICSPELLING(int n);
    BOOL GETISCRESCENDO() const { return m_bData1 != 0; }
    void SETISCRESCENDO(BOOL b) { m_bData1 = b ? 1 : 0; }
    int GETGRIDSTRINGCOUNT() const;
    BOOL SETGRIDSTRINGCOUNT(int n);                 // 0..SEQ_MAXGRIDSTRINGS
    int GETFRET(int iString) const;                 // -1 none
    BOOL SETFRET(int iString, int nFret);
    int GETFINGER(int iString) const;
    BOOL SETFINGER(int iString, int nFinger);
    CAUDEVENT* GETAUDEVENT() const;
    int GETAUDEVENTVEL() const;
    void SETAUDEVENTVEL(int n);
    // system-exclusive data carried by the event itself (byte 4 names its bank)
    DWORD GETSYSXLENGTH() const;
    const BYTE* GETSYSXDATA() const;
    BOOL SETSYSXDATA(const BYTE* p, DWORD cb);
    // a system-exclusive event without bytes of its own plays the song's bank
    // named by byte 4 (0..255; bytes 5-7 hold the payload handle)
    BOOL ISSYSXBANKREF() const { return GETKIND() == EVK_SYSX && GETSYSXLENGTH() == 0; }
    int GETSYSXBANK() const { return GETKIND() == EVK_SYSX ? m_bData1 : -1; }
    void SETSYSXBANK(int n) { if (GETKIND() == EVK_SYSX) m_bData1 = (BYTE)n; }

    // lengths and sample positions on the song's tempo map
    LONG GETTICKDURATION(const CSEQ* pSeq) const;   // notes and hairpins: duration; audio: its span
    LONG GETSAMPLETIME(const CSEQ* pSeq) const;
    LONG GETSAMPLEDURATION(const CSEQ* pSeq) const;

    // implementation
    BOOL HASPAYLOAD() const
    {
        switch (GETKIND()) {
        case EVK_TEXT: case EVK_LYRIC: case EVK_MCI: case EVK_AUDIO:
        case EVK_EXPRESSION: case EVK_CHORD: case EVK_SYSX:
            return TRUE;
        }
        return FALSE;
    }
    DWORD GETPAYLOADHANDLE() const;
    void SETPAYLOADHANDLE(DWORD h);
    void RELEASEPAYLOAD();
};
static_assert(sizeof(CEVENT) == 8, "an event is 8 bytes");

// One audio event of a song that starts playing, with its track's settings.
struct SEQAUDIOPLAY {
    CAUDEVENT* pAud;
    int nTrack;
    int nOutChannel;            // the track's audio output (CTHEOUTPORTS::GETAUDIOOUTCHAN)
    int nVolume, nPan;          // the track's, -1 none
    int nVelPlus;               // the track's velocity offset
};

// The audio engine plugs its audio events in here (all may be NULL).
struct SEQAUDIOHOOKS {
    CAUDEVENT* (*pfnClone)(const CAUDEVENT* p);
    void (*pfnDestroy)(CAUDEVENT* p);
    LONG (*pfnGetDuration)(const CAUDEVENT* p);     // samples
    int (*pfnGetLevel)(const CAUDEVENT* p);
    void (*pfnSetLevel)(CAUDEVENT* p, int n);
    LONG (*pfnGetSampleRate)();
    // work files: the audio event's own bytes; pfnSave with NULL answers the size
    DWORD (*pfnSave)(const CAUDEVENT* p, BYTE* pBuf, DWORD cb);
    CAUDEVENT* (*pfnLoad)(const BYTE* p, DWORD cb, BOOL* pbMissing);
    LPCSTR (*pfnGetFileName)(const CAUDEVENT* p);
    CAUDEVENT* (*pfnCreate)();                      // an empty one, for a new audio event
    // every file an event's audio lies in (full paths, lower case); before pfnGetFileName
    void (*pfnEnumFileNames)(const CAUDEVENT* p, void (*pfn)(void* pv, LPCSTR pszFile), void* pv);
    // the event's tick now falls on this sample: its start follows, the tick offset kept
    void (*pfnSyncStart)(CAUDEVENT* p, LONG lSampleOfTick);
    // the transport started the song at a sample (pfnMidiSeconds: the song time
    // its MIDI clock has reached, as SEQGETPLAYSECONDS), and stopped it
    void (*pfnPlayStart)(const SEQAUDIOPLAY* p, int n, LONG lStartSample, BOOL (*pfnMidiSeconds)(double* pdSec));
    void (*pfnPlayStop)();
    // while the song's audio plays: TRUE and the sample heard now (the clock of
    // a song whose clock source is audio)
    BOOL (*pfnAudioClock)(LONG* plSample);
    // while the song's audio plays: it loops from sample lFrom to lTo, as the
    // MIDI does (lTo <= lFrom: no loop); sent after pfnPlayStart and at each rebuild
    void (*pfnPlayLoop)(LONG lFrom, LONG lTo);
};
void SEQSETAUDIOHOOKS(const SEQAUDIOHOOKS* pHooks);
LONG SEQGETSAMPLERATE();                            // 44100 without a hook

// ---------------------------------------------------------------------------
// Clip advise sinks. A sink may unadvise itself (or another) inside a callback.

class ISTREAMADVISESINK {
public:
    virtual void ONSTREAMDESTROYED(CSTREAM* pStream) = 0;
};

class ISTREAMEVENTSADVISESINK {
public:
    virtual void ONEVENTSINSERTED(CSTREAM* pStream, int i, int n) = 0;
    virtual void ONEVENTSREMOVED(CSTREAM* pStream, int i, int n) = 0;
    virtual void ONEVENTSEXCHANGED(CSTREAM* pStream, int a, int b) = 0;
    // an event replaced in place (SETAT): same index, new content
    virtual void ONEVENTCHANGED(CSTREAM* pStream, int i) { (void)pStream; (void)i; }
};

// ---------------------------------------------------------------------------
// A clip: time-sorted events, a start, a name and a parent track.

class CSTREAM {
public:
    static CSTREAM* CREATE(CTRACK* pTrack, int nGrowBy = 1, BOOL bAutoShrink = FALSE, BOOL bRecord = FALSE);
    static void DESTROY(CSTREAM* pStream);          // tells the sinks, leaves the track

    int GETCOUNT() const { return m_nCount; }
    BOOL ISEMPTY() const { return m_nCount == 0; }
    const CEVENT& GETAT(int i) const;               // an empty event out of range
    const CEVENT* GETDATA() const { return m_pEvents; }
    BOOL SETAT(int i, const CEVENT& e);             // in place; the caller re-sorts
    BOOL INSERTAT(int i, const CEVENT& e, int nCopies = 1);
    BOOL REMOVEAT(int i, int n = 1);
    void REMOVEALL();
    BOOL APPEND(const CEVENT& e) { return INSERTAT(m_nCount, e, 1); }
    int INDEXFORTIMEGE(LONG t) const;               // first index with time >= t, count when none
    int INDEXFORTIMEGT(LONG t) const;               // first index with time > t, count when none
    void TEMPORALSORT();                            // stable; each exchange is reported
    // appends the first n events of pSrc with their times + lOffset, merged by time
    BOOL MERGEFROM(const CSTREAM* pSrc, int n, LONG lOffset);

    CSTREAM* CREATECLONE(CTRACK* pTrack, BOOL bEvents, BOOL bProps) const;
    void SWAPWITH(CSTREAM* pOther);                 // contents and properties; no sink calls
    BOOL SETPARENTTRACK(CTRACK* pTrack, BOOL bAppend = TRUE);
    CTRACK* GETTRACK() const { return m_pTrack; }
    CSEQ* GETSEQ() const;

    LONG GETSTARTTIME() const { return m_lStart; }
    // bMoveEvents moves the events with the start; FALSE when an event would leave 0..SEQ_MAXTIME
    BOOL SETSTARTTIME(LONG t, BOOL bMoveEvents = TRUE);
    LONG GETENDTIME() const;                        // the latest event end, at least the start
    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    BOOL SETNAME(LPCSTR psz) { return m_strName.SETTEXT(psz); }

    BOOL ADVISE(ISTREAMADVISESINK* pSink);
    BOOL UNADVISE(ISTREAMADVISESINK* pSink);
    BOOL ADVISEEVENTS(ISTREAMEVENTSADVISESINK* pSink);
    BOOL UNADVISEEVENTS(ISTREAMEVENTSADVISESINK* pSink);

    // fields read directly
    CTRACK* m_pTrack;
    LONG m_lStart;
    CSTRING m_strName;
    BOOL m_bAutoShrink;
    BOOL m_bRecord;

    // implementation
    BOOL RESERVE(int n);
    BOOL APPENDRAW(CEVENT&& e);                     // loaders: no sort, no sinks
    // loaders: an empty clip takes over a realloc-able block of n events (nAlloc room)
    void ADOPTRAW(CEVENT* p, int n, int nAlloc);
    struct SINKS;
private:
    CSTREAM();
    ~CSTREAM();
    CSTREAM(const CSTREAM&) = delete;
    CSTREAM& operator=(const CSTREAM&) = delete;
    BOOL Grow(int nNeeded);
    void NotifyInserted(int i, int n);
    void NotifyRemoved(int i, int n);
    void NotifyExchanged(int a, int b);
    void NotifyChanged(int i);
    CEVENT* m_pEvents;
    int m_nCount;
    int m_nAlloc;
    SINKS* m_pSinks;
    mutable LONG m_lEndCache;
    mutable BOOL m_bEndValid;
    friend class CTRACK;
};

class CSTREAMPTRARRAY : public CPTRARRAY {
public:
    explicit CSTREAMPTRARRAY(int nGrowBy = 16) : CPTRARRAY(nGrowBy) {}
    CSTREAM* GETAT(int i) const { return (CSTREAM*)CPTRARRAY::GETAT(i); }
    CSTREAM* operator[](int i) const { return GETAT(i); }
};

// A list of clips kept aside (a recording's takes); it never owns its clips.
class CSTREAMPTRLIST : public CPTRARRAY {
public:
    explicit CSTREAMPTRLIST(int nGrowBy = 16) : CPTRARRAY(nGrowBy) {}
    CSTREAM* GETAT(int i) const { return (CSTREAM*)CPTRARRAY::GETAT(i); }
    CSTREAM* operator[](int i) const { return GETAT(i); }
    // this list becomes a copy of src's clips; FALSE (left empty) when out of memory
    BOOL COPY(const CPTRARRAY& src)
    {
        if (&src == this) return TRUE;
        REMOVEALL();
        for (int i = 0; i < src.GETCOUNT(); i++)
            if (ADD(src.GETAT(i)) < 0) { REMOVEALL(); return FALSE; }
        return TRUE;
    }
};

// ---------------------------------------------------------------------------
// A track.

class CTRACK {
public:
    // NULL when n is outside 0..255, the song has track n already, or memory runs out
    static CTRACK* CREATE(CSEQ* pSeq, int n);
    static void DESTROY(CTRACK* pTrack);            // with its clips
    // a track of the same number in pSeq; NULL when pSeq has that number already
    CTRACK* CREATECLONE(CSEQ* pSeq, BOOL bClips, BOOL bProps) const;
    void COPYPROPSTO(CTRACK* pTarget) const;        // everything but number, song and clips
    void SWAPPROPSWITH(CTRACK* pOther);
    BOOL SETPARENTSEQ(CSEQ* pSeq);                  // FALSE when pSeq has this number already
    BOOL SETTRACKNUMBER(int n);                     // FALSE when taken or outside 0..255

    BOOL SETNAME(LPCSTR psz) { return m_strName.SETTEXT(psz); }
    void SETPORT(int n) { m_nPort = (short)n; }
    void SETCHAN(int n) { m_nChannel = (short)(n < 0 ? -1 : (n & 15)); }
    void SETBANK(int n) { m_nBank = (short)n; }
    void SETPATCH(int n) { m_nPatch = (short)n; }
    void SETVOLUME(int n) { m_nVolume = (short)n; }
    void SETPAN(int n) { m_nPan = (short)n; }
    void SETKEYPLUS(int n) { m_nKeyPlus = (short)n; }
    void SETVELPLUS(int n) { m_nVelPlus = (short)n; }
    void SETTIMEPLUS(LONG l) { m_lTimePlus = l; }
    void SETISMUTE(BOOL b) { m_bMute = b ? 1 : 0; }
    void SETISARCHIVED(BOOL b) { m_bArchived = b ? 1 : 0; }

    CSTREAM* FINDSTREAMATTIME(LONG t) const;        // a clip spanning t, NULL when none
    CSTREAM* FINDSTREAMNEARTIME(LONG t) const;      // the spanning or nearest clip, NULL without clips
    void SORTSTREAMSBYTIME();
    LONG GETLASTEVENTSTARTTIME() const;             // 0 without events
    LONG GETENDTIME() const;
    CSEQ* GETSEQ() const { return m_pSeq; }

    // fields read directly
    CSEQ* m_pSeq;
    int m_nNumber;
    CSTRING m_strName;
    short m_nPort;
    short m_nChannel;
    short m_nBank;
    short m_nPatch;
    short m_nVolume;
    short m_nPan;
    short m_nKeyPlus;
    short m_nVelPlus;
    LONG m_lTimePlus;
    WORD m_bMute;
    WORD m_bArchived;
    DWORD m_dwStaffAttr;        // clef word (low) and split pitch (high)
    CSTREAMPTRARRAY m_streams;
private:
    CTRACK();
    ~CTRACK();
    CTRACK(const CTRACK&) = delete;
    CTRACK& operator=(const CTRACK&) = delete;
    friend class CSTREAM;
    friend class CSEQ;
};

// Tracks by number, ascending.
class CINTTOTRACKPTRDICT {
public:
    explicit CINTTOTRACKPTRDICT(int nGrowBy = 16, int nInitAlloc = 0);
    ~CINTTOTRACKPTRDICT();
    CINTTOTRACKPTRDICT(const CINTTOTRACKPTRDICT&) = delete;
    CINTTOTRACKPTRDICT& operator=(const CINTTOTRACKPTRDICT&) = delete;
    int GETCOUNT() const { return m_nCount; }
    BOOL ISEMPTY() const { return m_nCount == 0; }
    BOOL ADD(int n, CTRACK* pTrack);                // FALSE when n is there already
    BOOL SET(int n, CTRACK* pTrack);
    BOOL REMOVE(int n);
    void REMOVEALL() { m_nCount = 0; }
    BOOL LOOKUP(int n, CTRACK** ppTrack) const;
    BOOL GETAT(int i, int* pn, CTRACK** ppTrack) const;
    CTRACK* operator[](int i) const { return i >= 0 && i < m_nCount ? m_pEntries[i].pTrack : NULL; }
private:
    struct ENTRY { int n; CTRACK* pTrack; };
    int Find(int n, BOOL* pbFound) const;
    ENTRY* m_pEntries;
    int m_nCount;
    int m_nAlloc;
    int m_nGrowBy;
};

// ---------------------------------------------------------------------------
// The maps. Entry 0 of the tempo and meter maps always exists.

struct CTEMPO {
    LONG m_lTime;       // ticks
    WORD m_wTempo;      // hundredths of BPM, 800..25000
};
enum { SEQ_MINTEMPO = 800, SEQ_MAXTEMPO = 25000 };
enum { SMPTE_24 = 0, SMPTE_25 = 1, SMPTE_30DROP = 2, SMPTE_30 = 3 };

struct HMSF { int h, m, s, f; };

class CTEMPOMAP {
public:
    CTEMPOMAP();
    ~CTEMPOMAP();
    CTEMPOMAP(const CTEMPOMAP&) = delete;
    CTEMPOMAP& operator=(const CTEMPOMAP&) = delete;

    int GETCOUNT() const { return m_nCount; }
    CTEMPO GETAT(int i) const;                      // entry 0 for a bad index
    int INDEXFORTIME(LONG t) const;                 // the entry in force at t
    // a change at the time of an existing one replaces it; the tempo is clamped
    BOOL ADD(const CTEMPO& t);
    BOOL SETAT(int i, const CTEMPO& t, BOOL bRecalc = TRUE);
    BOOL REMOVEAT(int i);                           // entry 0 stays
    void CLEAR(const CTEMPO& t0);                   // only t0 (at time 0) is left
    void RECALC(int iFrom);
    // removes the changes in [from, thru] (entry 0 stays), copying them to pDest when given
    BOOL CUTTO(CTEMPOMAP* pDest, LONG lFrom, LONG lThru, BOOL bCloseGap, int* pnCut);
    BOOL COPYTO(CTEMPOMAP* pTarget, LONG lFrom, LONG lThru, int* pnCopied) const;
    void SWAPWITH(CTEMPOMAP* pOther);

    LONG TICK2SAMPLE(LONG t, LONG lRate) const;
    LONG SAMPLE2TICK(LONG s, LONG lRate) const;
    LONG TICK2FRAME(LONG t) const;                  // with the frame offset
    LONG FRAME2TICK(LONG f, int nRounding = 1) const;   // 0 down, 1 nearest, 2 up
    double TICK2SECONDS(LONG t) const;
    LONG SECONDS2TICK(double d) const;
    void FRAME2HMSF(LONG f, HMSF* p) const;
    LONG HMSF2FRAME(const HMSF& hmsf) const;
    BOOL HMSFSTR2HMSF(LPCSTR psz, HMSF* p) const;
    void TICK2HMSFSTR(LONG t, LPSTR pszOut) const;  // "hh:mm:ss:ff", 12 bytes
    // an SMPTE text to measure:beat:tick on the song's meter map
    BOOL HMSFSTR2MBT(LPCSTR psz, int* pnMeasure, int* pnBeat, int* pnTick) const;
    int GETFPS100() const;                          // 2400, 2500, 2997 or 3000
    void SETSMPTEFORMAT(int n);
    void SETFRAMEOFFSET(LONG l) { m_lFrameOffset = l; }
    void SETTEMPORATIOVALUE(int k, int v);
    void SETWHICHTEMPORATIOINEFFECT(int k);

    CSEQ* m_pSeq;
    int m_nSmpteFormat;
    LONG m_lFrameOffset;
    BYTE m_abRatio[3];          // 2.6 fixed point
    int m_nRatioInEffect;

    const CTEMPO* GETDATA() const { return m_pTempos; }
private:
    int Timebase() const;
    BOOL Insert(int i, const CTEMPO& t);
    CTEMPO* m_pTempos;
    double* m_pdStart;          // seconds at each entry
    int m_nCount;
    int m_nAlloc;
};

struct CMETERKEY {
    short m_nMeasure;           // from 1
    BYTE m_bBeats;              // beats per measure, 1..
    BYTE m_bBeatValue;          // log2 of the beat's note value (2 = quarter)
    signed char m_cKey;         // -7..7
    LONG m_lTime;               // ticks, kept by the map
};

class CMETERMAP {
public:
    CMETERMAP();
    ~CMETERMAP();
    CMETERMAP(const CMETERMAP&) = delete;
    CMETERMAP& operator=(const CMETERMAP&) = delete;

    int GETCOUNT() const { return m_nCount; }
    CMETERKEY GETAT(int i) const;
    int INDEXFORTIME(LONG t) const;
    // a change at a measure that has one replaces it; values are bounded
    BOOL ADD(const CMETERKEY& mk);
    BOOL SETAT(int i, const CMETERKEY& mk, BOOL bRecalc = TRUE);
    BOOL REMOVEAT(int i);
    void CLEAR(const CMETERKEY& mk0);
    void RECALC();
    BOOL COPYTO(CMETERMAP* pTarget, int nFromMeasure, int nThruMeasure, int* pnCopied) const;
    void SWAPWITH(CMETERMAP* pOther);

    void TICK2MBT(LONG t, int* pnMeasure, int* pnBeat, int* pnTick) const;
    LONG MBT2TICK(int nMeasure, int nBeat, int nTick) const;
    int TICK2MEAS(LONG t) const;
    LONG TICKNEXTMEAS(LONG t) const;
    LONG TICKPREVMEAS(LONG t) const;
    LONG TICKNEXTBEAT(LONG t) const;
    LONG TICKPREVBEAT(LONG t) const;
    // "m:bb:ttt"; with bPad the fields are padded for columns
    void TICK2MBTSTR(LONG t, LPSTR pszOut, BOOL bPad = FALSE) const;
    BOOL MBTSTR2MBT(LPCSTR psz, int* pnMeasure, int* pnBeat, int* pnTick) const;

    CSEQ* m_pSeq;
    const CMETERKEY* GETDATA() const { return m_pMeters; }
private:
    int Timebase() const;
    LONG BeatTicks(int i) const;
    void RecalcFrom(int i);
    CMETERKEY* m_pMeters;
    int m_nCount;
    int m_nAlloc;
};

struct CMARKER {
    LONG m_lTime;
    WORD m_wLocked;             // locked to SMPTE time
    CSTRING m_strName;          // up to SEQ_MAXMARKERNAME characters
    LONG m_lFrame;              // a locked marker's SMPTE label h:m:s:f, packed as ((h*60+m)*60+s)*30+f
    CMARKER() : m_lTime(0), m_wLocked(0), m_lFrame(0) {}
};

class CMARKERMAP {
public:
    CMARKERMAP();
    ~CMARKERMAP();
    CMARKERMAP(const CMARKERMAP&) = delete;
    CMARKERMAP& operator=(const CMARKERMAP&) = delete;

    int GETCOUNT() const { return m_nCount; }
    BOOL GETAT(int i, CMARKER* pOut) const;
    const CMARKER* ELEMENTAT(int i) const { return i >= 0 && i < m_nCount ? &m_pMarkers[i] : NULL; }
    int INDEXFORTIME(LONG t) const;                 // the last marker at or before t, -1 none
    BOOL ADD(const CMARKER& m);                     // kept in time order
    BOOL SETAT(int i, const CMARKER& m, BOOL bSort = TRUE);
    BOOL REMOVEAT(int i);
    void REMOVEALL();
    void SORT(int nHow = 0);                        // by time, stable
    BOOL COPYTO(CMARKERMAP* pTarget, LONG lFrom, LONG lThru, int* pnCopied) const;
    void SWAPWITH(CMARKERMAP* pOther);
    // locked markers keep their SMPTE place when the rate or offset changes; TRUE when one moved
    BOOL RECALCLOCKEDMARKERTIMES(int nOldFps100, int nNewFps100, LONG lOldOffset, LONG lNewOffset);

    CSEQ* m_pSeq;
private:
    CMARKER* m_pMarkers;
    int m_nCount;
    int m_nAlloc;
};

// ---------------------------------------------------------------------------
// Named data bags, saved with the song.

class CSEQBAG {
public:
    static CSEQBAG* CREATE();
    static void DESTROY(CSEQBAG* p);
    BOOL SETNAME(LPCSTR psz) { return m_strName.SETTEXT(psz); }
    BOOL SETDATA(const void* p, DWORD cb);          // NULL/0 empties; the bag keeps a copy
    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    CSTRING m_strName;
    BYTE* m_pData;              // NULL when empty
    DWORD m_cbData;
private:
    CSEQBAG() : m_pData(NULL), m_cbData(0) {}
    ~CSEQBAG();
};

class CSEQBAGSET {
public:
    CSEQBAGSET() {}
    ~CSEQBAGSET();
    CSEQBAGSET(const CSEQBAGSET&) = delete;
    CSEQBAGSET& operator=(const CSEQBAGSET&) = delete;
    CSEQBAG* FIND(LPCSTR pszName) const;            // exact name
    BOOL ADD(CSEQBAG* p);                           // FALSE for NULL or a name already there
    BOOL REMOVE(CSEQBAG* p, BOOL bDestroy);
    void REMOVEALL();
    int GETCOUNT() const { return m_bags.GETCOUNT(); }
    CSEQBAG* GETAT(int i) const { return (CSEQBAG*)m_bags.GETAT(i); }
    BOOL COPYTO(CSEQBAGSET* pTarget) const;
    void SWAPWITH(CSEQBAGSET* pOther);
private:
    CPTRARRAY m_bags;
};

// ---------------------------------------------------------------------------
// System-exclusive banks, numbered 0..255, saved with the song.

enum { SEQ_MAXSYSXBANK = 255, SEQ_MAXSYSXBANKNAME = 39 };

// CSYSXBANK::SETDATAFROMTEXT
enum { SYSXTEXT_OK = 0, SYSXTEXT_NOF0 = 1, SYSXTEXT_NOF7 = 2, SYSXTEXT_NOMEMORY = 3, SYSXTEXT_NOTANUMBER = 4 };
// CSYSXBANK::APPENDDATAFROMFILE
enum { SYSXFILE_OK = 0, SYSXFILE_NOMEMORY = 1, SYSXFILE_READERROR = 2, SYSXFILE_FRAMING = 3 };
// CSYSXBANK::SEND and CSEQ::SENDAUTOSYSXBANKS
enum {
    SYSXSEND_OK = 0,
    SYSXSEND_CANCELLED = 1,     // the progress answered 0 (also after the last message)
    SYSXSEND_NOPORT = 2,        // the bank's port does not exist
    SYSXSEND_NODATA = 3,        // the bank is empty: nothing sent
    SYSXSEND_DRIVER = 4         // the device refused a message
};
// CSYSXBANK::RECEIVE
enum {
    SYSXRECV_OK = 0,
    SYSXRECV_CANCELLED = 1,     // the progress set its cancel flag: nothing kept
    SYSXRECV_CANNOT = 2,        // no open input, or the request could not be sent
    SYSXRECV_INCOMPLETE = 3,    // a message was left unfinished or broken: nothing kept
    SYSXRECV_NOMEMORY = 4       // no memory, or more came than the buffers or a bank hold
};

class ISYSXSEND {
public:
    virtual ~ISYSXSEND() {}
    virtual int OnProgress(DWORD cbSent) = 0;       // 0 stops, 1 goes on
};

class ISYSXRECEIVE {
public:
    virtual ~ISYSXRECEIVE() {}
    // 0 stops (*pbCancel set: nothing is kept), 1 goes on
    virtual int OnProgress(BOOL* pbCancel, DWORD cbReceived, DWORD cbSpace) = 0;
};

class CMIDIINDEV;

class CSYSXBANK {
public:
    // NULL when n is outside 0..255, the song has bank n already, or memory runs out
    static CSYSXBANK* CREATE(CSEQ* pSeq, int n);
    static void DESTROY(CSYSXBANK* pBank);          // leaves its song

    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    BOOL SETNAME(LPCSTR psz);                       // cut to SEQ_MAXSYSXBANKNAME characters
    // characters of the text form with nPerLine bytes a line, the terminating zero included
    DWORD GETTEXTLENGTH(int nPerLine) const;
    // "F0 43 ... F7", "\r\n" after every nPerLine bytes (none when nPerLine < 1);
    // psz holds GETTEXTLENGTH(nPerLine) characters
    void CONVERTDATATOTEXT(LPSTR psz, int nPerLine) const;
    // hexadecimal bytes separated by blanks or line breaks, framed F0 .. F7 (several
    // messages may follow each other); "" empties the bank. Any result but 0
    // leaves the data as it was; *pnErrorOffset (may be NULL) gets the offset of
    // the character at fault (for 2: of the last byte, or the text's length)
    int SETDATAFROMTEXT(LPCSTR psz, int* pnErrorOffset);
    // appends cb bytes read from the file's position: one or more messages F0 .. F7
    int APPENDDATAFROMFILE(CFILE* pFile, DWORD cb);
    BOOL APPENDDATA(const BYTE* p, DWORD cb);       // as it is; FALSE past the limit or no memory
    void REMOVEALL();
    // each message out on the bank's port at once, progress after each
    int SEND(ISYSXSEND* pProgress);
    // sends the request (when given) on the bank's port, then appends the complete
    // messages that come from pInDev until the progress answers 0; the space is
    // nBuffers x cbBuffer bytes (bounded); any result but 0 leaves the bank as it was
    int RECEIVE(CMIDIINDEV* pInDev, ISYSXRECEIVE* pProgress, const BYTE* pRequest, DWORD cbRequest,
                int nBuffers, DWORD cbBuffer);

    // fields read directly; the flag and the port are also written directly
    WORD m_wAutoSend;
    WORD m_wPort;               // 0-based MIDI port
    DWORD m_cbData;
    BYTE* m_pData;              // NULL when empty; the bank's own block, changed only by its members
    // implementation
    CSEQ* m_pSeq;
    int m_nNumber;
    CSTRING m_strName;
private:
    CSYSXBANK();
    ~CSYSXBANK();
    CSYSXBANK(const CSYSXBANK&) = delete;
    CSYSXBANK& operator=(const CSYSXBANK&) = delete;
    BOOL SetData(const BYTE* p, DWORD cb);
};

// Banks by number, ascending; the song owns them.
class CINTTOSYSXBANKPTRDICT {
public:
    CINTTOSYSXBANKPTRDICT() : m_apBanks{}, m_nCount(0) {}
    CINTTOSYSXBANKPTRDICT(const CINTTOSYSXBANKPTRDICT&) = delete;
    CINTTOSYSXBANKPTRDICT& operator=(const CINTTOSYSXBANKPTRDICT&) = delete;
    int GETCOUNT() const { return m_nCount; }
    BOOL ISEMPTY() const { return m_nCount == 0; }
    BOOL ADD(int n, CSYSXBANK* pBank);              // FALSE when n is outside 0..255 or there already
    BOOL REMOVE(int n);
    BOOL LOOKUP(int n, CSYSXBANK** ppBank) const;
    BOOL GETAT(int i, int* pn, CSYSXBANK** ppBank) const;  // the i-th bank in number order
    void SWAPWITH(CINTTOSYSXBANKPTRDICT* pOther);
private:
    CSYSXBANK* m_apBanks[SEQ_MAXSYSXBANK + 1];
    int m_nCount;
};

// ---------------------------------------------------------------------------
// Song settings records (read and written directly by the program).

struct SEQMETRONOME {
    WORD wPlayback, wRecording, wAccent, wCountIn, wClickDuration, wSpeaker, wMidiNote;
    WORD wPort, wChannel, wFirstKey, wOtherKey, wFirstVel, wOtherVel;
};
struct SEQMIDIINFILTER { WORD wTypes; WORD wChannels; };
// The sync port gets MIDI clock, start/continue/stop (wClock), a song position
// before a start from later on (wSongPointer), playback beginning wLocateDelay
// tenths of a second after it, and machine control (wMachineControl, unit wMmcId).
struct SEQMIDIOUTSYNC {
    WORD wSearchback, wZeroControllers, wSongPointer, wClock, wContinue, wSyncPort,
         wLocateDelay, wMachineControl, wMmcId;
};
// The song's MIDI echo: mode 0 none, 1 manual, 2 auto (the program follows the
// current track); input goes out again on the port and channel (-1: the input's).
struct CMIDIECHO {
    WORD wMode; short nPort; short nChannel; short nKeyPlus; short nVelPlus;
    void SETMODE(int n) { wMode = (WORD)n; }
    void SETPORT(int n) { nPort = (short)n; }
    void SETCHANNEL(int n) { nChannel = (short)(n < 0 ? -1 : (n & 15)); }
    void SETKEYPLUS(int n) { nKeyPlus = (short)n; }
    void SETVELPLUS(int n) { nVelPlus = (short)n; }
    // the port whose synthesizer sounds its own keyboard: no echo goes there (-1 none)
    static void SETLOCALONPORT(int nPort);
    static int GETLOCALONPORT();
};
struct SEQSHUTTLE { WORD wStopAt, wRewindTo, wRestart; LONG lRewindTo; LONG lStopAt; };
struct SEQRECORDBYCHANNEL { WORD wEnable; BYTE abTrack[16]; };

enum { SEQINFO_TITLE, SEQINFO_SUBTITLE, SEQINFO_INSTRUCTIONS, SEQINFO_AUTHOR,
       SEQINFO_COPYRIGHT, SEQINFO_KEYWORDS, SEQINFO_COMMENTS, SEQINFO_COUNT };

typedef void (*PFNAUDIOFILEREF)(void* pv, LPCSTR pszFile);

// ---------------------------------------------------------------------------
// The song.

class CSEQ {
public:
    static CSEQ* CREATE();
    static void DESTROY(CSEQ* pSeq);

    // reads a work file, template or Standard MIDI File into this (empty or not) song;
    // on any result but 6, 7 and 8 the song is left as it was
    int LOAD(CFILE* pFile, LPCSTR pszPath = NULL);
    // SEQLOADCHANGE_ flags of the last LOAD (7 when any is set); 0 after a work file
    DWORD GETLOADCHANGES() const { return m_dwLoadChanges; }
    // in m_nFileFormat, written as it is made: after a failure the file holds
    // a part, so a caller writes to a file it drops unless all went well
    int SAVE(CFILE* pFile);
    // audio files referred to by the song file (pfn may be NULL): SEQRES_SUCCESS when
    // every one is known; SEQRES_PARTIAL when an audio event cannot name its file (no
    // hook, or its audio did not load), else the load's failure
    static int GETAUDIOFILEREFERENCES(CFILE* pFile, PFNAUDIOFILEREF pfn, void* pv, BOOL bCurrent);

    void SETNOW(LONG t) { m_lNow = t < 0 ? 0 : t; }
    // Now to the auto-shuttle rewind-to time when its flag is set, else to 0
    void REWIND() { SETNOW(m_shuttle.wRewindTo ? m_shuttle.lRewindTo : 0); }
    BOOL SETPPQ(int nPpq);                          // rescales every time; FALSE outside 24..960
    // the latest event end, or the song's length mark when that is later
    LONG GETENDTIME() const;
    LONG GETLASTEVENTSTARTTIME() const;
    void SETCLOCKSOURCE(int n) { m_nClockSource = (WORD)n; }
    BOOL GETMARKMIDI() const { return m_bMarkMidi; }
    void SETMARKMIDI(BOOL b) { m_bMarkMidi = b ? 1 : 0; }
    BOOL REQUIRESPATCHCACHING() const { return FALSE; }
    BOOL CACHEPATCHES() { return TRUE; }

    void COPYPROPSTO(CSEQ* pTarget) const;          // song-level properties, not tracks, maps or bags
    void SWAPPROPSWITH(CSEQ* pOther);
    void SHARETEMPOMAP(CTEMPOMAP* pMap);            // this song uses another song's map
    BOOL UNSHARETEMPOMAP();                         // back to a map of its own (a copy)
    BOOL ISTEMPOMAPSHARED() const { return m_pTempoMap != m_pOwnTempoMap; }

    LPCSTR GETINFO(int n) const { return n >= 0 && n < SEQINFO_COUNT ? m_astrInfo[n].GETTEXT() : ""; }
    BOOL SETINFO(int n, LPCSTR psz) { return n >= 0 && n < SEQINFO_COUNT && m_astrInfo[n].SETTEXT(psz); }

    // sends each bank with data and the auto flag, in number order; stops at
    // SYSXSEND_CANCELLED and SYSXSEND_NOPORT and answers that, else SYSXSEND_OK
    int SENDAUTOSYSXBANKS(ISYSXSEND* pProgress);
    void REMOVEALLSYSXBANKS();

    // fields read directly
    CINTTOTRACKPTRDICT m_tracks;
    CTEMPOMAP* m_pTempoMap;     // the map in use (own or shared)
    CMETERMAP m_meterMap;
    CMARKERMAP m_markerMap;
    CSEQBAGSET m_bags;
    CINTTOSYSXBANKPTRDICT m_sysxBanks;
    // where a file said the song ends, past its last event (0: at its last event)
    LONG m_lLengthMark = 0;
    LONG m_lNow;
    WORD m_nTimebase;
    WORD m_nFileFormat;
    WORD m_nClockSource;
    WORD m_bMarkMidi;
    WORD m_bPopUpInfo;
    WORD m_wTrackChanged;
    WORD m_wMetroDurationUnit;
    SEQMETRONOME m_metronome;
    SEQMIDIINFILTER m_midiInFilter;
    SEQMIDIOUTSYNC m_midiOutSync;
    CMIDIECHO m_midiEcho;
    SEQSHUTTLE m_shuttle;
    SEQRECORDBYCHANNEL m_recordByChannel;
    CSTRING m_astrInfo[SEQINFO_COUNT];

    // implementation
    int m_nPauseCount;
    DWORD m_dwLoadChanges;      // set by the loaders, reset by LOAD
    BYTE m_bReleaseVelocity;    // the velocity a MIDI file's note-offs are written with
    BOOL ADOPTTRACK(CTRACK* pTrack);
    void RELEASETRACK(CTRACK* pTrack);
    void SWAPCONTENTSWITH(CSEQ* pOther);            // everything, for loaders
    void REMOVEALLTRACKS();
    void RESETPROPS();
private:
    CSEQ();
    ~CSEQ();
    CSEQ(const CSEQ&) = delete;
    CSEQ& operator=(const CSEQ&) = delete;
    CTEMPOMAP* m_pOwnTempoMap;
};

// ---------------------------------------------------------------------------
// Pauses playback of a song while a structural change runs; nestable.

typedef void (*PFNSEQPAUSEHOOK)(CSEQ* pSeq, BOOL bPause);
void SEQSETPAUSEHOOK(PFNSEQPAUSEHOOK pfn);          // the transport's, once it exists

class CPAUSER {
public:
    explicit CPAUSER(CSEQ* pSeq);
    ~CPAUSER();
    CPAUSER(const CPAUSER&) = delete;
    CPAUSER& operator=(const CPAUSER&) = delete;
private:
    CSEQ* m_pSeq;
};

// ---------------------------------------------------------------------------
// Several clips merged by time: entry i is (clip, index in clip). Equal times
// keep track order, then clip order. Time-sorted clips are merged on demand,
// without a table of the entries: a cursor remembers the last place asked for,
// so neighbouring entries come at the cost of one step each. Only while a clip
// is out of time order is a table of every entry built. Not for two threads.

class CMULTISTREAM {
public:
    explicit CMULTISTREAM(CINTTOTRACKPTRDICT* pTracks);
    ~CMULTISTREAM();
    CMULTISTREAM(const CMULTISTREAM&) = delete;
    CMULTISTREAM& operator=(const CMULTISTREAM&) = delete;
    // merges the events of every clip of the tracks again; answers INDEXFORTIMEGE(t)
    int REBUILD(LONG t);
    int GETCOUNT() const { return m_nCount; }
    BOOL GETAT(int i, CSTREAM** ppStream, int* pnIndex) const;
    int INDEXFORTIMEGE(LONG t) const;
    int INDEXFORTIMEGT(LONG t) const;
    int INDEXFOREVENT(const CSTREAM* pStream, int nIndex) const;   // -1 when absent
    CINTTOTRACKPTRDICT* m_pTracks;
private:
    struct ENTRY { LONG lTime; int nIndex; CSTREAM* pStream; };
    struct SOURCE { CSTREAM* pStream; int nCount; };
    int Live(int j) const;                  // source j's entries still in its clip
    int CountBefore(LONG t, BOOL bAtToo) const;
    BOOL Seek(int i) const;
    int Pick() const;
    int PickBack() const;
    BOOL BuildTable();
    ENTRY* m_pEntries;          // the table, while m_bTable
    int m_nAlloc;
    int m_nCount;
    BOOL m_bTable;
    SOURCE* m_pSources;         // the clips in track and clip order
    int m_nSources;
    int m_nSourceAlloc;
    mutable int* m_pnHeads;     // the cursor: per source, the index of its next entry
    mutable int m_nCursor;      // the entry the cursor stands at, -1 nowhere
};

// ===========================================================================
// Transport, MIDI ports and instruments.
//
// Playback runs on a timing thread inside the engine; the program stays
// single-threaded: the thread never touches the song or a window, it only posts
// messages and is polled through CTRANSPORT::IDLE (which also moves Now).

enum {
    SEQMSG_STEPRECORDED = 0x8064,   // posted to the step-record window after each step
    SEQMSG_MIDIREMOTEKEY = 0x8065   // posted to the remote-control window: wParam key
};

// Results of CTRANSPORT::IDLE.
enum { SEQIDLE_NOTHING = 0, SEQIDLE_ENDED = 1, SEQIDLE_NEXTSEQ = 2 };

// Told while START waits before playback begins; any TRUE gives the start up.
class ISEQSTARTPLAYADVISE {
public:
    virtual ~ISEQSTARTPLAYADVISE() {}
    virtual BOOL ONCOUNTIN(int nBeat) = 0;
    virtual BOOL ONWAITFORMIDISYNC() = 0;
    virtual BOOL ONWAITFORSMPTE() = 0;
    virtual BOOL ONCHASETO(int nHours, int nMinutes, int nSeconds, int nFrames) = 0;
    virtual BOOL ONPOLL() = 0;
};

class CTRANSPORT {
public:
    // the song played (NULL: none); refused (FALSE) while playing another song
    static BOOL SETPLAYSEQ(CSEQ* pSeq);
    static void SETNEXTSEQ(CSEQ* pSeq);             // played when the current one ends
    static BOOL SWITCHTONEXTSEQ();                  // at once, while playing
    // starts at Now after count-in, sync wait and chase; *plStart gets the start tick
    static BOOL START(ISEQSTARTPLAYADVISE* pAdvise, LONG* plStart = NULL);
    static void STOP(int nHow = 0);
    static BOOL ISPLAYING();
    static BOOL ISRECORDING();
    // 0 nothing, 1 playback ended (reported once), 2 switched to the next song
    static int IDLE();

    // recording into a record clip of the record track
    static BOOL STARTRECORD();
    static void STOPRECORD();
    static void SETRECORDTRACK(int nTrack);
    static void ENABLERECORDTIMEFILTER(LONG lFrom, LONG lThru);     // both ends kept
    static void DISABLERECORDTIMEFILTER();
    static CSTREAM* GETCURRENTRECORDSTREAM();       // NULL when not recording
    // the clips of the recording that ended last (the caller takes them over)
    static const CSTREAMPTRARRAY& GETSTREAMSLASTRECORDED();
    static BOOL CANCANCELLOOPRECORDTAKE();
    static BOOL CANCELLOOPRECORDTAKE();             // drops the last loop pass's take

    // step recording into pStream; SEQMSG_STEPRECORDED goes to hwnd after each step
    static BOOL STARTSTEPRECORDING(CSTREAM* pStream, HWND hwnd);
    static void SETSTEPRECORDPROPS(LONG lPosition, LONG lDuration, int nReserved);
    static void STOPSTEPRECORDING();

    // MIDI remote control: while nShiftKey is held (any key when it is not 0..127)
    // keys pressed are posted as SEQMSG_MIDIREMOTEKEY and are not recorded
    static void ENABLEMIDIMACRO(HWND hwnd, int nShiftKey);
    static void DISABLEMIDIMACRO();
    // TRUE when a key was pressed since the last call; pnKey may be NULL
    static BOOL GETLASTMIDIKEYPRESSED(int* pnKey);

    static CSEQ* M_PSEQPLAY;                        // the song being played, read only
};

// A MIDI output device, found through the multimedia API.
class CMIDIOUTDEV {
public:
    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    BOOL ISOPEN() const { return m_hDev != NULL; }
    BOOL SENDSHORT(DWORD dwMsg);                    // FALSE when not open
    BOOL SENDLONG(const BYTE* p, DWORD cb);
    BOOL WAITLONG(DWORD dwMs);                  // TRUE once the long messages sent are out
    CSTRING m_strName;
    int m_nDevice;
    void* m_hDev;
};

// A MIDI input device; opening it starts its input at once.
class CMIDIINDEV {
public:
    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    BOOL ISOPEN() const { return m_hDev != NULL; }
    BOOL OPEN();
    void CLOSE();
    CSTRING m_strName;
    int m_nDevice;
    void* m_hDev;
};

class CMIDIOUTDEVPTRLIST : public CPTRARRAY {
public:
    CMIDIOUTDEV* GETAT(int i) const { return (CMIDIOUTDEV*)CPTRARRAY::GETAT(i); }
};
class CMIDIINDEVPTRLIST : public CPTRARRAY {
public:
    CMIDIINDEV* GETAT(int i) const { return (CMIDIINDEV*)CPTRARRAY::GETAT(i); }
};
CMIDIOUTDEVPTRLIST* SEQGETTHEMIDIOUTDEVICES();
CMIDIINDEVPTRLIST* SEQGETTHEMIDIINDEVICES();

// Output ports: 0.. are MIDI ports (a device chosen by name; a port whose device
// is missing plays silently), -1, -2, ... the audio outputs.
class CTHEOUTPORTS {
public:
    static int GETMIDIPORTCOUNT();                  // at least 1
    enum { AUDIOCHANNELS = 8 };                     // the audio engine's outputs while it is open
    static int GETAUDIOPORTCOUNT();                 // 0 while the audio engine is closed
    static void SETAUDIOPORTCOUNT(int n);           // SEQOPEN and SEQCLOSE set it
    static LPCSTR GETNAME(int nPort);               // "-none-" past the last port either way
    static CMIDIOUTDEV* GETMIDIOUTDEV(int nPort);   // NULL for a silent or audio port
    static void REMOVEALLMIDIOUTPORTS();
    static BOOL ADDMIDIOUTPORT(LPCSTR pszDevice);
    // the port list, "MIDIPORT.CFG" beside the program when pszPath is NULL
    static BOOL LOADCONFIG(LPCSTR pszPath = NULL);
    static BOOL SAVECONFIG(LPCSTR pszPath = NULL);
    static int CONVERTAUDIOCHANNELTOPORTNUMBER(int nChannel) { return -1 - nChannel; }
    static int GETAUDIOOUTCHAN(int nPort) { return nPort < 0 ? -1 - nPort : -1; }
    // sends e at once: nChannel -1 keeps the event's channel; offsets as a track's
    static BOOL RENDEREVENT(int nPort, const CEVENT& e, int nChannel, LONG lReserved = 0,
                            int nReserved = 0, int nKeyPlus = 0, int nVelPlus = 0);
};

// ---------------------------------------------------------------------------
// Names of patches, notes and controllers, 0..127.

class IDIATONICSTRING {
public:
    // the key's name spelled for the key signature (-7..7) into psz (at least 16 bytes)
    virtual void KEYTONAME(int nKey, int nSpelling, int nKeySig, LPSTR psz) = 0;
};
void SEQSETIDIATONICSTRING(IDIATONICSTRING* p);

enum { NAMELIST_PATCH = 0, NAMELIST_NOTE = 1, NAMELIST_CTRL = 2 };

class CNAMELIST {
public:
    virtual ~CNAMELIST();                           // leaves its set; users forget it
    virtual CNAMELIST* CREATECOPY(LPCSTR pszTitle) const;   // an editable copy
    virtual BOOL ISBUILTIN() const { return FALSE; }
    virtual BOOL ISDIATONIC() const { return FALSE; }
    virtual BOOL SETNAME(int i, LPCSTR psz) { (void)i; (void)psz; return FALSE; }
    virtual BOOL ISOWNNAME(int i) const { (void)i; return FALSE; }   // not from the based-on list
    virtual LPCSTR GET(int i) const;                // "" outside 0..127

    LPCSTR GETTITLE() const { return m_strTitle.GETTEXT(); }
    BOOL SETTITLE(LPCSTR psz);                      // made valid and unique in its set
    void ASSUREVALIDTITLE();
    CNAMELIST* GETBASEDON() const { return m_pBasedOn; }
    BOOL SETBASEDON(CNAMELIST* p);                  // FALSE when it would make a cycle
    int GETKIND() const { return m_nKind; }

    CSTRING m_strTitle;
    CNAMELIST* m_pBasedOn;
    int m_nKind;
protected:
    CNAMELIST(int nKind, LPCSTR pszTitle, CNAMELIST* pBasedOn);
    mutable char m_szScratch[24];
};

// An editable list: names of its own, the rest from the list it is based on.
class CREALNAMELIST : public CNAMELIST {
public:
    CREALNAMELIST(LPCSTR pszTitle, CNAMELIST* pBasedOn, int nKind = NAMELIST_PATCH);
    ~CREALNAMELIST() override;
    BOOL SETNAME(int i, LPCSTR psz) override;       // NULL or "" falls back to the based-on list
    BOOL ISOWNNAME(int i) const override;
    LPCSTR GET(int i) const override;
private:
    CSTRING m_astrNames[128];
};

// The note names, spelt by the program's pitch-name object.
class CDIATONICNOTENAMES : public CNAMELIST {
public:
    CDIATONICNOTENAMES();
    BOOL ISBUILTIN() const override { return TRUE; }
    BOOL ISDIATONIC() const override { return TRUE; }
    LPCSTR GET(int i) const override { return GET(i, 0, 0); }
    LPCSTR GET(int nKey, int nSpelling, int nKeySig) const;
};

class CNAMELISTSET : public CPTRARRAY {
public:
    CNAMELIST* GETAT(int i) const { return (CNAMELIST*)CPTRARRAY::GETAT(i); }
    BOOL FIND(LPCSTR pszTitle, CNAMELIST** ppList) const;
    BOOL ADD(CNAMELIST* p);                         // FALSE for a title already there
};
CNAMELISTSET* SEQGETTHEPATCHNAMES();
CNAMELISTSET* SEQGETTHENOTENAMES();
CNAMELISTSET* SEQGETTHECTRLNAMES();

// Bank number to patch-name list (-1: every bank), ascending.
class CLONGTONAMELISTPTRDICT {
public:
    int GETCOUNT() const { return (int)m_nCount; }
    BOOL LOOKUP(LONG l, CNAMELIST** pp) const;
    BOOL GETAT(int i, LONG* pl, CNAMELIST** pp) const;
    BOOL SETAT(LONG l, CNAMELIST* p);               // NULL removes
    void REMOVELIST(const CNAMELIST* p);            // every entry naming p
    CLONGTONAMELISTPTRDICT() : m_nCount(0), m_nAlloc(0), m_pa(NULL) {}
    ~CLONGTONAMELISTPTRDICT();
    CLONGTONAMELISTPTRDICT(const CLONGTONAMELISTPTRDICT&) = delete;
    CLONGTONAMELISTPTRDICT& operator=(const CLONGTONAMELISTPTRDICT&) = delete;
private:
    struct ENTRY { LONG l; CNAMELIST* p; };
    int m_nCount;
    int m_nAlloc;
    ENTRY* m_pa;
};

enum { BANKSELECT_NORMAL = 0, BANKSELECT_CTRL0 = 1, BANKSELECT_CTRL32 = 2, BANKSELECT_PATCH100 = 3 };

class CINSTRUMENT {
public:
    explicit CINSTRUMENT(LPCSTR pszName);
    ~CINSTRUMENT();                                 // leaves its set and the instrument map
    LPCSTR GETNAME() const { return m_strName.GETTEXT(); }
    BOOL SETNAME(LPCSTR psz) { return m_strName.SETTEXT(psz); }
    // bank -1 and patch -1 stand for all; lookups fall back to them, then to the defaults
    CNAMELIST* GETPATCHNAMELIST(int nBank) const;
    BOOL SETPATCHNAMELIST(int nBank, CNAMELIST* p);
    CNAMELIST* GETNOTENAMELIST(int nBank, int nPatch) const;
    BOOL SETNOTENAMELIST(int nBank, int nPatch, CNAMELIST* p);
    BOOL GETISDRUM(int nBank, int nPatch) const;
    BOOL SETISDRUM(int nBank, int nPatch, BOOL b);
    CNAMELIST* GETCONTROLLERNAMELIST() const;
    void SETCONTROLLERNAMELIST(CNAMELIST* p) { m_pCtrlNames = p; }
    int GETBANKSELECT() const { return m_wBankSelect; }
    void SETBANKSELECT(int n) { m_wBankSelect = (WORD)(n >= 0 && n <= 3 ? n : 0); }
    void FORGETLIST(const CNAMELIST* p);            // every use of p goes
    BOOL ISNAMELISTINUSE(const CNAMELIST* p) const;
    static CNAMELIST* GETDEFAULTPATCHNAMES();
    static CNAMELIST* GETDEFAULTNOTENAMES();
    static CNAMELIST* GETDEFAULTCTRLNAMES();

    CSTRING m_strName;
    WORD m_wBankSelect;
    CLONGTONAMELISTPTRDICT m_bankNames;
    CNAMELIST* m_pCtrlNames;
    struct NOTES { int nBank, nPatch; CNAMELIST* p; BOOL bDrum; };
    CPTRARRAY m_notes;          // NOTES*, by bank and patch
    CINSTRUMENT(const CINSTRUMENT&) = delete;
    CINSTRUMENT& operator=(const CINSTRUMENT&) = delete;
private:
    NOTES* FindNotes(int nBank, int nPatch) const;
    NOTES* AddNotes(int nBank, int nPatch);
};

class CINSTRUMENTSET : public CPTRARRAY {
public:
    CINSTRUMENT* GETAT(int i) const { return (CINSTRUMENT*)CPTRARRAY::GETAT(i); }
    BOOL FIND(LPCSTR pszName, CINSTRUMENT** pp) const;
    BOOL ADD(CINSTRUMENT* p);                       // FALSE for a name already there
    BOOL ISNAMELISTINUSE(const CNAMELIST* p) const;
};
CINSTRUMENTSET* SEQGETTHEINSTRUMENTS();
CINSTRUMENT* SEQGETTHEDEFAULTINSTRUMENT();          // never in the set

// Port and channel to instrument.
class CTHEINSTRMAP {
public:
    enum { MAXPORTS = 64 };
    // NULL when none; channel -1 (a track with no channel of its own) reads channel 0
    static CINSTRUMENT* GET(int nPort, int nChannel);
    static BOOL SET(int nPort, int nChannel, CINSTRUMENT* p);
    static BOOL ISINSTRUMENTINUSE(const CINSTRUMENT* p);
    static void FORGET(const CINSTRUMENT* p);
    static void RESET();                            // every entry to the fallback instrument
    static BOOL READFILE(LPCSTR pszPath);           // FALSE (map kept) for a bad file
    static BOOL WRITEFILE(LPCSTR pszPath);
};

// A set of texts (titles picked from an instrument file).
class CSEQSTRINGSET {
public:
    CSEQSTRINGSET() {}
    ~CSEQSTRINGSET() { REMOVEALL(); }
    CSEQSTRINGSET(const CSEQSTRINGSET&) = delete;
    CSEQSTRINGSET& operator=(const CSEQSTRINGSET&) = delete;
    void REMOVEALL();
    BOOL ADD(LPCSTR psz);
    BOOL REMOVE(LPCSTR psz);
    int GETCOUNT() const { return m_a.GETCOUNT(); }
    BOOL ISEMPTY() const { return m_a.GETCOUNT() == 0; }
    LPCSTR GETAT(int i) const { const CSTRING* p = (const CSTRING*)m_a.GETAT(i); return p ? p->GETTEXT() : ""; }
    BOOL CONTAINS(LPCSTR psz) const;
private:
    CPTRARRAY m_a;
};

// The bank and patch in effect on a track at a time: the last patch event at or
// before it, else the track's own bank and patch (-1 none). Remembers what it
// found, so moving forward scans only the new stretch, until INVALIDATE.
struct CFINDBANKPATCH {
    int m_nBank = -1, m_nPatch = -1;
    LONG m_lTime = -1;          // -1: nothing remembered
    const CTRACK* m_pTrack = NULL;
    LONG m_lPatchTime = -1;     // the time of the patch event found
    void INVALIDATE() { m_lTime = -1; m_pTrack = NULL; }
    void ONNEWPPQ(int nOld, int nNew);          // forgets: the song's times changed
    // every clip of the track counts; pStream names the track when pTrack is NULL
    BOOL FINDBANKPATCH(LONG t, const CSTREAM* pStream, const CTRACK* pTrack);
};

// Instrument files: all or nothing; a bad file leaves what was loaded.
BOOL SEQREADINSTRUMENTFILE(LPCSTR pszPath);         // replaces every definition
BOOL SEQWRITEINSTRUMENTFILE(LPCSTR pszPath);        // through a temporary file
BOOL SEQREADINSTRUMENTTITLES(LPCSTR pszPath, CSEQSTRINGSET* pTitles);
BOOL SEQIMPORTINSTRUMENTS(LPCSTR pszPath, const CSEQSTRINGSET* pTitles);
BOOL SEQEXPORTINSTRUMENT(LPCSTR pszPath, LPCSTR pszInstrument);
void SEQLOADGENERALMIDI();                          // the built-in General MIDI definitions

// ---------------------------------------------------------------------------
// Test and measurement hooks. With the virtual clock there is no timing thread:
// SEQADVANCECLOCK runs the schedule up to the new time. The capture port keeps
// every event sent to any output; the injected input stands for a MIDI input.

struct SEQCAPTURED {
    DWORD dwMsg;                // a short message (status in the low byte); 0xF0 for sysx
    int nPort;
    LONG lTick;                 // the song time it was sent for (-1: immediate output)
    double dMs;                 // clock time it was due, in milliseconds
    double dSentMs;             // clock time it went out
};
void SEQUSEVIRTUALCLOCK(BOOL bVirtual);             // only while stopped
void SEQADVANCECLOCK(double dMs);
double SEQGETCLOCKMS();
// the song time playback has reached on the transport's own clock, in seconds
// from the song's start; FALSE when stopped, paused, in a loop's later pass, at
// another tempo ratio, or with the audio as the clock
BOOL SEQGETPLAYSECONDS(double* pdSec);
void SEQSETCAPTURE(BOOL bOn);                       // clears the captured events too
int SEQGETCAPTURECOUNT();
BOOL SEQGETCAPTURED(int i, SEQCAPTURED* p);
void SEQCLEARCAPTURE();
// the bytes of captured sysx i as the transport sent them; answers the length (0: none known)
DWORD SEQGETCAPTUREDSYSX(int i, BYTE* p, DWORD cb);
void SEQINJECTMIDIIN(DWORD dwMsg);                  // at the current clock time
// a buffer of system-exclusive input as a device returns it: a whole message or a
// part (a message split over buffers is joined, timed at its F0); NULL drops a
// message begun
void SEQINJECTMIDIINLONG(const BYTE* p, DWORD cb);
// the same as coming from the input device pDev (a system-exclusive receive listens to one)
void SEQINJECTMIDIINLONGFROM(CMIDIINDEV* pDev, const BYTE* p, DWORD cb);
// Metronome clicks on the PC speaker are captured with this port, the pitch in
// Hz as dwMsg; the speaker itself sounds them on a thread of its own, dropping a
// click that comes while the last still sounds.
enum { SEQCAPTURE_SPEAKER = -0x8000 };
typedef void (*PFNSEQSPEAKERHOOK)(DWORD dwHz, DWORD dwMs);
void SEQSETSPEAKERHOOK(PFNSEQSPEAKERHOOK pfn);      // instead of the speaker (NULL: the speaker)
typedef void (*PFNSEQPOSTHOOK)(HWND hwnd, UINT msg, UINT_PTR wParam, LONG_PTR lParam);
void SEQSETPOSTHOOK(PFNSEQPOSTHOOK pfn);            // instead of posting (NULL: post)
double SEQGETENGINECPUSECONDS();                    // the timing thread's CPU time so far
// Devices that stand in for the system's MIDI devices (NULL: the system's again):
// the ports become one per output device, as at start. A device whose bOpens is
// FALSE fails to open.
struct SEQFAKEMIDIDEVICE { LPCSTR pszName; BOOL bInput; BOOL bOpens; };
void SEQSETFAKEMIDIDEVICES(const SEQFAKEMIDIDEVICE* pDevices, int nDevices);
