// The [WinMolv] settings read at start-up, with their defaults and limits.
#pragma once
#include <windows.h>

struct StartupSettings {
    int nAutoSaveMinutes;       // 0 = no timed automatic save
    int nAutoSaveChanges;       // 0 = no counted automatic save
    int nBaseOctave;            // -8 .. 89
    BOOL bRewindAtEnd;
    BOOL bWinAutoActivate;
    BOOL bWinEat1stClick;
    BOOL bDosViewKeys;
    BOOL bAskSysxAutoSend;
    BOOL bPostRedraws;
    BOOL bRememberWindows;
    BOOL bOverwrite;            // SoundOnSound inverted
    BOOL bNoPatchCache;         // CachePatches inverted
    BOOL bRemoteControl;
    char szWorkFileDir[128];
    char szQelFileDir[128];
    char szWaveFileDir[128];
    char szSysxFileDir[128];
    char szGrooveFileDir[128];
    char szWallpaper[128];
};

enum { BASE_OCTAVE_MIN = -8, BASE_OCTAVE_MAX = 89 };

// Reads the settings from the INI file. Directories that are missing or empty
// become pszProgramDir (no trailing backslash); WaveFileDir, when missing,
// becomes pszWindowsDir and only when present but empty pszProgramDir.
void ReadStartupSettings(StartupSettings* ps, LPCSTR pszProgramDir, LPCSTR pszWindowsDir);

// ReadStartupSettings with the program's and the Windows directory, into the globals below.
void LoadStartupSettings();

extern int g_nAutoSaveMinutes;
extern int g_nAutoSaveChanges;
extern int g_nBaseOctave;
extern BOOL g_bRewindAtEnd;
extern BOOL g_bWinAutoActivate;
extern BOOL g_bWinEat1stClick;
extern BOOL g_bDosViewKeys;
extern BOOL g_bAskSysxAutoSend;
extern BOOL g_bPostRedraws;
extern BOOL g_bRememberWindows;
extern BOOL g_bOverwrite;
extern BOOL g_bNoPatchCache;
extern BOOL g_bRemoteControl;
extern char g_szWorkDir[128];       // the current work directory
extern char g_szStartDir[128];      // the work directory as it stood at start-up
extern char g_szQelDir[128];        // the script directory
extern char g_szQelLastDir[128];    // the last script directory
extern char g_szWaveDir[128];       // the last wave directory
extern char g_szSysxDir[128];
extern char g_szGrooveDir[128];
extern char g_szWallpaper[128];
