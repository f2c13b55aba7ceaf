// Shared pieces of the editing-core tests: a test frame with views that hand
// out selections and record the hints they hear, an event selection that
// follows its clips' changes, song builders and dumps, and refused allocations.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "tarvek.h"
#include "core/editcmd.h"
#include "core/selection.h"
#include "resource.h"

// --- refused allocations: the nth nothrow allocation from now answers NULL ---
void FailNthAllocation(int n);          // -1: none
BOOL AllocationFailed();                // the armed failure has happened

// --- hints heard by the test views ---
struct HeardHint {
    HWND hwnd;
    int nHint;
    LPARAM lValue;
    int nSongClips;             // the clips of the current song when it was heard
    bool operator==(const HeardHint& o) const { return nHint == o.nHint && lValue == o.lValue; }
};
std::vector<HeardHint>& Heard();
// the hints heard by one view, in order
std::vector<HeardHint> HeardBy(HWND hwnd);
std::string HintText(const std::vector<HeardHint>& hints);

// An event selection: per clip, a sorted list of selected indices that follows
// inserts, removals and exchanges in the clip through the clip's sinks.
class CTestEventSelection : public CSelection, public ISTREAMADVISESINK, public ISTREAMEVENTSADVISESINK {
public:
    explicit CTestEventSelection(CSEQ* pSeq);
    ~CTestEventSelection() override;
    void Select(CSTREAM* pClip, int nIndex);
    std::vector<int> Indices(CSTREAM* pClip) const;
    BOOL m_bFailClone = FALSE;          // Clone answers NULL
    int ObserverCount() const { return m_observers.GetCount(); }

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override;
    int GetKind() override { return SELKIND_EVENTS; }
    void SelectAll() override;
    void SelectNone() override;
    void SelectByTime(long lFrom, long lThru) override;
    long GetFrom() override { return m_lFrom; }
    long GetThru() override { return m_lThru; }
    BOOL HasClips() override { return !m_sel.empty(); }
    BOOL IsClipSelected(CSTREAM* pClip) override { return m_sel.count(pClip) != 0; }
    BOOL ForEachClip(IClipVisitor* pVisitor) override;
    BOOL HasEvents() override { return !IsEmpty(); }
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

    void ONSTREAMDESTROYED(CSTREAM* pStream) override;
    void ONEVENTSINSERTED(CSTREAM* pStream, int i, int n) override;
    void ONEVENTSREMOVED(CSTREAM* pStream, int i, int n) override;
    void ONEVENTSEXCHANGED(CSTREAM* pStream, int a, int b) override;

    std::map<CSTREAM*, std::vector<int>> m_sel;
    long m_lFrom = 0, m_lThru = 0;
private:
    void Hold(CSTREAM* pClip, std::vector<int> indices);   // empty: let go
};

// A test frame with an MDI client and views, each handing out its selection.
class CTestViews {
public:
    CTestViews();
    ~CTestViews();
    HWND AddView(CSelection* pSel);     // the view does not own the selection
    void CloseView(HWND hwnd);
    HWND hwndFrame() const { return m_hwndFrame; }
private:
    HWND m_hwndFrame;
};

// --- songs ---
// tracks 0..nTracks-1, each with nClips clips of nEvents notes (key 60 + i,
// velocity 64, one every 100 ticks from the clip's start at 1000 x clip)
CSEQ* MakeSong(int nTracks, int nClips, int nEvents);
CSTREAM* Clip(CSEQ* pSeq, int nTrack, int iClip);
CEVENT Note(LONG t, int nKey, int nVel, int nDur = 50);
// everything a file holds, and which objects hold it
std::string SongText(CSEQ* pSeq);
std::string SongIdentity(CSEQ* pSeq);

// Sets up the INI file once (MaxUndoSteps and the like) and clears the history.
void ResetUndoTestState();
void SetMaxUndoSteps(int n);            // INT_MIN: the key is removed

// Edit commands the tests run over their selections.
// Inserts a note at the start of every selected clip, before its first event.
class CInsertFirstCmd : public CEditCmd, public IClipVisitor {
public:
    int GetCommandId() override { return IDM_EDIT_SLIDE; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachClip(this); }
    int Visit(CSelection*, CSTREAM* pClip) override
    {
        return pClip->INSERTAT(0, Note(pClip->GETSTARTTIME(), 20, 1), 1) ? VISIT_NEXT : VISIT_STOP;
    }
};

// Removes every selected event.
class CRemoveCmd : public CEditCmd, public IEventVisitor {
public:
    int GetCommandId() override { return IDM_EDIT_DELETE; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override { return pClip->REMOVEAT(i, 1) ? VISIT_REMOVED : VISIT_STOP; }
};

// Moves every selected event later, then puts each clip back in time order.
class CTestSlideCmd : public CEditCmd, public IEventVisitor, public IClipVisitor {
public:
    explicit CTestSlideCmd(LONG lDelta) : m_lDelta(lDelta) {}
    int GetCommandId() override { return IDM_EDIT_SLIDE; }
    BOOL Apply(CSelection* pWork) override { return pWork->ForEachEvent(this) && pWork->ForEachClip(this); }
    int Visit(CSelection*, CSTREAM* pClip, int i) override
    {
        CEVENT e = pClip->GETAT(i);
        e.SETTIME(e.GETTIME() + m_lDelta);
        pClip->SETAT(i, e);
        return VISIT_NEXT;
    }
    int Visit(CSelection*, CSTREAM* pClip) override
    {
        pClip->TEMPORALSORT();
        return VISIT_NEXT;
    }
    LONG m_lDelta;
};
