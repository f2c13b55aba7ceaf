/*
 * Moves note and key aftertouch events by semitones or by scale steps. The dialog and the script
 * route share one static field table, which is copied into the command before Do runs. Do calls
 * Apply, and the selection then calls Visit back with the events to change, so the amount and mode
 * must be set by then.
 */
#include "core/cmds/transposecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "qel/qel.h"

static DlgField s_aTransposeFields[] = {
    { IDC_SHAPE_AMOUNT, VT_INT, 0, -127, 127 },
    { IDC_TRANSPOSE_DIATONIC, FK_CHECK, 0, 0, 0 },
};

int CTransposeCmd::GetCommandId() { return IDM_EDIT_TRANSPOSE; }

static void TakeTransposeFields(CTransposeCmd* pCmd)
{
    pCmd->m_nAmount = (short)s_aTransposeFields[0].lValue;
    pCmd->m_bDiatonic = s_aTransposeFields[1].lValue != 0;
}

BOOL CTransposeCmd::Invoke(CSelection* pSel)
{
    if (!DoFieldDialog(g_hwndFrame, IDD_TRANSPOSE, s_aTransposeFields, ARRAYSIZE(s_aTransposeFields), NULL))
        return FALSE;
    TakeTransposeFields(this);
    QelRecordHook(s_aTransposeFields, ARRAYSIZE(s_aTransposeFields), GetScriptName());
    return Do(pSel);
}

QelValue CTransposeCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    QelBindCommandArgs(nItems, ppItems, pCtx, ARRAYSIZE(s_aTransposeFields), s_aTransposeFields);     // a bad argument ends the script here
    TakeTransposeFields(this);
    Do(pSel);
    return g_qvNil;
}

int TransposeKey(int nKey, int nAmount, BOOL bDiatonic, int nKeySig, int nChoice)
{
    int k;
    if (!bDiatonic) {
        k = nKey + nAmount;
    } else {
        // Steps below -1 are folded up by sevens into -1..5: -2 becomes 5, -8 becomes -1. The low
        // byte is read as signed because a step can be negative.
        int nStep = (signed char)LOBYTE(KeyToStaffStep(nKey, nKeySig, nChoice)) + nAmount;
        if (nStep < -1)
            nStep = 5 - ((-2 - nStep) % 7);
        // a high byte of 0: the accidental comes from the key signature
        k = (short)LOWORD(StaffStepToKey(nStep & 0xFF, nKeySig, NULL));
    }
    // Folding keeps the note name by moving whole octaves: -1 becomes 11 and -13 also 11, while
    // 128 becomes 116 and 139 becomes 127.
    if (k < 0)
        k = 11 - ((-1 - k) % 12);
    else if (k > 127)
        k = ((k + 4) % 12) + 116;
    return k;
}

BOOL CTransposeCmd::Apply(CSelection* pWork)
{
    return pWork->ForEachEvent(this);
}

int CTransposeCmd::Visit(CSelection* pSel, CSTREAM* pClip, int nIndex)
{
    CEVENT e = pClip->GETAT(nIndex);
    if (e.GETKIND() != EVK_NOTE && e.GETKIND() != EVK_KEYAFT)
        return VISIT_NEXT;
    // Looked up at each event's own time, since the meter map can hold different keys along the
    // song.
    int nKeySig = 0;
    if (m_bDiatonic) {
        const CMETERMAP& meters = pSel->GetSeq()->m_meterMap;
        nKeySig = meters.GETAT(meters.INDEXFORTIME(e.GETTIME())).m_cKey;
    }
    e.SETKEY(TransposeKey(e.GETKEY(), m_nAmount, m_bDiatonic, nKeySig, e.GETENHARMONICSPELLING()));
    return pClip->SETAT(nIndex, e) ? VISIT_NEXT : VISIT_STOP;
}
