// The transport: the mixer feeding the output, the scrub head, recording with
// its meters, and the devices without hardware: the null device paced by the
// clock, and the capture device a test drives frame by frame.
#include "audintern.h"
#include "tarvek.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <string.h>

const AUDHW* g_pAudHw = NULL;

namespace {

enum { GRAIN_MS = 20 };

struct INPUTSTATE {
    std::vector<int16_t> pending;   // injected, not yet taken by the pump
    std::vector<int16_t> take;
    int nPeak = 0;
    bool bArmed = false;
};

struct TRANSPORT {
    CINTTOAUDTRACKPTRDICT* pTracks = NULL;
    bool bPlaying = false, bRecording = false, bScrub = false, bAutoPunch = false;
    LONG lPos = 0;                  // the next sample to play
    // the song's loop: the timeline goes from lLoopTo back to lLoopFrom (none when not after it)
    LONG lLoopFrom = 0, lLoopTo = 0;
    LONG lScrubHead = 0;
    LONG lRecordStart = 0;
    // the null device: the clock at the last position update
    std::chrono::steady_clock::time_point tLast;
    // the wave output: the position at its start
    bool bHw = false, bHwIn = false;
    LONG lHwStart = 0;
    LONG lHwFix = 0;                // the samples dropped (+) or repeated (-) since
    // following the MIDI clock: one sample in FIX_FRAMES dropped (+1) or repeated (-1)
    int nFix = 0;
    LONG nFixFrames = 0;
    // the capture device
    bool bCapture = false;
    LONG nCaptureDue = 0;
    std::vector<int16_t> captured;  // stereo frames
    // scrub grains: the frames of the current hop, the last grain's second half
    std::vector<float> ready, tail;
    LONG nReady = 0;
    INPUTSTATE inputs[AUD_MAXINPUTS];
    std::vector<std::pair<CAUDEVENT*, int>> takes;
    // inputs while capturing, and the device's own ones kept aside
    AUDINPUT* pSavedInputs = NULL;
    int nSavedInputs = 0;
    std::vector<AUDINPUT> captureInputs;
};

TRANSPORT& T()
{
    static TRANSPORT t;
    return t;
}

// drift against the MIDI clock: corrected slowly past 10 ms, by a seek past 200 ms
const double DRIFT_SLOW_MS = 10, DRIFT_SEEK_MS = 200;
const LONG FIX_FRAMES = 1000;

bool Looping(const TRANSPORT& t) { return t.lLoopTo > t.lLoopFrom; }

// a place on the timeline, a loop's passes folded back into the loop
int64_t Fold(const TRANSPORT& t, int64_t l)
{
    if (!Looping(t) || l < t.lLoopTo) return l;
    return t.lLoopFrom + (l - t.lLoopTo) % (t.lLoopTo - t.lLoopFrom);
}

// the timeline moves on by n frames played, with the drift correction's share
void Played(LONG n)
{
    TRANSPORT& t = T();
    int64_t l = (int64_t)t.lPos + n;
    if (t.nFix) {
        t.nFixFrames += n;
        LONG k = t.nFixFrames / FIX_FRAMES;
        t.nFixFrames %= FIX_FRAMES;
        l += (int64_t)k * t.nFix;
        if (t.bHw) t.lHwFix += k * t.nFix;
    }
    t.lPos = (LONG)std::max<int64_t>(0, std::min<int64_t>(0x7FFFFFFF, Fold(t, l)));
}

// mixes n frames of the tracks from lFrom into stereo int16
void Mix(LONG lFrom, LONG n, int16_t* pOut)
{
    TRANSPORT& t = T();
    std::vector<int32_t> l((size_t)n, 0), r((size_t)n, 0);
    if (t.pTracks)
        for (int i = 0; i < t.pTracks->GETCOUNT(); i++) {
            CAUDTRACK* pt = NULL;
            t.pTracks->GETAT(i, NULL, &pt);
            if (!pt || pt->m_wMute) continue;
            int gl, gr;
            AudTrackGains(pt, &gl, &gr);
            AudMixTrack(pt, AudTrackBus(pt), lFrom, n, l.data(), r.data(), gl, gr);
        }
    for (LONG i = 0; i < n; i++) {
        pOut[2 * i] = AudSat(l[i]);
        pOut[2 * i + 1] = AudSat(r[i]);
    }
}

// n frames of the timeline from lFrom: at the loop's end the next frame is its start's
void MixTimeline(LONG lFrom, LONG n, int16_t* pOut)
{
    TRANSPORT& t = T();
    lFrom = (LONG)Fold(t, lFrom);
    while (n > 0) {
        LONG k = Looping(t) && lFrom < t.lLoopTo ? std::min<LONG>(n, t.lLoopTo - lFrom) : n;
        Mix(lFrom, k, pOut);
        pOut += 2 * (size_t)k;
        n -= k;
        lFrom = (LONG)Fold(t, (int64_t)lFrom + k);
    }
}

// n frames of scrub grains at the head: Hann windows overlapping by half
void Scrub(LONG n, int16_t* pOut)
{
    TRANSPORT& t = T();
    LONG g = std::max<LONG>(2, CAUDTRANSPORT::GETSAMPLERATE() * GRAIN_MS / 1000) & ~1L;
    LONG h = g / 2;
    for (LONG done = 0; done < n;) {
        if (t.ready.empty()) {
            // a new grain: its first half completes the last one's second half
            std::vector<int16_t> grain((size_t)g * 2);
            Mix(t.lScrubHead, g, grain.data());
            t.tail.resize((size_t)h * 2, 0.0f);
            t.ready.resize((size_t)h * 2);
            for (LONG i = 0; i < g; i++) {
                float w = 0.5f - 0.5f * std::cos(2 * (float)AUD_PI * i / g);
                for (int c = 0; c < 2; c++) {
                    float v = grain[2 * i + c] * w;
                    if (i < h) t.ready[2 * i + c] = t.tail[2 * i + c] + v;
                    else t.tail[2 * (i - h) + c] = v;
                }
            }
            t.nReady = 0;
        }
        LONG k = std::min<LONG>(n - done, h - t.nReady);
        for (LONG i = 0; i < 2 * k; i++) pOut[2 * done + i] = AudSat(std::lrint(t.ready[2 * t.nReady + i]));
        t.nReady += k;
        done += k;
        if (t.nReady >= h) t.ready.clear();
    }
}

// meter level of a peak: 0..32 over the top 48 dB
int MeterLevel(int nPeak)
{
    if (nPeak <= 0) return 0;
    double db = 20 * std::log10(nPeak / 32768.0);
    long v = std::lround((db + 48) * 32 / 48);
    return (int)std::max(0L, std::min(32L, v));
}

// the inputs' new samples: meters always, takes while recording into a track
void DrainInputs()
{
    TRANSPORT& t = T();
    for (int i = 0; i < g_aud.nInputs && i < AUD_MAXINPUTS; i++) {
        INPUTSTATE& in = t.inputs[i];
        for (int16_t s : in.pending) in.nPeak = std::max(in.nPeak, s < 0 ? -(int)s : (int)s);
        if (t.bRecording && in.bArmed && g_aud.pInputs[i].nTrack >= 0)
            in.take.insert(in.take.end(), in.pending.begin(), in.pending.end());
        in.pending.clear();
    }
}

// n frames leave the output
void Play(LONG n)
{
    TRANSPORT& t = T();
    if (n <= 0) return;
    if (t.bCapture) {
        size_t at = t.captured.size();
        t.captured.resize(at + (size_t)n * 2);
        if (t.bScrub) Scrub(n, t.captured.data() + at);
        else MixTimeline(t.lPos, n, t.captured.data() + at);
    }
    if (!t.bScrub) Played(n);
}

void Advance()
{
    TRANSPORT& t = T();
    if ((!t.bPlaying && !t.bScrub) || t.bHw) return;
    if (t.bCapture) {
        LONG n = t.nCaptureDue;
        t.nCaptureDue = 0;
        Play(n);
        return;
    }
    // the null device plays at the clock's pace
    auto now = std::chrono::steady_clock::now();
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - t.tLast).count();
    LONG n = (LONG)(us * CAUDTRANSPORT::GETSAMPLERATE() / 1000000);
    if (n > 0) {
        t.tLast += std::chrono::microseconds((int64_t)n * 1000000 / CAUDTRANSPORT::GETSAMPLERATE());
        if (!t.bScrub) Played(n);
    }
}

