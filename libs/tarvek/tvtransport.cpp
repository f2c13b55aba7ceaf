// The transport: the playback schedule, the timing thread, recording, step
// recording, echo and remote control. The timing thread only reads the schedule
// built here from the song on the caller's thread; the song itself is read and
// written on the caller's thread alone (START, IDLE, the pause hook). The input
// handler reads no song: it queues what it gets (recorded and step-recorded
// input alike) for IDLE, and filters and echoes on a copy of the song's
// settings that IDLE keeps up to date.
#include "tvmidiio.h"
#include "tvtransport.h"
#include "tvpayload.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <math.h>
#include <string.h>
#include <thread>
#include <vector>

CSEQ* CTRANSPORT::M_PSEQPLAY = NULL;

namespace {

enum { PRIO_OFF = 0, PRIO_SETUP = 1, PRIO_EVENT = 2 };

struct ITEM {
    double dSec;            // song seconds on the tempo map
    LONG lTick;
    DWORD dwMsg;            // short message; 0 for sysx
    int nPort;
    int nPrio;
    DWORD iSysx, cbSysx;    // into s.abSysx
    WORD wSpeakerHz = 0, wSpeakerMs = 0;   // a click on the PC speaker
    LONG lOnTick = -1;                      // a note-off: its note-on's tick
    const CTRACK* pOwner = NULL;            // the track it comes from; NULL for the metronome
};

// from dClockMs on, song time runs from dSec at dRate song seconds a second; it
// holds short of dMaxSec (an external clock's next tick)
struct SEGMENT { double dClockMs; double dSec; int nPass; double dRate; double dMaxSec = 1e300; };

struct PENDINGNOTE { int nCh, nKey; int iEvent; LONG lTick; int nPass; };

struct SOUNDING { int nPort; BYTE bCh, bKey; };

struct INMSG { DWORD dwMsg; double dMs; std::vector<BYTE> abSysx = {}; };

// joins the buffers of one input's system-exclusive messages
struct SYSXJOIN {
    void* pvSource;
    std::vector<BYTE> ab;
    BOOL bIn, bTooLong;
    double dStartMs;
};

// what of a track the schedule was built from; a change is picked up by IDLE
struct TRACKSTATE {
    const CTRACK* pTrack;
    int nPort, nChannel, nKeyPlus, nVelPlus;
    LONG lTimePlus;
    int nMute, nArchived;
    bool operator==(const TRACKSTATE&) const = default;
};

struct RECTAKE : public ISTREAMADVISESINK {
    void ONSTREAMDESTROYED(CSTREAM* p) override;
};

// watches the clips the schedule was built from; an edit is picked up by IDLE
struct CLIPWATCH : public ISTREAMADVISESINK, public ISTREAMEVENTSADVISESINK {
    void ONSTREAMDESTROYED(CSTREAM* p) override;
    void ONEVENTSINSERTED(CSTREAM* p, int, int) override { Edited(p); }
    void ONEVENTSREMOVED(CSTREAM* p, int, int) override { Edited(p); }
    void ONEVENTSEXCHANGED(CSTREAM* p, int, int) override { Edited(p); }
    void ONEVENTCHANGED(CSTREAM* p, int) override { Edited(p); }
    void Edited(CSTREAM* p);
};

struct WATCHED { CSTREAM* pClip; const CTRACK* pTrack; };  // the track it was scheduled for

struct STATE {
    std::recursive_mutex mtx;
    void* hWake = NULL;                 // the timing thread waits on it
    std::thread thread;
    BOOL bThreadRun = FALSE;
    std::atomic<bool> bThreadUp{false};

    BOOL bVirtual = FALSE;
    double dVirtualMs = 0;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    double dCpuSeconds = 0;

    // the song's audio as the clock (clock source 3): from dAudioMs0 on, the
    // clock runs with the samples heard from lAudio0; without an answer it runs
    // on from the last one at the system's pace
    BOOL bAudioClock = FALSE;
    LONG lAudio0 = 0, lAudioRate = 44100;
    double dAudioMs0 = 0, dAudioLastMs = 0, dAudioLastRaw = 0;

    // playback, guarded by mtx
    std::vector<ITEM> items;
    std::vector<BYTE> abSysx;
    size_t iNext = 0;
    BOOL bPlaying = FALSE, bEnded = FALSE, bPaused = FALSE;
    std::vector<SEGMENT> segs;          // the current one last
    BOOL bLoop = FALSE;
    double dLoopStartSec = 0, dLoopEndSec = 0, dEndSec = 0;
    LONG lLoopStart = 0, lLoopEnd = 0, lEnd = 0, lPauseTick = 0;
    size_t iLoopStart = 0;
    std::vector<ITEM> loopSetup;        // sent at each wrap: what is in force at the loop start
    BOOL bMetro = FALSE;
    LONG lMetroTo = 0;                  // the clicks are scheduled up to here (not included)
    std::vector<SOUNDING> sounding;
    std::vector<std::pair<int, int>> sustained;      // (port, channel) with the pedal down
    std::vector<std::pair<int, int>> usedChannels;   // (port, channel)
    std::vector<TRACKSTATE> trackStates;
    BOOL bZeroControllers = FALSE;
    LONG lFrom = 0, lScanFrom = 0;      // the schedule starts at lFrom and holds the events from lScanFrom on
    std::vector<WATCHED> watched;       // clips advised by watch
    CLIPWATCH watch;
    std::vector<const CTRACK*> edited;  // tracks with a watched clip changed since they were scheduled
    std::vector<ITEM> carried;          // note-offs kept over an edit's rebuild, by time

    // recording, guarded by mtx (the clips are touched on the caller's thread only)
    BOOL bRecordArmed = FALSE;
    int nRecordTrack = 0;
    BOOL bTimeFilter = FALSE;
    LONG lFilterFrom = 0, lFilterThru = 0;
    std::vector<INMSG> input;
    std::vector<SYSXJOIN> joins;
    CSTREAM* pRecClip = NULL;
    int nRecPass = -1;
    std::vector<PENDINGNOTE> pending;
    CSTREAMPTRARRAY lastRecorded;
    CSTREAM* pLastLoopTake = NULL;
    CSTREAM* pLastClip = NULL;          // the latest record clip, also after the stop
    RECTAKE sink;

    // the song's input settings, copied on the caller's thread for the input handler
    BOOL bInSettings = FALSE;
    SEQMIDIINFILTER inFilter = {};
    CMIDIECHO inEcho = {};

    // step recording: the input handler queues, the caller's thread inserts
    CSTREAM* pStepClip = NULL;
    HWND hwndStep = NULL;
    std::vector<DWORD> stepInput;
    LONG lStepPos = 0, lStepDur = 0;
    int nStepHeld = 0, nStepNotes = 0;

    // remote control and the last key
    BOOL bRemote = FALSE;
    HWND hwndRemote = NULL;
    int nShiftKey = -1;
    BOOL bShiftDown = FALSE;
    BYTE abRemoteHeld[128] = {};
    std::atomic<int> nLastKey{-1};

    // capture port
    BOOL bCapture = FALSE;
    std::vector<SEQCAPTURED> captured;
    PFNSEQPOSTHOOK pfnPost = NULL;
    CSEQ* pSeqNext = NULL;
    const BYTE* pSysxOut = NULL;        // the bytes of the sysx being sent, for the capture
    DWORD cbSysxOut = 0;
    std::vector<std::pair<size_t, std::vector<BYTE>>> capturedSysx;    // (capture index, bytes)
    TVSYSXTAP* pTap = NULL;             // a system-exclusive receive listening

    // MIDI sync out, copied from the song at each build
    BOOL bSyncClock = FALSE, bSyncSpp = FALSE, bSyncContinue = FALSE, bMmc = FALSE;
    int nSyncPort = 0, nMmcId = 0, nSmpteFormat = 0;
    BOOL bSyncRunning = FALSE;          // a start or continue went out, no stop since
    BOOL bMmcPlaying = FALSE;           // a machine-control play went out, no stop since
    double dLastClockSec = -1;          // the song time of the last clock sent this pass
    double dLoopClockSec = -1;          // what it is at a loop's wrap
    LONG lClockTo = 0;                  // the clocks are scheduled up to here (not included)

    // following an external MIDI clock (guarded by mtx; the input handler counts)
    BOOL bExt = FALSE, bExtHeld = FALSE, bExtLocate = FALSE;
    std::vector<double> extSec;         // the song time of each clock from the song's start
    LONG nExtClock = 0;                 // where the external clock stands, in clocks
    double dExtMs = 0, dExtRate = 1;    // when its last tick came; song seconds a second since

    // following MIDI time code (guarded by mtx): eight quarter frames make a time
    BOOL bMtc = FALSE, bMtcKnown = FALSE;
    BYTE abQf[8] = {};
    unsigned nQfSeen = 0;               // a bit per piece since the last piece 0
    double dMtcSec = 0, dMtcMs = 0;     // the song time of the last whole time, and when it came
    double dMtcRate = 1;
    LONG lMtcLocateTick = 0;            // where a jump of the time code moves the song
};

STATE& S()
{
    static STATE* p = new STATE;    // never destroyed: the device threads may outlive statics
    return *p;
}

std::atomic<int> s_nLocalOnPort{-1};

double RawMs(STATE& s)
{
    if (s.bVirtual) return s.dVirtualMs;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.t0).count();
}

// the transport's clock: the system's (or the virtual one), or the audio heard
double ClockMs(STATE& s)
{
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    double dRaw = RawMs(s);
    if (!s.bAudioClock) return dRaw;
    LONG l = 0;
    if (g_tvAudio.pfnAudioClock && g_tvAudio.pfnAudioClock(&l)) {
        double d = s.dAudioMs0 + (double)(l - s.lAudio0) * 1000.0 / s.lAudioRate;
        s.dAudioLastMs = std::max(s.dAudioLastMs, d);      // never backwards
        s.dAudioLastRaw = dRaw;
        return s.dAudioLastMs;
    }
    return s.dAudioLastMs + std::max(0.0, dRaw - s.dAudioLastRaw);
}

// with the audio as the clock the timing thread looks again this often, so a
// device running fast or slow is followed within that much of its drift
const double AUDIO_CLOCK_POLL_MS = 5;

void Post(STATE& s, HWND hwnd, UINT msg, UINT_PTR w, LONG_PTR l)
{
    if (s.pfnPost) s.pfnPost(hwnd, msg, w, l); else TvPost(hwnd, msg, w, l);
}

bool ItemBefore(const ITEM& a, const ITEM& b) { return a.lTick != b.lTick ? a.lTick < b.lTick : a.nPrio < b.nPrio; }

double SegClock(const SEGMENT& g, double dSec)
{
    if (dSec >= g.dMaxSec) return 1e300;
    return g.dClockMs + (dSec - g.dSec) * 1000.0 / g.dRate;
}

// the tempo ratio in effect (2.6 fixed point, 64 is the written tempo)
double RateOf(const CTEMPOMAP* pMap)
{
    int n = pMap->m_abRatio[pMap->m_nRatioInEffect >= 0 && pMap->m_nRatioInEffect < 3 ? pMap->m_nRatioInEffect : 0];
    return n > 0 ? n / 64.0 : 1.0;
}

void SendShort(STATE& s, int nPort, DWORD dwMsg, LONG lTick, double dDueMs)
{
    if (nPort < 0) return;          // audio outputs carry no MIDI
    BYTE bStatus = (BYTE)dwMsg;
    if ((bStatus & 0xF0) == 0x90 && ((dwMsg >> 16) & 0x7F)) {
        s.sounding.push_back(SOUNDING{nPort, (BYTE)(bStatus & 15), (BYTE)((dwMsg >> 8) & 0x7F)});
    } else if ((bStatus & 0xF0) == 0x80 || (bStatus & 0xF0) == 0x90) {
        BYTE bKey = (BYTE)((dwMsg >> 8) & 0x7F);
        for (size_t i = 0; i < s.sounding.size(); i++) {
            const SOUNDING& n = s.sounding[i];
            if (n.nPort == nPort && n.bCh == (bStatus & 15) && n.bKey == bKey) {
                s.sounding.erase(s.sounding.begin() + i);
                break;
            }
        }
    }
    if ((bStatus & 0xF0) == 0xB0 && ((dwMsg >> 8) & 0x7F) == 64) {
        std::pair<int, int> pc(nPort, bStatus & 15);
        auto it = std::find(s.sustained.begin(), s.sustained.end(), pc);
        BOOL bDown = ((dwMsg >> 16) & 0x7F) >= 64;
        if (bDown && it == s.sustained.end()) s.sustained.push_back(pc);
        if (!bDown && it != s.sustained.end()) s.sustained.erase(it);
    }
    TvRenderShort(nPort, dwMsg, lTick, dDueMs);
}

// every sounding note off and every held sustain pedal up: at stop, at a loop's
// wrap and at a pause nothing may go on sounding
void FlushNotes(STATE& s, LONG lTick, double dDueMs)
{
    std::vector<SOUNDING> v;
    v.swap(s.sounding);
    for (const SOUNDING& n : v) TvRenderShort(n.nPort, (DWORD)(0x80 | n.bCh) | ((DWORD)n.bKey << 8), lTick, dDueMs);
    std::vector<std::pair<int, int>> ped;
    ped.swap(s.sustained);
    for (const auto& pc : ped) TvRenderShort(pc.first, (DWORD)(0xB0 | pc.second) | (64u << 8), lTick, dDueMs);
}

