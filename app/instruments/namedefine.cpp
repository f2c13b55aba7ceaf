// Define Names: the editable name lists of patches, notes and controllers,
// their titles, the lists they are based on and their single names.
#include "app/instruments/instruments.h"
#include <stdio.h>
#include <string.h>
#include <new>
#include <string>
#include "res_instruments.h"
#include "res_values.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/fonts.h"
#include "app/hooks.h"
#include "shell/viewbase/viewproto.h"

// Runs a dialog that edits one of three sets of name lists in place. s_nSet picks the set, and
// CurrentSet turns it into the engine's object that the handlers work on. No list pointer is kept
// between messages: a handler that needs the selected list finds it again by the title in the box,
// so a title must be unique within its set. After a list is added, renamed or deleted, both title
// boxes are refilled and UpdateNameListState brings the base selection and the Delete button in
// line.
enum { NAMES_SET, NAMES_LIST, NAMES_NAMES };
static DlgField s_aNamesFields[] = {
    { IDC_DEFNAMES_PATCH, FK_RADIO, 0, IDC_DEFNAMES_PATCH, IDC_DEFNAMES_CTRL },
    { IDC_DEFNAMES_LIST, FK_OWN19, 0, 0, 0 },
    { IDC_DEFNAMES_NAMES, FK_OWN19, 0, 0, 0 },
};

// One of the NAMELIST_ values. DefineNamesDialog sets it from the radio field on opening and
// DefineNamesOnSet changes it; the two must agree, or the lists shown would belong to another
// button.
static int s_nSet = NAMELIST_PATCH;     // the set shown

int GetCurrentNameSet() { return s_nSet; }

static CNAMELISTSET* CurrentSet()
{
    switch (s_nSet) {
    case NAMELIST_NOTE: return SEQGETTHENOTENAMES();
    case NAMELIST_CTRL: return SEQGETTHECTRLNAMES();
    }
    return SEQGETTHEPATCHNAMES();
}

static BOOL IsDefaultList(const CNAMELIST* p)
{
    // The pointers are compared, not the titles, and all three sets are checked whichever one is
    // shown. A copy of a default list is another object, so it can be deleted.
    return p == CINSTRUMENT::GETDEFAULTPATCHNAMES() || p == CINSTRUMENT::GETDEFAULTNOTENAMES()
        || p == CINSTRUMENT::GETDEFAULTCTRLNAMES();
}

static std::string SelectedText(HWND hDlg, int id)
{
    HWND hwndList = GetDlgItem(hDlg, id);
    int i = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    if (i < 0) return std::string();
    // LB_GETTEXTLEN leaves out the closing zero that LB_GETTEXT writes, hence the 1 added. The
    // resize then drops it again, so that size and text agree.
    std::string s((size_t)SendMessage(hwndList, LB_GETTEXTLEN, i, 0) + 1, 0);
    SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)&s[0]);
    s.resize(strlen(s.c_str()));
    return s;
}

CNAMELIST* GetSelectedNameList(HWND hDlg)
{
    std::string s = SelectedText(hDlg, IDC_DEFNAMES_LIST);
    CNAMELIST* p = NULL;
    // An empty text means that nothing is selected, and it is never looked up. Callers must expect
    // NULL, as right after a switch to a set with no lists to show.
    if (s.empty() || !CurrentSet()->FIND(s.c_str(), &p)) return NULL;
    return p;
}

