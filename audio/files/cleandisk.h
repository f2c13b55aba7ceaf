// Clean Audio Disk: the audio files in the engine's wave folder that no song
// file refers to, listed to be heard and deleted.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// command 118: the dialog, modal; 0 when it cannot be made
short CleanAudioDiskDlg();

// The folders scanned for song files: each fixed drive's root (empty: the
// drives); a test sets its own.
void SetCleanScanRoots(const std::vector<std::string>& roots);

// The song files ("*.wrk") under the folder and its subfolders (folder links
// are not followed): the audio files they name are added to *pRefs, full paths
// in lower case. A song the engine cannot read is reported and skipped. The
// status window, when given, shows each folder. The count of song files seen.
int ScanSongFilesForAudio(const std::string& sDir, std::vector<std::string>* pRefs, HWND hwndStatus);

// The engine's audio files that no song under the roots refers to, sorted.
std::vector<std::string> FindUnusedAudioFiles(HWND hwndStatus);
