// Transport internals shared with the ports.
#pragma once
#include "tarvek.h"
#include <mutex>

std::recursive_mutex& TvLock();                    // guards playback, ports and the capture
void TvCapture(int nPort, DWORD dwMsg, LONG lTick, double dDueMs);
// a metronome click on the PC speaker; never waits for the speaker
void TvSpeakerClick(DWORD dwHz, DWORD dwMs);
