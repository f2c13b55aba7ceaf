// Services of views not built yet that the view framework and the window
// commands call. Their stand-ins answer "no such view".
#pragma once
#include <windows.h>
// the views that exist already
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"

// the single-instance views' windows, 0 while closed
HWND GetAudioMetersWindow();

// their openers: TRUE (or the window) when the view was made
HWND ShowAudioMeters();

