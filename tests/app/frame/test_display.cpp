// The display path: a real top-level window on the test display answers a
// message and paints what it was told to.
#include <gtest/gtest.h>
#include <windows.h>

// The three channels differ, so a picture with red and blue swapped would not pass.
static const COLORREF s_crPaint = RGB(0x20, 0x80, 0xC0);
static const UINT WMU_PING = WM_APP + 1;

static LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WMU_PING:
        // Weighting the parameters differently shows up a swap: 20 and 2 give 42, while 2 and 20
        // would give 24.
        return (LRESULT)(wParam * 2 + lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        HBRUSH hbr = CreateSolidBrush(s_crPaint);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, hbr);
        DeleteObject(hbr);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Display, WindowAnswersAndPaints)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    wc.lpfnWndProc = ProbeWndProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "MolvDisplayProbe";
    ASSERT_NE(RegisterClass(&wc), 0);

    HWND hwnd = CreateWindow("MolvDisplayProbe", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             10, 10, 200, 120, NULL, NULL, hInst, NULL);
    ASSERT_NE(hwnd, (HWND)NULL) << "no window: is a display there?";
    EXPECT_EQ(SendMessage(hwnd, WMU_PING, 20, 2), 42);

    // Sends the pending WM_PAINT straight to the window procedure. The test runs no message loop,
    // so without this the pixel could be read before anything was painted.
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    COLORREF cr = GetPixel(hdc, 5, 5);
    ReleaseDC(hwnd, hdc);
    EXPECT_EQ(cr, s_crPaint);

    // The window has to go first, because a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(hwnd);
    UnregisterClass("MolvDisplayProbe", hInst);
}