// the wave output runs while the transport plays or scrubs
void HwUpdate()
{
    TRANSPORT& t = T();
    bool bWant = (t.bPlaying || t.bScrub) && !t.bCapture && g_pAudHw;
    if (bWant && !t.bHw) {
        t.lHwStart = t.lPos;
        t.lHwFix = 0;
        t.bHw = g_pAudHw->pfnStart();
    } else if (!bWant && t.bHw) {
        // the position is what was heard, not what was queued
        t.lPos = (LONG)Fold(t, (int64_t)t.lHwStart + g_pAudHw->pfnPlayed() + t.lHwFix);
        g_pAudHw->pfnStop();
        t.bHw = false;
    }
}

void FinishTakes()
{
    TRANSPORT& t = T();
    for (auto& e : t.takes)
        if (e.first) e.first->DESTROY();
    t.takes.clear();
    for (int i = 0; i < g_aud.nInputs && i < AUD_MAXINPUTS; i++) {
        INPUTSTATE& in = t.inputs[i];
        if (in.take.empty()) continue;
        CAUDEVENT* p = CAUDEVENT::CREATE();
        if (p && AudEventSetSamples(p, std::move(in.take))) {
            p->m_lStart = t.lRecordStart;
            t.takes.push_back({ p, g_aud.pInputs[i].nTrack });
            AudSetChanged();
        } else if (p) {
            p->DESTROY();
        }
        in.take.clear();
    }
}

}

