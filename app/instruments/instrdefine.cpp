// Define Instruments: the instrument definitions, the name lists each uses per
// bank and patch, its drum patches and its bank select method, edited in the
// engine as the user clicks. Closing writes MASTER.INS.
#include "app/instruments/instruments.h"
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "res_instruments.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

// Shows one instrument definition at a time in a modal dialog and changes the engine's own objects
// as soon as a control is clicked, so closing has no edits left to apply. The controls hold the
// state: handlers find the instrument by its selected name, read the bank from the Bank box text
// and the patch from the selected row, change the engine and redraw where other boxes depend on
// the change. For both bank and patch, -1 means "All". The first entry's lValue carries the
// instrument to preselect into the init handler. The name list boxes must be filled before
// ShowInstrumentDefinition can select in them.
static DlgField s_aDefineFields[] = {
    { IDC_DEFINST_INSTRUMENT, FK_OWN19, 0, 0, 0 },
    { IDC_DEFINST_BANK, FK_OWN19, 0, 0, 0 },
    { IDC_DEFINST_PATCHNAMES, FK_OWN19, 0, 0, 0 },
    { IDC_DEFINST_PATCH, FK_OWN19, 0, 0, 0 },
    { IDC_DEFINST_NOTENAMES, FK_OWN19, 0, 0, 0 },
};

// Stops a nested CBN_EDITCHANGE from running the handler again while it replaces the text itself.
static BOOL s_bInBankEdit;      // the Bank box's edit handler is running

void InstrumentFilePath(LPCSTR pszFile, LPSTR psz, int cch)
{
    if (!MAKEEXEPATHNAME(NULL, psz, cch, pszFile)) *psz = 0;
}

// The string must hold a single %s, since pszArg is the one argument passed.
void ErrorMsgIdArg(UINT idText, LPCSTR pszArg)
{
    char szFormat[512];
    if (!LoadString(GetModuleHandle(NULL), idText, szFormat, sizeof szFormat)) return;
    // Format plus argument plus one is always enough, because the argument replaces the two
    // characters of %s: "No %s" with "abc" reserves 9 bytes and uses 7. The spare zeros do no
    // harm, as c_str() is read up to the first one.
    std::string s(strlen(szFormat) + strlen(pszArg) + 1, 0);
    snprintf(&s[0], s.size(), szFormat, pszArg);
    ErrorMsg(s.c_str());
}

static std::string ListText(HWND hwndList, int i)
{
    LRESULT cch = SendMessage(hwndList, LB_GETTEXTLEN, i, 0);
    if (cch == LB_ERR) return std::string();
    // LB_GETTEXTLEN leaves out the terminator but LB_GETTEXT writes it, hence one byte more here
    // and the resize afterwards.
    std::string s((size_t)cch + 1, 0);
    SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)&s[0]);
    s.resize((size_t)cch);
    return s;
}

// No selection gives an empty string, which the lookups by name treat as nothing selected.
static std::string SelectedText(HWND hDlg, int id)
{
    HWND hwndList = GetDlgItem(hDlg, id);
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    return i < 0 ? std::string() : ListText(hwndList, i);
}

// the list of the selected title in a set, NULL when none
static CNAMELIST* SelectedList(HWND hDlg, int id, CNAMELISTSET* pSet)
{
    std::string s = SelectedText(hDlg, id);
    CNAMELIST* p = NULL;
    if (s.empty() || !pSet->FIND(s.c_str(), &p)) return NULL;
    return p;
}

// A NULL or unlisted title clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so showing a
// definition does not run the handlers that edit it.
static void SelectExact(HWND hDlg, int id, LPCSTR psz)
{
    HWND hwndList = GetDlgItem(hDlg, id);
    int i = psz ? (int)SendMessage(hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)psz) : -1;
    SendMessage(hwndList, LB_SETCURSEL, (WPARAM)(i < 0 ? -1 : i), 0);
}

// The list box holds names, not pointers, so its rows must match the names in the engine's set. A
// row left with an old name would be found no more and give NULL.
CINSTRUMENT* GetSelectedInstrument(HWND hDlg)
{
    std::string s = SelectedText(hDlg, IDC_DEFINST_INSTRUMENT);
    CINSTRUMENT* p = NULL;
    if (s.empty() || !SEQGETTHEINSTRUMENTS()->FIND(s.c_str(), &p)) return NULL;
    return p;
}

