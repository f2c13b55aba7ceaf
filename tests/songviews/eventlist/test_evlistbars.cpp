// The Event list as View > Event List opens it: its bars laid out from the
// first paint, before anything resizes it.
#include "evlisttest.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/viewbase/viewproto.h"
#include "songviews/track/trackview.h"

namespace {

using EventListBars = EventListTest;

TEST_F(EventListBars, TheVerticalBarHasItsWidthFromTheStart)
{
    static BOOL s_bClasses;
    if (!s_bClasses) {
        RegisterChkBitClass(GetModuleHandle(NULL));
        ASSERT_TRUE(RegisterTrackViewClasses(GetModuleHandle(NULL)));
        s_bClasses = TRUE;
    }
    AddTrack(0, 200);
    ASSERT_TRUE(OpenTrackView());
    static const struct { const char* pszName; BOOL bFlag, bMaximized; } s_aCases[] = {
        { "its default place", FALSE, FALSE },
        { "the view keys' place", TRUE, FALSE },
        { "maximised like the active view", FALSE, TRUE },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszName);
        ShowWindow(g_hwndTrackView, c.bMaximized ? SW_MAXIMIZE : SW_SHOWNORMAL);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)g_hwndTrackView, 0);
        g_hwndActiveView = g_hwndTrackView;
        CTestFrame::Pump();
        ASSERT_TRUE(OpenEventListView(c.bFlag));
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        ASSERT_TRUE(View());
        UpdateWindow(m_hwnd);
        HWND hwndV = View()->m_hwndVBar;
        ASSERT_TRUE(IsWindowVisible(hwndV));
        RECT rcClient, rcBar;
        GetClientRect(m_hwnd, &rcClient);
        GetWindowRect(hwndV, &rcBar);
        MapWindowPoints(NULL, m_hwnd, (POINT*)&rcBar, 2);
        const int cxBar = GetSystemMetrics(SM_CXVSCROLL);
        EXPECT_EQ(rcBar.right - rcBar.left, cxBar);
        EXPECT_EQ(rcBar.right, rcClient.right);
        EXPECT_EQ(rcBar.top, 0);
        EXPECT_EQ(rcBar.bottom, EventListGridRect(m_hwnd).bottom);
        EXPECT_EQ(EventListGridRect(m_hwnd).right, rcClient.right - cxBar);
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        m_hwnd = NULL;
        CTestFrame::Pump();
    }
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)g_hwndTrackView, 0);
    CTestFrame::Pump();
}

} // namespace
