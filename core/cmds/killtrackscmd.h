// Kill: the selected tracks leave the song with their clips.
#pragma once
#include "core/cmds/trackcmd.h"

class CKillTracksCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    BOOL Apply(CSelection* pWork) override;
};
