// The enabling table: what each rule looks at, the frame-disabled rule, and
// the snapshot taken from the real program state.
#include <gtest/gtest.h>
#include "cmdtest.h"
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/dispatch.h"
#include "shell/frame.h"
#include "shell/hooks.h"
#include "shell/modaldriver.h"
#include "shell/msgbox.h"
#include "shell/viewproto.h"

namespace {

// stopped, an event selection that is not empty, nothing else
CmdState Base()
{
    // Everything not set below is zero, so a table row only has to name what differs from this
    // state.
    CmdState s = {};
    s.bSelection = TRUE;
    s.nSelKind = SELKIND_EVENTS;
    // On from the start, so the By Filter rows can switch off one condition at a time: an empty
    // selection in one, this flag in another.
    s.bCanSelectByFilter = TRUE;
    return s;
}

// IsCmdEnabledIn gets its whole state as an argument, so the rules are checked without a frame, a
// view or the fixture.
TEST(EnablingTable, EachRuleLooksAtItsOwnState)
{
    static const struct {
        const char* pszWhat;
        // The lambdas capture nothing, which lets them convert to a plain function pointer. Each
        // edits the state it is given, and may replace it whole: the "no selection" rows assign
        // CmdState() and so drop the selection that Base() provides.
        void (*pfnSet)(CmdState&);
        // Ids are plain numbers here, including 0 and -1, which must simply come out disabled.
        int id;
        BOOL bEnabled;
    } s_aCases[] = {
        { "stopped: New", [](CmdState&) {}, 101, TRUE },
        { "playing: New", [](CmdState& s) { s.bPlaying = TRUE; }, 101, FALSE },
        { "playing: Exit", [](CmdState& s) { s.bPlaying = TRUE; }, 110, FALSE },
        { "playing: recent file", [](CmdState& s) { s.bPlaying = TRUE; }, 113, FALSE },
        { "playing: Tools", [](CmdState& s) { s.bPlaying = TRUE; }, 199, FALSE },
        { "playing: Play List", [](CmdState& s) { s.bPlaying = TRUE; }, 560, FALSE },
        { "playing: Tempo view", [](CmdState& s) { s.bPlaying = TRUE; }, 556, TRUE },
        { "playing: Cascade", [](CmdState& s) { s.bPlaying = TRUE; }, 722, TRUE },
        { "playing: virtual piano", [](CmdState& s) { s.bPlaying = TRUE; }, 210, TRUE },
        { "Extract without paste", [](CmdState&) {}, 106, FALSE },
        { "Extract with paste", [](CmdState& s) { s.bPasteAvailable = TRUE; }, 106, TRUE },
        { "Extract with paste, playing", [](CmdState& s) { s.bPasteAvailable = TRUE; s.bPlaying = TRUE; }, 106, FALSE },
        { "Print: view cannot", [](CmdState&) {}, 108, FALSE },
        { "Print Preview: view can", [](CmdState& s) { s.bViewCanPrint = TRUE; }, 107, TRUE },
        { "Print: view can, playing", [](CmdState& s) { s.bViewCanPrint = TRUE; s.bPlaying = TRUE; }, 108, FALSE },
        { "Send: untitled unchanged", [](CmdState&) {}, 198, FALSE },
        { "Send: has a name", [](CmdState& s) { s.bSongHasName = TRUE; }, 198, TRUE },
        { "Reject take: stopped with loop", [](CmdState& s) { s.bShuttleLoop = TRUE; }, 206, FALSE },
        { "Reject take: playing with loop", [](CmdState& s) { s.bShuttleLoop = TRUE; s.bPlaying = TRUE; }, 206, TRUE },
        { "Reject take: playing, no loop", [](CmdState& s) { s.bPlaying = TRUE; }, 206, FALSE },
        { "Patch cache not needed", [](CmdState&) {}, 208, FALSE },
        { "Patch cache needed, playing", [](CmdState& s) { s.bNeedsPatchCache = TRUE; s.bPlaying = TRUE; }, 208, TRUE },
        { "By Filter", [](CmdState&) {}, 309, TRUE },
        { "By Filter: empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, 309, FALSE },
        { "By Filter: clips", [](CmdState& s) { s.bCanSelectByFilter = FALSE; }, 309, FALSE },
        { "Transpose without events", [](CmdState&) {}, 513, FALSE },
        { "Transpose with events", [](CmdState& s) { s.bHasEvents = TRUE; }, 513, TRUE },
        { "Normalize with events, playing", [](CmdState& s) { s.bHasEvents = TRUE; s.bPlaying = TRUE; }, 455, TRUE },
        { "Series of controllers with events", [](CmdState& s) { s.bHasEvents = TRUE; }, 605, TRUE },
        { "Fit to Time with events only", [](CmdState& s) { s.bHasEvents = TRUE; }, 514, FALSE },
        { "Fit to Time with clips", [](CmdState& s) { s.bHasClips = TRUE; }, 514, TRUE },
        { "Undo", [](CmdState& s) { s.bCanUndo = TRUE; }, 501, TRUE },
        { "Redo without redo", [](CmdState& s) { s.bCanUndo = TRUE; }, 502, FALSE },
        { "History with redo", [](CmdState& s) { s.bCanRedo = TRUE; }, 503, TRUE },
        { "History with nothing", [](CmdState&) {}, 503, FALSE },
        { "Copy events", [](CmdState&) {}, 504, TRUE },
        { "Cut clips", [](CmdState& s) { s.nSelKind = SELKIND_CLIPS; }, 505, TRUE },
        { "Copy, kind neither", [](CmdState& s) { s.nSelKind = SELKIND_OTHER; }, 504, FALSE },
        { "Copy, empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, 504, FALSE },
        { "Delete, kind neither", [](CmdState& s) { s.nSelKind = SELKIND_OTHER; }, 520, TRUE },
        { "Delete, empty", [](CmdState& s) { s.bSelEmpty = TRUE; }, 520, FALSE },
        { "Paste", [](CmdState& s) { s.bPasteAvailable = TRUE; }, 506, TRUE },
        { "Track Name with tracks", [](CmdState& s) { s.bHasTracks = TRUE; }, 651, TRUE },
        { "Track Pan without tracks", [](CmdState&) {}, 664, FALSE },
        { "Kill with tracks, playing", [](CmdState& s) { s.bHasTracks = TRUE; s.bPlaying = TRUE; }, 666, FALSE },
        { "Wipe with tracks", [](CmdState& s) { s.bHasTracks = TRUE; }, 667, TRUE },
        { "Clone: current track", [](CmdState& s) { s.bCurrentTrackExists = TRUE; }, 665, TRUE },
        { "Clone: no current track", [](CmdState&) {}, 665, FALSE },
        { "Un-Solo: none soloed", [](CmdState&) {}, 670, FALSE },
        { "Un-Solo: soloed", [](CmdState& s) { s.bTrackSoloed = TRUE; }, 670, TRUE },
        { "Audio setup without hardware", [](CmdState&) {}, 815, FALSE },
        { "Audio setup with hardware", [](CmdState& s) { s.bAudioHardware = TRUE; }, 815, TRUE },
        { "clip Split: clip selection", [](CmdState& s) { s.nSelKind = SELKIND_CLIPS; s.bHasClips = TRUE; }, 872, TRUE },
        { "clip Name: events of clips", [](CmdState& s) { s.bHasClips = TRUE; }, 875, FALSE },
        { "the never-enabled key", [](CmdState&) {}, 516, FALSE },
        { "id 0", [](CmdState&) {}, 0, FALSE },
        { "id -1", [](CmdState&) {}, -1, FALSE },
        { "Window list entry", [](CmdState& s) { s.bPlaying = TRUE; }, 750, TRUE },
        { "no selection: Transpose", [](CmdState& s) { s = CmdState(); s.bHasEvents = TRUE; }, 513, FALSE },
        { "no selection: Delete", [](CmdState& s) { s = CmdState(); }, 520, FALSE },
        { "frame disabled: New", [](CmdState& s) { s.bFrameDisabled = TRUE; }, 101, FALSE },
        { "frame disabled: Cascade", [](CmdState& s) { s.bFrameDisabled = TRUE; }, 722, FALSE },
        { "frame disabled: Undo", [](CmdState& s) { s.bFrameDisabled = TRUE; s.bCanUndo = TRUE; }, 501, FALSE },
        { "frame disabled: virtual piano", [](CmdState& s) { s.bFrameDisabled = TRUE; }, 210, TRUE },
    };
    for (const auto& c : s_aCases) {
        // A fresh state for each row, so no flag carries over to the next. For "Extract with
        // paste, playing", Base() gives a stopped state, the setter turns on paste and playback,
        // and 106 must be FALSE although the row before it, with paste alone, gives TRUE.
        CmdState s = Base();
        c.pfnSet(s);
        EXPECT_EQ(IsCmdEnabledIn(c.id, s), c.bEnabled) << c.pszWhat;
    }
}

// IsCommandEnabled takes only an id and gathers the state itself, so these tests change the live
// objects instead: m_pSel, m_pSeq, m_answers, the globals and the frame window.
class EnablingState : public CmdTest {};

// the snapshot reads the active view's selection, the transport and the frame
TEST_F(EnablingState, FollowsTheActiveSelectionAndTheTransport)
{
    // Some rows differ in a single field to show which one decides. The two IDM_TRACK_KILL rows
    // have the same clip selection with tracks: playing gives FALSE, stopped gives TRUE. The last
    // row is playing but has no loop set, so rejecting a take stays disabled.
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
        // Every field of the row is written on each pass, so a row does not depend on the one
        // before it.
        m_pSel->nKind = c.nKind;
        m_pSel->bEmpty = c.bEmpty;
        m_pSel->bTracks = c.bTracks;
        m_pSel->bClips = c.bClips;
        m_pSel->bEvents = c.bEvents;
        g_bPlaying = c.bPlaying;
        EXPECT_EQ(IsCommandEnabled(c.id), c.bEnabled) << c.id << " kind " << c.nKind << " playing " << c.bPlaying;
    }
}

TEST_F(EnablingState, RejectLoopTakeNeedsPlaybackAndTheFullLoop)
{
    // The loop counts as set only when stopping, rewinding and restarting are all on.
    m_pSeq->m_shuttle.wStopAt = m_pSeq->m_shuttle.wRewindTo = m_pSeq->m_shuttle.wRestart = 1;
    EXPECT_FALSE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));     // stopped: greyed though looping is set
    g_bPlaying = TRUE;
    EXPECT_TRUE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));
    // Still playing, but with one of the three flags cleared the loop is no longer complete, and
    // that is enough to disable the command.
    m_pSeq->m_shuttle.wRestart = 0;
    EXPECT_FALSE(IsCommandEnabled(IDM_RT_REJECTLOOPTAKE));
}

