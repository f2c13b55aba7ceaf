// The Audio Meters view: a level bar per audio input, the audio disk's free
// space, and a Test that monitors the inputs without recording.
#pragma once
#include <windows.h>

// command 573: brings the view forward, or opens it; its window or 0
HWND ShowAudioMeters();
HWND GetAudioMetersWindow();
// FALSE when there is no view
BOOL CloseAudioMeters();
// stops a running test and enables or disables Test; FALSE without a view
BOOL EnableAudioMeterTest(BOOL bEnable);
BOOL IsAudioMeterTestRunning();

// the disk bar's colour for a free percentage
COLORREF DiskSpaceColor(int nPercent);

LRESULT CALLBACK AudioMetersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
