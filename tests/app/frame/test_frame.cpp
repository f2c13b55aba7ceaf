// The frame: where the MDI client and the control bar go, the automatic-save
// decision, and the real frame on the test display with its menu and children.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "resource.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "app/frame/framelayout.h"
#include "app/frame/frametimer.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "app/frame/statusline.h"
#include "app/frame/wallpaper.h"

// Checks the frame at two levels. The layout and automatic-save decisions are plain calculations,
// called with fixed numbers and no window. The other tests build a real frame through CTestFrame,
// drive it with window messages and read the outcome from the window tree, the ini file and shared
// globals such as g_hwndFrame, g_hwndMDIClient and g_bPlaying. Because that state outlives a
// single test, flags are put back, and the tests that make creation fail also bring back the
// window classes and fonts. Small window procedures between the tests record destroy messages for
// the test that follows them.
TEST(FrameLayout, EachDockingState)
{
    // frame client 800 x 600, status band 25, bar wants 120 x 40
    static const struct {
        int nState;
        BOOL bDocked;
        RECT rcClient;      // x, y, width, height
        POINT ptBar;
    } s_aCases[] = {
        { CBSTATE_TOP,    TRUE,  { 0,   40, 800, 535 }, { 0, 0 } },
        { CBSTATE_BOTTOM, TRUE,  { 0,   0,  800, 535 }, { 0, 535 } },
        { CBSTATE_LEFT,   TRUE,  { 120, 0,  680, 575 }, { 0, 0 } },
        { CBSTATE_RIGHT,  TRUE,  { 0,   0,  680, 575 }, { 680, 0 } },
        { 0,              FALSE, { 0,   0,  800, 575 }, { 0, 0 } },     // floating
        { 18,             FALSE, { 0,   0,  800, 575 }, { 0, 0 } },     // unknown state floats
    };
    for (const auto& c : s_aCases) {
        FrameRects fr;
        // sizeBar goes in as the size the bar wants and comes out as the size it gets, so it has
        // to be filled before the call; the last two checks see that a bar that fits is left
        // alone.
        fr.sizeBar = { 120, 40 };
        // The status band always comes off the height first: 600 - 25 = 575. A bar at the top or
        // bottom takes another 40, leaving 535, and a bar at a side takes 120 from the width,
        // leaving 680. A bottom bar starts at y = 535, right above the band.
        EXPECT_EQ(CalcFrameLayoutFor(800, 600, 25, c.nState, &fr), c.bDocked) << c.nState;
        EXPECT_EQ(fr.ptClient.x, c.rcClient.left) << c.nState;
        EXPECT_EQ(fr.ptClient.y, c.rcClient.top) << c.nState;
        EXPECT_EQ(fr.sizeClient.cx, c.rcClient.right) << c.nState;
        EXPECT_EQ(fr.sizeClient.cy, c.rcClient.bottom) << c.nState;
        EXPECT_EQ(fr.ptBar.x, c.ptBar.x) << c.nState;
        EXPECT_EQ(fr.ptBar.y, c.ptBar.y) << c.nState;
        EXPECT_EQ(fr.sizeBar.cx, 120) << c.nState;
        EXPECT_EQ(fr.sizeBar.cy, 40) << c.nState;
    }
}

TEST(FrameLayout, DockedBarIsClippedToTheFrameButAFloatingOneIsNot)
{
    // The frame is 300 x 200 with a band of 20. A top bar 1000 wide is cut to 300. A left bar 900
    // high is cut to 200, the full frame height and not the 180 above the band. State 0 floats, so
    // its size has nothing to do with the frame and stays as asked.
    static const struct { int nState; SIZE sizeWanted, sizeAfter; } s_aCases[] = {
        { CBSTATE_TOP,  { 1000, 30 },  { 300, 30 } },
        { CBSTATE_LEFT, { 50, 900 },   { 50, 200 } },
        { 0,            { 1000, 900 }, { 1000, 900 } },
    };
    for (const auto& c : s_aCases) {
        FrameRects fr;
        fr.sizeBar = c.sizeWanted;
        CalcFrameLayoutFor(300, 200, 20, c.nState, &fr);
        EXPECT_EQ(fr.sizeBar.cx, c.sizeAfter.cx) << c.nState;
        EXPECT_EQ(fr.sizeBar.cy, c.sizeAfter.cy) << c.nState;
    }
}

