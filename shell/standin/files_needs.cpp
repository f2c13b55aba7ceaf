// Stand-ins for what the file commands call, until their owners land.
#include "shell/standin/files_needs.h"
#include "tarvek.h"
#include "core/song.h"
#include "resource.h"
#include "shell/frame/frame.h"
#include "shell/dialogs/msgbox.h"

ChannelTracks ChannelTrackTable;
BOOL g_bAutoPunch;
LONG g_lPunchIn;
LONG g_lPunchOut;

void SetEchoFromTrack(CTRACK*) {}

int GetTrackViewCurrentTrack() { return 0; }

// The number is left unwritten, so callers must test the answer before using it.
BOOL GetSoloTrack(int*) { return FALSE; }
void UnsoloTracks() {}

void SendAutoSysxBanks(BOOL) {}

void UpdateFileStats(BOOL, CSEQ*) {}
void CheckFileCreationDate(CSEQ*) {}
void SetDefaultAuthor() {}

// Both answer failure without touching the song, so no bundle passes as loaded or saved.
BOOL LoadBundle(CSEQ*, LPCSTR) { return FALSE; }
BOOL SaveBundle(CSEQ*, LPCSTR) { return FALSE; }

void QelNotifyHook(LPCSTR, ...) {}
// A literal, not NULL: it can be read without a test but must not be written to.
LPCSTR QelEvalString(QelItem*, QelContext*) { return ""; }
void QelArgCountError(QelItem*) {}
