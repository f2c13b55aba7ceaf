// The names the edit commands and Track Clone record, run from a script with
// the arguments their dialogs record: each one edits the active selection and
// files one undo step (Copy none), as the command from its menu does.
#include "cmdtest.h"
#include <windows.h>
#include "core/clipboard/clipsong.h"
#include "core/timeselection.h"
#include "qel/qel.h"
#include "shell/viewbase/view.h"
#include "support/modaldriver.h"

namespace {

class ScriptCmds : public CmdTest {
protected:
    void SetUp() override
    {
        CmdTest::SetUp();
        LoadQelSettings(GetModuleHandle(NULL));
        CSEQ* s = MakeSong(2, 1, 4);            // notes at 0, 100, 200, 300 on tracks 0 and 1
        CTimeSelection* pTime = new CTimeSelection(s);
        pTime->SelectTrack(0, TRUE);
        pTime->SelectTrack(1, TRUE);
        pTime->SelectByTime(0, 479);
        m_pSeq = s;
        g_pSeq = s;
        m_pSel.reset(pTime);
        g_hwndActiveView = m_pViews->AddView(pTime);
        m_sBefore = SongText(s);
        ResetClipboardSong(&ClipboardSong);
    }
    void TearDown() override
    {
        ClearClipboardSong(&ClipboardSong);
        g_hwndActiveView = NULL;
        CmdTest::TearDown();
    }
    // the run's result text; "#ERROR#" when the script failed
    static std::string Run(const std::string& sText)
    {
        char sz[64] = "";
        QelRunText(sText.c_str(), sz, sizeof sz);
        return sz;
    }
};

TEST_F(ScriptCmds, EveryRecordedNameRunsWithItsRecordedArguments)
{
    static const struct { const char* pszCall; BOOL bChanges; int nSteps; } s_aCases[] = {
        { "(EditTranspose 5 0)", TRUE, 1 },
        { "(EditVelocityScale 50 50 1)", TRUE, 1 },
        { "(EditLength 200 0 1)", TRUE, 1 },
        { "(EditSlide 10 1)", TRUE, 1 },
        { "(EditQuantize 120 100 1 1 50 100 0)", TRUE, 1 },
        { "(EditRetrograde)", TRUE, 1 },
        { "(EditInterpolate)", -1, -1 },
        { "(EditFitToTime 960 1)", TRUE, 1 },
        { "(EditFitImprovisation)", -1, -1 },
        { "(EditControlFill)", TRUE, 1 },
        { "(EditCut 1 0 0 0)", TRUE, 1 },
        { "(EditCopy 1 0 0 0)", FALSE, 0 },
        { "(do (EditCopy 1 0 0 0) (EditPaste 1000 1 0 1 480 0 1 0 0 0))", TRUE, 1 },
        { "(EditCut 0 1 0 0)", FALSE, -1 },         // the tempo changes alone: the notes stay
        { "(TrackClone 1 1 6)", TRUE, 1 },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszCall);
        TearDown();
        SetUp();
        {
            CModalDriver driver({ CModalDriver::Press(IDOK) });     // an error's box, answered
            EXPECT_NE(Run(c.pszCall), "#ERROR#");
            EXPECT_TRUE(driver.seen.empty()) << driver.seen[0].AllText();
        }
        if (c.bChanges >= 0) {
            EXPECT_EQ(c.bChanges, SongText(m_pSeq) != m_sBefore);
        }
        if (c.nSteps >= 0) {
            EXPECT_EQ(c.nSteps, GetUndoCount());
        }
        if (GetUndoCount() > 0) {
            while (CanUndoNow()) ASSERT_TRUE(UndoLast());
            EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        }
    }
}

// a recorded paste lands where its dialog said, not at 0 on the first track
TEST_F(ScriptCmds, ARecordedPasteKeepsItsPlaceTrackAndRepeats)
{
    EXPECT_NE(Run("(do (EditCopy 1 0 0 0) (EditPaste 1000 2 0 2 480 0 1 0 0 0))"), "#ERROR#");
    EXPECT_EQ(" 0 100 200 300", ClipTimes(m_pSeq, 0));
    EXPECT_EQ(" 0 100 200 300 | 1000 1100 1200 1300 | 1480 1580 1680 1780", ClipTimes(m_pSeq, 1));
    EXPECT_EQ(" 1000 1100 1200 1300 | 1480 1580 1680 1780", ClipTimes(m_pSeq, 2));
    EXPECT_EQ(1, GetUndoCount());
}

TEST_F(ScriptCmds, ABadArgumentEndsTheScriptAndFilesNothing)
{
    static const char* s_apszCalls[] = {
        "(EditTranspose 5)",            // one argument short
        "(EditTranspose \"up\" 0)",     // a text for a number
        "(TrackClone 1 1)",
        "(EditPaste 0 0 0 1 0 0 1 0 0 0)",     // track 0: the tracks count from 1
        "(EditPaste 0 1 0 0 0 0 1 0 0 0)",     // no pass at all
        "(EditCut 1 0)",
    };
    for (const char* psz : s_apszCalls) {
        SCOPED_TRACE(psz);
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        EXPECT_EQ(Run(psz), "#ERROR#");
        EXPECT_EQ(1u, driver.seen.size()) << "the language's error box";
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        EXPECT_EQ(0, GetUndoCount());
    }
}

} // namespace
