// Stand-ins until the current song and its file commands exist.
#include "shell/hooks.h"

BOOL OpenSong(LPCSTR) { return FALSE; }
void AutoSaveSong() {}
BOOL QuerySaveChanges() { return TRUE; }
void UpdateMainTitle() {}
