// The status line: texts cut to fit, alignment, escape mode and its blinking,
// CheckEscape, and the full-window child that takes the frame's place.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "support/framefixture.h"
#include "support/screenshot.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "app/frame/statusline.h"

// A real frame is built for the tests that need windows, and the status line is then read back as
// the user would see it: text, alignment bits, text colour, even pixels. Text goes in through
// MsgLine or SetEscapeText; escape mode lies between BeginEscapeMode and EndEscapeMode and changes
// focus, alignment and the MDI client as well. RunFullWindowChild with a class name runs a message
// loop of its own until it is called with NULL or its window is gone. The window handles are
// globals, so a CTestFrame has to be constructed before they are used.
static std::string LineText()
{
    char sz[1024] = "";
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    return sz;
}

// The alignment is kept in the window's style; the mask removes the other style bits so that the
// result compares directly with the MSGLINE constants.
static int LineAlign()
{
    return (int)(GetWindowLong(g_hwndMsgLine, GWL_STYLE) & MSGLINE_ALIGNMASK);
}

// FormatMsgLineV takes a va_list, which only a function with variable arguments can build; this
// wrapper exists for that.
static void FormatInto(char* pszBuf, int cch, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatMsgLineV(pszBuf, cch, pszFormat, args);
    va_end(args);
}

// The row with 255 characters still fits with its closing zero, the one with 256 loses its last
// character. Eight spare bytes behind the buffer are filled with '#', so a zero written one place
// too far shows up.
TEST(StatusLine, FormatCutsWhatDoesNotFit)
{
    static const struct { size_t nLen; size_t nKept; } s_aCases[] = {
        { 10, 10 }, { 254, 254 }, { 255, 255 }, { 256, 255 }, { 5000, 255 },
    };
    for (const auto& c : s_aCases) {
        std::string sArg(c.nLen, 'x');
        char szBuf[MSGLINE_CCH + 8];
        memset(szBuf, '#', sizeof szBuf);
        FormatInto(szBuf, MSGLINE_CCH, "%s", sArg.c_str());
        EXPECT_EQ(strlen(szBuf), c.nKept) << c.nLen;
        EXPECT_EQ(szBuf[MSGLINE_CCH], '#') << "wrote past the buffer for " << c.nLen;
    }
}

TEST(StatusLine, TextsAndAlignment)
{
    CTestFrame frame;
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);

    MsgLine("Track %d of %d", 3, 16);
    EXPECT_EQ(LineText(), "Track 3 of 16");
    EXPECT_EQ(LineAlign(), MSGLINE_LEFT);

    // An empty text and NULL both bring back the idle text, which is set to the right, while
    // ordinary messages are set to the left.
    MsgLine("");
    EXPECT_EQ(LineText(), "Molveran Music Software");
    EXPECT_EQ(LineAlign(), MSGLINE_RIGHT);

    // a text too long for the line is cut, and the program goes on
    std::string sLong(600, 'a');
    MsgLine("%s", sLong.c_str());
    EXPECT_EQ(LineText(), std::string(MSGLINE_CCH - 1, 'a'));
    EXPECT_TRUE(IsWindow(frame.hwnd()));

    MsgLine(NULL);
    EXPECT_EQ(LineText(), "Molveran Music Software");
}

// While escape mode is on, the MDI client is disabled and the line has the focus, so keys arrive
// at the line and the document cannot be changed underneath a running job.
TEST(StatusLine, EscapeModeCentresAndRestores)
{
    CTestFrame frame;
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);
    BeginEscapeMode();
    EXPECT_TRUE(IsEscapeMode());
    EXPECT_EQ(LineText(), "Press ESCAPE to cancel. . . .");
    EXPECT_EQ(LineAlign(), MSGLINE_CENTRE);
    EXPECT_FALSE(IsWindowEnabled(g_hwndMDIClient));
    EXPECT_EQ(GetFocus(), g_hwndMsgLine);

    // The text is appended directly to the prompt, so the caller supplies the separating blank.
    SetEscapeText(" 40% done");
    EXPECT_EQ(LineText(), "Press ESCAPE to cancel. . . . 40% done");
    // An ordinary message during escape mode replaces the text but must not pull the line back to
    // the left.
    MsgLine("Writing");
    EXPECT_EQ(LineAlign(), MSGLINE_CENTRE);

    // closing is refused while it is on
    SendMessage(frame.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame.hwnd()));

    EndEscapeMode();
    EXPECT_FALSE(IsEscapeMode());
    EXPECT_TRUE(IsWindowEnabled(g_hwndMDIClient));
    // Leaving brings back the idle text, not the "Writing" that was shown last.
    EXPECT_EQ(LineText(), "Molveran Music Software");
    EXPECT_EQ(LineAlign(), MSGLINE_RIGHT);
}