// Reads the leading digits and ignores the rest, so an entry such as "12 - Strings" gives 12 and
// "All - Strings" gives -1.
int ReadBankText(LPCSTR psz)
{
    if (!isdigit((unsigned char)*psz)) return -1;
    long n = 0;
    for (; isdigit((unsigned char)*psz); psz++) {
        n = n * 10 + (*psz - '0');
        // Stopping at the first value above the limit also keeps n from overflowing on a long run
        // of digits: "99999" reaches 9999, then 99999, and returns 16833.
        if (n > MAXBANK) return MAXBANK;
    }
    return (int)n;
}

static int ReadBank(HWND hDlg)
{
    // Text cut off at 127 characters loses the tail of a title, not the number, which stands
    // first.
    char sz[128];
    GetDlgItemText(hDlg, IDC_DEFINST_BANK, sz, sizeof sz);
    return ReadBankText(sz);
}

// Rebuilds the box from the banks that have an entry in the selected instrument, then puts nBank
// back as the text. CB_RESETCONTENT also empties the edit field, so callers must read the bank
// before the call and pass it in.
static void FillBankBox(HWND hDlg, int nBank)
{
    HWND hwndBank = GetDlgItem(hDlg, IDC_DEFINST_BANK);
    SendMessage(hwndBank, CB_RESETCONTENT, 0, 0);
    int iSelected = -1;
    char sz[160];
    if (CINSTRUMENT* pInstr = GetSelectedInstrument(hDlg)) {
        CLONGTONAMELISTPTRDICT& banks = pInstr->m_bankNames;
        CNAMELIST* p = NULL;
        // The entry under key -1 is the patch name list for all banks. It is shown in the "All"
        // row, which is there even without such an entry, and the loop below skips it so that it
        // is not listed twice.
        if (banks.LOOKUP(-1, &p) && p) snprintf(sz, sizeof sz, "All - %s", p->GETTITLE());
        else snprintf(sz, sizeof sz, "All");
        int i = (int)SendMessage(hwndBank, CB_ADDSTRING, 0, (LPARAM)sz);
        SendMessage(hwndBank, CB_SETITEMDATA, i, (LPARAM)-1);
        if (nBank == -1) iSelected = i;
        for (int k = 0; k < banks.GETCOUNT(); k++) {
            LONG l;
            if (!banks.GETAT(k, &l, &p) || l == -1) continue;
            snprintf(sz, sizeof sz, "%u - %s", (unsigned)l, p ? p->GETTITLE() : "");
            i = (int)SendMessage(hwndBank, CB_ADDSTRING, 0, (LPARAM)sz);
            SendMessage(hwndBank, CB_SETITEMDATA, i, (LPARAM)l);
            if (l == nBank) iSelected = i;
        }
    }
    if (iSelected >= 0) {
        SendMessage(hwndBank, CB_SETCURSEL, iSelected, 0);
        // Each row was built in this same buffer, so its text fits when read back.
        SendMessage(hwndBank, CB_GETLBTEXT, iSelected, (LPARAM)sz);
    } else if (nBank != -1)
        snprintf(sz, sizeof sz, "%u", (unsigned)nBank);
    else
        snprintf(sz, sizeof sz, "All");
    // A bank without an entry still has to stay in the box: bank 5 with no list shows as plain
    // "5", and ReadBank gets 5 from it again.
    SetWindowText(hwndBank, sz);
}

