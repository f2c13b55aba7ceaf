// The File Info dialog on a real frame: what it shows, what OK stores, that
// nothing changed is no change, long texts kept whole, the statistics box,
// and a screenshot of it.
#include "support/filesfixture.h"
#include <string>
#include "core/fileinfo/fileinfodlg.h"
#include "core/fileinfo/filestats.h"
#include "core/song.h"
#include "core/songfile.h"
#include "app/hooks.h"
#include "res_fileinfo.h"
#include "resource.h"
#include "support/screenshot.h"

namespace {

std::string TextOf(HWND h, int id)
{
    // Starts out empty, so a control that does not exist reads as "". Texts are cut at 4095
    // characters, well above what these tests enter.
    char sz[4096] = "";
    GetDlgItemText(h, id, sz, sizeof sz);
    return sz;
}

// lets the window and its children paint before a screenshot
void Paint(HWND h)
{
    RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // About 200 ms of painting. Only WM_PAINT is taken from the queue, so a posted command stays
    // there for the modal loop.
    for (int i = 0; i < 20; i++) {
        MSG msg;
        while (PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(10);
    }
}

// Each test starts with a song opened from a work file, its texts known and its change count at 0.
class FileInfo : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        std::string sPath = Work("info.wrk");
        WriteSongFileOf(sPath, "Info", SEQFMT_WORK);
        ASSERT_TRUE(OpenSong(sPath.c_str()));
        g_pSeq->SETINFO(SEQINFO_TITLE, "Night Song");
        g_pSeq->SETINFO(SEQINFO_AUTHOR, "A. Writer");
        g_pSeq->SETINFO(SEQINFO_COMMENTS, "First paragraph.\r\nSecond one.");
        // Setting the texts directly counts no change, so a count seen later comes from the
        // dialog.
        ASSERT_EQ(0, g_nChanges);
    }
};

TEST_F(FileInfo, OkWithoutAChangeIsNoChange)
{
    std::string sTitle, sComments, sPath;
    {
        // Runs while OnFileInfo is inside its modal loop. The texts are copied out because the
        // controls are gone once it returns. IDOK is posted, not sent, so this handler finishes
        // before the dialog closes.
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            sTitle = TextOf(h, IDC_FILEINFO_TITLE);
            sComments = TextOf(h, IDC_FILEINFO_COMMENTS);
            sPath = TextOf(h, IDC_FILEINFO_PATH);
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_FALSE(OnFileInfo());
        EXPECT_EQ("File Info", driver.seen.at(0).sCaption);
    }
    EXPECT_EQ("Night Song", sTitle);
    EXPECT_EQ("First paragraph.\r\nSecond one.", sComments);
    // The folder varies from machine to machine, so just the file's name is looked for.
    EXPECT_NE(std::string::npos, sPath.find("info.wrk"));
    EXPECT_EQ(0, g_nChanges);
    EXPECT_STREQ("Night Song", GetSongTitleOrName());
}

TEST_F(FileInfo, OkStoresEveryTextWholeAndCountsOneChange)
{
    // longer than the 256 characters the dialog once kept
    std::string sLong(600, 'k');
    // Marks the tail: a text cut anywhere short of its 603 characters would lose it.
    sLong += "END";
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            SetDlgItemText(h, IDC_FILEINFO_SUBTITLE, "Op. 9");
            SetDlgItemText(h, IDC_FILEINFO_KEYWORDS, sLong.c_str());
            SetDlgItemText(h, IDC_FILEINFO_TITLE, "");
            CheckDlgButton(h, IDC_FILEINFO_POPUP, BST_CHECKED);
            // CheckDlgButton sets the mark without notifying the dialog, so the click is sent by
            // hand.
            SendMessage(h, WM_COMMAND, MAKEWPARAM(IDC_FILEINFO_POPUP, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_FILEINFO_POPUP));
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        EXPECT_TRUE(OnFileInfo());
    }
    EXPECT_STREQ("Op. 9", GetSongSubtitle());
    EXPECT_EQ(sLong, GetSongKeywords());
    // The author was not touched in the dialog and has to survive the storing of the others.
    EXPECT_STREQ("A. Writer", GetSongAuthor());
    EXPECT_EQ(1, g_pSeq->m_bPopUpInfo);
    // Four controls were changed, yet one OK is one change.
    EXPECT_EQ(1, g_nChanges);
    // without a title the song's file name stands in
    EXPECT_STREQ("INFO.WRK", GetSongTitleOrName());
}

