/*
 * Changes tempos and event times so that music fits a played beat or a new end time. Both commands
 * copy the tempo map in Prepare when Apply is going to rewrite it. Apply first works out the scale
 * values and keeps them in members such as m_lBeat, m_lOldSpan and m_lNewSpan, because the Visit
 * methods read them for each event. Moved events can pass one another, so clips are sorted after
 * the moves and not during them.
 */
#include "core/cmds/fitcmds.h"
#include <new>
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "core/clipselection.h"
#include "core/cmds/sortclips.h"
#include "core/shadow.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"
#include "shell/viewbase/tempcursor.h"

// --- Fit Improvisation ---

int CFitImprovisationCmd::GetCommandId() { return IDM_EDIT_FITIMPROV; }

QelValue CFitImprovisationCmd::InvokeFromScript(CSelection*, int, QelItem**, QelContext*)
{
    return g_qvNil;
}

// the reference is the first selected clip; every other clip of the song is fitted
BOOL CFitImprovisationCmd::Do(CSelection* pSel)
{
    CSEQ* pSeq = pSel ? pSel->GetSeq() : NULL;
    if (!pSeq)
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    m_pReference = NULL;
    // Searches in track and clip order, so the order in which clips were selected plays no part.
    for (int t = 0; !m_pReference && t < pSeq->m_tracks.GETCOUNT(); t++) {
        CTRACK* pTrack = pSeq->m_tracks[t];
        for (int c = 0; !m_pReference && c < pTrack->m_streams.GETCOUNT(); c++)
            if (pSel->IsClipSelected(pTrack->m_streams[c]))
                m_pReference = pTrack->m_streams[c];
    }
    BOOL bDone = FALSE;
    if (m_pReference) {
        CClipSelection* pOthers = new (std::nothrow) CClipSelection(pSeq);
        if (pOthers) {
            pOthers->SelectAllClips();
            // The reference stays out of the edited set, since Visit reads its event times while
            // other clips are moving.
            pOthers->RemoveClip(m_pReference);
            bDone = CEditCmd::Do(pOthers);
            delete pOthers;
        }
    }
    EndTempCursor(&cursor);
    return bDone;
}

BOOL CFitImprovisationCmd::Prepare(CSelection*, CShadowSeq* pShadow)
{
    return ShadowCopyTempoMap(pShadow);
}

BOOL CFitImprovisationCmd::Apply(CSelection* pWork)
{
    const CSTREAM* r = m_pReference;
    int n = r->GETCOUNT();
    if (n < 2) {
        ErrorMsgId(IDS_FIT_TWO_EVENTS);
        return FALSE;
    }
    CSEQ* pSeq = pWork->GetSeq();
    // The beat value is a power of two: with timebase 120, a value of 2 gives 480 >> 2 = 120 ticks
    // and 3 gives 60.
    m_lBeat = (4L * pSeq->m_nTimebase) >> pSeq->m_meterMap.GETAT(0).m_bBeatValue;
    CTEMPOMAP* pMap = pSeq->m_pTempoMap;
    CTEMPO t0 = pMap->GETAT(0);
    pMap->CLEAR(t0);
    WORD wLast = t0.m_wTempo;
    for (int i = 1; i < n; i++) {
        LONG lDelta = r->GETAT(i).GETTIME() - r->GETAT(i - 1).GETTIME();
        UINT idError = 0;
        // The shorter the gap, the faster the tempo: with a beat of 120, a gap of 60 doubles the
        // first tempo. A negative gap becomes 0 and fails the range test below.
        long long llTempo = lDelta > 0 ? (long long)t0.m_wTempo * m_lBeat / lDelta : 0;
        // The gap that ends at event i sets the tempo at beat i - 1. A tempo equal to the last one
        // adds no entry.
        if (lDelta == 0)
            idError = IDS_FIT_SAME_TICK;
        else if (llTempo < SEQ_MINTEMPO || llTempo > SEQ_MAXTEMPO)
            idError = IDS_FIT_TEMPO_RANGE;
        else if ((WORD)llTempo != wLast && !pMap->ADD(CTEMPO{ (LONG)(i - 1) * m_lBeat, (WORD)llTempo }))
            idError = IDS_OUT_OF_MEMORY;
        if (idError) {
            pMap->CLEAR(t0);
            ErrorMsgId(idError);
            return FALSE;
        }
        wLast = (WORD)llTempo;
    }
    pMap->RECALC(0);
    return pWork->ForEachClip(this);
}