void SpeakerClick(DWORD dwHz, DWORD dwMs, LONG lTick, double dDueMs)
{
    TvCapture(SEQCAPTURE_SPEAKER, dwHz, lTick, dDueMs);
    TvSpeakerClick(dwHz, dwMs);
}

void SendSysx(STATE& s, int nPort, const BYTE* p, DWORD cb, LONG lTick, double dDueMs)
{
    s.pSysxOut = p;
    s.cbSysxOut = cb;
    TvRenderLong(nPort, p, cb, lTick, dDueMs);
    s.pSysxOut = NULL;
    s.cbSysxOut = 0;
}

// the sync messages keep track of what the sync port was told
void SyncSent(STATE& s, const ITEM& it)
{
    switch (it.dwMsg & 0xFF) {
    case 0xF8: s.dLastClockSec = std::max(s.dLastClockSec, it.dSec); break;
    case 0xFA: case 0xFB: s.bSyncRunning = TRUE; break;
    case 0xFC: s.bSyncRunning = FALSE; break;
    }
}

void SendItem(STATE& s, const ITEM& it, double dDueMs)
{
    if (it.wSpeakerHz) SpeakerClick(it.wSpeakerHz, it.wSpeakerMs, it.lTick, dDueMs);
    else if (it.dwMsg) {
        // a clock not after the last one of the pass went out before a rebuild, or
        // lies before the position the slave was told
        if (it.dwMsg == 0xF8 && it.dSec <= s.dLastClockSec) return;
        if ((it.dwMsg & 0xFF) >= 0xF0) SyncSent(s, it);
        SendShort(s, it.nPort, it.dwMsg, it.lTick, dDueMs);
    } else if (it.cbSysx) SendSysx(s, it.nPort, &s.abSysx[it.iSysx], it.cbSysx, it.lTick, dDueMs);
}

// MIDI machine control: a command with its data, to the song's unit
void SendMmc(STATE& s, std::initializer_list<BYTE> cmd, LONG lTick, double dDueMs)
{
    std::vector<BYTE> ab{0xF0, 0x7F, (BYTE)s.nMmcId, 0x06};
    ab.insert(ab.end(), cmd.begin(), cmd.end());
    ab.push_back(0xF7);
    SendSysx(s, s.nSyncPort, ab.data(), (DWORD)ab.size(), lTick, dDueMs);
}

// the stop the sync port gets when playback ends or is stopped
void SyncStop(STATE& s, LONG lTick, double dDueMs)
{
    if (s.bSyncRunning) TvRenderShort(s.nSyncPort, 0xFC, lTick, dDueMs);
    if (s.bMmcPlaying) SendMmc(s, {0x01}, lTick, dDueMs);
    s.bSyncRunning = s.bMmcPlaying = FALSE;
}

// Sends what is due at dNowMs; answers the clock time of the next thing to do.
double Service(STATE& s, double dNowMs)
{
    const double INF = 1e300;
    while (s.bPlaying && !s.bPaused && !s.bExtLocate && !s.segs.empty()) {
        SEGMENT& g = s.segs.back();
        double dBound = s.bLoop ? s.dLoopEndSec : s.dEndSec;
        auto within = [&](const ITEM& it) { return s.bLoop ? it.dSec < dBound : it.dSec <= dBound; };
        const ITEM* p = NULL;
        if (s.iNext < s.items.size() && within(s.items[s.iNext])) p = &s.items[s.iNext];
        BOOL bCarried = !s.carried.empty() && within(s.carried.front()) && (!p || !ItemBefore(*p, s.carried.front()));
        if (bCarried) p = &s.carried.front();
        if (p) {
            double dDue = SegClock(g, p->dSec);
            if (dDue > dNowMs) return dDue;
            SendItem(s, *p, dDue);
            if (bCarried) s.carried.erase(s.carried.begin());
            else s.iNext++;
            continue;
        }
        double dDue = SegClock(g, dBound);
        if (dDue > dNowMs) return dDue;
        if (s.bLoop) {
            FlushNotes(s, s.lLoopEnd, dDue);
            s.carried.clear();
            s.segs.push_back(SEGMENT{dDue, s.dLoopStartSec, g.nPass + 1, g.dRate});
            s.dLastClockSec = s.dLoopClockSec;
            for (const ITEM& it : s.loopSetup) SendItem(s, it, dDue);
            s.iNext = s.iLoopStart;
        } else {
            FlushNotes(s, s.lEnd, dDue);
            SyncStop(s, s.lEnd, dDue);
            s.bPlaying = FALSE;
            s.bEnded = TRUE;
        }
    }
    return INF;
}

void ThreadMain()
{
    STATE& s = S();
    s.bThreadUp = true;
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    // the system's timed waits may be coarse (whole milliseconds on Windows): an
    // event due within the send-ahead goes out at once, early by at most that
    // much instead of late by most of a wait
    const double dAhead = TvSendAheadMs();
    while (s.bThreadRun) {
        double dNow = ClockMs(s);
        double dNext = Service(s, dNow + dAhead);
        if (!s.bThreadRun) break;
        double dWait = dNext >= 1e299 ? -1.0 : dNext - dNow;
        if (s.bAudioClock && s.bPlaying && (dWait < 0 || dWait > AUDIO_CLOCK_POLL_MS)) dWait = AUDIO_CLOCK_POLL_MS;
        lock.unlock();
        TvWakeWait(s.hWake, dWait);
        lock.lock();
    }
    s.dCpuSeconds += TvThreadCpuSeconds();
}

void StartThread(STATE& s)
{
    if (s.bVirtual || s.thread.joinable()) return;
    if (!s.hWake) s.hWake = TvWakeCreate();
    TvTimerPrecision(TRUE);
    s.bThreadRun = TRUE;
    s.bThreadUp = false;
    s.thread = std::thread(ThreadMain);
    // a new thread may take a while to run its first line (milliseconds under Wine)
    for (int i = 0; i < 1000 && !s.bThreadUp; i++) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// the ports are found and the timing thread is up before a start reads its
// clock: either may take milliseconds the first time (tens under Wine), which
// would make the first events late
void PrepareStart(STATE& s)
{
    SEQGETTHEMIDIOUTDEVICES();
    StartThread(s);
}

void StopThread(STATE& s, std::unique_lock<std::recursive_mutex>& lock)
{
    if (!s.thread.joinable()) return;
    s.bThreadRun = FALSE;
    TvWakeSignal(s.hWake);
    lock.unlock();
    s.thread.join();
    lock.lock();
    TvTimerPrecision(FALSE);
}

// ---------------------------------------------------------------------------
// Building the schedule (caller's thread).

DWORD Msg(int nStatus, int n1, int n2) { return (DWORD)(nStatus & 0xFF) | ((DWORD)(n1 & 0x7F) << 8) | ((DWORD)(n2 & 0x7F) << 16); }
int Clamp(int n, int lo, int hi) { return n < lo ? lo : n > hi ? hi : n; }

struct CHASE {
    int anPatch[16], anBank[16], anWheel[16], anChanAft[16];
    short aanCtrl[16][128];
    CHASE()
    {
        for (int c = 0; c < 16; c++) {
            anPatch[c] = anBank[c] = anWheel[c] = anChanAft[c] = -1;
            for (int k = 0; k < 128; k++) aanCtrl[c][k] = -1;
        }
    }
};

void AddPatch(std::vector<ITEM>& v, const ITEM& base, int nCh, int nBank, int nPatch, int nPort)
{
    CINSTRUMENT* pInstr = CTHEINSTRMAP::GET(nPort, nCh);
    int nMethod = pInstr ? pInstr->GETBANKSELECT() : BANKSELECT_NORMAL;
    ITEM it = base;
    if (nBank >= 0) {
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL0) {
            it.dwMsg = Msg(0xB0 | nCh, 0, nMethod == BANKSELECT_NORMAL ? (nBank >> 7) : nBank);
            v.push_back(it);
        }
        if (nMethod == BANKSELECT_NORMAL || nMethod == BANKSELECT_CTRL32) {
            it.dwMsg = Msg(0xB0 | nCh, 32, nBank);
            v.push_back(it);
        }
        if (nMethod == BANKSELECT_PATCH100) {
            it.dwMsg = Msg(0xC0 | nCh, 100 + Clamp(nBank, 0, 27), 0);
            v.push_back(it);
        }
    }
    it.dwMsg = Msg(0xC0 | nCh, nPatch, 0);
    v.push_back(it);
}

BOOL EventToItems(STATE& s, std::vector<ITEM>& v, const CEVENT& e, const CTRACK* pTrack, LONG lTick, const CTEMPOMAP* pMap)
{
    int nCh = pTrack->m_nChannel >= 0 ? pTrack->m_nChannel : e.GETCHANNEL();
    int nPort = pTrack->m_nPort;
    ITEM it{pMap->TICK2SECONDS(lTick), lTick, 0, nPort, PRIO_EVENT, 0, 0};
    it.pOwner = pTrack;
    switch (e.GETKIND()) {
    case EVK_NOTE: {
        int nKey = Clamp(e.GETKEY() + pTrack->m_nKeyPlus, 0, 127);
        int nVel = e.GETVELOCITY();
        if (nVel == 0) return TRUE;
        nVel = Clamp(nVel + pTrack->m_nVelPlus, 1, 127);
        it.dwMsg = Msg(0x90 | nCh, nKey, nVel);
        v.push_back(it);
        LONG lOff = lTick + (e.GETDURATION() > 0 ? e.GETDURATION() : 1);
        ITEM off{pMap->TICK2SECONDS(lOff), lOff, Msg(0x80 | nCh, nKey, 0), nPort, PRIO_OFF, 0, 0};
        off.lOnTick = lTick;
        off.pOwner = pTrack;
        v.push_back(off);
        return TRUE;
    }
    case EVK_KEYAFT:
        it.dwMsg = Msg(0xA0 | nCh, Clamp(e.GETKEY() + pTrack->m_nKeyPlus, 0, 127), e.GETVELOCITY());
        break;
    case EVK_CONTROL: it.dwMsg = Msg(0xB0 | nCh, e.GETKEY(), e.GETVELOCITY()); break;
    case EVK_CHANAFT: it.dwMsg = Msg(0xD0 | nCh, e.GETKEY(), 0); break;
    case EVK_WHEEL: it.dwMsg = Msg(0xE0 | nCh, e.GETWHEEL() & 0x7F, e.GETWHEEL() >> 7); break;
    case EVK_PATCH: AddPatch(v, it, nCh, e.GETBANK(), e.GETPATCH(), nPort); return TRUE;
    case EVK_SYSX: {
        DWORD cb = e.GETSYSXLENGTH();
        const BYTE* p = e.GETSYSXDATA();
        if (e.ISSYSXBANKREF()) {        // the bank's bytes, on the bank's port
            CSYSXBANK* pBank = NULL;
            if (!pTrack->m_pSeq || !pTrack->m_pSeq->m_sysxBanks.LOOKUP(e.GETSYSXBANK(), &pBank)) return TRUE;
            cb = pBank->m_cbData;
            p = pBank->m_pData;
            it.nPort = pBank->m_wPort;
        }
        if (!cb || !p) return TRUE;
        it.iSysx = (DWORD)s.abSysx.size();
        it.cbSysx = cb;
        s.abSysx.insert(s.abSysx.end(), p, p + cb);
        break;
    }
    default: return TRUE;
    }
    v.push_back(it);
    return TRUE;
}

void ChaseEvent(CHASE& c, const CEVENT& e, int nCh)
{
    switch (e.GETKIND()) {
    case EVK_PATCH: c.anPatch[nCh] = e.GETPATCH(); c.anBank[nCh] = e.GETBANK(); break;
    case EVK_CONTROL: c.aanCtrl[nCh][e.GETKEY()] = (short)e.GETVELOCITY(); break;
    case EVK_WHEEL: c.anWheel[nCh] = e.GETWHEEL(); break;
    case EVK_CHANAFT: c.anChanAft[nCh] = e.GETKEY(); break;
    }
}

