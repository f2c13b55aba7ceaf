// The Win32 half of the utility library: string table, paths, drawing, windows.
#include <gtest/gtest.h>
#include "orvutil.h"
#include "test_orvutil_res.h"
#include <string.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests the Win32 helpers by what they leave behind: bytes in a buffer, pixels in a bitmap,
// positions of real windows and messages in the queue. Inst gives the module handle through which
// the string and bitmap resources, the window class and the windows are found. Buffer tests put
// '#' bytes behind the size they pass, so a write past it shows. Drawing tests paint into a Canvas
// and read single pixels back. Window tests build on the WindowTest fixture, which registers one
// window class for the suite and destroys the windows of each test afterwards.
HINSTANCE Inst() { return GetModuleHandleA(NULL); }

// Makes a NUL-separated list printable so that one string compare checks both the items and the
// end. For the bytes 'A', 0, 0 with cb 3 it takes "A", steps to index 2, finds the empty item
// there and returns "A$". A list whose end is not found within cb comes back without the '$'.
std::string ListItems(const char* p, int cb)
{
    // items joined with '|', the list's end (an empty item) shown as '$'
    std::string s;
    int i = 0;
    while (i < cb) {
        if (p[i] == 0) { s += '$'; break; }
        // strnlen is bounded by the bytes left, so an item without its NUL is not read past cb.
        size_t n = strnlen(p + i, (size_t)(cb - i));
        s.append(p + i, n);
        i += (int)n + 1;
        // The separator is added only when another item follows; otherwise the last item would
        // read "*.b|$" and not "*.b$".
        if (i < cb && p[i] != 0) s += '|';
    }
    return s;
}

TEST(StringTable, LoadStringListNeverOverruns)
{
    // "Alpha^*.a^Beta^*.b" is 18 characters
    static const struct { int cb; int nRet; const char* pszItems; } s_a[] = {
        {64, 18, "Alpha|*.a|Beta|*.b$"},
        {20, 18, "Alpha|*.a|Beta|*.b$"},    // exactly: text, its NUL, the empty item
        {19, 17, "Alpha|*.a|Beta|*.$"},     // one short: the last item is cut
        {8, 6, "Alpha$"},                   // cut right after an item: still one list end
        {3, 1, "A$"},
        {2, 0, "$"},
    };
    // Two bytes of cb go to the last item's NUL and the empty item, so at most cb - 2 characters
    // fit. With cb 19 that is 17 of the 18, and "*.b" is cut to "*."; with cb 8 it is 6, which is
    // "Alpha" and its separator. The separator counts in the result although it is stored as a
    // NUL.
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.cb);
        // The eight '#' bytes after cb are not part of the size given to the call; the loop at the
        // end of this block checks that they are unchanged.
        std::vector<char> buf((size_t)c.cb + 8, '#');
        EXPECT_EQ(LOADSTRINGLIST(Inst(), IDS_UT_LIST, buf.data(), c.cb), c.nRet);
        EXPECT_EQ(ListItems(buf.data(), c.cb), c.pszItems);
        // The text's own NUL is at nRet, the list's end one further. For cb 19 and nRet 17 that is
        // index 18, the last byte the call may use.
        EXPECT_EQ(buf[(size_t)c.nRet + 1], 0);             // the empty item ends the list
        for (size_t i = (size_t)c.cb; i < buf.size(); i++) ASSERT_EQ(buf[i], '#') << "overrun at " << i;
    }
    // A size of 1 has room for a single NUL and none for a list end, so only the first byte may
    // change. A size of 0 must return 0.
    char one[2] = {'#', '#'};
    EXPECT_EQ(LOADSTRINGLIST(Inst(), IDS_UT_LIST, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], '#');
    EXPECT_EQ(LOADSTRINGLIST(Inst(), IDS_UT_LIST, one, 0), 0);
    // An unknown id must still give a list that can be walked: both NULs are written, not just the
    // first.
    char miss[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(LOADSTRINGLIST(Inst(), IDS_UT_MISSING, miss, 4), 0);
    EXPECT_EQ(miss[0], 0);
    EXPECT_EQ(miss[1], 0);
}

