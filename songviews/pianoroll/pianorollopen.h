// Opening a Piano roll, for the commands that do.
#pragma once
#include <windows.h>

// over the first track of the active view; bFill places it over most of the
// MDI client. FALSE when there is no track or no window was made.
BOOL OpenPianoRollView(BOOL bFill);
