// The first-run transfer of an older installation's configuration.
#include "shell/helpers/inifile.h"
#include <string.h>
#include <set>
#include <utility>
#include "orvutil.h"
#include "shell/dialogs/msgbox.h"
#include "shell/frame/oldinipath.h"
#include "shell/viewbase/tempcursor.h"
#include "resource.h"

// Directories are identified by volume and file index, so a symbolic link or
// junction that leads back up the tree is not entered a second time; the depth
// limit covers file systems that give no identity.
static const int s_nMaxSearchDepth = 32;

// State shared by all levels of one FindOldIniFiles call. The pointers are borrowed from the
// caller: the best directory and date can carry over from one drive to the next, while visited
// starts empty in each call.
struct OldIniSearch {
    LPCSTR pszProgramDir;
    LPCSTR pszPattern;
    LPSTR pszBestDir;
    int cchBestDir;
    int* pnBestDate;
    CPTRARRAY* pList;
    std::set<std::pair<DWORD, ULONGLONG>> visited;
};

// FALSE when the directory was seen before
static BOOL MarkVisited(OldIniSearch& s, LPCSTR pszDir)
{
    // Access 0 is enough to query a directory's identity, and CreateFile opens a directory only
    // with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h = CreateFile(pszDir, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    // A directory that cannot be opened or identified counts as new, so it is still searched; only
    // the depth limit bounds a loop through such directories.
    if (h == INVALID_HANDLE_VALUE) return TRUE;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL bKnown = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!bKnown) return TRUE;
    ULONGLONG ullIndex = ((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return s.visited.insert({ info.dwVolumeSerialNumber, ullIndex }).second;
}

// the DOS date word of a find record, as a signed number
static int DosDateOf(const WIN32_FIND_DATA& fd)
{
    // The date word holds the years since 1980, the month and the day: 15 March 2024 is 44 * 512 +
    // 3 * 32 + 15 = 22639. A failed conversion gives 0, which cannot beat a best date that starts
    // at 0.
    FILETIME ftLocal;
    WORD wDate = 0, wTime = 0;
    if (!FileTimeToLocalFileTime(&fd.ftLastWriteTime, &ftLocal) ||
        !FileTimeToDosDateTime(&ftLocal, &wDate, &wTime))
        return 0;
    return (short)wDate;
}

// pszDir ends with a backslash
static void ExamineIniFiles(OldIniSearch& s, LPCSTR pszDir)
{
    char szSearch[MAX_PATH];
    // A directory too long to take the pattern has its files skipped, but SearchOldIniFiles still
    // goes on to its subdirectories.
    if (!JoinOldIniPath(szSearch, pszDir, s.pszPattern)) return;
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szSearch, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        // In a do-while loop, continue jumps to the FindNextFile condition, so a skipped entry
        // still advances the search.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!IsOldIniCandidate(fd.cFileName, pszDir, s.pszProgramDir)) continue;
        // The list takes over the string once ADD succeeds, and EmptyCandidateList deletes it
        // later. If ADD fails or the string came out empty, it has to be deleted here.
        CSTRING* pDir = new CSTRING(pszDir);
        if (pDir->ISEMPTY() || s.pList->ADD(pDir) < 0) {
            delete pDir;
            continue;
        }
        int nDate = DosDateOf(fd);
        // The strict comparison keeps the directory found first when two files have the same date;
        // the time of day plays no part.
        if (nDate > *s.pnBestDate) {
            *s.pnBestDate = nDate;
            lstrcpyn(s.pszBestDir, pszDir, s.cchBestDir);
        }
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

// Examines a directory's own files, then recurses into its subdirectories. pszSubdir is relative
// to the drive and has no backslash at either end; NULL stands for the root. Each active level
// keeps its find handle open until its subdirectories are done.
static void SearchOldIniFiles(OldIniSearch& s, LPCSTR pszDrive, LPCSTR pszSubdir, int nDepth)
{
    char szDir[MAX_PATH];
    if (!OldIniSearchDir(szDir, pszDrive, pszSubdir)) return;
    // Depths 0 to 32 pass, which makes 33 levels. The depth is tested first, so a directory beyond
    // the limit is not recorded as visited.
    if (nDepth > s_nMaxSearchDepth || !MarkVisited(s, szDir)) return;

    ExamineIniFiles(s, szDir);

    char szAll[MAX_PATH];
    JoinOldIniPath(szAll, szDir, "*");      // OldIniSearchDir left room for it
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szAll, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!lstrcmp(fd.cFileName, ".") || !lstrcmp(fd.cFileName, "..")) continue;
        char szSub[MAX_PATH];
        if (!OldIniSubdir(szSub, pszSubdir, fd.cFileName)) continue;
        SearchOldIniFiles(s, pszDrive, szSub, nDepth + 1);
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

// Adds to *pList and improves on *pnBestDate without resetting either, so one set of variables can
// serve several drives. The caller must set *pnBestDate beforehand and free the strings with
// EmptyCandidateList.
void FindOldIniFiles(LPCSTR pszProgramDir, LPCSTR pszDrive, LPCSTR pszSubdir, LPCSTR pszPattern,
                     LPSTR pszBestDir, int cchBestDir, int* pnBestDate, CPTRARRAY* pList)
{
    // the search path stays in the ANSI set: Win32 file functions take ANSI names
    OldIniSearch s{ pszProgramDir, pszPattern, pszBestDir, cchBestDir, pnBestDate, pList, {} };
    SearchOldIniFiles(s, pszDrive, pszSubdir, 0);
}

// Deletes the strings that ExamineIniFiles allocated before the list drops its pointers; in the
// reverse order nothing could reach them any more.
void EmptyCandidateList(CPTRARRAY* pList)
{
    for (int i = 0; i < pList->GETCOUNT(); i++)
        delete (CSTRING*)pList->GETAT(i);
    pList->REMOVEALL();
}

// ---------------------------------------------------------------------------
// "INIUPGRADE": the choice among the candidates

struct IniUpgradeDlg {
    const CPTRARRAY* pList;
    LPCSTR pszPreselect;
    // The caller's buffer; if it is empty when the dialog ends, nothing was chosen.
    LPSTR pszChosen;
    int cchChosen;
};

static void IniUpgradeOnInit(HWND hwnd, IniUpgradeDlg* pDlg)
{
    SetWindowLongPtr(hwnd, DWLP_USER, (LONG_PTR)pDlg);
    CENTERWINDOW(hwnd, TRUE);
    HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
    for (int i = 0; i < pDlg->pList->GETCOUNT(); i++)
        SendMessage(hwndList, LB_ADDSTRING, 0,
                    (LPARAM)((const CSTRING*)pDlg->pList->GETAT(i))->GETTEXT());
    // Index -1 starts the search at the first entry. The match is by prefix and ignores case; if
    // there is none, the list opens without a selection.
    LRESULT iSel = SendMessage(hwndList, LB_FINDSTRING, (WPARAM)-1, (LPARAM)pDlg->pszPreselect);
    if (iSel != LB_ERR) SendMessage(hwndList, LB_SETCURSEL, (WPARAM)iSel, 0);
}

static void IniUpgradeTakeSelection(HWND hwnd, IniUpgradeDlg* pDlg)
{
    HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
    LRESULT iSel = SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    // LB_GETTEXTLEN leaves out the terminator, hence the strict < below. With no selection, or a
    // text that does not fit, pszChosen stays empty although the dialog ends with IDOK, so callers
    // must test the string.
    LRESULT cch = iSel == LB_ERR ? LB_ERR : SendMessage(hwndList, LB_GETTEXTLEN, (WPARAM)iSel, 0);
    if (cch != LB_ERR && cch < pDlg->cchChosen)
        SendMessage(hwndList, LB_GETTEXT, (WPARAM)iSel, (LPARAM)pDlg->pszChosen);
    EndDialog(hwnd, IDOK);
}

static INT_PTR CALLBACK IniUpgradeDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Still NULL until IniUpgradeOnInit has stored the pointer, which is why WM_INITDIALOG takes
    // it from lParam instead.
    IniUpgradeDlg* pDlg = (IniUpgradeDlg*)GetWindowLongPtr(hwnd, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        IniUpgradeOnInit(hwnd, (IniUpgradeDlg*)lParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            IniUpgradeTakeSelection(hwnd, pDlg);
            return TRUE;
        case IDCANCEL:
            pDlg->pszChosen[0] = 0;
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case IDC_INIUPGRADE_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) IniUpgradeTakeSelection(hwnd, pDlg);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void ChooseOldConfigDir(HWND hwndOwner, const CPTRARRAY* pList, LPCSTR pszPreselect,
                        LPSTR pszChosen, int cchChosen)
{
    pszChosen[0] = 0;
    IniUpgradeDlg dlg{ pList, pszPreselect ? pszPreselect : "", pszChosen, cchChosen };
    // A result of 0 or -1 means the dialog could not be run. Cancel returns the positive IDCANCEL,
    // and its handler has already emptied the buffer.
    if (DialogBoxParam(GetModuleHandle(NULL), IDD_INIUPGRADE, hwndOwner, IniUpgradeDlgProc,
                       (LPARAM)&dlg) <= 0)
        pszChosen[0] = 0;
}

// ---------------------------------------------------------------------------
// The transfer

void CopyOldConfig(LPCSTR pszOldDir, LPCSTR pszProgramDir)
{
    // WINMOLV.INI has to stay first, because the i == 0 step in the loop belongs to it.
    static const char* const s_apszFiles[] = { "WINMOLV.INI", "MASTER.INS", "ORVSEQ.INI", "INSTRMAP.INI" };
    char szAudExt[128];
    // Read before any copying, so that this installation's AudExtDLL can be put back over the
    // value that arrives with the old file.
    GetIniString(NULL, "AudExtDLL", "", szAudExt, sizeof szAudExt, NULL);
    // With all three names NULL this call writes no entry; it makes Windows flush its cached copy
    // of the file.
    WritePrivateProfileString(NULL, NULL, NULL, GetIniFile());
    for (int i = 0; i < (int)(sizeof s_apszFiles / sizeof s_apszFiles[0]); i++) {
        char szFrom[MAX_PATH], szTo[MAX_PATH];
        if (!JoinOldIniPath(szFrom, pszOldDir, s_apszFiles[i]) ||
            !JoinOldIniPath(szTo, pszProgramDir, s_apszFiles[i]))
            continue;
        // copy failures are not reported: the old installation may lack some files
        VERBACKUPFILE(szTo);
        COPYFILE(szFrom, szTo);
        if (i == 0) {
            // the system's cache would otherwise answer from the file before the copy
            WritePrivateProfileString(NULL, NULL, NULL, GetIniFile());
            WriteIniString(NULL, "AudExtDLL", szAudExt, NULL);
        }
    }
}

// Asks, searches the drives, lets the user choose, confirms and then copies. TRUE means that
// CopyOldConfig ran, not that each file was copied. Once the search has begun, all paths lead to
// the clean-up at the end, which frees the candidates and ends the wait cursor.
BOOL TransferOldConfig()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szText[256], szTitle[64];
    LoadString(hInst, IDS_FIRST_RUN_SEARCH, szText, sizeof szText);
    LoadString(hInst, IDS_APP_TITLE, szTitle, sizeof szTitle);
    if (AppMessageBox(NULL, szText, szTitle, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, NULL) != IDOK)
        return FALSE;

    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    char szProgramDir[MAX_PATH];
    MAKEEXEPATHNAME(NULL, szProgramDir, sizeof szProgramDir, "");

    CPTRARRAY list;
    char szBestDir[256] = "";
    // Kept outside the drive loop, so the newest file on all the drives searched decides the
    // preselected directory.
    int nBestDate = 0;
    for (int nDrive = 0; nDrive < 26; nDrive++) {
        char szRoot[] = "A:\\";
        szRoot[0] = (char)('A' + nDrive);
        // Removable, optical and network drives are left out, as are letters with no drive.
        if (GetDriveType(szRoot) != DRIVE_FIXED) continue;
        char szDrive[] = "A:";
        szDrive[0] = szRoot[0];
        FindOldIniFiles(szProgramDir, szDrive, NULL, "*.ini", szBestDir, sizeof szBestDir, &nBestDate, &list);
    }

    BOOL bCopied = FALSE;
    char szChosen[256] = "";
    if (nBestDate <= 0) {
        ErrorMsgId(IDS_FIRST_RUN_NONE);
    } else {
        ChooseOldConfigDir(NULL, &list, szBestDir, szChosen, sizeof szChosen);
        if (szChosen[0]) {
            // wsprintf is given no buffer size, so the array has room for the format text and both
            // directories.
            char szFormat[256], szConfirm[256 + 2 * MAX_PATH];
            LoadString(hInst, IDS_FIRST_RUN_CONFIRM, szFormat, sizeof szFormat);
            wsprintf(szConfirm, szFormat, szChosen, szProgramDir);
            if (AppMessageBox(NULL, szConfirm, szTitle, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, NULL) == IDOK) {
                CopyOldConfig(szChosen, szProgramDir);
                bCopied = TRUE;
            }
        }
    }
    EmptyCandidateList(&list);
    EndTempCursor(&cursor);
    return bCopied;
}
