/*
 * Turns table rows into window class registrations, one after another, and stops at the first
 * failure. Classes registered before that point stay registered, since nothing here removes them.
 */
#include "shell/helpers/classrows.h"

static BOOL RegisterClassRow(HINSTANCE hInst, const ClassRow& row)
{
    WNDCLASS wc = {};
    wc.style = row.uStyle;
    wc.lpfnWndProc = row.pfnProc;
    wc.cbWndExtra = row.cbWndExtra;
    wc.hInstance = hInst;
    // a picture the resources lack leaves the class without one
    wc.hIcon = row.pszIcon ? LoadIcon(hInst, row.pszIcon) : NULL;
    if (row.pszCursor)
        wc.hCursor = LoadCursor(row.bSysCursor ? NULL : hInst, row.pszCursor);
    // BR_NONE matches neither branch: hbrBackground stays NULL, and windows of the class must
    // paint their own background.
    if (row.brush == BR_FACE)
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    else if (row.brush == BR_WHITE)
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = row.pszClass;
    return RegisterClass(&wc) != 0;
}

BOOL RegisterClassRows(HINSTANCE hInst, const ClassRow* pRows, int nRows)
{
    for (int i = 0; i < nRows; i++)
        if (!RegisterClassRow(hInst, pRows[i]))
            return FALSE;
    return TRUE;
}
