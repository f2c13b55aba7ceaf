// Services that one part of the program gives the others, each defined by
// its owner.
#pragma once
#include <windows.h>

#include "shell/helpers/services.h"      // TransportIdle, SetHelpContext, DefCtlColor, ...
#include "shell/viewbase/viewproto.h"     // WMU_CONTEXTHELP
#include "app/controlbar/controlbar.h"   // g_hwndControlBar, its state and creation
#include "app/dde/ddeserver.h"           // DdeStart, DdeStop

// the track that MIDI input records into
void ChangeRecordTrack(int nTrack);

// --- the frame, message loop and status line call these ---
void StopTransport();
BOOL PlayFromNow();
BOOL QueryCloseViews();
void SaveMainWindowState();
void SaveOpenViews();
void RestoreOpenViews();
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
LRESULT ClipboardOnRender(HWND hwnd, UINT msg, WPARAM wParam);

// --- start-up calls these ---
class CAUDPROGRESSADVISE;
// the Track view, always open while the frame lives; TRUE when it was made
BOOL OpenTrackView();
// BINDINGS.INI and RemoteControl, before the frame exists; answers TRUE
BOOL LoadKeyBindings();
// the event filters: slot -1 all three (allocating them), 0..2 one; FALSE without memory
BOOL InitEventFilters(int nSlot, int nInclude);
// the audio editing's progress object, handed to the audio engine once
CAUDPROGRESSADVISE* GetProgressAdvise();
// the audio views' classes; each answers FALSE at the first class that cannot
// be registered (the envelope control's: audio/cmds/envelope.h)
BOOL RegisterAudioViewClasses(HINSTANCE hInst);
BOOL RegisterAudioMeterClass(HINSTANCE hInst);
// class-registration steps of views that do more than register
BOOL InitQelViewClass();
void ProbeHyphenator();
BOOL InitStaffViewClass();
// after-frame steps of the views, each given the frame; TRUE on success
void LoadAudioViewSettings();
BOOL InitPianoRollView(HWND hwndFrame);
BOOL LoadQelSettings(HINSTANCE hInst);
