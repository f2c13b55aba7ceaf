// The Key Bindings dialog (command 812): a list of keys of the computer or the
// MIDI table beside the list of functions; Bind, Unbind and Zap All edit the
// tables in place, Cancel puts them back.
#include "app/bindings/bindings.h"
#include <windowsx.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include "resource.h"
#include "res_bindings.h"
#include "tarvek.h"
#include "app/commands/menus.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/dlghooks.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/pairline.h"
#include "shell/dialogs/pitchname.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/settings.h"

// Lets the user pair keys with functions by editing the global binding tables directly.
// KeyBindingsDialog copies both tables, turns MIDI remote control off and runs the modal dialog
// with BindHook, then keeps the edits or puts the copies back. Meanwhile the radio buttons decide
// which table the helpers work on, and a change of key selection is mirrored in the function list.
// Items of that list carry a BindingSlot as their data; the tables, the copies and the list each
// hold atom references of their own, which have to be released separately.
enum { IDT_BINDMIDIKEY = 1, CONTROLLER_NAMES = 121, MENU_PATHMAX = 256 };

// the fields keep what was confirmed last for the next opening
enum { BF_TABLE, BF_ENABLED, BF_SHIFTKIND, BF_KEY, BF_CONTROLLER, BF_SAVE };
// Rows must stay in the order of the BF_ names that index them. KeyBindingsDialog sets the
// enabled, shift kind, key and controller values before each run, so only the table choice and the
// save box carry over.
static DlgField s_aBindFields[] = {
    { IDC_BIND_COMPUTER, FK_RADIO, 0, IDC_BIND_COMPUTER, IDC_BIND_MIDI },
    { IDC_BIND_ENABLED, FK_CHECK, 0, 0, 0 },
    { IDC_BIND_SHIFTKEY, FK_RADIO, 0, IDC_BIND_SHIFTKEY, IDC_BIND_SHIFTCTRL },
    { IDC_BIND_KEYEDIT, VT_PITCH, 0, 0, 0 },
    { IDC_BIND_COMBO, FK_OWN18, 64, 0, 0 },
    { IDC_BIND_SAVE, FK_CHECK, 1, 0, 0 },
};

// the dialog is modal: one run at a time
static CListBoxPairLine* s_pPairLine;

static BOOL BindShowsMidi(HWND hDlg)
{
    return IsDlgButtonChecked(hDlg, IDC_BIND_MIDI) == BST_CHECKED;
}

// Asks the radio buttons on each call and caches nothing, so that after a switch the next edit
// already goes to the other table.
static BindingSlot* BindShownTable(HWND hDlg, int* pnSlots)
{
    BOOL bMidi = BindShowsMidi(hDlg);
    *pnSlots = bMidi ? MIDI_BINDINGS : KEY_BINDINGS;
    return bMidi ? g_aMidiBindings : g_aKeyBindings;
}

// The list index serves as the slot index, so the key list has to stay in slot order and must not
// be sorted. No selection (LB_ERR) gives -1.
static int BindSelectedKey(HWND hDlg)
{
    int nSlots;
    BindShownTable(hDlg, &nSlots);
    int i = (int)SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_GETCURSEL, 0, 0);
    return i >= 0 && i < nSlots ? i : -1;
}

// LB_ERR, which is -1, when nothing is selected; callers test for a negative index.
static int BindSelectedFunctionItem(HWND hDlg)
{
    return (int)SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETCURSEL, 0, 0);
}

