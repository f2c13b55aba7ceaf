// The commands' dialogs as a person sees them: each one shown on the test
// display, captured, and cancelled without a change.
#include "cmdtest.h"
#include <functional>
#include "core/clipselection.h"
#include "core/cmds/seriescmd.h"
#include "core/cmds/splitcmd.h"
#include "core/cmds/trackclonecmd.h"
#include "core/cmds/trackportcmd.h"
#include "core/cmds/tracksortcmd.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"

namespace {

using CmdDialogs = CmdTest;

TEST_F(CmdDialogs, EachDialogShowsAndCancels)
{
    CSEQ* s = MakeSong(2, 1, 3);
    CClipSelection* pSel = new CClipSelection(s);
    pSel->SelectAll();
    Use(s, pSel);
    // Each row holds the screenshot name, the expected caption and a call that opens the dialog.
    // std::function lets rows that capture the fixture stand beside rows that capture nothing.
    const struct { const char* pszShot; const char* pszCaption; std::function<void()> run; } aCases[] = {
        { "split", "Split Clips", [&] { CSplitClipsCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "series", "Insert Series of Controllers", [&] { CControlFillCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "port", "Port", [&] { CTrackPortCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "clone", "Clone", [] { TrackCloneCmd(1, nullptr, nullptr); } },
        { "sort", "Sort Tracks", [] { TrackSortCmd(); } },
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszShot);
        // Runs inside the dialog's own message loop. RDW_UPDATENOW with RDW_ALLCHILDREN paints the
        // window and its controls at once, so the screenshot does not catch a half-drawn dialog;
        // the cancel is posted last.
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            ShowWindow(h, SW_SHOW);
            RedrawWindow(h, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            SaveScreenshot(c.pszShot, h);
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        c.run();
        // An assertion rather than an expectation, because the lines below index seen[0].
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_EQ(c.pszCaption, driver.seen[0].sCaption);
        // every button inside the dialog and on show
        for (int id : { IDOK, IDCANCEL, 32536 }) {
            // The right and bottom edges are compared with the client area, so a button cut off by
            // a dialog that is too small fails here.
            const SeenControl* p = driver.seen[0].Find(id);
            ASSERT_TRUE(p) << id;
            EXPECT_TRUE(p->dwStyle & WS_VISIBLE) << id;
            EXPECT_LE(p->rc.right, driver.seen[0].rcClient.right) << id;
            EXPECT_LE(p->rc.bottom, driver.seen[0].rcClient.bottom) << id;
        }
        // Cancelling must leave both the song text and the undo history as they were.
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(0, GetUndoCount());
    }
}

} // namespace
