// The dialogs of the file commands: the common Open and Save dialogs with the
// Save hook, the template list, File Options and the save-format question.
#include "core/songfile.h"
#include <string.h>
#include <windowsx.h>
#include <new>
#include "orvutil.h"
#include "tarvek.h"
#include "resource.h"
#include "core/songfilename.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/settings.h"

// While this is NULL the system's dialogs run. A function set here stays in force for both Open
// and Save until the next SetFileDialogFunc.
static PFNFILEDIALOG s_pfnFileDialog;

void SetFileDialogFunc(PFNFILEDIALOG pfn)
{
    s_pfnFileDialog = pfn;
}

BOOL RunFileDialog(OPENFILENAME* pofn, BOOL bSave)
{
    // A replacement gets the same filled OPENFILENAME as the system and must answer through it:
    // the path in lpstrFile, the chosen row in nFilterIndex, and FALSE for Cancel.
    if (s_pfnFileDialog)
        return s_pfnFileDialog(pofn, bSave);
    return bSave ? GetSaveFileName(pofn) : GetOpenFileName(pofn);
}

// what the Open and Save dialogs share: filters, title, start name and folder
struct FileDialogTexts {
    char szFilter[512], szTitle[64];
};

// ofn keeps pointers into t and pszPath, so both must live until the dialog has returned; the
// callers hold t as a local beside ofn. The whole of ofn is cleared here, so flags, filter row and
// hook have to be set after this call.
static void PrepareFileDialog(OPENFILENAME& ofn, FileDialogTexts& t, UINT idFilters, LPSTR pszPath, int cchPath,
                              UINT idTitle, LPCSTR pszInitial)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    LOADSTRINGLIST(hInst, idFilters, t.szFilter, sizeof t.szFilter);
    if (idTitle)
        LoadString(hInst, idTitle, t.szTitle, sizeof t.szTitle);
    // One buffer serves both ways: it brings the start name in and takes the chosen path out. A
    // start name longer than cchPath - 1 characters is cut.
    lstrcpyn(pszPath, pszInitial, cchPath);
    ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.lpstrFilter = t.szFilter;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = (DWORD)cchPath;
    ofn.lpstrInitialDir = g_szWorkDir;
    ofn.lpstrTitle = idTitle ? t.szTitle : NULL;
}

BOOL AskOpenFileName(LPSTR pszPath, int cchPath, UINT idTitle, LPCSTR pszInitial)
{
    OPENFILENAME ofn;
    FileDialogTexts t;
    PrepareFileDialog(ofn, t, IDS_OPEN_FILTERS, pszPath, cchPath, idTitle, pszInitial);
    ofn.nFilterIndex = 1;
    // The dialog adds this when the user types no extension. AskSaveFileName sets none, because
    // there the extension depends on the row chosen.
    ofn.lpstrDefExt = "wrk";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP;
    return RunFileDialog(&ofn, FALSE);
}

