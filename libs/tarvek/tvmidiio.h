// The device layer under the ports and the transport: the multimedia MIDI API on
// Windows, a stand-in without devices elsewhere. The input callback may run on
// any thread.
#pragma once
#include "tarvek.h"

typedef void (*PFNTVMIDIIN)(void* pv, DWORD dwMsg);
// a filled buffer of system-exclusive input (NULL, 0: what came was broken)
typedef void (*PFNTVMIDIINLONG)(void* pv, const BYTE* p, DWORD cb);

int TvMidiOutCount();
BOOL TvMidiOutName(int i, CSTRING* pstr);
void* TvMidiOutOpen(int i);
void TvMidiOutClose(void* h);
void TvMidiOutShort(void* h, DWORD dwMsg);
void TvMidiOutLong(void* h, const BYTE* p, DWORD cb);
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
