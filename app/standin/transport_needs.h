// What the transport tells views and services not in the tree yet: the play
// list, the Staff views, the Faders view and the audio meters. Their
// stand-ins do nothing.
#pragma once
#include <windows.h>

#include "utilviews/playlist/playlist.h"   // PlayListTransportEvent
void NotifyStaffViews(int nPlaying);
void EnableAudioMeterTest(BOOL bEnable);
// the Faders view's takes of this playback, filed as one edit (utilviews/faders)
void CommitFaderRecording();
