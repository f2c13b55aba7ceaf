// Settings > Initialization Files: the keys of the program's INI section,
// each "key=value", set and deleted one at a time.
#include "app/settings/settings.h"
#include <new>
#include <stdio.h>
#include <string.h>
#include "res_settings.h"
#include "shell/dialogs/dlgfield.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"

// Lists the entries of the program's INI section and writes each change to the file at once. The
// list box is the working copy: entries are read back from its text and split at the '='. After a
// set or delete, FillIniList reads the section again, an entry is selected, and ShowIniEntry
// copies it to the two edits, in that order, because refilling drops the selection.
enum { INI_KEYSBUF = 8192, INI_OPTIONMAX = 126, INI_VALUEMAX = 1023, INI_ENTRYMAX = INI_OPTIONMAX + 2 + INI_VALUEMAX };

static DlgField s_aIniFields[] = {
    { IDC_INI_LIST, FK_OWN19, 0, 0, 0 },
};

void FillIniList(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_INI_LIST);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    char* pszKeys = new (std::nothrow) char[INI_KEYSBUF];
    if (pszKeys) {
        GetIniString(NULL, NULL, "", pszKeys, INI_KEYSBUF, NULL);
        char szEntry[INI_ENTRYMAX + 1];
        // The keys lie one after another, each closed by a zero, and an empty string ends them.
        for (const char* pszKey = pszKeys; *pszKey; pszKey += strlen(pszKey) + 1) {
            // the whole value: an entry cut short would write the cut value back on Set
            int cchKey = snprintf(szEntry, sizeof szEntry, "%s=", pszKey);
            // A key of 126 characters and its '=' take 127 of the 1152 bytes, which leaves room
            // for a value of 1023. A key that leaves no room for a value is skipped.
            if (cchKey < 0 || cchKey >= (int)sizeof szEntry - 1)
                continue;
            GetIniString(NULL, pszKey, "", szEntry + cchKey, (int)sizeof szEntry - cchKey, NULL);
            LRESULT r = SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)szEntry);
            // The list box is out of memory, so further entries would fail too; those already
            // added stay.
            if (r == LB_ERR || r == LB_ERRSPACE)
                break;
        }
        delete[] pszKeys;
    }
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

// the selected entry's key and value; FALSE without a selection or an '='
static BOOL GetSelectedIniEntry(HWND hDlg, char* pszKey, int cchKey, const char** ppszValue, char* pszEntry)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_INI_LIST);
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    // LB_GETTEXT has no size limit of its own, so the length is tested first. pszEntry must hold
    // INI_ENTRYMAX + 1 characters.
    if (i < 0 || SendMessage(hwndList, LB_GETTEXTLEN, i, 0) > INI_ENTRYMAX)
        return FALSE;
    SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)pszEntry);
    // The first '=' divides the entry, so a value may contain more: "a=b=c" gives key "a" and
    // value "b=c". The value points into pszEntry and is good only as long as that buffer.
    char* pEq = strchr(pszEntry, '=');
    if (!pEq || pEq - pszEntry >= cchKey)
        return FALSE;
    memcpy(pszKey, pszEntry, pEq - pszEntry);
    pszKey[pEq - pszEntry] = 0;
    *ppszValue = pEq + 1;
    return TRUE;
}

// With bOption FALSE the key edit is left as typed and only the value is shown. If no entry can be
// read, the empty texts clear the edits.
void ShowIniEntry(HWND hDlg, BOOL bOption)
{
    char szEntry[INI_ENTRYMAX + 1], szKey[INI_OPTIONMAX + 1];
    const char* pszValue = "";
    if (!GetSelectedIniEntry(hDlg, szKey, sizeof szKey, &pszValue, szEntry)) {
        szKey[0] = 0;
        pszValue = "";
    }
    if (bOption)
        SetDlgItemText(hDlg, IDC_INI_OPTION, szKey);
    SetDlgItemText(hDlg, IDC_INI_VALUE, pszValue);
}

