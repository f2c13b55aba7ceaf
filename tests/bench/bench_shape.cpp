// Quantize and Transpose of 1,000,000 selected events (10 tracks of 10 clips,
// one time selection over all), each including its shadow copy, and a Search
// over them that finds only the last event, and the Undo and Redo of both. A
// Win32 program, run under Wine. Reports the median of the runs in milliseconds
// (goals: Quantize and Transpose each under 100, Search under 20, each Undo and
// Redo under 1).
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "benchsong.h"
#include "core/cmds/quantizecmd.h"
#include "core/cmds/searchcmd.h"
#include "core/filter/eventfilter.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"
#include "core/cmds/transposecmd.h"
#include "core/song.h"
#include "core/timeselection.h"

enum { NTRACKS = 10, NCLIPS_PER_TRACK = 10, NEVENTS_PER_CLIP = 10000, NRUNS = 5 };

static CSEQ* s_pSeq;

// the active view: it hands out every track
static LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_GETTRACKSET) {
        for (int i = 0; i < s_pSeq->m_tracks.GETCOUNT(); i++) ((CLockPtrSet*)lParam)->Add(s_pSeq->m_tracks[i]);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int main()
{
    CSEQ* pSeq = MakeBenchSong(NTRACKS, NCLIPS_PER_TRACK, NEVENTS_PER_CLIP, 3, 7);
    g_pSeq = pSeq;
    LONG lEnd = (LONG)NCLIPS_PER_TRACK * NEVENTS_PER_CLIP * 10;
    CTimeSelection sel(pSeq);
    for (int n = 0; n < NTRACKS; n++) sel.SelectTrack(n, TRUE);
    sel.SelectByTime(0, lEnd);
    std::vector<double> aQuantize, aTranspose, aUndoQ, aRedoQ, aUndoT, aRedoT;
    // the time of one Undo or Redo call; FALSE when it fails
    auto timed = [](std::vector<double>& a, auto&& f) {
        double t0 = NowMs();
        BOOL b = f();
        a.push_back(NowMs() - t0);
        return b;
    };
    for (int r = 0; r < NRUNS; r++) {
        CQuantizeCmd q;
        q.m_nResolution = 10;
        double t0 = NowMs();
        BOOL bQ = q.Do(&sel);
        double t1 = NowMs();
        bQ = bQ && timed(aUndoQ, [&] { return q.Undo(); }) && timed(aRedoQ, [&] { return q.Redo(); });
        CTransposeCmd tr;
        tr.m_nAmount = 1;
        double t2 = NowMs();
        BOOL bT = tr.Do(&sel);
        double t3 = NowMs();
        bT = bT && timed(aUndoT, [&] { return tr.Undo(); }) && timed(aRedoT, [&] { return tr.Redo(); });
        if (!bQ || !bT || !tr.Undo() || !q.Undo()) {
            printf("a command failed\n");
            return 1;
        }
        aQuantize.push_back(t1 - t0);
        aTranspose.push_back(t3 - t2);
    }
    // Search: only a key no other event has, on the last event of the song
    s_pSeq = pSeq;
    WNDCLASS wc = {};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "BenchView";
    RegisterClass(&wc);
    g_hwndActiveView = CreateWindow("BenchView", "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
    CSTREAM* pLast = pSeq->m_tracks[NTRACKS - 1]->m_streams[NCLIPS_PER_TRACK - 1];
    CEVENT e = pLast->GETAT(pLast->GETCOUNT() - 1);
    e.SETKEY(127);
    pLast->SETAT(pLast->GETCOUNT() - 1, e);
    InitEventFilters(-1, 1);
    SetEventFilterRange(FILTER_SEARCH, FRNG_NOTEKEY, 0, 127, 127);
    std::vector<double> aSearch;
    for (int r = 0; r < NRUNS; r++) {
        LONG lFound = -1;
        double t0 = NowMs();
        BOOL bFound = FindNextFilteredEvent(0, &lFound, 0x7FFFFFFF);
        double t1 = NowMs();
        if (!bFound || lFound != e.GETTIME()) {
            printf("Search found %ld\n", (long)lFound);
            return 1;
        }
        aSearch.push_back(t1 - t0);
    }
    printf("search over 1,000,000 events: %.1f ms (goal < 20)\n", Median(aSearch));
    printf("quantize of 1,000,000 events: %.1f ms (goal < 100)\n", Median(aQuantize));
    printf("transpose of 1,000,000 events: %.1f ms (goal < 100)\n", Median(aTranspose));
    printf("undo of that quantize: %.2f ms (goal < 1)\n", Median(aUndoQ));
    printf("redo of that quantize: %.2f ms (goal < 1)\n", Median(aRedoQ));
    printf("undo of that transpose: %.2f ms (goal < 1)\n", Median(aUndoT));
    printf("redo of that transpose: %.2f ms (goal < 1)\n", Median(aRedoT));
    g_pSeq = NULL;
    CSEQ::DESTROY(pSeq);
    return 0;
}