BOOL AskSaveFileName(LPSTR pszPath, int cchPath, UINT idTitle, LPCSTR pszInitial, int* pnType)
{
    OPENFILENAME ofn;
    FileDialogTexts t;
    PrepareFileDialog(ofn, t, IDS_SAVE_FILTERS, pszPath, cchPath, idTitle, pszInitial);
    // Filter rows count from 1, as the SAVETYPE_ values do, so the type passes in and out without
    // conversion. After Cancel *pnType keeps the row that was offered.
    ofn.nFilterIndex = (DWORD)*pnType;
    // no overwrite prompt here: the command asks once it knows the extension
    ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK;
    // A hook without OFN_EXPLORER makes the system show the old-style dialog, where hDlg in the
    // hook is the dialog itself. The hook's GetDlgItem calls on the name box, type list and Cancel
    // button depend on that.
    ofn.lpfnHook = SaveAsHookProc;
    if (!RunFileDialog(&ofn, TRUE))
        return FALSE;
    *pnType = (int)ofn.nFilterIndex;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The Save hook

// posted: the dialog's own handling of the type change comes first
enum { WMU_RETYPENAME = WM_APP + 0x105 };

// Carries the typed name from the selection change to the posted WMU_RETYPENAME. It is static
// because the hook has returned before that message arrives.
static char s_szRetypeName[MAX_PATH];

// The rectangle of a control in the dialog's client coordinates, as CreateWindow wants them for a
// child. A missing control gives an all-zero rectangle.
static RECT ChildRect(HWND hDlg, int id)
{
    RECT rc = {};
    if (HWND hwnd = GetDlgItem(hDlg, id)) {
        GetWindowRect(hwnd, &rc);
        MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
    }
    return rc;
}

// The added button takes its left edge and size from Cancel and its top from the reference
// control, so it follows the dialog's own layout.
static void SaveAsOnInitDialog(HWND hDlg)
{
    RECT rcCancel = ChildRect(hDlg, IDCANCEL), rcRef = ChildRect(hDlg, IDC_FILEDLG_TITLEREF);
    HWND hwndButton = CreateWindow("BUTTON", LOADSTRINGPTR(GetModuleHandle(NULL), IDS_SAVEAS_OPTIONS),
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                   rcCancel.left, rcRef.top, rcCancel.right - rcCancel.left,
                                   rcCancel.bottom - rcCancel.top, hDlg, (HMENU)(UINT_PTR)IDC_SAVEAS_OPTIONS,
                                   GetModuleHandle(NULL), NULL);
    if (hwndButton && g_hfontBold)
        SetWindowFont(hwndButton, g_hfontBold, FALSE);
}

// the list counts its rows from 0: two work-file rows, template, bundle, two MIDI rows
static void SaveAsOnRetype(HWND hDlg)
{
    // Indexed by list row, which is the SAVETYPE_ value less one: row 3 is SAVETYPE_BUNDLE, 4. A
    // change in the order of the save rows has to be made here too.
    static const UINT s_aidExt[] = { IDS_EXT_WORK, IDS_EXT_WORK, IDS_EXT_TEMPLATE, IDS_EXT_BUNDLE,
                                     IDS_EXT_MIDI, IDS_EXT_MIDI };
    int iRow = (int)SendDlgItemMessage(hDlg, IDC_FILEDLG_TYPES, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, so the lower bound also covers that case.
    if (iRow < 0 || iRow >= (int)(sizeof s_aidExt / sizeof s_aidExt[0]))
        return;
    // With "song.wrk" typed, ".wrk" goes and the row's extension takes its place. If the result
    // does not fit, the box keeps what the dialog put there.
    if (RetypeFileName(s_szRetypeName, sizeof s_szRetypeName, LOADSTRINGPTR(GetModuleHandle(NULL), s_aidExt[iRow])))
        SetDlgItemText(hDlg, IDC_FILEDLG_NAME, s_szRetypeName);
}

static void SaveAsOnOptions(HWND hDlg)
{
    // OK in File Options has already written to the song, and leaving the Save dialog does not
    // take that back, so its Cancel button now reads as Close.
    if (FileOptionsDlg(hDlg))
        SetDlgItemText(hDlg, IDCANCEL, LOADSTRINGPTR(GetModuleHandle(NULL), IDS_CLOSE));
    // Moves the focus off the button just pressed and back to the file list.
    if (HWND hwndFiles = GetDlgItem(hDlg, IDC_FILEDLG_FILES))
        SetFocus(hwndFiles);
}

UINT_PTR CALLBACK SaveAsHookProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        SaveAsOnInitDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_FILEDLG_TYPES && HIWORD(wParam) == CBN_SELCHANGE) {
            // the name as typed, before the dialog puts the type's pattern in its place
            GetDlgItemText(hDlg, IDC_FILEDLG_NAME, s_szRetypeName, sizeof s_szRetypeName);
            // Returning FALSE below lets the dialog handle the selection change first. The posted
            // message comes after that, so the rebuilt name replaces the pattern instead of being
            // overwritten by it.
            PostMessage(hDlg, WMU_RETYPENAME, 0, 0);
        } else if (LOWORD(wParam) == IDC_SAVEAS_OPTIONS && HIWORD(wParam) == BN_CLICKED) {
            SaveAsOnOptions(hDlg);
            return TRUE;
        }
        return FALSE;
    case WMU_RETYPENAME:
        SaveAsOnRetype(hDlg);
        return TRUE;
    // These seven messages have consecutive numbers in the order of the CTLCOLOR_ types, so the
    // subtraction gives 0 for a message box up to 6 for a static. The result is the brush the
    // dialog paints with.
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return (UINT_PTR)DefCtlColor(hDlg, (HDC)wParam, (HWND)lParam, (int)(msg - WM_CTLCOLORMSGBOX));
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The template list

// "NORMAL.TPL" is listed as "Normal"
static void TemplateEntryText(LPCSTR pszFile, LPSTR pszEntry, int cchEntry)
{
    // Steps for "NORMAL.TPL": cut at the last dot to "NORMAL", lowered to "normal", first letter
    // raised to "Normal". A file named only ".TPL" ends up empty, and FillTemplateList skips it.
    lstrcpyn(pszEntry, pszFile, cchEntry);
    if (char* pDot = strrchr(pszEntry, '.'))
        *pDot = 0;
    CharLower(pszEntry);
    if (*pszEntry)
        CharUpperBuff(pszEntry, 1);
}

static void FillTemplateList(HWND hwndList)
{
    char szPattern[MAX_PATH];
    // Joining an empty name just makes sure the directory ends with a backslash.
    if (!JoinPath(g_szStartDir, "", szPattern, sizeof szPattern))
        return;
    // the pattern string brings its own backslash
    LPCSTR pszPattern = LOADSTRINGPTR(GetModuleHandle(NULL), IDS_TEMPLATE_PATTERN);
    size_t cch = strlen(szPattern);
    // Both halves can bring a backslash; one is skipped so that the pattern does not hold two in a
    // row.
    if (cch && szPattern[cch - 1] == '\\' && *pszPattern == '\\')
        pszPattern++;
    // Equality is refused as well, since the terminator needs the last byte.
    if (cch + strlen(pszPattern) >= sizeof szPattern)
        return;
    strcat(szPattern, pszPattern);
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        char szEntry[MAX_PATH];
        TemplateEntryText(fd.cFileName, szEntry, sizeof szEntry);
        // The search ignores case, so files whose names differ only in extension or case share one
        // entry.
        if (*szEntry && SendMessage(hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)szEntry) == LB_ERR)
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)szEntry);
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