// the mark and the key's name: "*\tCtrl+A" for a bound key, " \tF5" for a free one
static void FormatKeyEntry(BOOL bMidi, int nSlot, BindingSlot slot, LPSTR psz, int cch)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFmt[32], szName[32];
    szName[0] = 0;
    if (bMidi) {
        KeyToNoteName(nSlot, 0, szName, 0);
    } else if (nSlot < KEYSLOT_FKEYS) {
        LoadString(hInst, IDS_BIND_CTRLLETTER, szFmt, sizeof szFmt);
        snprintf(szName, sizeof szName, szFmt, 'A' + nSlot);
    } else {
        // Same order as the slots of one function key: plain, Ctrl, Shift. Slot 40 is 14 past
        // KEYSLOT_FKEYS, so 14 % 3 = 2 picks the Shift format and 14 / 3 + 1 = 5 names F5.
        static const UINT s_aidFmt[] = { IDS_BIND_FKEY, IDS_BIND_CTRLFKEY, IDS_BIND_SHIFTFKEY };
        LoadString(hInst, s_aidFmt[(nSlot - KEYSLOT_FKEYS) % 3], szFmt, sizeof szFmt);
        snprintf(szName, sizeof szName, szFmt, (nSlot - KEYSLOT_FKEYS) / 3 + 1);
    }
    snprintf(psz, cch, "%c\t%s", IsBindingBound(slot) ? '*' : ' ', szName);
}

// A list box cannot change the text of an item, so the entry is deleted and inserted again at the
// same index.
static void RewriteKeyEntry(HWND hDlg, int nSlot)
{
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    if (nSlot < 0 || nSlot >= nSlots)
        return;
    char sz[48];
    FormatKeyEntry(BindShowsMidi(hDlg), nSlot, pTable[nSlot], sz, sizeof sz);
    HWND hwndList = GetDlgItem(hDlg, IDC_BIND_KEYLIST);
    // Read before the deletion, which would drop the selection if this entry had it.
    int iSel = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    SendMessage(hwndList, LB_DELETESTRING, nSlot, 0);
    SendMessage(hwndList, LB_INSERTSTRING, nSlot, (LPARAM)sz);
    if (iSel == nSlot)
        SendMessage(hwndList, LB_SETCURSEL, nSlot, 0);
}

static void BindShowDescription(HWND hDlg, int nCmd)
{
    char sz[256] = "";
    // A command's id is also the id of its description string. Ids up to 10 cover -1 and the
    // dialog buttons 1, 2, 6 and 7; those, and commands without a string, get the text of
    // IDS_BIND_NA.
    if (nCmd <= 10 || !LoadString(GetModuleHandle(NULL), (UINT)nCmd, sz, sizeof sz))
        LoadString(GetModuleHandle(NULL), IDS_BIND_NA, sz, sizeof sz);
    SetDlgItemText(hDlg, IDC_BIND_DESCRIPTION, sz);
}

// nothing bound: the one-line list says so, the function list has no selection
static void BindShowUnbound(HWND hDlg)
{
    SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_SETCURSEL, (WPARAM)-1, 0);
    SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_SETCURSEL, 0, 0);
    BindShowDescription(hDlg, -1);
}

static void BindRedrawPairLine(HWND hDlg)
{
    // Only the gap between the lists is invalidated, with its background erased so that the old
    // line disappears; the WM_PAINT that follows draws the new one.
    if (s_pPairLine)
        InvalidateRect(hDlg, &s_pPairLine->m_rcGap, TRUE);
}

// Shows what the selected key is bound to. It changes no binding, so it can be called after any
// change of selection or table contents.
static void BindOnKeySelChange(HWND hDlg)
{
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    int nSlot = BindSelectedKey(hDlg);
    if (nSlot < 0 || !IsBindingBound(pTable[nSlot])) {
        BindShowUnbound(hDlg);
        BindRedrawPairLine(hDlg);
        return;
    }
    BindingSlot slot = pTable[nSlot];
    HWND hwndFuncs = GetDlgItem(hDlg, IDC_BIND_FUNCLIST);
    int nItems = (int)SendMessage(hwndFuncs, LB_GETCOUNT, 0, 0), iFound = -1;
    // Whole slots are compared. This finds scripts too, because one name has one global atom,
    // whoever added it. The heading rows hold BINDING_NONE and cannot match, since an unbound slot
    // has already returned above.
    for (int i = 0; i < nItems && iFound < 0; i++)
        if ((BindingSlot)SendMessage(hwndFuncs, LB_GETITEMDATA, i, 0) == slot)
            iFound = i;
    // A bound function or script that is not in the list leaves iFound at -1, which clears the
    // selection; the binding itself stays.
    SendMessage(hwndFuncs, LB_SETCURSEL, (WPARAM)iFound, 0);
    SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_SETCURSEL, (WPARAM)-1, 0);
    // A script slot has function number -1, so its description is the IDS_BIND_NA text.
    BindShowDescription(hDlg, BindingFunctionCommand(BindingFunction(slot)));
    BindRedrawPairLine(hDlg);
}

