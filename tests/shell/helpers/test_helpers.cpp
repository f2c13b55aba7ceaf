// The shared small helpers: drawing on memory DCs, button presses checked in
// the message queue, the list-box pair line on real list boxes, local heaps.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "shell/helpers/helpers.h"
#include "shell/dialogs/pairline.h"

static const COLORREF s_crWhite = RGB(255, 255, 255);
static const COLORREF s_crBlack = RGB(0, 0, 0);

// A white 32-bit DIB in a memory DC.
class Canvas {
public:
    Canvas(int cx, int cy) : m_cx(cx), m_cy(cy)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = cx;
        // A negative height makes a top-down bitmap, so pixel (x, y) is m_pBits[y * m_cx + x]. At
        // 32 bits per pixel the rows have no padding, which that index also needs.
        bmi.bmiHeader.biHeight = -cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        m_hdc = CreateCompatibleDC(NULL);
        m_hbm = CreateDIBSection(m_hdc, &bmi, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
        // The DC's first bitmap is kept because m_hbm has to be selected out again before it can
        // be deleted, as the destructor does.
        m_hbmOld = SelectObject(m_hdc, m_hbm);
        // The bits of a new DIB section start at zero, which reads as black, so the canvas has to
        // be whitened before anything is drawn.
        PatBlt(m_hdc, 0, 0, cx, cy, WHITENESS);
    }
    ~Canvas()
    {
        SelectObject(m_hdc, m_hbmOld);
        DeleteObject(m_hbm);
        DeleteDC(m_hdc);
    }
    HDC Dc() const { return m_hdc; }
    bool IsBlack(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch. Without the flush the bits read here could
        // be older than the last call.
        GdiFlush();
        // The top byte of a 32-bit pixel carries no colour, so it is masked off before the
        // comparison.
        return (m_pBits[y * m_cx + x] & 0xFFFFFF) == 0;
    }
    bool AnyBlackIn(int x0, int y0, int x1, int y1) const     // inclusive
    {
        // Coordinates outside the bitmap are skipped rather than read, so a caller may pass an
        // area that reaches over an edge.
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if (x >= 0 && y >= 0 && x < m_cx && y < m_cy && IsBlack(x, y))
                    return true;
        return false;
    }
    std::vector<DWORD> Pixels() const
    {
        GdiFlush();
        return std::vector<DWORD>(m_pBits, m_pBits + m_cx * m_cy);
    }
    // The bounding box of the black pixels; empty when there are none.
    RECT BlackBounds() const
    {
        // The box starts inside out, so the first black pixel sets all four sides. Right and
        // bottom are exclusive: a single pixel at (15, 15) gives {15, 15, 16, 16}. Since a black
        // pixel makes right at least 1, a right still at 0 means that there was none.
        RECT rc = { m_cx, m_cy, 0, 0 };
        for (int y = 0; y < m_cy; y++)
            for (int x = 0; x < m_cx; x++)
                if (IsBlack(x, y)) {
                    if (x < rc.left) rc.left = x;
                    if (y < rc.top) rc.top = y;
                    if (x + 1 > rc.right) rc.right = x + 1;
                    if (y + 1 > rc.bottom) rc.bottom = y + 1;
                }
        if (rc.right == 0)
            SetRectEmpty(&rc);
        return rc;
    }
    int CountBlack() const
    {
        int n = 0;
        for (int y = 0; y < m_cy; y++)
            for (int x = 0; x < m_cx; x++)
                n += IsBlack(x, y);
        return n;
    }

private:
    int m_cx, m_cy;
    HDC m_hdc;
    HBITMAP m_hbm;
    HGDIOBJ m_hbmOld;
    DWORD* m_pBits = nullptr;
};

