// The rules the file commands apply to names: completing, typing and checking
// paths, the recent-files shift and the texts of the engine's file results.
// Window-free.
#pragma once
#include <windows.h>

enum { RECENT_FILES = 4, RECENT_CCH = 256 };

// The rows of the Save As type list, counted from 1 as the dialog's filter index.
enum {
    SAVETYPE_NORMAL = 1, SAVETYPE_OLDWORK = 2, SAVETYPE_TEMPLATE = 3,
    SAVETYPE_BUNDLE = 4, SAVETYPE_MIDI0 = 5, SAVETYPE_MIDI1 = 6
};

// TRUE when no '.' follows the last backslash.
BOOL LacksExtension(LPCSTR pszPath);
// The name and extension: what follows the last backslash or colon.
LPCSTR FileTitleOf(LPCSTR pszPath);
// The directory of a path, up to (not including) its last backslash; FALSE,
// with pszDir untouched, for a path without one or a directory that does not fit.
BOOL DirectoryOf(LPCSTR pszPath, LPSTR pszDir, int cchDir);
// pszDir, a backslash unless it is empty or ends with one, then pszName; FALSE when it does not fit.
BOOL JoinPath(LPCSTR pszDir, LPCSTR pszName, LPSTR pszOut, int cchOut);
// A name given to Open or Save: taken relative to pszWorkDir when it holds
// neither a backslash nor a colon, ".wrk" added when it lacks an extension.
BOOL CompleteSongName(LPCSTR pszName, LPCSTR pszWorkDir, LPSTR pszOut, int cchOut);

// A path the commands may read or write as a song file: no wildcards, no
// device names, no device or pipe namespace.
BOOL IsPlainFilePath(LPCSTR pszPath);
// A template name: a plain file name without separators, "..", drive or extension dots at its ends.
BOOL IsPlainTemplateName(LPCSTR pszName);

// Puts pszPath at the top of the list, shifting the others down; an entry equal
// to it (compared exactly) moves up instead of being listed twice. FALSE when
// the list stays as it was (the path was first already).
BOOL ShiftRecentFiles(char aszFiles[RECENT_FILES][RECENT_CCH], LPCSTR pszPath);
// Takes every entry naming pszPath (compared without regard to case) out of
// the list; the entries after it move up and the end is filled with empty
// ones. FALSE when no entry named it.
BOOL DropRecentFileEntry(char aszFiles[RECENT_FILES][RECENT_CCH], LPCSTR pszPath);

// The type row offered for a song's save format (the first row for an unknown one).
int SaveTypeForFormat(int nFormat);
// The save format a row writes; -1 for the template and bundle rows and anything else.
int FormatForSaveType(int nType);
// The row a scripted name is written as, by its extension.
int SaveTypeForName(LPCSTR pszName);
// The string id of the extension a row adds; 0 outside the rows.
UINT ExtensionIdForSaveType(int nType);
// The file-name box after the type list moved: the extension goes, an empty
// name becomes "*", then pszExt is added. FALSE when it does not fit (unchanged).
BOOL RetypeFileName(LPSTR pszName, int cchName, LPCSTR pszExt);

// The string id telling an engine file result; 0 for success.
UINT FileResultTextId(int nResult);
