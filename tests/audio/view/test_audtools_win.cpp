// The Audio view's scrub and line tools on a real frame over generated audio,
// through mouse messages: the engine's scrub head follows the pointer (read
// back from the engine) and the row under it is the one heard; a line drawn
// over a row becomes one undoable fade of that row's audio.
#include "audtoolfixture.h"
#include <stdlib.h>
#include "shell/helpers/services.h"
#include "audio/view/audtools.h"
#include "res_audedit.h"

namespace {

class AudioScrubLine : public AudioToolsTest {
protected:
    void SetUp() override
    {
        AudioToolsTest::SetUp();
        RegisterAudioScrubAndLineTools();
        // the output goes to a memory sink paced by the data pump, never a device
        AUDSETCAPTURE(TRUE, 0);
    }
    void TearDown() override
    {
        AudioToolsTest::TearDown();
        CAUDTRANSPORT::ENABLESCRUBBING(FALSE);
        AUDSETCAPTURE(FALSE, 0);
    }
    // the loudest sample of the next n frames played
    int Heard(LONG n = 2205)
    {
        LONG lFrom = AUDGETCAPTURED(0, NULL, 0);
        AUDADVANCECAPTURE(n);
        CAUDTRANSPORT::PUMPDATA();
        LONG lAll = AUDGETCAPTURED(0, NULL, 0);
        std::vector<short> v((size_t)lAll * 2);
        if (lAll) AUDGETCAPTURED(0, v.data(), lAll);
        int nMax = 0;
        for (size_t i = (size_t)lFrom * 2 + n; i < v.size(); i++)       // past the grain's rise
            nMax = std::max(nMax, abs(v[i]));
        return nMax;
    }
    template <class T>
    T* Tool(int id)
    {
        EXPECT_TRUE(SetAudioTool(m_p, id));
        return dynamic_cast<T*>(m_p->pTool);
    }
    BOOL Muted(CAudScrubTool* t, int nRow)
    {
        CAUDTRACK* pTrack = nullptr;
        return t->scrubTracks.LOOKUP(nRow, &pTrack) && pTrack ? pTrack->m_wMute != 0 : -1;
    }
    std::vector<short> Samples(int nTrack, int i = 0)
    {
        CAUDEVENT* p = Clip(nTrack)->GETAT(i).GETAUDEVENT();
        std::vector<short> v((size_t)p->GETDURATION());
        EXPECT_TRUE(p->GETWAVEDATA(0, (LONG)v.size(), v.data()));
        return v;
    }
    int YOfLevel(int nRow, LONG lLevel, BOOL bAbove = TRUE)
    {
        LONG c = (LONG)nRow * AUDIO_ROW_UNITS + AUDIO_ROW_UNITS / 2;
        return SamplesToPixels(bAbove ? c - lLevel : c + lLevel, m_p->vScale);
    }
};

TEST_F(AudioScrubLine, TheScrubHeadFollowsThePointerAndTheRowUnderItIsHeard)
{
    Make({ { 0, 0, 20000, "a" }, { 1, 4000, 8000, "b" } }, 32);
    // both tracks on an audio port: their scrub tracks have an output
    for (CTRACK* pTrack : m_tracks) pTrack->SETPORT(-3);
    ASSERT_TRUE(RefreshAudioRows(m_p, -1));
    CAudScrubTool* t = Tool<CAudScrubTool>(AV_ID_SCRUB);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->scrubTracks.GETCOUNT(), 2) << "one engine track a row";
    CINTTOAUDTRACKPTRDICT* pBefore = CAUDTRANSPORT::GETTRACKS();
    Down(X(1000), YRow(0));
    ASSERT_TRUE(t->bScrubbing);
    EXPECT_TRUE(m_p->bScrubbing);
    EXPECT_EQ(GetCapture(), m_p->hwndClips);
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), &t->scrubTracks);
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), PixelsToSamples(X(1000), m_p->hScale));
    int yBelow = AudioRowTop(m_p, 2) + 10;
    static const struct { const char* pszCase; int x, y, nSolo; } s_a[] = {
        { "right along row 0", 300, 0, 0 },
        { "down to row 1", 200, 1, 1 },
        { "further right on row 1", 420, 1, 1 },
        { "below the last row", 100, -1, -1 },
        { "back up to row 0", 10, 0, 0 },
        { "left of the pane", -30, 0, 0 },
    };
    for (const auto& c : s_a) {
        Move(c.x, c.y < 0 ? yBelow : YRow(c.y));
        EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), PixelsToSamples(std::max(c.x, 0), m_p->hScale)) << c.pszCase;
        EXPECT_EQ(t->nSoloRow, c.nSolo) << c.pszCase;
        EXPECT_EQ(Muted(t, 0), c.nSolo != 0) << c.pszCase;
        EXPECT_EQ(Muted(t, 1), c.nSolo != 1) << c.pszCase;
    }
    // what is heard: the row under the pointer where it has audio there
    static const struct { const char* pszCase; LONG lSample; int nRow; BOOL bHeard; } s_h[] = {
        { "row 0 in its audio", 6000, 0, TRUE },
        { "row 1 before its audio", 2000, 1, FALSE },
        { "row 1 in its audio", 6000, 1, TRUE },
        { "below the rows", 6000, -1, FALSE },
    };
    for (const auto& c : s_h) {
        Move(X(c.lSample), c.nRow < 0 ? yBelow : YRow(c.nRow));
        Heard();
        EXPECT_EQ(Heard() > 1000, c.bHeard) << c.pszCase;
    }
    // out of the clips pane upwards (scrolled to the top): every row; back down: the row alone
    ASSERT_EQ(m_p->vScale.lOrigin, 0);
    Move(300, -5);
    EXPECT_TRUE(t->bInRuler);
    EXPECT_FALSE(Muted(t, 0));
    EXPECT_FALSE(Muted(t, 1));
    Move(300, YRow(1));
    EXPECT_FALSE(t->bInRuler);
    EXPECT_EQ(t->nSoloRow, 1);
    EXPECT_TRUE(Muted(t, 0));
    EXPECT_FALSE(Muted(t, 1));
    // the play line follows the engine on the view's timer 1
    Move(250, YRow(0));
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    EXPECT_TRUE(m_p->bNowDrawn);
    EXPECT_EQ(m_p->lNowDrawn, PixelsToSamples(250, m_p->hScale));
    // the release: Now there, scrubbing off, the transport's tracks back, the event selected
    Up(250, YRow(0));
    EXPECT_FALSE(t->bScrubbing);
    EXPECT_FALSE(m_p->bScrubbing);
    EXPECT_NE(GetCapture(), m_p->hwndClips);
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), pBefore);
    EXPECT_EQ(g_pSeq->m_lNow, SampleToSnappedTicks(m_p, PixelsToSamples(250, m_p->hScale)));
    EXPECT_EQ(Selected(), (std::vector<std::pair<int, LONG>>{ { 0, 0 } }));
}

