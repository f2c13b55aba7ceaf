// The current song: the one song object, its file's name, the main title with
// the modified mark, its replacement and the steps before every write.
#pragma once
#include <windows.h>
#include "shell/hooks.h"        // UpdateMainTitle, QuerySaveChanges

class CSEQ;

extern CSEQ* g_pSeq;                    // the one song; replaced only by ResetSong and SetCurrentSeq
extern char g_szSongPath[MAX_PATH];     // full path, lower case; empty while untitled
extern char g_szSongTitle[MAX_PATH];    // name and extension of that path, upper case
extern char g_szUntitled[64];           // "(Untitled)", reloaded by every title update

// the song's save format (SEQFMT_...), the word CSEQ::SAVE writes in
int SeqGetFileFormat(const CSEQ* pSeq);
void SeqSetFileFormat(CSEQ* pSeq, int nFormat);

// Installs a new empty song; FALSE (the song kept and announced again) when
// the engine cannot make one.
BOOL ResetSong();
// Installs pSeq under pszPath ("" untitled) and answers the song it replaced,
// which the caller destroys unless it is pSeq itself.
CSEQ* SetCurrentSeq(CSEQ* pSeq, LPCSTR pszPath, HWND hwndSender, BOOL bMayPopInfo);
// The file title (bTitle) or the full path; the untitled text without a path.
LPCSTR GetSongDisplayName(BOOL bTitle);
// Before every write: the record-by-channel table into the song, the
// statistics, and every view's pending edits (WMU_COMMITEDITS).
void StoreSongSettings();
// One change counted by the file commands themselves; the title follows the first.
void CountSongChange();
