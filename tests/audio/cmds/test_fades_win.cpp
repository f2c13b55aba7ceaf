// Fades: curves from the stock fades and the envelope control, Fade/Envelope
// and Crossfade through their dialog, the pairing rules of Crossfade, and a
// fade filed from code; each checked against a model of the gain over the range.
#include "audcmdtest.h"
#include <algorithm>
#include "audio/cmds/envelope.h"
#include "audio/cmds/fadecmds.h"
#include "res_audiocmds.h"
#include "shell/helpers/mainwnd.h"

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
