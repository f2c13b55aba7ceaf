// Track and clip lookups and the measure-start test on the current song.
#pragma once
#include <windows.h>

class CSEQ;
class CTRACK;
class CSTREAM;

// TRUE when the tick is beat 1, tick 0 of its measure; the measure (from 1) is passed out.
BOOL IsOnMeasureStart(LONG lTick, int* pnMeasure);

// Makes track nTrack of the current song exist with at least one clip; a new
// track is unmuted. With bReport a failure is shown; with bNotify the views
// hear HINT_TRACKPROPS.
BOOL EnsureTrack(int nTrack, BOOL bReport, BOOL bNotify);
// EnsureTrack only when the track has no clip yet; *pnCreated is 1 when it ran.
BOOL EnsureTrackHasStream(int nTrack, BOOL bReport, int* pnCreated = nullptr);

CTRACK* LookupTrack(int nTrack, CSEQ* pSeq);
CSTREAM* GetFirstStream(int nTrack, CSEQ* pSeq);
