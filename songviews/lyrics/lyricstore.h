// Reading and storing a track's lyrics for the Lyrics view: the conversions
// under the wait cursor, the store as one undoable step.
#pragma once
#include <windows.h>
#include "songviews/lyrics/lyrictext.h"

// The track's text into pszBuf (LYRIC_TEXTMAX characters) with the song's timebase.
BOOL LyricsEventsToText(CTRACK* pTrack, LyricSyllableTable* pTable, LPSTR pszBuf);
// Replaces the track's lyric events by the text's. The whole rewrite is one
// snapshot: filed for undo when it succeeded, dropped (the song as it was) when
// it failed, with "Out of memory.". TRUE when stored.
BOOL LyricsTextToEvents(CTRACK* pTrack, LPCSTR pszText, HWND hwndSender);
