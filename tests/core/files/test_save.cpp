// Save, Save As, Extract, the save question, File Options and the automatic
// save on a real frame; every write is read back with the engine.
#include "support/filesfixture.h"
#include <functional>
#include <string.h>
#include "resource.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/songfilename.h"
#include "core/snapshot.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "app/frame/frametimer.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "libs/tarvek_testutil.h"
#include "core/clipboard/clipsong.h"

namespace {

// Runs the song-saving commands against a real frame and checks what reaches the disk. A test
// typically writes a song file, opens it so that it becomes g_pSeq, scripts the answers, runs
// SaveSong or a related command and reads the result back with ReadSong. AnswerDialog supplies the
// file dialog's answer and CModalDriver the clicks in message boxes, so both must be set up before
// the command that opens them. The checks also follow the shared state a save touches:
// g_szSongPath, g_nChanges, the window title, the recent list and the song's own format. Songs
// returned by ReadSong belong to the test, which destroys them.
const std::string kApp = "Molveran Sonvale - ";

// a song opened from a file of that format
void OpenFrom(const std::string& sPath, int nFormat, const char* pszName = "Song")
{
    WriteSongFileOf(sPath, pszName, nFormat);
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on to its next
    // statement.
    ASSERT_TRUE(OpenSong(sPath.c_str()));
}

// Takes the format from the song the engine reads, not from the extension. A file that cannot be
// read gives -1, which the format question test uses as its expected value for "nothing was
// written".
int FileFormatOf(const std::string& sPath)
{
    CSEQ* s = ReadSong(sPath);
    int n = s ? s->m_nFileFormat : -1;
    if (s) CSEQ::DESTROY(s);
    return n;
}

// Each pass writes and opens from.mid afresh. Without that, the format left by the previous row
// would decide which row the dialog offers, and the MIDI 1 check would hold for the first pass
// only.
TEST_F(FilesTest, SaveAsEachTypeRow)
{
    // A name typed without an extension gets that of its row, so "zero" in the MIDI 0 row becomes
    // zero.mid, while "one.mff" is left alone. The template row is the one where file and song
    // differ: tmpl.tpl holds a work song, yet the open song stays MIDI 1.
    static const struct {
        int nRow;
        const char* pszTyped;       // the name as the user typed it
        const char* pszWritten;
        int nFileFormat;            // what the file holds
        int nSongFormat;            // the song's format afterwards
    } s_aRows[] = {
        { SAVETYPE_NORMAL,   "out",      "out.wrk",  SEQFMT_WORK,    SEQFMT_WORK },
        { SAVETYPE_OLDWORK,  "old",      "old.wrk",  SEQFMT_WORKOLD, SEQFMT_WORKOLD },
        { SAVETYPE_TEMPLATE, "tmpl",     "tmpl.tpl", SEQFMT_WORK,    SEQFMT_MIDI1 },   // keeps its own format
        { SAVETYPE_MIDI0,    "zero",     "zero.mid", SEQFMT_MIDI0,   SEQFMT_MIDI0 },
        { SAVETYPE_MIDI1,    "one.mff",  "one.mff",  SEQFMT_MIDI1,   SEQFMT_MIDI1 },   // has an extension already
    };
    for (const auto& r : s_aRows) {
        OpenFrom(Work("from.mid"), SEQFMT_MIDI1);
        std::string sNotes = NotesOf(g_pSeq);
        // Marks the song as modified, so that the zero count after the save shows that the save
        // cleared it.
        CountSongChange();
        AnswerDialog(Work(r.pszTyped), r.nRow);
        ASSERT_TRUE(SaveSong(TRUE, NULL)) << r.pszWritten;
        // The list keeps the calls of earlier passes too, so the call just made is the last one.
        std::vector<FileDialogCall> calls = DialogCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(calls.back().bSave);
        EXPECT_EQ(calls.back().nFilterIndex, SAVETYPE_MIDI1) << "the row of the song's format is offered";
        EXPECT_EQ(calls.back().sInitialFile, "from.mid");
        EXPECT_EQ(calls.back().sFirstFilter, "Normal");
        std::string sFile = Work(r.pszWritten);
        EXPECT_EQ(FileFormatOf(sFile), r.nFileFormat) << r.pszWritten;
        CSEQ* pBack = ReadSong(sFile);
        ASSERT_TRUE(pBack);
        EXPECT_EQ(NotesOf(pBack), sNotes) << r.pszWritten;
        CSEQ::DESTROY(pBack);
        EXPECT_EQ(SeqGetFileFormat(g_pSeq), r.nSongFormat) << r.pszWritten;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sFile)) << "the saved file is the song's (a template too)";
        // The title ends in a blank for an unmodified song, in the place where a modified one has
        // its asterisk.
        EXPECT_EQ(Title(), kApp + Upper(r.pszWritten) + " ");
        EXPECT_EQ(g_nChanges, 0);
        EXPECT_EQ(Recent(0), Lower(sFile));
    }
}