TEST(AutoSave, DecisionTableWithInjectedClock)
{
    // each row is one timer check after the previous one, on the same clock
    static const struct {
        const char* pszWhat;
        int nMinutes, nChangesSetting, nChanges;
        DWORD dwNow;
        BOOL bSave;
        DWORD dwLastAfter;
        // Only a save by count, or a count that has dropped, moves this value. The timed save in
        // the third step leaves it at 0 although 5 changes were passed in.
        int nLastChangesAfter;
    } s_aSteps[] = {
        { "first check only starts the clock", 2, 0, 5,  1000,   FALSE, 1000,   0 },
        { "a minute is not enough",            2, 0, 5,  61000,  FALSE, 1000,   0 },
        { "two minutes are",                   2, 0, 5,  121000, TRUE,  121000, 0 },
        { "due, but nothing changed",          2, 0, 0,  241000, FALSE, 241000, 0 },
        { "clock went back: restart",          2, 0, 5,  500,    FALSE, 500,    0 },
        { "timed save off",                    0, 0, 5,  900000, FALSE, 500,    0 },
        { "counted: 3 of 4 changes",           0, 4, 3,  900000, FALSE, 500,    0 },
        { "counted: 4 of 4",                   0, 4, 4,  900000, TRUE,  500,    4 },
        { "saved since: count restarts",       0, 4, 1,  900000, FALSE, 500,    1 },
        { "4 more after the restart",          0, 4, 5,  900000, TRUE,  500,    5 },
        { "both due at once saves once",       1, 1, 6,  960500, TRUE,  960500, 6 },
    };
    // The rows share this one clock, so their order matters and a row cannot be moved alone.
    // 0xFFFFFFFF marks a clock that has not started: the first check stores 1000 and saves
    // nothing.
    AutoSaveClock clock = { 0xFFFFFFFF, 0 };
    for (const auto& s : s_aSteps) {
        // Worked through: 121000 - 1000 = 120000 ms is exactly two minutes, so the limit itself
        // counts as due. At 241000 the time is up again but there are no changes, so the clock
        // moves on without a save. By count, 4 - 0 reaches 4 and saves; a count of 1 below the
        // stored 4 restarts from 1, and 5 - 1 = 4 saves again.
        EXPECT_EQ(AutoSaveDue(&clock, s.nMinutes, s.nChangesSetting, s.nChanges, s.dwNow), s.bSave)
            << s.pszWhat;
        EXPECT_EQ(clock.dwLastSave, s.dwLastAfter) << s.pszWhat;
        // In the last row both rules are due, and the one save updates both fields, 960500 and 6.
        // Otherwise the second rule would still be due at the next check.
        EXPECT_EQ(clock.nLastChanges, s.nLastChangesAfter) << s.pszWhat;
    }
}

TEST(AutoSave, LongMinuteSettingsDoNotOverflow)
{
    // 65535 minutes is more than 16 bits of milliseconds can hold, but fits 32
    AutoSaveClock clock = { 0, 0 };
    // 65535 * 60000 = 3932100000 fits an unsigned 32-bit value but is above the signed limit of
    // 2147483647, so the sum has to stay unsigned. One millisecond early must answer FALSE and
    // leave the clock at 0, or the next line would not be due.
    EXPECT_FALSE(AutoSaveDue(&clock, 65535, 0, 1, 65535u * 60000u - 1));
    EXPECT_TRUE(AutoSaveDue(&clock, 65535, 0, 1, 65535u * 60000u));
}