TEST(StringTable, LoadStringPtrAndCString)
{
    LPCSTR p = LOADSTRINGPTR(Inst(), IDS_UT_PLAIN);
    EXPECT_STREQ(p, "Plain text");
    // EXPECT_EQ on two char pointers compares the addresses, so a second load of the same id has
    // to return the very pointer handed out before.
    EXPECT_EQ(LOADSTRINGPTR(Inst(), IDS_UT_PLAIN), p);       // stays valid: the same text
    LPCSTR pLong = LOADSTRINGPTR(Inst(), IDS_UT_LONG);
    ASSERT_EQ(strlen(pLong), 600u);                          // not cut at a first buffer size
    // 599 % 26 is 1, so the last character is 'b'; this checks the end of the text as well as its
    // length.
    EXPECT_EQ(pLong[599], (char)('a' + 599 % 26));
    LPCSTR pMiss = LOADSTRINGPTR(Inst(), IDS_UT_MISSING);
    // A missing id gives a pointer to an empty string, not NULL, so the result can be used without
    // a check.
    ASSERT_NE(pMiss, nullptr);
    EXPECT_STREQ(pMiss, "");

    CSTRING s("old");
    EXPECT_TRUE(s.LOADSTRING(Inst(), IDS_UT_LONG));
    EXPECT_EQ(s.GETLENGTH(), 600);
    // The string holds 600 characters at this point. A failed load must empty it, not leave the
    // earlier text behind.
    EXPECT_FALSE(s.LOADSTRING(Inst(), IDS_UT_MISSING));
    EXPECT_TRUE(s.ISEMPTY());
}

TEST(ExePath, BesideTheProgram)
{
    char szExe[MAX_PATH];
    GetModuleFileNameA(NULL, szExe, sizeof szExe);
    // The + 1 keeps the backslash in dir, so a file name can be appended directly.
    std::string dir(szExe, strrchr(szExe, '\\') + 1);
    char buf[MAX_PATH + 8];
    ASSERT_TRUE(MAKEEXEPATHNAME(Inst(), buf, sizeof buf, "INSTRMAP.INI"));
    EXPECT_EQ(std::string(buf), dir + "INSTRMAP.INI");
    // The exact size needed: directory with its backslash, 12 characters of name and the NUL. A
    // directory of 5 characters would need 18 bytes.
    int cbNeed = (int)(dir.size() + strlen("INSTRMAP.INI") + 1);
    std::vector<char> small((size_t)cbNeed + 4, '#');
    // One byte too few must fail as a whole: FALSE, an empty string and no cut path. The byte at
    // cbNeed - 1 is the first one beyond the size passed, so it has to stay '#'. The exact size
    // then succeeds.
    EXPECT_FALSE(MAKEEXEPATHNAME(Inst(), small.data(), cbNeed - 1, "INSTRMAP.INI"));
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[(size_t)cbNeed - 1], '#');
    EXPECT_TRUE(MAKEEXEPATHNAME(Inst(), small.data(), cbNeed, "INSTRMAP.INI"));
}

// ---------------------------------------------------------------------------

