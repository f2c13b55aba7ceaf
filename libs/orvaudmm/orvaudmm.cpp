// The audio extension library over the system's wave devices (waveOut, waveIn).
#include <windows.h>
#include <mmsystem.h>
#include <string.h>
#include "orvaudext.h"

static void MakeFormat(WAVEFORMATEX* pwf, LONG lRate, int nChannels)
{
    memset(pwf, 0, sizeof *pwf);
    pwf->wFormatTag = WAVE_FORMAT_PCM;
    pwf->nChannels = (WORD)nChannels;
    pwf->nSamplesPerSec = (DWORD)lRate;
    pwf->wBitsPerSample = 16;
    pwf->nBlockAlign = (WORD)(nChannels * 2);
    pwf->nAvgBytesPerSec = pwf->nSamplesPerSec * pwf->nBlockAlign;
}

static int MmGetCount(int nDir)
{
    if (nDir == AUDDIR_OUT) return (int)waveOutGetNumDevs();
    return nDir == AUDDIR_IN ? (int)waveInGetNumDevs() : 0;
}

static BOOL ValidDevice(int nDir, int i)
{
    return i >= 0 && i < MmGetCount(nDir);
}

// the name and channel count from the device's capabilities
static BOOL GetCaps(int nDir, int i, char* pszName, int cchName, int* pnChannels)
{
    if (!ValidDevice(nDir, i)) return FALSE;
    const char* pszPname;
    WORD wChannels;
    WAVEOUTCAPSA oc;
    WAVEINCAPSA ic;
    if (nDir == AUDDIR_OUT) {
        if (waveOutGetDevCapsA((UINT)i, &oc, sizeof oc) != MMSYSERR_NOERROR) return FALSE;
        pszPname = oc.szPname;
        wChannels = oc.wChannels;
    } else {
        if (waveInGetDevCapsA((UINT)i, &ic, sizeof ic) != MMSYSERR_NOERROR) return FALSE;
        pszPname = ic.szPname;
        wChannels = ic.wChannels;
    }
    if (pszName && cchName > 0) lstrcpynA(pszName, pszPname, cchName);
    if (pnChannels) *pnChannels = wChannels >= 2 ? 2 : 1;
    return TRUE;
}

static BOOL MmGetName(int nDir, int i, LPSTR pszName, int cchName)
{
    if (pszName && cchName > 0) *pszName = 0;
    return GetCaps(nDir, i, pszName, cchName, NULL);
}

static int MmGetChannels(int nDir, int i)
{
    int n = 0;
    return GetCaps(nDir, i, NULL, 0, &n) ? n : 0;
}

static BOOL MmSupportsRate(int nDir, int i, LONG lRate)
{
    int nChannels = MmGetChannels(nDir, i);
    if (!nChannels || lRate <= 0) return FALSE;
    WAVEFORMATEX wf;
    MakeFormat(&wf, lRate, nChannels);
    MMRESULT mmr = nDir == AUDDIR_OUT
        ? waveOutOpen(NULL, (UINT)i, &wf, 0, 0, WAVE_FORMAT_QUERY)
        : waveInOpen(NULL, (UINT)i, &wf, 0, 0, WAVE_FORMAT_QUERY);
    return mmr == MMSYSERR_NOERROR;
}

static UINT MmOpen(int nDir, int i, LONG lRate, int nChannels, HANDLE* phDevice)
{
    if (!phDevice) return MMSYSERR_INVALPARAM;
    *phDevice = NULL;
    if (!ValidDevice(nDir, i)) return MMSYSERR_BADDEVICEID;
    if (lRate <= 0 || nChannels < 1 || nChannels > 2) return WAVERR_BADFORMAT;
    WAVEFORMATEX wf;
    MakeFormat(&wf, lRate, nChannels);
    if (nDir == AUDDIR_OUT) {
        HWAVEOUT hwo = NULL;
        MMRESULT mmr = waveOutOpen(&hwo, (UINT)i, &wf, 0, 0, CALLBACK_NULL);
        if (mmr == MMSYSERR_NOERROR) *phDevice = (HANDLE)hwo;
        return mmr;
    }
    HWAVEIN hwi = NULL;
    MMRESULT mmr = waveInOpen(&hwi, (UINT)i, &wf, 0, 0, CALLBACK_NULL);
    if (mmr == MMSYSERR_NOERROR) *phDevice = (HANDLE)hwi;
    return mmr;
}

static UINT MmClose(int nDir, HANDLE hDevice)
{
    if (!hDevice) return MMSYSERR_INVALHANDLE;
    if (nDir == AUDDIR_OUT) {
        waveOutReset((HWAVEOUT)hDevice);
        return waveOutClose((HWAVEOUT)hDevice);
    }
    waveInReset((HWAVEIN)hDevice);
    return waveInClose((HWAVEIN)hDevice);
}

static const AUDEXTDEVICES s_devices = {
    sizeof(AUDEXTDEVICES), MmGetCount, MmGetName, MmGetChannels, MmSupportsRate, MmOpen, MmClose
};

extern "C" __declspec(dllexport) DWORD AUDEXTGETVERSION() { return AUDEXT_VERSION; }
extern "C" __declspec(dllexport) const AUDEXTDEVICES* AUDEXTGETDEVICES() { return &s_devices; }
