// The Key Bindings dialog on a real frame: what it lists, a binding made,
// zapped, and put back by Cancel, and the script names' references.
#include "bindtest.h"
#include <memory>
#include <string>
#include <vector>
#include "resource.h"
#include "res_bindings.h"
#include "app/frame/frame.h"
#include "shell/helpers/settings.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "support/tempdirs.h"
#include "tarvek.h"

namespace {

// The function bound throughout these tests. It belongs to a menu command, IDM_VIEW_DOSKEYS, so it
// has both a list entry and a help line.
const int FN_DOSKEYS = 79;

// Adds a real frame and a script folder with one empty file to the base fixture. TearDown goes in
// reverse: the frame is destroyed before the folder and the binding tables it could still use.
class BindDlg : public BindTest {
protected:
    void SetUp() override
    {
        BindTest::SetUp();
        m_frame = std::make_unique<CTestFrame>();
        ASSERT_TRUE(m_frame->hwnd());
        // one script file in the script folder
        m_sQelDir = TempTestDir("qel");
        // The global gets the folder without its trailing separator, hence the cut of one
        // character; the file name below still needs it.
        lstrcpyn(g_szQelDir, m_sQelDir.substr(0, m_sQelDir.size() - 1).c_str(), sizeof g_szQelDir);
        HANDLE h = CreateFile((m_sQelDir + "MACRO.QEL").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    void TearDown() override
    {
        m_frame.reset();
        RemoveTestTree(m_sQelDir);
        BindTest::TearDown();
    }
    std::unique_ptr<CTestFrame> m_frame;
    std::string m_sQelDir;
};

// Gives an empty string for an index the list does not have: LB_GETTEXTLEN then answers LB_ERR,
// which is negative. LB_GETTEXT also writes a terminator, which falls on the string's own.
std::string ListText(HWND hDlg, int id, int i)
{
    HWND hwnd = GetDlgItem(hDlg, id);
    int cch = (int)SendMessage(hwnd, LB_GETTEXTLEN, i, 0);
    if (cch < 0 || cch > 500) return "";
    std::string s(cch, 0);
    SendMessage(hwnd, LB_GETTEXT, i, (LPARAM)&s[0]);
    return s;
}

// Finds an entry by the slot value stored with it, so the tests depend neither on its position nor
// on the menu's wording. The answer is the first match, or -1.
int FindItemData(HWND hDlg, int id, BindingSlot data)
{
    HWND hwnd = GetDlgItem(hDlg, id);
    int n = (int)SendMessage(hwnd, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        if ((BindingSlot)SendMessage(hwnd, LB_GETITEMDATA, i, 0) == data) return i;
    return -1;
}

// Compares the whole text with case, which LB_FINDSTRINGEXACT would ignore.
int FindText(HWND hDlg, int id, const std::string& s)
{
    HWND hwnd = GetDlgItem(hDlg, id);
    int n = (int)SendMessage(hwnd, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        if (ListText(hDlg, id, i) == s) return i;
    return -1;
}

// LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand; without it the dialog
// would not follow the new selection.
void Select(HWND hDlg, int id, int i)
{
    HWND hwnd = GetDlgItem(hDlg, id);
    SendMessage(hwnd, LB_SETCURSEL, i, 0);
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)hwnd);
}

// Sends the notification straight to the dialog and returns once it is handled, so the next line
// can check the result. The button itself does not change, which is why the radio buttons are set
// separately before a click.
void Click(HWND hDlg, int id)
{
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id));
}

std::string ItemText(HWND hDlg, int id)
{
    char sz[256] = "";
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

// Bind Ctrl+C and a script to Ctrl+D, then OK: the tables have them, and so
// does BINDINGS.INI (the save box is checked).
TEST_F(BindDlg, ABindingMadeAndSaved)
{
    BOOL bOk = FALSE;
    // KeyBindingsDialog does not return until the dialog ends, so the driver is set up first and
    // its callback does the work on the open dialog. Results that outlast the dialog are checked
    // after the call.
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog& seen) {
        EXPECT_EQ(seen.sCaption, "Key Bindings");
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_GETCOUNT, 0, 0), KEY_BINDINGS);
        // An entry is a mark, a tab and the key's name; the mark is a star for a bound key and a
        // space for a free one.
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 0), " \tCtrl+A");
        // Entries 0 to 25 are Ctrl with a letter, then each function key takes three: plain, Ctrl
        // and Shift. Shift+F12 is 26 + 11 * 3 + 2 = 61.
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 26), " \tF1");
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 27), " \tCtrl+F1");
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 61), " \tShift+F12");
        EXPECT_EQ(ListText(hDlg, IDC_BIND_NOFUNCTION, 0), "<no function assigned>");
        EXPECT_EQ(ItemText(hDlg, IDC_BIND_DESCRIPTION), "n/a");
        // the standard buttons, then the menu's commands, then the script files
        static const struct { const char* psz; int nFunction; } s_aButtons[] = {
            { "OK", 114 }, { "Yes", 115 }, { "No", 116 }, { "Cancel", 117 } };
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(ListText(hDlg, IDC_BIND_FUNCLIST, 1 + i), s_aButtons[i].psz);
            EXPECT_EQ(BindingFunction((BindingSlot)SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETITEMDATA, 1 + i, 0)),
                      s_aButtons[i].nFunction);
        }
        int iDos = FindItemData(hDlg, IDC_BIND_FUNCLIST, MAKEBINDING(FN_DOSKEYS, 0));
        ASSERT_GE(iDos, 0);
        std::string sDos = ListText(hDlg, IDC_BIND_FUNCLIST, iDos);
        // A menu command is listed with a separator in its text and without the ampersand that
        // marks a mnemonic in the menu.
        EXPECT_NE(sDos.find(" | "), std::string::npos) << sDos;
        EXPECT_EQ(sDos.find('&'), std::string::npos) << sDos;
        int iScript = FindText(hDlg, IDC_BIND_FUNCLIST, "MACRO.QEL");
        ASSERT_GT(iScript, iDos);

        Select(hDlg, IDC_BIND_KEYLIST, 2);
        Select(hDlg, IDC_BIND_FUNCLIST, iDos);
        EXPECT_NE(ItemText(hDlg, IDC_BIND_DESCRIPTION), "n/a");     // the command's help line
        Click(hDlg, IDC_BIND_BIND);
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 2), "*\tCtrl+C");
        // A list box has no message to change an entry's text, so a new mark means replacing the
        // entry; the selection must be on it afterwards all the same.
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_GETCURSEL, 0, 0), 2);
        Select(hDlg, IDC_BIND_KEYLIST, 3);
        Select(hDlg, IDC_BIND_FUNCLIST, iScript);
        Click(hDlg, IDC_BIND_BIND);
        // back on Ctrl+C its function is shown again
        Select(hDlg, IDC_BIND_KEYLIST, 2);
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETCURSEL, 0, 0), iDos);
        // The two lists act as one choice: with a function selected, the entry for no function is
        // not. The Unbind test sees the opposite case.
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_GETCURSEL, 0, 0), -1);
        ShowWindow(hDlg, SW_SHOW);      // the dialog shows itself once its queue is empty
        RedrawWindow(hDlg, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot("key-bindings", hDlg);
        // Posted, not sent, so that this callback returns before the dialog handles OK and closes.
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    bOk = KeyBindingsDialog();
    EXPECT_TRUE(bOk);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_FALSE(g_bBindingDialogOpen);
    EXPECT_EQ(BindingFunction(g_aKeyBindings[2]), FN_DOSKEYS);
    char sz[BINDING_NAMEMAX];
    ASSERT_TRUE(GetBindingScriptName(g_aKeyBindings[3], sz, sizeof sz));
    EXPECT_STREQ(sz, "MACRO.QEL");
    std::string sText = ReadFileText();
    // The number after K is the slot, so Ctrl+C is K2 with its function number and Ctrl+D is K3
    // with the script's name.
    EXPECT_NE(sText.find("K2=79"), std::string::npos) << sText;
    EXPECT_NE(sText.find("K3=MACRO.QEL"), std::string::npos) << sText;
    // the dialog's list gave its reference back; the binding keeps its own
    ClearKeyBindings();
    // Global atoms are counted and 0 means not found, so a reference still held by the dialog
    // would show here.
    EXPECT_EQ(GlobalFindAtom("MACRO.QEL"), 0);
}

