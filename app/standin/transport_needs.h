// What the transport tells the views and services above it: the play list,
// the Staff views, the Faders view and the audio meters.
#pragma once
#include <windows.h>
#include "audio/meters/audmeters.h"    // EnableAudioMeterTest

#include "utilviews/playlist/playlist.h"   // PlayListTransportEvent
#include "staff/view/staffopen.h"           // NotifyStaffViews
void CommitFaderRecording();
