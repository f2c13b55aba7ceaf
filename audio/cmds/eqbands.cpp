// The equalisers' filter records and the Graphic EQ slider arithmetic.
#include "audio/cmds/eqbands.h"
#include <stdio.h>

const GraphEqBand g_aGraphEqBands[GEQ_BANDS] = {
    { 206, 210, 43, 0 },        // "32Hz"
    { 207, 220, 43, 86 },       // "64Hz"
    { 208, 221, 86, 172 },      // "130Hz"
    { 209, 222, 172, 344 },     // "260Hz"
    { 214, 223, 344, 689 },     // "500Hz"
    { 215, 224, 689, 1378 },    // "1k"
    { 216, 225, 1378, 2756 },   // "2k"
    { 217, 226, 2756, 5512 },   // "4k"
    { 218, 227, 5512, 11025 },  // "8.3k"
    { 219, 228, 11025, 0 },     // "16.5k"
};

int BuildGraphicEqRecords(const int* pnGains, AUDEQPARAMS* pOut)
{
    int n = 0;
    for (int i = 0; i < GEQ_BANDS; i++) {
        int g = pnGains[i];
        if (g == 0) continue;
        if (g > GEQ_MAXGAIN) g = GEQ_MAXGAIN;
        if (g < -GEQ_MAXGAIN) g = -GEQ_MAXGAIN;
        // the ends are shelves, the others bands; the band's gain goes in the cut word:
        // the engine scales what the filter takes away, and a band-stop takes the band
        WORD wType = i == 0 ? AUDEQ_HIGHPASS : i == GEQ_BANDS - 1 ? AUDEQ_LOWPASS : AUDEQ_BANDSTOP;
        WORD wQuality = (i == 0 || i == GEQ_BANDS - 1) ? 2 : 1;
        const GraphEqBand& b = g_aGraphEqBands[i];
        pOut[n++] = AUDEQPARAMS{ AUDEQ_GRAPHIC, wType, b.wF1, b.wF2, wQuality, 0, (WORD)(short)g };
    }
    pOut[n] = AUDEQPARAMS{};
    return n;
}

void BuildParamEqRecords(int nType, LONG lF1, LONG lF2, LONG lQuality, LONG lGain, LONG lCut, AUDEQPARAMS* pOut)
{
    pOut[0] = AUDEQPARAMS{ AUDEQ_PARAMETRIC, (WORD)nType, (WORD)lF1, (WORD)lF2, (WORD)lQuality,
                           (WORD)(short)lGain, (WORD)(short)lCut };
    pOut[1] = AUDEQPARAMS{};
}

void FormatEqGain(int nGain, char* pszOut, int cchOut)
{
    snprintf(pszOut, (size_t)cchOut, nGain < 0 ? "%ddB" : "+%ddB", nGain);
}

int EqSliderScroll(int nPos, int nCode, int nThumb)
{
    switch (nCode) {
    case 0: nPos -= 1; break;           // SB_LINEUP
    case 1: nPos += 1; break;           // SB_LINEDOWN
    case 2: nPos -= 4; break;           // SB_PAGEUP
    case 3: nPos += 4; break;           // SB_PAGEDOWN
    case 5: nPos = nThumb; break;       // SB_THUMBTRACK
    case 6: nPos = 0; break;            // SB_TOP
    case 7: nPos = GEQ_SLIDERMAX; break; // SB_BOTTOM
    default: return -1;
    }
    return nPos < 0 ? 0 : nPos > GEQ_SLIDERMAX ? GEQ_SLIDERMAX : nPos;
}
