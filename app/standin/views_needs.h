// The single-instance views whose windows and openers the view framework and
// the window commands call.
#pragma once
#include <windows.h>
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"

