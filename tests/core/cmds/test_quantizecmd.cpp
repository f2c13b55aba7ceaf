// Quantize: the grid step as a table (swing, window, strength, offset, ties),
// note ends, the command's Undo, and its dialog's resolution box.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "tarvek.h"
#include "resource.h"
#include "core/cmds/quantizecmd.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "libs/tarvek_testutil.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

// The timer callback gets no pointer of the caller's, so the dialog's window is passed to it here.
HWND s_hwndShot;
void CALLBACK ShotAndCancel(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    // The timer would fire again every 400 ms, so it is killed before anything else, even if the
    // dialog is already gone.
    KillTimer(NULL, idTimer);
    if (!IsWindow(s_hwndShot)) return;
    RedrawWindow(s_hwndShot, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot("quantize-dialog", s_hwndShot);
    PostMessage(s_hwndShot, WM_COMMAND, IDCANCEL, 0);
}

TEST(QuantizeGrid, StepsAtTimebase120)
{
    CSEQ* pSeq = CSEQ::CREATE();        // 4/4 at 120
    struct Case { const char* pszWhat; int nRes, nStrength, nSwing, nOffset, nWindow; LONG t; BOOL bIn; LONG lResult; };
    // Swing places the second point of each pair of steps: at 66 it is 60 x 66 / 100 = 39, at 50
    // the even 30. So 35 is nearest to 39, while 19 is just below the middle of 0 and 39 and goes
    // to 0. The window is a percentage of the step: 20 of 30 is 6 ticks, so 36 moves and 37 does
    // not. Strength 50 takes 40 only half of the 10 ticks to 30.
    const Case aCases[] = {
        { "44 to 30", 30, 100, 50, 0, 100, 44, TRUE, 30 },
        { "a tie goes later", 30, 100, 50, 0, 100, 45, TRUE, 60 },
        { "16 to 30", 30, 100, 50, 0, 100, 16, TRUE, 30 },
        { "swing 66: 35 to B", 30, 100, 66, 0, 100, 35, TRUE, 39 },
        { "swing 66: 19 to A", 30, 100, 66, 0, 100, 19, TRUE, 0 },
        { "window 20: 7 away stays", 30, 100, 50, 0, 20, 37, FALSE, 37 },
        { "window 20: 6 away moves", 30, 100, 50, 0, 20, 36, TRUE, 30 },
        { "strength 50: half way back", 30, 50, 50, 0, 100, 40, TRUE, 35 },
        { "offset 10: grid 10, 40, 70", 30, 100, 50, 10, 100, 52, TRUE, 40 },
        { "offset 10: 57 to 70", 30, 100, 50, 10, 100, 57, TRUE, 70 },
        { "the last step of a measure reaches past it", 70, 100, 50, 0, 100, 470, TRUE, 490 },
        { "the grid restarts at the measure", 70, 100, 50, 0, 100, 485, TRUE, 480 },
        { "resolution 0 counts as 1", 0, 100, 50, 0, 100, 7, TRUE, 7 },
        { "strength 0 keeps the time", 30, 0, 50, 0, 100, 44, TRUE, 44 },
    };
    for (const Case& c : aCases) {
        LONG t = c.t;
        // The return value tells whether the time was inside the window, not whether it moved:
        // with strength 0 it is TRUE and the time stays 44. The pointer for the next point may be
        // NULL.
        EXPECT_EQ(c.bIn, QuantizeTime(pSeq->m_meterMap, c.nRes, c.nStrength, c.nSwing, NULL, c.nOffset, c.nWindow, &t))
            << c.pszWhat;
        EXPECT_EQ(c.lResult, t) << c.pszWhat;
    }
    LONG t = 44, lNext = -1;
    // 44 goes to 30, and the point after that is written to lNext, which starts at -1 so that a
    // missing write shows.
    QuantizeTime(pSeq->m_meterMap, 30, 100, 50, &lNext, 0, 100, &t);
    EXPECT_EQ(60, lNext) << "the point after the chosen 30";
    CSEQ::DESTROY(pSeq);
}

// Each test gets a song with one clip: a short note at 0, and a controller and a note that share
// time 44.
class QuantizeCmdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // OK is pressed for a dialog that the shell setup opens; the scope ends this driver
            // before a test starts another.
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EnsureShellTestSetup();
        }
        m_pSeq = CSEQ::CREATE();
        g_pSeq = m_pSeq;
        m_pClip = CSTREAM::CREATE(CTRACK::CREATE(m_pSeq, 0));
        CEVENT a(EVK_NOTE, 60, 90), b(EVK_NOTE, 62, 90), c(EVK_CONTROL, 7, 1);
        a.SETTIME(0); a.SETDURATION(5);
        b.SETTIME(44); b.SETDURATION(50);
        c.SETTIME(44);
        m_pClip->APPEND(a);
        m_pClip->APPEND(c);
        // The note goes in after the controller at the same time, so moving it to 30 forces the
        // clip to be put in order again.
        m_pClip->APPEND(b);
        m_pSel = std::make_unique<CTimeSelection>(m_pSeq);
        m_pSel->SelectTrack(0, TRUE);
        m_pSel->SelectByTime(0, 479);
    }
    void TearDown() override
    {
        // The selection is destroyed before its song, and the global is cleared before the song
        // goes.
        m_pSel.reset();
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    std::string Events()
    {
        std::string s;
        for (int i = 0; i < m_pClip->GETCOUNT(); i++) s += EventText(m_pClip->GETAT(i), m_pSeq) + "|";
        return s;
    }
    CSEQ* m_pSeq = nullptr;
    CSTREAM* m_pClip = nullptr;
    std::unique_ptr<CTimeSelection> m_pSel;
};

