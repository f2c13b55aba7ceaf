// The first-run transfer of an older installation's configuration.
#include "shell/helpers/inifile.h"
#include <string.h>
#include <set>
#include <utility>
#include "orvutil.h"
#include "shell/dialogs/msgbox.h"
#include "app/frame/oldinipath.h"
#include "app/frame/oldinisearch.h"
#include "shell/dialogs/progress.h"
#include "shell/viewbase/tempcursor.h"
#include "resource.h"

// Directories are identified by volume and file index, so a symbolic link or
// junction that leads back up the tree is not entered a second time; the depth
// and time limits cover file systems that give no identity and trees too big
// to walk at start-up.
static const int s_nMaxSearchDepth = 8;
static const DWORD s_dwMaxSearchMs = 15000;

// The state one search carries through its recursion and across drives. The result pointers refer
// to the caller's buffers, which must outlive the search. Once end leaves OLDINI_COMPLETE nothing
// sets it back, and every level unwinds on it. visited holds pairs of volume serial number and
// file index.
struct OldIniSearch {
    LPCSTR pszProgramDir;
    LPCSTR pszPattern;
    LPSTR pszBestDir;
    int cchBestDir;
    int* pnBestDate;
    CPTRARRAY* pList;
    OldIniSearchBounds bounds;
    DWORD dwStart;
    OldIniSearchEnd end;
    std::set<std::pair<DWORD, ULONGLONG>> visited;
};

OldIniSearchBounds DefaultOldIniBounds()
{
    return OldIniSearchBounds{ s_nMaxSearchDepth, s_dwMaxSearchMs, NULL, NULL, NULL };
}

static DWORD SearchClock(const OldIniSearch& s)
{
    // dwStart must come from the same clock, since GoOnSearching subtracts the two.
    return s.bounds.pfnNow ? s.bounds.pfnNow() : GetTickCount();
}

// FALSE once the search is to end: time out, or cancelled
static BOOL GoOnSearching(OldIniSearch& s, LPCSTR pszDir)
{
    // The first reason to stop is kept, and the cancel callback is not called again after it.
    if (s.end != OLDINI_COMPLETE)
        return FALSE;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
    // 0x200, or 512 ms.
    if (SearchClock(s) - s.dwStart >= s.bounds.dwMaxMs)
        s.end = OLDINI_TIMEOUT;
    else if (s.bounds.pfnCancel && s.bounds.pfnCancel(pszDir, s.bounds.pContext))
        s.end = OLDINI_CANCELLED;
    return s.end == OLDINI_COMPLETE;
}

