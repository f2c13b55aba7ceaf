/*
 * Builds, checks and rewrites path strings and maps save rows, formats and results to each other
 * through constant tables. It keeps no state and touches no disk: callers pass in their buffers
 * and lists, and a name that passes the checks need not exist. LacksExtension decides for
 * completion, retyping and typing by name alike whether there is an extension to add, cut or read.
 * Joining and completing refuse a result that does not fit, while a path entering the recent list
 * is cut to its slot.
 */
#include "core/songfilename.h"
#include <string.h>
#include "resource.h"
#include "tarvek.h"

BOOL LacksExtension(LPCSTR pszPath)
{
    // Dots in directories do not count: "C:\v1.2\song" lacks an extension. A bare final dot, as in
    // "song.", counts as having one.
    const char* pSlash = strrchr(pszPath, '\\');
    return strchr(pSlash ? pSlash + 1 : pszPath, '.') == NULL;
}

LPCSTR FileTitleOf(LPCSTR pszPath)
{
    LPCSTR pszTitle = pszPath;
    // "C:song.wrk" gives "song.wrk". A path ending in a backslash or colon gives an empty title,
    // which IsPlainFilePath refuses.
    for (LPCSTR p = pszPath; *p; p++)
        if (*p == '\\' || *p == ':')
            pszTitle = p + 1;
    return pszTitle;
}

BOOL DirectoryOf(LPCSTR pszPath, LPSTR pszDir, int cchDir)
{
    const char* pSlash = strrchr(pszPath, '\\');
    // The >= keeps a byte for the terminator. "C:\song.wrk" gives "C:", without the root's
    // backslash.
    if (!pSlash || pSlash - pszPath >= cchDir)
        return FALSE;
    memcpy(pszDir, pszPath, pSlash - pszPath);
    pszDir[pSlash - pszPath] = 0;
    return TRUE;
}

BOOL JoinPath(LPCSTR pszDir, LPCSTR pszName, LPSTR pszOut, int cchOut)
{
    size_t cchDir = strlen(pszDir);
    BOOL bSlash = cchDir > 0 && pszDir[cchDir - 1] != '\\';
    // "C:\Songs" and "a.wrk" need 8 + 1 + 5 + 1 = 15 bytes, terminator included.
    if (cchDir + (bSlash ? 1 : 0) + strlen(pszName) + 1 > (size_t)cchOut)
        return FALSE;
    // The name moves first, and with memmove, so that it may lie inside pszOut: copying the
    // directory first could overwrite it. pszOut may also be pszDir itself, whose text then stays
    // in place.
    memmove(pszOut + cchDir + (bSlash ? 1 : 0), pszName, strlen(pszName) + 1);
    if (pszOut != pszDir)
        memcpy(pszOut, pszDir, cchDir);
    if (bSlash)
        pszOut[cchDir] = '\\';
    return TRUE;
}

BOOL CompleteSongName(LPCSTR pszName, LPCSTR pszWorkDir, LPSTR pszOut, int cchOut)
{
    char szName[MAX_PATH];
    // Five bytes are room for ".wrk" and the terminator, reserved even when the name already has
    // an extension. The longest name accepted is 255 characters.
    if (strlen(pszName) + 5 > sizeof szName)
        return FALSE;
    strcpy(szName, pszName);
    if (LacksExtension(szName))
        strcat(szName, ".wrk");
    // "song" with "C:\Songs" becomes "C:\Songs\song.wrk", but "D:song" becomes "D:song.wrk" and is
    // not joined to the work directory.
    if (strchr(szName, '\\') || strchr(szName, ':')) {
        if (strlen(szName) + 1 > (size_t)cchOut)
            return FALSE;
        strcpy(pszOut, szName);
        return TRUE;
    }
    return JoinPath(pszWorkDir, szName, pszOut, cchOut);
}

