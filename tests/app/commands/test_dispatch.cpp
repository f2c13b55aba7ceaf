// The dispatcher's road: refused keys, the help request, escape mode, the
// Window menu's list, the commands that only beep, and who owns a command
// object at the end.
#include "audio/meters/audmeters.h"
#include <gtest/gtest.h>
#include <functional>
#include <stdio.h>
#include <string>
#include <vector>
#include "cmdtest.h"
#include "resource.h"
#include "core/editcmd.h"
#include "core/songfile.h"
#include "core/undo.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/dialogs/controls.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"
#include "mapviews/mapclasses.h"
#include "utilviews/faders/fadersview.h"
#include "utilviews/bigtime/bigtime.h"
#include "utilviews/sysx/sysxview.h"
#include "utilviews/playlist/playlist.h"
#include "support/modaldriver.h"
#include "support/tempdirs.h"
#include "app/frame/statusline.h"
#include "shell/viewbase/viewproto.h"

namespace {

// Calls the frame's command handler directly, without the window procedure around it. TRUE means
// the handler dealt with the command, even by refusing it; FALSE leaves it to DefFrameProc.
class Dispatch : public CmdTest {
protected:
    BOOL Run(int id, UINT nNotify = 0) { return FrameOnCommand(m_frame->hwnd(), id, NULL, nNotify); }
};

// Exit shows itself as a WM_CLOSE posted to the frame, so counting those messages tells whether it
// ran. Run returns TRUE in both cases and cannot tell them apart.
TEST_F(Dispatch, ARefusedKeyDoesNothing)
{
    g_bPlaying = TRUE;      // Exit is refused while playing
    // Empties the queue first, so that the later counts hold only what the Exit commands posted.
    DrainMessages(m_frame->hwnd(), WM_CLOSE);
    EXPECT_TRUE(Run(IDM_FILE_EXIT, CMDNOTIFY_ACCEL));
    EXPECT_TRUE(Run(IDM_FILE_EXIT, 0));     // nor does the same command posted by other code
    EXPECT_EQ(DrainMessages(m_frame->hwnd(), WM_CLOSE), 0);
    g_bPlaying = FALSE;
    EXPECT_TRUE(Run(IDM_FILE_EXIT, 0));
    // The message is taken off the queue here and never dispatched, so the frame stays open for
    // the rest of the test.
    EXPECT_EQ(DrainMessages(m_frame->hwnd(), WM_CLOSE), 1);

    m_pSel->bEmpty = TRUE;
    EXPECT_TRUE(Run(IDM_SEL_BYFILTER, CMDNOTIFY_ACCEL));    // disabled: not even asked
    EXPECT_EQ(m_pSel->nByFilter, 0);
}

// Keys and bindings (the key mark), commands sent or posted by other code, and
// those a control posts with its handle all meet the enabling test: a greyed
// command runs by none of them, an enabled one by all.
TEST_F(Dispatch, EveryRoadAsksTheEnablingTestFirst)
{
    // Five roads times eight cases make 40 runs. Each sets its own state, takes a count, sends the
    // command and compares the growth of the count with 1 or 0.
    HWND hwndFrame = m_frame->hwnd();
    // The order must match s_apszRoads, which is indexed by these values when a failure is
    // reported.
    enum Road { SENT, SENT_KEY, POSTED, POSTED_KEY, POSTED_BY_CONTROL };
    static const char* const s_apszRoads[] = { "sent", "sent key", "posted", "posted key", "posted by a control" };
    // Cancels each dialog that opens; otherwise the enabled History case would wait in its modal
    // loop. What it has seen also serves as the count for the dialog commands.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // what each case counts as "it ran"
    auto dialogs = [&] { return (int)driver.seen.size(); };
    auto byFilter = [&] { return m_pSel->nByFilter; };
    auto selectAll = [&] { return m_pSel->nSelectAll; };
    // Every case that depends on the selection or history sets it anew, because earlier ones
    // change it: Select All, for example, clears bEmpty and would turn "nothing selected" into a
    // selection.
    const struct {
        const char* pszWhat;
        int id;
        std::function<void()> set;
        std::function<int()> count;
        BOOL bEnabled;
    } aCases[] = {
        { "History, nothing to undo", IDM_EDIT_HISTORY, [&] { ClearUndoHistory(); }, dialogs, FALSE },
        { "History, one to undo", IDM_EDIT_HISTORY, [&] { ClearUndoHistory(); RunEditCmd(new CTestCmd(TRUE, TRUE)); },
          dialogs, TRUE },
        { "Send, untitled and unchanged", IDM_FILE_SEND, [&] { g_nChanges = 0; }, dialogs, FALSE },
        { "By Filter, nothing selected", IDM_SEL_BYFILTER, [&] { m_pSel->bEmpty = TRUE; m_pSel->bByFilter = TRUE; },
          byFilter, FALSE },
        { "By Filter, not by filter", IDM_SEL_BYFILTER, [&] { m_pSel->bEmpty = FALSE; m_pSel->bByFilter = FALSE; },
          byFilter, FALSE },
        { "By Filter", IDM_SEL_BYFILTER, [&] { m_pSel->bEmpty = FALSE; m_pSel->bByFilter = TRUE; m_pSel->bFilterEmpties = FALSE; },
          byFilter, TRUE },
        { "All, frame disabled", IDM_SEL_ALL, [&] { EnableWindow(hwndFrame, FALSE); }, selectAll, FALSE },
        { "All", IDM_SEL_ALL, [] {}, selectAll, TRUE },
    };
    for (int road = SENT; road <= POSTED_BY_CONTROL; road++) {
        for (const auto& c : aCases) {
            // Must come before set(), since one case disables the frame there.
            EnableWindow(hwndFrame, TRUE);
            c.set();
            // The counters are never reset between runs, so only the difference belongs to this
            // one. On the second road "All" may go from 1 to 2, which is still one run.
            int nBefore = c.count();
            WORD wNotify = road == SENT_KEY || road == POSTED_KEY ? CMDNOTIFY_ACCEL : 0;
            // A nonzero lParam is what marks a command as coming from a control; the MDI client
            // serves as a handle that surely exists.
            LPARAM lCtl = road == POSTED_BY_CONTROL ? (LPARAM)g_hwndMDIClient : 0;
            if (road == SENT || road == SENT_KEY) {
                SendMessage(hwndFrame, WM_COMMAND, MAKEWPARAM(c.id, wNotify), lCtl);
            } else {
                // A posted command has not run when PostMessage returns. The queue is pumped
                // before the count is read, and while the frame is still in the state the case set
                // up.
                PostMessage(hwndFrame, WM_COMMAND, MAKEWPARAM(c.id, wNotify), lCtl);
                CTestFrame::Pump();
            }
            EnableWindow(hwndFrame, TRUE);
            EXPECT_EQ(c.count() - nBefore, c.bEnabled ? 1 : 0) << c.pszWhat << ", " << s_apszRoads[road];
        }
    }
    // The enabled History case leaves its command in the history, which owns it until it is
    // cleared.
    ClearUndoHistory();
    g_nChanges = 0;
    EXPECT_FALSE(driver.bWatchdogFired);
}

// The context follows each command through the handler: it becomes the command's id when the
// command is handled here, and 0 when the command is passed on.
TEST_F(Dispatch, TheHelpContextIsTheCommandBeingRun)
{
    // Starts from 0, so that the id found afterwards can only have been set by this run.
    SetHelpContext(0);
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_EQ(GetHelpContext(), (UINT)IDM_SEL_ALL);
    EXPECT_EQ(m_pSel->nSelectAll, 1);
    // the Window menu's views belong to DefFrameProc, with no help context
    EXPECT_FALSE(Run(IDM_WINDOW_FIRSTCHILD));
    EXPECT_EQ(GetHelpContext(), 0u);
}

// Sent as WM_COMMAND rather than through Run: the handler returns FALSE for these ids, and the
// activation happens in DefFrameProc, which only the frame's window procedure reaches.
TEST_F(Dispatch, TheWindowListActivatesItsViewThroughTheFrame)
{
    TestViewAnswers other;
    HWND hwndOther = OpenView(&other);
    ASSERT_TRUE(hwndOther);
    // The newest view is active at first, so activating the first entry is a visible change.
    ASSERT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwndOther);
    // the first view made is the list's first entry
    SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_WINDOW_FIRSTCHILD, 0);
    EXPECT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), m_hwndView);
    // Entries are numbered from IDM_WINDOW_FIRSTCHILD in order of creation: +0 is the fixture's
    // view, +1 the one made here. The key mark must not keep the id from DefFrameProc.
    SendMessage(m_frame->hwnd(), WM_COMMAND, MAKEWPARAM(IDM_WINDOW_FIRSTCHILD + 1, CMDNOTIFY_ACCEL), 0);
    EXPECT_EQ((HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hwndOther);
}

