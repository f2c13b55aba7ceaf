/*
 * Asks for a library file and a pattern name and stores a groove pattern there; the same dialog
 * can delete a stored pattern. The accepted names are left in GrooveChosen(), which the groove
 * quantize dialog shares. Saving waits until OnOk has agreed and the dialog has closed, while a
 * delete takes effect at once and reaches the caller through s_bDeleted.
 */
#include "core/cmds/groovedefinecmd.h"
#include <string>
#include "resource.h"
#include "res_instruments.h"
#include "core/cmds/groovequantizecmd.h"
#include "core/groove/groovelists.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"

enum { WM_GROOVE_REFRESH = WM_APP + 41 };

static DlgField s_aDefineFields[1] = { { IDC_GROOVE_FORMAT, FK_CHECK, 1, 0, 0 } };
// Set while the dialog is open, for OnInit and OnOk; the pattern belongs to the caller of
// GrooveDefineDlg.
static GroovePattern* s_pDefining;
static BOOL s_bDeleted;

// the combo's text; a new selection reaches it after CBN_SELCHANGE, so changes are handled posted
static std::string Text(HWND hDlg, int id)
{
    char sz[130];
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

static std::string PathOf(const std::string& sFile) { return GrooveMakePath(sFile.c_str()); }

static void Refresh(HWND hDlg)
{
    std::string sFile = Text(hDlg, IDC_GROOVE_FILE), sPattern = Text(hDlg, IDC_GROOVE_PATTERN);
    // Without a file name nothing is queried and these stay false, so the format can be chosen and
    // Delete is off.
    bool bExists = false, bCurrent = false, bHas = false;
    if (!sFile.empty())
        GrooveQueryFile(PathOf(sFile).c_str(), sPattern.c_str(), &bExists, &bCurrent, &bHas);
    HWND hwndFormat = GetDlgItem(hDlg, IDC_GROOVE_FORMAT);
    if (bExists)
        CheckDlgButton(hDlg, IDC_GROOVE_FORMAT, bCurrent ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(hwndFormat, !bExists);     // an existing library keeps its format
    EnableWindow(GetDlgItem(hDlg, IDOK), !sFile.empty() && !sPattern.empty());
    EnableWindow(GetDlgItem(hDlg, IDC_GROOVE_DELETE), bExists && bHas && !sPattern.empty());
}

static void FillLists(HWND hDlg)
{
    const GrooveChoice& c = GrooveChosen();
    HWND hwndFile = GetDlgItem(hDlg, IDC_GROOVE_FILE), hwndPattern = GetDlgItem(hDlg, IDC_GROOVE_PATTERN);
    SetWindowText(hwndFile, c.sFile.c_str());
    SetWindowText(hwndPattern, c.sPattern.c_str());
    GrooveFillFileList(FALSE, hwndFile);
    // Clears any text the fill has left, so no library is proposed when none was chosen.
    if (c.sFile.empty())
        SetWindowText(hwndFile, "");
    GrooveFillPatternList(Text(hDlg, IDC_GROOVE_FILE).c_str(), hwndPattern);
}

static void OnInit(HWND hDlg)
{
    SetDlgItemText(hDlg, IDC_GROOVE_SOURCE, GrooveChosen().sSource.c_str());
    SetDlgItemInt(hDlg, IDC_GROOVE_SIZE, s_pDefining->count, FALSE);
    SetDlgItemInt(hDlg, IDC_GROOVE_LENGTH, s_pDefining->length, FALSE);
    SetDlgItemInt(hDlg, IDC_GROOVE_PPQ, s_pDefining->timebase, FALSE);
    SetDlgItemText(hDlg, IDC_GROOVE_DIRECTORY, GrooveGetDirectory());
    SendDlgItemMessage(hDlg, IDC_GROOVE_FILE, CB_LIMITTEXT, 128, 0);
    SendDlgItemMessage(hDlg, IDC_GROOVE_PATTERN, CB_LIMITTEXT, 128, 0);
    FillLists(hDlg);
    Refresh(hDlg);
}

static BOOL OnOk(HWND hDlg)
{
    std::string sFile = Text(hDlg, IDC_GROOVE_FILE), sPattern = Text(hDlg, IDC_GROOVE_PATTERN);
    if (sFile.empty() || sPattern.empty())
        return FALSE;
    // Unchecked means the legacy format. A pattern that doesn't fit it is refused before the
    // question about replacing.
    if (IsDlgButtonChecked(hDlg, IDC_GROOVE_FORMAT) != BST_CHECKED && !GrooveCheckLegacyFit(hDlg, s_pDefining))
        return FALSE;
    bool bExists, bCurrent, bHas;
    GrooveQueryFile(PathOf(sFile).c_str(), sPattern.c_str(), &bExists, &bCurrent, &bHas);
    if (bHas && MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_GROOVE_REPLACE), MB_ICONQUESTION, HELPCTX_GROOVE) != IDOK)
        return FALSE;
    // The names are stored after the last question, so a refusal keeps the earlier choice. The
    // extension is forced here because GrooveDefineDlg builds the path from sFile.
    GrooveChoice& c = GrooveChosen();
    c.sFile = GrooveForceExtension(sFile);
    c.sPattern = sPattern;
    return TRUE;
}