void AudRender(int16_t* p, LONG n)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (t.bScrub) Scrub(n, p);
    else MixTimeline(t.lPos, n, p);
    if (!t.bScrub) Played(n);
}

static std::atomic<bool> s_bSongPlaying{ false };
static std::atomic<BOOL (*)(double*)> s_pfnMidiSeconds{ nullptr };     // the sequencer's clock

// the song's audio on the device's clock follows the MIDI clock (dSec: the song
// time the sequencer has reached)
static void FollowMidi(double dSec)
{
    TRANSPORT& t = T();
    if (!t.bPlaying || t.bScrub) return;
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    double dWant = dSec * lRate;
    double dDrift = CAUDTRANSPORT::GETPOSITION() - dWant;
    // in a loop the two clocks may stand either side of a wrap: the drift is the shorter way round
    if (Looping(t)) dDrift = std::remainder(dDrift, (double)(t.lLoopTo - t.lLoopFrom));
    double dDriftMs = dDrift * 1000.0 / lRate;
    if (std::fabs(dDriftMs) > DRIFT_SEEK_MS) {
        t.nFix = 0;
        CAUDTRANSPORT::SETPOSITION((LONG)Fold(t, (int64_t)std::min(2147483647.0, std::floor(dWant + 0.5))));
    } else if (std::fabs(dDriftMs) > DRIFT_SLOW_MS) {
        if (!t.nFix) t.nFixFrames = 0;
        t.nFix = dDriftMs > 0 ? -1 : 1;     // ahead: repeat samples; behind: drop them
    } else {
        t.nFix = 0;
    }
}

void AudFollowMidiClock()
{
    double dSec = 0;
    // the sequencer's lock before the engine's, never inside it
    BOOL (*pfn)(double*) = s_pfnMidiSeconds;
    if (!s_bSongPlaying || !pfn || !pfn(&dSec)) return;
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (s_bSongPlaying) FollowMidi(dSec);
}

void CAUDTRANSPORT::PUMPDATA()
{
    AudFollowMidiClock();
    std::lock_guard<std::recursive_mutex> g(AudLock());
    Advance();
    DrainInputs();
}

void CAUDTRANSPORT::SETTRACKS(CINTTOAUDTRACKPTRDICT* p)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    // the samples are read here, on the caller's thread, not by the device thread
    for (int i = 0; p && i < p->GETCOUNT(); i++) {
        CAUDTRACK* pt = NULL;
        p->GETAT(i, NULL, &pt);
        for (int k = 0; pt && k < pt->GETLENGTH(); k++) {
            const AUDDATA* d = pt->GETAT(k)->m_pData;
            if (d)
                for (const AUDPIECE& pc : d->pieces)
                    if (pc.pBlock) AudBlockLoad(pc.pBlock);
        }
    }
    T().pTracks = p;
}

CINTTOAUDTRACKPTRDICT* CAUDTRANSPORT::GETTRACKS() { return T().pTracks; }

void CAUDTRANSPORT::ENABLESCRUBBING(BOOL b)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (!b == !t.bScrub) return;
    Advance();
    t.bScrub = b != FALSE;
    t.ready.clear();
    t.tail.clear();
    t.tLast = std::chrono::steady_clock::now();
    HwUpdate();
}

void CAUDTRANSPORT::SCRUBTO(LONG lSample)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    T().lScrubHead = std::max<LONG>(0, lSample);
}

LONG CAUDTRANSPORT::GETPOSITION()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (t.bScrub) return t.lScrubHead;
    if (t.bHw) return (LONG)std::min<int64_t>(0x7FFFFFFF, Fold(t, (int64_t)t.lHwStart + g_pAudHw->pfnPlayed() + t.lHwFix));
    if (!t.bCapture) Advance();
    return t.lPos;
}

