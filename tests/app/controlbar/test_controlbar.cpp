// The control bar on a real frame: docking and floating from the INI and back,
// the drag, the read-outs after song-change hints, the tempo spin, the buttons
// and what the bar posts to the frame.
#include <gtest/gtest.h>
#include <string>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "tarvek.h"
#include "resource.h"
#include "core/song.h"
#include "app/controlbar/controlbar.h"
#include "shell/dialogs/controls.h"
#include "app/frame/frame.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "app/hooks.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "shell/viewbase/viewproto.h"

namespace {

HWND Ctl(int id) { return GetDlgItem(g_hwndControlBar, id); }

std::string Text(int id)
{
    char sz[128] = "";
    GetWindowText(Ctl(id), sz, sizeof sz);
    return sz;
}

int State(int id) { return (int)SendMessage(Ctl(id), CHKBIT_GETSTATE, 0, 0); }

// the rectangle of w in the frame's client coordinates
RECT InFrame(HWND hwnd, HWND hwndFrame)
{
    RECT rc;
    GetWindowRect(hwnd, &rc);
    MapWindowPoints(NULL, hwndFrame, (POINT*)&rc, 2);
    return rc;
}

void WriteBarIni(int nState, int x, int y)
{
    WritePrivateProfileString("Control Bar", NULL, NULL, GetIniFile());
    WriteIniInt("Control Bar", "State", nState, NULL);
    if (x != INT_MIN) {
        WriteIniInt("Control Bar", "X", x, NULL);
        WriteIniInt("Control Bar", "Y", y, NULL);
    }
}

// the next WM_COMMAND the bar posted to the frame, taken off the queue unrun
int TakeFrameCommand(HWND hwndFrame, HWND* phwndCtl = nullptr, UINT* pnNotify = nullptr)
{
    MSG msg;
    if (!PeekMessage(&msg, hwndFrame, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        return -1;
    if (phwndCtl) *phwndCtl = (HWND)msg.lParam;
    if (pnNotify) *pnNotify = HIWORD(msg.wParam);
    return LOWORD(msg.wParam);
}

// a click as the ChkBit makes it: its toggle, then its notification to the bar
void ClickChkBit(int id, BOOL bDouble = FALSE)
{
    HWND hwnd = Ctl(id);
    SendMessage(hwnd, bDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    MSG msg;
    for (int i = 0; i < 4 && PeekMessage(&msg, g_hwndControlBar, WM_COMMAND, WM_COMMAND, PM_REMOVE); i++)
        DispatchMessage(&msg);
}

void Command(int id, UINT nNotify = 0)
{
    SendMessage(g_hwndControlBar, WM_COMMAND, MAKEWPARAM(id, nNotify), (LPARAM)Ctl(id));
}

class ControlBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();
        if (!g_pSeq)
            g_pSeq = CSEQ::CREATE();
        m_pSeq = g_pSeq;
        // a song of its own: 4/4, 120.00 at 0, 90.50 from measure 3, 3/4 with two sharps from measure 5
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
        CMETERKEY mk = g_pSeq->m_meterMap.GETAT(0);
        mk.m_nMeasure = 5;
        mk.m_bBeats = 3;
        mk.m_cKey = 2;
        g_pSeq->m_meterMap.ADD(mk);
        CTEMPO t0 = g_pSeq->m_pTempoMap->GETAT(0);
        t0.m_wTempo = 12000;
        g_pSeq->m_pTempoMap->SETAT(0, t0);
        CTEMPO t = { g_pSeq->m_meterMap.MBT2TICK(3, 1, 0), 9050 };
        g_pSeq->m_pTempoMap->ADD(t);
        g_bPlaying = FALSE;
        g_nChanges = 0;
    }
    void TearDown() override
    {
        g_bPlaying = FALSE;
        g_nChanges = 0;
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = m_pSeq;
    }
    LONG Tick(int m, int b = 1, int t = 0) { return g_pSeq->m_meterMap.MBT2TICK(m, b, t); }
    CSEQ* m_pSeq = nullptr;
};

// the INI's State and place give the bar's place; closing the frame stores them
TEST_F(ControlBar, DocksAndFloatsFromTheIniAndStoresItAtClose)
{
    static const struct { int nIni, x, y, nState; } s_a[] = {
        { CBAR_TOP, INT_MIN, 0, CBAR_TOP },
        { CBAR_BOTTOM, INT_MIN, 0, CBAR_BOTTOM },
        { CBAR_LEFT, INT_MIN, 0, CBAR_LEFT },
        { CBAR_RIGHT, INT_MIN, 0, CBAR_RIGHT },
        { CBAR_FLOATH, 150, 120, CBAR_FLOATH },
        { CBAR_FLOATV, 150, 120, CBAR_FLOATV },
        { 0, INT_MIN, 0, CBAR_TOP },
        { 99, INT_MIN, 0, CBAR_TOP },
        { 0x0110, INT_MIN, 0, CBAR_TOP },           // both orientations: would sit nowhere
        { -1, INT_MIN, 0, CBAR_TOP },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.nIni);
        WriteBarIni(c.nIni, c.x, c.y);
        RECT rcBar, rcClient, rcFrame;
        {
            CTestFrame frame(900, 640);
            ASSERT_TRUE(frame.hwnd());
            ASSERT_TRUE(g_hwndControlBar);
            ShowWindow(g_hwndControlBar, SW_SHOWNA);
            EXPECT_EQ(c.nState, g_nControlBarState);
            EXPECT_EQ(frame.hwnd(), GetWindow(g_hwndControlBar, GW_OWNER));
            rcBar = InFrame(g_hwndControlBar, frame.hwnd());
            rcClient = InFrame(g_hwndMDIClient, frame.hwnd());
            GetClientRect(frame.hwnd(), &rcFrame);
            int cx, cy;
            GetControlBarState(&cx, &cy);
            switch (c.nState) {
            case CBAR_TOP:
                EXPECT_EQ(0, rcBar.top);
                EXPECT_EQ(0, rcBar.left);
                EXPECT_EQ(rcBar.bottom, rcClient.top);
                break;
            case CBAR_BOTTOM:
                EXPECT_EQ(0, rcClient.top);
                EXPECT_EQ(rcClient.bottom, rcBar.top);
                break;
            case CBAR_LEFT:
                EXPECT_EQ(0, rcBar.left);
                EXPECT_EQ(rcBar.right, rcClient.left);
                EXPECT_GT(rcBar.bottom - rcBar.top, rcBar.right - rcBar.left);     // vertical
                break;
            case CBAR_RIGHT:
                EXPECT_EQ(rcFrame.right, rcBar.right);
                EXPECT_EQ(rcBar.left, rcClient.right);
                break;
            default: {      // floating: at its screen place, the client fills the frame
                RECT rcScreen;
                GetWindowRect(g_hwndControlBar, &rcScreen);
                EXPECT_EQ(c.x, rcScreen.left);
                EXPECT_EQ(c.y, rcScreen.top);
                EXPECT_EQ(0, rcClient.top);
                EXPECT_EQ(0, rcClient.left);
                EXPECT_EQ(rcFrame.right, rcClient.right);
                EXPECT_EQ(c.nState == CBAR_FLOATV, cy > cx);
            }
            }
        }
        EXPECT_EQ(nullptr, g_hwndControlBar);
        EXPECT_EQ(c.nState, GetIniInt("Control Bar", "State", -7, NULL));
        if (c.nState & CBAR_FLOATING) {
            EXPECT_EQ(c.x, GetIniInt("Control Bar", "X", -7, NULL));
            EXPECT_EQ(c.y, GetIniInt("Control Bar", "Y", -7, NULL));
        }
    }
}

TEST_F(ControlBar, FloatingOffTheDesktopStartsInTheMiddle)
{
    WriteBarIni(CBAR_FLOATH, -5000, 100);
    CTestFrame frame;
    ASSERT_TRUE(g_hwndControlBar);
    RECT rcDesk, rc;
    GetWindowRect(GetDesktopWindow(), &rcDesk);
    GetWindowRect(g_hwndControlBar, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    EXPECT_EQ((rcDesk.right - rcDesk.right / 20 - w) / 2, rc.left);
    EXPECT_EQ((rcDesk.bottom - rcDesk.bottom / 20 - h) / 2, rc.top);
}

// the strip dragged by messages: a drop near an edge docks, elsewhere it floats
// with the grabbed point kept under the cursor
TEST_F(ControlBar, DragDocksAndFloats)
{
    WriteBarIni(CBAR_TOP, INT_MIN, 0);
    CTestFrame frame(900, 640);
    HWND hwnd = g_hwndControlBar;
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOWNA);
    auto Drag = [&](POINT ptGrab, POINT ptDropFrame) {
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptGrab.x, ptGrab.y));
        EXPECT_EQ(hwnd, GetCapture());
        POINT pt = ptDropFrame;
        MapWindowPoints(frame.hwnd(), hwnd, &pt, 1);
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(nullptr, GetCapture());
        CTestFrame::Pump();
    };
    // docked: the bar's top left goes to the cursor
    Drag({ 30, 3 }, { 300, 200 });
    EXPECT_EQ(CBAR_FLOATH, g_nControlBarState);
    RECT rc = InFrame(hwnd, frame.hwnd());
    EXPECT_EQ(300, rc.left);
    EXPECT_EQ(200, rc.top);
    RECT rcClient = InFrame(g_hwndMDIClient, frame.hwnd());
    EXPECT_EQ(0, rcClient.top);
    // floating: the grabbed point stays under the cursor
    Drag({ 30, 3 }, { 400, 250 });
    rc = InFrame(hwnd, frame.hwnd());
    EXPECT_EQ(370, rc.left);
    EXPECT_EQ(247, rc.top);
    // near the left edge: docked left, vertical
    Drag({ 30, 3 }, { 4, 300 });
    EXPECT_EQ(CBAR_LEFT, g_nControlBarState);
    rc = InFrame(hwnd, frame.hwnd());
    rcClient = InFrame(g_hwndMDIClient, frame.hwnd());
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(rc.right, rcClient.left);
    // dropped in the middle: floats vertical
    Drag({ 30, 3 }, { 400, 250 });
    EXPECT_EQ(CBAR_FLOATV, g_nControlBarState);
    // the top band wins over the left one
    Drag({ 30, 3 }, { 4, 4 });
    EXPECT_EQ(CBAR_TOP, g_nControlBarState);
    // a drag that loses the mouse to another window ends without a drop
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 3));
    ReleaseCapture();
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    EXPECT_EQ(CBAR_TOP, g_nControlBarState);
    // a press below the strip starts nothing
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, g_cyLine * 2 / 3 + 1));
    EXPECT_EQ(nullptr, GetCapture());
}