static void BindFillKeyList(HWND hDlg)
{
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    BOOL bMidi = BindShowsMidi(hDlg);
    HWND hwndList = GetDlgItem(hDlg, IDC_BIND_KEYLIST);
    // Redrawing is off while up to 128 entries are added, then turned on again with one repaint.
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    SendMessage(hwndList, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < nSlots; i++) {
        char sz[48];
        FormatKeyEntry(bMidi, i, pTable[i], sz, sizeof sz);
        SendMessage(hwndList, LB_ADDSTRING, 0, (LPARAM)sz);
    }
    // the MIDI list opens at the C of the second octave, one key above the top
    SendMessage(hwndList, LB_SETCURSEL, bMidi ? 24 : 0, 0);
    if (bMidi)
        SendMessage(hwndList, LB_SETTOPINDEX, 23, 0);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
    // LB_SETCURSEL sends no notification to the dialog, so the selection change is sent by hand to
    // bring the function list and description into step.
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_BIND_KEYLIST, LBN_SELCHANGE), (LPARAM)hwndList);
}

static void AddFunctionEntry(HWND hwndFuncs, LPCSTR psz, BindingSlot data)
{
    int i = (int)SendMessage(hwndFuncs, LB_ADDSTRING, 0, (LPARAM)psz);
    // A negative answer is a list box error, so there is no item to carry the data.
    if (i >= 0)
        SendMessage(hwndFuncs, LB_SETITEMDATA, i, (LPARAM)data);
}

static void AddFunctionString(HWND hwndFuncs, UINT idString, BindingSlot data)
{
    char sz[64];
    LoadString(GetModuleHandle(NULL), idString, sz, sizeof sz);
    AddFunctionEntry(hwndFuncs, sz, data);
}

// every item of the menu with a function, as its path "File | Open"
static void AddMenuFunctions(HWND hwndFuncs, HMENU hMenu, LPCSTR pszPath, int nDepth)
{
    // A missing menu or a fifth level (nDepth 4) counts as having no items, which ends the
    // recursion.
    int nItems = hMenu && nDepth < 4 ? GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < nItems; i++) {
        char szText[MENU_PATHMAX], szPath[MENU_PATHMAX];
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        mii.dwTypeData = szText;
        mii.cch = sizeof szText;
        szText[0] = 0;
        if (!GetMenuItemInfo(hMenu, (UINT)i, TRUE, &mii) || (mii.fType & MFT_SEPARATOR))
            continue;
        int id = (int)mii.wID;
        // the recent files by their place, not their changing names
        if (!mii.hSubMenu && id >= IDM_FILE_RECENT1 && id <= IDM_FILE_RECENT4)
            LoadString(GetModuleHandle(NULL), IDS_BIND_LASTFILE1 + (id - IDM_FILE_RECENT1), szText, sizeof szText);
        else
            StripMenuText(szText);
        // The path grows with each level: an empty pszPath gives "File", and the next level turns
        // that into "File | Open".
        snprintf(szPath, sizeof szPath, "%s%s%s", pszPath, pszPath[0] ? " | " : "", szText);
        // A submenu gets no entry of its own, only the items inside it do.
        if (mii.hSubMenu) {
            AddMenuFunctions(hwndFuncs, mii.hSubMenu, szPath, nDepth + 1);
            continue;
        }
        // Commands without a function number give -1 and are not listed, because a slot has no way
        // to store them.
        int nFunction = BindingCommandFunction(id);
        if (nFunction >= 1)
            AddFunctionEntry(hwndFuncs, szPath, MAKEBINDING(nFunction, 0));
    }
}

