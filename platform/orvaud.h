// The audio engine: audio events and their sample data, engine tracks, effects,
// the transport and its devices, audio files and bundles, the sample rate, audio
// inputs, progress reports, stock fades and error state. The sequencer engine
// starts and stops it (SEQOPEN, SEQCLOSE); every call is harmless while it is
// closed or has no device. All but the device layer and the dialog also build
// without windows.h.
#pragma once
#include "orvtypes.h"
// the engine's members are called DELETE; the access right of that name is not used with it
#ifdef DELETE
#undef DELETE
#endif

struct AUDEXTDEVICES;
struct SEQAUDIOHOOKS;
struct AUDDATA;

// Long operations report through the object handed to AUDSETPROGRESSADVISE.
class CAUDPROGRESSADVISE {
public:
    // FALSE asks the engine to stop; a total of 0 means the operation has ended
    virtual BOOL OnProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable) = 0;
};
void AUDSETPROGRESSADVISE(CAUDPROGRESSADVISE* pAdvise);
CAUDPROGRESSADVISE* AUDGETPROGRESSADVISE();

// TRUE while the engine is open over at least one wave device
BOOL AUDISHARDWAREINSTALLED();
// The engine's configuration dialog (output device, sample rate), owned by
// hwndOwner. TRUE when the user confirmed it; FALSE without a device.
BOOL AUDUSERCONFIGURE(HWND hwndOwner);

// A fade: segments sharing the range in proportion to their lengths, the gain
// moving from lStartLevel / lFullScale to lEndLevel / lFullScale across each.
// A segment of length 0 ends the array.
struct AUDFADEPARAMS {
    LONG lLength;
    LONG lStartLevel;
    LONG lEndLevel;
    LONG lFullScale;
};
static_assert(sizeof(AUDFADEPARAMS) == 16, "a fade segment is 16 bytes");

enum {
    AUDFADE_LOUDER3DB = 0, AUDFADE_QUIETER3DB = 1,
    AUDFADE_LINEARIN = 2, AUDFADE_LINEAROUT = 3,
    AUDFADE_EXPIN = 4, AUDFADE_EXPOUT = 5,
    AUDFADE_INVEXPIN = 6, AUDFADE_INVEXPOUT = 7,
    AUDFADE_COUNT = 8
};
// NULL for a number the engine does not offer
const AUDFADEPARAMS* AUDGETSTOCKFADE(int nFade);

// A noise gate: levels 0..32767, times in milliseconds.
#pragma pack(push, 2)
struct AUDGATEPARAMS {
    WORD wOpenLevel;
    WORD wCloseLevel;
    DWORD dwAttack;
    DWORD dwHold;
    DWORD dwRelease;
    DWORD dwGranularity;
};
#pragma pack(pop)
static_assert(sizeof(AUDGATEPARAMS) == 20, "gate parameters are 20 bytes");
const AUDGATEPARAMS* AUDGETSTOCKGATE(int n);         // 0; NULL else

// Pulse finding: a trigger level 0..32767 and the shortest time between pulses (ms).
struct AUDPULSEPARAMS {
    WORD wTrigger;
    WORD wMinLength;
};
static_assert(sizeof(AUDPULSEPARAMS) == 4, "pulse parameters are 4 bytes");
const AUDPULSEPARAMS* AUDGETSTOCKPULSE(int n);       // 0; NULL else

// One filter of an equaliser; an array of them ends with kind 0. Gain and cut are
// signed dB (read as short), frequencies in Hz.
enum { AUDEQ_END = 0, AUDEQ_GRAPHIC = 1, AUDEQ_PARAMETRIC = 2 };
enum { AUDEQ_HIGHPASS = 0, AUDEQ_LOWPASS = 1, AUDEQ_BANDPASS = 2, AUDEQ_BANDSTOP = 3 };
struct AUDEQPARAMS {
    WORD wKind;
    WORD wType;
    WORD wF1;
    WORD wF2;
    WORD wQuality;
    WORD wGain;
    WORD wCut;
};
static_assert(sizeof(AUDEQPARAMS) == 14, "an equaliser record is 14 bytes");

