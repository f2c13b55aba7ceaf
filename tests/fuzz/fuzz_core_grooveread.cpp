// libFuzzer target: a groove library file as the groove reader takes it, at its
// own timebase and rescaled. It never reads past the bytes; what it accepts
// has every step it counts and writes again.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "core/groove/groovefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cb)
{
    if (cb > 0x100000) return 0;
    std::vector<uint8_t> bytes(pData, pData + cb);
    for (int nTimebase : { 0, 480 }) {
        std::vector<GroovePattern*> patterns;
        bool bCurrent = false;
        if (GrooveReadLibrary(bytes, nTimebase, &bCurrent, nullptr, &patterns)) {
            std::vector<uint8_t> out;
            for (GroovePattern* p : patterns) {
                if (p->steps.size() != p->count) abort();
                GrooveIsUsable(p);
                GrooveWritePattern(&out, p);
                GrooveWriteLegacy(&out, p);
            }
        } else if (!patterns.empty()) {
            abort();    // a refused file keeps nothing
        }
        GrooveFreePatterns(&patterns);
        GrooveTakeError();
        GrooveSetUpgradePending(false);
    }
    return 0;
}
