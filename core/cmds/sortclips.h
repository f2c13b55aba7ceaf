// Clips an event walk touched: put back in time order, or let go of once destroyed.
#pragma once
#include <algorithm>
#include <vector>
#include "tarvek.h"

inline void ForgetTouched(std::vector<CSTREAM*>& clips, CSTREAM* pClip)
{
    clips.erase(std::remove(clips.begin(), clips.end(), pClip), clips.end());
}

// a clip already in time order is left alone: the sort reports every exchange it makes
inline void SortClipIfNeeded(CSTREAM* pClip)
{
    const CEVENT* p = pClip->GETDATA();
    for (int i = 1; i < pClip->GETCOUNT(); i++)
        if (p[i].GETTIME() < p[i - 1].GETTIME()) {
            pClip->TEMPORALSORT();
            return;
        }
}

// a clip the range walk no longer meets (its events moved out of the range) is sorted too
inline BOOL SortTouchedClips(std::vector<CSTREAM*>& clips)
{
    for (CSTREAM* p : clips)
        SortClipIfNeeded(p);
    clips.clear();
    return TRUE;
}
