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
#include "shell/dialogs/controls.h"
#include "support/modaldriver.h"

namespace {

using SpinLayout = CmdTest;

bool Overlap(const RECT& a, const RECT& b)
{
    RECT r;
    return IntersectRect(&r, &a, &b) != 0;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

bool IsGroupBox(const SeenControl& c)
{
    return !lstrcmpi(c.sClass.c_str(), "Button") && (c.dwStyle & 0x0F) == BS_GROUPBOX;
}

void ExpectSpinsClear(const SeenDialog& d)
{
    int nSpins = 0;
    for (const SeenControl& spin : d.controls) {
        if (lstrcmpi(spin.sClass.c_str(), g_szSpinCtrlClass) || !(spin.dwStyle & WS_VISIBLE))
            continue;
        nSpins++;
        EXPECT_TRUE(Inside(spin.rc, d.rcClient)) << d.sCaption << ": a spin button leaves the dialog";
        for (const SeenControl& c : d.controls) {
            if (&c == &spin || !(c.dwStyle & WS_VISIBLE))
                continue;
            if (IsGroupBox(c)) {
                // a spin in a group stays wholly in it
                if (Overlap(spin.rc, c.rc)) {
                    EXPECT_TRUE(Inside(spin.rc, c.rc)) << d.sCaption << ": the spin at x " << spin.rc.left
                                                       << " crosses the group \"" << c.sText << "\"";
                }
                continue;
            }
            EXPECT_FALSE(Overlap(spin.rc, c.rc)) << d.sCaption << ": the spin at x " << spin.rc.left << ".."
                                                 << spin.rc.right << " covers " << c.sClass << " \"" << c.sText
                                                 << "\" at x " << c.rc.left << ".." << c.rc.right;
        }
    }
    EXPECT_GT(nSpins, 0) << d.sCaption << " has no spin button";
}

TEST_F(SpinLayout, SpinButtonsCoverNoOtherControl)
{
    WNDCLASS wc;
    if (!GetClassInfo(GetModuleHandle(NULL), g_szSpinCtrlClass, &wc))
        ASSERT_TRUE(RegisterSpinCtrlClass(GetModuleHandle(NULL)));      // as start-up does
    CSEQ* s = MakeSong(2, 1, 3);
    CClipSelection* pSel = new CClipSelection(s);
    pSel->SelectAll();
    Use(s, pSel);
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
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        c.run();
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, c.pszCaption);
        ExpectSpinsClear(driver.seen[0]);
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
    }
}

} // namespace
