// Graphic EQ, Parametric EQ and Remove Silence as commands on the selected
// audio: the gains measured on the result, the range only in time mode, the
// closed stretches made silence or the sound cut into pieces at their exact
// samples, Undo and Redo giving back the exact samples, and cancels and
// engine failures leaving the song as it was.
#include "audcmdtest.h"
#include <algorithm>
#include "res_audioeq.h"
#include "audio/cmds/eqdialogs.h"
#include "audio/cmds/eqcmds.h"
#include "audio/cmds/silencecmd.h"
#include "audio/cmds/silenceruns.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/helpers/mainwnd.h"

using namespace audtest;

namespace {

// Fixture for the tests below. It adds only a clean start for the graphic EQ, whose gains live in
// globals that outlast a single test.
class EqSilenceCmds : public AudCmdTest {
protected:
    void SetUp() override
    {
        AudCmdTest::SetUp();
        // Both arrays are cleared, the gains and the dialog's field values, so a gain left by an
        // earlier test, such as the 6 set in the cancel and failure test, cannot reach the next
        // one.
        for (int i = 0; i < GEQ_BANDS; i++) {
            g_anGraphEqDlgGains[i] = 0;
            g_aGraphEqFields[i].lValue = 0;
        }
    }
};

// Returns n samples of a sine at hz, counted at 44100 samples a second and starting at phase zero.
// nAmp is the peak and must fit a short.
std::vector<short> Tone(int n, double hz, int nAmp)
{
    std::vector<short> v((size_t)n);
    for (int i = 0; i < n; i++) v[(size_t)i] = (short)lround(nAmp * sin(2 * 3.14159265358979323846 * hz * i / 44100));
    return v;
}

// Level change from in to out over samples [a, b), in decibels. It compares sums of squares, hence
// the factor 10: doubled samples give four times the energy, about +6.02 dB. Both vectors must
// reach b, and in must not be silent there.
double GainDb(const std::vector<short>& out, const std::vector<short>& in, size_t a, size_t b)
{
    double so = 0, si = 0;
    for (size_t i = a; i < b; i++) {
        so += (double)out[i] * out[i];
        si += (double)in[i] * in[i];
    }
    return 10 * log10(so / si);
}

// the dialog's action: set the fields by their controls, then OK
CModalDriver::Action SetAndOk(std::vector<std::pair<int, const char*>> texts, std::vector<int> clicks = {})
{
    // The lists are captured by value because the action runs later, when the dialog is up. OK is
    // posted, not sent, so the action returns before the dialog handles it.
    return [=](HWND h, const SeenDialog&) {
        for (int id : clicks) SendDlgItemMessage(h, id, BM_CLICK, 0, 0);
        for (auto [id, psz] : texts) SetDlgItemText(h, id, psz);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    };
}

TEST_F(EqSilenceCmds, GraphicEqRaisesItsBandOnTheSelectedEventAndUndoesExactly)
{
    // Two half-second tones, one close to the raised band and one far above it. Both events are
    // selected, so the second shows that the boost stays in its band.
    std::vector<short> in = Tone(22050, 974, 2000), other = Tone(22050, 6000, 2000);
    int i = AddAudio(0, 777, in);
    int j = AddAudio(1, 777, other);
    LONG t = Tick(0, i);
    // "1k" six lines up: +6 dB; through the menu's command object
    CModalDriver driver({ [](HWND h, const SeenDialog&) {
        for (int k = 0; k < 6; k++) SendMessage(h, WM_VSCROLL, SB_LINEUP, (LPARAM)GetDlgItem(h, 215));
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_GRAPHICEQ), EventSel({ { 0, i }, { 1, j } })));
    std::vector<short> done = Samples(0, i);
    // Only the second half is measured, which keeps the filter's settling at the start out of the
    // figure. A tolerance of 1 dB around 6 accepts an energy ratio of about 3.2 to 5.
    EXPECT_NEAR(GainDb(done, in, 11025, 22050), 6, 1);
    EXPECT_NEAR(GainDb(Samples(1, j), other, 11025, 22050), 0, 1);
    EXPECT_EQ(Start(0, i), 777);
    // The tick is checked as well as the sample position, since an event carries both and the
    // effect must move neither.
    EXPECT_EQ(Tick(0, i), t);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, i), in);
    EXPECT_EQ(Samples(1, j), other);
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Samples(0, i), done);
    EXPECT_EQ(Start(0, i), 777);
}

