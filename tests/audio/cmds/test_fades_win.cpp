// Fades: curves from the stock fades and the envelope control, Fade/Envelope
// and Crossfade through their dialog, the pairing rules of Crossfade, and a
// fade filed from code; each checked against a model of the gain over the range.
#include "audcmdtest.h"
#include <algorithm>
#include "audio/cmds/envelope.h"
#include "audio/cmds/fadecmds.h"
#include "res_audiocmds.h"
#include "shell/helpers/mainwnd.h"
#include "support/screenshot.h"

using namespace audtest;

namespace {

struct Seg {
    double lLen, a, b, scale;
};

// the samples of an event starting at lStart with the fade's gain over [from, thru)
std::vector<short> FadeModel(const std::vector<short>& s, LONG lStart, LONG lFrom, LONG lThru, std::vector<Seg> segs)
{
    double total = 0;
    for (const Seg& g : segs) total += g.lLen;
    std::vector<short> v = s;
    for (size_t k = 0; k < s.size(); k++) {
        double x = (double)lStart + (double)k;
        if (x < lFrom || x >= lThru) continue;
        double e0 = lFrom, acc = 0;
        for (size_t i = 0; i < segs.size(); i++) {
            double e1 = lFrom + (lThru - lFrom) * (acc + segs[i].lLen) / total;
            if (x < e1 || i + 1 == segs.size()) {
                double g = (segs[i].a + (segs[i].b - segs[i].a) * (x - e0) / (e1 - e0)) / segs[i].scale;
                v[k] = Sat(s[k] * g);
                break;
            }
            acc += segs[i].lLen;
            e0 = e1;
        }
    }
    return v;
}

void ExpectNear(const std::vector<short>& a, const std::vector<short>& b, int nTol, const char* pszWhat)
{
    ASSERT_EQ(a.size(), b.size()) << pszWhat;
    int nBad = 0;
    size_t iFirst = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (abs(a[i] - b[i]) > nTol && nBad++ == 0) iFirst = i;
    EXPECT_EQ(nBad, 0) << pszWhat << ": first at " << iFirst << ": " << a[iFirst] << " vs " << b[iFirst];
}

std::vector<std::pair<int, int>> Points(const CEnvelope& env)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < env.Count(); i++) v.push_back({ env.At(i).x, env.At(i).y });
    return v;
}

}  // namespace

// The line tool's way: a fade on the 16384 scale filed from code, one step of the history.
TEST_F(AudCmdTest, AFadeFiledFromCodeIsOneUndoableStep)
{
    std::vector<short> s = Sine(4000, 80, 15000);
    AddAudio(0, 3000, s);
    const AUDFADEPARAMS fade[] = { { 1, 16384, 4096, 16384 }, { 0, 0, 0, 0 } };
    ASSERT_TRUE(FileAudioFade(TimeSel({ 0 }, 4000, 6000), fade, 0, IDS_FADE_LINOUT));
    ExpectNear(Samples(0, 0), FadeModel(s, 3000, 4000, 6000, { { 1, 16384, 4096, 16384 } }), 1, "faded");
    EXPECT_EQ(Start(0, 0), 3000);
    CSTRING text;
    GetUndoMenuText(text);
    EXPECT_NE(std::string(text.GETTEXT()).find("Linear Fade Out"), std::string::npos) << text.GETTEXT();
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), s);
    // a fade the engine refuses: nothing filed, nothing changed
    const AUDFADEPARAMS bad[] = { { 1, 0, 100, 0 }, { 0, 0, 0, 0 } };
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_FALSE(FileAudioFade(TimeSel({ 0 }, 4000, 6000), bad, 0, IDS_FADE_LINOUT));
    EXPECT_EQ(Samples(0, 0), s);
    EXPECT_FALSE(CanRedoNow() && CanUndoNow());
}

