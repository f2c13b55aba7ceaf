// Clicks in the track sheet through real pointer input: the window system's
// own WM_SETCURSOR, WM_MOUSEACTIVATE and button messages, not sent ones.
#include "trackviewtest.h"
#include <memory>
#include "shell/helpers/settings.h"
#include "app/frame/frame.h"
#include "shell/viewbase/viewproto.h"
#include "support/testviews.h"

namespace {

using SheetClicks = TrackViewTest;

// dispatches for ms milliseconds, so that injected input reaches its windows
void PumpFor(DWORD ms)
{
    DWORD dwEnd = GetTickCount() + ms;
    while ((LONG)(dwEnd - GetTickCount()) > 0) {
        CTestFrame::Pump();
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    CTestFrame::Pump();
}

// the pointer moves straight to pt (client of hwnd) and clicks there; false
// when the pointer did not get there
bool RealClick(HWND hwnd, POINT pt)
{
    ClientToScreen(hwnd, &pt);
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT a[3] = {};
    for (INPUT& in : a) {
        in.type = INPUT_MOUSE;
        in.mi.dx = (pt.x * 65536 + cx / 2) / cx;
        in.mi.dy = (pt.y * 65536 + cy / 2) / cy;
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    // the buttons carry the place too: a late echo of an earlier move from the
    // display server may have put the pointer back meanwhile
    a[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    a[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    // the move lands through the display server: wait (bounded) until it stays
    bool bThere = false;
    int nSteady = 0;
    for (DWORD dwEnd = GetTickCount() + 3000; nSteady < 3 && (LONG)(dwEnd - GetTickCount()) > 0;) {
        if (!nSteady)
            SendInput(1, &a[0], sizeof(INPUT));
        PumpFor(30);
        POINT ptNow = {};
        GetCursorPos(&ptNow);
        bThere = abs(ptNow.x - pt.x) <= 1 && abs(ptNow.y - pt.y) <= 1;
        nSteady = bThere ? nSteady + 1 : 0;
    }
    SendInput(2, &a[1], sizeof(INPUT));
    PumpFor(120);
    return bThere;
}

// another view: its window procedure is the view base's
LRESULT CALLBACK OtherViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static std::unique_ptr<CView> s_pView;
    if (msg == WM_CREATE) {
        s_pView = std::make_unique<CView>();
        RegisterView(s_pView.get(), hwnd);
    } else if (msg == WM_DESTROY && s_pView) {
        UnregisterView(s_pView.get());
        s_pView.reset();
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

HWND OpenOtherView(int x, int y, int cx, int cy)
{
    WNDCLASS wc = {};
    if (!GetClassInfo(GetModuleHandle(NULL), "SheetClicksOther", &wc)) {
        wc.lpfnWndProc = OtherViewProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "SheetClicksOther";
        if (!RegisterClass(&wc)) return NULL;
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "SheetClicksOther";
    mcs.szTitle = "other";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = x; mcs.y = y; mcs.cx = cx; mcs.cy = cy;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    CTestFrame::Pump();
    return hwnd;
}

// the pointer goes to a corner of the screen away from every frame, so that
// it sends nothing to the windows of the tests after this one
struct PointerAway {
    ~PointerAway()
    {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dx = in.mi.dy = 65535;
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &in, sizeof in);
        PumpFor(60);
    }
};

POINT ClientCentre(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return POINT{ rc.right / 2, rc.bottom / 2 };
}

// Click another view, go straight onto a track number and click: the click
// reaches the sheet (the track is selected), and so does the next one.
TEST_F(SheetClicks, AClickFromAnotherViewReachesTheSheet)
{
    PointerAway away;
    AddTrack(0, "One");
    AddTrack(1, "Two");
    MoveWindow(g_hwndTrackView, 0, 0, 700, 260, TRUE);
    HWND hwndOther = OpenOtherView(0, 280, 300, 120);
    ASSERT_TRUE(hwndOther);
    SendMessage(View()->m_hwnd, WM_COMMAND, MAKEWPARAM(TVID_SELECT_TIME, BN_CLICKED), 0);
    CTrackViewSelection& sel = View()->m_sel;
    static const struct { BOOL bEat1st, bAutoActivate; } s_aCases[] = {
        { TRUE, FALSE },                // the defaults
        { FALSE, FALSE },
        { FALSE, TRUE },
    };
    for (const auto& c : s_aCases) {
        g_bWinEat1stClick = c.bEat1st;
        g_bWinAutoActivate = c.bAutoActivate;
        sel.SelectNone();
        ASSERT_TRUE(RealClick(hwndOther, ClientCentre(hwndOther)));
        ASSERT_EQ(ActiveChild(), hwndOther) << c.bEat1st << c.bAutoActivate;
        ASSERT_TRUE(RealClick(Sheet(), CellCentre(TVCOL_NUMBER, 1)));
        EXPECT_EQ(ActiveChild(), g_hwndTrackView) << c.bEat1st << c.bAutoActivate;
        EXPECT_TRUE(sel.IsTrackSelected(1)) << c.bEat1st << c.bAutoActivate << ": the click was eaten";
        // a click in the view that is already active is never the activating one
        ASSERT_TRUE(RealClick(Sheet(), CellCentre(TVCOL_NUMBER, 1)));
        EXPECT_FALSE(sel.IsTrackSelected(1)) << c.bEat1st << c.bAutoActivate;
        EXPECT_EQ(GetCapture(), (HWND)NULL);
    }
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndOther, 0);
}

} // namespace
