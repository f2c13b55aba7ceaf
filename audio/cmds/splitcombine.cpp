// Split and Combine.
#include "audio/cmds/splitcombine.h"
#include <algorithm>
#include "tarvek.h"
#include "core/cmds/sortclips.h"
#include "resource.h"
#include "res_audioeq.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"
#include "audio/view/audioview.h"
#include "audio/cmds/silencecmd.h"
#include "qel/qel.h"

// Carries the split time in samples, both when a split is recorded and when a script passes one
// in.
static DlgField s_aSplitField[] = { { (WORD)-1, VT_LONG, 0, 0, 0 } };

LPCSTR CSplitAudioCmd::GetName()
{
    LPCSTR psz = GetAudioCommandName(IDM_AUDIO_SPLIT);
    if (*psz)
        return psz;
    // no menu names it yet: the step still has a name in Edit > Undo
    static char s_sz[64];
    // The buffer is static because the caller receives a pointer to it; a failed load gives an
    // empty name.
    if (!LoadString(GetModuleHandle(NULL), IDS_AUDSPLIT_NAME, s_sz, sizeof s_sz))
        s_sz[0] = '\0';
    return s_sz;
}
int CSplitAudioCmd::GetCommandId() { return IDM_AUDIO_SPLIT; }

BOOL CSplitAudioCmd::Invoke(CSelection* pSel)
{
    CSEQ* pSeq = pSel ? pSel->GetSeq() : nullptr;
    if (!pSeq)
        return FALSE;
    // Set here, ahead of Do, because the prompt's value has to be converted between ticks and
    // samples.
    pTempoMap = pSeq->m_pTempoMap;
    lSampleRate = CAUDTRANSPORT::GETSAMPLERATE();
    // the prompt follows the view's ruler: samples, or musical time
    int nType = VT_MBT;
    UINT idPrompt = IDS_AUDSPLIT_MBT;
    LONG lValue = pSeq->m_lNow;
    // Three starting values are possible: the view's position in samples, the same position
    // converted to a tick, or, without an active view, the song's current time.
    if (g_pActiveAudioView && g_pActiveAudioView->nUnits == 0) {
        nType = VT_LONG;
        idPrompt = IDS_AUDSPLIT_SAMPLES;
        lValue = g_pActiveAudioView->lNowSample;
    } else if (g_pActiveAudioView) {
        lValue = pTempoMap->SAMPLE2TICK(g_pActiveAudioView->lNowSample, lSampleRate);
    }
    if (!PromptValueSimple(g_hwndFrame, IDS_AUDSPLIT_TITLE, idPrompt, &lValue, nType, 0, 0, 0))
        return FALSE;
    // Whatever the prompt's unit, SplitAt takes samples. The split is recorded only after it
    // succeeds, also in samples, so playing it back does not depend on the view's ruler.
    if (!SplitAt(nType == VT_LONG ? lValue : pTempoMap->TICK2SAMPLE(lValue, lSampleRate), pSel))
        return FALSE;
    s_aSplitField[0].lValue = lSplitTime;
    QelRecordHook(s_aSplitField, 1, GetScriptName());
    return TRUE;
}

QelValue CSplitAudioCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, 1, s_aSplitField);
    SplitAt((LONG)s_aSplitField[0].lValue, pSel);
    return g_qvNil;
}

// a failure is told here, whoever asked for the cut
short CSplitAudioCmd::SplitAt(LONG lTime, CSelection* pSel)
{
    // Visit reads the time from this member, so it must be set before Do.
    lSplitTime = lTime;
    if (Do(pSel))
        return 1;
    if (ReportAudioError())
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    return 0;
}

BOOL CSplitAudioCmd::Apply(CSelection* pWork)
{
    return pWork->ForEachEvent(this) && pWork->ForEachClip(static_cast<IClipVisitor*>(this));
}

int CSplitAudioCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    const CEVENT& r = pClip->GETAT(nIndex);
    CAUDEVENT* pOld = r.GETKIND() == EVK_AUDIO ? r.GETAUDEVENT() : nullptr;
    if (!pOld)
        return VISIT_NEXT;
    LONG lStart = AudEventGetStart(pOld), lEnd = AudEventGetEnd(pOld);
    // For an event cut to 0..100, split times 1 to 98 are accepted. The appended second part
    // begins at the split time itself, so if the walk reaches it, lo < lSplitTime fails and it is
    // not cut again.
    LONG lo = std::max(lFrom, lStart), hi = std::min(lThru, lEnd);
    // each part keeps a sample before the split and two from it on
    if (!(lo < lSplitTime && lSplitTime + 1 < hi))
        return VISIT_NEXT;
    CEVENT e(r);                    // the first part: shares the samples until cut
    CAUDEVENT* pAud = e.GETAUDEVENT();
    // The second part is copied from e while e still holds the whole event. Only then is e cut to
    // the first part and put back in the old place, keeping its start and tick.
    if (!pAud || !AppendAudioPiece(pClip, e, lSplitTime, lEnd, this))
        return VISIT_STOP;
    if (!pAud->DELETE(lSplitTime - lStart, lEnd - lStart) || !pClip->SETAT(nIndex, e))
        return VISIT_STOP;
    return VISIT_NEXT;
}

int CSplitAudioCmd::Visit(CSelection*, CSTREAM* pClip)
{
    // The second parts were appended at the clip's end and have to be moved into time order.
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}

// ---------------------------------------------------------------------------
static DlgField s_aCombineField[] = { { IDC_COMBINE_POLY, FK_RADIO, 0, IDC_COMBINE_POLY, IDC_COMBINE_MONO } };

BOOL AskCombineOverlap(WORD* pbPolyphonic)
{
    if (!DoFieldDialog(g_hwndFrame, IDD_AUDCOMBINE, s_aCombineField, 1, NULL))
        return FALSE;
    *pbPolyphonic = s_aCombineField[0].lValue == 0 ? 1 : 0;
    return TRUE;
}

// Takes the spans by value because it sorts them. 0..100 with 100..200 gives FALSE, 0..100 with
// 99..200 gives TRUE; no span or a single one gives FALSE.
BOOL AudioSpansOverlap(std::vector<std::pair<LONG, LONG>> spans)
{
    std::sort(spans.begin(), spans.end());
    LONG lEnd = 0;
    for (size_t i = 0; i < spans.size(); i++) {
        if (i > 0 && spans[i].first < lEnd)
            return TRUE;
        lEnd = i == 0 ? spans[i].second : std::max(lEnd, spans[i].second);
    }
    return FALSE;
}

int CCombineAudioCmd::GetCommandId() { return IDM_AUDIO_COMBINE; }

BOOL CCombineAudioCmd::Invoke(CSelection* pSel)
{
    if (Do(pSel))
        return TRUE;
    // a cancelled question needs no message
    if (!bCancelled && ReportAudioError())
        ErrorMsgId(IDS_OUT_OF_MEMORY);
    return FALSE;
}

BOOL CCombineAudioCmd::Apply(CSelection* pWork)
{
    // The answer and flags are reset for each run. Within a run the overlap question comes up at
    // most once, and its answer serves the remaining tracks.
    bPolyphonic = 0;
    bAsked = 0;
    bCancelled = 0;
    m_byTrack.clear();
    // the selected events of the shadow's clips, gathered first: the edits
    // below remove and append, which a walk in progress must not meet
    if (!pWork->ForEachEvent(this))
        return FALSE;
    for (auto& t : m_byTrack)
        if (CombineTrack(t.second) == VISIT_STOP)
            return FALSE;
    return pWork->ForEachClip(static_cast<IClipVisitor*>(this));
}

int CCombineAudioCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    const CEVENT& e = pClip->GETAT(nIndex);
    CAUDEVENT* pAud = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
    // An event must lie wholly within the range; unlike in Split, one that is only partly covered
    // is left out.
    if (!pAud || AudEventGetStart(pAud) < lFrom || AudEventGetEnd(pAud) > lThru)
        return VISIT_NEXT;
    int nTrack = pClip->GETTRACK() ? pClip->GETTRACK()->m_nNumber : -1;
    auto it = std::find_if(m_byTrack.begin(), m_byTrack.end(), [&](const auto& t) { return t.first == nTrack; });
    if (it == m_byTrack.end()) {
        m_byTrack.push_back({ nTrack, {} });
        it = m_byTrack.end() - 1;
    }
    // Indexes stay valid while events are only being gathered. All pieces of a clip land in one
    // group, so removals for one group do not shift the indexes of another.
    it->second.push_back(Piece{ pClip, nIndex });
    return VISIT_NEXT;
}

int CCombineAudioCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}