// At file scope because the dialog hook is a plain function and cannot capture a test's locals.
// Each test that uses it clears it first.
static std::vector<BOOL> s_fileDialogs;     // bSave of every file dialog asked for
// Returns FALSE, as the system's file dialogs do on Cancel, so the command ends without a file
// name.
static BOOL CancelFileDialog(OPENFILENAME*, BOOL bSave)
{
    s_fileDialogs.push_back(bSave);
    return FALSE;
}

// Shows that Open and Save As both ask through the replaceable dialog function, so no real file
// dialog appears. The driver cancels any other box on the way.
TEST_F(Dispatch, FileCommandsGoTheirDialogRoad)
{
    g_nChanges = 0;
    s_fileDialogs.clear();
    SetFileDialogFunc(CancelFileDialog);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    EXPECT_TRUE(Run(IDM_FILE_OPEN, CMDNOTIFY_ACCEL));
    EXPECT_TRUE(Run(IDM_FILE_SAVEAS, CMDNOTIFY_ACCEL));
    // The hook is global and would otherwise stay in force for later tests.
    SetFileDialogFunc(NULL);
    // The order counts: Open asks first with bSave FALSE, then Save As with TRUE.
    EXPECT_EQ(s_fileDialogs, (std::vector<BOOL>{ FALSE, TRUE }));
    EXPECT_FALSE(driver.bWatchdogFired);
}

