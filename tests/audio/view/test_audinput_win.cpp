// The Audio view's input on a real frame: tool letters and buttons, the
// commands, scrolling keys, Escape, the crossed buttons, the read-out over
// each pane and the routing of mouse and timer messages to the tool.
#include "audtoolfixture.h"
#include "audio/view/audtools.h"
#include "support/modaldriver.h"
#include "audio/view/audselecttool.h"
#include "shell/dialogs/controls.h"

namespace {

// a tool that records what reaches it
struct CProbeTool : public CAudTool {
    static std::vector<std::string> log;
    static BOOL bRefuse;
    BOOL Attach(CAudioView* pView) override { return bRefuse ? FALSE : CAudTool::Attach(pView); }
    void OnLButtonDown(HWND, BOOL bDouble, int x, int y, UINT) override { Log(bDouble ? "dbl" : "down", x, y); }
    void OnMouseMove(HWND, int x, int y, UINT) override { Log("move", x, y); }
    void OnLButtonUp(HWND, int x, int y, UINT) override { Log("up", x, y); }
    void Cancel(HWND) override { log.push_back("cancel"); }
    void OnKey(HWND, UINT nKey, BOOL bDown, LPARAM) override { log.push_back((bDown ? "keydown " : "keyup ") + std::to_string(nKey)); }
    void OnRButtonDown(HWND, BOOL, int x, int y, UINT) override { Log("rdown", x, y); }
    void OnTimer(HWND, UINT nId) override { log.push_back("timer " + std::to_string(nId)); }
    static void Log(const char* psz, int x, int y) { log.push_back(std::string(psz) + " " + std::to_string(x) + "," + std::to_string(y)); }
};
std::vector<std::string> CProbeTool::log;
BOOL CProbeTool::bRefuse;
CAudTool* NewProbe(int) { return new CProbeTool; }
CAudTool* NewNothing(int) { return nullptr; }

class AudioInput : public AudioToolsTest {
protected:
    void TearDown() override
    {
        for (int id = AV_ID_SELECT; id <= AV_ID_SCRUB; id++)
            RegisterAudioToolFactory(id, nullptr);
        RegisterAudioScrubAndLineTools();
        CProbeTool::bRefuse = FALSE;
        CProbeTool::log.clear();
        WriteIniString("Audio View", NULL, NULL, NULL);
        AudioToolsTest::TearDown();
    }
    int Checked()
    {
        int n = -1;
        for (int id = AV_ID_SELECT; id <= AV_ID_SCRUB; id++)
            if (SendDlgItemMessage(m_hwnd, id, CHKBIT_GETSTATE, 0, 0) == 1) {
                EXPECT_EQ(n, -1) << "two tool buttons pressed";
                n = id;
            }
        return n;
    }
    void Char(char c)
    {
        SendMessage(m_hwnd, WM_CHAR, (WPARAM)c, 0);
        CTestFrame::Pump();
    }
};

TEST_F(AudioInput, ToolLettersAndButtonsChooseTheTool)
{
    Make({ { 0, 1600, 1600, "a" } });
    EXPECT_EQ(Checked(), AV_ID_SELECT);         // the Select tool from the start
    ASSERT_TRUE(dynamic_cast<CAudSelectTool*>(m_p->pTool));
    m_p->pSelection->pEvents->SelectAll();
    Char('t');
    EXPECT_EQ(Checked(), AV_ID_SELECTTIME);
    EXPECT_EQ(m_p->pSelection->bTimeSelect, 1);
    EXPECT_TRUE(m_p->pSelection->pEvents->IsEmpty()) << "a tool button selects nothing";
    Char('C');
    EXPECT_EQ(Checked(), AV_ID_SCISSORS);
    EXPECT_EQ(m_p->pSelection->bTimeSelect, 0);
    // the scissors' own pointer, from the resources
    EXPECT_TRUE(m_p->pTool->m_hCursor);
    EXPECT_EQ(m_p->pTool->m_hCursor, LoadCursor(GetModuleHandle(NULL), "SCISSORS"));
    Char('s');
    EXPECT_EQ(Checked(), AV_ID_SELECT);
    // a tool that cannot be made, or refuses the view, leaves the old one pressed and working
    CAudTool* pOld = m_p->pTool;
    RegisterAudioToolFactory(AV_ID_LINE, NewNothing);
    Char('l');
    EXPECT_EQ(Checked(), AV_ID_SELECT);
    EXPECT_EQ(m_p->pTool, pOld);
    RegisterAudioToolFactory(AV_ID_SCRUB, NewProbe);
    CProbeTool::bRefuse = TRUE;
    Char('b');
    EXPECT_EQ(Checked(), AV_ID_SELECT);
    EXPECT_EQ(m_p->pTool, pOld);
    CProbeTool::bRefuse = FALSE;
    Char('B');
    EXPECT_EQ(Checked(), AV_ID_SCRUB);
    EXPECT_TRUE(dynamic_cast<CProbeTool*>(m_p->pTool));
    // M and A choose the units
    Char('a');
    EXPECT_EQ(m_p->nUnits, 0);
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, AV_ID_SAMPLES), BST_CHECKED);
    Char('m');
    EXPECT_EQ(m_p->nUnits, 1);
    EXPECT_EQ(GetFocus(), m_hwnd) << "the commands give the focus back to the view";
}

