// The About box as the start-up splash and as the modal dialog: what each
// shows, the topmost layer, the hidden press on the icon and its timer.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "abouttest.h"
#include "resource.h"
#include "app/frame/about.h"
#include "app/commands/dispatch.h"
#include "shell/helpers/fonts.h"
#include "support/modaldriver.h"

namespace {

BOOL IsTopmost(HWND hwnd)
{
    return (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

POINT RectCentre(const RECT& rc)
{
    return POINT{ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 };
}

// a press at a point given in screen coordinates, as the dialog gets it
void PressAt(HWND hDlg, POINT ptScreen)
{
    ScreenToClient(hDlg, &ptScreen);
    SendMessage(hDlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptScreen.x, ptScreen.y));
    SendMessage(hDlg, WM_LBUTTONUP, 0, MAKELPARAM(ptScreen.x, ptScreen.y));
}

POINT IconCentre(HWND hDlg)
{
    RECT rc;
    GetWindowRect(GetDlgItem(hDlg, IDC_ABOUT_ICON), &rc);
    return RectCentre(rc);
}

// inside the dialog, clear of the icon: beside the logo frame's top edge
POINT AwayFromIcon(HWND hDlg)
{
    RECT rc;
    GetWindowRect(GetDlgItem(hDlg, IDC_ABOUT_LOGOFRAME), &rc);
    return POINT{ (rc.left + rc.right) / 2, rc.top + 4 };
}

HICON ShownIcon(HWND hDlg)
{
    return (HICON)SendDlgItemMessage(hDlg, IDC_ABOUT_ICON, STM_GETICON, 0, 0);
}

HICON NamedIcon(LPCSTR pszName)
{
    return LoadIcon(GetModuleHandle(NULL), pszName);
}

class AboutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EnsureShellTestSetup();
    }
    static void TearDownTestSuite()
    {
        if (s_hwndOwner) DestroyWindow(s_hwndOwner);
        s_hwndOwner = NULL;
    }
    void SetUp() override
    {
        // as at program start
        g_bAboutClickParity = TRUE;
        g_bAboutIconPhase = TRUE;
    }
    void TearDown() override { ShowAboutBox(3); }
    // one owner for all: each top-level window costs the display time to take down
    static HWND Owner()
    {
        if (!s_hwndOwner)
            s_hwndOwner = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                         120, 90, 520, 340, NULL, NULL, GetModuleHandle(NULL), NULL);
        return s_hwndOwner;
    }
    // Runs the modal About box; the step runs inside its loop, then OK is pressed.
    void RunModal(std::function<void(HWND)> step, SeenDialog* pSeen = nullptr)
    {
        CModalDriver driver({ [&](HWND hDlg, const SeenDialog& seen) {
            if (pSeen) *pSeen = seen;
            if (step) step(hDlg);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
        } });
        INT_PTR n = DialogBox(GetModuleHandle(NULL), IDD_ABOUTBOX, Owner(), AboutDlgProc);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    static HWND s_hwndOwner;
};

HWND AboutTest::s_hwndOwner;

