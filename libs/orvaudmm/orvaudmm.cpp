// The audio extension library over the system's wave devices (waveOut, waveIn).
#include <windows.h>
#include <mmsystem.h>
#include <string.h>
#include "orvaudext.h"
#include <new>
#include <string.h>

// Presents the system's wave devices as a table of functions that the exported AUDEXTGETDEVICES
// hands out. Opening a device allocates a stream holding its headers and sample buffers, and
// stores it in one of eight slots per direction; reads and writes find it again by its handle. No
// callback is used: the code learns that a buffer is finished by looking at its WHDR_DONE flag, so
// the caller has to keep calling MmWrite and MmRead. Closing takes the buffers back from the
// device before freeing them.
static void MakeFormat(WAVEFORMATEX* pwf, LONG lRate, int nChannels)
{
    memset(pwf, 0, sizeof *pwf);
    pwf->wFormatTag = WAVE_FORMAT_PCM;
    pwf->nChannels = (WORD)nChannels;
    pwf->nSamplesPerSec = (DWORD)lRate;
    pwf->wBitsPerSample = 16;
    pwf->nBlockAlign = (WORD)(nChannels * 2);
    // For PCM these two fields must agree with the others: 44100 Hz stereo has 4 bytes a frame and
    // 176400 bytes a second.
    pwf->nAvgBytesPerSec = pwf->nSamplesPerSec * pwf->nBlockAlign;
}

static int MmGetCount(int nDir)
{
    if (nDir == AUDDIR_OUT) return (int)waveOutGetNumDevs();
    // An unknown direction has no devices, so ValidDevice refuses it and the code behind that
    // check can take "not out" to mean "in".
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
    // Both structures live outside the branches because pszPname points into one of them until the
    // name is copied.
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
    // Streams here are mono or stereo, so an 8-channel device is reported as 2.
    if (pnChannels) *pnChannels = wChannels >= 2 ? 2 : 1;
    return TRUE;
}

static BOOL MmGetName(int nDir, int i, LPSTR pszName, int cchName)
{
    // Emptied first, so the caller has a valid string even when the device is refused.
    if (pszName && cchName > 0) *pszName = 0;
    return GetCaps(nDir, i, pszName, cchName, NULL);
}

// Returns 1 or 2, or 0 when the device does not exist or cannot be queried.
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

// An output's buffers: a ring of headers, each refilled once the device is done with it.
enum { OUT_BUFFERS = 4, OUT_FRAMES = 1024 };
// The device works directly on the headers and samples in here, so a stream must stay at its
// address until its buffers are unprepared.
struct OUTSTREAM {
    HWAVEOUT hwo;
    WAVEHDR hdr[OUT_BUFFERS];
    // Sized for stereo; a mono stream uses the first half of each buffer.
    short asFrames[OUT_BUFFERS][OUT_FRAMES * 2];
    int nChannels;
};
static OUTSTREAM* s_apOut[8];

static OUTSTREAM* FindOut(HANDLE h)
{
    for (OUTSTREAM* p : s_apOut)
        if (p && p->hwo == (HWAVEOUT)h) return p;
    return NULL;
}

// An input's buffers: all queued, read back in order once done, then queued again.
enum { IN_BUFFERS = 8, IN_FRAMES = 1024 };
struct INSTREAM {
    HWAVEIN hwi;
    WAVEHDR hdr[IN_BUFFERS];
    short asFrames[IN_BUFFERS][IN_FRAMES * 2];
    int nChannels;
    int iNext;              // the buffer to read next
    DWORD dwTaken;          // frames of it already handed out
};
static INSTREAM* s_apIn[8];

static INSTREAM* FindIn(HANDLE h)
{
    for (INSTREAM* p : s_apIn)
        if (p && p->hwi == (HWAVEIN)h) return p;
    return NULL;
}