// FALSE when the directory was seen before
static BOOL MarkVisited(OldIniSearch& s, LPCSTR pszDir)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a directory. Access 0 asks for its
    // attributes only, and the full sharing flags keep the handle from getting in the way of other
    // programs.
    HANDLE h = CreateFile(pszDir, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    // A directory that cannot be identified counts as new, so it is still searched.
    if (h == INVALID_HANDLE_VALUE) return TRUE;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL bKnown = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!bKnown) return TRUE;
    ULONGLONG ullIndex = ((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    // insert reports in second whether the pair was new, so test and marking are one step.
    return s.visited.insert({ info.dwVolumeSerialNumber, ullIndex }).second;
}

// the DOS date word of a find record, as a signed number
static int DosDateOf(const WIN32_FIND_DATA& fd)
{
    FILETIME ftLocal;
    WORD wDate = 0, wTime = 0;
    if (!FileTimeToLocalFileTime(&fd.ftLastWriteTime, &ftLocal) ||
        !FileTimeToDosDateTime(&ftLocal, &wDate, &wTime))
        return 0;
    // The word holds years since 1980 times 512, plus month times 32, plus day, so a later day
    // gives a larger number: 5 March 1999 is 19 * 512 + 3 * 32 + 5 = 9829. The time of day is
    // dropped, and a failed conversion gives 0.
    return (short)wDate;
}

// pszDir ends with a backslash
static void ExamineIniFiles(OldIniSearch& s, LPCSTR pszDir)
{
    char szSearch[MAX_PATH];
    if (!JoinOldIniPath(szSearch, pszDir, s.pszPattern)) return;
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szSearch, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        // In a do-while loop continue goes to the condition, so FindNextFile still advances past a
        // skipped entry.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!IsOldIniCandidate(fd.cFileName, pszDir, s.pszProgramDir)) continue;
        // The list takes ownership of this heap copy, which EmptyCandidateList deletes later; if
        // ADD refuses it, it must be deleted here. The directory is added once for each accepted
        // file.
        CSTRING* pDir = new CSTRING(pszDir);
        if (pDir->ISEMPTY() || s.pList->ADD(pDir) < 0) {
            delete pDir;
            continue;
        }
        int nDate = DosDateOf(fd);
        // Strictly greater, so among files of the same day the one found first stays the best.
        // Date and directory change together, and a file dated 0 is listed but cannot beat the
        // callers' start value of 0.
        if (nDate > *s.pnBestDate) {
            *s.pnBestDate = nDate;
            lstrcpyn(s.pszBestDir, pszDir, s.cchBestDir);
        }
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

// Searches one directory and then, through recursion, those below it. pszSubdir is the path under
// the drive, NULL for the root; each level builds its full path anew from the two.
static void SearchOldIniFiles(OldIniSearch& s, LPCSTR pszDrive, LPCSTR pszSubdir, int nDepth)
{
    char szDir[MAX_PATH];
    if (!OldIniSearchDir(szDir, pszDrive, pszSubdir)) return;
    // The root has depth 0, so a limit of 8 admits nine levels. The order matters: MarkVisited
    // comes last, so a directory turned away for its depth is not recorded and can still be
    // entered by a shorter route.
    if (nDepth > s.bounds.nMaxDepth || !GoOnSearching(s, szDir) || !MarkVisited(s, szDir)) return;

    ExamineIniFiles(s, szDir);

    char szAll[MAX_PATH];
    JoinOldIniPath(szAll, szDir, "*");      // OldIniSearchDir left room for it
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szAll, &fd);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Without this test the search would enter the directory itself and its parent again.
        if (!lstrcmp(fd.cFileName, ".") || !lstrcmp(fd.cFileName, "..")) continue;
        char szSub[MAX_PATH];
        if (!OldIniSubdir(szSub, pszSubdir, fd.cFileName)) continue;
        SearchOldIniFiles(s, pszDrive, szSub, nDepth + 1);
    } while (s.end == OLDINI_COMPLETE && FindNextFile(hFind, &fd));
    // The loop tests s.end before asking for another entry, so after a stop deep in the tree each
    // level on the way up still closes its own find handle.
    FindClose(hFind);
}

void FindOldIniFiles(LPCSTR pszProgramDir, LPCSTR pszDrive, LPCSTR pszSubdir, LPCSTR pszPattern,
                     LPSTR pszBestDir, int cchBestDir, int* pnBestDate, CPTRARRAY* pList)
{
    // the search path stays in the ANSI set: Win32 file functions take ANSI names
    OldIniSearchBounds bounds = DefaultOldIniBounds();
    // The initialisers go by position and must follow the field order of OldIniSearch.
    // GetTickCount serves directly because the default bounds set no clock of their own.
    OldIniSearch s{ pszProgramDir, pszPattern, pszBestDir, cchBestDir, pnBestDate, pList, bounds,
                    GetTickCount(), OLDINI_COMPLETE, {} };
    SearchOldIniFiles(s, pszDrive, pszSubdir, 0);
}

OldIniSearchEnd FindOldIniFilesOn(LPCSTR pszProgramDir, const std::vector<std::string>& drives,
                                  LPCSTR pszPattern, const OldIniSearchBounds& bounds,
                                  LPSTR pszBestDir, int cchBestDir, int* pnBestDate,
                                  CPTRARRAY* pList)
{
    OldIniSearch s{ pszProgramDir, pszPattern, pszBestDir, cchBestDir, pnBestDate, pList, bounds,
                    0, OLDINI_COMPLETE, {} };
    // Set only now because SearchClock needs the bounds already in s. The start is taken once, so
    // the time limit covers all drives together, and the shared visited set also spans them.
    s.dwStart = SearchClock(s);
    for (const std::string& sDrive : drives) {
        SearchOldIniFiles(s, sDrive.c_str(), NULL, 0);
        if (s.end != OLDINI_COMPLETE) break;
    }
    return s.end;
}

// the host path a drive maps to under Wine; empty when there is none
static std::string HostPathOf(LPCSTR pszRoot)
{
    typedef char* (CDECL * PFNUNIXNAME)(LPCWSTR);
    // Looked up at run time because only Wine's kernel32 exports this function; on Windows the
    // pointer is NULL and the result is empty.
    PFNUNIXNAME pfn = (PFNUNIXNAME)(void*)GetProcAddress(GetModuleHandle("kernel32"),
                                                         "wine_get_unix_file_name");
    WCHAR wszRoot[8];
    if (!pfn || !MultiByteToWideChar(CP_ACP, 0, pszRoot, -1, wszRoot, 8)) return "";
    char* psz = pfn(wszRoot);
    if (!psz) return "";
    std::string s(psz);
    // Wine allocates the returned name on the process heap and leaves it to the caller to free,
    // hence the copy into s first.
    HeapFree(GetProcessHeap(), 0, psz);
    return s;
}

