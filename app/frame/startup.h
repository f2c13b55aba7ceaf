// Start-up: the single-instance rule, the Audio Compression Manager test,
// the message queue, the window classes and the main initialisation from the
// command line to the first song.
#pragma once
#include <windows.h>
#include <string>

extern BOOL g_bExitAfterPlay;           // started with PLAY and a file that opened
extern char g_szHelpFile[MAX_PATH];     // WINMOLV.HLP beside the program
#include "core/clipboard/clipsong.h"    // g_cfMolveran, g_cfOrvSeq, g_cfMidiFile

// FALSE when another instance runs: its frame is restored or brought to the
// top, and the caller ends.
BOOL ActivatePrevInstance();
// The name of the mutex each instance holds from its first step, so that a
// start during another's start-up finds it: the program's name and the desktop.
std::string InstanceMutexName();
// The mutex pszName, now held by this process; NULL when another process or
// an earlier call holds it already (INVALID_HANDLE_VALUE when none can be made).
HANDLE ClaimInstanceMutex(LPCSTR pszName);

// TRUE when the Audio Compression Manager can be loaded and is version 2.01 or later.
BOOL IsAcmInstalled();
// The same for the library pszLibrary (its acmGetVersion export).
BOOL IsAcmInstalledIn(LPCSTR pszLibrary);
// acmGetVersion's answer: the high word holds major and minor.
BOOL IsAcmVersionUsable(DWORD dwVersion);

// Asks pfnSetQueue for 120 messages, then 10 fewer each time down to 10;
// the size granted, or 0 when even 10 was refused.
int RequestMessageQueue(BOOL (*pfnSetQueue)(int nMessages));

// Every window class of the program into the program's instance: the frame,
// the custom controls, the control bar and each view with its panes. FALSE at
// the first class that cannot be registered (later ones are not tried).
BOOL RegisterClasses();

// The command line: options start with '-' or '/' and end at the first other
// argument, which names the file to open.
struct StartCommand {
    BOOL bPlay;                 // PLAY
    int nShow;                  // SW_SHOWMINNOACTIVE after ICON, else as given
    std::string sFile;          // empty when none
};
// The option words (string-table texts, upper case) and the report of an
// unmatched character; each unmatched character is reported once and the
// match is tried again from the next one.
struct CommandWords {
    LPCSTR pszPlay;
    LPCSTR pszIcon;
    void (*pfnUnknown)(char ch, void* pContext);
    void* pContext;
};
void ParseCommandLine(int argc, char* const* argv, int nShow, const CommandWords& words,
                      StartCommand* pCmd);

// Everything from the command line to the first song; FALSE when the program
// cannot go on (the caller reports it). argv excludes the program's name.
BOOL InitApplication(HINSTANCE hInst, int argc, char* const* argv, int nCmdShow);

// The first song after the splash: the file given (posting Play to hwndFrame
// when asked to play), else a new song from the "Normal" template.
void OpenFirstSong(HWND hwndFrame, const StartCommand& cmd);
