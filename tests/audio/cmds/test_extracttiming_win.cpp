// Extract Timing: the steady-rhythm search and the tempo arithmetic on tables
// of pulses, then the command through its dialog on generated click tracks at
// known tempos: the tempo found, the notes on the clipboard, Undo and Redo,
// a tempo out of range and a Cancel changing nothing.
#include "audcmdtest.h"
#include <algorithm>
#include "app/frame/frame.h"
#include "core/clipboard/clipsong.h"
#include "shell/helpers/mainwnd.h"
#include "res_extracttiming.h"
#include "audio/cmds/extracttiming.h"
#include "audio/view/audioview.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/settings.h"

using namespace audtest;

namespace {

std::vector<LONG> Pairs(const std::vector<LONG>& positions)
{
    std::vector<LONG> v;
    for (LONG p : positions) {
        v.push_back(p);
        v.push_back(100);
    }
    return v;
}

std::vector<LONG> Positions(const std::vector<LONG>& pairs, int n)
{
    std::vector<LONG> v;
    for (int i = 0; i < n; i++) v.push_back(pairs[2 * (size_t)i]);
    return v;
}

// a click (a short sine burst) every nEvery samples, the first at nFirst
std::vector<short> Clicks(int nClicks, int nEvery, int nFirst = 0)
{
    std::vector<short> v((size_t)(nFirst + nClicks * nEvery), 0);
    for (int c = 0; c < nClicks; c++)
        for (int i = 0; i < 400; i++)
            v[(size_t)(nFirst + c * nEvery + i)] = (short)lround(16000 * sin(2 * 3.14159265358979323846 * (i + 10) / 40));
    return v;
}

}  // namespace

TEST(ExtractTimingMath, ASteadyRhythmKeepsThePulsesOfItsWindows)
{
    static const struct {
        std::vector<LONG> in;
        BOOL bFound;
        std::vector<LONG> out;
    } s_aCases[] = {
        { { 0, 1000, 2000, 3000, 3500, 4000 }, TRUE, { 0, 1000, 2000, 3000, 4000 } },    // period 1000, tolerance 250
        { { 3500, 0, 4000, 2000, 1000, 3000 }, TRUE, { 0, 1000, 2000, 3000, 4000 } },    // sorted first
        { { 0, 1000, 3000 }, FALSE, { 0, 1000, 3000 } },                                   // a gap overshoots
        { { 3000, 0, 1000 }, FALSE, { 0, 1000, 3000 } },                                   // kept, in time order
        { { 700, 1000, 2000, 3000, 4000 }, TRUE, { 1000, 2000, 3000, 4000 } },             // a stray pulse before the rhythm
        { { 0, 1010, 2000, 2990, 4005 }, TRUE, { 0, 1010, 2000, 2990, 4005 } },           // the period follows the hits
        { { 5 }, FALSE, { 5 } },
    };
    for (const auto& c : s_aCases) {
        std::vector<LONG> v = Pairs(c.in);
        int n = (int)c.in.size();
        EXPECT_EQ(FindSteadyRhythm(v.data(), &n), c.bFound) << c.in.size() << " pulses from " << c.in[0];
        EXPECT_EQ(Positions(v, n), c.out) << c.in.size() << " pulses from " << c.in[0];
    }
}

TEST(ExtractTimingMath, TempoMakesEachIntervalLastTheNoteValue)
{
    static const struct {
        LONG lRate;
        int nBeat, nDivisor;
        std::vector<LONG> pulses;
        int nError;
        std::vector<int> tempos;
        std::vector<LONG> times;
    } s_aCases[] = {
        { 44100, 4, 4, { 0, 22050, 44100 }, 0, { 12000 }, { 0 } },            // half a second: 120.00
        { 22050, 4, 4, { 0, 11025 }, 0, { 12000 }, { 0 } },
        { 44100, 4, 8, { 0, 22050 }, 0, { 6000 }, { 0 } },                    // an eighth a half second
        { 44100, 8, 8, { 0, 22050 }, 0, { 12000 }, { 0 } },                   // an eighth-note beat
        { 44100, 4, 4, { 0, 441000 }, 39, {}, {} },                           // 6.00 is too slow
        { 44100, 4, 4, { 0, 2000 }, 39, {}, {} },                             // 1323.00 is too fast
        { 44100, 4, 4, { 0, 22050, 44081 }, 0, { 12000, 12010 }, { 0, 480 } },   // differ by a tenth: two changes
        { 44100, 4, 4, { 0, 22050, 44096, 66146 }, 0, { 12000 }, { 0 } },     // 12002: the same tenth
        { 44100, 4, 4, { 100, 100, 22150 }, 0, { 12000 }, { 480 } },          // a zero gap adds nothing; the grid goes on
    };
    for (const auto& c : s_aCases) {
        std::vector<LONG> v = Pairs(c.pulses);
        std::vector<PulseTempo> out;
        int nErr = PulseTempos(v.data(), (int)c.pulses.size(), c.lRate, c.nBeat, c.nDivisor, 0, 480, &out);
        std::string sCase = std::to_string(c.lRate) + "/" + std::to_string(c.pulses.back());
        EXPECT_EQ(nErr, c.nError) << sCase;
        std::vector<int> tempos;
        std::vector<LONG> times;
        for (const PulseTempo& t : out) {
            tempos.push_back(t.nTempo);
            times.push_back(t.lTime);
        }
        if (!nErr) {
            EXPECT_EQ(tempos, c.tempos) << sCase;
            EXPECT_EQ(times, c.times) << sCase;
        }
    }
}