// Stock curves as points, and curves as fade segments: a step of two points
// at one x is no segment (its length 0 would end the fade), the complement
// mirrors the levels.
TEST_F(AudCmdTest, CurvesFromStockFadesAndBackToSegments)
{
    CEnvelope env(0, 10000, FALSE, FALSE);
    LoadStockFade(&env, AUDFADE_LINEARIN);
    EXPECT_EQ(Points(env), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 10000, 10000 } }));
    LoadStockFade(&env, AUDFADE_EXPOUT);
    ASSERT_EQ(env.Count(), 9);
    for (int i = 0; i < 9; i++) EXPECT_EQ(env.At(i).x, 1250 * i);
    EXPECT_EQ(env.At(0).y, 10000);
    EXPECT_EQ(env.At(8).y, 0);
    LoadStockFade(&env, 99);
    EXPECT_EQ(env.Count(), 9) << "no such fade: unchanged";

    env.REMOVEALL();
    for (auto [x, y] : std::vector<std::pair<short, short>>{ { 0, 10000 }, { 4000, 10000 }, { 4000, 2000 }, { 10000, 0 } })
        env.Add(x, y);
    std::unique_ptr<AUDFADEPARAMS[]> p(EnvelopeToFade(env, FALSE)), q(EnvelopeToFade(env, TRUE));
    ASSERT_TRUE(p && q);
    EXPECT_EQ(p[0].lLength, 4000);
    EXPECT_EQ(p[1].lLength, 6000);
    EXPECT_EQ(p[1].lStartLevel, 2000);
    EXPECT_EQ(p[1].lEndLevel, 0);
    EXPECT_EQ(p[2].lLength, 0) << "ended after the two segments";
    EXPECT_EQ(q[1].lStartLevel, 8000);
    EXPECT_EQ(q[1].lEndLevel, 10000);
    EXPECT_EQ(q[0].lFullScale, 10000);
    // the whole fade reaches the range's end
    std::vector<short> s(10000, 10000);
    AddAudio(0, 0, s);
    CEnvelope* pEnv = &env;
    (void)pEnv;
    const AUDFADEPARAMS* pFade = p.get();
    ASSERT_TRUE(FileAudioFade(EventSel({ { 0, 0 } }), pFade, 1, IDS_FADE_LINOUT));
    std::vector<short> v = Samples(0, 0);
    EXPECT_EQ(v[3999], 10000);
    EXPECT_NEAR(v[4000], 2000, 2);
    EXPECT_NEAR(v[9999], 0, 2) << "the last segment ran";
}

namespace {

// the progress of a long effect closes by itself
CModalDriver::Action LeaveProgress()
{
    return [](HWND, const SeenDialog&) {};
}

std::string Captions(const CModalDriver& d)
{
    std::string s;
    for (const SeenDialog& seen : d.seen) s += seen.sCaption + "|";
    return s;
}

HWND EnvCtlOf(HWND hDlg)
{
    return FindWindowEx(hDlg, NULL, "EnvCtl", NULL);
}

void Mouse(HWND hwnd, UINT msg, int x, int y)
{
    SendMessage(hwnd, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
}

std::vector<std::string> ListTexts(HWND hDlg)
{
    std::vector<std::string> v;
    HWND h = GetDlgItem(hDlg, IDC_FADE_NAME);
    for (int i = 0; i < (int)SendMessage(h, CB_GETCOUNT, 0, 0); i++) {
        char sz[128] = "";
        SendMessage(h, CB_GETLBTEXT, i, (LPARAM)sz);
        v.push_back(sz);
    }
    return v;
}

void Pick(HWND hDlg, int nRow)
{
    HWND h = GetDlgItem(hDlg, IDC_FADE_NAME);
    SendMessage(h, CB_SETCURSEL, nRow, 0);
    SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_FADE_NAME, CBN_SELCHANGE), (LPARAM)h);
}

}  // namespace

// The dialog: its rows in order, the remembered choice, Cancel changing
// nothing, OK fading with the picked curve; the next run starts from the
// picked stock fade again.
TEST_F(AudCmdTest, FadeEnvelopeDialogPicksAndRemembersTheCurve)
{
    std::vector<short> s = Sine(5000, 70, 12000);
    AddAudio(0, 1000, s);
    g_nFadeStock = AUDFADE_LINEARIN;
    std::vector<std::string> rows;
    std::string sCaption;
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog& seen) {
            rows = ListTexts(h);
            sCaption = seen.sCaption;
            EXPECT_TRUE(EnvCtlOf(h));
            EXPECT_EQ(SendDlgItemMessage(h, IDC_FADE_NAME, CB_GETCURSEL, 0, 0), 4);
            Pick(h, 5);             // Linear Fade Out
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_FADE), EventSel({ { 0, 0 } })));
        EXPECT_EQ(driver.seen.size(), 1u);
    }
    EXPECT_EQ(sCaption, "Fade/Envelope");
    EXPECT_EQ(rows, (std::vector<std::string>{ "Exponential Fade In", "Exponential Fade Out",
                                               "Inverse Exponential Fade In", "Inverse Exponential Fade Out",
                                               "Linear Fade In", "Linear Fade Out" }));
    EXPECT_EQ(Samples(0, 0), s) << "Cancel";
    EXPECT_EQ(g_nFadeStock, AUDFADE_LINEAROUT) << "the pick is remembered";
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            EXPECT_EQ(SendDlgItemMessage(h, IDC_FADE_NAME, CB_GETCURSEL, 0, 0), 5);
            ShotThen("fade-dialog", h, [](HWND hDlg) { PostMessage(hDlg, WM_COMMAND, IDOK, 0); });
        } });
        EXPECT_TRUE(Run(NewAudioCmd(IDM_AUDIO_FADE), TimeSel({ 0 }, 2000, 5000)));
    }
    ExpectNear(Samples(0, 0), FadeModel(s, 1000, 2000, 5000, { { 1, 10000, 0, 10000 } }), 1, "faded out");
    EXPECT_EQ(Start(0, 0), 1000);
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), s);
    g_nFadeStock = AUDFADE_LINEARIN;
}

