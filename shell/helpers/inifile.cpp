/*
 * Reads and writes settings through the Windows profile calls. The read and write routines replace
 * a null section or file by the static defaults, so SetIniFile has to run before a call relies on
 * the default file. Numbers are written as decimal text through WriteIniString, the one place
 * where a failed write is reported.
 */
#include "shell/helpers/inifile.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "shell/dialogs/msgbox.h"
#include "resource.h"

static char s_szIniFile[MAX_PATH];
static const char s_szDefSection[] = "WinMolv";
// a file that cannot be written is reported once, not at every key
static BOOL s_bToldWriteFailed;

static LPCSTR SectionOr(LPCSTR pszSection) { return pszSection ? pszSection : s_szDefSection; }
static LPCSTR FileOr(LPCSTR pszFile) { return pszFile ? pszFile : s_szIniFile; }

void SetIniFile(LPCSTR pszPath, LPCSTR pszName)
{
    const int cch = (int)sizeof s_szIniFile;
    s_bToldWriteFailed = FALSE;
    if (pszPath) {
        lstrcpyn(s_szIniFile, pszPath, cch);
        if (!strchr(s_szIniFile, '.') && pszName)
            lstrcpyn(s_szIniFile + strlen(s_szIniFile), pszName, cch - (int)strlen(s_szIniFile));
        return;
    }
    GetModuleFileName(NULL, s_szIniFile, cch);
    char* pSlash = strrchr(s_szIniFile, '\\');
    // With the program at C:\App\x.exe the name is written right after C:\App\, and a null name
    // leaves the directory alone.
    char* pEnd = pSlash ? pSlash + 1 : s_szIniFile + strlen(s_szIniFile);
    lstrcpyn(pEnd, pszName ? pszName : "", cch - (int)(pEnd - s_szIniFile));
}

LPCSTR GetIniFile()
{
    return s_szIniFile;
}

BOOL WriteIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile)
{
    if (WritePrivateProfileString(SectionOr(pszSection), pszKey, pszValue, FileOr(pszFile)))
        return TRUE;
    if (!s_bToldWriteFailed) {
        // Set before the message, so another write that fails while it is showing stays silent.
        s_bToldWriteFailed = TRUE;
        ErrorMsgId(IDS_CANNOT_WRITE_PROFILE);
    }
    return FALSE;
}

BOOL WriteIniInt(LPCSTR pszSection, LPCSTR pszKey, int nValue, LPCSTR pszFile)
{
    char sz[16];
    wsprintf(sz, "%d", nValue);
    return WriteIniString(pszSection, pszKey, sz, pszFile);
}

BOOL WriteIniLong(LPCSTR pszSection, LPCSTR pszKey, LONG lValue, LPCSTR pszFile)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char sz[16];
    snprintf(sz, sizeof sz, "%ld", (long)lValue);
    return WriteIniString(pszSection, pszKey, sz, pszFile);
}

int GetIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszBuf, int cchBuf,
                 LPCSTR pszFile)
{
    return (int)GetPrivateProfileString(SectionOr(pszSection), pszKey, pszDefault ? pszDefault : "",
                                        pszBuf, (DWORD)cchBuf, FileOr(pszFile));
}

int GetIniInt(LPCSTR pszSection, LPCSTR pszKey, int nDefault, LPCSTR pszFile)
{
    return (int)GetPrivateProfileInt(SectionOr(pszSection), pszKey, nDefault, FileOr(pszFile));
}

LONG GetIniLong(LPCSTR pszSection, LPCSTR pszKey, LONG lDefault, LPCSTR pszFile)
{
    char szDefault[16], szValue[16];
    snprintf(szDefault, sizeof szDefault, "%ld", (long)lDefault);
    // The default travels as text, so a missing key takes the same path as a stored one. Text
    // without a leading number gives 0, not lDefault.
    GetIniString(pszSection, pszKey, szDefault, szValue, sizeof szValue, pszFile);
    return (LONG)strtol(szValue, NULL, 10);
}
