// Port: every selected track plays through one output port, picked from a
// list of the audio outputs and then the MIDI ports.
#pragma once
#include "core/cmds/trackcmd.h"

class CTrackPortCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    int m_nValue = 0;
protected:
    void NotifyChanged() override;
};

LRESULT CALLBACK TrackPortDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