// Covers the three ways out of the format question on Save As, then the same question on a plain
// Save. The choice decides the format written, even though the row picked in the file dialog was
// that of the old format.
TEST_F(FilesTest, TheFormatQuestionForASongOfTheOldFormat)
{
    static const struct { const char* pszWhat; int idChoice; BOOL bSaved; int nWritten; } s_aCases[] = {
        { "new format", IDC_SAVEFORMAT_NEW, TRUE, SEQFMT_WORK },
        { "old format", IDC_SAVEFORMAT_OLD, TRUE, SEQFMT_WORKOLD },
        { "cancel", 0, FALSE, -1 },
    };
    for (const auto& c : s_aCases) {
        std::string sOld = Work("three.wrk");
        OpenFrom(sOld, SEQFMT_WORKOLD);
        // again.wrk must not be there when a pass starts. Otherwise the question about overwriting
        // would come as well and break the count of one box, and the cancel case would read the
        // previous pass's file instead of getting -1.
        DeleteFile(Work("again.wrk").c_str());
        // Save As with the row of the old format asks
        AnswerDialog(Work("again"), SAVETYPE_OLDWORK);
        // The callback picks the radio button directly but posts the closing command, so the box
        // handles it after the callback has returned. An idChoice of 0 stands for Cancel.
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            if (c.idChoice) {
                CheckRadioButton(hwnd, IDC_SAVEFORMAT_NEW, IDC_SAVEFORMAT_OLD, c.idChoice);
                PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            } else {
                PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            }
        } });
        EXPECT_EQ(SaveSong(TRUE, NULL), c.bSaved) << c.pszWhat;
        ASSERT_EQ(driver.seen.size(), 1u) << c.pszWhat;
        EXPECT_TRUE(driver.seen[0].Find(IDC_SAVEFORMAT_OLD)) << c.pszWhat;
        EXPECT_EQ(FileFormatOf(Work("again.wrk")), c.nWritten) << c.pszWhat;
    }
    // a plain Save of the old-format song asks as well
    OpenFrom(Work("plain.wrk"), SEQFMT_WORKOLD);
    CModalDriver driver({ [](HWND hwnd, const SeenDialog&) {
        CheckRadioButton(hwnd, IDC_SAVEFORMAT_NEW, IDC_SAVEFORMAT_OLD, IDC_SAVEFORMAT_NEW);
        PostMessage(hwnd, WM_COMMAND, IDOK, 0);
    } });
    // The song was opened in the old format and the driver picks the new one, so the same file
    // name ends up holding the new format.
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(FileFormatOf(Work("plain.wrk")), SEQFMT_WORK);
    // The three calls come from the three Save As passes above; the plain save added none.
    EXPECT_TRUE(DialogCalls().size() == 3u) << "a plain save runs no file dialog";
}

// The name is typed as "other" and the question still appears, so the check for an existing file
// is made on the completed name other.wrk.
TEST_F(FilesTest, SaveAsOntoAnExistingFileAsks)
{
    std::string sOther = Work("other.wrk");
    WriteSongFileOf(sOther, "Other", SEQFMT_WORK);
    // The raw bytes are compared after No, which is stricter than comparing notes: a rewrite with
    // the same music but other statistics would show up.
    std::string sBefore = FileBytes(sOther);
    OpenFrom(Work("mine.wrk"), SEQFMT_WORK, "Mine");
    std::string sMine = NotesOf(g_pSeq);
    // No has to come first, because Yes replaces the file and sBefore would no longer describe it.
    static const struct { int idAnswer; BOOL bSaved; } s_aCases[] = { { IDNO, FALSE }, { IDYES, TRUE } };
    for (const auto& c : s_aCases) {
        AnswerDialog(Work("other"), SAVETYPE_NORMAL);
        CModalDriver driver({ CModalDriver::Press(c.idAnswer) });
        EXPECT_EQ(SaveSong(TRUE, NULL), c.bSaved);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(SawText(driver, "This file already exists."));
        EXPECT_EQ(driver.seen[0].idFocus, IDNO) << "No is the default";
        if (!c.bSaved) {
            EXPECT_EQ(FileBytes(sOther), sBefore) << "No changes nothing";
            EXPECT_EQ(std::string(g_szSongPath), Lower(Work("mine.wrk")));
        }
    }
    // Only the Yes pass has written by now, so the file must hold the notes of the song that was
    // open, not those it was created with.
    CSEQ* pBack = ReadSong(sOther);
    ASSERT_TRUE(pBack);
    EXPECT_EQ(NotesOf(pBack), sMine);
    CSEQ::DESTROY(pBack);
}