// A 32-bit memory DC of the given size, filled with one colour.
class Canvas {
public:
    Canvas(int cx, int cy, COLORREF cr) : m_cx(cx), m_cy(cy)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = cx;
        // A negative height makes the bitmap top-down, so row 0 comes first in memory and At can
        // index with y * m_cx + x. At 32 bits a pixel, rows need no padding.
        bi.bmiHeader.biHeight = -cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        m_hdc = CreateCompatibleDC(NULL);
        m_hbm = CreateDIBSection(m_hdc, &bi, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
        // The DC's first bitmap is kept for the destructor, which has to select it again: a bitmap
        // still selected into a DC cannot be deleted.
        m_hOld = SelectObject(m_hdc, m_hbm);
        HBRUSH hbr = CreateSolidBrush(cr);
        RECT rc = {0, 0, cx, cy};
        FillRect(m_hdc, &rc, hbr);
        DeleteObject(hbr);
    }
    ~Canvas()
    {
        SelectObject(m_hdc, m_hOld);
        DeleteObject(m_hbm);
        DeleteDC(m_hdc);
    }
    COLORREF At(int x, int y) const
    {
        // GDI may batch drawing calls. Without the flush, the bits read directly from memory could
        // be older than the last drawing.
        GdiFlush();
        DWORD p = m_pBits[y * m_cx + x];
        // The bitmap holds a pixel as 0x00RRGGBB, a COLORREF is 0x00BBGGRR. Red is read as
        // 0x00FF0000 and returned as 0x000000FF, so the channels must be taken apart and rebuilt.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // the first and last rows with a pixel other than crBack, -1 when none
    std::pair<int, int> RowsInked(COLORREF crBack) const
    {
        int first = -1, last = -1;
        // The break leaves only the inner loop: one differing pixel settles a row, and the scan
        // goes on so that last ends at the lowest such row.
        for (int y = 0; y < m_cy; y++)
            for (int x = 0; x < m_cx; x++)
                if (At(x, y) != crBack) { if (first < 0) first = y; last = y; break; }
        return {first, last};
    }
    HDC Dc() const { return m_hdc; }
private:
    int m_cx, m_cy;
    HDC m_hdc;
    HBITMAP m_hbm;
    HGDIOBJ m_hOld;
    // Points into the DIB section's own memory, which goes away with m_hbm and is not freed
    // separately.
    DWORD* m_pBits = nullptr;
};

const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

TEST(Draw, Edges3D)
{
    const COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW), crLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF crBack = RGB(1, 2, 3);
    static const struct { bool bInset; } s_a[] = { {true}, {false} };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.bInset ? "inset" : "outset");
        Canvas cv(20, 12, crBack);
        // The right and bottom of a RECT are exclusive: this one covers x 2..11 and y 3..8, so
        // (11, 8) is its last pixel and (12, 9) is already outside.
        RECT rc = {2, 3, 12, 9};
        if (c.bInset) DRAW3DRECTINSET(cv.Dc(), &rc);
        else DRAW3DRECTOUTSET(cv.Dc(), &rc);
        // Inset puts the shadow at the top and left and the light at the bottom and right; outset
        // swaps the two.
        COLORREF crTL = c.bInset ? crShadow : crLight, crBR = c.bInset ? crLight : crShadow;
        EXPECT_EQ(cv.At(2, 3), crTL);        // top-left corner
        EXPECT_EQ(cv.At(6, 3), crTL);        // top edge
        EXPECT_EQ(cv.At(2, 6), crTL);        // left edge
        EXPECT_EQ(cv.At(11, 8), crBR);       // bottom-right corner, inside the rectangle
        EXPECT_EQ(cv.At(6, 8), crBR);
        EXPECT_EQ(cv.At(11, 5), crBR);
        EXPECT_EQ(cv.At(6, 5), crBack);      // the inside is not filled
        EXPECT_EQ(cv.At(12, 9), crBack);     // nothing outside
        EXPECT_EQ(cv.At(1, 3), crBack);
    }
}

TEST(Draw, TextNFCentresWrappedText)
{
    Canvas cv(80, 120, kGreen);
    HBRUSH hbr = CreateSolidBrush(kWhite);
    HGDIOBJ hOld = SelectObject(cv.Dc(), hbr);
    SetTextColor(cv.Dc(), kRed);
    SetBkMode(cv.Dc(), TRANSPARENT);
    SelectObject(cv.Dc(), GetStockObject(SYSTEM_FONT));
    RECT rc = {0, 10, 80, 110};
    const char* psz = "one two three four";   // breaks into several lines
    // DrawText itself applies DT_VCENTER only together with DT_SINGLELINE, so for wrapped text the
    // helper has to work out the vertical position. The -1 says that the text ends at its NUL.
    int cy = DRAWTEXTNF(cv.Dc(), &rc, psz, -1, DT_CENTER | DT_WORDBREAK | DT_VCENTER);
    EXPECT_GT(cy, 0);
    auto rows = cv.RowsInked(kGreen);
    EXPECT_EQ(rows.first, 10);               // the box is filled with the DC's white brush
    EXPECT_EQ(rows.second, 109);               // and nothing outside it
    EXPECT_EQ(cv.At(79, 109), kWhite);
    // Row 10 of cv becomes row 0 here, so the middle of the 100-row box is 50. The box is white
    // like this canvas, which leaves the text as the only ink.
    Canvas ink(80, 100, kWhite);             // the text alone, where it landed in the box
    BitBlt(ink.Dc(), 0, 0, 80, 100, cv.Dc(), 0, 10, SRCCOPY);
    rows = ink.RowsInked(kWhite);
    ASSERT_GE(rows.first, 0);
    int mid = (rows.first + rows.second) / 2;
    EXPECT_NEAR(mid, 50, 4);                 // centred in the box, not at its top
    EXPECT_GT(rows.second - rows.first, cy / 2);   // more than one line
    SelectObject(cv.Dc(), hOld);
    DeleteObject(hbr);
    EXPECT_EQ(DRAWTEXTNF(cv.Dc(), &rc, NULL, -1, 0), 0);
    // Left equals right: the rectangle has no width although it is 45 rows high, and nothing is to
    // be drawn.
    RECT rcEmpty = {5, 5, 5, 50};
    EXPECT_EQ(DRAWTEXTNF(cv.Dc(), &rcEmpty, psz, -1, 0), 0);
}

