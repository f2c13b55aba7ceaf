// Services that one part of the program gives the others. Until a service's
// owner exists its stand-in lives in shell/standin/<area>.cpp; the owner
// deletes that file (or its lines) when the real definition lands.
#pragma once
#include <windows.h>

#include "shell/viewproto.h"     // WMU_CONTEXTHELP

extern HWND g_hwndControlBar;

// the transport service: keeps playback going during long operations
void TransportIdle();
// the start-up splash: 0 create, 1 leave the topmost layer, 2 back to it, 3 remove
void ShowAboutBox(int nMode);
// answers the previous context
UINT SetHelpContext(UINT nContext);
UINT GetHelpContext();
// the default colour answer of the frame, every view and every dialog;
// nType is a CTLCOLOR_ value
HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType);

// --- the frame, message loop and status line call these ---
extern BOOL g_bPlaying;                         // the transport runs
void StopTransport();
void PlayFromNow();
// the control bar: its docking state (16 top, 17 bottom, 256 left, 257 right,
// anything else floating) and size
int GetControlBarState(int* pcx, int* pcy);
BOOL CreateControlBar(HWND hwndFrame);
BOOL OpenSong(LPCSTR pszPath);
void AutoSaveSong();
BOOL QuerySaveChanges();
BOOL QueryCloseViews();
void SaveOpenViews();
void SaveMainWindowState();
void RestoreOpenViews();
void ClearUndoHistory();
void SetMidiRemote(HWND hwndFrame, BOOL bOn);
void OnMidiRemoteKey(int nKey);
// a key bound in BINDINGS.INI: consumed (TRUE) whether or not its command ran
BOOL TranslateBindingKey(MSG* pMsg);
void ShowHelp(int nContext, LPCSTR pszKey);
void QuitHelp();                                // WinHelp's HELP_QUIT on the help file
// the dispatcher: TRUE when the command was handled, else DefFrameProc gets it
BOOL FrameOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify);
void FrameOnInitMenuPopup(HWND hwnd, HMENU hPopup, UINT nPos, BOOL bSystemMenu);
void FrameOnMenuSelect(HWND hwnd, UINT id, HMENU hMenu, UINT nFlags, HMENU hPopup);
void AddToolsMenuItem(HWND hwndFrame);
void AddSendMenuItem(HWND hwndFrame);
void UpdateRecentFilesMenu();
void PrintOnWinIniChange(UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ClipboardOnRender(HWND hwnd, UINT msg, WPARAM wParam);
// "SemiStatic" registered when no one has yet
BOOL EnsureSemiStaticClass(HINSTANCE hInst);
// the main window's title with the song's name and modified mark
void UpdateMainTitle();
