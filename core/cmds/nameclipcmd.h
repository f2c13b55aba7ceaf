// Name: every selected clip gets one name.
#pragma once
#include "tarvek.h"
#include "core/editcmd.h"
#include "core/selection.h"

class CNameClipCmd : public CEditCmd {
public:
    CNameClipCmd();
    ~CNameClipCmd() override;
    LPCSTR GetName() override;
    LPCSTR GetScriptName() override;
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    BOOL Apply(CSelection* pWork) override;

    class CVisitor : public IClipVisitor {
    public:
        int Visit(CSelection* pSel, CSTREAM* pClip) override;
        // Set by the command's constructor to the command holding this visitor, since Visit needs
        // its m_strName.
        CNameClipCmd* m_pCmd;
    };
    CVisitor m_visitor;
    // Filled by Invoke before Do; empty until then.
    CSTRING m_strName;
};