static void AddScriptFiles(HWND hwndFuncs)
{
    char szPattern[MAX_PATH];
    // A result as large as the buffer means the pattern was cut; no scripts are listed then.
    if (snprintf(szPattern, sizeof szPattern, "%s\\*.QEL", g_szQelDir) >= (int)sizeof szPattern)
        return;
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(szPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        // A longer name would be cut in the BINDING_NAMEMAX buffers used elsewhere, and
        // AddBindingRef would then count up the wrong atom.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || strlen(fd.cFileName) >= BINDING_NAMEMAX)
            continue;
        // the list holds one reference, released when the dialog ends
        ATOM atom = GlobalAddAtom(fd.cFileName);
        if (atom)
            AddFunctionEntry(hwndFuncs, fd.cFileName, MAKEBINDING(-1, atom));
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

// Three groups, each under a heading that carries BINDING_NONE: choosing a heading and pressing
// Bind therefore unbinds the key.
static void BindFillFunctionList(HWND hDlg)
{
    HWND hwndFuncs = GetDlgItem(hDlg, IDC_BIND_FUNCLIST);
    AddFunctionString(hwndFuncs, IDS_BIND_STDBUTTONS, BINDING_NONE);
    static const struct { UINT idString; int nCmd; } s_aButtons[] = {
        { IDS_BIND_OK, IDOK }, { IDS_BIND_YES, IDYES }, { IDS_BIND_NO, IDNO }, { IDS_BIND_CANCEL, IDCANCEL },
    };
    // The function number is looked up from the command, so the function table stays the only
    // place that knows it; IDOK gives 114.
    for (const auto& b : s_aButtons)
        AddFunctionString(hwndFuncs, b.idString, MAKEBINDING(BindingCommandFunction(b.nCmd), 0));
    AddFunctionString(hwndFuncs, IDS_BIND_MENUCMDS, BINDING_NONE);
    AddMenuFunctions(hwndFuncs, g_hwndFrame ? GetMenu(g_hwndFrame) : NULL, "", 0);
    AddFunctionString(hwndFuncs, IDS_BIND_QELFILES, BINDING_NONE);
    AddScriptFiles(hwndFuncs);
}

// The combo index is used as the controller number, so each of the numbers 0 to 120 needs exactly
// one entry, in order. Where no name is available the number itself is shown.
static void BindFillControllers(HWND hDlg)
{
    HWND hwndCombo = GetDlgItem(hDlg, IDC_BIND_COMBO);
    CINSTRUMENT* pInstr = SEQGETTHEDEFAULTINSTRUMENT();
    CNAMELIST* pNames = pInstr ? pInstr->GETCONTROLLERNAMELIST() : NULL;
    for (int i = 0; i < CONTROLLER_NAMES; i++) {
        char sz[64];
        LPCSTR pszName = pNames ? pNames->GET(i) : "";
        if (pszName && pszName[0])
            lstrcpyn(sz, pszName, sizeof sz);
        else
            snprintf(sz, sizeof sz, "%d", i);
        SendMessage(hwndCombo, CB_ADDSTRING, 0, (LPARAM)sz);
    }
    int nCtrl = (int)s_aBindFields[BF_CONTROLLER].lValue;
    // A stored value outside the list falls back to controller 64.
    SendMessage(hwndCombo, CB_SETCURSEL, nCtrl >= 0 && nCtrl < CONTROLLER_NAMES ? nCtrl : 64, 0);
}

// Only the control that belongs to the chosen kind of shift, key or controller, can be used.
static void BindEnableShift(HWND hDlg)
{
    BOOL bCtrl = IsDlgButtonChecked(hDlg, IDC_BIND_SHIFTCTRL) == BST_CHECKED;
    EnableWindow(GetDlgItem(hDlg, IDC_BIND_KEYEDIT), !bCtrl);
    EnableWindow(GetDlgItem(hDlg, IDC_BIND_COMBO), bCtrl);
}

static LRESULT BindOnInitDialog(HWND hDlg, WPARAM wParam, LPARAM lParam)
{
    // One tab stop, in dialog units, lines the key names up behind the mark, whether that is a
    // star or a blank.
    int nTab = 6;
    SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_SETTABSTOPS, 1, (LPARAM)&nTab);
    char sz[64];
    LoadString(GetModuleHandle(NULL), IDS_BIND_NOFUNCTION, sz, sizeof sz);
    SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_ADDSTRING, 0, (LPARAM)sz);
    SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_SETCURSEL, (WPARAM)-1, 0);
    BindFillFunctionList(hDlg);
    if (g_hfontNormal)
        SendDlgItemMessage(hDlg, IDC_BIND_DESCRIPTION, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    BindFillControllers(hDlg);
    BindEnableShift(hDlg);
    HWND hwndKeys = GetDlgItem(hDlg, IDC_BIND_KEYLIST), hwndFuncs = GetDlgItem(hDlg, IDC_BIND_FUNCLIST);
    // Without memory the dialog still works, only without the connecting line: drawing and
    // invalidating both test the pointer.
    s_pPairLine = new (std::nothrow) CListBoxPairLine(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
    if (s_pPairLine)
        ListBoxPairLineAttach(s_pPairLine, hDlg, hwndKeys, hwndFuncs);
    // filled last: its selection change finds the function list complete
    BindFillKeyList(hDlg);
    return DlgDefaultProc(hDlg, WM_INITDIALOG, wParam, lParam);
}

// Puts the selected function or script into the selected key's slot of the shown table. The global
// table changes at once, and Cancel undoes this only through the copies KeyBindingsDialog holds.
static void BindOnBind(HWND hDlg)
{
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    int nSlot = BindSelectedKey(hDlg);
    if (nSlot < 0)
        return;
    int iFunc = BindSelectedFunctionItem(hDlg);
    BindingSlot slot = iFunc >= 0 ? (BindingSlot)SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETITEMDATA, iFunc, 0)
                                  : BINDING_NONE;
    // A heading or no selection makes Bind act as an unbind. BINDING_NONE carries no atom, so the
    // reference step below then does nothing.
    if (!IsBindingBound(slot))
        slot = BINDING_NONE;
    // the slot takes a reference of its own before it gives up the old one
    AddBindingRef(slot);
    ReleaseBinding(pTable[nSlot]);
    pTable[nSlot] = slot;
    RewriteKeyEntry(hDlg, nSlot);
    // Brings the function list, the one-line list and the description into step with the new slot.
    BindOnKeySelChange(hDlg);
}

