// Search and Search Next: Now to the next event on the active view's tracks
// that passes the Search filter, offering to start again from the beginning.
#pragma once
#include <windows.h>
#include "qel/qel.h"

// the first event at or after lFrom and before lLimit that passes the Search filter
BOOL FindNextFilteredEvent(LONG lFrom, LONG* plFound, LONG lLimit);
BOOL GotoFilteredEvent(BOOL bNext);
// menu 408 and (GotoSearch), menu 409, F3 and (GotoSearchNext)
QelValue SearchCmd(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue SearchNextCmd(int nItems, QelItem** ppItems, QelContext* pCtx);
// the last time found, 2147483647 for none
LONG GetLastFoundTime();
void ResetLastFoundTime();
