// Open on a real frame: work files and MIDI files written by the engine, the
// title and recent files after each open, names given by callers, files that
// do not load, and paths that are no file at all.
#include "support/filesfixture.h"
#include "resource.h"
#include "core/song.h"
#include "core/songfile.h"
#include "core/songfilename.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"
#include "core/undo.h"
#include "app/commands/menus.h"
#include "core/clipboard/clipsong.h"
#include "orvaud.h"

namespace {

// The title is this prefix, the song's name and one closing character: a blank for an unmodified
// song and a star for a modified one, as in "MARK.WRK " and "MARK.WRK*".
const std::string kApp = "Molveran Sonvale - ";

// Each round opens over the modified song of the round before, so the formats are also tested as
// replacements for one another. The notes read back are compared with those written, whatever the
// format.
TEST_F(FilesTest, OpenEachSongFormat)
{
    static const struct { const char* pszFile; int nFormat; } s_aCases[] = {
        { "new.wrk", SEQFMT_WORK }, { "old.wrk", SEQFMT_WORKOLD },
        { "zero.mid", SEQFMT_MIDI0 }, { "one.mid", SEQFMT_MIDI1 },
        { "band.tpl", SEQFMT_WORK },        // a template opened by name is a titled song
    };
    for (const auto& c : s_aCases) {
        std::string sPath = Work(c.pszFile);
        std::string sNotes = WriteSongFileOf(sPath, "Lead", c.nFormat, 4);
        // The change is counted after the file is written and before the open, so exactly one save
        // question is due.
        CountSongChange();      // the song before is modified: answered No
        // Drops the hints collected so far; those checked below then belong to this open alone.
        ClearHints();
        CModalDriver driver({ CModalDriver::Press(IDNO) });
        ASSERT_TRUE(OpenSong(sPath.c_str())) << c.pszFile;
        EXPECT_EQ(driver.seen.size(), 1u) << "only the save question";
        EXPECT_EQ(NotesOf(g_pSeq), sNotes) << c.pszFile;
        EXPECT_EQ(SeqGetFileFormat(g_pSeq), c.nFormat) << c.pszFile;
        // The path is kept in lower case and the title in capitals, whichever way the caller wrote
        // them.
        EXPECT_EQ(std::string(g_szSongPath), Lower(sPath)) << c.pszFile;
        EXPECT_EQ(std::string(g_szSongTitle), Upper(c.pszFile));
        EXPECT_EQ(g_nChanges, 0);
        EXPECT_EQ(Title(), kApp + Upper(c.pszFile) + " ");
        EXPECT_EQ(Recent(0), Lower(sPath));
        // The views must hear of the closing before anything else and of the opening last of all.
        // Other hints may come in between, so only the two ends are checked.
        std::vector<int> hints = Hints();
        ASSERT_GE(hints.size(), 2u);
        EXPECT_EQ(hints.front(), HINT_SONGCLOSING);
        EXPECT_EQ(hints.back(), HINT_SONGOPENED);
        // Compared as pointers: a transport still set to the song before would play one that is no
        // longer current.
        EXPECT_EQ(CTRANSPORT::M_PSEQPLAY, g_pSeq) << "the transport plays the new song";
    }
    // Five files went into four places, newest first: band.tpl, one.mid, zero.mid and old.wrk. The
    // first one opened, new.wrk, has dropped out.
    EXPECT_EQ(Recent(3), Lower(Work("old.wrk")));
}

// A change hint alone is enough to mark the song as modified; the star takes the place of the
// blank.
TEST_F(FilesTest, TheModifiedMarkFollowsTheChanges)
{
    std::string sPath = Work("mark.wrk");
    WriteSongFileOf(sPath, "x", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    EXPECT_EQ(Title(), kApp + "MARK.WRK ");
    NotifyViews(NULL, HINT_TRACKEVENTS, 0);
    EXPECT_EQ(Title(), kApp + "MARK.WRK*");
    // Answers the save question that ResetSong asks because of the change above. With No the song
    // is dropped, and the count and the title start afresh.
    CModalDriver driver({ CModalDriver::Press(IDNO) });
    ASSERT_TRUE(ResetSong());
    EXPECT_EQ(g_nChanges, 0);
    EXPECT_EQ(Title(), kApp + "(Untitled) ");
    EXPECT_STREQ(GetSongDisplayName(TRUE), "(Untitled)");
    EXPECT_STREQ(g_szSongPath, "");
}

// the message boxes seen name the file (paths compared without regard to case)
bool NamedFile(const CModalDriver& driver, const std::string& sPath)
{
    // One dialog with the path in its text is enough, so a save question before the message does
    // no harm. If no dialog was seen the answer is FALSE.
    for (const SeenDialog& d : driver.seen)
        if (Lower(d.AllText()).find(Lower(sPath)) != std::string::npos)
            return true;
    return false;
}

// An undo record that does nothing, there only to be counted. It can be undone and not redone, as
// a record for a change just made would be.
class CKeptCmd : public CUndoable {
public:
    LPCSTR GetName() override { return "kept"; }
    BOOL CanUndo() override { return TRUE; }
    BOOL CanRedo() override { return FALSE; }
    BOOL Undo() override { return TRUE; }
    BOOL Redo() override { return TRUE; }
};

// A file that does not load replaces nothing: the song, its title, its change
// count and its undo history stay; the message names the file; a file that is
// no longer there leaves the recent list, one that is there stays in it.
TEST_F(FilesTest, SongsThatDoNotLoadKeepTheCurrentSong)
{
    WriteBytes(Work("notes.txt"), "just some text, no song at all");
    // The comma operator writes the file first, drops the returned notes and passes on the path,
    // so FileBytes reads the finished file.
    std::string sGood = FileBytes((WriteSongFileOf(Work("cut.wrk"), "x", SEQFMT_WORK), Work("cut.wrk")));
    // Half of the file still begins like a song, so it is recognised and then fails while being
    // read. That gives the text for a read error and not the one for a file that is no song.
    WriteBytes(Work("cut.wrk"), sGood.substr(0, sGood.size() / 2));
    WriteSongFileOf(Work("locked.wrk"), "Locked", SEQFMT_WORK);
    // The share mode of 0 makes other attempts to open the file fail while this handle is held.
    // The file exists but cannot be opened, so its message is that of a missing file while its
    // recent entry stays. The handle has to stay open until the loop is done.
    HANDLE hLock = CreateFile(Work("locked.wrk").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);
    static const struct {
        const char* pszFile;
        UINT idText;
        bool bAsked;        // the save question comes first (the file opens, but does not load)
        bool bGone;         // no such file: it leaves the recent list
    } s_aCases[] = {
        { "missing.wrk", IDS_FILE_CANNOT_OPEN, false, true },
        { "no folder\\missing.wrk", IDS_FILE_CANNOT_OPEN, false, true },
        { "locked.wrk", IDS_FILE_CANNOT_OPEN, false, false },
        { "notes.txt", IDS_FILE_NOT_A_SONG, true, false },
        { "cut.wrk", IDS_FILE_CANNOT_READ, true, false },
    };
    std::string sGoodPath = Work("good.wrk");
    std::string sNotes = WriteSongFileOf(sGoodPath, "Good", SEQFMT_WORK);
    for (const auto& c : s_aCases) {
        std::string sPath = Work(c.pszFile);
        ASSERT_TRUE(OpenSong(sGoodPath.c_str()));
        // The title is changed in memory only. Finding it after the failed open shows that the
        // same song was kept and not loaded again from good.wrk, which would have the same notes.
        g_pSeq->SETINFO(SEQINFO_TITLE, "unsaved work");
        CountSongChange();
        CKeptCmd* pCmd = new CKeptCmd;
        // A record the history does not take still belongs to the caller, who deletes it; one that
        // is taken must not be deleted here.
        if (!AddToUndoHistory(pCmd)) delete pCmd;
        // The failing path stands in the middle, with "x" behind it, so a removal also shows that
        // the later entry moves up.
        SetRecent({ Lower(sGoodPath), Lower(sPath), "x" });
        // Opening the good song sent hints of its own, which would spoil the check that a failed
        // open sends none.
        ClearHints();
        std::vector<CModalDriver::Action> steps;
        if (c.bAsked) steps.push_back(CModalDriver::Press(IDNO));
        steps.push_back(CModalDriver::Press(IDOK));
        CModalDriver driver(steps);
        // The three files that cannot be opened fail before the save question; the other two are
        // opened first and turn out unusable only after No has been answered.
        EXPECT_FALSE(OpenSong(sPath.c_str())) << c.pszFile;
        EXPECT_EQ(driver.seen.size(), c.bAsked ? 2u : 1u) << c.pszFile;
        EXPECT_TRUE(SawText(driver, LoadText(c.idText))) << c.pszFile;
        EXPECT_TRUE(NamedFile(driver, sPath)) << "the message names the file: " << c.pszFile;
        EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "the song stays: " << c.pszFile;
        EXPECT_STREQ(g_pSeq->GETINFO(SEQINFO_TITLE), "unsaved work") << c.pszFile;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sGoodPath)) << c.pszFile;
        // The answer No must not count as a save: the song is still there, and so is its change.
        EXPECT_EQ(g_nChanges, 1) << "still modified: " << c.pszFile;
        EXPECT_EQ(Title(), kApp + "GOOD.WRK*") << c.pszFile;
        EXPECT_EQ(GetUndoCount(), 1) << "the undo history stays: " << c.pszFile;
        EXPECT_TRUE(Hints().empty()) << "no song was closed or opened: " << c.pszFile;
        std::vector<std::string> recent = { Recent(0), Recent(1), Recent(2), Recent(3) };
        // A missing file leaves the list and "x" takes its place. The other failures keep their
        // entry in second place, since a failed open does not move it to the top.
        std::vector<std::string> expected = c.bGone
            ? std::vector<std::string>{ Lower(sGoodPath), "x", "", "" }
            : std::vector<std::string>{ Lower(sGoodPath), Lower(sPath), "x", "" };
        EXPECT_EQ(recent, expected) << c.pszFile;
        // The history and the count are cleared so that the next round opens the good song without
        // a save question, for which no driver would stand ready.
        ClearUndoHistory();
        g_nChanges = 0;
    }
    CloseHandle(hLock);
}

