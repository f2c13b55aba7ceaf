// Graphic EQ (458) and Parametric EQ (459): their dialogs, then one engine
// equaliser over the selected audio.
#pragma once
#include "audio/cmds/audcmd.h"

class CGraphicEqCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL ApplyEffect(CSelection* pWork) override;
};

class CParamEqCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL ApplyEffect(CSelection* pWork) override;
};

// the engine's equaliser over the gathered track; FALSE after the message
BOOL ApplyEqRecords(CAudFxCmd* pCmd, const AUDEQPARAMS* pEq);
