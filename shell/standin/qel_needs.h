// What the DDE server needs from the scripting language, not in the tree yet.
#pragma once
#include <windows.h>

// TRUE while a program of the scripting language runs.
BOOL QelIsRunning();
// Runs a program text; pszReturn (may be null) is emptied first and gets at
// most cbReturn - 1 characters of the result message. Non-zero on success.
BOOL QelRunText(LPCSTR pszText, LPSTR pszReturn, int cbReturn);
