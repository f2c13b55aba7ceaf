// Remove Silence (452): the engine's gate over each selected audio event, then
// its closed stretches made true silence, or the event cut into one event per
// stretch of sound (Split Events).
#pragma once
#include <vector>
#include "audio/cmds/audcmd.h"

class CRemoveSilenceCmd : public CAudCmd, public IClipVisitor {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    AUDGATEPARAMS gate = {};
    WORD bSplit = 0;
    // the pieces made so far: a time selection reaches them too, and they are not gated again
    std::vector<CAUDEVENT*> made;
};

// A copy of the audio event cut to [lKeepFrom, lKeepTo) (absolute samples)
// appended to the clip; its first sample stays exactly where it was: its tick
// is that sample's and its tick offset the difference. The new event's audio,
// or NULL.
CAUDEVENT* AppendAudioPiece(CSTREAM* pClip, const CEVENT& model, LONG lKeepFrom, LONG lKeepTo, const CAudCmd* pCmd);