static void BindOnUnbind(HWND hDlg)
{
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    int nSlot = BindSelectedKey(hDlg);
    // Refused only if there is nothing to undo: no key selected, or an unbound key with no
    // function highlighted. With a function highlighted on an unbound key, Unbind just clears the
    // highlight.
    if (nSlot < 0 || (BindSelectedFunctionItem(hDlg) < 0 && !IsBindingBound(pTable[nSlot]))) {
        BindingBeep();
        return;
    }
    pTable[nSlot] = ReleaseBinding(pTable[nSlot]);
    RewriteKeyEntry(hDlg, nSlot);
    BindShowUnbound(hDlg);
}

// Clears only the table shown, after a confirmation; the other one keeps its bindings.
static void BindOnZapAll(HWND hDlg)
{
    if (MsgBoxOkCancel(hDlg, MAKEINTRESOURCE(IDS_BIND_ZAPALL), 0, IDM_SET_KEYBINDINGS) != IDOK)
        return;
    int nSlots;
    BindingSlot* pTable = BindShownTable(hDlg, &nSlots);
    for (int i = 0; i < nSlots; i++)
        pTable[i] = ReleaseBinding(pTable[i]);
    HWND hwndList = GetDlgItem(hDlg, IDC_BIND_KEYLIST);
    SendMessage(hwndList, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < nSlots; i++)
        RewriteKeyEntry(hDlg, i);
    // The first key is selected at the end, and since every slot shown is now empty, the unbound
    // state can be displayed without looking at the table.
    SendMessage(hwndList, LB_SETCURSEL, 0, 0);
    SendMessage(hwndList, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwndList, NULL, TRUE);
    BindShowUnbound(hDlg);
}

