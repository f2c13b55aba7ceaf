/*
 * Builds the song the clipboard tests edit and turns its contents into short strings they can
 * compare. Notes are gathered across a track's clips, while tempos, meters and markers follow the
 * order of their maps. The dump functions read the song without changing it, so they can run
 * before and after a command.
 */
#include "cliptest.h"
#include <algorithm>
#include <stdio.h>

CSEQ* MakeClipTestSong()
{
    CSEQ* pSeq = CSEQ::CREATE();
    CTRACK* p0 = CTRACK::CREATE(pSeq, 0);
    CTRACK* p1 = CTRACK::CREATE(pSeq, 1);
    p0->SETNAME("Piano");
    p1->SETNAME("Bass");
    p1->SETCHAN(1);
    auto Note = [](LONG t, int k) {
        CEVENT e(EVK_NOTE, k, 90);
        e.SETTIME(t);
        e.SETDURATION(60);
        return e;
    };
    CSTREAM* a = CSTREAM::CREATE(p0);
    for (int i = 0; i < 8; i++) a->APPEND(Note(i * 120, 60 + i));
    CSTREAM* b = CSTREAM::CREATE(p0);
    b->SETSTARTTIME(1920, FALSE);
    b->APPEND(Note(1920, 70));
    b->APPEND(Note(2040, 71));
    CSTREAM* c = CSTREAM::CREATE(p1);
    for (int i = 0; i < 8; i++) c->APPEND(Note(60 + i * 120, 40 + i));
    pSeq->m_pTempoMap->ADD(CTEMPO{ 480, 10000 });
    pSeq->m_pTempoMap->ADD(CTEMPO{ 1440, 9000 });
    // Starts from the first meter's entry, so what isn't set here stays the same. Measure 3 begins
    // at 960, after two measures of 480 ticks.
    CMETERKEY mk = pSeq->m_meterMap.GETAT(0);
    mk.m_nMeasure = 3;
    mk.m_bBeats = 3;
    pSeq->m_meterMap.ADD(mk);
    CMARKER m;
    m.m_lTime = 240;
    m.m_strName.SETTEXT("A");
    pSeq->m_markerMap.ADD(m);
    m.m_lTime = 960;
    m.m_strName.SETTEXT("B");
    pSeq->m_markerMap.ADD(m);
    return pSeq;
}

std::vector<std::string> NotesOf(CSEQ* pSeq, int nTrack)
{
    // Pairs sort by time, then key, so neither the clips' order nor the way notes are split among
    // them shows. A missing track gives an empty list.
    std::vector<std::pair<LONG, int>> v;
    CTRACK* pTrack = NULL;
    if (pSeq->m_tracks.LOOKUP(nTrack, &pTrack) && pTrack)
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* s = pTrack->m_streams[c];
            for (int i = 0; i < s->GETCOUNT(); i++)
                if (s->GETAT(i).GETKIND() == EVK_NOTE)
                    v.push_back({ s->GETAT(i).GETTIME(), s->GETAT(i).GETKEY() });
        }
    std::sort(v.begin(), v.end());
    std::vector<std::string> out;
    for (auto& p : v) out.push_back(std::to_string(p.first) + ":" + std::to_string(p.second));
    return out;
}

std::string TemposOf(CSEQ* pSeq)
{
    std::string s;
    for (int i = 0; i < pSeq->m_pTempoMap->GETCOUNT(); i++) {
        CTEMPO t = pSeq->m_pTempoMap->GETAT(i);
        // Tempos are in hundredths of a beat a minute, and the last entry ends in a space too:
        // "0=12000 480=10000 1440=9000 ".
        s += std::to_string(t.m_lTime) + "=" + std::to_string(t.m_wTempo) + " ";
    }
    return s;
}

std::string MetersOf(CSEQ* pSeq)
{
    std::string s;
    for (int i = 0; i < pSeq->m_meterMap.GETCOUNT(); i++) {
        CMETERKEY mk = pSeq->m_meterMap.GETAT(i);
        // Shows the beats alone; two meters that differ just in the beat's note value look equal
        // here.
        s += "m" + std::to_string(mk.m_nMeasure) + "=" + std::to_string(mk.m_bBeats) + " ";
    }
    return s;
}

std::string MarkersOf(CSEQ* pSeq)
{
    std::string s;
    for (int i = 0; i < pSeq->m_markerMap.GETCOUNT(); i++) {
        const CMARKER* m = pSeq->m_markerMap.ELEMENTAT(i);
        s += std::string(m->m_strName.GETTEXT()) + "@" + std::to_string(m->m_lTime) + " ";
    }
    return s;
}

int ClipCount(CSEQ* pSeq, int nTrack)
{
    CTRACK* pTrack = NULL;
    // The -1 tells a track that is gone from one that is there with no clips, which gives 0.
    if (!pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return -1;
    return pTrack->m_streams.GETCOUNT();
}
