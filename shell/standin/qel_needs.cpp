// Stand-ins until the scripting language exists: no program ever runs.
#include "shell/standin/qel_needs.h"

BOOL QelIsRunning()
{
    return FALSE;
}

BOOL QelRunText(LPCSTR, LPSTR pszReturn, int cbReturn)
{
    if (pszReturn && cbReturn > 0)
        lstrcpyn(pszReturn, "no scripting yet", cbReturn);
    return 0;
}
