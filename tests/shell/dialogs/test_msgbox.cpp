// The program's own message box: its layout, buttons, default button, focus,
// Help that keeps the box open, the hook, and the error-report shortcuts.
// Every box is answered by the test through CModalDriver or the box's hook.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "support/modaldriver.h"
#include "resource.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"
#include "shell/dialogs/msgbox.h"

// Checks the message box from its arithmetic up to the finished window. The layout and text
// measuring are tested with plain numbers; then real boxes are opened, which the driver answers
// and records, so that buttons, focus, icon and captions can be compared after they have closed.
// The help tests put a probe window in g_hwndFrame and count the requests posted to it. The last
// test rebuilds the interface fonts from a temporary settings file and restores the former ones at
// the end.
TEST(MsgBoxLayout, SizesFollowTextIconAndButtons)
{
    // Worked through for the second row: two buttons take 2 * 88 - 8 = 168, centred in 422 they
    // start at (422 - 168) / 2 = 127. The text is 65 + 16 = 81 high, so it starts at (117 - 81) /
    // 2 = 18, and the icon at (117 - 32) / 2 = 42. In the first row 13 + 16 = 29 is less than the
    // minimum of 70, and the text is centred at 20. Without an icon yIcon is 0.
    static const struct {
        const char* pszCase;
        int cxMeasured, cyMeasured, cxIcon, nButtons;
        int cxClient, cyClient, xText, yText, yIcon, xFirstButton;
    } s_aCases[] = {
        { "one line keeps the minimum height", 100, 13, 0, 1, 154, 70, 18, 20, 0, 37 },
        { "an icon moves the text right", 300, 65, 32, 2, 422, 117, 68, 18, 42, 127 },
        { "a wide button row widens the box", 40, 13, 32, 4, 428, 70, 68, 20, 19, 42 },
    };
    for (const auto& c : s_aCases) {
        MsgBoxLayout lay;
        LayoutMsgBox(c.cxMeasured, c.cyMeasured, 6, 16, c.cxIcon, c.cxIcon, c.nButtons, &lay);
        EXPECT_EQ(lay.cxClient, c.cxClient) << c.pszCase;
        EXPECT_EQ(lay.cyClient, c.cyClient) << c.pszCase;
        EXPECT_EQ(lay.xText, c.xText) << c.pszCase;
        EXPECT_EQ(lay.yText, c.yText) << c.pszCase;
        EXPECT_EQ(lay.yIcon, c.yIcon) << c.pszCase;
        EXPECT_EQ(lay.xFirstButton, c.xFirstButton) << c.pszCase;
        EXPECT_EQ(lay.cxText, c.cxMeasured + 18) << c.pszCase;
        EXPECT_EQ(lay.cyText, c.cyMeasured + 16) << c.pszCase;
        EXPECT_EQ(lay.cyBox, c.cyClient + 38) << c.pszCase;
        // Buttons are 80 wide with gaps of 8, and there is no gap after the last one.
        EXPECT_EQ(lay.cxRow, c.nButtons * 88 - 8) << c.pszCase;
    }
}

// Must stay long enough for at least three lines at the wrap width, as the tests compare its
// height with that of a single line.
static const char s_szLong[] =
    "This is a long message that has to wrap onto several lines, because nobody wants a message "
    "box wider than the screen; the box keeps its text within a fixed width and grows downwards "
    "instead, line after line, until everything has been said.";

TEST(MsgBoxLayout, LongTextWrapsAtTheFixedWidth)
{
    SIZE sizeLong = MeasureMsgBoxText(s_szLong), sizeShort = MeasureMsgBoxText("Saved.");
    EXPECT_LE(sizeLong.cx, MSGBOX_WRAP);
    // The lower bound catches a break that comes too soon, which the upper bound alone would let
    // pass.
    EXPECT_GT(sizeLong.cx, MSGBOX_WRAP * 3 / 4) << "wrapped far too early";
    EXPECT_GE(sizeLong.cy, 3 * sizeShort.cy);
    EXPECT_GT(sizeShort.cy, 0);
    EXPECT_LT(sizeShort.cx, 100);
}

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureShellTestSetup(); }
};

