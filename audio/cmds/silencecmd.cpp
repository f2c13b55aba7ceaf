// Remove Silence.
#include "audio/cmds/silencecmd.h"
#include <algorithm>
#include "tarvek.h"
#include "core/cmds/sortclips.h"
#include "resource.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"
#include "audio/cmds/eqdialogs.h"
#include "audio/cmds/silenceruns.h"
#include "qel/qel.h"

int CRemoveSilenceCmd::GetCommandId() { return IDM_AUDIO_REMOVESILENCE; }

BOOL CRemoveSilenceCmd::Invoke(CSelection* pSel)
{
    if (!RemoveSilenceDialog(g_hwndFrame))
        return FALSE;
    BOOL b;
    RemSilenceFieldsToGate(&gate, &b);
    bSplit = b ? 1 : 0;
    // The settings are recorded before Do, so the record does not depend on the edit succeeding.
    QelRecordHook(g_aRemSilenceFields, RS_FIELDS, GetScriptName());
    if (Do(pSel))
        return TRUE;
    // an edit that failed outside the engine still says so
    if (ReportAudioError())
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    return FALSE;
}

QelValue CRemoveSilenceCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, RS_FIELDS, g_aRemSilenceFields);
    BOOL b;
    RemSilenceFieldsToGate(&gate, &b);
    bSplit = b ? 1 : 0;
    Do(pSel);
    return g_qvNil;
}

// Sorting waits until the event walk is over, because it would move events under the indexes the
// walk is using.
BOOL CRemoveSilenceCmd::Apply(CSelection* pWork)
{
    return pWork->ForEachEvent(this) && pWork->ForEachClip(static_cast<IClipVisitor*>(this));
}

CAUDEVENT* AppendAudioPiece(CSTREAM* pClip, const CEVENT& model, LONG lKeepFrom, LONG lKeepTo, const CAudCmd* pCmd)
{
    CEVENT piece(model);            // shares the samples until cut
    CAUDEVENT* pAud = piece.GETAUDEVENT();
    if (!pAud)
        return nullptr;
    LONG lOldStart = AudEventGetStart(pAud), lDur = pAud->GETDURATION();
    // The tail goes first, so that the offsets of the head still hold. For an event at 1000
    // lasting 500 and a piece 1100..1300, DELETE(300, 500) and then DELETE(0, 100) leave 200
    // samples.
    if (!pAud->DELETE(lKeepTo - lOldStart, lDur) || !pAud->DELETE(0, lKeepFrom - lOldStart))
        return nullptr;
    // a piece that begins where the event began keeps its tick and offset
    if (lKeepFrom != lOldStart) {
        // the tick the first sample falls in, and how far past it the sample lies
        LONG t = pCmd->pTempoMap->SAMPLE2TICK(lKeepFrom, pCmd->lSampleRate);
        if (!piece.SETTIME(t))
            return nullptr;
        AudEventSetStart(pAud, lKeepFrom);
        // For a tick at sample 44000 and a first sample at 44010, the offset stored is -10.
        AudEventSetTickOffset(pAud, pCmd->pTempoMap->TICK2SAMPLE(t, pCmd->lSampleRate) - lKeepFrom);
    }
    if (!pClip->INSERTAT(pClip->GETCOUNT(), piece))
        return nullptr;
    // The pointer is taken from the clip's own event, not from the local piece, so callers can
    // recognise it later in the clip.
    return pClip->GETAT(pClip->GETCOUNT() - 1).GETAUDEVENT();
}

// Gates one audio event, then either silences the closed stretches in place or replaces the event
// with its sounding pieces. The pieces are appended to the same clip, where this walk can meet
// them, hence the check against made.
int CRemoveSilenceCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    const CEVENT& e = pClip->GETAT(nIndex);
    CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
    if (!pAud || std::find(made.begin(), made.end(), pAud) != made.end())
        return VISIT_NEXT;
    LONG lStart = AudEventGetStart(pAud), lEnd = AudEventGetEnd(pAud);
    LONG lo = std::max(lFrom, lStart), hi = std::min(lThru, lEnd);
    if (lo >= hi)
        return VISIT_NEXT;
    CAUDFXGATE fx(gate);
    if (!fx.APPLY(pAud, 1, lFrom, lThru))
        return VISIT_STOP;
    const CAUDLONGARRAY& pts = fx.GETTRANSITIONPOINTS();
    std::vector<LONG> p((size_t)pts.GETLENGTH());
    for (int i = 0; i < pts.GETLENGTH(); i++) p[(size_t)i] = pts[i];
    if (p.empty())
        return VISIT_NEXT;          // never below the gate: left as it is
    if (!bSplit) {
        // Each stretch is replaced by silence of equal length, so the positions of the following
        // stretches stay valid.
        for (const AudRun& r : GateSilentStretches(p.data(), (int)p.size(), lo, hi))
            if (!pAud->DELETE(r.lFrom - lStart, r.lTo - lStart) || !pAud->INSERTSILENCE(r.lFrom - lStart, r.lTo - r.lFrom))
                return VISIT_STOP;
        return VISIT_NEXT;
    }
    // The copy must be made before REMOVEAT, since e refers to the clip's own event. With points
    // 200 and 500 in an event 0..1000, the pieces are 0..200 and 500..1000.
    CEVENT source(e);               // the gated audio, the pieces' model
    std::vector<AudRun> pieces = GateSoundPieces(p.data(), (int)p.size(), lStart, lEnd, lo, hi);
    if (!pClip->REMOVEAT(nIndex))
        return VISIT_STOP;
    for (const AudRun& r : pieces) {
        CAUDEVENT* pMade = AppendAudioPiece(pClip, source, r.lFrom, r.lTo, this);
        if (!pMade)
            return VISIT_STOP;
        made.push_back(pMade);
    }
    return VISIT_REMOVED;
}

int CRemoveSilenceCmd::Visit(CSelection*, CSTREAM* pClip)
{
    // Only splitting appends events out of time order; silencing in place leaves the order as it
    // was.
    if (bSplit)
        SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
