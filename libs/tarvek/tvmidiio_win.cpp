// The device layer on the multimedia MIDI API.
#include <windows.h>
#include <mmsystem.h>
#include "tvmidiio.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

int TvMidiOutCount() { return (int)midiOutGetNumDevs(); }

BOOL TvMidiOutName(int i, CSTRING* pstr)
{
    MIDIOUTCAPSA caps;
    if (midiOutGetDevCapsA((UINT)i, &caps, sizeof caps) != MMSYSERR_NOERROR) return FALSE;
    return pstr->SETTEXT(caps.szPname);
}

// An open output. Its long messages go out from a queue (see TvLongOut): the
// header of one lives until the driver has set its done flag, and the driver's
// done signal is an event, so nothing runs in a callback.
struct TVMIDIOUT : public TvLongOut::DRIVER {
    HMIDIOUT h = NULL;
    HANDLE hDone = NULL;            // set by the driver as a message is done
    TvLongOut* pLong = NULL;

    BOOL Begin(TvLongOut::MSG* p) override
    {
        MIDIHDR* pHdr = new (std::nothrow) MIDIHDR();
        if (!pHdr) return FALSE;
        pHdr->lpData = (LPSTR)p->ab.data();
        pHdr->dwBufferLength = (DWORD)p->ab.size();
        if (midiOutPrepareHeader(h, pHdr, sizeof *pHdr) != MMSYSERR_NOERROR) { delete pHdr; return FALSE; }
        if (midiOutLongMsg(h, pHdr, sizeof *pHdr) != MMSYSERR_NOERROR) {
            // not taken: the header is still ours
            midiOutUnprepareHeader(h, pHdr, sizeof *pHdr);
            delete pHdr;
            return FALSE;
        }
        p->pvDriver = pHdr;
        return TRUE;
    }
    static BOOL IsDone(const MIDIHDR* pHdr) { return (((volatile const MIDIHDR*)pHdr)->dwFlags & MHDR_DONE) != 0; }
    BOOL WaitDone(TvLongOut::MSG* p, DWORD dwMs) override
    {
        const MIDIHDR* pHdr = (const MIDIHDR*)p->pvDriver;
        if (IsDone(pHdr)) return TRUE;
        // the event is also set on open and close: the flag decides
        WaitForSingleObject(hDone, dwMs);
        return IsDone(pHdr);
    }
    void End(TvLongOut::MSG* p) override
    {
        MIDIHDR* pHdr = (MIDIHDR*)p->pvDriver;
        midiOutUnprepareHeader(h, pHdr, sizeof *pHdr);
        delete pHdr;
    }
    void Reset() override { midiOutReset(h); }
};