// Enter on the focused control: only a box whose default button has the focus
// answers with the default button.
static void PressEnterThen(HWND hwnd, int idAfter)
{
    // Both messages are posted, so they wait until the driver's action has returned to the box's
    // loop, and Enter is handled first. If Enter ends the box, the second message has nothing left
    // to answer.
    PostMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    if (idAfter) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(idAfter, BN_CLICKED), 0);
}

TEST_F(MsgBoxTest, ButtonSetsDefaultsAndFocus)
{
    // MBO_HELP puts Help after the buttons of the set, and a default on the fourth button is asked
    // for through uOptions instead of the type.
    static const struct {
        UINT uType, uOptions;
        std::vector<int> ids;
        std::vector<const char*> texts;
        int idDefault;
    } s_aCases[] = {
        { MB_OK, 0, { IDOK }, { "OK" }, IDOK },
        { MB_OKCANCEL | MB_DEFBUTTON2, 0, { IDOK, IDCANCEL }, { "OK", "Cancel" }, IDCANCEL },
        { MB_ABORTRETRYIGNORE, 0, { IDABORT, IDRETRY, IDIGNORE }, { "&Abort", "&Retry", "&Ignore" }, IDABORT },
        { MB_YESNOCANCEL | MB_DEFBUTTON3, 0, { IDYES, IDNO, IDCANCEL }, { "&Yes", "&No", "Cancel" }, IDCANCEL },
        { MB_YESNOCANCEL, MBO_HELP | MBO_DEFBUTTON4, { IDYES, IDNO, IDCANCEL, IDC_MSGBOX_HELP },
          { "&Yes", "&No", "Cancel", "&Help" }, IDC_MSGBOX_HELP },
        { MB_YESNO | MB_DEFBUTTON2, MBO_HELP, { IDYES, IDNO, IDC_MSGBOX_HELP }, { "&Yes", "&No", "&Help" }, IDNO },
        { MB_RETRYCANCEL, 0, { IDRETRY, IDCANCEL }, { "&Retry", "Cancel" }, IDRETRY },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.uType << " options " << c.uOptions);
        // Help leaves the box open, so a Help default needs a second answer
        int idAfter = c.idDefault == IDC_MSGBOX_HELP ? IDNO : 0;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) { PressEnterThen(hwnd, idAfter); } });
        int nResult = AppMessageBox(NULL, "Go on?", "Question", c.uType | MB_ICONQUESTION, c.uOptions, NULL);
        ASSERT_EQ(driver.seen.size(), 1u);
        const SeenDialog& seen = driver.seen[0];
        // With Help as default, Enter leaves the box open and the No posted after it gives the
        // result.
        EXPECT_EQ(nResult, idAfter ? idAfter : c.idDefault);
        EXPECT_EQ(seen.idFocus, c.idDefault);
        EXPECT_EQ(seen.sCaption, "Question");
        // Stops the test on a mismatch, because the loop below uses what Find returns for these
        // ids without a null check.
        ASSERT_EQ(seen.ButtonIds(), c.ids);
        int xLast = -1;
        for (size_t i = 0; i < c.ids.size(); i++) {
            const SeenControl* pBtn = seen.Find(c.ids[i]);
            EXPECT_EQ(pBtn->sText, c.texts[i]);
            // The low four bits of a button's style hold its type. Exactly the default button may
            // have the default type, or Enter and the drawn border would disagree.
            EXPECT_EQ((pBtn->dwStyle & 0x0F) == BS_DEFPUSHBUTTON, c.ids[i] == c.idDefault) << c.texts[i];
            EXPECT_GT(pBtn->rc.left, xLast) << "left to right in order";
            EXPECT_LE(pBtn->rc.right, seen.rcClient.right);
            EXPECT_LE(pBtn->rc.bottom, seen.rcClient.bottom);
            xLast = pBtn->rc.right;
        }
    }
}

