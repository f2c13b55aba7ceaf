// Graphic EQ and Parametric EQ.
#include "audio/cmds/eqcmds.h"
#include "resource.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/mainwnd.h"
#include "audio/cmds/eqdialogs.h"
#include "qel/qel.h"

// The records carry no count: the list ends at the blank terminator the builders append. The
// gathered track is filtered over lFrom to lThru, and AudioEngineFailed() runs only when APPLY
// refuses, its answer becoming the result.
BOOL ApplyEqRecords(CAudFxCmd* pCmd, const AUDEQPARAMS* pEq)
{
    CAUDFXEQ fx(pEq);
    return fx.APPLY(pCmd->pGatherTrack, 1, pCmd->lFrom, pCmd->lThru) || AudioEngineFailed();
}

int CGraphicEqCmd::GetCommandId() { return IDM_AUDIO_GRAPHICEQ; }

BOOL CGraphicEqCmd::Invoke(CSelection* pSel)
{
    if (!GraphicEqDialog(g_hwndFrame))
        return FALSE;
    // Recorded before Do, with the gains the dialog has just copied into the table, so the
    // recorded call is there even if the effect then fails.
    QelRecordHook(g_aGraphEqFields, GEQ_FIELDS, GetScriptName());
    return Do(pSel);
}

QelValue CGraphicEqCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    // the command's gains only: the next dialog still shows its own
    QelBindCommandArgs(nItems, ppItems, pCtx, GEQ_FIELDS, g_aGraphEqFields);
    Do(pSel);
    return g_qvNil;
}

BOOL CGraphicEqCmd::ApplyEffect(CSelection*)
{
    int anGains[GEQ_BANDS];
    // The dialog stores a gain as an unsigned word, so -3 is held as 65533; the cast to short
    // brings back -3.
    for (int i = 0; i < GEQ_BANDS; i++) anGains[i] = (short)g_aGraphEqFields[i].lValue;
    AUDEQPARAMS aEq[GEQ_BANDS + 1];
    if (BuildGraphicEqRecords(anGains, aEq) == 0)
        return TRUE;            // flat: nothing to do, and still done
    return ApplyEqRecords(this, aEq);
}

int CParamEqCmd::GetCommandId() { return IDM_AUDIO_PARAMEQ; }

BOOL CParamEqCmd::Invoke(CSelection* pSel)
{
    if (!ParamEqDialog(g_hwndFrame))
        return FALSE;
    QelRecordHook(g_aParamEqFields, PEQ_FIELDS, GetScriptName());
    return Do(pSel);
}

QelValue CParamEqCmd::InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx)
{
    // The upper limits of F1 and F2 follow the sample rate, so they are refreshed before the
    // arguments are bound against them.
    SetParamEqBounds();
    QelBindCommandArgs(nItems, ppItems, pCtx, PEQ_FIELDS, g_aParamEqFields);
    Do(pSel);
    return g_qvNil;
}

BOOL CParamEqCmd::ApplyEffect(CSelection*)
{
    const DlgField* f = g_aParamEqFields;
    AUDEQPARAMS aEq[2];
    // Frequencies and quality are unsigned words, gain and cut signed: a cut held as 65440 goes on
    // as -96.
    BuildParamEqRecords((int)f[PEQ_TYPE].lValue, (WORD)f[PEQ_F1].lValue, (WORD)f[PEQ_F2].lValue,
                        (WORD)f[PEQ_QUALITY].lValue, (short)f[PEQ_GAIN].lValue, (short)f[PEQ_CUT].lValue, aEq);
    return ApplyEqRecords(this, aEq);
}