// Redraws the controls from the engine for the instrument, bank and patch now selected. Pass FALSE
// for bRefillBanks from the Bank box's own handlers, because a refill would replace the text the
// user is typing.
void ShowInstrumentDefinition(HWND hDlg, BOOL bRefillBanks)
{
    // Bank, patch row and top row are read before anything is refilled, as the refills reset them.
    int nBank = ReadBank(hDlg);
    HWND hwndPatch = GetDlgItem(hDlg, IDC_DEFINST_PATCH);
    int iPatch = (int)SendMessage(hwndPatch, LB_GETCURSEL, 0, 0);
    if (iPatch < 0) iPatch = 0;
    // Row 0 is "All" and rows 1 to 128 are patches 0 to 127, so row 10 is patch 9 and row 0 gives
    // -1.
    int nPatch = iPatch - 1;
    CINSTRUMENT* pInstr = GetSelectedInstrument(hDlg);
    if (!pInstr) return;
    CNAMELIST* pPatches = pInstr->GETPATCHNAMELIST(nBank);
    SelectExact(hDlg, IDC_DEFINST_PATCHNAMES, pPatches ? pPatches->GETTITLE() : NULL);
    // Redrawing is off while the 129 rows are replaced, to avoid flicker, and the box is
    // invalidated once at the end.
    SendMessage(hwndPatch, WM_SETREDRAW, FALSE, 0);
    int iTop = (int)SendMessage(hwndPatch, LB_GETTOPINDEX, 0, 0);
    SendMessage(hwndPatch, LB_RESETCONTENT, 0, 0);
    SendMessage(hwndPatch, LB_ADDSTRING, 0, (LPARAM)"All");
    // Without a patch name list the 128 rows are still added, as empty text, so that row numbers
    // keep their meaning as patches.
    for (int i = 0; i < 128; i++)
        SendMessage(hwndPatch, LB_ADDSTRING, 0, (LPARAM)(pPatches ? pPatches->GET(i) : ""));
    SendMessage(hwndPatch, LB_SETCURSEL, iPatch, 0);
    SendMessage(hwndPatch, LB_SETTOPINDEX, iTop, 0);
    SendMessage(hwndPatch, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndPatch, NULL, TRUE);
    CNAMELIST* pNotes = pInstr->GETNOTENAMELIST(nBank, nPatch);
    SelectExact(hDlg, IDC_DEFINST_NOTENAMES, pNotes ? pNotes->GETTITLE() : NULL);
    CNAMELIST* pCtrls = pInstr->GETCONTROLLERNAMELIST();
    SelectExact(hDlg, IDC_DEFINST_CTRLNAMES, pCtrls ? pCtrls->GETTITLE() : NULL);
    CheckDlgButton(hDlg, IDC_DEFINST_DRUMS, pInstr->GETISDRUM(nBank, nPatch) ? BST_CHECKED : BST_UNCHECKED);
    // The row number is the bank select method itself, in both directions:
    // DefineInstrumentsOnNameList hands the selected row to SETBANKSELECT.
    SendDlgItemMessage(hDlg, IDC_DEFINST_BANKSELECT, LB_SETCURSEL, pInstr->GETBANKSELECT(), 0);
    if (bRefillBanks) FillBankBox(hDlg, nBank);
}

// Refilling drops the selection, so callers run ShowInstrumentDefinition afterwards to select the
// current title again.
static void FillNameListBox(HWND hDlg, int id, CNAMELISTSET* pSet)
{
    HWND hwndList = GetDlgItem(hDlg, id);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < pSet->GETCOUNT(); i++)
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pSet->GETAT(i)->GETTITLE());
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
}

static void FillNameListBoxes(HWND hDlg)
{
    FillNameListBox(hDlg, IDC_DEFINST_PATCHNAMES, SEQGETTHEPATCHNAMES());
    FillNameListBox(hDlg, IDC_DEFINST_NOTENAMES, SEQGETTHENOTENAMES());
    FillNameListBox(hDlg, IDC_DEFINST_CTRLNAMES, SEQGETTHECTRLNAMES());
}

// every instrument but the default one, the first selected
static void FillInstrumentBox(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFINST_INSTRUMENT);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    CINSTRUMENTSET* pSet = SEQGETTHEINSTRUMENTS();
    CINSTRUMENT* pDefault = SEQGETTHEDEFAULTINSTRUMENT();
    for (int i = 0; i < pSet->GETCOUNT(); i++)
        if (pSet->GETAT(i) != pDefault)
            SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pSet->GETAT(i)->GETNAME());
    SendMessage(hwndList, LB_SETCURSEL, 0, 0);
}

