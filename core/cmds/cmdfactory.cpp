/*
 * Turns a menu id into a new command object through a table of ids and creator functions, which
 * NewClipTrackCmd searches from the top.
 */
#include "core/cmds/cmdfactory.h"
#include <new>
#include "resource.h"
#include "res_cmds.h"
#include "core/cmds/combinecmd.h"
#include "core/cmds/killtrackscmd.h"
#include "core/cmds/nameclipcmd.h"
#include "core/cmds/seriescmd.h"
#include "core/cmds/splitcmd.h"
#include "core/cmds/trackcmd.h"
#include "core/cmds/trackportcmd.h"
#include "core/cmds/wipetrackscmd.h"

// Gives the table a plain function for each command class. With nothrow, lack of memory comes back
// as NULL instead of an exception, so the caller must test the result.
template <class T> static CEditCmd* New() { return new (std::nothrow) T; }

// A new command needs just a row here. If an id stood in two rows, the first would win.
static const struct { int id; CEditCmd* (*pfnNew)(); } s_aCmds[] = {
    { IDM_INSERT_CONTROLLERS, New<CControlFillCmd> },
    { IDM_TRACK_NAME, New<CTrackNameCmd> },         { IDM_TRACK_STATUS, New<CTrackStatusCmd> },
    { IDM_TRACK_ARCHIVE, New<CTrackArchiveCmd> },   { IDM_TRACK_TIMEPLUS, New<CTrackTimePlusCmd> },
    { IDM_TRACK_KEYPLUS, New<CTrackKeyPlusCmd> },   { IDM_TRACK_VELPLUS, New<CTrackVelPlusCmd> },
    { IDM_TRACK_PORT, New<CTrackPortCmd> },         { IDM_TRACK_CHANNEL, New<CTrackChannelCmd> },
    { IDM_TRACK_BANK, New<CTrackBankCmd> },         { IDM_TRACK_PATCH, New<CTrackPatchCmd> },
    { IDM_TRACK_VOLUME, New<CTrackVolumeCmd> },     { IDM_TRACK_PAN, New<CTrackPanCmd> },
    { IDM_TRACK_KILL, New<CKillTracksCmd> },        { IDM_TRACK_WIPE, New<CWipeTracksCmd> },
    { IDM_CLIP_SPLIT, New<CSplitClipsCmd> },        { IDM_CLIP_COMBINE, New<CCombineClipsCmd> },
    { IDM_CLIP_NAME, New<CNameClipCmd> },
};

CEditCmd* NewClipTrackCmd(int id)
{
    for (const auto& c : s_aCmds)
        if (c.id == id)
            return c.pfnNew();
    return NULL;
}
