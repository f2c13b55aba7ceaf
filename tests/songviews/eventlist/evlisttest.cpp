/*
 * Runs the fixture behind the event list tests: a real frame window, a fresh song in the global
 * g_pSeq and an MDI child of class "EV.1". SetUp must come first, since AddTrack and Open both
 * work on g_pSeq. Tests then add tracks, open a list over them and drive it with Key and Char,
 * which pump messages before returning. Cell skips the window's painting and formats the text
 * directly.
 */
#include "evlisttest.h"
#include <string>
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/dialogs/colors.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"

void EventListTest::SetUp()
{
    m_frame = std::make_unique<CTestFrame>(900, 700);
    ASSERT_TRUE(m_frame->hwnd());
    WNDCLASS wc;
    // A window class stays registered for the life of the process, so only the first test to get
    // here registers it.
    if (!GetClassInfo(GetModuleHandle(NULL), "EV.1", &wc)) {
        WNDCLASS c = {};
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = EventListWndProc;
        c.hInstance = GetModuleHandle(NULL);
        c.hCursor = LoadCursor(NULL, IDC_ARROW);
        c.lpszClassName = "EV.1";
        ASSERT_TRUE(RegisterClass(&c));
    }
    LoadColorAssignments();
    InitColors();
    g_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(g_pSeq);
    ClearUndoHistory();
}

void EventListTest::TearDown()
{
    // gtest calls TearDown even when an assertion in SetUp failed, so the window and the song may
    // both be missing here.
    if (m_hwnd && IsWindow(m_hwnd))
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    ClearUndoHistory();
    m_frame.reset();
    if (g_pSeq) CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
    g_nChanges = 0;
    g_bPlaying = FALSE;
}

// notes on keys 60.. with velocities 64.., one every lStep ticks
CTRACK* EventListTest::AddTrack(int n, int nEvents, LONG lStep)
{
    CTRACK* p = CTRACK::CREATE(g_pSeq, n);
    if (!p) return nullptr;
    CSTREAM* pClip = CSTREAM::CREATE(p);
    // With the default step, event 13 is key 61, velocity 77 at tick 1560.
    for (int i = 0; i < nEvents && pClip; i++) {
        CEVENT e(EVK_NOTE, 60 + i % 12, 64 + i % 32);
        e.SETTIME(i * lStep);
        e.SETDURATION(60);
        pClip->APPEND(e);
    }
    return p;
}

HWND EventListTest::Open(std::vector<int> tracks, int nRows)
{
    CLockPtrSet set;
    for (int n : tracks) {
        CTRACK* p;
        if (g_pSeq->m_tracks.LOOKUP(n, &p)) set.Add(p);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "EV.1";
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = 0;
    mcs.y = 0;
    RECT rc = { 0, 0, 80 * g_cxChar, (nRows + 1) * g_cyLine };
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    rc.right += GetSystemMetrics(SM_CXVSCROLL);
    mcs.cx = rc.right - rc.left;
    mcs.cy = rc.bottom - rc.top;
    // The set is a local, which works because SendMessage returns only after the window has
    // handled its creation.
    mcs.lParam = (LPARAM)&set;
    m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (m_hwnd) {
        // exactly nRows rows below the header
        RECT rcClient = EventListGridRect(m_hwnd);
        RECT rcWnd;
        GetWindowRect(m_hwnd, &rcWnd);
        // With 12 rows of height 16 the grid should end at 208; if it ends at 200, the window
        // grows by 8.
        int dy = (nRows + 1) * g_cyLine - rcClient.bottom;
        SetWindowPos(m_hwnd, NULL, 0, 0, rcWnd.right - rcWnd.left, rcWnd.bottom - rcWnd.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwnd, 0);
        g_hwndActiveView = m_hwnd;
        CTestFrame::Pump();
        UpdateWindow(m_hwnd);
    }
    return m_hwnd;
}

void EventListTest::Key(UINT vk)
{
    SendMessage(m_hwnd, WM_KEYDOWN, vk, 0);
    CTestFrame::Pump();
}

void EventListTest::Char(UINT ch)
{
    SendMessage(m_hwnd, WM_CHAR, ch, 0);
    CTestFrame::Pump();
}

std::string EventListTest::Cell(int nRow, int nColumn)
{
    CSTREAM* pClip;
    int nIndex;
    CTRACK* pTrack;
    if (!View()->EventAt(nRow, &pClip, &nIndex, &pTrack)) return "<none>";
    char sz[EVL_CELLTEXT];
    BOOL bRight, bClip;
    CNAMELIST* pNames = DefaultNoteNames();
    FormatEventCell(nColumn, sizeof sz, &bRight, &bClip, sz, &pNames, pClip->GETAT(nIndex), pTrack);
    return sz;
}