// The last error: a status and a detail code (status 0: none). Every engine call
// that fails sets it; one that succeeds leaves it alone.
enum {
    AUDST_OK = 0,
    AUDST_NOMEMORY = 1,
    AUDST_DEVICE = 2,           // detail: the wave API's code
    AUDST_CANCELLED = 3,        // the user stopped the operation
    AUDST_BADFILE = 4,          // detail: AUDDET_*
    AUDST_BADARG = 5,           // detail AUDDET_TOOLONG: longer than CAUDEVENT::MAXDURATION
    AUDST_NOTFOUND = 6,         // a file or a block of audio is missing
    AUDST_INUSE = 7,            // a file still holds audio in use
    AUDST_WRITEFAULT = 17       // detail AUDDET_DISKFULL: the audio disk is full
};
enum {
    AUDDET_DISKFULL = 262,
    AUDDET_NOTRIFF = 300, AUDDET_TRUNCATED = 301, AUDDET_NOFORMAT = 302, AUDDET_NODATA = 303,
    AUDDET_UNSUPPORTED = 304, AUDDET_TOOLONG = 305, AUDDET_CANTOPEN = 306
};
void AUDGETLASTERROR(int* pnStatus, int* pnDetail);

// TRUE once after the engine's audio data changed outside an edit (a take
// finished, a compaction); asking clears it
BOOL AUDISCHANGED();

// ---------------------------------------------------------------------------
// Audio data. Samples are mono signed 16-bit at the transport's rate. An event's
// data is shared by its clones and copies until one of them changes it.

class CAUDEVENT {
public:
    enum { DESCMAX = 255, UNITY = 16384 };
    // the longest event in samples: a stereo 16-bit wave file of that many
    // frames still has sizes that fit its header (about 6 hours at 44.1 kHz)
    enum : LONG { MAXDURATION = 0x3FFFFFF0 };
    static CAUDEVENT* CREATE();                     // empty, start 0, level 16384
    void DESTROY();
    CAUDEVENT* CREATECLONE() const;                 // shares the data; NULL without memory
    CAUDEVENT& operator=(const CAUDEVENT& src);     // takes its data, times, level and name
    CAUDEVENT(const CAUDEVENT&) = delete;

    LONG GETDURATION() const;                       // samples
    LONG GETREFCOUNT() const;                       // events sharing this data
    LPCSTR GETDESCRIPTION() const { return m_szDesc; }
    BOOL SETDESCRIPTION(LPCSTR psz);                // the first 255 characters are kept

    // edits of the data, offsets from its first sample; FALSE changes nothing
    BOOL DELETE(LONG lFrom, LONG lTo);              // removes [lFrom, lTo)
    BOOL DELETEALL();
    // these two refuse to make the event longer than MAXDURATION or end it past 2^31 - 1
    BOOL INSERTSILENCE(LONG lAt, LONG lCount);
    BOOL PASTE(const CAUDEVENT* pSrc, LONG lAt);    // inserts the source's data at lAt

    // exactly lTo - lFrom samples
    BOOL GETWAVEDATA(LONG lFrom, LONG lTo, short* pSamples) const;
    // nColumns (max, min) pairs over [lFrom, lTo) split evenly; (0, 0, NULL, 0, &b)
    // answers whether pictures are still being built
    BOOL GETWAVEPICTURE(LONG lFrom, LONG lTo, short* pPairs, int nColumns, BOOL* pbPending) const;
    // a RIFF WAVE file: a mono file or the left channel here, the right into pRight
    // (NULL: a stereo file is mixed to one); converted to the transport's rate
    BOOL IMPORTRIFFWAVE(LPCSTR pszPath, CAUDEVENT* pRight, int nFlags);

    // the engine's fields (read through the accessors below)
    WORD m_wReserved;
    AUDDATA* m_pData;
    LONG m_lStart;          // the first sample's place in the song
    LONG m_lTickOffset;     // sample time of the event's tick minus m_lStart
    WORD m_wLevel;          // 16384 unity
    char m_szDesc[DESCMAX + 1];
private:
    CAUDEVENT();
    ~CAUDEVENT();
};

