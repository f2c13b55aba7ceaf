// Playback timing on the capture port with the real clock: a 16-track song at
// about 1,000 messages a second plays for ten seconds.
#pragma once

struct PlaybackFigures {
    double dMsgsPerSec;     // messages sent per second
    double dErrMedianUs;    // distance of each message from its due time
    double dErrP99Us;
    double dErrMaxUs;
    double dCpuPct;         // the timing thread's share of one core
};

PlaybackFigures MeasurePlaybackTiming();
