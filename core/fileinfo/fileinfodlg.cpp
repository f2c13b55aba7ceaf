/*
 * Runs the dialog that shows and edits the song's descriptive texts, and gives other code read
 * access to them. OnFileInfo refreshes the statistics and opens it; setup copies the texts into
 * the controls, and edits only raise s_bChanged. OK or Print writes everything back to the song if
 * that flag is set. Printing waits in s_bPrintRequested until the dialog has closed.
 */
#include "core/fileinfo/fileinfodlg.h"
#include "core/fileinfo/fileinfoprint.h"
#include "views/print/print.h"
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "res_fileinfo.h"
#include "core/fileinfo/filestats.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/view.h"

static const char s_szPlacement[] = "FILEINFO";

// the edit fields and the song's texts they show
static const struct { WORD wId; int nInfo; } s_aTexts[] = {
    { IDC_FILEINFO_TITLE, SEQINFO_TITLE },          { IDC_FILEINFO_SUBTITLE, SEQINFO_SUBTITLE },
    { IDC_FILEINFO_INSTRUCTIONS, SEQINFO_INSTRUCTIONS }, { IDC_FILEINFO_AUTHOR, SEQINFO_AUTHOR },
    { IDC_FILEINFO_COPYRIGHT, SEQINFO_COPYRIGHT },  { IDC_FILEINFO_KEYWORDS, SEQINFO_KEYWORDS },
    { IDC_FILEINFO_COMMENTS, SEQINFO_COMMENTS },
};

// OnFileInfo sets the starting value before each run. The result is read from the check box itself
// in StoreFileInfo.
static DlgField s_aInfoFields[] = {
    { IDC_FILEINFO_POPUP, FK_CHECK, 0, 0, 0 },
};

static BOOL s_bChanged;
static BOOL s_bPrintRequested;

// Without a song the answer is an empty string, so GetSongTitleOrName can look at the first
// character.
static LPCSTR SongInfo(int n) { return g_pSeq ? g_pSeq->GETINFO(n) : ""; }
LPCSTR GetSongTitle() { return SongInfo(SEQINFO_TITLE); }
LPCSTR GetSongSubtitle() { return SongInfo(SEQINFO_SUBTITLE); }
LPCSTR GetSongInstructions() { return SongInfo(SEQINFO_INSTRUCTIONS); }
LPCSTR GetSongAuthor() { return SongInfo(SEQINFO_AUTHOR); }
LPCSTR GetSongCopyright() { return SongInfo(SEQINFO_COPYRIGHT); }
LPCSTR GetSongKeywords() { return SongInfo(SEQINFO_KEYWORDS); }
LPCSTR GetSongComments() { return SongInfo(SEQINFO_COMMENTS); }

LPCSTR GetSongTitleOrName()
{
    LPCSTR psz = GetSongTitle();
    return *psz ? psz : GetSongDisplayName(TRUE);
}

// the whole text of a control, however long
static std::string ControlText(HWND hwnd)
{
    // Windows may report more characters than there are, so the string is cut to the copied length
    // afterwards. The + 1 makes room for the terminating zero.
    int cch = GetWindowTextLength(hwnd);
    std::string s(cch + 1, '\0');
    GetWindowText(hwnd, &s[0], cch + 1);
    s.resize(lstrlen(s.c_str()));
    return s;
}

static void FileInfoOnSize(HWND hDlg)
{
    HWND hwndComments = GetDlgItem(hDlg, IDC_FILEINFO_COMMENTS);
    RECT rcClient, rc;
    GetClientRect(hDlg, &rcClient);
    GetWindowRect(hwndComments, &rc);
    MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
    // The right margin equals the left: a client width of 400 with the box at 10 gives 380. A
    // window too small for the box gives 0 instead of a negative size.
    int cx = rcClient.right - 2 * rc.left;
    int cy = rcClient.bottom - rc.top - GetSystemMetrics(SM_CYHSCROLL) * 3 / 4;
    SetWindowPos(hwndComments, NULL, 0, 0, cx > 0 ? cx : 0, cy > 0 ? cy : 0, SWP_NOMOVE | SWP_NOZORDER);
}