TEST_F(FilesTest, SavingAnUntitledSongAsksForAName)
{
    // An empty path makes the song untitled. SetCurrentSeq hands back the song it replaces, and
    // the test has to destroy it.
    CSEQ* pOld = SetCurrentSeq(MakeSong("Fresh", 2), "", NULL, FALSE);
    CSEQ::DESTROY(pOld);
    CountSongChange();
    // The FALSE makes the file dialog end as cancelled. The save then returns FALSE and the song
    // stays modified, with its count still at 1.
    AnswerDialog("", 0, FALSE);
    EXPECT_FALSE(SaveSong(FALSE, NULL)) << "Cancel";
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].sInitialFile, "");
    EXPECT_EQ(g_nChanges, 1);
    AnswerDialog(Work("fresh"), SAVETYPE_NORMAL);
    // The same plain Save as before, now with a name given: with no path to write to, it takes the
    // Save As route and adopts the new name as the song's path.
    EXPECT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(std::string(g_szSongPath), Lower(Work("fresh.wrk")));
    EXPECT_EQ(Title(), kApp + "FRESH.WRK ");
}

TEST_F(FilesTest, SaveQuestion)
{
    OpenFrom(Work("asked.wrk"), SEQFMT_WORK, "Asked");
    std::string sBefore = FileBytes(Work("asked.wrk"));
    EXPECT_TRUE(QuerySaveChanges()) << "an unmodified song asks nothing";
    CModalDriver none({});
    // bResult tells the caller whether it may go on: No goes on without writing, Cancel stops, Yes
    // writes and goes on. Yes is last because it changes the file that sBefore is compared with.
    static const struct { int idAnswer; BOOL bResult; BOOL bWritten; } s_aCases[] = {
        { IDNO, TRUE, FALSE }, { IDCANCEL, FALSE, FALSE }, { IDYES, TRUE, TRUE },
    };
    for (const auto& c : s_aCases) {
        g_pSeq->SETINFO(SEQINFO_TITLE, "changed");
        CountSongChange();
        CModalDriver driver({ CModalDriver::Press(c.idAnswer) });
        EXPECT_EQ(QuerySaveChanges(), c.bResult) << c.idAnswer;
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_TRUE(SawText(driver, "ASKED.WRK has changed. Save it?"));
        EXPECT_EQ(driver.seen[0].nHelpContext, (UINT)IDH_SAVE_CHANGES);
        EXPECT_EQ(FileBytes(Work("asked.wrk")) != sBefore, c.bWritten) << c.idAnswer;
        EXPECT_EQ(g_nChanges == 0, c.bWritten);
        // After No and Cancel the count is still set. Clearing it by hand lets each pass start
        // from an unmodified song.
        g_nChanges = 0;
    }
    // The boxes were answered by the drivers made inside the loop; the outer one, which has no
    // answers to give, saw none.
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(FilesTest, EveryViewStoresItsEditsBeforeAWrite)
{
    OpenFrom(Work("views.wrk"), SEQFMT_WORK);
    int nCommits = 0;
    // The hook changes the song at the moment the views are asked to store their edits. Finding
    // that text in the file proves that the commit ran before the write, and the counter proves
    // that it ran once.
    onCommitEdits = [&] { nCommits++; g_pSeq->SETINFO(SEQINFO_COMMENTS, "typed in a view"); };
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(nCommits, 1);
    CSEQ* pBack = ReadSong(Work("views.wrk"));
    ASSERT_TRUE(pBack);
    EXPECT_STREQ(pBack->GETINFO(SEQINFO_COMMENTS), "typed in a view") << "stored before the file was written";
    CSEQ::DESTROY(pBack);
    // The hook refers to nCommits by reference, so it is removed before that variable goes out of
    // scope.
    onCommitEdits = nullptr;
}

// What StatsOf reads from a song's FILESTATS bag. bThere is set only for a record of exactly 16
// bytes, while nBags counts the bags of that name whatever their size, so a duplicate can be told
// from a single good record.
struct Stats { bool bThere; DWORD dwCreated, dwRevision; int nBags; };
Stats StatsOf(const CSEQ* pSeq);
// the dump without the statistics line, whose editing time follows the clock
std::string WithoutFileStats(const std::string& s)
{
    size_t i = s.find("bag 'FILESTATS'");
    // Cuts from the bag's label through the end of its line, so "a\nbag 'FILESTATS' x\nb" becomes
    // "a\nb". A dump without that label comes back unchanged.
    return i == std::string::npos ? s : s.substr(0, i) + s.substr(s.find('\n', i) + 1);
}

// Compares the song as first opened with the song as reopened after a save, not with the one that
// was built. What a format cannot hold is already gone at the first opening, so only losses caused
// by the save itself count.
TEST_F(FilesTest, ARoundTripGivesTheSameSong)
{
    static const struct { const char* pszFile; int nFormat; } s_aCases[] = {
        { "rich.wrk", SEQFMT_WORK }, { "rich3.wrk", SEQFMT_WORKOLD }, { "rich.mid", SEQFMT_MIDI1 },
        { "rich0.mid", SEQFMT_MIDI0 },
    };
    for (const auto& c : s_aCases) {
        CSEQ* s = BuildRichSong();
        ASSERT_TRUE(WriteSong(s, Work(c.pszFile), c.nFormat));
        CSEQ::DESTROY(s);
        // Answers the format question for the rich3.wrk case by keeping the old format, which the
        // format check at the end of the pass depends on.
        CModalDriver driver({ CModalDriver::PressAll({ IDC_SAVEFORMAT_OLD, IDOK }) });
        ASSERT_TRUE(OpenSong(Work(c.pszFile).c_str())) << c.pszFile;
        std::string sOpened = WithoutFileStats(DumpSong(g_pSeq));
        // Taken before the save, as the comparison needs the revision the file had when it was
        // first opened.
        DWORD dwRevision = StatsOf(g_pSeq).dwRevision;
        CountSongChange();
        ASSERT_TRUE(SaveSong(FALSE, NULL)) << c.pszFile;
        ASSERT_TRUE(OpenSong(Work(c.pszFile).c_str())) << c.pszFile;
        EXPECT_EQ(WithoutFileStats(DumpSong(g_pSeq)), sOpened) << c.pszFile;
        // a work file keeps the statistics too: a save of a changed song is one revision more
        if (c.nFormat == SEQFMT_WORK) {
            EXPECT_EQ(StatsOf(g_pSeq).dwRevision, dwRevision + 1) << c.pszFile;
        }
        EXPECT_EQ(SeqGetFileFormat(g_pSeq), c.nFormat);
    }
}

// Makes three saves fail in different ways on one song, then checks once that the file, the
// folder, the path, the change count and the title are as they were. The good save at the end
// shows that the song is still usable after the failures.
TEST_F(FilesTest, AFailedSaveLeavesTheFileAndTheSongAsTheyWere)
{
    std::string sPath = Work("guarded.wrk");
    OpenFrom(sPath, SEQFMT_WORK, "Guarded");
    std::string sBefore = FileBytes(sPath);
    g_pSeq->SETINFO(SEQINFO_TITLE, "unsaved work");
    CountSongChange();
    std::vector<std::string> filesBefore = FilesIn(m_sWorkDir);

    // a read-only target: reported as a file that cannot be opened, nothing written
    SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(SaveSong(FALSE, NULL));
        EXPECT_TRUE(SawText(driver, LoadText(IDS_FILE_CANNOT_OPEN)));
    }
    // Save As onto it in another format: the song's format stays what its file holds
    {
        AnswerDialog(sPath, SAVETYPE_MIDI0);
        // Two boxes come in this order: the question about replacing the existing file, then the
        // message that it cannot be opened.
        CModalDriver driver({ CModalDriver::Press(IDYES), CModalDriver::Press(IDOK) });
        EXPECT_FALSE(SaveSong(TRUE, NULL));
        EXPECT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_WORK);
    }
    // The next case must fail in the write itself. With the read-only attribute still set, the
    // save would stop earlier with the other message.
    SetFileAttributes(sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    // the engine refuses the write half-way (a format it cannot write)
    SeqSetFileFormat(g_pSeq, 9);
    {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(SaveSong(FALSE, NULL));
        EXPECT_TRUE(SawText(driver, LoadText(IDS_FILE_CANNOT_WRITE)));
    }
    // The refused format was put into the song only to provoke the failure. It has to go back
    // before the good save below, which writes in the song's own format.
    SeqSetFileFormat(g_pSeq, SEQFMT_WORK);
    EXPECT_EQ(FileBytes(sPath), sBefore) << "the old file is intact";
    EXPECT_EQ(FilesIn(m_sWorkDir), filesBefore) << "no temporary file is left";
    EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
    EXPECT_EQ(g_nChanges, 1);
    EXPECT_EQ(Title(), kApp + "GUARDED.WRK*");
    // and a good save replaces it
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    CSEQ* pBack = ReadSong(sPath);
    ASSERT_TRUE(pBack);
    EXPECT_STREQ(pBack->GETINFO(SEQINFO_TITLE), "unsaved work");
    CSEQ::DESTROY(pBack);
    EXPECT_EQ(FilesIn(m_sWorkDir), filesBefore);
}

