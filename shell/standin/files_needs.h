// What the current song and the file commands need from services not in the
// tree yet: the transport glue, the Track view, solo, the patch cache, the
// clipboard song, file statistics, bundles, system-exclusive auto send and the
// scripting hooks.
#pragma once
#include <windows.h>
#include "shell/standin/undo_needs.h"   // QelValue, QelItem, QelContext
#include "core/transport/transport.h"     // ChannelTrackTable, punch, SetEchoFromTrack

class CSEQ;
class CTRACK;

// the Track view's current track number, 0 without a Track view
int GetTrackViewCurrentTrack();

// FALSE when no track is soloed; else TRUE and its number (pn may be null)
BOOL GetSoloTrack(int* pn);
void UnsoloTracks();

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

// the song's statistics bag
void UpdateFileStats(BOOL bSaving, CSEQ* pSeq);
void CheckFileCreationDate(CSEQ* pSeq);
void SetDefaultAuthor();

// bundles: a song with its audio in one file
BOOL LoadBundle(CSEQ* pSeq, LPCSTR pszPath);
BOOL SaveBundle(CSEQ* pSeq, LPCSTR pszPath);

// the script text equivalent to a command just performed
void QelNotifyHook(LPCSTR pszFormat, ...);
LPCSTR QelEvalString(QelItem* pItem, QelContext* pCtx);
void QelArgCountError(QelItem* pItem);
