// A run of a long program text, as a DDE client may send one: Range(n) is the
// text's size in KB, made of short top-level expressions. The bytes per second
// stay the same as the text grows when reading is linear.
#include <benchmark/benchmark.h>
#include "qel/core/qelcore.h"
#include <string>

static void BM_RunLongText(benchmark::State& state)
{
    std::string text;
    const std::string line = "(+= n 1)\n";
    while (text.size() < (size_t)state.range(0) * 1024)
        text += line;
    text = "(dword n 0)\n" + text + "n\n";
    QelHost host;
    for (auto _ : state) {
        char sz[64] = "";
        QelRun(text.c_str(), sz, sizeof sz - 1, &host);
        benchmark::DoNotOptimize(sz);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_RunLongText)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
