// Insert > Wave File and the wave chooser it shares with the Event list: the
// open-file dialog with a Play/Stop preview and the Stereo Split box.
#pragma once
#include <windows.h>

struct CEVENT;

// kept for as long as the program runs, initially on
extern BOOL g_bStereoSplit;

// The name an imported file's audio gets: the title up to its first '.', lower
// case with its first letter upper case.
void WaveNameFromTitle(LPCSTR pszTitle, LPSTR pszName, int cchName);

// Imports the wave file into the audio event(s) and names them after the file
// title; the right event takes the right channel when given. FALSE (events
// unchanged) when the engine refuses the file; no message.
BOOL ImportWaveInto(CEVENT* pLeft, CEVENT* pRight, LPCSTR pszPath, LPCSTR pszTitle);

// 1 when a file was chosen and imported into the audio event(s); 0 when they are
// not audio events, on Cancel, or when the import failed (then with a message).
// pRight (or NULL) takes the right channel of a stereo file while Stereo Split is on.
short ChooseAndImportWave(CEVENT* pLeft, CEVENT* pRight);

// the open-file dialog's hook: the preview button and the Stereo Split box
UINT_PTR CALLBACK WavePreviewHookProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// command 602: the chosen wave at Now on the Track view's current track (and the
// right channel on the track after it)
void InsertWaveFile();