// the read-outs follow the hints: Now, SMPTE, tempo, meter/key, ratios, the scroll bar
TEST_F(ControlBar, ReadOutsFollowHints)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    ShowWindow(g_hwndControlBar, SW_SHOWNA);
    NotifyViews(NULL, HINT_SONGOPENED, 0);
    CTestFrame::Pump();
    EXPECT_EQ("1:01:000", Text(CBC_NOW));
    EXPECT_EQ("00:00:00:00", Text(CBC_SMPTE));
    EXPECT_EQ("120.00", Text(CBC_TEMPO));
    EXPECT_EQ("30N", Text(CBC_SMPTEFORMAT));
    EXPECT_EQ("From", Text(CBC_FROMLABEL));
    EXPECT_EQ("Thru", Text(CBC_THRULABEL));
    EXPECT_EQ("1.00", Text(CBC_RATIO0));
    EXPECT_EQ(1, State(CBC_RATIOSEL0));
    EXPECT_EQ(0, State(CBC_RATIOSEL1));
    int nMin = -1, nMax = -1;
    GetScrollRange(Ctl(CBC_MEASURES), SB_CTL, &nMin, &nMax);
    EXPECT_EQ(1, nMin);         // an empty song: 1 to 3
    EXPECT_EQ(3, nMax);

    // Now reaches the bar through the idle broadcast
    LONG t = Tick(3, 2, 60);
    g_pSeq->SETNOW(t);
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_EQ("3:02:060", Text(CBC_NOW));
    EXPECT_EQ(" 90.50", Text(CBC_TEMPO));
    char szSmpte[16];
    g_pSeq->m_pTempoMap->TICK2HMSFSTR(t, szSmpte);
    EXPECT_EQ(szSmpte, Text(CBC_SMPTE));
    EXPECT_EQ(2, GetScrollPos(Ctl(CBC_MEASURES), SB_CTL));     // held to the range's highest

    // a new meter/key at Now marks the picture for drawing; the same one does not
    UpdateWindow(Ctl(CBC_METERKEY));
    t = Tick(5);
    g_pSeq->SETNOW(t);
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_EQ("5:01:000", Text(CBC_NOW));
    EXPECT_TRUE(GetUpdateRect(Ctl(CBC_METERKEY), NULL, FALSE));
    UpdateWindow(Ctl(CBC_METERKEY));
    g_pSeq->SETNOW(t + 1);
    NotifyViews(NULL, HINT_IDLE, 0);
    EXPECT_FALSE(GetUpdateRect(Ctl(CBC_METERKEY), NULL, FALSE));

    // a ratio and its value from the song
    g_pSeq->m_pTempoMap->SETTEMPORATIOVALUE(1, 32);
    g_pSeq->m_pTempoMap->SETWHICHTEMPORATIOINEFFECT(1);
    g_pSeq->m_pTempoMap->SETSMPTEFORMAT(SMPTE_25);
    NotifyViews(NULL, HINT_TIMEBASE, 0);
    EXPECT_EQ("0.50", Text(CBC_RATIO1));
    EXPECT_EQ(0, State(CBC_RATIOSEL0));
    EXPECT_EQ(1, State(CBC_RATIOSEL1));
    EXPECT_EQ("25", Text(CBC_SMPTEFORMAT));
    SaveScreenshot("controlbar-readouts", g_hwndControlBar);
}

