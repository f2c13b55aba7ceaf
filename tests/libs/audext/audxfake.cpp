// An extension library with stand-in devices, set up by the test before SEQOPEN.
#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>
#include "orvaudext.h"

static int s_nOut = 2, s_nIn = 2;
static UINT s_mmrOpen = MMSYSERR_NOERROR;
static BOOL s_bNoTable = FALSE;
static int s_nOpen = 0;         // devices open now

// An output that plays at its rate in real time and holds four buffers of
// 1024 frames ahead; it keeps the first frames it is given for the test.
enum { FAKE_KEEP = 1 << 16, FAKE_AHEAD = 4096 };
static short s_asKept[FAKE_KEEP * 2];
static long s_nWritten = 0;
static DWORD s_dwStart = 0;
static LONG s_lRate = 44100;

static BOOL Valid(int nDir, int i)
{
    return i >= 0 && i < (nDir == AUDDIR_OUT ? s_nOut : s_nIn);
}
static int FakeGetCount(int nDir) { return nDir == AUDDIR_OUT ? s_nOut : s_nIn; }
static BOOL FakeGetName(int nDir, int i, LPSTR psz, int cch)
{
    if (!Valid(nDir, i)) return FALSE;
    snprintf(psz, cch, "Fake %s %d", nDir == AUDDIR_OUT ? "Out" : "In", i + 1);
    return TRUE;
}
// input 1 is mono, everything else stereo
static int FakeGetChannels(int nDir, int i) { return !Valid(nDir, i) ? 0 : nDir == AUDDIR_IN && i == 1 ? 1 : 2; }
// output 2 takes only 48000
static BOOL FakeSupportsRate(int nDir, int i, LONG l)
{
    if (!Valid(nDir, i)) return FALSE;
    if (nDir == AUDDIR_OUT && i == 1) return l == 48000;
    return l == 22050 || l == 44100;
}
static UINT FakeOpen(int nDir, int i, LONG l, int, HANDLE* ph)
{
    *ph = NULL;
    if (!Valid(nDir, i)) return MMSYSERR_BADDEVICEID;
    if (s_mmrOpen) return s_mmrOpen;
    if (!FakeSupportsRate(nDir, i, l)) return WAVERR_BADFORMAT;
    s_nOpen++;
    *ph = (HANDLE)(INT_PTR)(i + 1);
    if (nDir == AUDDIR_OUT) {
        s_nWritten = 0;
        s_dwStart = GetTickCount();
        s_lRate = l;
    }
    return MMSYSERR_NOERROR;
}
static UINT FakeClose(int, HANDLE h)
{
    if (!h) return MMSYSERR_INVALHANDLE;
    s_nOpen--;
    return MMSYSERR_NOERROR;
}


static DWORD FakeGetPlayed(HANDLE)
{
    long long n = (long long)(GetTickCount() - s_dwStart) * s_lRate / 1000;
    return (DWORD)(n < s_nWritten ? n : s_nWritten);
}
static UINT FakeWrite(HANDLE h, const short* p, int n)
{
    if (!h || !p || n <= 0) return MMSYSERR_INVALPARAM;
    if (s_nWritten - (long)FakeGetPlayed(h) + n > FAKE_AHEAD) return WAVERR_STILLPLAYING;
    for (int i = 0; i < n && s_nWritten + i < FAKE_KEEP; i++) {
        s_asKept[2 * (s_nWritten + i)] = p[2 * i];
        s_asKept[2 * (s_nWritten + i) + 1] = p[2 * i + 1];
    }
    s_nWritten += n;
    return MMSYSERR_NOERROR;
}

// An input hands out what the test gave it (AUDXFAKEINPUT), stereo or mono.
static short s_asInput[FAKE_KEEP * 2];
static long s_nInput = 0, s_nInputRead = 0;

static int FakeRead(HANDLE h, short* p, int nMax)
{
    if (!h || !p || nMax <= 0) return 0;
    int nCh = FakeGetChannels(AUDDIR_IN, (int)(INT_PTR)h - 1);
    long n = s_nInput - s_nInputRead;
    if (n > nMax) n = nMax;
    for (long i = 0; i < n; i++)
        for (int c = 0; c < nCh; c++) p[i * nCh + c] = s_asInput[2 * (s_nInputRead + i) + c];
    s_nInputRead += n;
    return (int)n;
}

static const AUDEXTDEVICES s_devices = {
    sizeof(AUDEXTDEVICES), FakeGetCount, FakeGetName, FakeGetChannels, FakeSupportsRate, FakeOpen, FakeClose,
    FakeWrite, FakeGetPlayed, FakeRead
};

extern "C" __declspec(dllexport) DWORD AUDEXTGETVERSION() { return AUDEXT_VERSION; }
extern "C" __declspec(dllexport) const AUDEXTDEVICES* AUDEXTGETDEVICES() { return s_bNoTable ? NULL : &s_devices; }

// the test's controls
extern "C" __declspec(dllexport) void AUDXFAKESETUP(int nOut, int nIn, UINT mmrOpen, BOOL bNoTable)
{
    s_nOut = nOut;
    s_nIn = nIn;
    s_mmrOpen = mmrOpen;
    s_bNoTable = bNoTable;
}
extern "C" __declspec(dllexport) int AUDXFAKEOPENDEVICES() { return s_nOpen; }
// the frames written since the output was last opened (at most the first 65536 kept)
extern "C" __declspec(dllexport) long AUDXFAKEWRITTEN(short* pFrames, long nMax)
{
    long n = s_nWritten < (long)FAKE_KEEP ? s_nWritten : (long)FAKE_KEEP;
    for (long i = 0; pFrames && i < n && i < nMax; i++) {
        pFrames[2 * i] = s_asKept[2 * i];
        pFrames[2 * i + 1] = s_asKept[2 * i + 1];
    }
    return s_nWritten;
}
// stereo frames the inputs hand out from now on
extern "C" __declspec(dllexport) void AUDXFAKEINPUT(const short* pFrames, long n)
{
    s_nInput = s_nInputRead = 0;
    for (long i = 0; i < n && i < (long)FAKE_KEEP; i++) {
        s_asInput[2 * i] = pFrames[2 * i];
        s_asInput[2 * i + 1] = pFrames[2 * i + 1];
        s_nInput++;
    }
}
