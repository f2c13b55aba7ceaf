// libFuzzer target: the wave reader on any bytes. What it accepts is one or two
// channels of equal length, never more frames than the bytes could hold.
#include "libs/orvaud/audintern.h"
#include <stdint.h>
#include <stdlib.h>

volatile int g_nWavSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    AUDWAVEIN w;
    if (!AudParseWave(pData, cb, &w)) return 0;
    if (w.nChannels < 1 || w.nChannels > 2 || w.lRate < 4000 || w.lRate > 192000) abort();
    if (w.nChannels == 2 && w.ch[1].size() != w.ch[0].size()) abort();
    if (w.ch[0].size() * w.nChannels > cb) abort();
    int n = 0;
    for (int c = 0; c < w.nChannels; c++)
        for (int16_t s : w.ch[c]) n += s;
    g_nWavSink = n;
    return 0;
}
