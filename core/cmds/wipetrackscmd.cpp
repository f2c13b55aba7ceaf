/*
 * Empties the selected tracks of their clips in the working copy, then sends a notice for each
 * selected track once the whole pass has succeeded.
 */
#include "core/cmds/wipetrackscmd.h"
#include "resource.h"
#include "shell/viewbase/viewproto.h"

int CWipeTracksCmd::GetCommandId() { return IDM_TRACK_WIPE; }

int CWipeTracksCmd::Visit(CSelection*, CTRACK* pTrack)
{
    while (pTrack->m_streams.GETCOUNT() > 0) {
        CSTREAM* pClip = pTrack->m_streams[0];
        // The shadow is told first, while the pointer is still valid.
        DropStreamClone(pClip);
        CSTREAM::DESTROY(pClip);        // leaves the track's array
    }
    pTrack->m_streams.REMOVEALL();
    return VISIT_NEXT;
}

BOOL CWipeTracksCmd::Apply(CSelection* pWork)
{
    if (!pWork->ForEachTrack(this))
        return FALSE;
    for (int n = 0; n < 256; n++)
        if (pWork->IsTrackSelected(n))
            NotifyViews(NULL, HINT_TRACKDELETED, n);
    return TRUE;
}