// The File menu's recent file that was deleted since: one message naming it,
// no save question, the song as it was, and the entry gone from the list.
TEST_F(FilesTest, ARecentFileThatIsGoneLeavesTheListNotTheSong)
{
    std::string sGone = Work("gone.wrk"), sGood = Work("kept.wrk"), sOther = Work("other.wrk");
    WriteSongFileOf(sGone, "Gone", SEQFMT_WORK);
    WriteSongFileOf(sOther, "Other", SEQFMT_WORK);
    std::string sNotes = WriteSongFileOf(sGood, "Kept", SEQFMT_WORK);
    // Opened in this order, the files stand in the list as kept, gone, other, which puts the file
    // to be deleted at index 1.
    ASSERT_TRUE(OpenSong(sOther.c_str()));
    ASSERT_TRUE(OpenSong(sGone.c_str()));
    ASSERT_TRUE(OpenSong(sGood.c_str()));
    ASSERT_EQ(Recent(1), Lower(sGone));
    ASSERT_TRUE(DeleteFile(sGone.c_str()));
    CountSongChange();                          // the song changes
    ClearHints();
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    // The index counts from 0, so 1 is the second entry. Only the OK for the error message is
    // prepared, because the missing file must be noticed before the save question.
    EXPECT_FALSE(OpenRecentFile(1, "Recent Files List"));
    ASSERT_EQ(driver.seen.size(), 1u) << "no save question for a file that is not there";
    EXPECT_TRUE(SawText(driver, LoadText(IDS_FILE_CANNOT_OPEN)));
    EXPECT_TRUE(NamedFile(driver, sGone));
    EXPECT_EQ(NotesOf(g_pSeq), sNotes);
    EXPECT_EQ(std::string(g_szSongPath), Lower(sGood));
    EXPECT_EQ(g_nChanges, 1);
    EXPECT_EQ(Title(), kApp + "KEPT.WRK*");
    EXPECT_TRUE(Hints().empty());
    // The entry behind the removed one moves up to index 1, and the two unused places are empty.
    EXPECT_EQ((std::vector<std::string>{ Recent(0), Recent(1), Recent(2), Recent(3) }),
              (std::vector<std::string>{ Lower(sGood), Lower(sOther), "", "" }));
}

