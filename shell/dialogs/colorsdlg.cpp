// The Colors dialog: every change applies at once; Cancel puts the old
// assignment back.
#include "shell/dialogs/colors.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/mainwnd.h"
#include "shell/dialogs/pairline.h"
#include "res_values.h"

// the dialog is modal: one run at a time
static CListBoxPairLine* s_pPairLine;

// Lets the user assign a palette colour to each drawing role, with roles in one list, colours in
// the other and a line joining the two selected rows. Row numbers serve directly as indices into
// the role and palette tables. Choosing a role moves the colour selection; choosing a colour
// writes to the live role table and has the views repaint. ColorsDialog therefore copies the
// assignment beforehand and puts it back on Cancel. The line object exists from WM_INITDIALOG to
// WM_DESTROY, and code that uses it checks for NULL outside that span.
static void ColorsRedrawPairLine(HWND hDlg)
{
    if (s_pPairLine)
        InvalidateRect(hDlg, &s_pPairLine->m_rcGap, TRUE);
}

// Answers LB_ERR, which is -1, when nothing is selected; the functions that use the result check
// its range.
static int ColorsSelectedRole(HWND hDlg)
{
    return (int)SendDlgItemMessage(hDlg, IDC_COLORS_ROLES, LB_GETCURSEL, 0, 0);
}

static void ColorsShowRoleEntry(HWND hDlg, int nRole)
{
    // LB_SETCURSEL sends no LBN_SELCHANGE, so showing an entry is not mistaken for the user
    // choosing one.
    if (nRole >= 0 && nRole < COLOR_ROLE_COUNT)
        SendDlgItemMessage(hDlg, IDC_COLORS_PALETTE, LB_SETCURSEL, g_aColorRoles[nRole].iPalette, 0);
}

static LRESULT ColorsOnInitDialog(HWND hDlg)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    HWND hwndRoles = GetDlgItem(hDlg, IDC_COLORS_ROLES);
    HWND hwndPalette = GetDlgItem(hDlg, IDC_COLORS_PALETTE);
    // Rows are added in table order and later read back as role numbers, so this list must not be
    // sorted.
    for (const ColorRoleEntry& role : g_aColorRoles) {
        char szName[64];
        LoadString(hInst, role.idName, szName, sizeof szName);
        SendMessage(hwndRoles, LB_ADDSTRING, 0, (LPARAM)szName);
    }
    for (int i = 0; i < PALETTE_COUNT; i++)
        SendMessage(hwndPalette, LB_ADDSTRING, 0, (LPARAM)i);    // owner-drawn: the item data
    SendMessage(hwndRoles, LB_SETCURSEL, 0, 0);
    // Needs the palette rows to be there already, otherwise there is nothing to select.
    ColorsShowRoleEntry(hDlg, 0);
    s_pPairLine = new CListBoxPairLine(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
    ListBoxPairLineAttach(s_pPairLine, hDlg, hwndRoles, hwndPalette);
    return TRUE;
}

static void ColorsOnDrawItem(const DRAWITEMSTRUCT* pdis)
{
    // An empty list with the focus asks for item -1, which as an unsigned number is far above the
    // palette and is turned away here too.
    if (pdis->itemID >= PALETTE_COUNT)
        return;
    const PaletteEntry& entry = g_aPalette[pdis->itemID];
    HDC hdc = pdis->hDC;
    RECT rc = pdis->rcItem;
    BOOL bSelected = (pdis->itemState & ODS_SELECTED) != 0;
    COLORREF crBack = GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF crText = GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HBRUSH hbrBack = CreateSolidBrush(crBack);
    FillRect(hdc, &rc, hbrBack);
    DeleteObject(hbrBack);

    // The swatch is one text line high, or the row's height if that is less, and centred. With a
    // line of 16 in a row of 20 it starts 2 pixels down.
    int cySwatch = g_cyLine < rc.bottom - rc.top ? g_cyLine : rc.bottom - rc.top;
    int ySwatch = rc.top + (rc.bottom - rc.top - cySwatch) / 2;
    HBRUSH hbrSwatch = CreateSolidBrush(entry.cr);
    HGDIOBJ hOldBrush = SelectObject(hdc, hbrSwatch);
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, rc.left + 1, ySwatch, rc.left + 2 * g_cxChar, ySwatch + cySwatch);
    SelectObject(hdc, hOldPen);
    // The brush has to be out of the DC before it can be deleted.
    SelectObject(hdc, hOldBrush);
    DeleteObject(hbrSwatch);

    char szName[64];
    LoadString(GetModuleHandle(NULL), entry.idName, szName, sizeof szName);
    HGDIOBJ hOldFont = SelectObject(hdc, g_hfontNormal);
    SetTextColor(hdc, crText);
    SetBkMode(hdc, TRANSPARENT);
    RECT rcText = rc;
    // The swatch ends at two character widths, which leaves two more as a gap before the name.
    rcText.left += 4 * g_cxChar;
    DrawText(hdc, szName, -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, hOldFont);
    if (pdis->itemState & ODS_FOCUS)
        DrawFocusRect(hdc, &rc);
}