// the script file that the open dialog answers, and the filter it was asked with
static std::string s_sScriptPath, s_sScriptFilter;
// Answers as if the user had picked s_sScriptPath. The copy is bounded by the caller's nMaxFile. A
// filter is a list of strings separated by null characters, and the std::string keeps just the
// first, the description.
static BOOL ChooseScriptFile(OPENFILENAME* pofn, BOOL)
{
    s_sScriptFilter = pofn->lpstrFilter ? pofn->lpstrFilter : "";
    lstrcpyn(pofn->lpstrFile, s_sScriptPath.c_str(), (int)pofn->nMaxFile);
    return TRUE;
}

// Edit > Run QEL Program (also Ctrl+F1) asks for a script file and runs it.
TEST_F(Dispatch, ARunScriptItemOnTheEditMenu)
{
    // Menu positions count from 0, so this is the second menu on the bar.
    HMENU hEdit = GetSubMenu(GetMenu(m_frame->hwnd()), 1);
    char sz[64] = "";
    // Whatever its name suggests, IDM_EDIT_NEVER is the id that carries the Run QEL Program item.
    // The text after the tab only displays the key.
    ASSERT_GT(GetMenuString(hEdit, IDM_EDIT_NEVER, sz, sizeof sz, MF_BYCOMMAND), 0);
    EXPECT_STREQ(sz, "Run QEL Progra&m...\tCtrl+F1");
    s_sScriptPath = TempTestDir("runscript") + "move.qel";
    FILE* pf = fopen(s_sScriptPath.c_str(), "wb");
    ASSERT_TRUE(pf);
    fputs("(= Now 480)\n", pf);
    fclose(pf);
    // Now starts at 0, so the 480 found later must come from the script. At 120 ticks a beat in
    // 4/4, 480 is 4 * 120, the start of the second bar.
    m_pSeq->SETNOW(0);
    SetFileDialogFunc(ChooseScriptFile);
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });     // no box is expected
    // chosen from the menu: the frame's WM_COMMAND with the item's id
    SendMessage(m_frame->hwnd(), WM_COMMAND, MAKEWPARAM(IDM_EDIT_NEVER, 0), 0);
    SetFileDialogFunc(NULL);
    EXPECT_EQ(s_sScriptFilter, "QEL");
    EXPECT_EQ(m_pSeq->m_lNow, 480);
    EXPECT_TRUE(driver.seen.empty());
}

// The request is good for one command: the first Run clears the flag and leaves the selection
// alone, the second runs as usual.
TEST_F(Dispatch, AHelpRequestShowsHelpInsteadOfRunning)
{
    g_bMenuHelpPending = TRUE;
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_FALSE(g_bMenuHelpPending);
    EXPECT_EQ(m_pSel->nSelectAll, 0);
    EXPECT_FALSE(FindWindow("MS_WINHELP", NULL));   // no help file here: no help program either
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    EXPECT_EQ(m_pSel->nSelectAll, 1);
}

