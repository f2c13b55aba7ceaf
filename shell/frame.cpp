/*
 * Registers the main window's class, creates the window and runs the thread's message loop.
 * RegisterFrameClass has to succeed before CreateFrameWindow, which creates a window of that
 * class. The Exit command posts WM_CLOSE, whose default handling destroys the window; the destroy
 * handler then clears g_hwndFrame and posts the quit message that ends MessageLoop.
 */
#include "frame.h"
#include <windowsx.h>
#include "resource.h"

HWND g_hwndFrame;

static const char s_szFrameClass[] = "MolveranMDIFrame";

static void FrameOnCommand(HWND hwnd, int id, HWND, UINT)
{
    if (id == IDM_FILE_EXIT)
        PostMessage(hwnd, WM_CLOSE, 0, 0);
}

static void FrameOnDestroy(HWND)
{
    g_hwndFrame = NULL;
    PostQuitMessage(0);
}

static LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    HANDLE_MSG(hwnd, WM_COMMAND, FrameOnCommand);
    HANDLE_MSG(hwnd, WM_DESTROY, FrameOnDestroy);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterFrameClass(HINSTANCE hInst)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = hInst;
    wc.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_WINMOLV));
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, so that index 0 is
    // not taken for no brush.
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = MAKEINTRESOURCE(IDM_FRAME_MENU);
    wc.lpszClassName = s_szFrameClass;
    return RegisterClass(&wc) != 0;
}

HWND CreateFrameWindow(HINSTANCE hInst, int nCmdShow)
{
    char szTitle[64];
    LoadString(hInst, IDS_APP_TITLE, szTitle, sizeof szTitle);
    g_hwndFrame = CreateWindow(s_szFrameClass, szTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               NULL, NULL, hInst, NULL);
    if (g_hwndFrame) {
        ShowWindow(g_hwndFrame, nCmdShow);
        UpdateWindow(g_hwndFrame);
    }
    return g_hwndFrame;
}

int MessageLoop()
{
    MSG msg;
    // GetMessage returns 0 for WM_QUIT and -1 on an error; testing for > 0 ends the loop on both.
    while (GetMessage(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