// Phase 0 is the hidden one, so only 4 to 0 and 0 to 1 change what is seen. The steady flag sends
// the phase straight to 1 and asks for a repaint only if it was not there yet.
TEST(StatusLine, BlinkPhases)
{
    // shows for four ticks and vanishes for one; repaints only on the two changes
    static const struct { int nPhase; BOOL bSteady; int nNext; BOOL bRedraw; } s_aTicks[] = {
        { 1, FALSE, 2, FALSE }, { 2, FALSE, 3, FALSE }, { 3, FALSE, 4, FALSE },
        { 4, FALSE, 0, TRUE },  { 0, FALSE, 1, TRUE },
        { 3, TRUE, 1, TRUE },   { 0, TRUE, 1, TRUE },   { 1, TRUE, 1, FALSE },
    };
    for (const auto& t : s_aTicks) {
        // Starting from the opposite of the expected value catches a call that does not set the
        // flag.
        BOOL bRedraw = !t.bRedraw;
        EXPECT_EQ(NextEscapeBlink(t.nPhase, t.bSteady, &bRedraw), t.nNext) << t.nPhase << t.bSteady;
        EXPECT_EQ(bRedraw, t.bRedraw) << t.nPhase << t.bSteady;
    }
}

TEST(StatusLine, CheckEscape)
{
    CTestFrame frame;
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);
    MSG msg;
    // outside escape mode nothing is pumped
    PostMessage(g_hwndMsgLine, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(CheckEscape());
    // The key must still be in the queue, and PM_REMOVE takes it out; left there, it would cancel
    // the escape mode that begins next.
    EXPECT_TRUE(PeekMessage(&msg, g_hwndMsgLine, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));

    BeginEscapeMode();
    // Escape, Return and Space cancel, but only when sent to the line. Another key, or Escape for
    // the MDI client, is passed on to its window without cancelling.
    static const struct { BOOL bToLine; WPARAM vk; BOOL bCancel; } s_aKeys[] = {
        { TRUE, VK_ESCAPE, TRUE }, { TRUE, VK_RETURN, TRUE }, { TRUE, VK_SPACE, TRUE },
        { TRUE, 'A', FALSE }, { FALSE, VK_ESCAPE, FALSE },
    };
    for (const auto& k : s_aKeys) {
        PostMessage(k.bToLine ? g_hwndMsgLine : g_hwndMDIClient, WM_KEYDOWN, k.vk, 0);
        EXPECT_EQ(CheckEscape(), k.bCancel) << k.vk << k.bToLine;
        // either consumed or dispatched: nothing of it is left
        EXPECT_FALSE(PeekMessage(&msg, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << k.vk;
        // Empties the queue, so the next row's answer comes from its own key alone.
        CTestFrame::Pump();
    }
    EndEscapeMode();
}

static const UINT WMU_PROBE_END = WM_APP + 7;
// Filled in while the child is up. By the time RunFullWindowChild returns, menu and client are
// back and nothing of this could be seen.
static struct { BOOL bSawFlag; BOOL bMenuGone; BOOL bClientHidden; } s_seen;

// The probe is posted from WM_CREATE instead of run there, so the window is finished and the loop
// is running when the frame's state is recorded.
static LRESULT CALLBACK FullChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        PostMessage(hwnd, WMU_PROBE_END, 0, 0);
    if (msg == WMU_PROBE_END) {
        s_seen.bSawFlag = g_bFullWindowChild;
        s_seen.bMenuGone = GetMenu(g_hwndFrame) == NULL;
        s_seen.bClientHidden = !IsWindowVisible(g_hwndMDIClient);
        SendMessage(g_hwndFrame, WM_CLOSE, 0, 0);     // refused while it is up
        // NULL ends the loop started by the outer call with the class name, which then returns to
        // the test.
        RunFullWindowChild(NULL);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(StatusLine, FullWindowChildTakesTheFramesPlaceAndGivesItBack)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    HMENU hMenu = GetMenu(hwnd);

    // a class that does not exist changes nothing
    RunFullWindowChild("MolvNoSuchClass");
    EXPECT_EQ(GetMenu(hwnd), hMenu);
    EXPECT_TRUE(IsWindowVisible(g_hwndMDIClient));
    EXPECT_FALSE(g_bFullWindowChild);

    WNDCLASS wc = {};
    wc.lpfnWndProc = FullChildProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.lpszClassName = "MolvFullChildProbe";
    RegisterClass(&wc);
    s_seen = {};
    RunFullWindowChild("MolvFullChildProbe");
    EXPECT_TRUE(s_seen.bSawFlag);
    EXPECT_TRUE(s_seen.bMenuGone);
    EXPECT_TRUE(s_seen.bClientHidden);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(g_bFullWindowChild);
    EXPECT_EQ(GetMenu(hwnd), hMenu);
    EXPECT_TRUE(IsWindowVisible(g_hwndMDIClient));
    EXPECT_TRUE(IsWindowEnabled(g_hwndMDIClient));
    // Finds a child of the frame by its id; NULL means that none with this id outlived the run.
    EXPECT_EQ(GetDlgItem(hwnd, 100), (HWND)NULL);
}

TEST(StatusLine, TimerBlinksTheEscapeTextThroughTheFramesColours)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);
    BeginEscapeMode();
    // The frame sets the text colour in whatever device context it is handed, so one context is
    // kept for the whole test and asked afterwards.
    HDC hdc = GetDC(g_hwndMsgLine);
    COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    // The text is blue, or yellow where the button face itself is blue and blue text would vanish.
    COLORREF crShown = crFace == RGB(0, 0, 255) ? RGB(255, 255, 0) : RGB(0, 0, 255);
    // phases after each tick from 1: 2, 3, 4, 0 (hidden), 1
    static const int s_anPhases[] = { 2, 3, 4, 0, 1, 2 };
    for (int nPhase : s_anPhases) {
        // Sent directly, so a tick is finished when the call returns and the phase does not depend
        // on real time. The loop fetches no messages, so no real timer message gets in between.
        SendMessage(hwnd, WM_TIMER, 1, 0);
        EXPECT_EQ(g_nEscapeBlink, nPhase);
        HBRUSH hbr = (HBRUSH)SendMessage(hwnd, WM_CTLCOLORBTN, (WPARAM)hdc, (LPARAM)g_hwndMsgLine);
        EXPECT_EQ(hbr, g_hbrFace);
        // The hidden phase draws the text in its background colour; the text itself stays in the
        // window.
        EXPECT_EQ(GetTextColor(hdc), nPhase == 0 ? crFace : crShown) << nPhase;
    }
    // another timer id is not the frame's
    SendMessage(hwnd, WM_TIMER, 2, 0);
    EXPECT_EQ(g_nEscapeBlink, 2);
    // steady: shown at once and kept
    SetEscapeTextSteady();
    // Two ticks in a row: the first steady one goes to phase 1 and the second must stay there.
    SendMessage(hwnd, WM_TIMER, 1, 0);
    SendMessage(hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(g_nEscapeBlink, 1);
    ReleaseDC(g_hwndMsgLine, hdc);
    EndEscapeMode();
}

// The pixels in the status line from x rightwards that are not its background.
static int InkRightOf(int x)
{
    RECT rc;
    GetClientRect(g_hwndMsgLine, &rc);
    HDC hdc = GetDC(g_hwndMsgLine);
    // GetPixel returns colours as the display can show them, so the background is rounded the same
    // way before the comparison.
    COLORREF crFace = GetNearestColor(hdc, GetSysColor(COLOR_BTNFACE));
    int nInk = 0;
    for (int y = 0; y < rc.bottom; y++)
        for (int xi = x; xi < rc.right; xi++)
            nInk += GetPixel(hdc, xi, y) != crFace;
    ReleaseDC(g_hwndMsgLine, hdc);
    return nInk;
}

TEST(StatusLine, PaintsAllOfItsLongestText)
{
    CTestFrame frame(720, 400);
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);
    // 128 narrow characters that leave room on the line, then wide ones
    std::string sHead(128, 'i'), sText = sHead + std::string(MSGLINE_CCH - 1 - 128, 'W');
    HDC hdc = GetDC(g_hwndMsgLine);
    // The head is measured in the line's own font. The old font has to be selected again before
    // the device context is given back.
    HGDIOBJ hOld = SelectObject(hdc, (HFONT)SendMessage(g_hwndMsgLine, WM_GETFONT, 0, 0));
    SIZE sizeHead = {};
    GetTextExtentPoint32(hdc, sHead.c_str(), (int)sHead.size(), &sizeHead);
    SelectObject(hdc, hOld);
    ReleaseDC(g_hwndMsgLine, hdc);
    RECT rc;
    GetClientRect(g_hwndMsgLine, &rc);
    const int xAfterHead = sizeHead.cx + 2;
    // At least 40 pixels must remain to the right of the head, or the wide characters would have
    // no room to show and the last check would mean nothing.
    ASSERT_LT(xAfterHead + 40, rc.right) << "the narrow characters fill the line";

    MsgLine("%s", sHead.c_str());
    // Paints at once instead of when the queue is empty, so the pixels can be read on the next
    // line.
    UpdateWindow(g_hwndMsgLine);
    // The control for the check below: with the head alone this area is empty, so ink found there
    // later comes from characters after the 128th.
    EXPECT_EQ(InkRightOf(xAfterHead), 0) << "the head alone ends where it was measured";
    MsgLine("%s", sText.c_str());
    UpdateWindow(g_hwndMsgLine);
    EXPECT_EQ(LineText(), sText);
    EXPECT_GT(InkRightOf(xAfterHead), 0) << "the characters past the 128th are not drawn";
    for (int i = 0; i < 5; i++) {       // what is drawn reaches the screen
        CTestFrame::Pump();
        Sleep(40);
    }
    SaveScreenshot("status-line-255", frame.hwnd());
    MsgLine(NULL);
}

