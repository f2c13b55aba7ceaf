// The audio command base and the effects without parameters: each effect
// against a model of the samples, the selected range only, Undo and Redo
// giving back the exact samples, exact starts kept, and cancelled or failed
// effects changing nothing and saying so.
#include "audcmdtest.h"
#include <algorithm>
#include <functional>
#include "app/frame/frame.h"
#include "app/commands/dispatch.h"
#include "audio/cmds/simplefx.h"
#include "shell/helpers/mainwnd.h"

using namespace audtest;

namespace {

struct FxCase {
    const char* pszName;
    int idCmd;
    // the model: the processed part of the samples
    std::function<void(std::vector<short>&)> model;
    int nTolerance;
};

void Scale(std::vector<short>& v, double g)
{
    for (short& s : v) s = Sat(s * g);
}

const FxCase s_aFx[] = {
    { "Reverse", IDM_AUDIO_REVERSE, [](std::vector<short>& v) { std::reverse(v.begin(), v.end()); }, 0 },
    { "Louder", IDM_AUDIO_LOUDER, [](std::vector<short>& v) { Scale(v, 1.4142); }, 1 },
    { "Quieter", IDM_AUDIO_QUIETER, [](std::vector<short>& v) { Scale(v, 0.7071); }, 1 },
    { "Normalize", IDM_AUDIO_NORMALIZE, [](std::vector<short>& v) {
          int nPeak = 0;
          for (short s : v) nPeak = std::max(nPeak, abs((int)s));
          if (nPeak) Scale(v, 32767.0 / nPeak);
      }, 1 },
};

void ExpectNear(const std::vector<short>& a, const std::vector<short>& b, int nTol, const char* pszWhat)
{
    ASSERT_EQ(a.size(), b.size()) << pszWhat;
    int nBad = 0;
    size_t iFirst = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (abs(a[i] - b[i]) > nTol && nBad++ == 0) iFirst = i;
    EXPECT_EQ(nBad, 0) << pszWhat << ": first at " << iFirst << ": " << a[iFirst] << " vs " << b[iFirst];
}

std::string MsgLineText()
{
    char sz[256] = "";
    if (g_hwndMsgLine) GetWindowText(g_hwndMsgLine, sz, sizeof sz);
    return sz;
}

}  // namespace

// Each effect on a whole selected event: the model's samples; Undo gives back
// the exact samples, Redo the processed ones; the event keeps its tick and
// its exact start.
TEST_F(AudCmdTest, EachEffectOnASelectedEventMatchesTheModel)
{
    const std::vector<short> sine = Sine(3000), bursts = Bursts(3000, 700, 150, 9000);
    int n = 0;
    for (const FxCase& c : s_aFx)
        for (const auto* pIn : { &sine, &bursts }) {
            SCOPED_TRACE(std::string(c.pszName) + (pIn == &sine ? " sine" : " bursts"));
            int i = AddAudio(n, 12345, *pIn);
            LONG t = Tick(n, i);
            std::vector<short> want = *pIn;
            c.model(want);
            ASSERT_TRUE(Run(NewAudioCmd(c.idCmd), EventSel({ { n, i } })));
            ExpectNear(Samples(n, i), want, c.nTolerance, "done");
            EXPECT_EQ(Start(n, i), 12345);
            EXPECT_EQ(Tick(n, i), t);
            std::vector<short> done = Samples(n, i);
            ASSERT_TRUE(UndoLast());
            EXPECT_EQ(Samples(n, i), *pIn) << "Undo";
            EXPECT_EQ(Start(n, i), 12345);
            ASSERT_TRUE(RedoNext());
            EXPECT_EQ(Samples(n, i), done) << "Redo";
            EXPECT_EQ(Start(n, i), 12345);
            n++;
        }
}

// In time mode only the range of the events on the selected tracks changes:
// both events of a stereo pair, nothing on the track left out.
TEST_F(AudCmdTest, TimeModeTouchesOnlyTheRangeOnTheSelectedTracks)
{
    const std::vector<short> left = Sine(4000, 90, 12000), right = Ramp(4000), other = Sine(4000, 50, 5000);
    AddAudio(0, 1000, left);
    AddAudio(1, 1000, right);
    AddAudio(2, 1000, other);
    for (const FxCase& c : s_aFx) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(Run(NewAudioCmd(c.idCmd), TimeSel({ 0, 1 }, 2000, 3500)));
        // the pair's parts go through the effect as one (Normalize takes their common peak)
        std::vector<short> both(left.begin() + 1000, left.begin() + 2500);
        both.insert(both.end(), right.begin() + 1000, right.begin() + 2500);
        if (c.idCmd == IDM_AUDIO_NORMALIZE) c.model(both);
        for (int n : { 0, 1 }) {
            std::vector<short> want = n ? right : left;
            std::vector<short> part(want.begin() + 1000, want.begin() + 2500);
            if (c.idCmd == IDM_AUDIO_NORMALIZE) part.assign(both.begin() + 1500 * n, both.begin() + 1500 * (n + 1));
            else c.model(part);
            std::copy(part.begin(), part.end(), want.begin() + 1000);
            ExpectNear(Samples(n, 0), want, c.nTolerance, n ? "right" : "left");
            EXPECT_EQ(Start(n, 0), 1000);
        }
        EXPECT_EQ(Samples(2, 0), other);
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(Samples(0, 0), left);
        EXPECT_EQ(Samples(1, 0), right);
    }
}