// Builds the combined audio in a work copy, then swaps it for the gathered events. A group of
// fewer than two pieces is left alone, and a cancelled question stops the whole command.
int CCombineAudioCmd::CombineTrack(std::vector<Piece>& pieces)
{
    if (pieces.size() < 2)
        return VISIT_NEXT;
    CAUDTRACK track;
    std::vector<std::pair<LONG, LONG>> spans;
    LONG lMin = 0, lMax = 0;
    size_t iFirst = 0;
    BOOL bSameVel = TRUE;
    int nVel = pieces[0].pClip->GETAT(pieces[0].nIndex).GETVELOCITY();
    for (size_t i = 0; i < pieces.size(); i++) {
        const CEVENT& e = pieces[i].pClip->GETAT(pieces[i].nIndex);
        CAUDEVENT* pAud = e.GETAUDEVENT();
        if (!track.ADD(pAud))
            return VISIT_STOP;
        LONG s = AudEventGetStart(pAud), t = AudEventGetEnd(pAud);
        spans.push_back({ s, t });
        // The earliest event becomes the model for the result and its clip the destination; on
        // equal starts the one visited first wins.
        if (i == 0 || s < lMin) { lMin = s; iFirst = i; }
        if (i == 0 || t > lMax) lMax = t;
        if (e.GETVELOCITY() != nVel) bSameVel = FALSE;
    }
    CEVENT first = pieces[iFirst].pClip->GETAT(pieces[iFirst].nIndex);
    CSTREAM* pFirstClip = pieces[iFirst].pClip;
    CAUDEVENT* pOut = first.GETAUDEVENT();
    CAUDEVENT* pWork = pOut ? pOut->CREATECLONE() : nullptr;
    if (!pWork)
        return VISIT_STOP;
    // Saved now, because the assignment from pWork further down replaces what pOut holds.
    LONG lTickOffset = AudEventGetTickOffset(pOut);
    BOOL bOk = pWork->DELETEALL();
    BOOL bOverlap = AudioSpansOverlap(spans);
    if (bOk && bOverlap && !bAsked) {
        bAsked = 1;
        bOk = AskCombineOverlap(&bPolyphonic);
        bCancelled = !bOk;
    }
    // Events that merely differ in level are mixed too, since a plain paste could carry only one
    // level; polyphony is passed only for a real overlap.
    if (bOk && (bOverlap || !bSameVel)) {
        // mixed: each part at its own level, the result at unity
        bOk = track.MIXDOWN(pWork, lMin, lMax, bOverlap ? bPolyphonic : 0, 0);
        if (bOk) AudEventSetLevel(pWork, CAUDEVENT::UNITY);
    } else if (bOk) {
        // end to end with silence in the gaps, at the common level
        LONG lOrigin = AudEventGetStart(track.GETAT(0)), lLength = 0;
        for (int i = 0; bOk && i < track.GETLENGTH(); i++) {
            CAUDEVENT* p = track.GETAT(i);
            LONG lOffset = AudEventGetStart(p) - lOrigin;
            // With parts at 0..100 and 150..200, the second has offset 150 against a length of
            // 100, so 50 samples of silence go in at 100 before it is pasted at 150.
            if (lOffset > lLength) bOk = pWork->INSERTSILENCE(lLength, lOffset - lLength);
            bOk = bOk && pWork->PASTE(p, lOffset);
            lLength = pWork->GETDURATION();
        }
        if (bOk && lMax - lMin < lLength) bOk = pWork->DELETE(lMax - lMin, lLength);
    }
    // The clips are untouched up to here, so a failed mix or paste, or a cancelled question,
    // leaves this group's events in place.
    if (bOk) {
        // the collected events leave their clips, the last index of a clip first
        std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            return a.pClip != b.pClip ? a.pClip < b.pClip : a.nIndex > b.nIndex;
        });
        // Removing from the highest index down keeps the others valid: taking out 2 before 5 would
        // move 5 to 4.
        for (const Piece& p : pieces) bOk = bOk && p.pClip->REMOVEAT(p.nIndex);
        *pOut = *pWork;
        // the earliest event's place, to the sample
        AudEventSetStart(pOut, lMin);
        AudEventSetTickOffset(pOut, lTickOffset);
        bOk = bOk && pFirstClip->INSERTAT(pFirstClip->GETCOUNT(), first);
    }
    // The work copy is destroyed on success and failure alike; by now pOut has its own assigned
    // contents.
    pWork->DESTROY();
    return bOk ? VISIT_NEXT : VISIT_STOP;
}