// the track's own settings, then what its events before lFrom left in force
void AddTrackSetup(std::vector<ITEM>& v, const CTRACK* pTrack, LONG lFrom, double dSec, BOOL bChase)
{
    int nPort = pTrack->m_nPort;
    ITEM base{dSec, lFrom, 0, nPort, PRIO_SETUP, 0, 0};
    base.pOwner = pTrack;
    CHASE c;
    if (bChase) {
        for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++) {
            const CSTREAM* p = pTrack->m_streams[i];
            for (int k = 0; k < p->GETCOUNT(); k++) {
                const CEVENT& e = p->GETAT(k);
                if (!e.ISMIDI() || e.GETTIME() + pTrack->m_lTimePlus >= lFrom) continue;
                ChaseEvent(c, e, pTrack->m_nChannel >= 0 ? pTrack->m_nChannel : e.GETCHANNEL());
            }
        }
    }
    if (pTrack->m_nChannel >= 0) {
        int nCh = pTrack->m_nChannel;
        if (pTrack->m_nPatch >= 0 && c.anPatch[nCh] < 0) AddPatch(v, base, nCh, pTrack->m_nBank, pTrack->m_nPatch, nPort);
        if (pTrack->m_nVolume >= 0 && c.aanCtrl[nCh][7] < 0) { base.dwMsg = Msg(0xB0 | nCh, 7, pTrack->m_nVolume); v.push_back(base); }
        if (pTrack->m_nPan >= 0 && c.aanCtrl[nCh][10] < 0) { base.dwMsg = Msg(0xB0 | nCh, 10, pTrack->m_nPan); v.push_back(base); }
    }
    for (int nCh = 0; nCh < 16; nCh++) {
        if (c.anPatch[nCh] >= 0) AddPatch(v, base, nCh, c.anBank[nCh], c.anPatch[nCh], nPort);
        for (int k = 0; k < 128; k++) {
            if (c.aanCtrl[nCh][k] >= 0) { base.dwMsg = Msg(0xB0 | nCh, k, c.aanCtrl[nCh][k]); v.push_back(base); }
        }
        if (c.anWheel[nCh] >= 0) { base.dwMsg = Msg(0xE0 | nCh, c.anWheel[nCh] & 0x7F, c.anWheel[nCh] >> 7); v.push_back(base); }
        if (c.anChanAft[nCh] >= 0) { base.dwMsg = Msg(0xD0 | nCh, c.anChanAft[nCh], 0); v.push_back(base); }
    }
}

enum { SPEAKER_FIRST_HZ = 1500, SPEAKER_OTHER_HZ = 1000, SPEAKER_MIN_MS = 10, SPEAKER_MAX_MS = 100 };

// the speaker's click lasts the click's length, within bounds: it holds the speaker
WORD SpeakerMs(double dClickMs) { return (WORD)Clamp((int)(dClickMs + 0.5), SPEAKER_MIN_MS, SPEAKER_MAX_MS); }

void AddMetronome(std::vector<ITEM>& v, const CSEQ* pSeq, LONG lFrom, LONG lTo)
{
    const SEQMETRONOME& m = pSeq->m_metronome;
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    LONG lDur = (LONG)m.wClickDuration * (pSeq->m_wMetroDurationUnit ? pSeq->m_wMetroDurationUnit : 1);
    if (lDur <= 0) lDur = 1;
    int nCh = m.wChannel & 15;
    LONG t = pSeq->m_meterMap.TICKNEXTBEAT(lFrom > 0 ? lFrom - 1 : -1);
    if (lFrom == 0) t = 0;
    for (int nGuard = 0; t < lTo && nGuard < 1000000; nGuard++) {
        int nMeas, nBeat, nTick;
        pSeq->m_meterMap.TICK2MBT(t, &nMeas, &nBeat, &nTick);
        BOOL bFirst = m.wAccent && nBeat == 1 && nTick == 0;
        int nKey = bFirst ? m.wFirstKey : m.wOtherKey;
        int nVel = bFirst ? m.wFirstVel : m.wOtherVel;
        double dSec = pMap->TICK2SECONDS(t), dOffSec = pMap->TICK2SECONDS(t + lDur);
        if (m.wMidiNote) {
            v.push_back(ITEM{dSec, t, Msg(0x90 | nCh, nKey, Clamp(nVel, 1, 127)), (int)m.wPort, PRIO_EVENT, 0, 0, 0, 0});
            v.push_back(ITEM{dOffSec, t + lDur, Msg(0x80 | nCh, nKey, 0), (int)m.wPort, PRIO_OFF, 0, 0, 0, 0, t});
        }
        if (m.wSpeaker)
            v.push_back(ITEM{dSec, t, 0, 0, PRIO_EVENT, 0, 0, (WORD)(bFirst ? SPEAKER_FIRST_HZ : SPEAKER_OTHER_HZ),
                             SpeakerMs((dOffSec - dSec) * 1000.0)});
        LONG tNext = pSeq->m_meterMap.TICKNEXTBEAT(t);
        if (tNext <= t) break;
        t = tNext;
    }
}

// merges sorted items that all lie at or after lFrom into the part not yet sent
void MergeTail(STATE& s, std::vector<ITEM>& v, LONG lFrom)
{
    std::stable_sort(v.begin(), v.end(), ItemBefore);
    auto tail = std::lower_bound(s.items.begin() + s.iNext, s.items.end(), lFrom,
                                 [](const ITEM& a, LONG t) { return a.lTick < t; });
    size_t iTail = tail - s.items.begin(), iMid = s.items.size();
    s.items.insert(s.items.end(), v.begin(), v.end());
    std::inplace_merge(s.items.begin() + iTail, s.items.begin() + iMid, s.items.end(), ItemBefore);
}

// The clicks are scheduled this far ahead of the song's end (quarter notes), and
// kept this far ahead of the playing position beyond it, a stretch at a time.
enum { METRO_AHEAD_QN = 100, METRO_STRETCH_QN = 16 };

// the locate delay's unit: the song position's recipient gets that long to get there
enum { SYNC_LOCATE_UNIT_MS = 100 };

// adds the next stretch of clicks when playback has come within reach of the last
// one scheduled; at most one stretch a call
void ExtendMetronome(STATE& s, const CSEQ* pSeq, LONG lTick)
{
    LONG lQuarter = pSeq->m_nTimebase;
    if (!s.bMetro || s.bLoop || s.lMetroTo >= s.lEnd || s.lMetroTo - lTick > METRO_AHEAD_QN * lQuarter) return;
    LONG lTo = std::min<LONG>(s.lEnd, s.lMetroTo + METRO_STRETCH_QN * lQuarter);
    std::vector<ITEM> v;
    AddMetronome(v, pSeq, s.lMetroTo, lTo);
    // nothing at or after the old reach has gone out yet: only that tail is merged
    MergeTail(s, v, s.lMetroTo);
    s.lMetroTo = lTo;
}

// ---------------------------------------------------------------------------
// MIDI sync: 24 clocks a quarter note, song positions in sixteenths (6 clocks).

LONG ClockTick(const CSEQ* pSeq, LONG k) { return (LONG)((long long)k * pSeq->m_nTimebase / 24); }
LONG ClockAtOrAfter(const CSEQ* pSeq, LONG lTick) { return (LONG)(((long long)lTick * 24 + pSeq->m_nTimebase - 1) / pSeq->m_nTimebase); }
LONG SixteenthAtOrAfter(const CSEQ* pSeq, LONG lTick) { return (ClockAtOrAfter(pSeq, lTick) + 5) / 6; }

// the song time of clock k; between two ticks when the timebase is no multiple of 24
double ClockSec(const CSEQ* pSeq, LONG k)
{
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    LONG t = ClockTick(pSeq, k);
    int nRest = (int)((long long)k * pSeq->m_nTimebase % 24);
    double d = pMap->TICK2SECONDS(t);
    if (nRest) d += (pMap->TICK2SECONDS(t + 1) - d) * nRest / 24.0;
    return d;
}

// where the clocks may stop being scheduled ahead: like the metronome's reach
LONG SyncReach(const STATE& s, const CSEQ* pSeq, LONG lFrom)
{
    if (s.bLoop) return s.lLoopEnd;
    return std::min<LONG>(s.lEnd, std::max<LONG>(lFrom, pSeq->GETENDTIME()) + METRO_AHEAD_QN * pSeq->m_nTimebase);
}

void AddClocks(STATE& s, std::vector<ITEM>& v, const CSEQ* pSeq, LONG lFrom, LONG lTo)
{
    for (LONG k = ClockAtOrAfter(pSeq, lFrom); ClockTick(pSeq, k) < lTo; k++)
        v.push_back(ITEM{ClockSec(pSeq, k), ClockTick(pSeq, k), 0xF8, s.nSyncPort, PRIO_EVENT, 0, 0});
}

// A slave told a position runs from that sixteenth: a start at lFrom sends no
// clock before it
double ClockSecBefore(const CSEQ* pSeq, LONG lFrom)
{
    return lFrom > 0 ? ClockSec(pSeq, SixteenthAtOrAfter(pSeq, lFrom) * 6 - 1) : -1;
}

// the external clock's times up to lTo (and one clock on)
void ExtendExtTable(STATE& s, const CSEQ* pSeq, LONG lTo)
{
    LONG kTo = ClockAtOrAfter(pSeq, lTo) + 1;
    for (LONG k = (LONG)s.extSec.size(); k <= kTo; k++) s.extSec.push_back(ClockSec(pSeq, k));
}

// the segment an external clock at clock nExtClock makes: it runs on at the
// clock's last rate and holds at the next clock
SEGMENT ExtSegment(const STATE& s, double dMs, int nPass)
{
    LONG n = (LONG)s.extSec.size();
    LONG k = std::min<LONG>(s.nExtClock, n - 1);
    double dSec = s.extSec[k];
    double dMax = s.bExtHeld ? dSec : s.extSec[std::min<LONG>(k + 1, n - 1)];
    return SEGMENT{dMs, dSec, nPass, s.dExtRate > 0 ? s.dExtRate : 1.0, dMax > dSec ? dMax : dSec};
}

// how far the song runs on past the last time code when no more comes
const double MTC_HOLD_SEC = 0.1;
// a time code this far from where the song stands moves it there
const double MTC_JUMP_SEC = 0.25;

SEGMENT MtcSegment(const STATE& s, int nPass)
{
    return SEGMENT{s.dMtcMs, s.dMtcSec, nPass, s.dMtcRate, s.dMtcSec + MTC_HOLD_SEC};
}

// the sync messages at a start from lFrom: a song position before (sent at
// once), then a start or continue with the first clock, and machine control's
// locate and play. Answers when playback begins (the locate delay on).
double SyncStart(STATE& s, CSEQ* pSeq, LONG lFrom, double dMs)
{
    const SEQMIDIOUTSYNC& sy = pSeq->m_midiOutSync;
    std::vector<ITEM> v;
    BOOL bLocated = FALSE;
    if (s.bSyncSpp && lFrom > 0) {
        LONG n = std::min<LONG>(SixteenthAtOrAfter(pSeq, lFrom), 0x3FFF);
        TvRenderShort(s.nSyncPort, Msg(0xF2, n & 0x7F, n >> 7), lFrom, dMs);
        bLocated = TRUE;
    }
    if (s.bMmc) {
        HMSF h;
        pSeq->m_pTempoMap->FRAME2HMSF(pSeq->m_pTempoMap->TICK2FRAME(lFrom), &h);
        SendMmc(s, {0x44, 0x06, 0x01, (BYTE)(((s.nSmpteFormat & 3) << 5) | (h.h & 0x1F)), (BYTE)h.m, (BYTE)h.s, (BYTE)h.f, 0}, lFrom, dMs);
        bLocated = TRUE;
    }
    if (bLocated && pSeq->m_nClockSource != 1) dMs += sy.wLocateDelay * (double)SYNC_LOCATE_UNIT_MS;
    ITEM it{pSeq->m_pTempoMap->TICK2SECONDS(lFrom), lFrom, 0, s.nSyncPort, PRIO_SETUP, 0, 0};
    if (s.bSyncClock) {
        it.dwMsg = lFrom > 0 && s.bSyncContinue ? 0xFB : 0xFA;
        v.push_back(it);
    }
    if (s.bMmc) {
        static const BYTE s_abPlay[] = {0xF0, 0x7F, 0, 0x06, 0x02, 0xF7};
        it.dwMsg = 0;
        it.iSysx = (DWORD)s.abSysx.size();
        it.cbSysx = sizeof s_abPlay;
        s.abSysx.insert(s.abSysx.end(), s_abPlay, s_abPlay + sizeof s_abPlay);
        s.abSysx[it.iSysx + 2] = (BYTE)s.nMmcId;
        v.push_back(it);
        s.bMmcPlaying = TRUE;
    }
    // before the tracks' setup at lFrom
    s.items.insert(s.items.begin() + s.iNext, v.begin(), v.end());
    if (s.iLoopStart > s.iNext || (s.iLoopStart == s.iNext && s.lLoopStart >= lFrom)) s.iLoopStart += v.size();
    return dMs;
}

