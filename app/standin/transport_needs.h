// What the transport tells views and services not in the tree yet: the play
// list, the Staff views, the Faders view and the audio meters. Their
// stand-ins do nothing.
#pragma once
#include <windows.h>
#include "audio/meters/audmeters.h"    // EnableAudioMeterTest

#include "utilviews/playlist/playlist.h"   // PlayListTransportEvent
void NotifyStaffViews(int nPlaying);
void CommitFaderRecording();
