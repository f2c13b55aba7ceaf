// Instrument internals: the General MIDI tables and the registry behind the sets.
#pragma once
#include "tarvek.h"

struct GMCTRLNAME { int n; const char* psz; };
extern const char* const g_apszGmPatches[128];
extern const char* const g_apszGmDrums[47];        // keys 35..81
extern const GMCTRLNAME g_aGmCtrls[];
extern const int g_nGmCtrls;

#define TV_GMNAME "General MIDI"
#define TV_GMDRUMS "General MIDI Drums"

CNAMELISTSET* TvNameListSet(int nKind);
void TvInitInstruments();                           // the General MIDI set when nothing is loaded
void TvDestroyAllDefinitions();                     // every real list and instrument
CINSTRUMENT* TvFallbackInstrument(int nChannel);
