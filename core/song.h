// The current song: the one song object, its file's name, the main title with
// the modified mark, its replacement and the steps before every write.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "shell/helpers/services.h"     // UpdateMainTitle

#include "shell/helpers/cursong.h"     // g_pSeq: the one song; replaced only by ResetSong and SetCurrentSeq
extern char g_szSongPath[MAX_PATH];     // full path, lower case; empty while untitled
extern char g_szSongTitle[MAX_PATH];    // name and extension of that path, upper case
extern char g_szUntitled[64];           // "(Untitled)", reloaded by every title update

// the song's save format (SEQFMT_...), the word CSEQ::SAVE writes in
int SeqGetFileFormat(const CSEQ* pSeq);
void SeqSetFileFormat(CSEQ* pSeq, int nFormat);

// Asks whether a modified song is to be saved first: FALSE when the user cancels.
BOOL QuerySaveChanges();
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

// The song's settings block: the song-level properties that CSEQ::SWAPPROPSWITH
// exchanges (file format, timebase, "mark for Media Player", the file
// information texts and the rest), less Now, which a shadow swap keeps anyway.
// One bit of SONGSET_ for each.
enum : DWORD {
    SONGSET_TIMEBASE = 0x0001, SONGSET_FORMAT = 0x0002, SONGSET_CLOCKSOURCE = 0x0004,
    SONGSET_MARKMIDI = 0x0008, SONGSET_POPUPINFO = 0x0010, SONGSET_TRACKCHANGED = 0x0020,
    SONGSET_METROUNIT = 0x0040, SONGSET_METRONOME = 0x0080, SONGSET_MIDIINFILTER = 0x0100,
    SONGSET_MIDIOUTSYNC = 0x0200, SONGSET_MIDIECHO = 0x0400, SONGSET_SHUTTLE = 0x0800,
    SONGSET_RECORDBYCHANNEL = 0x1000,
    SONGSET_INFO0 = 0x2000,             // the file information text n is SONGSET_INFO0 << n
    SONGSET_ALL = (SONGSET_INFO0 << SEQINFO_COUNT) - 1
};
struct SongSettingValues {               // all but the texts
    WORD nTimebase, nFileFormat, nClockSource, bMarkMidi, bPopUpInfo, wTrackChanged, wMetroDurationUnit;
    SEQMETRONOME metronome;
    SEQMIDIINFILTER midiInFilter;
    SEQMIDIOUTSYNC midiOutSync;
    CMIDIECHO midiEcho;
    SEQSHUTTLE shuttle;
    SEQRECORDBYCHANNEL recordByChannel;
};
struct SongSettings {
    SongSettingValues values;
    CSTRING astrInfo[SEQINFO_COUNT];
};
// A copy of the song's settings; FALSE when memory runs out for the texts.
BOOL GetSongSettings(const CSEQ* pSeq, SongSettings* pSettings);
// The SONGSET_ bits of the song's settings that differ from those.
DWORD CompareSongSettings(const CSEQ* pSeq, const SongSettings& settings);
// Puts the settings of dwWhich into the song; the texts are moved out of
// pSettings (no memory is needed, nothing can fail).
void PutSongSettings(CSEQ* pSeq, SongSettings* pSettings, DWORD dwWhich);