static std::string MenuText(HMENU hMenu, UINT id, UINT uFlag)
{
    // Starts empty so that an item that does not exist gives an empty string, which then fails the
    // comparison instead of showing stray memory.
    char sz[128] = "";
    GetMenuString(hMenu, id, sz, sizeof sz, uFlag);
    return sz;
}

TEST(Frame, CreatedWithItsMenuAndChildren)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    EXPECT_EQ(g_hwndFrame, hwnd);

    char sz[128];
    GetClassName(hwnd, sz, sizeof sz);
    EXPECT_STREQ(sz, "MolveranMDIFrame");
    GetWindowText(hwnd, sz, sizeof sz);
    EXPECT_STREQ(sz, "Molveran Sonvale");

    HMENU hMenu = GetMenu(hwnd);
    ASSERT_NE(hMenu, (HMENU)NULL);
    static const char* const s_apszPopups[] = {
        "&File", "&Edit", "&View", "&Insert", "&Realtime", "&GoTo", "&Track", "&Settings", "&Window", "&Help",
    };
    // Stops here on a wrong count, since the positions used below only mean something when the bar
    // has its ten popups.
    ASSERT_EQ(GetMenuItemCount(hMenu), 10);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(MenuText(hMenu, i, MF_BYPOSITION), s_apszPopups[i]) << i;

    // a few items by id, found anywhere in the bar
    static const struct { UINT id; const char* pszText; } s_aItems[] = {
        { IDM_FILE_EXIT, "E&xit\tAlt+F4" }, { IDM_FILE_OPEN, "&Open...\tCtrl+O" },
        { IDM_EDIT_TRANSPOSE, "Tra&nspose..." }, { IDM_VIEW_AUTOACTIVATE, "&Auto Activate" },
        { IDM_VIEW_REMEMBERLAYOUT, "&Remember Layout" }, { IDM_TRACK_NAME, "&Name..." },
        { IDM_WINDOW_CASCADE, "C&ascade" }, { IDM_RT_PLAY, "&Play\tSpace" },
    };
    for (const auto& item : s_aItems)
        EXPECT_EQ(MenuText(hMenu, item.id, MF_BYCOMMAND), item.pszText) << item.id;
    // the View popup's sub-popup at position 1 holds the options
    HMENU hOptions = GetSubMenu(GetSubMenu(hMenu, 2), 1);
    // GetSubMenu gives NULL if the View popup or its second entry is missing or is not a popup, so
    // this also covers the positions used to get here.
    ASSERT_NE(hOptions, (HMENU)NULL);
    EXPECT_EQ(GetMenuItemID(hOptions, 0), (UINT)IDM_VIEW_AUTOACTIVATE);
    EXPECT_EQ(GetMenuItemID(hOptions, 1), (UINT)IDM_VIEW_DOSKEYS);

    HWND hwndClient = GetDlgItem(hwnd, IDC_MDICLIENT);
    ASSERT_NE(hwndClient, (HWND)NULL);
    EXPECT_EQ(hwndClient, g_hwndMDIClient);
    GetClassName(hwndClient, sz, sizeof sz);
    // Window class names do not depend on case, so the comparison does not either.
    EXPECT_EQ(lstrcmpi(sz, "MDIClient"), 0) << sz;
    ASSERT_NE(g_hwndMsgLine, (HWND)NULL);
    EXPECT_EQ(GetParent(g_hwndMsgLine), hwnd);
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    EXPECT_STREQ(sz, "Molveran Music Software");
}