static void ColorsOnPaletteChange(HWND hDlg)
{
    int nRole = ColorsSelectedRole(hDlg);
    int iEntry = (int)SendDlgItemMessage(hDlg, IDC_COLORS_PALETTE, LB_GETCURSEL, 0, 0);
    // Either list may have no selection, and -1 must not reach the tables.
    if (nRole >= 0 && nRole < COLOR_ROLE_COUNT && iEntry >= 0 && iEntry < PALETTE_COUNT) {
        g_aColorRoles[nRole].iPalette = iEntry;
        ColorsChanged();        // views repaint while the dialog is open
    }
}

static void ColorsOnDefaults(HWND hDlg)
{
    // Only the live table changes, so Cancel can still undo this and nothing is written to the
    // configuration yet.
    for (int i = 0; i < COLOR_ROLE_COUNT; i++)
        g_aColorRoles[i].iPalette = g_aDefaultColorRoles[i].iPalette;
    // The palette list still marks the previous colour of the selected role, so its selection is
    // set again.
    ColorsShowRoleEntry(hDlg, ColorsSelectedRole(hDlg));
    SetFocus(GetDlgItem(hDlg, IDC_COLORS_ROLES));
    ColorsChanged();
}

// TRUE when the command was the dialog's own
static BOOL ColorsOnCommand(HWND hDlg, int id, int nCode)
{
    if ((id == IDC_COLORS_ROLES || id == IDC_COLORS_PALETTE) && nCode == LBN_DBLCLK) {
        // A double click in either list counts as OK. It is posted so that the list box finishes
        // with the click before the dialog closes.
        PostMessage(hDlg, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(hDlg, IDOK));
        return TRUE;
    }
    if (id == IDC_COLORS_ROLES && nCode == LBN_SELCHANGE) {
        ColorsShowRoleEntry(hDlg, ColorsSelectedRole(hDlg));
        // The selected rows have moved, so the gap between the lists is invalidated and WM_PAINT
        // draws the line anew.
        ColorsRedrawPairLine(hDlg);
        return TRUE;
    }
    if (id == IDC_COLORS_PALETTE && nCode == LBN_SELCHANGE) {
        ColorsOnPaletteChange(hDlg);
        ColorsRedrawPairLine(hDlg);
        return TRUE;
    }
    if (id == IDC_COLORS_DEFAULTS && nCode == BN_CLICKED) {
        ColorsOnDefaults(hDlg);
        ColorsRedrawPairLine(hDlg);
        return TRUE;
    }
    // OK and Cancel end up here, and ColorsHook passes them on to DlgDefaultProc.
    return FALSE;
}

static LRESULT CALLBACK ColorsHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return ColorsOnInitDialog(hDlg);
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pmis = (MEASUREITEMSTRUCT*)lParam;
        // This message can arrive before WM_INITDIALOG, so nothing here may depend on the line
        // object.
        if (pmis->CtlID != IDC_COLORS_PALETTE)
            break;
        pmis->itemHeight = g_cyLine;
        RECT rc;
        GetClientRect(GetDlgItem(hDlg, IDC_COLORS_PALETTE), &rc);
        pmis->itemWidth = rc.right;
        return TRUE;
    }
    case WM_DRAWITEM:
        if (((const DRAWITEMSTRUCT*)lParam)->CtlID != IDC_COLORS_PALETTE)
            break;
        ColorsOnDrawItem((const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_PAINT: {
        // With no line to draw, painting is left to the default procedure.
        if (!s_pPairLine)
            break;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hDlg, &ps);
        ListBoxPairLineDraw(s_pPairLine, hdc, GetDlgItem(hDlg, IDC_COLORS_ROLES),
                            GetDlgItem(hDlg, IDC_COLORS_PALETTE));
        EndPaint(hDlg, &ps);
        // BeginPaint has already validated the window, so the message must not go on to the
        // default procedure.
        return 0;
    }
    case WM_DESTROY:
        delete s_pPairLine;
        // Cleared so that a late paint or redraw request skips the deleted object.
        s_pPairLine = NULL;
        break;
    case WM_COMMAND:
        if (ColorsOnCommand(hDlg, LOWORD(wParam), HIWORD(wParam)))
            return 0;
        break;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

BOOL ColorsDialog()
{
    // Being static, the table carries the values left in it over to the next opening. The save
    // check box must remain entry 0, as it is read by that index below.
    static DlgField s_aFields[] = {
        { IDC_COLORS_SAVE, FK_CHECK, 1, 0, 0 },
        { IDC_COLORS_ROLES, FK_OWN19, 0, 0, 0 },
        { IDC_COLORS_PALETTE, FK_OWN19, 0, 0, 0 },
    };
    // Palette indices are all the dialog changes in the role table, so they are enough to restore
    // it.
    int aSaved[COLOR_ROLE_COUNT];
    for (int i = 0; i < COLOR_ROLE_COUNT; i++)
        aSaved[i] = g_aColorRoles[i].iPalette;
    if (DoFieldDialog(g_hwndFrame, IDD_COLORS, s_aFields, 3, ColorsHook)) {
        // With the box unticked, OK keeps the colours for this run only.
        if (s_aFields[0].lValue)
            SaveColorAssignments();
        return TRUE;
    }
    for (int i = 0; i < COLOR_ROLE_COUNT; i++)
        g_aColorRoles[i].iPalette = aSaved[i];
    // Restoring the table is not enough: the pens and the views still have the cancelled colours
    // until this runs.
    ColorsChanged();
    return FALSE;
}
