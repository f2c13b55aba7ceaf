// Split: every selected clip is cut in two at a time, at repeated measures,
// at every marker, or wherever it is silent for some measures.
#pragma once
#include "core/editcmd.h"
#include "core/selection.h"

enum { SPLIT_ATTIME = 0, SPLIT_REPEAT = 1, SPLIT_MARKERS = 2, SPLIT_SILENT = 3 };

class CSplitClipsCmd : public CEditCmd {
public:
    CSplitClipsCmd();
    ~CSplitClipsCmd() override;
    LPCSTR GetName() override;
    LPCSTR GetScriptName() override;
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    BOOL Apply(CSelection* pWork) override;

    class CVisitor : public IClipVisitor {
    public:
        int Visit(CSelection* pSel, CSTREAM* pClip) override;
        CSplitClipsCmd* m_pCmd;
    };
    CVisitor m_visitor;
    // Started without the dialog (a script) it splits at time 0, which changes
    // nothing; a repeat of 0 measures would never end, so every count is at least 1.
    int m_nMode;
    long m_lTime;
    int m_nCount;

private:
    int SplitAt(CSTREAM* pClip, int i, LONG lCut);
    int SplitWhenSilent(CSTREAM* pClip);
};

// The dialog's hook, for the tests.
LRESULT CALLBACK SplitClipsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