// The MIDI key is polled every 200 ms, but only while one of the two lists has the focus and the
// MIDI table is shown. Moving between the lists stops the timer and starts it again.
static void BindOnListFocus(HWND hDlg, int id, BOOL bSet)
{
    if (bSet && id == IDC_BIND_FUNCLIST)
        SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_SETCURSEL, (WPARAM)-1, 0);
    if (!BindShowsMidi(hDlg))
        return;
    if (bSet) {
        DlgGetLastMidiKeyPressed(NULL);
        SetTimer(hDlg, IDT_BINDMIDIKEY, 200, NULL);
    } else {
        KillTimer(hDlg, IDT_BINDMIDIKEY);
    }
}

static void BindOnFunctionSelChange(HWND hDlg)
{
    int iFunc = BindSelectedFunctionItem(hDlg);
    BindingSlot slot = iFunc >= 0 ? (BindingSlot)SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETITEMDATA, iFunc, 0)
                                  : BINDING_NONE;
    // Only a function number has a description to show; a script, a heading or a missing key
    // selection gets the IDS_BIND_NA text. Nothing is bound until Bind is pressed.
    BOOL bFunction = BindSelectedKey(hDlg) >= 0 && BindingFunction(slot) > 0 && !BindingAtom(slot);
    BindShowDescription(hDlg, bFunction ? BindingFunctionCommand(BindingFunction(slot)) : -1);
    BindRedrawPairLine(hDlg);
}

// TRUE when the command was the dialog's own
static BOOL BindOnCommand(HWND hDlg, int id, int nCode)
{
    BOOL bList = id == IDC_BIND_KEYLIST || id == IDC_BIND_FUNCLIST;
    if (bList && (nCode == LBN_SETFOCUS || nCode == LBN_KILLFOCUS)) {
        BindOnListFocus(hDlg, id, nCode == LBN_SETFOCUS);
        return TRUE;
    }
    switch (id) {
    case IDC_BIND_COMPUTER: case IDC_BIND_MIDI:
        if (nCode != BN_CLICKED) return FALSE;
        // The list has to be rebuilt at once, because from this click on the helpers read and
        // write the other table.
        BindFillKeyList(hDlg);
        return TRUE;
    case IDC_BIND_SHIFTKEY: case IDC_BIND_SHIFTCTRL:
        if (nCode != BN_CLICKED) return FALSE;
        BindEnableShift(hDlg);
        return TRUE;
    case IDC_BIND_KEYLIST:
        if (nCode == LBN_SELCHANGE) BindOnKeySelChange(hDlg);
        return TRUE;
    case IDC_BIND_FUNCLIST:
        if (nCode == LBN_SELCHANGE) BindOnFunctionSelChange(hDlg);
        if (nCode == LBN_DBLCLK) PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        return TRUE;
    case IDC_BIND_NOFUNCTION:
        if (nCode == LBN_SETFOCUS) {
            // Giving this list the focus means choosing no function, so the function list loses
            // its selection and a following Bind stores BINDING_NONE.
            SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_SETCURSEL, 0, 0);
            SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_SETCURSEL, (WPARAM)-1, 0);
            BindShowDescription(hDlg, -1);
            BindRedrawPairLine(hDlg);
        }
        return TRUE;
    case IDC_BIND_BIND: case IDC_BIND_UNBIND: case IDC_BIND_ZAPALL:
        if (nCode != BN_CLICKED) return FALSE;
        if (id == IDC_BIND_BIND) BindOnBind(hDlg);
        else if (id == IDC_BIND_UNBIND) BindOnUnbind(hDlg);
        else BindOnZapAll(hDlg);
        BindRedrawPairLine(hDlg);
        // The next key can then be picked without the mouse; with the MIDI table shown, the focus
        // also starts the polling timer.
        SetFocus(GetDlgItem(hDlg, IDC_BIND_KEYLIST));
        return TRUE;
    case IDOK: {
        // The combo's choice is taken while the control still exists; CB_ERR leaves the earlier
        // value in place.
        int nCtrl = (int)SendDlgItemMessage(hDlg, IDC_BIND_COMBO, CB_GETCURSEL, 0, 0);
        if (nCtrl >= 0 && nCtrl < CONTROLLER_NAMES)
            s_aBindFields[BF_CONTROLLER].lValue = nCtrl;
        return FALSE;       // the framework's OK follows
    }
    }
    return FALSE;
}

