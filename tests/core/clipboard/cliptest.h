// Shared pieces of the clipboard tests: a small song with maps, and dumps of
// what a musician would compare.
#pragma once
#include <string>
#include <vector>
#include "tarvek.h"

// tracks 0 and 1, 120 ticks, 4/4 with 3/4 from measure 3: track 0 has a clip
// of notes at 0, 120 .. 840 (keys 60..67) and one at 1920, 2040 (keys 70, 71);
// track 1 one clip of notes at 60, 180 .. 900 (keys 40..47); tempos at 0
// (120 BPM), 480 (100) and 1440 (90); markers "A" at 240 and "B" at 960
CSEQ* MakeClipTestSong();
// "time:key" of every note of the track, in time order, over all its clips
std::vector<std::string> NotesOf(CSEQ* pSeq, int nTrack);
std::string TemposOf(CSEQ* pSeq);
std::string MetersOf(CSEQ* pSeq);
std::string MarkersOf(CSEQ* pSeq);
int ClipCount(CSEQ* pSeq, int nTrack);       // -1 without the track