TEST(Frame, SizeLaysOutClientAndStatusLine)
{
    CTestFrame frame(700, 500);
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    RECT rcFrame;
    GetClientRect(hwnd, &rcFrame);
    RECT rc;
    GetWindowRect(g_hwndMDIClient, &rc);
    // GetWindowRect answers in screen coordinates. Passing the RECT as two points turns both
    // corners into frame client coordinates, so they can be compared with rcFrame.
    MapWindowPoints(NULL, hwnd, (POINT*)&rc, 2);
    // below the control bar, docked at the top by default
    int cxBar, cyBar;
    // Also fetches the bar's size, which the expected top edge below needs. It stops on another
    // state because the four edges are only right for a bar at the top.
    ASSERT_EQ(GetControlBarState(&cxBar, &cyBar), 16);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, cyBar);
    EXPECT_EQ(rc.right, rcFrame.right);
    EXPECT_EQ(rc.bottom, rcFrame.bottom - g_cyStatusBand);
    GetWindowRect(g_hwndMsgLine, &rc);
    MapWindowPoints(NULL, hwnd, (POINT*)&rc, 2);
    EXPECT_EQ(rc.left, g_cxChar);
    EXPECT_EQ(rc.right, rcFrame.right - g_cxChar);
    // The line is centred in the band. With a band of 25 and a line of 19, for example, it starts
    // (25 - 19) / 2 = 3 pixels below the band's top.
    EXPECT_EQ(rc.top, rcFrame.bottom - g_cyStatusBand + (g_cyStatusBand - g_cyMenu) / 2);
    EXPECT_EQ(rc.bottom - rc.top, g_cyMenu);
}

TEST(Frame, CloseIsRefusedWhileBusy)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    static const struct { BOOL* pbFlag; const char* pszWhat; } s_aBusy[] = {
        { &g_bPlaying, "playing" }, { &g_bFullWindowChild, "full-window child" }, { &g_bEscapeMode, "escape mode" },
    };
    for (const auto& b : s_aBusy) {
        *b.pbFlag = TRUE;
        // SendMessage returns after the frame has handled the close, so a wrongly accepted one
        // shows at once in IsWindow.
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        *b.pbFlag = FALSE;
        EXPECT_TRUE(IsWindow(hwnd)) << b.pszWhat;
    }
    // The idle answer is checked first, so that the FALSE that follows can only come from
    // g_bPlaying. The message merely asks, and the frame stays open for the exit test below.
    EXPECT_NE(SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0), 0);
    g_bPlaying = TRUE;
    EXPECT_EQ(SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0), FALSE);
    g_bPlaying = FALSE;

    // Exit through the menu command closes it, and the loop is told to end
    SendMessage(hwnd, WM_COMMAND, IDM_FILE_EXIT, 0);
    MSG msg;
    // Lets a close that was posted and not carried out directly arrive. IsWindow is tested before
    // PeekMessage, so the loop stops once the frame is gone and does not swallow the WM_QUIT
    // looked for below. The limit of 100 keeps a failure from hanging the run.
    for (int i = 0; i < 100 && IsWindow(hwnd) && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++)
        DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(g_hwndFrame, (HWND)NULL);
    EXPECT_TRUE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(Frame, ClientPaintsTheWallpaperTiles)
{
    CTestFrame frame(500, 400);
    ASSERT_NE(frame.hwnd(), (HWND)NULL);
    LoadWallpaper();
    ASSERT_NE(g_wallpaper.hbm, (HBITMAP)NULL);
    InvalidateRect(g_hwndMDIClient, NULL, TRUE);
    // Forces the WM_PAINT now. Without it the invalidated area would still wait for a message loop
    // and GetPixel would read old contents.
    UpdateWindow(g_hwndMDIClient);
    // one pixel of the tile and the same pixel one tile further right and down
    HDC hdcMem = CreateCompatibleDC(NULL);
    HGDIOBJ hOld = SelectObject(hdcMem, g_wallpaper.hbm);
    COLORREF crTile = GetPixel(hdcMem, 5, 7);
    // A bitmap can be selected into only one memory DC at a time, so the tile is released before
    // the DC goes and is free for the frame's own painting.
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    HDC hdc = GetDC(g_hwndMDIClient);
    EXPECT_EQ(GetPixel(hdc, 5, 7), crTile);
    // With a tile of 64 x 64, for example, this reads (69, 71). It matches only if the second tile
    // starts exactly where the first ends in both directions.
    EXPECT_EQ(GetPixel(hdc, 5 + g_wallpaper.cx, 7 + g_wallpaper.cy), crTile);
    ReleaseDC(g_hwndMDIClient, hdc);
}

