// String-table texts and the program's directory.
#include "orvutil.h"
#include <map>
#include <mutex>
#include <string>
#include <string.h>
#include <utility>

// The whole text of a string-table entry; FALSE when there is none.
static BOOL LoadWholeString(HINSTANCE hInst, UINT id, std::string& s)
{
    // an entry holds at most 4097 characters; LoadStringA cuts to the buffer, so try growing ones
    for (int cb = 256; cb <= 8192; cb *= 2) {
        s.assign((size_t)cb, '\0');
        int n = LoadStringA(hInst, id, &s[0], cb);
        if (n <= 0) { s.clear(); return FALSE; }
        if (n < cb - 1) { s.resize((size_t)n); return TRUE; }
    }
    s.resize(strlen(s.c_str()));
    return TRUE;
}

LPCSTR LOADSTRINGPTR(HINSTANCE hInst, UINT id)
{
    // texts stay cached for the run, so the pointers handed out stay valid
    static std::mutex s_mutex;
    static std::map<std::pair<HINSTANCE, UINT>, std::string>* s_pCache;
    std::lock_guard<std::mutex> lock(s_mutex);
    try {
        if (!s_pCache) s_pCache = new std::map<std::pair<HINSTANCE, UINT>, std::string>;
        auto key = std::make_pair(hInst, id);
        auto it = s_pCache->find(key);
        if (it == s_pCache->end()) {
            std::string s;
            if (!LoadWholeString(hInst, id, s)) return "";
            it = s_pCache->emplace(key, std::move(s)).first;
        }
        return it->second.c_str();
    } catch (const std::exception&) {
        return "";
    }
}

int LOADSTRINGLIST(HINSTANCE hInst, UINT id, LPSTR pBuf, int cbBuf)
{
    if (!pBuf || cbBuf <= 0) return 0;
    pBuf[0] = 0;
    if (cbBuf < 2) return 0;
    std::string s;
    try {
        if (!LoadWholeString(hInst, id, s)) { pBuf[1] = 0; return 0; }
    } catch (const std::exception&) {
        pBuf[1] = 0;
        return 0;
    }
    int n = (int)s.size();
    if (n > cbBuf - 2) n = cbBuf - 2;       // room for the item's NUL and the empty item
    for (int i = 0; i < n; i++) pBuf[i] = s[(size_t)i] == '^' ? '\0' : s[(size_t)i];
    pBuf[n] = 0;
    pBuf[n + 1] = 0;
    return n;
}

BOOL CSTRING::LOADSTRING(HINSTANCE hInst, UINT id)
{
    std::string s;
    try {
        if (!LoadWholeString(hInst, id, s)) { EMPTY(); return FALSE; }
    } catch (const std::exception&) {
        return FALSE;
    }
    return SETTEXT(s.c_str());
}

BOOL MAKEEXEPATHNAME(HINSTANCE hInst, LPSTR pBuf, int cbBuf, LPCSTR pszFile)
{
    if (!pBuf || cbBuf <= 0) return FALSE;
    pBuf[0] = 0;
    char szPath[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(hInst, szPath, sizeof szPath);
    if (n == 0 || n >= sizeof szPath) return FALSE;
    char* pSlash = strrchr(szPath, '\\');
    char* pSlash2 = strrchr(szPath, '/');
    if (pSlash2 > pSlash) pSlash = pSlash2;
    size_t nDir = pSlash ? (size_t)(pSlash - szPath) + 1 : 0;
    size_t nFile = pszFile ? strlen(pszFile) : 0;
    if (nDir + nFile + 1 > (size_t)cbBuf) return FALSE;
    memcpy(pBuf, szPath, nDir);
    if (nFile) memcpy(pBuf + nDir, pszFile, nFile);
    pBuf[nDir + nFile] = 0;
    return TRUE;
}
