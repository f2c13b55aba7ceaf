// Compact Audio Data: the song's audio rewritten whole, its samples unchanged;
// the audio files it no longer needs can go, those a copy still needs cannot.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "audio/files/compact.h"
#include "core/undo.h"
#include "support/modaldriver.h"
#include "wavetest.h"

namespace {

class CompactTest : public WaveTest {
protected:
    std::vector<std::string> EngineFiles() { return FilesIn(m_sWaveDir + "\\"); }
};

TEST_F(CompactTest, TheSongKeepsItsSamplesAndCopiesKeepTheirFiles)
{
    // an event made of two imports: two pieces in two files
    CTRACK* pTrack = CTRACK::CREATE(g_pSeq, 0);
    CSTREAM* pClip = CSTREAM::CREATE(pTrack, 1, FALSE, TRUE);
    CEVENT a(EVK_AUDIO), b(EVK_AUDIO);
    std::string sA = Wave("a.wav", Ramp(300, 50)), sB = Wave("b.wav", std::vector<short>(200, 777));
    ASSERT_TRUE(ImportWaveInto(&a, nullptr, sA.c_str(), "a.wav"));
    ASSERT_TRUE(ImportWaveInto(&b, nullptr, sB.c_str(), "b.wav"));
    ASSERT_TRUE(a.GETAUDEVENT()->PASTE(b.GETAUDEVENT(), 300));
    ASSERT_TRUE(pClip->APPEND(a));
    std::vector<short> expected = Samples(a);
    a = CEVENT();
    b = CEVENT();
    // a copy elsewhere (the clipboard's, an undo step's) of the song's audio
    CAUDEVENT* pCopy = pClip->GETAT(0).GETAUDEVENT()->CREATECLONE();
    ASSERT_TRUE(pCopy);
    std::vector<std::string> before = EngineFiles();
    ASSERT_EQ(before.size(), 2u) << "one file per import";

    // Cancel does nothing
    {
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        EXPECT_EQ(CompactAudioData(), 1);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_COMPACT_WARNING)));
        EXPECT_EQ(EngineFiles(), before);
        EXPECT_EQ(g_nChanges, 0);
    }
    {
        // OK to the warning; the progress display is left to run
        CModalDriver driver({ CModalDriver::Press(IDOK), [](HWND, const SeenDialog&) {} });
        EXPECT_EQ(CompactAudioData(), 1);
        EXPECT_FALSE(SawText(driver, LoadText(IDS_WAVE_WRITEFAILED)));
    }
    EXPECT_EQ(Samples(pClip->GETAT(0)), expected);
    EXPECT_EQ(g_nChanges, 1);
    EXPECT_EQ(GetUndoCount(), 0);
    std::vector<std::string> after = EngineFiles();
    EXPECT_EQ(after.size(), 3u) << "the song's audio in one new file";

    // the old files: refused while the copy needs them, deleted once it is gone
    for (const std::string& s : before)
        EXPECT_FALSE(CAUDFILESYS::DELETE((m_sWaveDir + "\\" + s).c_str())) << s;
    pCopy->DESTROY();
    for (const std::string& s : before)
        EXPECT_TRUE(CAUDFILESYS::DELETE((m_sWaveDir + "\\" + s).c_str())) << s;
    // but never the song's own
    for (const std::string& s : EngineFiles())
        EXPECT_FALSE(CAUDFILESYS::DELETE((m_sWaveDir + "\\" + s).c_str())) << s;
    EXPECT_EQ(Samples(pClip->GETAT(0)), expected);
}

}  // namespace