TEST_F(ControlBar, TempoSpinChangesTheMapWithinItsLimits)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    LONG t = Tick(3, 3);
    g_pSeq->SETNOW(t);
    NotifyViews(NULL, HINT_SONGOPENED, 0);
    g_nChanges = 0;
    HWND hwndSpin = Ctl(CBC_TEMPOSPIN);
    auto Spin = [&](int nCode) { SendMessage(g_hwndControlBar, WM_VSCROLL, MAKEWPARAM(nCode, 0), (LPARAM)hwndSpin); };
    CTEMPOMAP& map = *g_pSeq->m_pTempoMap;
    Spin(SB_LINEUP);
    EXPECT_EQ(9150, map.GETAT(1).m_wTempo);
    EXPECT_EQ(12000, map.GETAT(0).m_wTempo);        // only the tempo in effect at Now
    EXPECT_EQ(" 91.50", Text(CBC_TEMPO));
    EXPECT_EQ(1, g_nChanges);
    Spin(SB_PAGEDOWN);
    EXPECT_EQ(8150, map.GETAT(1).m_wTempo);
    EXPECT_EQ(" 81.50", Text(CBC_TEMPO));
    // 8.50 - 1.00 and 249.50 + 10.00 change nothing and count nothing
    CTEMPO tr = map.GETAT(1);
    tr.m_wTempo = 850;
    map.SETAT(1, tr);
    g_nChanges = 0;
    Spin(SB_LINEDOWN);
    EXPECT_EQ(850, map.GETAT(1).m_wTempo);
    EXPECT_EQ(0, g_nChanges);
    tr.m_wTempo = 24950;
    map.SETAT(1, tr);
    Spin(SB_PAGEUP);
    EXPECT_EQ(24950, map.GETAT(1).m_wTempo);
    EXPECT_EQ(0, g_nChanges);
    // a scroll message from anything but the spin is no tempo step
    SendMessage(g_hwndControlBar, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(24950, map.GETAT(1).m_wTempo);
}

