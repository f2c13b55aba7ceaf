// Compact Audio Data: the song's audio rewritten so that audio it no longer
// uses stops taking space on the audio disk.
#pragma once
#include <windows.h>

// command 117: 1 done or declined, 0 failed (with a message)
short CompactAudioData();