// N opens the Snap dialog; Cancel still writes both keys
TEST_F(AudioInput, SnapCancelStillWritesTheSnapKeys)
{
    Make({ { 0, 1600, 1600, "a" } });
    WriteIniString("Audio View", "SnapNumer", NULL, NULL);
    WriteIniString("Audio View", "SnapDenom", NULL, NULL);
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        Char('n');
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Snap-To");
    }
    EXPECT_EQ(GetIniInt("Audio View", "SnapNumer", -99, NULL), m_p->nSnap);
    EXPECT_EQ(GetIniInt("Audio View", "SnapDenom", -99, NULL), g_pSeq->m_nTimebase);
}

TEST_F(AudioInput, MouseKeysAndTimersReachTheTool)
{
    Make({ { 0, 1600, 1600, "a" }, { 1, 0, 1600, "b" } });
    RegisterAudioToolFactory(AV_ID_SELECT, NewProbe);
    ASSERT_TRUE(SetAudioTool(m_p, AV_ID_SELECT));
    auto& log = CProbeTool::log;
    int y = YRow(1) + 10;       // below the name and the knob
    Down(300, y);
    Send(m_p->hwndClips, WM_LBUTTONDBLCLK, MK_LBUTTON, 301, y);
    Move(305, y);
    Up(306, y);
    Send(m_p->hwndClips, WM_CANCELMODE, 0, 0, 0);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_CONTROL, 0);
    SendMessage(m_hwnd, WM_KEYUP, VK_CONTROL, 0);
    SendMessage(m_hwnd, WM_TIMER, 7, 0);
    EXPECT_EQ(log, (std::vector<std::string>{ "down 300," + std::to_string(y), "dbl 301," + std::to_string(y),
                                               "move 305," + std::to_string(y), "up 306," + std::to_string(y), "cancel",
                                               "keydown 17", "keyup 17", "timer 7" }));
    // crossed buttons are ignored
    log.clear();
    Send(m_p->hwndClips, WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 300, y);
    Send(m_p->hwndClips, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 300, y);
    EXPECT_TRUE(log.empty());
    // the right button reaches the tool before the menu, on empty space
    Send(m_p->hwndClips, WM_RBUTTONDOWN, MK_RBUTTON, 600, y);
    EXPECT_EQ(log, (std::vector<std::string>{ "rdown 600," + std::to_string(y) }));
    // a press in the track pane only toggles the row: nothing for the tool
    log.clear();
    Send(m_p->hwndTrackPane, WM_LBUTTONDOWN, MK_LBUTTON, 5, y);
    EXPECT_TRUE(log.empty());
    // a left press in the ruler sets Now and reaches the tool as well
    Send(m_p->hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, 40, 5);
    Send(m_p->hwndRuler, WM_LBUTTONUP, 0, 40, 5);
    EXPECT_EQ(log, (std::vector<std::string>{ "down 40,5", "up 40,5" }));
}

