// File New from the templates of the start directory, File Merge into the
// clipboard song, and the system's Save dialog with the hook that rewrites the
// extension by the chosen type.
#include "support/filesfixture.h"
#include "resource.h"
#include "core/song.h"
#include "shell/viewbase/viewproto.h"
#include "core/songfile.h"
#include "core/songfilename.h"
#include "app/frame/frame.h"
#include "shell/helpers/settings.h"
#include "core/clipboard/clipsong.h"

namespace {

// The song's name follows this prefix, and then one more character, which is a blank while the
// song is unmodified.
const std::string kApp = "Molveran Sonvale - ";

// Reads the texts in the order the list box shows them. LB_GETTEXT takes no buffer size, so each
// entry has to fit into MAX_PATH characters.
std::vector<std::string> ListEntries(HWND hDlg)
{
    std::vector<std::string> entries;
    HWND hwndList = GetDlgItem(hDlg, IDC_NEW_LIST);
    int n = (int)SendMessage(hwndList, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char sz[MAX_PATH] = "";
        SendMessage(hwndList, LB_GETTEXT, i, (LPARAM)sz);
        entries.push_back(sz);
    }
    return entries;
}

// NewSongFromTemplate does not return before its dialog closes, so whatever concerns the open
// dialog happens in the driver's action, which stores its findings in locals. They are checked
// after the call.
TEST_F(FilesTest, NewFromTheTemplateList)
{
    // The different note counts make the two songs distinguishable by their notes. The file names
    // differ in case from the entries expected later: "NORMAL.TPL" is listed as "Normal" and "big
    // band.tpl" as "Big band".
    std::string sNormal = WriteSongFileOf(Start("NORMAL.TPL"), "normal", SEQFMT_WORK, 2);
    std::string sBand = WriteSongFileOf(Start("big band.tpl"), "band", SEQFMT_WORK, 5);
    // A directory search that filters by attributes could pass over a read-only file; this one has
    // to be listed and loaded all the same.
    SetFileAttributes(Start("big band.tpl").c_str(), FILE_ATTRIBUTE_READONLY);
    // A template in the work directory, which the list must not show.
    WriteSongFileOf(Work("elsewhere.tpl"), "elsewhere", SEQFMT_WORK);
    static const struct { const char* pszPick; int idButton; BOOL bResult; const std::string* psNotes; } s_aCases[] = {
        { "Normal", IDOK, TRUE, &sNormal },         // offered first
        { "Big band", IDOK, TRUE, &sBand },
        { "Big band", IDCANCEL, FALSE, nullptr },
    };
    for (const auto& c : s_aCases) {
        std::vector<std::string> entries;
        std::string sSelected;
        CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
            entries = ListEntries(hwnd);
            HWND hwndList = GetDlgItem(hwnd, IDC_NEW_LIST);
            char sz[MAX_PATH] = "";
            // The selection is read before the action changes it, so it is the one the dialog
            // offers by itself.
            SendMessage(hwndList, LB_GETTEXT, SendMessage(hwndList, LB_GETCURSEL, 0, 0), (LPARAM)sz);
            sSelected = sz;
            // Starting from -1, LB_SELECTSTRING searches the whole list from the top. It matches
            // beginnings of entries and ignores case.
            SendMessage(hwndList, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)c.pszPick);
            // The command is posted, so the dialog closes after this action has returned and not
            // in the middle of it.
            PostMessage(hwnd, WM_COMMAND, c.idButton, 0);
        } });
        // Taken in each round for the Cancel row: by then the band song is loaded and has to
        // remain.
        std::string sBefore = NotesOf(g_pSeq);
        EXPECT_EQ(NewSongFromTemplate(NULL), c.bResult) << c.pszPick;
        ASSERT_EQ(driver.seen.size(), 1u);
        // The entries are sorted, so "Big band" stands first although "Normal" is the one
        // selected.
        EXPECT_EQ(entries, (std::vector<std::string>{ "Big band", "Normal" })) << "read-only ones too, only the start directory";
        EXPECT_EQ(sSelected, "Normal");
        EXPECT_EQ(NotesOf(g_pSeq), c.psNotes ? *c.psNotes : sBefore) << c.pszPick;
        EXPECT_STREQ(g_szSongPath, "") << "a template gives an untitled song";
        EXPECT_EQ(Title(), kApp + "(Untitled) ");
        EXPECT_EQ(Recent(0), "");
        EXPECT_EQ(g_nChanges, 0);
    }
    // DeleteFile fails on a read-only file, so the attribute is taken off again before the
    // directory is cleared.
    SetFileAttributes(Start("big band.tpl").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesTest, NewWithOnlyTheDefaultTemplate)
{
    // the list holding only "Normal" closes by itself
    std::string sNormal = WriteSongFileOf(Start("Normal.tpl"), "normal", SEQFMT_WORK, 2);
    // The Cancel stands ready only in case a dialog does come up. Then the call would end and the
    // check for an empty list of dialogs would fail.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(NewSongFromTemplate(NULL));
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_EQ(NotesOf(g_pSeq), sNormal);

    // without NORMAL.TPL: an empty untitled song and no message, but no success either
    DeleteFile(Start("Normal.tpl").c_str());
    // Both ways to the default template, through the list and by its name, end in the same silent
    // failure.
    EXPECT_FALSE(NewSongFromTemplate(NULL));
    EXPECT_FALSE(NewSongFromTemplate("Normal"));
    EXPECT_TRUE(driver.seen.empty()) << "a missing default template is not reported";
    // The song loaded above is replaced even though the call answers FALSE, so a caller cannot
    // take FALSE to mean that the old song is still there.
    EXPECT_EQ(g_pSeq->m_tracks.GETCOUNT(), 0);
    EXPECT_STREQ(g_szSongPath, "");

    // any other missing template is
    CModalDriver missing({ CModalDriver::Press(IDOK) });
    // Unlike the default template, a missing "Jazz" is reported in a message box, which the driver
    // closes with OK.
    EXPECT_FALSE(NewSongFromTemplate("Jazz"));
    EXPECT_TRUE(SawText(missing, LoadText(IDS_FILE_CANNOT_OPEN)));
}

