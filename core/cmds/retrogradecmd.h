// Retrograde: the selected events in reverse order, each event's end mirrored onto its start.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"
#include <vector>

class CRetrogradeCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    CRetrogradeCmd() : m_lFrom(0), m_lThru(0) {}
    LPCSTR GetScriptName() override { return "EditRetrograde"; }
    int GetCommandId() override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    LONG m_lFrom;
    // the clips whose events moved: sorted again even when they left the range
    std::vector<CSTREAM*> m_touched;
    LONG m_lThru;
};