DWORD AudEventGetId(const CAUDEVENT* p);          // the identity of its samples, never 0
inline LONG AudEventGetStart(const CAUDEVENT* p) { return p->m_lStart; }
inline void AudEventSetStart(CAUDEVENT* p, LONG l) { p->m_lStart = l; }
inline LONG AudEventGetEnd(const CAUDEVENT* p) { return p->m_lStart + p->GETDURATION(); }
inline LONG AudEventGetTickOffset(const CAUDEVENT* p) { return p->m_lTickOffset; }
inline void AudEventSetTickOffset(CAUDEVENT* p, LONG l) { p->m_lTickOffset = l; }
inline int AudEventGetLevel(const CAUDEVENT* p) { return p->m_wLevel; }
inline void AudEventSetLevel(CAUDEVENT* p, LONG n) { p->m_wLevel = (WORD)(n < 0 ? 0 : n > 32767 ? 32767 : n); }

// A growable array of longs (pulse and gate points).
class CAUDLONGARRAY {
public:
    CAUDLONGARRAY();
    ~CAUDLONGARRAY();
    CAUDLONGARRAY(const CAUDLONGARRAY&) = delete;
    CAUDLONGARRAY& operator=(const CAUDLONGARRAY&) = delete;
    BOOL COPY(const CAUDLONGARRAY& src);
    void FLUSH();
    BOOL SETLENGTH(int n);                          // new elements are 0
    int GETLENGTH() const { return m_n; }
    BOOL ADD(LONG l);
    LONG GETAT(int i) const { return i >= 0 && i < m_n ? m_p[i] : 0; }
    void SETAT(int i, LONG l) { if (i >= 0 && i < m_n) m_p[i] = l; }
    LONG& operator[](int i) { return m_p[i]; }
    LONG operator[](int i) const { return m_p[i]; }
private:
    LONG* m_p;
    int m_n, m_nAlloc;
};

// A list of audio events in start order; it does not own them.
class CAUDTRACK {
public:
    CAUDTRACK();
    ~CAUDTRACK();
    CAUDTRACK(const CAUDTRACK&) = delete;
    CAUDTRACK& operator=(const CAUDTRACK&) = delete;
    BOOL ADD(CAUDEVENT* p);                         // equal starts keep their order
    BOOL REMOVE(CAUDEVENT* p);
    int GETLENGTH() const { return m_n; }
    CAUDEVENT* GETAT(int i) const { return i >= 0 && i < m_n ? m_pp[i] : NULL; }
    LONG GETDURATION() const;                       // the latest end, from sample 0
    void REMOVEALL() { m_n = 0; }
    void DESTROYALL();                              // destroys the events too
    void SETOUTPUTCHANNEL(int nChannel) { m_nOutChannel = nChannel; }   // -1 none
    int GETOUTPUTCHANNEL() const { return m_nOutChannel; }
    // gain 0..127 (100 unity, -1 unity) and pan 0..127 (64 centre, -1 centre)
    void SETVOLUMEPAN(int nVolume, int nPan) { m_nVolume = nVolume; m_nPan = nPan; }
    int GETVOLUME() const { return m_nVolume; }
    int GETPAN() const { return m_nPan; }

    // one event made of [lFrom, lTo) of the events: polyphonic sums them, else
    // the latest started one sounds
    BOOL MIXDOWN(CAUDEVENT* pTarget, LONG lFrom, LONG lTo, BOOL bPolyphonic, int nReserved);
    // a stereo 16-bit file at the transport's rate of [lFrom, lThru)
    static BOOL EXPORTRIFFWAVE(LPCSTR pszPath, CAUDTRACK* pLeft, CAUDTRACK* pRight, LONG lFrom, LONG lThru);

    WORD m_wMute;           // 1: silent
private:
    CAUDEVENT** m_pp;
    int m_n, m_nAlloc;
    int m_nOutChannel;
    int m_nVolume, m_nPan;
};
inline void AudTrackSetMute(CAUDTRACK* p, BOOL b) { p->m_wMute = (WORD)(b ? 1 : 0); }

// int -> engine track, in key order
class CINTTOAUDTRACKPTRDICT {
public:
    explicit CINTTOAUDTRACKPTRDICT(int nGrowBy = 16);
    ~CINTTOAUDTRACKPTRDICT();
    CINTTOAUDTRACKPTRDICT(const CINTTOAUDTRACKPTRDICT&) = delete;
    CINTTOAUDTRACKPTRDICT& operator=(const CINTTOAUDTRACKPTRDICT&) = delete;
    int GETCOUNT() const { return m_n; }
    BOOL GETAT(int i, int* pn, CAUDTRACK** pp) const;
    BOOL LOOKUP(int n, CAUDTRACK** pp) const;
    BOOL SETAT(int n, CAUDTRACK* p);
    BOOL REMOVE(int n);
    void REMOVEALL() { m_n = 0; }
private:
    struct ENTRY { int n; CAUDTRACK* p; };
    ENTRY* m_p;
    int m_n, m_nAlloc, m_nGrowBy;
};