int CFitImprovisationCmd::Visit(CSelection*, CSTREAM* pClip)
{
    const CSTREAM* r = m_pReference;
    int n = r->GETCOUNT();
    LONG lPrev = r->GETAT(0).GETTIME(), lBase = 0;
    int i = 1, j = 0;
    while (j < pClip->GETCOUNT() && pClip->GETAT(j).GETTIME() < lPrev)
        j++;                                            // before the reference: kept
    // lSpan can't be 0 here, because Apply refuses a reference whose gaps are not above 0.
    while (j < pClip->GETCOUNT() && i < n) {
        LONG lRef = r->GETAT(i).GETTIME(), lSpan = lRef - lPrev;
        // Events after the last reference event have no gap of their own and are scaled by the
        // last one.
        BOOL bLast = i == n - 1;
        while (j < pClip->GETCOUNT() && (bLast || pClip->GETAT(j).GETTIME() < lRef)) {
            CEVENT e = pClip->GETAT(j);
            // Places the event at the same fraction of its beat: with reference events at 100 and
            // 160 and a beat of 120, time 130 becomes 0 + 30 * 120 / 60 = 60.
            LONG t = lBase + MULDIV32(e.GETTIME() - lPrev, m_lBeat, lSpan);
            e.SETTIME(t < 0 ? 0 : t > SEQ_MAXTIME ? SEQ_MAXTIME : t);
            if (e.GETKIND() == EVK_NOTE) {
                LONG d = MULDIV32(e.GETDURATION(), m_lBeat, lSpan);
                e.SETDURATION(d > 65535 ? 65535 : (int)d);
            }
            if (!pClip->SETAT(j, e))
                return VISIT_STOP;
            j++;
        }
        lPrev = lRef;
        i++;
        lBase += m_lBeat;
    }
    // events kept before the reference may now lie after moved ones
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}

// --- Fit to Time ---

static DlgField s_aFitFields[] = {
    { IDC_FIT_NEWTHRU, VT_SMPTE, 0, 0, 0 },
    { IDC_FIT_TEMPOMAP, FK_RADIO, 1, IDC_FIT_TEMPOMAP, IDC_FIT_EVENTTIMES },
};

int CFitToTimeCmd::GetCommandId() { return IDM_EDIT_FITTOTIME; }

static LRESULT CALLBACK FitToTimeDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_FIT_FORMAT) {
        DlgField* f = &s_aFitFields[0];
        BOOL bOk;
        LONG l = DlgGetFieldValue(hDlg, IDC_FIT_NEWTHRU, &bOk, f->wKind, f->a, f->b);
        // The field was read in the old format just above; the kind changes now, so the same time
        // is shown again in the other format. The radio buttons follow the format.
        f->wKind = f->wKind == VT_SMPTE ? VT_MBT : VT_SMPTE;
        if (bOk)
            DlgSetFieldValue(hDlg, IDC_FIT_NEWTHRU, l, f->wKind, f->a);
        CheckRadioButton(hDlg, IDC_FIT_TEMPOMAP, IDC_FIT_EVENTTIMES,
                         f->wKind == VT_SMPTE ? IDC_FIT_TEMPOMAP : IDC_FIT_EVENTTIMES);
        DlgSelectField(hDlg, IDC_FIT_NEWTHRU);
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL CFitToTimeCmd::Invoke(CSelection* pSel)
{
    s_aFitFields[0].lValue = pSel->GetThru();
    if (!DoFieldDialog(g_hwndFrame, IDD_FITTOTIME, s_aFitFields, ARRAYSIZE(s_aFitFields), FitToTimeDlgProc))
        return FALSE;
    m_lNewThru = (LONG)s_aFitFields[0].lValue;
    m_nMode = (int)s_aFitFields[1].lValue;
    QelRecordHook(s_aFitFields, ARRAYSIZE(s_aFitFields), GetScriptName());
    return Do(pSel);
}

QelValue CFitToTimeCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, ARRAYSIZE(s_aFitFields), s_aFitFields);     // a bad argument ends the script here
    m_lNewThru = (LONG)s_aFitFields[0].lValue;
    m_nMode = (int)s_aFitFields[1].lValue;
    Do(pSel);
    return g_qvNil;
}

