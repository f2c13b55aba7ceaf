// The Big Time view: Now in large digits, as measure:beat:tick or SMPTE
// time, in a font and colour of the user's choice. Single-instance; its
// state is kept in bigtime.cpp.
#pragma once
#include <windows.h>

BOOL RegisterBigTimeViewClass(HINSTANCE hInst);     // "BIGDIG.1"
BOOL OpenBigTimeView();
HWND GetBigTimeViewWnd();
// Makes the display font and the size that fits its text; with bResize the
// window is repainted and, unless maximised, given that size.
void MeasureBigTimeFont(BOOL bResize, HWND hwnd);
LRESULT CALLBACK BigTimeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// What the view shows for a time: Now as the song's measure:beat:tick, or
// its SMPTE time
void FormatBigTime(LONG lNow, BOOL bSmpte, LPSTR pszText, int cchText);
