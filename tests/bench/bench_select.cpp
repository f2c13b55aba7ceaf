// The cost of a selection that follows an edit: all of 1,000,000 events in 100
// clips selected, then an edit that reverses every clip, so that the sort
// exchanges every event and the selection follows each exchange; then Undo.
// A Win32 program (the editing core is), run under Wine by `make bench`.
// Reports the median of the runs in milliseconds (goal for the edit: under 100).
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "benchsong.h"
#include "core/editcmd.h"
#include "core/eventselection.h"
#include "core/song.h"
#include "core/undo.h"

namespace {

enum { NTRACKS = 10, NCLIPS_PER_TRACK = 10, NEVENTS_PER_CLIP = 10000, NRUNS = 5 };

// each selected event goes to the mirrored place of its clip, then the clip is sorted
class CReverseCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    int GetCommandId() override { return 518; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this) && pWork->ForEachClip(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        CEVENT e = pClip->GETAT(i);
        LONG lStart = pClip->GETAT(0).GETTIME();
        e.SETTIME(lStart + (LONG)(pClip->GETCOUNT() - 1 - i) * 10);
        return pClip->SETAT(i, e) ? VISIT_NEXT : VISIT_STOP;
    }
    int Visit(CSelection*, CSTREAM* pClip) override
    {
        pClip->TEMPORALSORT();
        return VISIT_NEXT;
    }
};

int SelectedEvents(CSelection* pSel)
{
    struct Counter : IEventVisitor {
        int n = 0;
        int Visit(CSelection*, CSTREAM*, int) override { n++; return VISIT_NEXT; }
    } counter;
    pSel->ForEachEvent(&counter);
    return counter.n;
}

} // namespace

int main()
{
    CSEQ* pSeq = MakeBenchSong(NTRACKS, NCLIPS_PER_TRACK, NEVENTS_PER_CLIP);
    g_pSeq = pSeq;
    std::vector<double> aSelect, aDo, aUndo;
    for (int r = 0; r < NRUNS; r++) {
        CEventSelection sel(pSeq, &pSeq->m_tracks, EVMASK_ALL, NULL);
        double t0 = NowMs();
        sel.SelectAll();
        double t1 = NowMs();
        if (SelectedEvents(&sel) != NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("Select All took %d events\n", SelectedEvents(&sel));
            return 1;
        }
        CReverseCmd* pCmd = new CReverseCmd;
        double t2 = NowMs();
        if (!pCmd->Do(&sel)) { printf("Do failed\n"); return 1; }
        double t3 = NowMs();
        AddToUndoHistory(pCmd);
        double t4 = NowMs();
        UndoLast();
        double t5 = NowMs();
        if (SelectedEvents(&sel) != NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP) {
            printf("the selection lost events: %d\n", SelectedEvents(&sel));
            return 1;
        }
        aSelect.push_back(t1 - t0);
        aDo.push_back(t3 - t2);
        aUndo.push_back(t5 - t4);
        ClearUndoHistory();
    }
    printf("selection following an edit of %d events in %d clips, median of %d runs\n",
           NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP, NTRACKS * NCLIPS_PER_TRACK, NRUNS);
    printf("  Select All  %8.2f ms\n", Median(aSelect));
    printf("  Do          %8.2f ms  (reverse and sort every clip, the selection following)\n", Median(aDo));
    printf("  Undo        %8.2f ms\n", Median(aUndo));
    g_pSeq = nullptr;
    CSEQ::DESTROY(pSeq);
    return 0;
}
