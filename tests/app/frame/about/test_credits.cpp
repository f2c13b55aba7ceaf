// The credits display: what it does to the screen while it shows, that the
// screen is as before afterwards, and what ends it.
#include <gtest/gtest.h>
#include <string.h>
#include <vector>
#include "abouttest.h"
#include "app/frame/about.h"
#include "shell/helpers/fonts.h"
#include "support/modaldriver.h"

namespace {

// a colour of its own for every pixel of a 10 x 10 grid block, and for every block
COLORREF PatternAt(int x, int y)
{
    return RGB(x & 255, y & 255, ((x >> 8) * 37 + (y >> 8) * 71) & 255);
}

// The whole screen as 32-bit pixels, rows top down.
struct ScreenShot {
    int cx = 0, cy = 0;
    std::vector<DWORD> bits;
    void Take()
    {
        HDC hdcScreen = GetDC(NULL);
        cx = GetSystemMetrics(SM_CXSCREEN);
        cy = GetSystemMetrics(SM_CYSCREEN);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = cx;
        bi.bmiHeader.biHeight = -cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* pv = NULL;
        HBITMAP hbm = CreateDIBSection(hdcScreen, &bi, DIB_RGB_COLORS, &pv, NULL, 0);
        HDC hdcMem = CreateCompatibleDC(hdcScreen);
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        BitBlt(hdcMem, 0, 0, cx, cy, hdcScreen, 0, 0, SRCCOPY);
        GdiFlush();
        bits.assign((DWORD*)pv, (DWORD*)pv + (size_t)cx * cy);
        SelectObject(hdcMem, hOld);
        DeleteDC(hdcMem);
        DeleteObject(hbm);
        ReleaseDC(NULL, hdcScreen);
    }
    DWORD At(int x, int y) const { return bits[(size_t)y * cx + x] & 0xFFFFFF; }
    static DWORD AsPixel(COLORREF cr) { return RGB(GetBValue(cr), GetGValue(cr), GetRValue(cr)); }
    // the block at (x, y) of size cxB x cyB equals the other shot's block at (x2, y2)
    BOOL BlockEquals(const ScreenShot& o, int x, int y, int x2, int y2, int cxB, int cyB) const
    {
        for (int j = 0; j < cyB; j++)
            if (memcmp(&bits[(size_t)(y + j) * cx + x], &o.bits[(size_t)(y2 + j) * cx + x2], cxB * 4))
                return FALSE;
        return TRUE;
    }
};

LRESULT CALLBACK PatternWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    std::vector<DWORD> bits((size_t)cx * cy);
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
            bits[(size_t)y * cx + x] = ScreenShot::AsPixel(PatternAt(x, y));
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(hdc, 0, 0, cx, cy, 0, 0, 0, cy, bits.data(), &bi, DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
    return 0;
}

// A topmost window over the whole screen showing the pattern, so that every
// moved block and every pixel left behind shows.
class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        WNDCLASS wc = {};
        wc.lpfnWndProc = PatternWndProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "MolvTestPattern";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                NULL, NULL, wc.hInstance, NULL);
        ASSERT_TRUE(m_hwnd);
        // the display takes a moment to show a new window: wait, bounded, for the pattern
        DWORD dwStart = GetTickCount();
        do {
            MSG msg;
            while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            UpdateWindow(m_hwnd);
            m_before.Take();
            if (ShowsPattern(m_before)) break;
            Sleep(50);
        } while (GetTickCount() - dwStart < 5000);
        ASSERT_TRUE(ShowsPattern(m_before));
    }
    void TearDown() override
    {
        if (m_hwnd) DestroyWindow(m_hwnd);
    }
    static BOOL ShowsPattern(const ScreenShot& s)
    {
        for (int y = 0; y < s.cy; y += 7)
            for (int x = 0; x < s.cx; x += 5)
                if (s.At(x, y) != ScreenShot::AsPixel(PatternAt(x, y))) return FALSE;
        return TRUE;
    }
    static RECT CreditsBox(const ScreenShot& s)
    {
        int cxBox = s.cx * 3 / 4, cyBox = 4 * g_cyLine;
        RECT rc = { (s.cx - cxBox) / 2, (s.cy - cyBox) / 2, 0, 0 };
        rc.right = rc.left + cxBox;
        rc.bottom = rc.top + cyBox;
        return rc;
    }
    HWND m_hwnd = NULL;
    ScreenShot m_before;
};