static BOOL DefineInstrumentsOnInitDialog(HWND hDlg)
{
    // One less than the 128-byte buffers the Bank text is read into, which leaves room for the
    // terminator.
    SendDlgItemMessage(hDlg, IDC_DEFINST_BANK, CB_LIMITTEXT, 127, 0);
    HWND hwndPatch = GetDlgItem(hDlg, IDC_DEFINST_PATCH);
    // A single row is enough for now: ShowInstrumentDefinition reads the selected row and then
    // builds the full list.
    SendMessage(hwndPatch, LB_ADDSTRING, 0, (LPARAM)"All");
    SendMessage(hwndPatch, LB_SETCURSEL, 0, 0);
    FillInstrumentBox(hDlg);
    CINSTRUMENT* pSelect = (CINSTRUMENT*)s_aDefineFields[0].lValue;
    if (pSelect) {
        int i = (int)SendDlgItemMessage(hDlg, IDC_DEFINST_INSTRUMENT, LB_FINDSTRINGEXACT, (WPARAM)-1,
                                        (LPARAM)pSelect->GETNAME());
        // An instrument that is not listed, such as the default one, falls back to the first row.
        SendDlgItemMessage(hDlg, IDC_DEFINST_INSTRUMENT, LB_SETCURSEL, i >= 0 ? i : 0, 0);
    }
    FillNameListBoxes(hDlg);
    FillBankBox(hDlg, -1);
    // The order is fixed, because each string's row is used as the method number. Adding or moving
    // an entry changes what a click stores.
    static const UINT s_aidMethods[] = { IDS_BANKSEL_NORMAL, IDS_BANKSEL_CTRL0, IDS_BANKSEL_CTRL32, IDS_BANKSEL_PATCH100 };
    for (UINT id : s_aidMethods) {
        char sz[64];
        LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
        SendDlgItemMessage(hDlg, IDC_DEFINST_BANKSELECT, LB_ADDSTRING, 0, (LPARAM)sz);
    }
    ShowInstrumentDefinition(hDlg, TRUE);
    return TRUE;
}

