// Playback timing (see playtiming.h) of the Win32 build, run under Wine.
#include <stdio.h>
#include "playtiming.h"

int main()
{
    PlaybackFigures f = MeasurePlaybackTiming();
    printf("playback timing, 16 tracks, %.0f messages/s: error median %.1f us, p99 %.1f us, worst %.1f us; "
           "timing thread %.2f %% of one core\n",
           f.dMsgsPerSec, f.dErrMedianUs, f.dErrP99Us, f.dErrMaxUs, f.dCpuPct);
    return 0;
}