class ExtractTiming : public AudCmdTest {
protected:
    void SetUp() override
    {
        AudCmdTest::SetUp();
        ClearClipboardSong(&ClipboardSong);
    }
    void TearDown() override
    {
        ClearClipboardSong(&ClipboardSong);
        AudCmdTest::TearDown();
    }
    // the dialog answered by fill (then OK), any box after it with OK; the texts of those boxes
    std::vector<std::string> RunDialog(CSelection* pSel, std::function<void(HWND)> fill, BOOL* pbFiled,
                                       std::vector<std::string>* pCaptions = nullptr)
    {
        std::vector<std::string> texts;
        int nDialogs = 0;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog& d) {
            if (nDialogs++ == 0 && d.sCaption == "Extract Timing") {
                fill(hwnd);
                return;
            }
            texts.push_back(d.AllText());
            if (pCaptions) pCaptions->push_back(d.sCaption);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
        } });
        *pbFiled = Run(NewAudioCmd(IDM_AUDIO_EXTRACTTIMING), pSel);
        return texts;
    }
    static std::function<void(HWND)> Fill(BOOL bTempos, BOOL bNotes, BOOL bSteady = FALSE, int nRow = 2,
                                          int idButton = IDOK)
    {
        return [=](HWND hwnd) {
            CheckDlgButton(hwnd, IDC_ET_TEMPOS, bTempos ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hwnd, IDC_ET_TONOTES, bNotes ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(hwnd, IDC_ET_STEADY, bSteady ? BST_CHECKED : BST_UNCHECKED);
            SendDlgItemMessage(hwnd, IDC_ET_PULSENOTE, CB_SETCURSEL, (WPARAM)nRow, 0);
            PostMessage(hwnd, WM_COMMAND, idButton, 0);
        };
    }
    std::vector<std::pair<LONG, int>> Tempos()
    {
        std::vector<std::pair<LONG, int>> v;
        for (int i = 0; i < g_pSeq->m_pTempoMap->GETCOUNT(); i++) {
            CTEMPO t = g_pSeq->m_pTempoMap->GETAT(i);
            v.push_back({ t.m_lTime, t.m_wTempo });
        }
        return v;
    }
    // the clipboard's notes: tick, key, velocity
    std::vector<std::vector<LONG>> ClipNotes()
    {
        std::vector<std::vector<LONG>> v;
        if (!ClipboardSong.pSeq) return v;
        for (int t = 0; t < ClipboardSong.pSeq->m_tracks.GETCOUNT(); t++) {
            CTRACK* pTrack = ClipboardSong.pSeq->m_tracks[t];
            for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
                CSTREAM* pClip = pTrack->m_streams.GETAT(c);
                for (int i = 0; i < pClip->GETCOUNT(); i++) {
                    const CEVENT& e = pClip->GETAT(i);
                    if (e.GETKIND() == EVK_NOTE) v.push_back({ e.GETTIME(), e.GETKEY(), e.GETVELOCITY() });
                }
            }
        }
        return v;
    }
};