TEST_F(FilesTest, SaveAsStartsNewStatistics)
{
    CSEQ* s = BuildRichSong();      // carries a statistics bag
    ASSERT_TRUE(WriteSong(s, Work("stats.wrk"), SEQFMT_WORK));
    CSEQ::DESTROY(s);
    ASSERT_TRUE(OpenSong(Work("stats.wrk").c_str()));
    CSEQBAG* pOld = g_pSeq->m_bags.FIND("FILESTATS");
    // The size is checked before the record is read, because the creation stamp is taken from
    // offset 4 of the raw data.
    ASSERT_TRUE(pOld && pOld->m_cbData == 16);
    DWORD dwOldCreated = *(const DWORD*)(pOld->m_pData + 4);
    AnswerDialog(Work("copy"), SAVETYPE_NORMAL);
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    CSEQ* pBack = ReadSong(Work("copy.wrk"));
    ASSERT_TRUE(pBack);
    CSEQBAG* pNew = pBack->m_bags.FIND("FILESTATS");
    // Passes if the new file has no statistics, a record too short to hold the stamp, or a
    // different stamp. The tests run left to right, so the data is read only when there is a bag
    // of at least 8 bytes.
    EXPECT_TRUE(!pNew || pNew->m_cbData < 8 || *(const DWORD*)(pNew->m_pData + 4) != dwOldCreated)
        << "the old file's statistics did not travel";
    CSEQ::DESTROY(pBack);
}