TEST_F(AudioScrubLine, ScrubbingFromTheRulerHearsEveryRowAndIsRefusedWhilePlaying)
{
    Make({ { 0, 0, 20000, "a" }, { 1, 4000, 8000, "b" } }, 32);
    CAudScrubTool* t = Tool<CAudScrubTool>(AV_ID_SCRUB);
    ASSERT_TRUE(t);
    LONG lNow = g_pSeq->m_lNow;
    SendMessage(m_p->hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    ASSERT_TRUE(t->bScrubbing);
    EXPECT_TRUE(t->bInRuler);
    EXPECT_FALSE(Muted(t, 0));
    EXPECT_FALSE(Muted(t, 1));
    EXPECT_FALSE(PointerFree()) << "held to the ruler's band";
    SendMessage(m_p->hwndRuler, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 5));
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), PixelsToSamples(300, m_p->hScale));
    SendMessage(m_p->hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM(300, 5));
    EXPECT_FALSE(t->bScrubbing);
    EXPECT_TRUE(PointerFree());
    EXPECT_NE(g_pSeq->m_lNow, lNow);
    EXPECT_EQ(g_pSeq->m_lNow, SampleToSnappedTicks(m_p, PixelsToSamples(300, m_p->hScale)));
    // Escape ends a scrub the same way
    Down(X(1000), YRow(0));
    ASSERT_TRUE(t->bScrubbing);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(t->bScrubbing);
    EXPECT_NE(CAUDTRANSPORT::GETTRACKS(), &t->scrubTracks);
    Up(X(1000), YRow(0));
    // playing: nothing happens
    g_bPlaying = TRUE;
    Down(X(1000), YRow(0));
    EXPECT_FALSE(t->bScrubbing);
    EXPECT_NE(GetCapture(), m_p->hwndClips);
    EXPECT_NE(CAUDTRANSPORT::GETTRACKS(), &t->scrubTracks);
    Up(X(1000), YRow(0));
    g_bPlaying = FALSE;
}

