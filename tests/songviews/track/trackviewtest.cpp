/*
 * Builds and takes down the window and song around each Track view test, and turns test steps into
 * window messages. Set-up goes from frame to window classes, colours, song, probe window and view,
 * and take-down closes the view before the song is destroyed. The probe is a second MDI child that
 * records each song-change broadcast in a list shared by the whole file. Input helpers send to the
 * sheet and then pump the queue, so posted follow-up work is done before a test looks at the
 * result.
 */
#include "trackviewtest.h"
#include "support/modaldriver.h"
#include "support/testviews.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/colors.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/view.h"

namespace {

std::vector<std::pair<int, int>> s_hints;

// an MDI child that only listens to the song-change broadcast
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_SONGCHANGED) {
        s_hints.push_back({ (int)wParam, (int)lParam });
        return 0;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

HWND OpenProbe()
{
    // A window class outlives its windows, so one registration serves every test in the process.
    static BOOL s_bClass;
    if (!s_bClass) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.lpszClassName = "TrackTestProbe";
        s_bClass = RegisterClass(&wc) != 0;
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "TrackTestProbe";
    mcs.szTitle = "probe";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 600; mcs.y = 400; mcs.cx = 100; mcs.cy = 80;
    return (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

} // namespace

void TrackViewTest::SetUp()
{
    m_frame = std::make_unique<CTestFrame>(900, 700);
    ASSERT_TRUE(m_frame->hwnd());
    static BOOL s_bClasses;
    if (!s_bClasses) {
        HINSTANCE hInst = GetModuleHandle(NULL);
        RegisterChkBitClass(hInst);
        ASSERT_TRUE(RegisterTrackViewClasses(hInst));
        s_bClasses = TRUE;
    }
    WriteIniString("Track View", NULL, NULL, NULL);
    LoadColorAssignments();             // the roles as start-up reads them
    InitColors();
    g_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(g_pSeq);
    ClearUndoHistory();
    m_hwndProbe = OpenProbe();
    ASSERT_TRUE(m_hwndProbe);
    OpenView();
    ASSERT_TRUE(g_pTrackView);
    // Hints heard while the probe and the view were being opened do not count for the test.
    s_hints.clear();
}

void TrackViewTest::TearDown()
{
    // The undo history, the view and the frame go while the song still exists; the global pointer
    // is cleared after the song is destroyed.
    ClearUndoHistory();
    CloseView();
    m_frame.reset();
    if (g_pSeq) CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
    g_nChanges = 0;
    g_bPlaying = FALSE;
    WriteIniString("Track View", NULL, NULL, NULL);
}

void TrackViewTest::OpenView()
{
    ASSERT_TRUE(OpenTrackView());
    ShowWindow(g_hwndTrackView, SW_SHOWNORMAL);
    MoveWindow(g_hwndTrackView, 0, 0, 860, 600, TRUE);
    SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)g_hwndTrackView, 0);
    CTestFrame::Pump();
    UpdateWindow(g_hwndTrackView);
}

void TrackViewTest::CloseView()
{
    // A test may already have closed the view, so a handle that is gone is passed over.
    if (g_hwndTrackView && IsWindow(g_hwndTrackView))
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)g_hwndTrackView, 0);
    CTestFrame::Pump();
}

void TrackViewTest::ReopenView()
{
    CloseView();
    ASSERT_EQ(g_pTrackView, nullptr);
    OpenView();
}

CTRACK* TrackViewTest::AddTrack(int n, LPCSTR pszName, BOOL bClip)
{
    // With bClip the track gets one clip holding a single note at time 0, 120 ticks long.
    CTRACK* p = CTRACK::CREATE(g_pSeq, n);
    if (!p) return nullptr;
    p->SETNAME(pszName);
    if (bClip) {
        CSTREAM* pClip = CSTREAM::CREATE(p);
        CEVENT e(EVK_NOTE | 0, 60, 90);
        e.SETTIME(0);
        e.m_wDuration = 120;
        if (pClip) pClip->APPEND(e);
    }
    InvalidateRect(Sheet(), NULL, TRUE);
    return p;
}

CTRACK* TrackViewTest::Track(int n)
{
    CTRACK* p = nullptr;
    return g_pSeq->m_tracks.LOOKUP(n, &p) ? p : nullptr;
}

void TrackViewTest::Key(UINT vk)
{
    SendMessage(Sheet(), WM_KEYDOWN, vk, 0);
    CTestFrame::Pump();
}

void TrackViewTest::Char(UINT ch)
{
    SendMessage(Sheet(), WM_CHAR, ch, 0);
    CTestFrame::Pump();
}

void TrackViewTest::Click(int x, int y, UINT msgDown, UINT msgUp)
{
    SendMessage(Sheet(), msgDown, msgDown == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
    // A msgUp of 0 leaves the button down.
    if (msgUp)
        SendMessage(Sheet(), msgUp, 0, MAKELPARAM(x, y));
    CTestFrame::Pump();
}

POINT TrackViewTest::CellCentre(int nColumnId, int nTrack)
{
    RECT rc = GetCellRect(View(), nColumnId, nTrack);
    return POINT{ (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 };
}

std::vector<std::pair<int, int>> TrackViewTest::Hints()
{
    // Pumping first lets broadcasts still in the queue reach the probe.
    CTestFrame::Pump();
    return s_hints;
}

void TrackViewTest::ClearHints()
{
    CTestFrame::Pump();
    s_hints.clear();
}
