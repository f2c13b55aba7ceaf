// Scale Velocities: note and audio velocities set or scaled along a ramp from From to Thru.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

class CVelocityScaleCmd : public CEditCmd, public IEventVisitor {
public:
    CVelocityScaleCmd() : m_nBegin(100), m_nEnd(100), m_bPercent(FALSE), m_lFrom(0), m_lThru(0) {}
    LPCSTR GetScriptName() override { return "EditVelocityScale"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;

    int m_nBegin;
    int m_nEnd;
    BOOL m_bPercent;
    LONG m_lFrom;
    LONG m_lThru;
};

// the velocity of an event at time t of velocity nVel, in 0..127
int ScaledVelocity(int nVel, LONG t, LONG lFrom, LONG lThru, int nBegin, int nEnd, BOOL bPercent);
