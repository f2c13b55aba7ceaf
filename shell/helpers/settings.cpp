/*
 * Reads the start-up options from the INI file in two stages. ReadStartupSettings fills the
 * caller's structure and touches no globals, so it works with any pair of fallback directories.
 * LoadStartupSettings finds the real directories, calls it and copies the result into the globals.
 * Until that copy the globals hold their static initial values, so the load has to come before
 * code that relies on the user's choices.
 */
#include "shell/helpers/settings.h"
#include <string.h>
#include "shell/helpers/inifile.h"
#include "orvutil.h"

int g_nAutoSaveMinutes;
int g_nAutoSaveChanges;
int g_nBaseOctave;
// The switches start with the values that missing keys would give, so a default changed here must
// change in ReadStartupSettings too.
BOOL g_bRewindAtEnd = TRUE;
BOOL g_bWinAutoActivate;
BOOL g_bWinEat1stClick = TRUE;
BOOL g_bDosViewKeys;
BOOL g_bAskSysxAutoSend = TRUE;
BOOL g_bPostRedraws = TRUE;
BOOL g_bRememberWindows = TRUE;
BOOL g_bOverwrite;
BOOL g_bNoPatchCache;
BOOL g_bRemoteControl;
char g_szWorkDir[128];
char g_szStartDir[128];
char g_szQelDir[128];
char g_szQelLastDir[128];
char g_szWaveDir[128];
char g_szSysxDir[128];
char g_szGrooveDir[128];
char g_szWallpaper[128];

static BOOL ReadSwitch(LPCSTR pszKey, BOOL bDefault)
{
    return GetIniInt(NULL, pszKey, bDefault, NULL) != 0;
}

// a missing or empty directory falls back to pszFallback
static void ReadDir(LPCSTR pszKey, LPSTR pszDir, int cchDir, LPCSTR pszFallback)
{
    // One test covers a missing key and an empty one, as both answer 0. A fallback longer than
    // cchDir - 1 characters is cut.
    if (GetIniString(NULL, pszKey, "", pszDir, cchDir, NULL) == 0)
        lstrcpyn(pszDir, pszFallback, cchDir);
}

void ReadStartupSettings(StartupSettings* ps, LPCSTR pszProgramDir, LPCSTR pszWindowsDir)
{
    // each older key is the default of the newer one
    int nAutoSave = GetIniInt(NULL, "AutoSave", 0, NULL);
    nAutoSave = GetIniInt(NULL, "AutoSaveSeconds", nAutoSave, NULL);
    // With AutoSave=5 and no newer key the result is 5; AutoSaveMinutes=10 beside it gives 10, and
    // AutoSaveMinutes=0 turns the timed save off despite the older key.
    ps->nAutoSaveMinutes = GetIniInt(NULL, "AutoSaveMinutes", nAutoSave, NULL);
    ps->nAutoSaveChanges = GetIniInt(NULL, "AutoSaveChanges", 0, NULL);

    int nOctave = GetIniInt(NULL, "BaseOctave", 0, NULL);
    // Out-of-range values are clamped, not refused: 120 becomes 89 and -20 becomes -8.
    ps->nBaseOctave = nOctave < BASE_OCTAVE_MIN ? BASE_OCTAVE_MIN : nOctave > BASE_OCTAVE_MAX ? BASE_OCTAVE_MAX : nOctave;

    ps->bRewindAtEnd = ReadSwitch("RewindAtEnd", TRUE);
    ps->bWinAutoActivate = ReadSwitch("WinAutoActivate", FALSE);
    ps->bWinEat1stClick = ReadSwitch("WinEat1stClick", TRUE);
    ps->bDosViewKeys = ReadSwitch("DosViewKeys", FALSE);
    ps->bAskSysxAutoSend = ReadSwitch("AskSysxAutoSend", TRUE);
    ps->bPostRedraws = ReadSwitch("PostRedraws", TRUE);
    ps->bRememberWindows = ReadSwitch("RememberWindows", TRUE);
    ps->bOverwrite = !ReadSwitch("SoundOnSound", TRUE);
    ps->bNoPatchCache = !ReadSwitch("CachePatches", TRUE);
    ps->bRemoteControl = ReadSwitch("RemoteControl", FALSE);

    // One size serves all five directory fields because they have equal lengths; resizing just one
    // of them would break the limit passed for it.
    const int cch = (int)sizeof ps->szWorkFileDir;
    ReadDir("WorkFileDir", ps->szWorkFileDir, cch, pszProgramDir);
    ReadDir("QELFileDir", ps->szQelFileDir, cch, pszProgramDir);
    ReadDir("SysxFileDir", ps->szSysxFileDir, cch, pszProgramDir);
    ReadDir("GrooveFileDir", ps->szGrooveFileDir, cch, pszProgramDir);
    // a missing key answers the Windows directory; only a present, empty one answers nothing
    if (GetIniString(NULL, "WaveFileDir", pszWindowsDir, ps->szWaveFileDir, cch, NULL) == 0)
        lstrcpyn(ps->szWaveFileDir, pszProgramDir, cch);
    GetIniString(NULL, "Wallpaper", "", ps->szWallpaper, (int)sizeof ps->szWallpaper, NULL);
}

void LoadStartupSettings()
{
    char szProgramDir[MAX_PATH], szWindowsDir[MAX_PATH];
    // the program's folder without its trailing backslash
    MAKEEXEPATHNAME(NULL, szProgramDir, sizeof szProgramDir, "");
    size_t n = strlen(szProgramDir);
    if (n) szProgramDir[n - 1] = 0;
    if (!GetWindowsDirectory(szWindowsDir, sizeof szWindowsDir)) szWindowsDir[0] = 0;

    StartupSettings s;
    ReadStartupSettings(&s, szProgramDir, szWindowsDir);
    g_nAutoSaveMinutes = s.nAutoSaveMinutes;
    g_nAutoSaveChanges = s.nAutoSaveChanges;
    g_nBaseOctave = s.nBaseOctave;
    g_bRewindAtEnd = s.bRewindAtEnd;
    g_bWinAutoActivate = s.bWinAutoActivate;
    g_bWinEat1stClick = s.bWinEat1stClick;
    g_bDosViewKeys = s.bDosViewKeys;
    g_bAskSysxAutoSend = s.bAskSysxAutoSend;
    g_bPostRedraws = s.bPostRedraws;
    g_bRememberWindows = s.bRememberWindows;
    g_bOverwrite = s.bOverwrite;
    g_bNoPatchCache = s.bNoPatchCache;
    g_bRemoteControl = s.bRemoteControl;
    // One value seeds both copies, so the start directory and the work directory are equal until
    // one is changed.
    lstrcpyn(g_szStartDir, s.szWorkFileDir, sizeof g_szStartDir);
    lstrcpyn(g_szWorkDir, s.szWorkFileDir, sizeof g_szWorkDir);
    lstrcpyn(g_szQelDir, s.szQelFileDir, sizeof g_szQelDir);
    lstrcpyn(g_szQelLastDir, s.szQelFileDir, sizeof g_szQelLastDir);
    lstrcpyn(g_szWaveDir, s.szWaveFileDir, sizeof g_szWaveDir);
    lstrcpyn(g_szSysxDir, s.szSysxFileDir, sizeof g_szSysxDir);
    lstrcpyn(g_szGrooveDir, s.szGrooveFileDir, sizeof g_szGrooveDir);
    lstrcpyn(g_szWallpaper, s.szWallpaper, sizeof g_szWallpaper);
}