// CON, NUL, COM1 ... name a device whatever directory or extension goes with them
static BOOL IsDeviceName(const char* p, size_t cch)
{
    static const char* const s_apszDevices[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$" };
    // Only the part before the first dot counts, less trailing spaces, so "nul.wrk" and "con .txt"
    // are both devices. p need not end at cch, hence the compares by length.
    size_t n = 0;
    while (n < cch && p[n] != '.') n++;
    while (n > 0 && p[n - 1] == ' ') n--;
    for (const char* psz : s_apszDevices)
        if (strlen(psz) == n && !_strnicmp(p, psz, n))
            return TRUE;
    // Exactly one digit may follow: "COM1" is a device, "COM10" is not.
    return n == 4 && (!_strnicmp(p, "COM", 3) || !_strnicmp(p, "LPT", 3)) && p[3] >= '0' && p[3] <= '9';
}

BOOL IsPlainFilePath(LPCSTR pszPath)
{
    if (!pszPath || !*pszPath || strpbrk(pszPath, "*?\"<>|"))
        return FALSE;
    // Only these two prefixes are refused; a network path such as "\\server\share\a.wrk" passes.
    if (!strncmp(pszPath, "\\\\.\\", 4) || !strncmp(pszPath, "\\\\?\\", 4))
        return FALSE;
    // a colon only after a drive letter
    const char* pColon = strchr(pszPath, ':');
    // "C:\a.wrk" passes; "a.wrk:x" and "C:\a:b" do not.
    if (pColon && (pColon != pszPath + 1 || strchr(pColon + 1, ':')))
        return FALSE;
    // Each part between separators is tested, since a device name in a directory's place is
    // refused too. Leading or doubled separators give empty parts, which are skipped.
    for (const char* p = pszPath; *p;) {
        size_t n = strcspn(p, "\\/");
        if (n && IsDeviceName(p, n))
            return FALSE;
        p += n;
        if (*p) p++;
    }
    const char* pTitle = FileTitleOf(pszPath);
    return *pTitle != 0;
}

BOOL IsPlainTemplateName(LPCSTR pszName)
{
    // The empty name is refused here, so n below is at least 1 and pszName[n - 1] exists.
    if (!pszName || !*pszName || strpbrk(pszName, "\\/:*?\"<>|") || strstr(pszName, ".."))
        return FALSE;
    size_t n = strlen(pszName);
    if (pszName[0] == '.' || pszName[n - 1] == '.' || pszName[0] == ' ')
        return FALSE;
    return !IsDeviceName(pszName, n);
}

BOOL ShiftRecentFiles(char aszFiles[RECENT_FILES][RECENT_CCH], LPCSTR pszPath)
{
    int iFound = RECENT_FILES - 1;  // not listed: the last entry is dropped
    for (int i = 0; i < RECENT_FILES; i++) {
        if (!strcmp(aszFiles[i], pszPath)) {
            iFound = i;
            break;
        }
    }
    if (iFound == 0 && !strcmp(aszFiles[0], pszPath))
        return FALSE;
    // Runs from the bottom up so that each entry is copied before it is overwritten. With A B C D,
    // C gives C A B D, and a new E gives E A B C. pszPath must not point into the list, as the
    // shift would change it before it is copied.
    for (int i = iFound; i > 0; i--)
        strcpy(aszFiles[i], aszFiles[i - 1]);
    lstrcpyn(aszFiles[0], pszPath, RECENT_CCH);
    return TRUE;
}

BOOL DropRecentFileEntry(char aszFiles[RECENT_FILES][RECENT_CCH], LPCSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    int nKept = 0;
    for (int i = 0; i < RECENT_FILES; i++) {
        if (aszFiles[i][0] && !_stricmp(aszFiles[i], pszPath))
            continue;
        // nKept never passes i, so entries only move towards the top. Dropping B from A B C D
        // gives A C D and an empty slot. Empty slots count as kept, so nKept falls short only when
        // an entry was taken out.
        if (nKept != i)
            strcpy(aszFiles[nKept], aszFiles[i]);
        nKept++;
    }
    for (int i = nKept; i < RECENT_FILES; i++)
        aszFiles[i][0] = 0;
    return nKept < RECENT_FILES;
}

static const struct {
    int nType;
    int nFormat;        // -1: the row does not set one
    UINT idExt;
} s_aSaveTypes[] = {
    { SAVETYPE_NORMAL,   SEQFMT_WORK,    IDS_EXT_WORK },
    { SAVETYPE_OLDWORK,  SEQFMT_WORKOLD, IDS_EXT_WORK },
    { SAVETYPE_TEMPLATE, -1,             IDS_EXT_TEMPLATE },
    { SAVETYPE_BUNDLE,   -1,             IDS_EXT_BUNDLE },
    { SAVETYPE_MIDI0,    SEQFMT_MIDI0,   IDS_EXT_MIDI },
    { SAVETYPE_MIDI1,    SEQFMT_MIDI1,   IDS_EXT_MIDI },
};

int SaveTypeForFormat(int nFormat)
{
    // Rows with -1 are passed over, so a format of -1 gives the normal row and not the template.
    for (const auto& t : s_aSaveTypes)
        if (t.nFormat >= 0 && t.nFormat == nFormat)
            return t.nType;
    return SAVETYPE_NORMAL;
}

int FormatForSaveType(int nType)
{
    for (const auto& t : s_aSaveTypes)
        if (t.nType == nType)
            return t.nFormat;
    return -1;
}

int SaveTypeForName(LPCSTR pszName)
{
    if (LacksExtension(pszName))
        return SAVETYPE_NORMAL;
    // LacksExtension has already found a dot, so pDot is not NULL.
    const char* pDot = strrchr(pszName, '.');
    if (!_stricmp(pDot, ".tpl")) return SAVETYPE_TEMPLATE;
    if (!_stricmp(pDot, ".bun")) return SAVETYPE_BUNDLE;
    // A MIDI name is written as SAVETYPE_MIDI1; no extension leads to SAVETYPE_MIDI0.
    if (!_stricmp(pDot, ".mid") || !_stricmp(pDot, ".mff")) return SAVETYPE_MIDI1;
    return SAVETYPE_NORMAL;
}

UINT ExtensionIdForSaveType(int nType)
{
    for (const auto& t : s_aSaveTypes)
        if (t.nType == nType)
            return t.idExt;
    return 0;
}

BOOL RetypeFileName(LPSTR pszName, int cchName, LPCSTR pszExt)
{
    // The name is built in a copy so that pszName stays whole on refusal. cchName may be at most
    // MAX_PATH, the size of that copy.
    char sz[MAX_PATH];
    lstrcpyn(sz, pszName, sizeof sz);
    if (!LacksExtension(sz))
        *strrchr(sz, '.') = 0;
    if (!*sz)
        strcpy(sz, "*");
    if (strlen(sz) + strlen(pszExt) + 1 > (size_t)cchName)
        return FALSE;
    strcat(sz, pszExt);
    strcpy(pszName, sz);
    return TRUE;
}

UINT FileResultTextId(int nResult)
{
    // Success needs its own row: without it the result would fall through to the out-of-memory
    // text.
    static const struct { int nResult; UINT idText; } s_aTexts[] = {
        { SEQRES_SUCCESS,    0 },
        { SEQRES_NOTASONG,   IDS_FILE_NOT_A_SONG },
        { SEQRES_NOFILE,     IDS_FILE_CANNOT_OPEN },
        { SEQRES_READERROR,  IDS_FILE_CANNOT_READ },
        { SEQRES_WRITEERROR, IDS_FILE_CANNOT_WRITE },
        { SEQRES_TOOLARGE,   IDS_FILE_TOO_LARGE },
    };
    for (const auto& t : s_aTexts)
        if (t.nResult == nResult)
            return t.idText;
    return IDS_FILE_NO_MEMORY;      // 0, 1, 6, 7 and anything unknown
}