// Returning an AssertionResult instead of a bool lets EXPECT_TRUE print both rectangles when they
// differ.
static ::testing::AssertionResult IsRect(const RECT& rc, int l, int t, int r, int b)
{
    if (rc.left == l && rc.top == t && rc.right == r && rc.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << rc.left << "," << rc.top << "," << rc.right
                                         << "," << rc.bottom << "}, want {" << l << "," << t << ","
                                         << r << "," << b << "}";
}

// ---- DrawXorFrame

TEST(DrawXorFrame, InvertsAThickFrameAndErasesItWhenDrawnAgain)
{
    Canvas cv(80, 60);
    PatBlt(cv.Dc(), 40, 0, 40, 60, BLACKNESS);          // the right half black: both inversions show
    // Kept to compare every pixel after the second drawing. The pen and brush read next serve to
    // show that DrawXorFrame selects the DC's earlier objects back.
    std::vector<DWORD> before = cv.Pixels();
    HGDIOBJ hpenBefore = GetCurrentObject(cv.Dc(), OBJ_PEN);
    HGDIOBJ hbrBefore = GetCurrentObject(cv.Dc(), OBJ_BRUSH);

    // The right edge runs along x = 60, which is 10 + 50, and the 3-pixel pen covers one pixel on
    // either side of that line. The top edge and the inside are probed on both halves, because an
    // inversion looks different on white and on black.
    DrawXorFrame(cv.Dc(), 10, 10, 50, 30);               // rectangle (10,10)-(61,41)
    EXPECT_TRUE(cv.IsBlack(20, 10)) << "white under the top edge turns black";
    EXPECT_TRUE(cv.IsBlack(20, 11)) << "the pen is 3 pixels wide";
    EXPECT_FALSE(cv.IsBlack(50, 10)) << "black under the top edge turns white";
    EXPECT_TRUE(cv.IsBlack(10, 25)) << "left edge";
    EXPECT_FALSE(cv.IsBlack(60, 25)) << "right edge on black, at left + width";
    EXPECT_FALSE(cv.IsBlack(25, 25)) << "the inside is not filled";
    EXPECT_TRUE(cv.IsBlack(55, 25)) << "the inside is not filled";
    EXPECT_FALSE(cv.IsBlack(20, 5)) << "outside";

    // R2_COPYPEN is the mode a new DC has, so DrawXorFrame must put the drawing mode back after
    // inverting.
    EXPECT_EQ(GetROP2(cv.Dc()), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(cv.Dc(), OBJ_PEN), hpenBefore);
    EXPECT_EQ(GetCurrentObject(cv.Dc(), OBJ_BRUSH), hbrBefore);

    DrawXorFrame(cv.Dc(), 10, 10, 50, 30);
    EXPECT_TRUE(cv.Pixels() == before) << "drawing the frame again must erase it exactly";
}

// ---- FillPrintRect

static const struct {
    const char* pszCase;
    int nLeft, nTop, nRight, nBottom;
    // The pixels expected, with right and bottom exclusive. A side of length zero grows by one
    // pixel towards larger coordinates: a height from 9 to 9 fills row 9 only and gives {5, 9, 20,
    // 10}.
    RECT rcWant;
} s_aFillCases[] = {
    { "in order",           5, 6, 20, 12,   { 5, 6, 20, 12 } },
    { "right before left",  20, 6, 5, 12,   { 5, 6, 20, 12 } },
    { "bottom above top",   5, 12, 20, 6,   { 5, 6, 20, 12 } },
    { "both reversed",      20, 12, 5, 6,   { 5, 6, 20, 12 } },
    { "zero height",        5, 9, 20, 9,    { 5, 9, 20, 10 } },
    { "zero width",         7, 3, 7, 30,    { 7, 3, 8, 30 } },
    { "a point",            15, 15, 15, 15, { 15, 15, 16, 16 } },
    { "zero height, reversed", 20, 9, 5, 9, { 5, 9, 20, 10 } },
};

TEST(FillPrintRect, OrdersCornersAndWidensEmptySidesOnTheScreen)
{
    for (const auto& c : s_aFillCases) {
        // Each case needs a new white canvas, as the bounds would otherwise take in the earlier
        // fills.
        Canvas cv(40, 40);
        FillPrintRect(cv.Dc(), c.nLeft, c.nTop, c.nRight, c.nBottom);
        RECT rcWant = c.rcWant;
        EXPECT_TRUE(IsRect(cv.BlackBounds(), rcWant.left, rcWant.top, rcWant.right, rcWant.bottom)) << c.pszCase;
        // The bounds alone would also fit an outline. The count shows that the inside is black
        // too: 15 * 6 = 90 pixels for the first case.
        EXPECT_EQ(cv.CountBlack(), (rcWant.right - rcWant.left) * (rcWant.bottom - rcWant.top))
            << c.pszCase << ": solid";
    }
}

// Ten logical units to a pixel: a one-unit line is less than a pixel and must
// still show one pixel; with y upwards the reversed corners are still filled.
static const struct {
    const char* pszCase;
    int nViewportY;             // the y extent of the viewport, 40 or -40 (y up from the bottom)
    int nLeft, nTop, nRight, nBottom;
    // With y upwards the pixel row is 40 - y / 10, so y 300 and 100 become rows 10 and 30. A zero
    // height at y 100 falls on 30, and the line takes the one row above it, 29 to 30.
    RECT rcWant;                // in pixels
} s_aMappedFillCases[] = {
    { "zero height",         40, 50, 100, 250, 100,  { 5, 10, 25, 11 } },
    { "zero width",          40, 120, 0, 120, 300,   { 12, 0, 13, 30 } },
    { "whole pixels",        40, 100, 100, 200, 300, { 10, 10, 20, 30 } },
    { "y up, zero height",  -40, 50, 100, 250, 100,  { 5, 29, 25, 30 } },
    { "y up, reversed",     -40, 200, 300, 100, 100, { 10, 10, 20, 30 } },
};

TEST(FillPrintRect, KeepsAtLeastOnePixelInOtherMappingModes)
{
    for (const auto& c : s_aMappedFillCases) {
        Canvas cv(40, 40);
        // The default MM_TEXT mode ignores changes to the extents, so the mapping mode has to be
        // set before them.
        SetMapMode(cv.Dc(), MM_ANISOTROPIC);
        SetWindowExtEx(cv.Dc(), 400, 400, NULL);
        SetViewportExtEx(cv.Dc(), 40, c.nViewportY, NULL);
        if (c.nViewportY < 0)
            SetViewportOrgEx(cv.Dc(), 0, 40, NULL);
        FillPrintRect(cv.Dc(), c.nLeft, c.nTop, c.nRight, c.nBottom);
        RECT rcWant = c.rcWant;
        EXPECT_TRUE(IsRect(cv.BlackBounds(), rcWant.left, rcWant.top, rcWant.right, rcWant.bottom)) << c.pszCase;
    }
}

// A metafile is not a display and takes the printer escape: the recording
// holds one pattern rectangle with the ordered corners and black style.
static int CALLBACK FindPatternRect(HDC, HANDLETABLE*, METARECORD* pRec, int, LPARAM lParam)
{
    // An escape record holds the escape number in rdParm[0], the byte count in rdParm[1] and the
    // data from rdParm[2] on. rdSize counts the words of the whole record, including the 6 bytes
    // of size and function in front, so it is doubled before it is compared with bytes.
    const size_t cbPrefix = 2 * sizeof(WORD);       // the escape number and the data size
    if (pRec->rdFunction == META_ESCAPE && pRec->rdParm[0] == DRAWPATTERNRECT
        && pRec->rdParm[1] == sizeof(DRAWPATRECT) && pRec->rdSize * 2 >= 6 + cbPrefix + sizeof(DRAWPATRECT)) {
        std::vector<DRAWPATRECT>* pv = (std::vector<DRAWPATRECT>*)lParam;
        DRAWPATRECT dpr;
        // The record is only sure to be aligned to words, so the structure is copied out instead
        // of being read in place.
        memcpy(&dpr, &pRec->rdParm[2], sizeof dpr);
        pv->push_back(dpr);
    }
    // A nonzero result continues the enumeration, so a second rectangle would be found too and
    // fail the size check.
    return 1;
}

TEST(FillPrintRect, UsesThePatternEscapeWhereTheDeviceHasIt)
{
    // The corners as passed, then the position and size expected in the record: 30 and 4 are put
    // in order as x 4 with a width of 26, and the zero height becomes 1.
    static const struct { int nLeft, nTop, nRight, nBottom; int x, y, cx, cy; } s_aCases[] = {
        { 30, 20, 4, 20,    4, 20, 26, 1 },
        { 5, 40, 9, 10,     5, 10, 4, 30 },
    };
    for (const auto& c : s_aCases) {
        HDC hdcMeta = CreateMetaFile(NULL);
        ASSERT_NE(hdcMeta, (HDC)NULL);
        ASSERT_NE(GetDeviceCaps(hdcMeta, TECHNOLOGY), DT_RASDISPLAY);
        FillPrintRect(hdcMeta, c.nLeft, c.nTop, c.nRight, c.nBottom);
        HMETAFILE hmf = CloseMetaFile(hdcMeta);
        ASSERT_NE(hmf, (HMETAFILE)NULL);

        std::vector<DRAWPATRECT> v;
        HDC hdcScreen = GetDC(NULL);
        EnumMetaFile(hdcScreen, hmf, FindPatternRect, (LPARAM)&v);
        ReleaseDC(NULL, hdcScreen);
        DeleteMetaFile(hmf);
        // This check is fatal because the lines below read v[0].
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].ptPosition.x, c.x);
        EXPECT_EQ(v[0].ptPosition.y, c.y);
        EXPECT_EQ(v[0].ptSize.x, c.cx);
        EXPECT_EQ(v[0].ptSize.y, c.cy);
        EXPECT_EQ(v[0].wStyle, 0) << "black";
    }
}