// a loop's wrap tells the sync port the loop's start, as a start there would
void AddLoopSync(STATE& s, const CSEQ* pSeq)
{
    ITEM it{s.dLoopStartSec, s.lLoopStart, 0, s.nSyncPort, PRIO_SETUP, 0, 0};
    std::vector<ITEM> v;
    if (s.bSyncClock) { it.dwMsg = 0xFC; v.push_back(it); }
    if (s.bSyncSpp && s.lLoopStart > 0) {
        LONG n = std::min<LONG>(SixteenthAtOrAfter(pSeq, s.lLoopStart), 0x3FFF);
        it.dwMsg = Msg(0xF2, n & 0x7F, n >> 7);
        v.push_back(it);
    }
    if (s.bSyncClock) { it.dwMsg = s.lLoopStart > 0 && s.bSyncContinue ? 0xFB : 0xFA; v.push_back(it); }
    if (s.bMmc) {
        HMSF h;
        pSeq->m_pTempoMap->FRAME2HMSF(pSeq->m_pTempoMap->TICK2FRAME(s.lLoopStart), &h);
        BYTE ab[] = {0xF0, 0x7F, (BYTE)s.nMmcId, 0x06, 0x44, 0x06, 0x01, (BYTE)(((s.nSmpteFormat & 3) << 5) | (h.h & 0x1F)),
                     (BYTE)h.m, (BYTE)h.s, (BYTE)h.f, 0, 0xF7,
                     0xF0, 0x7F, (BYTE)s.nMmcId, 0x06, 0x02, 0xF7};        // locate, then play
        it.dwMsg = 0;
        for (DWORD i = 0, cb = 13; i < sizeof ab; i += cb, cb = sizeof ab - 13) {
            it.iSysx = (DWORD)s.abSysx.size();
            it.cbSysx = cb;
            s.abSysx.insert(s.abSysx.end(), ab + i, ab + i + cb);
            v.push_back(it);
        }
    }
    s.loopSetup.insert(s.loopSetup.begin(), v.begin(), v.end());
}

// the next stretch of clocks (and of the external clock's times) when playback
// has come within reach of the last one scheduled
void ExtendSync(STATE& s, const CSEQ* pSeq, LONG lTick)
{
    LONG lQuarter = pSeq->m_nTimebase;
    if (s.bLoop || s.lClockTo >= s.lEnd || s.lClockTo - lTick > METRO_AHEAD_QN * lQuarter) return;
    LONG lTo = std::min<LONG>(s.lEnd, s.lClockTo + METRO_STRETCH_QN * lQuarter);
    if (s.bSyncClock) {
        std::vector<ITEM> v;
        AddClocks(s, v, pSeq, s.lClockTo, lTo);
        MergeTail(s, v, s.lClockTo);
    }
    if (s.bExt) ExtendExtTable(s, pSeq, lTo);
    s.lClockTo = lTo;
}

void Watch(STATE& s, CSTREAM* p, const CTRACK* pTrack)
{
    for (const WATCHED& w : s.watched) if (w.pClip == p) return;
    if (!p->ADVISE(&s.watch)) return;
    if (!p->ADVISEEVENTS(&s.watch)) { p->UNADVISE(&s.watch); return; }
    s.watched.push_back(WATCHED{p, pTrack});
}

void Unwatch(STATE& s)
{
    for (const WATCHED& w : s.watched) { w.pClip->UNADVISEEVENTS(&s.watch); w.pClip->UNADVISE(&s.watch); }
    s.watched.clear();
    s.edited.clear();
}

void MarkEdited(STATE& s, const CTRACK* pTrack)
{
    if (pTrack && std::find(s.edited.begin(), s.edited.end(), pTrack) == s.edited.end()) s.edited.push_back(pTrack);
}

// the sinks run on the thread that changes the clip; they only take note
void CLIPWATCH::ONSTREAMDESTROYED(CSTREAM* p)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    for (size_t i = 0; i < s.watched.size(); i++)
        if (s.watched[i].pClip == p) {
            MarkEdited(s, s.watched[i].pTrack);
            s.watched.erase(s.watched.begin() + i);
            break;
        }
}

void CLIPWATCH::Edited(CSTREAM* p)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    for (const WATCHED& w : s.watched) if (w.pClip == p) MarkEdited(s, w.pTrack);
}

// the clip's events from lScanFrom on; the clip is watched from now on
void AddClipItems(STATE& s, std::vector<ITEM>& v, CSTREAM* p, const CTRACK* pTrack, LONG lScanFrom, const CTEMPOMAP* pMap)
{
    if (p == s.pRecClip || p == s.pStepClip) return;
    Watch(s, p, pTrack);
    for (int j = p->INDEXFORTIMEGE(lScanFrom - pTrack->m_lTimePlus); j < p->GETCOUNT(); j++) {
        const CEVENT& e = p->GETAT(j);
        LONG t = e.GETTIME() + pTrack->m_lTimePlus;
        if (t < lScanFrom) continue;
        if (e.ISMIDI()) {
            std::pair<int, int> pc(pTrack->m_nPort, pTrack->m_nChannel >= 0 ? pTrack->m_nChannel : e.GETCHANNEL());
            if (std::find(s.usedChannels.begin(), s.usedChannels.end(), pc) == s.usedChannels.end()) s.usedChannels.push_back(pc);
        }
        EventToItems(s, v, e, pTrack, t, pMap);
    }
}

BOOL Playable(const CTRACK* pTrack) { return pTrack && !pTrack->m_bMute && !pTrack->m_bArchived && pTrack->m_nPort >= 0; }

void SnapTracks(const CSEQ* pSeq, std::vector<TRACKSTATE>* pv)
{
    pv->clear();
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = pSeq->m_tracks[i];
        pv->push_back(TRACKSTATE{t, t->m_nPort, t->m_nChannel, t->m_nKeyPlus, t->m_nVelPlus, t->m_lTimePlus, t->m_bMute, t->m_bArchived});
    }
}

BOOL ShouldLoop(const CSEQ* pSeq, LONG lFrom)
{
    const SEQSHUTTLE& sh = pSeq->m_shuttle;
    return sh.wStopAt && sh.wRewindTo && sh.wRestart && pSeq->m_nClockSource == 0
        && sh.lStopAt > sh.lRewindTo && lFrom < sh.lStopAt;
}

// where playback stops, for a schedule built from s.lFrom
void SetEnd(STATE& s, const CSEQ* pSeq)
{
    LONG lFrom = s.lFrom;
    s.lEnd = pSeq->GETENDTIME();
    if (pSeq->m_shuttle.wStopAt && pSeq->m_shuttle.lStopAt >= lFrom && pSeq->m_shuttle.lStopAt < s.lEnd) s.lEnd = pSeq->m_shuttle.lStopAt;
    if (s.bRecordArmed && !pSeq->m_shuttle.wStopAt) s.lEnd = SEQ_MAXTIME;   // recording runs until stopped
    if (s.lEnd < lFrom) s.lEnd = lFrom;
    s.dEndSec = pSeq->m_pTempoMap->TICK2SECONDS(s.lEnd);
}

// the song's audio loops where the MIDI does
void AnnounceAudioLoop(const STATE& s, const CSEQ* pSeq)
{
    if (!g_tvAudio.pfnPlayLoop) return;
    LONG lRate = SEQGETSAMPLERATE();
    if (s.bLoop) g_tvAudio.pfnPlayLoop(pSeq->m_pTempoMap->TICK2SAMPLE(s.lLoopStart, lRate), pSeq->m_pTempoMap->TICK2SAMPLE(s.lLoopEnd, lRate));
    else g_tvAudio.pfnPlayLoop(0, 0);
}

// Builds the schedule from lFrom (with the loop's span when it loops); the segment
// starts at dClockMs.
void BuildSchedule(STATE& s, CSEQ* pSeq, LONG lFrom, double dClockMs, BOOL bChase, int nPass)
{
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    s.items.clear();
    s.abSysx.clear();
    s.usedChannels.clear();
    s.bLoop = ShouldLoop(pSeq, lFrom);
    s.lLoopStart = pSeq->m_shuttle.lRewindTo;
    s.lLoopEnd = pSeq->m_shuttle.lStopAt;
    LONG lScanFrom = s.bLoop ? std::min(lFrom, s.lLoopStart) : lFrom;
    s.lScanFrom = lScanFrom;
    s.lFrom = lFrom;
    SetEnd(s, pSeq);
    std::vector<ITEM>& v = s.items;
    double dFromSec = pMap->TICK2SECONDS(lFrom);
    s.dLoopStartSec = pMap->TICK2SECONDS(s.lLoopStart);
    s.loopSetup.clear();
    s.carried.clear();
    Unwatch(s);
    SnapTracks(pSeq, &s.trackStates);
    const SEQMIDIOUTSYNC& sy = pSeq->m_midiOutSync;
    s.bSyncClock = sy.wClock != 0;
    s.bSyncSpp = sy.wSongPointer != 0;
    s.bSyncContinue = sy.wContinue != 0;
    s.bMmc = sy.wMachineControl != 0;
    s.nSyncPort = sy.wSyncPort;
    s.nMmcId = sy.wMmcId & 0x7F;
    s.nSmpteFormat = pMap->m_nSmpteFormat;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* pTrack = pSeq->m_tracks[i];
        if (!Playable(pTrack)) continue;
        AddTrackSetup(v, pTrack, lFrom, dFromSec, bChase);
        // each pass of a loop starts as playback would start at the loop start
        if (s.bLoop) AddTrackSetup(s.loopSetup, pTrack, s.lLoopStart, s.dLoopStartSec, pSeq->m_midiOutSync.wSearchback);
        for (int k = 0; k < pTrack->m_streams.GETCOUNT(); k++) AddClipItems(s, v, pTrack->m_streams[k], pTrack, lScanFrom, pMap);
    }
    const SEQMETRONOME& m = pSeq->m_metronome;
    s.bMetro = (m.wMidiNote || m.wSpeaker) && (m.wPlayback || (s.bRecordArmed && m.wRecording));
    if (s.bMetro) {
        // past the song's end the clicks are added as playback gets there (ExtendMetronome)
        s.lMetroTo = s.bLoop ? s.lLoopEnd
                             : std::min<LONG>(s.lEnd, std::max<LONG>(lFrom, pSeq->GETENDTIME()) + METRO_AHEAD_QN * pSeq->m_nTimebase);
        AddMetronome(v, pSeq, lScanFrom, s.lMetroTo);
    }
    s.lClockTo = SyncReach(s, pSeq, lFrom);
    if (s.bSyncClock) AddClocks(s, v, pSeq, lScanFrom, s.lClockTo);
    s.dLoopClockSec = ClockSecBefore(pSeq, s.lLoopStart);
    if (s.bLoop) AddLoopSync(s, pSeq);
    if (s.bExt) {
        s.extSec.clear();               // the tempo map may have changed
        ExtendExtTable(s, pSeq, s.lClockTo);
    }
    std::stable_sort(v.begin(), v.end(), ItemBefore);
    s.dLoopEndSec = pMap->TICK2SECONDS(s.lLoopEnd);
    auto first = [&](LONG t, int nMinPrio) {
        size_t i = 0;
        while (i < v.size() && (v[i].lTick < t || (v[i].lTick == t && v[i].nPrio < nMinPrio))) i++;
        return i;
    };
    // the setup items sit at lFrom; a note-off at lFrom belongs to a note before it
    s.iNext = first(lFrom, PRIO_SETUP);
    // a wrap sends loopSetup instead of the setup items a start at the loop start has
    s.iLoopStart = first(s.lLoopStart, PRIO_EVENT);
    s.segs.clear();
    s.segs.push_back(s.bExt ? ExtSegment(s, s.dExtMs, nPass)
                     : s.bMtc && s.bMtcKnown ? MtcSegment(s, nPass)
                     : SEGMENT{dClockMs, dFromSec, nPass, RateOf(pMap)});
    s.sounding.clear();
    s.sustained.clear();
    s.bZeroControllers = pSeq->m_midiOutSync.wZeroControllers;
    AnnounceAudioLoop(s, pSeq);
}

// the song tick at a clock time, on the segments recorded so far
LONG TickAt(STATE& s, const CSEQ* pSeq, double dMs, int* pnPass)
{
    if (s.segs.empty()) { if (pnPass) *pnPass = 0; return pSeq->m_lNow; }
    size_t i = s.segs.size() - 1;
    while (i > 0 && s.segs[i].dClockMs > dMs) i--;
    const SEGMENT& g = s.segs[i];
    if (pnPass) *pnPass = g.nPass;
    double dSec = g.dSec + std::max(0.0, dMs - g.dClockMs) / 1000.0 * g.dRate;
    dSec = std::min(dSec, g.dMaxSec);
    if (dSec < 0) dSec = 0;
    return pSeq->m_pTempoMap->SECONDS2TICK(dSec);
}

// ---------------------------------------------------------------------------
// Recording (caller's thread).

void RECTAKE::ONSTREAMDESTROYED(CSTREAM* p)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);     // the input handler looks at pStepClip
    s.lastRecorded.REMOVE(p);
    if (s.pRecClip == p) { s.pRecClip = NULL; s.pending.clear(); }
    if (s.pLastLoopTake == p) s.pLastLoopTake = NULL;
    if (s.pLastClip == p) s.pLastClip = NULL;
    if (s.pStepClip == p) { s.pStepClip = NULL; s.stepInput.clear(); }
}

void CloseRecClip(STATE& s, LONG lTick)
{
    if (!s.pRecClip) return;
    for (const PENDINGNOTE& n : s.pending) {
        CEVENT e = s.pRecClip->GETAT(n.iEvent);
        e.SETDURATION(Clamp(lTick - n.lTick, 1, 0xFFFF));
        s.pRecClip->SETAT(n.iEvent, e);
    }
    s.pending.clear();
    s.pRecClip = NULL;
}