// Normalize takes one peak over all the selected audio, so a stereo pair keeps its balance.
TEST_F(AudCmdTest, NormalizeKeepsTheBalanceOfAPair)
{
    std::vector<short> loud = Sine(2000, 100, 16000), soft = Sine(2000, 100, 4000);
    AddAudio(0, 0, loud);
    AddAudio(1, 0, soft);
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_NORMALIZE), EventSel({ { 0, 0 }, { 1, 0 } })));
    auto peak = [](const std::vector<short>& v) { int p = 0; for (short s : v) p = std::max(p, abs((int)s)); return p; };
    EXPECT_EQ(peak(Samples(0, 0)), 32767);
    EXPECT_NEAR(peak(Samples(1, 0)), 32767 / 4, 2);
}

// Nothing audio selected: success, no change, and the song is as it was.
TEST_F(AudCmdTest, AnEffectOnMidiEventsOnlyChangesNothing)
{
    AddNote(0, 0);
    AddNote(0, 480);
    std::vector<short> s = Sine(1000);
    AddAudio(1, 0, s);
    CAudSelection* pSel = TimeSel({ 0 }, 0, 100000);
    BOOL bInvoked = FALSE;
    Run(NewAudioCmd(IDM_AUDIO_LOUDER), pSel, &bInvoked);
    EXPECT_TRUE(bInvoked);
    EXPECT_EQ(Samples(1, 0), s);
    EXPECT_EQ(Clip(0)->GETCOUNT(), 2);
}

// A cancel in the progress and a failure inside the engine: the song keeps
// its samples, no step is filed, and the program says what happened.
TEST_F(AudCmdTest, CancelledOrFailedEffectsChangeNothingAndSaySo)
{
    std::vector<short> s = Sine(3000);
    AddAudio(0, 500, s);
    for (const FxCase& c : s_aFx) {
        SCOPED_TRACE(c.pszName);
        // cancel at the first report
        CStopAfter stop(0);
        AUDSETPROGRESSADVISE(&stop);
        SetWindowText(g_hwndMsgLine, "");
        EXPECT_FALSE(Run(NewAudioCmd(c.idCmd), EventSel({ { 0, 0 } })));
        AUDSETPROGRESSADVISE(NULL);
        EXPECT_GE(stop.nCalls, 1) << "the effect shows its progress";
        EXPECT_EQ(Samples(0, 0), s);
        EXPECT_FALSE(CanUndoNow());
        EXPECT_EQ(MsgLineText(), "The audio effect was cancelled; the audio is as it was.");

        // the engine runs out of memory while it stores the new samples
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CAUDFX::FAILAFTER(1);
        EXPECT_FALSE(Run(NewAudioCmd(c.idCmd), EventSel({ { 0, 0 } })));
        CAUDFX::FAILAFTER(0);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos);
        EXPECT_EQ(Samples(0, 0), s);
        EXPECT_EQ(Start(0, 0), 500);
        EXPECT_FALSE(CanUndoNow());
    }
}

TEST_F(AudCmdTest, TheEnginesStatusBecomesItsMessage)
{
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // no failure recorded: success, nothing shown
    CAUDFXREVERSE fx;
    CAUDTRACK track;
    ASSERT_TRUE(fx.APPLY(&track, 0, 0, 10));
    EXPECT_EQ(ReportAudioError(), 1);
    EXPECT_TRUE(driver.seen.empty());
    // but an engine call that failed never passes as success
    EXPECT_FALSE(AudioEngineFailed());
    // a bad range: "Out of memory."
    EXPECT_FALSE(fx.APPLY(&track, 0, 10, 0));
    EXPECT_EQ(ReportAudioError(), 0);
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos);
}

TEST_F(AudCmdTest, CommandNamesAndIds)
{
    EXPECT_STREQ(GetAudioCommandName(9999), "");
    static const struct { int id; const char* pszName; } s_a[] = {
        { IDM_AUDIO_REVERSE, "Reverse" }, { IDM_AUDIO_LOUDER, "3dB Louder" },
        { IDM_AUDIO_QUIETER, "3dB Quieter" }, { IDM_AUDIO_NORMALIZE, "Normalize" },
    };
    for (const auto& r : s_a) {
        std::unique_ptr<CEditCmd> p(NewAudioCmd(r.id));
        ASSERT_TRUE(p) << r.id;
        EXPECT_EQ(p->GetCommandId(), r.id);
        EXPECT_STREQ(p->GetName(), r.pszName);
        EXPECT_STREQ(p->GetScriptName(), "");
    }
    EXPECT_FALSE(NewAudioCmd(9999));
}
