// The dispatcher's construction of the Edit > Audio commands: one row each.
#include "audio/cmds/audcmd.h"
#include <new>
#include "resource.h"
#include "audio/cmds/simplefx.h"
#include "audio/cmds/fadecmds.h"
#include "audio/cmds/eqcmds.h"
#include "audio/cmds/silencecmd.h"
#include "audio/cmds/splitcombine.h"
#include "audio/cmds/extracttiming.h"

// Gives each command class a plain function of one common type, so the table can hold them;
// without memory it answers NULL instead of throwing.
template <class T> static CEditCmd* New() { return new (std::nothrow) T; }

// Both functions below search this table, so one new row makes a command available and
// constructible at once. The ids must stay unique, since the search takes the first match.
static const struct { int idCmd; CEditCmd* (*pfnNew)(); } s_aAudioCmds[] = {
    { IDM_AUDIO_REVERSE, New<CReverseAudioCmd> },
    { IDM_AUDIO_LOUDER, New<CLouderAudioCmd> },
    { IDM_AUDIO_QUIETER, New<CQuieterAudioCmd> },
    { IDM_AUDIO_NORMALIZE, New<CNormalizeAudioCmd> },
    { IDM_AUDIO_FADE, New<CFadeEnvelopeCmd> },
    { IDM_AUDIO_CROSSFADE, New<CCrossfadeCmd> },
    { IDM_AUDIO_GRAPHICEQ, New<CGraphicEqCmd> },
    { IDM_AUDIO_PARAMEQ, New<CParamEqCmd> },
    { IDM_AUDIO_REMOVESILENCE, New<CRemoveSilenceCmd> },
    { IDM_AUDIO_SPLIT, New<CSplitAudioCmd> },
    { IDM_AUDIO_COMBINE, New<CCombineAudioCmd> },
    { IDM_AUDIO_EXTRACTTIMING, New<CExtractTimingCmd> },
};

// Builds no object, so TRUE does not promise that NewAudioCmd will find the memory.
BOOL IsAudioCmdAvailable(int idCmd)
{
    for (const auto& r : s_aAudioCmds)
        if (r.idCmd == idCmd)
            return TRUE;
    return FALSE;
}

CEditCmd* NewAudioCmd(int idCmd)
{
    for (const auto& r : s_aAudioCmds)
        if (r.idCmd == idCmd)
            return r.pfnNew();
    return nullptr;
}
