// Menu upkeep: greying and check marks when a popup opens, the help line of
// the highlighted item, and the items added at run time (Tools, Send, the
// recent files).
#pragma once
#include <windows.h>
#include "shell/helpers/services.h"     // GetMenuItemText, IsCommandEnabled
#include "app/hooks.h"    // FrameOnInitMenuPopup, FrameOnMenuSelect, AddToolsMenuItem ...
#include "core/songfilename.h"     // RECENT_FILES

extern BOOL g_bMenuHelpShown;       // the status line shows a menu help text

enum { MENUTEXT_CCH = 64, MENUBAR_POPUPS = 11, RECENT_PATH_CCH = 126 };

// 1 while the active view is maximised (its system menu takes position 0), else 0
int GetMenuBarShift();
// the popup at a position of the frame's menu bar as the user counts it (File 0 ... Help 9)
HMENU GetFramePopup(int nPos);
// the position a popup of the menu bar has, corrected for a maximised view; -1 when
// it is not a popup of the bar (a sub-popup, or the maximised view's system menu)
int FindFramePopupPos(HMENU hPopup);

// Greys or enables every item by IsCommandEnabled; a sub-popup by its own items.
void EnableMenuItems(HMENU hPopup);

// -1 the default status text, 0 an empty line, else a blank and the string of that id
void ShowMenuHelp(int nHelpId);
void ShowMenuHelpText(LPCSTR pszText);
// the help id of a popup at a corrected menu-bar position, 0 outside 0..10
int GetPopupHelpId(int nPos);
// what FrameOnMenuSelect shows for a highlighted entry (WM_MENUSELECT's parts)
int MenuSelectHelpId(HWND hwndFrame, UINT id, HMENU hMenu, UINT nFlags, HMENU hPopup);

// Cuts the text at the first "...", else at a tab, else at a backspace, and
// removes the mnemonic marks ('&&' leaves one '&').
void StripMenuText(LPSTR pszText);
// GetMenuItemText (MENUTEXT_CCH characters) is declared in shell/helpers/services.h

// Tools: [Tools] Tool0 is "menu text;command line".
// The command line a tool is started with: its own, a blank and the program's
// path in quotes; FALSE when the value has no command or it does not fit.
BOOL BuildToolCommand(LPCSTR pszValue, LPCSTR pszModule, LPSTR pszOut, int cchOut);
BOOL RunTool();                     // command 199; FALSE (after a beep) when nothing started
void SendMail();                    // command 198

// "&1 path" with the path's own '&' doubled, cut to cchOut
void FormatRecentItem(int n, LPCSTR pszPath, LPSTR pszOut, int cchOut);
// key "File<n>" of the section; FALSE when it is empty
BOOL OpenRecentFile(int n, LPCSTR pszSection);

void ViewReadme();                  // command 854