TEST(Draw, BitmapButtonStates)
{
    // the 8 x 6 red bitmap is centred on a 30 x 20 button: x 11..18, y 7..12
    static const struct { UINT state; int dx; bool bRed; const char* pszWhy; } s_a[] = {
        {0, 0, true, "normal"},
        {ODS_SELECTED, 1, true, "pressed: the picture moves by a pixel"},
        {ODS_DISABLED, 0, false, "disabled: greyed, not red"},
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszWhy);
        Canvas cv(40, 30, kWhite);
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_BUTTON;
        dis.hDC = cv.Dc();
        dis.rcItem = {0, 0, 30, 20};
        dis.itemState = c.state;
        EXPECT_TRUE(DRAWBITMAPBUTTON(Inst(), IDB_UT_RED_NAME, &dis));
        // dx shifts both axes. Pressed, the red corners are (12, 8) and (19, 13), while (11, 8)
        // and (12, 14) lie just outside the picture and must not be red.
        EXPECT_EQ(cv.At(11 + c.dx, 7 + c.dx) == kRed, c.bRed);
        EXPECT_EQ(cv.At(18 + c.dx, 12 + c.dx) == kRed, c.bRed);
        EXPECT_NE(cv.At(10 + c.dx, 7 + c.dx), kRed);
        EXPECT_NE(cv.At(11 + c.dx, 13 + c.dx), kRed);
        EXPECT_EQ(cv.At(3, 15), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(cv.At(35, 25), kWhite);
    }
    Canvas cv(40, 30, kWhite);
    DRAWITEMSTRUCT dis = {};
    dis.hDC = cv.Dc();
    dis.rcItem = {0, 0, 30, 20};
    // An unknown bitmap name returns FALSE, yet the button is not left unpainted; (15, 10) lies
    // where the picture would have been.
    EXPECT_FALSE(DRAWBITMAPBUTTON(Inst(), "NOSUCHBITMAP", &dis));
    EXPECT_EQ(cv.At(15, 10), GetSysColor(COLOR_BTNFACE));   // the face is still drawn
    EXPECT_FALSE(DRAWBITMAPBUTTON(Inst(), IDB_UT_RED_NAME, NULL));
}