TEST_F(FilesTest, ATemplateThatDoesNotLoadKeepsTheSong)
{
    std::string sPath = Work("current.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Current", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    // With a change counted, replacing the song would ask the save question, so the number of
    // dialogs tells how far the call got.
    CountSongChange();
    WriteBytes(Start("broken.tpl"), "no template at all");
    // Whether the file can be opened is found out before the save question, whether it holds a
    // song only after it. So "Jazz" shows one dialog and "Broken" two.
    static const struct { const char* pszName; UINT idText; bool bAsked; } s_aCases[] = {
        { "Jazz", IDS_FILE_CANNOT_OPEN, false },    // not there: no save question
        { "Broken", IDS_FILE_NOT_A_SONG, true },
    };
    for (const auto& c : s_aCases) {
        // The actions are used up in the order the dialogs appear: No to the save question first,
        // then OK to the error message.
        std::vector<CModalDriver::Action> steps;
        if (c.bAsked) steps.push_back(CModalDriver::Press(IDNO));
        steps.push_back(CModalDriver::Press(IDOK));
        CModalDriver driver(steps);
        EXPECT_FALSE(NewSongFromTemplate(c.pszName)) << c.pszName;
        EXPECT_EQ(driver.seen.size(), c.bAsked ? 2u : 1u) << c.pszName;
        EXPECT_TRUE(SawText(driver, LoadText(c.idText))) << c.pszName;
        // The message has to hold the full path in lower case, not just the name that was passed
        // in.
        EXPECT_TRUE(SawText(driver, Lower(Start(Lower(c.pszName) + ".tpl")))) << "named: " << c.pszName;
        EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "the song stays: " << c.pszName;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
        // Answering No must not clear the change count when the load then fails, or the unsaved
        // work could be lost later without a question.
        EXPECT_EQ(g_nChanges, 1);
    }
}

TEST_F(FilesTest, TemplateNamesCannotLeaveTheirDirectory)
{
    // a song beside the start directory that a climbing name would reach
    std::string sParent = m_sStartDir.substr(0, m_sStartDir.size() - 1);
    // The start directory's closing backslash was cut off above, so this finds the one before it:
    // "c:\x\start\" becomes "c:\x\start" and then "c:\x\".
    sParent = sParent.substr(0, sParent.find_last_of('\\') + 1);
    // The file really exists, so a refusal of "..\escape" comes from the rule for names and not
    // from a missing file.
    WriteSongFileOf(sParent + "escape.tpl", "escape", SEQFMT_WORK);
    std::string sPath = Work("current.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Current", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    static const char* const s_apszNames[] = { "..\\escape", "../escape", "sub\\x", "c:escape", "..", "nul" };
    for (const char* psz : s_apszNames) {
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(NewSongFromTemplate(psz)) << psz;
        EXPECT_TRUE(SawText(driver, LoadText(IDS_FILE_CANNOT_OPEN))) << psz;
        EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "the song stays: " << psz;
        EXPECT_EQ(std::string(g_szSongPath), Lower(sPath));
    }
    // This file lies outside the start directory, so the test removes it itself.
    DeleteFile((sParent + "escape.tpl").c_str());
}

TEST_F(FilesTest, MergeLoadsIntoTheClipboardSong)
{
    std::string sClip = WriteSongFileOf(Work("merge me.wrk"), "Merged", SEQFMT_WORK, 4);
    std::string sPath = Work("current.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Current", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    CountSongChange();
    // The work directory points elsewhere at first, so the check further down shows that the merge
    // moved it to the chosen file's directory.
    lstrcpy(g_szWorkDir, "c:\\");
    // Sets the answer of the file dialog before the call that asks for it; NULL as the name is
    // what makes MergeFileToClipboard ask.
    AnswerDialog(Work("merge me.wrk"));
    ASSERT_TRUE(MergeFileToClipboard(NULL));
    ASSERT_EQ(DialogCalls().size(), 1u);
    EXPECT_EQ(DialogCalls()[0].sTitle, "Merge");
    EXPECT_EQ(DialogCalls()[0].sInitialFile, "");
    ASSERT_TRUE(ClipboardSong.pSeq);
    EXPECT_EQ(NotesOf(ClipboardSong.pSeq), sClip);
    EXPECT_TRUE(ClipboardSong.bHasTempo && ClipboardSong.bHasMeter);
    // The four notes start at 0, 120, 240 and 360. The length is the start of the last one, not
    // its end.
    EXPECT_EQ(ClipboardSong.lLength, 3 * 120) << "the last event's start";
    EXPECT_EQ(NotesOf(g_pSeq), sNotes) << "the song itself is untouched";
    EXPECT_EQ(g_nChanges, 1);
    // The work directory is kept without its closing backslash, while the fixture's path has one.
    EXPECT_EQ(std::string(g_szWorkDir) + "\\", m_sWorkDir);

    // a name given as is: no work directory, .wrk added
    SetCurrentDirectory(m_sWorkDir.c_str());
    ASSERT_TRUE(MergeFileToClipboard("merge me"));
    EXPECT_EQ(NotesOf(ClipboardSong.pSeq), sClip);

    // a failed merge answers failure and empties the clipboard song
    WriteBytes(Work("junk.wrk"), "no song here");
    static const struct { const char* pszFile; UINT idText; } s_aFailures[] = {
        { "missing.wrk", IDS_FILE_CANNOT_OPEN }, { "junk.wrk", IDS_FILE_NOT_A_SONG },
    };
    for (const auto& f : s_aFailures) {
        // A good merge comes first in each round. Without it the clipboard song would already be
        // empty in the second round, and finding it empty afterwards would prove nothing.
        ASSERT_TRUE(MergeFileToClipboard(Work("merge me.wrk").c_str()));
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_FALSE(MergeFileToClipboard(Work(f.pszFile).c_str())) << f.pszFile;
        EXPECT_TRUE(SawText(driver, LoadText(f.idText))) << f.pszFile;
        EXPECT_FALSE(ClipboardSong.pSeq) << f.pszFile;
        EXPECT_EQ(NotesOf(g_pSeq), sNotes);
    }
}

// The system's Save dialog: the hook's Options button, and a type change that
// rewrites the typed name's extension before OK takes it.
TEST_F(FilesTest, TheSaveDialogRewritesTheExtensionByType)
{
    // NULL puts the system's own dialog in the place of the prepared answers that other tests use.
    SetFileDialogFunc(NULL);
    std::string sPath = Work("hooked.wrk");
    std::string sNotes = WriteSongFileOf(sPath, "Hooked", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    std::string sAfterRetype;
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        HWND hwndTypes = GetDlgItem(hwnd, IDC_FILEDLG_TYPES);
        // The name is typed with .wrk, so a saved file ending in .mid shows that the type change
        // rewrote it.
        SetDlgItemText(hwnd, IDC_FILEDLG_NAME, "hooked.wrk");
        // Combo box indexes start at 0 and save types at 1, so index 4 is type 5, SAVETYPE_MIDI0.
        SendMessage(hwndTypes, CB_SETCURSEL, 4, 0);         // "MIDI Format 0"
        // CB_SETCURSEL does not notify the parent as a choice by the user does, so the
        // notification is sent by hand. It is sent and not posted, so the name is rewritten before
        // OK is queued.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDC_FILEDLG_TYPES, CBN_SELCHANGE), (LPARAM)hwndTypes);
        PostMessage(hwnd, WM_COMMAND, IDOK, (LPARAM)GetDlgItem(hwnd, IDOK));
    } });
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    ASSERT_EQ(driver.seen.size(), 1u);
    const SeenDialog& d = driver.seen[0];
    const SeenControl* pOptions = d.Find(IDC_SAVEAS_OPTIONS);
    const SeenControl* pCancel = d.Find(IDCANCEL);
    ASSERT_TRUE(pOptions && pCancel);
    EXPECT_EQ(pOptions->sText, "&Options..");
    EXPECT_TRUE(pOptions->dwStyle & WS_VISIBLE);
    // The added button lines up with Cancel, with the same left edge and the same width.
    EXPECT_EQ(pOptions->rc.left, pCancel->rc.left);
    EXPECT_EQ(pOptions->rc.right - pOptions->rc.left, pCancel->rc.right - pCancel->rc.left);
    EXPECT_EQ(std::string(g_szSongPath), Lower(Work("hooked.mid")));
    // Reading the file back shows that the type decided the format of the contents too, not only
    // the extension. The song read belongs to the test, which destroys it.
    CSEQ* pBack = ReadSong(Work("hooked.mid"));
    ASSERT_TRUE(pBack);
    EXPECT_EQ(pBack->m_nFileFormat, SEQFMT_MIDI0);
    EXPECT_EQ(NotesOf(pBack), sNotes);
    CSEQ::DESTROY(pBack);
    EXPECT_FALSE(driver.bWatchdogFired);
}

}  // namespace

