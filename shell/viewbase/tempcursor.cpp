/*
 * Swaps the cursor and keeps the previous one in the guard, so begin must come before end.
 */
#include "shell/viewbase/tempcursor.h"

void BeginTempCursor(CTempCursor* pGuard, HINSTANCE hInst, LPCSTR pszCursor)
{
    pGuard->m_hcurPrev = SetCursor(LoadCursor(hInst, pszCursor));
}

void BeginWaitCursor(CTempCursor* pGuard)
{
    BeginTempCursor(pGuard, NULL, IDC_WAIT);
}

void EndTempCursor(CTempCursor* pGuard)
{
    SetCursor(pGuard->m_hcurPrev);
}