TEST_F(EnablingState, PrintFollowsTheActiveViewsAnswer)
{
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINT));
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINTPREVIEW));
    // Only the view's answer changes here, and both print commands must follow it.
    m_answers.bCanPrint = TRUE;
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_PRINT));
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_PRINTPREVIEW));
    // The answer still says TRUE, so the refusal below comes from there being no active view to
    // ask.
    g_hwndActiveView = NULL;        // no active view answers nothing
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_PRINT));
}

TEST_F(EnablingState, SendNeedsChangesOrAFileName)
{
    g_nChanges = 0;
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_SEND));      // "(Untitled)" and unchanged
    // A single change is enough, even though the song still has no name.
    g_nChanges = 1;
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_SEND));
    // The change count stays at 1, so playback alone disables the command now.
    g_bPlaying = TRUE;
    EXPECT_FALSE(IsCommandEnabled(IDM_FILE_SEND));
}

TEST_F(EnablingState, ADisabledFrameLeavesOnlyTheVirtualPiano)
{
    // Gives Transpose the events it needs, so that the disabled frame is the only reason for its
    // refusal in the loop. The last check, with the frame enabled again, confirms this.
    m_pSel->bEvents = TRUE;
    EnableWindow(m_frame->hwnd(), FALSE);
    EXPECT_TRUE(IsCommandEnabled(IDM_RT_VIRTUALPIANO));
    // The ids come from different menus, because the frame rule must override each command's own
    // rule, even for those that otherwise stay enabled during playback, such as Cascade.
    for (int id : { IDM_FILE_NEW, IDM_EDIT_TRANSPOSE, IDM_SEL_ALL, IDM_WINDOW_CASCADE, IDM_HELP_CONTENTS, 750 })
        EXPECT_FALSE(IsCommandEnabled(id)) << id;
    EnableWindow(m_frame->hwnd(), TRUE);
    EXPECT_TRUE(IsCommandEnabled(IDM_EDIT_TRANSPOSE));
}