TEST_F(QuantizeCmdTest, StartsAndEndsMoveAndUndoPutsThemBack)
{
    std::string sBefore = DumpSong(m_pSeq);
    CQuantizeCmd cmd;
    // The other settings keep the values of a new command, and the expected text rests on them:
    // starts and ends both move, at full strength.
    cmd.m_nResolution = 30;
    ASSERT_TRUE(cmd.Do(m_pSel.get()));
    // 0+5 ends at 30, and as 0 + 30 = 30 at 29; 44 goes to 30 and its end 94 to 90: 60 long;
    // the controller stays where it was and the clip is in time order again
    EXPECT_EQ("90@0 60 90 29|90@30 62 90 60|B0@44 7 1 0|", Events());
    ASSERT_TRUE(cmd.Undo());
    EXPECT_EQ(sBefore, DumpSong(m_pSeq));
}

TEST_F(QuantizeCmdTest, DialogTakesNoteValuesAndTicksAndRefusesTheRest)
{
    // The second and third handlers are given the message box, not the dialog, so the first one
    // keeps the dialog's window here. Being static, it can be used in lambdas without a capture.
    static HWND s_hwnd;
    {
        // "abc" and "0" keep the dialog open with the range message; a note value by name is taken
        CModalDriver driver({
            [](HWND hDlg, const SeenDialog&) { s_hwnd = hDlg; SetDlgItemText(hDlg, IDC_QUANT_RESOLUTION, "abc"); PostMessage(hDlg, WM_COMMAND, IDOK, 0); },
            [](HWND hBox, const SeenDialog&) {
                // Posted messages are handled in order: the box closes first, and the dialog then
                // gets its OK with the text set in between.
                PostMessage(hBox, WM_COMMAND, IDOK, 0);
                SetDlgItemText(s_hwnd, IDC_QUANT_RESOLUTION, "0");
                PostMessage(s_hwnd, WM_COMMAND, IDOK, 0);
            },
            [](HWND hBox, const SeenDialog&) {
                PostMessage(hBox, WM_COMMAND, IDOK, 0);
                // The mixed case shows that names are matched without regard to it.
                SetDlgItemText(s_hwnd, IDC_QUANT_RESOLUTION, "eighth TRIPLET");
                PostMessage(s_hwnd, WM_COMMAND, IDOK, 0);
            },
        });
        CQuantizeCmd cmd;
        EXPECT_TRUE(cmd.Invoke(m_pSel.get()));
        // The dialog is seen once and each refused text adds one box. The dialog itself stays open
        // and is not seen again.
        EXPECT_EQ(3u, driver.seen.size());
        EXPECT_EQ("Quantize", driver.seen.at(0).sCaption);
        EXPECT_EQ(40, cmd.m_nResolution) << "4 x 120 / 12";
    }
    {
        // both boxes off: OK is disabled
        CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
            CheckDlgButton(hDlg, IDC_QUANT_STARTS, BST_UNCHECKED);
            // CheckDlgButton changes the box without telling the dialog, so the click is sent by
            // hand; without it the state of OK would not be worked out again.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_QUANT_STARTS, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDC_QUANT_STARTS));
            CheckDlgButton(hDlg, IDC_QUANT_DURATIONS, BST_UNCHECKED);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_QUANT_DURATIONS, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDC_QUANT_DURATIONS));
            s_hwnd = hDlg;
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
            PostMessage(hDlg, WM_COMMAND, IDCANCEL, 0);
        } });
        std::string sBefore = DumpSong(m_pSeq);
        CQuantizeCmd cmd;
        EXPECT_FALSE(cmd.Invoke(m_pSel.get()));
        EXPECT_EQ(sBefore, DumpSong(m_pSeq));
    }
}

TEST_F(QuantizeCmdTest, DialogAsShown)
{
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        s_hwndShot = hDlg;
        // The handler only starts the timer and returns, so the dialog can draw itself before the
        // callback takes the picture and cancels.
        SetTimer(NULL, 0, 400, ShotAndCancel);
    } });
    CQuantizeCmd cmd;
    EXPECT_FALSE(cmd.Invoke(m_pSel.get()));
    ASSERT_EQ(1u, driver.seen.size());
    // The dialog is gone by now; this reads the state of its OK button that the driver noted when
    // it saw it.
    EXPECT_TRUE(driver.seen[0].Find(IDOK)->bEnabled);
}

} // namespace
