/*
 * Supplies test view windows for the shell's MDI frame and a fixture that builds and tears down
 * that frame. TestViewProc attaches a CTestView to each window at its creation, answers shell
 * messages from its fields and logs some of them in g_viewLog, where CountLogged finds them. SetUp
 * registers the window classes before MakeFrame opens the track view. Restart replaces the frame
 * but leaves the INI file alone, so what was saved there outlives the old frame.
 */
#include <gtest/gtest.h>
#include "testviews.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "modaldriver.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"

std::vector<ViewEvent> g_viewLog;

static LRESULT CALLBACK TestViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // No view is registered for messages that arrive before WM_CREATE or after WM_DESTROY, so the
    // cases below check for null.
    CTestView* pView = TestView(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* pcs = (LPCREATESTRUCT)lParam;
        // An MDI client hands its children the MDICREATESTRUCT as lpCreateParams. Its lParam is
        // the placement name from OpenTestView; when that is null, the class name serves instead.
        auto* pmcs = (LPMDICREATESTRUCT)pcs->lpCreateParams;
        CTestView* pNew = new CTestView;
        pNew->sPlacement = pmcs->lParam ? (LPCSTR)pmcs->lParam : pcs->lpszClass;
        if (!lstrcmpi(pcs->lpszClass, TV_EVENTLIST)) pNew->nKind = 1;
        if (!lstrcmpi(pcs->lpszClass, TV_PIANOROLL)) pNew->nKind = 2;
        RegisterView(pNew, hwnd);
        break;
    }
    case WM_DESTROY:
        g_viewLog.push_back({ hwnd, msg, wParam, lParam });
        if (pView) {
            UnregisterView(pView);
            delete pView;
        }
        break;
    case WM_CLOSE:
        if (pView && pView->bRefuseClose) return 0;
        break;
    case WM_QUERYENDSESSION:
        g_viewLog.push_back({ hwnd, msg, wParam, lParam });
        return pView && pView->bRefuseEnd ? 0 : 1;
    case WMU_ISVIEWKIND:
        if (pView && pView->nKind && (int)wParam == pView->nKind) return 1;
        break;                          // DefViewProc's own answer
    case WMU_GETSELECTION:
        return pView ? (LRESULT)pView->pSel : 0;
    case WMU_GETTRACKSET:
        if (!pView || !pView->pTrack) return 0;
        ((CLockPtrSet*)lParam)->Add(pView->pTrack);
        return 1;
    case WMU_SAVEVIEWSTATE:
        g_viewLog.push_back({ hwnd, msg, wParam, lParam });
        if (pView) SaveViewPlacement(hwnd, pView->sPlacement.c_str());
        return 0;
    case WMU_SONGCHANGED:
        g_viewLog.push_back({ hwnd, msg, wParam, lParam });
        // SendMessage returns only after the window is destroyed: WM_DESTROY runs nested and
        // deletes pView, so neither may be used afterwards.
        if (pView && pView->bCloseOnHint)
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        return 0;
    case WMU_COMMITEDITS:
        g_viewLog.push_back({ hwnd, msg, wParam, lParam });
        return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

static void RegisterTestViewClasses()
{
    static bool s_bDone;
    if (s_bDone) return;
    s_bDone = true;
    for (LPCSTR psz : { TV_EVENTLIST, TV_PIANOROLL, TV_CONTROLLERS, TV_TRACK }) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = TestViewProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = psz;
        RegisterClass(&wc);
    }
}

HWND OpenTestView(LPCSTR pszClass, LPCSTR pszPlacement, DWORD dwStyle, int x, int y, int cx, int cy)
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = pszClass;
    mcs.szTitle = pszClass;
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = x; mcs.y = y; mcs.cx = cx; mcs.cy = cy;
    mcs.style = dwStyle;
    mcs.lParam = (LPARAM)pszPlacement;
    HWND hwnd = CreateViewWindow(pszPlacement ? pszPlacement : pszClass, &mcs);
    CTestFrame::Pump();
    return hwnd;
}

CTestView* TestView(HWND hwnd)
{
    // The cast is unchecked: a window with a view must be of one of the test classes.
    return static_cast<CTestView*>(ViewFromHwnd(hwnd));
}

std::vector<HWND> ClientZOrder()
{
    std::vector<HWND> v;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below, so the list runs from front
    // to back.
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        v.push_back(hwnd);
    return v;
}

int CountChildrenOfClass(LPCSTR pszClass)
{
    int n = 0;
    char sz[64];
    for (HWND hwnd : ClientZOrder())
        n += GetClassName(hwnd, sz, sizeof sz) && !lstrcmpi(sz, pszClass);
    return n;
}

int CountLogged(HWND hwnd, UINT msg)
{
    int n = 0;
    for (const ViewEvent& e : g_viewLog)
        n += e.hwnd == hwnd && e.msg == msg;
    return n;
}

HWND ActiveChild(BOOL* pbMaximized)
{
    BOOL bMax = FALSE;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    if (pbMaximized) *pbMaximized = bMax;
    return hwnd;
}

std::string ReadIni(LPCSTR pszSection, LPCSTR pszKey)
{
    char sz[128] = "";
    // The default text tells a missing key from one with an empty value.
    GetPrivateProfileString(pszSection, pszKey, "<none>", sz, sizeof sz, GetIniFile());
    return sz;
}

void ViewsTest::MakeFrame()
{
    m_frame = std::make_unique<CTestFrame>();
    // A failed ASSERT_TRUE leaves only this function, so steps placed after the call in SetUp or
    // Restart would still run.
    ASSERT_TRUE(m_frame->hwnd());
    ASSERT_TRUE(g_hwndMDIClient);
    g_hwndTrackView = OpenTestView(TV_TRACK, "Track View");
    ASSERT_TRUE(g_hwndTrackView);
}

void ViewsTest::SetUp()
{
    RegisterTestViewClasses();
    EnsureShellTestSetup();
    // A null key deletes the whole section, so no placement or open view of an earlier test is
    // left to restore.
    WritePrivateProfileString("Window Placements", NULL, NULL, GetIniFile());
    WritePrivateProfileString("Open Views", NULL, NULL, GetIniFile());
    g_bRememberWindows = TRUE;
    g_bWinAutoActivate = FALSE;
    g_bWinEat1stClick = FALSE;
    g_hwndRestoreActive = NULL;
    g_nRestoreShow = 0;
    g_viewLog.clear();
    MakeFrame();
}

// the frame goes, and with it every view the shell knew of
void ViewsTest::CloseFrame()
{
    // The frame is destroyed while the handles are still set, because its windows handle messages
    // on their way out; clearing afterwards also wipes what those messages stored.
    m_frame.reset();
    g_hwndTrackView = NULL;
    g_hwndActiveView = NULL;
    g_hwndMouseView = NULL;
    g_hwndRestoreActive = NULL;
    g_nRestoreShow = 0;
}

void ViewsTest::Restart()
{
    CloseFrame();
    g_viewLog.clear();
    MakeFrame();
}

void ViewsTest::TearDown()
{
    // Must come before CloseFrame, so that the flag is already off while the windows are
    // destroyed.
    g_bRememberWindows = FALSE;         // nothing of this test reaches the next
    CloseFrame();
}