TEST_F(AboutTest, TheSplashIsTopmostWithoutOkAndModesMoveItInAndOutOfTheTopLayer)
{
    ShowAboutBox(0);
    HWND hwnd = g_hwndAbout;
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(g_bAboutIsSplash);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, IDOK)));
    EXPECT_TRUE(IsTopmost(hwnd));
    // no owner: centred on the screen
    RECT rc;
    GetWindowRect(hwnd, &rc);
    POINT pt = RectCentre(rc);
    EXPECT_NEAR(pt.x, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR(pt.y, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    static const struct { int nMode; BOOL bTopmost; } s_aModes[] = {
        { 1, FALSE }, { 1, FALSE }, { 2, TRUE }, { 1, FALSE }, { 4, FALSE }, { -1, FALSE }, { 2, TRUE },
        { 0, TRUE },    // a second splash is not made
    };
    for (const auto& m : s_aModes) {
        ShowAboutBox(m.nMode);
        EXPECT_EQ(g_hwndAbout, hwnd) << m.nMode;
        EXPECT_TRUE(g_bAboutIsSplash) << m.nMode;
        EXPECT_EQ(IsTopmost(hwnd), m.bTopmost) << m.nMode;
    }
    ShowAboutBox(3);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(g_hwndAbout, (HWND)NULL);
    EXPECT_FALSE(g_bAboutIsSplash);
    // without a splash every mode but 0 does nothing
    for (int nMode : { 1, 2, 3 }) {
        ShowAboutBox(nMode);
        EXPECT_EQ(g_hwndAbout, (HWND)NULL) << nMode;
    }
}

TEST_F(AboutTest, TheSplashIgnoresPressesOnItsIcon)
{
    CCreditsCounter credits;
    ShowAboutBox(0);
    ASSERT_TRUE(IsWindow(g_hwndAbout));
    HICON hBefore = ShownIcon(g_hwndAbout);
    for (int i = 0; i < 3; i++)
        PressAt(g_hwndAbout, IconCentre(g_hwndAbout));
    EXPECT_EQ(credits.Runs(), 0);
    EXPECT_TRUE(g_bAboutClickParity);       // not even counted
    EXPECT_EQ(ShownIcon(g_hwndAbout), hBefore);
    EXPECT_TRUE(IsWindow(g_hwndAbout));
}

TEST_F(AboutTest, ASplashDestroyedElsewhereLeavesNoStaleHandle)
{
    ShowAboutBox(0);
    ASSERT_TRUE(IsWindow(g_hwndAbout));
    DestroyWindow(g_hwndAbout);
    EXPECT_EQ(g_hwndAbout, (HWND)NULL);
    EXPECT_FALSE(g_bAboutIsSplash);
    ShowAboutBox(0);        // and a new one can be made
    EXPECT_TRUE(IsWindow(g_hwndAbout));
}

TEST_F(AboutTest, TheModalBoxShowsNameVersionAndNoticeCentredOnItsOwner)
{
    SeenDialog seen;
    HFONT hfontCopyright = NULL, hfontOk = NULL;
    RECT rcDlg = {};
    DWORD dwStyle = 0;
    BOOL bTopmost = TRUE;
    RunModal([&](HWND hDlg) {
        dwStyle = (DWORD)GetWindowLong(hDlg, GWL_STYLE);
        bTopmost = IsTopmost(hDlg);
        hfontCopyright = (HFONT)SendDlgItemMessage(hDlg, IDC_ABOUT_COPYRIGHT, WM_GETFONT, 0, 0);
        hfontOk = (HFONT)SendDlgItemMessage(hDlg, IDOK, WM_GETFONT, 0, 0);
        GetWindowRect(hDlg, &rcDlg);
    }, &seen);
    ASSERT_NE(seen.Find(IDC_ABOUT_NAME), nullptr);
    EXPECT_EQ(seen.Find(IDC_ABOUT_NAME)->sText, "Molveran Sonvale(TM) 4.00");
    ASSERT_NE(seen.Find(IDC_ABOUT_COPYRIGHT), nullptr);
    EXPECT_EQ(seen.Find(IDC_ABOUT_COPYRIGHT)->sText.rfind("Copyright ", 0), 0u);
    ASSERT_NE(seen.Find(IDOK), nullptr);
    EXPECT_TRUE(seen.Find(IDOK)->bVisible);
    EXPECT_EQ(seen.Find(IDOK)->dwStyle & BS_TYPEMASK, (DWORD)BS_DEFPUSHBUTTON);
    EXPECT_EQ(seen.sCaption, "");
    EXPECT_NE(dwStyle & WS_CAPTION, (DWORD)WS_CAPTION);
    ASSERT_NE(g_hfontNormal, (HFONT)NULL);
    EXPECT_EQ(hfontCopyright, g_hfontNormal);
    EXPECT_EQ(hfontOk, g_hfontNormal);
    RECT rcOwner;
    GetWindowRect(Owner(), &rcOwner);
    EXPECT_NEAR(RectCentre(rcDlg).x, RectCentre(rcOwner).x, 1);
    EXPECT_NEAR(RectCentre(rcDlg).y, RectCentre(rcOwner).y, 1);
    EXPECT_FALSE(bTopmost);
}

TEST_F(AboutTest, TheLogoIsDrawnInTheMiddleOfItsFrame)
{
    COLORREF crPainted = CLR_INVALID, crLogo = CLR_INVALID;
    RunModal([&](HWND hDlg) {
        UpdateWindow(hDlg);
        RECT rc;
        GetWindowRect(GetDlgItem(hDlg, IDC_ABOUT_LOGOFRAME), &rc);
        MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
        HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), IDB_ABOUT_LOGO);
        BITMAP bm;
        GetObject(hbm, sizeof bm, &bm);
        HDC hdcMem = CreateCompatibleDC(NULL);
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        // a pixel of the sun, below the middle on the right
        int x = bm.bmWidth * 3 / 4 - 6, y = bm.bmHeight * 5 / 8;
        crLogo = GetPixel(hdcMem, x, y);
        SelectObject(hdcMem, hOld);
        DeleteDC(hdcMem);
        DeleteObject(hbm);
        HDC hdc = GetDC(hDlg);
        crPainted = GetPixel(hdc, rc.left + (rc.right - rc.left - bm.bmWidth) / 2 + x,
                             rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2 + y);
        ReleaseDC(hDlg, hdc);
    });
    ASSERT_NE(crLogo, CLR_INVALID);
    EXPECT_EQ(crPainted, crLogo);
    EXPECT_NE(crLogo, GetSysColor(COLOR_BTNFACE));
}

