// The Fader Properties dialog ("FadeParams").
#pragma once
#include "utilviews/faders/fadercontrol.h"

// TRUE after OK: the control's track, number and group are set, and the song counts a change
BOOL FaderParamsDialog(HWND hwnd, CFaderControl* c, BOOL bGroupFirst);
