// The program's private INI file. A null section means the program's own
// section "WinMolv"; a null file means the INI file set by SetIniFile.
#pragma once
#include <windows.h>

class CPTRARRAY;

// With a path: the path, plus the name unless the path holds a '.' (so a
// directory must end with a backslash). Without: the name beside the program.
void SetIniFile(LPCSTR pszPath, LPCSTR pszName);
LPCSTR GetIniFile();

// A null value deletes the key; FALSE when the write failed. The user is told
// of the first failure after SetIniFile only, however many follow.
BOOL WriteIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile);
BOOL WriteIniInt(LPCSTR pszSection, LPCSTR pszKey, int nValue, LPCSTR pszFile);
BOOL WriteIniLong(LPCSTR pszSection, LPCSTR pszKey, LONG lValue, LPCSTR pszFile);
// the number of characters copied
int GetIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszBuf, int cchBuf,
                 LPCSTR pszFile);
int GetIniInt(LPCSTR pszSection, LPCSTR pszKey, int nDefault, LPCSTR pszFile);
LONG GetIniLong(LPCSTR pszSection, LPCSTR pszKey, LONG lDefault, LPCSTR pszFile);

// The first-run offer to take over an older installation's configuration.
// TRUE when files were copied.
BOOL TransferOldConfig();

// Searches pszDrive ("C:") from pszSubdir (NULL or "" for the root, no
// backslash at either end) downwards for files matching pszPattern named
// "winmolv.ini". Each directory holding one, other than pszProgramDir (which
// ends with a backslash), is added to pList as a new CSTRING* with its trailing
// backslash; the one with the latest DOS file date above *pnBestDate becomes
// pszBestDir (cchBestDir characters) and *pnBestDate. Directories are visited
// once each, so links that loop back cannot make the search endless.
void FindOldIniFiles(LPCSTR pszProgramDir, LPCSTR pszDrive, LPCSTR pszSubdir, LPCSTR pszPattern,
                     LPSTR pszBestDir, int cchBestDir, int* pnBestDate, CPTRARRAY* pList);

// The "INIUPGRADE" dialog: the candidates of pList, the entry beginning with
// pszPreselect selected. The chosen directory goes to pszChosen; empty on Cancel.
void ChooseOldConfigDir(HWND hwndOwner, const CPTRARRAY* pList, LPCSTR pszPreselect,
                        LPSTR pszChosen, int cchChosen);

// Backs up and replaces the program's WINMOLV.INI, MASTER.INS, ORVSEQ.INI and
// INSTRMAP.INI (in pszProgramDir, with its backslash) by those of pszOldDir,
// keeping the current AudExtDLL setting of the INI file.
void CopyOldConfig(LPCSTR pszOldDir, LPCSTR pszProgramDir);

// deletes the CSTRINGs of a candidate list and empties it
void EmptyCandidateList(CPTRARRAY* pList);
