// Combine: every selected clip is merged into the first one visited, on its track.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

class CCombineClipsCmd : public CEditCmd {
public:
    CCombineClipsCmd();
    ~CCombineClipsCmd() override;
    LPCSTR GetName() override;
    LPCSTR GetScriptName() override;
    int GetCommandId() override;
    BOOL Apply(CSelection* pWork) override;

    class CVisitor : public IClipVisitor {
    public:
        int Visit(CSelection* pSel, CSTREAM* pClip) override;
        CCombineClipsCmd* m_pCmd;
    };
    CVisitor m_visitor;
    CSTREAM* m_pTarget;
};