// Zap All clears the shown table; OK keeps that, Cancel puts every binding back.
TEST_F(BindDlg, ZapAllThenOkOrCancel)
{
    for (int nEnd : { IDCANCEL, IDOK }) {
        SCOPED_TRACE(nEnd == IDOK ? "OK" : "Cancel");
        // The Cancel round comes first and leaves Keep.qel bound. Clearing gives that reference
        // back, so that the atom check in the OK round counts only its own.
        ClearKeyBindings();
        g_aKeyBindings[0] = MAKEBINDING(FN_DOSKEYS, 0);
        // Function -1 marks a slot that runs a script; the other half is the atom of its name, and
        // the slot now owns the reference just added.
        g_aKeyBindings[61] = MAKEBINDING(-1, GlobalAddAtom("Keep.qel"));
        g_aMidiBindings[60] = MAKEBINDING(FN_DOSKEYS, 0);
        // Kept outside the callbacks because the second one gets the message box and still has to
        // reach the dialog behind it.
        HWND hDlgBindings = NULL;
        std::string sZapText;
        CModalDriver driver({
            [&](HWND hDlg, const SeenDialog&) {
                hDlgBindings = hDlg;
                EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 0), "*\tCtrl+A");
                // The confirmation box runs its own message loop inside this command. A sent
                // message would not return until the box had closed, so the step that answers the
                // box could not follow this one.
                PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_BIND_ZAPALL, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDC_BIND_ZAPALL));
            },
            [&](HWND hBox, const SeenDialog& seen) {
                sZapText = seen.AllText();
                EXPECT_EQ(seen.nHelpContext, (UINT)IDM_SET_KEYBINDINGS);
                PostMessage(hBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hBox, IDOK));
                // taken by the Key Bindings dialog once the box has ended
                PostMessage(hDlgBindings, WM_COMMAND, MAKEWPARAM(nEnd, BN_CLICKED), (LPARAM)GetDlgItem(hDlgBindings, nEnd));
            },
        });
        // The dialog answers TRUE for OK and FALSE for Cancel, even though Zap All was confirmed
        // in both rounds.
        EXPECT_EQ(KeyBindingsDialog(), nEnd == IDOK);
        EXPECT_FALSE(driver.bWatchdogFired);
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_NE(sZapText.find("Clear all key function assignments?"), std::string::npos) << sZapText;
        char sz[BINDING_NAMEMAX];
        if (nEnd == IDOK) {
            EXPECT_FALSE(IsBindingBound(g_aKeyBindings[0]));
            EXPECT_FALSE(IsBindingBound(g_aKeyBindings[61]));
            EXPECT_EQ(GlobalFindAtom("Keep.qel"), 0);       // given back once, no leak
        } else {
            EXPECT_EQ(BindingFunction(g_aKeyBindings[0]), FN_DOSKEYS);
            ASSERT_TRUE(GetBindingScriptName(g_aKeyBindings[61], sz, sizeof sz));
            EXPECT_STREQ(sz, "Keep.qel");
        }
        EXPECT_EQ(BindingFunction(g_aMidiBindings[60]), FN_DOSKEYS);    // the other table is untouched
    }
}