TEST_F(EnablingState, WhileAModalBoxIsUpOnlyTheVirtualPianoCounts)
{
    // Each starts as the opposite of the expected answer, so a callback that never runs cannot
    // pass the checks.
    BOOL bPiano = FALSE, bNew = TRUE, bAll = TRUE;
    // The driver calls this while the box is up, which is the only time the modal state can be
    // observed. Capturing by reference is fine because MsgBoxOk returns before these locals go out
    // of scope.
    CModalDriver driver({ [&](HWND hwnd, const SeenDialog&) {
        bPiano = IsCommandEnabled(IDM_RT_VIRTUALPIANO);
        bNew = IsCommandEnabled(IDM_FILE_NEW);
        bAll = IsCommandEnabled(IDM_SEL_ALL);
        // The same message a click on OK produces. It is posted, not sent, so this callback
        // returns before the box begins to close.
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hwnd, IDOK));
    } });
    // Does not return until the box has been closed, so the three answers are filled in by the
    // time they are checked.
    MsgBoxOk(m_frame->hwnd(), "modal", MB_ICONASTERISK, 0);
    // Stops here if no box was seen, since the answers below would then mean nothing.
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_FALSE(driver.bWatchdogFired);
    EXPECT_TRUE(bPiano);
    EXPECT_FALSE(bNew);
    EXPECT_FALSE(bAll);
    EXPECT_TRUE(IsCommandEnabled(IDM_FILE_NEW));        // the box is gone
}

} // namespace
