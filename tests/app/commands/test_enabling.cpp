// The enabling table: what each rule looks at, the frame-disabled rule, and
// the snapshot taken from the real program state.
#include <gtest/gtest.h>
#include "cmdtest.h"
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "support/modaldriver.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/viewproto.h"

namespace {

// stopped, an event selection that is not empty, nothing else
CmdState Base()
{
    // The empty braces set every member to zero, so a flag not named below starts as FALSE. A
    // table row then only has to turn on what its rule looks at.
    CmdState s = {};
    s.bSelection = TRUE;
    s.nSelKind = SELKIND_EVENTS;
    // Set here because the plain "By Filter" row has an empty setter and still expects TRUE; the
    // "clips" row takes this one flag away, and the "empty" row leaves it on and sets bSelEmpty
    // instead.
    s.bCanSelectByFilter = TRUE;
    return s;
}

// Works on CmdState values built in memory, with no frame or view. Neighbouring rows mostly differ
// in one flag, so together they pin down a rule: Extract is FALSE without paste, TRUE with it, and
// FALSE again with paste while playing, so it needs both a paste source and a stopped transport.
// When a rule changes, change its whole group of rows.
TEST(EnablingTable, EachRuleLooksAtItsOwnState)
{
    static const struct {
        const char* pszWhat;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. A setter that captured a local would not compile here.
        void (*pfnSet)(CmdState&);
        // Signed, since the table also asks about -1 and 0. Neither names a command and both must
        // come out as disabled.
        int id;
        BOOL bEnabled;
    } s_aCases[] = {
        { "stopped: New", [](CmdState&) {}, IDM_FILE_NEW, TRUE },
        { "playing: New", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_FILE_NEW, FALSE },
        { "playing: Exit", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_FILE_EXIT, FALSE },
        { "playing: recent file", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_FILE_RECENT2, FALSE },
        { "playing: Tools", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_FILE_TOOL, FALSE },
        { "playing: Play List", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_VIEW_PLAYLIST, FALSE },
        { "playing: Tempo view", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_VIEW_TEMPO, TRUE },
        { "playing: Cascade", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_WINDOW_CASCADE, TRUE },
        { "playing: virtual piano", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_RT_VIRTUALPIANO, TRUE },
        { "Extract without paste", [](CmdState&) {}, IDM_FILE_EXTRACT, FALSE },
        { "Extract with paste", [](CmdState& s) { s.bPasteAvailable = TRUE; }, IDM_FILE_EXTRACT, TRUE },
        { "Extract with paste, playing", [](CmdState& s) { s.bPasteAvailable = TRUE; s.bPlaying = TRUE; }, IDM_FILE_EXTRACT, FALSE },
        { "Print: view cannot", [](CmdState&) {}, IDM_FILE_PRINT, FALSE },
        { "Print Preview: view can", [](CmdState& s) { s.bViewCanPrint = TRUE; }, IDM_FILE_PRINTPREVIEW, TRUE },
        { "Print: view can, playing", [](CmdState& s) { s.bViewCanPrint = TRUE; s.bPlaying = TRUE; }, IDM_FILE_PRINT, FALSE },
        { "Send: untitled unchanged", [](CmdState&) {}, IDM_FILE_SEND, FALSE },
        { "Send: has a name", [](CmdState& s) { s.bSongHasName = TRUE; }, IDM_FILE_SEND, TRUE },
        { "Reject take: stopped with loop", [](CmdState& s) { s.bShuttleLoop = TRUE; }, IDM_RT_REJECTLOOPTAKE, FALSE },
        { "Reject take: playing with loop", [](CmdState& s) { s.bShuttleLoop = TRUE; s.bPlaying = TRUE; }, IDM_RT_REJECTLOOPTAKE, TRUE },
        { "Reject take: playing, no loop", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_RT_REJECTLOOPTAKE, FALSE },
        { "Patch cache not needed", [](CmdState&) {}, IDM_RT_UPDATEPATCHCACHE, FALSE },
        { "Patch cache needed, playing", [](CmdState& s) { s.bNeedsPatchCache = TRUE; s.bPlaying = TRUE; }, IDM_RT_UPDATEPATCHCACHE, TRUE },
        { "By Filter", [](CmdState&) {}, IDM_SEL_BYFILTER, TRUE },
        { "By Filter: empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, IDM_SEL_BYFILTER, FALSE },
        { "By Filter: clips", [](CmdState& s) { s.bCanSelectByFilter = FALSE; }, IDM_SEL_BYFILTER, FALSE },
        { "Transpose without events", [](CmdState&) {}, IDM_EDIT_TRANSPOSE, FALSE },
        { "Transpose with events", [](CmdState& s) { s.bHasEvents = TRUE; }, IDM_EDIT_TRANSPOSE, TRUE },
        { "Normalize with events, playing", [](CmdState& s) { s.bHasEvents = TRUE; s.bPlaying = TRUE; }, IDM_AUDIO_NORMALIZE, TRUE },
        { "Series of controllers with events", [](CmdState& s) { s.bHasEvents = TRUE; }, IDM_INSERT_CONTROLLERS, TRUE },
        { "Fit to Time with events only", [](CmdState& s) { s.bHasEvents = TRUE; }, IDM_EDIT_FITTOTIME, FALSE },
        { "Fit to Time with clips", [](CmdState& s) { s.bHasClips = TRUE; }, IDM_EDIT_FITTOTIME, TRUE },
        { "Undo", [](CmdState& s) { s.bCanUndo = TRUE; }, IDM_EDIT_UNDO, TRUE },
        { "Redo without redo", [](CmdState& s) { s.bCanUndo = TRUE; }, IDM_EDIT_REDO, FALSE },
        { "History with redo", [](CmdState& s) { s.bCanRedo = TRUE; }, IDM_EDIT_HISTORY, TRUE },
        { "History with nothing", [](CmdState&) {}, IDM_EDIT_HISTORY, FALSE },
        { "Copy events", [](CmdState&) {}, IDM_EDIT_COPY, TRUE },
        { "Cut clips", [](CmdState& s) { s.nSelKind = SELKIND_CLIPS; }, IDM_EDIT_CUT, TRUE },
        { "Copy, kind neither", [](CmdState& s) { s.nSelKind = SELKIND_OTHER; }, IDM_EDIT_COPY, FALSE },
        { "Copy, empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, IDM_EDIT_COPY, FALSE },
        { "Delete, kind neither", [](CmdState& s) { s.nSelKind = SELKIND_OTHER; }, IDM_EDIT_DELETE, TRUE },
        { "Delete, empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, IDM_EDIT_DELETE, FALSE },
        { "Paste", [](CmdState& s) { s.bPasteAvailable = TRUE; }, IDM_EDIT_PASTE, TRUE },
        { "Track Name with tracks", [](CmdState& s) { s.bHasTracks = TRUE; }, IDM_TRACK_NAME, TRUE },
        { "Track Pan without tracks", [](CmdState&) {}, IDM_TRACK_PAN, FALSE },
        { "Kill with tracks, playing", [](CmdState& s) { s.bHasTracks = TRUE; s.bPlaying = TRUE; }, IDM_TRACK_KILL, FALSE },
        { "Wipe with tracks", [](CmdState& s) { s.bHasTracks = TRUE; }, IDM_TRACK_WIPE, TRUE },
        { "Clone: current track", [](CmdState& s) { s.bCurrentTrackExists = TRUE; }, IDM_TRACK_CLONE, TRUE },
        { "Clone: no current track", [](CmdState&) {}, IDM_TRACK_CLONE, FALSE },
        { "Un-Solo: none soloed", [](CmdState&) {}, IDM_TRACK_UNSOLO, FALSE },
        { "Un-Solo: soloed", [](CmdState& s) { s.bTrackSoloed = TRUE; }, IDM_TRACK_UNSOLO, TRUE },
        { "Audio setup without hardware", [](CmdState&) {}, IDM_SET_AUDIO, FALSE },
        { "Audio setup with hardware", [](CmdState& s) { s.bAudioHardware = TRUE; }, IDM_SET_AUDIO, TRUE },
        { "clip Split: clip selection", [](CmdState& s) { s.nSelKind = SELKIND_CLIPS; s.bHasClips = TRUE; }, 872, TRUE },
        { "clip Name: events of clips", [](CmdState& s) { s.bHasClips = TRUE; }, 875, FALSE },
        { "a script file", [](CmdState&) {}, IDM_EDIT_NEVER, TRUE },
        { "a script file while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_EDIT_NEVER, FALSE },
        { "New while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_FILE_NEW, FALSE },
        { "Open while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_FILE_OPEN, FALSE },
        { "a recent file while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_FILE_RECENT2, FALSE },
        { "Exit while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_FILE_EXIT, FALSE },
        { "Save while a script runs", [](CmdState& s) { s.bScriptRunning = TRUE; }, IDM_FILE_SAVE, TRUE },
        { "id 0", [](CmdState&) {}, 0, FALSE },
        { "id -1", [](CmdState&) {}, -1, FALSE },
        { "Window list entry", [](CmdState& s) { s.bPlaying = TRUE; }, IDM_WINDOW_FIRSTCHILD, TRUE },
        { "no selection: Transpose", [](CmdState& s) { s = CmdState(); s.bHasEvents = TRUE; }, IDM_EDIT_TRANSPOSE, FALSE },
        { "no selection: Delete", [](CmdState& s) { s = CmdState(); }, IDM_EDIT_DELETE, FALSE },
        { "frame disabled: New", [](CmdState& s) { s.bFrameDisabled = TRUE; }, IDM_FILE_NEW, FALSE },
        { "frame disabled: Cascade", [](CmdState& s) { s.bFrameDisabled = TRUE; }, IDM_WINDOW_CASCADE, FALSE },
        { "frame disabled: Undo", [](CmdState& s) { s.bFrameDisabled = TRUE; s.bCanUndo = TRUE; }, IDM_EDIT_UNDO, FALSE },
        { "frame disabled: virtual piano", [](CmdState& s) { s.bFrameDisabled = TRUE; }, IDM_RT_VIRTUALPIANO, TRUE },
    };
    // The rows are independent of each other, so their order has no meaning and a new one can go
    // next to its relatives.
    for (const auto& c : s_aCases) {
        // A fresh state for each row keeps the flags of one case out of the next.
        CmdState s = Base();
        // The setter may change a flag or replace the state altogether. The "no selection" rows
        // assign CmdState(), which also drops the event selection from Base(), and for Transpose
        // then turn bHasEvents back on to show that events alone do not enable it.
        c.pfnSet(s);
        // A failure here does not stop the loop, so one run reports each wrong row, and the
        // printed text tells them apart.
        EXPECT_EQ(IsCmdEnabledIn(c.id, s), c.bEnabled) << c.pszWhat;
    }
}

// Adds nothing to CmdTest; it gives these tests a suite name of their own. They steer the result
// through the fixture's selection, sequencer and view answers and through the program's globals,
// then ask IsCommandEnabled with nothing but an id.
class EnablingState : public CmdTest {};

// the snapshot reads the active view's selection, the transport and the frame
TEST_F(EnablingState, FollowsTheActiveSelectionAndTheTransport)
{
    // The two IDM_TRACK_KILL rows differ only in bPlaying: FALSE while playing, TRUE when stopped.
    // The last row plays without this test having set up a shuttle loop, so Reject Loop Take stays
    // off.
    static const struct {
        int nKind; BOOL bEmpty, bTracks, bClips, bEvents, bPlaying;
        int id; BOOL bEnabled;
    } s_aCases[] = {
        { SELKIND_EVENTS, FALSE, FALSE, TRUE, TRUE, FALSE, IDM_EDIT_TRANSPOSE, TRUE },
        { SELKIND_EVENTS, TRUE, FALSE, FALSE, FALSE, FALSE, IDM_EDIT_TRANSPOSE, FALSE },
        { SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, FALSE, IDM_EDIT_COPY, TRUE },
        { SELKIND_OTHER, FALSE, FALSE, FALSE, FALSE, FALSE, IDM_EDIT_COPY, FALSE },
        { SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, FALSE, 872, TRUE },
        { SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, TRUE, IDM_TRACK_KILL, FALSE },
        { SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, FALSE, IDM_TRACK_KILL, TRUE },
        { SELKIND_CLIPS, FALSE, TRUE, TRUE, FALSE, TRUE, IDM_FILE_OPEN, FALSE },
        { SELKIND_EVENTS, FALSE, FALSE, FALSE, TRUE, TRUE, IDM_RT_REJECTLOOPTAKE, FALSE },
    };
    for (const auto& c : s_aCases) {
        // The selection object is shared by all passes and written in place, so all five fields
        // are set every time. A field left out would keep the value of the row before.
        m_pSel->nKind = c.nKind;
        m_pSel->bEmpty = c.bEmpty;
        m_pSel->bTracks = c.bTracks;
        m_pSel->bClips = c.bClips;
        m_pSel->bEvents = c.bEvents;
        // Also written when the row says FALSE, because a playing row may have come just before;
        // the second Kill row depends on that.
        g_bPlaying = c.bPlaying;
        // No state is passed in, so the call has to pick up what was just written. The message
        // prints the id, kind and transport because the rows have no names.
        EXPECT_EQ(IsCommandEnabled(c.id), c.bEnabled) << c.id << " kind " << c.nKind << " playing " << c.bPlaying;
    }
}

// Three questions about one command: loop set but stopped, loop set and playing, playing with part
// of the loop missing. Only the middle one may enable it.
TEST_F(EnablingState, RejectLoopTakeNeedsPlaybackAndTheFullLoop)
{
    // All three shuttle fields together make up the loop that this rule asks for.
    m_pSeq->m_shuttle.wStopAt = m_pSeq->m_shuttle.wRewindTo = m_pSeq->m_shuttle.wRestart = 1;
    EXPECT_FALSE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));     // stopped: greyed though looping is set
    g_bPlaying = TRUE;
    EXPECT_TRUE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));
    // Only one of the three fields is cleared and playback goes on, so the FALSE below comes from
    // wRestart alone and shows that a partial loop is not enough.
    m_pSeq->m_shuttle.wRestart = 0;
    EXPECT_FALSE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));
}

// Print and Print Preview share the same answer, which the test changes through m_answers while
// the view stays open.
TEST_F(EnablingState, PrintFollowsTheActiveViewsAnswer)
{
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINT));
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINTPREVIEW));
    // Nothing is reopened or refreshed after this; the next calls must ask the view again and not
    // remember the earlier no.
    m_answers.bCanPrint = TRUE;
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_PRINT));
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_PRINTPREVIEW));
    // bCanPrint is still TRUE at this point, so the FALSE below can only come from the missing
    // view.
    g_hwndActiveView = NULL;        // no active view answers nothing
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINT));
}

