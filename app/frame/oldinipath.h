// The paths and names of the search for an older installation's WINMOLV.INI
// (iniupgrade.cpp). No window calls. Every path buffer holds MAX_PATH
// characters; a path that would not fit is refused, never cut.
#pragma once
#include "orvtypes.h"

// pszDir followed by pszName; FALSE, with nothing written, when too long.
BOOL JoinOldIniPath(LPSTR pszPath, LPCSTR pszDir, LPCSTR pszName);

// The directory a search step looks in: "C:\" for the root (pszSubdir NULL or
// ""), else "C:\sub\dir\", with room left for a "*" after it.
BOOL OldIniSearchDir(LPSTR pszDir, LPCSTR pszDrive, LPCSTR pszSubdir);

// The next step down: "sub\dir\name", or "name" from the root.
BOOL OldIniSubdir(LPSTR pszSub, LPCSTR pszSubdir, LPCSTR pszName);

// A file found in pszDir is an older installation's when it is named
// winmolv.ini (any case) and pszDir is not the program's own directory.
BOOL IsOldIniCandidate(LPCSTR pszFileName, LPCSTR pszDir, LPCSTR pszProgramDir);

// A drive is searched when it is fixed and is not the host's whole file
// system: pszHostPath is the host path it maps to (NULL when not known).
BOOL IsSearchableDrive(BOOL bFixed, LPCSTR pszHostPath);

// pszPath shortened to fit cxMax as measured by pfnWidth (the width of cch
// characters): the drive and first backslash are kept, then "...", then as
// much of the end as fits, so paths that share a long start stay apart. A path
// that fits is copied whole. pszOut holds cchOut characters.
typedef int (*PFNTEXTWIDTH)(LPCSTR psz, int cch, void* pContext);
void CompactPathMiddle(LPCSTR pszPath, int cxMax, PFNTEXTWIDTH pfnWidth, void* pContext,
                       LPSTR pszOut, int cchOut);
