// The device layer on the multimedia MIDI API.
#include <windows.h>
#include <mmsystem.h>
#include "tvmidiio.h"

int TvMidiOutCount() { return (int)midiOutGetNumDevs(); }

BOOL TvMidiOutName(int i, CSTRING* pstr)
{
    MIDIOUTCAPSA caps;
    if (midiOutGetDevCapsA((UINT)i, &caps, sizeof caps) != MMSYSERR_NOERROR) return FALSE;
    return pstr->SETTEXT(caps.szPname);
}

void* TvMidiOutOpen(int i)
{
    HMIDIOUT h = NULL;
    if (midiOutOpen(&h, (UINT)i, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return NULL;
    return h;
}

void TvMidiOutClose(void* h)
{
    if (!h) return;
    midiOutReset((HMIDIOUT)h);
    midiOutClose((HMIDIOUT)h);
}

void TvMidiOutShort(void* h, DWORD dwMsg)
{
    if (h) midiOutShortMsg((HMIDIOUT)h, dwMsg);
}

void TvMidiOutLong(void* h, const BYTE* p, DWORD cb)
{
    if (!h || !p || !cb) return;
    MIDIHDR hdr = {};
    hdr.lpData = (LPSTR)p;
    hdr.dwBufferLength = cb;
    if (midiOutPrepareHeader((HMIDIOUT)h, &hdr, sizeof hdr) != MMSYSERR_NOERROR) return;
    if (midiOutLongMsg((HMIDIOUT)h, &hdr, sizeof hdr) == MMSYSERR_NOERROR) {
        // the data is the caller's: wait (bounded) until the driver is done with it
        for (int i = 0; i < 2000 && !(hdr.dwFlags & MHDR_DONE); i++) Sleep(1);
    }
    midiOutUnprepareHeader((HMIDIOUT)h, &hdr, sizeof hdr);
}

int TvMidiInCount() { return (int)midiInGetNumDevs(); }

BOOL TvMidiInName(int i, CSTRING* pstr)
{
    MIDIINCAPSA caps;
    if (midiInGetDevCapsA((UINT)i, &caps, sizeof caps) != MMSYSERR_NOERROR) return FALSE;
    return pstr->SETTEXT(caps.szPname);
}

struct TVMIDIIN { HMIDIIN h; PFNTVMIDIIN pfn; void* pv; };

static void CALLBACK MidiInProc(HMIDIIN, UINT msg, DWORD_PTR dwInstance, DWORD_PTR dw1, DWORD_PTR)
{
    TVMIDIIN* p = (TVMIDIIN*)dwInstance;
    if (msg == MIM_DATA && p && p->pfn) p->pfn(p->pv, (DWORD)dw1);
}

void* TvMidiInOpen(int i, PFNTVMIDIIN pfn, void* pv)
{
    TVMIDIIN* p = new TVMIDIIN{NULL, pfn, pv};
    if (midiInOpen(&p->h, (UINT)i, (DWORD_PTR)MidiInProc, (DWORD_PTR)p, CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        delete p;
        return NULL;
    }
    midiInStart(p->h);
    return p;
}

void TvMidiInClose(void* h)
{
    TVMIDIIN* p = (TVMIDIIN*)h;
    if (!p) return;
    midiInStop(p->h);
    midiInReset(p->h);
    midiInClose(p->h);
    delete p;
}

void TvPost(HWND hwnd, UINT msg, UINT_PTR wParam, LONG_PTR lParam)
{
    if (hwnd) PostMessageA((::HWND)hwnd, msg, (WPARAM)wParam, (LPARAM)lParam);
}

void TvTimerPrecision(BOOL bFine)
{
    if (bFine) timeBeginPeriod(1); else timeEndPeriod(1);
}

// waits run in whole milliseconds: rounding to the nearest one and sending
// what is due within half of one keeps every event within about half a
// millisecond of its time
double TvSendAheadMs() { return 0.5; }

void* TvWakeCreate() { return CreateEventA(NULL, FALSE, FALSE, NULL); }

void TvWakeSignal(void* h)
{
    if (h) SetEvent((HANDLE)h);
}

void TvWakeWait(void* h, double dMs)
{
    DWORD ms = dMs < 0 ? INFINITE : (DWORD)(dMs + 0.5);
    if (ms == 0) ms = 1;
    WaitForSingleObject((HANDLE)h, ms);
}

void TvExeDir(CSTRING* pstr)
{
    char sz[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, sz, sizeof sz);
    if (n == 0 || n >= sizeof sz) { pstr->SETTEXT(".\\"); return; }
    char* p = strrchr(sz, '\\');
    if (p) p[1] = 0;
    pstr->SETTEXT(sz);
}

double TvThreadCpuSeconds()
{
    FILETIME c, e, k, u;
    if (!GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u)) return 0;
    ULONGLONG t = ((ULONGLONG)k.dwHighDateTime << 32 | k.dwLowDateTime) +
                  ((ULONGLONG)u.dwHighDateTime << 32 | u.dwLowDateTime);
    return t / 1e7;
}

BOOL TvReplaceFile(LPCSTR pszTemp, LPCSTR pszPath)
{
    return MoveFileExA(pszTemp, pszPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
