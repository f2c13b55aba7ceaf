// The program's own controls on the test display: notifications, states,
// painting, and the spin control's step timing on a virtual clock.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "controlsetup.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "res_values.h"

namespace {

// Drives the check-bit, semi-static and spin controls with sent messages, and judges them by the
// notifications, states and pixels that come back. One parent window serves the whole suite; its
// procedure, also used for the spin's buddies, appends each WM_COMMAND and WM_VSCROLL to
// g_notices. For the spin tests SetSpinCtrlInput swaps in functions that read a virtual clock,
// button and cursor, so a long hold runs without real waiting. The clock, script and notice list
// are globals: a test sets them before the press and puts the real input back after it.
const COLORREF s_crCtlBrush = RGB(0x20, 0x80, 0xC0);

// One received message. nCode is the notification code of a WM_COMMAND or the scroll code of a
// WM_VSCROLL, and t is the virtual time of its arrival.
struct Notice { UINT msg; int id; int nCode; HWND hwndFrom; DWORD t; };
std::vector<Notice> g_notices;
DWORD g_vNow;                               // the virtual clock, ms
HBRUSH g_hbrCtl;

// the parent and the spin's buddy record what reaches them
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        g_notices.push_back({ msg, LOWORD(wParam), HIWORD(wParam), (HWND)lParam, g_vNow });
        return 0;
    case WM_VSCROLL:
        // WM_VSCROLL carries no control id, so the id of the receiving window is stored; the
        // sender is known by hwndFrom.
        g_notices.push_back({ msg, GetDlgCtrlID(hwnd), LOWORD(wParam), (HWND)lParam, g_vNow });
        return 0;
    case WM_CTLCOLORBTN:
        // Black text on the blue brush returned below lets the painting test tell text pixels from
        // background.
        SetTextColor((HDC)wParam, RGB(0, 0, 0));
        return (LRESULT)g_hbrCtl;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Virtual input for the spin control: the button is held until g_vRelease,
// the cursor is where g_cursorAt says at the current virtual time.
DWORD g_vRelease;
std::function<POINT(DWORD)> g_cursorAt;
std::vector<POINT> g_cursorSets;
POINT g_ptSetCursor;
bool g_bCursorSet;

DWORD VirtNow() { return g_vNow; }
// A wait of 0 still moves the clock by 1 ms. Otherwise a loop that waits 0 while the button is
// down would never reach g_vRelease.
void VirtWait(DWORD ms) { g_vNow += ms ? ms : 1; }
// The button counts as up from g_vRelease itself: with 700 it is down at 699 and up at 700.
BOOL VirtButtonDown() { return g_vNow < g_vRelease; }
void VirtGetCursor(POINT* ppt)
{
    if (g_bCursorSet) {         // the control put it back: it stays until the script moves on
        *ppt = g_ptSetCursor;
        g_bCursorSet = false;
        return;
    }
    *ppt = g_cursorAt(g_vNow);
}
// Records the put-back for the test, makes the next VirtGetCursor return that point once, and
// moves the clock on so the script can reach its next position.
void VirtSetCursor(int x, int y)
{
    g_cursorSets.push_back({ x, y });
    g_ptSetCursor = { x, y };
    g_bCursorSet = true;
    g_vNow += 10;               // one mouse movement later
}
const SpinCtrlInput s_virtual = { VirtNow, VirtWait, VirtButtonDown, VirtGetCursor, VirtSetCursor };

// GoogleTest makes a new fixture object for each test, so the parent window is static and lives as
// long as the suite, while SetUp resets the notices, the clock and the cursor records.
class Controls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureShellSetupAnswered();
        HINSTANCE hInst = GetModuleHandle(NULL);
        // other tests of this program may have registered some already
        static const struct { LPCSTR pszClass; BOOL (*pfnRegister)(HINSTANCE); } s_aClasses[] = {
            { g_szSemiStaticClass, RegisterSemiStaticClass }, { g_szChkBitClass, RegisterChkBitClass },
            { g_szSpinCtrlClass, RegisterSpinCtrlClass },
        };
        for (const auto& c : s_aClasses) {
            WNDCLASS wcOld;
            // RegisterClass fails for a class that already exists, so a class is registered here
            // only if it is not found.
            if (!GetClassInfo(hInst, c.pszClass, &wcOld)) {
                ASSERT_TRUE(c.pfnRegister(hInst)) << c.pszClass;
            }
        }
        ASSERT_TRUE(InitSemiStatic() && InitSpinCtrl() && InitChkBit());
        WNDCLASS wc = {};
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = hInst;
        // A system colour number plus one, cast to a brush, is how a window class names a system
        // colour as its background.
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "MolvControlsParent";
        ASSERT_NE(RegisterClass(&wc), 0);
        g_hbrCtl = CreateSolidBrush(s_crCtlBrush);
        // one parent for the suite: each top-level window costs seconds under Wine
        s_hwndParent = CreateWindow("MolvControlsParent", "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    20, 20, 320, 200, NULL, NULL, hInst, NULL);
        ASSERT_NE(s_hwndParent, (HWND)NULL);
    }
    // The window goes first: its class cannot be unregistered while it exists, and its procedure
    // hands out the brush that is deleted last.
    static void TearDownTestSuite()
    {
        HINSTANCE hInst = GetModuleHandle(NULL);
        DestroyWindow(s_hwndParent);
        UnregisterClass("MolvControlsParent", hInst);
        DeleteObject(g_hbrCtl);
    }
    void SetUp() override
    {
        // An ASSERT in the suite's set-up does not keep the tests from running, so a missing
        // parent is caught here in each test.
        m_hwndParent = s_hwndParent;
        ASSERT_NE(m_hwndParent, (HWND)NULL);
        g_notices.clear();
        g_vNow = 0;
        g_cursorSets.clear();
        g_bCursorSet = false;
    }
    void TearDown() override
    {
        // NULL brings back the real input even when an ASSERT left a test early, before its own
        // reset.
        SetSpinCtrlInput(NULL);
    }
    HWND Child(LPCSTR pszClass, LPCSTR pszText, DWORD dwStyle, int id, int cx = 80, int cy = 24)
    {
        // For a child window the menu argument holds the control id, hence the cast.
        HWND hwnd = CreateWindow(pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, 10, 10, cx, cy,
                                 m_hwndParent, (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
        EXPECT_NE(hwnd, (HWND)NULL) << pszClass;
        return hwnd;
    }
    // posted notifications arrive through the queue; bounded
    static void Pump()
    {
        MSG msg;
        // The limit stops the loop after 1000 messages, in case a window keeps posting or stays
        // invalid and WM_PAINT keeps coming.
        for (int i = 0; i < 1000 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++)
            DispatchMessage(&msg);
    }
    static COLORREF ClientPixel(HWND hwnd, int x, int y)
    {
        // Carries out a pending paint first, so the pixel shows the present state and not the last
        // one drawn.
        UpdateWindow(hwnd);
        HDC hdc = GetDC(hwnd);
        COLORREF cr = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return cr;
    }
    static COLORREF WindowPixel(HWND hwnd, int x, int y)
    {
        // SWP_FRAMECHANGED makes the window recompute and redraw its frame. The point is in window
        // coordinates, so 0,0 lies on the border if there is one.
        SetWindowPos(hwnd, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        UpdateWindow(hwnd);
        HDC hdc = GetWindowDC(hwnd);
        COLORREF cr = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return cr;
    }
    std::vector<int> Codes(UINT msg) const
    {
        std::vector<int> v;
        for (const Notice& n : g_notices) if (n.msg == msg) v.push_back(n.nCode);
        return v;
    }
    static HWND s_hwndParent;
    HWND m_hwndParent = NULL;
};
HWND Controls::s_hwndParent;

TEST_F(Controls, ChkBitStateAndNotifications)
{
    enum Act { CLICK, DBLCLICK, SET0, SET1 };
    // A double click arrives as a press followed by WM_LBUTTONDBLCLK. The press toggles to 1 and
    // reports code 0; the second message reports BN_DOUBLECLICKED and leaves the state at 1.
    static const struct { std::vector<Act> acts; int nState; std::vector<int> codes; } s_a[] = {
        { { SET1 }, 1, {} },                        // set by message: no notification
        { { SET1, SET0 }, 0, {} },
        { { CLICK }, 1, { 0 } },
        { { CLICK, CLICK }, 0, { 0, 0 } },
        { { CLICK, DBLCLICK }, 1, { 0, BN_DOUBLECLICKED } },   // toggled once
        { { SET1, CLICK }, 0, { 0 } },
    };
    for (const auto& c : s_a) {
        HWND hwnd = Child(g_szChkBitClass, "T", CHKBIT_TEXT, 21);
        EXPECT_EQ(SendMessage(hwnd, CHKBIT_GETSTATE, 0, 0), 0) << "starts off";
        g_notices.clear();
        for (Act a : c.acts) {
            switch (a) {
            case CLICK: SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); break;
            case DBLCLICK: SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5)); break;
            case SET0: SendMessage(hwnd, CHKBIT_SETSTATE, 0, 0); break;
            case SET1: SendMessage(hwnd, CHKBIT_SETSTATE, 1, 0); break;
            }
        }
        // The notifications are posted, so they reach g_notices only when the queue is emptied.
        Pump();
        EXPECT_EQ(SendMessage(hwnd, CHKBIT_GETSTATE, 0, 0), c.nState) << "case " << (&c - s_a);
        EXPECT_EQ(Codes(WM_COMMAND), c.codes) << "case " << (&c - s_a);
        for (const Notice& n : g_notices) {
            EXPECT_EQ(n.id, 21);
            EXPECT_EQ(n.hwndFrom, hwnd);
        }
        DestroyWindow(hwnd);
    }
}

