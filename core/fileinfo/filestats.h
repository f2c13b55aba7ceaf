// The song's statistics: when its file was made, how long it has been edited
// and how many times it was saved with changes, kept in the song as the
// "FILESTATS" bag, and the song's default author and copyright.
//
// The bag is 16 bytes, four 32-bit little-endian values, saved and loaded
// with the song by the engine:
//   offset 0   16, the record's size
//   offset 4   creation time, seconds since 1 January 1970
//   offset 8   editing time in seconds
//   offset 12  revision count, 1 for a new record
#pragma once
#include <windows.h>

class CSEQ;

struct FileStatsRecord {
    DWORD cbSize;
    LONG lCreated;
    DWORD dwEditSeconds;
    DWORD dwRevision;
};
enum { FILESTATS_SIZE = 16 };
extern const char g_szFileStatsBag[];        // "FILESTATS"

void PackFileStats(const FileStatsRecord& rec, BYTE* pb);          // 16 bytes
void UnpackFileStats(const BYTE* pb, FileStatsRecord* pRec);
// FALSE when the song has no bag or the bag has no data (*pbHasBag tells which; may be NULL)
BOOL GetFileStats(const CSEQ* pSeq, FileStatsRecord* pRec, BOOL* pbHasBag = NULL);
BOOL PutFileStats(CSEQ* pSeq, const FileStatsRecord& rec);

// Brings the statistics up to date: the editing time since the last update,
// one revision when bSaving and the song is modified, a new record when the
// song has none. The time stamp belongs to one song: the first update of
// another song only starts it.
void UpdateFileStats(BOOL bSaving, CSEQ* pSeq);
// the same with the tick count and calendar time given (for the tests)
void UpdateFileStatsAt(BOOL bSaving, CSEQ* pSeq, DWORD dwTicksNow, LONG lTimeNow);
// A negative creation time becomes now, and the user is told.
void CheckFileCreationDate(CSEQ* pSeq);
// The current song's empty author becomes the user's name; an empty copyright
// then becomes the year's copyright line by that author.
void SetDefaultAuthor();
void FillDefaultAuthor(CSEQ* pSeq, LPCSTR pszUser, int nYear);
// The number of events in all clips of all tracks of the current song.
DWORD CountSongEvents();
// The statistics box's text.
void FormatFileStats(const FileStatsRecord& rec, DWORD dwEvents, LPSTR pszOut, int cchOut);
// The "File Statistics" box over hDlg; a bag without data beeps.
void ShowFileStats(HWND hDlg);
