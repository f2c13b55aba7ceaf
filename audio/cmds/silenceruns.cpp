// Remove Silence's arithmetic: closed stretches and sounding pieces.
#include "audio/cmds/silenceruns.h"
#include <algorithm>

static LONG Held(LONG l, LONG lLo, LONG lHi) { return std::max(lLo, std::min(lHi, l)); }

std::vector<AudRun> GateSilentStretches(const LONG* p, int n, LONG lLo, LONG lHi)
{
    std::vector<AudRun> v;
    for (int i = 0; i < n; i += 2) {
        LONG a = Held(p[i], lLo, lHi), b = i + 1 < n ? Held(p[i + 1], lLo, lHi) : lHi;
        if (b > a) v.push_back(AudRun{ a, b });
    }
    return v;
}

std::vector<AudRun> GateSoundPieces(const LONG* p, int n, LONG lStart, LONG lEnd, LONG lLo, LONG lHi)
{
    std::vector<AudRun> v;
    LONG s = lStart;            // where the current piece began
    for (int i = 0; i < n; i += 2) {
        LONG e = Held(p[i], lLo, lHi);
        if (e > s) v.push_back(AudRun{ s, e });
        // still closed at the end of what was looked at: the rest of the event sounds again
        s = i + 1 < n ? std::max(e, Held(p[i + 1], lLo, lHi)) : std::max(e, lHi);
    }
    if (lEnd > s) v.push_back(AudRun{ s, lEnd });
    return v;
}