// A click track at 150 beats a minute (a quarter every 0.4 s): the tempo map
// gets 150.00 where the selection starts, the clipboard a note per click on
// the quarters of the new map; Undo and Redo swap the map.
TEST_F(ExtractTiming, AClickTrackAtAKnownTempoGivesThatTempoAndANotePerClick)
{
    const int nClicks = 8, nEvery = 17640;
    AddAudio(0, 0, Clicks(nClicks, nEvery));
    std::vector<std::pair<LONG, int>> before = Tempos();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_NE(before[0].second, 15000);
    BOOL bFiled = FALSE;
    std::vector<std::string> captions;
    std::vector<std::string> texts = RunDialog(EventSel({ { 0, 0 } }), Fill(TRUE, TRUE), &bFiled, &captions);
    ASSERT_TRUE(bFiled);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "The events were placed on the Clipboard. Next, you can choose Edit | Groove Quantize or "
                        "Edit | Paste to make use of them.");
    EXPECT_EQ(captions[0], "Extract Timing");
    std::vector<std::pair<LONG, int>> after = Tempos();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], std::make_pair(0L, 15000));
    int nTimebase = g_pSeq->m_nTimebase;
    std::vector<std::vector<LONG>> notes = ClipNotes();
    ASSERT_EQ(notes.size(), (size_t)nClicks);
    for (int i = 0; i < nClicks; i++) {
        EXPECT_NEAR(notes[i][0], i * nTimebase, 1) << i;
        EXPECT_EQ(notes[i][1], 42);
        EXPECT_EQ(notes[i][2], 127);            // the strongest, and all are alike
    }
    EXPECT_TRUE(IsPasteAvailable(&ClipboardSong));
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Tempos(), before);
    EXPECT_EQ(ClipNotes().size(), (size_t)nClicks) << "the clipboard is not part of the undo";
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Tempos(), after);
}

// The grid of the chosen note value: eighth-note pulses at 0.25 s are 120.00;
// an accelerating track gets a change per interval, on the grid's steps.
TEST_F(ExtractTiming, TheTemposFollowTheNoteValueAndEachInterval)
{
    AddAudio(0, 0, Clicks(4, 11025));
    BOOL bFiled = FALSE;
    RunDialog(EventSel({ { 0, 0 } }), Fill(TRUE, FALSE, FALSE, 3), &bFiled);     // row 3: "Eighth"
    ASSERT_TRUE(bFiled);
    EXPECT_EQ(Tempos(), (std::vector<std::pair<LONG, int>>{ { 0, 12000 } }));
    EXPECT_TRUE(ClipNotes().empty());
    ASSERT_TRUE(UndoLast());

    // gaps of 0.5 s, 0.4 s, then 0.4 s: 120.00 at 0, 150.00 a quarter later
    std::vector<short> s = Clicks(1, 22050);
    std::vector<short> b = Clicks(3, 17640);
    s.insert(s.end(), b.begin(), b.end());
    AddAudio(1, 0, s);
    RunDialog(EventSel({ { 1, 0 } }), Fill(TRUE, FALSE), &bFiled);
    ASSERT_TRUE(bFiled);
    int nTimebase = g_pSeq->m_nTimebase;
    EXPECT_EQ(Tempos(), (std::vector<std::pair<LONG, int>>{ { 0, 12000 }, { nTimebase, 15000 } }));
}

// Clicks ten seconds apart need 6.00: the message, and the song, the tempo map
// and the clipboard are as they were.
TEST_F(ExtractTiming, ATempoOutOfRangeChangesNothing)
{
    AddAudio(0, 0, Clicks(2, 441000));
    std::vector<std::pair<LONG, int>> before = Tempos();
    BOOL bFiled = TRUE;
    std::vector<std::string> texts = RunDialog(EventSel({ { 0, 0 } }), Fill(TRUE, TRUE), &bFiled);
    EXPECT_FALSE(bFiled);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Required tempo exceeds available range.");
    EXPECT_EQ(Tempos(), before);
    EXPECT_TRUE(ClipNotes().empty());
    EXPECT_FALSE(UndoLast());
}

// Cancel, a single click, or nothing but silence: no tempo, no note, no box;
// "No steady beat" is said and every pulse used when there is none.
TEST_F(ExtractTiming, CancelOneClickAndNoSteadyBeat)
{
    AddAudio(0, 0, Clicks(4, 17640));
    AddAudio(1, 0, Clicks(1, 17640));
    std::vector<std::pair<LONG, int>> before = Tempos();
    BOOL bFiled = TRUE;
    EXPECT_TRUE(RunDialog(EventSel({ { 0, 0 } }), Fill(TRUE, TRUE, FALSE, 2, IDCANCEL), &bFiled).empty());
    EXPECT_FALSE(bFiled);
    EXPECT_EQ(Tempos(), before);
    EXPECT_TRUE(ClipNotes().empty());

    EXPECT_TRUE(RunDialog(EventSel({ { 1, 0 } }), Fill(TRUE, TRUE), &bFiled).empty());
    EXPECT_EQ(Tempos(), before);
    EXPECT_TRUE(ClipNotes().empty());
    while (UndoLast()) {}

    // clicks at 0, 0.4 and 1.2 s: no steady beat; all three make notes
    std::vector<short> s = Clicks(2, 17640);
    std::vector<short> gap(17640, 0);
    s.insert(s.end(), gap.begin(), gap.end());
    std::vector<short> last = Clicks(1, 17640);
    s.insert(s.end(), last.begin(), last.end());
    AddAudio(2, 0, s);
    std::vector<std::string> texts = RunDialog(EventSel({ { 2, 0 } }), Fill(FALSE, TRUE, TRUE), &bFiled);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "No steady beat could be found in the audio data.");
    EXPECT_EQ(ClipNotes().size(), 3u);
    EXPECT_EQ(Tempos(), before);
}