// ---------------------------------------------------------------------------
// Effects. APPLY touches only [lFrom, lThru) of each event; mode 1 reports
// progress and may be cancelled, mode 0 is silent. All or nothing: FALSE leaves
// every event as it was.
class CAUDFX {
public:
    virtual ~CAUDFX() {}
    BOOL APPLY(CAUDTRACK* pTrack, int nMode, LONG lFrom, LONG lThru);
    BOOL APPLY(CAUDEVENT* pEvent, int nMode, LONG lFrom, LONG lThru);
    // a test seam: the nth part processed from now fails for want of memory (0 off)
    static void FAILAFTER(int nParts);
protected:
    struct PART { CAUDEVENT* pEvent; LONG lFrom, lTo; };    // data offsets
    // processes the parts' samples in place (pSamples: each part one after the other)
    virtual BOOL Process(short* pSamples, const PART* pParts, const LONG* plOffsets, int nParts,
                         LONG lFrom, LONG lThru, int nMode) = 0;
    virtual BOOL ChangesSamples() const { return TRUE; }
    virtual LPCSTR Title() const { return "Processing audio"; }
    LONG m_lRate = 44100;
    friend struct AudFxRunner;
};

class CAUDFXREVERSE : public CAUDFX {
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
};
class CAUDFXNORMALIZE : public CAUDFX {
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
};
class CAUDFXFADE : public CAUDFX {
public:
    explicit CAUDFXFADE(const AUDFADEPARAMS* pSegments);
    ~CAUDFXFADE();
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
private:
    AUDFADEPARAMS* m_pSeg;
    int m_nSeg;
};
class CAUDFXEQ : public CAUDFX {
public:
    explicit CAUDFXEQ(const AUDEQPARAMS* pFilters);
    ~CAUDFXEQ();
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
private:
    AUDEQPARAMS* m_pEq;
    int m_nEq;
};
class CAUDFXGATE : public CAUDFX {
public:
    explicit CAUDFXGATE(const AUDGATEPARAMS& params) : m_params(params) {}
    // absolute samples: each close (end of a release), then each open (start of an attack)
    const CAUDLONGARRAY& GETTRANSITIONPOINTS() const { return m_points; }
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
private:
    AUDGATEPARAMS m_params;
    CAUDLONGARRAY m_points;
};
class CAUDFXFINDPULSE : public CAUDFX {
public:
    explicit CAUDFXFINDPULSE(const AUDPULSEPARAMS& params) : m_params(params) {}
    // pairs: an absolute sample, the pulse's level
    const CAUDLONGARRAY& GETPULSEPOINTS() const { return m_points; }
protected:
    BOOL Process(short*, const PART*, const LONG*, int, LONG, LONG, int) override;
    BOOL ChangesSamples() const override { return FALSE; }
private:
    AUDPULSEPARAMS m_params;
    CAUDLONGARRAY m_points;
};

// ---------------------------------------------------------------------------
// The transport: what plays, where, and recording.
class CAUDTRANSPORT {
public:
    // lRate in samples per second, 4000..192000; -1 returns to the configured
    // rate. FALSE leaves the rate as it was.
    static BOOL SETSAMPLERATE(LONG lRate);
    static LONG GETSAMPLERATE();
    // feeds the output and drains the inputs; harmless when idle
    static void PUMPDATA();

    static void SETTRACKS(CINTTOAUDTRACKPTRDICT* pTracks);  // NULL: none
    static CINTTOAUDTRACKPTRDICT* GETTRACKS();
    static void ENABLESCRUBBING(BOOL b);
    static void SCRUBTO(LONG lSample);
    static LONG GETPOSITION();
    static void SETPOSITION(LONG lSample);
    static BOOL ISPLAYING();
    static BOOL ISRECORDING();
    static BOOL START();
    static void STOP();
    static BOOL STARTRECORD();
    static void STOPRECORD();
    static void SETAUTOPUNCH(BOOL b);
    // the takes of the last recording: one event per input that recorded, with
    // the destination track; the caller takes them over
    static int GETTAKECOUNT();
    static CAUDEVENT* TAKETAKE(int i, int* pnTrack);
};

