// Clean Audio Disk: the search for unused audio files and the dialog.
#include "audio/files/cleandisk.h"
#include "audio/files/bundle.h"
#include <windowsx.h>
#include <mmsystem.h>
#include <algorithm>
#include <string.h>
#include "orvutil.h"
#include "orvfile.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_songfile.h"
#include "res_audiofiles.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "core/song.h"
#include "core/songfile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/fonts.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

// Finds audio files in the engine's wave folder that no scanned song names, and runs a modal
// dialog to list, play and delete them. Find walks the scan roots for songs, collects the audio
// paths they name and subtracts these from the folder's listing. The rest fills the list box, from
// which Play, Delete and Delete All then read their paths. Paths on both sides go through Lower,
// because the subtraction compares them byte by byte. Playback uses the MCI alias "wave"; its end
// or stop comes back as a notification, which closes the device and restores the buttons.
static std::vector<std::string> s_roots;
// Set from a press of Play until playback is stopped, ends or fails to start. While it is set, the
// Play button works as Stop.
static BOOL s_bCleanPlaying;

void SetCleanScanRoots(const std::vector<std::string>& roots)
{
    s_roots = roots;
}

static std::string Lower(std::string s)
{
    // An empty string has no first character to convert. The parameter is a copy, so the change in
    // place does not reach the caller's string.
    if (!s.empty())
        CharLowerBuff(&s[0], (DWORD)s.size());
    return s;
}

// Callback for GETAUDIOFILEREFERENCES; pv is the vector handed over beside it. A file named by
// several songs is added each time, which the set difference in FindUnusedAudioFiles tolerates.
static void AddRef(void* pv, LPCSTR pszFile)
{
    static_cast<std::vector<std::string>*>(pv)->push_back(Lower(pszFile));
}

// An empty path stays empty: a lone backslash would mean the root of the current drive.
static std::string WithSlash(const std::string& s)
{
    return !s.empty() && s.back() != '\\' ? s + "\\" : s;
}

// Reads the folder's own songs first, then calls itself for each subfolder and adds up the counts.
// Both loops skip entries with continue, which in a do-while still runs the FindNextFile test, so
// the walk moves on.
int ScanSongFilesForAudio(const std::string& sDir, std::vector<std::string>* pRefs, HWND hwndStatus)
{
    std::string sBase = WithSlash(sDir);
    int nCount = 0;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((sBase + "*.wrk").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string sPath = Lower(sBase + fd.cFileName);
            // Counted before the open, so that songs that cannot be read are in the count too.
            nCount++;
            CRAWDISKFILE file;
            // Starts as a failure, so that a song that cannot be opened gets the same message as
            // one that cannot be read.
            int nResult = SEQRES_NOFILE;
            if (file.OPEN(sPath.c_str(), CFILE::modeRead)) {
                nResult = CSEQ::GETAUDIOFILEREFERENCES(&file, AddRef, pRefs, sPath == g_szSongPath);
                file.CLOSE();
            }
            if (nResult != SEQRES_SUCCESS) {
                char szText[512];
                int n = LoadString(GetModuleHandle(NULL), IDS_CLEAN_UNREADABLE, szText, sizeof szText);
                // LoadString returned the length of the text, so the path goes right behind it and
                // is cut to what is left of the buffer.
                lstrcpyn(szText + n, sPath.c_str(), (int)sizeof szText - n);
                ErrorMsgHelp(szText, IDM_FILE_CLEANAUDIODISK);
            }
        } while (FindNextFile(h, &fd));
        FindClose(h);
    }
    h = FindFirstFile((sBase + "*.*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // folder links may lead back up the tree: they are not followed
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                !strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, ".."))
                continue;
            std::string sSub = sBase + fd.cFileName;
            if (hwndStatus)
                SetWindowText(hwndStatus, Lower(sSub).c_str());
            nCount += ScanSongFilesForAudio(sSub, pRefs, hwndStatus);
        } while (FindNextFile(h, &fd));
        FindClose(h);
    }
    return nCount;
}

// Roots set beforehand replace the drive search. Otherwise the letters A to Z are tried and those
// of fixed drives kept, so a song on a network or removable drive does not count as a user of an
// audio file.
static std::vector<std::string> ScanRoots()
{
    if (!s_roots.empty())
        return s_roots;
    std::vector<std::string> roots;
    for (char c = 'A'; c <= 'Z'; c++) {
        char szRoot[4] = { c, ':', '\\', 0 };
        if (GetDriveType(szRoot) == DRIVE_FIXED)
            roots.push_back(szRoot);
    }
    return roots;
}

