// The audio engine's start and stop over the extension's devices.
#include "audintern.h"
#include "orvaudext.h"
#include <windows.h>
#include <mmsystem.h>
#include <new>
#include <stdio.h>
#include <string.h>

// Turns the saved settings into a running engine: it picks the output by name, fits the rate to
// it, lists the input channels and tries one device before declaring the engine open. All of this
// is kept in g_aud, and devices are reached through its pDev table, which must be set before the
// helpers run. A failed start and the normal stop both clear that state through ReleaseState, the
// stop only after playing and recording have ended.
int AudFindOutput(LPCSTR pszName)
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    int n = p ? p->pfnGetCount(AUDDIR_OUT) : 0;
    if (n <= 0) return -1;
    char sz[128];
    for (int i = 0; pszName && *pszName && i < n; i++)
        if (p->pfnGetName(AUDDIR_OUT, i, sz, sizeof sz) && !lstrcmpiA(sz, pszName)) return i;
    // An empty name or one no longer present falls back to the first output.
    return 0;
}

LONG AudRateForOutput(int nOut, LONG lRate)
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    if (!p || nOut < 0 || p->pfnSupportsRate(AUDDIR_OUT, nOut, lRate)) return lRate;
    LONG lBest = lRate, lBestDiff = 0x7FFFFFFF;
    for (int i = 0; i < g_nAudStdRates; i++) {
        LONG lDiff = g_alAudStdRates[i] > lRate ? g_alAudStdRates[i] - lRate : lRate - g_alAudStdRates[i];
        // Strictly smaller, so of two equally near rates the earlier in the table wins. Asked for
        // 40000 with 32000 and 44100 on offer, the differences are 8000 and 4100, and 44100 is
        // taken. If none is supported, lRate comes back as it was.
        if (lDiff < lBestDiff && p->pfnSupportsRate(AUDDIR_OUT, nOut, g_alAudStdRates[i])) {
            lBest = g_alAudStdRates[i];
            lBestDiff = lDiff;
        }
    }
    return lBest;
}

// the inputs: each channel of each input device
static BOOL BuildInputs()
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    int nDevices = p->pfnGetCount(AUDDIR_IN), n = 0;
    // The loop that fills the array uses the same test, so the count fits. A stereo device
    // followed by a mono one gives three inputs: 0/0, 0/1 and 1/0.
    for (int i = 0; i < nDevices; i++) n += p->pfnGetChannels(AUDDIR_IN, i) >= 2 ? 2 : 1;
    // Having no inputs is not a failure.
    if (!n) return TRUE;
    g_aud.pInputs = new (std::nothrow) AUDINPUT[n];
    if (!g_aud.pInputs) return FALSE;
    for (int i = 0, k = 0; i < nDevices; i++)
        for (int c = 0; c < (p->pfnGetChannels(AUDDIR_IN, i) >= 2 ? 2 : 1); c++)
            g_aud.pInputs[k++] = AUDINPUT{ i, c, -1 };
    g_aud.nInputs = n;
    return TRUE;
}

// opens and closes a device once, so a broken one shows at start-up, not at the first play
static int TestDevice(int nDir, int nDevice, LONG lRate)
{
    const AUDEXTDEVICES* p = g_aud.pDev;
    HANDLE h = NULL;
    int nChannels = p->pfnGetChannels(nDir, nDevice) >= 2 ? 2 : 1;
    UINT mmr = p->pfnOpen(nDir, nDevice, lRate, nChannels, &h);
    if (mmr == 0) {
        p->pfnClose(nDir, h);
        return AUDINIT_OK;
    }
    // Keeps the device's own error code as the detail, while the result only tells lack of memory
    // from other trouble.
    AudSetLastError(AUDST_DEVICE, (int)mmr);
    return mmr == MMSYSERR_NOMEM ? AUDINIT_NOMEMORY : AUDINIT_DEVICE;
}

// Leaves the rates alone; AUDTERM resets them itself.
static void ReleaseState()
{
    delete[] g_aud.pInputs;
    g_aud.pInputs = NULL;
    g_aud.nInputs = 0;
    g_aud.bOpen = g_aud.bHardware = FALSE;
    g_aud.hExt = NULL;
    g_aud.pDev = NULL;
    g_aud.nOutDevice = -1;
}

int AUDINIT(HINSTANCE hExtension, const AUDEXTDEVICES* pDevices)
{
    // A second start closes the first, so devices and inputs are not left over from it.
    if (g_aud.bOpen) AUDTERM();
    AudSetLastError(AUDST_OK, 0);
    g_aud.bChanged = FALSE;
    g_aud.hExt = hExtension;
    g_aud.pDev = pDevices;
    char szOut[128];
    LONG lRate;
    AudReadConfig(szOut, sizeof szOut, &lRate);
    // The output has to be known before the rate, which is fitted to what it supports.
    g_aud.nOutDevice = AudFindOutput(szOut);
    g_aud.lConfigRate = g_aud.lRate = AudRateForOutput(g_aud.nOutDevice, lRate);
    // the wave folder is made when audio is first written there
    char szDir[MAX_PATH];
    AudReadWaveDir(szDir, sizeof szDir);
    AudSetWaveDirLazy(szDir);
    if (!BuildInputs()) {
        AudSetLastError(AUDST_NOMEMORY, 0);
        ReleaseState();
        return AUDINIT_NOMEMORY;
    }
    int nResult = AUDINIT_OK;
    // Tries the output, or the first input if there is none. With neither, the start still
    // succeeds and bHardware stays FALSE.
    if (g_aud.nOutDevice >= 0)
        nResult = TestDevice(AUDDIR_OUT, g_aud.nOutDevice, g_aud.lRate);
    else if (g_aud.nInputs)
        nResult = TestDevice(AUDDIR_IN, 0, g_aud.lRate);
    if (nResult != AUDINIT_OK) {
        ReleaseState();
        return nResult;
    }
    g_aud.bHardware = g_aud.nOutDevice >= 0 || g_aud.nInputs > 0;
    AudHwInstall();
    g_aud.bOpen = TRUE;
    return AUDINIT_OK;
}

void AUDTERM()
{
    // Everything that may use a device is stopped and waited for first, because ReleaseState
    // clears the device table and frees the inputs.
    AudSongPlayStop();
    CAUDTRANSPORT::STOPRECORD();
    CAUDTRANSPORT::STOP();
    CAUDTRANSPORT::ENABLESCRUBBING(FALSE);
    AudHwWaitIdle();
    ReleaseState();
    g_aud.lRate = g_aud.lConfigRate = AUD_DEFAULTRATE;
}

