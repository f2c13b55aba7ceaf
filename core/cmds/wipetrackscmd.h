// Wipe: the selected tracks lose their clips and keep their properties.
#pragma once
#include "core/cmds/trackcmd.h"

class CWipeTracksCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    BOOL Apply(CSelection* pWork) override;
};
