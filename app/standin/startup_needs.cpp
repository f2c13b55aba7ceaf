// Stand-ins for the services that start-up calls before their subsystems exist.
#include "app/hooks.h"

CAUDPROGRESSADVISE* GetProgressAdvise() { return nullptr; }
BOOL InitTempoView(HWND) { return TRUE; }
BOOL InitEventListView(HWND) { return TRUE; }
void LoadAudioViewSettings() {}
BOOL InitStaffView(HWND) { return TRUE; }
BOOL InitFadersView(HWND) { return TRUE; }