// The MIDI table: 128 note names, the C two octaves up chosen; the shift
// controller chosen comes back as 128 + its number.
TEST_F(BindDlg, MidiTableAndShiftController)
{
    // Entry 24 is the one the dialog selects by itself when it switches to the MIDI table, so
    // binding it beforehand gives the switch a mark and a function to show.
    g_aMidiBindings[24] = MAKEBINDING(FN_DOSKEYS, 0);
    // A value below SHIFTKEY_CONTROLLER is a note, so the key field starts enabled and the
    // controller list disabled.
    g_nShiftKey = 36;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog& seen) {
        const SeenControl* pKey = seen.Find(IDC_BIND_KEYEDIT);
        const SeenControl* pCombo = seen.Find(IDC_BIND_COMBO);
        ASSERT_TRUE(pKey && pCombo);
        EXPECT_TRUE(pKey->bEnabled);
        EXPECT_FALSE(pCombo->bEnabled);
        // The notification sent by Click does not move the radio mark, so it is moved first for a
        // dialog that reads it while handling the click.
        CheckRadioButton(hDlg, IDC_BIND_COMPUTER, IDC_BIND_MIDI, IDC_BIND_MIDI);
        Click(hDlg, IDC_BIND_MIDI);
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_GETCOUNT, 0, 0), MIDI_BINDINGS);
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_KEYLIST, LB_GETCURSEL, 0, 0), 24);
        // Only the mark and the tab are compared; how the note is named is left open.
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 24).substr(0, 2), "*\t");
        // The test selected nothing here: the switch itself has to bring up the function of the
        // key it chose.
        EXPECT_EQ(BindingFunction((BindingSlot)SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETITEMDATA,
                      SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETCURSEL, 0, 0), 0)), FN_DOSKEYS);
        CheckRadioButton(hDlg, IDC_BIND_SHIFTKEY, IDC_BIND_SHIFTCTRL, IDC_BIND_SHIFTCTRL);
        Click(hDlg, IDC_BIND_SHIFTCTRL);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_BIND_KEYEDIT)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDC_BIND_COMBO)));
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_COMBO, CB_GETCOUNT, 0, 0), 121);
        // CB_SETCURSEL sends no notification, so the choice has to be picked up when OK is
        // handled. Index 7 comes back as 128 + 7 = 135.
        SendDlgItemMessage(hDlg, IDC_BIND_COMBO, CB_SETCURSEL, 7, 0);
        CheckDlgButton(hDlg, IDC_BIND_SAVE, BST_UNCHECKED);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(KeyBindingsDialog());
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(g_nShiftKey, SHIFTKEY_CONTROLLER + 7);
    // The test did not create the file, so it would exist now only if OK had saved.
    EXPECT_EQ(GetFileAttributes(m_sFile.c_str()), INVALID_FILE_ATTRIBUTES);     // not saved
    // the fields persist: put them back for the next test
    CModalDriver again({ [&](HWND hDlg, const SeenDialog&) {
        EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_BIND_MIDI), BST_CHECKED);
        CheckRadioButton(hDlg, IDC_BIND_COMPUTER, IDC_BIND_MIDI, IDC_BIND_COMPUTER);
        CheckDlgButton(hDlg, IDC_BIND_SAVE, BST_CHECKED);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(KeyBindingsDialog());
}

