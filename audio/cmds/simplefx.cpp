/*
 * Runs the engine's reverse and normalize effects over the gathered track from lFrom to lThru; the
 * louder and quieter commands supply only their command ids here.
 */
#include "audio/cmds/simplefx.h"
#include "resource.h"

int CReverseAudioCmd::GetCommandId() { return IDM_AUDIO_REVERSE; }
int CNormalizeAudioCmd::GetCommandId() { return IDM_AUDIO_NORMALIZE; }
int CLouderAudioCmd::GetCommandId() { return IDM_AUDIO_LOUDER; }
int CQuieterAudioCmd::GetCommandId() { return IDM_AUDIO_QUIETER; }

BOOL CReverseAudioCmd::ApplyEffect(CSelection*)
{
    CAUDFXREVERSE fx;
    return fx.APPLY(pGatherTrack, 1, lFrom, lThru) || AudioEngineFailed();
}

BOOL CNormalizeAudioCmd::ApplyEffect(CSelection*)
{
    CAUDFXNORMALIZE fx;
    return fx.APPLY(pGatherTrack, 1, lFrom, lThru) || AudioEngineFailed();
}
