// Edit > Select All and None and the From/Thru keys reach every kind of
// selection through the dispatcher, by way of the active view.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "coretest.h"
#include "support/modaldriver.h"
#include "core/audioselection.h"
#include "core/clipselection.h"
#include "core/eventselection.h"
#include "core/song.h"
#include "core/timeselection.h"
#include "res_frame.h"
#include "app/commands/dispatch.h"
#include "app/frame/frame.h"
#include "app/hooks.h"
#include "shell/viewbase/viewproto.h"

namespace {

// One row of the table the test walks. make builds a new selection on the given song, and whoever
// calls it owns the result.
struct SelKind {
    const char* pszName;
    std::function<CSelection*(CSEQ*)> make;
    bool bByTime;                   // takes the From/Thru keys
};

const SelKind s_aSelKinds[] = {
    { "time", [](CSEQ* s) -> CSelection* { return new CTimeSelection(s); }, true },
    { "clips", [](CSEQ* s) -> CSelection* { return new CClipSelection(s); }, false },
    { "events", [](CSEQ* s) -> CSelection* { return new CEventSelection(s, &s->m_tracks, EVMASK_ALL, NULL); }, true },
    { "one clip", [](CSEQ* s) -> CSelection* { return new CStreamEventSelection(Clip(s, 0, 0), EVMASK_ALL, NULL); }, true },
    { "audio events", [](CSEQ* s) -> CSelection* {
          // This kind takes its clip after construction, so the lambda adds it before handing the
          // selection out.
          auto* p = new CAudioEventSelection(s, EVMASK_ALL);
          p->AddStream(Clip(s, 0, 0), NULL);
          return p;
      }, true },
    { "samples", [](CSEQ* s) -> CSelection* { return new CSampleTimeSelection(s); }, true },
};

class SelectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        m_pSeq = MakeSong(2, 2, 4);
        // FrameOnCommand is given no song, so the fixture publishes its own through g_pSeq.
        g_pSeq = m_pSeq;
    }
    void TearDown() override
    {
        // Both globals are cleared before DESTROY, so neither is left pointing at something that
        // is gone.
        g_hwndActiveView = NULL;
        g_pSeq = nullptr;
        CSEQ::DESTROY(m_pSeq);
    }
    void Run(int id) { FrameOnCommand(g_hwndFrame, id, NULL, CMDNOTIFY_ACCEL); }
    CSEQ* m_pSeq = nullptr;
};

TEST_F(SelectCommands, AllNoneAndTheFromThruKeysReachEveryKind)
{
    for (const SelKind& k : s_aSelKinds) {
        SCOPED_TRACE(k.pszName);
        // Declared before pSel and so destroyed after it: the selection goes while its view still
        // exists.
        CTestViews views;
        std::unique_ptr<CSelection> pSel(k.make(m_pSeq));
        g_hwndActiveView = views.AddView(pSel.get());
        Run(IDM_SEL_ALL);
        EXPECT_FALSE(pSel->IsEmpty());
        Run(IDM_SEL_NONE);
        EXPECT_TRUE(pSel->IsEmpty());

        m_pSeq->SETNOW(100);
        if (!k.bByTime) {
            // the key is refused with a tip, and the selection stays as it was
            CModalDriver driver({ CModalDriver::Press(IDOK) });
            Run(IDM_SEL_FROMNOW);
            EXPECT_EQ(1u, driver.seen.size());
            EXPECT_TRUE(pSel->IsEmpty());
            // This has to be cleared by hand on both ways out of the loop body, because the views
            // go out of scope with each round.
            g_hwndActiveView = NULL;
            continue;
        }
        Run(IDM_SEL_FROMNOW);               // F9
        m_pSeq->SETNOW(300);
        Run(IDM_SEL_THRUNOW);               // F10
        // From and Thru may be off by one tick here, while the start key below must give exactly
        // 0.
        EXPECT_NEAR(100, pSel->GetFrom(), 1);
        EXPECT_NEAR(300, pSel->GetThru(), 1);
        // Index 2 is the note at 200, well inside 100..300, so a one-tick error at either end
        // cannot change the answer.
        if (pSel->HasTracks() || dynamic_cast<CEventSelection*>(pSel.get())
            || dynamic_cast<CStreamEventSelection*>(pSel.get())) {
            // the event kinds picked the notes at 100, 200 and 300 of the first clip
            EXPECT_TRUE(pSel->IsEventSelected(Clip(m_pSeq, 0, 0), 2, SELUNITS_NONE, NULL, NULL));
        }
        Run(IDM_SEL_FROMSTART);
        EXPECT_EQ(0, pSel->GetFrom());
        g_hwndActiveView = NULL;
    }
}

} // namespace
