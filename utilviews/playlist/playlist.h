// The Play List view: an ordered list of songs that the transport plays one
// after another, each with a delay (0 at once, -1 after a question, n > 0
// after n seconds), kept in ".SET" files. Single-instance; its state is kept
// in playlist.cpp.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CSEQ;

BOOL RegisterPlayListViewClass(HINSTANCE hInst);    // "PL.1"
BOOL OpenPlayListView();
HWND GetPlayListViewWnd();
LRESULT CALLBACK PlayListWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

enum {
    PL_ON = 0, PL_ADD = 1, PL_DELETE = 2, PL_DELAY = 3, PL_NEXT = 4, PL_CLEAR = 5, PL_LOAD = 6, PL_SAVE = 7,
    PL_FULLPATH = 8, PL_LIST = 10
};
enum { PL_MAXSONGS = 127, PL_MAXDELAY = 32767 };

// the list's songs, in order (the End row has no entry)
struct PlayListEntry {
    std::string sPath;
    CSEQ* pSeq;         // the song preloaded for it, or NULL
    int nDelay;
};
const std::vector<PlayListEntry>& GetPlayList();
int GetPlayListPlaying();       // rows; the End row's index for none
int GetPlayListNext();

// inserts before the selected row; FALSE when the list is full or nothing is selected
BOOL AddPlayListEntry(int nDelay, BOOL bRedraw, HWND hwnd, CSEQ* pSeq, LPCSTR pszPath);
BOOL DeletePlayListEntry(HWND hwnd);
void ClearPlayList(HWND hwnd);
BOOL SavePlayList();
void LoadPlayList(HWND hwnd);
BOOL QuerySavePlayList(HWND hwnd);
// the list's file by path, without dialogs; FALSE after a message
BOOL SavePlayListAs(LPCSTR pszPath);
BOOL LoadPlayListFrom(HWND hwnd, LPCSTR pszPath);

// One line of a ".SET" file: the path (in double quotes when it holds a space
// or begins with a quote), the delay and 0. Reading takes quoted and bare paths;
// FALSE for a line without a path.
std::string FormatPlayListLine(const std::string& sPath, int nDelay);
BOOL ParsePlayListLine(const std::string& sLine, std::string* psPath, int* pnDelay);

// The transport's events (0 before a start, 1 after it, 2 the engine switched to
// the next song, 3 the song ended, 4 stopped by the user): 1 when the play list
// took part.
int PlayListTransportEvent(int nEvent);
void PreloadNextSong(HWND hwnd);

// the clock of the timed waits between songs (GetTickCount unless a test sets one)
typedef DWORD (*PFNPLAYLISTTICKS)();
void SetPlayListTickSource(PFNPLAYLISTTICKS pfn);
// TRUE once nMs milliseconds have passed since dwStart, across the counter's wrap
inline BOOL TicksElapsed(DWORD dwNow, DWORD dwStart, DWORD nMs) { return dwNow - dwStart >= nMs; }