// the song's statistics record: created, editing seconds, revision
Stats StatsOf(const CSEQ* pSeq)
{
    Stats st = { false, 0, 0, 0 };
    for (int i = 0; i < pSeq->m_bags.GETCOUNT(); i++)
        if (!strcmp(pSeq->m_bags.GETAT(i)->GETNAME(), "FILESTATS")) st.nBags++;
    CSEQBAG* pBag = pSeq->m_bags.FIND("FILESTATS");
    // The record is read as 32-bit values: the creation stamp at offset 4, the revision at offset
    // 12. Any other size leaves bThere false and both values 0.
    if (pBag && pBag->m_cbData == 16) {
        st.bThere = true;
        st.dwCreated = *(const DWORD*)(pBag->m_pData + 4);
        st.dwRevision = *(const DWORD*)(pBag->m_pData + 12);
    }
    return st;
}

// Save As gives the new file new statistics only once it has been written: a
// Save As that fails leaves the song its own.
TEST_F(FilesTest, AFailedSaveAsKeepsTheSongsStatistics)
{
    std::string sPath = Work("stats.wrk");
    OpenFrom(sPath, SEQFMT_WORK, "Stats");
    // an opened song has its statistics
    CSEQBAG* pBag = g_pSeq->m_bags.FIND("FILESTATS");
    ASSERT_TRUE(pBag);
    // Recognisable values in place of the real ones. By position, 0x01020304 lies at offset 4 and
    // 7 at offset 12, where StatsOf looks for the creation stamp and the revision.
    static const DWORD s_adwRecord[4] = { 16, 0x01020304, 500, 7 };
    pBag->SETDATA(s_adwRecord, sizeof s_adwRecord);
    CountSongChange();
    std::string sReadOnly = Work("readonly.wrk");
    WriteSongFileOf(sReadOnly, "ReadOnly", SEQFMT_WORK);
    SetFileAttributes(sReadOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> filesBefore = FilesIn(m_sWorkDir);
    // Each case has its own way to fail, the message expected and the buttons in the order the
    // boxes appear. The read-only file given by name needs only OK, but the same file chosen in
    // the dialog first brings the question about replacing it, hence Yes and then OK.
    const struct { const char* pszWhat; std::function<BOOL()> save; UINT idText; std::vector<int> answers; } aCases[] = {
        { "a read-only target by name", [&] { return SaveSong(TRUE, sReadOnly.c_str()); },
          IDS_FILE_CANNOT_OPEN, { IDOK } },
        { "a read-only target through the dialog", [&] { AnswerDialog(sReadOnly, SAVETYPE_NORMAL); return SaveSong(TRUE, NULL); },
          IDS_FILE_CANNOT_OPEN, { IDYES, IDOK } },
        { "a folder that is not there", [&] { AnswerDialog(Work("no folder\\copy.wrk"), SAVETYPE_MIDI1); return SaveSong(TRUE, NULL); },
          IDS_FILE_CANNOT_OPEN, { IDOK } },
        { "the engine refusing the write", [&] {
              // The format is changed for this one call and put back before returning, as the loop
              // then expects SEQFMT_WORK after every case.
              SeqSetFileFormat(g_pSeq, 9);
              BOOL b = SaveSong(TRUE, Work("refused.wrk").c_str());
              SeqSetFileFormat(g_pSeq, SEQFMT_WORK);
              return b; },
          IDS_FILE_CANNOT_WRITE, { IDOK } },
    };
    for (const auto& c : aCases) {
        std::vector<CModalDriver::Action> actions;
        for (int id : c.answers) actions.push_back(CModalDriver::Press(id));
        // The driver has to exist before the save is called, since the boxes appear while SaveSong
        // is running.
        CModalDriver driver(actions);
        EXPECT_FALSE(c.save()) << c.pszWhat;
        EXPECT_TRUE(SawText(driver, LoadText(c.idText))) << c.pszWhat;
        Stats st = StatsOf(g_pSeq);
        EXPECT_TRUE(st.bThere) << "the statistics stay: " << c.pszWhat;
        EXPECT_EQ(st.nBags, 1) << c.pszWhat;
        EXPECT_EQ(st.dwCreated, 0x01020304u) << c.pszWhat;
        EXPECT_EQ(st.dwRevision, 7u) << c.pszWhat;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sPath)) << c.pszWhat;
        // Still 1 from the single change counted before the loop: the failures neither clear the
        // count nor add to it.
        EXPECT_EQ(g_nChanges, 1) << c.pszWhat;
        EXPECT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_WORK) << c.pszWhat;
        EXPECT_EQ(FilesIn(m_sWorkDir), filesBefore) << "nothing written, no temporary file left: " << c.pszWhat;
    }
    SetFileAttributes(sReadOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    // the song's own file still gets them with a plain Save
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    // The stamp set above must now be in the file, which shows that the failed attempts did not
    // cost the song its record on the way to a plain Save.
    CSEQ* pBack = ReadSong(sPath);
    ASSERT_TRUE(pBack);
    Stats stFile = StatsOf(pBack);
    CSEQ::DESTROY(pBack);
    EXPECT_TRUE(stFile.bThere);
    EXPECT_EQ(stFile.dwCreated, 0x01020304u);
    // and a Save As that is written starts new ones
    AnswerDialog(Work("copy.wrk"), SAVETYPE_NORMAL);
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    Stats stNew = StatsOf(g_pSeq);
    // Either the song has no complete record for the moment or it has one with another stamp; both
    // mean a fresh start. The bag count then makes sure that no second record was put beside the
    // old one.
    EXPECT_TRUE(!stNew.bThere || stNew.dwCreated != 0x01020304u) << "the old statistics did not travel";
    EXPECT_LE(stNew.nBags, 1);
}