// Which track each audio input records into (-1: none).
class CAUDIORECORDMAPPER {
public:
    static void CLEARALL();
    static int GETDESTINATIONTRACKFORINPUT(int nInput);       // -1 also for a bad input
    static BOOL SETDESTINATIONTRACKFORINPUT(int nInput, int nTrack);
};

// The audio inputs: every channel of every wave input device.
class CAUDCHANNELS {
public:
    static int GETINPUTCOUNT();
    static BOOL GETINPUTDESCRIPTION(int nInput, LPSTR pszText, int cchText);
    // one value per input: the peak since the last call, 0..32 in the low 16 bits
    static void GETINPUTMETERS(LONG* plLevels);
    static BOOL ARMRECORD(int nInput, BOOL bArm);            // input 0 arms all
    // an output channel's bus: 0 none, 1 left, 2 right, 3 both
    static int GETOUTPUTBUS(int nChannel);
};

// ---------------------------------------------------------------------------
// Files: the wave folder holding the engine's audio files, compaction, bundles.
typedef long long AUDLONGLONG;

class CAUDFILEENUM {
public:
    CAUDFILEENUM();
    ~CAUDFILEENUM();
    LPCSTR FIRST();                     // a name in the current folder, NULL when none
    LPCSTR NEXT();
    BOOL DELETE();                      // the file last named
private:
    struct IMPL;
    IMPL* m_p;
};

class CAUDFILESYS {
public:
    static BOOL GETWAVEFILEDIR(LPSTR pszDir, int cchDir);
    static BOOL SETCURRENTDIR(LPCSTR pszDir);
    // the engine's own audio files in the current folder
    static CAUDFILEENUM* ENUMFILES();   // delete it when done
    // refuses a file that audio in use still needs
    static BOOL DELETE(LPCSTR pszPath);
    // bytes of the audio disk
    static BOOL GETDISKFREE(AUDLONGLONG* pllTotal, AUDLONGLONG* pllFree);
};

class CAUDDATACOMPACTOR {
public:
    static BOOL CREATEFILE(int nReserved);          // compaction of audio in use
    static BOOL CREATEBUNDLE(LPCSTR pszPath);       // a bundle's audio form
    static BOOL WRITE(CAUDEVENT* p);
    static BOOL CLOSE();                            // completes what was written
    static void ABORT();                            // forgets it; no file is left
    static BOOL ENDBUNDLE();                        // the bundle replaces the file at its path
};

class CAUDARCHIVE {
public:
    // takes in a bundle's audio: its events load from the song chunk next
    static BOOL PRELOADBUNDLE(LPCSTR pszPath);
};

// ---------------------------------------------------------------------------
// Started by the sequencer engine over a loaded extension library.
enum { AUDINIT_OK = 0, AUDINIT_NOMEMORY = 4, AUDINIT_DEVICE = 5 };
int AUDINIT(HINSTANCE hExtension, const AUDEXTDEVICES* pDevices);
void AUDTERM();
// the sequencer engine's audio hooks over these events
const SEQAUDIOHOOKS* AUDGETSEQHOOKS();
// Audio a song load (or a bundle's preload) met that was recorded at a rate other
// than the engine's: that rate, once (0: none since the last call). The samples
// are not converted: at the engine's rate they would play at the wrong pitch.
LONG AUDTAKEOTHERRATE();

// Test seams: the wave folder; a memory sink for the output kept frame by frame
// (the device then is the sink, paced by PUMPDATA); input samples in place of a
// wave input.
BOOL AUDSETWAVEFILEDIR(LPCSTR pszDir);
void AUDSETCAPTURE(BOOL bOn, int nInputs);
LONG AUDGETCAPTURED(LONG lFrom, short* pFrames, LONG nFrames);     // stereo frames; the count
void AUDINJECTINPUT(int nInput, const short* pSamples, LONG nSamples);
// the nth write of audio data from now fails as on a full disk (0: none)
void AUDFAILBLOCKWRITE(int n);
// the nth cut, silence insert or paste inside an audio event from now fails
// as out of memory (0: none)
void AUDFAILSPLICE(int n);
// frames the capture device takes at the next PUMPDATA
void AUDADVANCECAPTURE(LONG nFrames);
