// Colour roles: reading [Color Assignments], the system colours, the role
// pens and brushes, and the Colors dialog's apply-at-once and Cancel.
#include <gtest/gtest.h>
#include <vector>
#include "controlsetup.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "res_values.h"

namespace {

// Takes the role table g_aColorRoles from the ini section to pens, brushes and pixels, and through
// the dialog that edits it. The fixture removes the section's keys, loads the defaults and makes a
// probe window the active view, which counts colour hints in g_nColorHints. Tests then change the
// table directly or by scripted dialog input, and read back entries, ini strings or GDI objects.
// The table and the ini keys outlive a test, so the teardown deletes the keys and loads again.
const char s_szSection[] = "Color Assignments";
int g_nColorHints;

// Counts a hint only when lParam is -1 as well, so a HINT_COLORS sent with another lParam would
// show up as a missing count.
LRESULT CALLBACK ViewProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED && (int)wParam == HINT_COLORS && lParam == -1)
        g_nColorHints++;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Takes the palette numbers in table order, so a whole table can be compared with == against
// DefaultRoles or an earlier copy.
std::vector<int> CurrentRoles()
{
    std::vector<int> v;
    for (const ColorRoleEntry& r : g_aColorRoles) v.push_back(r.iPalette);
    return v;
}

std::vector<int> DefaultRoles()
{
    std::vector<int> v;
    for (const ColorRoleEntry& r : g_aDefaultColorRoles) v.push_back(r.iPalette);
    return v;
}

// GetObject fills in the description of the pen. The structure starts zeroed, so a failed call
// reads as colour 0, which is black.
COLORREF PenColor(HPEN hpen)
{
    LOGPEN lp = {};
    GetObject(hpen, sizeof lp, &lp);
    return lp.lopnColor;
}

COLORREF BrushColor(HBRUSH hbr)
{
    LOGBRUSH lb = {};
    GetObject(hbr, sizeof lb, &lb);
    return lb.lbColor;
}

// The ini keys are the role names from the string table, not numbers. A NULL value removes a key;
// a role whose name cannot be loaded is skipped.
void DeleteAssignments()
{
    char szKey[64];
    for (const ColorRoleEntry& r : g_aDefaultColorRoles)
        if (LoadString(GetModuleHandle(NULL), r.idName, szKey, sizeof szKey))
            WriteIniString(s_szSection, szKey, NULL, NULL);
}

// a stand-in view that counts HINT_COLORS
class Colors : public ::testing::Test {
protected:
    // The keys go before the load, so each test starts from the default table whatever the ini
    // file held. The hint count is zeroed last, after the probe has become the active view.
    void SetUp() override
    {
        EnsureShellSetupAnswered();
        DeleteAssignments();
        ASSERT_TRUE(LoadColorAssignments());
        WNDCLASS wc = {};
        wc.lpfnWndProc = ViewProbeProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "MolvColorsView";
        RegisterClass(&wc);
        m_hwndView = CreateWindow("MolvColorsView", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                                  GetModuleHandle(NULL), NULL);
        ASSERT_NE(m_hwndView, (HWND)NULL);
        m_hwndSavedActive = g_hwndActiveView;
        g_hwndActiveView = m_hwndView;
        g_nColorHints = 0;
    }
    // The old active view comes back before the probe is destroyed, so the global does not name a
    // dead window. The class goes after its window, since UnregisterClass fails while a window of
    // the class exists.
    void TearDown() override
    {
        g_hwndActiveView = m_hwndSavedActive;
        DestroyWindow(m_hwndView);
        UnregisterClass("MolvColorsView", GetModuleHandle(NULL));
        DeleteAssignments();
        LoadColorAssignments();
    }
    HWND m_hwndView = NULL;
    HWND m_hwndSavedActive = NULL;
};

