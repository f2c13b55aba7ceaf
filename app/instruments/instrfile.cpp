// MASTER.INS at start and after Define Instruments, import and export of
// instrument definitions in .ins files, and the picker of the definitions to import.
#include "app/instruments/instruments.h"
#include <commdlg.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "res_instruments.h"
#include "res_startup.h"
#include "core/songfile.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"

// Moves instrument definitions between .ins files and the engine, which does the parsing and
// writing; the code here picks paths, guards the master file and reports failures.
// ReadMasterInstruments decides whether WriteMasterInstruments may later write, through
// s_bMasterKeptInPlace. Import runs in steps: ask for a file, read its titles, let the user narrow
// that set in a dialog, then import what is left in it. This buffer keeps the folder of the last
// import or export for the next file dialog.
static char s_szInstrumentDir[MAX_PATH];
// MASTER.INS did not read and could not be moved aside: it is never written over
static BOOL s_bMasterKeptInPlace;
// The filter list must end in two zeros: the written one and the one the compiler adds to the
// literal.
static const char s_szFilter[] = "Instrument Files (*.ins)\0*.ins\0";

// The lValue holds the title set while the dialog runs: its init handler reads the titles from it
// and OK writes the chosen ones back.
static DlgField s_aSelectFields[] = {
    { IDC_INSSELECT_LIST, FK_OWN19, 0, 0, 0 },
};

LPCSTR GetInstrumentDirectory() { return s_szInstrumentDir; }

// the first of "MASTER.BAD", "MASTER1.BAD" .. "MASTER99.BAD" that is not there
static BOOL FreeAsideName(LPSTR psz, int cch)
{
    // Round 0 tries the plain name and rounds 1 to 99 the numbered ones. A name counts as free
    // when its attributes cannot be read. The longest, "MASTER99.BAD", takes 13 of the 16 bytes.
    for (int i = 0; i < 100; i++) {
        char szName[16];
        if (i) snprintf(szName, sizeof szName, "MASTER%d.BAD", i);
        else snprintf(szName, sizeof szName, "MASTER.BAD");
        InstrumentFilePath(szName, psz, cch);
        if (*psz && GetFileAttributes(psz) == INVALID_FILE_ATTRIBUTES) return TRUE;
    }
    *psz = 0;
    return FALSE;
}

void ReadMasterInstruments()
{
    char szPath[MAX_PATH];
    InstrumentFilePath("MASTER.INS", szPath, sizeof szPath);
    // Cleared on each read, so the block on writing reflects the latest attempt.
    s_bMasterKeptInPlace = FALSE;
    if (*szPath && SEQREADINSTRUMENTFILE(szPath))
        return;
    // With no file there is nothing to protect. The flag stays FALSE and the next close of Define
    // Instruments creates one.
    if (!*szPath || GetFileAttributes(szPath) == INVALID_FILE_ATTRIBUTES) {
        ErrorMsgId(IDS_NO_MASTER_INS);
        return;
    }
    // the file holds the user's definitions even when it does not read: the
    // next close of Define Instruments would write the built-in ones over it
    char szAside[MAX_PATH];
    // MoveFile fails rather than replace an existing file, so an earlier file set aside is not
    // lost even if the name was taken in the meantime.
    if (FreeAsideName(szAside, sizeof szAside) && MoveFile(szPath, szAside)) {
        ErrorMsgIdArg(IDS_MASTERINS_KEPTASIDE, szAside);
        return;
    }
    s_bMasterKeptInPlace = TRUE;
    ErrorMsgIdArg(IDS_MASTERINS_UNREAD, szPath);
}

BOOL WriteMasterInstruments()
{
    char szPath[MAX_PATH];
    InstrumentFilePath("MASTER.INS", szPath, sizeof szPath);
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // The tests run left to right, so a missing path or a protected file stops before the engine
    // opens anything, and both are reported as a failed write.
    BOOL bWritten = *szPath && !s_bMasterKeptInPlace && SEQWRITEINSTRUMENTFILE(szPath);
    // Ended before the error box, so that the user does not answer it under a wait cursor.
    EndTempCursor(&wait);
    if (!bWritten)
        ErrorMsgIdArg(IDS_MASTERINS_WRITEFAILED, *szPath ? szPath : "MASTER.INS");
    return bWritten;
}

static void RememberDirectory(LPCSTR pszPath)
{
    const char* pSlash = strrchr(pszPath, '\\');
    // Keeps what stands before the last backslash: "C:\Songs\a.ins" gives 8 characters,
    // "C:\Songs". A path without one clears the folder, and one too long for the buffer leaves the
    // old folder in place.
    size_t n = pSlash ? (size_t)(pSlash - pszPath) : 0;
    if (n >= sizeof s_szInstrumentDir) return;
    memcpy(s_szInstrumentDir, pszPath, n);
    s_szInstrumentDir[n] = 0;
}

// Returns TRUE with the chosen path in pszPath. Opening demands an existing file, while saving
// asks before replacing one.
static BOOL AskInstrumentFile(HWND hDlg, BOOL bSave, UINT idTitle, LPSTR pszPath, int cchPath)
{
    char szTitle[128];
    LoadString(GetModuleHandle(NULL), idTitle, szTitle, sizeof szTitle);
    *pszPath = 0;
    // The empty braces zero the fields not set below, which the common dialogs read as not used.
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hDlg;
    ofn.lpstrFilter = s_szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = (DWORD)cchPath;
    // NULL leaves the starting folder to Windows until a first import or export has set one.
    ofn.lpstrInitialDir = s_szInstrumentDir[0] ? s_szInstrumentDir : NULL;
    ofn.lpstrTitle = szTitle;
    ofn.Flags = (bSave ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST) | OFN_SHOWHELP | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "ins";
    return RunFileDialog(&ofn, bSave);
}