// a drop handle as the shell makes it: the file names, each ended, then an empty one
static HDROP MakeDrop(const std::vector<std::string>& files)
{
    // The header, one byte for the empty name that ends the list, and each name with its own
    // ending zero. For two names of 8 characters that is 1 + 9 + 9 = 19 bytes after the header.
    size_t cb = sizeof(DROPFILES) + 1;
    for (const std::string& f : files) cb += f.size() + 1;
    // The zero fill does two jobs: it leaves the last byte as the closing empty name, and it
    // leaves fWide at 0, so the names are read as single-byte text.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb);
    DROPFILES* pdf = (DROPFILES*)GlobalLock(h);
    // The offset from the start of the block to the first name, which here follows directly after
    // the header.
    pdf->pFiles = sizeof(DROPFILES);
    char* p = (char*)(pdf + 1);
    for (const std::string& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(h);
    // Nothing is freed here: the block goes with the message, and by the shell's rules whoever
    // handles WM_DROPFILES ends it with DragFinish.
    return (HDROP)h;
}

TEST(Frame, DroppingTwoFilesOnlyTellsTheUser)
{
    CTestFrame frame;
    ASSERT_NE(frame.hwnd(), (HWND)NULL);
    g_bPlaying = TRUE;
    // Has to exist before the message is sent, because SendMessage does not return until the box
    // is closed and nothing else would press OK.
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    SendMessage(frame.hwnd(), WM_DROPFILES, (WPARAM)MakeDrop({ "C:\\a.mid", "C:\\b.mid" }), 0);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("Can accept only one file at a time."), std::string::npos)
        << driver.seen[0].AllText();
    // playback was not stopped for a drop that opens nothing
    EXPECT_TRUE(g_bPlaying);
    g_bPlaying = FALSE;
}