TEST_F(FilesTest, NamesGivenByCallers)
{
    // Both a work file and a MIDI file are called "tune", so the bare name has to pick the .wrk
    // one and must not settle for just a file of that name.
    std::string sNotes = WriteSongFileOf(Work("tune.wrk"), "Tune", SEQFMT_WORK);
    std::string sMidi = WriteSongFileOf(Work("tune.mid"), "Midi", SEQFMT_MIDI1);
    static const struct { std::string sName; std::string sOpened; const std::string* psNotes; } s_aCases[] = {
        { "tune", Work("tune.wrk"), &sNotes },                          // bare: work directory, .wrk
        { "TUNE.MID", Work("tune.mid"), &sMidi },
        { Work("tune"), Work("tune.wrk"), &sNotes },                    // full path without extension
        { Work("tune.mid"), Work("tune.mid"), &sMidi },
    };
    // No driver is set up, since nothing was changed between the opens and no question is due.
    for (const auto& c : s_aCases) {
        ASSERT_TRUE(OpenSong(c.sName.c_str())) << c.sName;
        EXPECT_EQ(std::string(g_szSongPath), Lower(c.sOpened)) << c.sName;
        EXPECT_EQ(NotesOf(g_pSeq), *c.psNotes) << c.sName;
    }
}

