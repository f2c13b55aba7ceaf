// Cut, Copy and Delete of a sample range: the pieces on the clipboard at their
// place in the range, the silence left in the song, exact starts, Undo and
// Redo, and the frame's commands reaching them only in the Audio view's time
// mode.
#include "audcmdtest.h"
#include "app/frame/frame.h"
#include "audio/cmds/audrange.h"
#include "audio/view/audioview.h"
#include "core/clipboard/clipsong.h"
#include "core/cmds/scriptcmds.h"
#include "qel/qel.h"
#include "shell/helpers/mainwnd.h"

using namespace audtest;

namespace {

struct Piece {
    LONG lStart, lLength;
    std::vector<short> samples;
};

// the clip song's audio on a track
std::vector<Piece> ClipAudio(int nTrack)
{
    std::vector<Piece> v;
    CTRACK* pTrack = nullptr;
    if (!ClipboardSong.pSeq || !ClipboardSong.pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return v;
    for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* pClip = pTrack->m_streams.GETAT(c);
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            CAUDEVENT* p = pClip->GETAT(i).GETAUDEVENT();
            if (!p) continue;
            Piece pc{ AudEventGetStart(p), p->GETDURATION(), std::vector<short>((size_t)p->GETDURATION()) };
            if (pc.lLength) { EXPECT_TRUE(p->GETWAVEDATA(0, pc.lLength, pc.samples.data())); }
            // its tick and offset give back its exact start
            LONG t = pClip->GETAT(i).GETTIME();
            EXPECT_EQ(ClipboardSong.pSeq->m_pTempoMap->TICK2SAMPLE(t, 44100) - AudEventGetTickOffset(p), pc.lStart);
            v.push_back(pc);
        }
    }
    return v;
}

std::vector<short> Slice(const std::vector<short>& v, LONG a, LONG b)
{
    return std::vector<short>(v.begin() + a, v.begin() + b);
}

}  // namespace

class AudRange : public AudCmdTest {
protected:
    static void RegisterViewClasses()
    {
        // once for the program's fixtures, whichever registers first
        WNDCLASS wc;
        if (!GetClassInfo(GetModuleHandle(NULL), "AV.1", &wc)) {
            ASSERT_TRUE(RegisterAudioViewClasses(GetModuleHandle(NULL)));
        }
    }
    void TearDown() override
    {
        ResetClipboardSong(&ClipboardSong);
        AudCmdTest::TearDown();
    }
};

// The Part's three placements of an event against the range 1000..5000 or 1000..2000.
TEST_F(AudRange, CopyPutsThePiecesInTheRangeOnTheClipboard)
{
    static const struct { LONG lEvStart, lEvLen, lFrom, lThru, lPieceStart, lPieceFrom, lPieceLen; } s_a[] = {
        { 500, 2500, 1000, 2000, 0, 500, 1000 },        // the middle of a longer event
        { 2000, 2000, 1000, 5000, 1000, 0, 2000 },      // a whole event inside
        { 3000, 3000, 1000, 5000, 2000, 0, 2000 },      // an event reaching past Thru
    };
    int n = 0;
    for (const auto& c : s_a) {
        SCOPED_TRACE(n);
        std::vector<short> s = Ramp(c.lEvLen, 3 + n);
        AddAudio(n, c.lEvStart, s);
        ResetClipboardSong(&ClipboardSong);
        BOOL bInvoked = FALSE;
        EXPECT_FALSE(Run(new CAudRangeCopyCmd, TimeSel({ n }, c.lFrom, c.lThru), &bInvoked)) << "never a step";
        EXPECT_TRUE(bInvoked);
        EXPECT_FALSE(CanUndoNow());
        std::vector<Piece> v = ClipAudio(n);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].lStart, c.lPieceStart);
        EXPECT_EQ(v[0].lLength, c.lPieceLen);
        EXPECT_EQ(v[0].samples, Slice(s, c.lPieceFrom, c.lPieceFrom + c.lPieceLen));
        // the song keeps its audio
        EXPECT_EQ(Samples(n, 0), s);
        EXPECT_EQ(Start(n, 0), c.lEvStart);
        n++;
    }
}

// Cut leaves the event in its place with the range silent; Undo gives the
// samples back, Redo the silence; the clipboard holds what was cut.
TEST_F(AudRange, CutSilencesTheRangeAndUndoGivesItBack)
{
    std::vector<short> s = Sine(2500, 77, 14000);
    AddAudio(0, 500, s);
    LONG t = Tick(0, 0);
    ASSERT_TRUE(Run(new CAudRangeCutCmd, TimeSel({ 0 }, 1000, 2000)));
    std::vector<short> want = s;
    std::fill(want.begin() + 500, want.begin() + 1500, 0);
    EXPECT_EQ(Samples(0, 0), want);
    EXPECT_EQ(Start(0, 0), 500);
    EXPECT_EQ(Tick(0, 0), t);
    std::vector<Piece> v = ClipAudio(0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].samples, Slice(s, 500, 1500));
    EXPECT_EQ(v[0].lStart, 0);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), s);
    EXPECT_EQ(Start(0, 0), 500);
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Samples(0, 0), want);
    EXPECT_EQ(Start(0, 0), 500);
}

