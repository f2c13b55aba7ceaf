// Stand-ins for the services that start-up calls before their subsystems exist.
#include "shell/hooks.h"

BOOL InitEventFilters(int nSlot, int) { return nSlot >= -1 && nSlot <= 2; }
CAUDPROGRESSADVISE* GetProgressAdvise() { return nullptr; }
BOOL InitStaffViewClass() { return TRUE; }
BOOL InitTempoView(HWND) { return TRUE; }
BOOL InitEventListView(HWND) { return TRUE; }
void LoadAudioViewSettings() {}
BOOL InitPianoRollView(HWND) { return TRUE; }
BOOL InitStaffView(HWND) { return TRUE; }
BOOL InitFadersView(HWND) { return TRUE; }