TEST(Frame, F1HeldInAMenuAsksForTheItemsHelp)
{
    CTestFrame frame;
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    static const struct { BOOL bF1; UINT nReason; BOOL bPending; } s_aCases[] = {
        { TRUE, MSGF_MENU, TRUE }, { FALSE, MSGF_MENU, FALSE }, { TRUE, MSGF_DIALOGBOX, FALSE },
    };
    for (const auto& c : s_aCases) {
        BYTE keys[256];
        GetKeyboardState(keys);
        // 0x80 is the bit that GetKeyState reports as held down. SetKeyboardState changes this
        // thread's key table only, so no real key press is needed.
        keys[VK_F1] = c.bF1 ? 0x80 : 0;
        SetKeyboardState(keys);
        // Cleared for each row, since a TRUE left by the first row would make the later ones look
        // pending.
        g_bMenuHelpPending = FALSE;
        SendMessage(hwnd, WM_ENTERIDLE, c.nReason, (LPARAM)hwnd);
        keys[VK_F1] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(g_bMenuHelpPending, c.bPending) << c.bF1 << " " << c.nReason;
        MSG msg;
        // Takes the message out as well as looking for it, so that one row's key does not turn up
        // in the next.
        BOOL bPosted = PeekMessage(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
        EXPECT_EQ(bPosted, c.bPending);
        if (bPosted) {
            // Return makes an open menu choose its highlighted item, and the pending flag is
            // already set by then.
            EXPECT_EQ(msg.wParam, (WPARAM)VK_RETURN);
        }
    }
    g_bMenuHelpPending = FALSE;
}

// A frame whose creation fails must not overwrite the remembered layout.
TEST(Frame, FailedCreationKeepsTheRememberedLayout)
{
    {
        // Ready in case making the frame brings up a box, which would otherwise wait for a user.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CTestFrame made;                                 // registers the classes and the shared set-up
    }
    HINSTANCE hInst = GetModuleHandle(NULL);
    // without its status-line class the frame cannot be made
    if (!UnregisterClass("SemiStatic", hInst))
        GTEST_SKIP() << "the status-line class is in use";
    WriteIniString("Window Placements", "Main Window", "1 2 3 4 5 6 7 8 9 10", NULL);
    WriteIniString("Open Views", "Tempo", "7", NULL);
    BOOL bRemember = g_bRememberWindows;
    // Remembering has to be on for this test to mean anything; with it off, the unchanged ini
    // values would prove nothing.
    g_bRememberWindows = TRUE;
    HWND hwnd = CreateFrameWindow(hInst, 20, 20, 320, 240, SW_SHOWNORMAL);
    // Registers the missing status-line class again before any check, so later tests can create
    // their frames whatever happens here.
    EnsureFrameClasses();
    g_bRememberWindows = bRemember;
    MSG msg;
    // Removes a quit request that the failed frame may have left, which would end the next message
    // loop or modal box in this thread.
    while (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    // Taking the failed frame down can take the shared fonts with it, so they are made again when
    // the normal one is gone.
    if (!g_hfontNormal) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CreateFonts();
    }
    EXPECT_EQ(hwnd, (HWND)NULL);
    char sz[64];
    GetIniString("Window Placements", "Main Window", "", sz, sizeof sz, NULL);
    EXPECT_STREQ(sz, "1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(GetIniInt("Open Views", "Tempo", 0, NULL), 7);
    WriteIniString("Window Placements", "Main Window", NULL, NULL);
    WriteIniString("Open Views", "Tempo", NULL, NULL);
}

namespace {

// Tells RefusedFrameProc whether the frame has had its WM_DESTROY, real or supplied, so that it
// gets exactly one on either system. It is reset before each creation.
BOOL s_bRefusedGotDestroy;

// Windows follows a refused WM_CREATE with WM_DESTROY, then WM_NCDESTROY; Wine
// sends only the last, so the frame gets its WM_DESTROY here as on Windows.
LRESULT CALLBACK RefusedFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) s_bRefusedGotDestroy = TRUE;
    if (msg == WM_NCDESTROY && !s_bRefusedGotDestroy) {
        s_bRefusedGotDestroy = TRUE;
        // Calls the frame's procedure directly, ahead of passing on WM_NCDESTROY, so that the
        // frame sees the two messages in their usual order.
        FrameWndProc(hwnd, WM_DESTROY, 0, 0);
    }
    return FrameWndProc(hwnd, msg, wParam, lParam);
}

} // namespace

// Start-up reports a frame that could not be made with a box; the failed
// frame must not have asked the (not yet running) loop to end, or the box
// closes by itself before anyone reads it.
TEST(Frame, FailedCreationLeavesItsMessageToBeRead)
{
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CTestFrame made;
    }
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    wc.lpfnWndProc = RefusedFrameProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "MolvRefusedFrame";
    // When the test is repeated in one process the class may still be there; registering then
    // fails, but finding it is good enough.
    ASSERT_TRUE(RegisterClass(&wc) || GetClassInfo(hInst, wc.lpszClassName, &wc));
    if (!UnregisterClass("SemiStatic", hInst))
        GTEST_SKIP() << "the status-line class is in use";
    s_bRefusedGotDestroy = FALSE;
    // A plain CreateWindow puts RefusedFrameProc in front of the frame's own procedure. The show
    // command travels as the creation parameter.
    HWND hwnd = CreateWindow(wc.lpszClassName, "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             20, 20, 320, 240, NULL, NULL, hInst, (LPVOID)(INT_PTR)SW_SHOWNORMAL);
    EnsureFrameClasses();
    UnregisterClass(wc.lpszClassName, hInst);
    // Without this the test could pass for the wrong reason: a frame that never got WM_DESTROY had
    // no chance to ask for a quit.
    EXPECT_TRUE(s_bRefusedGotDestroy);
    EXPECT_EQ(hwnd, (HWND)NULL);
    MSG msg;
    // Only looks, so that a wrong quit request stays queued and also shows its effect on the box
    // below.
    EXPECT_FALSE(PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the failed frame asked to quit";
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        // as start-up reports it; a box ended by a quit answers 0, not OK
        EXPECT_EQ(AppMessageBox(NULL, "Out of memory.", "Error", MB_ICONEXCLAMATION | MB_OK, 0, NULL), IDOK);
        ASSERT_EQ(driver.seen.size(), 1u);
        // The box must have been closed by the driver's OK and not by its time limit.
        EXPECT_FALSE(driver.bWatchdogFired);
        EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos);
    }
    while (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    if (!g_hfontNormal) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CreateFonts();
    }
}