TEST_F(MsgBoxTest, IconsAndTextPlacement)
{
    // 0x50 lies within the icon bits but is none of the four icons, so it must give a box without
    // one, the same as 0.
    static const struct { UINT uIcon; bool bIcon; } s_aCases[] = {
        { MB_ICONHAND, true }, { MB_ICONQUESTION, true }, { MB_ICONEXCLAMATION, true },
        { MB_ICONASTERISK, true }, { 0, false }, { 0x50, false },
    };
    LONG lUnits = GetDialogBaseUnits();
    for (const auto& c : s_aCases) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(AppMessageBox(NULL, "Done.", "Note", MB_OK | c.uIcon, 0, NULL), IDOK);
        ASSERT_EQ(driver.seen.size(), 1u);
        const SeenDialog& seen = driver.seen[0];
        const SeenControl* pIcon = seen.Find(IDC_MSGBOX_ICON);
        // The text control has the id -1, which reads as 0xFFFF in 16 bits.
        const SeenControl* pText = seen.Find(0xFFFF);
        const SeenControl* pOk = seen.Find(IDOK);
        ASSERT_TRUE(pText && pOk);
        EXPECT_EQ(pText->sText, "Done.");
        EXPECT_EQ(pIcon != nullptr, c.bIcon) << "icon bits " << c.uIcon;
        if (pIcon) {
            EXPECT_EQ(pIcon->dwStyle & SS_TYPEMASK, (DWORD)SS_ICON);
            EXPECT_GE(pText->rc.left, pIcon->rc.right) << "text clear of the icon";
        }
        EXPECT_GE(pOk->rc.top, pText->rc.bottom) << "buttons below the text";
        // a one-line text still leaves the minimum height above the buttons
        int cyMinUnits = MSGBOX_MINHEIGHT * 8 / HIWORD(lUnits);
        EXPECT_NEAR(pOk->rc.top, MulDiv(cyMinUnits, seen.cyUnits8, 8), 1);
    }
}

TEST_F(MsgBoxTest, LongTextGivesATallerTextControl)
{
    std::vector<int> anHeights;
    for (const char* psz : { "One line.", s_szLong }) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        AppMessageBox(NULL, psz, "Note", MB_OK | MB_ICONASTERISK, 0, NULL);
        ASSERT_EQ(driver.seen.size(), 1u);
        const SeenControl* pText = driver.seen[0].Find(0xFFFF);
        ASSERT_NE(pText, nullptr);
        anHeights.push_back(pText->rc.bottom - pText->rc.top);
        EXPECT_LE(pText->rc.right, driver.seen[0].rcClient.right);
    }
    EXPECT_GE(anHeights[1], 2 * anHeights[0]);
}

