// Export Audio to Wave: the song's audio, or the selected audio, mixed into one
// stereo wave file.
#pragma once
#include <windows.h>

class CSelection;

// command 119: 1 when the file was written, else 0 (with a message, except
// when the file dialog is cancelled)
short ExportAudioToWave();
// the same with the given selection in place of the active one (NULL: none)
short ExportAudioOfSelection(CSelection* pSel);

// the save-file dialog for the exported file; 1 with the chosen path, 0 on Cancel
short ChooseExportFile(LPSTR pszPath, int cchPath);

// 1 when the selection's clips hold an audio event that reaches into its sample range
BOOL SelectionHoldsAudioInRange(CSelection* pSel);