// Save As MIDI after an edit, then Undo: the edit goes, the format stays, and
// Save writes a MIDI file under the .mid name (not a work file).
TEST_F(FilesTest, UndoAfterSaveAsKeepsTheNewFormatAndName)
{
    std::string sPath = Work("tune.wrk");
    OpenFrom(sPath, SEQFMT_WORK, "Tune");
    std::string sOpened = NotesOf(g_pSeq);
    CTRACK* pTrack = g_pSeq->m_tracks[0];
    CTRACK* pCopy = NULL;
    // The edit is made on the copy of the track and takes effect when the command is committed,
    // which is what gives Undo something to take back.
    CSnapshotCmd* pCmd = SnapshotTrack(IDS_MODIFY_EVENT, pTrack, &pCopy);
    ASSERT_TRUE(pCmd);
    // The event is changed in a local copy, so it must be stored again with SETAT.
    CEVENT e = pCopy->m_streams[0]->GETAT(0);
    e.SETVELOCITY(11);
    pCopy->m_streams[0]->SETAT(0, e);
    ASSERT_TRUE(CommitSnapshotCmd(pCmd));
    std::string sEdited = NotesOf(g_pSeq);
    // If the new velocity did not show in the notes, the comparisons after Undo and Redo would
    // prove nothing.
    ASSERT_NE(sEdited, sOpened);
    // The author and the mark are set directly on the song, outside the snapshot command, so Undo
    // must leave both as they are.
    g_pSeq->SETINFO(SEQINFO_AUTHOR, "after the edit");
    g_pSeq->SETMARKMIDI(TRUE);
    AnswerDialog(Work("tune.mid"), SAVETYPE_MIDI0);
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    ASSERT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_MIDI0);

    ASSERT_TRUE(UndoLast());
    EXPECT_EQ(NotesOf(g_pSeq), sOpened);
    EXPECT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_MIDI0) << "the file format is no edit";
    EXPECT_STREQ(g_pSeq->GETINFO(SEQINFO_AUTHOR), "after the edit");
    EXPECT_TRUE(g_pSeq->GETMARKMIDI());
    // A plain Save takes its format from the song. Had Undo brought back the work format, tune.mid
    // would now be written as a work file.
    ASSERT_TRUE(SaveSong(FALSE, NULL));
    EXPECT_EQ(FileFormatOf(Work("tune.mid")), SEQFMT_MIDI0);
    EXPECT_EQ(FileBytes(Work("tune.mid")).substr(0, 4), "MThd") << "a MIDI file under the .mid name";
    // Redo brings the velocity back and, like Undo, must leave the format alone.
    ASSERT_TRUE(RedoNext());
    EXPECT_EQ(NotesOf(g_pSeq), sEdited);
    EXPECT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_MIDI0);
    ClearUndoHistory();
}