static void DefineInstrumentsOnBank(HWND hDlg, UINT nNotify)
{
    HWND hwndBank = GetDlgItem(hDlg, IDC_DEFINST_BANK);
    if (nNotify == CBN_SELCHANGE) {
        int i = (int)SendMessage(hwndBank, CB_GETCURSEL, 0, 0);
        LRESULT cch = i >= 0 ? SendMessage(hwndBank, CB_GETLBTEXTLEN, i, 0) : CB_ERR;
        if (cch != CB_ERR) {
            // At CBN_SELCHANGE the edit field does not show the new choice yet. The row's text is
            // copied there first, since ShowInstrumentDefinition takes the bank from that text.
            std::string s((size_t)cch + 1, 0);
            SendMessage(hwndBank, CB_GETLBTEXT, i, (LPARAM)&s[0]);
            SetWindowText(hwndBank, s.c_str());
        }
        ShowInstrumentDefinition(hDlg, FALSE);
    } else if (nNotify == CBN_EDITCHANGE && !s_bInBankEdit) {
        s_bInBankEdit = TRUE;
        char sz[128];
        GetWindowText(hwndBank, sz, sizeof sz);
        // Accepts text that starts with a digit or is just "All" in either case. Other input goes
        // back to a selected "All", so typing "x" leaves "All" marked and the next digit typed
        // replaces it.
        if (ReadBankText(sz) == -1 && _strnicmp(sz, "All", 5) != 0) {
            SetWindowText(hwndBank, "All");
            SendMessage(hwndBank, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        }
        ShowInstrumentDefinition(hDlg, FALSE);
        s_bInBankEdit = FALSE;
    }
}

// Writes the clicked choice into the selected instrument, for the bank and patch the other boxes
// show. Controller names and the bank select method belong to the whole instrument and use
// neither.
static void DefineInstrumentsOnNameList(HWND hDlg, int id)
{
    CINSTRUMENT* pInstr = GetSelectedInstrument(hDlg);
    if (!pInstr) return;
    int nBank = ReadBank(hDlg);
    int nPatch = (int)SendDlgItemMessage(hDlg, IDC_DEFINST_PATCH, LB_GETCURSEL, 0, 0) - 1;
    // With no row selected LB_GETCURSEL gives -1 and the subtraction -2, which is brought back to
    // -1 for "All".
    if (nPatch < -1) nPatch = -1;
    switch (id) {
    case IDC_DEFINST_PATCHNAMES:
        if (SendDlgItemMessage(hDlg, id, LB_GETCURSEL, 0, 0) < 0) return;
        pInstr->SETPATCHNAMELIST(nBank, SelectedList(hDlg, id, SEQGETTHEPATCHNAMES()));
        // A new patch name list changes the patch rows and the title beside the bank, so both are
        // rebuilt. The other cases change nothing shown elsewhere.
        ShowInstrumentDefinition(hDlg, TRUE);
        break;
    case IDC_DEFINST_NOTENAMES:
        pInstr->SETNOTENAMELIST(nBank, nPatch, SelectedList(hDlg, id, SEQGETTHENOTENAMES()));
        break;
    case IDC_DEFINST_CTRLNAMES:
        pInstr->SETCONTROLLERNAMELIST(SelectedList(hDlg, id, SEQGETTHECTRLNAMES()));
        break;
    case IDC_DEFINST_DRUMS:
        pInstr->SETISDRUM(nBank, nPatch, IsDlgButtonChecked(hDlg, IDC_DEFINST_DRUMS) == BST_CHECKED);
        break;
    case IDC_DEFINST_BANKSELECT: {
        int i = (int)SendDlgItemMessage(hDlg, id, LB_GETCURSEL, 0, 0);
        if (i >= 0) pInstr->SETBANKSELECT(i);
        break;
    }
    }
}

BOOL IsStorableName(LPCSTR psz)
{
    size_t n = strlen(psz);
    // Blanks inside a name are fine: "Grand Piano" passes, "Piano " does not. The casts matter
    // because isspace is undefined for negative char values, as accented letters can be. The
    // length test comes first, so psz[n - 1] is not reached for an empty name.
    return n && !isspace((unsigned char)psz[0]) && !isspace((unsigned char)psz[n - 1]);
}

// Returns TRUE with a name the set can take, or FALSE on cancel or after an error box. The
// caller's buffer must hold INSTRNAME_MAX characters and be a valid string on entry.
BOOL PromptInstrumentName(HWND hwndOwner, UINT idTitle, LPSTR psz)
{
    if (!PromptValueSimple(hwndOwner, idTitle, IDS_PROMPT_NAME, psz, VT_TEXT, 0, INSTRNAME_MAX, 0))
        return FALSE;
    if (!IsStorableName(psz)) {
        ErrorMsgId(IDS_INSTR_BADNAME);
        return FALSE;
    }
    CINSTRUMENT* p = NULL;
    // Copy and Rename start with the present name in the buffer, so leaving it unchanged is
    // refused here as already in use.
    if (SEQGETTHEINSTRUMENTS()->FIND(psz, &p)) {
        ErrorMsgId(IDS_INSTR_EXISTS);
        return FALSE;
    }
    return TRUE;
}

static void SelectNewInstrument(HWND hDlg, LPCSTR pszName)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFINST_INSTRUMENT);
    // The returned index is used because a sorted list box may put the name anywhere. The redraw
    // is called directly, as LB_SETCURSEL sends no notification.
    int i = (int)SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)pszName);
    SendMessage(hwndList, LB_SETCURSEL, (WPARAM)i, 0);
    ShowInstrumentDefinition(hDlg, TRUE);
}

static void DefineInstrumentsOnNew(HWND hDlg)
{
    char sz[INSTRNAME_MAX] = "";
    if (!PromptInstrumentName(hDlg, IDS_INSTR_ADD, sz)) return;
    CINSTRUMENT* p = new (std::nothrow) CINSTRUMENT(sz);
    if (!p) return;
    // Until ADD succeeds the new object belongs to this function, so a refusal has to delete it.
    if (!SEQGETTHEINSTRUMENTS()->ADD(p)) { delete p; return; }
    SelectNewInstrument(hDlg, sz);
}