// a MIDI key played while a list has the focus picks its entry
static BOOL BindOnTimer(HWND hDlg, UINT_PTR id)
{
    HWND hwndFocus = GetFocus();
    int idFocus = hwndFocus ? GetDlgCtrlID(hwndFocus) : 0;
    if (id != IDT_BINDMIDIKEY || (idFocus != IDC_BIND_KEYLIST && idFocus != IDC_BIND_FUNCLIST))
        return FALSE;       // the pitch field's own timer
    int nKey;
    if (BindShowsMidi(hDlg) && DlgGetLastMidiKeyPressed(&nKey) && nKey >= 0 && nKey < MIDI_BINDINGS) {
        // The key number is the list index here. The handler is called directly, since setting the
        // selection from code sends no LBN_SELCHANGE.
        SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_SETCURSEL, nKey, 0);
        BindOnKeySelChange(hDlg);
    }
    return TRUE;
}

// Pressing a bindable key, such as Ctrl+C or F5, jumps to its entry. The answer -1 leaves the key
// to the list box, so the arrows still move the selection; -2 says it was fully handled.
static LRESULT BindOnVKeyToItem(HWND hDlg, UINT vk)
{
    int nSlot;
    if (BindShowsMidi(hDlg) || !KeyToBindingSlot(vk, &nSlot))
        return -1;
    SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_SETCURSEL, nSlot, 0);
    BindOnKeySelChange(hDlg);
    return -2;
}

static void BindOnDestroy(HWND hDlg)
{
    KillTimer(hDlg, IDT_BINDMIDIKEY);
    // the list's own references; the bindings hold theirs
    HWND hwndFuncs = GetDlgItem(hDlg, IDC_BIND_FUNCLIST);
    int nItems = (int)SendMessage(hwndFuncs, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < nItems; i++) {
        BindingSlot slot = (BindingSlot)SendMessage(hwndFuncs, LB_GETITEMDATA, i, 0);
        ReleaseBinding(slot);
        // The reset keeps a later look at the item from releasing the same atom again.
        SendMessage(hwndFuncs, LB_SETITEMDATA, i, (LPARAM)BINDING_NONE);
    }
    delete s_pPairLine;
    // Later paints and redraw requests test this pointer and must not find the deleted object.
    s_pPairLine = NULL;
}

static LRESULT CALLBACK BindHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return BindOnInitDialog(hDlg, wParam, lParam);
    case WM_COMMAND:
        // A handled command ends here; the others, OK among them, go on to DlgDefaultProc.
        if (BindOnCommand(hDlg, LOWORD(wParam), HIWORD(wParam))) return 0;
        break;
    case WM_TIMER:
        if (BindOnTimer(hDlg, wParam)) return 0;
        break;
    case WM_VKEYTOITEM:
        // Only the key list jumps on a key press; the function list keeps its normal keyboard
        // handling.
        if ((HWND)lParam == GetDlgItem(hDlg, IDC_BIND_KEYLIST)) return BindOnVKeyToItem(hDlg, LOWORD(wParam));
        break;
    case WM_PAINT: {
        // Without a line object BeginPaint is not called, so the default handling finds the region
        // still to be painted.
        if (!s_pPairLine) break;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hDlg, &ps);
        ListBoxPairLineDraw(s_pPairLine, hdc, GetDlgItem(hDlg, IDC_BIND_KEYLIST), GetDlgItem(hDlg, IDC_BIND_FUNCLIST));
        EndPaint(hDlg, &ps);
        return 0;
    }
    case WM_DESTROY: BindOnDestroy(hDlg); break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