TEST_F(EqSilenceCmds, GraphicEqWithEveryGainAtZeroSucceedsAndChangesNothing)
{
    std::vector<short> in = Sine(5000);
    AddAudio(0, 0, in);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    BOOL bInvoked = FALSE;
    Run(NewAudioCmd(IDM_AUDIO_GRAPHICEQ), EventSel({ { 0, 0 } }), &bInvoked);
    // The return value of Run is not asserted for this case; bInvoked is what tells it from the
    // cancelled run below.
    EXPECT_TRUE(bInvoked);
    EXPECT_EQ(Samples(0, 0), in);
    // Cancel: nothing runs
    CModalDriver cancel({ CModalDriver::Press(IDCANCEL) });
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_GRAPHICEQ), EventSel({ { 0, 0 } })));
    EXPECT_EQ(Samples(0, 0), in);
}

TEST_F(EqSilenceCmds, ParametricEqInTimeModeFiltersOnlyTheRange)
{
    std::vector<short> in = Tone(30000, 8000, 8000);
    AddAudio(0, 1000, in);
    CModalDriver driver({ SetAndOk({ { IDC_PEQ_F1, "1000" } }, { IDC_PEQ_LOWPASS }) });
    // Range positions are song samples. The event starts at 1000, so 11000 to 21000 covers its own
    // samples 10000 to 19999, the offsets used in the comparisons below.
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_PARAMEQ), TimeSel({ 0 }, 11000, 21000)));
    std::vector<short> out = Samples(0, 0);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 10000, out.begin())) << "before the range";
    EXPECT_TRUE(std::equal(in.begin() + 20000, in.end(), out.begin() + 20000)) << "after the range";
    // Measuring starts 2000 samples into the range to leave out the filter's settling. Below -30
    // dB means less than a thousandth of the energy is left.
    EXPECT_LT(GainDb(out, in, 12000, 20000), -30) << "an 8 kHz tone through a 1 kHz low-pass";
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), in);
}

TEST_F(EqSilenceCmds, EqualisersCancelledOrFailedChangeNothingAndSaySo)
{
    std::vector<short> in = Tone(8000, 974, 2000);
    AddAudio(0, 300, in);
    // With this gain a completed graphic EQ would alter the 974 Hz tone, so unchanged samples
    // below really show that nothing was applied.
    g_anGraphEqDlgGains[5] = 6;
    for (int id : { IDM_AUDIO_GRAPHICEQ, IDM_AUDIO_PARAMEQ }) {
        SCOPED_TRACE(id);
        CStopAfter stop(0);
        AUDSETPROGRESSADVISE(&stop);
        {
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            EXPECT_FALSE(Run(NewAudioCmd(id), EventSel({ { 0, 0 } })));
        }
        // The advise pointer refers to a local of this loop pass, so it must be cleared before
        // stop is destroyed, and before the engine failure is tried.
        AUDSETPROGRESSADVISE(NULL);
        EXPECT_GE(stop.nCalls, 1);
        EXPECT_EQ(Samples(0, 0), in);
        EXPECT_FALSE(CanUndoNow());

        // Two answers are queued: the first OK closes the effect's dialog, the second the error
        // box.
        CModalDriver driver({ CModalDriver::Press(IDOK), CModalDriver::Press(IDOK) });
        CAUDFX::FAILAFTER(1);
        EXPECT_FALSE(Run(NewAudioCmd(id), EventSel({ { 0, 0 } })));
        // The failure setting is global to the engine wrapper, so it is switched off at once and
        // later runs work normally.
        CAUDFX::FAILAFTER(0);
        // This has to be an ASSERT, because the next line indexes the second dialog.
        ASSERT_EQ(driver.seen.size(), 2u);
        EXPECT_NE(driver.seen[1].AllText().find("Out of memory."), std::string::npos);
        EXPECT_EQ(Samples(0, 0), in);
        EXPECT_EQ(Start(0, 0), 300);
        EXPECT_FALSE(CanUndoNow());
    }
}