namespace {

std::vector<std::string> s_destroyOrder;
// The procedure OrderClientProc replaced. It is the value SetWindowLongPtr hands back, and the
// client's messages are passed on to it, so the client works as before.
WNDPROC s_pfnClientBefore;

LRESULT CALLBACK OrderProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) s_destroyOrder.push_back("view");
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK OrderClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) s_destroyOrder.push_back("client");
    return CallWindowProc(s_pfnClientBefore, hwnd, msg, wParam, lParam);
}

}  // namespace

// The views go before the MDI client does: a client destroyed with children
// still in it has updated them from freed memory (renumbering other programs'
// windows through stale handles).
TEST(Frame, ClosingDestroysTheViewsBeforeTheClient)
{
    CTestFrame frame;
    ASSERT_TRUE(g_hwndMDIClient);
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    // The class outlives the test, so on a repeated run it is found and not registered twice.
    if (!GetClassInfo(hInst, "OrderProbe", &wc)) {
        wc.lpfnWndProc = OrderProbeProc;
        wc.hInstance = hInst;
        wc.lpszClassName = "OrderProbe";
        RegisterClass(&wc);
    }
    for (int i = 0; i < 2; i++) {
        MDICREATESTRUCT mcs = {};
        mcs.szClass = "OrderProbe";
        mcs.szTitle = "probe";
        mcs.hOwner = hInst;
        mcs.cx = 200;
        mcs.cy = 100;
        ASSERT_TRUE(SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs));
    }
    s_destroyOrder.clear();
    // Done after both views exist, since only the order of destruction is of interest.
    s_pfnClientBefore = (WNDPROC)SetWindowLongPtr(g_hwndMDIClient, GWLP_WNDPROC, (LONG_PTR)OrderClientProc);
    DestroyWindow(frame.hwnd());
    // By default Windows sends WM_DESTROY to a parent before its children, which would record the
    // client first. This order comes about only if the frame destroys the views itself before its
    // own children go.
    EXPECT_EQ(s_destroyOrder, (std::vector<std::string>{ "view", "view", "client" }));
}

