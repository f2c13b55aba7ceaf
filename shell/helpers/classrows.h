// Window classes described as rows: each owner registers its own classes
// with one table and one call.
#pragma once
#include <windows.h>

enum ClassBrush { BR_NONE, BR_FACE, BR_WHITE };

// a cursor of the system's, by its IDC_ name, rather than of the program
#define CLASS_SYSCURSOR(idc) (idc), TRUE

struct ClassRow {
    LPCSTR pszClass;
    UINT uStyle;
    int cbWndExtra;
    LPCSTR pszIcon;         // program resource, NULL for none
    LPCSTR pszCursor;       // NULL for none
    BOOL bSysCursor;        // pszCursor names a system cursor (IDC_ARROW, ...)
    ClassBrush brush;
    WNDPROC pfnProc;
};

// Registers the nRows rows into hInst in order; FALSE at the first class that
// cannot be registered (one of that name already there, say).
BOOL RegisterClassRows(HINSTANCE hInst, const ClassRow* pRows, int nRows);

template <int N>
BOOL RegisterClassRows(HINSTANCE hInst, const ClassRow (&aRows)[N])
{
    return RegisterClassRows(hInst, aRows, N);
}
