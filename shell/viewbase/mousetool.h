// The base of every mouse tool: the panes of a view forward the left-button
// drag messages and the Ctrl key to their current tool.
#pragma once
#include <windows.h>

class CMouseTool {
public:
    explicit CMouseTool(HCURSOR hCursor = NULL) : m_hCursor(hCursor) {}
    // back to the arrow when this tool's cursor is showing
    virtual ~CMouseTool();
    virtual void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags);
    virtual void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags);     // shows the cursor
    virtual void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags);     // releases capture
    virtual void OnCancelMode(HWND hwnd);                                   // releases capture
    virtual void OnCtrlKey(BOOL bDown);
    HCURSOR m_hCursor;      // 0 = none
};

// Shows the tool's cursor when it has one.
void SetToolCursor(const CMouseTool* pTool);
// Puts the pointer at its own position, so a fresh mouse move shows a new tool's cursor.
void RefreshCursor();
