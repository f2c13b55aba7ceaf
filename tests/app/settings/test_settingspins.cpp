// The settings dialogs' spin buttons, as each dialog opens from its menu
// command on a real frame: none covers a label, an edit or a button.
#include <gtest/gtest.h>
#include "resource.h"
#include "tarvek.h"
#include "core/song.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "support/spinlayout.h"

namespace {

class SettingSpins : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_pSeq)
            g_pSeq = CSEQ::CREATE();
        g_nChanges = 0;
    }
    void TearDown() override { g_nChanges = 0; }
    CTestFrame m_frame;
};

TEST_F(SettingSpins, NoSpinCoversAnotherControl)
{
    ASSERT_TRUE(EnsureSpinClass());
    static const struct { int idm; int nMinSpins; } s_aCases[] = {
        { IDM_SET_CLOCK, 0 },        { IDM_SET_METRONOME, 1 },  { IDM_SET_TIMEBASE, 0 },
        { IDM_SET_TIMEFORMAT, 0 },   { IDM_SET_AUTOSAVE, 1 },   { IDM_SET_MIDIECHO, 1 },
        { IDM_SET_CHANNELTABLE, 1 }, { IDM_RT_RECORDMODE, 0 },  { IDM_RT_AUTOSHUTTLE, 0 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.idm);
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        FrameOnCommand(m_frame.hwnd(), c.idm, NULL, 0);
        ASSERT_GE(driver.seen.size(), 1u);
        ExpectSpinsClear(driver.seen[0], c.nMinSpins);
        EXPECT_EQ(g_nChanges, 0);
    }
}

} // namespace