static void FillNameBoxes(HWND hDlg)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFNAMES_LIST), hwndBase = GetDlgItem(hDlg, IDC_DEFNAMES_BASEDON);
    // Drawing stays off in both boxes while they are filled, which avoids flicker. It must be
    // turned on again before the InvalidateRect calls at the end, or the new content would not
    // appear.
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndBase, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    SendMessage(hwndBase, LB_RESETCONTENT, 0, 0);
    char szNone[32];
    LoadString(GetModuleHandle(NULL), IDS_NONE, szNone, sizeof szNone);
    // "<none>" sorts before every title that starts with a letter or digit; it is kept first
    SendMessage(hwndBase, LB_INSERTSTRING, 0, (LPARAM)szNone);
    CNAMELISTSET* pSet = CurrentSet();
    for (int i = 0; i < pSet->GETCOUNT(); i++) {
        CNAMELIST* p = pSet->GETAT(i);
        // Built-in lists are left out of both boxes, so they can be neither edited nor picked as a
        // base here.
        if (p->ISBUILTIN()) continue;
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)p->GETTITLE());
    }
    for (int i = 0; i < pSet->GETCOUNT(); i++) {
        CNAMELIST* p = pSet->GETAT(i);
        if (p->ISBUILTIN()) continue;
        // sorted among the titles, never before "<none>"
        int n = (int)SendMessage(hwndBase, LB_GETCOUNT, 0, 0), k = 1;
        while (k < n) {
            char sz[256] = "";
            if (SendMessage(hwndBase, LB_GETTEXTLEN, k, 0) < (LRESULT)sizeof sz)
                SendMessage(hwndBase, LB_GETTEXT, k, (LPARAM)sz);
            if (lstrcmpi(sz, p->GETTITLE()) > 0) break;
            k++;
        }
        SendMessage(hwndBase, LB_INSERTSTRING, k, (LPARAM)p->GETTITLE());
    }
    // This only selects the first entries. The base shown need not be that of the selected list
    // until the caller has run UpdateNameListState.
    SendMessage(hwndList, LB_SETCURSEL, 0, 0);
    SendMessage(hwndBase, LB_SETCURSEL, 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    SendMessage(hwndBase, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
    InvalidateRect(hwndBase, NULL, TRUE);
}

void UpdateNameListState(HWND hDlg)
{
    // The names box holds only the numbers 0 to 127 and takes its texts from the selected list
    // while drawing, so a repaint is all it needs when the selection changes.
    InvalidateRect(GetDlgItem(hDlg, IDC_DEFNAMES_NAMES), NULL, FALSE);
    CNAMELIST* p = GetSelectedNameList(hDlg);
    HWND hwndBase = GetDlgItem(hDlg, IDC_DEFNAMES_BASEDON);
    if (p) {
        CNAMELIST* pBase = p->GETBASEDON();
        if (!pBase)
            SendMessage(hwndBase, LB_SETCURSEL, 0, 0);
        else {
            int i = (int)SendMessage(hwndBase, LB_FINDSTRINGEXACT, 0, (LPARAM)pBase->GETTITLE());
            if (i > 0) SendMessage(hwndBase, LB_SETCURSEL, i, 0);
        }
    }
    // Without a selected list, or with a default list, Delete is greyed. DefineNamesOnDelete makes
    // the same test again before it acts.
    EnableWindow(GetDlgItem(hDlg, IDC_DEFNAMES_DELETE), p && !IsDefaultList(p));
}

static void SelectTitle(HWND hDlg, LPCSTR psz)
{
    HWND hwndList = GetDlgItem(hDlg, IDC_DEFNAMES_LIST);
    // Starting at -1 searches the whole box from its first item. A title that is not found leaves
    // the selection as it was.
    int i = (int)SendMessage(hwndList, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)psz);
    if (i >= 0) SendMessage(hwndList, LB_SETCURSEL, i, 0);
}

// psz is both the text first shown and the answer, so its buffer must hold INSTRNAME_MAX
// characters. TRUE means that the title can be stored and is not yet used in the current set;
// otherwise the caller must change nothing, and psz may already hold the refused text.
BOOL PromptListTitle(HWND hwndOwner, UINT idTitle, LPSTR psz)
{
    if (!PromptValueSimple(hwndOwner, idTitle, IDS_PROMPT_TITLE, psz, VT_TEXT, 0, INSTRNAME_MAX, 0))
        return FALSE;
    if (!IsStorableName(psz)) {
        ErrorMsgId(IDS_NAMELIST_BADTITLE);
        return FALSE;
    }
    CNAMELIST* p = NULL;
    if (CurrentSet()->FIND(psz, &p)) {
        ErrorMsgId(IDS_NAMELIST_EXISTS);
        return FALSE;
    }
    return TRUE;
}

