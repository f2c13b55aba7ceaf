// The audio engine's state and data records, shared by its files.
#pragma once
#include "orvaud.h"
#include <atomic>
#include <mutex>
#include <stdio.h>
#include <stdint.h>
#include <string>
#include <vector>

enum { AUD_DEFAULTRATE = 44100, AUD_MINRATE = 4000, AUD_MAXRATE = 192000 };
enum { AUD_MAXINPUTS = 32 };
constexpr double AUD_PI = 3.14159265358979323846;

struct AUDINPUT {
    int nDevice;
    int nChannel;           // 0 left or mono, 1 right
    int nTrack;             // the track it records into, -1 none
};

struct AUDSTATE {
    BOOL bOpen;
    HINSTANCE hExt;
    const AUDEXTDEVICES* pDev;
    BOOL bHardware;
    int nOutDevice;         // the configured output, -1 none
    LONG lConfigRate;       // what SETSAMPLERATE(-1) returns to
    LONG lRate;
    int nStatus, nDetail;
    BOOL bChanged;
    CAUDPROGRESSADVISE* pAdvise;
    AUDINPUT* pInputs;
    int nInputs;
};
extern AUDSTATE g_aud;

void AudSetLastError(int nStatus, int nDetail);
void AudSetChanged();
// one lock over the audio data and the transport: the pump reads under it
std::recursive_mutex& AudLock();

// ---------------------------------------------------------------------------
// Blocks: immutable runs of samples, each kept in one file of the wave folder.
struct AUDBLOCK {
    std::atomic<long> nRef{ 0 };
    DWORD dwId = 0;                 // names the file: orv<8 hex>.wav
    LONG nLen = 0;
    LONG lRate = 0;
    std::string strPath;            // full path; empty: memory only
    bool bLoaded = false;           // the samples are in memory
    bool bMissing = false;          // the file could not be read
    std::vector<int16_t> s;
    // (max, min) pairs per 16, 256, 4096 and 65536 samples
    std::vector<int16_t> pyr[4];
};
enum { AUD_PYRLEVELS = 4 };
extern const int g_anAudPyrShift[AUD_PYRLEVELS];

// a new block over the samples (taken over); written to the wave folder when
// there is one. NULL sets the error (no memory, disk full).
AUDBLOCK* AudBlockMake(std::vector<int16_t>&& s);
// A block filled by its maker: n zero samples, its id, and in *pstrFile the
// path its file gets in the wave folder (empty: no folder). The maker writes
// that file (AudBlockFileChunk as its extra chunk), then AudBlockAdopt builds
// the pictures and makes the block known under that path; on failure the
// maker deletes it. NULL sets the error.
AUDBLOCK* AudBlockAlloc(LONG n, std::string* pstrFile);
std::vector<BYTE> AudBlockFileChunk(const AUDBLOCK* p);
bool AudBlockAdopt(AUDBLOCK* p, const std::string& strFile);
// a block nothing references, gone at once (its file stays)
void AudBlockDiscard(AUDBLOCK* p);
// whether the test hook fails this block write (the error set then)
bool AudBlockWriteFails();
// a block named by a work file or bundle, read when first used; never NULL
AUDBLOCK* AudBlockRef(LPCSTR pszPath, LONG nLen);
void AudBlockAddRef(AUDBLOCK* p);
void AudBlockRelease(AUDBLOCK* p);
// loads the samples; false when the file is gone or bad
bool AudBlockLoad(AUDBLOCK* p);
void AudBuildPyramid(AUDBLOCK* p);
// whether a file of the wave folder is a block some audio in this process uses
bool AudBlockFileInUse(const std::string& strPath);
std::string AudPathKey(const std::string& strPath);

struct AUDPIECE {
    AUDBLOCK* pBlock;               // NULL: silence
    LONG lOff;
    LONG lLen;
};

// An event's samples: a piece list shared by clones, copied before a change.
struct AUDDATA {
    std::atomic<long> nRef{ 1 };
    DWORD dwId = 0;
    LONG nLen = 0;
    std::vector<AUDPIECE> pieces;
};
AUDDATA* AudDataNew();
void AudDataRelease(AUDDATA* p);
DWORD AudNewId();
// reads [from, from + n) of the data into p (silence and missing blocks as 0)
void AudDataRead(const AUDDATA* d, LONG lFrom, LONG n, int16_t* p);
// the event's own data to change: copied when shared; a new identity. NULL: no memory
AUDDATA* AudEventOwnData(CAUDEVENT* p);
// the event's data becomes one piece over a new block of these samples
bool AudEventSetSamples(CAUDEVENT* p, std::vector<int16_t>&& s);
// replaces [lFrom, lTo) of the data by the block's samples (same length)
AUDDATA* AudDataReplaced(const AUDDATA* d, LONG lFrom, LONG lTo, AUDBLOCK* pBlock);
void AudEventAdopt(CAUDEVENT* p, AUDDATA* d);   // drops its old data