// The write goes through a temporary file beside the target, flushed and
// then renamed over it: every save leaves the one file and nothing else.
TEST_F(FilesTest, EverySaveLeavesOnlyItsFile)
{
    std::string sPath = Work("only.wrk");
    OpenFrom(sPath, SEQFMT_WORK, "Only");
    for (int i = 0; i < 3; i++) {
        CountSongChange();
        ASSERT_TRUE(SaveSong(FALSE, NULL)) << i;
    }
    AnswerDialog(Work("other.mid"), SAVETYPE_MIDI0);
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    // The whole folder listing is compared, so any leftover file fails the test, not just one with
    // an expected temporary name.
    EXPECT_EQ(FilesIn(m_sWorkDir), (std::vector<std::string>{ "only.wrk", "other.mid" }));
    EXPECT_EQ(FileFormatOf(Work("other.mid")), SEQFMT_MIDI0);
}

// Drives the timer by hand and moves the time of the last automatic save into the past, so the
// test need not wait a minute. The automatic save writes a separate file and must leave the song's
// path, format, modified state and recent entry alone.
TEST_F(FilesTest, AutoSaveAfterItsInterval)
{
    std::string sPath = Work("auto.mid");
    OpenFrom(sPath, SEQFMT_MIDI1, "Auto");
    std::string sNotes = NotesOf(g_pSeq);
    std::string sAuto = m_sStartDir + "AUTOSAVE.WRK";
    int nMinutesBefore = g_nAutoSaveMinutes;
    g_nAutoSaveMinutes = 1;
    // SendMessage returns after the frame has handled the message, so any automatic save is
    // finished when tick returns. The tick counter is reset so that each run starts from the same
    // point.
    auto tick = [] {
        g_nTimerTicks = 0;
        for (int i = 0; i < 3; i++) SendMessage(g_hwndFrame, WM_TIMER, 1, 0);
    };
    CountSongChange();
    CountSongChange();
    // The interval is one minute, or 60000 ms: 30000 ms back is too early, and the 61000 ms used
    // further down is just past it.
    g_dwLastAutoSave = GetTickCount() - 30000;
    tick();
    EXPECT_EQ(GetFileAttributes(sAuto.c_str()), INVALID_FILE_ATTRIBUTES) << "half a minute is not enough";
    g_dwLastAutoSave = GetTickCount() - 61000;
    tick();
    // Put back before the first ASSERT that follows, so a failure there does not leave the setting
    // changed for later tests.
    g_nAutoSaveMinutes = nMinutesBefore;
    CSEQ* pBack = ReadSong(sAuto);
    ASSERT_TRUE(pBack) << "AUTOSAVE.WRK beside the templates";
    EXPECT_EQ(NotesOf(pBack), sNotes);
    // The name ends in .WRK whatever the song is, so the format has to be read from the contents.
    EXPECT_EQ(pBack->m_nFileFormat, SEQFMT_MIDI1) << "in the song's own format";
    CSEQ::DESTROY(pBack);
    EXPECT_EQ(g_nChanges, 1) << "still modified";
    EXPECT_EQ(Title(), kApp + "AUTO.MID*");
    EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
    EXPECT_EQ(Recent(0), Lower(sPath));
    EXPECT_EQ(SeqGetFileFormat(g_pSeq), SEQFMT_MIDI1);
}

