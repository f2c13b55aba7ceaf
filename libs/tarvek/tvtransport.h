// Transport internals shared with the ports.
#pragma once
#include "tarvek.h"
#include <mutex>
#include <vector>

std::recursive_mutex& TvLock();                    // guards playback, ports and the capture
void TvCapture(int nPort, DWORD dwMsg, LONG lTick, double dDueMs);
// a metronome click on the PC speaker; never waits for the speaker
void TvSpeakerClick(DWORD dwHz, DWORD dwMs);

// sends a long message on a port at once, as playback does (the capture keeps
// its bytes); FALSE when the port's device refused it
BOOL TvSendSysxNow(int nPort, const BYTE* p, DWORD cb);
// TRUE once the port's queued long messages are out; FALSE after dwMs
BOOL TvSysxWaitSent(int nPort, DWORD dwMs);

// A system-exclusive receive: the long input of one source (a CMIDIINDEV, NULL
// for SEQINJECTMIDIINLONG) collects here beside recording, under TvLock.
struct TVSYSXTAP {
    void* pvSource = NULL;
    std::vector<BYTE> ab;           // complete messages, then the one coming
    size_t cbDone = 0;              // the complete messages' bytes
    size_t cbLimit = 0;             // more than this is an overflow
    BOOL bIn = FALSE, bBroken = FALSE, bOverflow = FALSE;
};
void TvSetSysxTap(TVSYSXTAP* p);    // NULL: none
