// The equalisers, Remove Silence, Split and Combine reached as a user reaches
// them: an Audio view on the frame with its own selection, each command sent
// to the frame by its Edit > Audio id, its dialog answered, and Edit > Undo
// giving back the samples.
#include "audcmdtest.h"
#include "res_audioeq.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/settings.h"
#include "audio/view/audioview.h"

using namespace audtest;

namespace {

class AudioMenu : public AudCmdTest {
protected:
    void SetUp() override
    {
        AudCmdTest::SetUp();
        // once per program: another test of this program may have registered them
        WNDCLASS wc;
        if (!GetClassInfo(GetModuleHandle(NULL), "AV.1", &wc)) {
            ASSERT_TRUE(RegisterAudioViewClasses(GetModuleHandle(NULL)));
        }
        g_bRememberWindows = FALSE;
    }
    void TearDown() override
    {
        if (m_hwnd && IsWindow(m_hwnd)) SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
        CTestFrame::Pump();
        AudCmdTest::TearDown();
    }
    CAudioView* Open()
    {
        TestView(g_hwndTrackView)->pTrack = LookupTrack(0, g_pSeq);
        EXPECT_TRUE(OpenAudioView());
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        CAudioView* p = AudioViewFromWindow(m_hwnd);
        EXPECT_TRUE(p && g_pActiveAudioView == p);
        return p;
    }
    void Command(int id) { SendMessage(g_hwndFrame, WM_COMMAND, id, 0); CTestFrame::Pump(); }
    HWND m_hwnd = NULL;
};

TEST_F(AudioMenu, EachCommandRunsOnTheViewsSelectionAndUndoes)
{
    const std::vector<short> a = Bursts(13230, 6615, 2000, 9000), b = Sine(3000, 90, 3000);
    AddAudio(0, 0, a);
    AddAudio(0, 13230, b);
    CAudioView* p = Open();
    ASSERT_TRUE(p);
    auto selectBoth = [&] {
        p->pSelection->bTimeSelect = 0;
        p->pSelection->pEvents->SelectNone();
        ASSERT_TRUE(p->pSelection->pEvents->SelectRange(Clip(0), 0));
        ASSERT_TRUE(p->pSelection->pEvents->SelectRange(Clip(0), 1));
    };
    struct Case { const char* name; int id; CModalDriver::Action answer; int nCount; };
    const Case cases[] = {
        { "Graphic EQ", IDM_AUDIO_GRAPHICEQ, [](HWND h, const SeenDialog&) {
              SendMessage(h, WM_VSCROLL, SB_TOP, (LPARAM)GetDlgItem(h, 216));
              PostMessage(h, WM_COMMAND, IDOK, 0);
          }, 2 },
        { "Parametric EQ", IDM_AUDIO_PARAMEQ, CModalDriver::Press(IDOK), 2 },
        { "Remove Silence", IDM_AUDIO_REMOVESILENCE, [](HWND h, const SeenDialog&) {
              SetDlgItemText(h, IDC_RS_OPEN, "10");
              SetDlgItemText(h, IDC_RS_CLOSE, "5");
              CheckDlgButton(h, IDC_RS_SPLIT, BST_CHECKED);
              PostMessage(h, WM_COMMAND, IDOK, 0);
          }, 3 },
        { "Combine", IDM_AUDIO_COMBINE, CModalDriver::Press(IDOK), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectBoth();
        {
            // the engine's progress boxes are left to close themselves
            CModalDriver driver({ c.answer, [](HWND, const SeenDialog&) {} });
            Command(c.id);
            // the command's dialog first; the engine's progress may follow
            if (c.id != IDM_AUDIO_COMBINE) {
                ASSERT_GE(driver.seen.size(), 1u);
                EXPECT_EQ(driver.seen[0].sCaption, c.name);
                for (size_t k = 1; k < driver.seen.size(); k++) EXPECT_EQ(driver.seen[k].sCaption, "Processing audio");
            }
        }
        EXPECT_EQ(Clip(0)->GETCOUNT(), c.nCount);
        EXPECT_NE(Samples(0, 0), a);
        Command(IDM_EDIT_UNDO);
        ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
        EXPECT_EQ(Samples(0, 0), a);
        EXPECT_EQ(Samples(0, 1), b);
        EXPECT_EQ(Start(0, 1), 13230);
    }
    // Split: the prompt in samples, the view's ruler being in samples
    SetAudioUnits(p, 0);
    selectBoth();
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        HWND hEdit = FindWindowEx(h, NULL, "Edit", NULL);
        SetWindowText(hEdit, "5001");
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    Command(IDM_AUDIO_SPLIT);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("At Time (Sample):"), std::string::npos);
    ASSERT_EQ(Clip(0)->GETCOUNT(), 3);
    EXPECT_EQ(Start(0, 1), 5001);
    // the view's selection follows its events, not their indexes
    EXPECT_TRUE(p->pSelection->IsEventSelected(Clip(0), 0, 0, NULL, NULL));
    EXPECT_EQ(Start(0, 2), 13230);
    EXPECT_TRUE(p->pSelection->IsEventSelected(Clip(0), 2, 0, NULL, NULL));
    Command(IDM_EDIT_UNDO);
    EXPECT_TRUE(p->pSelection->IsEventSelected(Clip(0), 1, 0, NULL, NULL));
    EXPECT_EQ(Clip(0)->GETCOUNT(), 2);
}

}  // namespace
