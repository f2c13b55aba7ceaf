// The wave output of the configured device: a thread keeps the extension's
// buffers full with what the transport renders. Each start has a session of
// its own, which its thread closes and frees, so a stop never waits for the
// thread while the caller holds the engine lock.
#include "audintern.h"
#include "orvaudext.h"
#include <windows.h>
#include <mmsystem.h>
#include <new>

namespace {

enum { FRAMES = 1024 };

struct SESSION {
    const AUDEXTDEVICES* pDev;
    HANDLE hDevice;
    volatile LONG bRun;             // set and cleared under the engine lock
    short asPending[FRAMES * 2];
    bool bPending;
};
SESSION* s_pCur = NULL;
// the device threads still running: each calls into the extension until it ends
volatile LONG s_nThreads = 0;

DWORD WINAPI PumpThread(LPVOID pv)
{
    SESSION* s = (SESSION*)pv;
    for (;;) {
        AudFollowMidiClock();
        {
            std::lock_guard<std::recursive_mutex> g(AudLock());
            if (!s->bRun) break;
            // fill every free buffer
            for (;;) {
                if (!s->bPending) {
                    AudRender(s->asPending, FRAMES);
                    s->bPending = true;
                }
                if (s->pDev->pfnWrite(s->hDevice, s->asPending, FRAMES) != MMSYSERR_NOERROR) break;
                s->bPending = false;
            }
        }
        Sleep(5);
    }
    s->pDev->pfnClose(AUDDIR_OUT, s->hDevice);
    delete s;
    InterlockedDecrement(&s_nThreads);
    return 0;
}

bool HwStart()
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    if (!g_aud.bOpen || !p || !AUDEXT_HASSTREAMING(p) || g_aud.nOutDevice < 0) return false;
    SESSION* s = new (std::nothrow) SESSION();
    if (!s) return false;
    s->pDev = p;
    UINT mmr = p->pfnOpen(AUDDIR_OUT, g_aud.nOutDevice, g_aud.lRate, 2, &s->hDevice);
    if (mmr != MMSYSERR_NOERROR) {
        AudSetLastError(AUDST_DEVICE, (int)mmr);
        delete s;
        return false;
    }
    s->bRun = 1;
    InterlockedIncrement(&s_nThreads);
    HANDLE h = CreateThread(NULL, 0, PumpThread, s, 0, NULL);
    if (!h) {
        InterlockedDecrement(&s_nThreads);
        p->pfnClose(AUDDIR_OUT, s->hDevice);
        delete s;
        return false;
    }
    SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL);
    CloseHandle(h);
    s_pCur = s;
    return true;
}

LONG HwPlayed() { return s_pCur ? (LONG)s_pCur->pDev->pfnGetPlayed(s_pCur->hDevice) : 0; }

void HwStop()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (s_pCur) s_pCur->bRun = 0;
    s_pCur = NULL;
}

// ---------------------------------------------------------------------------
// The inputs: every input device open while recording, read by a thread.
struct INSESSION {
    const AUDEXTDEVICES* pDev;
    HANDLE ah[AUD_MAXINPUTS];
    int anChannels[AUD_MAXINPUTS];
    int anFirstInput[AUD_MAXINPUTS];
    int nDevices;
    volatile LONG bRun;
};
INSESSION* s_pIn = NULL;

// everything the devices hold now, to the inputs; under the engine lock
void ReadInputs(INSESSION* s)
{
    static short as[1024 * 2];
    static int16_t am[1024];
    for (int d = 0; d < s->nDevices; d++) {
        if (!s->ah[d]) continue;
        for (;;) {
            int n = s->pDev->pfnRead(s->ah[d], as, 1024);
            if (n <= 0) break;
            for (int c = 0; c < s->anChannels[d]; c++) {
                for (int i = 0; i < n; i++) am[i] = as[i * s->anChannels[d] + c];
                AudInputSamples(s->anFirstInput[d] + c, am, n);
            }
            if (n < 1024) break;
        }
    }
}

DWORD WINAPI InputThread(LPVOID pv)
{
    INSESSION* s = (INSESSION*)pv;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> g(AudLock());
            if (!s->bRun) break;
            ReadInputs(s);
        }
        Sleep(5);
    }
    for (int d = 0; d < s->nDevices; d++)
        if (s->ah[d]) s->pDev->pfnClose(AUDDIR_IN, s->ah[d]);
    delete s;
    InterlockedDecrement(&s_nThreads);
    return 0;
}

bool HwInStart()
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    if (!g_aud.bOpen || !p || !AUDEXT_HASINPUT(p) || g_aud.nInputs <= 0) return false;
    INSESSION* s = new (std::nothrow) INSESSION();
    if (!s) return false;
    s->pDev = p;
    // the inputs are numbered device by device, channel by channel
    for (int k = 0; k < g_aud.nInputs; k++) {
        int d = g_aud.pInputs[k].nDevice;
        if (d < 0 || d >= AUD_MAXINPUTS) continue;
        if (d >= s->nDevices) s->nDevices = d + 1;
        if (g_aud.pInputs[k].nChannel == 0) s->anFirstInput[d] = k;
        s->anChannels[d] = g_aud.pInputs[k].nChannel + 1 > s->anChannels[d] ? g_aud.pInputs[k].nChannel + 1 : s->anChannels[d];
    }
    bool bAny = false;
    for (int d = 0; d < s->nDevices; d++) {
        UINT mmr = p->pfnOpen(AUDDIR_IN, d, g_aud.lRate, s->anChannels[d], &s->ah[d]);
        if (mmr != MMSYSERR_NOERROR) {
            s->ah[d] = NULL;
            AudSetLastError(AUDST_DEVICE, (int)mmr);
        } else {
            bAny = true;
        }
    }
    s->bRun = 1;
    InterlockedIncrement(&s_nThreads);
    HANDLE h = bAny ? CreateThread(NULL, 0, InputThread, s, 0, NULL) : NULL;
    if (!h) {
        InterlockedDecrement(&s_nThreads);
        for (int d = 0; d < s->nDevices; d++)
            if (s->ah[d]) p->pfnClose(AUDDIR_IN, s->ah[d]);
        delete s;
        return false;
    }
    CloseHandle(h);
    s_pIn = s;
    return true;
}

void HwInStop()
{
    std::lock_guard<std::recursive_mutex> g(AudLock());
    if (!s_pIn) return;
    ReadInputs(s_pIn);
    s_pIn->bRun = 0;
    s_pIn = NULL;
}

const AUDHW s_table = { HwStart, HwStop, HwPlayed, HwInStart, HwInStop };

}

void AudHwInstall() { g_pAudHw = &s_table; }

// Waits (bounded) until the stopped sessions' threads have closed their
// devices: the extension may be unloaded after this. Not under the engine lock.
void AudHwWaitIdle()
{
    for (DWORD dwStart = GetTickCount(); s_nThreads > 0 && GetTickCount() - dwStart < 5000;) Sleep(1);
}
