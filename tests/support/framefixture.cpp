/*
 * Gives a test a real frame window and cleans up the thread's message queue and fonts after it.
 * The constructor does the shared set-up, registers the classes and loads the accelerators before
 * it creates the window; the destructor destroys the window first and then repairs what its
 * shut-down left behind.
 */
#include "framefixture.h"
#include <gtest/gtest.h>
#include "modaldriver.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "app/frame/msgloop.h"
#include "shell/dialogs/controls.h"
#include "shell/viewbase/viewproto.h"

void EnsureFrameClasses()
{
    static const struct { LPCSTR pszClass; BOOL (*pfnRegister)(HINSTANCE); } s_aOwners[] = {
        { g_szFrameClass, RegisterFrameClass },
        { g_szSemiStaticClass, RegisterSemiStaticClass },
        { g_szChkBitClass, RegisterChkBitClass },
        { g_szSpinCtrlClass, RegisterSpinCtrlClass },
        { "CPL.1", RegisterControlBarClass },
    };
    HINSTANCE hInst = GetModuleHandle(NULL);
    for (const auto& o : s_aOwners) {
        WNDCLASS wc;
        // Registering a class twice fails, so the check lets each new frame call this again.
        if (!GetClassInfo(hInst, o.pszClass, &wc))
            o.pfnRegister(hInst);
    }
}

CTestFrame::CTestFrame(int cx, int cy)
{
    {
        // the shared set-up may inform about the music font: answered, never left open
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EnsureShellTestSetup();
    }
    // an unmodified song: closing the frame asks no save question
    g_nChanges = 0;
    HINSTANCE hInst = GetModuleHandle(NULL);
    EnsureFrameClasses();
    LoadAcceleratorTables(hInst);
    m_hwnd = CreateFrameWindow(hInst, 20, 20, cx, cy, SW_SHOWNORMAL);
    if (m_hwnd) {
        ShowWindow(m_hwnd, SW_SHOWNORMAL);
        UpdateWindow(m_hwnd);
    }
    Pump();
}

CTestFrame::~CTestFrame()
{
    g_bPlaying = FALSE;
    // The test may have closed the frame itself.
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    // the frame's shut-down posts WM_QUIT and deletes the fonts: neither may reach the next test
    MSG msg;
    while (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    if (!g_hfontNormal) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CreateFonts();
    }
    Pump();
    // A second sweep, because Pump puts back a WM_QUIT it meets and the messages it dispatches may
    // post another.
    while (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
}

void CTestFrame::Pump()
{
    MSG msg;
    // The limit of 500 ends the loop even when handlers keep posting new messages.
    for (int i = 0; i < 500 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++) {
        if (msg.message == WM_QUIT) {
            // The quit message was already removed by the peek, so it is posted again for the loop
            // it was meant for.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
