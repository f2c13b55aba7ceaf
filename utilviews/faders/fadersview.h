// The Faders view: a single-instance MDI child of 4 rows of 32 fader controls
// with Snapshot, Record, Update and Import buttons above them.
#pragma once
#include <windows.h>
#include "utilviews/faders/fadercontrol.h"

extern short g_bFaderUpdate;    // the "Update" box: follow the song at Now

BOOL RegisterFadersViewClass(HINSTANCE hInst);
BOOL OpenFadersView();
HWND GetFadersViewWnd();
LRESULT CALLBACK FadersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// the control at row, column while the view is open, else NULL
CFaderControl* GetFaderControl(int nRow, int nColumn);
int GetFadersFirstColumn();
// the layout of the open view's controls, and into the current song's bag
void GetFadersLayout(FaderLayout* pLayout);
BOOL SaveFadersLayout();
// the after-frame start-up step; TRUE on success
BOOL InitFadersView(HWND hwndFrame);