// the hit test follows the pointer without changing a row's current clip; a press changes it
TEST_F(AudioInput, APressMakesTheHitClipCurrentAMoveDoesNot)
{
    Make({ { 0, 0, 1600, "a" } });
    CTRACK* pTrack = m_tracks[0];
    CSTREAM* pSecond = CSTREAM::CREATE(pTrack);
    ASSERT_TRUE(pSecond);
    CAUDEVENT* pAud = Clip(0)->GETAT(0).GETAUDEVENT()->CREATECLONE();
    AudEventSetStart(pAud, 3200);
    CEVENT e(pAud);
    LONG lTick = g_pSeq->m_pTempoMap->SAMPLE2TICK(3200, SEQGETSAMPLERATE());
    e.SETTIME(lTick);
    AudEventSetTickOffset(pAud, g_pSeq->m_pTempoMap->TICK2SAMPLE(lTick, SEQGETSAMPLERATE()) - 3200);
    ASSERT_TRUE(pSecond->APPEND(e));
    ASSERT_TRUE(RefreshAudioRows(m_p, -1));
    ASSERT_EQ(m_p->rows[0].pActiveClip, Clip(0));
    int y = YRow(0) + 10;
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, X(4000), y);
    EXPECT_TRUE(m_p->bHit);
    EXPECT_EQ(m_p->hitClip, pSecond);
    EXPECT_EQ(m_p->rows[0].pActiveClip, Clip(0));
    Down(X(4000), y);
    Up(X(4000), y);
    EXPECT_EQ(m_p->rows[0].pActiveClip, pSecond);
    EXPECT_EQ(m_p->ptClick.x, X(4000));
    // the pointer: an I-beam over a name, the tool's elsewhere
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, X(0) + 2, AudioRowTop(m_p, 0) + 2);
    EXPECT_EQ(m_p->nHitZone, AUDHIT_NAME);
    EXPECT_EQ(GetCursor(), LoadCursor(NULL, IDC_IBEAM));
    SendMessage(m_hwnd, WM_CHAR, 'c', 0);
    CTestFrame::Pump();
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, X(4000), y);
    EXPECT_EQ(GetCursor(), LoadCursor(GetModuleHandle(NULL), "SCISSORS"));
}

TEST_F(AudioInput, TheReadOutShowsWhatEachPanePoints)
{
    Make({ { 0, 0, 1600, "a" }, { 1, 0, 1600, "b" } });
    SetAudioUnits(m_p, 0);
    int top = AudioRowTop(m_p, 1), bottom = AudioRowTop(m_p, 2);
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, 100, top);
    EXPECT_STREQ(m_p->szReadout, ("X = " + std::to_string(PixelsToSamples(100, m_p->hScale)) + ", Y = 100%").c_str());
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, 100, (top + bottom) / 2);
    EXPECT_STREQ(m_p->szReadout, ("X = " + std::to_string(PixelsToSamples(100, m_p->hScale)) + ", Y = 0%").c_str());
    Send(m_p->hwndClips, WM_MOUSEMOVE, 0, 100, bottom - 1);
    int nBottom = atoi(strstr(m_p->szReadout, "Y = ") + 4);
    EXPECT_LE(nBottom, -95);
    EXPECT_GE(nBottom, -100);
    // the ruler shows only X, the track pane only Y
    Send(m_p->hwndRuler, WM_MOUSEMOVE, 0, 50, 3);
    EXPECT_STREQ(m_p->szReadout, ("X = " + std::to_string(PixelsToSamples(50, m_p->hScale))).c_str());
    EXPECT_EQ(m_p->vScale.lCursor, 0);
    Send(m_p->hwndTrackPane, WM_MOUSEMOVE, 0, 5, top);
    EXPECT_STREQ(m_p->szReadout, "Y = 100%");
    EXPECT_EQ(m_p->hScale.lCursor, 0);
    // in samples with snapping on, the snapped sample
    m_p->nSnap = g_pSeq->m_nTimebase;
    Send(m_p->hwndRuler, WM_MOUSEMOVE, 0, 50, 3);
    EXPECT_STREQ(m_p->szReadout, ("X = " + std::to_string(SnapSampleTime(m_p, PixelsToSamples(50, m_p->hScale)))).c_str());
    // musical units: the program's time format
    SetAudioUnits(m_p, 1);
    Send(m_p->hwndRuler, WM_MOUSEMOVE, 0, 0, 3);
    EXPECT_STREQ(m_p->szReadout, "X = 1:01:000");
    // drawn on the view's button row: text colour on the button face
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    int x0 = 20 * m_p->cxButton, x1 = std::min(32 * m_p->cxButton, (int)rc.right - m_p->cxVScroll);
    ASSERT_GT(x1, x0);
    HDC hdc = GetDC(m_hwnd);
    int nText = 0, nFace = 0;
    for (int y = m_p->yButton + 4; y < m_p->yButton + m_p->cyButton; y++)
        for (int x = x0; x < x1; x++) {
            COLORREF cr = GetPixel(hdc, x, y);
            nText += cr == GetSysColor(COLOR_BTNTEXT);
            nFace += cr == GetSysColor(COLOR_BTNFACE);
        }
    ReleaseDC(m_hwnd, hdc);
    EXPECT_GT(nText, 20);
    EXPECT_GT(nFace, nText);
}