TEST_F(Colors, ParseAssignmentValue)
{
    // The second argument, 3, is the fallback. Numbers from 0 to 21 pass, with blanks around them
    // allowed; "22", "-1", an empty text, trailing letters as in "3x" and a number too large for
    // an int all give 3.
    static const struct { const char* psz; int nOut; } s_a[] = {
        { "5", 5 }, { "0", 0 }, { "21", 21 }, { " 7 ", 7 }, { "22", 3 }, { "-1", 3 }, { "abc", 3 },
        { "", 3 }, { "3x", 3 }, { "99999999999", 3 },
    };
    for (const auto& c : s_a)
        EXPECT_EQ(ParseColorAssignment(c.psz, 3), c.nOut) << "'" << c.psz << "'";
}

TEST_F(Colors, LoadReadsRolesByNameAndIgnoresBadValues)
{
    // For the rejected values the expected number is the role's own default: "22" leaves 9, "-4"
    // leaves 13 and "green" leaves 2.
    static const struct { UINT idRole; const char* pszValue; int iExpected; } s_a[] = {
        { IDS_ROLE_FIRST + 2, "12", 12 },           // Rules
        { IDS_ROLE_FIRST + 3, "22", 9 },            // past the palette: the default stays
        { IDS_ROLE_FIRST + 4, "-4", 13 },
        { IDS_ROLE_FIRST + 5, "green", 2 },
        { IDS_ROLE_ACTIVECLIPS, "0", 0 },
        { IDS_ROLE_AUDIOCLIPS, "21", 21 },
    };
    char szKey[64];
    for (const auto& c : s_a) {
        ASSERT_TRUE(LoadString(GetModuleHandle(NULL), c.idRole, szKey, sizeof szKey));
        WriteIniString(s_szSection, szKey, c.pszValue, NULL);
    }
    ASSERT_TRUE(LoadColorAssignments());
    for (const auto& c : s_a) {
        // The entry is looked up by its name id. If none matches, -1 stops the test at the ASSERT
        // before it is used as an index.
        int nRole = -1;
        for (int i = 0; i < COLOR_ROLE_COUNT; i++)
            if (g_aColorRoles[i].idName == c.idRole) nRole = i;
        ASSERT_GE(nRole, 0);
        EXPECT_EQ(g_aColorRoles[nRole].iPalette, c.iExpected) << "role " << nRole << " '" << c.pszValue << "'";
    }
    EXPECT_EQ(g_aColorRoles[CR_WINDOWTEXT].iPalette, 17) << "an absent key keeps the default";
}

TEST_F(Colors, SaveWritesEveryRoleAndLoadReadsItBack)
{
    g_aColorRoles[CR_RULES].iPalette = 7;
    g_aColorRoles[CR_NOTEON].iPalette = 20;
    SaveColorAssignments();
    char szKey[64], szValue[16];
    LoadString(GetModuleHandle(NULL), IDS_ROLE_NOTEON, szKey, sizeof szKey);
    GetIniString(s_szSection, szKey, "", szValue, sizeof szValue, NULL);
    EXPECT_STREQ(szValue, "20");
    // Wiping the table in memory means the numbers compared below must have come from the load,
    // not from the assignments above.
    for (ColorRoleEntry& r : g_aColorRoles) r.iPalette = 0;
    LoadColorAssignments();
    std::vector<int> want = DefaultRoles();
    want[CR_RULES] = 7;
    want[CR_NOTEON] = 20;
    EXPECT_EQ(CurrentRoles(), want);
}

TEST_F(Colors, SystemColourChangeMovesOnlyTheSystemRoles)
{
    // SetSysColors changes the colours of the whole desktop session, so the old ones are kept and
    // set again at the end.
    COLORREF crOldWindow = GetSysColor(COLOR_WINDOW);
    COLORREF crOldText = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF crRules = GetRoleColor(CR_RULES);
    int anIds[2] = { COLOR_WINDOW, COLOR_WINDOWTEXT };
    COLORREF acrNew[2] = { RGB(10, 20, 30), RGB(200, 100, 50) };
    ASSERT_TRUE(SetSysColors(2, anIds, acrNew));
    InitColors();
    EXPECT_EQ(GetRoleColor(CR_WINDOWBKGND), RGB(10, 20, 30));
    EXPECT_EQ(GetRoleColor(CR_WINDOWTEXT), RGB(200, 100, 50));
    // Rules takes its colour from a palette entry that is not a system colour, so it must come
    // through unchanged.
    EXPECT_EQ(GetRoleColor(CR_RULES), crRules);
    EXPECT_EQ(BrushColor(GetBackgroundBrush()), RGB(10, 20, 30)) << "the brush is remade";
    COLORREF acrOld[2] = { crOldWindow, crOldText };
    SetSysColors(2, anIds, acrOld);
    InitColors();
    EXPECT_EQ(GetRoleColor(CR_WINDOWBKGND), crOldWindow);
}