// The command is swallowed: Run returns TRUE, so DefFrameProc does not get it either, yet nothing
// is selected.
TEST_F(Dispatch, EscapeModeIgnoresCommands)
{
    g_bEscapeMode = TRUE;
    EXPECT_TRUE(Run(IDM_SEL_ALL));
    // Cleared before the check, as the flag is global and would block commands in later tests.
    g_bEscapeMode = FALSE;
    EXPECT_EQ(m_pSel->nSelectAll, 0);
}

// Two keys meet the same disabled frame: Select All is refused, while the virtual piano command
// gets through and shows its report.
TEST_F(Dispatch, ADisabledFrameStillTakesTheVirtualPianoKey)
{
    EnableWindow(m_frame->hwnd(), FALSE);
    EXPECT_TRUE(Run(IDM_SEL_ALL, CMDNOTIFY_ACCEL));
    // there is no virtual piano beside the tests: its report proves the command ran
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EXPECT_TRUE(Run(IDM_RT_VIRTUALPIANO, CMDNOTIFY_ACCEL));
    EnableWindow(m_frame->hwnd(), TRUE);
    // Exactly one box: Select All showed none, and the piano command reported once.
    EXPECT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_EQ(m_pSel->nSelectAll, 0);
}

// Goes over the table twice: first to compare IsCommandUnavailable with each row, then to run the
// unavailable commands. The others are not run here, since they would do their real work or open
// dialogs.
TEST_F(Dispatch, CommandsOfMissingServicesOnlyBeep)
{
    // TRUE only where the service is not in the program at all
    static const struct { int id; BOOL bUnavailable; } s_aCases[] = {
        { IDM_EDIT_TRANSPOSE, FALSE }, { IDM_EDIT_GROOVEQUANTIZE, FALSE }, { IDM_RT_STEPRECORD, FALSE }, { IDM_FILE_PRINTSETUP, FALSE },
        { IDM_TRACK_SOLO, FALSE }, { 873, FALSE }, { IDM_VIEW_STAFF, FALSE }, { IDM_VIEW_AUDIO, FALSE },
        { IDM_VIEW_CONTROLLERS, FALSE }, { IDM_VIEW_LYRICS, FALSE },
        { IDM_SET_CLOCK, FALSE }, { IDM_SET_METRONOME, FALSE }, { IDM_SET_TIMEBASE, FALSE },
        { IDM_SET_CHANNELFILTER, FALSE }, { IDM_SET_MIDIECHO, FALSE }, { IDM_SET_MIDIOUTPUT, FALSE },
        { IDM_SET_TYPEFILTER, FALSE }, { IDM_SET_CHANNELTABLE, FALSE }, { IDM_SET_TIMEFORMAT, FALSE },
        { IDM_SET_AUTOSAVE, FALSE }, { IDM_SET_MIDIDEVICES, FALSE }, { IDM_RT_PANIC, FALSE },
        { IDM_RT_RECORDMODE, FALSE }, { IDM_RT_AUTOSHUTTLE, FALSE }, { IDM_RT_REJECTLOOPTAKE, FALSE },
        { IDM_HELP_ABOUT, FALSE }, { IDM_SET_ASSIGNINSTRUMENTS, FALSE },
        { IDM_SEL_ALL, FALSE }, { IDM_FILE_EXIT, FALSE }, { IDM_EDIT_UNDO, FALSE },
        { IDM_SET_COLORS, FALSE }, { IDM_SET_KEYBINDINGS, FALSE }, { IDM_SET_INIFILES, FALSE },
        { IDM_EDIT_PASTESPECIAL, FALSE }, { IDM_WINDOW_FIRSTCHILD, FALSE },
        { IDM_FILE_PRINT, FALSE }, { IDM_FILE_PRINTPREVIEW, FALSE }, { IDM_VIEW_TEMPO, FALSE },
        { IDM_VIEW_BIGTIME, FALSE }, { IDM_VIEW_EVENTLIST, FALSE }, { IDM_VIEW_PIANOROLL, FALSE },
        { IDM_VIEW_AUDIOMETERS, FALSE }, { IDM_RT_UPDATEPATCHCACHE, FALSE }, { IDM_TRACK_UNSOLO, FALSE },
        { IDM_INSERT_WAVEFILE, FALSE }, { IDM_FILE_EXPORTWAVE, FALSE }, { IDM_FILE_COMPACTAUDIO, FALSE },
        { IDM_FILE_CLEANAUDIODISK, FALSE }, { IDM_AUDIO_REVERSE, FALSE }, { IDM_AUDIO_NORMALIZE, FALSE },
        { IDM_AUDIO_EXTRACTTIMING, FALSE }, { IDM_AUDIO_COMBINE, FALSE }, { IDM_AUDIO_CROSSFADE, FALSE },
        { IDM_AUDIO_FADE + 1, TRUE },       // a free id among the audio commands
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(IsCommandUnavailable(c.id), c.bUnavailable) << c.id;
    // Would cancel a box if one came up, so a failure shows in driver.seen instead of hanging the
    // test.
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    for (const auto& c : s_aCases)
        if (c.bUnavailable) { EXPECT_TRUE(Run(c.id)) << c.id; }
    EXPECT_TRUE(driver.seen.empty());       // nothing is shown
}

// The view is first queried with wParam 0, which the test view answers from bCanPrint and does not
// record. Only real requests reach the prints list.
TEST_F(Dispatch, PrintAndPreviewAskTheActiveView)
{
    m_answers.bCanPrint = TRUE;
    EXPECT_TRUE(Run(IDM_FILE_PRINTPREVIEW, CMDNOTIFY_ACCEL));
    EXPECT_TRUE(Run(IDM_FILE_PRINT));
    // Preview arrives as 2 and Print as 1, in the order they were run.
    EXPECT_EQ(m_answers.prints, (std::vector<WPARAM>{ 2, 1 }));
    m_answers.bCanPrint = FALSE;        // greyed: the view is not asked to print
    EXPECT_TRUE(Run(IDM_FILE_PRINT));
    EXPECT_TRUE(Run(IDM_FILE_PRINTPREVIEW, CMDNOTIFY_ACCEL));
    EXPECT_EQ(m_answers.prints.size(), 2u);
}

// An MDI child must pass unhandled messages to DefMDIChildProc rather than DefWindowProc, or
// activation and maximising do not work.
static LRESULT CALLBACK SingleViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// the view's class as the program registers it, when this program has not
static void EnsureViewClass(LPCSTR pszClass, WNDPROC pfnProc = SingleViewProc)
{
    // A class that is already registered is left as it is, so pfnProc matters only when the class
    // is new to this module.
    WNDCLASS wc = {};
    if (GetClassInfo(GetModuleHandle(NULL), pszClass, &wc))
        return;
    wc.lpfnWndProc = pfnProc;
    wc.hInstance = GetModuleHandle(NULL);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    // A system colour index used as a brush needs 1 added, since index 0 would otherwise read as
    // no brush.
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = pszClass;
    RegisterClass(&wc);
}

// Walks the direct children of the MDI client, minimised ones included. Class names are compared
// without case; GetClassName cuts a name at 31 characters here, far more than the longest in the
// table below, which has 8.
static int CountViewsOfClass(LPCSTR pszClass)
{
    int n = 0;
    char sz[32];
    for (HWND hwnd = GetWindow(g_hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (GetClassName(hwnd, sz, sizeof sz) && !lstrcmpi(sz, pszClass)) n++;
    return n;
}

// Asks the MDI client itself. This can differ from g_hwndActiveView, which the fixture sets by
// hand.
static HWND ActiveView() { return (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0); }

// An open single-instance view is activated, or restored when minimised; no
// second one is made. Without one the opener runs: a view that exists opens,
// the others make none yet.
TEST_F(Dispatch, ASingleInstanceViewComesForwardInsteadOfASecond)
{
    // Each row pairs a command with its window class and real window procedure. A NULL procedure
    // would mean that the command opens nothing, and the test would then create the view itself.
    static const struct { int id; const char* pszClass; WNDPROC pfnReal; } s_aViews[] = {
        { IDM_VIEW_TEMPO, "TEMPO.1", TempoViewWndProc }, { IDM_VIEW_METERKEY, "METER.1", MeterViewWndProc },
        { IDM_VIEW_MARKERS, "MV.1", MarkersViewWndProc },
        { IDM_VIEW_FADERS, "FV.1", FadersWndProc }, { IDM_VIEW_PLAYLIST, "PL.1", PlayListWndProc }, { IDM_VIEW_SYSX, "SYSX.1", SysxViewWndProc },
        { IDM_VIEW_BIGTIME, "BIGDIG.1", BigTimeWndProc }, { IDM_VIEW_AUDIOMETERS, "AM.1", AudioMetersWndProc },
    };
    CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
    // the views that exist, with their panes and tool buttons
    HINSTANCE hInst = GetModuleHandle(NULL);
    // All classes must exist before the first command runs, because creating a window of an
    // unregistered class fails, and that includes the child controls of a view.
    RegisterChkBitClass(hInst);
    RegisterTempoViewClasses(hInst);
    RegisterMeterViewClass(hInst);
    RegisterMarkersViewClass(hInst);
    RegisterFadersViewClass(hInst);
    RegisterBigTimeViewClass(hInst);
    RegisterSysxViewClass(hInst);
    RegisterPlayListViewClass(hInst);
    RegisterAudioMeterClass(hInst);
    for (const auto& v : s_aViews) {
        EnsureViewClass(v.pszClass, v.pfnReal ? v.pfnReal : SingleViewProc);
        // Starting from none, the count of 1 after the command shows that the command made the
        // view.
        ASSERT_EQ(CountViewsOfClass(v.pszClass), 0) << v.pszClass;
        EXPECT_TRUE(Run(v.id, CMDNOTIFY_ACCEL));
        HWND hwnd = NULL;
        if (v.pfnReal) {
            ASSERT_EQ(CountViewsOfClass(v.pszClass), 1) << v.pszClass;
            // A newly opened view is the active one, which gives its handle without a search.
            hwnd = ActiveView();
        } else {
            EXPECT_EQ(CountViewsOfClass(v.pszClass), 0) << v.pszClass;
            MDICREATESTRUCT mcs = {};
            mcs.szClass = v.pszClass;
            mcs.szTitle = v.pszClass;
            mcs.hOwner = GetModuleHandle(NULL);
            mcs.x = mcs.y = 0;
            mcs.cx = 200;
            mcs.cy = 150;
            hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
        }
        ASSERT_TRUE(hwnd) << v.pszClass;
        // Another view has to be in front, or the activation checked next could pass without the
        // command doing anything.
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwndView, 0);
        ASSERT_EQ(ActiveView(), m_hwndView);
        EXPECT_TRUE(Run(v.id, CMDNOTIFY_ACCEL));
        EXPECT_EQ(ActiveView(), hwnd) << v.pszClass << " activated";

        // Minimised first and then put behind the test view. Activating the other view must leave
        // this one an icon, which the assertion confirms before the command is asked to restore
        // it.
        ShowWindow(hwnd, SW_MINIMIZE);
        SendMessage(g_hwndMDIClient, WM_MDIACTIVATE, (WPARAM)m_hwndView, 0);
        ASSERT_TRUE(IsIconic(hwnd));
        EXPECT_TRUE(Run(v.id));
        EXPECT_FALSE(IsIconic(hwnd)) << v.pszClass << " restored";
        // Still one after three runs of the command: opened, activated, restored.
        EXPECT_EQ(CountViewsOfClass(v.pszClass), 1) << v.pszClass;
        // Goes through the MDI client so that it drops the view from its list and activates
        // another. The next row then starts without this view.
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    }
    EXPECT_TRUE(driver.seen.empty());
}

// Each option is checked in memory and in the ini file, as the command has to write the new value
// at once.
TEST_F(Dispatch, ViewOptionsToggleAndAreWritten)
{
    BOOL bAuto = g_bWinAutoActivate, bDos = g_bDosViewKeys;
    EXPECT_TRUE(Run(IDM_VIEW_AUTOACTIVATE));
    EXPECT_EQ(g_bWinAutoActivate, !bAuto);
    // The two settings are opposites and one command changes both. If auto-activate was 1, it
    // becomes 0 and the first-click setting becomes 1, the old value of the other.
    EXPECT_EQ(g_bWinEat1stClick, bAuto);
    // The default of -1 matches neither 0 nor 1, so a key that was never written fails the check.
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "WinAutoActivate", -1, GetIniFile()), !bAuto ? 1 : 0);
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "WinEat1stClick", -1, GetIniFile()), bAuto ? 1 : 0);
    EXPECT_TRUE(Run(IDM_VIEW_DOSKEYS));
    EXPECT_EQ(g_bDosViewKeys, !bDos);
    EXPECT_EQ(GetPrivateProfileInt("WinMolv", "DosViewKeys", -1, GetIniFile()), !bDos ? 1 : 0);
    // A second run of each toggle puts the globals back for later tests and writes the old values
    // to the ini file again.
    Run(IDM_VIEW_AUTOACTIVATE);
    Run(IDM_VIEW_DOSKEYS);
    EXPECT_EQ(g_bWinAutoActivate, bAuto);
    EXPECT_EQ(g_bDosViewKeys, bDos);
}

