// Lyric events and text: a track's lyrics and notes read as one text with a
// table of its syllables' times, and a text split into syllables placed one
// per note as the track's lyric events. Window-free.
#pragma once
#include "tarvek.h"

enum { LYRIC_TEXTMAX = 8192 };      // every buffer of the conversions, the NUL included

struct LyricSyllable {
    LONG lTime;
    short nStart;       // offset of its first character in the text
    short nEnd;         // offset just after its last one
};

// Owned by a Lyrics view; rebuilt by each reading.
struct LyricSyllableTable {
    LyricSyllable* pEntries = nullptr;
    WORD nCount = 0;
    void Free();
    ~LyricSyllableTable() { Free(); }
};

// (timebase + 8) / 16: notes and lyrics closer than this belong together
int LyricGap(int nTimebase);

// The next syllable of the merged stream, or NULL; *pbPlaceholder for a note without a lyric ("-").
LPCSTR NextLyricSyllable(const CMULTISTREAM* pMerged, int nGap, int* pnIndex, int* pnPhase, LONG* plLast,
                         BOOL* pbPlaceholder);

// The text of the track into pszBuf (LYRIC_TEXTMAX characters); FALSE when it did not fit
// or the table could not grow (the table is then empty).
BOOL LyricsEventsToTextCore(CTRACK* pTrack, int nTimebase, LyricSyllableTable* pTable, LPSTR pszBuf);

// NUL-ended syllables ended by an empty one; TRUE.
BOOL LyricsSplitSyllables(LPCSTR pszText, LPSTR pszBuf);

void LyricsRemoveLyricEvents(CTRACK* pTrack);

BOOL LyricsNextNoteTime(const CMULTISTREAM* pMerged, int nGap, CSTREAM** ppClip, int* pnIndex, BOOL* pbFirst,
                        LONG* plTime);

enum { LYRICS_STORED = 0, LYRICS_NOMEMORY = 1, LYRICS_INSERTFAILED = 2 };
// Replaces the track's lyric events by the text's syllables; a LYRICS_ code.
// The caller pauses the song and tells the views.
int LyricsPlaceText(CTRACK* pTrack, LPCSTR pszText, int nTimebase);