TEST_F(FilesTest, APathThatIsNoPlainFileChangesNothing)
{
    std::string sPath = Work("kept.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Kept", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    // The counted change would bring up a save question if the path were refused too late.
    CountSongChange();
    // Device names with and without extension or capitals, a pipe and a wildcard, all of which
    // IsPlainFilePath refuses by the form of the name, without touching the disk.
    static const char* const s_apszPaths[] = { "CON", "aux.wrk", "\\\\.\\pipe\\song", "*.wrk", "nul" };
    for (const char* psz : s_apszPaths) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(OpenSong(psz)) << psz;
        // The assertion also protects the lines below: a second dialog would mean that the song
        // was already about to be replaced.
        ASSERT_EQ(driver.seen.size(), 1u) << "no save question, one message: " << psz;
        EXPECT_TRUE(SawText(driver, LoadText(IDS_FILE_CANNOT_OPEN))) << psz;
        EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "the song stays: " << psz;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
        EXPECT_EQ(g_nChanges, 1);
    }
}

TEST_F(FilesTest, RecentFilesAfterSeveralOpens)
{
    static const char* const s_apszFiles[] = { "a.wrk", "b.wrk", "c.wrk", "d.wrk", "e.wrk" };
    for (const char* psz : s_apszFiles) {
        WriteSongFileOf(Work(psz), psz, SEQFMT_WORK);
        ASSERT_TRUE(OpenSong(Work(psz).c_str()));
    }
    // Reads the list anew at each call, so the same comparison serves after every open.
    auto list = [&] { return std::vector<std::string>{ Recent(0), Recent(1), Recent(2), Recent(3) }; };
    std::vector<std::string> expected = { Lower(Work("e.wrk")), Lower(Work("d.wrk")), Lower(Work("c.wrk")),
                                          Lower(Work("b.wrk")) };
    EXPECT_EQ(list(), expected) << "a.wrk dropped off the end";
    // ShiftRecentFiles compares exactly, so the path has to be in lower case before it gets there.
    // Otherwise E.WRK would stand in the list beside e.wrk.
    ASSERT_TRUE(OpenSong(Work("E.WRK").c_str()));
    EXPECT_EQ(list(), expected) << "the first entry again: unchanged";
    ASSERT_TRUE(OpenSong(Work("c.wrk").c_str()));
    // Only e and d, which stood before c, move down; b keeps the last place.
    expected = { Lower(Work("c.wrk")), Lower(Work("e.wrk")), Lower(Work("d.wrk")), Lower(Work("b.wrk")) };
    EXPECT_EQ(list(), expected) << "the third entry moves to the top";
}