// One row per press: the opening of the box it falls in, where it lands and
// whether the credits run.
TEST_F(AboutTest, OnlyEverySecondPressIsTestedAcrossOpenings)
{
    static const struct { int nOpening; BOOL bOnIcon, bRuns; } s_aPresses[] = {
        { 0, TRUE, TRUE },      // the first press after start
        { 0, TRUE, FALSE },
        { 0, FALSE, FALSE },    // a tested press, but beside the icon
        { 0, TRUE, FALSE },
        { 0, TRUE, TRUE },
        { 1, TRUE, FALSE },     // the count goes on in the next opening
        { 1, TRUE, TRUE },
        { 1, FALSE, FALSE },
        { 2, TRUE, TRUE },
        { 2, FALSE, FALSE },
        { 2, FALSE, FALSE },
        { 2, TRUE, FALSE },
    };
    CCreditsCounter credits;
    int nOpenings = s_aPresses[ARRAYSIZE(s_aPresses) - 1].nOpening + 1;
    for (int nOpening = 0; nOpening < nOpenings; nOpening++) {
        RunModal([&](HWND hDlg) {
            for (const auto& p : s_aPresses) {
                if (p.nOpening != nOpening) continue;
                int nBefore = credits.Runs();
                KillTimer(hDlg, 2);
                PressAt(hDlg, p.bOnIcon ? IconCentre(hDlg) : AwayFromIcon(hDlg));
                EXPECT_EQ(credits.Runs() - nBefore, p.bRuns ? 1 : 0) << "opening " << nOpening;
                // the icon's timer is started by the credits only
                EXPECT_EQ(KillTimer(hDlg, 2) != FALSE, p.bRuns) << "opening " << nOpening;
                if (p.bRuns) { EXPECT_EQ(ShownIcon(hDlg), NamedIcon(IDI_ABOUT_ICON1)); }
            }
        });
    }
    EXPECT_TRUE(g_bAboutClickParity);       // twelve flips
}

TEST_F(AboutTest, TimerTicksAlternateTheIcon)
{
    static const struct { UINT_PTR idTimer; BOOL bPhase; LPCSTR pszIcon; } s_aTicks[] = {
        { 2, FALSE, IDI_ABOUT_ICON2 }, { 2, TRUE, IDI_ABOUT_ICON1 },
        { 7, TRUE, IDI_ABOUT_ICON1 },   // not the icon's timer
        { 2, FALSE, IDI_ABOUT_ICON2 }, { 2, TRUE, IDI_ABOUT_ICON1 }, { 2, FALSE, IDI_ABOUT_ICON2 },
    };
    ASSERT_NE(NamedIcon(IDI_ABOUT_ICON1), NamedIcon(IDI_ABOUT_ICON2));
    RunModal([&](HWND hDlg) {
        for (const auto& t : s_aTicks) {
            SendMessage(hDlg, WM_TIMER, t.idTimer, 0);
            EXPECT_EQ(g_bAboutIconPhase, t.bPhase) << t.idTimer;
            EXPECT_EQ(ShownIcon(hDlg), NamedIcon(t.pszIcon)) << t.idTimer;
        }
    });
    // the phase is kept for the next opening
    RunModal([&](HWND hDlg) {
        SendMessage(hDlg, WM_TIMER, 2, 0);
        EXPECT_TRUE(g_bAboutIconPhase);
        EXPECT_EQ(ShownIcon(hDlg), NamedIcon(IDI_ABOUT_ICON1));
    });
}

TEST_F(AboutTest, TheHelpMenuCommandOpensTheBox)
{
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(FrameOnCommand(Owner(), IDM_HELP_ABOUT, NULL, 0));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    ASSERT_NE(driver.seen[0].Find(IDC_ABOUT_NAME), nullptr);
    EXPECT_TRUE(driver.seen[0].Find(IDOK)->bVisible);
    EXPECT_FALSE(IsWindow(driver.seen[0].hwnd));
}

} // namespace