BOOL PassesFilter(const SEQMIDIINFILTER& f, DWORD dwMsg)
{
    int nStatus = dwMsg & 0xF0, nCh = dwMsg & 15;
    if (!(f.wChannels & (1u << nCh))) return FALSE;
    static const struct { int nStatus; WORD wBits; } s_aTypes[] = {
        { 0x80, 0x03 }, { 0x90, 0x03 }, { 0xA0, 0x04 }, { 0xB0, 0x08 },
        { 0xC0, 0x10 }, { 0xD0, 0x20 }, { 0xE0, 0x40 },
    };
    for (const auto& t : s_aTypes)
        if (t.nStatus == nStatus) return (f.wTypes & t.wBits) != 0;
    return FALSE;
}

CSTREAM* RecClipFor(STATE& s, CSEQ* pSeq, int nPass)
{
    if (s.pRecClip && s.nRecPass == nPass) return s.pRecClip;
    if (s.pRecClip) {
        s.pLastLoopTake = s.pRecClip;           // a loop pass ended: its take can be zapped
        CloseRecClip(s, s.lLoopEnd);
    }
    CTRACK* pTrack = NULL;
    if (!pSeq->m_tracks.LOOKUP(s.nRecordTrack, &pTrack)) {
        pTrack = CTRACK::CREATE(pSeq, s.nRecordTrack);
        if (!pTrack) return NULL;
    }
    CSTREAM* p = CSTREAM::CREATE(pTrack, 1, FALSE, TRUE);
    if (!p) return NULL;
    if (s.lastRecorded.ADD(p) < 0) { CSTREAM::DESTROY(p); return NULL; }
    p->ADVISE(&s.sink);
    s.pRecClip = p;
    s.pLastClip = p;
    s.nRecPass = nPass;
    return p;
}

// while recording there is always a record clip (so its track is known before
// anything is played); a loop pass gets a clip of its own
void EnsureRecClip(STATE& s)
{
    CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY;
    if (!pSeq || !s.bRecordArmed || !s.bPlaying || s.segs.empty()) return;
    RecClipFor(s, pSeq, s.segs.back().nPass);
}

void RecordInput(STATE& s, CSEQ* pSeq, const INMSG& in)
{
    int nPass = 0;
    LONG lTick = TickAt(s, pSeq, in.dMs, &nPass);
    BOOL bSysx = (in.dwMsg & 0xFF) == 0xF0;
    int nStatus = in.dwMsg & 0xF0, nCh = in.dwMsg & 15;
    int n1 = (in.dwMsg >> 8) & 0x7F, n2 = (in.dwMsg >> 16) & 0x7F;
    BOOL bOff = !bSysx && (nStatus == 0x80 || (nStatus == 0x90 && n2 == 0));
    if (bOff) {
        for (size_t i = 0; i < s.pending.size(); i++) {
            PENDINGNOTE& n = s.pending[i];
            if (n.nCh != nCh || n.nKey != n1) continue;
            if (s.pRecClip && n.nPass == s.nRecPass) {
                CEVENT e = s.pRecClip->GETAT(n.iEvent);
                e.SETDURATION(Clamp(lTick - n.lTick, 1, 0xFFFF));
                s.pRecClip->SETAT(n.iEvent, e);
            }
            s.pending.erase(s.pending.begin() + i);
            break;
        }
        return;
    }
    if (s.pRecClip && nPass < s.nRecPass) return;     // a pass already closed
    if (s.bTimeFilter && (lTick < s.lFilterFrom || lTick > s.lFilterThru)) return;
    if (lTick > SEQ_MAXTIME) return;
    CSTREAM* pClip = RecClipFor(s, pSeq, nPass);
    if (!pClip) return;
    CEVENT e;
    switch (nStatus) {
    case 0x90: e = CEVENT(EVK_NOTE); e.SETKEY(n1); e.SETVELOCITY(n2); break;
    case 0xA0: e = CEVENT(EVK_KEYAFT); e.SETKEY(n1); e.SETVELOCITY(n2); break;
    case 0xB0: e = CEVENT(EVK_CONTROL); e.SETKEY(n1); e.SETVELOCITY(n2); break;
    case 0xC0: e = CEVENT(EVK_PATCH, -1, n1); break;
    case 0xD0: e = CEVENT(EVK_CHANAFT); e.m_bData1 = (BYTE)n1; break;
    case 0xE0: e = CEVENT(EVK_WHEEL); e.SETWHEEL(n1 | (n2 << 7)); break;
    case 0xF0:
        if (!bSysx) return;
        e = CEVENT(EVK_SYSX);
        if (!e.SETSYSXDATA(in.abSysx.data(), (DWORD)in.abSysx.size())) return;
        break;
    default: return;
    }
    e.SETCHANNEL(nCh);
    e.SETTIME(lTick);
    int i = pClip->INDEXFORTIMEGT(lTick);
    if (!pClip->INSERTAT(i, e)) return;
    for (PENDINGNOTE& n : s.pending) if (n.iEvent >= i && n.nPass == nPass) n.iEvent++;
    if (nStatus == 0x90) s.pending.push_back(PENDINGNOTE{nCh, n1, i, lTick, nPass});
}

void DrainInput(STATE& s)
{
    std::vector<INMSG> v;
    v.swap(s.input);
    CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY;
    if (!pSeq || !s.bRecordArmed || !s.bPlaying) return;
    for (const INMSG& in : v) RecordInput(s, pSeq, in);
}

void FinishRecordingClips(STATE& s)
{
    DrainInput(s);
    CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY;
    LONG lTick = pSeq ? TickAt(s, pSeq, ClockMs(s), NULL) : 0;
    CloseRecClip(s, lTick);
}

// the song's input settings for the input handler (caller's thread)
void CopyInSettings(STATE& s)
{
    const CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY;
    s.bInSettings = pSeq != NULL;
    if (!pSeq) return;
    s.inFilter = pSeq->m_midiInFilter;
    s.inEcho = pSeq->m_midiEcho;
}

// ---------------------------------------------------------------------------
// Step recording (caller's thread, from the input handler's queue).

// one message into the step-record clip; TRUE when it ended a step
BOOL StepInput(STATE& s, DWORD dwMsg)
{
    int nStatus = dwMsg & 0xF0, n1 = (dwMsg >> 8) & 0x7F, n2 = (dwMsg >> 16) & 0x7F;
    if (nStatus == 0x90 && n2) {
        CEVENT e(EVK_NOTE);
        e.SETCHANNEL(dwMsg & 15);
        e.SETKEY(n1);
        e.SETVELOCITY(n2);
        e.SETDURATION(Clamp(s.lStepDur, 1, 0xFFFF));
        if (!e.SETTIME(s.lStepPos)) return FALSE;
        // a chord is every key held down together: one step
        if (s.pStepClip->APPEND(e)) { s.nStepHeld++; s.nStepNotes++; }
    } else if ((nStatus == 0x80 || nStatus == 0x90) && s.nStepHeld > 0) {
        if (--s.nStepHeld == 0 && s.nStepNotes) {
            s.nStepNotes = 0;
            Post(s, s.hwndStep, SEQMSG_STEPRECORDED, 0, 0);
            return TRUE;
        }
    }
    return FALSE;
}

// Inserts the queued step input. Unless bAll, it stops after a step ends: the
// rest waits for the next call, after the window has had the step's message
// (and has moved the step position on).
void DrainStepInput(STATE& s, BOOL bAll)
{
    size_t i = 0;
    while (i < s.stepInput.size() && s.pStepClip)
        if (StepInput(s, s.stepInput[i++]) && !bAll) break;
    s.stepInput.erase(s.stepInput.begin(), s.stepInput.begin() + i);
    if (!s.pStepClip) s.stepInput.clear();
}

void Echo(STATE& s, DWORD dwMsg)
{
    const CMIDIECHO& e = s.inEcho;
    if (e.wMode == 0 || e.nPort < 0 || e.nPort == s_nLocalOnPort) return;
    int nStatus = dwMsg & 0xF0, nCh = e.nChannel >= 0 ? e.nChannel : (int)(dwMsg & 15);
    int n1 = (dwMsg >> 8) & 0x7F, n2 = (dwMsg >> 16) & 0x7F;
    if (nStatus == 0x80 || nStatus == 0x90 || nStatus == 0xA0) n1 = Clamp(n1 + e.nKeyPlus, 0, 127);
    if (nStatus == 0x90 && n2) n2 = Clamp(n2 + e.nVelPlus, 1, 127);
    // straight out: the player's own notes are not cut when playback loops or stops
    TvRenderShort(e.nPort, Msg(nStatus | nCh, n1, n2), -1, ClockMs(s));
}

// the remote keys: TRUE when the message was one and is used up
BOOL RemoteInput(STATE& s, DWORD dwMsg)
{
    int nStatus = dwMsg & 0xF0, n1 = (dwMsg >> 8) & 0x7F, n2 = (dwMsg >> 16) & 0x7F;
    BOOL bOn = nStatus == 0x90 && n2, bOff = nStatus == 0x80 || (nStatus == 0x90 && !n2);
    if (!bOn && !bOff) return FALSE;
    BOOL bShiftKey = s.nShiftKey >= 0 && s.nShiftKey <= 127;
    if (bShiftKey && n1 == s.nShiftKey) { s.bShiftDown = bOn; return TRUE; }
    if (bOff) {
        if (!s.abRemoteHeld[n1]) return FALSE;
        s.abRemoteHeld[n1] = 0;
        return TRUE;
    }
    if (bShiftKey && !s.bShiftDown) return FALSE;
    s.abRemoteHeld[n1] = 1;
    Post(s, s.hwndRemote, SEQMSG_MIDIREMOTEKEY, (UINT_PTR)n1, 0);
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the ports and the device layer.

std::recursive_mutex& TvLock() { return S().mtx; }

void TvCapture(int nPort, DWORD dwMsg, LONG lTick, double dDueMs)
{
    STATE& s = S();
    if (!s.bCapture) return;
    s.captured.push_back(SEQCAPTURED{dwMsg, nPort, lTick, dDueMs, ClockMs(s)});
    if (dwMsg == 0xF0 && s.pSysxOut) s.capturedSysx.emplace_back(s.captured.size() - 1, std::vector<BYTE>(s.pSysxOut, s.pSysxOut + s.cbSysxOut));
}

// The external clock (caller's or input thread, under the lock): a tick moves
// the song on by one clock; a stop holds it; a song position moves it, and the
// schedule is built again there by IDLE.
static void ExtClockIn(STATE& s, int nStatus, DWORD dwMsg)
{
    double dNow = ClockMs(s);
    int nPass = s.segs.empty() ? 0 : s.segs.back().nPass;
    switch (nStatus) {
    case 0xF8:
        if (s.bExtHeld) return;
        s.nExtClock++;
        // the next clock's span of the song at the pace the last one came
        if (s.nExtClock + 1 < (LONG)s.extSec.size() && dNow > s.dExtMs)
            s.dExtRate = (s.extSec[s.nExtClock + 1] - s.extSec[s.nExtClock]) * 1000.0 / (dNow - s.dExtMs);
        break;
    case 0xFC:
        s.bExtHeld = TRUE;
        FlushNotes(s, -1, dNow);
        break;
    case 0xFB:
        s.bExtHeld = FALSE;
        break;
    case 0xF2:
        s.nExtClock = (((dwMsg >> 8) & 0x7F) | (((dwMsg >> 16) & 0x7F) << 7)) * 6;
        s.bExtHeld = TRUE;              // until the continue
        s.bExtLocate = TRUE;
        break;
    default: return;
    }
    s.dExtMs = dNow;
    if (!s.bExtLocate && !s.extSec.empty()) s.segs.push_back(ExtSegment(s, dNow, nPass));
    if (s.bVirtual) Service(s, dNow);
    else TvWakeSignal(s.hWake);
}

// A quarter frame (input thread, under the lock): the eighth piece completes a
// time, two frames old by then. The song follows at the pace the times come,
// holds a little past the last one, and the first time, or one far from where
// it stands, moves it there (the schedule is built again by IDLE).
static void MtcIn(STATE& s, DWORD dwMsg)
{
    const CSEQ* pSeq = CTRANSPORT::M_PSEQPLAY;
    BYTE d = (BYTE)((dwMsg >> 8) & 0x7F);
    int nPiece = d >> 4;
    if (nPiece == 0) s.nQfSeen = 0;
    s.abQf[nPiece] = d & 0x0F;
    s.nQfSeen |= 1u << nPiece;
    if (nPiece != 7 || s.nQfSeen != 0xFF || !pSeq) return;
    s.nQfSeen = 0;
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    HMSF h;
    h.f = s.abQf[0] | ((s.abQf[1] & 1) << 4);
    h.s = s.abQf[2] | ((s.abQf[3] & 3) << 4);
    h.m = s.abQf[4] | ((s.abQf[5] & 3) << 4);
    h.h = s.abQf[6] | ((s.abQf[7] & 1) << 4);
    int nFps100 = pMap->GETFPS100();
    double dFps = nFps100 == 2997 ? 30000.0 / 1001.0 : nFps100 / 100.0;
    double dSec = std::max(0.0, (double)(pMap->HMSF2FRAME(h) + 2 - pMap->m_lFrameOffset) / dFps);
    double dNow = ClockMs(s);
    int nPass = s.segs.empty() ? 0 : s.segs.back().nPass;
    BOOL bJump = !s.bMtcKnown || std::fabs(dSec - (s.dMtcSec + (dNow - s.dMtcMs) / 1000.0 * s.dMtcRate)) > MTC_JUMP_SEC;
    if (s.bMtcKnown && !bJump && dNow > s.dMtcMs) {
        double dRate = (dSec - s.dMtcSec) * 1000.0 / (dNow - s.dMtcMs);
        if (dRate > 0.25 && dRate < 4) s.dMtcRate = dRate;
    }
    s.dMtcSec = dSec;
    s.dMtcMs = dNow;
    s.bMtcKnown = TRUE;
    if (bJump) {
        s.lMtcLocateTick = pMap->SECONDS2TICK(dSec);
        s.bExtLocate = TRUE;
    } else {
        s.segs.push_back(MtcSegment(s, nPass));
    }
    if (s.bVirtual) Service(s, dNow);
    else TvWakeSignal(s.hWake);
}

void TvMidiInReceived(DWORD dwMsg)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    int nStatus = dwMsg & 0xFF;
    if (s.bPlaying && s.bExt && (nStatus == 0xF8 || nStatus == 0xFB || nStatus == 0xFC || nStatus == 0xF2)) {
        ExtClockIn(s, nStatus, dwMsg);
        return;
    }
    if (s.bPlaying && s.bMtc && nStatus == 0xF1) {
        MtcIn(s, dwMsg);
        return;
    }
    if (nStatus == 0xF2) {                  // a song position for a start to come
        if (!s.bPlaying) s.input.push_back(INMSG{dwMsg, ClockMs(s)});
        return;
    }
    if (nStatus >= 0xF8 || nStatus == 0xF0 || nStatus == 0xF7) {
        if (nStatus == 0xFA || nStatus == 0xFB) s.input.push_back(INMSG{dwMsg, ClockMs(s)});
        return;
    }
    if (nStatus == 0xF1) { s.input.push_back(INMSG{dwMsg, ClockMs(s)}); return; }
    if (nStatus < 0x80) return;
    if (s.bRemote && RemoteInput(s, dwMsg)) return;
    if ((nStatus & 0xF0) == 0x90 && ((dwMsg >> 16) & 0x7F)) s.nLastKey = (int)((dwMsg >> 8) & 0x7F);
    if (s.bInSettings && !PassesFilter(s.inFilter, dwMsg)) return;
    if (s.bInSettings) Echo(s, dwMsg);
    if (s.pStepClip) { s.stepInput.push_back(dwMsg); return; }
    if (s.bRecordArmed && s.bPlaying) s.input.push_back(INMSG{dwMsg, ClockMs(s)});
}

