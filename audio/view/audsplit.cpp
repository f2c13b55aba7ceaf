// Cutting audio events in two: the first piece keeps the audio before the
// cut, the second (appended to the clip, which is then re-sorted) the rest,
// starting exactly at the cut.
#include "audio/view/audsplit.h"
#include <new>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/selection.h"

namespace {

class CSplitVisitor : public IEventVisitor {
public:
    explicit CSplitVisitor(LONG t) : m_lTime(t) {}
    int Visit(CSelection*, CSTREAM* pClip, int nIndex) override
    {
        CEVENT e = pClip->GETAT(nIndex);
        CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
        if (!pAud)
            return VISIT_NEXT;
        LONG s = AudEventGetStart(pAud), end = AudEventGetEnd(pAud);
        // For an event over samples 100 to 200, cuts at 101 to 198 pass. A right-hand piece starts
        // at the cut itself, so it fails this test if the walk reaches it and is not cut again.
        if (!(s < m_lTime && m_lTime + 1 < end))
            return VISIT_NEXT;
        CAUDEVENT* pRight = pAud->CREATECLONE();
        if (!pRight)
            return VISIT_STOP;
        // Offsets count from the event's own start. With an event at 1000 to 5000 cut at 3000, the
        // left piece drops 2000 to 4000 and the clone drops 0 to 2000.
        if (!pAud->DELETE(m_lTime - s, end - s) || !pRight->DELETE(0, m_lTime - s)) {
            pRight->DESTROY();
            return VISIT_STOP;
        }
        AudEventSetStart(pRight, m_lTime);
        // The local CEVENT goes back into its slot before the second piece is added.
        if (!pClip->SETAT(nIndex, e)) {
            pRight->DESTROY();
            return VISIT_STOP;
        }
        CEVENT right(pRight);
        right.SETAUDEVENTVEL(e.GETAUDEVENTVEL());
        LONG lRate = SEQGETSAMPLERATE();
        LONG lTick = g_pSeq->m_pTempoMap->SAMPLE2TICK(m_lTime, lRate);
        right.SETTIME(lTick);
        // The tick rarely falls exactly on the cut, so the difference is kept: a tick at sample
        // 3010 for a cut at 3000 gives an offset of 10.
        AudEventSetTickOffset(pRight, g_pSeq->m_pTempoMap->TICK2SAMPLE(lTick, lRate) - m_lTime);
        // Appending leaves the indexes of the events still to be visited unchanged.
        if (!pClip->INSERTAT(pClip->GETCOUNT(), right))
            return VISIT_STOP;
        return VISIT_NEXT;
    }
    LONG m_lTime;
};

class CSortVisitor : public IClipVisitor {
public:
    int Visit(CSelection*, CSTREAM* pClip) override
    {
        pClip->TEMPORALSORT();
        return VISIT_NEXT;
    }
};

} // namespace

BOOL CSplitAudioCmd::Apply(CSelection* pWork)
{
    if (!g_pSeq)
        return FALSE;
    CSplitVisitor split(lSplitTime);
    CSortVisitor sort;
    // Sorting waits for the end of the event walk, because reordering a clip during it would shift
    // the indexes in use.
    return pWork->ForEachEvent(&split) && pWork->ForEachClip(&sort);
}

BOOL CSplitAudioCmd::SplitAt(LONG lTime, CSelection* pSel)
{
    lSplitTime = lTime;
    return Do(pSel);
}

BOOL SplitAudioEventsAt(CSelection* pSel, LONG lTime)
{
    CSplitAudioCmd* pCmd = new (std::nothrow) CSplitAudioCmd;
    if (!pCmd)
        return FALSE;
    // Once the undo history has accepted the command it must not be deleted here; on every other
    // path it is.
    if (pCmd->SplitAt(lTime, pSel) && pCmd->CanUndo() && AddToUndoHistory(pCmd))
        return TRUE;
    delete pCmd;
    return FALSE;
}
