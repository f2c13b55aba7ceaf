// What the frame, its commands and the control bar call of the Staff view.
#pragma once
#include <windows.h>

struct CMETERKEY;

// View > Staff (554): a Staff view of the selected tracks; FALSE when none opened
BOOL OpenStaffView();
// "SV.1" to "SV.4", then the view's own class set-up; FALSE at the first that fails
BOOL RegisterStaffViewClasses(HINSTANCE hInst);
LRESULT CALLBACK StaffViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaffPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaffRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// the transport started (1) or stopped (0): every Staff view is told
void NotifyStaffViews(int nPlaying);
// The meter and key of mk drawn on a staff inside *prc; FALSE when its font cannot be made.
BOOL DrawMeterKeyPreview(HDC hdc, const RECT* prc, const CMETERKEY* pmk);
// the after-frame start-up step; TRUE on success
BOOL InitStaffView(HWND hwndFrame);
