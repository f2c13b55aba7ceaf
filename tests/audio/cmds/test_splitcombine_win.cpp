// Split and Combine on the selected audio: where a split happens and where it
// does not, exact starts of the second parts, the prompt; Combine's three
// outcomes (pasted end to end, mixed for other levels, the overlap question
// asked once), Cancel failing every track, and Undo and Redo exact.
#include "audcmdtest.h"
#include <algorithm>
#include "res_audioeq.h"
#include "res_audiocmds.h"
#include "audio/cmds/splitcombine.h"
#include "shell/helpers/mainwnd.h"
#include "support/screenshot.h"

using namespace audtest;

namespace {

using SplitCombine = AudCmdTest;

// Takes a by value, so the append changes a copy and the caller's samples stay usable for later
// comparisons; calls can be nested to join three or more pieces.
std::vector<short> Cat(std::vector<short> a, const std::vector<short>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Splits at a given sample without going through the prompt, which has its own test. The command
// is deleted here if the split fails or leaves nothing to undo; otherwise it goes into the undo
// history and must not be touched here again, since UndoLast and RedoNext work on it from there.
BOOL SplitAt(CSelection* pSel, LONG lTime)
{
    CSplitAudioCmd* p = new CSplitAudioCmd;
    if (!p->SplitAt(lTime, pSel) || !p->CanUndo()) {
        delete p;
        return FALSE;
    }
    return AddToUndoHistory(p);
}

TEST_F(SplitCombine, SplitsOnlyWhereEachPartKeepsItsSamples)
{
    const std::vector<short> in = Ramp(1000);
    // the event at 10003 holds samples 10003..11002
    struct Case { const char* name; LONG at; int nParts; };
    // The limits are not symmetric: a first part of one sample is allowed (10004), a second part
    // of one sample is not (11002). The second part needs at least two, which 11001 just gives
    // with samples 11001 and 11002.
    static const Case cases[] = {
        { "at its first sample", 10003, 1 },
        { "at its last sample", 11002, 1 },
        { "one before its last: a second part of two", 11001, 2 },
        { "one after its first", 10004, 2 },
        { "in the middle, on no tick", 10517, 2 },
        { "outside it", 20000, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty history and an empty clip, so the new event is index 0
        // and the Undo below can only take back this case's split.
        ClearUndoHistory();
        Clip(0)->REMOVEALL();
        AddAudio(0, 10003, in);
        LONG t = Tick(0, 0);
        BOOL b = SplitAt(EventSel({ { 0, 0 } }), c.at);
        EXPECT_TRUE(b) << "a split that cuts nothing still counts as done";
        ASSERT_EQ(Clip(0)->GETCOUNT(), c.nParts);
        EXPECT_EQ(Start(0, 0), 10003);
        EXPECT_EQ(Tick(0, 0), t);
        if (c.nParts == 1) {
            EXPECT_EQ(Samples(0, 0), in);
            continue;
        }
        // The split's offset inside the event, which is also the length of the first part. For
        // 10517 it is 514, leaving 486 samples for the second part; for 11001 it is 998, leaving
        // 2.
        size_t k = (size_t)(c.at - 10003);
        EXPECT_EQ(Samples(0, 0), std::vector<short>(in.begin(), in.begin() + k));
        EXPECT_EQ(Samples(0, 1), std::vector<short>(in.begin() + k, in.end()));
        EXPECT_EQ(Start(0, 1), c.at) << "the second part starts at the split's exact sample";
        // The tick is derived from the sample and may be rounded. That is why the case on no tick
        // matters: the start checked above must stay at 10517 and not move to the nearest tick.
        EXPECT_EQ(Tick(0, 1), g_pSeq->m_pTempoMap->SAMPLE2TICK(c.at, 44100));
        EXPECT_STREQ(Aud(0, 1)->GETDESCRIPTION(), Aud(0, 0)->GETDESCRIPTION());
        EXPECT_EQ(AudEventGetLevel(Aud(0, 1)), AudEventGetLevel(Aud(0, 0)));
        ASSERT_TRUE(UndoLast());
        ASSERT_EQ(Clip(0)->GETCOUNT(), 1);
        EXPECT_EQ(Samples(0, 0), in);
        EXPECT_EQ(Start(0, 0), 10003);
        ASSERT_TRUE(RedoNext());
        ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
        EXPECT_EQ(Start(0, 1), c.at);
        // The cut must lose or repeat no sample after Redo either, so the two parts joined have to
        // equal the input.
        EXPECT_EQ(Cat(Samples(0, 0), Samples(0, 1)), in);
    }
}

TEST_F(SplitCombine, InTimeModeTheSplitMustLieInTheRangeToo)
{
    const std::vector<short> in = Ramp(4000);
    AddAudio(0, 1000, in);
    AddAudio(1, 1000, in);
    // the range 3000..4500 on track 0 only: 2500 lies in the event but not the range
    EXPECT_TRUE(SplitAt(TimeSel({ 0 }, 3000, 4500), 2500));
    EXPECT_EQ(Clip(0)->GETCOUNT(), 1);
    // The refused split above left one event, so this call works on the same audio. 3500 lies both
    // in the event, samples 1000..4999, and in the range.
    EXPECT_TRUE(SplitAt(TimeSel({ 0 }, 3000, 4500), 3500));
    ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
    EXPECT_EQ(Start(0, 1), 3500);
    EXPECT_EQ(Clip(1)->GETCOUNT(), 1) << "the track left out";
    EXPECT_EQ(Cat(Samples(0, 0), Samples(0, 1)), in);
}

TEST_F(SplitCombine, TheSplitPromptTakesNowAndCancelChangesNothing)
{
    const std::vector<short> in = Ramp(44100);
    AddAudio(0, 0, in);
    g_pSeq->m_lNow = 100;               // the prompt offers Now
    // The prompt works in ticks, so the expected start comes from the same tempo map. It has to
    // fall inside the 44100 samples of the event, or OK would cut nothing and the test would prove
    // nothing.
    LONG at = g_pSeq->m_pTempoMap->TICK2SAMPLE(100, 44100);
    ASSERT_LT(at, 44100);
    CModalDriver cancel({ CModalDriver::Press(IDCANCEL) });
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_SPLIT), EventSel({ { 0, 0 } })));
    EXPECT_EQ(Clip(0)->GETCOUNT(), 1);
    ASSERT_EQ(cancel.seen.size(), 1u);
    EXPECT_EQ(cancel.seen[0].sCaption, "Split selected audio events");
    EXPECT_NE(cancel.seen[0].AllText().find("At Time (Meas:Beat:Tick):"), std::string::npos);
    CModalDriver ok({ CModalDriver::Press(IDOK) });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_SPLIT), EventSel({ { 0, 0 } })));
    ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
    EXPECT_EQ(Start(0, 1), at);
    ASSERT_TRUE(GetUndoEntry(GetUndoCount() - 1));
    EXPECT_EQ(dynamic_cast<CEditCmd*>(GetUndoEntry(GetUndoCount() - 1))->GetCommandId(), IDM_AUDIO_SPLIT);
    CSTRING text;
    GetUndoMenuText(text);
    EXPECT_NE(std::string(text.GETTEXT()).find("Split"), std::string::npos) << text.GETTEXT();
}

