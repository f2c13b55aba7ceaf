// The Window menu's commands, the DOS-style view keys, the question to every
// view before the program closes, and the virtual piano.
#pragma once
#include <windows.h>
#include "app/hooks.h"

enum { VIEWKIND_EVENTLIST = 1, VIEWKIND_PIANOROLL = 2 };

// The first view in z-order of that kind (WMU_ISVIEWKIND), or 0.
HWND FindViewOfKind(int nKind);
// F6 (567), Shift+F6 (568), Ctrl+F6 (569), Alt+F6 (570); any other id does nothing.
void SwitchToView(int id);
void CloseAllViews();               // 723
// Destroys every view at once, before the frame's own children go: an MDI
// client destroyed with children still in it may update them from freed memory.
void DestroyAllViews();
void MinimizeAllViews();            // 725
void TileViews(BOOL bRows);         // 720 rows, 721 columns
// WM_QUERYENDSESSION to every view; FALSE at the first that declines.
BOOL QueryCloseViews();
void RunVirtualPiano();             // 210
