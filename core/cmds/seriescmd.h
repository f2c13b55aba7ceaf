// Series of Controllers: a ramp of controller or pitch-wheel events from
// From to Thru in every clip the selection visits.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

enum { SERIES_WHEEL = -1 };

class CControlFillCmd : public CEditCmd {
public:
    CControlFillCmd();
    ~CControlFillCmd() override;
    LPCSTR GetScriptName() override;
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    BOOL Apply(CSelection* pWork) override;

    class CVisitor : public IClipVisitor {
    public:
        int Visit(CSelection* pSel, CSTREAM* pClip) override;
        CControlFillCmd* m_pCmd;
    };
    CVisitor m_visitor;
    long m_lFrom;
    long m_lThru;
    int m_nBegin;
    int m_nEnd;
    int m_nController;          // 0..120, or SERIES_WHEEL
    int m_nChannel;             // 0..15
};

LRESULT CALLBACK ControlFillDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