// Never waits: it returns the frames that are ready, perhaps 0, interleaved in the channel count
// the device was opened with. nMax counts frames, not samples.
static int MmRead(HANDLE hDevice, short* pFrames, int nMax)
{
    INSTREAM* p = FindIn(hDevice);
    if (!p || !pFrames || nMax <= 0) return 0;
    int n = 0;
    while (n < nMax) {
        WAVEHDR& h = p->hdr[p->iNext];
        // Buffers are filled in the order they were queued, so when this one is not done the later
        // ones are not either.
        if (!(h.dwFlags & WHDR_DONE)) break;
        DWORD nHave = h.dwBytesRecorded / (DWORD)(2 * p->nChannels);
        DWORD nTake = nHave - p->dwTaken;
        if (nTake > (DWORD)(nMax - n)) nTake = (DWORD)(nMax - n);
        memcpy(pFrames + (size_t)n * p->nChannels, (short*)h.lpData + (size_t)p->dwTaken * p->nChannels,
               (size_t)nTake * 2 * p->nChannels);
        n += (int)nTake;
        p->dwTaken += nTake;
        // A partly read buffer stays current. With two full buffers and nMax 1500, the call takes
        // 1024 and then 476 frames; the next one starts with the remaining 548.
        if (p->dwTaken < nHave) break;
        // used up: queued again at the end
        h.dwFlags &= ~WHDR_DONE;
        h.dwBytesRecorded = 0;
        waveInAddBuffer(p->hwi, &h, sizeof h);
        p->iNext = (p->iNext + 1) % IN_BUFFERS;
        p->dwTaken = 0;
    }
    return n;
}

static UINT MmOpen(int nDir, int i, LONG lRate, int nChannels, HANDLE* phDevice)
{
    if (!phDevice) return MMSYSERR_INVALPARAM;
    *phDevice = NULL;
    // Checked here because waveOutOpen and waveInOpen take an id of -1 as the wave mapper instead
    // of refusing it.
    if (!ValidDevice(nDir, i)) return MMSYSERR_BADDEVICEID;
    if (lRate <= 0 || nChannels < 1 || nChannels > 2) return WAVERR_BADFORMAT;
    WAVEFORMATEX wf;
    MakeFormat(&wf, lRate, nChannels);
    if (nDir == AUDDIR_OUT) {
        HWAVEOUT hwo = NULL;
        MMRESULT mmr = waveOutOpen(&hwo, (UINT)i, &wf, 0, 0, CALLBACK_NULL);
        if (mmr != MMSYSERR_NOERROR) return mmr;
        for (OUTSTREAM*& p : s_apOut)
            if (!p) {
                // p refers to the table slot itself, so this also registers the stream. The
                // parentheses zero it, which marks every header as unprepared and therefore free.
                p = new (std::nothrow) OUTSTREAM();
                if (!p) break;
                p->hwo = hwo;
                p->nChannels = nChannels;
                *phDevice = (HANDLE)hwo;
                return MMSYSERR_NOERROR;
            }
        // Reached when all eight slots are taken or the allocation failed; the device is open by
        // then and has to be given back.
        waveOutClose(hwo);
        return MMSYSERR_NOMEM;
    }
    HWAVEIN hwi = NULL;
    MMRESULT mmr = waveInOpen(&hwi, (UINT)i, &wf, 0, 0, CALLBACK_NULL);
    if (mmr != MMSYSERR_NOERROR) return mmr;
    for (INSTREAM*& p : s_apIn)
        if (!p) {
            p = new (std::nothrow) INSTREAM();
            if (!p) break;
            p->hwi = hwi;
            p->nChannels = nChannels;
            for (int k = 0; k < IN_BUFFERS; k++) {
                WAVEHDR& h = p->hdr[k];
                h.lpData = (LPSTR)p->asFrames[k];
                // The length is in bytes: 4096 for stereo, 2048 for mono.
                h.dwBufferLength = (DWORD)(IN_FRAMES * 2 * nChannels);
                waveInPrepareHeader(hwi, &h, sizeof h);
                waveInAddBuffer(hwi, &h, sizeof h);
            }
            // Started only after all buffers are queued, so the first samples have somewhere to
            // go.
            waveInStart(hwi);
            *phDevice = (HANDLE)hwi;
            return MMSYSERR_NOERROR;
        }
    waveInClose(hwi);
    return MMSYSERR_NOMEM;
}