// A frame stand-in that records the help requests posted to it.
static std::vector<WPARAM> s_aHelpRequests;
static LRESULT CALLBACK HelpProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the help context asked for; the requests are kept in the order they arrive.
    if (msg == WMU_CONTEXTHELP) {
        s_aHelpRequests.push_back(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The probe stands in as the program's frame for one test, and the help context is set to 7 so
// that a box's own context can be told from the current one.
class MsgBoxHelpTest : public MsgBoxTest {
protected:
    void SetUp() override
    {
        MsgBoxTest::SetUp();
        WNDCLASS wc = {};
        wc.lpfnWndProc = HelpProbeProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "MolvHelpProbe";
        // The class outlives the test, so for the second test this call fails and the class from
        // the first one is used.
        RegisterClass(&wc);
        g_hwndFrame = CreateWindow("MolvHelpProbe", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                   NULL, NULL, wc.hInstance, NULL);
        ASSERT_NE(g_hwndFrame, (HWND)NULL);
        s_aHelpRequests.clear();
        m_nOldContext = SetHelpContext(7);
    }
    void TearDown() override
    {
        MSG msg;
        // Handles what is left while the probe still exists. The limit of 100 keeps a message that
        // posts itself again from holding up the run.
        for (int i = 0; i < 100 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++) DispatchMessage(&msg);
        DestroyWindow(g_hwndFrame);
        g_hwndFrame = NULL;
        SetHelpContext(m_nOldContext);
    }
    // Help is posted to the frame, so requests may still be queued when the box returns. Call this
    // before looking at s_aHelpRequests.
    void DrainHelpRequests()
    {
        MSG msg;
        for (int i = 0; i < 100 && PeekMessage(&msg, g_hwndFrame, 0, 0, PM_REMOVE); i++) DispatchMessage(&msg);
    }
    UINT m_nOldContext;
};

TEST_F(MsgBoxHelpTest, HelpKeepsTheBoxOpenAndAsksForTheBoxsContext)
{
    // Two presses of Help must give two requests, and only the No after them may close the box.
    CModalDriver driver({ CModalDriver::PressAll({ IDC_MSGBOX_HELP, IDC_MSGBOX_HELP, IDNO }) });
    int nResult = MsgBoxYesNo(g_hwndFrame, "Keep the take?", 0, 4242);
    DrainHelpRequests();
    EXPECT_EQ(nResult, IDNO) << "Help must not end the box";
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].nHelpContext, 4242u);
    EXPECT_EQ(s_aHelpRequests, (std::vector<WPARAM>{ 4242, 4242 }));
    EXPECT_EQ(GetHelpContext(), 7u) << "the context before the box comes back";
    EXPECT_EQ(driver.seen[0].sCaption, "Molveran Sonvale");
    EXPECT_NE(driver.seen[0].Find(IDC_MSGBOX_ICON), nullptr) << "the question icon by default";
}

TEST_F(MsgBoxHelpTest, WithoutAContextTheCurrentOneIsAskedFor)
{
    CModalDriver driver({ CModalDriver::PressAll({ IDC_MSGBOX_HELP, IDOK }) });
    // The context 0 means none of its own, so the request carries the 7 set by the fixture.
    EXPECT_EQ(MsgBoxOk(g_hwndFrame, "Hello", MB_OK | MB_ICONASTERISK, 0), IDOK);
    DrainHelpRequests();
    EXPECT_EQ(s_aHelpRequests, (std::vector<WPARAM>{ 7 }));
}

TEST_F(MsgBoxTest, ShortcutsAddTheirButtonsAndLoadStringIds)
{
    // Help is in every set here even though the context passed is 0. The text is given as a
    // resource number, which the shortcut has to load before it shows it.
    static const struct {
        int (*pfn)(HWND, LPCSTR, UINT, UINT);
        std::vector<int> ids;
    } s_aCases[] = {
        { MsgBoxOk, { IDOK, IDC_MSGBOX_HELP } },
        { MsgBoxOkCancel, { IDOK, IDCANCEL, IDC_MSGBOX_HELP } },
        { MsgBoxYesNo, { IDYES, IDNO, IDC_MSGBOX_HELP } },
        { MsgBoxYesNoCancel, { IDYES, IDNO, IDCANCEL, IDC_MSGBOX_HELP } },
    };
    for (const auto& c : s_aCases) {
        CModalDriver driver({ CModalDriver::Press(c.ids[0]) });
        EXPECT_EQ(c.pfn(NULL, MAKEINTRESOURCE(IDS_FIRST_RUN_NONE), MB_ICONEXCLAMATION, 0), c.ids[0]);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].ButtonIds(), c.ids);
        EXPECT_EQ(driver.seen[0].AllText(), "No older version of Molveran was located.");
    }
}