void CAUDTRANSPORT::SETPOSITION(LONG lSample)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (t.bHw) {
        // the queued frames are dropped: the output starts again from there
        g_pAudHw->pfnStop();
        t.bHw = false;
        t.lPos = std::max<LONG>(0, lSample);
        HwUpdate();
    }
    t.lPos = std::max<LONG>(0, lSample);
    T().tLast = std::chrono::steady_clock::now();
}

BOOL CAUDTRANSPORT::ISPLAYING() { return T().bPlaying; }
BOOL CAUDTRANSPORT::ISRECORDING() { return T().bRecording; }

BOOL CAUDTRANSPORT::START()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (!t.bPlaying) {
        t.bPlaying = true;
        t.tLast = std::chrono::steady_clock::now();
        t.nCaptureDue = 0;
        HwUpdate();
    }
    return TRUE;
}

void CAUDTRANSPORT::STOP()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    Advance();
    DrainInputs();
    if (t.bRecording) STOPRECORD();
    t.bPlaying = false;
    HwUpdate();
}

BOOL CAUDTRANSPORT::STARTRECORD()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    DrainInputs();      // what came before the start is not part of the take
    for (int i = 0; i < AUD_MAXINPUTS; i++) t.inputs[i].take.clear();
    t.bRecording = true;
    t.lRecordStart = t.lPos;
    if (!t.bCapture && g_pAudHw && !t.bHwIn) t.bHwIn = g_pAudHw->pfnInStart();
    return TRUE;
}

void CAUDTRANSPORT::STOPRECORD()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (!t.bRecording) return;
    if (t.bHwIn) {
        g_pAudHw->pfnInStop();
        t.bHwIn = false;
    }
    DrainInputs();
    t.bRecording = false;
    FinishTakes();
}

void CAUDTRANSPORT::SETAUTOPUNCH(BOOL b) { T().bAutoPunch = b != FALSE; }

int CAUDTRANSPORT::GETTAKECOUNT() { return (int)T().takes.size(); }

CAUDEVENT* CAUDTRANSPORT::TAKETAKE(int i, int* pnTrack)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (i < 0 || i >= (int)t.takes.size() || !t.takes[i].first) return NULL;
    CAUDEVENT* p = t.takes[i].first;
    if (pnTrack) *pnTrack = t.takes[i].second;
    t.takes[i].first = NULL;
    return p;
}

void CAUDCHANNELS::GETINPUTMETERS(LONG* plLevels)
{
    if (!plLevels) return;
    std::lock_guard<std::recursive_mutex> g(AudLock());
    DrainInputs();
    for (int i = 0; i < g_aud.nInputs && i < AUD_MAXINPUTS; i++) {
        plLevels[i] = MeterLevel(T().inputs[i].nPeak);
        T().inputs[i].nPeak = 0;
    }
}

BOOL CAUDCHANNELS::ARMRECORD(int nInput, BOOL bArm)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (nInput < 0 || nInput >= std::max(1, g_aud.nInputs)) {
        AudSetLastError(AUDST_BADARG, 0);
        return FALSE;
    }
    // input 0 stands for all of them
    for (int i = 0; i < g_aud.nInputs && i < AUD_MAXINPUTS; i++)
        if (nInput == 0 || i == nInput) T().inputs[i].bArmed = bArm != FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
void AUDSETCAPTURE(BOOL bOn, int nInputs)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    t.captured.clear();
    t.nCaptureDue = 0;
    if (bOn && !t.bCapture) {
        t.pSavedInputs = g_aud.pInputs;
        t.nSavedInputs = g_aud.nInputs;
    }
    if (bOn) {
        nInputs = std::max(0, std::min<int>(nInputs, AUD_MAXINPUTS));
        t.captureInputs.assign((size_t)nInputs, AUDINPUT{ 0, 0, -1 });
        for (int i = 0; i < nInputs; i++) t.captureInputs[i].nDevice = i;
        g_aud.pInputs = nInputs ? t.captureInputs.data() : NULL;
        g_aud.nInputs = nInputs;
    } else if (t.bCapture) {
        g_aud.pInputs = t.pSavedInputs;
        g_aud.nInputs = t.nSavedInputs;
        t.captureInputs.clear();
    }
    for (INPUTSTATE& in : t.inputs) {
        in.pending.clear();
        in.take.clear();
        in.nPeak = 0;
        in.bArmed = false;
    }
    t.bCapture = bOn != FALSE;
}

void AUDADVANCECAPTURE(LONG nFrames)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (nFrames > 0) T().nCaptureDue += nFrames;
}

