// A temporary cursor for the length of an operation: made on the stack,
// begun and ended by the function that runs the operation.
#pragma once
#include <windows.h>

class CTempCursor {
public:
    CTempCursor() : m_hcurPrev(NULL) {}
    HCURSOR m_hcurPrev;     // the cursor before the operation
};

// hInst 0: a system cursor (IDC_ value)
void BeginTempCursor(CTempCursor* pGuard, HINSTANCE hInst, LPCSTR pszCursor);
void BeginWaitCursor(CTempCursor* pGuard);
void EndTempCursor(CTempCursor* pGuard);
