// Clips whose events moved are put back in time order.
#pragma once
#include <vector>
#include "tarvek.h"

// a clip the range walk no longer meets (its events moved out of the range) is sorted too
inline BOOL SortTouchedClips(std::vector<CSTREAM*>& clips)
{
    for (CSTREAM* p : clips)
        p->TEMPORALSORT();
    clips.clear();
    return TRUE;
}
