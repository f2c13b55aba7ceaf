// Engine-internal limits and helpers shared by the model and the file code.
#pragma once
#include "tarvek.h"

enum {
    TV_MAXSTREAMEVENTS = 0x1000000,     // events in one clip
    TV_MAXCLIPS = 0x10000,              // clips in one track
    TV_MAXBAGS = 4096,
    TV_MAXBAGDATA = 0x1000000,
    TV_MINPPQ = 24, TV_MAXPPQ = 960
};

// A locked marker's SMPTE label (h:m:s:f packed as ((h * 60 + m) * 60 + s) * 30 + f)
// from a frame count in SMPTE format nFmt, and back.
LONG TvMarkerLabelFromFrame(int nFmt, LONG lFrame);
LONG TvMarkerFrameFromLabel(int nFmt, LONG lLabel);

// every audio event of the song starts again at the sample its tick now falls on
void TvSyncAudioStarts(CSEQ* pSeq);
// while one is held (on this thread) tempo-map changes leave that to the holder,
// so a load adding change after change does not scan the song each time
struct TvAudioSyncHold {
    TvAudioSyncHold();
    ~TvAudioSyncHold();
    TvAudioSyncHold(const TvAudioSyncHold&) = delete;
    TvAudioSyncHold& operator=(const TvAudioSyncHold&) = delete;
};
bool TvAudioSyncHeld();