// Delete silences and leaves the clipboard as it was: what was copied before is not lost.
TEST_F(AudRange, DeleteSilencesAndKeepsTheClipboard)
{
    std::vector<short> s = Ramp(3000);
    AddAudio(0, 0, s);
    Run(new CAudRangeCopyCmd, TimeSel({ 0 }, 100, 400));
    ASSERT_EQ(ClipAudio(0).size(), 1u);
    ASSERT_TRUE(Run(new CAudRangeDeleteCmd, TimeSel({ 0 }, 2000, 2600)));
    std::vector<short> want = s;
    std::fill(want.begin() + 2000, want.begin() + 2600, 0);
    EXPECT_EQ(Samples(0, 0), want);
    std::vector<Piece> v = ClipAudio(0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].samples, Slice(s, 100, 400));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), s);
}

// A stereo pair copies to two tracks of the clip song; a track left out of
// the selection gives nothing; a range without audio leaves the clipboard empty.
TEST_F(AudRange, EachSelectedTrackCopiesToItsOwnClipTrack)
{
    std::vector<short> l = Sine(3000, 60, 9000), r = Ramp(3000, 11), x = Sine(3000, 30, 3000);
    AddAudio(0, 0, l);
    AddAudio(1, 0, r);
    AddAudio(2, 0, x);
    AddNote(0, 10);
    ASSERT_TRUE(Run(new CAudRangeCutCmd, TimeSel({ 0, 1 }, 700, 1700)));
    std::vector<Piece> pl = ClipAudio(0), pr = ClipAudio(1);
    ASSERT_EQ(pl.size(), 1u);
    ASSERT_EQ(pr.size(), 1u);
    EXPECT_EQ(pl[0].samples, Slice(l, 700, 1700));
    EXPECT_EQ(pr[0].samples, Slice(r, 700, 1700));
    EXPECT_TRUE(ClipAudio(2).empty());
    EXPECT_EQ(Samples(2, 0), x);
    EXPECT_EQ(Clip(0)->GETCOUNT(), 2) << "the note stays";

    Run(new CAudRangeCopyCmd, TimeSel({ 0, 1 }, 5000, 6000));
    EXPECT_FALSE(ClipboardSong.pSeq) << "nothing in the range";
}

// The engine running out of memory at any of its cuts and inserts: the song,
// what the user copied before and the history stay as they were, and the user
// is told once; past the last one the command goes through.
TEST_F(AudRange, AFailureAtAnyCutLeavesSongAndClipboardAsTheyWere)
{
    std::vector<short> l = Sine(3000, 60, 9000), r = Ramp(3000, 11);
    AddAudio(0, 0, l);
    AddAudio(1, 200, r);
    struct Case { const char* name; CEditCmd* (*make)(); BOOL bStep; };
    static const Case cases[] = {
        { "Cut", [] { return (CEditCmd*)new CAudRangeCutCmd; }, TRUE },
        { "Copy", [] { return (CEditCmd*)new CAudRangeCopyCmd; }, FALSE },
        { "Delete", [] { return (CEditCmd*)new CAudRangeDeleteCmd; }, TRUE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetClipboardSong(&ClipboardSong);
        Run(new CAudRangeCopyCmd, TimeSel({ 0 }, 100, 400));      // the user's earlier copy
        ASSERT_EQ(ClipAudio(0).size(), 1u);
        int n = 1;
        for (; n < 20; n++) {
            SCOPED_TRACE(n);
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            AUDFAILSPLICE(n);
            BOOL bInvoked = FALSE;
            Run(c.make(), TimeSel({ 0, 1 }, 700, 1700), &bInvoked);
            AUDFAILSPLICE(0);
            if (bInvoked) {
                EXPECT_TRUE(driver.seen.empty()) << "no message when nothing failed";
                break;
            }
            ASSERT_EQ(driver.seen.size(), 1u);
            EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos);
            EXPECT_EQ(Samples(0, 0), l);
            EXPECT_EQ(Samples(1, 0), r);
            EXPECT_EQ(Start(1, 0), 200);
            EXPECT_FALSE(CanUndoNow());
            std::vector<Piece> v = ClipAudio(0);
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].samples, Slice(l, 100, 400)) << "the earlier copy is kept";
            EXPECT_TRUE(ClipAudio(1).empty());
        }
        EXPECT_GT(n, 1) << "the command cuts at least once";
        ASSERT_LT(n, 20);
        if (c.bStep) {
            ASSERT_TRUE(UndoLast());
            ClearUndoHistory();
        }
        EXPECT_EQ(Samples(0, 0), l);
    }
}

