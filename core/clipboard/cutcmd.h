// Cut: Copy's steps on the working selection over the shadow, removing what
// was taken (the first tempo and meter/key change stay).
#pragma once
#include "core/clipboard/copycmd.h"

class CCutCmd : public CClipTakeCmd {
public:
    CCutCmd() : CClipTakeCmd(TRUE) {}
    LPCSTR GetScriptName() override { return "EditCut"; }
    int GetCommandId() override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;
};