LONG AUDGETCAPTURED(LONG lFrom, short* pFrames, LONG nFrames)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    const std::vector<int16_t>& c = T().captured;
    LONG nHave = (LONG)(c.size() / 2);
    if (!pFrames) return nHave;
    if (lFrom < 0 || lFrom >= nHave || nFrames <= 0) return 0;
    LONG n = std::min(nFrames, nHave - lFrom);
    memcpy(pFrames, c.data() + (size_t)lFrom * 2, (size_t)n * 4);
    return n;
}

void AUDINJECTINPUT(int nInput, const short* pSamples, LONG nSamples) { AudInputSamples(nInput, pSamples, nSamples); }

void AudInputSamples(int nInput, const int16_t* pSamples, LONG nSamples)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (nInput < 0 || nInput >= g_aud.nInputs || nInput >= AUD_MAXINPUTS || !pSamples || nSamples <= 0) return;
    std::vector<int16_t>& v = T().inputs[nInput].pending;
    v.insert(v.end(), pSamples, pSamples + nSamples);
}

// ---------------------------------------------------------------------------
// Song playback: the song's audio events (clones, so edits while it plays
// cannot pull them away) on engine tracks, one per song track.
namespace {
struct SONGPLAY {
    CINTTOAUDTRACKPTRDICT dict;
    std::vector<CAUDTRACK*> tracks;
    std::vector<CAUDEVENT*> events;
    CINTTOAUDTRACKPTRDICT* pSaved = NULL;
    ~SONGPLAY()
    {
        for (CAUDEVENT* e : events) e->DESTROY();
        for (CAUDTRACK* t : tracks) delete t;
    }
};
SONGPLAY* s_pSong = NULL;
}

void AudSongPlayStop()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    s_bSongPlaying = false;
    T().nFix = 0;
    T().lLoopFrom = T().lLoopTo = 0;
    if (!s_pSong) return;
    CAUDTRANSPORT::STOP();
    CAUDTRANSPORT::SETTRACKS(s_pSong->pSaved);
    delete s_pSong;
    s_pSong = NULL;
}

// the song's audio as a clock: what was heard so far, while it plays
BOOL AudSongClock(LONG* plSample)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (!s_pSong || !T().bPlaying || T().bScrub) return FALSE;
    if (plSample) *plSample = CAUDTRANSPORT::GETPOSITION();
    return TRUE;
}

void AudSongPlayStart(const SEQAUDIOPLAY* p, int n, LONG lStartSample, BOOL (*pfnMidiSeconds)(double*))
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    AudSongPlayStop();
    if (n <= 0 || CAUDTRANSPORT::ISPLAYING()) return;
    SONGPLAY* s = new (std::nothrow) SONGPLAY;
    if (!s) return;
    try {
        for (int i = 0; i < n; i++) {
            CAUDTRACK* t = NULL;
            if (!s->dict.LOOKUP(p[i].nTrack, &t)) {
                t = new CAUDTRACK;
                s->tracks.push_back(t);
                t->SETOUTPUTCHANNEL(p[i].nOutChannel);
                t->SETVOLUMEPAN(p[i].nVolume, p[i].nPan);
                if (!s->dict.SETAT(p[i].nTrack, t)) throw std::bad_alloc();
            }
            CAUDEVENT* e = p[i].pAud->CREATECLONE();
            if (!e) throw std::bad_alloc();
            s->events.push_back(e);
            AudEventSetLevel(e, (LONG)AudEventGetLevel(e) + p[i].nVelPlus * 256);
            if (!t->ADD(e)) throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        delete s;
        AudSetLastError(AUDST_NOMEMORY, 0);
        return;
    }
    s->pSaved = CAUDTRANSPORT::GETTRACKS();
    s_pSong = s;
    CAUDTRANSPORT::SETTRACKS(&s->dict);
    CAUDTRANSPORT::SETPOSITION(lStartSample);
    CAUDTRANSPORT::START();
    T().nFix = 0;
    s_pfnMidiSeconds = pfnMidiSeconds;
    s_bSongPlaying = true;
}

// the song loops from lFrom to lTo (samples; lTo <= lFrom: it does not)
void AudSongPlayLoop(LONG lFrom, LONG lTo)
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    TRANSPORT& t = T();
    if (!s_pSong || lFrom < 0 || lTo <= lFrom) lFrom = lTo = 0;
    if (t.lLoopFrom == lFrom && t.lLoopTo == lTo) return;
    Advance();          // what was due played on the old loop
    t.lLoopFrom = lFrom;
    t.lLoopTo = lTo;
}
