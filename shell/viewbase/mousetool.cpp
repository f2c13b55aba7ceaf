// The mouse-tool base: what a tool does when a view's pane forwards it nothing special.
#include "shell/viewbase/mousetool.h"

CMouseTool::~CMouseTool()
{
    // Resets the cursor only while this tool's own is showing, so one set by other code stays.
    if (m_hCursor && GetCursor() == m_hCursor)
        SetCursor(LoadCursor(NULL, IDC_ARROW));
}

void CMouseTool::OnLButtonDown(HWND, int, int, UINT) {}

void CMouseTool::OnMouseMove(HWND, int, int, UINT)
{
    SetToolCursor(this);
}

void CMouseTool::OnLButtonUp(HWND hwnd, int, int, UINT)
{
    // Capture held by another window is left alone.
    if (hwnd && GetCapture() == hwnd)
        ReleaseCapture();
}

void CMouseTool::OnCancelMode(HWND hwnd)
{
    // A cancelled drag may never get its button-up, so capture is released here too.
    if (hwnd && GetCapture() == hwnd)
        ReleaseCapture();
}

void CMouseTool::OnCtrlKey(BOOL) {}

void SetToolCursor(const CMouseTool* pTool)
{
    if (pTool && pTool->m_hCursor)
        SetCursor(pTool->m_hCursor);
}

void RefreshCursor()
{
    // Setting the pointer to its present position makes Windows choose the cursor again without a
    // real move.
    POINT pt;
    if (GetCursorPos(&pt))
        SetCursorPos(pt.x, pt.y);
}
