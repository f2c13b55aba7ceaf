// The view protocol: the song-change broadcast and the private view messages.
#pragma once
#include <windows.h>

class CSEQ;

// Private messages; the values are fixed.
#define WMU_NOWCHANGED      0x8000  // posted to the control bar after every HINT_NOW
#define WMU_SONGCHANGED     0x8001  // wParam hint code, lParam value
#define WMU_GETVIEWCOMMAND  0x8002  // answers the view's View-menu command id
#define WMU_CONTEXTHELP     0x8003  // posted to the frame: help for the context in wParam
#define WMU_ISVIEWKIND      0x8005  // wParam 1 Event list, 2 Piano roll
#define WMU_SAVEVIEWSTATE   0x8006
#define WMU_PRINT           0x8007  // wParam 0 can print, 1 print, 2 preview
#define WMU_COMMITEDITS     0x8008
#define WMU_GETSELECTION    0x8009  // answers the view's CSelection*, 0 for none
#define WMU_GETTRACKSET     0x800A  // wParam 1 all selected, 0 current; lParam CLockPtrSet*
#define WMU_MIDIREMOTEKEY   0x8065  // posted to the frame by the engine: wParam key

// Song-change hint codes (wParam of WMU_SONGCHANGED).
enum {
    HINT_IDLE = -1,
    HINT_MARKERS = 0,
    HINT_TEMPO = 1,
    HINT_METER = 2,
    HINT_KEYSIG = 3,
    HINT_INSTRUMENTS = 4,
    HINT_TRACKNAME = 5,
    HINT_TRACKPROPS = 6,
    HINT_TRACKPORT = 7,
    HINT_TRACKBANK = 8,
    HINT_TRACKPATCH = 9,
    HINT_TRACKMIX = 10,
    HINT_TRACKKEY = 11,
    HINT_NOW = 13,
    HINT_TRACKEVENTS = 14,
    HINT_TIMEBASE = 15,
    HINT_CLIPREMOVING = 16,
    HINT_TRACKDELETED = 17,
    HINT_TRACKSSHIFTED = 18,
    HINT_TRACKSREORDERED = 19,
    HINT_COLORS = 21,
    HINT_SONGCLOSING = 22,
    HINT_SONGOPENED = 23,
};

extern HWND g_hwndActiveView;   // the view last activated; 0 before the first
extern HWND g_hwndMouseView;    // the view last under the mouse, or last deactivated
extern HWND g_hwndTrackView;    // always open while the frame lives
extern WORD g_nChanges;         // the song's modified state: 0 unmodified
extern LONG g_nLastNow;         // the last Now broadcast as HINT_NOW

// Hints that travel by SendMessage whatever PostRedraws says.
BOOL IsHintAlwaysSent(int nHint);
// Hints that count as a change of the song.
BOOL IsHintCounted(int nHint);

void NotifyViews(HWND hwndSender, int nHint, LPARAM lValue);
void SortTrackStreams(CSEQ* pSeq, int nTrack);