// the tables set aside while the dialog runs, each atom with a reference of its own
static void CopyBindings(const BindingSlot* pFrom, BindingSlot* pTo, int n)
{
    for (int i = 0; i < n; i++)
        pTo[i] = AddBindingRef(pFrom[i]);
}

// The slots are left as BINDING_NONE, so a second call on the same array releases nothing.
static void ReleaseBindings(BindingSlot* p, int n)
{
    for (int i = 0; i < n; i++)
        p[i] = ReleaseBinding(p[i]);
}

// TRUE when the dialog ended with OK, even if saving to disk then failed: the new bindings stay in
// effect in memory. In any other case the tables get their earlier contents back.
BOOL KeyBindingsDialog()
{
    BindingSlot aMidi[MIDI_BINDINGS], aKeys[KEY_BINDINGS];
    CopyBindings(g_aMidiBindings, aMidi, MIDI_BINDINGS);
    CopyBindings(g_aKeyBindings, aKeys, KEY_BINDINGS);
    s_aBindFields[BF_ENABLED].lValue = g_bRemoteControl ? 1 : 0;
    // One number is split into two fields: 192 becomes kind 1 with controller 192 - 128 = 64,
    // while 60 becomes kind 0 with key 60. The unused field gets a default.
    if (g_nShiftKey >= SHIFTKEY_CONTROLLER) {
        s_aBindFields[BF_SHIFTKIND].lValue = 1;
        s_aBindFields[BF_CONTROLLER].lValue = g_nShiftKey - SHIFTKEY_CONTROLLER;
        s_aBindFields[BF_KEY].lValue = 0;
    } else {
        s_aBindFields[BF_SHIFTKIND].lValue = 0;
        s_aBindFields[BF_KEY].lValue = g_nShiftKey >= 0 ? g_nShiftKey : 0;
        s_aBindFields[BF_CONTROLLER].lValue = 64;
    }
    // Off while the dialog runs, so that a MIDI key picks an entry and does not run its binding.
    SetMidiRemote(g_hwndFrame, FALSE);
    // While set, PressDialogButton refuses, and TranslateBindingKey passes refused keys on without
    // a beep so that they can select their entry.
    g_bBindingDialogOpen = TRUE;
    BOOL bOk = DoFieldDialog(g_hwndFrame, IDD_BINDING, s_aBindFields, ARRAYSIZE(s_aBindFields), BindHook);
    if (bOk) {
        g_bRemoteControl = s_aBindFields[BF_ENABLED].lValue != 0;
        // The mask keeps a key within 0 to 127, below the numbers that mean a controller.
        g_nShiftKey = s_aBindFields[BF_SHIFTKIND].lValue == 1
                          ? SHIFTKEY_CONTROLLER + (int)s_aBindFields[BF_CONTROLLER].lValue
                          : (int)(s_aBindFields[BF_KEY].lValue & 0x7F);
        if (s_aBindFields[BF_SAVE].lValue && !SaveKeyBindings())
            ErrorMsgId(IDS_CANNOT_WRITE_PROFILE);
        // The edited tables stay, so the copies give up the references they took at the start.
        ReleaseBindings(aMidi, MIDI_BINDINGS);
        ReleaseBindings(aKeys, KEY_BINDINGS);
    } else {
        // The edited slots are released before they are overwritten. The copies' references then
        // pass to the tables with the memcpy, so the copies must not be released as well.
        ReleaseBindings(g_aMidiBindings, MIDI_BINDINGS);
        ReleaseBindings(g_aKeyBindings, KEY_BINDINGS);
        memcpy(g_aMidiBindings, aMidi, sizeof aMidi);
        memcpy(g_aKeyBindings, aKeys, sizeof aKeys);
    }
    g_bBindingDialogOpen = FALSE;
    // Comes after the globals are final, because SetMidiRemote reads g_bRemoteControl and
    // g_nShiftKey; with remote control off it stays disabled.
    SetMidiRemote(g_hwndFrame, TRUE);
    return bOk;
}