BOOL CFitToTimeCmd::Prepare(CSelection*, CShadowSeq* pShadow)
{
    // Mode 1 moves events and leaves the tempo map alone, so it needs no copy.
    return m_nMode != 0 || ShadowCopyTempoMap(pShadow);
}

BOOL CFitToTimeCmd::Apply(CSelection* pWork)
{
    m_lFrom = pWork->GetFrom();
    m_lThru = pWork->GetThru();
    m_lOldSpan = m_lThru - m_lFrom;
    m_lNewSpan = m_lNewThru - m_lFrom;
    if (m_lNewThru == m_lThru)
        return TRUE;
    // no span to scale from or to, or a new end before the start
    if (m_lOldSpan <= 0 || m_lNewSpan <= 0)
        return FALSE;
    // Sorting waits for the end of the event walk, since it would shift the indexes that walk
    // counts on.
    if (m_nMode == 1)
        return pWork->ForEachEvent(this) && pWork->ForEachClip(this) && SortTouchedClips(m_touched);
    CTEMPOMAP* pMap = pWork->GetSeq()->m_pTempoMap;
    int iFirst = pMap->INDEXFORTIME(m_lFrom), iLast = pMap->INDEXFORTIME(m_lThru);
    // Checks the whole range before changing anything. Half the span needs double the tempo: old
    // 1920 and new 960 give t * 2.
    for (int i = iFirst; i <= iLast; i++) {
        long long t = (long long)pMap->GETAT(i).m_wTempo * m_lOldSpan / m_lNewSpan;
        if (t < SEQ_MINTEMPO || t > SEQ_MAXTEMPO) {
            ErrorMsgId(IDS_FIT_TEMPO_RANGE);
            return FALSE;
        }
    }
    // Read before points are added or scaled, as this tempo has to return after the range.
    WORD wAtThru = pMap->GETAT(pMap->INDEXFORTIME(m_lThru)).m_wTempo;
    // A point at the start keeps the scaling away from the music before it.
    if (m_lFrom > 0 && !pMap->ADD(CTEMPO{ m_lFrom, pMap->GETAT(iFirst).m_wTempo })) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // A point just behind the range brings the old tempo back, unless one stands exactly there.
    if (pMap->GETAT(pMap->INDEXFORTIME(m_lThru + 1)).m_lTime != m_lThru + 1
        && !pMap->ADD(CTEMPO{ m_lThru + 1, wAtThru })) {
        ErrorMsgId(IDS_OUT_OF_MEMORY);
        return FALSE;
    }
    // The added points have shifted the indexes, so they are looked up again.
    iFirst = pMap->INDEXFORTIME(m_lFrom);
    iLast = pMap->INDEXFORTIME(m_lThru);
    for (int i = iFirst; i <= iLast; i++) {
        CTEMPO t = pMap->GETAT(i);
        t.m_wTempo = (WORD)((long long)t.m_wTempo * m_lOldSpan / m_lNewSpan);
        pMap->SETAT(i, t, FALSE);
    }
    pMap->RECALC(0);
    return TRUE;
}

int CFitToTimeCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    // Events arrive clip by clip, so comparing with the last entry is enough to list a clip once.
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    CEVENT e = pClip->GETAT(nIndex);
    // With a start of 480, an old span of 960 and a new one of 480, time 960 becomes 480 + 480 *
    // 480 / 960 = 720.
    LONG t = m_lFrom + MULDIV32(e.GETTIME() - m_lFrom, m_lNewSpan, m_lOldSpan);
    e.SETTIME(t < 0 ? 0 : t > SEQ_MAXTIME ? SEQ_MAXTIME : t);
    if (e.GETKIND() == EVK_NOTE) {
        LONG d = MULDIV32(e.GETDURATION(), m_lNewSpan, m_lOldSpan);
        e.SETDURATION(d > 65535 ? 65535 : (int)d);
    }
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

int CFitToTimeCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
