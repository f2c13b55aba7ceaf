/*
 * Cuts, copies and silences a stretch of audio by samples. ApplyAudioRangeEdit sends the command
 * through the selection's events, and each command's Visit passes audio events to CopyAudioRange,
 * SilenceAudioRange or both. The command object carries what they share: the sample range, the
 * tempo map, the clip song being filled and whether a piece reached it. Prepare must have set the
 * range before the visit starts.
 */
#include "audio/cmds/audrange.h"
#include <new>
#include "tarvek.h"
#include "resource.h"
#include "core/clipboard/clipsong.h"
#include "shell/dialogs/msgbox.h"
#include "audio/view/audioview.h"
#include "audio/view/audselection.h"

int CAudRangeCutCmd::GetCommandId() { return IDM_EDIT_CUT; }
int CAudRangeCopyCmd::GetCommandId() { return IDM_EDIT_COPY; }
int CAudRangeDeleteCmd::GetCommandId() { return IDM_EDIT_DELETE; }

CEditCmd* CreateAudioRangeCommand(int idCmd)
{
    if (!g_pActiveAudioView || !g_pActiveAudioView->pSelection || g_pActiveAudioView->pSelection->bTimeSelect != 1)
        return nullptr;
    switch (idCmd) {
    case IDM_EDIT_CUT: return new (std::nothrow) CAudRangeCutCmd;
    case IDM_EDIT_COPY: return new (std::nothrow) CAudRangeCopyCmd;
    case IDM_EDIT_DELETE: return new (std::nothrow) CAudRangeDeleteCmd;
    }
    return nullptr;
}

BOOL CAudRangeCutCmd::Apply(CSelection* pWork) { return ApplyAudioRangeEdit(pWork, this, TRUE); }
BOOL CAudRangeDeleteCmd::Apply(CSelection* pWork) { return ApplyAudioRangeEdit(pWork, this, FALSE); }

// on the view's own song, without a shadow: it only reads
BOOL CAudRangeCopyCmd::Do(CSelection* pSel)
{
    return pSel && Prepare(pSel, nullptr) && ApplyAudioRangeEdit(pSel, this, TRUE);
}

int CAudRangeCutCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    if (pClip->GETAT(nIndex).GETKIND() != EVK_AUDIO)
        return VISIT_NEXT;
    // Copy first: after the silencing, the sound meant for the clipboard would be gone.
    int r = CopyAudioRange(this, nIndex, pClip);
    return r == VISIT_NEXT ? SilenceAudioRange(this, nIndex, pClip) : r;
}

int CAudRangeCopyCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    return pClip->GETAT(nIndex).GETKIND() == EVK_AUDIO ? CopyAudioRange(this, nIndex, pClip) : VISIT_NEXT;
}

int CAudRangeDeleteCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    return pClip->GETAT(nIndex).GETKIND() == EVK_AUDIO ? SilenceAudioRange(this, nIndex, pClip) : VISIT_NEXT;
}