TEST_F(Controls, ChkBitPaintsItsState)
{
    HWND hwnd = Child(g_szChkBitClass, "", CHKBIT_TEXT, 22, 40, 30);
    EXPECT_EQ(ClientPixel(hwnd, 20, 15), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), RGB(0, 0, 0)) << "black frame";
    EXPECT_EQ(ClientPixel(hwnd, 1, 1), RGB(255, 255, 255)) << "raised: white top-left";
    SendMessage(hwnd, CHKBIT_SETSTATE, 1, 0);
    EXPECT_EQ(ClientPixel(hwnd, 20, 15), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ClientPixel(hwnd, 1, 1), GetSysColor(COLOR_BTNSHADOW)) << "pressed: shadow top-left";
    // The state was set to 1 and not cleared, yet a disabled control paints its centre as if it
    // were off.
    EnableWindow(hwnd, FALSE);
    EXPECT_EQ(ClientPixel(hwnd, 20, 15), GetSysColor(COLOR_BTNFACE)) << "disabled shows no state";
    DestroyWindow(hwnd);
}

// without CHKBIT_TEXT the text names a bitmap: a small one is centred, a large one stretched
TEST_F(Controls, ChkBitDrawsItsBitmap)
{
    // Two points of a 40 x 30 control are read: the centre at 20,15 and the side at 6,15. The
    // small bitmap covers only the first, the large one both, and an unknown name leaves the plain
    // face at both.
    static const struct { LPCSTR pszBitmap; COLORREF crCentre, crSide; } s_a[] = {
        { "CHKBIT_SMALL", RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE) },
        { "CHKBIT_LARGE", RGB(0, 0, 255), RGB(0, 0, 255) },
        { "NO_SUCH_BITMAP", GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE) },
    };
    // the second time round the pictures are the ones loaded the first time
    for (int nPass = 0; nPass < 2; nPass++)
        for (const auto& c : s_a) {
            SCOPED_TRACE(std::string(c.pszBitmap) + (nPass ? ", again" : ""));
            HWND hwnd = Child(g_szChkBitClass, c.pszBitmap, 0, 23, 40, 30);
            EXPECT_EQ(ClientPixel(hwnd, 20, 15), c.crCentre);
            EXPECT_EQ(ClientPixel(hwnd, 6, 15), c.crSide);
            EXPECT_EQ(ClientPixel(hwnd, 0, 0), RGB(0, 0, 0)) << "the frame is drawn over it";
            DestroyWindow(hwnd);
        }
}