// Inside the dialog a bound Ctrl+letter picks its entry instead of running.
TEST_F(BindDlg, ABoundKeyInTheDialogSelectsItsEntry)
{
    g_aKeyBindings[4] = MAKEBINDING(FN_DOSKEYS, 0);       // Ctrl+E
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        HWND hwndKeys = GetDlgItem(hDlg, IDC_BIND_KEYLIST);
        SetFocus(hwndKeys);
        MSG msg = KeyMsg('E');
        // KeyMsg leaves the window NULL; here the key has to look as if it was typed into the
        // dialog's list.
        msg.hwnd = hwndKeys;
        {
            // A key message does not say whether Ctrl is down; that comes from the thread's
            // keyboard state. It therefore has to stay set during both calls, and the inner block
            // restores it before the dialog goes on.
            CHeldKeys keys(TRUE, FALSE);
            EXPECT_FALSE(TranslateBindingKey(&msg));        // the frame is disabled: not run, not eaten
            // A message that was not eaten would be dispatched by the loop, and this send stands
            // in for that. E is the fifth letter, so entry 4 is expected.
            SendMessage(hwndKeys, WM_KEYDOWN, 'E', 1);
        }
        EXPECT_EQ(SendMessage(hwndKeys, LB_GETCURSEL, 0, 0), 4);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDCANCEL));
    } });
    EXPECT_FALSE(KeyBindingsDialog());
    EXPECT_EQ(s_nBeeps, 0);
    // Running the binding would have put a WM_COMMAND in the frame's queue, so an empty queue
    // shows that the key only moved the selection.
    EXPECT_TRUE(TakeCommands(m_frame->hwnd()).empty());
}

