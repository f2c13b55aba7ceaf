// The Event list's printed page, drawn into a bitmap: what each cell leaves
// on the paper.
#include "evlisttest.h"
#include <vector>
#include "tarvek.h"
#include "core/song.h"
#include "views/print/print.h"

namespace {

using EventListPrint = EventListTest;

// a page of 8.5 by 11 inches at 96 dots an inch, white, drawn by the page procedure
struct PageBitmap {
    HDC hdc = NULL;
    HBITMAP hbm = NULL, hbmOld = NULL;
    PRINTINFO pi = {};
    PageBitmap()
    {
        HDC hdcScreen = GetDC(NULL);
        hdc = CreateCompatibleDC(hdcScreen);
        hbm = CreateCompatibleBitmap(hdcScreen, 816, 1056);
        ReleaseDC(NULL, hdcScreen);
        hbmOld = (HBITMAP)SelectObject(hdc, hbm);
        RECT rc = { 0, 0, 816, 1056 };
        FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
        pi = PRINTINFO{ hdc, 816, 1056, 96, 96, 0, 0 };
    }
    ~PageBitmap()
    {
        SelectObject(hdc, hbmOld);
        DeleteObject(hbm);
        DeleteDC(hdc);
    }
    bool Ink(int x, int y) const { return GetPixel(hdc, x, y) != RGB(255, 255, 255); }
};

// Controller rows: the name is cut at its column, the value beside it stays readable.
TEST_F(EventListPrint, AControllersNameStaysOffItsValue)
{
    CTRACK* pTrack = AddTrack(0, 0);
    ASSERT_TRUE(pTrack);
    CSTREAM* pClip = pTrack->m_streams.GETAT(0);
    for (int i = 0; i < 6; i++) {
        CEVENT e(EVK_CONTROL, 7, 99);
        e.SETTIME(i * 120);
        pClip->APPEND(e);
    }
    char sz[EVL_CELLTEXT];
    BOOL bRight, bClip;
    CNAMELIST* pNames = DefaultNoteNames();
    int n = FormatEventCell(EVCOL_VALUE1, sizeof sz, &bRight, &bClip, sz, &pNames, pClip->GETAT(0), pTrack);
    if (n <= g_eventListColumns[EVCOL_VALUE1].wWidth)
        GTEST_SKIP() << "controller 7 has no long name here: " << sz;
    ASSERT_TRUE(Open({ 0 }));
    PageBitmap page;
    SetEventListPrintWindow(m_hwnd);
    ASSERT_TRUE(EventListPrintPage(PP_BEGIN, 0, NULL, &page.pi));
    ASSERT_TRUE(EventListPrintPage(PP_RENDERPAGE, 1, page.hdc, &page.pi));
    EventListPrintPage(PP_END, 0, NULL, &page.pi);
    // the character width from the rules after the Channel and Kind columns
    // (the rule after column c stands at the margin + its right edge + half a character)
    std::vector<int> rules;
    int yProbe = page.pi.cyPage * 3 / 4;
    for (int x = 0; x < page.pi.cxPage; x++)
        if (page.Ink(x, yProbe)) rules.push_back(x);
    ASSERT_EQ(rules.size(), 5u) << "one rule after each of columns 1 to 5";
    const auto& col = g_eventListColumns;
    int nChars = (col[EVCOL_KIND].wX + col[EVCOL_KIND].wWidth) - (col[EVCOL_CHANNEL].wX + col[EVCOL_CHANNEL].wWidth);
    int cxChar = (rules[4] - rules[3]) / nChars;
    ASSERT_GT(cxChar, 0);
    int nMargin = page.pi.cyInch / 2;
    auto xOf = [&](int nChar) { return nMargin + (nChar - col[1].wX) * cxChar; };
    // the rule under the headings: the first row with ink from margin to margin
    int yRule = -1;
    for (int y = nMargin; y < yProbe && yRule < 0; y++)
        if (page.Ink(nMargin + 1, y) && page.Ink(page.pi.cxPage - nMargin - 2, y)) yRule = y;
    ASSERT_GT(yRule, 0);
    // between the name's cell and the value "99" at the right of its own cell
    int xFrom = xOf(col[EVCOL_VALUE1].wX + col[EVCOL_VALUE1].wWidth) + 1;
    int xTo = xOf(col[EVCOL_VALUE2].wX + col[EVCOL_VALUE2].wWidth - 2) - 1;
    int nInk = 0;
    for (int y = yRule + 2; y < yProbe; y++)
        for (int x = xFrom; x < xTo; x++)
            nInk += page.Ink(x, y);
    EXPECT_EQ(nInk, 0) << "the name \"" << sz << "\" runs into the value column";
    // and the value is there
    int nValueInk = 0;
    for (int y = yRule + 2; y < yProbe; y++)
        for (int x = xTo + 1; x < xOf(col[EVCOL_VALUE2].wX + col[EVCOL_VALUE2].wWidth); x++)
            nValueInk += page.Ink(x, y);
    EXPECT_GT(nValueInk, 0);
}

} // namespace