TEST_F(Controls, SemiStaticClicksTextAndFont)
{
    HWND hwnd = Child(g_szSemiStaticClass, "", SEMISTATIC_RIGHT, 31);
    EXPECT_EQ((HFONT)SendMessage(hwnd, WM_GETFONT, 0, 0), g_hfontNormal);
    SendMessage(hwnd, WM_SETFONT, (WPARAM)g_hfontBold, FALSE);
    EXPECT_EQ((HFONT)SendMessage(hwnd, WM_GETFONT, 0, 0), g_hfontBold);
    SetWindowText(hwnd, "1:01:000");
    char sz[32];
    GetWindowText(hwnd, sz, sizeof sz);
    EXPECT_STREQ(sz, "1:01:000");
    // A result of 1 says the background is dealt with, so Windows does not erase it before the
    // control paints.
    EXPECT_EQ(SendMessage(hwnd, WM_ERASEBKGND, 0, 0), 1);
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    Pump();
    EXPECT_EQ(Codes(WM_COMMAND), (std::vector<int>{ 0, BN_DOUBLECLICKED }));
    DestroyWindow(hwnd);
}

TEST_F(Controls, SemiStaticPaintsTextInParentBrushAndBorderOnlyWithStyle)
{
    static const struct { DWORD dwStyle; bool bBorder; } s_a[] = {
        { SEMISTATIC_LEFT, false }, { SEMISTATIC_CENTER | WS_BORDER, true },
    };
    for (const auto& c : s_a) {
        HWND hwnd = Child(g_szSemiStaticClass, "", c.dwStyle, 32, 60, 20);
        EXPECT_EQ(ClientPixel(hwnd, 10, 10), s_crCtlBrush) << "filled with the parent's brush";
        // Without WS_BORDER the client area starts at the window's corner, so pixel 0,0 shows the
        // parent's brush.
        EXPECT_EQ(WindowPixel(hwnd, 0, 0), c.bBorder ? GetSysColor(COLOR_BTNSHADOW) : s_crCtlBrush)
            << (c.bBorder ? "sunken border" : "no border at all");
        DestroyWindow(hwnd);
    }
    // text is drawn, aligned by the style
    HWND hwnd = Child(g_szSemiStaticClass, "WWWW", SEMISTATIC_RIGHT, 33, 160, 20);
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    int nLeft = 0, nRight = 0;
    // Counts the pixels that differ from the brush in each half. Right-aligned text must leave x 0
    // to 79 untouched and mark something from 80 on.
    for (int x = 0; x < 160; x++)
        for (int y = 0; y < 20; y++)
            if (GetPixel(hdc, x, y) != s_crCtlBrush)
                (x < 80 ? nLeft : nRight)++;
    ReleaseDC(hwnd, hdc);
    EXPECT_EQ(nLeft, 0);
    EXPECT_GT(nRight, 0);
    DestroyWindow(hwnd);
}

