// Stand-ins for the services that start-up calls before their subsystems exist.
#include "shell/hooks.h"

BOOL DdeStart() { return TRUE; }
void DdeStop() {}
BOOL OpenTrackView() { return TRUE; }
CAUDPROGRESSADVISE* GetProgressAdvise() { return nullptr; }
BOOL InitQelViewClass() { return TRUE; }
void ProbeHyphenator() {}
BOOL InitStaffViewClass() { return TRUE; }
BOOL InitTempoView(HWND) { return TRUE; }
BOOL InitEventListView(HWND) { return TRUE; }
void LoadAudioViewSettings() {}
BOOL InitPianoRollView(HWND) { return TRUE; }
BOOL InitStaffView(HWND) { return TRUE; }
BOOL InitFadersView(HWND) { return TRUE; }
BOOL LoadQelSettings(HINSTANCE) { return TRUE; }