// With the MIDI table shown and the key list focused, a key played on the
// input picks its entry.
HWND s_hDlgPick;
// A timer callback gets no pointer of its own, so the dialog and the count reach it through these
// globals; the count is reset before each use.
int s_nPickTicks;
// Polls, because the played key reaches the list some time after it is injected. It cancels the
// dialog once entry 40 is selected or after 40 failed looks at 50 ms each, about 2 s. A successful
// look is not counted, so a count below 40 afterwards means the key was picked.
void CALLBACK CheckPickedKey(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    HWND hwndKeys = GetDlgItem(s_hDlgPick, IDC_BIND_KEYLIST);
    if (SendMessage(hwndKeys, LB_GETCURSEL, 0, 0) != 40 && ++s_nPickTicks < 40)
        return;
    // A timer made without a window gets an id chosen by Windows, so it can be stopped only with
    // NULL and the id passed in here.
    KillTimer(NULL, idTimer);
    PostMessage(s_hDlgPick, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(s_hDlgPick, IDCANCEL));
}

TEST_F(BindDlg, APlayedMidiKeyPicksItsEntry)
{
    s_nPickTicks = 0;
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        s_hDlgPick = hDlg;
        CheckRadioButton(hDlg, IDC_BIND_COMPUTER, IDC_BIND_MIDI, IDC_BIND_MIDI);
        Click(hDlg, IDC_BIND_MIDI);
        SetFocus(GetDlgItem(hDlg, IDC_BIND_KEYLIST));
        // The MIDI bytes are packed from the low end: note on, key 40, velocity 100 give 0x642890.
        // The note off that follows keeps the key from staying held.
        SEQINJECTMIDIIN(0x90 | (40 << 8) | (100 << 16));
        SEQINJECTMIDIIN(0x80 | (40 << 8));
        // The callback returns right away, and the dialog's own message loop runs the timer, which
        // leaves it free to handle the played key between ticks.
        SetTimer(NULL, 0, 50, CheckPickedKey);
    } });
    EXPECT_FALSE(KeyBindingsDialog());      // Cancel: the fields keep the computer table
    EXPECT_LT(s_nPickTicks, 40) << "the played key was not picked within 2 s";
    EXPECT_FALSE(driver.bWatchdogFired);
}

// Unbind frees a bound key and shows it unbound; on a free key it only beeps.
TEST_F(BindDlg, UnbindFreesAKeyOrBeeps)
{
    g_aKeyBindings[1] = MAKEBINDING(-1, GlobalAddAtom("Gone.qel"));
    CModalDriver driver({ [&](HWND hDlg, const SeenDialog&) {
        // SetUp emptied the table, so entry 0 is free and Unbind there only raises the count from
        // 0 to 1. Entry 1 is bound, so the count stays at 1 when it is freed.
        Select(hDlg, IDC_BIND_KEYLIST, 0);
        Click(hDlg, IDC_BIND_UNBIND);
        EXPECT_EQ(s_nBeeps, 1);
        Select(hDlg, IDC_BIND_KEYLIST, 1);
        Click(hDlg, IDC_BIND_UNBIND);
        EXPECT_EQ(s_nBeeps, 1);
        EXPECT_EQ(ListText(hDlg, IDC_BIND_KEYLIST, 1), " \tCtrl+B");
        // The choice moves across the two lists: the single entry for no function becomes selected
        // and the function list loses its selection.
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_NOFUNCTION, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessage(hDlg, IDC_BIND_FUNCLIST, LB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(ItemText(hDlg, IDC_BIND_DESCRIPTION), "n/a");
        CheckDlgButton(hDlg, IDC_BIND_SAVE, BST_UNCHECKED);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(KeyBindingsDialog());
    EXPECT_FALSE(IsBindingBound(g_aKeyBindings[1]));
    // The slot held the only reference to this name, so the atom must be gone once the key is
    // unbound.
    EXPECT_EQ(GlobalFindAtom("Gone.qel"), 0);
    // the save box persists: checked again for the next test
    CModalDriver again({ [&](HWND hDlg, const SeenDialog&) {
        CheckDlgButton(hDlg, IDC_BIND_SAVE, BST_CHECKED);
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    EXPECT_TRUE(KeyBindingsDialog());
}

} // namespace