// the first entry for the key; answers its index or LB_ERR
static int SelectIniKey(HWND hDlg, LPCSTR pszKey)
{
    char szFind[INI_OPTIONMAX + 2];
    // LB_FINDSTRING matches beginnings and ignores case. The '=' makes the match cover the whole
    // key, so "Path" does not find "PathOld=1".
    snprintf(szFind, sizeof szFind, "%s=", pszKey);
    HWND hwndList = GetDlgItem(hDlg, IDC_INI_LIST);
    int i = (int)SendMessage(hwndList, LB_FINDSTRING, (WPARAM)-1, (LPARAM)szFind);
    if (i != LB_ERR)
        SendMessage(hwndList, LB_SETCURSEL, i, 0);
    return i;
}

static void IniFilesOnSet(HWND hDlg)
{
    char szKey[INI_OPTIONMAX + 1], szValue[INI_VALUEMAX + 1];
    GetDlgItemText(hDlg, IDC_INI_OPTION, szKey, sizeof szKey);
    GetDlgItemText(hDlg, IDC_INI_VALUE, szValue, sizeof szValue);
    // an empty key would go to the writer as none: the whole section deleted
    if (!szKey[0] || strchr(szKey, '=')) {
        MessageBeep(0);
        return;
    }
    // An empty value is still written as a string, so the key stays in the section; only the NULL
    // passed by IniFilesOnDelete removes it.
    WriteIniString(NULL, szKey, szValue, NULL);
    FillIniList(hDlg);
    SelectIniKey(hDlg, szKey);
    ShowIniEntry(hDlg, TRUE);
    SetFocus(GetDlgItem(hDlg, IDC_INI_LIST));
}

static void IniFilesOnDelete(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_INI_LIST);
    char szEntry[INI_ENTRYMAX + 1], szKey[INI_OPTIONMAX + 1];
    const char* pszValue;
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    // the selected key, not what Option holds: that may have been typed since
    if (!GetSelectedIniEntry(hDlg, szKey, sizeof szKey, &pszValue, szEntry) || !szKey[0])
        MessageBeep(0);
    else {
        WriteIniString(NULL, szKey, NULL, NULL);
        FillIniList(hDlg);
        int nCount = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
        int iNew = i > 0 ? i - 1 : 0;
        // Deleting entry 3 selects entry 2. In an emptied list -1 clears the selection, and
        // ShowIniEntry then empties both edits.
        SendMessage(hwndList, LB_SETCURSEL, iNew < nCount ? iNew : -1, 0);
        ShowIniEntry(hDlg, TRUE);
    }
    SetFocus(hwndList);
}

static void IniFilesOnOptionKillFocus(HWND hDlg)
{
    char szKey[INI_OPTIONMAX + 1];
    GetDlgItemText(hDlg, IDC_INI_OPTION, szKey, sizeof szKey);
    // Leaving the key edit with a known key selects its entry and loads its value. For a new key,
    // the value typed so far stays.
    if (szKey[0] && SelectIniKey(hDlg, szKey) != LB_ERR)
        ShowIniEntry(hDlg, FALSE);
}

static BOOL IniFilesOnInitDialog(HWND hDlg)
{
    // The limits match the buffers in IniFilesOnSet, so a text typed in is not cut when it is
    // read.
    SendDlgItemMessage(hDlg, IDC_INI_OPTION, EM_LIMITTEXT, INI_OPTIONMAX, 0);
    SendDlgItemMessage(hDlg, IDC_INI_VALUE, EM_LIMITTEXT, INI_VALUEMAX, 0);
    SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SETHORIZONTALEXTENT, 4096, 0);
    FillIniList(hDlg);
    SendDlgItemMessage(hDlg, IDC_INI_LIST, LB_SETCURSEL, 0, 0);
    ShowIniEntry(hDlg, TRUE);
    return TRUE;
}

LRESULT CALLBACK IniFilesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return IniFilesOnInitDialog(hDlg);
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_INI_SET: IniFilesOnSet(hDlg); return 0;
        case IDC_INI_DELETE: IniFilesOnDelete(hDlg); return 0;
        case IDC_INI_OPTION:
            if (HIWORD(wParam) == EN_KILLFOCUS) IniFilesOnOptionKillFocus(hDlg);
            return 0;
        case IDC_INI_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) ShowIniEntry(hDlg, TRUE);
            return 0;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

void SettingsIniFiles()
{
    // The result is not needed: by the time the dialog closes, each change has already been
    // written.
    DoFieldDialog(g_hwndFrame, "IniFiles", s_aIniFields, 1, IniFilesDlgProc);
}