TEST_F(FilesTest, FileOptions)
{
    static const struct { int idButton; BOOL bResult; BOOL bMarked; WORD nChanges; } s_aCases[] = {
        { IDCANCEL, FALSE, FALSE, 0 }, { IDOK, TRUE, TRUE, 1 },
    };
    for (const auto& c : s_aCases) {
        // Each pass starts with the mark off and no changes. The count is set directly, so the
        // title is brought up to date by hand.
        g_pSeq->SETMARKMIDI(FALSE);
        g_nChanges = 0;
        UpdateMainTitle();
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            // The box is ticked in both passes. With Cancel the tick must be dropped, leaving the
            // song unmarked and unmodified; with OK it is taken over and counts as one change.
            CheckDlgButton(hwnd, IDC_FILEOPTIONS_MARKMIDI, BST_CHECKED);
            PostMessage(hwnd, WM_COMMAND, c.idButton, 0);
        } });
        EXPECT_EQ(FileOptionsDlg(g_hwndFrame), c.bResult);
        EXPECT_EQ(g_pSeq->GETMARKMIDI(), c.bMarked);
        EXPECT_EQ(g_nChanges, c.nChanges);
        EXPECT_EQ(Title().back(), c.nChanges ? '*' : ' ');
    }
}

// Extract writes the song held by the clipboard, not the open one. The two are given different
// files here, so that the last checks can show that the current song's path, count and recent
// entry did not move.
TEST_F(FilesTest, ExtractWritesTheClipboardSong)
{
    CModalDriver none({});
    // With nothing to extract the call fails before any file dialog opens.
    EXPECT_FALSE(ExtractClipboardToFile(NULL)) << "an empty clipboard";
    EXPECT_TRUE(DialogCalls().empty());
    std::string sNotes = WriteSongFileOf(Work("clip.wrk"), "Clip", SEQFMT_WORK);
    OpenFrom(Work("current.wrk"), SEQFMT_WORK, "Current");
    ASSERT_TRUE(MergeFileToClipboard(Work("clip.wrk").c_str()));
    static const struct { int nRow; const char* pszTyped; const char* pszWritten; int nFormat; } s_aRows[] = {
        { SAVETYPE_NORMAL, "x1", "x1.wrk", SEQFMT_WORK }, { SAVETYPE_OLDWORK, "x2", "x2.wrk", SEQFMT_WORKOLD },
        { SAVETYPE_TEMPLATE, "x3", "x3.tpl", SEQFMT_WORK }, { SAVETYPE_MIDI0, "x5", "x5.mid", SEQFMT_MIDI0 },
        { SAVETYPE_MIDI1, "x6", "x6.mid", SEQFMT_MIDI1 },
    };
    for (const auto& r : s_aRows) {
        AnswerDialog(Work(r.pszTyped), r.nRow);
        ASSERT_TRUE(ExtractClipboardToFile(NULL)) << r.pszWritten;
        EXPECT_EQ(DialogCalls().back().sTitle, "Extract");
        // The Normal row is offered each time, even after an earlier pass picked another one.
        EXPECT_EQ(DialogCalls().back().nFilterIndex, SAVETYPE_NORMAL);
        CSEQ* pBack = ReadSong(Work(r.pszWritten));
        ASSERT_TRUE(pBack) << r.pszWritten;
        EXPECT_EQ(pBack->m_nFileFormat, r.nFormat) << r.pszWritten;
        EXPECT_EQ(NotesOf(pBack), sNotes) << r.pszWritten;
        CSEQ::DESTROY(pBack);
    }
    // a scripted name has no type row: its extension says what to write
    static const struct { const char* pszName; const char* pszWritten; int nFormat; } s_aNamed[] = {
        { "named.mid", "named.mid", SEQFMT_MIDI1 }, { "named", "named.wrk", SEQFMT_WORK },
    };
    // With a name passed in, the extension decides: .mid gives MIDI 1, and no extension gives a
    // work file with .wrk added. The bare names end up in the work folder.
    for (const auto& n : s_aNamed) {
        ASSERT_TRUE(ExtractClipboardToFile(n.pszName)) << n.pszName;
        EXPECT_EQ(FileFormatOf(Work(n.pszWritten)), n.nFormat) << n.pszName;
    }
    EXPECT_EQ(std::string(g_szSongPath), Lower(Work("current.wrk"))) << "the current song is untouched";
    EXPECT_EQ(g_nChanges, 0);
    EXPECT_EQ(Recent(0), Lower(Work("current.wrk")));
    // This driver was in place for the whole test, so no extraction brought up a message box, not
    // even the one in the old format.
    EXPECT_TRUE(none.seen.empty());
}

}  // namespace
