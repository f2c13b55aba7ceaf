// The Event list as View > Event List opens it: its bars laid out from the
// first paint, before anything resizes it.
#include "evlisttest.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"

namespace {

using EventListBars = EventListTest;

// the active view the list opens over: it hands out track 0
LRESULT CALLBACK SourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The asker passes its own CLockPtrSet in lParam. The answer is 1 once track 0 has been added
    // to it, and 0 with the set untouched when there is no song or no such track.
    if (msg == WMU_GETTRACKSET) {
        CTRACK* p = nullptr;
        if (!g_pSeq || !g_pSeq->m_tracks.LOOKUP(0, &p)) return 0;
        ((CLockPtrSet*)lParam)->Add(p);
        return 1;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// Gives the new MDI child's handle, or NULL if the class can't be registered. The test keeps this
// one window through all its cases.
HWND OpenSource()
{
    WNDCLASS wc = {};
    // A class name can be registered only once in a process, so a repeated call, as when the test
    // is run again, finds the class here and goes straight to the window.
    if (!GetClassInfo(GetModuleHandle(NULL), "EvBarsSource", &wc)) {
        wc.lpfnWndProc = SourceProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.lpszClassName = "EvBarsSource";
        if (!RegisterClass(&wc)) return NULL;
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "EvBarsSource";
    mcs.szTitle = "source";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0; mcs.y = 0; mcs.cx = 300; mcs.cy = 200;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

TEST_F(EventListBars, TheVerticalBarHasItsWidthFromTheStart)
{
    AddTrack(0, 200);
    HWND hwndSource = OpenSource();
    ASSERT_TRUE(hwndSource);
    static const struct { const char* pszName; BOOL bFlag, bMaximized; } s_aCases[] = {
        { "its default place", FALSE, FALSE },
        { "the view keys' place", TRUE, FALSE },
        { "maximised like the active view", FALSE, TRUE },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        // The source's state is set before the list opens, because the third case wants the list
        // to come up maximised as the view under it is.
        ShowWindow(hwndSource, c.bMaximized ? SW_MAXIMIZE : SW_SHOWNORMAL);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)hwndSource, 0);
        g_hwndActiveView = hwndSource;
        CTestFrame::Pump();
        ASSERT_TRUE(OpenEventListView(c.bFlag));
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        ASSERT_TRUE(View());
        // Forces the first paint now. Nothing between opening and measuring sends a size from the
        // test, so the bar must already be in place.
        UpdateWindow(m_hwnd);
        HWND hwndV = View()->m_hwndVBar;
        ASSERT_TRUE(IsWindowVisible(hwndV));
        RECT rcClient, rcBar;
        GetClientRect(m_hwnd, &rcClient);
        GetWindowRect(hwndV, &rcBar);
        // GetWindowRect answers in screen coordinates. Mapping the two corners as two points makes
        // them comparable with the client rectangle and the grid.
        MapWindowPoints(NULL, m_hwnd, (POINT*)&rcBar, 2);
        const int cxBar = GetSystemMetrics(SM_CXVSCROLL);
        EXPECT_EQ(rcBar.right - rcBar.left, cxBar);
        EXPECT_EQ(rcBar.right, rcClient.right);
        EXPECT_EQ(rcBar.top, 0);
        // The grid and the bar have to share the client area without gap or overlap: they end at
        // the same height, and the grid stops one bar width short of the right edge.
        EXPECT_EQ(rcBar.bottom, EventListGridRect(m_hwnd).bottom);
        EXPECT_EQ(EventListGridRect(m_hwnd).right, rcClient.right - cxBar);
        // Each case needs a list that has just been created, so this one goes before the next
        // round opens another.
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        m_hwnd = NULL;
        CTestFrame::Pump();
    }
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndSource, 0);
    g_hwndActiveView = NULL;
    CTestFrame::Pump();
}

} // namespace