// Covers the change count and playback with the real state; the case of a song that has a name is
// in the table above.
TEST_F(EnablingState, SendNeedsChangesOrAFileName)
{
    g_nChanges = 0;
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_SEND));      // "(Untitled)" and unchanged
    g_nChanges = 1;
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_SEND));
    // The change count is still 1, so playback alone turns the command off again.
    g_bPlaying = TRUE;
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_SEND));
}

// Here the real window is disabled, where the table above only sets bFrameDisabled. It shows that
// the snapshot notices the window's own state.
TEST_F(EnablingState, ADisabledFrameLeavesOnlyTheVirtualPiano)
{
    // Gives Transpose events to work on. Without them it would be off for its own reason, its
    // check in the loop would prove nothing, and the last check would fail.
    m_pSel->bEvents = TRUE;
    EnableWindow(m_frame->hwnd(), FALSE);
    EXPECT_TRUE(IsCommandEnabled(IDM_RT_VIRTUALPIANO));
    // The ids come from different menus on purpose. Cascade and the Window list entries stay on
    // even during playback, so their FALSE here comes from the frame rule.
    for (int id : { IDM_FILE_NEW, IDM_EDIT_TRANSPOSE, IDM_SEL_ALL, IDM_WINDOW_CASCADE, IDM_HELP_CONTENTS,
                    IDM_WINDOW_FIRSTCHILD })
        EXPECT_FALSE(IsCommandEnabled(id)) << id;
    // The selection has not changed in between, so Transpose coming back shows that the disabled
    // window was the only thing in the way.
    EnableWindow(m_frame->hwnd(), TRUE);
    EXPECT_TRUE(IsCommandEnabled(IDM_EDIT_TRANSPOSE));
}