// a list just added: the boxes refilled, it selected, the focus on its names
static void ShowAddedList(HWND hDlg, const CNAMELIST* p)
{
    FillNameBoxes(hDlg);
    SelectTitle(hDlg, p->GETTITLE());
    UpdateNameListState(hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_NAMES));
}

static void DefineNamesOnNew(HWND hDlg)
{
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
    char sz[INSTRNAME_MAX] = "";
    if (!PromptListTitle(hDlg, IDS_NAMELIST_ADD, sz)) return;
    // The new list starts with no base and belongs to the kind of set shown, the same one it is
    // added to below.
    CNAMELIST* p = new (std::nothrow) CREALNAMELIST(sz, NULL, s_nSet);
    if (!p) return;
    // Once ADD accepts the list, the set holds it. If it is refused, it still belongs to this
    // function and is deleted here.
    if (!CurrentSet()->ADD(p)) { delete p; return; }
    ShowAddedList(hDlg, p);
}

static void DefineNamesOnCopy(HWND hDlg)
{
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
    CNAMELIST* pFrom = GetSelectedNameList(hDlg);
    if (!pFrom) return;
    char sz[INSTRNAME_MAX];
    // The source's title is offered as a start, but it has to be changed: PromptListTitle refuses
    // a title that the set already holds.
    snprintf(sz, sizeof sz, "%s", pFrom->GETTITLE());
    if (!PromptListTitle(hDlg, IDS_NAMELIST_COPY, sz)) return;
    CNAMELIST* p = pFrom->CREATECOPY(sz);
    if (!p) return;
    if (!CurrentSet()->ADD(p)) { delete p; return; }
    ShowAddedList(hDlg, p);
}

static void DefineNamesOnRename(HWND hDlg)
{
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
    CNAMELIST* p = GetSelectedNameList(hDlg);
    if (!p) return;
    char sz[INSTRNAME_MAX];
    snprintf(sz, sizeof sz, "%s", p->GETTITLE());
    if (!PromptListTitle(hDlg, IDS_NAMELIST_RENAME, sz) || !p->SETTITLE(sz)) return;
    // The boxes hold the title as text and lookups go by that text. Until they are refilled, the
    // old title would no longer lead to the list.
    FillNameBoxes(hDlg);
    SelectTitle(hDlg, p->GETTITLE());
    UpdateNameListState(hDlg);
}

static void DefineNamesOnDelete(HWND hDlg)
{
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
    CNAMELIST* p = GetSelectedNameList(hDlg);
    if (!p || IsDefaultList(p)) return;
    MessageBeep(MB_ICONQUESTION);
    if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_NAMELIST_DELETE), MB_ICONQUESTION, 0) != IDOK) return;
    // A list in use needs a second confirmation, since deleting it also changes whatever refers to
    // it.
    if (SEQGETTHEINSTRUMENTS()->ISNAMELISTINUSE(p)) {
        MessageBeep(MB_ICONHAND);
        if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_NAMELIST_DELETEINUSE), MB_ICONHAND, 0) != IDOK) return;
    }
    // The index is read before the refill resets the selection. Afterwards the entry above is
    // selected: deleting item 4 selects item 3, and deleting item 0 selects the new item 0.
    int i = (int)SendDlgItemMessage(hDlg, IDC_DEFNAMES_LIST, LB_GETCURSEL, 0, 0);
    // the engine takes it out of its set and out of every instrument and list using it
    delete p;
    FillNameBoxes(hDlg);
    SendDlgItemMessage(hDlg, IDC_DEFNAMES_LIST, LB_SETCURSEL, i > 0 ? i - 1 : 0, 0);
    UpdateNameListState(hDlg);
}

