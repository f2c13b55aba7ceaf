/*
 * Scales the start times and note durations of the selected events by a percentage, measured from
 * the start of the selection. Dialog and script both fill s_aLengthFields, which TakeLengthFields
 * copies into the command before Do. Apply then retimes the events and afterwards restores the
 * order of their clips.
 */
#include "core/cmds/lengthcmd.h"
#include "tarvek.h"
#include "orvutil.h"
#include "resource.h"
#include "core/cmds/sortclips.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

// TakeLengthFields reads these rows by position, so their order must match it.
static DlgField s_aLengthFields[] = {
    { IDC_LENGTH_PERCENT, VT_INT, 100, 1, 32767 },
    { IDC_LENGTH_STARTS, FK_CHECK, 1, 0, 0 },
    { IDC_LENGTH_DURATIONS, FK_CHECK, 0, 0, 0 },
};

int CLengthCmd::GetCommandId() { return IDM_EDIT_LENGTH; }

static void TakeLengthFields(CLengthCmd* pCmd)
{
    pCmd->m_nPercent = (short)s_aLengthFields[0].lValue;
    pCmd->m_bStartTimes = s_aLengthFields[1].lValue != 0;
    pCmd->m_bDurations = s_aLengthFields[2].lValue != 0;
}

BOOL CLengthCmd::Invoke(CSelection* pSel)
{
    if (!DoFieldDialog(g_hwndFrame, IDD_LENGTH, s_aLengthFields, ARRAYSIZE(s_aLengthFields), NULL))
        return FALSE;
    TakeLengthFields(this);
    QelRecordHook(s_aLengthFields, ARRAYSIZE(s_aLengthFields), GetScriptName());
    return Do(pSel);
}

QelValue CLengthCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, ARRAYSIZE(s_aLengthFields), s_aLengthFields);     // a bad argument ends the script here
    TakeLengthFields(this);
    Do(pSel);
    return g_qvNil;
}

LONG LengthTime(LONG lTime, LONG lFrom, int nPercent)
{
    // Only the distance from lFrom is scaled: at 50 percent from 1920, time 2400 becomes 2160.
    LONG t = lFrom + MULDIV32(lTime - lFrom, nPercent, 100);
    return t < 0 ? 0 : t > SEQ_MAXTIME ? SEQ_MAXTIME : t;
}

int LengthDuration(int nDuration, int nPercent)
{
    // Adding 50 rounds halves up: 5 at 50 percent gives 300 / 100 = 3.
    long long d = ((long long)nDuration * nPercent + 50) / 100;
    return d < 0 ? 0 : d > 65535 ? 65535 : (int)d;
}

BOOL CLengthCmd::Apply(CSelection* pWork)
{
    m_lFrom = pWork->GetFrom();
    // Sorting waits until every event is visited, since reordering a clip during the walk would
    // shift the indexes Visit relies on.
    return pWork->ForEachEvent(this) && pWork->ForEachClip(this) && SortTouchedClips(m_touched);
}

int CLengthCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    // Comparing with the last entry is enough to avoid repeats as long as a clip's events arrive
    // together.
    if (m_touched.empty() || m_touched.back() != pClip)
        m_touched.push_back(pClip);
    CEVENT e = pClip->GETAT(nIndex);
    if (m_bStartTimes)
        e.SETTIME(LengthTime(e.GETTIME(), m_lFrom, m_nPercent));
    if (m_bDurations && e.GETKIND() == EVK_NOTE)
        e.SETDURATION(LengthDuration(e.GETDURATION(), m_nPercent));
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}

int CLengthCmd::Visit(CSelection*, CSTREAM* pClip)
{
    SortClipIfNeeded(pClip);
    return VISIT_NEXT;
}
