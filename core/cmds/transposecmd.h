// Transpose: the keys of the selected notes and key aftertouch, chromatic or
// along the key signature's scale.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

class CTransposeCmd : public CEditCmd, public IEventVisitor {
public:
    CTransposeCmd() : m_nAmount(0), m_bDiatonic(FALSE) {}
    LPCSTR GetScriptName() override { return "EditTranspose"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;

    int m_nAmount;
    BOOL m_bDiatonic;
};

// the key moved by nAmount (diatonic steps under nKeySig with bDiatonic), folded into 0..127
int TransposeKey(int nKey, int nAmount, BOOL bDiatonic, int nKeySig, int nChoice);
