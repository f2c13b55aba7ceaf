// Stand-in device layer for builds without the multimedia API: no devices, so
// everything plays silently (the capture port still sees it).
#ifndef _WIN32
#include "tvmidiio.h"
#include <stdio.h>
#include <time.h>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Device calls here are inert: opening gives NULL and the other calls accept that handle without
// effect. The wake object does real work, passing a flag under a mutex from signallers to the
// waiting thread, as do the CPU clock and file replacement.
int TvMidiOutCount() { return 0; }
BOOL TvMidiOutName(int, CSTRING*) { return FALSE; }
void* TvMidiOutOpen(int) { return NULL; }
void TvMidiOutClose(void*) {}
void TvMidiOutShort(void*, DWORD) {}
void TvMidiOutLong(void*, const BYTE*, DWORD) {}
// Nothing is ever queued, so a caller draining the output sees it finished at once.
BOOL TvMidiOutLongWait(void*, DWORD) { return TRUE; }
int TvMidiInCount() { return 0; }
BOOL TvMidiInName(int, CSTRING*) { return FALSE; }
void* TvMidiInOpen(int, PFNTVMIDIIN, PFNTVMIDIINLONG, void*) { return NULL; }
void TvMidiInClose(void*) {}
void TvPost(HWND, UINT, UINT_PTR, LONG_PTR) {}
void TvTimerPrecision(BOOL) {}
double TvSendAheadMs() { return 0; }       // the waits here are precise to tens of microseconds

namespace {
struct WAKE { std::mutex m; std::condition_variable cv; bool bSignalled = false; };
}

void* TvWakeCreate() { return new WAKE; }

void TvWakeSignal(void* h)
{
    WAKE* p = (WAKE*)h;
    if (!p) return;
    std::lock_guard<std::mutex> lock(p->m);
    // Set under the lock, so a signal cannot slip between the waiter's check and its sleep.
    p->bSignalled = true;
    p->cv.notify_all();
}

void TvWakeWait(void* h, double dMs)
{
    WAKE* p = (WAKE*)h;
    std::unique_lock<std::mutex> lock(p->m);
    if (dMs < 0) p->cv.wait(lock, [p] { return p->bSignalled; });
    else p->cv.wait_for(lock, std::chrono::duration<double, std::milli>(dMs), [p] { return p->bSignalled; });
    // Several signals before one wait count as one.
    p->bSignalled = false;
}
void TvExeDir(CSTRING* pstr) { pstr->SETTEXT("./"); }
void TvSpeakerBeep(DWORD, DWORD) {}

double TvThreadCpuSeconds()
{
    struct timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    // 2 s and 500000000 ns give 2.5.
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

BOOL TvReplaceFile(LPCSTR pszTemp, LPCSTR pszPath)
{
    // POSIX rename replaces an existing target, but fails across file systems.
    return rename(pszTemp, pszPath) == 0;
}
#endif