// a row rebuilt while scrubbing: the transport never plays tracks that are gone
TEST_F(AudioScrubLine, ARowRebuildDuringAScrubHandsTheTransportTheNewTracks)
{
    Make({ { 0, 0, 20000, "a" } }, 32);
    CAudScrubTool* t = Tool<CAudScrubTool>(AV_ID_SCRUB);
    ASSERT_TRUE(t);
    Down(X(1000), YRow(0));
    CAUDTRACK* pOld = nullptr;
    ASSERT_TRUE(t->scrubTracks.LOOKUP(0, &pOld));
    ASSERT_TRUE(RefreshAudioRows(m_p, -1));
    EXPECT_EQ(CAUDTRANSPORT::GETTRACKS(), &t->scrubTracks);
    ASSERT_EQ(t->scrubTracks.GETCOUNT(), 1);
    EXPECT_FALSE(Muted(t, 0)) << "the row under the pointer is still heard";
    Move(X(2000), YRow(0));
    EXPECT_EQ(CAUDTRANSPORT::GETPOSITION(), PixelsToSamples(X(2000), m_p->hScale));
    Up(X(2000), YRow(0));
    EXPECT_NE(CAUDTRANSPORT::GETTRACKS(), &t->scrubTracks);
}

// ---- the line tool

// the gain the line gives sample t of [a, b): from g1 to g2 (of 16384)
double GainAt(LONG t, LONG a, LONG b, LONG g1, LONG g2)
{
    return (g1 + (double)(g2 - g1) * (t - a) / (b - a)) / 16384.0;
}

// each sample of [a, b) scaled as the line says, every other as it was
void ExpectFaded(const std::vector<short>& before, const std::vector<short>& after, LONG a, LONG b, LONG g1, LONG g2,
                 const char* pszCase)
{
    ASSERT_EQ(before.size(), after.size()) << pszCase;
    int nBad = 0;
    for (LONG t = 0; t < (LONG)before.size(); t++) {
        double want = t >= a && t < b ? before[t] * GainAt(t, a, b, g1, g2) : before[t];
        if (fabs(after[t] - want) > 2 + fabs(want) * 0.01 && nBad++ < 5)
            ADD_FAILURE() << pszCase << ": sample " << t << " is " << after[t] << ", wants " << want;
    }
    EXPECT_EQ(nBad, 0) << pszCase;
}

TEST_F(AudioScrubLine, ALineBecomesOneUndoableFade)
{
    Make({ { 0, 0, 20000, "a" }, { 1, 0, 20000, "b" } }, 32);
    CAudLineTool* t = Tool<CAudLineTool>(AV_ID_LINE);
    ASSERT_TRUE(t);
    std::vector<short> orig = Samples(0), other = Samples(1);
    // with Shift the ends sit on quarter steps: full level to half level
    static const struct { const char* pszCase; LONG a, b; BOOL bBackwards; } s_a[] = {
        { "left to right", 4000, 12000, FALSE },
        { "right to left", 4000, 12000, TRUE },
    };
    for (const auto& c : s_a) {
        LONG lFrom = c.bBackwards ? c.b : c.a, lTo = c.bBackwards ? c.a : c.b;
        LONG gFrom = c.bBackwards ? 8192 : 16384, gTo = c.bBackwards ? 16384 : 8192;
        int x1 = X(lFrom), x2 = X(lTo);
        Down(x1, YOfLevel(0, gFrom - 700), MK_SHIFT);
        ASSERT_TRUE(t->bDrawing) << c.pszCase;
        EXPECT_EQ(GetCapture(), m_p->hwndClips) << c.pszCase;
        EXPECT_FALSE(PointerFree()) << c.pszCase << ": held to the half row";
        Move((x1 + x2) / 2, YOfLevel(0, 12000), MK_SHIFT);
        Move(x2, YOfLevel(0, gTo + 900), MK_SHIFT);
        // the preview: the fade as it will sound, from the earlier sample on
        LONG a = PixelsToSamples(X(c.a), m_p->hScale), b = PixelsToSamples(X(c.b), m_p->hScale);
        EXPECT_EQ(m_p->lFadeFrom, a) << c.pszCase;
        EXPECT_EQ(m_p->lFadeThru, b) << c.pszCase;
        EXPECT_EQ(m_p->lFadeGain, 16384) << c.pszCase;
        EXPECT_EQ(m_p->lFadeGainDelta, -8192) << c.pszCase;
        int nSteps = GetUndoPosition();
        Up(x2, YOfLevel(0, gTo + 900), MK_SHIFT);
        EXPECT_FALSE(t->bDrawing) << c.pszCase;
        EXPECT_TRUE(PointerFree()) << c.pszCase;
        EXPECT_EQ(m_p->lFadeFrom, -1) << c.pszCase << ": no preview after";
        ASSERT_EQ(GetUndoPosition(), nSteps + 1) << c.pszCase;
        EXPECT_STREQ(GetUndoEntry(nSteps)->GetName(), "Draw Audio Volume") << c.pszCase;
        ExpectFaded(orig, Samples(0), a, b, 16384, 8192, c.pszCase);
        EXPECT_EQ(Samples(1), other) << c.pszCase << ": only the line's row";
        ASSERT_TRUE(UndoLast()) << c.pszCase;
        CTestFrame::Pump();
        EXPECT_EQ(Samples(0), orig) << c.pszCase << ": Undo gives the samples back";
    }
}

