// The staff layout's speed: building the 32-measure window over a
// 1,000,000-event song at several scroll positions (the time should not depend
// on where the window is), and the cost per measure with 24 staff rows.
#include <algorithm>
#include <chrono>
#include <stdio.h>
#include <vector>
#include "staff/layout/stafflayout.h"

int g_nBaseOctave;      // read by the note spelling; the program keeps it in its settings

namespace {

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class BenchText : public IStaffTextMeasure {
public:
    int TextWidth(LPCSTR, int cch) override { return 6 * cch; }
};

// nTracks tracks of nPerMeasure notes a measure over nMeasures measures of 4/4,
// with a lyric on every beat of track 0
CSEQ* MakeSong(int nTracks, int nMeasures, int nPerMeasure, BOOL bLyrics, long* pnEvents)
{
    CSEQ* pSeq = CSEQ::CREATE();
    pSeq->SETPPQ(480);
    long nEvents = 0;
    const int nStep = 1920 / nPerMeasure;
    for (int t = 0; t < nTracks; t++) {
        CTRACK* pTrack = CTRACK::CREATE(pSeq, t);
        CSTREAM* p = CSTREAM::CREATE(pTrack);
        p->RESERVE(nMeasures * (nPerMeasure + (bLyrics && t == 0 ? 4 : 0)));
        for (int m = 0; m < nMeasures; m++)
            for (int i = 0; i < nPerMeasure; i++) {
                LONG lTime = (LONG)m * 1920 + i * nStep;
                if (bLyrics && t == 0 && lTime % 480 == 0) {
                    CEVENT l(EVK_LYRIC, "la-");
                    l.SETTIME(lTime);
                    p->APPENDRAW(std::move(l));
                    nEvents++;
                }
                CEVENT e(EVK_NOTE);
                e.SETTIME(lTime);
                e.SETKEY(48 + (i * 5 + m + t * 3) % 36);
                e.SETVELOCITY(64);
                e.SETDURATION(i % 3 == 0 ? nStep * 2 : nStep);     // some notes overlap: two voices
                p->APPENDRAW(std::move(e));
                nEvents++;
            }
    }
    *pnEvents = nEvents;
    return pSeq;
}

void SetUpView(CStaffLayout* pv, CSEQ* pSeq, int nTracks, BenchText* pText)
{
    pv->m_pSeq = pSeq;
    pv->m_metrics = { 10, 10, 10, 14, 8, 12, 12 };
    pv->m_pTextMeasure = pText;
    for (int t = 0; t < nTracks; t++)
        pv->m_aTracks[pv->m_nTrackCount++].nTrack = (short)t;
    AssignStaffRows(pv);
}

// the median of nRuns builds, in milliseconds
double TimeBuild(CStaffLayout* pv, int nFirst, int nWidth, int nRuns)
{
    std::vector<double> a;
    for (int i = 0; i < nRuns; i++) {
        double t0 = NowMs();
        BuildStaffLayout(pv, -1, nFirst, nWidth);
        a.push_back(NowMs() - t0);
    }
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

}

int main()
{
    g_nStaffPpq = 480;
    g_nStaffPreScanMeasures = 16;
    BenchText text;
    {
        // 4 tracks of 8 notes a measure (and lyrics): 1,031,250 events, 31,250 measures
        long nEvents = 0;
        CSEQ* pSeq = MakeSong(4, 31250, 8, TRUE, &nEvents);
        CStaffLayout* pv = new CStaffLayout;
        SetUpView(pv, pSeq, 4, &text);
        printf("staff layout: window of 31 measures, 4 staves, over %ld events\n", nEvents);
        for (int nFirst : { 1, 2, 1000, 15000, 31200 }) {
            double ms = TimeBuild(pv, nFirst, 100000, 41);
            printf("  from measure %5d: %.3f ms a build (last slot %d)\n", nFirst, ms, pv->m_nLastSlot);
        }
        g_nStaffPreScanMeasures = 1024;
        printf("  from measure 15000 with a pre-scan of 1024 measures: %.3f ms a build\n",
               TimeBuild(pv, 15000, 100000, 11));
        g_nStaffPreScanMeasures = 16;
        delete pv;
        CSEQ::DESTROY(pSeq);
    }
    {
        // 24 staves of 16ths: the cost of a measure
        long nEvents = 0;
        CSEQ* pSeq = MakeSong(24, 200, 16, FALSE, &nEvents);
        CStaffLayout* pv = new CStaffLayout;
        SetUpView(pv, pSeq, 24, &text);
        double ms = TimeBuild(pv, 50, 1000000, 21);
        int nMeasures = pv->m_nLastSlot + 1;
        printf("staff layout: 24 staves of 16ths, %d measures: %.3f ms a build, %.1f us a measure "
               "(%.2f us a measure and staff)\n", nMeasures, ms, 1000 * ms / nMeasures, 1000 * ms / nMeasures / 24);
        delete pv;
        CSEQ::DESTROY(pSeq);
    }
    return 0;
}
