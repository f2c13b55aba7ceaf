// Field dialogs on the real display: filling by kind, keys in typed edits,
// validation that stores nothing, From/Thru, lists, the prompt and the
// in-place editor. Each dialog is driven by the test's hook or CModalDriver,
// whose watchdog ends anything left open.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "support/modaldriver.h"
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/fonts.h"
#include "shell/dialogs/values.h"

namespace {

// Puts the field dialogs through real runs. A template built in memory and a table of ten fields
// go to DoFieldDialogIndirect, the hook plays the test's steps against the live window, and the
// table then shows what OK stored or what Cancel and a refused value left alone. The fixture swaps
// in a new song and time format 0, so expected times do not depend on other tests. Template
// patching, value binding and error texts are also called directly, without a window. PromptValue
// is answered by the driver alone, and InPlaceEdit is fed by timers because its call does not
// return until editing ends.
enum { ID_INT = 101, ID_HUND = 102, ID_WORD = 103, ID_PITCH = 104, ID_CHECK = 105,
       ID_RADIO1 = 106, ID_RADIO3 = 108, ID_LIST = 109, ID_TEXT = 110 };

// a DLGTEMPLATE in global memory
class TestTemplate {
public:
    // Writes the template header as 16-bit words in the order Windows reads them: style, extended
    // style, item count, position and size, menu, class, caption. The point size and face name may
    // follow only because DS_SETFONT is in the style.
    explicit TestTemplate(int nPointSize)
    {
        Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE);
        Dword(0);
        // The count's index is kept, not a pointer, because the vector moves its storage as it
        // grows. Item raises the count in place.
        m_iCount = m_aw.size();
        Word(0);
        Word(10); Word(10); Word(260); Word(200);
        Word(0); Word(0);
        Text("Fields");
        Word((WORD)nPointSize);
        Text("MS Sans Serif");
    }
    TestTemplate& Item(WORD wClass, DWORD dwStyle, int x, int y, int cx, int cy, int id, const char* psz = "")
    {
        // Each item must start on a DWORD boundary from the start of the template. With 16-bit
        // words that means an even index, so an odd size gets one padding word; without it Windows
        // would read the item's style from the wrong place.
        if (m_aw.size() & 1) Word(0);
        Dword(dwStyle | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(x); Word(y); Word(cx); Word(cy); Word((WORD)id);
        // 0xFFFF says that the class is given as a predefined number instead of a name, such as
        // 0x81 for an edit control.
        Word(0xFFFF); Word(wClass);
        Text(psz);
        // Zero bytes of creation data; the word has to be there even when there is none.
        Word(0);
        m_aw[m_iCount]++;
        return *this;
    }
    TestTemplate& Edit(int id, int y) { return Item(0x81, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, y, 60, 12, id); }
    // The caller owns the returned block. Run frees the templates handed to it, and a test that
    // calls this itself must call GlobalFree.
    HGLOBAL Global() const
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, m_aw.size() * 2);
        memcpy(GlobalLock(h), m_aw.data(), m_aw.size() * 2);
        GlobalUnlock(h);
        return h;
    }
private:
    void Word(WORD w) { m_aw.push_back(w); }
    void Dword(DWORD dw) { Word(LOWORD(dw)); Word(HIWORD(dw)); }
    // The BYTE cast keeps a character above 0x7F from being sign-extended into a word such as
    // 0xFFE9. The closing zero word ends the string.
    void Text(const char* psz) { for (; *psz; psz++) Word((BYTE)*psz); Word(0); }
    std::vector<WORD> m_aw;
    size_t m_iCount;
};

// Has one control for each entry of FieldTable, so the ids here and there must stay in step. The
// radio ids run 106, 107, 108 without a gap, as the field names only the first and the last. With
// bCombo the list becomes a drop-down under the same id, and the rest stays the same.
HGLOBAL MakeFieldTemplate(int nPointSize, BOOL bCombo = FALSE)
{
    TestTemplate t(nPointSize);
    t.Edit(ID_INT, 6).Edit(ID_HUND, 22).Edit(ID_WORD, 38).Edit(ID_PITCH, 54)
     .Edit(IDC_FIELD_FROM, 70).Edit(IDC_FIELD_THRU, 86).Edit(ID_TEXT, 102)
     .Item(0x80, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 118, 60, 10, ID_CHECK, "Check")
     .Item(0x80, BS_AUTORADIOBUTTON | BS_NOTIFY | WS_GROUP, 10, 132, 40, 10, ID_RADIO1, "A")
     .Item(0x80, BS_AUTORADIOBUTTON | BS_NOTIFY, 10, 144, 40, 10, ID_RADIO1 + 1, "B")
     .Item(0x80, BS_AUTORADIOBUTTON | BS_NOTIFY, 10, 156, 40, 10, ID_RADIO3, "C")
     .Item(bCombo ? 0x85 : 0x83,
           (bCombo ? CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED : LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_BORDER) | WS_VSCROLL | WS_TABSTOP,
           100, 6, 100, 100, ID_LIST)
     .Item(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 210, 6, 40, 14, IDOK, "OK")
     .Item(0x80, BS_PUSHBUTTON | WS_TABSTOP, 210, 24, 40, 14, IDCANCEL, "Cancel");
    return t.Global();
}