void ImportInstruments(HWND hDlg)
{
    char szPath[MAX_PATH];
    if (!AskInstrumentFile(hDlg, FALSE, IDS_INSTR_IMPORT, szPath, sizeof szPath)) return;
    // The set has two roles: it is filled with the titles in the file, and after the dialog it
    // holds just the ones to import.
    CSEQSTRINGSET titles;
    if (!SEQREADINSTRUMENTTITLES(szPath, &titles)) {
        ErrorMsgIdArg(IDS_INSTR_READFAILED, szPath);
        return;
    }
    if (titles.ISEMPTY()) {
        ErrorMsgId(IDS_INSTR_NOTITLES);
        return;
    }
    // Cancel returns before the engine has changed anything and before the folder is remembered.
    if (!InstrumentSelectDialog(hDlg, szPath, &titles)) return;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    BOOL bOk = SEQIMPORTINSTRUMENTS(szPath, &titles);
    EndTempCursor(&wait);
    if (!bOk) ErrorMsgIdArg(IDS_INSTR_IMPORTFAILED, szPath);
    // Remembered even when the import failed, as the user is likely to look in the same folder
    // again.
    RememberDirectory(szPath);
}

void ExportInstrument(HWND hDlg)
{
    CINSTRUMENT* p = GetSelectedInstrument(hDlg);
    if (!p) return;
    char szPath[MAX_PATH];
    if (!AskInstrumentFile(hDlg, TRUE, IDS_INSTR_EXPORT, szPath, sizeof szPath)) return;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // The instrument is passed by name, not by pointer, so the engine looks it up itself.
    BOOL bOk = SEQEXPORTINSTRUMENT(szPath, p->GETNAME());
    EndTempCursor(&wait);
    if (!bOk) ErrorMsgIdArg(IDS_INSTR_EXPORTFAILED, szPath);
    RememberDirectory(szPath);
}

static void EnableSelectOk(HWND hDlg)
{
    // LB_GETSELCOUNT counts rows in a multiple-selection box and gives -1 on error, so the test is
    // for more than zero.
    EnableWindow(GetDlgItem(hDlg, IDOK), SendDlgItemMessage(hDlg, IDC_INSSELECT_LIST, LB_GETSELCOUNT, 0, 0) > 0);
}

static BOOL InstrumentSelectOnInitDialog(HWND hDlg)
{
    CTempCursor wait;
    BeginWaitCursor(&wait);
    const CSEQSTRINGSET* pTitles = (const CSEQSTRINGSET*)s_aSelectFields[0].lValue;
    HWND hwndList = GetDlgItem(hDlg, IDC_INSSELECT_LIST);
    for (int i = 0; pTitles && i < pTitles->GETCOUNT(); i++)
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pTitles->GETAT(i));
    SendMessage(hwndList, LB_SETTOPINDEX, 0, 0);
    // Rows start unselected, so OK is disabled until the first pick.
    EnableSelectOk(hDlg);
    EndTempCursor(&wait);
    return TRUE;
}

static void InstrumentSelectOnOk(HWND hDlg)
{
    CSEQSTRINGSET* pTitles = (CSEQSTRINGSET*)s_aSelectFields[0].lValue;
    HWND hwndList = GetDlgItem(hDlg, IDC_INSSELECT_LIST);
    // The set can be emptied first because the chosen titles are read back from the list box. With
    // A, B and C listed and A and C selected, the set ends up as A and C.
    pTitles->REMOVEALL();
    int nCount = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < nCount; i++) {
        if (SendMessage(hwndList, LB_GETSEL, i, 0) <= 0) continue;
        std::vector<char> s((size_t)SendMessage(hwndList, LB_GETTEXTLEN, i, 0) + 1, 0);
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)s.data());
        pTitles->ADD(s.data());
    }
}

static LRESULT CALLBACK InstrumentSelectDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return InstrumentSelectOnInitDialog(hDlg);
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_INSSELECT_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) EnableSelectOk(hDlg);
            return 0;
        case IDOK:
            // An IDOK with nothing selected is dropped here, whatever sent it, and the dialog
            // stays open. Otherwise the set is rewritten before DlgDefaultProc handles the
            // message.
            if (SendDlgItemMessage(hDlg, IDC_INSSELECT_LIST, LB_GETSELCOUNT, 0, 0) <= 0) return 0;
            InstrumentSelectOnOk(hDlg);
            break;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL InstrumentSelectDialog(HWND hwndOwner, LPCSTR pszPath, CSEQSTRINGSET* pTitles)
{
    (void)pszPath;
    s_aSelectFields[0].lValue = (LONG_PTR)pTitles;
    BOOL bOk = DoFieldDialog(hwndOwner, "InstrumentSelect", s_aSelectFields, 1, InstrumentSelectDlgProc);
    // The set is owned by the caller, for an import a local variable, so the pointer must not
    // outlive the dialog.
    s_aSelectFields[0].lValue = 0;
    return bOk;
}
