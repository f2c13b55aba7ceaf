// The effects of Edit > Audio without parameters: Reverse, 3dB Louder,
// 3dB Quieter, Normalize.
#pragma once
#include "audio/cmds/audcmd.h"

class CReverseAudioCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL ApplyEffect(CSelection* pWork) override;
};

class CNormalizeAudioCmd : public CAudFxCmd {
public:
    int GetCommandId() override;
    BOOL ApplyEffect(CSelection* pWork) override;
};

// Needs no ApplyEffect here: the constructor hands the stock fade to the base class.
// AUDGETSTOCKFADE is called as the object is constructed, so the engine must be able to answer by
// then.
class CLouderAudioCmd : public CAudFadeFxCmd {
public:
    CLouderAudioCmd() : CAudFadeFxCmd(AUDGETSTOCKFADE(AUDFADE_LOUDER3DB), 1) {}
    int GetCommandId() override;
};

// Differs from CLouderAudioCmd only in stock fade and command id.
class CQuieterAudioCmd : public CAudFadeFxCmd {
public:
    CQuieterAudioCmd() : CAudFadeFxCmd(AUDGETSTOCKFADE(AUDFADE_QUIETER3DB), 1) {}
    int GetCommandId() override;
};
