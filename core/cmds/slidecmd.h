// Slide: the selected events earlier or later by measures or ticks.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"
#include <vector>

class CSlideCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    CSlideCmd() : m_nAmount(0), m_nUnits(0), m_lDelta(0), m_lFrom(0) {}
    LPCSTR GetScriptName() override { return "EditSlide"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    int m_nAmount;
    int m_nUnits;               // 0 measures, 1 ticks
    LONG m_lDelta;
    LONG m_lFrom;
    // the clips whose events moved: sorted again even when they left the range
    std::vector<CSTREAM*> m_touched;
};