TEST_F(MsgBoxTest, ErrorReportsHaveErrorCaptionAndHelpOnlyWithContext)
{
    struct Case { const char* pszCase; void (*pfn)(); std::vector<int> ids; };
    static const Case s_aCases[] = {
        { "ErrorMsg", [] { ErrorMsg("Disk full."); }, { IDOK } },
        { "ErrorMsgHelp", [] { ErrorMsgHelp("Disk full.", 55); }, { IDOK, IDC_MSGBOX_HELP } },
        { "ErrorMsgId", [] { ErrorMsgId(IDS_FIRST_RUN_NONE); }, { IDOK } },
        { "ErrorMsgIdHelp", [] { ErrorMsgIdHelp(IDS_FIRST_RUN_NONE, 55); }, { IDOK, IDC_MSGBOX_HELP } },
    };
    for (const Case& c : s_aCases) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        c.pfn();
        ASSERT_EQ(driver.seen.size(), 1u) << c.pszCase;
        EXPECT_EQ(driver.seen[0].sCaption, "Error") << c.pszCase;
        EXPECT_EQ(driver.seen[0].ButtonIds(), c.ids) << c.pszCase;
        EXPECT_NE(driver.seen[0].Find(IDC_MSGBOX_ICON), nullptr) << c.pszCase;
        // A second button means the variant with a help context, which is 55 in the table; the
        // plain ones leave the current context as it is.
        EXPECT_EQ(driver.seen[0].nHelpContext, c.ids.size() > 1 ? 55u : GetHelpContext()) << c.pszCase;
    }
}

TEST_F(MsgBoxTest, SystemModalHandWithoutOptionsUsesTheSystemBox)
{
    // The same type is shown twice. With no options the system's own box appears, recognised by
    // the lack of our icon control; MBO_HELP is something that box cannot show here, so ours is
    // used even for a system-modal stop.
    for (UINT uOptions : { 0u, (UINT)MBO_HELP }) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(AppMessageBox(NULL, "Fatal.", "Stop", MB_SYSTEMMODAL | MB_ICONHAND, uOptions, NULL), IDOK);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].Find(IDC_MSGBOX_HELP) != nullptr, uOptions != 0);
        EXPECT_EQ(driver.seen[0].Find(IDC_MSGBOX_ICON) != nullptr, uOptions != 0) << "ours has the icon control";
    }
}

TEST_F(MsgBoxTest, UnexpectedSituationNamesSourceAndLine)
{
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    UnexpectedSituation("Tiny font", "mvinit", 42);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].sCaption, "Unexpected situation");
    EXPECT_NE(driver.seen[0].AllText().find("Tiny font\nmvinit: 42"), std::string::npos)
        << driver.seen[0].AllText();
}

// The hook sees messages before the box: here it swallows Yes, so only No ends the box.
static const UINT WMU_HOOKTEST = WM_APP + 17;
static int s_idHookFocus;
static INT_PTR CALLBACK SwallowYesHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Posted so that it comes after the box has finished its own start; the focus read then is
        // the final one.
        PostMessage(hwnd, WMU_HOOKTEST, 0, 0);
        return TRUE;        // ignored: the box still does its own start
    case WMU_HOOKTEST:
        s_idHookFocus = GetDlgCtrlID(GetFocus());
        // Yes is queued before No. If the hook failed to hold Yes back, the box would end with
        // IDYES.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
        return TRUE;
    case WM_COMMAND:
        // TRUE stops the command here, FALSE passes it on to the box, so No still works.
        return LOWORD(wParam) == IDYES;
    }
    return FALSE;
}