// ---------------------------------------------------------------------------
// 300 ms: a burst, silence, a burst, silence; the gate 10 % open, 5 % close
const int kLen = 13230;
// The bursts fill samples 200 to 2399 and 7000 to 9199, with exact zeros elsewhere. Their peak of
// 9000 is about 27 % of full scale, well above the opening level. The period is 40 samples, so
// each burst begins on a zero crossing.
std::vector<short> TwoBursts()
{
    std::vector<short> v((size_t)kLen, 0);
    for (int i = 200; i < 2400; i++) v[(size_t)i] = (short)lround(9000 * sin(2 * 3.14159265358979323846 * i / 40));
    for (int i = 7000; i < 9200; i++) v[(size_t)i] = (short)lround(9000 * sin(2 * 3.14159265358979323846 * i / 40));
    return v;
}

// Every field is set, and the split box is put explicitly in one state or the other, so the result
// does not depend on what the dialog showed when it opened.
CModalDriver::Action RemSilenceOk(bool bSplit)
{
    return [=](HWND h, const SeenDialog&) {
        SetDlgItemText(h, IDC_RS_OPEN, "10");
        SetDlgItemText(h, IDC_RS_CLOSE, "5");
        SetDlgItemText(h, IDC_RS_ATTACK, "1");
        SetDlgItemText(h, IDC_RS_HOLD, "10");
        SetDlgItemText(h, IDC_RS_RELEASE, "5");
        SetDlgItemText(h, IDC_RS_GRANULARITY, "2");
        CheckDlgButton(h, IDC_RS_SPLIT, bSplit ? BST_CHECKED : BST_UNCHECKED);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    };
}

TEST_F(EqSilenceCmds, RemoveSilenceMakesTheClosedStretchesTrueSilence)
{
    std::vector<short> in = TwoBursts();
    AddAudio(0, 5000, in);
    CModalDriver driver({ RemSilenceOk(false) });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 0, 0 } })));
    std::vector<short> out = Samples(0, 0);
    ASSERT_EQ(out.size(), in.size()) << "the event keeps its length";
    EXPECT_EQ(Start(0, 0), 5000) << "and its place";
    EXPECT_EQ(Clip(0)->GETCOUNT(), 1);
    // the bursts are kept, the quiet between and after them is zero
    EXPECT_TRUE(std::equal(in.begin() + 200, in.begin() + 2400, out.begin() + 200));
    // The comparison starts 100 samples into the second burst, leaving room for the gate to open.
    // The rest of the burst must match exactly.
    EXPECT_TRUE(std::equal(in.begin() + 7100, in.begin() + 9200, out.begin() + 7100));
    for (int k : { 3500, 5000, 6500, 10500, 13000 }) EXPECT_EQ(out[(size_t)k], 0) << k;
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), in);
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(Samples(0, 0), out);
}

TEST_F(EqSilenceCmds, RemoveSilenceWithSplitEventsCutsOnePiecePerSoundAtItsExactSample)
{
    std::vector<short> in = TwoBursts();
    int i = AddAudio(0, 5003, in);
    LONG t = Tick(0, i);
    CModalDriver driver({ RemSilenceOk(true) });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 0, i } })));
    ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
    // the first piece starts where the event did, tick and all; the second at the
    // window where the gate opened, a sample that is no tick's
    EXPECT_EQ(Start(0, 0), 5003);
    EXPECT_EQ(Tick(0, 0), t);
    LONG s1 = Start(0, 1);
    // The second burst begins at offset 7000 of the event. The cut may come up to 1000 samples
    // earlier, but not later, or the sound would lose its beginning.
    EXPECT_GT(s1, 5003 + 6000);
    EXPECT_LE(s1, 5003 + 7000);
    EXPECT_EQ(Tick(0, 1), g_pSeq->m_pTempoMap->SAMPLE2TICK(s1, 44100));
    std::vector<short> a = Samples(0, 0), b = Samples(0, 1);
    EXPECT_GE(a.size(), 2200u);
    // The first burst ends at offset 2400, so the piece may keep a tail of fewer than 1100 samples
    // after it.
    EXPECT_LT(a.size(), 3500u);
    EXPECT_TRUE(std::equal(a.begin() + 200, a.begin() + 2400, in.begin() + 200)) << "the first burst";
    // Subtracting 5003 turns the song position into an index into the input: a piece at 11903
    // would be compared from in[6900]. Either the whole piece matches, or its samples 200 to 1999
    // do, which allows for a changed beginning.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), in.begin() + (s1 - 5003) + 0) ||
                std::equal(b.begin() + 200, b.begin() + 2000, in.begin() + (s1 - 5003) + 200))
        << "the second burst where it was";
    EXPECT_LT(s1 - 5003 + (LONG)b.size(), kLen) << "the silence after it is gone";
    ASSERT_TRUE(UndoLast());
    ASSERT_EQ(Clip(0)->GETCOUNT(), 1);
    EXPECT_EQ(Samples(0, 0), in);
    EXPECT_EQ(Start(0, 0), 5003);
    ASSERT_TRUE(RedoNext());
    ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
    // Redo must restore the second piece at the same sample, not merely bring back two pieces.
    EXPECT_EQ(Start(0, 1), s1);
    EXPECT_EQ(Samples(0, 1), b);
}

