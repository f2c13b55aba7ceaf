#include "shell/standin/filter_needs.h"

static PFNEVENTPASSESFILTER s_pfnPasses;
static PFNEVENTFILTERDIALOG s_pfnDialog;

void SetEventFilterHooks(PFNEVENTPASSESFILTER pfnPasses, PFNEVENTFILTERDIALOG pfnDialog)
{
    s_pfnPasses = pfnPasses;
    s_pfnDialog = pfnDialog;
}

// TODO: the real slot test and EvtFilt dialog replace these defaults
BOOL EventPassesFilter(int nSlot, const CEVENT* pEvent)
{
    return s_pfnPasses ? s_pfnPasses(nSlot, pEvent) : pEvent != NULL;
}

BOOL EventFilterDialog(HWND hwndOwner, int nSlot)
{
    return s_pfnDialog ? s_pfnDialog(hwndOwner, nSlot) : FALSE;
}
