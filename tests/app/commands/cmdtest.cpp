/*
 * Builds the setting each dispatcher test runs in: a frame, a new song made current, and an MDI
 * child whose answers come from a TestViewAnswers struct. SetUp saves the old global song and
 * points both view globals at the test window; TearDown undoes this in an order that suits the
 * frame, which destroys the current song as it closes. The window holds just a pointer to the
 * answers, so a test can change them at any time and the next query sees the change.
 */
#include "cmdtest.h"
#include "tarvek.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"

static const char s_szViewClass[] = "MolvCmdTestView";

static LRESULT CALLBACK CmdTestViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Still NULL for messages that arrive before WM_CREATE stores the pointer, hence the null
    // checks below.
    auto* pAnswers = (TestViewAnswers*)GetWindowLongPtr(hwnd, 0);
    switch (msg) {
    case WM_CREATE: {
        auto* pmcs = (LPMDICREATESTRUCT)((LPCREATESTRUCT)lParam)->lpCreateParams;
        SetWindowLongPtr(hwnd, 0, pmcs->lParam);
        break;
    }
    case WMU_GETSELECTION: return pAnswers ? (LRESULT)pAnswers->pSel : 0;
    case WMU_GETVIEWCOMMAND:
        if (!pAnswers) return 0;
        if (pAnswers->bMarkViewCommand) g_bMenuHelpPending = TRUE;
        return pAnswers->lViewCommand;
    case WMU_PRINT:
        if (!pAnswers) return 0;
        // wParam 0 only asks whether printing is possible; other values are requests and are
        // recorded.
        if (wParam == 0) return pAnswers->bCanPrint;
        pAnswers->prints.push_back(wParam);
        return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

void CmdTest::SetUp()
{
    m_frame = std::make_unique<CTestFrame>();
    ASSERT_TRUE(m_frame->hwnd());
    m_pOldSeq = g_pSeq;
    m_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(m_pSeq);
    g_pSeq = m_pSeq;
    m_pSel = new CTestSelection(m_pSeq);
    m_answers.pSel = m_pSel;
    m_hwndView = OpenView(&m_answers);
    ASSERT_TRUE(m_hwndView);
    g_hwndTrackView = m_hwndView;
    g_hwndActiveView = m_hwndView;
    g_bPlaying = FALSE;
}

HWND CmdTest::OpenView(TestViewAnswers* pAnswers, BOOL bMaximized)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    if (!GetClassInfo(hInst, s_szViewClass, &wc)) {
        wc.lpfnWndProc = CmdTestViewProc;
        // Room for the one pointer that the window procedure keeps at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = hInst;
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = s_szViewClass;
        RegisterClass(&wc);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = s_szViewClass;
    mcs.szTitle = "Test view";
    mcs.hOwner = hInst;
    mcs.x = mcs.y = 0;
    mcs.cx = 300;
    mcs.cy = 200;
    mcs.style = bMaximized ? WS_MAXIMIZE : 0;
    mcs.lParam = (LPARAM)pAnswers;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    CTestFrame::Pump();
    return hwnd;
}

void CmdTest::TearDown()
{
    ClearUndoHistory();
    g_hwndActiveView = g_hwndTrackView = NULL;
    g_bPlaying = FALSE;
    // the frame's shut-down closes the engine and destroys the current song
    m_frame.reset();
    // Destroyed here only if the frame left it current; otherwise the song would be destroyed
    // twice.
    if (g_pSeq == m_pSeq) CSEQ::DESTROY(m_pSeq);
    m_pSeq = nullptr;
    g_hwndActiveView = g_hwndTrackView = NULL;
    delete m_pSel;
    g_pSeq = m_pOldSeq;
    g_nChanges = 0;
}

int DrainMessages(HWND hwnd, UINT msg)
{
    // The cap of 1000 ends the loop even for a message that PM_REMOVE does not take away, such as
    // WM_PAINT.
    int n = 0;
    MSG m;
    while (n < 1000 && PeekMessage(&m, hwnd, msg, msg, PM_REMOVE)) n++;
    return n;
}
