// Define Groove: names a pattern and stores it in a groove library file,
// or deletes a pattern from one.
#pragma once
#include <windows.h>
#include "core/groove/groovefile.h"

// TRUE when it saved, or when a pattern was deleted even if the dialog then
// ended with Cancel
BOOL GrooveDefineDlg(HWND hwndParent, GroovePattern* pPattern);
