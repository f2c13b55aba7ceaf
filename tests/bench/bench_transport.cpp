// Playback timing on the capture port with the real clock: a 16-track song at
// about 1,000 messages a second plays for PLAY_SECONDS. Counters: the messages
// sent per second, the distance of each one from its due time (median, 99th
// percentile, worst, in microseconds) and the timing thread's CPU share of one core.
#include <benchmark/benchmark.h>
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
    CSEQ* s = CSEQ::CREATE();
    s->SETPPQ(480);                                     // 120 BPM: 960 ticks a second
    s->m_metronome.wPlayback = 0;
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

void BM_PlaybackTiming(benchmark::State& state)
{
    CSEQ* s = MakeDenseSong();
    std::vector<double> errs;
    double dCpu = 0, dWall = 0;
    int nSent = 0;
    for (auto _ : state) {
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
        dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        dCpu = SEQGETENGINECPUSECONDS() - dCpu0;
        nSent = SEQGETCAPTURECOUNT();
        for (int i = 0; i < nSent; i++) {
            SEQCAPTURED c;
            SEQGETCAPTURED(i, &c);
            if (c.lTick >= 0) errs.push_back(fabs(c.dSentMs - c.dMs) * 1000.0);
        }
        SEQSETCAPTURE(FALSE);
        CTRANSPORT::SETPLAYSEQ(nullptr);
    }
    std::sort(errs.begin(), errs.end());
    auto at = [&](double q) { return errs.empty() ? 0.0 : errs[std::min(errs.size() - 1, (size_t)(q * errs.size()))]; };
    state.counters["msgs_per_s"] = nSent / dWall;
    state.counters["err_median_us"] = at(0.5);
    state.counters["err_p99_us"] = at(0.99);
    state.counters["err_max_us"] = errs.empty() ? 0 : errs.back();
    state.counters["cpu_pct"] = 100.0 * dCpu / dWall;
    CSEQ::DESTROY(s);
}
BENCHMARK(BM_PlaybackTiming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
