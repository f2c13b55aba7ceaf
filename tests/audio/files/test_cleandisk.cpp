// Clean Audio Disk: song files found in nested folders, shared references,
// unreadable songs reported and skipped, and deletes that stop at audio in use.
#include <gtest/gtest.h>
#include <windows.h>
#include <windowsx.h>
#include <string>
#include <vector>
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "audio/files/cleandisk.h"
#include "support/modaldriver.h"
#include "wavetest.h"

namespace {

class CleanTest : public WaveTest {
protected:
    void SetUp() override
    {
        WaveTest::SetUp();
        m_sDisk = Work("disk");
        for (std::string s : { "", "\\a", "\\a\\b", "\\a\\b\\c", "\\other" })
            ASSERT_TRUE(CreateDirectory((m_sDisk + s).c_str(), NULL));
        SetCleanScanRoots({ m_sDisk });
    }
    void TearDown() override
    {
        SetCleanScanRoots({});
        WaveTest::TearDown();
    }
    // a new block file in the engine's folder; its full path, lower case
    std::string Block(CEVENT* pEvent, short v)
    {
        std::string sPath = Wave("src.wav", std::vector<short>(50, v));
        EXPECT_TRUE(ImportWaveInto(pEvent, nullptr, sPath.c_str(), "src.wav"));
        std::vector<std::string> files = FilesIn(m_sWaveDir + "\\");
        for (const std::string& f : files)
            if (std::find(m_blocks.begin(), m_blocks.end(), Lower(m_sWaveDir + "\\" + f)) == m_blocks.end())
                m_blocks.push_back(Lower(m_sWaveDir + "\\" + f));
        return m_blocks.back();
    }
    // a song file holding the events' audio
    void SongFile(const std::string& sPath, std::vector<const CEVENT*> events)
    {
        CSEQ* pSong = CSEQ::CREATE();
        CSTREAM* pClip = CSTREAM::CREATE(CTRACK::CREATE(pSong, 0), 1, FALSE, TRUE);
        for (const CEVENT* e : events) pClip->APPEND(*e);
        ASSERT_TRUE(WriteSong(pSong, sPath, SEQFMT_WORK));
        CSEQ::DESTROY(pSong);
    }
    std::string m_sDisk;
    std::vector<std::string> m_blocks;
};

TEST_F(CleanTest, OnlyAudioNoSongFileNamesIsFound)
{
    CEVENT a(EVK_AUDIO), b(EVK_AUDIO), c(EVK_AUDIO), d(EVK_AUDIO);
    std::string sA = Block(&a, 1), sB = Block(&b, 2), sC = Block(&c, 3), sD = Block(&d, 4);
    SongFile(m_sDisk + "\\a\\b\\c\\deep.wrk", { &a });          // found three folders down
    SongFile(m_sDisk + "\\top.wrk", { &a, &b });                // a shared with deep.wrk
    SongFile(m_sDisk + "\\other\\same.wrk", { &b });
    WriteBytes(m_sDisk + "\\a\\bad.wrk", "not a song");         // reported, skipped
    std::vector<std::string> unused;
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        unused = FindUnusedAudioFiles(NULL);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(SawText(driver, LoadText(IDS_CLEAN_UNREADABLE) + Lower(m_sDisk + "\\a\\bad.wrk")));
    }
    EXPECT_EQ(unused, std::vector<std::string>({ sC, sD }));
}

// The dialog: Find lists, Delete removes one, Delete All stops at audio still
// in use; No at the save question closes without searching.
TEST_F(CleanTest, TheDialogFindsAndDeletesAndStopsAtAudioInUse)
{
    CEVENT kept(EVK_AUDIO), inUse(EVK_AUDIO), x(EVK_AUDIO), y(EVK_AUDIO), z(EVK_AUDIO);
    Block(&kept, 1);
    std::string sX = Block(&x, 2), sUse = Block(&inUse, 3), sY = Block(&y, 4), sZ = Block(&z, 5);
    SongFile(m_sDisk + "\\kept.wrk", { &kept });
    // x, y and z are named by no song and held by nothing; inUse by an event alive
    x = CEVENT();
    y = CEVENT();
    z = CEVENT();
    std::vector<std::string> afterFind, afterDelete, afterAll;
    std::string sStatus;
    BOOL bPlayOnAtStart = TRUE;
    auto onDialog = [&](HWND hDlg, const SeenDialog& seen) {
        const SeenControl* pPlay = seen.Find(IDC_CLEAN_PLAY);
        bPlayOnAtStart = !pPlay || pPlay->bEnabled;
        HWND hwndList = GetDlgItem(hDlg, IDC_CLEAN_LIST);
        auto lines = [&] {
            std::vector<std::string> v;
            for (int i = 0; i < ListBox_GetCount(hwndList); i++) {
                char sz[MAX_PATH];
                ListBox_GetText(hwndList, i, sz);
                v.push_back(sz);
            }
            return v;
        };
        SendMessage(hDlg, WM_COMMAND, IDC_CLEAN_FIND, 0);
        afterFind = lines();
        char sz[80];
        GetDlgItemText(hDlg, IDC_CLEAN_STATUS, sz, sizeof sz);
        sStatus = sz;
        ListBox_SetCurSel(hwndList, 0);
        SendMessage(hDlg, WM_COMMAND, IDC_CLEAN_DELETE, 0);
        afterDelete = lines();
        SendMessage(hDlg, WM_COMMAND, IDC_CLEAN_DELETEALL, 0);
        afterAll = lines();
        PostMessage(hDlg, WM_COMMAND, IDOK, 0);
    };
    // the dialog, then OK to Delete All's question
    CModalDriver driver({ onDialog, CModalDriver::Press(IDOK) });
    EXPECT_EQ(CleanAudioDiskDlg(), 1);
    EXPECT_FALSE(bPlayOnAtStart) << "nothing to play before Find";
    EXPECT_EQ(afterFind, std::vector<std::string>({ sX, sUse, sY, sZ }));
    EXPECT_EQ(sStatus, "4 files found.");
    EXPECT_EQ(afterDelete, std::vector<std::string>({ sUse, sY, sZ }));
    EXPECT_EQ(afterAll, std::vector<std::string>({ sUse, sY, sZ })) << "Delete All stops at the file in use";
    EXPECT_EQ(GetFileAttributes(sX.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributes(sUse.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributes(sY.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Samples(inUse), std::vector<short>(50, 3));

    // a changed song and No to the question: closed, nothing searched
    g_nChanges = 1;
    auto onDialog2 = [&](HWND hDlg, const SeenDialog&) { PostMessage(hDlg, WM_COMMAND, IDC_CLEAN_FIND, 0); };
    CModalDriver driver2({ onDialog2, CModalDriver::Press(IDNO) });
    EXPECT_EQ(CleanAudioDiskDlg(), 1);
    ASSERT_EQ(driver2.seen.size(), 2u);
    EXPECT_NE(driver2.seen[1].AllText().find(" has changed. Save it?"), std::string::npos);
    g_nChanges = 0;
}

}  // namespace