// A command's static table: what is confirmed stays for the next run.
struct FieldTable {
    char szText[16] = "hello";
    // The columns are id, kind, value, then a and b. For the numeric kinds a and b are the lowest
    // and highest value, for the radio field the first and last button id, and for the text field
    // b is the buffer size. Hundredths are held as whole numbers, so 1205 is shown as 12.05 and
    // the limit 10000 means 100. The order matters too: the first bad field in it is the one
    // reported.
    DlgField a[10] = {
        { ID_INT, VT_INT, 42, 0, 100 },
        { ID_HUND, VT_HUNDREDTHS, 1205, 0, 10000 },
        { ID_WORD, VT_WORD, 7, 0, 1000 },
        { ID_PITCH, VT_PITCH, 60, 0, 0 },
        { IDC_FIELD_FROM, VT_MBT, 480, 0, 0 },
        { IDC_FIELD_THRU, VT_MBT, 960, 0, 0 },
        { ID_TEXT, VT_TEXT, 0, 0, 16 },
        { ID_CHECK, FK_CHECK, 1, 0, 0 },
        { ID_RADIO1, FK_RADIO, 1, ID_RADIO1, ID_RADIO3 },
        { ID_LIST, FK_TRACKLIST, 3, 1, 1 },
    };
    // A text field's value is the address of its buffer. A copied FieldTable would still point
    // into the original's szText, so tables are passed by reference.
    FieldTable() { a[6].lValue = (LONG_PTR)szText; }
    // The id must be in the table, as the result of the search is used unchecked. For the text
    // field compare szText instead: its value is a pointer, which the cast to LONG would cut on
    // 64-bit Windows.
    LONG Value(int id) { return (LONG)DlgFindField(id, a, 10)->lValue; }
};

// The steps of a test, run by the dialog's hook one per posted message, so
// that what the previous step posted (focus moves, selections) is done first.
std::vector<std::function<void(HWND)>>* s_pSteps;
// Index of the next step; Run sets it back to 0 for each dialog.
size_t s_iStep;
UINT s_wmStep;

// Starts the chain at WM_INITDIALOG and lets each step post the message for the next one. When the
// steps run out nothing more is posted, and the dialog stays open until a step or the driver ends
// it. Other messages, WM_INITDIALOG included, go on to DlgDefaultProc.
LRESULT CALLBACK StepHook(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) PostMessage(hDlg, s_wmStep, 0, 0);
    // The second test matters while s_wmStep is still 0, because 0 is WM_NULL and an ordinary null
    // message would then count as a step.
    if (msg == s_wmStep && s_wmStep) {
        if (s_pSteps && s_iStep < s_pSteps->size()) {
            (*s_pSteps)[s_iStep++](hDlg);
            // Posted only after the step has returned. A step that opens a message box runs a
            // nested message loop, and an earlier post would let the next step start inside it. A
            // step may also have closed the window, hence IsWindow.
            if (IsWindow(hDlg)) PostMessage(hDlg, s_wmStep, 0, 0);
        }
        return 0;
    }
    return DlgDefaultProc(hDlg, msg, wParam, lParam);
}

std::string Text(HWND hDlg, int id)
{
    char sz[128];
    GetDlgItemText(hDlg, id, sz, sizeof sz);
    return sz;
}

// Sent, not posted: the dialog has dealt with the command when this returns. If OK brings up an
// error box, the call lasts until the driver has answered that box, so the next step sees the
// state after it.
void Press(HWND hDlg, int id) { SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, id)); }

class FieldDialogTest : public ::testing::Test {
protected:
    // The window class and the step message last for the whole process, so they are registered
    // just once. The old song and time format are kept for TearDown.
    void SetUp() override
    {
        EnsureShellTestSetup();
        WNDCLASS wc;
        if (!GetClassInfo(GetModuleHandle(NULL), g_szSpinCtrlClass, &wc)) RegisterSpinCtrlClass(GetModuleHandle(NULL));
        if (!s_wmStep) s_wmStep = RegisterWindowMessage("MolvTestFieldStep");
        m_pOldSeq = g_pSeq;
        m_pSeq = CSEQ::CREATE();
        g_pSeq = m_pSeq;
        m_nOldFormat = SetTimeFormat(0);
    }
    void TearDown() override
    {
        // The global goes back to the old song before the test's own is destroyed, so that it
        // never points to a destroyed one.
        g_pSeq = m_pOldSeq;
        CSEQ::DESTROY(m_pSeq);
        SetTimeFormat(m_nOldFormat);
        s_pSteps = nullptr;
    }
    // runs the table's dialog with the steps; the driver answers every box
    BOOL Run(FieldTable& t, std::vector<std::function<void(HWND)>> steps, CModalDriver& driver,
             HGLOBAL hTemplate = NULL)
    {
        (void)driver;
        // The steps live in this call's parameter, so the pointer is valid only until Run returns
        // and is cleared below.
        s_pSteps = &steps;
        s_iStep = 0;
        HGLOBAL h = hTemplate ? hTemplate : MakeFieldTemplate(8);
        // The table is used in place, not copied: after OK the new values are in t, where the test
        // reads them and where a second run starts from.
        BOOL b = DoFieldDialogIndirect(NULL, h, t.a, 10, StepHook);
        // Frees a template passed in by the test as well, so a handle can be used for one run
        // only.
        GlobalFree(h);
        s_pSteps = nullptr;
        return b;
    }
    // The driver counts the field dialog itself as the first dialog it sees. Where the steps drive
    // that dialog, this fills its place in the list and the next action goes to the box opened
    // from it.
    static CModalDriver::Action Nothing() { return [](HWND, const SeenDialog&) {}; }
    CSEQ* m_pSeq;
    CSEQ* m_pOldSeq;
    int m_nOldFormat;
};

} // namespace