TEST_F(MsgBoxTest, HookAnswersFirst)
{
    // No actions: the hook does the answering, and the driver only records the box and guards
    // against one left open.
    CModalDriver watchdog({});
    s_idHookFocus = 0;
    EXPECT_EQ(AppMessageBox(NULL, "Really?", NULL, MB_YESNO | MB_DEFBUTTON2, 0, SwallowYesHook), IDNO);
    EXPECT_EQ(s_idHookFocus, IDNO) << "the box's own start ran after the hook's";
    ASSERT_EQ(watchdog.seen.size(), 1u);
    EXPECT_EQ(watchdog.seen[0].sCaption, "Error") << "a null caption";
    EXPECT_FALSE(watchdog.bWatchdogFired);
}

// The user-interface fonts follow BaseFontSize; the message boxes use them.
TEST(UiFonts, MadeFromTheBaseSizeAndDeleted)
{
    EnsureShellTestSetup();
    std::string sSavedIni = GetIniFile(), sDir = TempTestDir("fonts");
    SetIniFile(sDir.c_str(), "WINMOLV.INI");
    WriteIniInt(NULL, "BaseFontSize", 12, NULL);
    // The fonts of the earlier size go first, since CreateFonts fills the same global handles.
    DeleteFonts();
    ASSERT_TRUE(CreateFonts());
    EXPECT_EQ(g_nBaseFontSize, 12);

    HDC hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
    int nDpi = GetDeviceCaps(hdc, LOGPIXELSY);
    DeleteDC(hdc);
    // Holds the addresses of the font variables, not the handles, so the same table can show at
    // the end that DeleteFonts set them to NULL. The small font is 2 points below the base size.
    static const struct { HFONT* phf; const char* pszName; int nPoints, nWeight; bool bItalic; BYTE bFamily; const char* pszFace; } s_aFonts[] = {
        { &g_hfontNormal, "normal", 12, FW_NORMAL, false, FF_SWISS, "MS Sans Serif" },
        { &g_hfontBold, "bold", 12, FW_SEMIBOLD, false, FF_SWISS, "MS Sans Serif" },
        { &g_hfontItalic, "italic", 12, FW_NORMAL, true, FF_SWISS, "MS Sans Serif" },
        { &g_hfontSerifBold, "serif bold", 12, FW_SEMIBOLD, false, FF_ROMAN, "MS Serif" },
        { &g_hfontSmall, "small", 10, FW_NORMAL, false, FF_SWISS, "" },
    };
    for (const auto& f : s_aFonts) {
        ASSERT_NE(*f.phf, (HFONT)NULL) << f.pszName;
        LOGFONT lf;
        ASSERT_EQ(GetObject(*f.phf, sizeof lf, &lf), (int)sizeof lf) << f.pszName;
        // A negative height asks for the character height without the leading. At 96 dots per inch
        // 12 points give -16 and 10 points give -13.
        EXPECT_EQ(lf.lfHeight, -MulDiv(f.nPoints, nDpi, 72)) << f.pszName;
        EXPECT_EQ(lf.lfWeight, f.nWeight) << f.pszName;
        EXPECT_EQ(lf.lfItalic != 0, f.bItalic) << f.pszName;
        EXPECT_EQ(lf.lfPitchAndFamily, (BYTE)(VARIABLE_PITCH | f.bFamily)) << f.pszName;
        EXPECT_STREQ(lf.lfFaceName, f.pszFace) << f.pszName;
    }
    EXPECT_GT(g_cxChar, 0);
    EXPECT_GE(g_cyLine, 8);
    EXPECT_GT(g_cyLine, MulDiv(12, nDpi, 72)) << "height plus leading of a 12-point font";

    DeleteFonts();
    for (const auto& f : s_aFonts) EXPECT_EQ(*f.phf, (HFONT)NULL) << f.pszName;
    // With three null arguments this writes out Windows' cached copy of the settings file before
    // the path is changed.
    WritePrivateProfileString(NULL, NULL, NULL, GetIniFile());
    SetIniFile(sSavedIni.c_str(), NULL);
    // Comes after the path is restored, so that the fonts are made from the former settings and
    // not from the 12 written above.
    ASSERT_TRUE(CreateFonts());     // the other tests' fonts again
}