// The frame's Cut, Copy and Delete reach the range commands only in the
// Audio view's time mode; with the Select tool its own commands run.
TEST_F(AudRange, TheFramesCommandsActOnTheRangeInTimeMode)
{
    RegisterViewClasses();
    std::vector<short> s = Sine(4000, 100, 12000);
    AddAudio(0, 0, s);
    TestView(g_hwndTrackView)->pTrack = LookupTrack(0, g_pSeq);
    ASSERT_TRUE(OpenAudioView());
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    CAudioView* p = AudioViewFromWindow(hwnd);
    ASSERT_TRUE(p && g_pActiveAudioView == p);
    p->pSelection->bTimeSelect = 1;
    p->pSelection->pTime->SelectTrack(0, TRUE);
    p->pSelection->pTime->SetSelFrom(1000);
    p->pSelection->pTime->SetSelThru(3000);
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_CUT, 0);
        EXPECT_TRUE(driver.seen.empty()) << "no dialog: the range is cut";
    }
    std::vector<short> want = s;
    std::fill(want.begin() + 1000, want.begin() + 3000, 0);
    EXPECT_EQ(Samples(0, 0), want);
    ASSERT_EQ(ClipAudio(0).size(), 1u);
    EXPECT_EQ(ClipAudio(0)[0].samples, Slice(s, 1000, 3000));
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_UNDO, 0);
    EXPECT_EQ(Samples(0, 0), s);
    // a script's EditCopy takes the same way; it reports nothing and is no step
    ResetClipboardSong(&ClipboardSong);
    p->pSelection->pTime->SetSelFrom(2000);
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        QelValue v;
        ASSERT_TRUE(RunEditCmdFromScript(IDM_EDIT_COPY, 0, nullptr, nullptr, &v));
        EXPECT_TRUE(driver.seen.empty());
    }
    ASSERT_EQ(ClipAudio(0).size(), 1u);
    EXPECT_EQ(ClipAudio(0)[0].samples, Slice(s, 2000, 3000));
    EXPECT_EQ(Samples(0, 0), s);
    EXPECT_TRUE(CanRedoNow()) << "the Cut's step is still the one to redo";
    // the Select tool: the frame's own Cut asks what to cut
    p->pSelection->bTimeSelect = 0;
    ASSERT_TRUE(p->pSelection->pEvents->SelectRange(Clip(0), 0));
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_CUT, 0);
        EXPECT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_EQ(Samples(0, 0), s);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    CTestFrame::Pump();
}

// Edit > Audio on the active Audio view through the frame: enabled with audio
// selected, the effect on the selected event, Undo and Redo by their commands;
// Fade/Envelope through its dialog.
TEST_F(AudRange, EditAudioItemsWorkOnTheAudioViewsSelection)
{
    RegisterViewClasses();
    std::vector<short> s = Ramp(3000, 5);
    AddAudio(0, 700, s);
    TestView(g_hwndTrackView)->pTrack = LookupTrack(0, g_pSeq);
    ASSERT_TRUE(OpenAudioView());
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    CAudioView* p = AudioViewFromWindow(hwnd);
    ASSERT_TRUE(p && g_pActiveAudioView == p);
    ASSERT_TRUE(p->pSelection->pEvents->SelectRange(Clip(0), 0));
    for (int id : { IDM_AUDIO_REVERSE, IDM_AUDIO_LOUDER, IDM_AUDIO_QUIETER, IDM_AUDIO_NORMALIZE, IDM_AUDIO_FADE,
                    IDM_AUDIO_CROSSFADE })
        EXPECT_TRUE(IsCommandEnabled(id)) << id;
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_AUDIO_REVERSE, 0);
    std::vector<short> rev(s.rbegin(), s.rend());
    EXPECT_EQ(Samples(0, 0), rev);
    EXPECT_EQ(Start(0, 0), 700);
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_UNDO, 0);
    EXPECT_EQ(Samples(0, 0), s);
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_REDO, 0);
    EXPECT_EQ(Samples(0, 0), rev);
    SendMessage(g_hwndFrame, WM_COMMAND, IDM_EDIT_UNDO, 0);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK), [](HWND, const SeenDialog&) {} });
        SendMessage(g_hwndFrame, WM_COMMAND, IDM_AUDIO_FADE, 0);
        ASSERT_GE(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Fade/Envelope");
    }
    std::vector<short> v = Samples(0, 0);
    EXPECT_EQ(v[0], 0) << "faded in from silence";
    EXPECT_NEAR(v.back(), s.back(), 3);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    CTestFrame::Pump();
}