static void FileInfoPlace(HWND hDlg)
{
    RECT rc;
    GetWindowRect(hDlg, &rc);
    const int kUnset = PLACEMENT_SYSDEFAULT;
    int nShow = SW_SHOWNORMAL, x = kUnset, y = kUnset;
    // These are defaults which a saved placement overwrites. On a screen 1080 high the height is
    // 945, and without a saved position y becomes (1080 - 945) / 2 = 67.
    int cx = rc.right - rc.left, cy = GetSystemMetrics(SM_CYSCREEN) * 7 / 8;
    ReadWindowPlacement(s_szPlacement, &nShow, &x, &y, &cx, &cy);
    if (x == kUnset || y == kUnset) {
        x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
    }
    SetWindowPos(hDlg, NULL, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (nShow == SW_SHOWMAXIMIZED)
        ShowWindow(hDlg, SW_SHOWMAXIMIZED);
}

static BOOL FileInfoOnInit(HWND hDlg)
{
    SetDlgItemText(hDlg, IDC_FILEINFO_PATH, *g_szSongPath ? g_szSongPath : g_szUntitled);
    for (const auto& t : s_aTexts)
        SetDlgItemText(hDlg, t.wId, SongInfo(t.nInfo));
    // Enter starts a new line in the comments
    HWND hwndComments = GetDlgItem(hDlg, IDC_FILEINFO_COMMENTS);
    SetWindowLong(hwndComments, GWL_STYLE, GetWindowLong(hwndComments, GWL_STYLE) | ES_WANTRETURN);
    // Printing needs the main window as owner; over another popup the button is disabled.
    EnableWindow(GetDlgItem(hDlg, IDC_FILEINFO_PRINT), GetParent(hDlg) == g_hwndFrame);
    FileInfoPlace(hDlg);
    FileInfoOnSize(hDlg);
    s_bChanged = FALSE;     // setting the texts above sent change notifications
    return TRUE;
}

// Writes all the texts, changed or not, since s_bChanged does not tell which one was edited.
// OnFileInfo has made sure that g_pSeq exists.
static void StoreFileInfo(HWND hDlg)
{
    g_pSeq->m_bPopUpInfo = IsDlgButtonChecked(hDlg, IDC_FILEINFO_POPUP) ? 1 : 0;
    for (const auto& t : s_aTexts)
        g_pSeq->SETINFO(t.nInfo, ControlText(GetDlgItem(hDlg, t.wId)).c_str());
}

static LRESULT FileInfoOnCommand(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int id = LOWORD(wParam), nNotify = HIWORD(wParam);
    switch (id) {
    case IDC_FILEINFO_PRINT:
        s_bPrintRequested = TRUE;
        [[fallthrough]];     // Print stores like OK
    case IDOK:
        // Nothing to store: FALSE keeps OnFileInfo from counting a song change, while a print
        // request still goes through.
        if (!s_bChanged) {
            EndDialog(hDlg, FALSE);
            return 0;
        }
        StoreFileInfo(hDlg);
        // Passes IDOK on instead of the real id, so that Print closes the dialog the way OK does.
        return DlgDefaultProc(hDlg, msg, IDOK, lParam);
    case IDC_FILEINFO_STATS:
        ShowFileStats(hDlg);
        return 0;
    case IDC_FILEINFO_POPUP:
        if (nNotify == BN_CLICKED)
            s_bChanged = TRUE;
        break;
    default:
        if (nNotify == EN_CHANGE)
            s_bChanged = TRUE;
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

static void FileInfoOnDestroy(HWND hDlg)
{
    if (!g_bRememberWindows)
        return;
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement requires the length to be filled in beforehand.
    wp.length = sizeof wp;
    if (GetWindowPlacement(hDlg, &wp))
        WriteWindowPlacement(s_szPlacement, &wp);
}

LRESULT CALLBACK FileInfoDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return FileInfoOnInit(hDlg);
    case WM_SIZE:       FileInfoOnSize(hDlg); return 0;
    case WM_COMMAND:    return FileInfoOnCommand(hDlg, msg, wParam, lParam);
    case WM_DESTROY:    FileInfoOnDestroy(hDlg); break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL OnFileInfo()
{
    if (!g_pSeq)
        return FALSE;
    UpdateFileStats(FALSE, g_pSeq);
    s_bPrintRequested = FALSE;
    s_aInfoFields[0].lValue = g_pSeq->m_bPopUpInfo != 0;
    // If another popup is already open over the frame, it becomes the owner, so the dialog appears
    // above it.
    HWND hwndOwner = g_hwndFrame ? GetLastActivePopup(g_hwndFrame) : NULL;
    BOOL bOk = DoFieldDialog(hwndOwner, IDD_FILEINFO, s_aInfoFields, 1, FileInfoDlgProc);
    if (bOk)
        CountSongChange();
    // Runs after the dialog is gone, because the preview takes over the main window. If that
    // window is still disabled, as under another modal dialog, a beep is the only answer.
    if (s_bPrintRequested) {
        if (g_hwndFrame && IsWindowEnabled(g_hwndFrame))
            PrintPreview(PrintFileInfo);
        else
            MessageBeep(0);
    }
    return bOk;
}