static void OnDelete(HWND hDlg)
{
    std::string sFile = Text(hDlg, IDC_GROOVE_FILE), sPattern = Text(hDlg, IDC_GROOVE_PATTERN);
    if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_GROOVE_DELETE), MB_ICONQUESTION, HELPCTX_GROOVE) != IDOK)
        return;
    if (GrooveDeletePattern(PathOf(sFile).c_str(), sPattern.c_str())) {
        // The library has changed by now and Cancel won't bring the pattern back, hence the new
        // text on that button.
        s_bDeleted = TRUE;
        char sz[32];
        LoadString(GetModuleHandle(NULL), IDS_ASSIGN_CLOSE, sz, sizeof sz);
        SetDlgItemText(hDlg, IDCANCEL, sz);
    }
    // The lists are filled again even when the delete failed, so they show what the library holds
    // now.
    GrooveFillFileList(FALSE, GetDlgItem(hDlg, IDC_GROOVE_FILE));
    GrooveFillPatternList(Text(hDlg, IDC_GROOVE_FILE).c_str(), GetDlgItem(hDlg, IDC_GROOVE_PATTERN));
    Refresh(hDlg);
}

static LRESULT CALLBACK GrooveDefineDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // The default handling goes first, so what OnInit and Refresh put into the controls stands
        // last.
        DlgDefaultProc(hDlg, msg, wParam, lParam);
        OnInit(hDlg);
        return TRUE;
    case WM_GROOVE_REFRESH:
        // A nonzero wParam means the file changed, which needs a new pattern list. A changed
        // pattern name just needs the buttons and the format box brought up to date.
        if (wParam)
            GrooveFillPatternList(GrooveForceExtension(Text(hDlg, IDC_GROOVE_FILE)).c_str(),
                                  GetDlgItem(hDlg, IDC_GROOVE_PATTERN));
        Refresh(hDlg);
        return 0;
    case WM_COMMAND: {
        int id = LOWORD(wParam), nCode = HIWORD(wParam);
        if ((id == IDC_GROOVE_FILE || id == IDC_GROOVE_PATTERN)
            && (nCode == CBN_SELCHANGE || nCode == CBN_EDITCHANGE)) {
            // the combo's text follows a new selection only after this notification
            PostMessage(hDlg, WM_GROOVE_REFRESH, id == IDC_GROOVE_FILE, 0);
            return 0;
        }
        if (id == IDC_GROOVE_DELETE && nCode == BN_CLICKED) {
            OnDelete(hDlg);
            return 0;
        }
        // A refused OK stops here and the dialog stays open; an accepted one goes on to
        // DlgDefaultProc.
        if (id == IDOK && !OnOk(hDlg))
            return 0;
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL GrooveDefineDlg(HWND hwndParent, GroovePattern* pPattern)
{
    s_pDefining = pPattern;
    s_bDeleted = FALSE;
    BOOL bOk = DoFieldDialog(hwndParent, IDD_GROOVEDEFINE, s_aDefineFields, 1, GrooveDefineDlgProc);
    BOOL bSaved = FALSE;
    if (bOk) {
        const GrooveChoice& c = GrooveChosen();
        // The pattern takes the name from the dialog before it is written under it.
        GrooveSetName(pPattern, c.sPattern.c_str());
        bSaved = GrooveSavePattern(GrooveMakePath(c.sFile.c_str()).c_str(), pPattern, s_aDefineFields[0].lValue != 0);
    }
    s_pDefining = NULL;
    return bSaved || s_bDeleted;
}