// ---------------------------------------------------------------------------
// RIFF WAVE reading and writing
struct AUDWAVEIN {
    LONG lRate = 0;
    int nChannels = 0;
    std::vector<int16_t> ch[2];
};
// parses a whole file image; false with the error set
bool AudParseWave(const BYTE* pb, size_t cb, AUDWAVEIN* pOut);
// the file of a 16-bit mono PCM image (as AudWaveImage lays it out) written
// from the samples themselves, through a temporary file; false with the error set
bool AudWriteWave16(const std::string& strPath, const int16_t* p, size_t nSamples, LONG lRate,
                    const std::vector<BYTE>* pExtraChunks);
// the same file written in pieces as the samples come (one call each); Close
// adds the extra chunks and puts it in place. False with the error set;
// a writer closed without Close removes its temporary file.
class CAudWave16Out {
public:
    CAudWave16Out() = default;
    CAudWave16Out(const CAudWave16Out&) = delete;
    CAudWave16Out& operator=(const CAudWave16Out&) = delete;
    ~CAudWave16Out() { Abort(); }
    bool Open(const std::string& strPath, size_t nSamples, LONG lRate, const std::vector<BYTE>* pExtraChunks);
    bool Write(const int16_t* p, size_t n);
    bool Close();               // false also when fewer samples came than Open said
    void Abort();
private:
    FILE* m_f = NULL;
    bool m_bOk = false;
    size_t m_nLeft = 0;
    std::string m_strPath, m_strTmp;
    std::vector<BYTE> m_extra;
};
// a 16-bit PCM file image of interleaved samples, with extra chunks appended inside the form
std::vector<BYTE> AudWaveImage(const int16_t* p, size_t nFrames, int nChannels, LONG lRate,
                               const std::vector<BYTE>* pExtraChunks);
// a bundle's blocks (name, samples) from a whole file image; false with the error set
bool AudParseBundle(const BYTE* pb, size_t cb, std::vector<std::pair<std::string, std::vector<int16_t>>>* pOut);
std::vector<int16_t> AudResample(const std::vector<int16_t>& s, LONG lFrom, LONG lTo);
bool AudReadFile(const std::string& strPath, std::vector<BYTE>* pb);
// where the samples start in a 16-bit mono PCM wave file holding at least
// nSamples, from its first bytes; -1 when it is not such a file
long long AudPeekWave16Mono(const std::string& strPath, size_t nSamples);
LONG AudPeekWaveRate(const std::string& strPath);
// writes through a temporary file renamed into place; false with the error set
bool AudWriteFile(const std::string& strPath, const BYTE* pb, size_t cb);

// ---------------------------------------------------------------------------
// the wave folder, with a trailing separator
std::string AudWaveDir();       // made when it is not there
void AudSetWaveDirLazy(LPCSTR pszDir);
std::string AudLower(std::string s);
// mixing a track's events into stereo int32 accumulators over [lFrom, lFrom + n)
void AudMixTrack(const CAUDTRACK* t, int nBus, LONG lFrom, LONG n, int32_t* pL, int32_t* pR,
                 int nGainL, int nGainR);
int AudTrackBus(const CAUDTRACK* t);
void AudTrackGains(const CAUDTRACK* t, int* pnL, int* pnR);      // 16384 unity
inline int16_t AudSat(int64_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// The wave output while the transport plays or scrubs (Win32, with a device):
// it pulls frames through AudRender from a thread of its own.
struct AUDHW {
    bool (*pfnStart)();             // false: no device, the null device plays
    void (*pfnStop)();
    LONG (*pfnPlayed)();            // frames played since the start
    bool (*pfnInStart)();           // the wave inputs, while recording
    void (*pfnInStop)();            // takes what they still hold
};
// samples of an input, from a device or a test
void AudInputSamples(int nInput, const int16_t* p, LONG n);
extern const AUDHW* g_pAudHw;
void AudHwInstall();                // AUDINIT
void AudHwWaitIdle();               // AUDTERM: the device threads have ended
// the next n stereo frames of the transport, its position moving on
void AudRender(int16_t* pFrames, LONG n);

// the sequencer's song playback
struct SEQAUDIOPLAY;
void AudSongPlayStart(const SEQAUDIOPLAY* p, int n, LONG lStartSample, BOOL (*pfnMidiSeconds)(double*));
void AudSongPlayStop();
void AudSongPlayLoop(LONG lFrom, LONG lTo);
BOOL AudSongClock(LONG* plSample);
// the device threads' and the pump's check of the song's audio against the MIDI clock
void AudFollowMidiClock();

// progress through the advise; false when the user stops
bool AudProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable);

// the configuration kept in ORVSEQ.INI beside the program, section "Audio"
void AudReadConfig(char* pszOutName, int cchOutName, LONG* plRate);
void AudWriteConfig(LPCSTR pszOutName, LONG lRate);
void AudReadWaveDir(char* pszDir, int cchDir);
// the output device of that name, else the first; -1 without outputs
int AudFindOutput(LPCSTR pszName);
// the rate itself when the output takes it, else the nearest standard rate it takes
LONG AudRateForOutput(int nOut, LONG lRate);
extern const LONG g_alAudStdRates[];
extern const int g_nAudStdRates;
// whether audio events exist (a rate change would re-pitch them)
bool AudEventsAlive();
#define AUD_RATEINUSE_MSG "The sample rate cannot be changed while audio events exist: " \
    "they would play at the wrong pitch."