void* TvMidiOutOpen(int i)
{
    TVMIDIOUT* p = new (std::nothrow) TVMIDIOUT;
    if (!p) return NULL;
    p->hDone = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (!p->hDone || midiOutOpen(&p->h, (UINT)i, (DWORD_PTR)p->hDone, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        if (p->hDone) CloseHandle(p->hDone);
        delete p;
        return NULL;
    }
    p->pLong = new (std::nothrow) TvLongOut(p);
    return p;
}

void TvMidiOutClose(void* h)
{
    TVMIDIOUT* p = (TVMIDIOUT*)h;
    if (!p) return;
    BOOL bAllBack = !p->pLong || p->pLong->Close();
    if (!bAllBack) return;          // the driver kept a header: the device and it stay the driver's
    delete p->pLong;
    midiOutReset(p->h);
    midiOutClose(p->h);
    CloseHandle(p->hDone);
    delete p;
}

void TvMidiOutShort(void* h, DWORD dwMsg)
{
    if (h) midiOutShortMsg(((TVMIDIOUT*)h)->h, dwMsg);
}

void TvMidiOutLong(void* h, const BYTE* p, DWORD cb)
{
    TVMIDIOUT* pOut = (TVMIDIOUT*)h;
    if (pOut && pOut->pLong) pOut->pLong->Send(p, cb);
}

BOOL TvMidiOutLongWait(void* h, DWORD dwMs)
{
    TVMIDIOUT* pOut = (TVMIDIOUT*)h;
    return !pOut || !pOut->pLong || pOut->pLong->WaitIdle(dwMs);
}

int TvMidiInCount() { return (int)midiInGetNumDevs(); }

BOOL TvMidiInName(int i, CSTRING* pstr)
{
    MIDIINCAPSA caps;
    if (midiInGetDevCapsA((UINT)i, &caps, sizeof caps) != MMSYSERR_NOERROR) return FALSE;
    return pstr->SETTEXT(caps.szPname);
}

// An open input. System-exclusive input fills buffers queued to the device; a
// filled one goes to the engine from the callback and is queued again by a
// thread of the input's own (the callback may call no input function).
struct TVMIDIIN {
    HMIDIIN h = NULL;
    PFNTVMIDIIN pfn = NULL;
    PFNTVMIDIINLONG pfnLong = NULL;
    void* pv = NULL;
    enum { NBUFFERS = 32, CBBUFFER = 1024 };
    MIDIHDR aHdr[NBUFFERS] = {};
    BYTE aab[NBUFFERS][CBBUFFER];
    int nPrepared = 0;
    std::mutex m;
    std::condition_variable cv;
    std::vector<MIDIHDR*> filled;       // to be queued again
    BOOL bClosing = FALSE;
    std::thread requeue;
};

static void CALLBACK MidiInProc(HMIDIIN, UINT msg, DWORD_PTR dwInstance, DWORD_PTR dw1, DWORD_PTR)
{
    TVMIDIIN* p = (TVMIDIIN*)dwInstance;
    if (!p) return;
    if (msg == MIM_DATA) {
        if (p->pfn) p->pfn(p->pv, (DWORD)dw1);
        return;
    }
    if (msg != MIM_LONGDATA && msg != MIM_LONGERROR) return;
    MIDIHDR* pHdr = (MIDIHDR*)dw1;
    if (!pHdr) return;
    std::lock_guard<std::mutex> lock(p->m);
    if (p->bClosing) return;            // given back by the reset: stays out
    if (p->pfnLong) {
        if (msg == MIM_LONGDATA && pHdr->dwBytesRecorded) p->pfnLong(p->pv, (const BYTE*)pHdr->lpData, pHdr->dwBytesRecorded);
        else if (msg == MIM_LONGERROR) p->pfnLong(p->pv, NULL, 0);
    }
    p->filled.push_back(pHdr);
    p->cv.notify_one();
}

static void RequeueMain(TVMIDIIN* p)
{
    std::unique_lock<std::mutex> lock(p->m);
    for (;;) {
        p->cv.wait(lock, [p] { return p->bClosing || !p->filled.empty(); });
        if (p->bClosing) return;
        MIDIHDR* pHdr = p->filled.back();
        p->filled.pop_back();
        pHdr->dwBytesRecorded = 0;
        lock.unlock();                  // the callback may be waiting for the lock
        midiInAddBuffer(p->h, pHdr, sizeof *pHdr);
        lock.lock();
    }
}

void* TvMidiInOpen(int i, PFNTVMIDIIN pfn, PFNTVMIDIINLONG pfnLong, void* pv)
{
    TVMIDIIN* p = new TVMIDIIN;
    p->pfn = pfn;
    p->pfnLong = pfnLong;
    p->pv = pv;
    if (midiInOpen(&p->h, (UINT)i, (DWORD_PTR)MidiInProc, (DWORD_PTR)p, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        delete p;
        return NULL;
    }
    // without buffers the input still gives its short messages
    for (int k = 0; k < TVMIDIIN::NBUFFERS; k++) {
        MIDIHDR& hdr = p->aHdr[k];
        hdr.lpData = (LPSTR)p->aab[k];
        hdr.dwBufferLength = TVMIDIIN::CBBUFFER;
        if (midiInPrepareHeader(p->h, &hdr, sizeof hdr) != MMSYSERR_NOERROR) break;
        p->nPrepared++;
        if (midiInAddBuffer(p->h, &hdr, sizeof hdr) != MMSYSERR_NOERROR) break;
    }
    try { p->requeue = std::thread(RequeueMain, p); } catch (...) {}
    midiInStart(p->h);
    return p;
}

void TvMidiInClose(void* h)
{
    TVMIDIIN* p = (TVMIDIIN*)h;
    if (!p) return;
    {
        std::lock_guard<std::mutex> lock(p->m);
        p->bClosing = TRUE;
        p->cv.notify_one();
    }
    // no buffer is queued again from here: the reset gives every one back
    if (p->requeue.joinable()) p->requeue.join();
    midiInStop(p->h);
    midiInReset(p->h);
    for (int k = 0; k < p->nPrepared; k++) midiInUnprepareHeader(p->h, &p->aHdr[k], sizeof p->aHdr[k]);
    midiInClose(p->h);
    delete p;
}

void TvSpeakerBeep(DWORD dwHz, DWORD dwMs)
{
    Beep(dwHz, dwMs);           // without a speaker it answers at once
}

void TvPost(HWND hwnd, UINT msg, UINT_PTR wParam, LONG_PTR lParam)
{
    if (hwnd) PostMessageA((::HWND)hwnd, msg, (WPARAM)wParam, (LPARAM)lParam);
}

// How the timing thread sleeps. A short sleep goes to the system directly (with
// 100 ns units, no kernel object): where that ends within a fraction of a
// millisecond of its time (as under Wine, whose waits on objects cost a round
// trip to its server) short waits are such sleeps. Where sleeps end on the
// system's timer tick, every wait is a wait on the wake event in whole
// milliseconds, and events go out up to half a millisecond early instead.
namespace {

typedef LONG (WINAPI* PFNNTDELAY)(BOOLEAN bAlertable, const LARGE_INTEGER* pTimeout);

struct SLEEPS {
    PFNNTDELAY pfnDelay = NULL;
    BOOL bFine = FALSE;
    double dAhead = 0.5;        // how early an event may go out (ms)
};

double NowMs()
{
    static LARGE_INTEGER s_liFreq = [] { LARGE_INTEGER li; QueryPerformanceFrequency(&li); return li; }();
    LARGE_INTEGER li;
    QueryPerformanceCounter(&li);
    return li.QuadPart * 1000.0 / s_liFreq.QuadPart;
}

void SleepFor(const SLEEPS& sl, double dMs)
{
    if (!sl.pfnDelay) { Sleep((DWORD)(dMs + 0.5)); return; }
    LARGE_INTEGER li;
    li.QuadPart = -(LONGLONG)(dMs * 10000.0);       // negative: relative, in 100 ns
    sl.pfnDelay(FALSE, &li);
}

SLEEPS MeasureSleeps()
{
    SLEEPS sl;
    HMODULE h = GetModuleHandleA("ntdll.dll");
    sl.pfnDelay = h ? (PFNNTDELAY)(void*)GetProcAddress(h, "NtDelayExecution") : NULL;
    if (!sl.pfnDelay) return sl;
    enum { N = 7 };
    double adOver[N];
    for (double& d : adOver) {
        double t = NowMs();
        SleepFor(sl, 0.25);
        d = NowMs() - t - 0.25;
    }
    std::sort(adOver, adOver + N);
    double dMedian = adOver[N / 2];
    sl.bFine = dMedian >= 0 && dMedian < 0.25;
    // waking takes about the median's time: the sleep ends that much early
    if (sl.bFine) sl.dAhead = std::min(0.15, std::max(0.02, dMedian));
    return sl;
}

const SLEEPS& Sleeps()
{
    static const SLEEPS s_sl = MeasureSleeps();      // after the first 1 ms period is set
    return s_sl;
}

// longer waits are on the event and end this much early; a sleep does the rest
const double FINE_SLEEP_MS = 4.0, EVENT_EARLY_MS = 2.0;

} // namespace

void TvTimerPrecision(BOOL bFine)
{
    if (!bFine) { timeEndPeriod(1); return; }
    timeBeginPeriod(1);
    Sleeps();
}

double TvSendAheadMs() { return Sleeps().dAhead; }

void* TvWakeCreate() { return CreateEventA(NULL, FALSE, FALSE, NULL); }

void TvWakeSignal(void* h)
{
    if (h) SetEvent((HANDLE)h);
}

void TvWakeWait(void* h, double dMs)
{
    if (dMs < 0) { WaitForSingleObject((HANDLE)h, INFINITE); return; }
    const SLEEPS& sl = Sleeps();
    if (!sl.bFine) {
        // rounding to the nearest millisecond: with the send-ahead of half of one
        // every event goes out within about half a millisecond of its time
        DWORD ms = (DWORD)(dMs + 0.5);
        WaitForSingleObject((HANDLE)h, ms ? ms : 1);
        return;
    }
    double d = dMs - sl.dAhead;
    if (d > FINE_SLEEP_MS) WaitForSingleObject((HANDLE)h, (DWORD)(d - EVENT_EARLY_MS));
    else if (d > 0) SleepFor(sl, d);     // a signal meanwhile is seen when it ends
}

void TvExeDir(CSTRING* pstr)
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    if (n == 0 || n >= sizeof sz) { pstr->SETTEXT(".\\"); return; }
    char* p = strrchr(sz, '\\');
    if (p) p[1] = 0;
    pstr->SETTEXT(sz);
}

double TvThreadCpuSeconds()
{
    FILETIME c, e, k, u;
    if (!GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u)) return 0;
    ULONGLONG t = ((ULONGLONG)k.dwHighDateTime << 32 | k.dwLowDateTime) +
                  ((ULONGLONG)u.dwHighDateTime << 32 | u.dwLowDateTime);
    return t / 1e7;
}

BOOL TvReplaceFile(LPCSTR pszTemp, LPCSTR pszPath)
{
    // a read-only file is kept, as the system does it (not every system checks)
    DWORD dwAttr = GetFileAttributesA(pszPath);
    if (dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExA(pszTemp, pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
