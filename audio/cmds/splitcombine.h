// Split (461) cuts every selected audio event holding the split time in two;
// Combine (462) makes the selected audio events of each track one event,
// pasted end to end or mixed where they overlap.
#pragma once
#include <vector>
#include "audio/cmds/audcmd.h"

class CSplitAudioCmd : public CAudCmd, public IClipVisitor {
public:
    LPCSTR GetName() override;
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;
    // the Scissors' way in: Do at this time
    short SplitAt(LONG lTime, CSelection* pSel);

    LONG lSplitTime = 0;        // samples
};

class CCombineAudioCmd : public CAudCmd, public IClipVisitor {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    WORD bPolyphonic = 0;
    WORD bAsked = 0;
    WORD bCancelled = 0;
private:
    struct Piece { CSTREAM* pClip; int nIndex; };
    // the selected audio events, by track number in the order of the visit
    std::vector<std::pair<int, std::vector<Piece>>> m_byTrack;
    int CombineTrack(std::vector<Piece>& pieces);
};

// The overlap question: TRUE and the choice (1 polyphonic), FALSE for Cancel.
BOOL AskCombineOverlap(WORD* pbPolyphonic);
// Whether spans [start, end) overlap truly: touching ones do not.
BOOL AudioSpansOverlap(std::vector<std::pair<LONG, LONG>> spans);