// ---- window geometry

// One visible top-level window for every test here: destroying a shown
// window costs seconds under Wine, so tests add children and remove them.
static HWND s_hwndProbe;

static LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class ProbeEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (s_hwndProbe)
            DestroyWindow(s_hwndProbe);
        s_hwndProbe = NULL;
    }
};
// Registered while the statics are set up, before the tests run. gtest owns the object and calls
// TearDown after the last test, so nothing here deletes it.
[[maybe_unused]] static ::testing::Environment* const s_pProbeEnv = ::testing::AddGlobalTestEnvironment(new ProbeEnvironment);

static HWND ProbeWindowHandle()
{
    // Created on first use and then shared, so a run that needs no window opens none. After a
    // failed creation the handle stays NULL and the next call tries again.
    if (!s_hwndProbe) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = ProbeProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "MolvHelperProbe";
        RegisterClass(&wc);
        s_hwndProbe = CreateWindow("MolvHelperProbe", "probe", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                   40, 30, 320, 240, NULL, NULL, GetModuleHandle(NULL), NULL);
    }
    return s_hwndProbe;
}

class ProbeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hwnd = ProbeWindowHandle();
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs,
        // which is why it checks m_hwnd.
        ASSERT_NE(m_hwnd, (HWND)NULL) << "no window: is a display there?";
        DrainCommands();
    }
    void TearDown() override
    {
        if (!m_hwnd)
            return;
        // Each pass asks for the first child afresh, since the one found before is gone. The loop
        // ends when no child is left.
        while (HWND hwndChild = GetWindow(m_hwnd, GW_CHILD))
            DestroyWindow(hwndChild);
        // A test that disables the window and then stops at an ASSERT would otherwise leave it
        // disabled for the following tests.
        EnableWindow(m_hwnd, TRUE);
        DrainCommands();
    }
    HWND AddChild(const char* pszClass, const char* pszText, DWORD dwStyle, int id,
                  int x = 0, int y = 0, int cx = 60, int cy = 20)
    {
        // For a child window the menu argument carries the control id.
        return CreateWindow(pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, x, y, cx, cy,
                            m_hwnd, (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
    }
    // The WM_COMMAND messages posted to the window, in order: {id, notification, control}.
    struct Posted { int id; int nCode; HWND hwndCtl; };
    std::vector<Posted> TakeCommands()
    {
        std::vector<Posted> v;
        MSG msg;
        // PeekMessage does not wait, so an empty queue ends the loop, and the limit of 100 ends it
        // if messages keep coming. A WM_COMMAND that is sent goes straight to the window procedure
        // and is not collected here.
        for (int i = 0; i < 100 && PeekMessage(&msg, m_hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE); i++)
            v.push_back({ LOWORD(msg.wParam), HIWORD(msg.wParam), (HWND)msg.lParam });
        return v;
    }
    void DrainCommands() { TakeCommands(); }

    HWND m_hwnd = NULL;
};

// A second name for the same fixture, so that these tests form a suite of their own.
typedef ProbeWindow WindowRects;

TEST_F(WindowRects, AnswerAChildsKnownGeometry)
{
    // A static control without a border has equal window and client sizes, so one set of numbers
    // serves both.
    HWND hwndChild = AddChild("STATIC", "", SS_LEFT, 1, 30, 40, 70, 25);
    ASSERT_NE(hwndChild, (HWND)NULL);
    EXPECT_EQ(GetClientWidth(hwndChild), 70);
    EXPECT_EQ(GetClientHeight(hwndChild), 25);
    RECT rcClient = ClientRectOf(hwndChild);
    EXPECT_TRUE(IsRect(rcClient, 0, 0, 70, 25));

    int x = 0, y = 0;
    ClientToScreenXY(m_hwnd, &x, &y);                   // the parent's client origin on the screen
    RECT rcWindow = WindowRectOf(hwndChild);
    EXPECT_TRUE(IsRect(rcWindow, x + 30, y + 40, x + 100, y + 65));

    // The child begins at (30, 40) in the parent, so 5 and -3 end up 35 and 37 from the parent's
    // origin.
    int x2 = 5, y2 = -3;
    ClientToScreenXY(hwndChild, &x2, &y2);
    EXPECT_EQ(x2, x + 35);
    EXPECT_EQ(y2, y + 37);
}

TEST(PointInRect, TakesTheLeftAndTopEdgesButNotTheRightAndBottom)
{
    static const struct { int x, y; BOOL bIn; } s_aPoints[] = {
        { 10, 20, TRUE }, { 29, 39, TRUE }, { 30, 25, FALSE }, { 15, 40, FALSE },
        { 9, 25, FALSE }, { 15, 19, FALSE }, { 20, 30, TRUE }, { -5, -5, FALSE },
    };
    // Right and bottom are exclusive, so (29, 39) is the last point inside and x = 30 or y = 40 is
    // already outside.
    const RECT rc = { 10, 20, 30, 40 };
    for (const auto& c : s_aPoints) {
        POINT pt = { c.x, c.y };
        EXPECT_EQ(!!PointInRect(rc, pt), !!c.bIn) << c.x << "," << c.y;
    }
}

// ---- button presses from keys

typedef ProbeWindow MnemonicToButton;

TEST_F(MnemonicToButton, PressesTheFirstButtonWithThatMnemonic)
{
    HWND hwndApply = AddChild("BUTTON", "&Apply", BS_PUSHBUTTON, 11);
    AddChild("BUTTON", "&Also", BS_PUSHBUTTON, 12);                  // later: never reached by 'a'
    AddChild("STATIC", "&Static", SS_LEFT, 13);                       // not a button
    HWND hwndQuit = AddChild("BUTTON", "Save && &Quit", BS_PUSHBUTTON, 14);
    AddChild("BUTTON", "R&&D", BS_PUSHBUTTON, 15);                     // shows "R&D": no mnemonic
    HWND hwndOff = AddChild("BUTTON", "&Off", BS_PUSHBUTTON, 16);
    EnableWindow(hwndOff, FALSE);
    HWND hwndUpper = AddChild("button", "&upper", BS_PUSHBUTTON, 17);
    AddChild("BUTTON", "No mnemonic", BS_PUSHBUTTON, 18);

    // A disabled button still counts as found, so 'o' gives TRUE with nothing posted. 's' finds
    // nothing: the mnemonic of "Save && &Quit" is the q, as a doubled ampersand is only a printed
    // one, and "&Static" is not a button. Case does not matter on either side, as 'A' and 'U'
    // show.
    static const struct { UINT ch; BOOL bFound; int idPosted; } s_aKeys[] = {
        { 'a', TRUE, 11 }, { 'A', TRUE, 11 }, { 's', FALSE, 0 }, { 'q', TRUE, 14 },
        { 'd', FALSE, 0 }, { 'o', TRUE, 0 }, { 'U', TRUE, 17 }, { 'n', FALSE, 0 },
        { '&', FALSE, 0 }, { 0, FALSE, 0 },
    };
    // Indexed by control id, so that a row's idPosted finds the handle expected in the message.
    HWND ahwnd[32] = {};
    ahwnd[11] = hwndApply; ahwnd[14] = hwndQuit; ahwnd[17] = hwndUpper;
    for (const auto& c : s_aKeys) {
        EXPECT_EQ(!!DlgMnemonicToButton(m_hwnd, c.ch), !!c.bFound) << (char)c.ch;
        std::vector<Posted> v = TakeCommands();
        if (c.idPosted) {
            ASSERT_EQ(v.size(), 1u) << (char)c.ch;
            EXPECT_EQ(v[0].id, c.idPosted);
            EXPECT_EQ(v[0].nCode, 0);
            EXPECT_EQ(v[0].hwndCtl, ahwnd[c.idPosted]);
        } else
            EXPECT_TRUE(v.empty()) << (char)c.ch << ": a disabled or missing button posts nothing";
    }
}

TEST_F(MnemonicToButton, TogglesAnAutomaticCheckBoxBeforePosting)
{
    HWND hwndMute = AddChild("BUTTON", "&Mute", BS_AUTOCHECKBOX, 21);
    HWND hwndSolo = AddChild("BUTTON", "&Solo", BS_CHECKBOX, 22);     // not automatic: left alone
    // A real click changes an automatic check box before the parent is told, but a posted
    // WM_COMMAND does not touch the button. DlgMnemonicToButton therefore has to switch the state
    // itself, and three presses show it going both ways.
    for (LRESULT nWant : { BST_CHECKED, BST_UNCHECKED, BST_CHECKED }) {
        ASSERT_TRUE(DlgMnemonicToButton(m_hwnd, 'm'));
        EXPECT_EQ(SendMessage(hwndMute, BM_GETCHECK, 0, 0), nWant);
        std::vector<Posted> v = TakeCommands();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].id, 21);
        EXPECT_EQ(v[0].hwndCtl, hwndMute);
    }
    ASSERT_TRUE(DlgMnemonicToButton(m_hwnd, 'S'));
    EXPECT_EQ(SendMessage(hwndSolo, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(TakeCommands().size(), 1u);
}

// A two-state control of the program's own that keeps its state behind the
// ChkBit state messages.
static LRESULT CALLBACK StateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state lives in the window's extra bytes at offset 0: WM_USER reads it and WM_USER + 1
    // stores wParam there.
    if (msg == WM_USER)
        return GetWindowLongPtr(hwnd, 0);
    if (msg == WM_USER + 1) {
        SetWindowLongPtr(hwnd, 0, (LONG_PTR)wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

typedef ProbeWindow KeyTableToButton;

TEST_F(KeyTableToButton, PressesListedEnabledControlsAndSwallowsTheRest)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = StateProc;
    // StateProc needs room for one LONG_PTR in each window. Without it, reading and writing at
    // offset 0 would fail.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvStateProbe";
    RegisterClass(&wc);

    HWND ahwnd[8] = {};
    ahwnd[4] = AddChild("BUTTON", "Select", BS_PUSHBUTTON, 4);
    ahwnd[5] = AddChild("BUTTON", "Test", BS_AUTOCHECKBOX, 5);
    EnableWindow(ahwnd[5], FALSE);
    ahwnd[6] = AddChild("BUTTON", "Check", BS_AUTOCHECKBOX, 6);
    ahwnd[7] = AddChild("MolvStateProbe", "", BS_AUTOCHECKBOX, 7);
    // The entry with key 0 ends the table. Key 'Z' names id 99, which no child has.
    static const DlgKeyButton s_aTable[] = { { 'S', 4 }, { 'T', 5 }, { 'C', 6 }, { 'B', 7 }, { 'Z', 99 }, { 0, 0 } };

    static const struct { UINT wKey; BOOL bListed; int idPosted; int idToggled; } s_aKeys[] = {
        { 'S', TRUE, 4, 0 },
        { 'T', TRUE, 0, 0 },        // disabled check box: TRUE, not toggled, nothing posted
        { 'C', TRUE, 6, 6 },
        { 'B', TRUE, 7, 7 },        // toggled through the state messages
        { 'Z', TRUE, 0, 0 },        // listed, but no such control
        { 'X', FALSE, 0, 0 },
        { 's', FALSE, 0, 0 },       // the table's keys are matched exactly
    };
    for (const auto& c : s_aKeys) {
        // The states are taken before the key is handled, so a row tests for a change, whatever
        // the earlier rows left behind.
        LRESULT nCheck = SendMessage(ahwnd[6], BM_GETCHECK, 0, 0);
        LRESULT nState = SendMessage(ahwnd[7], WM_USER, 0, 0);
        EXPECT_EQ(!!DlgKeyTableToButton(m_hwnd, c.wKey, s_aTable), !!c.bListed) << (char)c.wKey;
        std::vector<Posted> v = TakeCommands();
        if (c.idPosted) {
            ASSERT_EQ(v.size(), 1u) << (char)c.wKey;
            EXPECT_EQ(v[0].id, c.idPosted);
            EXPECT_EQ(v[0].nCode, 0);
            EXPECT_EQ(v[0].hwndCtl, ahwnd[c.idPosted]);
        } else
            EXPECT_TRUE(v.empty()) << (char)c.wKey;
        EXPECT_EQ(SendMessage(ahwnd[6], BM_GETCHECK, 0, 0) != nCheck, c.idToggled == 6) << (char)c.wKey;
        EXPECT_EQ(SendMessage(ahwnd[7], WM_USER, 0, 0) != nState, c.idToggled == 7) << (char)c.wKey;
        EXPECT_EQ(SendMessage(ahwnd[5], BM_GETCHECK, 0, 0), BST_UNCHECKED) << (char)c.wKey;
    }

    // a disabled window swallows every listed key
    EnableWindow(m_hwnd, FALSE);
    // Both keys name enabled buttons, so only the disabled parent can keep the commands back.
    for (UINT wKey : { 'S', 'C' })
        EXPECT_TRUE(DlgKeyTableToButton(m_hwnd, wKey, s_aTable));
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(SendMessage(ahwnd[6], BM_GETCHECK, 0, 0), BST_CHECKED) << "left as the 'C' row set it";
    EnableWindow(m_hwnd, TRUE);

    // A class cannot be unregistered while one of its windows exists, so this child goes now
    // instead of in TearDown.
    DestroyWindow(ahwnd[7]);
    UnregisterClass("MolvStateProbe", GetModuleHandle(NULL));
}

// ---- the list-box pair line

class PairLine : public ProbeWindow {
protected:
    void SetUp() override
    {
        ProbeWindow::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to
        // be asked for here before m_hwnd is used.
        if (HasFatalFailure())
            return;
        // The lists are 100 wide and start at 10 and 150, which leaves a gap from 110 to 150. The
        // first takes a single selection and the second several, so both kinds are drawn.
        m_hwndList1 = AddList(1, 10, LBS_NOTIFY);
        m_hwndList2 = AddList(2, 150, LBS_NOTIFY | LBS_EXTENDEDSEL);
        ASSERT_TRUE(m_hwndList1 && m_hwndList2);
        m_pLine = new CListBoxPairLine(PS_SOLID, 2, s_crBlack, s_crWhite);
        ListBoxPairLineAttach(m_pLine, m_hwnd, m_hwndList1, m_hwndList2);
    }
    void TearDown() override
    {
        // The lists go first, while the line object they are attached to still exists. Deleting it
        // earlier would leave the parent's properties pointing to freed memory.
        ProbeWindow::TearDown();
        delete m_pLine;
    }
    HWND AddList(int id, int x, DWORD dwStyle)
    {
        HWND hwnd = AddChild("LISTBOX", "", dwStyle | WS_VSCROLL | WS_BORDER, id, x, 10, 100, 120);
        // Forty items are more than a height of 120 can show, so the list scrolls and items can
        // lie out of view above or below.
        for (int i = 0; i < 40; i++) {
            char sz[16];
            wsprintf(sz, "item %d", i);
            SendMessage(hwnd, LB_ADDSTRING, 0, (LPARAM)sz);
        }
        return hwnd;
    }
    RECT ListRect(HWND hwndList)
    {
        RECT rc = WindowRectOf(hwndList);
        MapWindowPoints(NULL, m_hwnd, (POINT*)&rc, 2);
        return rc;
    }
    // The parent's y of the middle of an item shown in the list.
    int ItemMiddle(HWND hwndList, int nItem)
    {
        int nTop = (int)SendMessage(hwndList, LB_GETTOPINDEX, 0, 0);
        int cyItem = (int)SendMessage(hwndList, LB_GETITEMHEIGHT, 0, 0);
        // Rows are counted from the first one shown. If a row were 16 high, item 10 under top
        // index 8 would have its middle at 2 * 16 + 8 = 40 in the list. The mapping then adds the
        // list's position in the parent.
        POINT pt = { 0, (nItem - nTop) * cyItem + cyItem / 2 };
        MapWindowPoints(hwndList, m_hwnd, &pt, 1);
        return pt.y;
    }
    void Select(HWND hwndList, int nItem)
    {
        // LB_SETCURSEL is for single-selection lists. LB_SETSEL adds the item to those already
        // selected, which the cases with two items need.
        if (GetWindowLong(hwndList, GWL_STYLE) & LBS_EXTENDEDSEL)
            SendMessage(hwndList, LB_SETSEL, TRUE, nItem);
        else
            SendMessage(hwndList, LB_SETCURSEL, nItem, 0);
    }

    HWND m_hwndList1 = NULL, m_hwndList2 = NULL;
    CListBoxPairLine* m_pLine = nullptr;
};

TEST_F(PairLine, AttachSpansTheGapAndStoresTheObjectInTheParent)
{
    RECT rc1 = ListRect(m_hwndList1), rc2 = ListRect(m_hwndList2);
    EXPECT_TRUE(IsRect(m_pLine->m_rcGap, rc1.right, rc1.top, rc2.left, rc1.bottom));

    // The pointer is kept in two properties, the upper 32 bits in one and the lower 32 in the
    // other, and has to be put together from both.
    UINT_PTR uHigh = (UINT_PTR)GetProp(m_hwnd, "CListBoxPairLine_this_segment");
    UINT_PTR uLow = (UINT_PTR)GetProp(m_hwnd, "CListBoxPairLine_this_offset");
    EXPECT_EQ((void*)((uHigh << 32) | uLow), (void*)m_pLine);
}

TEST_F(PairLine, GapUsesTheHigherTopAndTheLowerBottom)
{
    CListBoxPairLine line(PS_DOT, 1, s_crBlack, s_crWhite);
    // The second list now spans 30 to 180 and the first 10 to 130, so the gap must run from 10 to
    // 180.
    MoveWindow(m_hwndList2, 150, 30, 100, 150, FALSE);      // lower top and lower bottom
    ListBoxPairLineAttach(&line, m_hwnd, m_hwndList1, m_hwndList2);
    RECT rc1 = ListRect(m_hwndList1), rc2 = ListRect(m_hwndList2);
    EXPECT_TRUE(IsRect(line.m_rcGap, rc1.right, rc1.top, rc2.left, rc2.bottom));
    // The local line ends with this test while the lists live until TearDown, so the parent must
    // not keep pointing to it.
    ListBoxPairLineAttach(m_pLine, m_hwnd, m_hwndList1, m_hwndList2);   // the fixture's again
}

TEST_F(PairLine, ScrollingAListRepaintsTheGap)
{
    // Anything still waiting to be painted is cleared first, so that the update region read below
    // comes from the scroll.
    UpdateWindow(m_hwnd);
    ValidateRect(m_hwnd, NULL);
    SendMessage(m_hwndList1, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT rcUpdate;
    ASSERT_TRUE(GetUpdateRect(m_hwnd, &rcUpdate, FALSE));
    RECT rcBoth;
    // If adding the gap does not make the update rectangle larger, the gap lies inside it.
    UnionRect(&rcBoth, &rcUpdate, &m_pLine->m_rcGap);
    EXPECT_TRUE(EqualRect(&rcBoth, &rcUpdate)) << "the gap is in the update region";
    EXPECT_EQ(SendMessage(m_hwndList1, LB_GETTOPINDEX, 0, 0), 1) << "the list still scrolls";
}

TEST_F(PairLine, DestroyingAListRemovesTheParentsProperties)
{
    DestroyWindow(m_hwndList2);
    EXPECT_EQ(GetProp(m_hwnd, "CListBoxPairLine_this_segment"), (HANDLE)NULL);
    EXPECT_EQ(GetProp(m_hwnd, "CListBoxPairLine_this_offset"), (HANDLE)NULL);
    SendMessage(m_hwndList1, WM_VSCROLL, SB_LINEDOWN, 0);       // no object now: nothing to repaint
    EXPECT_EQ(SendMessage(m_hwndList1, LB_GETTOPINDEX, 0, 0), 1);
}

// Where each stroke of the connector must be: a horizontal stroke beside a
// shown item, the vertical stroke between the two ys, an end clamped to the
// list's edge for an item out of view, and nothing when no item shows.
enum PairSide { SHOWN, ABOVE, BELOW, NOSEL };

static const struct {
    const char* pszCase;
    int nSel1, nTop1;               // the first list: selection (-1 none) and top index
    // A selected item in view is preferred to one scrolled out above: with 1 and 10 selected and 8
    // on top, the line goes to 10. With 1 and 3 selected and 10 on top none is in view, and the
    // end is clamped to the top edge.
    int nSel2a, nSel2b, nTop2;      // the second list (extended): up to two selected items
    PairSide side1, side2;          // where the item the line goes to lies
    int nItem1, nItem2;             // that item, when shown
} s_aPairCases[] = {
    { "both shown",                  2, 0,   5, -1, 0,   SHOWN, SHOWN, 2, 5 },
    { "second scrolled out below",   2, 0,  30, -1, 0,   SHOWN, BELOW, 2, -1 },
    { "first scrolled out above",    1, 10, 10, -1, 8,   ABOVE, SHOWN, -1, 10 },
    { "both out of view",            1, 10, 35, -1, 0,   ABOVE, BELOW, -1, -1 },
    { "no selection in the first",  -1, 0,   5, -1, 0,   NOSEL, SHOWN, -1, 5 },
    { "no selection in the second",  2, 0,  -1, -1, 0,   SHOWN, NOSEL, 2, -1 },
    { "first selected above, next shown", 3, 0, 1, 10, 8, SHOWN, SHOWN, 3, 10 },
    { "every selected item above",   3, 0,   1, 3, 10,   SHOWN, ABOVE, 3, -1 },
};

TEST_F(PairLine, DrawsToTheShownItemsAndClampsTheOthersToTheListEdge)
{
    const RECT rcGap = m_pLine->m_rcGap;
    const int xMid = (rcGap.left + rcGap.right) / 2;
    const RECT rc1 = ListRect(m_hwndList1), rc2 = ListRect(m_hwndList2);
    RECT rcClient = ClientRectOf(m_hwnd);

    for (const auto& c : s_aPairCases) {
        SendMessage(m_hwndList1, LB_SETCURSEL, (WPARAM)-1, 0);
        SendMessage(m_hwndList2, LB_SETSEL, FALSE, -1);
        if (c.nSel1 >= 0) Select(m_hwndList1, c.nSel1);
        if (c.nSel2a >= 0) Select(m_hwndList2, c.nSel2a);
        if (c.nSel2b >= 0) Select(m_hwndList2, c.nSel2b);
        // Selecting an item can scroll it into view, so the top index is set after the selections.
        SendMessage(m_hwndList1, LB_SETTOPINDEX, c.nTop1, 0);
        SendMessage(m_hwndList2, LB_SETTOPINDEX, c.nTop2, 0);

        int y1 = c.side1 == SHOWN ? ItemMiddle(m_hwndList1, c.nItem1) : c.side1 == ABOVE ? rc1.top : rc1.bottom;
        int y2 = c.side2 == SHOWN ? ItemMiddle(m_hwndList2, c.nItem2) : c.side2 == ABOVE ? rc2.top : rc2.bottom;
        if (c.side1 == SHOWN) {
            // An item at the very edge could not be told from a clamped end, so the middle must
            // lie more than 4 pixels inside the list.
            ASSERT_TRUE(y1 > rc1.top + 4 && y1 < rc1.bottom - 4) << c.pszCase << ": set-up";
        }
        if (c.side2 == SHOWN) {
            ASSERT_TRUE(y2 > rc2.top + 4 && y2 < rc2.bottom - 4) << c.pszCase << ": set-up";
        }

        Canvas cv(rcClient.right, rcClient.bottom);
        HGDIOBJ hpenBefore = GetCurrentObject(cv.Dc(), OBJ_PEN);
        ListBoxPairLineDraw(m_pLine, cv.Dc(), m_hwndList1, m_hwndList2);
        EXPECT_EQ(GetCurrentObject(cv.Dc(), OBJ_PEN), hpenBefore) << c.pszCase;

        // Both lists need a selection and at least one end must be in view. The case "both out of
        // view" has two selections and still draws nothing.
        bool bDrawn = c.side1 != NOSEL && c.side2 != NOSEL && (c.side1 == SHOWN || c.side2 == SHOWN);
        if (!bDrawn) {
            EXPECT_EQ(cv.CountBlack(), 0) << c.pszCase;
            continue;
        }
        // The strip stops 3 pixels short of the middle, so the 2-pixel vertical stroke is not
        // taken for a horizontal one. A clamped end has no horizontal stroke, only the vertical
        // one running to the list's edge.
        EXPECT_EQ(cv.AnyBlackIn(rcGap.left, 0, xMid - 3, rcClient.bottom - 1), c.side1 == SHOWN)
            << c.pszCase << ": horizontal stroke on the first list's side";
        EXPECT_EQ(cv.AnyBlackIn(xMid + 3, 0, rcGap.right, rcClient.bottom - 1), c.side2 == SHOWN)
            << c.pszCase << ": horizontal stroke on the second list's side";
        if (c.side1 == SHOWN) {
            EXPECT_TRUE(cv.AnyBlackIn(rcGap.left, y1 - 1, rcGap.left + 1, y1 + 1)) << c.pszCase << ": from the gap's left";
        }
        if (c.side2 == SHOWN) {
            EXPECT_TRUE(cv.AnyBlackIn(rcGap.right - 2, y2 - 1, rcGap.right - 1, y2 + 1)) << c.pszCase << ": to the gap's right";
        }

        int yLow = y1 < y2 ? y1 : y2, yHigh = y1 < y2 ? y2 : y1;
        // Two pixels at each end are left out to allow for the pen's width, and the checks after
        // the loop begin 3 pixels beyond the ends for the same reason.
        for (int y = yLow + 2; y <= yHigh - 2; y++)
            ASSERT_TRUE(cv.AnyBlackIn(xMid - 1, y, xMid + 1, y)) << c.pszCase << ": vertical stroke at y " << y;
        EXPECT_FALSE(cv.AnyBlackIn(xMid - 2, yHigh + 3, xMid + 2, rcClient.bottom - 1))
            << c.pszCase << ": the vertical stroke ends at " << yHigh;
        EXPECT_FALSE(cv.AnyBlackIn(xMid - 2, 0, xMid + 2, yLow - 3))
            << c.pszCase << ": the vertical stroke starts at " << yLow;
    }
}

TEST_F(PairLine, WithoutAnObjectNothingHappens)
{
    // Both lists have a selected item in view, so only the missing object can be the reason for an
    // empty canvas.
    Select(m_hwndList1, 1);
    Select(m_hwndList2, 1);
    RECT rcClient = ClientRectOf(m_hwnd);
    Canvas cv(rcClient.right, rcClient.bottom);
    ListBoxPairLineDraw(NULL, cv.Dc(), m_hwndList1, m_hwndList2);
    ListBoxPairLineAttach(NULL, m_hwnd, m_hwndList1, m_hwndList2);
    EXPECT_EQ(cv.CountBlack(), 0);
    UINT_PTR uLow = (UINT_PTR)GetProp(m_hwnd, "CListBoxPairLine_this_offset");
    EXPECT_EQ((DWORD)uLow, (DWORD)(UINT_PTR)m_pLine) << "the attached object stays";
}