// The envelope control by its mouse messages: a press on a segment inserts a
// point, a drag moves it, the ends move only up and down, a point dropped on
// its neighbour goes, Escape ends a drag and keeps the point, Reset reloads.
TEST_F(AudCmdTest, TheEnvelopeControlEditsTheCurve)
{
    std::vector<short> s(6000, 8000);
    AddAudio(0, 0, s);
    g_nFadeStock = AUDFADE_LINEARIN;
    std::vector<std::pair<int, int>> afterInsert, afterEnds, afterDrop, afterEscape, afterReset, final;
    CModalDriver driver({ [&](HWND h, const SeenDialog&) {
        HWND hc = EnvCtlOf(h);
        ASSERT_TRUE(hc);
        CEnvelope* p = g_fadeDlg.pEnv;
        ASSERT_TRUE(p);
        // the middle of the rising line: a new point, dragged to the top
        int mx = (p->PixelX(0) + p->PixelX(10000)) / 2, my = p->PixelY(5000);
        Mouse(hc, WM_MOUSEMOVE, mx, my);
        Mouse(hc, WM_LBUTTONDOWN, mx, my);
        EXPECT_EQ(GetCapture(), hc);
        Mouse(hc, WM_MOUSEMOVE, mx, p->PixelY(10000));
        Mouse(hc, WM_LBUTTONUP, mx, p->PixelY(10000));
        EXPECT_NE(GetCapture(), hc);
        afterInsert = Points(*p);
        // the first point dragged right and down: it stays at x 0
        Mouse(hc, WM_MOUSEMOVE, p->PixelX(0) + 1, p->PixelY(0));
        Mouse(hc, WM_LBUTTONDOWN, p->PixelX(0) + 1, p->PixelY(0));
        Mouse(hc, WM_MOUSEMOVE, p->PixelX(3000), p->PixelY(2000));
        Mouse(hc, WM_LBUTTONUP, p->PixelX(3000), p->PixelY(2000));
        afterEnds = Points(*p);
        // a second inner point, then dropped onto the first inner one: it goes
        int x2 = p->PixelX(7500), y2 = p->PixelY(10000);
        Mouse(hc, WM_MOUSEMOVE, x2, y2);
        Mouse(hc, WM_LBUTTONDOWN, x2, y2);
        EXPECT_EQ(p->Count(), 4);
        Mouse(hc, WM_MOUSEMOVE, p->PixelX(p->At(1).x) + 1, p->PixelY(p->At(1).y));
        Mouse(hc, WM_LBUTTONUP, p->PixelX(p->At(1).x) + 1, p->PixelY(p->At(1).y));
        afterDrop = Points(*p);
        // Escape during a drag: the point stays where it was moved to
        int x1 = p->PixelX(p->At(1).x), y1 = p->PixelY(p->At(1).y);
        Mouse(hc, WM_MOUSEMOVE, x1, y1);
        Mouse(hc, WM_LBUTTONDOWN, x1, y1);
        Mouse(hc, WM_MOUSEMOVE, x1, p->PixelY(6000));
        EXPECT_EQ(GetFocus(), hc);
        EXPECT_EQ(SendMessage(hc, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS) << "Escape goes to the drag";
        SendMessage(hc, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(SendMessage(hc, WM_GETDLGCODE, 0, 0), 0) << "then Enter and Escape are the dialog's again";
        EXPECT_NE(GetCapture(), hc);
        afterEscape = Points(*p);
        Mouse(hc, WM_LBUTTONUP, x1, p->PixelY(3000));       // after the cancel: no effect
        final = Points(*p);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    } });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_FADE), EventSel({ { 0, 0 } })));
    ASSERT_EQ(afterInsert.size(), 3u);
    EXPECT_NEAR(afterInsert[1].first, 5000, 100);
    EXPECT_EQ(afterInsert[1].second, 10000);
    ASSERT_EQ(afterEnds.size(), 3u);
    EXPECT_EQ(afterEnds[0].first, 0);
    EXPECT_NEAR(afterEnds[0].second, 2000, 100);
    EXPECT_EQ(afterDrop, afterEnds);
    ASSERT_EQ(afterEscape.size(), 3u);
    EXPECT_NEAR(afterEscape[1].second, 6000, 100);
    EXPECT_EQ(final, afterEscape);
    // the samples follow the edited curve
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < final.size(); i++)
        segs.push_back({ (double)(final[i + 1].first - final[i].first), (double)final[i].second, (double)final[i + 1].second, 10000 });
    ExpectNear(Samples(0, 0), FadeModel(s, 0, 0, 6000, segs), 1, "edited curve");

    // Reset gives the stock curve back
    CModalDriver driver2({ [&](HWND h, const SeenDialog&) {
        CEnvelope* p = g_fadeDlg.pEnv;
        HWND hc = EnvCtlOf(h);
        int mx = (p->PixelX(0) + p->PixelX(10000)) / 2;
        Mouse(hc, WM_MOUSEMOVE, mx, p->PixelY(5000));
        Mouse(hc, WM_LBUTTONDOWN, mx, p->PixelY(5000));
        Mouse(hc, WM_LBUTTONUP, mx, p->PixelY(5000));
        EXPECT_EQ(p->Count(), 3);
        SendMessage(h, WM_COMMAND, IDC_FADE_RESET, 0);
        afterReset = Points(*p);
        PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    } });
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_FADE), EventSel({ { 0, 0 } })));
    EXPECT_EQ(afterReset, (std::vector<std::pair<int, int>>{ { 0, 0 }, { 10000, 10000 } }));
}