std::vector<std::string> SearchableDrives()
{
    std::vector<std::string> drives;
    DWORD dwMask = GetLogicalDrives();
    for (int nDrive = 0; nDrive < 26; nDrive++) {
        // Bit 0 stands for A:, so a mask of 0x0C yields C: and D:.
        if (!(dwMask & (1u << nDrive))) continue;
        char szRoot[] = "A:\\";
        szRoot[0] = (char)('A' + nDrive);
        BOOL bFixed = GetDriveType(szRoot) == DRIVE_FIXED;     // network drives are DRIVE_REMOTE
        std::string sHost = bFixed ? HostPathOf(szRoot) : "";
        if (!IsSearchableDrive(bFixed, sHost.empty() ? NULL : sHost.c_str())) continue;
        // GetDriveType needs the trailing backslash, but the list keeps just the two characters,
        // such as "C:".
        drives.push_back(std::string(szRoot, 2));
    }
    return drives;
}

void EmptyCandidateList(CPTRARRAY* pList)
{
    // The array holds plain pointers, so the strings must be deleted through their real type
    // before REMOVEALL drops the pointers.
    for (int i = 0; i < pList->GETCOUNT(); i++)
        delete (CSTRING*)pList->GETAT(i);
    pList->REMOVEALL();
}

// ---------------------------------------------------------------------------
// "INIUPGRADE": the choice among the candidates

struct IniUpgradeDlg {
    const CPTRARRAY* pList;
    LPCSTR pszPreselect;
    LPSTR pszChosen;
    int cchChosen;
};

// The measuring callback for CompactPathMiddle. The context is a device context, and widths depend
// on the font selected in it, so callers select the control's font first.
static int DcTextWidth(LPCSTR psz, int cch, void* pContext)
{
    SIZE size = {};
    GetTextExtentPoint32((HDC)pContext, psz, cch, &size);
    return size.cx;
}

static BOOL StartsWithIgnoringCase(LPCSTR psz, LPCSTR pszStart)
{
    int cch = lstrlen(pszStart);
    // The count for psz is capped at its own length, so a path shorter than pszStart is not read
    // past its end.
    return CompareString(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, psz, lstrlen(psz) < cch ? lstrlen(psz) : cch,
                         pszStart, cch) == CSTR_EQUAL;
}

// Long paths share their start: each entry shows its end, the middle cut, and
// keeps the index of its full path.
static void IniUpgradeOnInit(HWND hwnd, IniUpgradeDlg* pDlg)
{
    // Later messages get only the window, so IniUpgradeDlgProc fetches the pointer back from here.
    SetWindowLongPtr(hwnd, DWLP_USER, (LONG_PTR)pDlg);
    CENTERWINDOW(hwnd, TRUE);
    HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
    RECT rc;
    GetClientRect(hwndList, &rc);
    // the text's margin, and the scroll bar that a long list will bring
    int cxMax = rc.right - 4;
    int cyItem = (int)SendMessage(hwndList, LB_GETITEMHEIGHT, 0, 0);
    // The list is still empty and its client width does not yet allow for the bar: 20 entries of
    // 16 pixels need 320, so in a list 200 high the width is reduced beforehand.
    if (cyItem > 0 && pDlg->pList->GETCOUNT() * cyItem > rc.bottom)
        cxMax -= GetSystemMetrics(SM_CXVSCROLL);
    HDC hdc = GetDC(hwndList);
    HGDIOBJ hfontOld = SelectObject(hdc, (HFONT)SendMessage(hwndList, WM_GETFONT, 0, 0));
    LRESULT iSel = LB_ERR;
    for (int i = 0; i < pDlg->pList->GETCOUNT(); i++) {
        LPCSTR pszPath = ((const CSTRING*)pDlg->pList->GETAT(i))->GETTEXT();
        char szShown[MAX_PATH + 8];
        CompactPathMiddle(pszPath, cxMax, DcTextWidth, hdc, szShown, sizeof szShown);
        LRESULT iItem = SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)szShown);
        if (iItem < 0) continue;
        // The shown text may be shortened and a failed insertion shifts the positions, so the
        // index into pList is the reliable way back to the full path.
        SendMessage(hwndList, LB_SETITEMDATA, (WPARAM)iItem, (LPARAM)i);
        if (iSel == LB_ERR && *pDlg->pszPreselect && StartsWithIgnoringCase(pszPath, pDlg->pszPreselect))
            iSel = iItem;
    }
    // The old font has to go back in before the context is released.
    SelectObject(hdc, hfontOld);
    ReleaseDC(hwndList, hdc);
    if (iSel != LB_ERR) SendMessage(hwndList, LB_SETCURSEL, (WPARAM)iSel, 0);
}

