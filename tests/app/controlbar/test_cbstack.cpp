// The docked bar on the screen: the frame under it never draws over it,
// whatever the frame or its views do.
#include <gtest/gtest.h>
#include <functional>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/commands/wincmds.h"
#include "app/controlbar/controlbar.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Reads real screen pixels to check that the docked control bar is still visible after the frame
// or its MDI children have been disturbed. Each test builds a frame, opens children, shows the
// bar, pumps messages and then samples the strip with StripOnScreen. Synthetic input and painting
// take effect only while messages are pumped, so PumpFor comes between an action and its check.
// The dialog test also passes its result through globals, because timer callbacks and window
// procedures take no test context.
void PumpFor(DWORD ms)
{
    DWORD dwEnd = GetTickCount() + ms;
    // The signed difference keeps the test right when the tick count wraps: an end of 0x00000010
    // seen from 0xFFFFFFF0 still gives 32 ms to go.
    while ((LONG)(dwEnd - GetTickCount()) > 0) {
        CTestFrame::Pump();
        // Sleeps until input arrives or 10 ms pass, so the loop neither spins nor overshoots its
        // end by much.
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    CTestFrame::Pump();
}

// Each pair is a virtual key and whether it goes down. The input goes to whichever window has the
// keyboard, so callers set foreground and focus first, and it is handled only by later pumping.
void Keys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    for (const auto& k : keys) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k.first;
        in.ki.dwFlags = k.second ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &in, sizeof in);
    }
}

// the bar's caption-coloured strip as the screen shows it
bool StripOnScreen()
{
    RECT rc;
    GetWindowRect(g_hwndControlBar, &rc);
    HDC hdc = GetDC(NULL);
    int nHits = 0;
    // A bar from 0 to 1000 is sampled at 20, 60, up to 940, which is 24 points. Three must match,
    // so a bar 120 pixels wide or less cannot pass.
    for (int x = rc.left + 20; x < rc.right - 20; x += 40) {
        COLORREF c = GetPixel(hdc, x, rc.top + 2);
        // Either caption colour counts, since activation may change between steps.
        nHits += c == GetSysColor(COLOR_ACTIVECAPTION) || c == GetSysColor(COLOR_INACTIVECAPTION);
    }
    ReleaseDC(NULL, hdc);
    return nHits >= 3;
}

void CALLBACK EndStrayBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    if (HWND hBox = FindWindowA("#32770", "box"))
        EndDialog(hBox, IDCANCEL);
}

// a message box that is ended after 3 s if nothing answers it; TRUE once shown
bool ShowBox(HWND hwndOwner)
{
    // With no window, SetTimer ignores the id passed and returns a new one, which KillTimer needs.
    // The message box's own loop dispatches the timer.
    UINT_PTR id = SetTimer(NULL, 0, 3000, EndStrayBox);
    MessageBoxA(hwndOwner, "text", "box", MB_OK);
    // A box answered early leaves the timer running, and it could end a later box with the same
    // title.
    KillTimer(NULL, id);
    return true;
}

