// The internal clipboard song: what Copy and Cut took, kept as a song of its
// own. The Windows clipboard is only told which formats could be made of it;
// they are rendered on demand.
#pragma once
#include <windows.h>

class CSEQ;

struct ClipSongRecord {
    CSEQ* pSeq;             // null when the clipboard is empty
    LONG lLength;           // ticks: Thru - From + 1, or the last event's start of a loaded clip
    WORD bHasTempo;
    WORD bHasMeter;
};
extern ClipSongRecord ClipboardSong;

// the clipboard formats, registered at start-up
extern UINT g_cfMolveran;               // "CF_MOLVERAN_40"
extern UINT g_cfOrvSeq;                 // "CF_ORVSEQ"
extern UINT g_cfMidiFile;               // "Standard MIDI File"

void ResetClipboardSong(ClipSongRecord* pRec);
// empties the Windows clipboard too
void ClearClipboardSong(ClipSongRecord* pRec);
// a new empty clip song at the current song's timebase; "Out of memory." and FALSE on failure
BOOL CreateClipboardSong(ClipSongRecord* pRec);
void AnnounceClipboardFormats(ClipSongRecord* pRec);
BOOL IsPasteAvailable(ClipSongRecord* pRec);
BOOL IsPasteEnabled();
BOOL SongHasAudioEvents(CSEQ* pSeq);
// another program's clip into the record; TRUE when the internal clip stands or the load worked
BOOL FetchClipboardSong(ClipSongRecord* pRec);

// the frame's clipboard messages
void RenderClipboardFormat(HWND hwnd, UINT nFormat);
void EmptyOwnClipboard(HWND hwnd);
void OnDestroyClipboard();
