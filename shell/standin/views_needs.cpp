// Stand-ins until the song-map, mixer, audio and note views and the control bar exist.
#include "shell/standin/views_needs.h"

// NULL stands for a view without a window, so callers must test the handle before using it.
HWND GetTempoViewWnd() { return NULL; }
HWND GetMeterViewWnd() { return NULL; }
HWND GetMarkersViewWnd() { return NULL; }
HWND GetBigTimeViewWnd() { return NULL; }
HWND GetFadersViewWnd() { return NULL; }
HWND GetSysxViewWnd() { return NULL; }
HWND GetPlayListViewWnd() { return NULL; }
HWND GetAudioMetersWindow() { return NULL; }

// FALSE says that nothing opened, in agreement with the NULL from the window getters above.
BOOL OpenTempoView() { return FALSE; }
BOOL OpenMeterView() { return FALSE; }
BOOL OpenMarkersView() { return FALSE; }
BOOL OpenBigTimeView() { return FALSE; }
BOOL OpenFadersView() { return FALSE; }
BOOL OpenSysxView() { return FALSE; }
BOOL OpenPlayListView() { return FALSE; }
// Answers a window handle where the Open functions answer a BOOL.
HWND ShowAudioMeters() { return NULL; }

BOOL OpenEventListView(BOOL) { return FALSE; }
BOOL OpenPianoRollView(BOOL) { return FALSE; }

void UpdateFromThruDisplay() {}
