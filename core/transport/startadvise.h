// The count-in and sync status of a start, on the status line; Escape gives up the start.
#pragma once
#include "tarvek.h"

class CStartPlayAdvise : public ISEQSTARTPLAYADVISE {
public:
    ~CStartPlayAdvise() override;
    BOOL ONCOUNTIN(int nBeat) override;
    BOOL ONWAITFORMIDISYNC() override;
    BOOL ONWAITFORSMPTE() override;
    BOOL ONCHASETO(int nHours, int nMinutes, int nSeconds, int nFrames) override;
    BOOL ONPOLL() override;
private:
    int m_nLastBeat = -1;
};