TEST_F(ControlBar, MeasureScrollBarMovesNowUnlessPlaying)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    HWND hwndScroll = Ctl(CBC_MEASURES);
    auto Scroll = [&](int nCode, int nPos = 0) {
        SendMessage(g_hwndControlBar, WM_HSCROLL, MAKEWPARAM(nCode, nPos), (LPARAM)hwndScroll);
    };
    g_pSeq->SETNOW(Tick(2, 2));
    Scroll(SB_LINERIGHT);
    EXPECT_EQ(Tick(2, 3), g_pSeq->m_lNow);
    Scroll(SB_LINELEFT);
    Scroll(SB_LINELEFT);
    EXPECT_EQ(Tick(2, 1), g_pSeq->m_lNow);
    Scroll(SB_PAGERIGHT);
    EXPECT_EQ(Tick(3), g_pSeq->m_lNow);
    Scroll(SB_THUMBTRACK, 6);
    EXPECT_EQ(Tick(6), g_pSeq->m_lNow);
    EXPECT_EQ("6:01:000", Text(CBC_NOW));
    Scroll(SB_TOP);
    EXPECT_EQ(0, g_pSeq->m_lNow);
    g_bPlaying = TRUE;
    Scroll(SB_PAGERIGHT);
    EXPECT_EQ(0, g_pSeq->m_lNow);
}

