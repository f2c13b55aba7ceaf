// Cutting selected audio events in two at a sample time (the Scissors tool).
#pragma once
#include <windows.h>
#include "core/editcmd.h"

class CSplitAudioCmd : public CEditCmd {
public:
    LPCSTR GetName() override { return "Split"; }
    int GetCommandId() override { return 461; }
    BOOL Apply(CSelection* pWork) override;
    // cuts the selected events holding lTime at least one sample in front and two behind
    BOOL SplitAt(LONG lTime, CSelection* pSel);
    LONG lSplitTime = 0;
};

// one undoable step; FALSE when nothing was cut
BOOL SplitAudioEventsAt(CSelection* pSel, LONG lTime);
