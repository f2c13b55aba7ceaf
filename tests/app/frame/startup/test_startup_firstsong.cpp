// The first song: a file named on the command line, with or without PLAY.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "tarvek.h"
#include "core/song.h"
#include "support/modaldriver.h"
#include "app/frame/startup.h"
#include "resource.h"

namespace {

// A hidden window stands in for the frame: OpenFirstSong gets its handle, and the commands posted
// to it wait in the queue until the test counts them.
class StartupFirstSong : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureShellTestSetup();         // the recent-files list needs an INI file
        // Made only if no earlier test has done so, and left in place by TearDown.
        if (!g_pSeq) g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq != NULL);
        m_hwnd = CreateWindowA("STATIC", "frame", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                               GetModuleHandle(NULL), NULL);
        ASSERT_TRUE(m_hwnd != NULL);
        m_dir = TempTestDir("firstsong") + "\\";
        CreateDirectoryA(m_dir.c_str(), NULL);
    }
    void TearDown() override
    {
        if (m_hwnd) DestroyWindow(m_hwnd);
        // The flag is global, so it is cleared to keep a case's result out of later tests.
        g_bExitAfterPlay = FALSE;
    }
    // Returns the path even when the file could not be written; the cases that expect a song to
    // open then fail.
    std::string WriteSong()
    {
        static const unsigned char s_abSong[] = {
            'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120,
            'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0,
        };
        std::string path = m_dir + "first.mid";
        FILE* pf = fopen(path.c_str(), "wb");
        if (pf) {
            fwrite(s_abSong, 1, sizeof s_abSong, pf);
            fclose(pf);
        }
        return path;
    }
    // the Play commands that reached the frame's queue
    int TakePlayCommands()
    {
        // Takes every waiting WM_COMMAND off the queue but counts only Play, so the next case
        // starts with none left over. PeekMessage does not wait, so an empty queue gives 0.
        int n = 0;
        MSG msg;
        while (PeekMessage(&msg, m_hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(msg.wParam) == IDM_RT_PLAY) n++;
        return n;
    }
    HWND m_hwnd = NULL;
    std::string m_dir;
};

TEST_F(StartupFirstSong, PlayAsksToPlayAndEndOnlyWhenTheFileOpened)
{
    std::string song = WriteSong();
    std::string missing = m_dir + "molvnosuch.mid";
    static const struct { BOOL bPlay; bool bExists; BOOL bExitAfterPlay; int nPlays; } s_aCases[] = {
        { TRUE, true, TRUE, 1 },
        { FALSE, true, FALSE, 0 },
        // the file cannot be opened: the program stays, with nothing to play
        { TRUE, false, FALSE, 0 },
    };
    for (const auto& c : s_aCases) {
        // The scripted OK is for the message box about the missing file; a song that opens must
        // leave it unused.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        StartCommand cmd;
        cmd.bPlay = c.bPlay;
        cmd.nShow = SW_SHOWNORMAL;
        cmd.sFile = c.bExists ? song : missing;
        // Starts from the opposite of the expected value, so OpenFirstSong has to write the flag
        // in each case: it must set it in the first and clear it in the other two.
        g_bExitAfterPlay = !c.bExitAfterPlay;
        OpenFirstSong(m_hwnd, cmd);
        EXPECT_EQ(g_bExitAfterPlay, c.bExitAfterPlay) << cmd.sFile << " play " << c.bPlay;
        EXPECT_EQ(TakePlayCommands(), c.nPlays) << cmd.sFile << " play " << c.bPlay;
        EXPECT_EQ(driver.seen.size(), c.bExists ? 0u : 1u) << cmd.sFile;
        EXPECT_FALSE(driver.bWatchdogFired);
    }
}

} // namespace