// RunEditCmd takes over the object it is given. Only a command that ran and can be undone passes
// to the history; in the other cases it is deleted before the call returns.
TEST_F(Dispatch, ACommandObjectEndsInTheHistoryOrIsDeleted)
{
    static const struct { BOOL bInvokeOk, bUndoable; bool bKept; } s_aCases[] = {
        { FALSE, FALSE, false },    // cancelled
        { FALSE, TRUE, false },     // cancelled before it did anything
        { TRUE, FALSE, false },     // ran, cannot be undone (as Copy)
        { TRUE, TRUE, true },
    };
    for (const auto& c : s_aCases) {
        ClearUndoHistory();
        bool bDeleted = false;
        // The destructor sets bDeleted, which lives outside the object, so it can be read after
        // the command is gone.
        CTestCmd* pCmd = new CTestCmd(c.bInvokeOk, c.bUndoable, &bDeleted);
        RunEditCmd(pCmd);
        // In the second case bUndoable is TRUE but Invoke fails before it sets the state to done,
        // so the command is not kept.
        EXPECT_EQ(!bDeleted, c.bKept) << c.bInvokeOk << c.bUndoable;
        EXPECT_EQ(GetUndoCount(), c.bKept ? 1 : 0);
        if (c.bKept) {
            // The pointer is used only in the kept case; in the others the object no longer
            // exists.
            EXPECT_EQ(GetUndoEntry(0), pCmd);
            EXPECT_EQ(pCmd->m_pSel, m_pSel);        // it ran on the active selection
            ClearUndoHistory();                     // the history deletes what it owns
            EXPECT_TRUE(bDeleted);
        }
    }
    RunEditCmd(nullptr);    // a failed allocation: nothing happens
    EXPECT_EQ(GetUndoCount(), 0);
}

