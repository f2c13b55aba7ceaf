// The Staff view's music font, face "OrvNote": ORVNOTE.TTR beside the program,
// installed for the run through the font resource ORVNOTE.FOR made beside it.
#pragma once
#include <windows.h>

// What installing reports; every value but MUSICFONT_OK is the id of the
// string the caller shows (the program still runs: only the Staff view suffers).
enum MusicFontResult {
    MUSICFONT_OK = 0,
    MUSICFONT_NO_TRUETYPE = 1028,   // WIN.INI [TrueType] TTEnable is 0
    MUSICFONT_NOT_CREATED = 1029,   // ORVNOTE.FOR could not be made from ORVNOTE.TTR
    MUSICFONT_NOT_ADDED = 1030,     // ORVNOTE.FOR could not be installed
};

// Deletes a stale ORVNOTE.FOR in hInst's directory, makes it again from
// ORVNOTE.TTR there and installs it. FALSE when the user should be told;
// *pResult (when given) says which message.
BOOL InstallMusicFont(HINSTANCE hInst, MusicFontResult* pResult = NULL);
// The same for the two files in pszDir (ending in a backslash).
BOOL InstallMusicFontIn(LPCSTR pszDir, MusicFontResult* pResult = NULL);
// Uninstalls what the last successful install added; nothing when none.
void RemoveMusicFont();