static void DefineInstrumentsOnRename(HWND hDlg)
{
    CINSTRUMENT* p = GetSelectedInstrument(hDlg);
    if (!p) return;
    char sz[INSTRNAME_MAX];
    snprintf(sz, sizeof sz, "%s", p->GETNAME());
    // SETNAME runs only after the prompt has accepted the name, and the list box is touched only
    // after SETNAME has succeeded, so both keep the old name on failure.
    if (!PromptInstrumentName(hDlg, IDS_INSTR_RENAME, sz) || !p->SETNAME(sz)) return;
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFINST_INSTRUMENT);
    // The old row is removed and the new name added as a fresh row, which keeps a sorted box in
    // order and lets GetSelectedInstrument find the instrument again.
    SendMessage(hwndList, LB_DELETESTRING, SendMessage(hwndList, LB_GETCURSEL, 0, 0), 0);
    SelectNewInstrument(hDlg, sz);
}

// a new instrument with the same lists, drum flags and bank select method
static CINSTRUMENT* CopyInstrument(const CINSTRUMENT* pFrom, LPCSTR pszName)
{
    CINSTRUMENT* p = new (std::nothrow) CINSTRUMENT(pszName);
    if (!p) return NULL;
    // The result starts the bOk chain: once a step fails, the loops stop and the part-built copy
    // is deleted, so the caller gets a whole instrument or NULL. The copy is not in the set yet;
    // the caller adds it.
    BOOL bOk = p->SETNAME(pszName);
    p->SETBANKSELECT(pFrom->GETBANKSELECT());
    p->SETCONTROLLERNAMELIST(pFrom->m_pCtrlNames);
    for (int i = 0; bOk && i < pFrom->m_bankNames.GETCOUNT(); i++) {
        LONG l;
        CNAMELIST* pList;
        if (pFrom->m_bankNames.GETAT(i, &l, &pList)) bOk = p->SETPATCHNAMELIST((int)l, pList);
    }
    for (int i = 0; bOk && i < pFrom->m_notes.GETCOUNT(); i++) {
        const CINSTRUMENT::NOTES* n = (const CINSTRUMENT::NOTES*)pFrom->m_notes.GETAT(i);
        // An entry may carry a note name list, a drum flag or both, so the two are copied
        // separately. A drum patch without a list has a NULL p and still keeps its flag.
        if (n->p) bOk = p->SETNOTENAMELIST(n->nBank, n->nPatch, n->p);
        if (bOk && n->bDrum) bOk = p->SETISDRUM(n->nBank, n->nPatch, TRUE);
    }
    if (!bOk) { delete p; return NULL; }
    return p;
}

static void DefineInstrumentsOnCopy(HWND hDlg)
{
    CINSTRUMENT* pFrom = GetSelectedInstrument(hDlg);
    if (!pFrom) return;
    char sz[INSTRNAME_MAX];
    snprintf(sz, sizeof sz, "%s", pFrom->GETNAME());
    if (!PromptInstrumentName(hDlg, IDS_INSTR_COPY, sz)) return;
    CINSTRUMENT* p = CopyInstrument(pFrom, sz);
    if (!p) return;
    if (!SEQGETTHEINSTRUMENTS()->ADD(p)) { delete p; return; }
    SelectNewInstrument(hDlg, sz);
}

static void DefineInstrumentsOnDelete(HWND hDlg)
{
    MessageBeep(MB_ICONQUESTION);
    if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_INSTR_DELETE), MB_ICONQUESTION, 0) != IDOK) return;
    CINSTRUMENT* p = GetSelectedInstrument(hDlg);
    if (!p) return;
    // An instrument assigned to a port or channel needs a second confirmation, since deleting it
    // changes those assignments too.
    if (CTHEINSTRMAP::ISINSTRUMENTINUSE(p)) {
        MessageBeep(MB_ICONHAND);
        if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_INSTR_DELETEINUSE), MB_ICONHAND, 0) != IDOK) return;
    }
    // the engine takes it out of the set and out of every port and channel
    delete p;
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFINST_INSTRUMENT);
    // The row is removed by position, as p must not be used after the delete. The row above is
    // selected next: deleting row 3 selects row 2, and deleting row 0 selects the new row 0.
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    SendMessage(hwndList, LB_DELETESTRING, i, 0);
    SendMessage(hwndList, LB_SETCURSEL, i > 0 ? i - 1 : 0, 0);
    ShowInstrumentDefinition(hDlg, TRUE);
}