TEST_F(Colors, ChangeRemakesPensAndTellsTheViews)
{
    g_aColorRoles[CR_RULES].iPalette = 12;
    g_aColorRoles[CR_INACTIVECLIPS].iPalette = 10;
    ColorsChanged();
    // Two roles were changed but ColorsChanged ran once, so the views get one hint.
    EXPECT_EQ(g_nColorHints, 1);
    // The mask drops the top byte of the COLORREF, leaving red, green and blue to compare.
    EXPECT_EQ(PenColor(GetRulesPen()) & 0xFFFFFF, GetRoleColor(CR_RULES) & 0xFFFFFF);
    EXPECT_EQ(PenColor(GetInactiveClipsPen()) & 0xFFFFFF, RGB(0, 255, 0));
    EXPECT_EQ(BrushColor(GetInactiveClipsBrush()) & 0xFFFFFF, RGB(0, 255, 0));
    // This role and the active clips below were not touched here, so they show the colours of the
    // default table.
    EXPECT_EQ(PenColor(GetMajorRulesPen()) & 0xFFFFFF, RGB(0, 0, 255));
    EXPECT_EQ(BrushColor(GetActiveClipsBrush()) & 0xFFFFFF, RGB(255, 0, 255));
}

LRESULT CALLBACK FillProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The class has no background brush and WM_ERASEBKGND returns 0, which leaves the erase
    // pending. The colour in the window can therefore only come from BeginPaintFill.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaintFill(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 0;               // leave the erasing to BeginPaintFill
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Colors, BeginPaintFillErasesWithTheBackgroundRole)
{
    g_aColorRoles[CR_WINDOWBKGND].iPalette = 11;        // Light Cyan
    ColorsChanged();
    WNDCLASS wc = {};
    wc.lpfnWndProc = FillProbeProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvFillProbe";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND hwnd = CreateWindow("MolvFillProbe", "", WS_POPUP | WS_VISIBLE, 30, 30, 60, 40, NULL, NULL,
                             GetModuleHandle(NULL), NULL);
    ASSERT_NE(hwnd, (HWND)NULL);
    InvalidateRect(hwnd, NULL, TRUE);
    // UpdateWindow sends WM_PAINT at once, without a message loop, so the pixel can be read
    // straight after it.
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(hdc, 20, 20), RGB(0, 255, 255));
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
    UnregisterClass("MolvFillProbe", GetModuleHandle(NULL));
}

// pick a role and a palette entry the way a user does
void PickRoleEntry(HWND hDlg, int nRole, int iEntry)
{
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand. The role comes
    // first, because the palette choice applies to the selected role.
    SendDlgItemMessage(hDlg, IDC_COLORS_ROLES, LB_SETCURSEL, nRole, 0);
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_COLORS_ROLES, LBN_SELCHANGE),
                (LPARAM)GetDlgItem(hDlg, IDC_COLORS_ROLES));
    SendDlgItemMessage(hDlg, IDC_COLORS_PALETTE, LB_SETCURSEL, iEntry, 0);
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_COLORS_PALETTE, LBN_SELCHANGE),
                (LPARAM)GetDlgItem(hDlg, IDC_COLORS_PALETTE));
}

