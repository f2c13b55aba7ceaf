/*
 * Builds and judges path strings for a search through folders, and shortens a path for display.
 * The builders add up the full length before they write, so a refusal leaves the caller's buffer
 * as it was. A NULL part counts as empty, through Len and Append. CompactPathMiddle finds the
 * longest end of the path that fits by halving the range and asking the caller's width function at
 * each try.
 */
#include "app/frame/oldinipath.h"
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
    // The equal case is refused because the closing zero needs a place too.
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
    // "C:" with "sub" counts 2 + 1 + 3 + 1 = 7, the length of "C:\sub\".
    int cch = Len(pszDrive) + 1 + (bSubdir ? Len(pszSubdir) + 1 : 0);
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

BOOL IsOldIniCandidate(LPCSTR pszFileName, LPCSTR pszDir, LPCSTR pszProgramDir)
{
    // The directories are compared as text, so apart from case both must be spelled alike, down to
    // the trailing backslash.
    return SameIgnoringCase(pszFileName, "winmolv.ini") && !SameIgnoringCase(pszDir, pszProgramDir);
}

BOOL IsSearchableDrive(BOOL bFixed, LPCSTR pszHostPath)
{
    if (!bFixed)
        return FALSE;
    if (!pszHostPath)
        return TRUE;
    // "/", "//", "/." and the like all name the host's root
    for (LPCSTR p = pszHostPath; *p; p++)
        if (*p != '/' && *p != '.')
            return TRUE;
    // Only slashes and dots were seen, or nothing: "/" answers FALSE, while an empty path is
    // searched like an unknown one.
    return *pszHostPath == 0;
}

// the length of the kept start: "C:\", "\\server\", or nothing
static int PathHeadLength(LPCSTR pszPath)
{
    // The search starts past a leading double backslash, so "\\server\share" gives 9 and
    // "C:\songs" gives 3. A path without a further backslash gives 0.
    LPCSTR p = strchr(pszPath + (pszPath[0] == '\\' && pszPath[1] == '\\' ? 2 : 0), '\\');
    return p ? (int)(p - pszPath) + 1 : 0;
}

static void Compose(LPSTR pszOut, LPCSTR pszPath, int cchHead, LPCSTR pszTail)
{
    memcpy(pszOut, pszPath, cchHead);
    strcpy(pszOut + cchHead, "...");
    strcat(pszOut, pszTail);
}

void CompactPathMiddle(LPCSTR pszPath, int cxMax, PFNTEXTWIDTH pfnWidth, void* pContext,
                       LPSTR pszOut, int cchOut)
{
    if (cchOut <= 0)
        return;
    int cch = Len(pszPath);
    if (cch < cchOut && pfnWidth(pszPath, cch, pContext) <= cxMax) {
        strcpy(pszOut, pszPath ? pszPath : "");
        return;
    }
    char szTry[MAX_PATH + 8];
    // Two passes at most: with the start kept, then with cchHead 0, which always returns.
    for (int cchHead = PathHeadLength(pszPath);; cchHead = 0) {
        // the widest tail that fits: widths grow with the tail, so halve the range
        int nLo = 1, nHi = cch - cchHead - 1, nBest = 0;
        // Example with one unit per character and cxMax 16: "C:\music\old\song.mid" has 21
        // characters, so n runs from 1 to 17. The tries 9, 13, 11 and 10 leave nBest at 10, giving
        // "C:\...d\song.mid".
        while (nLo <= nHi) {
            int n = (nLo + nHi) / 2;
            // A try that would overrun either buffer counts as too wide.
            if (cchHead + 3 + n >= cchOut || cchHead + 3 + n >= (int)sizeof szTry) {
                nHi = n - 1;
                continue;
            }
            Compose(szTry, pszPath, cchHead, pszPath + cch - n);
            if (pfnWidth(szTry, (int)strlen(szTry), pContext) <= cxMax) {
                nBest = n;
                nLo = n + 1;
            } else {
                nHi = n - 1;
            }
        }
        // the start gives way when not even the last folder's name fits beside it
        LPCSTR pszTail = pszPath + cch - nBest;
        LPCSTR pSep = strchr(pszTail, '\\');
        // The name is whole when the tail starts just after a backslash or holds one before its
        // last character. With cxMax 13 the example's tail is "ong.mid", so the second pass drops
        // "C:\" and gives "...d\song.mid".
        BOOL bNameFits = nBest > 0 && (pszTail[-1] == '\\' || (pSep && pSep < pszPath + cch - 1));
        if (cchHead == 0 || bNameFits) {
            if (nBest > 0)
                Compose(pszOut, pszPath, cchHead, pszTail);
            else if (cch < cchOut)
                strcpy(pszOut, pszPath);        // nothing shorter fits: the control cuts it
            else
                *pszOut = 0;
            return;
        }
    }
}
