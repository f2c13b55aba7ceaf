// Solo and Un-Solo: every track but one is muted, and later every track gets
// its own mute flag back. Outside the undo history.
#pragma once
#include <windows.h>

// FALSE when no track is soloed; else TRUE and its number (pn may be null)
BOOL GetSoloTrack(int* pn);
void SoloTrack(int nTrack);
void UnsoloTracks();
