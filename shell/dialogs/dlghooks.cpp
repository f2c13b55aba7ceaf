#include "shell/dialogs/dlghooks.h"
#include "tarvek.h"
#include "core/selection.h"
#include "shell/viewbase/view.h"

BOOL DlgGetLastMidiKeyPressed(int* pnKey)
{
    return CTRANSPORT::GETLASTMIDIKEYPRESSED(pnKey);
}

// the From and Thru of the active view's selection (the Track view's when it has none)
BOOL DlgGetSelectionTimes(LONG* plFrom, LONG* plThru)
{
    CSelection* pSel = GetActiveSelection();
    if (!pSel)
        return FALSE;
    *plFrom = pSel->GetFrom();
    *plThru = pSel->GetThru();
    return TRUE;
}