static void DefineNamesOnBasedOn(HWND hDlg)
{
    CNAMELIST* p = GetSelectedNameList(hDlg);
    int i = (int)SendDlgItemMessage(hDlg, IDC_DEFNAMES_BASEDON, LB_GETCURSEL, 0, 0);
    if (!p || i < 0) return;
    if (i == 0)
        p->SETBASEDON(NULL);
    else {
        std::string s = SelectedText(hDlg, IDC_DEFNAMES_BASEDON);
        CNAMELIST* pBase = NULL;
        // a list that would lead back to this one is refused: the box shows what holds
        if (CurrentSet()->FIND(s.c_str(), &pBase) && !p->SETBASEDON(pBase)) {
            MessageBeep(0);
            UpdateNameListState(hDlg);
        }
    }
    // Names taken from the base may differ now, so the rows are repainted, also after a refusal.
    InvalidateRect(GetDlgItem(hDlg, IDC_DEFNAMES_NAMES), NULL, FALSE);
}

static void DefineNamesOnChangeName(HWND hDlg)
{
    HWND hwndNames = GetDlgItem(hDlg, IDC_DEFNAMES_NAMES);
    SetFocus(hwndNames);
    CNAMELIST* p = GetSelectedNameList(hDlg);
    int i = (int)SendMessage(hwndNames, LB_GETCURSEL, 0, 0);
    // Both the Change button and a double click lead here, so a missing list or row has to be
    // caught. The row index doubles as the name number, 0 to 127.
    if (!p || i < 0 || i > 127) return;
    char sz[INSTRNAME_MAX];
    // The prompt starts with the name the row shows, whether it is the list's own or not.
    // Confirming stores the text in this list through SETNAME.
    snprintf(sz, sizeof sz, "%.127s", p->GET(i));
    if (!PromptValueSimple(hDlg, IDS_NAME_EDIT, IDS_PROMPT_NAME, sz, VT_TEXT, 0, INSTRNAME_MAX, 0)) return;
    p->SETNAME(i, sz);
    SendMessage(hwndNames, LB_SETCURSEL, i, 0);
    InvalidateRect(hwndNames, NULL, FALSE);
}

