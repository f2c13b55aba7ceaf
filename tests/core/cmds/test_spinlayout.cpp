// The spin buttons the field dialogs put beside their typed edits: each one
// stays clear of every label, edit and button, and inside its group.
#include "cmdtest.h"
#include <functional>
#include "core/clipselection.h"
#include "core/cmds/fitcmds.h"
#include "core/cmds/groovequantizecmd.h"
#include "core/cmds/lengthcmd.h"
#include "core/cmds/quantizecmd.h"
#include "core/cmds/seriescmd.h"
#include "core/cmds/slidecmd.h"
#include "core/cmds/splitcmd.h"
#include "core/cmds/transposecmd.h"
#include "core/cmds/velocityscalecmd.h"
#include "support/modaldriver.h"
#include "support/spinlayout.h"

namespace {

using SpinLayout = CmdTest;

TEST_F(SpinLayout, SpinButtonsCoverNoOtherControl)
{
    // The spin class has to be there before a dialog opens, so a failure ends the test here.
    ASSERT_TRUE(EnsureSpinClass());
    CSEQ* s = MakeSong(2, 1, 3);
    CClipSelection* pSel = new CClipSelection(s);
    pSel->SelectAll();
    Use(s, pSel);
    // Each lambda builds its own command, so no dialog starts with values left by another. The
    // selection is looked up when the lambda runs, after Use has set it.
    const struct { const char* pszCaption; std::function<void()> run; } aCases[] = {
        { "Length", [&] { CLengthCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Quantize", [&] { CQuantizeCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Slide", [&] { CSlideCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Transpose", [&] { CTransposeCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Velocity Scale", [&] { CVelocityScaleCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Fit to Time", [&] { CFitToTimeCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Groove Quantize", [&] { CGrooveQuantizeCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Insert Series of Controllers", [&] { CControlFillCmd cmd; cmd.Invoke(m_pSel.get()); } },
        { "Split Clips", [&] { CSplitClipsCmd cmd; cmd.Invoke(m_pSel.get()); } },
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszCaption);
        // A new driver per case makes seen hold the dialogs of this case alone. Cancel ends the
        // dialog before the command edits anything, which the comparison with m_sBefore confirms.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        c.run();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, c.pszCaption);
        // The check works on the controls recorded in seen, since the dialog itself is closed by
        // now.
        ExpectSpinsClear(driver.seen[0]);
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

} // namespace
