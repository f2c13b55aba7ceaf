/*
 * Plays a generated song against the real clock and works out how far the captured messages were
 * sent from their due times. Capture is on before the transport starts and is read once it has
 * stopped, then the song is detached and destroyed.
 */
#include "playtiming.h"
#include "tarvek.h"
#include <math.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

enum { NTRACKS = 16, PLAY_SECONDS = 10, GAP_TICKS = 31 };

CSEQ* MakeDenseSong()
{
    // The tracks start 2 ticks apart, at 0 to 30, inside the gap of 31, so no two notes begin on
    // the same tick.
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(480);                                     // 120 BPM: 960 ticks a second
    s->m_metronome.wPlayback = 0;
    // One second longer than the measured time, so the notes don't run out while it is still
    // playing.
    LONG lEnd = (PLAY_SECONDS + 1) * 960;
    for (int n = 0; n < NTRACKS; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        t->SETCHAN(n);
        CSTREAM* c = CSTREAM::CREATE(t);
        for (LONG tt = n * 2; tt < lEnd; tt += GAP_TICKS) {
            CEVENT e(EVK_NOTE);
            e.SETTIME(tt);
            e.SETKEY(36 + (tt / GAP_TICKS) % 60);
            e.SETVELOCITY(100);
            e.SETDURATION(15);
            c->APPEND(e);
        }
    }
    return s;
}

} // namespace

PlaybackFigures MeasurePlaybackTiming()
{
    CSEQ* s = MakeDenseSong();
    std::vector<double> errs;
    SEQUSEVIRTUALCLOCK(FALSE);
    SEQSETCAPTURE(TRUE);
    CTRANSPORT::SETPLAYSEQ(s);
    s->SETNOW(0);
    double dCpu0 = SEQGETENGINECPUSECONDS();
    auto t0 = std::chrono::steady_clock::now();
    CTRANSPORT::START(nullptr);
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(PLAY_SECONDS)) {
        CTRANSPORT::IDLE();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CTRANSPORT::STOP(0);
    double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double dCpu = SEQGETENGINECPUSECONDS() - dCpu0;
    int nSent = SEQGETCAPTURECOUNT();
    for (int i = 0; i < nSent; i++) {
        SEQCAPTURED c;
        SEQGETCAPTURED(i, &c);
        // Messages with a negative tick are left out of the errors but still count in the rate.
        if (c.lTick >= 0) errs.push_back(fabs(c.dSentMs - c.dMs) * 1000.0);
    }
    SEQSETCAPTURE(FALSE);
    CTRANSPORT::SETPLAYSEQ(nullptr);
    CSEQ::DESTROY(s);
    std::sort(errs.begin(), errs.end());
    // The index is held to the last element; with 1,000 errors, 0.99 picks element 990.
    auto at = [&](double q) { return errs.empty() ? 0.0 : errs[std::min(errs.size() - 1, (size_t)(q * errs.size()))]; };
    return { nSent / dWall, at(0.5), at(0.99), errs.empty() ? 0 : errs.back(), 100.0 * dCpu / dWall };
}
