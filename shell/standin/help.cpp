// Stand-ins until the help menu exists.
#include "shell/hooks.h"

static UINT s_nHelpContext;

UINT SetHelpContext(UINT nContext)
{
    UINT nOld = s_nHelpContext;
    s_nHelpContext = nContext;
    return nOld;
}

UINT GetHelpContext()
{
    return s_nHelpContext;
}

void ShowHelp(int, LPCSTR) {}
void QuitHelp() {}
