#include "shell/dlghooks.h"
#include "tarvek.h"

BOOL DlgGetLastMidiKeyPressed(int* pnKey)
{
    return CTRANSPORT::GETLASTMIDIKEYPRESSED(pnKey);
}

// TODO: the active view's selection, once selections exist
BOOL DlgGetSelectionTimes(LONG* plFrom, LONG* plThru)
{
    (void)plFrom;
    (void)plThru;
    return FALSE;
}
