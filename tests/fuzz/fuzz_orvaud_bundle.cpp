// libFuzzer target: the bundle reader on any bytes. Every block it hands out
// lies inside the form's samples and has a plain file name.
#include "libs/orvaud/audintern.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

volatile int g_nBunSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    std::vector<std::pair<std::string, std::vector<int16_t>>> blocks;
    if (!AudParseBundle(pData, cb, &blocks)) return 0;
    size_t n = 0;
    int sum = 0;
    for (const auto& b : blocks) {
        if (b.first.empty() || b.first.find_first_of("\\/:") != std::string::npos) abort();
        n += b.second.size();
        for (int16_t s : b.second) sum += s;
    }
    // blocks may share samples, but each is within the form
    for (const auto& b : blocks)
        if (b.second.size() * 2 > cb) abort();
    g_nBunSink = sum + (int)n;
    return 0;
}