// A whole message is recorded like a short one, at the time its F0 came: a
// system-exclusive message has no channel and no bit in the types word, so only
// the time filter applies to it.
static void SysxReceived(STATE& s, std::vector<BYTE>&& ab, double dMs)
{
    if (s.pStepClip || !s.bRecordArmed || !s.bPlaying) return;
    s.input.push_back(INMSG{0xF0, dMs, std::move(ab)});
}

// One buffer of an input's system-exclusive bytes. A message runs from F0 to F7
// over any number of buffers; real-time bytes inside it are left out. One longer
// than an event can hold, or broken off (by a status byte, a new F0, or NULL from
// the device), is dropped whole.
// the receive's own framing: a broken or unfinished message spoils the receive,
// so it is kept apart from the complete ones and reported
static void TapReceived(TVSYSXTAP& t, const BYTE* p, DWORD cb)
{
    if (!p || !cb) {
        if (t.bIn) { t.bBroken = TRUE; t.bIn = FALSE; t.ab.resize(t.cbDone); }
        return;
    }
    for (DWORD i = 0; i < cb && !t.bOverflow; i++) {
        BYTE b = p[i];
        if (b >= 0xF8) continue;
        if (b == 0xF0) {
            if (t.bIn) { t.bBroken = TRUE; t.ab.resize(t.cbDone); }
            t.bIn = TRUE;
        } else if (!t.bIn) {
            continue;                           // stray bytes between messages
        } else if ((b & 0x80) && b != 0xF7) {
            t.bBroken = TRUE;
            t.bIn = FALSE;
            t.ab.resize(t.cbDone);
            continue;
        }
        if (t.ab.size() >= t.cbLimit) { t.bOverflow = TRUE; break; }
        try { t.ab.push_back(b); } catch (...) { t.bOverflow = TRUE; break; }
        if (b == 0xF7) { t.bIn = FALSE; t.cbDone = t.ab.size(); }
    }
}

void TvSetSysxTap(TVSYSXTAP* p)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().pTap = p;
}

BOOL TvSendSysxNow(int nPort, const BYTE* p, DWORD cb)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    s.pSysxOut = p;
    s.cbSysxOut = cb;
    TvCapture(nPort, 0xF0, -1, ClockMs(s));
    s.pSysxOut = NULL;
    s.cbSysxOut = 0;
    CMIDIOUTDEV* d = CTHEOUTPORTS::GETMIDIOUTDEV(nPort);
    return !d || d->SENDLONG(p, cb);
}

BOOL TvSysxWaitSent(int nPort, DWORD dwMs)
{
    CMIDIOUTDEV* d;
    {
        std::lock_guard<std::recursive_mutex> lock(S().mtx);
        d = CTHEOUTPORTS::GETMIDIOUTDEV(nPort);
    }
    // outside the lock: the wait follows the wire
    return !d || d->WAITLONG(dwMs);
}

void TvMidiInLongReceived(void* pvSource, const BYTE* p, DWORD cb)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (s.pTap && s.pTap->pvSource == pvSource) TapReceived(*s.pTap, p, cb);
    SYSXJOIN* j = NULL;
    for (SYSXJOIN& x : s.joins) if (x.pvSource == pvSource) j = &x;
    if (!p || !cb) {
        if (j) { j->bIn = FALSE; j->ab.clear(); j->ab.shrink_to_fit(); }
        return;
    }
    if (!j) {
        s.joins.push_back(SYSXJOIN{pvSource, {}, FALSE, FALSE, 0});
        j = &s.joins.back();
    }
    for (DWORD i = 0; i < cb; i++) {
        BYTE b = p[i];
        if (b >= 0xF8) continue;
        if (b == 0xF0) {
            j->ab.clear();
            j->ab.push_back(b);
            j->bIn = TRUE;
            j->bTooLong = FALSE;
            j->dStartMs = ClockMs(s);
            continue;
        }
        if (!j->bIn) continue;                  // stray bytes between messages
        if ((b & 0x80) && b != 0xF7) { j->bIn = FALSE; j->ab.clear(); continue; }
        if (j->ab.size() >= SEQ_MAXSYSXLENGTH) j->bTooLong = TRUE;
        else j->ab.push_back(b);
        if (b != 0xF7) continue;
        j->bIn = FALSE;
        if (!j->bTooLong) SysxReceived(s, std::move(j->ab), j->dStartMs);
        j->ab.clear();
        if (j->ab.capacity() > 0x10000) j->ab.shrink_to_fit();
    }
}

// ---------------------------------------------------------------------------
// The pause hook: playback holds while the song's structure changes.

// plays on from lTick, over a schedule built again
static void RebuildFrom(STATE& s, CSEQ* pSeq, LONG lTick, double dNow, BOOL bChase = FALSE)
{
    int nPass = s.segs.empty() ? 0 : s.segs.back().nPass;
    std::vector<SEGMENT> segs = s.segs;
    BuildSchedule(s, pSeq, lTick, dNow, bChase, nPass);
    // earlier segments stay: input not yet recorded is timed on them
    segs.push_back(s.segs.back());
    s.segs.swap(segs);
    TvWakeSignal(s.hWake);
}

static void Rebuild(STATE& s, CSEQ* pSeq, double dNow)
{
    Service(s, dNow);
    DrainInput(s);
    LONG lTick = TickAt(s, pSeq, dNow, NULL);
    FlushNotes(s, lTick, dNow);
    RebuildFrom(s, pSeq, lTick, dNow);
}

// drops the bytes of system-exclusive items no longer scheduled once they are most of the buffer
static void CompactSysx(STATE& s)
{
    size_t cbLive = 0;
    for (const ITEM& it : s.items) cbLive += it.cbSysx;
    if (s.abSysx.size() <= 2 * cbLive + 0x10000) return;
    std::vector<BYTE> ab;
    ab.reserve(cbLive);
    for (ITEM& it : s.items) {
        if (!it.cbSysx) continue;
        DWORD i = (DWORD)ab.size();
        ab.insert(ab.end(), s.abSysx.begin() + it.iSysx, s.abSysx.begin() + it.iSysx + it.cbSysx);
        it.iSysx = i;
    }
    s.abSysx.swap(ab);
}

// Clips were edited: the edited tracks' part of the schedule is built again, and
// playback goes on over the same segment from exactly what has gone out. Notes
// sounding go on and end where the new schedule ends them, or else where the old
// one would have.
static void RebuildEdited(STATE& s, CSEQ* pSeq, double dNow)
{
    double dSent = s.bVirtual ? dNow : dNow + TvSendAheadMs();     // as the timing thread sends
    Service(s, dSent);
    DrainInput(s);
    std::vector<const CTRACK*> edited;
    edited.swap(s.edited);
    if (!s.bPlaying || s.segs.empty()) return;
    const SEGMENT g = s.segs.back();
    const CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    auto sent = [&](double dSec) { return SegClock(g, dSec) <= dSent; };
    auto isEdited = [&](const CTRACK* p) { return p && std::find(edited.begin(), edited.end(), p) != edited.end(); };
    // the edited tracks' events as they are now (a track gone from the song has none)
    std::vector<ITEM> fresh;
    if (s.bLoop)
        s.loopSetup.erase(std::remove_if(s.loopSetup.begin(), s.loopSetup.end(), [&](const ITEM& it) { return isEdited(it.pOwner); }),
                          s.loopSetup.end());
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* pTrack = pSeq->m_tracks[i];
        if (!isEdited(pTrack) || !Playable(pTrack)) continue;
        for (int k = 0; k < pTrack->m_streams.GETCOUNT(); k++) AddClipItems(s, fresh, pTrack->m_streams[k], pTrack, s.lScanFrom, pMap);
        if (s.bLoop) AddTrackSetup(s.loopSetup, pTrack, s.lLoopStart, s.dLoopStartSec, pSeq->m_midiOutSync.wSearchback);
    }
    std::stable_sort(fresh.begin(), fresh.end(), ItemBefore);
    SetEnd(s, pSeq);                    // the song's end may have moved
    // their old events go; the setup sent at the start stays
    std::vector<ITEM> oldOffs, keep;
    keep.reserve(s.items.size());
    for (size_t i = 0; i < s.items.size(); i++) {
        const ITEM& it = s.items[i];
        if (!isEdited(it.pOwner) || it.nPrio == PRIO_SETUP) keep.push_back(it);
        else if (i >= s.iNext && it.nPrio == PRIO_OFF && it.lOnTick >= 0) oldOffs.push_back(it);
    }
    for (const ITEM& it : s.carried) oldOffs.push_back(it);
    std::stable_sort(oldOffs.begin(), oldOffs.end(), ItemBefore);
    s.items.clear();
    std::merge(keep.begin(), keep.end(), fresh.begin(), fresh.end(), std::back_inserter(s.items), ItemBefore);
    s.iNext = std::partition_point(s.items.begin(), s.items.end(), [&](const ITEM& it) { return sent(it.dSec); }) - s.items.begin();
    ITEM loopStart{0, s.lLoopStart, 0, 0, PRIO_EVENT, 0, 0};
    s.iLoopStart = std::lower_bound(s.items.begin(), s.items.end(), loopStart, ItemBefore) - s.items.begin();
    // each sounding note keeps one off: a coming one for a note begun before the
    // cut, or failing that the one its edited track had
    auto same = [](const SOUNDING& n, const ITEM& it) {
        return n.nPort == it.nPort && n.bCh == (it.dwMsg & 15) && n.bKey == ((it.dwMsg >> 8) & 0x7F);
    };
    std::vector<SOUNDING> open = s.sounding;
    s.carried.clear();
    for (size_t i = s.iNext; i < s.items.size() && !open.empty(); i++) {
        const ITEM& it = s.items[i];
        if (it.nPrio != PRIO_OFF || it.lOnTick < 0 || !sent(pMap->TICK2SECONDS(it.lOnTick))) continue;
        for (size_t k = 0; k < open.size(); k++)
            if (same(open[k], it)) { open.erase(open.begin() + k); break; }
    }
    for (const ITEM& it : oldOffs) {
        for (size_t k = 0; k < open.size(); k++)
            if (same(open[k], it)) { s.carried.push_back(it); open.erase(open.begin() + k); break; }
    }
    CompactSysx(s);
    TvWakeSignal(s.hWake);
}

