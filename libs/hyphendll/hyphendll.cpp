// The hyphenation library the Lyrics view loads from "HyphenDir": English
// patterns read from hyph_en_US.dic beside the library by _HyphenOpen.
#include <windows.h>
#include "libs/hyphen/liang.h"

// NULL while the library is not open; _HyphenOpen sets it and _HyphenClose clears it.
static CHyphenPatterns* s_pPatterns;
// Needed to find the library's own folder, as a NULL module would give the path of the host
// program.
static HMODULE s_hModule;

BOOL WINAPI DllMain(HINSTANCE hInst, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) s_hModule = hInst;
    if (dwReason == DLL_PROCESS_DETACH) {
        delete s_pPatterns;
        s_pPatterns = nullptr;
    }
    return TRUE;
}

extern "C" {

__declspec(dllexport) int __cdecl _HyphenGetVersion(short* pnMajor, short* pnMinor, short* pnBuild)
{
    if (!pnMajor || !pnMinor || !pnBuild) return 1;
    *pnMajor = 1;
    *pnMinor = 0;
    *pnBuild = 0;
    return 0;
}

// Returns 0 when open, 1 on failure. A second call succeeds without reading the file again.
__declspec(dllexport) int __cdecl _HyphenOpen()
{
    if (s_pPatterns) return 0;
    char szPath[MAX_PATH];
    DWORD n = GetModuleFileName(s_hModule, szPath, sizeof szPath);
    if (!n || n >= sizeof szPath) return 1;
    char* p = strrchr(szPath, '\\');
    // The file name takes 15 bytes with its NUL, so 16 are enough.
    if (!p || (size_t)(p + 1 - szPath) + 16 >= sizeof szPath) return 1;
    lstrcpy(p + 1, "hyph_en_US.dic");
    CHyphenPatterns* pNew = new CHyphenPatterns;
    if (!pNew->LoadFile(szPath)) {
        delete pNew;
        return 1;
    }
    // Stored only after a successful load, so a failed open can be tried again.
    s_pPatterns = pNew;
    return 0;
}

__declspec(dllexport) int __cdecl _HyphenateWord(const char* pszIn, char* pszOut, short cbOut)
{
    if (!pszOut || cbOut <= 0) return 1;
    if (!s_pPatterns) {
        // not open: the word unchanged
        if (pszIn != pszOut) lstrcpyn(pszOut, pszIn ? pszIn : "", cbOut);
        pszOut[cbOut - 1] = 0;
        return 1;
    }
    // The size was checked to be positive above, so the cast cannot turn a negative short into a
    // huge length.
    s_pPatterns->Hyphenate(pszIn, pszOut, (size_t)cbOut);
    return 0;
}

__declspec(dllexport) int __cdecl _HyphenClose()
{
    delete s_pPatterns;
    s_pPatterns = nullptr;
    return 0;
}

}