BOOL ApplyAudioRangeEdit(CSelection* pSel, CAudRangeCmd* pCmd, BOOL bToClipboard)
{
    // a song of its own until the edit is whole: a failure leaves the clipboard as it was
    ClipSongRecord rec = ClipSongRecord();
    pCmd->bCopied = 0;
    if (bToClipboard) {
        if (!CreateClipboardSong(&rec))
            return FALSE;
        // Both ends count: 960 to 1919 is a length of 960.
        rec.lLength = pSel->GetThru() - pSel->GetFrom() + 1;
        pCmd->pClip = &rec;
    }
    BOOL bOk = pSel->ForEachEvent(pCmd);
    pCmd->pClip = nullptr;
    if (!bOk) {
        ResetClipboardSong(&rec);
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    if (bToClipboard) {
        // Reached even when the visit found no audio: the old clipboard contents go and nothing
        // replaces them.
        ClearClipboardSong(&ClipboardSong);
        if (pCmd->bCopied) {
            // The global record takes over rec's song, so rec is not reset on this path.
            ClipboardSong = rec;
            AnnounceClipboardFormats(&ClipboardSong);
        } else
            ResetClipboardSong(&rec);
    }
    return TRUE;
}

int CopyAudioRange(CAudRangeCmd* pCmd, int nIndex, CSTREAM* pClip)
{
    CSEQ* pClipSeq = pCmd->pClip ? pCmd->pClip->pSeq : nullptr;
    CTRACK* pSrcTrack = pClip->GETTRACK();
    if (!pClipSeq || !pSrcTrack || !pCmd->pTempoMap)
        return VISIT_STOP;
    int n = pSrcTrack->m_nNumber;
    CTRACK* pTrack = nullptr;
    // The first piece from a track clones that track into the clip song; later pieces find it by
    // number and join the same stream.
    if (!pClipSeq->m_tracks.LOOKUP(n, &pTrack) || !pTrack)
        pTrack = pSrcTrack->CREATECLONE(pClipSeq, FALSE, TRUE);
    if (!pTrack)
        return VISIT_STOP;
    CSTREAM* pDest = pTrack->m_streams.GETCOUNT() ? pTrack->m_streams.GETAT(0) : pClip->CREATECLONE(pTrack, FALSE, TRUE);
    if (!pDest)
        return VISIT_STOP;
    // a copy of its own: its audio shares the samples until it is trimmed
    CEVENT e = pClip->GETAT(nIndex);
    CAUDEVENT* pAud = e.GETAUDEVENT();
    if (!pAud || pAud == pClip->GETAT(nIndex).GETAUDEVENT())
        return VISIT_STOP;
    LONG lFrom = pCmd->lFrom, lThru = pCmd->lThru;
    LONG lStart = AudEventGetStart(pAud);
    // With an event at 400 lasting 2000 and a range of 1000 to 1500, this drops 600 samples; the
    // tail cut then drops offsets 500 to 1400 and leaves 500.
    if (lFrom > lStart) {
        if (!pAud->DELETE(0, lFrom - lStart))
            return VISIT_STOP;
        lStart = lFrom;
    }
    // [max(start, From), min(end, Thru)): Thru itself is left out
    if (lThru - lStart < pAud->GETDURATION() && !pAud->DELETE(lThru - lStart, pAud->GETDURATION()))
        return VISIT_STOP;
    // Places count from the start of the range: an event at 1200 in a range from 1000 lands at
    // 200.
    LONG s = lStart - lFrom;
    AudEventSetStart(pAud, s);
    LONG t = pCmd->pTempoMap->SAMPLE2TICK(s, pCmd->lSampleRate);
    if (!e.SETTIME(t))
        return VISIT_STOP;
    // The event's time is a whole tick; the offset keeps the samples by which that tick misses the
    // exact place.
    AudEventSetTickOffset(pAud, pCmd->pTempoMap->TICK2SAMPLE(t, pCmd->lSampleRate) - s);
    if (!pDest->INSERTAT(pDest->INDEXFORTIMEGT(t), e, 1))
        return VISIT_STOP;
    pCmd->bCopied = 1;
    return VISIT_NEXT;
}

int SilenceAudioRange(CAudRangeCmd* pCmd, int nIndex, CSTREAM* pClip)
{
    CAUDEVENT* pAud = pClip->GETAT(nIndex).GETAUDEVENT();
    if (!pAud)
        return VISIT_STOP;
    LONG lStart = AudEventGetStart(pAud), lEnd = AudEventGetEnd(pAud);
    // Offsets count from the event's start: for an event from 400 to 2400 and a range of 1000 to
    // 1500, a is 600 and b 1100. Silence of the same 500 samples replaces the sound, so what
    // follows keeps its place. Without overlap b is not above a and the event is left alone.
    LONG a = (pCmd->lFrom > lStart ? pCmd->lFrom : lStart) - lStart;
    LONG b = (pCmd->lThru < lEnd ? pCmd->lThru : lEnd) - lStart;
    if (b > a && (!pAud->DELETE(a, b) || !pAud->INSERTSILENCE(a, b - a)))
        return VISIT_STOP;
    return VISIT_NEXT;
}