TEST_F(FilesTest, OpenDialogRoad)
{
    std::string sPath = Work("picked.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Picked", SEQFMT_WORK);
    // A directory other than that of the picked file, so both the one offered to the dialog and
    // the later change can be seen.
    lstrcpy(g_szWorkDir, "c:\\");
    AnswerDialog(sPath);
    ASSERT_TRUE(OpenSongFile(NULL, FALSE));
    ASSERT_EQ(DialogCalls().size(), 1u);
    // A copy of the record, taken so that the later call of the dialog cannot affect it.
    FileDialogCall call = DialogCalls()[0];
    EXPECT_FALSE(call.bSave);
    EXPECT_EQ(call.sFirstFilter, "*.wrk;*.mid;*.mff;*.bun");
    EXPECT_EQ(call.sInitialDir, "c:\\");
    EXPECT_EQ(call.sInitialFile, "") << "no file of the untitled song's name";
    EXPECT_EQ(NotesOf(g_pSeq), sNotes);
    // The global has no closing backslash and the fixture's path has one, hence the one added
    // here.
    EXPECT_EQ(std::string(g_szWorkDir) + "\\", m_sWorkDir) << "the work directory follows the chosen file";

    // the song's title is offered when the work directory holds such a file
    AnswerDialog("", 0, FALSE);
    EXPECT_FALSE(OpenSongFile(NULL, FALSE));
    // The calls add up over the test, so the second dialog is at index 1.
    EXPECT_EQ(DialogCalls()[1].sInitialFile, "PICKED.WRK");
    EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "Cancel keeps the song";
}

