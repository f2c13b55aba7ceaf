// The Audio view's arithmetic, free of windows: the sample/pixel maps of its
// scales with their zoom and scroll limits, the rows' event search, the hit
// zones of an event box, the sample ruler's steps and snapping.
#pragma once
#include "orvtypes.h"

// One axis: horizontal in samples, vertical in 32768 units per track row.
struct AudioScale {
    WORD nNumer = 1;            // pixels per lDenom units
    DWORD lDenom = 512;
    int nMinExtentPx = 128;     // zooming out stops before the extent gets narrower
    int nMaxNumer = 32;         // largest pixels per unit
    LONG lOrigin = 0;           // the unit at pixel 0
    LONG lPage = 1;
    LONG lLine = 1;
    LONG lMaxOrigin = 0;        // extent minus the visible span; 0 when it fits
    LONG lExtent = 0;
    int nRangeMax = 0;          // the scroll bar's range, in pixels
    BOOL bFits = TRUE;          // the whole extent is shown: no scrolling
    LONG lCursor = -1;          // the last pointed unit, for the read-out
};

enum { AUDIO_ROW_UNITS = 32768 };

// The pixel of unit u relative to the origin, each side rounded on its own so
// a unit's pixel does not drift with the origin; clamped to -32767..32767.
int SamplesToPixels(LONG u, const AudioScale& s);
// The unit at pixel x.
LONG PixelsToSamples(int x, const AudioScale& s);
// a * b / c with a 64-bit product; 0 for c 0, clamped to the LONG range
LONG MulDiv64(LONG a, LONG b, LONG c);

BOOL ZoomScaleIn(AudioScale* p, int f);
BOOL ZoomScaleOut(AudioScale* p, int f);
BOOL SetScaleZoom(AudioScale* p, int a, LONG b);
// in without bShift doubles, with it goes to the largest; out halves, with bShift as far as it can
BOOL ZoomAudioScale(AudioScale* p, BOOL bIn, BOOL bShift);
// The page and line steps, the largest origin and the scroll range for a pane
// cx pixels wide (or high); the origin is brought into 0..lMaxOrigin.
void FitScale(AudioScale* p, int cx);
// The origin a scroll code asks for (SB_* numbers), already clamped; the
// current origin for codes that do not move it.
LONG ScrollScaleTarget(const AudioScale& s, int nCode, int nThumb);
// v clamped to 0..lMaxOrigin (0 when everything fits)
LONG ClampScaleOrigin(const AudioScale& s, LONG v);
// the scroll bar's thumb for an origin
int ScaleThumb(const AudioScale& s, LONG lOrigin);

// The horizontal extent: twice the larger of Now and the last end, the
// largest LONG when doubling would not fit.
LONG AudioExtentFor(LONG lNowSample, LONG lLastEnd);

// Label step M and tick step m of the samples ruler.
void GetSampleRulerSteps(const AudioScale& s, LONG* plMajor, LONG* plMinor);

// Events drawn from raw samples (at least one pixel per sample) or from a
// picture of column extremes: the one place that decides.
enum { WAVE_SAMPLES = 0, WAVE_COLUMNS = 1 };
int AudioWaveMode(LONG a, LONG b, int cxPixels);

// In starts sorted up: bAfter the first index whose start is greater than t
// (n when none), the insertion point that keeps equal starts in order; else
// the last index whose start is below t (0 when none). -1 for an empty row.
int FindRowIndex(const LONG* plStarts, int n, BOOL bAfter, LONG t);

// Where a point lies in an event's box (left, top, right, bottom).
enum { AUDHIT_BODY = 0, AUDHIT_NAME = 1, AUDHIT_LEVEL = 2 };
int AudioHitZone(LONG left, LONG top, LONG right, LONG bottom, int x, int y, int cxM, int cyM, int cyKnob);

// A tick rounded to a grid of g ticks counted from its measure's start,
// never past the next measure's start.
LONG SnapTicksToGrid(LONG g, LONG t, LONG lMeasureStart, LONG lNextMeasure);
// The nearest of sorted times (ties to the earlier); t itself when there are none.
LONG SnapToNearestTime(const LONG* plTimes, int n, LONG t);

// A run of nPasses engine operations reported as one: *pnPass counts the
// passes ended so far. FALSE when the report is an end of pass to swallow;
// else TRUE with the done and total to show.
BOOL MultiPassProgress(int nPasses, int* pnPass, DWORD dwDone, DWORD dwTotal, LONG* plDone, LONG* plTotal);
