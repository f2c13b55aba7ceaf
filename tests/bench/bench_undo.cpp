// Speed and memory of one edit command over 1,000,000 selected events in 100
// clips: the shadow clone, the work, the swap (Do), then Undo and Redo. A Win32
// program (the editing core is), run under Wine by `make bench`.
// Reports the median of the runs in milliseconds (goal: under 100 each) and the
// memory one history entry holds against the events of the clips it cloned.
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <algorithm>
#include <new>
#include <vector>
#include "tarvek.h"
#include "winclock.h"
#include "benchsong.h"
#include "core/editcmd.h"
#include "core/selection.h"
#include "core/shadow.h"
#include "core/song.h"
#include "core/undo.h"

namespace {

enum { NTRACKS = 10, NCLIPS_PER_TRACK = 10, NEVENTS_PER_CLIP = 10000, NRUNS = 7 };

// Whole clips selected, every event of each.
class CClipsSelection : public CSelection {
public:
    explicit CClipsSelection(CSEQ* pSeq) : CSelection(pSeq) {}
    std::vector<CSTREAM*> m_clips;

    CSelection* Clone(CSEQ* pSeq) override
    {
        CClipsSelection* p = new (std::nothrow) CClipsSelection(pSeq);
        if (p) p->m_clips = m_clips;
        return p;
    }
    BOOL IsEmpty() override { return m_clips.empty(); }
    int GetKind() override { return SELKIND_EVENTS; }
    void SelectAll() override {}
    void SelectNone() override { m_clips.clear(); }
    void SelectByTime(long, long) override {}
    BOOL HasEvents() override { return !m_clips.empty(); }
    BOOL ForEachEvent(IEventVisitor* pVisitor) override
    {
        for (CSTREAM* pClip : m_clips)
            for (int i = 0; i < pClip->GETCOUNT(); i++)
                if (pVisitor->Visit(this, pClip, i) == VISIT_STOP) return FALSE;
        return TRUE;
    }
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override
    {
        CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
        if (!pShadow) return FALSE;
        CClipsSelection* pWork = (CClipsSelection*)Clone(pShadow->m_pShadow);
        BOOL bOk = pWork != NULL;
        for (size_t i = 0; bOk && i < m_clips.size(); i++)
            bOk = ShadowCloneStream(pShadow, m_clips[i], &pWork->m_clips[i]);
        if (!bOk) {
            delete pWork;
            DestroyShadowSeq(pShadow);
            return FALSE;
        }
        *ppShadow = pShadow;
        *ppWork = pWork;
        return TRUE;
    }
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}     // whole clips stay selected
};

class CSetVelocityCmd : public CEditCmd, public IEventVisitor {
public:
    int GetCommandId() override { return 518; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        CEVENT e = pClip->GETAT(i);
        e.SETVELOCITY(100);
        return pClip->SETAT(i, e) ? VISIT_NEXT : VISIT_STOP;
    }
};

SIZE_T CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&pmc, sizeof pmc);
    return pmc.PagefileUsage;          // Wine leaves PrivateUsage at 0
}

} // namespace

int main()
{
    std::vector<CSTREAM*> clips;
    CSEQ* pSeq = MakeBenchSong(NTRACKS, NCLIPS_PER_TRACK, NEVENTS_PER_CLIP, 0, 5, &clips);
    g_pSeq = pSeq;
    CClipsSelection sel(pSeq);
    sel.m_clips = clips;
    long long cbEvents = 0;
    for (CSTREAM* p : sel.m_clips) cbEvents += (long long)p->GETCOUNT() * sizeof(CEVENT);

    std::vector<double> aDo, aUndo, aRedo;
    SIZE_T cbEntry = 0;
    for (int r = 0; r < NRUNS; r++) {
        SIZE_T cbBefore = CommittedBytes();
        CSetVelocityCmd* pCmd = new CSetVelocityCmd;
        double t0 = NowMs();
        if (!pCmd->Do(&sel)) { printf("Do failed\n"); return 1; }
        double t1 = NowMs();
        AddToUndoHistory(pCmd);
        if (r == 0)                     // later runs reuse the freed heap
            cbEntry = CommittedBytes() - cbBefore;
        double t2 = NowMs();
        UndoLast();
        double t3 = NowMs();
        RedoNext();
        double t4 = NowMs();
        aDo.push_back(t1 - t0);
        aUndo.push_back(t3 - t2);
        aRedo.push_back(t4 - t3);
        ClearUndoHistory();
    }
    printf("edit over %d events in %d clips, median of %d runs\n",
           NTRACKS * NCLIPS_PER_TRACK * NEVENTS_PER_CLIP, NTRACKS * NCLIPS_PER_TRACK, NRUNS);
    printf("  Do    %8.2f ms  (shadow clone, work, swap)\n", Median(aDo));
    printf("  Undo  %8.2f ms\n", Median(aUndo));
    printf("  Redo  %8.2f ms\n", Median(aRedo));
    printf("  history entry %.1f MB of committed memory; the cloned clips' events %.1f MB\n",
           cbEntry / 1048576.0, cbEvents / 1048576.0);
    g_pSeq = nullptr;
    CSEQ::DESTROY(pSeq);
    return 0;
}