TEST_F(FilesTest, ALoadWithAWarningIsKeptAfterItsMessage)
{
    // more than 256 tracks at a timebase of 1920: the engine loads the first
    // 256 at a timebase it holds, and the one message says both
    std::string s = std::string("MThd") + std::string("\0\0\0\6\0\1\1\2\x07\x80", 10);
    for (int i = 0; i < 258; i++) {
        // Each track holds 12 bytes, as its length field says: a note-on at once, the note-off 96
        // ticks later and the end-of-track event, with 4 bytes apiece.
        const char abTrack[] = { 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, (char)0x90, 60, 100, 96, (char)0x80, 60, 0,
                                 0, (char)0xFF, 0x2F, 0 };
        s += std::string(abTrack, sizeof abTrack);
    }
    std::string sPath = Work("many.mid");
    // The expected message is the heading followed by one line for each change, the timebase
    // before the tracks. The whole text is compared, so the order of the lines counts.
    WriteBytes(sPath, s);
    std::string sChanges = LoadText(IDS_FILE_CHANGED) + "\n" + LoadText(IDS_FILE_CHANGED_TIMEBASE) + "\n"
                         + LoadText(IDS_FILE_CHANGED_TRACKS);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(OpenSong(sPath.c_str()));
    ASSERT_EQ(driver.seen.size(), 1u) << "one message";
    EXPECT_TRUE(SawText(driver, sChanges)) << driver.seen[0].AllText();
    // The 2 tracks above 256 are left out, but the open counts as a success and the file becomes
    // the current song.
    EXPECT_EQ(g_pSeq->m_tracks.GETCOUNT(), 256);
    EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));

    CModalDriver merge({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(MergeFileToClipboard(sPath.c_str())) << "Merge treats the warning as Open does";
    EXPECT_TRUE(SawText(merge, sChanges));
    ASSERT_TRUE(ClipboardSong.pSeq);
    EXPECT_EQ(ClipboardSong.pSeq->m_tracks.GETCOUNT(), 256);
}

// What a MIDI file holds and the song cannot (a minor mode, note-offs of several
// release velocities, a cue point) is said in one message, line by line; the
// song keeps the rest.
TEST_F(FilesTest, AMidiFilesLossesAreSaidOnceInPlainWords)
{
    // The key event has 3 sharps and a 1 for minor. The two notes last 0x60 = 96 ticks each and
    // end with the release velocities 0 and 40, which is what makes the velocities differ.
    const char abTrack[] = { 0x00, (char)0xFF, 0x59, 2, 3, 1,                   // F-sharp minor
                             0x00, (char)0xFF, 0x07, 2, 'G', 'o',               // a cue point
                             0x00, (char)0x90, 60, 100, 0x60, (char)0x80, 60, 0,
                             0x00, (char)0x90, 62, 100, 0x60, (char)0x80, 62, 40,
                             0x00, (char)0xFF, 0x2F, 0 };
    // Format 0, one track and a timebase of 0x60 = 96. The track's length is written as three zero
    // bytes and one byte of size, which works only while the track has fewer than 256 bytes; here
    // it has 32.
    std::string s = std::string("MThd") + std::string("\0\0\0\6\0\0\0\1\0\x60", 10) + "MTrk" +
                    std::string("\0\0\0", 3) + (char)sizeof abTrack + std::string(abTrack, sizeof abTrack);
    std::string sPath = Work("minor.mid");
    WriteBytes(sPath, s);
    std::string sChanges = LoadText(IDS_FILE_CHANGED) + "\n" + LoadText(IDS_FILE_CHANGED_KEYMODE) + "\n" +
                           LoadText(IDS_FILE_CHANGED_RELEASE) + "\n" + LoadText(IDS_FILE_CHANGED_METAS);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(OpenSong(sPath.c_str()));
    ASSERT_EQ(driver.seen.size(), 1u) << "one message";
    EXPECT_TRUE(SawText(driver, sChanges)) << driver.seen[0].AllText();
    // The 3 sharps are kept although the minor mode is not. Below, each pair of note-on and
    // note-off has become one event, which makes two.
    EXPECT_EQ(g_pSeq->m_meterMap.GETAT(0).m_cKey, 3);
    ASSERT_EQ(g_pSeq->m_tracks.GETCOUNT(), 1);
    EXPECT_EQ(g_pSeq->m_tracks[0]->m_streams.GETAT(0)->GETCOUNT(), 2);
    EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
}

// a mono 16-bit wave file of n silent samples at the rate
static std::string SilentWave(LONG lRate, DWORD n)
{
    // Wave files store numbers with the low byte first: 22050 is 0x5622 and is written as 22 56 00
    // 00.
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 2 bytes a sample. With 100 samples that is 236, and the
    // data chunk says 200.
    return "RIFF" + u32(36 + 2 * n) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32((DWORD)lRate) +
           u32((DWORD)lRate * 2) + u16(2) + u16(16) + "data" + u32(2 * n) + std::string(2 * n, '\0');
}

// Audio recorded at one rate and opened after the engine's rate changed would
// play at the wrong pitch: the open says so, and the song is kept.
TEST_F(FilesTest, AudioAtAnotherRateIsNamedWhenTheSongOpens)
{
    std::string sWaveDir = Work("wave");
    ASSERT_TRUE(CreateDirectory(sWaveDir.c_str(), NULL));
    ASSERT_TRUE(AUDSETWAVEFILEDIR(sWaveDir.c_str()));
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    // The wave directory, the audio hooks and the sample rate are shared by the whole program, so
    // the rate is remembered here and all three are put back at the end.
    LONG lRate = CAUDTRANSPORT::GETSAMPLERATE();
    // The engine has to run at the wave file's rate while it is imported, so that the song is made
    // with audio at 22050 Hz.
    ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(22050));
    std::string sWave = Work("take.wav");
    WriteBytes(sWave, SilentWave(22050, 100));
    CSEQ* pSong = MakeSong("Take", 1);
    CAUDEVENT* pAud = CAUDEVENT::CREATE();
    ASSERT_TRUE(pAud->IMPORTRIFFWAVE(sWave.c_str(), NULL, 0));
    CSTREAM::CREATE(CTRACK::CREATE(pSong, 5))->APPEND(CEVENT(pAud));
    std::string sPath = Work("take.wrk");
    ASSERT_TRUE(WriteSong(pSong, sPath, SEQFMT_WORK));
    // Only the saved file is needed from here on; the opens below build their own song from it.
    CSEQ::DESTROY(pSong);

    ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(44100));
    {
        // The braces end this driver before the next one is set up for the second open.
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_TRUE(OpenSong(sPath.c_str()));
        ASSERT_EQ(driver.seen.size(), 1u) << "one message";
        // The message is searched for its wording and not for a resource text, because the two
        // rates are filled in.
        EXPECT_NE(driver.seen[0].AllText().find("recorded at 22050 Hz, but the audio engine runs at 44100 Hz"), std::string::npos)
            << driver.seen[0].AllText();
    }
    EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
    // at the rate it was recorded at, nothing to say
    ASSERT_TRUE(CAUDTRANSPORT::SETSAMPLERATE(22050));
    {
        // No action is prepared, since the same file at its own rate must open without a dialog.
        // The difference to the open above is the engine's rate alone.
        CModalDriver driver({});
        EXPECT_TRUE(OpenSong(sPath.c_str()));
        EXPECT_TRUE(driver.seen.empty());
    }
    // The song with the audio goes before the hooks are taken away, so it is still destroyed with
    // them in place.
    ResetSong();
    SEQSETAUDIOHOOKS(NULL);
    CAUDTRANSPORT::SETSAMPLERATE(lRate);
    AUDSETWAVEFILEDIR(NULL);
}

