// The song's statistics: the stored record byte for byte, its upkeep, its
// round trip through a work file, what saves do to it, the creation-date
// repair, the default author and the statistics box's text.
#include "support/filesfixture.h"
#include <string.h>
#include <time.h>
#include "core/fileinfo/filestats.h"
#include "core/song.h"
#include "shell/viewbase/viewproto.h"
#include "core/songfile.h"
#include "res_fileinfo.h"
#include "resource.h"
#include "libs/tarvek_testutil.h"

namespace {

// The record is zeroed first, so a song without statistics reads as zeros and a test expecting
// real values fails cleanly.
FileStatsRecord StatsOrZero(const CSEQ* pSeq)
{
    FileStatsRecord rec = {};
    GetFileStats(pSeq, &rec);
    return rec;
}

// Writes into the existing bag if there is one, so the song does not get a second bag of the same
// name.
void GiveStats(CSEQ* pSeq, const FileStatsRecord& rec)
{
    CSEQBAG* pBag = pSeq->m_bags.FIND(g_szFileStatsBag);
    if (!pBag) {
        pBag = CSEQBAG::CREATE();
        pBag->SETNAME(g_szFileStatsBag);
        pSeq->m_bags.ADD(pBag);
    }
    BYTE ab[FILESTATS_SIZE];
    PackFileStats(rec, ab);
    pBag->SETDATA(ab, sizeof ab);
}

TEST(FileStats, TheRecordIsSixteenLittleEndianBytes)
{
    // The bytes within the two middle fields all differ, so a swapped byte or field shows:
    // 0x11223344 has to be stored as 44 33 22 11.
    FileStatsRecord rec = { 16, 0x11223344, 0x0A0B0C0D, 7 };
    BYTE ab[FILESTATS_SIZE];
    PackFileStats(rec, ab);
    static const BYTE s_abExpect[16] = { 16, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x0D, 0x0C, 0x0B, 0x0A, 7, 0, 0, 0 };
    EXPECT_EQ(0, memcmp(ab, s_abExpect, 16));
    FileStatsRecord back = {};
    UnpackFileStats(ab, &back);
    EXPECT_EQ(0x11223344, back.lCreated);
    EXPECT_EQ(0x0A0B0C0Du, back.dwEditSeconds);
    EXPECT_EQ(7u, back.dwRevision);
    // a negative creation time stays negative
    rec.lCreated = -5;
    PackFileStats(rec, ab);
    UnpackFileStats(ab, &back);
    EXPECT_EQ(-5, back.lCreated);
}

TEST(FileStats, UpkeepCountsTimeAndRevisions)
{
    CSEQ* s = CSEQ::CREATE();
    CSEQ* pOther = CSEQ::CREATE();
    // The change count is global and steers whether a save counts a revision, so it is put back at
    // the end.
    WORD nChanges = g_nChanges;
    // a song without statistics gets a new record at its first update
    g_nChanges = 1;
    // The first update fixes the creation time and starts at revision 1 with no editing time; tick
    // 5000 is where counting begins.
    UpdateFileStatsAt(TRUE, s, 5000, 1700000000);
    FileStatsRecord r = StatsOrZero(s);
    EXPECT_EQ(16u, r.cbSize);
    EXPECT_EQ(1700000000, r.lCreated);
    EXPECT_EQ(0u, r.dwEditSeconds);
    EXPECT_EQ(1u, r.dwRevision);
    // Each update counts whole seconds since the one before and drops the rest. 5000 to 7999 adds
    // 2 and 7999 to 9000 adds 1, making 3, although 4 seconds have passed in all. A revision is
    // added only when a save meets a changed song.
    static const struct { DWORD dwTicks; BOOL bSaving; WORD nChanges; DWORD dwEdit, dwRevision; const char* pszWhat; } s_aSteps[] = {
        { 7999, FALSE, 1, 2, 1, "2.999 s counts 2" },
        { 9000, TRUE, 1, 3, 2, "a save of a changed song" },
        { 12000, TRUE, 0, 6, 2, "a save of an unchanged one" },
        { 12500, FALSE, 1, 6, 2, "an update that is no save" },
    };
    for (const auto& st : s_aSteps) {
        g_nChanges = st.nChanges;
        // The time passed differs from the first one, so a creation date written again would show.
        UpdateFileStatsAt(st.bSaving, s, st.dwTicks, 1800000000);
        r = StatsOrZero(s);
        EXPECT_EQ(st.dwEdit, r.dwEditSeconds) << st.pszWhat;
        EXPECT_EQ(st.dwRevision, r.dwRevision) << st.pszWhat;
        EXPECT_EQ(1700000000, r.lCreated) << st.pszWhat;
    }
    // time spent on another song is not this one's
    UpdateFileStatsAt(FALSE, pOther, 20000, 1800000000);
    // Coming back to this song restarts the count. Measured from its own last update at 12500 it
    // would gain 487 seconds, from the other song's 480.
    UpdateFileStatsAt(FALSE, s, 500000, 1800000000);
    EXPECT_EQ(6u, StatsOrZero(s).dwEditSeconds);
    // the tick count wraps around
    UpdateFileStatsAt(FALSE, pOther, 0xFFFFE000u, 1800000000);
    UpdateFileStatsAt(FALSE, s, 0xFFFFF000u, 1800000000);
    // Unsigned subtraction carries over the wrap: 0x1000 less 0xFFFFF000 is 0x2000, or 8192 ms,
    // which adds 8 seconds to the 6.
    UpdateFileStatsAt(FALSE, s, 0x00001000u, 1800000000);
    EXPECT_EQ(6u + 8192 / 1000, StatsOrZero(s).dwEditSeconds);
    g_nChanges = nChanges;
    CSEQ::DESTROY(s);
    CSEQ::DESTROY(pOther);
}

TEST(FileStats, ABrokenBagIsNeitherReadNorReplaced)
{
    CSEQ* s = CSEQ::CREATE();
    CSEQBAG* pBag = CSEQBAG::CREATE();
    pBag->SETNAME(g_szFileStatsBag);
    // Five bytes where a record takes sixteen.
    static const BYTE s_abShort[5] = { 16, 0, 0, 0, 1 };
    pBag->SETDATA(s_abShort, sizeof s_abShort);
    s->m_bags.ADD(pBag);
    FileStatsRecord r;
    BOOL bHasBag = FALSE;
    // FALSE together with bHasBag set tells a broken record from a song that has none.
    EXPECT_FALSE(GetFileStats(s, &r, &bHasBag));
    EXPECT_TRUE(bHasBag);
    // A song without a bag would get a new record here; one with an unreadable bag has to keep it
    // untouched.
    UpdateFileStatsAt(TRUE, s, 1000, 1);
    EXPECT_EQ(5u, s->m_bags.FIND(g_szFileStatsBag)->m_cbData) << "left as it was";
    EXPECT_EQ(1, s->m_bags.GETCOUNT());
    CSEQ::DESTROY(s);
}

TEST(FileStats, DefaultAuthorAndCopyright)
{
    static const struct { const char* pszAuthor; const char* pszCopyright; const char* pszUser; const char* pszAuthorAfter; const char* pszCopyrightAfter; } s_aCases[] = {
        { "", "", "Ann Smith", "Ann Smith", "Copyright \xA9 2026 by Ann Smith" },
        { "Bob", "", "Ann Smith", "Bob", "Copyright \xA9 2026 by Bob" },
        { "", "(c) Label", "Ann Smith", "Ann Smith", "(c) Label" },     // an existing copyright stays
        { "", "", "", "", "" },                                          // no name: nothing to write
    };
    for (const auto& c : s_aCases) {
        CSEQ* s = CSEQ::CREATE();
        s->SETINFO(SEQINFO_AUTHOR, c.pszAuthor);
        s->SETINFO(SEQINFO_COPYRIGHT, c.pszCopyright);
        FillDefaultAuthor(s, c.pszUser, 2026);
        EXPECT_STREQ(c.pszAuthorAfter, s->GETINFO(SEQINFO_AUTHOR));
        EXPECT_STREQ(c.pszCopyrightAfter, s->GETINFO(SEQINFO_COPYRIGHT));
        CSEQ::DESTROY(s);
    }
}

TEST(FileStats, TheStatisticsBoxText)
{
    // 10800 + 1500 + 7 = 12307 seconds, shown as 03:25:07.
    FileStatsRecord rec = { 16, 0, 3 * 3600 + 25 * 60 + 7, 12 };
    char sz[256];
    FormatFileStats(rec, 4321, sz, sizeof sz);
    std::string s = sz;
    time_t t = 0;
    // The date is formatted here in local time too, so the test holds in any time zone. asctime
    // ends with its own newline, and the one added below makes a blank line.
    std::string sCreated = std::string("Created ") + asctime(localtime(&t));
    EXPECT_EQ(sCreated + "\nEditing time:  03:25:07\nRevision:  12\nEvents:  4321", s);
}

// --- with the program's frame and files ---

FileStatsRecord StatsInFile(const std::string& sPath)
{
    // Read afresh from disk, so this judges what was saved and not the song in memory.
    CSEQ* p = ReadSong(sPath);
    FileStatsRecord r = StatsOrZero(p);
    if (p) CSEQ::DESTROY(p);
    return r;
}

TEST_F(FilesTest, TheStatisticsRoundTripThroughAWorkFileExactly)
{
    CSEQ* s = MakeSong("Stats", 2);
    // A negative creation time, seconds with the top bit set and four different revision bytes
    // would show a lost sign or a changed byte order.
    FileStatsRecord rec = { 16, -12345, 0xFEDCBA98, 0x01020304 };
    GiveStats(s, rec);
    BYTE abBefore[16];
    // Copied out, because the bag's data goes when the song is destroyed below.
    memcpy(abBefore, s->m_bags.FIND(g_szFileStatsBag)->m_pData, 16);
    ASSERT_TRUE(WriteSong(s, Work("bag.wrk"), SEQFMT_WORK));
    CSEQ::DESTROY(s);
    CSEQ* pBack = ReadSong(Work("bag.wrk"));
    ASSERT_TRUE(pBack);
    CSEQBAG* pBag = pBack->m_bags.FIND(g_szFileStatsBag);
    ASSERT_TRUE(pBag);
    ASSERT_EQ(16u, pBag->m_cbData);
    EXPECT_EQ(0, memcmp(abBefore, pBag->m_pData, 16));
    CSEQ::DESTROY(pBack);
}

TEST_F(FilesTest, SavesAndTheStatistics)
{
    std::string sPath = Work("song.wrk");
    WriteSongFileOf(sPath, "Song", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    // opened without statistics: a new record, written by the first save
    FileStatsRecord rec = { 16, 1000000, 60, 4 };
    GiveStats(g_pSeq, rec);
    // Without a counted change the save would leave the revision at 4.
    CountSongChange();
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(5u, StatsInFile(sPath).dwRevision) << "a changed song";
    EXPECT_EQ(1000000, StatsInFile(sPath).lCreated);
    // The save before has used up the change, so this one finds nothing new to count.
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(5u, StatsInFile(sPath).dwRevision) << "an unchanged song";

    // a save that fails counts nothing
    CountSongChange();
    // A read-only file makes the next save fail; the driver presses OK on the message that
    // follows.
    SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(SaveSong(FALSE, NULL));
    }
    SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Read from the song in memory: a failed save must not leave a raised revision behind for the
    // next one.
    EXPECT_EQ(5u, StatsOrZero(g_pSeq).dwRevision);
    EXPECT_EQ(1000000, StatsOrZero(g_pSeq).lCreated);

    // Save As of the changed song: the new file starts new statistics
    LONG lBefore = (LONG)time(NULL);
    ASSERT_TRUE(SaveSong(TRUE, Work("copy.wrk").c_str()));
    FileStatsRecord copy = StatsInFile(Work("copy.wrk"));
    EXPECT_EQ(1u, copy.dwRevision);
    EXPECT_EQ(0u, copy.dwEditSeconds);
    EXPECT_GE(copy.lCreated, lBefore);
    // Saving under a new name must not write to the file the song came from.
    EXPECT_EQ(5u, StatsInFile(sPath).dwRevision) << "the old file keeps its own";

    // neither the auto-save file nor an extract counts a revision
    CountSongChange();
    ASSERT_TRUE(AutoSaveSong());
    // The song counts as changed here, so an ordinary save would have made this 2.
    EXPECT_EQ(1u, StatsOrZero(g_pSeq).dwRevision);
}

TEST_F(FilesTest, ABadCreationDateIsRepairedWithAMessage)
{
    CSEQ* s = MakeSong("Old", 1);
    // The -1 is the bad date. The seconds and the revision are there so the test can see that the
    // repair keeps the rest of the record.
    GiveStats(s, FileStatsRecord{ 16, -1, 10, 3 });
    LONG lBefore = (LONG)time(NULL);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CheckFileCreationDate(s);
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_TRUE(SawText(driver, LoadText(IDS_BAD_CREATION_DATE)));
    }
    EXPECT_GE(StatsOrZero(s).lCreated, lBefore);
    EXPECT_EQ(3u, StatsOrZero(s).dwRevision);
    // a good date is left alone, silently
    {
        // A press is ready although no message is expected: one that did appear would be closed
        // and recorded, so the test would fail instead of hanging.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        CheckFileCreationDate(s);
        EXPECT_TRUE(driver.seen.empty());
    }
    CSEQ::DESTROY(s);
}

} // namespace