TEST_F(Controls, SpinPartsAndDialogCode)
{
    // client 12 x 22: a = 22 * 2 / 5 = 9 (rounded): up 0..8, middle 9..12, down 13..21
    static const struct { int x, y, nPart; } s_a[] = {
        { 5, 0, SPIN_UP }, { 5, 8, SPIN_UP }, { 5, 9, SPIN_MIDDLE }, { 5, 12, SPIN_MIDDLE },
        { 5, 13, SPIN_DOWN }, { 5, 21, SPIN_DOWN }, { 5, 22, SPIN_NONE }, { 12, 3, SPIN_NONE },
        { -1, 3, SPIN_NONE },
    };
    // The client ends at x 11 and y 21, so 12,3 and 5,22 are the first points outside it and hit
    // no part.
    for (const auto& c : s_a)
        EXPECT_EQ(SpinHitTest(12, 22, POINT{ c.x, c.y }), c.nPart) << c.x << "," << c.y;
    // No border style is given, so the client is the full 12 x 22 and the pixels below fall in the
    // parts worked out above.
    HWND hwnd = CreateSpinCtrl(m_hwndParent, m_hwndParent, 10, 10, 12, 22, 0, 0);
    ASSERT_NE(hwnd, (HWND)NULL);
    EXPECT_EQ(SendMessage(hwnd, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    EXPECT_NE(LoadCursor(GetModuleHandle(NULL), IDC_SPINCTRL_DRAG), (HCURSOR)NULL) << "the drag cursor";
    // arrows in the outer parts, a plain face between them
    EXPECT_EQ(ClientPixel(hwnd, 6, 5), RGB(0, 0, 0)) << "up arrow";
    EXPECT_EQ(ClientPixel(hwnd, 6, 16), RGB(0, 0, 0)) << "down arrow";
    EXPECT_EQ(ClientPixel(hwnd, 6, 11), GetSysColor(COLOR_BTNFACE)) << "middle";
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised parts";
    DestroyWindow(hwnd);
}

// One press of a spin arrow on the virtual clock, with the steps expected from it. nCode applies
// to each step, so it is not used when times is empty.
struct SpinCase {
    const char* pszName;
    UINT msgButton;
    int yPress;                     // in the 12 x 22 client
    DWORD vRelease;
    DWORD vLeave;                   // the cursor leaves the arrow then (0 never)
    bool bBuddyEnabled;
    std::vector<DWORD> times;       // when steps reach the buddy
    int nCode;
};

TEST_F(Controls, SpinHeldArrowTiming)
{
    // The first step comes at the press, the next after 500 ms, then one every 50 ms. A release at
    // 700 ends with the step at 650, since the button is already up at 700; leaving the arrow at
    // 560 ends with the step at 550, though the button stays down until 5000.
    static const SpinCase s_a[] = {
        { "left on up", WM_LBUTTONDOWN, 3, 700, 0, true, { 0, 500, 550, 600, 650 }, SB_LINEUP },
        { "left on down", WM_LBUTTONDOWN, 18, 560, 0, true, { 0, 500, 550 }, SB_LINEDOWN },
        { "right on up", WM_RBUTTONDOWN, 3, 501, 0, true, { 0, 500 }, SB_PAGEUP },
        { "right on down", WM_RBUTTONDOWN, 18, 100, 0, true, { 0 }, SB_PAGEDOWN },
        { "moved off", WM_LBUTTONDOWN, 3, 5000, 560, true, { 0, 500, 550 }, SB_LINEUP },
        { "buddy disabled", WM_LBUTTONDOWN, 3, 700, 0, false, {}, 0 },
    };
    for (const SpinCase& c : s_a) {
        // The buddy is of the parent's class, so RecorderProc notes the WM_VSCROLL messages it
        // gets.
        HWND hwndBuddy = Child("MolvControlsParent", "", 0, 41, 60, 20);
        EnableWindow(hwndBuddy, c.bBuddyEnabled);
        HWND hwnd = CreateSpinCtrl(m_hwndParent, hwndBuddy, 90, 10, 12, 22, WS_BORDER, 42);
        RECT rc;
        GetClientRect(hwnd, &rc);
        ASSERT_EQ(rc.right, 12 - 2);    // WS_BORDER takes a pixel each side
        // The border takes a pixel on each side, so 14 x 24 gives a 12 x 22 client again and
        // yPress 3 and 18 land on the arrows.
        SetWindowPos(hwnd, NULL, 0, 0, 12 + 2, 22 + 2, SWP_NOMOVE | SWP_NOZORDER);

        g_notices.clear();
        g_vNow = 0;
        g_vRelease = c.vRelease;
        POINT ptPress = { 6, c.yPress };
        POINT ptScreen = ptPress;
        // The cursor functions work in screen coordinates, while the button message takes client
        // coordinates.
        ClientToScreen(hwnd, &ptScreen);
        DWORD vLeave = c.vLeave;
        // Captures by value, because the function is kept in a global that outlasts this pass of
        // the loop.
        g_cursorAt = [=](DWORD t) {
            POINT pt = ptScreen;
            // 40 pixels to the right is well outside a control 12 pixels wide.
            if (vLeave && t >= vLeave) pt.x += 40;
            return pt;
        };
        SetSpinCtrlInput(&s_virtual);
        // The whole hold runs inside this call: the control reads the virtual input until the
        // release, so the notices are complete when it returns.
        SendMessage(hwnd, c.msgButton, 0, MAKELPARAM(ptPress.x, ptPress.y));
        SetSpinCtrlInput(NULL);

        std::vector<DWORD> times;
        for (const Notice& n : g_notices) {
            if (n.msg != WM_VSCROLL) continue;
            times.push_back(n.t);
            EXPECT_EQ(n.nCode, c.nCode) << c.pszName;
            EXPECT_EQ(n.hwndFrom, hwnd) << c.pszName;
        }
        EXPECT_EQ(times, c.times) << c.pszName;
        EXPECT_EQ(GetCapture(), (HWND)NULL) << c.pszName << ": capture released";
        // A disabled window does not take part in the focus check, as the press gives it no steps
        // either.
        if (c.bBuddyEnabled) {
            EXPECT_EQ(GetFocus(), hwndBuddy) << c.pszName << ": focus to the buddy";
        }
        DestroyWindow(hwnd);
        DestroyWindow(hwndBuddy);
    }
}

TEST_F(Controls, SpinMiddleDragStepsPerMovement)
{
    HWND hwndBuddy = Child("MolvControlsParent", "", 0, 41, 60, 20);
    HWND hwndOther = Child("MolvControlsParent", "", 0, 43, 60, 20);
    HWND hwnd = CreateSpinCtrl(m_hwndParent, hwndBuddy, 90, 10, 12, 22, SPINCTRL_KEEPFOCUS, 42);
    // The focus starts on a third window, so a move to the buddy or to the spin control would be
    // noticed.
    SetFocus(hwndOther);
    POINT ptPress = { 6, 11 };
    POINT ptScreen = ptPress;
    ClientToScreen(hwnd, &ptScreen);
    // the cursor moves down 3, then up 2, then stays until the release
    g_cursorAt = [=](DWORD t) {
        // The movement is measured from the press point at height 11, which lies in the middle
        // part, 9 to 12.
        POINT pt = ptScreen;
        if (t < 10) pt.y += 3;
        else if (t < 100) pt.y -= 2;
        return pt;
    };
    g_vRelease = 200;
    SetSpinCtrlInput(&s_virtual);
    SendMessage(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(ptPress.x, ptPress.y));
    SetSpinCtrlInput(NULL);
    // Each movement gives one step whatever its length: 3 pixels down is one SB_LINEDOWN, 2 pixels
    // up is one SB_LINEUP.
    EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{ SB_LINEDOWN, SB_LINEUP }));
    // One put-back for each movement. Returning to the press height lets a drag go on without the
    // cursor running into the edge of the screen.
    ASSERT_EQ(g_cursorSets.size(), 2u);
    for (POINT pt : g_cursorSets)
        EXPECT_EQ(pt.y, ptScreen.y) << "put back at the press height";
    EXPECT_EQ(GetFocus(), hwndOther) << "SPINCTRL_KEEPFOCUS leaves the focus alone";
    DestroyWindow(hwnd);
    DestroyWindow(hwndOther);
    DestroyWindow(hwndBuddy);
}

}  // namespace
