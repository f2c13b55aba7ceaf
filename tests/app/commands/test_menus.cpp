// Menu upkeep: greying equal to the enabling test, texts and check marks,
// help lines in the status line, menu texts, and the run-time items.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cmdtest.h"
#include "resource.h"
#include "orvutil.h"
#include "tarvek.h"
#include "core/undo.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "app/commands/menus.h"
#include "support/modaldriver.h"
#include "shell/helpers/settings.h"
#include "app/frame/statusline.h"
#include "shell/viewbase/viewproto.h"
#include "core/transport/transport.h"
#include "shell/helpers/services.h"
#include "qel/qel.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "audio/meters/audmeters.h"

namespace {

// The text is cut first at dots, or else at a tab or backspace, and the mnemonic marks are
// dropped: "&Open...\tCtrl+O" ends before the dots and loses its '&', which leaves "Open".
TEST(MenuText, StripCutsAtDotsTabOrBackspaceAndDropsMnemonics)
{
    static const struct { const char* pszIn; const char* pszOut; } s_aCases[] = {
        { "&Open...\tCtrl+O", "Open" },
        { "E&xit\tAlt+F4", "Exit" },
        { "Tra&nspose...", "Transpose" },
        { "So&lo\t/", "Solo" },
        { "A&b\bRight", "Ab" },
        { "a\tb...c", "a\tb" },         // the dots win over an earlier tab
        { "Meter/&Key", "Meter/Key" },
        { "R&&B", "R&B" },              // a doubled mark is a real '&'
        { "&", "" },
        { "", "" },
    };
    for (const auto& c : s_aCases) {
        char sz[64];
        // StripMenuText works in place, so the literal is copied to a writable buffer first. A
        // longer test text must still fit in its 64 characters.
        lstrcpy(sz, c.pszIn);
        StripMenuText(sz);
        EXPECT_STREQ(sz, c.pszOut) << c.pszIn;
    }
}

TEST(MenuText, RecentItemsNumberTheEntryAndShowAmpersandsAsThemselves)
{
    // n counts from 0 and the number shown from 1. cch includes the end mark: with 8, "&2 " takes
    // three characters, four of the path fit and one is left for the end. With 7, one character is
    // still free after "&2 ab", but the doubled '&' needs two, so the text stops there.
    static const struct { int n; const char* pszPath; int cch; const char* pszOut; } s_aCases[] = {
        { 0, "c:\\songs\\a.wrk", 64, "&1 c:\\songs\\a.wrk" },
        { 3, "c:\\r&b\\x&y.mid", 64, "&4 c:\\r&&b\\x&&y.mid" },
        { 1, "abcdef", 8, "&2 abcd" },          // cut to the buffer
        { 1, "ab&cd", 7, "&2 ab" },             // never half a doubled mark
    };
    for (const auto& c : s_aCases) {
        char sz[64];
        // The real buffer is larger than the size passed in, so the short cases test the limit
        // given and not the end of the array.
        FormatRecentItem(c.n, c.pszPath, sz, c.cch);
        EXPECT_STREQ(sz, c.pszOut) << c.pszPath;
    }
}

// BuildToolCommand drops the menu name up to the first semicolon and adds the module path in
// quotes. Later semicolons belong to the command, as "a.exe -x;y" shows. A missing command or a
// result that does not fit gives FALSE.
TEST(MenuText, ToolCommandLineGetsTheQuotedProgramPath)
{
    std::string sLong(300, 'x');
    static char szOut[256];
    struct Case { std::string sValue; const char* pszModule; int cch; BOOL bOk; const char* pszOut; };
    // The last two rows sit on either side of the limit. "abc", a space and the ten characters of
    // the quoted path make 14, and the end mark makes 15, which just fits; "abcd" needs 16 and is
    // refused.
    const Case aCases[] = {
        { "Edit;notepad.exe", "C:\\Program Files\\WINMOLV.EXE", 256, TRUE, "notepad.exe \"C:\\Program Files\\WINMOLV.EXE\"" },
        { "Two;a.exe -x;y", "C:\\W.EXE", 256, TRUE, "a.exe -x;y \"C:\\W.EXE\"" },
        { "NoSemicolon", "C:\\W.EXE", 256, FALSE, "" },
        { "Name;", "C:\\W.EXE", 256, FALSE, "" },
        { "T;" + sLong, "C:\\W.EXE", 256, FALSE, "" },      // a cut path would name another file
        { "T;abc", "C:\\W.EXE", 15, TRUE, "abc \"C:\\W.EXE\"" },
        { "T;abcd", "C:\\W.EXE", 15, FALSE, "" },
    };
    for (const Case& c : aCases) {
        szOut[0] = '\0';
        EXPECT_EQ(BuildToolCommand(c.sValue.c_str(), c.pszModule, szOut, c.cch), c.bOk) << c.sValue;
        // The text is compared only after success, so these tests make no promise about the buffer
        // after a refusal.
        if (c.bOk) { EXPECT_STREQ(szOut, c.pszOut) << c.sValue; }
    }
}

class Menus : public CmdTest {
protected:
    // Positions in the bar move up by one while a view is maximised. Popup() takes the program's
    // own numbering instead, so Edit is always Popup(1).
    HMENU Bar() { return GetMenu(m_frame->hwnd()); }
    HMENU Popup(int nPos) { return GetFramePopup(nPos); }
    // through the frame's window procedure, as the menu loop sends it
    void Open(HMENU hPopup, int nPos = 0) { SendMessage(m_frame->hwnd(), WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(nPos, FALSE)); }
    void Select(UINT uItem, UINT nFlags, HMENU hMenu) { SendMessage(m_frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(uItem, nFlags), (LPARAM)hMenu); }
    // An id that is not in the menu leaves the buffer empty, so an expected "" also serves as the
    // check that an item is absent.
    std::string ItemText(HMENU h, UINT id)
    {
        char sz[256] = "";
        GetMenuString(h, id, sz, sizeof sz, MF_BYCOMMAND);
        return sz;
    }
    std::string StatusText()
    {
        char sz[256] = "";
        GetWindowText(g_hwndMsgLine, sz, sizeof sz);
        return sz;
    }
    // GetMenuState gives -1 for an entry that does not exist, which has all bits set, so an absent
    // entry reads as greyed here and as checked in the function below.
    static BOOL Greyed(HMENU h, UINT uItem, UINT uBy) { return (GetMenuState(h, uItem, uBy) & MF_GRAYED) != 0; }
    static BOOL Checked(HMENU h, UINT id) { return (GetMenuState(h, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

    // opens the popup and its sub-popups as the user would, and compares every entry
    void ExpectGreyingMatches(HMENU hPopup, const std::string& sWhere)
    {
        // The frame updates a popup when it is about to open, so this must come before any state
        // is read.
        Open(hPopup);
        int n = GetMenuItemCount(hPopup);
        for (int i = 0; i < n; i++) {
            UINT uState = GetMenuState(hPopup, (UINT)i, MF_BYPOSITION);
            if (HMENU hSub = GetSubMenu(hPopup, i)) {
                // The row of a sub-popup has no command to ask about. It must be greyed exactly
                // when none of the commands directly inside it is enabled.
                BOOL bAny = FALSE;
                for (int k = 0; k < GetMenuItemCount(hSub); k++) {
                    UINT id = GetMenuItemID(hSub, k);
                    // An id of 0 belongs to a separator and -1 to a further sub-popup; neither
                    // counts as something to choose.
                    if (id != 0 && id != (UINT)-1 && IsCommandEnabled((int)id)) bAny = TRUE;
                }
                EXPECT_EQ(Greyed(hPopup, (UINT)i, MF_BYPOSITION), !bAny) << sWhere << " sub-popup " << i;
                // Opens the sub-popup in its turn, so its own entries are updated before they are
                // compared. The path in sWhere grows by one position for each level.
                ExpectGreyingMatches(hSub, sWhere + "/" + std::to_string(i));
                continue;
            }
            UINT id = GetMenuItemID(hPopup, i);
            if (id == 0 || (uState & MF_SEPARATOR)) continue;
            EXPECT_EQ(Greyed(hPopup, (UINT)i, MF_BYPOSITION), !IsCommandEnabled((int)id)) << sWhere << " item " << id;
        }
    }
};

// Checks that greying and IsCommandEnabled agree, not whether the rules themselves are right;
// those are covered by the enabling tests. The three states are chosen so that many commands
// change sides between them.
TEST_F(Menus, GreyingEqualsTheEnablingTestForEveryItem)
{
    static const struct { const char* pszWhat; BOOL bPlaying; int nKind; BOOL bEmpty, bTracks, bClips, bEvents, bUndo; } s_aStates[] = {
        { "stopped, events", FALSE, SELKIND_EVENTS, FALSE, TRUE, TRUE, TRUE, FALSE },
        { "playing, clips", TRUE, SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, TRUE },
        { "stopped, nothing selected", FALSE, SELKIND_OTHER, TRUE, FALSE, FALSE, FALSE, FALSE },
    };
    for (const auto& st : s_aStates) {
        g_bPlaying = st.bPlaying;
        m_pSel->nKind = st.nKind;
        m_pSel->bEmpty = st.bEmpty;
        m_pSel->bTracks = st.bTracks;
        m_pSel->bClips = st.bClips;
        m_pSel->bEvents = st.bEvents;
        // The history outlives a pass, so a command is added only when there is none yet.
        if (st.bUndo && GetUndoCount() == 0) RunEditCmd(new CTestCmd(TRUE, TRUE));
        // Needed for the third state: the second leaves an undo entry behind, which would keep
        // Undo enabled.
        if (!st.bUndo) ClearUndoHistory();
        for (int nPos = 0; nPos < 10; nPos++)
            ExpectGreyingMatches(Popup(nPos), std::string(st.pszWhat) + " popup " + std::to_string(nPos));
    }
}

// Two things at once: Undo and Redo take their texts from the history, and the frame still finds
// its Edit menu when a maximised view has moved it along the bar.
TEST_F(Menus, EditTextsFollowTheHistoryAlsoUnderAMaximisedView)
{
    RunEditCmd(new CTestCmd(TRUE, TRUE));
    TestViewAnswers big;
    // The new view answers with the fixture's selection, so the two views do not differ in what is
    // selected.
    big.pSel = m_pSel;
    HWND hwndBig = OpenView(&big, TRUE);
    ASSERT_TRUE(hwndBig);
    // The positions used below depend on this shift, so the test stops here if the view did not
    // come up maximised.
    ASSERT_EQ(GetMenuBarShift(), 1);
    HMENU hEdit = GetSubMenu(Bar(), 2);     // the view's system menu takes position 0
    ASSERT_EQ(hEdit, Popup(1));
    // The position passed is the one in the shifted bar, 2, although Edit is the program's popup
    // 1. The frame has to take the shift into account.
    Open(hEdit, 2);
    CSTRING sUndo, sRedo;
    GetUndoMenuText(sUndo);
    GetRedoMenuText(sRedo);
    // Makes sure there is a real text to compare; two empty strings would pass the next check as
    // well.
    EXPECT_NE(std::string(sUndo.GETTEXT()).find("Transpose"), std::string::npos);
    EXPECT_EQ(ItemText(hEdit, IDM_EDIT_UNDO), sUndo.GETTEXT());
    EXPECT_EQ(ItemText(hEdit, IDM_EDIT_REDO), sRedo.GETTEXT());
    EXPECT_FALSE(Greyed(hEdit, IDM_EDIT_UNDO, MF_BYCOMMAND));
    // The command was run but never undone, so there is nothing to redo.
    EXPECT_TRUE(Greyed(hEdit, IDM_EDIT_REDO, MF_BYCOMMAND));
    // the view's own system menu keeps what the system set
    HMENU hSys = GetSubMenu(Bar(), 0);
    // The message for this menu is sent with the system menu mark off, so the frame must recognise
    // the menu by other means and leave its Close entry alone.
    UINT uBefore = GetMenuState(hSys, SC_CLOSE, MF_BYCOMMAND);
    Open(hSys, 0);
    EXPECT_EQ(GetMenuState(hSys, SC_CLOSE, MF_BYCOMMAND), uBefore);
    // The view was given the address of a local, so it has to be gone before the test returns.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndBig, 0);
}

// Changes the settings, opens the popups so that the marks are brought up to date, and compares.
// The settings are program globals, so the old values are kept first and written back at the end.
TEST_F(Menus, CheckMarksFollowTheSettings)
{
    BOOL bAuto = g_bWinAutoActivate, bDos = g_bDosViewKeys, bRemember = g_bRememberWindows;
    int nMinutes = g_nAutoSaveMinutes, nChanges = g_nAutoSaveChanges;
    // On first, then off, so that the second pass also shows that marks set in the first are taken
    // away.
    static const struct { BOOL bOn; } s_aCases[] = { { TRUE }, { FALSE } };
    for (const auto& c : s_aCases) {
        g_bWinAutoActivate = c.bOn;
        // Runs opposite to the other settings, so a mark that follows the wrong flag would show.
        g_bDosViewKeys = !c.bOn;
        g_bRememberWindows = c.bOn;
        g_nAutoSaveMinutes = c.bOn ? 5 : 0;
        // Kept at 0 in both passes, so the auto-save mark here depends on the minutes alone.
        g_nAutoSaveChanges = 0;
        ChannelTrackTable.wEnable = (WORD)c.bOn;
        m_pSeq->m_shuttle.wStopAt = m_pSeq->m_shuttle.wRewindTo = m_pSeq->m_shuttle.wRestart = (WORD)c.bOn;
        // Setting a global does not touch a menu. The marks change when these four popups open,
        // and they are the ones that hold the items checked below.
        for (int nPos : { 2, 4, 6, 7 }) Open(Popup(nPos));
        EXPECT_EQ(Checked(Popup(2), IDM_VIEW_AUTOACTIVATE), c.bOn);
        EXPECT_EQ(Checked(Popup(2), IDM_VIEW_DOSKEYS), !c.bOn);
        EXPECT_EQ(Checked(Popup(2), IDM_VIEW_REMEMBERLAYOUT), c.bOn);
        EXPECT_FALSE(Checked(Popup(2), IDM_VIEW_TEMPO));       // no Tempo view open
        EXPECT_EQ(Checked(Popup(4), IDM_RT_AUTOSHUTTLE), c.bOn);
        EXPECT_FALSE(Checked(Popup(6), IDM_TRACK_SOLO));       // nothing soloed
        EXPECT_EQ(Checked(Popup(7), IDM_SET_AUTOSAVE), c.bOn);
        EXPECT_EQ(Checked(Popup(7), IDM_SET_CHANNELTABLE), c.bOn);
    }
    // The second pass left the minutes at 0, so the mark now comes from the change count alone:
    // either limit is enough to turn it on.
    g_nAutoSaveChanges = 3;
    Open(Popup(7));
    EXPECT_TRUE(Checked(Popup(7), IDM_SET_AUTOSAVE));
    g_bWinAutoActivate = bAuto;
    g_bDosViewKeys = bDos;
    g_bRememberWindows = bRemember;
    g_nAutoSaveMinutes = nMinutes;
    g_nAutoSaveChanges = nChanges;
    ChannelTrackTable.wEnable = 0;
}

// During playback the frame cannot be closed, just as Exit is disabled, and its system menu must
// show it.
TEST_F(Menus, TheSystemMenuCloseFollowsPlayback)
{
    // FALSE asks for the handle of the menu in use; TRUE would reset it to the standard one.
    HMENU hSys = GetSystemMenu(m_frame->hwnd(), FALSE);
    g_bPlaying = TRUE;
    // The TRUE in the high word marks the popup as a system menu, as Windows does when it opens
    // one.
    SendMessage(m_frame->hwnd(), WM_INITMENUPOPUP, (WPARAM)hSys, MAKELPARAM(0, TRUE));
    EXPECT_TRUE(Greyed(hSys, SC_CLOSE, MF_BYCOMMAND));
    g_bPlaying = FALSE;
    // Sent again because the entry is updated on opening, and it must be enabled again as well as
    // greyed.
    SendMessage(m_frame->hwnd(), WM_INITMENUPOPUP, (WPARAM)hSys, MAKELPARAM(0, TRUE));
    EXPECT_FALSE(Greyed(hSys, SC_CLOSE, MF_BYCOMMAND));
}

TEST_F(Menus, HelpLinesForPopupsItemsAndTheRest)
{
    HWND hwnd = m_frame->hwnd();
    HMENU hBar = Bar();
    // WM_MENUSELECT's parts: an item id or a popup's position, the flags, the menu
    struct Case { const char* pszWhat; UINT uItem; UINT nFlags; HMENU hMenu; const char* pszText; };
    // A line with a text starts with a space. Item 749 is a command without a string and still
    // gives that space, while 752 counts as an entry of the view list and gives nothing. A
    // sub-popup inside a menu also has no line, unlike the popups of the bar.
    const Case aCases[] = {
        { "File popup", 0, MF_POPUP | MF_HILITE, hBar, " Open or save files" },
        { "Edit popup", 1, MF_POPUP | MF_HILITE, hBar, " Global editing commands" },
        { "Select sub-popup", 10, MF_POPUP | MF_HILITE, Popup(1), "" },
        { "an item", IDM_EDIT_TRANSPOSE, MF_HILITE, Popup(1), " Change the pitch of the selected notes" },
        { "an item without a text", 749, MF_HILITE, Popup(8), " " },
        { "a view of the Window list", 752, MF_HILITE, Popup(8), "" },
        { "a separator", 0, MF_SEPARATOR, Popup(0), "" },
        { "the system menu", SC_CLOSE, MF_SYSMENU | MF_HILITE, GetSystemMenu(hwnd, FALSE), "" },
    };
    for (const Case& c : aCases) {
        Select(c.uItem, c.nFlags, c.hMenu);
        EXPECT_EQ(StatusText(), c.pszText) << c.pszWhat;
        // Holds for the empty lines too: while a menu is open, the status line belongs to the menu
        // help even if there is nothing to say.
        EXPECT_TRUE(g_bMenuHelpShown) << c.pszWhat;
        EXPECT_EQ(GetWindowLong(g_hwndMsgLine, GWL_STYLE) & MSGLINE_ALIGNMASK, MSGLINE_LEFT) << c.pszWhat;
    }
    // the menu closes: the default text comes back
    Select(0, 0xFFFF, NULL);
    EXPECT_FALSE(g_bMenuHelpShown);
    char szDefault[128];
    // Loaded from the resources, so a change to the default wording does not break this test.
    LoadString(GetModuleHandle(NULL), IDS_MSGLINE_DEFAULT, szDefault, sizeof szDefault);
    EXPECT_EQ(StatusText(), szDefault);
}

TEST_F(Menus, HelpLinesOfPopupsFollowAMaximisedView)
{
    TestViewAnswers big;
    HWND hwndBig = OpenView(&big, TRUE);
    ASSERT_TRUE(hwndBig);
    HMENU hBar = Bar();
    // The view's system menu is at 0, so position 2 is Edit and 1 is File. Without the shift these
    // lines would be off by one popup.
    Select(2, MF_POPUP | MF_HILITE, hBar);
    EXPECT_EQ(StatusText(), " Global editing commands");
    Select(1, MF_POPUP | MF_HILITE, hBar);
    EXPECT_EQ(StatusText(), " Open or save files");
    // MF_SYSMENU is not set here, unlike in the test above, so the frame cannot go by the flag to
    // see that this is not one of its own items.
    Select(SC_CLOSE, MF_HILITE, GetSubMenu(hBar, 0));
    EXPECT_EQ(StatusText(), "");        // the view's own system menu
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwndBig, 0);
}

TEST_F(Menus, AHelpRequestEndsWithAMenuLeftWithoutACommand)
{
    HWND hwnd = m_frame->hwnd();
    // A WM_COMMAND left in the queue would look like a chosen item and keep the request alive, so
    // the queue is emptied first.
    DrainMessages(hwnd, WM_COMMAND);
    g_bMenuHelpPending = TRUE;
    Select(0, 0xFFFF, NULL);
    EXPECT_FALSE(g_bMenuHelpPending);
    // an item was chosen: its command is already queued and takes the request
    g_bMenuHelpPending = TRUE;
    // Posted, not sent, because it must still be waiting in the queue when the menu closes. That
    // is how the frame tells a chosen item from a menu that was left.
    PostMessage(hwnd, WM_COMMAND, IDM_SEL_ALL, 0);
    Select(0, 0xFFFF, NULL);
    EXPECT_TRUE(g_bMenuHelpPending);
    // Delivers the waiting command. It uses up the help request, and Select All itself must not
    // run.
    CTestFrame::Pump();
    EXPECT_FALSE(g_bMenuHelpPending);
    EXPECT_EQ(m_pSel->nSelectAll, 0);       // help instead of the command
}

TEST_F(Menus, MenuItemTextIsTheStrippedItem)
{
    // An id that is in no menu must give an empty string and not a null pointer, which the
    // comparison would reject.
    static const struct { int id; const char* pszText; } s_aCases[] = {
        { IDM_EDIT_TRANSPOSE, "Transpose" }, { IDM_FILE_SAVEAS, "Save As" }, { IDM_FILE_EXIT, "Exit" },
        { IDM_VIEW_METERKEY, "Meter/Key" }, { IDM_SEL_BYFILTER, "By Filter" }, { IDM_TRACK_KEYPLUS, "Key+" },
        { 9999, "" },
    };
    for (const auto& c : s_aCases)
        EXPECT_STREQ(GetMenuItemText(c.id), c.pszText) << c.id;
}

// The four arguments fill File0 to File3. A NULL removes the key, so a list can have gaps, and
// four NULLs clean up after a test.
static void WriteRecent(LPCSTR a, LPCSTR b, LPCSTR c, LPCSTR d)
{
    LPCSTR ap[4] = { a, b, c, d };
    for (int n = 0; n < 4; n++) {
        char szKey[8];
        wsprintf(szKey, "File%d", n);
        WritePrivateProfileString("Recent Files List", szKey, ap[n], GetIniFile());
    }
}

TEST_F(Menus, RecentFilesAreRebuiltAndAnEmptiedListLeavesNothing)
{
    HMENU hFile = Popup(0);
    // Counted before this test adds any files; all later positions and totals build on it.
    int nBase = GetMenuItemCount(hFile);
    struct Case { const char* ap[4]; std::vector<std::pair<UINT, std::string>> items; };
    // The order matters, because each case starts from the menu the last one left. Going from four
    // files to one and then to none shows that old entries and their separator are removed. A gap
    // does not renumber the rest: File2 stays "&3" when File1 is missing.
    const Case aCases[] = {
        { { "c:\\songs\\r&b.wrk", NULL, "c:\\x.wrk", NULL },
          { { IDM_FILE_RECENT1, "&1 c:\\songs\\r&&b.wrk" }, { IDM_FILE_RECENT3, "&3 c:\\x.wrk" } } },
        { { "c:\\a.wrk", "c:\\b.wrk", "c:\\c.wrk", "c:\\d.wrk" },
          { { IDM_FILE_RECENT1, "&1 c:\\a.wrk" }, { IDM_FILE_RECENT2, "&2 c:\\b.wrk" },
            { IDM_FILE_RECENT3, "&3 c:\\c.wrk" }, { IDM_FILE_RECENT4, "&4 c:\\d.wrk" } } },
        { { "c:\\only.wrk", NULL, NULL, NULL }, { { IDM_FILE_RECENT1, "&1 c:\\only.wrk" } } },
        { { NULL, NULL, NULL, NULL }, {} },
        { { "c:\\again.wrk", NULL, NULL, NULL }, { { IDM_FILE_RECENT1, "&1 c:\\again.wrk" } } },
        { { NULL, NULL, NULL, NULL }, {} },
    };
    for (const Case& c : aCases) {
        WriteRecent(c.ap[0], c.ap[1], c.ap[2], c.ap[3]);
        UpdateRecentFilesMenu();
        // The separator is there only if there are files: two files add three entries, an empty
        // list adds none.
        int nWant = nBase + (c.items.empty() ? 0 : 1 + (int)c.items.size());
        ASSERT_EQ(GetMenuItemCount(hFile), nWant) << (c.ap[0] ? c.ap[0] : "(empty)");
        for (UINT id = IDM_FILE_RECENT1; id <= IDM_FILE_RECENT4; id++) {
            std::string sWant;
            // An id without an entry leaves sWant empty, which matches the empty text ItemText
            // gives for an absent item.
            for (const auto& it : c.items) if (it.first == id) sWant = it.second;
            EXPECT_EQ(ItemText(hFile, id), sWant) << id;
        }
        if (!c.items.empty()) {
            // Exit, the separator, then the files
            EXPECT_EQ(GetMenuItemID(hFile, nBase - 1), (UINT)IDM_FILE_EXIT);
            EXPECT_TRUE(GetMenuState(hFile, (UINT)nBase, MF_BYPOSITION) & MF_SEPARATOR);
        }
    }
}

// Slot 0 is filled, so the list as a whole is not empty; slots 1 and 3 are. Opening those must
// fail quietly, without any dialog.
TEST_F(Menus, ARecentEntryThatIsEmptyOpensNothing)
{
    WriteRecent("c:\\a.wrk", NULL, NULL, NULL);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_FALSE(OpenRecentFile(1, "Recent Files List"));
    EXPECT_FALSE(OpenRecentFile(3, "Recent Files List"));
    EXPECT_TRUE(driver.seen.empty());
    WriteRecent(NULL, NULL, NULL, NULL);
}

// Covers both ends of the setting: which values produce a menu item, and which of them RunTool can
// start.
TEST_F(Menus, TheToolsItemComesFromTheIniFile)
{
    HMENU hFile = Popup(0);
    static const struct { const char* pszValue; BOOL bItem; const char* pszText; } s_aCases[] = {
        { "My &Tool;notepad.exe", TRUE, "My &Tool" },
        { "Editor;c:\\bin\\ed.exe -q", TRUE, "Editor" },
        { "NoSemicolon", FALSE, "" },
        { "Nothing after;", FALSE, "" },
        { NULL, FALSE, "" },
    };
    for (const auto& c : s_aCases) {
        // Each case starts without the item, so its presence afterwards depends on the value just
        // written.
        DeleteMenu(hFile, IDM_FILE_TOOL, MF_BYCOMMAND);
        WritePrivateProfileString("Tools", "Tool0", c.pszValue, GetIniFile());
        AddToolsMenuItem(m_frame->hwnd());
        // -1 means that the menu has no such item. A value without a semicolon, or with nothing
        // after it, must not add one.
        EXPECT_EQ(GetMenuState(hFile, IDM_FILE_TOOL, MF_BYCOMMAND) != (UINT)-1, c.bItem) << c.pszValue;
        EXPECT_EQ(ItemText(hFile, IDM_FILE_TOOL), c.pszText);
        if (c.bItem) {
            // just before Exit
            int n = GetMenuItemCount(hFile);
            // The item is found by its id because its position depends on what else the File menu
            // holds.
            for (int i = 0; i + 1 < n; i++)
                if (GetMenuItemID(hFile, i) == IDM_FILE_TOOL) { EXPECT_EQ(GetMenuItemID(hFile, i + 1), (UINT)IDM_FILE_EXIT); }
        }
    }
    // without a command line the command only beeps
    WritePrivateProfileString("Tools", "Tool0", "NoSemicolon", GetIniFile());
    EXPECT_FALSE(RunTool());
    WritePrivateProfileString("Tools", "Tool0", NULL, GetIniFile());
    EXPECT_FALSE(RunTool());
    // a real program is started with the quoted path after its own arguments
    WritePrivateProfileString("Tools", "Tool0", "Shell;cmd.exe /c rem", GetIniFile());
    // The command does nothing and ends by itself, so the test can start a real program without
    // leaving it running.
    EXPECT_TRUE(RunTool());
    WritePrivateProfileString("Tools", "Tool0", NULL, GetIniFile());
}

// The setting belongs to the whole system and not to this program's ini file, so the old value is
// read first and put back at the end.
TEST_F(Menus, SendIsAddedWhenMailIsConfigured)
{
    HMENU hFile = Popup(0);
    char szOld[16];
    GetProfileString("MAIL", "MAPI", "", szOld, sizeof szOld);
    DeleteMenu(hFile, IDM_FILE_SEND, MF_BYCOMMAND);     // whatever the frame found at its creation
    WriteProfileString("MAIL", "MAPI", "0");
    AddSendMenuItem(m_frame->hwnd());
    EXPECT_EQ(GetMenuState(hFile, IDM_FILE_SEND, MF_BYCOMMAND), (UINT)-1);
    WriteProfileString("MAIL", "MAPI", "1");
    AddSendMenuItem(m_frame->hwnd());
    EXPECT_EQ(ItemText(hFile, IDM_FILE_SEND), "Sen&d...");
    AddSendMenuItem(m_frame->hwnd());       // once only
    int nSend = 0;
    // Each comparison adds 0 or 1, so the sum is the number of Send items; 2 would mean that the
    // second call had added another.
    for (int i = 0; i < GetMenuItemCount(hFile); i++) nSend += GetMenuItemID(hFile, i) == IDM_FILE_SEND;
    EXPECT_EQ(nSend, 1);
    WriteProfileString("MAIL", "MAPI", szOld[0] ? szOld : NULL);
}

} // namespace
