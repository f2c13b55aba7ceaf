// Services of views not built yet that the view framework and the window
// commands call. Their stand-ins answer "no such view".
#pragma once
#include <windows.h>
// the views that exist already
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "audio/meters/audmeters.h"

// the single-instance views' windows, 0 while closed
HWND GetBigTimeViewWnd();
HWND GetFadersViewWnd();
HWND GetSysxViewWnd();
HWND GetPlayListViewWnd();

// their openers: TRUE (or the window) when the view was made
BOOL OpenBigTimeView();
BOOL OpenFadersView();
BOOL OpenSysxView();
BOOL OpenPlayListView();