// How a full-window child ends without RunFullWindowChild(NULL) after its creation.
enum { FWC_ENDS_WHILE_MADE, FWC_DESTROYED, FWC_DESTROYED_BY_ANOTHER };
// Read by the window procedure during WM_CREATE, so it has to be set before RunFullWindowChild is
// called.
static int s_nFullChildEnd;
static HWND s_hwndFullChild;
static BOOL s_bLoopWatchdog;
static const UINT WMU_PROBE_DESTROY = WM_APP + 8;

// The first way ends the run from inside the window's creation, before its creator has even got
// the handle. The second posts its own destruction, so that it happens in the running loop. For
// the third nothing is done here; a timer destroys the window.
static LRESULT CALLBACK EndingChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        s_hwndFullChild = hwnd;
        if (s_nFullChildEnd == FWC_ENDS_WHILE_MADE)
            RunFullWindowChild(NULL);
        else if (s_nFullChildEnd == FWC_DESTROYED)
            PostMessage(hwnd, WMU_PROBE_DESTROY, 0, 0);
    }
    if (msg == WMU_PROBE_DESTROY) {
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// ends a local loop that would not end by itself, so that the test can say so
static void CALLBACK LoopWatchdog(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // A timer repeats until it is killed. This one has no window, so it is killed by the id that
    // the callback receives.
    KillTimer(NULL, idTimer);
    s_bLoopWatchdog = TRUE;
    RunFullWindowChild(NULL);
}

// Called from the message loop under test, because a timer without a window is served by whichever
// loop its thread is running.
static void CALLBACK DestroyFullChild(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    KillTimer(NULL, idTimer);
    if (s_hwndFullChild && IsWindow(s_hwndFullChild))
        DestroyWindow(s_hwndFullChild);
}

TEST(StatusLine, FullWindowChildEndsHoweverItIsEnded)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    HMENU hMenu = GetMenu(hwnd);
    WNDCLASS wc = {};
    // A class stays registered for the life of the process and registering it again fails, so a
    // repeated run must find it first.
    if (!GetClassInfo(GetModuleHandle(NULL), "MolvEndingChild", &wc)) {
        wc.lpfnWndProc = EndingChildProc;
        wc.hInstance = GetModuleHandle(NULL);
        wc.lpszClassName = "MolvEndingChild";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    static const struct { int nEnd; const char* pszWhat; } s_aCases[] = {
        { FWC_ENDS_WHILE_MADE, "asked to end while it was being made" },
        { FWC_DESTROYED, "destroyed itself" },
        { FWC_DESTROYED_BY_ANOTHER, "destroyed from outside" },
    };
    for (const auto& c : s_aCases) {
        s_nFullChildEnd = c.nEnd;
        s_hwndFullChild = NULL;
        s_bLoopWatchdog = FALSE;
        // Three seconds is the limit for a loop that does not end; the destroying timer fires
        // after a tenth of a second, well before it.
        UINT_PTR idWatchdog = SetTimer(NULL, 0, 3000, LoopWatchdog);
        UINT_PTR idDestroy = c.nEnd == FWC_DESTROYED_BY_ANOTHER ? SetTimer(NULL, 0, 100, DestroyFullChild) : 0;
        RunFullWindowChild("MolvEndingChild");
        // A watchdog that fired has already killed its timer, and Windows may give that id to
        // another one.
        if (!s_bLoopWatchdog) KillTimer(NULL, idWatchdog);
        if (idDestroy) KillTimer(NULL, idDestroy);
        EXPECT_FALSE(s_bLoopWatchdog) << c.pszWhat << ": the local loop did not end";
        EXPECT_NE(s_hwndFullChild, (HWND)NULL) << c.pszWhat;
        EXPECT_FALSE(g_bFullWindowChild) << c.pszWhat;
        EXPECT_EQ(GetMenu(hwnd), hMenu) << c.pszWhat;
        EXPECT_TRUE(IsWindowVisible(g_hwndMDIClient)) << c.pszWhat;
        EXPECT_TRUE(IsWindowEnabled(g_hwndMDIClient)) << c.pszWhat;
        EXPECT_EQ(GetDlgItem(hwnd, 100), (HWND)NULL) << c.pszWhat;
        CTestFrame::Pump();
    }
}