// what a click of the child's button does
std::function<void()> g_onClick;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && g_onClick) {
        // Moved out and cleared before the call, so the handler runs once even if it opens a modal
        // box that dispatches another click. The local copy keeps the closure alive meanwhile.
        auto f = std::move(g_onClick);
        g_onClick = nullptr;
        f();
        return 0;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// a view-like MDI child of the frame
HWND OpenChild(int x, int y)
{
    WNDCLASS wc = {};
    // The class stays registered for the process, so only the first call registers it.
    if (!GetClassInfo(GetModuleHandle(NULL), "BarStackChild", &wc)) {
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "BarStackChild";
        RegisterClass(&wc);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "BarStackChild";
    mcs.szTitle = "child";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = x; mcs.y = y; mcs.cx = 300; mcs.cy = 200;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

class BarStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        m_pOld = g_pSeq;
        g_pSeq = CSEQ::CREATE();
        g_nChanges = 0;
        WriteIniString("Control Bar", NULL, NULL, NULL);
    }
    void TearDown() override
    {
        // The frame is local to the test body, so it is gone before its song is destroyed and the
        // earlier one put back.
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = m_pOld;
        g_nChanges = 0;
    }
    CSEQ* m_pOld = nullptr;
};

TEST_F(BarStack, TheFrameNeverDrawsOverTheDockedBar)
{
    CTestFrame frame(1000, 600);
    ASSERT_TRUE(g_hwndControlBar);
    HWND hwndA = OpenChild(0, 0), hwndB = OpenChild(100, 100);
    ASSERT_TRUE(hwndA && hwndB);
    ShowControlBar();
    PumpFor(300);
    ASSERT_TRUE(StripOnScreen()) << "the bar is not on the screen at the start";
    // The steps run in order on one frame, each starting from the state the last one left. The
    // lambdas capture nothing, so they convert to plain function pointers.
    static const struct { const char* pszWhat; void (*pfn)(HWND); } s_aSteps[] = {
        { "the frame repaints", [](HWND hwnd) { RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); } },
        { "Tile in Rows", [](HWND) { TileViews(TRUE); } },
        { "the Window menu opened and closed by its keys", [](HWND hwnd) {
            SetForegroundWindow(hwnd);
            SetFocus(hwnd);
            // The first Escape closes the popup, the second leaves the menu bar; otherwise menu
            // mode would swallow the next step's keys.
            Keys({ { VK_MENU, true }, { 'W', true }, { 'W', false }, { VK_MENU, false }, { VK_ESCAPE, true }, { VK_ESCAPE, false }, { VK_ESCAPE, true }, { VK_ESCAPE, false } });
        } },
        { "Window > Tile in Rows by its keys", [](HWND hwnd) {
            SetForegroundWindow(hwnd);
            SetFocus(hwnd);
            Keys({ { VK_MENU, true }, { 'W', true }, { 'W', false }, { VK_MENU, false }, { 'R', true }, { 'R', false } });
        } },
        { "Tile in Columns", [](HWND) { TileViews(FALSE); } },
        { "a message box over the frame, answered", [](HWND hwnd) {
            // Set up first, because MessageBox does not return until it is answered.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            MessageBox(hwnd, "text", "box", MB_OK);
        } },
        { "the frame is activated again", [](HWND hwnd) { SetActiveWindow(GetDesktopWindow()); SetForegroundWindow(hwnd); SetActiveWindow(hwnd); } },
        { "the frame is sized", [](HWND hwnd) { SetWindowPos(hwnd, NULL, 0, 0, 980, 580, SWP_NOMOVE | SWP_NOZORDER); } },
    };
    for (const auto& s : s_aSteps) {
        s.pfn(frame.hwnd());
        // Forces the frame and its children to paint at once, giving any overdrawing a chance to
        // show before the sample.
        RedrawWindow(frame.hwnd(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpFor(300);
        EXPECT_TRUE(StripOnScreen()) << "after " << s.pszWhat << " the frame covers the bar";
    }
}

// A click in a view that is not the active one activates it; the bar stays
// over the frame on the screen, and so it does when a view is activated by
// the program.
TEST_F(BarStack, ActivatingAnotherViewLeavesTheBarOnTheScreen)
{
    CTestFrame frame(1000, 600);
    ASSERT_TRUE(g_hwndControlBar);
    // The first child ends at x 300 and this one starts at 350, so neither hides the other's
    // centre from the click.
    HWND hwndA = OpenChild(0, 0), hwndB = OpenChild(350, 60);
    ASSERT_TRUE(hwndA && hwndB);
    ShowControlBar();
    SetForegroundWindow(frame.hwnd());
    SetActiveWindow(frame.hwnd());
    PumpFor(300);
    ASSERT_TRUE(StripOnScreen()) << "the bar is not on the screen at the start";
    // The child created last starts active, so this order makes each click land in an inactive
    // one.
    for (HWND hwnd : { hwndA, hwndB, hwndA }) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt = { rc.right / 2, rc.bottom / 2 };
        ClientToScreen(hwnd, &pt);
        ASSERT_TRUE(ClickAt(pt));
        // Waits up to 30 times 50 ms, stopping as soon as the child is active.
        for (int i = 0; i < 30 && (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0) != hwnd; i++)
            PumpFor(50);
        PumpFor(300);
        ASSERT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwnd) << "the click did not activate the view";
        EXPECT_TRUE(StripOnScreen()) << "after a click in an inactive view the frame covers the bar";
    }
    // The loop ended with hwndA active, so this is a real change of active child.
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndB, 0);
    PumpFor(300);
    EXPECT_TRUE(StripOnScreen()) << "after a view was activated the frame covers the bar";
}

// A dialog opened by a click in a view (its own button, say) with no menu
// before it leaves the bar on the screen while it is up.
bool g_bStripUnderBox = false;

void CALLBACK LookUnderBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    // Pumps inside the timer callback while the box is still up, so pending painting lands before
    // the sample. The 300 ms delay and these 200 ms stay well within ShowBox's 3 s limit.
    PumpFor(200);
    g_bStripUnderBox = StripOnScreen();
    if (HWND hBox = FindWindowA("#32770", "box"))
        PostMessage(hBox, WM_COMMAND, IDOK, 0);
}

TEST_F(BarStack, TheBarStaysOnTheScreenUnderAnOpenDialog)
{
    CTestFrame frame(1000, 600);
    ASSERT_TRUE(g_hwndControlBar);
    HWND hwndA = OpenChild(0, 0);
    ASSERT_TRUE(hwndA);
    ShowControlBar();
    SetForegroundWindow(frame.hwnd());
    SetActiveWindow(frame.hwnd());
    PumpFor(300);
    ASSERT_TRUE(StripOnScreen()) << "the bar is not on the screen at the start";
    // the view's own push button, as the Snap and Layout buttons
    HWND hButton = CreateWindowA("BUTTON", "Snap..", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 100, 80, 80, 24, hwndA,
                                 (HMENU)(INT_PTR)77, GetModuleHandle(NULL), NULL);
    ASSERT_TRUE(hButton);
    PumpFor(100);
    g_bStripUnderBox = false;
    bool bShown = false;
    HWND hwndFrame = frame.hwnd();
    g_onClick = [hwndFrame, &bShown] {
        // Started before ShowBox, which blocks; the box's loop then runs the callback.
        SetTimer(NULL, 0, 300, LookUnderBox);
        bShown = ShowBox(hwndFrame);
    };
    RECT rc;
    GetWindowRect(hButton, &rc);
    ClickAt({ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 });
    for (int i = 0; i < 30 && !bShown; i++)
        PumpFor(100);
    // The handler holds a reference to the local bShown, so it is dropped before the assertion can
    // leave the test.
    g_onClick = nullptr;
    ASSERT_TRUE(bShown) << "the click opened no box";
    EXPECT_TRUE(g_bStripUnderBox) << "the frame covers the bar while the dialog is up";
}

} // namespace