TEST_F(FilesTest, ScriptCallsWithTooManyArgumentsDoNothing)
{
    std::string sPath = Work("script.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Script", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    // The items are null pointers, so the functions have to refuse by the count before they look
    // at an item.
    QelItem* apItems[3] = {};
    static QelValue (*const s_apfn[])(int, QelItem**, QelContext*) = {
        QelFileNew, QelFileOpen, QelFileSaveAs, QelFileMerge, QelFileExtract,
    };
    for (auto pfn : s_apfn) {
        // Three items are too many for each of these functions. The answer is the integer 0, with
        // no dialog and no change to the song.
        QelValue v = pfn(3, apItems, NULL);
        EXPECT_EQ(v.wType, QELV_INT);
        EXPECT_EQ(v.dwValue, 0u);
    }
    EXPECT_TRUE(DialogCalls().empty());
    EXPECT_EQ(NotesOf(g_pSeq), sNotes);
    // the dispatcher's road: one item, the dialog
    AnswerDialog("", 0, FALSE);
    // With a single item no file name is given, so the dialog is asked. Its prepared Cancel makes
    // the result 0 here too, and the one recorded call tells this apart from a refusal.
    EXPECT_EQ(QelFileOpen(1, apItems, NULL).dwValue, 0u);
    EXPECT_EQ(DialogCalls().size(), 1u);
}

// A record without any effect; the test only looks at whether it is still in the history.
class CNoteCmd : public CUndoable {
public:
    LPCSTR GetName() override { return "note"; }
    BOOL CanUndo() override { return TRUE; }
    BOOL CanRedo() override { return FALSE; }
    BOOL Undo() override { return TRUE; }
    BOOL Redo() override { return TRUE; }
};

TEST_F(FilesTest, NoUndoRecordOutlivesItsSong)
{
    std::string sPath = Work("undo.wrk");
    WriteSongFileOf(sPath, "Undo", SEQFMT_WORK);
    // Setting the same song again keeps the history, and replacing it empties it. A merge empties
    // it too, although the current song stays. SetCurrentSeq hands back the song before, which the
    // second row destroys; the first row must not, since that is the song still in use. The table
    // is not static because two of its functions refer to the local path.
    const struct { const char* pszWhat; std::function<void()> replace; int nLeft; } aCases[] = {
        { "the same song again", [] { SetCurrentSeq(g_pSeq, g_szSongPath, NULL, FALSE); }, 1 },
        { "another song switched in", [] { CSEQ::DESTROY(SetCurrentSeq(MakeSong("next", 1), "", NULL, FALSE)); }, 0 },
        { "a new song", [] { ResetSong(); }, 0 },
        { "an open", [&] { OpenSong(sPath.c_str()); }, 0 },
        { "a merge", [&] { MergeFileToClipboard(sPath.c_str()); }, 0 },
    };
    for (const auto& c : aCases) {
        // Each round starts with an empty history and one new record, so the count afterwards
        // depends on that round's action alone.
        ClearUndoHistory();
        CNoteCmd* pCmd = new CNoteCmd;
        if (!AddToUndoHistory(pCmd)) delete pCmd;
        ASSERT_EQ(GetUndoCount(), 1) << c.pszWhat;
        c.replace();
        EXPECT_EQ(GetUndoCount(), c.nLeft) << c.pszWhat;
    }
    // Leaves no record behind for the tests that follow, whatever the last round did.
    ClearUndoHistory();
}

}  // namespace
