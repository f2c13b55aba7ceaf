// The audio engine's state: error, change mark, progress, rate, inputs and their tracks.
#include "audintern.h"
#include "orvaudext.h"
#include <new>
#include <stdio.h>
#include <string.h>

// Keeps the engine's one shared record and the small calls that read and set it: last error,
// change mark, progress callback, sample rate and the list of inputs with their target tracks. The
// calls here work on g_aud directly and take no lock themselves; AudLock only hands out the mutex.
AUDSTATE g_aud = { FALSE, NULL, NULL, FALSE, -1, AUD_DEFAULTRATE, AUD_DEFAULTRATE, 0, 0, FALSE, NULL,
                   NULL, 0 };

const LONG g_alAudStdRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000 };
const int g_nAudStdRates = sizeof g_alAudStdRates / sizeof g_alAudStdRates[0];

// Success does not clear the error, so it stays until the next failure overwrites it and means
// something only after a call that failed.
void AudSetLastError(int nStatus, int nDetail)
{
    g_aud.nStatus = nStatus;
    g_aud.nDetail = nDetail;
}

void AudSetChanged() { g_aud.bChanged = TRUE; }

void AUDGETLASTERROR(int* pnStatus, int* pnDetail)
{
    if (pnStatus) *pnStatus = g_aud.nStatus;
    if (pnDetail) *pnDetail = g_aud.nDetail;
}

// Reading clears the mark: a second call with no change between returns FALSE.
BOOL AUDISCHANGED()
{
    BOOL b = g_aud.bChanged;
    g_aud.bChanged = FALSE;
    return b;
}

void AUDSETPROGRESSADVISE(CAUDPROGRESSADVISE* pAdvise) { g_aud.pAdvise = pAdvise; }
CAUDPROGRESSADVISE* AUDGETPROGRESSADVISE() { return g_aud.pAdvise; }

BOOL AUDISHARDWAREINSTALLED() { return g_aud.bOpen && g_aud.bHardware; }

// The mutex is made on first use and never deleted, so a thread still running while the process
// shuts down can lock it. Being recursive, it may be taken again by a caller that holds it.
std::recursive_mutex& AudLock()
{
    static std::recursive_mutex* s = new std::recursive_mutex;
    return *s;
}

bool AudProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable)
{
    CAUDPROGRESSADVISE* p = g_aud.pAdvise;
    // A refusal counts only when the step can be cancelled; otherwise the work goes on.
    return !p || p->OnProgress(dwDone, dwTotal, pszTitle, bCancellable) || !bCancellable;
}

BOOL CAUDTRANSPORT::SETSAMPLERATE(LONG lRate)
{
    if (lRate != -1 && (lRate < AUD_MINRATE || lRate > AUD_MAXRATE)) return FALSE;
    // The configured rate is restored without a range check.
    if (lRate == -1) {
        g_aud.lRate = g_aud.lConfigRate;
        return TRUE;
    }
    if (lRate < AUD_MINRATE || lRate > AUD_MAXRATE) return FALSE;
    g_aud.lRate = lRate;
    return TRUE;
}

LONG CAUDTRANSPORT::GETSAMPLERATE() { return g_aud.lRate; }

// ---------------------------------------------------------------------------
// Audio inputs and the tracks they record into.

int CAUDCHANNELS::GETINPUTCOUNT() { return g_aud.nInputs; }

BOOL CAUDCHANNELS::GETINPUTDESCRIPTION(int nInput, LPSTR pszText, int cchText)
{
    if (!pszText || cchText <= 0) return FALSE;
    *pszText = 0;
    if (nInput < 0 || nInput >= g_aud.nInputs) return FALSE;
    const AUDINPUT& in = g_aud.pInputs[nInput];
    char szName[128];
    if (!g_aud.pDev) {
        snprintf(pszText, cchText, "Input %d", nInput + 1);
        return TRUE;
    }
    if (!g_aud.pDev->pfnGetName(AUDDIR_IN, in.nDevice, szName, sizeof szName)) szName[0] = 0;
    // Only inputs of devices with two or more channels need a side: "Line (L)" against plain
    // "Line".
    if (g_aud.pDev->pfnGetChannels(AUDDIR_IN, in.nDevice) >= 2)
        snprintf(pszText, cchText, "%s (%s)", szName, in.nChannel ? "R" : "L");
    else
        snprintf(pszText, cchText, "%s", szName);
    return TRUE;
}

void CAUDIORECORDMAPPER::CLEARALL()
{
    for (int i = 0; i < g_aud.nInputs; i++) g_aud.pInputs[i].nTrack = -1;
}

int CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(int nInput)
{
    return nInput >= 0 && nInput < g_aud.nInputs ? g_aud.pInputs[nInput].nTrack : -1;
}

BOOL CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(int nInput, int nTrack)
{
    // Tracks run from 0 to 255, and -1 disconnects the input. Several inputs may share a track, as
    // no check is made for that.
    if (nInput < 0 || nInput >= g_aud.nInputs || nTrack < -1 || nTrack > 255) return FALSE;
    g_aud.pInputs[nInput].nTrack = nTrack;
    return TRUE;
}
