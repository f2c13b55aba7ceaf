// Fit Improvisation (a tempo map from a reference clip played one note a beat,
// every other clip moved onto the beats) and Fit to Time (a range made to end
// at a new time, by the tempo map or by the event times).
#pragma once
#include <vector>
#include "core/editcmd.h"
#include "core/selection.h"

class CFitImprovisationCmd : public CEditCmd, public IClipVisitor {
public:
    CFitImprovisationCmd() : m_pReference(NULL), m_lBeat(0) {}
    LPCSTR GetScriptName() override { return "EditFitImprovisation"; }
    int GetCommandId() override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Do(CSelection* pSel) override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    CSTREAM* m_pReference;
    LONG m_lBeat;
};

class CFitToTimeCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    CFitToTimeCmd() : m_lNewThru(0), m_nMode(1), m_lFrom(0), m_lThru(0), m_lOldSpan(0), m_lNewSpan(0) {}
    LPCSTR GetScriptName() override { return "EditFitToTime"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    LONG m_lNewThru;
    int m_nMode;                // 0 tempo map, 1 event times
    LONG m_lFrom, m_lThru, m_lOldSpan, m_lNewSpan;
    std::vector<CSTREAM*> m_touched;
};
