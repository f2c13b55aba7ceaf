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

DWORD WINAPI PumpThread(LPVOID pv)
{
    SESSION* s = (SESSION*)pv;
    for (;;) {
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
    HANDLE h = CreateThread(NULL, 0, PumpThread, s, 0, NULL);
    if (!h) {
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

const AUDHW s_table = { HwStart, HwStop, HwPlayed };

}

void AudHwInstall() { g_pAudHw = &s_table; }
