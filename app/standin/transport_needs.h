// What the transport tells views and services not in the tree yet: the play
// list, the Staff views, the Faders view and the audio meters. Their
// stand-ins do nothing.
#pragma once
#include <windows.h>
#include "audio/meters/audmeters.h"    // EnableAudioMeterTest

// 0 start, 1 started, 2 next song wanted, 3 ended, 4 stopped; non-zero: the play list is in charge
int PlayListTransportEvent(int nEvent);
void NotifyStaffViews(int nPlaying);
void CommitFaderRecording();