TEST_F(ControlBar, SettersShowTheTransportAndModes)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    SetTransportButtons(TRUE, FALSE);
    EXPECT_EQ(1, State(CBC_PLAY));
    EXPECT_EQ(0, State(CBC_RECORD));
    for (int id : { CBC_SMPTEFORMAT, CBC_MEASURES, CBC_PUNCH, CBC_STEP, CBC_CLOCK })
        EXPECT_FALSE(IsWindowEnabled(Ctl(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(Ctl(CBC_LOOP)));
    SetTransportButtons(TRUE, TRUE);
    EXPECT_EQ(1, State(CBC_RECORD));
    SetTransportButtons(FALSE, FALSE);
    for (int id : { CBC_SMPTEFORMAT, CBC_MEASURES, CBC_PUNCH, CBC_STEP, CBC_CLOCK })
        EXPECT_TRUE(IsWindowEnabled(Ctl(id))) << id;

    static const struct { BOOL bOver, bAuto; const char* psz; int nDown; } s_aPunch[] = {
        { FALSE, FALSE, "Punch", 0 }, { TRUE, FALSE, "Overwrit", 1 }, { TRUE, TRUE, "AutoPunc", 1 },
        { FALSE, TRUE, "AutoPunc", 1 },
    };
    for (const auto& c : s_aPunch) {
        SetPunchButton(c.bOver, c.bAuto);
        EXPECT_EQ(c.psz, Text(CBC_PUNCH));
        EXPECT_EQ(c.nDown, State(CBC_PUNCH));
    }
    static const struct { int nSource; const char* psz; int nDown; } s_aClock[] = {
        { 2, "ClkSMPTE", 1 }, { 0, "ClkInt", 0 }, { 3, "ClkAudio", 1 },
        { 9, "ClkAudio", 1 },       // another value keeps the picture
        { 1, "ClkMIDI", 1 },
    };
    for (const auto& c : s_aClock) {
        SetClockButton(c.nSource);
        EXPECT_EQ(c.psz, Text(CBC_CLOCK)) << c.nSource;
        EXPECT_EQ(c.nDown, State(CBC_CLOCK)) << c.nSource;
    }
    SetLoopButton(FALSE, FALSE, TRUE);
    EXPECT_EQ(1, State(CBC_LOOP));
    SetLoopButton(FALSE, FALSE, FALSE);
    EXPECT_EQ(0, State(CBC_LOOP));
}

TEST_F(ControlBar, ButtonsChangeTheSongOrPostTheirCommand)
{
    CTestFrame frame(900, 640);
    HWND hwndFrame = frame.hwnd();
    ASSERT_TRUE(g_hwndControlBar);
    NotifyViews(NULL, HINT_SONGOPENED, 0);
    CTestFrame::Pump();
    g_nChanges = 0;

    // Loop: the three auto-shuttle flags together, counted
    ClickChkBit(CBC_LOOP);
    EXPECT_EQ(1, g_pSeq->m_shuttle.wStopAt);
    EXPECT_EQ(1, g_pSeq->m_shuttle.wRewindTo);
    EXPECT_EQ(1, g_pSeq->m_shuttle.wRestart);
    EXPECT_EQ(1, g_nChanges);
    EXPECT_EQ(-1, TakeFrameCommand(hwndFrame));
    // a double click while down asks for the Auto Shuttle dialog
    ClickChkBit(CBC_LOOP, TRUE);
    HWND hwndCtl = NULL;
    UINT nNotify = 99;
    EXPECT_EQ(IDM_RT_AUTOSHUTTLE, TakeFrameCommand(hwndFrame, &hwndCtl, &nNotify));
    EXPECT_EQ(Ctl(CBC_LOOP), hwndCtl);
    EXPECT_EQ(5u, nNotify);
    ClickChkBit(CBC_LOOP);
    EXPECT_EQ(0, g_pSeq->m_shuttle.wRestart);
    EXPECT_EQ(0, State(CBC_LOOP));
    ClickChkBit(CBC_LOOP, TRUE);            // up: nothing
    EXPECT_EQ(-1, TakeFrameCommand(hwndFrame));

    // Punch keeps its look; the Record Mode dialog changes it
    int nPunch = State(CBC_PUNCH);
    ClickChkBit(CBC_PUNCH);
    EXPECT_EQ(nPunch, State(CBC_PUNCH));
    EXPECT_EQ(IDM_RT_RECORDMODE, TakeFrameCommand(hwndFrame));
    // the second press of a double click toggles nothing, so nothing is undone
    ClickChkBit(CBC_PUNCH, TRUE);
    EXPECT_EQ(nPunch, State(CBC_PUNCH));
    EXPECT_EQ(IDM_RT_RECORDMODE, TakeFrameCommand(hwndFrame));

    // Clock: stopped it cycles and counts; playing it beeps and stays
    g_nChanges = 0;
    ClickChkBit(CBC_CLOCK);
    EXPECT_EQ(1, g_pSeq->m_nClockSource);
    EXPECT_EQ("ClkMIDI", Text(CBC_CLOCK));
    EXPECT_EQ(1, State(CBC_CLOCK));
    EXPECT_EQ(1, g_nChanges);
    g_bPlaying = TRUE;
    ClickChkBit(CBC_CLOCK);
    EXPECT_EQ(1, g_pSeq->m_nClockSource);
    EXPECT_EQ(1, State(CBC_CLOCK));
    g_pSeq->m_nClockSource = 3;
    g_bPlaying = FALSE;
    ClickChkBit(CBC_CLOCK);
    EXPECT_EQ(0, g_pSeq->m_nClockSource);
    EXPECT_EQ(0, State(CBC_CLOCK));

    // a ratio selector changes the ratio in effect without counting
    g_nChanges = 0;
    ClickChkBit(CBC_RATIOSEL2);
    EXPECT_EQ(2, g_pSeq->m_pTempoMap->m_nRatioInEffect);
    EXPECT_EQ(1, State(CBC_RATIOSEL2));
    EXPECT_EQ(0, State(CBC_RATIOSEL0));
    ClickChkBit(CBC_RATIOSEL2);             // clicking the one down leaves it down
    EXPECT_EQ(1, State(CBC_RATIOSEL2));
    EXPECT_EQ(0, g_nChanges);

    // the read-outs post their commands while stopped, and beep while playing
    static const struct { int id, idCmd; BOOL bOnlyStopped; } s_aPosts[] = {
        { CBC_NOW, IDM_GOTO_TIME, TRUE }, { CBC_SMPTEFORMAT, IDM_SET_TIMEFORMAT, TRUE },
        { CBC_FROM, IDM_SEL_BYTIME, FALSE }, { CBC_THRU, IDM_SEL_BYTIME, FALSE },
        { CBC_TEMPO, IDM_INSERT_TEMPOCHANGE, FALSE }, { CBC_METERKEY, IDM_INSERT_METERKEYCHANGE, TRUE },
        { CBC_STEP, IDM_RT_STEPRECORD, TRUE },
        // the transport's own commands, for the dispatcher
        { CBC_PLAY, IDM_RT_PLAY, FALSE }, { CBC_RECORD, IDM_RT_RECORD, FALSE },
        { CBC_REWIND, IDM_RT_REWIND, FALSE },
    };
    for (BOOL bPlaying : { FALSE, TRUE }) {
        g_bPlaying = bPlaying;
        for (const auto& c : s_aPosts) {
            Command(c.id);
            EXPECT_EQ(bPlaying && c.bOnlyStopped ? -1 : c.idCmd, TakeFrameCommand(hwndFrame, &hwndCtl))
                << c.id << " playing " << bPlaying;
        }
    }
    g_bPlaying = FALSE;
    // the transport buttons wait for the transport to set them
    ClickChkBit(CBC_PLAY);
    EXPECT_EQ(0, State(CBC_PLAY));
    EXPECT_EQ(IDM_RT_PLAY, TakeFrameCommand(hwndFrame));
    ClickChkBit(CBC_PLAY, TRUE);
    EXPECT_EQ(0, State(CBC_PLAY));
    EXPECT_EQ(IDM_RT_PLAY, TakeFrameCommand(hwndFrame, &hwndCtl, &nNotify));
    EXPECT_EQ(5u, nNotify);
    ClickChkBit(CBC_REWIND);
    EXPECT_EQ(0, State(CBC_REWIND));
    EXPECT_EQ(IDM_RT_REWIND, TakeFrameCommand(hwndFrame));
    // other notifications do nothing
    Command(CBC_TEMPO, 5);
    EXPECT_EQ(-1, TakeFrameCommand(hwndFrame));
}

// what the bar posts goes through the dispatcher's own test: a target that
// is refused beeps and opens nothing
TEST_F(ControlBar, PostedCommandsMeetTheEnablingTest)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    g_bPlaying = TRUE;
    for (int id : { IDM_INSERT_METERKEYCHANGE, IDM_INSERT_TEMPOCHANGE })
        EXPECT_TRUE(FrameOnCommand(frame.hwnd(), id, Ctl(CBC_METERKEY), 0)) << id;
    g_bPlaying = FALSE;
    EXPECT_TRUE(driver.seen.empty());
}

