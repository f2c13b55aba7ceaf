/*
 * Builds and compares the paths used in the search for old configuration files, without touching
 * the disk. Each path builder checks the total length first and returns FALSE with the buffer
 * unchanged if the result would not fit. The unbounded strcat calls rely on that check and on
 * buffers of MAX_PATH characters.
 */
#include "shell/frame/oldinipath.h"
#include <string.h>
#ifndef _WIN32
#include <strings.h>
#endif

static int Len(LPCSTR psz) { return psz ? (int)strlen(psz) : 0; }

static void Append(LPSTR pszTo, LPCSTR pszFrom)
{
    if (pszFrom)
        strcat(pszTo, pszFrom);
}

static BOOL SameIgnoringCase(LPCSTR psz1, LPCSTR psz2)
{
#ifdef _WIN32
    return lstrcmpiA(psz1, psz2) == 0;
#else
    return strcasecmp(psz1, psz2) == 0;
#endif
}

BOOL JoinOldIniPath(LPSTR pszPath, LPCSTR pszDir, LPCSTR pszName)
{
    if (Len(pszDir) + Len(pszName) >= MAX_PATH)
        return FALSE;
    pszPath[0] = 0;
    Append(pszPath, pszDir);
    Append(pszPath, pszName);
    return TRUE;
}

BOOL OldIniSearchDir(LPSTR pszDir, LPCSTR pszDrive, LPCSTR pszSubdir)
{
    BOOL bSubdir = pszSubdir && *pszSubdir;
    int cch = Len(pszDrive) + 1 + (bSubdir ? Len(pszSubdir) + 1 : 0);
    // The 2 reserves room for a "*" and the terminator. For "C:" and "OLD\ORV", cch is 2 + 1 + 7 +
    // 1 = 11, the length of "C:\OLD\ORV\".
    if (cch + 2 >= MAX_PATH)
        return FALSE;
    pszDir[0] = 0;
    Append(pszDir, pszDrive);
    strcat(pszDir, "\\");
    if (bSubdir) {
        strcat(pszDir, pszSubdir);
        strcat(pszDir, "\\");
    }
    return TRUE;
}

BOOL OldIniSubdir(LPSTR pszSub, LPCSTR pszSubdir, LPCSTR pszName)
{
    BOOL bSubdir = pszSubdir && *pszSubdir;
    if ((bSubdir ? Len(pszSubdir) + 1 : 0) + Len(pszName) >= MAX_PATH)
        return FALSE;
    pszSub[0] = 0;
    if (bSubdir) {
        strcat(pszSub, pszSubdir);
        strcat(pszSub, "\\");
    }
    Append(pszSub, pszName);
    return TRUE;
}

// The directories are compared as text, so both need the same form, including the final backslash.
BOOL IsOldIniCandidate(LPCSTR pszFileName, LPCSTR pszDir, LPCSTR pszProgramDir)
{
    return SameIgnoringCase(pszFileName, "winmolv.ini") && !SameIgnoringCase(pszDir, pszProgramDir);
}