// With a steady rhythm asked for, a stray click between the beats is dropped.
TEST_F(ExtractTiming, ASteadyRhythmDropsAStrayClick)
{
    std::vector<short> s = Clicks(6, 17640);
    std::vector<short> stray = Clicks(1, 1000);
    std::copy(stray.begin(), stray.begin() + 400, s.begin() + 3 * 17640 + 8820);
    AddAudio(0, 0, s);
    BOOL bFiled = FALSE;
    RunDialog(EventSel({ { 0, 0 } }), Fill(TRUE, TRUE, TRUE), &bFiled);
    ASSERT_TRUE(bFiled);
    EXPECT_EQ(ClipNotes().size(), 6u);
    EXPECT_EQ(Tempos(), (std::vector<std::pair<LONG, int>>{ { 0, 15000 } }));
}

// Preview on the Audio view: a mark at each pulse in the strip at the top of
// the clips pane while the dialog is up; the strip as it was after it closes.
TEST_F(ExtractTiming, PreviewMarksThePulsesOnTheAudioView)
{
    WNDCLASS wc;
    if (!GetClassInfo(GetModuleHandle(NULL), "AV.1", &wc))
        ASSERT_TRUE(RegisterAudioViewClasses(GetModuleHandle(NULL)));
    LoadColorAssignments();
    *GetAudioViewSettings() = AudioViewSettings();
    GetAudioViewSettings()->nSnapNumer = 0;
    GetAudioViewSettings()->nHZoomNumer = 1;
    GetAudioViewSettings()->lHZoomDenom = 64;
    const int nEvery = 8820;
    AddAudio(0, 0, Clicks(5, nEvery));
    TestView(g_hwndTrackView)->pTrack = LookupTrack(0, g_pSeq);
    ASSERT_TRUE(OpenAudioView());
    HWND hwndView = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)hwndView, 0);
    CAudioView* pView = AudioViewFromWindow(hwndView);
    ASSERT_TRUE(pView);
    ASSERT_EQ(g_pActiveAudioView, pView);
    HWND hwndClips = GetDlgItem(hwndView, AV_ID_CLIPS);
    RedrawWindow(hwndView, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    CTestFrame::Pump();
    const COLORREF crMark = GetRoleColor(CR_NOTEON) & 0xFFFFFF;
    int q = pView->cxButton / 4, Y = 2 * pView->cyButton;
    // the stems of the marks: the pane's column x + q from 2 to Y - h
    auto stems = [&]() {
        std::vector<int> xs;
        HDC hdc = GetDC(hwndClips);
        RECT rc;
        GetClientRect(hwndClips, &rc);
        for (int x = 0; x < rc.right; x++) {
            int n = 0;
            for (int y = 3; y < Y - pView->cxButton / 2; y++)
                if (GetPixel(hdc, x, y) == crMark) n++;
            if (n >= Y - pView->cxButton / 2 - 3) xs.push_back(x - q);
        }
        ReleaseDC(hwndClips, hdc);
        return xs;
    };
    std::vector<int> shown;
    BOOL bPreviewEnabled = FALSE;
    BOOL bFiled = TRUE;
    RunDialog(EventSel({ { 0, 0 } }), [&](HWND hwnd) {
        // out of the pane's way
        SetWindowPos(hwnd, NULL, 3000, 3000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bPreviewEnabled = IsWindowEnabled(GetDlgItem(hwnd, IDC_ET_PREVIEW));
        SendMessage(hwnd, WM_COMMAND, IDC_ET_PREVIEW, 0);
        // a repaint of the pane keeps them
        RedrawWindow(hwndClips, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        shown = stems();
        PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    }, &bFiled);
    EXPECT_FALSE(bFiled);
    EXPECT_TRUE(bPreviewEnabled);
    std::vector<int> want;
    for (int i = 0; i < 5; i++) want.push_back(SamplesToPixels(i * nEvery, pView->hScale));
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(stems().empty());
    EXPECT_EQ(pView->nPulseState, 0);
    EXPECT_FALSE(pView->hbmPulse);
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndView, 0);
    CTestFrame::Pump();
}