TEST_F(Colors, DialogAppliesAtOnceAndCancelRestores)
{
    // With a default table, a Cancel that restored the defaults would look the same as one that
    // restored the old state. Entry 1 tells them apart.
    g_aColorRoles[CR_VALUES].iPalette = 1;      // a non-default start
    std::vector<int> before = CurrentRoles();
    std::vector<int> during;
    int nHintsDuring = -1, nRoles = -1, nEntries = -1, iShown = -1;
    enum { DEFAULTS_THEN_CANCEL, CHANGES_THEN_CANCEL } mode;
    for (auto m : { CHANGES_THEN_CANCEL, DEFAULTS_THEN_CANCEL }) {
        mode = m;
        g_nColorHints = 0;
        // The script runs while the dialog is open and copies what it sees into locals, since the
        // list boxes are gone once ColorsDialog returns.
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            nRoles = (int)SendDlgItemMessage(hDlg, IDC_COLORS_ROLES, LB_GETCOUNT, 0, 0);
            nEntries = (int)SendDlgItemMessage(hDlg, IDC_COLORS_PALETTE, LB_GETCOUNT, 0, 0);
            iShown = (int)SendDlgItemMessage(hDlg, IDC_COLORS_PALETTE, LB_GETCURSEL, 0, 0);
            if (mode == CHANGES_THEN_CANCEL) {
                PickRoleEntry(hDlg, CR_RULES, 14);
                PickRoleEntry(hDlg, CR_EVSYSX, 0);
                PickRoleEntry(hDlg, CR_WINDOWBKGND, 15);
            } else {
                SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_COLORS_DEFAULTS, BN_CLICKED),
                            (LPARAM)GetDlgItem(hDlg, IDC_COLORS_DEFAULTS));
            }
            during = CurrentRoles();
            nHintsDuring = g_nColorHints;
            // Posted, not sent, so the script returns before the dialog handles the Cancel.
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_FALSE(ColorsDialog());
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(nRoles, COLOR_ROLE_COUNT);
        EXPECT_EQ(nEntries, PALETTE_COUNT);
        EXPECT_EQ(iShown, 16) << "role 0's entry is selected";
        if (mode == CHANGES_THEN_CANCEL) {
            EXPECT_EQ(during[CR_RULES], 14);
            EXPECT_EQ(during[CR_EVSYSX], 0);
            EXPECT_EQ(during[CR_WINDOWBKGND], 15);
            // Three picks send six notifications but give three hints: choosing a role changes no
            // colour, choosing its entry does.
            EXPECT_EQ(nHintsDuring, 3) << "each change repaints the views at once";
            EXPECT_EQ(g_nColorHints, 4) << "and Cancel once more";
        } else {
            EXPECT_EQ(during, DefaultRoles());
            // The Defaults button resets the whole table but tells the views once.
            EXPECT_EQ(nHintsDuring, 1);
        }
        EXPECT_EQ(CurrentRoles(), before);
    }
}

TEST_F(Colors, DialogOkSavesOnlyWithTheCheckBox)
{
    for (BOOL bSave : { FALSE, TRUE }) {
        // Each pass starts with no keys and the default table, so the value read back in the
        // second pass cannot be left over from the first.
        DeleteAssignments();
        LoadColorAssignments();
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
            PickRoleEntry(hDlg, CR_DRAWING, 8);
            CheckDlgButton(hDlg, IDC_COLORS_SAVE, bSave ? BST_CHECKED : BST_UNCHECKED);
            PostMessage(hDlg, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_TRUE(ColorsDialog());
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_EQ(g_aColorRoles[CR_DRAWING].iPalette, 8) << "kept for this run";
        char szKey[64], szValue[16];
        LoadString(GetModuleHandle(NULL), IDS_ROLE_FIRST + CR_DRAWING, szKey, sizeof szKey);
        GetIniString(s_szSection, szKey, "", szValue, sizeof szValue, NULL);
        // Without the check box the key is absent, and GetIniString returns the empty default
        // passed to it.
        EXPECT_STREQ(szValue, bSave ? "8" : "") << "save " << bSave;
    }
}

}  // namespace