static void DefineInstrumentsOnCommand(HWND hDlg, int id)
{
    SetFocus(GetDlgItem(hDlg, IDC_DEFINST_INSTRUMENT));
    switch (id) {
    case IDC_DEFINST_NEW: DefineInstrumentsOnNew(hDlg); break;
    case IDC_DEFINST_RENAME: DefineInstrumentsOnRename(hDlg); break;
    case IDC_DEFINST_COPY: DefineInstrumentsOnCopy(hDlg); break;
    case IDC_DEFINST_DELETE: DefineInstrumentsOnDelete(hDlg); break;
    case IDC_DEFINST_IMPORT:
        ImportInstruments(hDlg);
        // An import can bring new instruments and new name lists, so both kinds of box are
        // refilled before the redraw. This selects the first instrument again, also when the
        // import was cancelled.
        FillInstrumentBox(hDlg);
        FillNameListBoxes(hDlg);
        ShowInstrumentDefinition(hDlg, TRUE);
        break;
    case IDC_DEFINST_EXPORT: ExportInstrument(hDlg); break;
    case IDC_DEFINST_DEFINENAMES:
        DefineNamesDialog(hDlg);
        // Titles may have been added, renamed or removed. The instrument box is left alone here,
        // so its selection stays.
        FillNameListBoxes(hDlg);
        ShowInstrumentDefinition(hDlg, TRUE);
        break;
    }
}

// Cases that break go on to DlgDefaultProc, while those that return 0 end here. The checks on
// nNotify matter because list boxes also send focus and double-click notifications under the same
// id.
LRESULT CALLBACK DefineInstrumentsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return DefineInstrumentsOnInitDialog(hDlg);
    if (msg == WM_COMMAND) {
        int id = LOWORD(wParam);
        UINT nNotify = HIWORD(wParam);
        switch (id) {
        case IDC_DEFINST_BANK:
            DefineInstrumentsOnBank(hDlg, nNotify);
            break;
        case IDC_DEFINST_INSTRUMENT:
            if (nNotify == LBN_SELCHANGE) ShowInstrumentDefinition(hDlg, TRUE);
            return 0;
        case IDC_DEFINST_PATCH:
            if (nNotify == LBN_SELCHANGE) {
                ShowInstrumentDefinition(hDlg, TRUE);
                FillBankBox(hDlg, ReadBank(hDlg));
            }
            break;
        case IDC_DEFINST_PATCHNAMES: case IDC_DEFINST_NOTENAMES: case IDC_DEFINST_CTRLNAMES:
            if (nNotify == LBN_SELCHANGE) DefineInstrumentsOnNameList(hDlg, id);
            return 0;
        case IDC_DEFINST_DRUMS:
            if (nNotify == BN_CLICKED) DefineInstrumentsOnNameList(hDlg, id);
            return 0;
        case IDC_DEFINST_BANKSELECT:
            if (nNotify == LBN_SELCHANGE) DefineInstrumentsOnNameList(hDlg, id);
            break;
        case IDC_DEFINST_NEW: case IDC_DEFINST_COPY: case IDC_DEFINST_DELETE: case IDC_DEFINST_RENAME:
        case IDC_DEFINST_IMPORT: case IDC_DEFINST_EXPORT: case IDC_DEFINST_DEFINENAMES:
            DefineInstrumentsOnCommand(hDlg, id);
            return 0;
        }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL DefineInstrumentsDialog(HWND hwndOwner, CINSTRUMENT* pSelect)
{
    UINT nOldContext = SetHelpContext(HELPCTX_DEFINEINSTRUMENTS);
    // Passed through the static field because the dialog procedure has no other argument for it.
    // NULL leaves the first instrument selected.
    s_aDefineFields[0].lValue = (LONG_PTR)pSelect;
    DoFieldDialog(hwndOwner, "INSTRUMENTDEFINE", s_aDefineFields,
                  (int)(sizeof s_aDefineFields / sizeof s_aDefineFields[0]), DefineInstrumentsDlgProc);
    // Cleared so that no pointer is kept to an instrument the user may have deleted in the dialog.
    s_aDefineFields[0].lValue = 0;
    // Runs however the dialog was closed, because the edits are already in the engine. The views
    // are told whether or not the write succeeded.
    WriteMasterInstruments();
    NotifyViews(NULL, HINT_INSTRUMENTS, 0);
    SetHelpContext(nOldContext);
    return TRUE;
}
