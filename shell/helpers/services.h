// The services of the program's upper floors that the window kit and the
// views call: declared here, so that they include nothing above them. The
// transport, the frame, the status line and the help menu define them.
#pragma once
#include <windows.h>

extern BOOL g_bPlaying;                         // the transport runs
// the transport service: keeps playback going during long operations
void TransportIdle();
// the main window's title with the song's name and modified mark
void UpdateMainTitle();
// the song's undo history emptied
void ClearUndoHistory();
// the File menu's recent files, after the list changed
void UpdateRecentFilesMenu();
// the Track view's current track number, 0 without a Track view
int GetTrackViewCurrentTrack();
// the stripped text of the frame menu's item (a shared buffer), for undo names
LPCSTR GetMenuItemText(int nId);
// whether command id may run now, as its menu item shows
BOOL IsCommandEnabled(int id);
// the start-up splash: 0 create, 1 leave the topmost layer, 2 back to it, 3 remove
void ShowAboutBox(int nMode);
// answers the previous context
UINT SetHelpContext(UINT nContext);
UINT GetHelpContext();
// the default colour answer of the frame, every view and every dialog;
// nType is a CTLCOLOR_ value
HBRUSH DefCtlColor(HWND hwnd, HDC hdc, HWND hwndCtl, int nType);
// the instruments' patch names read again (app/settings/panic.cpp)
void UpdatePatchCache();
// the song's system-exclusive banks marked for sending sent (bAsk: ask first)
void SendAutoSysxBanks(BOOL bAsk);
// what the transport tells the views above it at a start and a stop: the play
// list (answers 0 to refuse), the Staff views, the Faders view's takes and the
// audio meters' test
int PlayListTransportEvent(int nEvent);
void NotifyStaffViews(int nPlaying);
void CommitFaderRecording();
BOOL EnableAudioMeterTest(BOOL bEnable);
// "SemiStatic" registered when no one has yet
BOOL EnsureSemiStaticClass(HINSTANCE hInst);
// Cut, Copy or Delete of the sample range while the active Audio view selects
// by time; NULL otherwise (audio/cmds/audrange.h)
class CEditCmd;
CEditCmd* CreateAudioRangeCommand(int idCmd);

// The control bar: shown without activating it, above the frame; its From and
// Thru read-outs after a selection change; its transport buttons.
void ShowControlBar();
void UpdateFromThruDisplay();
void SetTransportButtons(BOOL bPlaying, BOOL bRecording);

// The status line: a formatted text; null or empty restores the default
// text. A text too long for the line is cut to fit.
void MsgLine(LPCSTR pszFormat, ...);
// Runs a child of the class in the frame's place until RunFullWindowChild(NULL).
void RunFullWindowChild(LPCSTR pszClass);
extern BOOL g_bEndFullWindowChild;              // the full-window child is asked to end