TEST_F(ControlBar, RatioValueAndSmpteTimeArePrompted)
{
    CTestFrame frame(900, 640);
    ASSERT_TRUE(g_hwndControlBar);
    NotifyViews(NULL, HINT_SONGOPENED, 0);
    g_nChanges = 0;
    auto Type = [](const char* psz, int idButton) {
        return [=](HWND hDlg, const SeenDialog&) {
            SetDlgItemText(hDlg, 257, psz);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(idButton, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, idButton));
        };
    };
    {
        CModalDriver driver({ Type("0.75", IDOK) });
        Command(CBC_RATIO2);
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ("Tempo Ratio", driver.seen[0].sCaption);
    }
    EXPECT_EQ(48, g_pSeq->m_pTempoMap->m_abRatio[2]);
    EXPECT_EQ("0.75", Text(CBC_RATIO2));
    EXPECT_EQ(1, g_nChanges);
    {
        CModalDriver driver({ Type("2.00", IDCANCEL) });
        Command(CBC_RATIO2);
    }
    EXPECT_EQ(48, g_pSeq->m_pTempoMap->m_abRatio[2]);
    EXPECT_EQ(1, g_nChanges);
    {
        CModalDriver driver({ Type("00:00:02:00", IDOK) });
        Command(CBC_SMPTE);
        ASSERT_EQ(1u, driver.seen.size());
    }
    char sz[16];
    g_pSeq->m_pTempoMap->TICK2HMSFSTR(g_pSeq->m_lNow, sz);
    EXPECT_STREQ("00:00:02:00", sz);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        g_bPlaying = TRUE;
        Command(CBC_SMPTE);
        g_bPlaying = FALSE;
        EXPECT_TRUE(driver.seen.empty());
    }
}

TEST_F(ControlBar, ScreenshotDockedTop)
{
    WriteBarIni(CBAR_TOP, INT_MIN, 0);
    CTestFrame frame(1000, 500);
    ASSERT_TRUE(g_hwndControlBar);
    g_pSeq->SETNOW(Tick(3, 2, 60));
    g_bOverwrite = TRUE;
    NotifyViews(NULL, HINT_SONGOPENED, 0);
    g_bOverwrite = FALSE;
    SetClockButton(1);
    ShowWindow(g_hwndControlBar, SW_SHOWNA);
    RedrawWindow(frame.hwnd(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RedrawWindow(g_hwndControlBar, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CTestFrame::Pump();
    EXPECT_FALSE(SaveScreenshot("controlbar-top", frame.hwnd()).empty());
    EXPECT_FALSE(SaveScreenshot("controlbar-desktop").empty());
    // docked left, vertical
    ControlBarSetState(CBAR_LEFT, 0, 0);
    RedrawWindow(frame.hwnd(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RedrawWindow(g_hwndControlBar, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CTestFrame::Pump();
    EXPECT_FALSE(SaveScreenshot("controlbar-left", frame.hwnd()).empty());
}

} // namespace