// In time mode the audio of an event outside From..Thru was not looked at: it
// stays, joined to the piece beside it (it is not thrown away).
TEST_F(EqSilenceCmds, RemoveSilenceSplitInTimeModeKeepsTheAudioOutsideTheRange)
{
    std::vector<short> in = TwoBursts();
    AddAudio(0, 0, in);
    CModalDriver driver({ RemSilenceOk(true) });
    // The event starts at 0, so song samples and event offsets agree. From lies inside the first
    // burst and Thru inside the second, so sound is cut by both edges of the range.
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), TimeSel({ 0 }, 1000, 8000)));
    ASSERT_GE(Clip(0)->GETCOUNT(), 2);
    EXPECT_EQ(Start(0, 0), 0);
    int n = Clip(0)->GETCOUNT();
    // The end is taken from the last piece's start plus its length, so it holds however many
    // pieces were made.
    LONG lLastEnd = Start(0, n - 1) + (LONG)Samples(0, n - 1).size();
    EXPECT_EQ(lLastEnd, kLen) << "the last piece ends where the event did";
    std::vector<short> a = Samples(0, 0);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 1000, a.begin())) << "before From: untouched";
}

TEST_F(EqSilenceCmds, RemoveSilenceLeavesLoudAudioAloneAndFailuresChangeNothing)
{
    std::vector<short> loud = Sine(6000, 100, 16000), in = TwoBursts();
    AddAudio(0, 0, loud);
    AddAudio(1, 0, in);
    CModalDriver driver({ RemSilenceOk(true) });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 0, 0 } })));
    EXPECT_EQ(Clip(0)->GETCOUNT(), 1) << "never below the gate: one event";
    EXPECT_EQ(Samples(0, 0), loud);

    // the engine fails on the second event: neither event changes
    CModalDriver fail({ RemSilenceOk(false), CModalDriver::Press(IDOK) });
    // The count is 2 here, where the tests on a single event use 1, so that the first event gets
    // through before the engine fails.
    CAUDFX::FAILAFTER(2);
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 0, 0 }, { 1, 0 } })));
    CAUDFX::FAILAFTER(0);
    ASSERT_EQ(fail.seen.size(), 2u);
    EXPECT_NE(fail.seen[1].AllText().find("Out of memory."), std::string::npos);
    EXPECT_EQ(Samples(1, 0), in);
    EXPECT_EQ(Clip(1)->GETCOUNT(), 1);

    // stopped in its progress: nothing changes, and the message line says so
    CStopAfter stop(0);
    AUDSETPROGRESSADVISE(&stop);
    // The line is emptied first, so the text read back further down can only come from this run.
    SetWindowText(g_hwndMsgLine, "");
    {
        CModalDriver driver({ RemSilenceOk(true) });
        EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 1, 0 } })));
        EXPECT_EQ(driver.seen.size(), 1u) << "no message box for a cancel";
    }
    // Cleared while stop still exists; the cancelled dialog below then runs without it.
    AUDSETPROGRESSADVISE(NULL);
    EXPECT_GE(stop.nCalls, 1);
    char sz[256] = "";
    GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    EXPECT_STREQ(sz, "The audio effect was cancelled; the audio is as it was.");
    EXPECT_EQ(Samples(1, 0), in);
    EXPECT_EQ(Clip(1)->GETCOUNT(), 1);

    // Cancel in the dialog: nothing runs
    CModalDriver cancel({ CModalDriver::Press(IDCANCEL) });
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_REMOVESILENCE), EventSel({ { 1, 0 } })));
    EXPECT_EQ(Samples(1, 0), in);
}

}  // namespace
