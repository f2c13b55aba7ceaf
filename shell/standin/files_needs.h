// What the current song and the file commands need from services not in the
// tree yet: the transport glue, the Track view, solo, the patch cache,
// file statistics, bundles, system-exclusive auto send and the
// scripting hooks.
#pragma once
#include <windows.h>
#include "shell/standin/undo_needs.h"   // QelValue, QelItem, QelContext

class CSEQ;
class CTRACK;

// record by channel: the enable word and the destination track of MIDI channels 1 to 16
struct ChannelTracks {
    WORD wEnable;
    WORD awTrack[16];
};
extern ChannelTracks ChannelTrackTable;
extern BOOL g_bAutoPunch;
extern LONG g_lPunchIn;
extern LONG g_lPunchOut;
// MIDI echo follows the track when the song's echo mode is automatic
void SetEchoFromTrack(CTRACK* pTrack);

// the Track view's current track number, 0 without a Track view
int GetTrackViewCurrentTrack();

// FALSE when no track is soloed; else TRUE and its number (pn may be null)
BOOL GetSoloTrack(int* pn);
void UnsoloTracks();

void UpdatePatchCache();
void SendAutoSysxBanks(BOOL bAsk);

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