static void TransportPauseHook(CSEQ* pSeq, BOOL bPause)
{
    STATE& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    if (pSeq != CTRANSPORT::M_PSEQPLAY || !s.bPlaying) return;
    double dNow = ClockMs(s);
    if (bPause) {
        Service(s, dNow);
        DrainInput(s);
        s.lPauseTick = TickAt(s, pSeq, dNow, NULL);
        FlushNotes(s, s.lPauseTick, dNow);
        s.bPaused = TRUE;
        pSeq->SETNOW(s.lPauseTick);     // a Now set meanwhile is where playback goes on
        return;
    }
    if (!s.bPaused) return;
    s.bPaused = FALSE;
    if (pSeq->m_lNow != s.lPauseTick && !s.bExt) {
        // the sync port is stopped and told where playback goes on
        SyncStop(s, s.lPauseTick, dNow);
        s.dLastClockSec = ClockSecBefore(pSeq, pSeq->m_lNow);
        RebuildFrom(s, pSeq, pSeq->m_lNow, dNow, pSeq->m_midiOutSync.wSearchback);
        s.segs.back().dClockMs = SyncStart(s, pSeq, pSeq->m_lNow, dNow);
    } else if (pSeq->m_lNow != s.lPauseTick) {
        RebuildFrom(s, pSeq, pSeq->m_lNow, dNow, pSeq->m_midiOutSync.wSearchback);
    } else RebuildFrom(s, pSeq, s.lPauseTick, dNow);
}

static void HookPause() { SEQSETPAUSEHOOK(TransportPauseHook); }

// ---------------------------------------------------------------------------
// CTRANSPORT

BOOL CTRANSPORT::SETPLAYSEQ(CSEQ* pSeq)
{
    HookPause();
    STATE& s = S();
    if (pSeq == M_PSEQPLAY) return TRUE;
    if (s.bPlaying || s.bEnded) STOP(0);
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    M_PSEQPLAY = pSeq;
    CopyInSettings(s);
    if (s.pSeqNext == pSeq) s.pSeqNext = NULL;
    s.lastRecorded.REMOVEALL();
    s.pLastLoopTake = NULL;
    return TRUE;
}

void CTRANSPORT::SETNEXTSEQ(CSEQ* pSeq)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().pSeqNext = pSeq;
}

static BOOL StartAt(STATE& s, CSEQ* pSeq, LONG lFrom, double dClockMs, BOOL bChase)
{
    CopyInSettings(s);
    s.dLastClockSec = ClockSecBefore(pSeq, lFrom);
    s.bSyncRunning = s.bMmcPlaying = FALSE;
    s.bExt = pSeq->m_nClockSource == 1;
    s.bExtHeld = s.bExtLocate = FALSE;
    s.bMtc = pSeq->m_nClockSource == 2;
    s.bMtcKnown = FALSE;
    s.nQfSeen = 0;
    s.dMtcRate = 1;
    BuildSchedule(s, pSeq, lFrom, dClockMs, bChase, 0);
    // the song starts when its schedule is ready, not in a burst of what fell
    // due while it was built (milliseconds for a long, dense song)
    double dNow = ClockMs(s);
    if (dNow > dClockMs) dClockMs = dNow;
    dClockMs = SyncStart(s, pSeq, lFrom, dClockMs);
    s.segs.back().dClockMs = dClockMs;
    if (s.bExt) {
        // the external clock's ticks move the song on from here, on the song's
        // tempo until the first has come
        s.nExtClock = (LONG)((long long)lFrom * 24 / pSeq->m_nTimebase);
        s.dExtMs = dClockMs;
        s.dExtRate = RateOf(pSeq->m_pTempoMap);
        SEGMENT g = ExtSegment(s, dClockMs, 0);
        g.dSec = pSeq->m_pTempoMap->TICK2SECONDS(lFrom);
        s.segs.back() = g;
    }
    // nothing plays before the time code's first whole time says where
    if (s.bMtc) s.bExtLocate = TRUE;
    s.bPlaying = TRUE;
    s.bEnded = FALSE;
    s.bPaused = pSeq->m_nPauseCount > 0;
    if (s.bPaused) s.lPauseTick = lFrom;
    StartThread(s);
    TvWakeSignal(s.hWake);
    return TRUE;
}

BOOL CTRANSPORT::SWITCHTONEXTSEQ()
{
    STATE& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    if (!s.bPlaying || !s.pSeqNext) return FALSE;
    CSEQ* pNext = s.pSeqNext;
    lock.unlock();
    STOP(0);
    lock.lock();
    M_PSEQPLAY = pNext;
    s.pSeqNext = NULL;
    PrepareStart(s);
    return StartAt(s, pNext, pNext->m_lNow, ClockMs(s), pNext->m_midiOutSync.wSearchback);
}

// waits on the clock until dUntilMs (the virtual clock is moved there); FALSE when given up
static BOOL WaitUntil(STATE& s, std::unique_lock<std::recursive_mutex>& lock, double dUntilMs, BOOL (*pfnAsk)(ISEQSTARTPLAYADVISE*, void*),
                      ISEQSTARTPLAYADVISE* pAdvise, void* pv)
{
    for (;;) {
        if (pAdvise && pfnAsk && pfnAsk(pAdvise, pv)) return FALSE;
        double dNow = ClockMs(s);
        if (dNow >= dUntilMs) return TRUE;
        if (s.bVirtual) { s.dVirtualMs = std::min(dUntilMs, dNow + 10); continue; }
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10.0, dUntilMs - dNow) > 1 ? 5 : 1));
        lock.lock();
    }
}

static BOOL AskCountIn(ISEQSTARTPLAYADVISE* p, void* pv) { return p->ONCOUNTIN(*(int*)pv); }
static BOOL AskPoll(ISEQSTARTPLAYADVISE* p, void*) { return p->ONPOLL(); }

// external sync: waits for the start (MIDI) or the first quarter frame (SMPTE),
// then plays on the engine's own clock
static BOOL WaitForSync(STATE& s, std::unique_lock<std::recursive_mutex>& lock, CSEQ* pSeq, ISEQSTARTPLAYADVISE* pAdvise)
{
    int nSource = pSeq->m_nClockSource;
    if (nSource != 1 && nSource != 2) return TRUE;
    s.input.clear();
    for (int nPolls = 0;; nPolls++) {
        for (const INMSG& in : s.input) {
            int b = in.dwMsg & 0xFF;
            if (nSource == 1 && b == 0xF2) {
                LONG n = ((in.dwMsg >> 8) & 0x7F) | (((in.dwMsg >> 16) & 0x7F) << 7);
                pSeq->SETNOW((LONG)std::min<long long>((long long)n * pSeq->m_nTimebase / 4, SEQ_MAXTIME));
                continue;
            }
            if ((nSource == 1 && (b == 0xFA || b == 0xFB)) || (nSource == 2 && b == 0xF1)) {
                if (nSource == 1 && b == 0xFA) pSeq->SETNOW(0);     // a start is from the song's start
                s.input.clear();
                if (nSource == 2 && pAdvise) {
                    HMSF h;
                    pSeq->m_pTempoMap->FRAME2HMSF(pSeq->m_pTempoMap->TICK2FRAME(pSeq->m_lNow), &h);
                    if (pAdvise->ONCHASETO(h.h, h.m, h.s, h.f)) return FALSE;
                }
                return TRUE;
            }
        }
        s.input.clear();
        if (!pAdvise) return FALSE;     // nobody to ask: no endless wait
        if (nSource == 1 ? pAdvise->ONWAITFORMIDISYNC() : pAdvise->ONWAITFORSMPTE()) return FALSE;
        if (!WaitUntil(s, lock, ClockMs(s) + 10, NULL, NULL, NULL)) return FALSE;
    }
}

// the song's audio tracks go to the audio engine from where the song starts
static void StartAudio(CSEQ* pSeq, LONG lFrom)
{
    if (!g_tvAudio.pfnPlayStart) return;
    std::vector<SEQAUDIOPLAY> v;
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        const CTRACK* t = pSeq->m_tracks[i];
        if (!t || t->m_nPort >= 0 || t->m_bMute || t->m_bArchived) continue;
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            const CSTREAM* p = t->m_streams.GETAT(c);
            for (int k = 0; k < p->GETCOUNT(); k++) {
                CAUDEVENT* pAud = p->GETAT(k).GETAUDEVENT();
                if (pAud)
                    v.push_back(SEQAUDIOPLAY{ pAud, t->m_nNumber, CTHEOUTPORTS::GETAUDIOOUTCHAN(t->m_nPort),
                                              t->m_nVolume, t->m_nPan, t->m_nVelPlus });
            }
        }
    }
    g_tvAudio.pfnPlayStart(v.data(), (int)v.size(), pSeq->m_pTempoMap->TICK2SAMPLE(lFrom, SEQGETSAMPLERATE()), SEQGETPLAYSECONDS);
    AnnounceAudioLoop(S(), pSeq);
}

// clock source 3: the schedule runs on the audio heard from where it started
// (the song's clock while its audio plays; without audio the system's)
static void FollowAudio(STATE& s, CSEQ* pSeq)
{
    s.bAudioClock = FALSE;
    LONG l = 0;
    if (pSeq->m_nClockSource != 3 || s.segs.empty() || !g_tvAudio.pfnAudioClock || !g_tvAudio.pfnAudioClock(&l)) return;
    s.lAudioRate = std::max<LONG>(1, SEQGETSAMPLERATE());
    s.lAudio0 = l;
    s.dAudioMs0 = s.dAudioLastMs = s.segs.back().dClockMs;
    s.dAudioLastRaw = RawMs(s);
    s.bAudioClock = TRUE;
}

BOOL CTRANSPORT::START(ISEQSTARTPLAYADVISE* pAdvise, LONG* plStart)
{
    HookPause();
    STATE& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    CSEQ* pSeq = M_PSEQPLAY;
    if (!pSeq || s.bPlaying) return FALSE;
    if (s.thread.joinable()) StopThread(s, lock);
    if (s.bEnded) {
        // an end IDLE has not reported yet: finish that pass (takes, hanging
        // notes) but start from where Now stands, not from the song's end
        LONG lKeep = pSeq->m_lNow;
        lock.unlock();
        STOP(0);
        lock.lock();
        pSeq->SETNOW(lKeep);
    }
    if (!s.bRecordArmed) { s.lastRecorded.REMOVEALL(); s.pLastLoopTake = NULL; s.pLastClip = NULL; }
    if (!WaitForSync(s, lock, pSeq, pAdvise)) return FALSE;
    PrepareStart(s);
    auto giveUp = [&] { StopThread(s, lock); return FALSE; };
    LONG lFrom = pSeq->m_lNow;
    double dStart = ClockMs(s);
    const SEQMETRONOME& m = pSeq->m_metronome;
    if (s.bRecordArmed && m.wCountIn > 0 && pSeq->m_nClockSource == 0) {
        const CMETERKEY mk = pSeq->m_meterMap.GETAT(pSeq->m_meterMap.INDEXFORTIME(lFrom));
        int nBeats = m.wCountIn * (mk.m_bBeats ? mk.m_bBeats : 4);
        int nTempo = pSeq->m_pTempoMap->GETAT(pSeq->m_pTempoMap->INDEXFORTIME(lFrom)).m_wTempo;
        double dBeatMs = 6000000.0 / nTempo * 4.0 / (1 << (mk.m_bBeatValue & 7));
        LONG lDur = (LONG)m.wClickDuration * (pSeq->m_wMetroDurationUnit ? pSeq->m_wMetroDurationUnit : 1);
        double dClickMs = lDur * 60000.0 / ((double)nTempo / 100 * pSeq->m_nTimebase);
        for (int b = 0; b < nBeats; b++) {
            double dBeat = dStart + b * dBeatMs;
            if (!WaitUntil(s, lock, dBeat, AskCountIn, pAdvise, &b)) return giveUp();
            BOOL bFirst = m.wAccent && b % (mk.m_bBeats ? mk.m_bBeats : 4) == 0;
            if (m.wSpeaker) SpeakerClick(bFirst ? SPEAKER_FIRST_HZ : SPEAKER_OTHER_HZ, SpeakerMs(dClickMs), -1, dBeat);
            if (m.wMidiNote) {
                int nKey = bFirst ? m.wFirstKey : m.wOtherKey;
                SendShort(s, m.wPort, Msg(0x90 | (m.wChannel & 15), nKey, Clamp(bFirst ? m.wFirstVel : m.wOtherVel, 1, 127)), -1, dBeat);
                if (!WaitUntil(s, lock, dBeat + std::min(dClickMs, dBeatMs / 2), AskCountIn, pAdvise, &b)) {
                    FlushNotes(s, -1, ClockMs(s));
                    return giveUp();
                }
                SendShort(s, m.wPort, Msg(0x80 | (m.wChannel & 15), nKey, 0), -1, dBeat + std::min(dClickMs, dBeatMs / 2));
            }
        }
        dStart += nBeats * dBeatMs;
        if (!WaitUntil(s, lock, dStart, AskPoll, pAdvise, NULL)) return giveUp();
    } else if (pAdvise && pAdvise->ONPOLL()) {
        return giveUp();
    }
    StartAt(s, pSeq, lFrom, dStart, pSeq->m_midiOutSync.wSearchback);
    try { StartAudio(pSeq, lFrom); } catch (const std::bad_alloc&) {}
    FollowAudio(s, pSeq);
    EnsureRecClip(s);
    if (s.bVirtual) Service(s, ClockMs(s));
    if (plStart) *plStart = lFrom;
    return TRUE;
}