static BOOL DefineNamesOnInitDialog(HWND hDlg)
{
    HWND hwndNames = GetDlgItem(hDlg, IDC_DEFNAMES_NAMES);
    // The box stores the number itself as item data, not a string, and DefineNamesOnDrawItem reads
    // it back from itemData. The rows are added once and stay the same for every list and set.
    for (int i = 0; i < 128; i++) SendMessage(hwndNames, LB_ADDSTRING, 0, (LPARAM)i);
    SendMessage(hwndNames, LB_SETCURSEL, 0, 0);
    FillNameBoxes(hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
    UpdateNameListState(hDlg);
    return FALSE;       // the focus is set
}

static void DefineNamesOnDrawItem(HWND hDlg, const DRAWITEMSTRUCT* pdis)
{
    // An item of -1 is sent for a box without rows; there is only a focus frame to draw and no
    // itemData to read.
    if (pdis->itemID == (UINT)-1) {
        if (pdis->itemState & ODS_FOCUS) DrawFocusRect(pdis->hDC, &pdis->rcItem);
        return;
    }
    BOOL bSelected = (pdis->itemState & ODS_SELECTED) != 0;
    HDC hdc = pdis->hDC;
    // The row paints its whole background itself. That is why the repaints elsewhere can pass
    // FALSE for erasing without leaving parts of a longer old name behind.
    FillRect(hdc, &pdis->rcItem, GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (CNAMELIST* p = GetSelectedNameList(hDlg)) {
        int i = (int)pdis->itemData;
        char sz[16];
        snprintf(sz, sizeof sz, "%d=", i);
        HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
        TextOut(hdc, pdis->rcItem.left, pdis->rcItem.top, sz, (int)strlen(sz));
        // Bold marks a name set in this list itself; the others stay in the normal font. The
        // number is drawn before this, so it is never bold.
        if (p->ISOWNNAME(i)) SelectObject(hdc, g_hfontBold);
        LPCSTR pszName = p->GET(i);
        // The longest prefix is "127=", four characters, so names start four character widths in
        // and line up in all rows.
        TextOut(hdc, pdis->rcItem.left + 4 * g_cxChar, pdis->rcItem.top, pszName, (int)strlen(pszName));
        SelectObject(hdc, hOld);
    }
    if (pdis->itemState & ODS_FOCUS) DrawFocusRect(hdc, &pdis->rcItem);
}

static void DefineNamesOnSet(HWND hDlg, int id)
{
    // The three radio ids must follow each other in the order of the NAMELIST_ values: the
    // distance from the first button is the set.
    s_nSet = id - IDC_DEFNAMES_PATCH;
    // The field table outlives the dialog, and DefineNamesDialog reads the set from it at the next
    // opening.
    s_aNamesFields[NAMES_SET].lValue = s_nSet;
    FillNameBoxes(hDlg);
    UpdateNameListState(hDlg);
    SetFocus(GetDlgItem(hDlg, IDC_DEFNAMES_LIST));
}

LRESULT CALLBACK DefineNamesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return DefineNamesOnInitDialog(hDlg);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pmis = (MEASUREITEMSTRUCT*)lParam;
        if (pmis->CtlID != IDC_DEFNAMES_NAMES) break;
        RECT rc;
        GetClientRect(hDlg, &rc);
        // For a list box with rows of fixed height this message comes before WM_INITDIALOG, so
        // nothing set up there can be used. 16 stands in while no line height is known.
        pmis->itemHeight = g_cyLine ? g_cyLine : 16;
        pmis->itemWidth = rc.right;
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam != IDC_DEFNAMES_NAMES) break;
        DefineNamesOnDrawItem(hDlg, (const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        UINT nNotify = HIWORD(wParam);
        switch (id) {
        case IDC_DEFNAMES_PATCH: case IDC_DEFNAMES_NOTE: case IDC_DEFNAMES_CTRL:
            if (nNotify == BN_CLICKED) DefineNamesOnSet(hDlg, id);
            // Unlike the other controls, the radio buttons go on to DlgDefaultProc after the set
            // has been switched.
            break;
        case IDC_DEFNAMES_LIST:
            if (nNotify == LBN_SELCHANGE) UpdateNameListState(hDlg);
            return 0;
        case IDC_DEFNAMES_BASEDON:
            if (nNotify == LBN_SELCHANGE) DefineNamesOnBasedOn(hDlg);
            return 0;
        case IDC_DEFNAMES_NAMES:
            if (nNotify == LBN_DBLCLK) DefineNamesOnChangeName(hDlg);
            return 0;
        case IDC_DEFNAMES_CHANGE: DefineNamesOnChangeName(hDlg); return 0;
        case IDC_DEFNAMES_NEW: DefineNamesOnNew(hDlg); return 0;
        case IDC_DEFNAMES_COPY: DefineNamesOnCopy(hDlg); return 0;
        case IDC_DEFNAMES_RENAME: DefineNamesOnRename(hDlg); return 0;
        case IDC_DEFNAMES_DELETE: DefineNamesOnDelete(hDlg); return 0;
        }
        break;
    }
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL DefineNamesDialog(HWND hwndOwner)
{
    s_nSet = (int)s_aNamesFields[NAMES_SET].lValue;
    // CurrentSet would treat an unknown value as patches, but new lists are created with s_nSet
    // itself, so it is brought into range first.
    if (s_nSet < NAMELIST_PATCH || s_nSet > NAMELIST_CTRL) s_nSet = NAMELIST_PATCH;
    UINT nOldContext = SetHelpContext(HELPCTX_DEFINENAMES);
    if (DoFieldDialog(hwndOwner, "DefineNameList", s_aNamesFields,
                      (int)(sizeof s_aNamesFields / sizeof s_aNamesFields[0]), DefineNamesDlgProc))
        NotifyViews(NULL, HINT_INSTRUMENTS, 0);
    // The previous help context comes back whether the dialog was confirmed or cancelled.
    SetHelpContext(nOldContext);
    return TRUE;
}