// The faces here are Wine's own, which the test prefix holds: their metrics
// never depend on what the host has installed.
TEST(Draw, MatchingFont)
{
    // CreateFont takes a negative height as the em height, a positive one as the cell height and 0
    // as a default size, so each sign reaches the font mapper by another way.
    static const struct { const char* pszFace; int nHeight, nWidth, nWeight; } s_aCases[] = {
        { "Tahoma", -23, 0, FW_BOLD },
        { "Tahoma", 26, 0, FW_NORMAL },     // a cell height
        { "Tahoma", -20, 7, FW_NORMAL },    // a narrowed font stays narrowed
        { "Tahoma", 0, 0, FW_NORMAL },      // the default size
        { "Symbol", -20, 0, FW_NORMAL },    // em heights whose metrics round unevenly
        { "Wingdings", -8, 0, FW_NORMAL },
        { "Wingdings", -21, 0, FW_NORMAL },
        { "MS Sans Serif", -8, 0, FW_BOLD },    // an emboldened face's average width
        { "Small Fonts", -19, 0, FW_NORMAL },   // a bitmap face between its sizes
    };
    for (const auto& c : s_aCases) {
        Canvas from(10, 10, kWhite), to(10, 10, kWhite);
        HFONT hf = CreateFontA(c.nHeight, c.nWidth, 0, 0, c.nWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               0, 0, 0, 0, c.pszFace);
        ASSERT_TRUE(hf);
        HGDIOBJ hOld = SelectObject(from.Dc(), hf);
        TEXTMETRICA tmFrom;
        GetTextMetricsA(from.Dc(), &tmFrom);
        char szFace[LF_FACESIZE];
        // Asks for the face the font mapper really chose. With a substitute, the comparisons below
        // would be about another font than the row names.
        GetTextFaceA(from.Dc(), sizeof szFace, szFace);
        EXPECT_STREQ(szFace, c.pszFace) << "the test prefix lacks this face";
        HFONT hMatch = CREATEMATCHINGFONT(from.Dc(), to.Dc());
        ASSERT_TRUE(hMatch);
        HGDIOBJ hOldTo = SelectObject(to.Dc(), hMatch);
        TEXTMETRICA tmTo;
        GetTextMetricsA(to.Dc(), &tmTo);
        // What is compared is the metrics of the two realised fonts, each measured in its own DC,
        // not the sizes asked for.
        EXPECT_EQ(tmTo.tmHeight, tmFrom.tmHeight) << c.pszFace << " " << c.nHeight;
        EXPECT_EQ(tmTo.tmAscent, tmFrom.tmAscent) << c.pszFace << " " << c.nHeight;
        EXPECT_EQ(tmTo.tmAveCharWidth, tmFrom.tmAveCharWidth) << c.pszFace << " " << c.nHeight;
        EXPECT_EQ(tmTo.tmWeight, tmFrom.tmWeight) << c.pszFace << " " << c.nHeight;
        GetTextFaceA(to.Dc(), sizeof szFace, szFace);
        EXPECT_STREQ(szFace, c.pszFace);
        // Both fonts must be out of their DCs before they are deleted. The font returned by
        // CREATEMATCHINGFONT is the caller's to delete.
        SelectObject(to.Dc(), hOldTo);
        DeleteObject(hMatch);
        SelectObject(from.Dc(), hOld);
        DeleteObject(hf);
    }
    Canvas to(10, 10, kWhite);
    EXPECT_EQ(CREATEMATCHINGFONT(NULL, to.Dc()), nullptr);
}

// ---------------------------------------------------------------------------

class WindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = Inst();
        wc.lpszClassName = "OrvUtilTestWnd";
        RegisterClassA(&wc);
    }
    // Creates a borderless popup and records it for TearDown, even when creation failed and the
    // handle is NULL. Showing it does not activate it, so the focus stays where it was.
    HWND Make(int x, int y, int cx, int cy, HWND hwndOwner, bool bShow)
    {
        HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, "OrvUtilTestWnd", "", WS_POPUP, x, y, cx, cy,
                                 hwndOwner, NULL, Inst(), NULL);
        if (h && bShow) ShowWindow(h, SW_SHOWNOACTIVATE);
        m_aWnd.push_back(h);
        return h;
    }
    void TearDown() override
    {
        // Newest first, because destroying an owner also destroys the windows it owns. In the
        // other order, the handles of owned windows would be stale when their turn came.
        for (auto it = m_aWnd.rbegin(); it != m_aWnd.rend(); ++it) if (*it) DestroyWindow(*it);
    }
    static RECT WorkArea()
    {
        RECT rc;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &rc, 0);
        return rc;
    }
    // pumps messages for at most ms, counting the mouse moves that reach hwnd
    static int PumpCountingMoves(HWND hwnd, DWORD ms)
    {
        int n = 0;
        DWORD t0 = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        while (GetTickCount() - t0 < ms) {
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == hwnd && msg.message == WM_MOUSEMOVE) n++;
                // Timer callbacks run from DispatchMessage, so the thread's timers make progress
                // only while messages are pumped.
                DispatchMessageA(&msg);
            }
            // Waits for new input or 10 ms, whichever comes first, so the loop neither spins nor
            // sleeps far past its limit.
            MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
        }
        return n;
    }
    std::vector<HWND> m_aWnd;
};

