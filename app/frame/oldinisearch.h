// The bounded search for older installations' WINMOLV.INI over several drives
// (iniupgrade.cpp): a depth and a time limit, and a poll that may cancel it.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CPTRARRAY;

struct OldIniSearchBounds {
    int nMaxDepth;                      // folder levels below each drive's root
    DWORD dwMaxMs;                      // for all drives together
    DWORD (*pfnNow)();                  // the clock in ms; NULL: GetTickCount
    // asked before each folder with its path; TRUE ends the search
    BOOL (*pfnCancel)(LPCSTR pszDir, void* pContext);
    void* pContext;
};

enum OldIniSearchEnd {
    OLDINI_COMPLETE,                    // everything within the depth was seen
    OLDINI_TIMEOUT,                     // the time ran out
    OLDINI_CANCELLED,                   // the poll said stop
};

// the bounds of the first run: a few levels and seconds, no poll
OldIniSearchBounds DefaultOldIniBounds();

// Searches each of drives ("C:", or any folder without its trailing
// backslash) as FindOldIniFiles does, within bounds. What was found before
// the search ended stays in pList, pszBestDir and *pnBestDate.
OldIniSearchEnd FindOldIniFilesOn(LPCSTR pszProgramDir, const std::vector<std::string>& drives,
                                  LPCSTR pszPattern, const OldIniSearchBounds& bounds,
                                  LPSTR pszBestDir, int cchBestDir, int* pnBestDate,
                                  CPTRARRAY* pList);

// The drives worth searching: fixed ones, without those that map the host's
// whole file system.
std::vector<std::string> SearchableDrives();

// TransferOldConfig over the given drives; the search shows its progress in a
// window whose Cancel ends the transfer (FALSE, nothing asked or copied).
BOOL TransferOldConfigFrom(const std::vector<std::string>& drives);