// ---------------------------------------------------------------------------
BOOL RunCombine(CAudSelection* pSel, AudCmdTest* pTest)
{
    (void)pTest;
    // Runs the whole command, question included, so a caller whose events overlap needs a
    // CModalDriver to answer it. A cancelled or failed command is deleted here and files no step.
    CEditCmd* p = NewAudioCmd(IDM_AUDIO_COMBINE);
    if (!p->Invoke(pSel) || !p->CanUndo()) {
        delete p;
        return FALSE;
    }
    return AddToUndoHistory(p);
}

TEST_F(SplitCombine, TouchingEventsOfOneLevelArePastedEndToEndWithoutAQuestion)
{
    const std::vector<short> a = Ramp(1000, 3), b = Sine(500), c = Ramp(300, 11);
    AddAudio(0, 2001, a);
    AddAudio(0, 3001, b);               // touches a
    AddAudio(0, 4000, c);               // 499 samples after b
    // The driver would cancel a question if one came up, so an unexpected dialog makes the run
    // fail instead of leaving the test waiting.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    ASSERT_TRUE(RunCombine(EventSel({ { 0, 0 }, { 0, 1 }, { 0, 2 } }), this));
    EXPECT_TRUE(driver.seen.empty()) << "no overlap, no question";
    ASSERT_EQ(Clip(0)->GETCOUNT(), 1);
    EXPECT_EQ(Start(0, 0), 2001);
    // The second event ends at 3500 and the third starts at 4000, so samples 3501..3999 are
    // silence. The result is 1000 + 500 + 499 + 300 = 2299 samples long.
    std::vector<short> want = Cat(Cat(a, b), std::vector<short>(499, 0));
    want = Cat(want, c);
    EXPECT_EQ(Samples(0, 0), want) << "the first, the second, silence for the gap, the third";
    EXPECT_EQ(AudEventGetLevel(Aud(0, 0)), CAUDEVENT::UNITY);
    ASSERT_TRUE(UndoLast());
    ASSERT_EQ(Clip(0)->GETCOUNT(), 3);
    EXPECT_EQ(Samples(0, 0), a);
    EXPECT_EQ(Samples(0, 1), b);
    EXPECT_EQ(Start(0, 2), 4000);
    ASSERT_TRUE(RedoNext());
    ASSERT_EQ(Clip(0)->GETCOUNT(), 1);
    EXPECT_EQ(Samples(0, 0), want);
}