static LRESULT CALLBACK PlainViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // MDI children need this default and not DefWindowProc, because it handles their sizing and
    // maximising together with the client.
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// The wallpaper's subclass must not keep the client from laying out its views.
TEST(Frame, MaximisedViewFollowsTheFrame)
{
    CTestFrame frame(500, 400);
    HWND hwnd = frame.hwnd();
    ASSERT_NE(hwnd, (HWND)NULL);
    HINSTANCE hInst = GetModuleHandle(NULL);
    WNDCLASS wc = {};
    if (!GetClassInfo(hInst, "MolvPlainView", &wc)) {
        wc.lpfnWndProc = PlainViewProc;
        wc.hInstance = hInst;
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = "MolvPlainView";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "MolvPlainView";
    mcs.szTitle = "plain";
    mcs.hOwner = hInst;
    mcs.x = 10;
    mcs.y = 10;
    mcs.cx = 200;
    mcs.cy = 150;
    HWND hwndView = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    ASSERT_NE(hwndView, (HWND)NULL);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndView, 0);
    // Finishes all painting left from creation, so the update area measured in the loop comes from
    // the resize alone.
    CTestFrame::Pump();
    static const SIZE s_aFrameSizes[] = { { 700, 520 }, { 420, 330 }, { 640, 480 } };
    for (const SIZE& size : s_aFrameSizes) {
        SetWindowPos(hwnd, NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // the wallpaper still repaints whole, not only the strip the resize uncovered
        RECT rcClient, rcUpdate = {}, rcView;
        // The update area is read before Pump, because painting validates it and it would then be
        // empty. SetWindowPos has already sent the size messages by the time it returns.
        GetClientRect(g_hwndMDIClient, &rcClient);
        EXPECT_TRUE(GetUpdateRect(g_hwndMDIClient, &rcUpdate, FALSE)) << size.cx;
        EXPECT_TRUE(EqualRect(&rcUpdate, &rcClient)) << size.cx << ": " << rcUpdate.right << "x" << rcUpdate.bottom;
        CTestFrame::Pump();
        EXPECT_TRUE(IsZoomed(hwndView)) << size.cx;
        // maximised, the view's client area is the MDI client's
        GetClientRect(hwndView, &rcView);
        EXPECT_EQ(rcView.right, rcClient.right) << size.cx;
        EXPECT_EQ(rcView.bottom, rcClient.bottom) << size.cx;
    }
    // Waits about 200 ms in five short steps, handling messages in between, before the picture is
    // taken.
    for (int i = 0; i < 5; i++) {       // what is drawn reaches the screen
        CTestFrame::Pump();
        Sleep(40);
    }
    SaveScreenshot("maximised-view-after-resize", hwnd);
    // Goes through the client and does not call DestroyWindow on the view, so that the client can
    // update its own record of the active and maximised child.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndView, 0);
}

// A frame that ended up off the screen or squeezed to a sliver is not
// remembered there: the next start would open it where nobody can use it.
TEST(Frame, PlaceWrittenAtExitIsSound)
{
    // The stored text is a leading number, then x, y, width and height. A null pszStored means
    // that the entry must be gone.
    static const struct { const char* pszWhat; int x, y, cx, cy; const char* pszStored; } s_aCases[] = {
        { "a good place is kept", 30, 40, 600, 450, "1 30 40 600 450" },
        { "far off the screen", 99999, 99999, 800, 600, nullptr },
        { "above and left of it", -5000, -4000, 800, 600, nullptr },
        { "no size at all", 10, 10, 0, 0, nullptr },
        { "a sliver", 10, 10, 300, 20, nullptr },
    };
    BOOL bRemember = g_bRememberWindows;
    g_bRememberWindows = TRUE;
    for (const auto& c : s_aCases) {
        // Starts from a sound entry. If the frame merely skipped writing a bad place, this one
        // would survive and the check for a missing entry would fail.
        WriteIniString("Window Placements", "Main Window", "1 1 1 700 500", NULL);
        {
            // The inner block matters: the frame is taken down at its end, so the place has been
            // written before the ini file is read.
            CTestFrame frame;
            ASSERT_NE(frame.hwnd(), (HWND)NULL);
            SetWindowPos(frame.hwnd(), NULL, c.x, c.y, c.cx, c.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        char sz[64];
        GetIniString("Window Placements", "Main Window", "<missing>", sz, sizeof sz, NULL);
        EXPECT_STREQ(sz, c.pszStored ? c.pszStored : "<missing>") << c.pszWhat;
    }
    g_bRememberWindows = bRemember;
    WriteIniString("Window Placements", "Main Window", NULL, NULL);
}
