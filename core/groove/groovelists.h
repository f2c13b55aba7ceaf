// The groove library in the program: its directory from the INI file, its
// messages, and the file and pattern lists of the groove dialogs.
#pragma once
#include <windows.h>
#include "core/groove/groovefile.h"

// once: the hooks' boxes and the directory (INI key "GrooveFileDir", else the program's own)
void GrooveInitLibrary();
// the count of items; with bClipboard "< Clipboard >" first when a clip can be pasted
int GrooveFillFileList(BOOL bClipboard, HWND hwndCombo);
// pszFile: a name relative to the groove directory, or the clipboard item
int GrooveFillPatternList(LPCSTR pszFile, HWND hwndCombo);
BOOL GrooveCheckLegacyFit(HWND hwndOwner, const GroovePattern* p);
void GrooveUpgradeFiles(HWND hwndOwner);
