// The library's thin layer over the system's file calls (Win32 or POSIX).
#pragma once
#include "orvtypes.h"

typedef void* OSFILE;                       // NULL: no file

OSFILE OsOpen(LPCSTR pszName, UINT nMode);  // CFILE mode bits
void OsClose(OSFILE f);
DWORD OsRead(OSFILE f, void* pBuf, DWORD cb);
DWORD OsWrite(OSFILE f, const void* pBuf, DWORD cb);   // fewer than cb: the device failed
LONG OsSeek(OSFILE f, LONG lPos);           // absolute; the new position or -1
LONG OsLength(OSFILE f);                    // -1 on failure
BOOL OsDelete(LPCSTR pszName);
BOOL OsReplace(LPCSTR pszFrom, LPCSTR pszTo);  // renames, replacing an existing pszTo
BOOL OsIsFile(LPCSTR pszName);
