/*
 * Sets or scales the velocities of note and audio events along a straight ramp between two values.
 * Dialog and script fill the same field table, which is copied into the command before Do. Apply
 * then stores the time range of the working selection, and Visit passes it to ScaledVelocity for
 * each event it changes.
 */
#include "core/cmds/velocityscalecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

static DlgField s_aVelScaleFields[] = {
    { IDC_VELSCALE_BEGIN, VT_INT, 100, 0, 32767 },
    { IDC_VELSCALE_END, VT_INT, 100, 0, 32767 },
    { IDC_VELSCALE_PERCENT, FK_CHECK, 0, 0, 0 },
};

int CVelocityScaleCmd::GetCommandId() { return IDM_EDIT_SCALEVELOCITY; }

static void TakeVelScaleFields(CVelocityScaleCmd* pCmd)
{
    pCmd->m_nBegin = (short)s_aVelScaleFields[0].lValue;
    pCmd->m_nEnd = (short)s_aVelScaleFields[1].lValue;
    pCmd->m_bPercent = s_aVelScaleFields[2].lValue != 0;
}

BOOL CVelocityScaleCmd::Invoke(CSelection* pSel)
{
    if (!DoFieldDialog(g_hwndFrame, IDD_VELOCITYSCALE, s_aVelScaleFields, ARRAYSIZE(s_aVelScaleFields), NULL))
        return FALSE;
    TakeVelScaleFields(this);
    QelRecordHook(s_aVelScaleFields, ARRAYSIZE(s_aVelScaleFields), GetScriptName());
    return Do(pSel);
}

QelValue CVelocityScaleCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, ARRAYSIZE(s_aVelScaleFields), s_aVelScaleFields);     // a bad argument ends the script here
    TakeVelScaleFields(this);
    Do(pSel);
    return g_qvNil;
}

int ScaledVelocity(int nVel, LONG t, LONG lFrom, LONG lThru, int nBegin, int nEnd, BOOL bPercent)
{
    LONG r;
    // A flat ramp needs no time at all, and an empty time range takes the midpoint, which also
    // keeps the division below from dividing by zero. From 50 to 100 over times 0..960, time 480
    // gives 75.
    if (nEnd == nBegin)
        r = nBegin;
    else if (lThru == lFrom)
        r = nBegin + (nEnd - nBegin) / 2;
    else
        r = nBegin + (LONG)(((long long)(nEnd - nBegin) * (t - lFrom)) / (lThru - lFrom));
    // With bPercent the ramp value is a percentage: velocity 80 at 75 gives 60. Without it the old
    // velocity is ignored and 75 is the result.
    LONG v = bPercent ? (LONG)(((long long)nVel * r) / 100) : r;
    return v < 0 ? 0 : v > 127 ? 127 : (int)v;
}

BOOL CVelocityScaleCmd::Apply(CSelection* pWork)
{
    // Both ends must be stored before the walk starts, because Visit reads them.
    m_lFrom = pWork->GetFrom();
    m_lThru = pWork->GetThru();
    return pWork->ForEachEvent(this);
}

int CVelocityScaleCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    CEVENT e = pClip->GETAT(nIndex);
    if (e.GETKIND() == EVK_NOTE) {
        e.SETVELOCITY(ScaledVelocity(e.m_bData2 & 0x7F, e.GETTIME(), m_lFrom, m_lThru, m_nBegin, m_nEnd, m_bPercent));
    } else if (e.GETKIND() == EVK_AUDIO) {
        e.SETAUDEVENTVEL(ScaledVelocity(e.GETAUDEVENTVEL(), e.GETTIME(), m_lFrom, m_lThru, m_nBegin, m_nEnd, m_bPercent));
    } else {
        return VISIT_NEXT;
    }
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}
