// Length: start times from From and note durations stretched by a percentage.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"
#include <vector>

class CLengthCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    CLengthCmd() : m_nPercent(100), m_bStartTimes(TRUE), m_bDurations(FALSE), m_lFrom(0) {}
    LPCSTR GetScriptName() override { return "EditLength"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    int m_nPercent;
    BOOL m_bStartTimes;
    BOOL m_bDurations;
    LONG m_lFrom;
    // the clips whose events moved: sorted again even when they left the range
    std::vector<CSTREAM*> m_touched;
};

// the new time and duration of one event; times below 0 become 0, durations past 65535 become 65535
LONG LengthTime(LONG lTime, LONG lFrom, int nPercent);
int LengthDuration(int nDuration, int nPercent);