// A shallow segment is hit only when both distances are within 3 pixels;
// without insertion a press off the points does nothing.
TEST_F(AudCmdTest, EnvelopeHoverNeedsBothDistances)
{
    CEnvelope env(0, 10000, FALSE, FALSE);
    env.Add(0, 5000);
    env.Add(10000, 5200);
    env.rcPlot = RECT{ 0, 0, 1000, 100 };
    env.UpdateRange();
    int y = env.PixelY(5100);
    EXPECT_TRUE(env.Hover(500, y));
    EXPECT_EQ(env.nDragPoint, -1) << "an insertion";
    EXPECT_FALSE(env.Hover(500, y - 3)) << "vertically 3 px off is also far off horizontally";
    EXPECT_TRUE(env.Hover(2, env.PixelY(5000)));
    EXPECT_EQ(env.nDragPoint, 0);
    EXPECT_FALSE(env.Hover(1000, env.PixelY(5200))) << "on or right of the last point: no segment";
    CEnvelope fixed(0, 10000, TRUE, FALSE);
    fixed.Add(0, 0);
    fixed.Add(10000, 10000);
    fixed.rcPlot = RECT{ 0, 0, 100, 100 };
    fixed.UpdateRange();
    EXPECT_FALSE(fixed.Hover(50, 50)) << "no insertion";
    EXPECT_TRUE(fixed.Hover(1, 99));
}

// Crossfade: the pairs by the rules, the earlier event faded out and the
// later in over their overlap, nothing paired with an event inside another.
TEST_F(AudCmdTest, CrossfadePairsOverlappingEvents)
{
    std::vector<short> a(4000, 10000), b(4000, 10000), c(4000, 10000);
    // b starts 1000 before a ends; c starts 1000 before b ends
    AddAudio(0, 0, a);
    AddAudio(0, 3000, b);
    AddAudio(0, 6000, c);
    g_nCrossfadeStock = AUDFADE_LINEAROUT;
    std::string sCaption;
    std::vector<std::string> rows;
    CModalDriver driver({ [&](HWND h, const SeenDialog& seen) {
        sCaption = seen.sCaption;
        rows = ListTexts(h);
        EXPECT_TRUE(g_fadeDlg.pEnv->bMirror);
        PostMessage(h, WM_COMMAND, IDOK, 0);
    }, LeaveProgress() });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_CROSSFADE), EventSel({ { 0, 0 }, { 0, 1 }, { 0, 2 } })));
    EXPECT_EQ(sCaption, "Crossfade");
    EXPECT_EQ(rows, (std::vector<std::string>{ "Exponential Crossfade", "Inverse Exponential Crossfade", "Linear Crossfade" }));
    const Seg out = { 1, 10000, 0, 10000 }, in = { 1, 0, 10000, 10000 };
    ExpectNear(Samples(0, 0), FadeModel(a, 0, 3000, 4000, { out }), 1, "a out");
    // b: in at its start, out at its end
    ExpectNear(Samples(0, 1), FadeModel(FadeModel(b, 3000, 3000, 4000, { in }), 3000, 6000, 7000, { out }), 1, "b");
    ExpectNear(Samples(0, 2), FadeModel(c, 6000, 6000, 7000, { in }), 1, "c in");
    // the two gains add up to full level across the overlap
    std::vector<short> va = Samples(0, 0), vb = Samples(0, 1);
    for (int k = 3000; k < 4000; k += 97) EXPECT_NEAR(va[k] + vb[k - 3000], 10000, 2) << k;
    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(Samples(0, 0), a);
    EXPECT_EQ(Samples(0, 1), b);
    EXPECT_EQ(Samples(0, 2), c);
}

