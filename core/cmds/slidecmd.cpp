/*
 * Shifts the visited events by a single distance in ticks. The dialog and the script binding fill
 * the same static fields, which TakeSlideFields copies into the command. Apply turns the amount
 * into m_lDelta before the walk, Visit adds it to each event, and the clips are sorted once all
 * the events have moved.
 */
#include "core/cmds/slidecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/sortclips.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

static DlgField s_aSlideFields[] = {
    { IDC_SHAPE_AMOUNT, VT_INT, 0, -32767, 32767 },
    { IDC_SLIDE_MEASURES, FK_RADIO, 0, IDC_SLIDE_MEASURES, IDC_SLIDE_TICKS },
};

int CSlideCmd::GetCommandId() { return IDM_EDIT_SLIDE; }

static void TakeSlideFields(CSlideCmd* pCmd)
{
    pCmd->m_nAmount = (short)s_aSlideFields[0].lValue;
    // Apply reads 1 as ticks and any other value as measures.
    pCmd->m_nUnits = (int)s_aSlideFields[1].lValue;
}

BOOL CSlideCmd::Invoke(CSelection* pSel)
{
    if (!DoFieldDialog(g_hwndFrame, IDD_SLIDE, s_aSlideFields, ARRAYSIZE(s_aSlideFields), NULL))
        return FALSE;
    TakeSlideFields(this);
    QelRecordHook(s_aSlideFields, ARRAYSIZE(s_aSlideFields), GetScriptName());
    return Do(pSel);
}

QelValue CSlideCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, ARRAYSIZE(s_aSlideFields), s_aSlideFields);     // a bad argument ends the script here
    TakeSlideFields(this);
    Do(pSel);
    return g_qvNil;
}

BOOL CSlideCmd::Apply(CSelection* pWork)
{
    m_lFrom = pWork->GetFrom();
    if (m_nUnits == 1) {
        m_lDelta = m_nAmount;
    } else {
        // one delta for every event, whatever meters lie between
        const CMETERMAP& meters = pWork->GetSeq()->m_meterMap;
        int nMeasure, nBeat, nTick;
        meters.TICK2MBT(m_lFrom, &nMeasure, &nBeat, &nTick);
        // Measures count from 1, so a slide too far back stops at measure 1 and keeps its beat and
        // tick. From measure 5, an amount of -3 leads to measure 2 and -5 to measure 1.
        if (m_nAmount > 0)
            nMeasure += m_nAmount;
        else
            nMeasure = -m_nAmount < nMeasure ? nMeasure + m_nAmount : 1;
        m_lDelta = meters.MBT2TICK(nMeasure, nBeat, nTick) - m_lFrom;
    }
    if (m_lDelta < -m_lFrom)
        m_lDelta = -m_lFrom;        // the selection never starts before tick 0
    // Returning here leaves the clips and m_touched alone when nothing would move.
    if (m_lDelta == 0)
        return TRUE;
    return pWork->ForEachEvent(this) && pWork->ForEachClip(this) && SortTouchedClips(m_touched);
}

int CSlideCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    // The last entry is enough to compare with while events of one clip arrive together.
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    CEVENT e = pClip->GETAT(nIndex);
    LONG t = e.GETTIME() + m_lDelta;
    // an event before the selection's start stays at 0 rather than failing the slide
    e.SETTIME(t < 0 ? 0 : t > SEQ_MAXTIME ? SEQ_MAXTIME : t);
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

int CSlideCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