static void IniUpgradeTakeSelection(HWND hwnd, IniUpgradeDlg* pDlg)
{
    HWND hwndList = GetDlgItem(hwnd, IDC_INIUPGRADE_LIST);
    LRESULT iSel = SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    LRESULT i = iSel == LB_ERR ? LB_ERR : SendMessage(hwndList, LB_GETITEMDATA, (WPARAM)iSel, 0);
    // LB_ERR is negative, so without a selection this test fails, the buffer stays empty as
    // ChooseOldConfigDir left it, and the dialog still closes with IDOK.
    if (i >= 0 && i < pDlg->pList->GETCOUNT()) {
        LPCSTR pszPath = ((const CSTRING*)pDlg->pList->GETAT((int)i))->GETTEXT();
        // A path that does not fit with its terminator is left out rather than cut, since a
        // shortened path would name another directory.
        if (lstrlen(pszPath) < pDlg->cchChosen) lstrcpy(pDlg->pszChosen, pszPath);
    }
    EndDialog(hwnd, IDOK);
}

static INT_PTR CALLBACK IniUpgradeDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    IniUpgradeDlg* pDlg = (IniUpgradeDlg*)GetWindowLongPtr(hwnd, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        // DWLP_USER is not set yet at this point, so the pointer comes from lParam.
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
    // DialogBoxParam returns 0 or -1 when the dialog could not run; Cancel returns IDCANCEL, which
    // is positive, and has already cleared the buffer. dlg may live on the stack because the call
    // is modal.
    if (DialogBoxParam(GetModuleHandle(NULL), IDD_INIUPGRADE, hwndOwner, IniUpgradeDlgProc,
                       (LPARAM)&dlg) <= 0)
        pszChosen[0] = 0;
}

// ---------------------------------------------------------------------------
// The transfer