TEST_F(CreditsTest, TheBoxAndShuffledBlocksShowAndTheScreenIsRestored)
{
    // ended by the time limit, and by a press after the button was up
    static const struct { DWORD dwMaxMs; std::vector<BOOL> buttons; int nPolls; } s_aEnds[] = {
        { 120, { FALSE }, -1 },
        { 10000, { FALSE, FALSE, TRUE }, 3 },
        { 10000, { TRUE, FALSE, TRUE }, 3 },
    };
    for (const auto& e : s_aEnds) {
        ScreenShot during;
        ButtonScript script;
        script.states = e.buttons;
        script.onPoll = [&] { if (!script.nPolls) during.Take(); };
        ASSERT_TRUE(RunCredits(script.End(e.dwMaxMs)));
        if (e.nPolls >= 0) {
            EXPECT_EQ(script.nPolls, e.nPolls);
        } else {
            EXPECT_GT(script.nPolls, 1);
        }

        ScreenShot after;
        after.Take();
        EXPECT_TRUE(after.bits == m_before.bits) << "the screen is not as before";

        // the box: a black edge one pixel in, the face colour inside
        RECT rc = CreditsBox(during);
        EXPECT_EQ(during.At(rc.left + 1, (rc.top + rc.bottom) / 2), 0u);
        EXPECT_EQ(during.At(rc.left + 3, rc.top + 3), ScreenShot::AsPixel(GetSysColor(COLOR_BTNFACE)));
        // text in the box: highlight and shadow colours among its pixels
        int nHighlight = 0, nShadow = 0;
        for (int y = rc.top; y < rc.bottom; y++)
            for (int x = rc.left; x < rc.right; x++) {
                nHighlight += during.At(x, y) == ScreenShot::AsPixel(GetSysColor(COLOR_BTNHIGHLIGHT));
                nShadow += during.At(x, y) == ScreenShot::AsPixel(GetSysColor(COLOR_BTNSHADOW));
            }
        EXPECT_GT(nHighlight, 20);
        EXPECT_GT(nShadow, 20);

        // outside the box every grid block is some block of the screen before,
        // and not all of them are where they were
        int cxB = during.cx / 10, cyB = during.cy / 10, nMoved = 0, nForeign = 0;
        for (int by = 0; by < 10; by++)
            for (int bx = 0; bx < 10; bx++) {
                RECT rcBlock = { bx * cxB, by * cyB, bx * cxB + cxB, by * cyB + cyB }, rcI;
                if (IntersectRect(&rcI, &rcBlock, &rc)) continue;
                if (during.BlockEquals(m_before, rcBlock.left, rcBlock.top, rcBlock.left, rcBlock.top, cxB, cyB))
                    continue;
                nMoved++;
                BOOL bFound = FALSE;
                for (int j = 0; j < 100 && !bFound; j++)
                    bFound = during.BlockEquals(m_before, rcBlock.left, rcBlock.top, (j % 10) * cxB, (j / 10) * cyB, cxB, cyB);
                nForeign += !bFound;
            }
        EXPECT_GT(nMoved, 10);
        EXPECT_EQ(nForeign, 0);
        // nothing beyond the grid's last row and column moves
        for (int y = 10 * cyB; y < during.cy; y++)
            EXPECT_TRUE(!memcmp(&during.bits[(size_t)y * during.cx], &m_before.bits[(size_t)y * during.cx], during.cx * 4)) << y;
    }
}

// The press that opened the credits is still held as they start: only a
// press after the button was seen up ends them.
TEST_F(CreditsTest, APressAfterTheButtonWasUpEndsThemAtOnce)
{
    static const struct { std::vector<BOOL> buttons; int nPolls; } s_aCases[] = {
        { { FALSE, TRUE }, 2 },
        { { TRUE, TRUE, TRUE, FALSE, TRUE }, 5 },
        { { FALSE, FALSE, FALSE, FALSE, TRUE }, 5 },
        { { TRUE, FALSE, FALSE, TRUE, FALSE }, 4 },
    };
    for (const auto& c : s_aCases) {
        ButtonScript script;
        script.states = c.buttons;
        ASSERT_TRUE(RunCredits(script.End(10000)));
        EXPECT_EQ(script.nPolls, c.nPolls);
    }
    // held all along: only the time ends it
    ButtonScript held;
    held.states = { TRUE };
    ASSERT_TRUE(RunCredits(held.End(100)));
    EXPECT_GT(held.nPolls, 1);
    // no time at all: one look at the button
    ButtonScript none;
    ASSERT_TRUE(RunCredits(none.End(0)));
    EXPECT_EQ(none.nPolls, 1);
    ScreenShot after;
    after.Take();
    EXPECT_TRUE(after.bits == m_before.bits);
}

} // namespace
