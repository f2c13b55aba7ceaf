// Metronome clicks on the PC speaker. Sounding one blocks for its length, so a
// thread of its own sounds them; the timing thread only hands a click over.
#include "tvmidiio.h"
#include "tvtransport.h"
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct SPEAKER {
    std::mutex m;
    std::condition_variable cv;
    BOOL bStarted = FALSE;
    BOOL bPending = FALSE, bBusy = FALSE;
    DWORD dwHz = 0, dwMs = 0;
    PFNSEQSPEAKERHOOK pfnHook = NULL;
};

SPEAKER& K()
{
    static SPEAKER* p = new SPEAKER;    // never destroyed: its thread runs to the end
    return *p;
}

void SpeakerMain()
{
    SPEAKER& k = K();
    std::unique_lock<std::mutex> lock(k.m);
    for (;;) {
        k.cv.wait(lock, [&k] { return k.bPending; });
        DWORD dwHz = k.dwHz, dwMs = k.dwMs;
        PFNSEQSPEAKERHOOK pfn = k.pfnHook;
        k.bPending = FALSE;
        k.bBusy = TRUE;
        lock.unlock();
        if (pfn) pfn(dwHz, dwMs); else TvSpeakerBeep(dwHz, dwMs);
        lock.lock();
        k.bBusy = FALSE;
        k.cv.notify_all();
    }
}

} // namespace

void TvSpeakerClick(DWORD dwHz, DWORD dwMs)
{
    SPEAKER& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    // a click while the last still sounds would come late: it is left out
    if (k.bPending || k.bBusy) return;
    if (!k.bStarted) {
        try {
            std::thread(SpeakerMain).detach();
        } catch (...) {
            return;                     // no thread: no speaker, the MIDI click stays
        }
        k.bStarted = TRUE;
    }
    k.dwHz = dwHz;
    k.dwMs = dwMs;
    k.bPending = TRUE;
    k.cv.notify_one();
}

void SEQSETSPEAKERHOOK(PFNSEQSPEAKERHOOK pfn)
{
    SPEAKER& k = K();
    std::unique_lock<std::mutex> lock(k.m);
    // a click handed over before is not the new hook's, and one sounding ends first
    k.bPending = FALSE;
    k.cv.wait_for(lock, std::chrono::seconds(2), [&k] { return !k.bBusy; });
    k.pfnHook = pfn;
}