// Two events further apart than the longest event: the silence between them
// would make one too long, so nothing is combined and the message says why.
TEST_F(SplitCombine, EventsTooFarApartForOneEventStayApartWithAMessage)
{
    const std::vector<short> a = Ramp(100, 3), b = Ramp(100, 7);
    AddAudio(0, 0, a);
    // Both events are short, but one event covering them would need MAXDURATION + 100 samples.
    AddAudio(0, CAUDEVENT::MAXDURATION, b);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_FALSE(RunCombine(EventSel({ { 0, 0 }, { 0, 1 } }), this));
    ASSERT_EQ(driver.seen.size(), 1u);
    char szWant[256] = "";
    LoadString(GetModuleHandle(NULL), IDS_AUDIO_TOOLONG, szWant, sizeof szWant);
    // An empty string is found in every text, so without this check a failed load would let the
    // comparison below pass.
    ASSERT_TRUE(szWant[0]);
    EXPECT_NE(driver.seen[0].AllText().find(szWant), std::string::npos)
        << driver.seen[0].AllText();
    ASSERT_EQ(Clip(0)->GETCOUNT(), 2);
    EXPECT_EQ(Samples(0, 0), a);
    EXPECT_EQ(Samples(0, 1), b);
    EXPECT_EQ(Start(0, 1), CAUDEVENT::MAXDURATION);
    EXPECT_FALSE(CanUndoNow());
}

TEST_F(SplitCombine, DifferentLevelsAreMixedAtTheirLevelsIntoUnity)
{
    const std::vector<short> a(1000, 1000), b(1000, 2000);
    AddAudio(0, 0, a);
    AddAudio(0, 1000, b);
    // The events touch without overlapping, so the level alone forces the mix. At half level the
    // 2000s become 1000; a plain paste would leave 2000 at index 1500.
    AudEventSetLevel(Aud(0, 1), CAUDEVENT::UNITY / 2);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    ASSERT_TRUE(RunCombine(EventSel({ { 0, 0 }, { 0, 1 } }), this));
    EXPECT_TRUE(driver.seen.empty());
    ASSERT_EQ(Clip(0)->GETCOUNT(), 1);
    std::vector<short> out = Samples(0, 0);
    ASSERT_EQ(out.size(), 2000u);
    EXPECT_EQ(out[10], 1000);
    EXPECT_EQ(out[1500], 1000) << "the second at half level";
    EXPECT_EQ(AudEventGetLevel(Aud(0, 0)), CAUDEVENT::UNITY);
}