// The view answers the selection query with 0. With both flags TRUE the command would enter the
// history if it were invoked, so its deletion and the empty history show that it was stopped
// before that.
TEST_F(Dispatch, ACommandObjectWithoutASelectionIsDeletedUnrun)
{
    m_answers.pSel = nullptr;
    bool bDeleted = false;
    CTestCmd* pCmd = new CTestCmd(TRUE, TRUE, &bDeleted);
    RunEditCmd(pCmd);
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(GetUndoCount(), 0);
}

// The position counts the commands that are currently done: 1 after the run, 0 after Undo, 1 after
// Redo. The entry itself stays in the history throughout.
TEST_F(Dispatch, UndoAndRedoRunThroughTheHistory)
{
    bool bDeleted = false;
    RunEditCmd(new CTestCmd(TRUE, TRUE, &bDeleted));
    ASSERT_EQ(GetUndoPosition(), 1);
    EXPECT_TRUE(Run(IDM_EDIT_UNDO, CMDNOTIFY_ACCEL));
    EXPECT_EQ(GetUndoPosition(), 0);
    // Refused, yet Run still returns TRUE, so only the unchanged position shows that nothing
    // happened.
    EXPECT_TRUE(Run(IDM_EDIT_UNDO, CMDNOTIFY_ACCEL));      // nothing left: refused
    EXPECT_EQ(GetUndoPosition(), 0);
    EXPECT_TRUE(Run(IDM_EDIT_REDO, CMDNOTIFY_ACCEL));
    EXPECT_EQ(GetUndoPosition(), 1);
    // Undo must not delete the object, because Redo calls it again. It ends only when the history
    // is cleared.
    EXPECT_FALSE(bDeleted);
    ClearUndoHistory();
    EXPECT_TRUE(bDeleted);
}

} // namespace