void CTRANSPORT::STOP(int nHow)
{
    (void)nHow;
    STATE& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    CSEQ* pSeq = M_PSEQPLAY;
    BOOL bWasPlaying = s.bPlaying, bWasEnded = s.bEnded;
    double dNow = ClockMs(s);
    if (s.bPlaying) Service(s, dNow);
    LONG lTick = pSeq && !s.segs.empty() ? TickAt(s, pSeq, dNow, NULL) : (pSeq ? pSeq->m_lNow : 0);
    if (s.bEnded && pSeq) lTick = s.lEnd;
    if (pSeq && (bWasPlaying || s.bEnded)) {
        FinishRecordingClips(s);
        s.bRecordArmed = FALSE;
    }
    s.bPlaying = FALSE;
    s.bEnded = FALSE;
    s.bPaused = FALSE;
    StopThread(s, lock);
    if ((bWasPlaying || bWasEnded) && g_tvAudio.pfnPlayStop) g_tvAudio.pfnPlayStop();
    dNow = ClockMs(s);                  // what is ended now goes out after the thread has stopped
    FlushNotes(s, lTick, dNow);
    SyncStop(s, lTick, dNow);
    s.bExt = s.bExtHeld = s.bExtLocate = FALSE;
    s.bMtc = s.bMtcKnown = FALSE;
    if (bWasPlaying && s.bZeroControllers)
        for (const auto& pc : s.usedChannels) TvRenderShort(pc.first, Msg(0xB0 | pc.second, 121, 0), lTick, dNow);
    s.segs.clear();
    s.items.clear();
    s.abSysx.clear();
    s.carried.clear();
    s.bAudioClock = FALSE;
    Unwatch(s);
    if (pSeq && (bWasPlaying || bWasEnded)) pSeq->SETNOW(lTick);
}

BOOL CTRANSPORT::ISPLAYING()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    return S().bPlaying || S().bEnded;
}
BOOL CTRANSPORT::ISRECORDING() { return S().bRecordArmed && ISPLAYING(); }

int CTRANSPORT::IDLE()
{
    STATE& s = S();
    std::unique_lock<std::recursive_mutex> lock(s.mtx);
    CopyInSettings(s);
    DrainStepInput(s, FALSE);
    CSEQ* pSeq = M_PSEQPLAY;
    if (!pSeq) return SEQIDLE_NOTHING;
    if (s.bPlaying && !s.bPaused) {
        DrainInput(s);
        EnsureRecClip(s);
        std::vector<TRACKSTATE> now;
        SnapTracks(pSeq, &now);
        if ((s.bExt || s.bMtc) && s.segs.size() > 1) s.segs.erase(s.segs.begin(), s.segs.end() - 1);  // no input left to time on them
        if (s.bExtLocate) {
            // the external clock was moved: playback goes on from its new position
            double dNow = ClockMs(s);
            FlushNotes(s, -1, dNow);
            s.bExtLocate = FALSE;
            LONG lTo = s.bMtc ? s.lMtcLocateTick : ClockTick(pSeq, s.nExtClock);
            s.dLastClockSec = ClockSecBefore(pSeq, lTo);
            RebuildFrom(s, pSeq, lTo, dNow, pSeq->m_midiOutSync.wSearchback);
            Service(s, dNow);
        }
        // a track was muted, unmuted or moved, or the tempo ratio changed
        if (now != s.trackStates || (!s.bExt && !s.bMtc && !s.segs.empty() && s.segs.back().dRate != RateOf(pSeq->m_pTempoMap)))
            Rebuild(s, pSeq, ClockMs(s));
        else if (!s.edited.empty())
            RebuildEdited(s, pSeq, ClockMs(s));
        LONG lTick = TickAt(s, pSeq, ClockMs(s), NULL);
        ExtendMetronome(s, pSeq, lTick);
        ExtendSync(s, pSeq, lTick);
        pSeq->SETNOW(lTick);
        return SEQIDLE_NOTHING;
    }
    if (!s.bEnded) return SEQIDLE_NOTHING;
    if (s.pSeqNext) {
        CSEQ* pNext = s.pSeqNext;
        LONG lEnd = s.lEnd;
        lock.unlock();
        STOP(0);
        lock.lock();
        pSeq->SETNOW(lEnd);
        M_PSEQPLAY = pNext;
        s.pSeqNext = NULL;
        PrepareStart(s);
        StartAt(s, pNext, pNext->m_lNow, ClockMs(s), pNext->m_midiOutSync.wSearchback);
        return SEQIDLE_NEXTSEQ;
    }
    LONG lEnd = s.lEnd;
    lock.unlock();
    STOP(0);
    lock.lock();
    pSeq->SETNOW(pSeq->m_shuttle.wRewindTo ? pSeq->m_shuttle.lRewindTo : lEnd);
    return SEQIDLE_ENDED;
}

BOOL CTRANSPORT::STARTRECORD()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!M_PSEQPLAY || s.bRecordArmed) return FALSE;
    if (!s.bPlaying) { s.lastRecorded.REMOVEALL(); s.pLastLoopTake = NULL; s.pLastClip = NULL; }
    s.input.clear();
    s.bRecordArmed = TRUE;
    if (s.bPlaying && !s.bLoop && !M_PSEQPLAY->m_shuttle.wStopAt) {
        s.lEnd = SEQ_MAXTIME;                       // recording runs until stopped
        s.dEndSec = M_PSEQPLAY->m_pTempoMap->TICK2SECONDS(SEQ_MAXTIME);
    }
    EnsureRecClip(s);
    return TRUE;
}

void CTRANSPORT::STOPRECORD()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!s.bRecordArmed) return;
    FinishRecordingClips(s);
    s.bRecordArmed = FALSE;
}

void CTRANSPORT::SETRECORDTRACK(int nTrack)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (nTrack == s.nRecordTrack) return;
    if (s.pRecClip) FinishRecordingClips(s);
    s.nRecordTrack = nTrack;
    EnsureRecClip(s);                               // recording goes on in a clip of the new track
}


void CTRANSPORT::ENABLERECORDTIMEFILTER(LONG lFrom, LONG lThru)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().bTimeFilter = TRUE;
    S().lFilterFrom = lFrom;
    S().lFilterThru = lThru;
}

void CTRANSPORT::DISABLERECORDTIMEFILTER()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().bTimeFilter = FALSE;
}

CSTREAM* CTRANSPORT::GETCURRENTRECORDSTREAM()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!s.bRecordArmed || !s.bPlaying) return s.pLastClip;   // after the end: the last one
    DrainInput(s);
    EnsureRecClip(s);
    return s.pRecClip;
}

const CSTREAMPTRARRAY& CTRANSPORT::GETSTREAMSLASTRECORDED()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    DrainInput(s);
    return s.lastRecorded;
}

BOOL CTRANSPORT::CANCANCELLOOPRECORDTAKE()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    DrainInput(s);
    return s.pLastLoopTake != NULL && s.bRecordArmed && s.bLoop;
}

BOOL CTRANSPORT::CANCELLOOPRECORDTAKE()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!CANCANCELLOOPRECORDTAKE()) return FALSE;
    CSTREAM* p = s.pLastLoopTake;
    CPAUSER pause(p->GETSEQ());
    CSTREAM::DESTROY(p);        // the sink takes it out of the lists
    return TRUE;
}

BOOL CTRANSPORT::STARTSTEPRECORDING(CSTREAM* pStream, HWND hwnd)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!pStream || s.pStepClip) return FALSE;
    if (!pStream->ADVISE(&s.sink)) return FALSE;
    s.stepInput.clear();
    s.pStepClip = pStream;
    s.hwndStep = hwnd;
    s.nStepHeld = s.nStepNotes = 0;
    return TRUE;
}

void CTRANSPORT::SETSTEPRECORDPROPS(LONG lPosition, LONG lDuration, int nReserved)
{
    (void)nReserved;
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().lStepPos = lPosition < 0 ? 0 : lPosition;
    S().lStepDur = lDuration;
}

void CTRANSPORT::STOPSTEPRECORDING()
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    DrainStepInput(s, TRUE);                        // what came before the stop is kept
    if (s.pStepClip) s.pStepClip->UNADVISE(&s.sink);
    s.pStepClip = NULL;
    s.hwndStep = NULL;
}

void CTRANSPORT::ENABLEMIDIMACRO(HWND hwnd, int nShiftKey)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().bRemote = TRUE;
    S().hwndRemote = hwnd;
    S().nShiftKey = nShiftKey;
    S().bShiftDown = FALSE;
}

void CTRANSPORT::DISABLEMIDIMACRO()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().bRemote = FALSE;
    S().hwndRemote = NULL;
    for (BYTE& b : S().abRemoteHeld) b = 0;
}

BOOL CTRANSPORT::GETLASTMIDIKEYPRESSED(int* pnKey)
{
    int n = S().nLastKey.exchange(-1);
    if (n < 0) return FALSE;
    if (pnKey) *pnKey = n;
    return TRUE;
}

void CMIDIECHO::SETLOCALONPORT(int nPort) { s_nLocalOnPort = nPort; }
int CMIDIECHO::GETLOCALONPORT() { return s_nLocalOnPort; }

// ---------------------------------------------------------------------------
// Test and measurement hooks.

void SEQUSEVIRTUALCLOCK(BOOL bVirtual)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (s.bPlaying || s.thread.joinable()) return;
    s.bVirtual = bVirtual;
    s.dVirtualMs = 0;
}

void SEQADVANCECLOCK(double dMs)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!s.bVirtual) return;
    double dTarget = s.dVirtualMs + (dMs > 0 ? dMs : 0);
    if (s.bAudioClock) {
        // the audio says where the song is: what it has reached goes out
        s.dVirtualMs = dTarget;
        Service(s, ClockMs(s));
        return;
    }
    for (;;) {
        double dNext = Service(s, s.dVirtualMs);
        if (dNext > dTarget) break;
        s.dVirtualMs = std::max(s.dVirtualMs, dNext);
    }
    s.dVirtualMs = dTarget;
    Service(s, dTarget);
}

double SEQGETCLOCKMS()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    return ClockMs(S());
}

BOOL SEQGETPLAYSECONDS(double* pdSec)
{
    STATE& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mtx);
    if (!s.bPlaying || s.bPaused || s.bExtLocate || s.bAudioClock || s.segs.empty()) return FALSE;
    double dMs = ClockMs(s);
    size_t i = s.segs.size() - 1;
    while (i > 0 && s.segs[i].dClockMs > dMs) i--;
    const SEGMENT& g = s.segs[i];
    // a loop's later passes count from the loop start: the audio loops too
    if ((g.nPass != 0 && !s.bLoop) || std::fabs(g.dRate - 1.0) > 0.01) return FALSE;
    double dSec = std::min(g.dSec + std::max(0.0, dMs - g.dClockMs) / 1000.0 * g.dRate, g.dMaxSec);
    // past the loop's end before the wrap has been served
    double dLoopSec = s.dLoopEndSec - s.dLoopStartSec;
    if (s.bLoop && dLoopSec > 0 && dSec >= s.dLoopEndSec) dSec = s.dLoopStartSec + std::fmod(dSec - s.dLoopEndSec, dLoopSec);
    if (pdSec) *pdSec = std::max(0.0, dSec);
    return TRUE;
}

void SEQSETCAPTURE(BOOL bOn)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().bCapture = bOn;
    S().captured.clear();
    S().capturedSysx.clear();
}

int SEQGETCAPTURECOUNT()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    return (int)S().captured.size();
}

BOOL SEQGETCAPTURED(int i, SEQCAPTURED* p)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    if (i < 0 || i >= (int)S().captured.size() || !p) return FALSE;
    *p = S().captured[i];
    return TRUE;
}

void SEQCLEARCAPTURE()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().captured.clear();
    S().capturedSysx.clear();
}

DWORD SEQGETCAPTUREDSYSX(int i, BYTE* p, DWORD cb)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    for (const auto& x : S().capturedSysx) {
        if (x.first != (size_t)i) continue;
        if (p) memcpy(p, x.second.data(), std::min<size_t>(cb, x.second.size()));
        return (DWORD)x.second.size();
    }
    return 0;
}

void SEQINJECTMIDIIN(DWORD dwMsg) { TvMidiInReceived(dwMsg); }
void SEQINJECTMIDIINLONG(const BYTE* p, DWORD cb) { TvMidiInLongReceived(NULL, p, cb); }
void SEQINJECTMIDIINLONGFROM(CMIDIINDEV* pDev, const BYTE* p, DWORD cb) { TvMidiInLongReceived(pDev, p, cb); }

void SEQSETPOSTHOOK(PFNSEQPOSTHOOK pfn)
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    S().pfnPost = pfn;
}

double SEQGETENGINECPUSECONDS()
{
    std::lock_guard<std::recursive_mutex> lock(S().mtx);
    return S().dCpuSeconds;
}
