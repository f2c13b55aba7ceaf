// What the current song and the file commands need from services not in the
// tree yet: the patch cache, the clipboard song, bundles and system-exclusive
// auto send.
#pragma once
#include <windows.h>
#include "qel/qel.h"
#include "core/transport/transport.h"     // ChannelTrackTable, punch, SetEchoFromTrack

class CSEQ;
class CTRACK;

void UpdatePatchCache();
void SendAutoSysxBanks(BOOL bAsk);

// the internal clipboard song
struct ClipSongRecord {
    CSEQ* pSeq;             // null when the clipboard is empty
    LONG lLength;           // ticks
    WORD bHasTempo;
    WORD bHasMeter;
};
extern ClipSongRecord ClipboardSong;
void ResetClipboardSong(ClipSongRecord* pRec);
void ClearClipboardSong(ClipSongRecord* pRec);
BOOL CreateClipboardSong(ClipSongRecord* pRec);

// bundles: a song with its audio in one file
BOOL LoadBundle(CSEQ* pSeq, LPCSTR pszPath);
BOOL SaveBundle(CSEQ* pSeq, LPCSTR pszPath);