TEST_F(FileInfo, CancelKeepsEverything)
{
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            // The edit gives Cancel something to discard; without it the test would pass even if
            // Cancel stored the texts.
            SetDlgItemText(h, IDC_FILEINFO_TITLE, "Changed");
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        EXPECT_FALSE(OnFileInfo());
    }
    EXPECT_STREQ("Night Song", GetSongTitle());
    EXPECT_EQ(0, g_nChanges);
}

TEST_F(FileInfo, TheStatisticsBox)
{
    std::string sStats;
    {
        // The handlers are used in turn: the first gets the File Info dialog, the second the box
        // that its posted command opens.
        CModalDriver driver({
            [&](HWND h, const SeenDialog&) {
                // the modal loop shows the dialog once it is idle; the test acts before
                ShowWindow(h, SW_SHOW);
                Paint(h);
                SaveScreenshot("fileinfo");
                PostMessage(h, WM_COMMAND, IDC_FILEINFO_STATS, 0);
            },
            [&](HWND h, const SeenDialog& seen) {
                // The dialog behind is painted first, then the box on top of it.
                Paint(GetParent(h));
                Paint(h);
                SaveScreenshot("fileinfo_stats");
                sStats = seen.sCaption + "|" + seen.AllText();
                PostMessage(h, WM_COMMAND, IDOK, 0);
                // Posted after the box's OK; without it the File Info dialog would stay open and
                // OnFileInfo would not return.
                PostMessage(GetParent(h), WM_COMMAND, IDCANCEL, 0);
            },
        });
        OnFileInfo();
        ASSERT_EQ(2u, driver.seen.size());
    }
    // Position 0 means the text begins this way. The date that follows depends on the run and is
    // not compared.
    EXPECT_EQ(0u, sStats.find("File Statistics|Created "));
    EXPECT_NE(std::string::npos, sStats.find("Revision:  1"));
    EXPECT_NE(std::string::npos, sStats.find("Events:  3"));
}

TEST_F(FileInfo, TheCommentsFollowTheDialogsSize)
{
    RECT rcSmall = {}, rcLarge = {};
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            HWND hwndComments = GetDlgItem(h, IDC_FILEINFO_COMMENTS);
            // With this style Enter starts a new line in the comments instead of pressing the
            // default button.
            EXPECT_TRUE(GetWindowLong(hwndComments, GWL_STYLE) & ES_WANTRETURN);
            GetWindowRect(hwndComments, &rcSmall);
            RECT rc;
            GetWindowRect(h, &rc);
            SetWindowPos(h, NULL, 0, 0, rc.right - rc.left + 100, rc.bottom - rc.top - 50, SWP_NOMOVE | SWP_NOZORDER);
            // SetWindowPos delivers the size message before it returns, so this already reads the
            // new layout.
            GetWindowRect(hwndComments, &rcLarge);
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        OnFileInfo();
    }
    // The comments take up the dialog's whole gain of 100 and its whole loss of 50. Borders are in
    // both rectangles and cancel out.
    EXPECT_EQ(100, (rcLarge.right - rcLarge.left) - (rcSmall.right - rcSmall.left));
    EXPECT_EQ(-50, (rcLarge.bottom - rcLarge.top) - (rcSmall.bottom - rcSmall.top));
}

} // namespace
