// The song of the editing benchmarks: nTracks tracks of nClips clips of
// nEvents notes, one every 10 ticks from each clip's start (plus i % nJitter
// when nJitter is set), nDuration ticks long.
#pragma once
#include <vector>
#include "tarvek.h"

// a clip of track t starting at lStart: nEvents notes, one every lStep ticks
// from the start (plus i % nJitter when nJitter is set), nDuration ticks long
inline CSTREAM* AddBenchClip(CTRACK* t, int nEvents, LONG lStart = 0, LONG lStep = 10, int nJitter = 0,
                             int nDuration = 5)
{
    CSTREAM* p = CSTREAM::CREATE(t);
    p->SETSTARTTIME(lStart);
    p->RESERVE(nEvents);
    for (int i = 0; i < nEvents; i++) {
        CEVENT e(EVK_NOTE);
        e.SETTIME(lStart + i * lStep + (nJitter ? i % nJitter : 0));
        e.SETKEY(36 + i % 60);
        e.SETVELOCITY(64);
        e.SETDURATION(nDuration);
        p->APPEND(e);
    }
    return p;
}

inline CSEQ* MakeBenchSong(int nTracks, int nClips, int nEvents, int nJitter = 0, int nDuration = 5,
                           std::vector<CSTREAM*>* pClips = nullptr)
{
    CSEQ* pSeq = CSEQ::CREATE();
    for (int n = 0; n < nTracks; n++) {
        CTRACK* t = CTRACK::CREATE(pSeq, n);
        for (int c = 0; c < nClips; c++) {
            CSTREAM* p = AddBenchClip(t, nEvents, (LONG)c * nEvents * 10, 10, nJitter, nDuration);
            if (pClips) pClips->push_back(p);
        }
    }
    return pSeq;
}
