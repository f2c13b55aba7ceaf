// The naming rules of the file commands, without windows: extensions, names
// given to Open, paths and template names that are refused, the recent-files
// shift, the type rows and the texts of the engine's results.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "resource.h"
#include "tarvek.h"
#include "core/songfilename.h"

// Only a dot behind the last backslash counts as an extension. In "c:\dir.x\tune" the dot belongs
// to the directory, so the name lacks one, while ".wrk" with nothing before the dot has one. A
// path ending in a backslash and an empty path both lack an extension.
TEST(SongFileNames, LacksExtension)
{
    static const struct { const char* pszPath; BOOL bLacks; } s_aCases[] = {
        { "tune", TRUE }, { "tune.wrk", FALSE }, { "c:\\dir.x\\tune", TRUE },
        { "c:\\dir\\tune.mid", FALSE }, { "c:\\dir\\", TRUE }, { ".wrk", FALSE }, { "", TRUE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(LacksExtension(c.pszPath), c.bLacks) << c.pszPath;
}

// The directory and the extension are completed independently of each other. A colon or a
// backslash in the name keeps the work directory out, yet .wrk is still added: "d:tune" becomes
// "d:tune.wrk" and not "c:\songs\d:tune.wrk". An empty work directory adds no backslash.
TEST(SongFileNames, NamesGivenToOpenAreCompleted)
{
    static const struct { const char* pszName; const char* pszWorkDir; const char* pszOut; } s_aCases[] = {
        { "tune",              "c:\\songs",   "c:\\songs\\tune.wrk" },   // bare name: work directory, .wrk
        { "tune.mid",          "c:\\songs\\", "c:\\songs\\tune.mid" },   // directory already ends with one
        { "tune",              "",            "tune.wrk" },
        { "d:tune",            "c:\\songs",   "d:tune.wrk" },            // a drive colon: as given
        { "sub\\tune.mff",     "c:\\songs",   "sub\\tune.mff" },         // a backslash: as given
        { "c:\\x.y\\tune",     "c:\\songs",   "c:\\x.y\\tune.wrk" },     // the dot is the directory's
    };
    for (const auto& c : s_aCases) {
        char sz[MAX_PATH];
        ASSERT_TRUE(CompleteSongName(c.pszName, c.pszWorkDir, sz, sizeof sz)) << c.pszName;
        EXPECT_STREQ(sz, c.pszOut) << c.pszName;
    }
    // The completed name "c:\songs\longername.wrk" has 23 characters and needs 24 bytes with its
    // terminator; with 12 the call has to answer FALSE rather than hand back a cut name.
    char szSmall[12];
    EXPECT_FALSE(CompleteSongName("longername", "c:\\songs", szSmall, sizeof szSmall)) << "does not fit";
}

// The directory comes back without its closing backslash, so a file in the root gives "c:" and not
// "c:\". The title starts behind a drive colon as well as behind a backslash, which is why
// "d:tune.wrk" has a title but no directory.
TEST(SongFileNames, DirectoryAndTitle)
{
    static const struct { const char* pszPath; BOOL bDir; const char* pszDir; const char* pszTitle; } s_aCases[] = {
        { "c:\\songs\\tune.wrk", TRUE,  "c:\\songs", "tune.wrk" },
        { "c:\\tune.wrk",        TRUE,  "c:",        "tune.wrk" },
        { "d:tune.wrk",          FALSE, "kept",      "tune.wrk" },   // no backslash: the directory stays
        { "tune.wrk",            FALSE, "kept",      "tune.wrk" },
    };
    for (const auto& c : s_aCases) {
        // The marker text shows whether DirectoryOf wrote anything: the rows without a backslash
        // must still read "kept" afterwards.
        char szDir[MAX_PATH] = "kept";
        EXPECT_EQ(DirectoryOf(c.pszPath, szDir, sizeof szDir), c.bDir) << c.pszPath;
        EXPECT_STREQ(szDir, c.pszDir) << c.pszPath;
        EXPECT_STREQ(FileTitleOf(c.pszPath), c.pszTitle) << c.pszPath;
    }
    // "c:\songs" needs 9 bytes and gets 4. The refusal must also leave the old contents alone,
    // since callers may go on using the buffer.
    char szSmall[4] = "old";
    EXPECT_FALSE(DirectoryOf("c:\\songs\\tune.wrk", szSmall, sizeof szSmall)) << "a cut directory would be another one";
    EXPECT_STREQ(szSmall, "old");
}

// Device names are matched without regard to case and with the extension ignored, so "aux.wrk" is
// refused. The whole name must match: "console" and "com10" are plain files. A colon is accepted
// only behind a drive letter, so "d:tune" passes, while "tune:x" and a second colon later in the
// path do not.
TEST(SongFileNames, PathsThatAreNoPlainFileAreRefused)
{
    static const struct { const char* pszPath; BOOL bPlain; } s_aCases[] = {
        { "c:\\songs\\tune.wrk", TRUE }, { "tune.wrk", TRUE }, { "d:tune", TRUE },
        { "c:\\con\\tune.wrk", FALSE },             // a device anywhere in the path
        { "CON", FALSE }, { "aux.wrk", FALSE }, { "c:\\songs\\nul.mid", FALSE }, { "com1", FALSE },
        { "lpt9.wrk", FALSE }, { "conin$", FALSE },
        { "console.wrk", TRUE }, { "com10.wrk", TRUE }, { "comx.wrk", TRUE },
        { "\\\\.\\pipe\\tune", FALSE }, { "\\\\?\\c:\\tune.wrk", FALSE },
        { "c:\\songs\\*.wrk", FALSE }, { "tune?.wrk", FALSE }, { "a|b", FALSE }, { "a<b", FALSE },
        { "c:\\songs\\tune.wrk:stream", FALSE }, { "tune:x", FALSE },
        { "c:\\songs\\", FALSE }, { "", FALSE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsPlainFilePath(c.pszPath), c.bPlain) << c.pszPath;
    // A null path is answered like an empty one, with FALSE.
    EXPECT_FALSE(IsPlainFilePath(NULL));
}

// A template name is one bare name, with no directory, drive or wildcard. Single dots inside it
// are allowed, as in "v1.2", but two dots in a row, a dot at either end and a leading blank are
// refused.
TEST(SongFileNames, TemplateNamesStayInTheirDirectory)
{
    static const struct { const char* pszName; BOOL bPlain; } s_aCases[] = {
        { "Normal", TRUE }, { "Big Band", TRUE }, { "v1.2", TRUE },
        { "..", FALSE }, { "..\\Normal", FALSE }, { "a\\b", FALSE }, { "a/b", FALSE },
        { "c:Normal", FALSE }, { "c:\\Normal", FALSE }, { "x..y", FALSE }, { ".hidden", FALSE },
        { "Normal.", FALSE }, { "*", FALSE }, { "nul", FALSE }, { "", FALSE }, { " Normal", FALSE },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsPlainTemplateName(c.pszName), c.bPlain) << c.pszName;
    EXPECT_FALSE(IsPlainTemplateName(NULL));
}

// The path moves to the front, and only the entries that stood before it move down: opening "c" in
// a, b, c, d shifts a and b and leaves d where it is. The result says whether the list changed, so
// it is FALSE when the path is already first. Empty strings are unused entries. Case counts here,
// so callers must bring paths to one case first.
TEST(SongFileNames, RecentFilesShift)
{
    static const struct {
        const char* pszWhat;
        const char* apszBefore[4];
        const char* pszPath;
        BOOL bChanged;
        const char* apszAfter[4];
    } s_aCases[] = {
        { "the first entry stays", { "a", "b", "c", "d" }, "a", FALSE, { "a", "b", "c", "d" } },
        { "the second swaps",      { "a", "b", "c", "d" }, "b", TRUE,  { "b", "a", "c", "d" } },
        { "the third moves up",    { "a", "b", "c", "d" }, "c", TRUE,  { "c", "a", "b", "d" } },
        { "the fourth moves up",   { "a", "b", "c", "d" }, "d", TRUE,  { "d", "a", "b", "c" } },
        { "a new one drops the last", { "a", "b", "c", "d" }, "e", TRUE, { "e", "a", "b", "c" } },
        { "into an empty list",    { "", "", "", "" },     "a", TRUE,  { "a", "", "", "" } },
        { "compared exactly",      { "a", "b", "", "" },   "A", TRUE,  { "A", "a", "b", "" } },
    };
    for (const auto& c : s_aCases) {
        // The array starts uninitialised and is filled by the loop below. The fours in this test
        // count on RECENT_FILES being 4.
        char asz[RECENT_FILES][RECENT_CCH];
        for (int i = 0; i < 4; i++) strcpy(asz[i], c.apszBefore[i]);
        EXPECT_EQ(ShiftRecentFiles(asz, c.pszPath), c.bChanged) << c.pszWhat;
        for (int i = 0; i < 4; i++) EXPECT_STREQ(asz[i], c.apszAfter[i]) << c.pszWhat << " entry " << i;
    }
}

TEST(SongFileNames, NoPathIsListedTwiceWhateverTheOrder)
{
    // The empty initialiser makes each entry an empty string, which is how an unused place is
    // marked.
    char asz[RECENT_FILES][RECENT_CCH] = {};
    // The sequence mixes new paths, repeats and returning ones. After the second "a" the list is
    // a, e, d, b; then c gives c, a, e, d, f gives f, c, a, e, and the last e gives e, f, c, a,
    // the order checked at the end.
    static const char* const s_apszOpened[] = { "a", "b", "c", "b", "d", "e", "a", "a", "c", "f", "e" };
    for (const char* psz : s_apszOpened) {
        ShiftRecentFiles(asz, psz);
        EXPECT_STREQ(asz[0], psz);
        // Each pair is compared once. Unused entries are skipped, because several empty strings
        // are equal without being duplicates.
        for (int i = 0; i < 4; i++)
            for (int k = i + 1; k < 4; k++)
                if (*asz[i]) {
                    EXPECT_STRNE(asz[i], asz[k]) << "after opening " << psz;
                }
    }
    EXPECT_STREQ(asz[1], "f");
    EXPECT_STREQ(asz[2], "c");
    EXPECT_STREQ(asz[3], "a");
}

// Unlike ShiftRecentFiles, the removal ignores case, so "C:\B.WRK" takes out "c:\b.wrk". The
// entries behind it move up and the last place becomes empty. An empty path must not match an
// unused place, or the call would report a change where there was none.
TEST(SongFileNames, ADeadRecentEntryLeavesTheList)
{
    static const struct {
        const char* pszWhat;
        const char* apszBefore[4];
        const char* pszPath;
        BOOL bChanged;
        const char* apszAfter[4];
    } s_aCases[] = {
        { "first", { "c:\\a.wrk", "c:\\b.wrk", "c:\\c.wrk", "c:\\d.wrk" }, "c:\\a.wrk", TRUE,
          { "c:\\b.wrk", "c:\\c.wrk", "c:\\d.wrk", "" } },
        { "middle, another case", { "c:\\a.wrk", "c:\\b.wrk", "c:\\c.wrk", "" }, "C:\\B.WRK", TRUE,
          { "c:\\a.wrk", "c:\\c.wrk", "", "" } },
        { "last", { "c:\\a.wrk", "c:\\b.wrk", "c:\\c.wrk", "c:\\d.wrk" }, "c:\\d.wrk", TRUE,
          { "c:\\a.wrk", "c:\\b.wrk", "c:\\c.wrk", "" } },
        { "not listed", { "c:\\a.wrk", "", "", "" }, "c:\\x.wrk", FALSE, { "c:\\a.wrk", "", "", "" } },
        { "no path", { "c:\\a.wrk", "", "", "" }, "", FALSE, { "c:\\a.wrk", "", "", "" } },
    };
    for (const auto& c : s_aCases) {
        char asz[RECENT_FILES][RECENT_CCH];
        for (int i = 0; i < 4; i++) strcpy(asz[i], c.apszBefore[i]);
        EXPECT_EQ(DropRecentFileEntry(asz, c.pszPath), c.bChanged) << c.pszWhat;
        for (int i = 0; i < 4; i++) EXPECT_STREQ(asz[i], c.apszAfter[i]) << c.pszWhat << " entry " << i;
    }
}

// The save types run from 1 to 6. Templates and bundles have no engine format, so they answer -1
// just as numbers outside the range do; only the extension id, which is 0 outside the range, tells
// them apart.
TEST(SongFileNames, TypeRows)
{
    static const struct { int nType; int nFormat; UINT idExt; } s_aRows[] = {
        { SAVETYPE_NORMAL, SEQFMT_WORK, IDS_EXT_WORK }, { SAVETYPE_OLDWORK, SEQFMT_WORKOLD, IDS_EXT_WORK },
        { SAVETYPE_TEMPLATE, -1, IDS_EXT_TEMPLATE }, { SAVETYPE_BUNDLE, -1, IDS_EXT_BUNDLE },
        { SAVETYPE_MIDI0, SEQFMT_MIDI0, IDS_EXT_MIDI }, { SAVETYPE_MIDI1, SEQFMT_MIDI1, IDS_EXT_MIDI },
        { 0, -1, 0 }, { 7, -1, 0 },
    };
    for (const auto& r : s_aRows) {
        EXPECT_EQ(FormatForSaveType(r.nType), r.nFormat) << r.nType;
        EXPECT_EQ(ExtensionIdForSaveType(r.nType), r.idExt) << r.nType;
    }
    // The way back from a song's format to the type offered for it. The rows are plain numbers so
    // that a renumbering shows up here; an unknown format falls back to row 1.
    static const struct { int nFormat; int nType; } s_aOffered[] = {
        { SEQFMT_WORK, 1 }, { SEQFMT_WORKOLD, 2 }, { SEQFMT_MIDI0, 5 }, { SEQFMT_MIDI1, 6 }, { 9, 1 },
    };
    for (const auto& o : s_aOffered)
        EXPECT_EQ(SaveTypeForFormat(o.nFormat), o.nType) << o.nFormat;
    // Extensions are compared without regard to case. Both MIDI extensions choose format 1, and an
    // unknown or absent extension means a normal work file.
    static const struct { const char* pszName; int nType; } s_aByName[] = {
        { "c:\\a\\x.tpl", SAVETYPE_TEMPLATE }, { "x.BUN", SAVETYPE_BUNDLE }, { "x.mid", SAVETYPE_MIDI1 },
        { "x.mff", SAVETYPE_MIDI1 }, { "x.wrk", SAVETYPE_NORMAL }, { "x", SAVETYPE_NORMAL }, { "x.txt", SAVETYPE_NORMAL },
    };
    for (const auto& n : s_aByName)
        EXPECT_EQ(SaveTypeForName(n.pszName), n.nType) << n.pszName;
}

// Only the last extension is replaced, so "my.song.wrk" becomes "my.song.mid". An empty name turns
// into the pattern "*.wrk", and a dot in a directory name is left alone.
TEST(SongFileNames, TypeChangeRewritesTheExtension)
{
    static const struct { const char* pszBefore; const char* pszExt; const char* pszAfter; } s_aCases[] = {
        { "tune", ".mid", "tune.mid" }, { "tune.wrk", ".tpl", "tune.tpl" }, { "", ".wrk", "*.wrk" },
        { "*.wrk", ".bun", "*.bun" }, { "my.song.wrk", ".mid", "my.song.mid" },
        { "c:\\dir.x\\tune", ".mid", "c:\\dir.x\\tune.mid" },
    };
    for (const auto& c : s_aCases) {
        // The name is rewritten in place, so the buffer needs room for the longer result and not
        // just for the name copied in.
        char sz[MAX_PATH];
        strcpy(sz, c.pszBefore);
        EXPECT_TRUE(RetypeFileName(sz, sizeof sz, c.pszExt)) << c.pszBefore;
        EXPECT_STREQ(sz, c.pszAfter) << c.pszBefore;
    }
    // "tune.wrk" is 8 characters and needs a ninth byte for the terminator, one more than there
    // is. The name must then stay whole, without a part of the extension.
    char szSmall[8] = "tune";
    EXPECT_FALSE(RetypeFileName(szSmall, sizeof szSmall, ".wrk")) << "does not fit";
    EXPECT_STREQ(szSmall, "tune");
}

// An id of 0 means there is nothing to report. Result codes without a text of their own, 1 and 42
// among them, share the out-of-memory text, so a new engine result stays under that text until it
// gets a case.
TEST(SongFileNames, EngineResultTexts)
{
    static const struct { int nResult; UINT idText; } s_aCases[] = {
        { SEQRES_SUCCESS, 0 }, { SEQRES_NOMEMORY, IDS_FILE_NO_MEMORY }, { 1, IDS_FILE_NO_MEMORY },
        { SEQRES_NOTASONG, IDS_FILE_NOT_A_SONG }, { SEQRES_NOFILE, IDS_FILE_CANNOT_OPEN },
        { SEQRES_READERROR, IDS_FILE_CANNOT_READ }, { SEQRES_WRITEERROR, IDS_FILE_CANNOT_WRITE },
        { SEQRES_TOOLARGE, IDS_FILE_TOO_LARGE },
        { SEQRES_MISSINGAUDIO, IDS_FILE_NO_MEMORY }, { SEQRES_PARTIAL, IDS_FILE_NO_MEMORY }, { 42, IDS_FILE_NO_MEMORY },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(FileResultTextId(c.nResult), c.idText) << c.nResult;
}