// the waveform between the line's samples is drawn as it will sound, in the
// major rules' colour; elsewhere it is as it was
TEST_F(AudioScrubLine, TheLinePreviewsTheFadeOnTheWaveform)
{
    Make({ { 0, 0, 20000, "a" } }, 32);
    CAudLineTool* t = Tool<CAudLineTool>(AV_ID_LINE);
    ASSERT_TRUE(t);
    // taller rows: the heights compare better
    while (AudioRowTop(m_p, 1) - AudioRowTop(m_p, 0) < 120 && ZoomAudioView(m_p, TRUE, TRUE, FALSE)) {}
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    COLORREF crWave = GetRoleColor(CR_WINDOWTEXT) & 0xFFFFFF, crPreview = GetRoleColor(CR_MAJORRULES) & 0xFFFFFF;
    ASSERT_NE(crWave, crPreview);
    int top = AudioRowTop(m_p, 0) + 2, bottom = AudioRowTop(m_p, 1) - 2;
    // the rows of column x in a colour
    auto Span = [&](int x, COLORREF cr) {
        HDC hdc = GetDC(m_p->hwndClips);
        int lo = -1, hi = -1;
        for (int y = top; y < bottom; y++)
            if ((GetPixel(hdc, x, y) & 0xFFFFFF) == cr) { if (lo < 0) lo = y; hi = y; }
        ReleaseDC(m_p->hwndClips, hdc);
        return lo < 0 ? 0 : hi - lo + 1;
    };
    int nFull = Span(X(8000), crWave), nOutside = Span(X(14000), crWave);
    ASSERT_GT(nFull, 20);
    // half level from 4000 to 12000
    Down(X(4000), YOfLevel(0, 8192), MK_SHIFT);
    Move(X(12000), YOfLevel(0, 8192), MK_SHIFT);
    EXPECT_TRUE(t->bDrawing);
    EXPECT_EQ(m_p->lFadeFrom, 4000);
    EXPECT_EQ(m_p->lFadeGain, 8192);
    EXPECT_EQ(Span(X(8000), crWave), 0) << "inside: not the plain waveform";
    EXPECT_NEAR(Span(X(8000), crPreview), nFull / 2, 3) << "inside: half as high";
    EXPECT_EQ(Span(X(14000), crWave), nOutside) << "outside: as it was";
    EXPECT_EQ(Span(X(14000), crPreview), 0);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    UpdateWindow(m_p->hwndClips);
    EXPECT_NEAR(Span(X(8000), crWave), nFull, 2) << "cancelled: the waveform as it was";
}

