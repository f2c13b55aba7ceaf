// Playback timing (see playtiming.h) as a benchmark with its figures as counters.
#include <benchmark/benchmark.h>
#include "playtiming.h"

namespace {

void BM_PlaybackTiming(benchmark::State& state)
{
    PlaybackFigures f = {};
    for (auto _ : state)
        f = MeasurePlaybackTiming();
    state.counters["msgs_per_s"] = f.dMsgsPerSec;
    state.counters["err_median_us"] = f.dErrMedianUs;
    state.counters["err_p99_us"] = f.dErrP99Us;
    state.counters["err_max_us"] = f.dErrMaxUs;
    state.counters["cpu_pct"] = f.dCpuPct;
}
BENCHMARK(BM_PlaybackTiming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