namespace {

// The hook's Options button runs File Options over the Save dialog.
TEST_F(FilesTest, TheSaveDialogOptionsButton)
{
    SetFileDialogFunc(NULL);
    std::string sPath = Work("optioned.wrk");
    WriteSongFileOf(sPath, "Optioned", SEQFMT_WORK);
    ASSERT_TRUE(OpenSong(sPath.c_str()));
    // The mark has to be off at the start, or finding it set at the end would say nothing about
    // the dialog.
    ASSERT_FALSE(g_pSeq->GETMARKMIDI());
    std::string sOptionsCaption;
    // One action for each dialog in the order they open: the Save dialog first, then File Options
    // on top of it.
    CModalDriver driver({
        [](HWND hwnd, const SeenDialog&) {
            SetDlgItemText(hwnd, IDC_FILEDLG_NAME, "marked.wrk");
            // Posted, because File Options is modal: a sent message would not return until it
            // closed, and this action would still be running when the next one is due.
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDC_SAVEAS_OPTIONS, BN_CLICKED),
                        (LPARAM)GetDlgItem(hwnd, IDC_SAVEAS_OPTIONS));
        },
        [&](HWND hwnd, const SeenDialog& seen) {
            sOptionsCaption = seen.sCaption;
            CheckDlgButton(hwnd, IDC_FILEOPTIONS_MARKMIDI, BST_CHECKED);
            PostMessage(hwnd, WM_COMMAND, IDOK, 0);
            // then the Save dialog's OK, once File Options has closed
            PostMessage(GetWindow(hwnd, GW_OWNER), WM_COMMAND, IDOK, 0);
        },
    });
    ASSERT_TRUE(SaveSong(TRUE, NULL));
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(sOptionsCaption, "File Options");
    EXPECT_TRUE(g_pSeq->GETMARKMIDI());
    // The mark set in memory is not enough; the file is read again to show that it was written
    // too.
    CSEQ* pBack = ReadSong(Work("marked.wrk"));
    ASSERT_TRUE(pBack);
    EXPECT_TRUE(pBack->GETMARKMIDI()) << "the option is saved with the song";
    CSEQ::DESTROY(pBack);
    EXPECT_FALSE(driver.bWatchdogFired);
}

}  // namespace