TEST_F(AudioScrubLine, AClickWithoutAMoveFilesNothingAndEscapeCancels)
{
    Make({ { 0, 0, 20000, "a" } }, 32);
    CAudLineTool* t = Tool<CAudLineTool>(AV_ID_LINE);
    ASSERT_TRUE(t);
    std::vector<short> orig = Samples(0);
    Down(X(5000), YRow(0) - 10);
    Up(X(5000), YRow(0) - 10);
    EXPECT_FALSE(t->bDrawing);
    EXPECT_TRUE(PointerFree());
    EXPECT_EQ(GetUndoPosition(), 0);
    Down(X(5000), YRow(0) - 10);
    Move(X(9000), YRow(0) - 20);
    EXPECT_GE(m_p->lFadeFrom, 0);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(t->bDrawing);
    EXPECT_TRUE(PointerFree());
    EXPECT_EQ(m_p->lFadeFrom, -1);
    Up(X(9000), YRow(0) - 20);
    EXPECT_EQ(GetUndoPosition(), 0);
    EXPECT_EQ(Samples(0), orig);
}

TEST_F(AudioScrubLine, ALineInTheTrackPaneFadesTheWholeTrackAtOneLevel)
{
    Make({ { 0, 1000, 20000, "a" }, { 1, 0, 20000, "b" } }, 32);
    CAudLineTool* t = Tool<CAudLineTool>(AV_ID_LINE);
    ASSERT_TRUE(t);
    std::vector<short> orig = Samples(0), other = Samples(1);
    HWND hwndTrack = m_p->hwndTrackPane;
    SendMessage(hwndTrack, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, YOfLevel(0, 13000)));
    ASSERT_TRUE(t->bTrackMode);
    SendMessage(hwndTrack, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(9, YOfLevel(0, 4500)));
    EXPECT_EQ(m_p->lFadeFrom, 0);
    EXPECT_EQ(m_p->lFadeThru, m_p->hScale.lExtent);
    EXPECT_EQ(m_p->lFadeGain, 4096);
    EXPECT_EQ(m_p->lFadeGainDelta, 0);
    SendMessage(hwndTrack, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(9, YOfLevel(0, 4500)));
    ASSERT_EQ(GetUndoPosition(), 1);
    std::vector<short> after = Samples(0);
    ExpectFaded(orig, after, 0, 20000, 4096, 4096, "the whole track at a quarter");
    EXPECT_EQ(Samples(1), other);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0), orig);
}

// with Shift, every level is a quarter step; halves round away from the centre line
TEST_F(AudioScrubLine, ShiftPutsTheLevelsOnQuarterSteps)
{
    Make({ { 0, 0, 20000, "a" } }, 32);
    CAudLineTool* t = Tool<CAudLineTool>(AV_ID_LINE);
    ASSERT_TRUE(t);
    Down(X(2000), YOfLevel(0, 100, FALSE), MK_SHIFT);
    static const LONG s_al[] = { 0, 1500, 2100, 6000, 10300, 14000, 16000, 16384 };
    for (LONG l : s_al) {
        Move(X(9000), YOfLevel(0, l, FALSE), MK_SHIFT);
        LONG g = m_p->lFadeGain + m_p->lFadeGainDelta;
        EXPECT_EQ(g % 4096, 0) << "level " << l;
        EXPECT_LE(labs(g - l), 2048 + 1024) << "level " << l;     // a pixel is 512 units
    }
    Move(X(9000), YOfLevel(0, 6000, FALSE), 0);
    EXPECT_NE((m_p->lFadeGain + m_p->lFadeGainDelta) % 4096, 0) << "without Shift the level is as drawn";
    // pressing Shift requantises at once where the pointer is, its release undoes that
    POINT pt = { X(9000), YOfLevel(0, 6000, FALSE) };
    ClientToScreen(m_p->hwndClips, &pt);
    SetCursorPos(pt.x, pt.y);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_EQ((m_p->lFadeGain + m_p->lFadeGainDelta) % 4096, 0) << "Shift pressed";
    SendMessage(m_hwnd, WM_KEYDOWN, VK_SHIFT, 0x40000000);     // a repeat changes nothing
    EXPECT_EQ((m_p->lFadeGain + m_p->lFadeGainDelta) % 4096, 0) << "Shift repeated";
    SendMessage(m_hwnd, WM_KEYUP, VK_SHIFT, 0xC0000000);
    EXPECT_NE((m_p->lFadeGain + m_p->lFadeGainDelta) % 4096, 0) << "Shift released";
    SendMessage(m_hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
}

} // namespace