// Takes stereo frames whatever the device's channel count, copies them into the first free buffer
// and queues it. Sound plays in the order of these calls, not of the buffer indexes.
// WAVERR_STILLPLAYING means all four buffers are busy and nothing was taken, so the same frames
// can be offered again later.
static UINT MmWrite(HANDLE hDevice, const short* pFrames, int nFrames)
{
    OUTSTREAM* p = FindOut(hDevice);
    if (!p || !pFrames || nFrames <= 0 || nFrames > OUT_FRAMES) return MMSYSERR_INVALPARAM;
    for (WAVEHDR& h : p->hdr) {
        // Prepared but not done means the device still owns the buffer. A header that was never
        // used is not prepared and passes.
        if ((h.dwFlags & WHDR_PREPARED) && !(h.dwFlags & WHDR_DONE)) continue;
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(p->hwo, &h, sizeof h);
        short* q = p->asFrames[&h - p->hdr];
        if (p->nChannels == 2) memcpy(q, pFrames, (size_t)nFrames * 4);
        else for (int i = 0; i < nFrames; i++) q[i] = (short)((pFrames[2 * i] + pFrames[2 * i + 1]) / 2);
        memset(&h, 0, sizeof h);
        h.lpData = (LPSTR)q;
        h.dwBufferLength = (DWORD)(nFrames * 2 * p->nChannels);
        MMRESULT mmr = waveOutPrepareHeader(p->hwo, &h, sizeof h);
        if (mmr == MMSYSERR_NOERROR) mmr = waveOutWrite(p->hwo, &h, sizeof h);
        return mmr;
    }
    return WAVERR_STILLPLAYING;
}

static DWORD MmGetPlayed(HANDLE hDevice)
{
    MMTIME t;
    t.wType = TIME_SAMPLES;
    // A driver may answer in another unit and change wType to say so; such a value is not a sample
    // count, so 0 is returned.
    if (waveOutGetPosition((HWAVEOUT)hDevice, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES) return 0;
    return t.u.sample;
}

static UINT MmClose(int nDir, HANDLE hDevice)
{
    if (!hDevice) return MMSYSERR_INVALHANDLE;
    if (nDir == AUDDIR_OUT) {
        // The reset makes the device hand back all queued buffers as done. Without it, unpreparing
        // them and closing would fail with WAVERR_STILLPLAYING, and the stream's memory would be
        // freed while still in use.
        waveOutReset((HWAVEOUT)hDevice);
        for (OUTSTREAM*& p : s_apOut)
            if (p && p->hwo == (HWAVEOUT)hDevice) {
                for (WAVEHDR& h : p->hdr)
                    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(p->hwo, &h, sizeof h);
                delete p;
                p = NULL;
            }
        return waveOutClose((HWAVEOUT)hDevice);
    }
    waveInReset((HWAVEIN)hDevice);
    for (INSTREAM*& p : s_apIn)
        if (p && p->hwi == (HWAVEIN)hDevice) {
            for (WAVEHDR& h : p->hdr)
                if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(p->hwi, &h, sizeof h);
            delete p;
            p = NULL;
        }
    return waveInClose((HWAVEIN)hDevice);
}

// Filled in by position, so the order must follow the declaration of AUDEXTDEVICES.
static const AUDEXTDEVICES s_devices = {
    sizeof(AUDEXTDEVICES), MmGetCount, MmGetName, MmGetChannels, MmSupportsRate, MmOpen, MmClose,
    MmWrite, MmGetPlayed, MmRead
};

extern "C" __declspec(dllexport) DWORD AUDEXTGETVERSION() { return AUDEXT_VERSION; }
// The table is static, so the pointer holds for as long as the library stays loaded and must not
// be freed.
extern "C" __declspec(dllexport) const AUDEXTDEVICES* AUDEXTGETDEVICES() { return &s_devices; }
