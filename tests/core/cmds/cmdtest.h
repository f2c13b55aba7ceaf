// The fixture of the clip and track command tests: a song of its own as the
// current song, a test frame with one view handing out the selection the
// commands work on, and the song's dump before the command.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "core/coretest.h"
#include "core/undo.h"
#include "core/song.h"
#include "libs/tarvek_testutil.h"
#include "shell/viewbase/viewproto.h"

class CmdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetUndoTestState();
        m_pViews = std::make_unique<CTestViews>();
        Heard().clear();
    }
    void TearDown() override
    {
        ClearUndoHistory();
        m_pViews.reset();
        m_pSel.reset();
        g_pSeq = nullptr;
        if (m_pSeq)
            CSEQ::DESTROY(m_pSeq);
    }
    // takes the song and the selection; the view hands out the selection
    void Use(CSEQ* pSeq, CSelection* pSel)
    {
        m_pSeq = pSeq;
        g_pSeq = pSeq;
        m_pSel.reset(pSel);
        if (pSel)
            m_pViews->AddView(pSel);
        m_sBefore = SongText(pSeq);
    }
    // runs the command, files it, and checks Undo and Redo restore the states exactly
    void DoUndoRedo(CEditCmd* pCmd)
    {
        ASSERT_TRUE(pCmd->Do(m_pSel.get()));
        ASSERT_TRUE(AddToUndoHistory(pCmd));
        m_sAfter = SongText(m_pSeq);
        EXPECT_NE(m_sBefore, m_sAfter);
        ASSERT_TRUE(UndoLast());
        EXPECT_EQ(m_sBefore, SongText(m_pSeq));
        ASSERT_TRUE(RedoNext());
        EXPECT_EQ(m_sAfter, SongText(m_pSeq));
    }
    LONG Measure(int m) { return m_pSeq->m_meterMap.MBT2TICK(m, 1, 0); }
    CTRACK* Track(int n)
    {
        CTRACK* p = nullptr;
        return m_pSeq->m_tracks.LOOKUP(n, &p) ? p : nullptr;
    }

    CSEQ* m_pSeq = nullptr;
    std::unique_ptr<CTestViews> m_pViews;
    std::unique_ptr<CSelection> m_pSel;
    std::string m_sBefore, m_sAfter;
};

// the event times of each clip of a track, "0 100 | 200 300"
std::string ClipTimes(CSEQ* pSeq, int nTrack);