// The checks inside the box cannot run after MsgBoxOk, because that call returns only when the box
// is closed. The driver's step therefore samples three commands while the box is up and then posts
// the OK that ends it; the results are compared afterwards.
TEST_F(EnablingState, WhileAModalBoxIsUpOnlyTheVirtualPianoCounts)
{
    // Each variable starts with the opposite of the value expected below, so a step that never ran
    // would fail all three checks.
    BOOL bPiano = FALSE, bNew = TRUE, bAll = TRUE;
    // The driver has to exist before the box is opened. Its step writes to the locals by
    // reference, which works because they are declared first and outlive it.
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        bPiano = IsCommandEnabled(IDM_RT_VIRTUALPIANO);
        bNew = IsCommandEnabled(IDM_FILE_NEW);
        bAll = IsCommandEnabled(IDM_SEL_ALL);
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDOK));
    } });
    // The frame is passed as the owner, and a modal box keeps its owner disabled while it is up.
    // That is the state the frame-disabled rule reacts to.
    MsgBoxOk(m_frame->hwnd(), "modal", MB_ICONASTERISK, 0);
    // Exactly one dialog must have been met; otherwise the sampled values would not belong to this
    // box.
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_TRUE(bPiano);
    EXPECT_FALSE(bNew);
    EXPECT_FALSE(bAll);
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_NEW));        // the box is gone
}

} // namespace