std::vector<std::string> FindUnusedAudioFiles(HWND hwndStatus)
{
    CTempCursor wait;
    BeginWaitCursor(&wait);
    std::vector<std::string> refs, found;
    for (const std::string& sRoot : ScanRoots())
        ScanSongFilesForAudio(sRoot, &refs, hwndStatus);
    char szDir[256];
    // Without a wave folder nothing is found and the result is empty, whatever references were
    // collected.
    if (CAUDFILESYS::GETWAVEFILEDIR(szDir, sizeof szDir) && CAUDFILESYS::SETCURRENTDIR(szDir)) {
        if (CAUDFILEENUM* pEnum = CAUDFILESYS::ENUMFILES()) {
            // The names are joined to the folder, to match the full paths in refs.
            for (LPCSTR psz = pEnum->FIRST(); psz; psz = pEnum->NEXT())
                if (strcmp(psz, ".") && strcmp(psz, ".."))
                    found.push_back(Lower(WithSlash(szDir) + psz));
            delete pEnum;
        }
    }
    std::sort(refs.begin(), refs.end());
    std::sort(found.begin(), found.end());
    std::vector<std::string> unused;
    // Both inputs must be sorted the same way for this. With a, b, c found and b, b, d referred
    // to, a and c remain: the repeated b and the d that is not in the folder change nothing.
    std::set_difference(found.begin(), found.end(), refs.begin(), refs.end(), std::back_inserter(unused));
    EndTempCursor(&wait);
    return unused;
}

// ---------------------------------------------------------------------------
// The dialog

static void EnableFileButtons(HWND hDlg, BOOL bOn)
{
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_PLAY), bOn);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETE), bOn);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETEALL), bOn);
}

// Brings the dialog back from playing to idle, both on the MCI notification and when playback
// cannot start. The file buttons can be enabled without a look at the list, since Play is itself
// enabled only while files are listed.
static void EndCleanPreview(HWND hDlg)
{
    s_bCleanPlaying = FALSE;
    mciSendString("close wave", NULL, 0, NULL);
    char sz[32];
    LoadString(GetModuleHandle(NULL), IDS_WAVE_PLAY, sz, sizeof sz);
    SetDlgItemText(hDlg, IDC_CLEAN_PLAY, sz);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_FIND), TRUE);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETE), TRUE);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETEALL), TRUE);
}

static BOOL CALLBACK SetFontOf(HWND hwnd, LPARAM lParam)
{
    SendMessage(hwnd, WM_SETFONT, (WPARAM)lParam, FALSE);
    return TRUE;
}

static BOOL CleanOnInit(HWND hDlg, HWND, LPARAM)
{
    CENTERWINDOW(hDlg, TRUE);
    if (HFONT hfont = (HFONT)SendMessage(hDlg, WM_GETFONT, 0, 0))
        EnumChildWindows(hDlg, SetFontOf, (LPARAM)hfont);
    // Must come after the loop over the child windows, which would put the plain font back on the
    // warning.
    if (g_hfontBold)
        SendDlgItemMessage(hDlg, IDC_CLEAN_WARNING, WM_SETFONT, (WPARAM)g_hfontBold, FALSE);
    EnableFileButtons(hDlg, FALSE);
    s_bCleanPlaying = FALSE;
    return TRUE;
}

static void CleanOnFind(HWND hDlg)
{
    // The scan reads songs from disk, so audio named only in the unsaved song would be listed as
    // unused. Declining to save therefore ends the dialog instead of scanning.
    if (g_nChanges && !SaveChangesFirst(hDlg)) {
        EndDialog(hDlg, 1);
        return;
    }
    SetFocus(hDlg);
    HWND hwndList = GetDlgItem(hDlg, IDC_CLEAN_LIST);
    ListBox_ResetContent(hwndList);
    std::vector<std::string> unused = FindUnusedAudioFiles(GetDlgItem(hDlg, IDC_CLEAN_STATUS));
    for (const std::string& s : unused)
        ListBox_AddString(hwndList, s.c_str());
    ListBox_SetCurSel(hwndList, 0);
    EnableFileButtons(hDlg, !unused.empty());
    char szFmt[64], sz[80];
    LoadString(GetModuleHandle(NULL), IDS_CLEAN_FOUND, szFmt, sizeof szFmt);
    // A format of at most 63 characters and a number of at most 11 make 74, which fits in the 80
    // with the closing null.
    wsprintf(sz, szFmt, (int)unused.size());
    SetDlgItemText(hDlg, IDC_CLEAN_STATUS, sz);
}