TEST_F(SplitCombine, OverlapsAskOnceForAllTracksAndCancelFailsThemAll)
{
    const std::vector<short> a(1000, 1000), b(1000, 3000);
    for (int n : { 0, 1 }) {
        AddAudio(n, 0, a);
        AddAudio(n, 600, b);            // 400 samples over a
    }
    // Builds a new selection for each run, because a combine and its Undo replace the events in
    // the clips.
    auto sel = [&] { return EventSel({ { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } }); };
    // Cancel: neither track changes
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        EXPECT_FALSE(RunCombine(sel(), this));
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Combine Audio Events");
        for (int n : { 0, 1 }) {
            ASSERT_EQ(Clip(n)->GETCOUNT(), 2);
            EXPECT_EQ(Samples(n, 0), a);
            EXPECT_EQ(Samples(n, 1), b);
        }
        EXPECT_FALSE(CanUndoNow());
    }
    // Polyphonic: asked once, both tracks mixed, the overlap summed
    {
        // The dialog is shown and painted at once so that the screenshot has its contents. OK is
        // posted, not sent, so this handler returns before the dialog closes.
        CModalDriver driver({ [](HWND h, const SeenDialog&) {
            ShowWindow(h, SW_SHOW);
            RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveScreenshot("audcombine", h);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(RunCombine(sel(), this));
        EXPECT_EQ(driver.seen.size(), 1u) << "one question for both tracks";
        for (int n : { 0, 1 }) {
            ASSERT_EQ(Clip(n)->GETCOUNT(), 1);
            std::vector<short> out = Samples(n, 0);
            ASSERT_EQ(out.size(), 1600u);
            // The three probes lie before, in and after the overlap at 600..999: 1000 alone, 1000
            // + 3000 = 4000, and 3000 alone.
            EXPECT_EQ(out[100], 1000);
            EXPECT_EQ(out[800], 4000);
            EXPECT_EQ(out[1500], 3000);
            EXPECT_EQ(Start(n, 0), 0);
        }
        // One Undo takes back both tracks, and the monophonic run below needs the two overlapping
        // events again.
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(Clip(1)->GETCOUNT(), 2);
    }
    // Monophonic: the later part takes over where it starts
    {
        CModalDriver driver({ [](HWND h, const SeenDialog&) {
            // The click is sent, so the choice is made before the posted OK is handled.
            SendDlgItemMessage(h, IDC_COMBINE_MONO, BM_CLICK, 0, 0);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        ASSERT_TRUE(RunCombine(sel(), this));
        std::vector<short> out = Samples(0, 0);
        ASSERT_EQ(out.size(), 1600u);
        EXPECT_EQ(out[599], 1000);
        // A polyphonic mix would give 4000 here.
        EXPECT_EQ(out[600], 3000);
    }
}

TEST_F(SplitCombine, OneEventOrEventsCrossingTheRangeAreLeftAlone)
{
    const std::vector<short> a = Ramp(1000), b = Sine(1000);
    AddAudio(0, 0, a);
    AddAudio(1, 0, a);
    AddAudio(1, 1000, b);
    // With nothing to join, the command still succeeds and leaves the event as it is.
    ASSERT_TRUE(RunCombine(EventSel({ { 0, 0 } }), this));
    EXPECT_EQ(Clip(0)->GETCOUNT(), 1);
    EXPECT_EQ(Samples(0, 0), a);
    // the range 500..2000 holds only the second event of track 1 wholly
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // The first event starts at 0, before the range, and so drops out. The second, samples
    // 1000..1999, is left with no partner.
    EXPECT_TRUE(RunCombine(TimeSel({ 1 }, 500, 2000), this));
    ASSERT_EQ(Clip(1)->GETCOUNT(), 2);
    EXPECT_EQ(Samples(1, 0), a);
    EXPECT_EQ(Samples(1, 1), b);
}

// The engine running out of memory at any cut or paste of Split or Combine:
// every event stays as it was, no step is filed, and the user is told once.
TEST_F(SplitCombine, AFailureAtAnyCutLeavesTheEventsAsTheyWere)
{
    const std::vector<short> a = Ramp(1000, 3), b = Sine(500), c = Ramp(300, 11);
    for (const char* pszCmd : { "Split", "Combine" }) {
        SCOPED_TRACE(pszCmd);
        const BOOL bSplit = pszCmd[0] == 'S';
        for (int nTrack : { 0, 1 }) Clip(nTrack)->REMOVEALL();
        AddAudio(0, 2001, a);
        AddAudio(0, 3001, b);
        AddAudio(0, 4000, c);
        AddAudio(1, 2001, a);
        // Each pass makes a later splice fail, until n is past the last one and the command
        // succeeds. This reaches every failure point without knowing how many there are; n is
        // declared outside the loop because the checks after it need its final value.
        int n = 1;
        for (; n < 20; n++) {
            SCOPED_TRACE(n);
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            AUDFAILSPLICE(n);
            // 2400 lies in the first event of both tracks but not in the one at 3001. Two events
            // are cut, so a failure in the second must also put back the first.
            BOOL bDone = bSplit ? SplitAt(EventSel({ { 0, 0 }, { 0, 1 }, { 1, 0 } }), 2400)
                                : RunCombine(EventSel({ { 0, 0 }, { 0, 1 }, { 0, 2 } }), this);
            // Switched off before the checks, so that the Undo after the loop cannot run into the
            // planned failure.
            AUDFAILSPLICE(0);
            if (bDone) {
                EXPECT_TRUE(driver.seen.empty());
                break;
            }
            ASSERT_EQ(driver.seen.size(), 1u);
            EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos);
            ASSERT_EQ(Clip(0)->GETCOUNT(), 3);
            ASSERT_EQ(Clip(1)->GETCOUNT(), 1);
            EXPECT_EQ(Samples(0, 0), a);
            EXPECT_EQ(Samples(0, 1), b);
            EXPECT_EQ(Samples(0, 2), c);
            EXPECT_EQ(Samples(1, 0), a);
            EXPECT_EQ(Start(0, 2), 4000);
            EXPECT_FALSE(CanUndoNow());
        }
        EXPECT_GT(n, 1) << "the command cuts at least once";
        // Reaching 20 would mean that the loop ran out without the command ever succeeding.
        ASSERT_LT(n, 20);
        ASSERT_TRUE(UndoLast());
        // Also drops the undone step, which refers to events that the next pass removes from the
        // clips.
        ClearUndoHistory();
    }
}

}  // namespace
