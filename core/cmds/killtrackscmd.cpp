/*
 * Removes each selected track from the song and frees it, then tells the views once the whole walk
 * has succeeded.
 */
#include "core/cmds/killtrackscmd.h"
#include "resource.h"
#include "shell/viewbase/viewproto.h"

int CKillTracksCmd::GetCommandId() { return IDM_TRACK_KILL; }

int CKillTracksCmd::Visit(CSelection*, CTRACK* pTrack)
{
    // The clone records of the clips go first, while the track still holds its clips.
    for (int i = 0; i < pTrack->m_streams.GETCOUNT(); i++)
        DropStreamClone(pTrack->m_streams[i]);
    DropTrackClone(pTrack);
    CTRACK::DESTROY(pTrack);            // with its clips
    return VISIT_REMOVED;
}

BOOL CKillTracksCmd::Apply(CSelection* pWork)
{
    if (!pWork->ForEachTrack(this))
        return FALSE;
    for (int n = 0; n < 256; n++)
        if (pWork->IsTrackSelected(n))
            NotifyViews(NULL, HINT_TRACKDELETED, n);
    return TRUE;
}