static void CleanOnPlay(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_CLEAN_LIST);
    int i = ListBox_GetCurSel(hwndList);
    char szFile[MAX_PATH] = "";
    // LB_GETTEXT takes no buffer size, so the length is checked first: 259 characters and the null
    // just fill the buffer.
    if (i >= 0 && ListBox_GetTextLen(hwndList, i) < (int)sizeof szFile)
        ListBox_GetText(hwndList, i, szFile);
    SetFocus(hwndList);
    if (s_bCleanPlaying) {
        // The device is still open after this. The notification asked for here leads to
        // EndCleanPreview, which closes it and restores the Play text and the other buttons.
        mciSendString("stop wave notify", NULL, 0, hDlg);
        s_bCleanPlaying = FALSE;
        return;
    }
    s_bCleanPlaying = TRUE;
    char sz[32];
    LoadString(GetModuleHandle(NULL), IDS_WAVE_STOP, sz, sizeof sz);
    SetDlgItemText(hDlg, IDC_CLEAN_PLAY, sz);
    // The device holds the file open while it plays, and a new search would replace the list under
    // it, so these stay off until EndCleanPreview.
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_FIND), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETE), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_CLEAN_DELETEALL), FALSE);
    char szCmd[MAX_PATH + 40];
    wsprintf(szCmd, "open waveaudio!%s alias wave", szFile);
    if (mciSendString(szCmd, NULL, 0, NULL) != 0) {
        ErrorMsgId(IDS_WAVE_CANNOTPLAY);
        EndCleanPreview(hDlg);
    } else if (mciSendString("play wave notify", NULL, 0, hDlg) != 0) {
        EndCleanPreview(hDlg);
    }
    SetFocus(hwndList);
}

static void CleanOnDelete(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_CLEAN_LIST);
    int i = ListBox_GetCurSel(hwndList);
    char szFile[MAX_PATH];
    if (i < 0 || ListBox_GetTextLen(hwndList, i) >= (int)sizeof szFile)
        return;
    ListBox_GetText(hwndList, i, szFile);
    // The entry goes only after its file is gone; when the deletion fails, the list and the
    // selection stay as they were.
    if (!CAUDFILESYS::DELETE(szFile))
        return;
    ListBox_DeleteString(hwndList, i);
    // The next entry has moved up to index i and gets the selection. After the last of three is
    // deleted, i is 2 and n is 2, so index 1 is selected.
    int n = ListBox_GetCount(hwndList);
    if (n == 0)
        EnableFileButtons(hDlg, FALSE);
    else
        ListBox_SetCurSel(hwndList, i < n ? i : n - 1);
}

static void CleanOnDeleteAll(HWND hDlg)
{
    char szText[128];
    LoadString(GetModuleHandle(NULL), IDS_CLEAN_DELETEALL, szText, sizeof szText);
    if (MsgBoxOkCancel(hDlg, szText, MB_ICONEXCLAMATION, 0) != IDOK)
        return;
    HWND hwndList = GetDlgItem(hDlg, IDC_CLEAN_LIST);
    // Works on index 0 throughout, as each removal moves the rest up. The first file that cannot
    // be deleted ends the loop, and it stays listed with those after it.
    for (int n = ListBox_GetCount(hwndList); n > 0; n--) {
        char szFile[MAX_PATH];
        if (ListBox_GetTextLen(hwndList, 0) >= (int)sizeof szFile)
            break;
        ListBox_GetText(hwndList, 0, szFile);
        if (!CAUDFILESYS::DELETE(szFile))
            break;
        ListBox_DeleteString(hwndList, 0);
    }
    // Off even when files remain after an early end; the next Find that lists files turns them on
    // again.
    EnableFileButtons(hDlg, FALSE);
    SetFocus(hDlg);
}

static void CleanOnCommand(HWND hDlg, int id, HWND, UINT nNotify)
{
    switch (id) {
    case IDC_CLEAN_FIND: CleanOnFind(hDlg); break;
    case IDC_CLEAN_PLAY: if (nNotify == BN_CLICKED) CleanOnPlay(hDlg); break;
    case IDC_CLEAN_DELETE: CleanOnDelete(hDlg); break;
    case IDC_CLEAN_DELETEALL: CleanOnDeleteAll(hDlg); break;
    case IDC_CLEAN_HELP: PostMessage(g_hwndFrame, WMU_CONTEXTHELP, GetHelpContext(), 0); break;
    case IDOK:
    case IDCANCEL:
        if (s_bCleanPlaying)
            mciSendString("stop wave", NULL, 0, NULL);
        // Sent whatever the flag says: after a press of Stop the flag is already off, while the
        // device stays open until its notification arrives. With no device open the command just
        // fails, and the result is ignored.
        mciSendString("close wave", NULL, 0, NULL);
        s_bCleanPlaying = FALSE;
        EndDialog(hDlg, 1);
        break;
    }
}

static INT_PTR CALLBACK CleanDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return CleanOnInit(hDlg, (HWND)wParam, lParam);
    case WM_COMMAND: CleanOnCommand(hDlg, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return TRUE;
    // The status in wParam is not looked at: playback that ended, was stopped or failed is cleaned
    // up in the same way.
    case MM_MCINOTIFY: EndCleanPreview(hDlg); return TRUE;
    }
    return FALSE;
}

short CleanAudioDiskDlg()
{
    INT_PTR n = DialogBox(GetModuleHandle(NULL), IDD_CLEANAUDIODISK, g_hwndFrame, CleanDlgProc);
    return n == -1 ? 0 : 1;
}