TEST_F(FieldDialogTest, FillsByKindStoresOnOkAndOffersItAgain)
{
    FieldTable t;
    CModalDriver driver({ Nothing() });
    BOOL bOk = Run(t, {
        [](HWND h) {
            EXPECT_EQ(Text(h, ID_INT), "42");
            EXPECT_EQ(Text(h, ID_HUND), "12.05");
            EXPECT_EQ(Text(h, IDC_FIELD_FROM), "2:01:000");
            EXPECT_EQ(Text(h, ID_TEXT), "hello");
            EXPECT_EQ(IsDlgButtonChecked(h, ID_CHECK), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(h, ID_RADIO1 + 1), BST_CHECKED);
            EXPECT_EQ(SendDlgItemMessage(h, ID_LIST, LB_GETCOUNT, 0, 0), 256);
            EXPECT_EQ(SendDlgItemMessage(h, ID_LIST, LB_GETCURSEL, 0, 0), 3);
            EXPECT_EQ(SendDlgItemMessage(h, ID_LIST, LB_GETITEMHEIGHT, 0, 0), g_cyLine);
            // a spin beside each typed edit, none beside the text or the buttons
            int nSpins = 0;
            RECT rcInt;
            GetWindowRect(GetDlgItem(h, ID_INT), &rcInt);
            // Both corners are mapped, as a RECT is two POINTs. The edit's and the spin's
            // rectangles are then both in the dialog's client coordinates and can be compared.
            MapWindowPoints(NULL, h, (POINT*)&rcInt, 2);
            BOOL bBesideInt = FALSE;
            for (HWND hwnd = GetWindow(h, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
                char szClass[32];
                GetClassName(hwnd, szClass, sizeof szClass);
                if (lstrcmp(szClass, g_szSpinCtrlClass)) continue;
                nSpins++;
                RECT rc;
                GetWindowRect(hwnd, &rc);
                MapWindowPoints(NULL, h, (POINT*)&rc, 2);
                // The spin stands 2 pixels right of its edit and reaches 1 pixel above and below
                // it, which makes it 2 pixels taller.
                bBesideInt = bBesideInt || (rc.left == rcInt.right + 2 && rc.top == rcInt.top - 1 &&
                                            rc.bottom - rc.top == rcInt.bottom - rcInt.top + 2);
            }
            // The six are the whole number, hundredths, word, pitch, From and Thru.
            EXPECT_EQ(nSpins, 6);
            EXPECT_TRUE(bBesideInt);
            // simulated keys: keypad + and "]" step, "a" is no digit
            HWND hwndInt = GetDlgItem(h, ID_INT);
            // The value goes 42, 43 with keypad +, 53 with "]" as a step of ten, then 52 with one
            // line down. Each check rests on the one before it.
            SendMessage(hwndInt, WM_KEYDOWN, VK_ADD, 0);
            EXPECT_EQ(Text(h, ID_INT), "43");
            SendMessage(hwndInt, WM_CHAR, ']', 0);
            EXPECT_EQ(Text(h, ID_INT), "53");
            SendMessage(hwndInt, WM_VSCROLL, SB_LINEDOWN, 0);      // what the spin sends
            EXPECT_EQ(Text(h, ID_INT), "52");
            // With the whole text selected, an accepted "a" would replace "52", so the unchanged
            // text shows that the key was swallowed.
            SendMessage(hwndInt, EM_SETSEL, 0, -1);
            SendMessage(hwndInt, WM_CHAR, 'a', 0);
            EXPECT_EQ(Text(h, ID_INT), "52");
            SendMessage(GetDlgItem(h, ID_CHECK), WM_CHAR, '-', 0);
            // LB_SETCURSEL sends the dialog no notification, so the 0 stored later has to come
            // from reading the list on OK.
            SendMessage(GetDlgItem(h, ID_LIST), LB_SETCURSEL, 0, 0);   // "<none>"
            SetDlgItemText(h, ID_TEXT, "bye");
            // Ctrl+F9 puts 0, Ctrl+F10 (a system key) the last event's start, 0 in an empty song
            BYTE abKeys[256];
            GetKeyboardState(abKeys);
            // The high bit marks a key as down. Sent key messages do not change the thread's key
            // state, so Ctrl has to be set by hand, and cleared again below before anything else
            // is sent.
            abKeys[VK_CONTROL] = 0x80;
            SetKeyboardState(abKeys);
            SendMessage(GetDlgItem(h, IDC_FIELD_FROM), WM_KEYDOWN, VK_F9, 0);
            SendMessage(GetDlgItem(h, IDC_FIELD_THRU), WM_SYSKEYDOWN, VK_F10, 0);
            abKeys[VK_CONTROL] = 0;
            SetKeyboardState(abKeys);
            EXPECT_EQ(Text(h, IDC_FIELD_FROM), "1:01:000");
            EXPECT_EQ(Text(h, IDC_FIELD_THRU), "1:01:000");
            // Press sends only the notification, which does not move an auto radio button's mark
            // by itself. The stored value is the offset from the first button: 108 - 106 = 2.
            Press(h, ID_RADIO3);
            Press(h, IDOK);
        } }, driver);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(t.Value(ID_INT), 52);
    EXPECT_EQ(t.Value(ID_CHECK), 0);
    EXPECT_EQ(t.Value(ID_RADIO1), 2);
    EXPECT_EQ(t.Value(ID_LIST), 0);
    EXPECT_STREQ(t.szText, "bye");
    EXPECT_EQ(t.Value(IDC_FIELD_FROM), 0);
    EXPECT_EQ(t.Value(IDC_FIELD_THRU), 0);

    // the next run offers what was confirmed; Cancel keeps it
    std::string sShown;
    // "9" is valid, so only Cancel keeps it out of the table, and 52 must still be there
    // afterwards.
    bOk = Run(t, { [&](HWND h) { sShown = Text(h, ID_INT); SetDlgItemText(h, ID_INT, "9"); Press(h, IDCANCEL); } }, driver);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(sShown, "52");
    EXPECT_EQ(t.Value(ID_INT), 52);
    EXPECT_FALSE(driver.bWatchdogFired);
}

TEST_F(FieldDialogTest, ABadFieldIsReportedSelectedAndNothingIsStored)
{
    // Each row breaks one field, the last row two. "100.01" is 10001 hundredths, just over the
    // limit of 10000, while the message gives the limits as 0..100. In the last row both the
    // hundredths and the word are bad, and the hundredths are reported because they come first in
    // the table.
    static const struct { int id; const char* pszText; int idAlsoBad; const char* pszMessage; } s_a[] = {
        { ID_INT, "500", 0, "Number must be 0..100." },
        { ID_HUND, "100.01", 0, "Number must be 0..100." },          // hundredths shown as whole numbers
        { ID_WORD, "1001", 0, "Number must be 0..1000." },
        { ID_PITCH, "zz", 0, "Not a valid pitch." },
        { IDC_FIELD_THRU, "x", 0, "Invalid value." },
        { ID_HUND, "1.2.3", ID_WORD, "Number must be 0..100." },      // the first bad one in table order
    };
    for (const auto& c : s_a) {
        FieldTable t;
        CModalDriver driver({ Nothing(), CModalDriver::Press(IDOK) });
        int idFocus = 0;
        DWORD dwSelEnd = 0;
        BOOL bOk = Run(t, {
            [&](HWND h) {
                SetDlgItemText(h, ID_INT, "77");      // valid, but must not be stored either
                // For the ID_INT row this overwrites the 77 just set; in the other rows 77 stays
                // as a good value next to the bad one.
                SetDlgItemText(h, c.id, c.pszText);
                if (c.idAlsoBad) SetDlgItemText(h, c.idAlsoBad, "-3");
                Press(h, IDOK);
            },
            [&](HWND h) {
                // Runs once the error box is closed, when the focus should be back in the bad
                // field.
                idFocus = GetDlgCtrlID(GetFocus());
                SendDlgItemMessage(h, c.id, EM_GETSEL, 0, (LPARAM)&dwSelEnd);
                // Checked with the dialog still open: the 77 passed its own check, yet must not
                // reach the table while another field is bad.
                EXPECT_EQ(t.Value(ID_INT), 42) << c.pszText;
                Press(h, IDCANCEL);
            } }, driver);
        EXPECT_FALSE(bOk) << c.pszText;
        EXPECT_EQ(idFocus, c.id) << c.pszText;
        EXPECT_EQ(dwSelEnd, strlen(c.pszText)) << c.pszText << ": the whole text is selected";
        // The field dialog and one error box. The test has to stop here on any other count,
        // because seen[1] is read next.
        ASSERT_EQ(driver.seen.size(), 2u) << c.pszText;
        EXPECT_NE(driver.seen[1].AllText().find(std::string(c.pszMessage) + "\nPlease try again."), std::string::npos)
            << driver.seen[1].AllText();
        EXPECT_EQ(t.Value(ID_INT), 42);
        EXPECT_EQ(t.Value(ID_HUND), 1205);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
}

TEST_F(FieldDialogTest, FromAfterThruIsRefusedEqualPasses)
{
    // With 480 ticks to a measure the rows compare 960 with 480, 480 with 480, and 0 with 481.
    // Only the first has From after Thru.
    static const struct { const char* pszFrom; const char* pszThru; BOOL bAccepted; } s_a[] = {
        { "3:01:000", "2:01:000", FALSE },
        { "2:01:000", "2:01:000", TRUE },
        { "1:01:000", "2:01:001", TRUE },
    };
    for (const auto& c : s_a) {
        FieldTable t;
        CModalDriver driver({ Nothing(), CModalDriver::Press(IDOK) });
        int idFocus = 0;
        BOOL bOk = Run(t, {
            [&](HWND h) { SetDlgItemText(h, IDC_FIELD_FROM, c.pszFrom); SetDlgItemText(h, IDC_FIELD_THRU, c.pszThru); Press(h, IDOK); },
            [&](HWND h) { idFocus = GetDlgCtrlID(GetFocus()); Press(h, IDCANCEL); } }, driver);
        EXPECT_EQ(bOk, c.bAccepted) << c.pszFrom;
        if (c.bAccepted) {
            // The driver also records a message box as a dialog, so finding just the caption
            // "Fields" proves that none came up.
            for (const SeenDialog& d : driver.seen) EXPECT_EQ(d.sCaption, "Fields") << "no message box";
            // stoi stops at the first colon and yields the measure alone, 2 for "2:01:000". This
            // fits only as long as the accepted rows have From on beat 1, tick 0.
            EXPECT_EQ(t.Value(IDC_FIELD_FROM), (LONG)m_pSeq->m_meterMap.MBT2TICK(std::stoi(c.pszFrom), 1, 0));
        } else {
            ASSERT_EQ(driver.seen.size(), 2u);
            EXPECT_NE(driver.seen[1].AllText().find("From must be less than Thru."), std::string::npos);
            EXPECT_EQ(idFocus, IDC_FIELD_FROM);
            EXPECT_EQ(t.Value(IDC_FIELD_FROM), 480) << "nothing stored";
        }
    }
}

TEST_F(FieldDialogTest, DoubleClickOnAListBoxMeansOkNotOnACombo)
{
    // List box and combo box share the notification code 2, so the dialog has to look at the
    // control and not just at the code. In a combo the double click must leave the dialog open.
    static const struct { short a; BOOL bCombo; BOOL bEnds; } s_a[] = {
        { 1, FALSE, TRUE },
        { 0, TRUE, FALSE },
    };
    for (const auto& c : s_a) {
        FieldTable t;
        t.a[9].a = c.a;
        t.a[9].lValue = 5;
        CModalDriver driver({ Nothing() });
        BOOL bStillOpen = FALSE;
        BOOL bOk = Run(t, {
            [&](HWND h) {
                HWND hwndList = GetDlgItem(h, ID_LIST);
                SendMessage(h, WM_COMMAND, MAKEWPARAM(ID_LIST, 2 /* LBN_DBLCLK, CBN_DBLCLK */), (LPARAM)hwndList);
            },
            [&](HWND) { bStillOpen = TRUE; },
            [&](HWND h) { Press(h, IDCANCEL); } }, driver, MakeFieldTemplate(8, c.bCombo));
        EXPECT_EQ(bOk, c.bEnds);
        EXPECT_EQ(bStillOpen, !c.bEnds);
        if (c.bEnds) {
            EXPECT_EQ(t.Value(ID_LIST), 5) << "track 5 is item 5 after \"<none>\"";
        }
    }
}

TEST_F(FieldDialogTest, PitchFieldKeysStopAtTheEdges)
{
    // "]" and "[" move a pitch by an octave of 12. A step that would leave 0..127 is not made at
    // all instead of stopping at the limit: 116 + 12 = 128 leaves 116, and 11 - 12 = -1 leaves 11,
    // while 100 goes to 112.
    static const struct { LONG lKey; UINT vk; char ch; LONG lAfter; } s_a[] = {
        { 127, VK_ADD, 0, 127 },
        { 116, 0, ']', 116 },
        { 100, 0, ']', 112 },
        { 11, 0, '[', 11 },
    };
    for (const auto& c : s_a) {
        FieldTable t;
        t.a[3].lValue = c.lKey;
        CModalDriver driver({ Nothing() });
        BOOL bOk = Run(t, { [&](HWND h) {
            HWND hwnd = GetDlgItem(h, ID_PITCH);
            if (c.vk) SendMessage(hwnd, WM_KEYDOWN, c.vk, 0);
            else SendMessage(hwnd, WM_CHAR, c.ch, 0);
            Press(h, IDOK);
        } }, driver);
        EXPECT_TRUE(bOk);
        // Only the low seven bits, the key number, are compared.
        EXPECT_EQ(t.Value(ID_PITCH) & 0x7F, c.lAfter) << "from " << c.lKey;
    }
}

TEST_F(FieldDialogTest, TemplatesGetTheBaseFontSize)
{
    int acy[2];
    int i = 0;
    for (int nPoints : { 8, 30 }) {
        FieldTable t;
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        // With no steps the hook does nothing after the start, and the driver's Cancel ends the
        // dialog.
        Run(t, {}, driver, MakeFieldTemplate(nPoints));
        ASSERT_EQ(driver.seen.size(), 1u);
        acy[i++] = driver.seen[0].cyUnits8;
    }
    EXPECT_EQ(acy[0], acy[1]) << "the template's own size was used";

    // both layouts, walked by the code itself
    HGLOBAL h = MakeFieldTemplate(30);
    BYTE* p = (BYTE*)GlobalLock(h);
    ASSERT_TRUE(PatchTemplateFontSize(p, (DWORD)GlobalSize(h), 11));
    // 18 bytes of header, then one word each for the empty menu and class. "Fields" with its zero
    // takes pw[0] to pw[6], so the point size is pw[7].
    const WORD* pw = (const WORD*)(p + 18 + 4);     // no menu, no class, then the caption "Fields"
    EXPECT_EQ(pw[7], 11);
    GlobalUnlock(h);
    GlobalFree(h);
    BYTE abEx[64] = {};
    WORD* pwEx = (WORD*)abEx;
    // The extended layout starts with version 1 and 0xFFFF and has its style at byte 12. Its
    // header is 26 bytes, so menu and class are words 13 and 14, the caption "A" is words 15 and
    // 16, and the point size is word 17.
    pwEx[0] = 1; pwEx[1] = 0xFFFF;
    DWORD dwStyle = DS_SETFONT;
    memcpy(abEx + 12, &dwStyle, 4);
    pwEx[13] = 0; pwEx[14] = 0; pwEx[15] = 'A'; pwEx[16] = 0; pwEx[17] = 30;
    ASSERT_TRUE(PatchTemplateFontSize(abEx, sizeof abEx, 9));
    EXPECT_EQ(pwEx[17], 9);
    // Without DS_SETFONT the template has no point size, and the word at that place would belong
    // to something else.
    dwStyle = 0;
    memcpy(abEx + 12, &dwStyle, 4);
    EXPECT_FALSE(PatchTemplateFontSize(abEx, sizeof abEx, 9)) << "no font, nothing patched";
    EXPECT_FALSE(PatchTemplateFontSize(abEx, 20, 9)) << "cut short";
}

TEST(FieldBinding, ScriptValuesAreHeldToTheKindsTypeLimits)
{
    // A negative VT_INT is kept as its low 16 bits: -32767 becomes 65536 - 32767 = 0x8001. VT_MBT
    // takes the unsigned 32-bit range, so 4294967295 passes and -1 does not.
    static const struct { WORD wKind; LONG_PTR v; int nResult; LONG_PTR lStored; } s_a[] = {
        { VT_INT, -32767, FIELDBIND_OK, 0x8001 },
        { VT_INT, 40000, FIELDBIND_RANGE, 0 },
        { VT_PITCH, 60, FIELDBIND_OK, 60 },
        { VT_LONG, -2147483647LL, FIELDBIND_OK, -2147483647LL },
        { VT_MBT, 4294967295LL, FIELDBIND_OK, 4294967295LL },
        { VT_MBT, -1, FIELDBIND_RANGE, 0 },
        { VT_WORD, 65535, FIELDBIND_OK, 65535 },
        { VT_DURATION, 65536, FIELDBIND_RANGE, 0 },
        { VT_HUNDREDTHS, 5, FIELDBIND_BADKIND, 0 },
        { VT_FIXED26, 5, FIELDBIND_BADKIND, 0 },
        { FK_TRACKLIST, -1, FIELDBIND_OK, -1 },
        { FK_CHECK, 1, FIELDBIND_OK, 1 },
        { FK_OWN18, 1, FIELDBIND_BADKIND, 0 },
    };
    for (const auto& c : s_a) {
        // The limits a and b are both 0, yet 60 or 65535 is accepted, so binding checks against
        // the kind's type and not the field's own range. A refused value leaves lValue at the 0
        // set here.
        DlgField f = { 1, c.wKind, 0, 0, 0 };
        EXPECT_EQ(DlgBindFieldValue(&f, c.v), c.nResult) << "kind " << c.wKind;
        EXPECT_EQ(f.lValue, c.lStored) << "kind " << c.wKind;
    }
}

TEST(FieldError, MessagesByKind)
{
    // For VT_WORD the limit -1 is read as unsigned and gives 65535. Hundredths are divided by 100
    // for the text, so -500..-100 becomes -5..-1. Pitch and time messages name no limits.
    static const struct { int nKind, a, b; const char* pszText; } s_a[] = {
        { VT_INT, -5, 5, "Number must be -5..5.\nPlease try again." },
        { VT_WORD, 0, -1, "Number must be 0..65535.\nPlease try again." },
        { VT_HUNDREDTHS, 0, 10000, "Number must be 0..100.\nPlease try again." },
        { VT_HUNDREDTHS, -10000, 10000, "Number must be -100..100.\nPlease try again." },  // was 555..100
        { VT_HUNDREDTHS, -500, -100, "Number must be -5..-1.\nPlease try again." },
        { VT_PITCH, 0, 0, "Not a valid pitch.\nPlease try again." },
        { VT_MBT, 0, 0, "Invalid value.\nPlease try again." },
    };
    for (const auto& c : s_a) {
        char sz[129];
        FormatFieldError(c.nKind, c.a, c.b, sz, sizeof sz);
        EXPECT_STREQ(sz, c.pszText);
    }
}

// ---------------------------------------------------------------------------
// The prompt

TEST_F(FieldDialogTest, PromptValueBuildsItsDialogAndStoresOnOk)
{
    static const struct { int nType; const char* pszTyped; BOOL bOk; LONG lResult; } s_a[] = {
        { VT_INT, "17", TRUE, 17 },
        { VT_MBT, "3:01:000", TRUE, 960 },
        { VT_HUNDREDTHS, "1.5", TRUE, 150 },
    };
    for (const auto& c : s_a) {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            SetDlgItemText(h, 257, c.pszTyped);
            // Posted, so the driver's action is over before OK closes the prompt.
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        LONG l = 5;
        WORD w = 5;
        // The target must have the width of the kind, a WORD or a LONG, since PromptValue gets
        // only an untyped pointer.
        void* pv = IsWordValueType(c.nType) ? (void*)&w : (void*)&l;
        EXPECT_EQ(PromptValue(NULL, "Title", "Amount:", pv, c.nType, 0, 1000, 77), c.bOk);
        EXPECT_EQ(IsWordValueType(c.nType) ? (LONG)w : l, c.lResult);
        ASSERT_EQ(driver.seen.size(), 1u);
        const SeenDialog& d = driver.seen[0];
        EXPECT_EQ(d.sCaption, "Title");
        EXPECT_EQ(d.nHelpContext, 77u);
        ASSERT_NE(d.Find(256), nullptr);
        EXPECT_EQ(d.Find(256)->sText, "Amount:");
        for (int id : { 257, IDOK, IDCANCEL, (int)IDC_FIELD_HELP }) EXPECT_NE(d.Find(id), nullptr) << id;
    }
    // a text prompt writes into the caller's buffer; hexadecimal has no prompt
    char szName[8] = "old";
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        SetDlgItemText(h, 257, "a new name");
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    // The size counts the closing zero: of "a new name" the first 7 characters fit into the 8
    // bytes.
    EXPECT_TRUE(PromptValue(NULL, NULL, "Name:", szName, VT_TEXT, 0, sizeof szName, 0));
    EXPECT_STREQ(szName, "a new n");
    WORD wHex = 1;
    EXPECT_FALSE(PromptValue(NULL, NULL, NULL, &wHex, VT_HEX, 0, 0, 0));
    // Still just the text prompt: the hexadecimal call returned FALSE without opening a dialog.
    EXPECT_EQ(driver.seen.size(), 1u);
}

// ---------------------------------------------------------------------------
// The in-place editor

namespace {

std::vector<std::pair<UINT, WPARAM>> s_aIpeKeys;

// Runs from the editor's own message loop, when the edit has the focus. A timer repeats until it
// is killed, so it is ended first and the keys are posted once.
void CALLBACK IpeTypeProc(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(NULL, idTimer);
    HWND hwndEdit = GetFocus();
    for (const auto& k : s_aIpeKeys) PostMessage(hwndEdit, k.first, k.second, 0);
}

BOOL s_bIpeSafetyFired;

void CALLBACK IpeSafetyProc(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(NULL, idTimer);
    s_bIpeSafetyFired = TRUE;
    if (HWND hwnd = GetFocus()) SendMessage(hwnd, WM_CANCELMODE, 0, 0);
}

void CALLBACK IpeClickProc(HWND hwnd, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(hwnd, idTimer);
    // The point lies outside the editor, which is placed at 10, 10 in the same window.
    PostMessage(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(250, 150));
}

LRESULT CALLBACK IpeParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(FieldDialogTest, InPlaceEditEndsByKeysOrOutsideClicks)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = IpeParentProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvTestIpeParent";
    RegisterClass(&wc);
    HWND hwndParent = CreateWindow("MolvTestIpeParent", "cells", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   0, 0, 300, 200, NULL, NULL, GetModuleHandle(NULL), NULL);
    ASSERT_NE(hwndParent, nullptr);
    SetForegroundWindow(hwndParent);
    static const struct {
        const char* pszCase;
        int chFirst;
        std::vector<std::pair<UINT, WPARAM>> keys;
        BOOL bClick;
        BOOL bStored;
        WORD wValue;
        int nEndKey;
    } s_a[] = {
        { "Enter stores", '7', { { WM_CHAR, '5' }, { WM_KEYDOWN, VK_RETURN } }, FALSE, TRUE, 75, 13 },
        { "Escape drops", '7', { { WM_KEYDOWN, VK_ESCAPE } }, FALSE, FALSE, 3, 27 },
        { "Tab stores", '8', { { WM_KEYDOWN, VK_TAB } }, FALSE, TRUE, 8, 9 },
        { "keypad + steps", 0, { { WM_KEYDOWN, VK_ADD }, { WM_KEYDOWN, VK_DOWN } }, FALSE, TRUE, 4, VK_DOWN },
        { "a bad value goes on editing", '9', { { WM_CHAR, '9' }, { WM_CHAR, '9' }, { WM_KEYDOWN, VK_RETURN },
                                                { WM_CHAR, '1' }, { WM_KEYDOWN, VK_RETURN } }, FALSE, TRUE, 1, 13 },
        { "a click elsewhere stores a good value", '6', {}, TRUE, TRUE, 6, 0 },
        { "and drops a bad one", '6', { { WM_CHAR, '0' }, { WM_CHAR, '0' }, { WM_CHAR, '0' } }, TRUE, FALSE, 3, 0 },
    };
    for (const auto& c : s_a) {
        WORD w = 3;
        int nEndKey = -1;
        s_aIpeKeys = c.keys;
        // keys come from a thread timer once the editor's loop runs; a click follows them
        SetTimer(NULL, 0, 1, IpeTypeProc);
        // The click's 50 ms let the 1 ms key timer go first, so the typed text is complete when
        // the click arrives.
        if (c.bClick) SetTimer(hwndParent, 9, 50, IpeClickProc);
        UINT_PTR idSafety = SetTimer(NULL, 0, 3000, IpeSafetyProc);     // a lost key must not hang the run
        BOOL b = InPlaceEdit(hwndParent, NULL, 10, 10, 80, 20, VT_INT, &w, 0, 100, WS_BORDER, c.chFirst, &nEndKey);
        // Ended before the next case, or it could cancel that one's editor.
        KillTimer(NULL, idSafety);
        EXPECT_FALSE(s_bIpeSafetyFired) << c.pszCase;
        EXPECT_EQ(b, c.bStored) << c.pszCase;
        EXPECT_EQ(w, c.wValue) << c.pszCase;
        if (!c.bClick) {
            EXPECT_EQ(nEndKey, c.nEndKey) << c.pszCase;
        } else {
            MSG msg;
            // The editor ends on the click but must not use it up: the window below still has to
            // get it.
            EXPECT_TRUE(PeekMessage(&msg, hwndParent, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE))
                << c.pszCase << ": the click stays queued for its window";
        }
        // Whatever the case left in the queue is handled now, so that it cannot reach the next
        // editor.
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    DestroyWindow(hwndParent);
}

TEST_F(FieldDialogTest, F5PicksAMarkerTimeIntoATimeField)
{
    CMARKER marker;
    // 1440 is three measures of 480 ticks, the start of measure 4.
    marker.m_lTime = 1440;
    marker.m_strName.SETTEXT("Verse");
    ASSERT_TRUE(m_pSeq->m_markerMap.ADD(marker));
    static const struct { int iItem; const char* pszText; } s_a[] = {
        { 3, "4:01:000" },          // the first marker
        { 1, "1:01:000" },          // "<Beginning>"
        { -1, "2:01:000" },         // nothing picked: the field keeps its time
    };
    for (const auto& c : s_a) {
        FieldTable t;
        int nItems = 0;
        std::string sMarker;
        CModalDriver driver({ Nothing(), [&](HWND h, const SeenDialog&) {
            HWND hwndList = GetDlgItem(h, IDC_MARKERPICK_LIST);
            nItems = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
            char sz[64] = "";
            if (nItems > 3) SendMessage(hwndList, LB_GETTEXT, 3, (LPARAM)sz);
            sMarker = sz;
            // An index of -1 clears the selection, so OK is then pressed with nothing picked.
            SendMessage(hwndList, LB_SETCURSEL, c.iItem, 0);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        std::string sFrom;
        Run(t, {
            [](HWND h) { SendMessage(GetDlgItem(h, IDC_FIELD_FROM), WM_KEYDOWN, VK_F5, 0); },
            [&](HWND h) { sFrom = Text(h, IDC_FIELD_FROM); Press(h, IDCANCEL); } }, driver);
        EXPECT_EQ(nItems, 4);
        EXPECT_EQ(sMarker, "Verse");
        EXPECT_EQ(sFrom, c.pszText) << "item " << c.iItem;
        EXPECT_FALSE(driver.bWatchdogFired);
    }
}
