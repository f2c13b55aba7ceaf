// The device layer under the ports and the transport: the multimedia MIDI API on
// Windows, a stand-in without devices elsewhere. The input callback may run on
// any thread.
#pragma once
#include "tarvek.h"
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

typedef void (*PFNTVMIDIIN)(void* pv, DWORD dwMsg);
// a filled buffer of system-exclusive input (NULL, 0: what came was broken)
typedef void (*PFNTVMIDIINLONG)(void* pv, const BYTE* p, DWORD cb);

int TvMidiOutCount();
BOOL TvMidiOutName(int i, CSTRING* pstr);
void* TvMidiOutOpen(int i);
void TvMidiOutClose(void* h);
void TvMidiOutShort(void* h, DWORD dwMsg);
void TvMidiOutLong(void* h, const BYTE* p, DWORD cb);  // queued (a copy): returns at once
BOOL TvMidiOutLongWait(void* h, DWORD dwMs);            // TRUE once the queued ones are out
int TvMidiInCount();
BOOL TvMidiInName(int i, CSTRING* pstr);
void* TvMidiInOpen(int i, PFNTVMIDIIN pfn, PFNTVMIDIINLONG pfnLong, void* pv);
void TvMidiInClose(void* h);
void TvPost(HWND hwnd, UINT msg, UINT_PTR wParam, LONG_PTR lParam);
void TvTimerPrecision(BOOL bFine);                  // 1 ms scheduling while playing
double TvSendAheadMs();                             // how early an event may go out
// the timing thread's wait: until signalled or dMs passed (dMs < 0: no limit);
// a signal given while nobody waits ends the next wait at once. A short wait may
// end only at its time, and a longer one early: the caller loops on its clock.
void* TvWakeCreate();
void TvWakeSignal(void* h);
void TvWakeWait(void* h, double dMs);
void TvExeDir(CSTRING* pstr);                       // with a trailing separator
void TvSpeakerBeep(DWORD dwHz, DWORD dwMs);         // blocks while it sounds
double TvThreadCpuSeconds();                        // the calling thread's CPU time
BOOL TvReplaceFile(LPCSTR pszTemp, LPCSTR pszPath); // atomically where the system can

// the transport's internals used by the ports
void TvRenderShort(int nPort, DWORD dwMsg, LONG lTick, double dDueMs);
void TvRenderLong(int nPort, const BYTE* p, DWORD cb, LONG lTick, double dDueMs);
void TvMidiInReceived(DWORD dwMsg);
void TvMidiInLongReceived(void* pvSource, const BYTE* p, DWORD cb);

// Long messages to one output device. Send copies the message and returns at
// once, never waiting on the driver; a thread of the queue's own hands the
// messages to the driver one at a time, each when the one before is done, and
// gives a message back to End only once the driver is done with it.
class TvLongOut {
public:
    struct MSG { std::vector<BYTE> ab; void* pvDriver = NULL; };
    class DRIVER {
    public:
        virtual ~DRIVER() {}
        virtual BOOL Begin(MSG* p) = 0;                 // FALSE: not taken (dropped)
        virtual BOOL WaitDone(MSG* p, DWORD dwMs) = 0;  // TRUE once the driver is done with it
        virtual void End(MSG* p) = 0;                   // only after WaitDone said TRUE
        virtual void Reset() = 0;                       // the driver gives back what it holds
    };
    enum { MAXQUEUED = 4 << 20 };                       // bytes waiting; more is dropped
    enum { CLOSE_WAIT_MS = 2000 };                      // how long Close waits after the reset
    explicit TvLongOut(DRIVER* pDriver, DWORD dwCloseWaitMs = CLOSE_WAIT_MS);
    // a message the driver kept at Close goes only if the driver is done with it by now
    ~TvLongOut();
    BOOL Send(const BYTE* p, DWORD cb);                 // FALSE: dropped
    // TRUE once nothing waits and the driver is done with what it was handed
    // (or the queue is closed); FALSE when dwMs passed first
    BOOL WaitIdle(DWORD dwMs);
    // resets the driver and drops what waits; FALSE when the driver kept a
    // message: it stays (with the queue) until the driver is done with it
    BOOL Close();
private:
    void Main();
    DRIVER* m_pDriver;
    std::mutex m_m;
    std::condition_variable m_cv;
    std::condition_variable m_cvIdle;
    std::deque<MSG*> m_queued;
    size_t m_cbQueued = 0;
    DWORD m_dwCloseWaitMs;
    MSG* m_pCurrent = NULL;                             // the driver has it
    MSG* m_pKept = NULL;                                // the driver kept it at Close
    BOOL m_bClosing = FALSE, m_bClosed = FALSE, m_bAllBack = TRUE;
    std::thread m_thread;
};
