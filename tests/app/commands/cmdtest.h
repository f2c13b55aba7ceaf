// Fixtures of the dispatcher's tests: a selection whose answers each test
// sets, a view that hands it out, and a frame with a small song.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <vector>
#include "resource.h"
#include "core/editcmd.h"
#include "core/selection.h"
#include "support/framefixture.h"

class CSEQ;

class CTestSelection : public CSelection {
public:
    explicit CTestSelection(CSEQ* pSeq) : CSelection(pSeq) {}
    BOOL bEmpty = TRUE;
    int nKind = SELKIND_OTHER;
    BOOL bByFilter = FALSE, bByTime = TRUE;
    BOOL bTracks = FALSE, bClips = FALSE, bEvents = FALSE;
    BOOL bFilterEmpties = TRUE;         // SelectByFilter leaves it empty
    long lFrom = 0, lThru = 0;
    int nSelectAll = 0, nSelectNone = 0, nByFilter = 0;
    std::vector<std::pair<long, long>> byTime;   // every SelectByTime call

    CSelection* Clone(CSEQ*) override { return nullptr; }
    BOOL IsEmpty() override { return bEmpty; }
    long GetFrom() override { return lFrom; }
    long GetThru() override { return lThru; }
    int GetKind() override { return nKind; }
    BOOL CanSelectByFilter() override { return bByFilter; }
    BOOL CanSelectByTime() override { return bByTime; }
    void SelectAll() override { nSelectAll++; bEmpty = FALSE; }
    void SelectNone() override { nSelectNone++; bEmpty = TRUE; }
    void SelectByFilter() override { nByFilter++; bEmpty = bFilterEmpties; }
    void SelectByTime(long f, long t) override { byTime.push_back({ f, t }); lFrom = f; lThru = t; bEmpty = FALSE; }
    BOOL HasTracks() override { return bTracks; }
    BOOL HasClips() override { return bClips; }
    BOOL HasEvents() override { return bEvents; }
    BOOL MakeSnapshot(CShadowSeq**, CSelection**) override { return FALSE; }
    void ExchangeClip(CSelection*, CSTREAM*, CSTREAM*) override {}
};

// A command that records its end; what it does to the song does not matter here.
class CTestCmd : public CEditCmd {
public:
    // pbDeleted must outlive the command; without one the end goes unrecorded
    CTestCmd(BOOL bInvokeOk, BOOL bUndoable, bool* pbDeleted = nullptr)
        : m_bInvokeOk(bInvokeOk), m_bUndoable(bUndoable), m_pbDeleted(pbDeleted ? pbDeleted : &s_bIgnored) {}
    ~CTestCmd() override { *m_pbDeleted = true; }
    int GetCommandId() override { return IDM_EDIT_TRANSPOSE; }
    BOOL Invoke(CSelection* pSel) override
    {
        m_pSel = pSel;
        if (!m_bInvokeOk)
            return FALSE;       // as when the user cancels the parameters
        m_nState = m_bUndoable ? CMDSTATE_DONE : CMDSTATE_NEW;
        return TRUE;
    }
    // Undo and Redo only flip the state: no song is involved
    BOOL Undo() override { return m_nState == CMDSTATE_DONE ? (m_nState = CMDSTATE_UNDONE, TRUE) : FALSE; }
    BOOL Redo() override { return m_nState == CMDSTATE_UNDONE ? (m_nState = CMDSTATE_DONE, TRUE) : FALSE; }
    BOOL m_bInvokeOk, m_bUndoable;
    bool* m_pbDeleted;
    CSelection* m_pSel = nullptr;
    static inline bool s_bIgnored;
};

// What a test view answers.
struct TestViewAnswers {
    CSelection* pSel = nullptr;
    BOOL bCanPrint = FALSE;
    LRESULT lViewCommand = 551;
    BOOL bMarkViewCommand = FALSE;      // the view-command query sets the help request flag
    std::vector<WPARAM> prints;         // WMU_PRINT requests other than the query
};

// A frame, a song of 4/4 bars at 120 ticks, and one test view that is both the
// active view and the Track view.
class CmdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND OpenView(TestViewAnswers* pAnswers, BOOL bMaximized = FALSE);
    std::unique_ptr<CTestFrame> m_frame;
    CSEQ* m_pSeq = nullptr;
    CSEQ* m_pOldSeq = nullptr;
    CTestSelection* m_pSel = nullptr;
    TestViewAnswers m_answers;
    HWND m_hwndView = NULL;
};

// the queued messages of one kind for a window, removed
int DrainMessages(HWND hwnd, UINT msg);