void CopyOldConfig(LPCSTR pszOldDir, LPCSTR pszProgramDir)
{
    // The first entry must stay first: the loop treats index 0 as the file that holds AudExtDLL.
    static const char* const s_apszFiles[] = { "WINMOLV.INI", "MASTER.INS", "ORVSEQ.INI", "INSTRMAP.INI" };
    char szAudExt[128];
    // Read before any copying, because the program's present setting is to survive and is written
    // back after the first file.
    GetIniString(NULL, "AudExtDLL", "", szAudExt, sizeof szAudExt, NULL);
    // With section, key and value all NULL this flushes the system's cached copy of the file, so
    // pending writes are on disk before the file is replaced.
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

// What PollSearchCancel remembers between calls. szTitle is both the caption it shows and the text
// FindSearchWindow looks for.
struct SearchPoll {
    char szTitle[128];
    DWORD dwLast;
    BOOL bShown;
    HWND hwnd;              // the search's window, once found
};

static BOOL CALLBACK FindSearchWindow(HWND hwnd, LPARAM lParam)
{
    SearchPoll* p = (SearchPoll*)lParam;
    char szTitle[128];
    if (!GetWindowText(hwnd, szTitle, sizeof szTitle) || lstrcmp(szTitle, p->szTitle))
        return TRUE;
    // Returning FALSE ends the enumeration at the first window whose title matches.
    p->hwnd = hwnd;
    return FALSE;
}

// the folder as it fits the status line of the search's window
static void FitSearchText(HWND hwnd, LPCSTR pszDir, LPSTR pszShown, int cchShown)
{
    HWND hwndStatus = hwnd ? GetDlgItem(hwnd, IDC_ONGOING_STATUS) : NULL;
    RECT rc;
    // Before the window is known there is nothing to measure against, so the path is copied and
    // cut at the end if too long.
    if (!hwndStatus || !GetClientRect(hwndStatus, &rc)) {
        lstrcpyn(pszShown, pszDir, cchShown);
        return;
    }
    HDC hdc = GetDC(hwndStatus);
    HGDIOBJ hfontOld = SelectObject(hdc, (HFONT)SendMessage(hwndStatus, WM_GETFONT, 0, 0));
    CompactPathMiddle(pszDir, rc.right - 4, DcTextWidth, hdc, pszShown, cchShown);
    SelectObject(hdc, hfontOld);
    ReleaseDC(hwndStatus, hdc);
}

// The search's window: shows where it is, keeps the program answering, and
// offers Cancel. The folder shown changes at most ten times a second, or
// drawing would take longer than searching.
static BOOL PollSearchCancel(LPCSTR pszDir, void* pContext)
{
    SearchPoll* p = (SearchPoll*)pContext;
    DWORD dwNow = GetTickCount();
    BOOL bRedraw = !p->bShown || dwNow - p->dwLast >= 100;
    char szShown[MAX_PATH + 8] = "";
    if (bRedraw) {
        p->dwLast = dwNow;
        FitSearchText(p->hwnd, pszDir, szShown, sizeof szShown);
    }
    BOOL bFirst = !p->bShown;
    p->bShown = TRUE;
    // Called on every poll, even without a new text, because its return value is how Cancel is
    // noticed.
    if (ShowOngoingProcess(NULL, p->szTitle, bRedraw ? szShown : NULL, 0) == 2)     // 2: Cancel
        return TRUE;
    // with another program in front the window is placed behind it, hidden:
    // before the frame exists it is the program's only window, so it comes up
    if (bFirst) {
        EnumThreadWindows(GetCurrentThreadId(), FindSearchWindow, (LPARAM)p);
        // bShown is already set, so the window is not looked for again; later texts then take the
        // unmeasured path of FitSearchText.
        if (!p->hwnd) return FALSE;
        if (!IsWindowVisible(p->hwnd))
            SetWindowPos(p->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        // The first text was made without a window to measure, so it is fitted and shown again,
        // and this call can report Cancel too.
        FitSearchText(p->hwnd, pszDir, szShown, sizeof szShown);
        return ShowOngoingProcess(NULL, p->szTitle, szShown, 0) == 2;
    }
    return FALSE;
}

BOOL TransferOldConfig()
{
    return TransferOldConfigFrom(SearchableDrives());
}

// Asks first, searches the drives, lets the user pick a directory and confirm, then copies. TRUE
// means CopyOldConfig was run, not that each file was copied.
BOOL TransferOldConfigFrom(const std::vector<std::string>& drives)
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
    int nBestDate = 0;
    // The callback works on this variable through pContext, so it must stay alive until the search
    // returns.
    SearchPoll poll = {};
    LoadString(hInst, IDS_FIRST_RUN_SEARCHING, poll.szTitle, sizeof poll.szTitle);
    OldIniSearchBounds bounds = DefaultOldIniBounds();
    bounds.pfnCancel = PollSearchCancel;
    bounds.pContext = &poll;
    OldIniSearchEnd end = FindOldIniFilesOn(szProgramDir, drives, "*.ini", bounds,
                                            szBestDir, sizeof szBestDir, &nBestDate, &list);
    ShowOngoingProcess(NULL, NULL, NULL, 0);

    BOOL bCopied = FALSE;
    char szChosen[256] = "";
    // Only a cancelled search skips the choice; after a time-out the candidates found so far are
    // still offered.
    if (end == OLDINI_CANCELLED) {
        // the user stopped it: nothing more to ask
    } else if (nBestDate <= 0) {
        ErrorMsgId(IDS_FIRST_RUN_NONE);
    } else {
        ChooseOldConfigDir(NULL, &list, szBestDir, szChosen, sizeof szChosen);
        if (szChosen[0]) {
            // Room for the longest format and both paths: 256 + 2 * 260 = 776 bytes, below the
            // 1024 that wsprintf writes at most.
            char szFormat[256], szConfirm[256 + 2 * MAX_PATH];
            LoadString(hInst, IDS_FIRST_RUN_CONFIRM, szFormat, sizeof szFormat);
            // The resource string must take two strings in this order, the old directory and then
            // the program's.
            wsprintf(szConfirm, szFormat, szChosen, szProgramDir);
            if (AppMessageBox(NULL, szConfirm, szTitle, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, NULL) == IDOK) {
                CopyOldConfig(szChosen, szProgramDir);
                bCopied = TRUE;
            }
        }
    }
    // Each way out after the search passes here, so the list's strings are freed and the wait
    // cursor ended whatever the user chose.
    EmptyCandidateList(&list);
    EndTempCursor(&cursor);
    return bCopied;
}