static void NewUpdateOk(HWND hDlg)
{
    BOOL bChosen = SendDlgItemMessage(hDlg, IDC_NEW_LIST, LB_GETCURSEL, 0, 0) != LB_ERR;
    EnableWindow(GetDlgItem(hDlg, IDOK), bChosen);
}

// the chosen entry into a new block, whose pointer becomes the field's value
static void NewOnOk(HWND hDlg)
{
    // Needs the dialog's record with the name as its first field. Without a record, a selection or
    // memory, the field keeps its former value.
    DlgRecord* pRec = DlgRecordOf(hDlg);
    HWND hwndList = GetDlgItem(hDlg, IDC_NEW_LIST);
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (!pRec || i == LB_ERR)
        return;
    int cch = (int)SendMessage(hwndList, LB_GETTEXTLEN, (WPARAM)i, 0);
    if (cch < 0)
        return;
    // LB_GETTEXTLEN leaves out the terminator, hence the extra byte.
    char* pszName = new (std::nothrow) char[cch + 1];
    if (!pszName)
        return;
    SendMessage(hwndList, LB_GETTEXT, (WPARAM)i, (LPARAM)pszName);
    // The field owns its block, so its value must be 0 or a char array from new[]. The old block
    // is freed only once the new one is filled.
    delete[] (char*)pRec->pFields[0].lValue;
    pRec->pFields[0].lValue = (LONG_PTR)pszName;
}

static BOOL NewOnInitDialog(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_NEW_LIST);
    FillTemplateList(hwndList);
    LPCSTR pszNormal = LOADSTRINGPTR(GetModuleHandle(NULL), IDS_TEMPLATE_NORMAL);
    LRESULT i = SendMessage(hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)pszNormal);
    // The normal template is offered even when no such file was found, so there is an entry to
    // select on a bare start folder.
    if (i == LB_ERR)
        i = SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pszNormal);
    SendMessage(hwndList, LB_SETCURSEL, (WPARAM)i, 0);
    NewUpdateOk(hDlg);
    // nothing to choose between: as if OK were pressed at once
    if (SendMessage(hwndList, LB_GETCOUNT, 0, 0) == 1) {
        // The name has to be stored before the dialog ends, because it is read from the list box.
        // Ending during WM_INITDIALOG means the dialog is never shown.
        NewOnOk(hDlg);
        EndDialog(hDlg, TRUE);
    }
    return TRUE;
}

LRESULT CALLBACK NewTemplateDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return NewOnInitDialog(hDlg);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_NEW_LIST) {
            if (HIWORD(wParam) == LBN_SELCHANGE)
                NewUpdateOk(hDlg);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                PostMessage(hDlg, WM_COMMAND, IDOK, 0);
            return 0;
        }
        // The choice is stored first, and then IDOK still goes on to DlgDefaultProc like other
        // commands. A double click takes the same way through the posted IDOK.
        if (LOWORD(wParam) == IDOK)
            NewOnOk(hDlg);
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// File Options and the save-format question

BOOL FileOptionsDlg(HWND hwndParent)
{
    static DlgField s_aOptionFields[] = { { IDC_FILEOPTIONS_MARKMIDI, FK_CHECK, 0, 0, 0 } };
    if (!g_pSeq)
        return FALSE;
    // The record is static, but it is refilled from the song on each call, so no setting carries
    // over from another song.
    s_aOptionFields[0].lValue = g_pSeq->GETMARKMIDI();
    if (!DoFieldDialog(hwndParent, IDD_FILEOPTIONS, s_aOptionFields, 1, NULL))
        return FALSE;
    g_pSeq->SETMARKMIDI(s_aOptionFields[0].lValue != 0);
    // OK counts as a change to the song even when the check box was left as it was.
    CountSongChange();
    return TRUE;
}

// A field value of 0 stands for the new format and is also the starting value, so that one is
// offered first. On Cancel *pbNewFormat is left untouched.
BOOL AskSaveFormat(BOOL* pbNewFormat)
{
    // the last answer is offered again within the run
    static DlgField s_aFormatFields[] = {
        { IDC_SAVEFORMAT_NEW, FK_RADIO, 0, IDC_SAVEFORMAT_NEW, IDC_SAVEFORMAT_OLD }
    };
    MessageBeep(0);
    if (!DoFieldDialog(GetActiveWindow(), IDD_SAVE_FORMAT, s_aFormatFields, 1, NULL))
        return FALSE;
    *pbNewFormat = s_aFormatFields[0].lValue == 0;
    return TRUE;
}
