// The frame window: the program's one top-level window with the MDI client,
// the control bar beside it and the status line in a band at the bottom.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "shell/helpers/mainwnd.h"      // g_hwndFrame, g_hwndMDIClient, g_hwndMsgLine, ...
extern int g_cyMenu;                // menu-bar height
extern int g_cyStatusBand;          // five quarters of the menu-bar height

// frame state words
extern int g_nSizeMessages;
extern int g_nLastSizeType;
extern BOOL g_bInActivateApp;
extern BOOL g_bMenuHelpPending;

extern const char g_szFrameClass[];     // "MolveranMDIFrame"

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// DefFrameProc with the MDI client
LRESULT FrameDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RegisterFrameClass(HINSTANCE hInst);
// The frame at the given place; the show state goes to WM_CREATE as the creation parameter.
HWND CreateFrameWindow(HINSTANCE hInst, int x, int y, int cx, int cy, int nCmdShow);

// frame parts kept in their own files
void FrameOnTimer(HWND hwnd, UINT id);
void FrameOnEnterIdle(HWND hwnd, UINT nReason, HWND hwndSource);
void FrameOnDropFiles(HWND hwnd, HDROP hDrop);
BOOL CreateMdiClient(HWND hwndFrame, int x, int y, int cx, int cy);
// puts the control bar back over the frame on the screen once the current
// activation is through (Wine's desktop raises the frame's screen window)
void RestackControlBarSoon();
LRESULT CALLBACK ClientWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
