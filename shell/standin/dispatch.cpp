// Stand-ins until the dispatcher and menu upkeep exist; only Exit acts.
#include "shell/hooks.h"

BOOL FrameOnCommand(HWND hwnd, int id, HWND, UINT)
{
    if (id != 110)
        return FALSE;
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

void FrameOnInitMenuPopup(HWND, HMENU, UINT, BOOL) {}
void FrameOnMenuSelect(HWND, UINT, HMENU, UINT, HMENU) {}
void AddToolsMenuItem(HWND) {}
void AddSendMenuItem(HWND) {}
void UpdateRecentFilesMenu() {}
