#include "shell/helpers/musicfont.h"
#include "orvutil.h"
#include <string.h>

static const char s_szFontFile[] = "ORVNOTE.TTR";
static const char s_szFontRes[] = "ORVNOTE.FOR";

// the resource AddFontResource took, so that removing matches it exactly
static char s_szInstalled[MAX_PATH];

static BOOL JoinPath(LPSTR pBuf, int cbBuf, LPCSTR pszDir, LPCSTR pszFile)
{
    size_t nDir = strlen(pszDir), nFile = strlen(pszFile);
    if (nDir + nFile + 1 > (size_t)cbBuf) return FALSE;
    memcpy(pBuf, pszDir, nDir);
    memcpy(pBuf + nDir, pszFile, nFile + 1);
    return TRUE;
}

static BOOL Answer(MusicFontResult res, MusicFontResult* pResult)
{
    if (pResult) *pResult = res;
    return res == MUSICFONT_OK;
}

BOOL InstallMusicFontIn(LPCSTR pszDir, MusicFontResult* pResult)
{
    char szRes[MAX_PATH], szFile[MAX_PATH];
    if (!JoinPath(szRes, sizeof szRes, pszDir, s_szFontRes)
        || !JoinPath(szFile, sizeof szFile, pszDir, s_szFontFile))
        return Answer(MUSICFONT_NOT_CREATED, pResult);

    // installed from this folder already: making the resource again would fail
    // while the system holds it
    if (_stricmp(s_szInstalled, szRes) == 0 && GetFileAttributes(szRes) != INVALID_FILE_ATTRIBUTES)
        return Answer(MUSICFONT_OK, pResult);
    // a resource left by an earlier run may point at another file, and
    // making it again fails while it exists
    RemoveMusicFont();
    DeleteFile(szRes);
    if (GetProfileInt("TrueType", "TTEnable", 1) == 0)
        return Answer(MUSICFONT_NO_TRUETYPE, pResult);
    // the full path, not a name relative to a current path: the resource must
    // find the file whatever the current directory is when it is added
    if (GetFileAttributes(szFile) == INVALID_FILE_ATTRIBUTES
        || !CreateScalableFontResource(0, szRes, szFile, NULL))
        return Answer(MUSICFONT_NOT_CREATED, pResult);
    if (AddFontResource(szRes) == 0)
        return Answer(MUSICFONT_NOT_ADDED, pResult);
    strcpy(s_szInstalled, szRes);
    return Answer(MUSICFONT_OK, pResult);
}

BOOL InstallMusicFont(HINSTANCE hInst, MusicFontResult* pResult)
{
    char szDir[MAX_PATH];
    if (!MAKEEXEPATHNAME(hInst, szDir, sizeof szDir, ""))
        return Answer(MUSICFONT_NOT_CREATED, pResult);
    return InstallMusicFontIn(szDir, pResult);
}

void RemoveMusicFont()
{
    if (!s_szInstalled[0]) return;
    RemoveFontResource(s_szInstalled);
    s_szInstalled[0] = 0;
}
