/*
 * Connects the groove library to the program's windows. GrooveInitLibrary installs message boxes
 * as the library's hooks and sets the groove directory, which the list fillers and the upgrade
 * pass then read back. The two fillers rebuild a combo box from that directory or from one library
 * and restore the user's choice through SelectKept.
 */
#include "core/groove/groovelists.h"
#include <string.h>
#include <string>
#include "resource.h"
#include "core/clipboard/clipsong.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/inifile.h"

static std::string LoadText(UINT id)
{
    char sz[256];
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    return sz;
}

static std::string WithName(UINT id, const char* pszPath)
{
    char sz[512];
    wsprintf(sz, LoadText(id).c_str(), pszPath);
    return sz;
}

static bool AskOverwriteNewer(const char* pszPath)
{
    return MsgBoxOkCancel(g_hwndFrame, WithName(IDS_GROOVE_NEWER, pszPath).c_str(), MB_ICONEXCLAMATION,
                          HELPCTX_GROOVE) == IDOK;
}

static void TellCannotModify(const char* pszPath) { ErrorMsg(WithName(IDS_GROOVE_CANNOT_MODIFY, pszPath).c_str()); }

// The error code indexes the table, so its order must follow the GRVERR_ values: GRVERR_WRITE, 2,
// picks IDS_FILE_CANNOT_WRITE. Zero and codes outside the table show nothing.
static void ReportError(int n)
{
    static const UINT s_aIds[] = { 0, IDS_FILE_CANNOT_READ, IDS_FILE_CANNOT_WRITE, IDS_OUT_OF_MEMORY };
    if (n > 0 && n < 4)
        ErrorMsgId(s_aIds[n]);
}

void GrooveInitLibrary()
{
    static bool s_bDone;
    if (s_bDone)
        return;
    s_bDone = true;
    GrooveHooks* h = GrooveGetHooks();
    h->pfnOverwriteNewer = AskOverwriteNewer;
    h->pfnCannotModify = TellCannotModify;
    h->pfnReportError = ReportError;
    char sz[MAX_PATH];
    if (!GetIniString(NULL, "GrooveFileDir", "", sz, sizeof sz, NULL) || !*sz) {
        GetModuleFileName(NULL, sz, sizeof sz);
        char* p = strrchr(sz, '\\');
        // Cuts the program's path at its last backslash, so C:\Apps\prog.exe leaves C:\Apps.
        if (p) *p = 0;
    }
    GrooveSetDirectory(sz);
}

// selects the item equal to the kept text, case ignored, else the first
static int SelectKept(HWND hwndCombo, const char* pszKept)
{
    int n = (int)SendMessage(hwndCombo, CB_GETCOUNT, 0, 0);
    int i = *pszKept ? (int)SendMessage(hwndCombo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)pszKept) : CB_ERR;
    if (i == CB_ERR && n > 0) i = 0;
    // With no items there is nothing to select, so the kept text goes back into the combo as plain
    // text.
    if (i != CB_ERR) SendMessage(hwndCombo, CB_SETCURSEL, i, 0);
    else SetWindowText(hwndCombo, pszKept);
    return n;
}

int GrooveFillFileList(BOOL bClipboard, HWND hwndCombo)
{
    char szKept[MAX_PATH];
    // Read before the reset, which also clears the combo's edit field.
    GetWindowText(hwndCombo, szKept, sizeof szKept);
    SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
    if (bClipboard && IsPasteAvailable(&ClipboardSong))
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)LoadText(IDS_GROOVE_CLIPBOARD).c_str());
    HCURSOR hOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
    for (const std::string& s : GrooveEnumFiles(GrooveGetDirectory()))
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)s.c_str());
    SetCursor(hOld);
    return SelectKept(hwndCombo, szKept);
}

int GrooveFillPatternList(LPCSTR pszFile, HWND hwndCombo)
{
    char szKept[MAX_PATH];
    GetWindowText(hwndCombo, szKept, sizeof szKept);
    SendMessage(hwndCombo, CB_RESETCONTENT, 0, 0);
    // The clipboard item is recognised by its text, so this must load the same string that
    // GrooveFillFileList adds. It gets one empty item instead of a file lookup.
    if (pszFile && LoadText(IDS_GROOVE_CLIPBOARD) == pszFile) {
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)"");
    } else if (pszFile && *pszFile) {
        for (const std::string& s : GrooveListPatterns(GrooveMakePath(pszFile).c_str()))
            SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)s.c_str());
    }
    return SelectKept(hwndCombo, szKept);
}

BOOL GrooveCheckLegacyFit(HWND hwndOwner, const GroovePattern* p)
{
    bool bLoses;
    if (!GrooveFitsLegacy(p, &bLoses)) {
        ErrorMsgId(IDS_GROOVE_TOO_LARGE);
        return FALSE;
    }
    // bLoses is consulted only once the pattern is known to fit; anything but OK then refuses the
    // save.
    if (bLoses && MsgBoxOkCancel(hwndOwner, MAKEINTRESOURCE(IDS_GROOVE_LOSES_DETAIL), MB_ICONEXCLAMATION,
                                 HELPCTX_GROOVE) != IDOK)
        return FALSE;
    return TRUE;
}

void GrooveUpgradeFiles(HWND hwndOwner)
{
    if (!GrooveUpgradePending())
        return;
    MsgBoxOk(hwndOwner, MAKEINTRESOURCE(IDS_GROOVE_UPGRADE), MB_ICONEXCLAMATION, 0);
    for (const std::string& s : GrooveEnumFiles(GrooveGetDirectory())) {
        // The enumerated names are relative to the groove directory, so it is put in front of
        // each.
        std::string sPath = GrooveMakePath(NULL) + s;
        bool bExists, bCurrent;
        GrooveQueryFile(sPath.c_str(), NULL, &bExists, &bCurrent, NULL);
        if (bExists && bCurrent)
            GrooveDeletePattern(sPath.c_str(), NULL);
    }
    // Cleared whatever the single files gave, so later calls return at once until the flag is set
    // again.
    GrooveSetUpgradePending(false);
}
