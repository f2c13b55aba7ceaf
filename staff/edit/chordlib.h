// The chord library and the fret grid of a chord event: the name order of the
// chord lists, the grid's geometry and clicks, and the library song CHORDS.LIW.
// The library is edited with plain engine calls, never through the song's undo
// history: it is a file of its own, saved at once after every change.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "staff/view/stafftext.h"      // ChordGridBaseFret

// ---- names: "b" below every other character, "#" above, a prefix first
int CompareChordNames(LPCSTR pszA, LPCSTR pszB);
// the first chord event of the list whose name is not below pszName (bisection)
int ChordLowerBound(const CSTREAM* pList, LPCSTR pszName);
// after every chord whose name sorts before or equal to pszName
int ChordInsertIndex(const CSTREAM* pList, LPCSTR pszName);

// ---- the grid
// ChordGridBaseFret, the fret above which a grid starts, is the view's
// the finger codes of the radio buttons 900..906
int ChordFingerOfButton(int id);
int ChordButtonOfFinger(int nFinger);
int NextChordFinger(int nFinger);          // 1 -> 2 -> 3 -> 4 -> 1; T -> 1

struct ChordGridGeom { int c, f, xLeft, yBottom; };
ChordGridGeom ChordGridGeometry(int cx, int cy);
// string and row of a point (rows 1..4 the fret spaces, 0 the band above)
void ChordGridCell(const ChordGridGeom& g, int nStrings, int x, int y, int* ps, int* pr);

enum { GRIDCLICK_NONE = 0, GRIDCLICK_CHANGED = 1, GRIDCLICK_ASKFRET = 2 };
// a click on string s, row r with the current finger (which may advance)
int ChordGridApplyClick(CEVENT* pChord, int s, int r, int* pnFinger);
// every fretted string moves by nDelta frets (kept at 1 or more)
void ShiftChordFrets(CEVENT* pChord, int nDelta);
// six strings, no fret and no finger
BOOL NewChordGrid(CEVENT* pChord);

// ---- the library song
enum { CHORDLIB_OK = 0, CHORDLIB_NOMEMORY = 1, CHORDLIB_DAMAGED = 2 };
struct ChordLibrary {
    CSEQ* pSeq = NULL;
    // the file was there but could not be read: nothing is saved over it
    BOOL bDamaged = FALSE;
    BOOL bDamageShown = FALSE;
    char szPath[MAX_PATH] = {};
};
// an empty song, with the file's chord lists when it exists; CHORDLIB_DAMAGED
// leaves the song empty and the file untouched
int LoadChordLibrary(LPCSTR pszPath, CSEQ** ppSeq);
// through a temporary file: a failed save leaves the old file
BOOL SaveChordLibrary(CSEQ* pSeq, LPCSTR pszPath);

// the chord list (its single clip), NULL for a track with more or fewer clips
CSTREAM* ChordListOf(CTRACK* pTrack);
CTRACK* FindChordList(CSEQ* pSeq, LPCSTR pszName);
// a track with the lowest free number, named, with one clip
CTRACK* AddChordList(CSEQ* pSeq, LPCSTR pszName);
// the chord at time 0 in name order; its index or -1
int InsertLibraryChord(CSTREAM* pList, const CEVENT& chord);

// the program's library, loaded on first use (NULL after "Out of memory.")
ChordLibrary* GetChordLibrary();
// frees the library in memory; the next use reads pszPath (NULL: the program's CHORDS.LIW)
void ResetChordLibrary(LPCSTR pszPath);

#ifdef _WIN32
// The Chord Properties dialog over *pEvent: 1 when accepted (the event changed), else 0.
short EditChordEvent(HWND hwndParent, CEVENT* pEvent);
LRESULT CALLBACK ChordGridWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#endif
