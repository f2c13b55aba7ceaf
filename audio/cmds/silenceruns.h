// Remove Silence's arithmetic, window-free: from the gate's transition points
// of one audio event to the stretches made silent or the pieces kept.
#pragma once
#include <vector>
#include "orvaud.h"

struct AudRun {
    LONG lFrom, lTo;        // absolute samples, lTo excluded
    bool operator==(const AudRun& o) const { return lFrom == o.lFrom && lTo == o.lTo; }
};

// The gate's points alternate: where it closes (p0), opens again (p1), closes...
// lLo..lHi is the part of the event the gate looked at (the event within the
// range). Points are held to it.

// The closed stretches [p0, p1), [p2, p3), ..., the last to lHi when the count
// is odd; empty ones left out.
std::vector<AudRun> GateSilentStretches(const LONG* pPoints, int nPoints, LONG lLo, LONG lHi);
// The sounding pieces of an event [lStart, lEnd) split at the closed stretches:
// [lStart, p0), [p1, p2), ..., [p(n-1), lEnd) when the count is even, else
// [lHi, lEnd) after the last close. Audio outside lLo..lHi was not looked at
// and stays with the piece next to it; empty pieces are left out.
std::vector<AudRun> GateSoundPieces(const LONG* pPoints, int nPoints, LONG lStart, LONG lEnd, LONG lLo, LONG lHi);