TEST_F(WindowTest, CenterWindow)
{
    RECT rcWork = WorkArea();
    int cxWork = rcWork.right - rcWork.left, cyWork = rcWork.bottom - rcWork.top;
    HWND hwndOwner = Make(100, 120, 400, 300, NULL, true);
    HWND hwndHidden = Make(100, 120, 400, 300, NULL, false);
    static const struct { int nOwner; BOOL bScreen; int cx, cy; const char* pszWhy; } s_a[] = {
        {1, FALSE, 200, 100, "on the owner"},
        {1, TRUE, 200, 100, "on the screen although owned"},
        {0, FALSE, 200, 100, "no owner: on the screen"},
        {2, FALSE, 200, 100, "a hidden owner: on the screen"},
        {0, FALSE, 5000, 4000, "larger than the screen: top-left kept visible"},
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.pszWhy);
        // nOwner selects the owner: 1 the visible window, 2 the hidden one, 0 none. The two owners
        // have the same place and size, so only visibility can make their rows differ.
        HWND hwndOwnerHere = c.nOwner == 1 ? hwndOwner : c.nOwner == 2 ? hwndHidden : NULL;
        HWND h = Make(0, 0, c.cx, c.cy, hwndOwnerHere, false);
        ASSERT_TRUE(h);
        CENTERWINDOW(h, c.bScreen);
        RECT rc;
        GetWindowRect(h, &rc);
        // The expected place is worked out from the size the window really has, not from the size
        // asked for.
        int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
        int xWant, yWant;
        if (c.cx > cxWork) {
            xWant = rcWork.left;
            yWant = rcWork.top;
        } else if (c.nOwner == 1 && !c.bScreen) {
            // On the owner, a 200 x 100 window belongs at x = 100 + (400 - 200) / 2 = 200 and y =
            // 120 + (300 - 100) / 2 = 220.
            xWant = 100 + (400 - cx) / 2;
            yWant = 120 + (300 - cy) / 2;
        } else {
            xWant = rcWork.left + (cxWork - cx) / 2;
            yWant = rcWork.top + (cyWork - cy) / 2;
        }
        EXPECT_EQ(rc.left, xWant);
        EXPECT_EQ(rc.top, yWant);
    }
    CENTERWINDOW(NULL, FALSE);               // harmless
}

TEST_F(WindowTest, MouseMovesOnlyWhileCapturedAndHeld)
{
    HWND h = Make(50, 50, 200, 200, NULL, true);
    ASSERT_TRUE(h);
    PumpCountingMoves(h, 100);               // let the new window settle
    // not captured, button up: the timer fires and nothing is posted
    ASSERT_TRUE(GENERATEMOUSEMOVEWHILELBUTTONISDOWN(h, NULL, 20));
    // Pumping for 300 ms gives the 20 ms request ample time to fire, so a count of 0 is not just a
    // matter of looking too early.
    EXPECT_EQ(PumpCountingMoves(h, 300), 0);
    // captured but the button is up: still nothing
    SetCapture(h);
    ASSERT_TRUE(GENERATEMOUSEMOVEWHILELBUTTONISDOWN(h, NULL, 20));
    EXPECT_EQ(PumpCountingMoves(h, 300), 0);
    ReleaseCapture();
    EXPECT_FALSE(GENERATEMOUSEMOVEWHILELBUTTONISDOWN(NULL, NULL, 20));
}

// The button held down (injected input): one request gives one move, a second
// request before the first fires replaces it.
TEST_F(WindowTest, MouseMoveWhileHeld)
{
    HWND h = Make(50, 50, 200, 200, NULL, true);
    ASSERT_TRUE(h);
    SetCursorPos(150, 150);
    // Moving the cursor into the window can itself produce mouse moves; they are drained here so
    // that they are not counted later.
    PumpCountingMoves(h, 100);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    ASSERT_EQ(SendInput(1, &in, sizeof in), 1u);
    PumpCountingMoves(h, 100);
    // The high bit tells whether the button is down now. If the press did not arrive, the release
    // is still sent before the skip.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(1, &in, sizeof in);
        GTEST_SKIP() << "injected button state not visible here";
    }
    SetCapture(h);
    ASSERT_TRUE(GENERATEMOUSEMOVEWHILELBUTTONISDOWN(h, NULL, 200));
    ASSERT_TRUE(GENERATEMOUSEMOVEWHILELBUTTONISDOWN(h, h, 20));
    // 500 ms outlasts both delays. If the first request survived the second, its move at 200 ms
    // would make the count 2.
    int n = PumpCountingMoves(h, 500);
    EXPECT_EQ(n, 1);
    ReleaseCapture();
    // Injected input acts on the whole desktop, so the button has to be released again before
    // other tests run.
    in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
    PumpCountingMoves(h, 50);
}

} // namespace