TEST_F(AudCmdTest, CrossfadePassesOverAnEventInsideAnother)
{
    std::vector<short> longer(6000, 9000), inside(1000, 9000), next(3000, 9000);
    AddAudio(0, 0, longer);           // [0, 6000)
    AddAudio(0, 2000, inside);        // [2000, 3000): inside
    AddAudio(0, 5000, next);          // [5000, 8000): overlaps the longer one's end
    CModalDriver driver({ CModalDriver::Press(IDOK), LeaveProgress() });
    ASSERT_TRUE(Run(NewAudioCmd(IDM_AUDIO_CROSSFADE), EventSel({ { 0, 0 }, { 0, 1 }, { 0, 2 } })));
    const Seg out = { 1, 10000, 0, 10000 }, in = { 1, 0, 10000, 10000 };
    ExpectNear(Samples(0, 0), FadeModel(longer, 0, 5000, 6000, { out }), 1, "longer");
    EXPECT_EQ(Samples(0, 1), inside);
    ExpectNear(Samples(0, 2), FadeModel(next, 5000, 5000, 6000, { in }), 1, "next");
}

// No pair: the song is as it was, no step is filed and the program says why.
TEST_F(AudCmdTest, CrossfadeWithoutOverlapSaysSoAndChangesNothing)
{
    std::vector<short> a(1000, 5000), b(1000, 5000);
    AddAudio(0, 0, a);
    AddAudio(0, 1000, b);               // touching, not overlapping
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_CROSSFADE), EventSel({ { 0, 0 }, { 0, 1 } })));
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_NE(driver.seen[1].AllText().find("None of the selected audio events overlap."), std::string::npos)
        << driver.seen[1].AllText();
    EXPECT_EQ(Samples(0, 0), a);
    EXPECT_EQ(Samples(0, 1), b);
    EXPECT_FALSE(CanUndoNow());
}

// A crossfade failing in the engine half-way changes nothing and says so once.
TEST_F(AudCmdTest, AFailedCrossfadeChangesNothing)
{
    std::vector<short> a = Sine(4000), b = Sine(4000, 33);
    AddAudio(0, 0, a);
    AddAudio(0, 3000, b);
    {
        // the second of the two fades fails in the engine
        CModalDriver driver({ CModalDriver::Press(IDOK), LeaveProgress(), CModalDriver::Press(IDOK) });
        CAUDFX::FAILAFTER(2);
        EXPECT_FALSE(Run(NewAudioCmd(IDM_AUDIO_CROSSFADE), EventSel({ { 0, 0 }, { 0, 1 } })));
        CAUDFX::FAILAFTER(0);
        EXPECT_EQ(Samples(0, 0), a);
        EXPECT_EQ(Samples(0, 1), b);
        EXPECT_FALSE(CanUndoNow());
        EXPECT_EQ(Captions(driver), "Crossfade|Processing audio|Error|") << "one message";
        EXPECT_NE(driver.seen.back().AllText().find("Out of memory."), std::string::npos);
    }
}

// From a script there is no dialog: the remembered stock fade is used.
TEST_F(AudCmdTest, AScriptRunUsesTheRememberedCurve)
{
    std::vector<short> s(3000, 6000);
    AddAudio(0, 0, s);
    g_nFadeStock = AUDFADE_LINEAROUT;
    std::unique_ptr<CEditCmd> p(NewAudioCmd(IDM_AUDIO_FADE));
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    p->InvokeFromScript(EventSel({ { 0, 0 } }), 0, nullptr, nullptr);
    EXPECT_TRUE(driver.seen.empty());
    ExpectNear(Samples(0, 0), FadeModel(s, 0, 0, 3000, { { 1, 10000, 0, 10000 } }), 1, "script");
    g_nFadeStock = AUDFADE_LINEARIN;
}
