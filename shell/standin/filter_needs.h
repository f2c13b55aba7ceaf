// Stand-in until the event filter exists: the slot test and the slot's
// dialog. Until the filter itself is in the program every event passes and the
// dialog answers Cancel; a hook set here takes their place.
#pragma once
#include <windows.h>

struct CEVENT;
class CSEQ;

enum { FILTER_SELECTSOME = 0 };

typedef BOOL (*PFNEVENTPASSESFILTER)(int nSlot, const CEVENT* pEvent);
typedef BOOL (*PFNEVENTFILTERDIALOG)(HWND hwndOwner, int nSlot);
// NULL puts back the default of each
void SetEventFilterHooks(PFNEVENTPASSESFILTER pfnPasses, PFNEVENTFILTERDIALOG pfnDialog);

BOOL EventPassesFilter(int nSlot, const CEVENT* pEvent);
BOOL EventFilterDialog(HWND hwndOwner, int nSlot);     // TRUE on OK
