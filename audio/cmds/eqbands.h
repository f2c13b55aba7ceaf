// The equalisers' filter records and the Graphic EQ slider arithmetic,
// window-free: what the dialogs show and what reaches the engine's CAUDFXEQ.
#pragma once
#include "orvaud.h"

enum { GEQ_BANDS = 10, GEQ_MAXGAIN = 24, GEQ_SLIDERMAX = 48 };

struct GraphEqBand {
    WORD wSlider;           // the band's scroll bar
    WORD wGainLabel;        // the text under it
    WORD wF1, wF2;          // Hz
};
extern const GraphEqBand g_aGraphEqBands[GEQ_BANDS];

// One record per band whose gain is not 0, in band order, then the terminator
// (pOut holds GEQ_BANDS + 1 records); answers the number of filters.
int BuildGraphicEqRecords(const int* pnGains, AUDEQPARAMS* pOut);
// The parametric filter and the terminator (pOut holds 2 records).
void BuildParamEqRecords(int nType, LONG lF1, LONG lF2, LONG lQuality, LONG lGain, LONG lCut,
                         AUDEQPARAMS* pOut);

// "+6dB", "+0dB", "-3dB"
void FormatEqGain(int nGain, char* pszOut, int cchOut);
// a slider's position for a gain and back: the top is +24 dB
inline int EqGainToSlider(int nGain) { return GEQ_MAXGAIN - nGain; }
inline int EqSliderToGain(int nPos) { return GEQ_MAXGAIN - nPos; }
// The position after a vertical scroll code (SB_LINEUP 0 ... SB_BOTTOM 7), held
// to 0..48; -1 for a code that moves nothing (SB_THUMBPOSITION, SB_ENDSCROLL).
int EqSliderScroll(int nPos, int nCode, int nThumb);
