// File > Info: the song's descriptive texts, its pop-up flag, its statistics
// box and the printout of the information and comments.
#pragma once
#include <windows.h>

// the current song's texts, "" for none
LPCSTR GetSongTitle();
LPCSTR GetSongSubtitle();
LPCSTR GetSongInstructions();
LPCSTR GetSongAuthor();
LPCSTR GetSongCopyright();
LPCSTR GetSongKeywords();
LPCSTR GetSongComments();
// the title, or when it is empty the file title or "(Untitled)"
LPCSTR GetSongTitleOrName();

// command 116; TRUE when the dialog stored a change
BOOL OnFileInfo();
LRESULT CALLBACK FileInfoDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
