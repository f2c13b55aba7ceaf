/*
 * Interface of the frame window: register, create, then run MessageLoop.
 */
#pragma once
#include <windows.h>

extern HWND g_hwndFrame;

BOOL RegisterFrameClass(HINSTANCE hInst);
HWND CreateFrameWindow(HINSTANCE hInst, int nCmdShow);
int MessageLoop();