TEST_F(AudioInput, ArrowKeysScrollAndBeepWhileAPaneHoldsTheMouse)
{
    Make({ { 0, 0, 1600, "a" }, { 1, 150000, 1600, "b" } }, 8);
    ASSERT_FALSE(m_p->hScale.bFits);
    LONG l0 = m_p->hScale.lOrigin;
    SendMessage(m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_GT(m_p->hScale.lOrigin, l0);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(m_p->hScale.lOrigin, l0);
    // a band holds the mouse: the keys do not scroll; Escape ends it through WM_CANCELMODE
    Down(X(100000), YRow(0));
    ASSERT_EQ(GetCapture(), m_p->hwndClips);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(m_p->hScale.lOrigin, l0);
    auto* pTool = dynamic_cast<CAudSelectTool*>(m_p->pTool);
    ASSERT_TRUE(pTool);
    EXPECT_TRUE(pTool->IsBanding());
    SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(pTool->IsBanding());
    EXPECT_NE(GetCapture(), m_p->hwndClips);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_GT(m_p->hScale.lOrigin, l0);
}

TEST_F(AudioInput, AHorizontalZoomKeepsNowInItsColumn)
{
    Make({ { 0, 0, 1600, "a" }, { 0, 100000, 1600, "b" } }, 64);
    m_p->lNowSample = 20000;
    int x = X(20000);
    ASSERT_GT(x, 0);
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(AV_ID_ZOOMIN_H, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, AV_ID_ZOOMIN_H));
    EXPECT_EQ(m_p->hScale.lDenom, 32u);
    EXPECT_NEAR(X(20000), x, 1);
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(AV_ID_ZOOMIN_H, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, AV_ID_ZOOMIN_H));
    EXPECT_NEAR(X(20000), x, 1);
    // both axes' keys are stored
    EXPECT_EQ(GetIniLong("Audio View", "HZoomDenom", 0, NULL), 16);
    EXPECT_EQ(GetIniLong("Audio View", "VZoomDenom", 0, NULL), (LONG)m_p->vScale.lDenom);
    EXPECT_EQ(GetIniInt("Audio View", "VZoomNumer", 0, NULL), m_p->vScale.nNumer);
    // other notification codes are not commands
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(AV_ID_ZOOMIN_H, BN_SETFOCUS), (LPARAM)GetDlgItem(m_hwnd, AV_ID_ZOOMIN_H));
    EXPECT_EQ(m_p->hScale.lDenom, 16u);
}

} // namespace
