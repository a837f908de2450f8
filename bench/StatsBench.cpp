// The cost of one statistics sample (processor, memory, disk, network,
// uptime) on this machine's /proc and /sys: the budget is under 1 ms a tick.
#include "Modules/Stats/StatsState.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void StatsSample(benchmark::State& state)
{
    StatsState stats;
    for (auto _ : state)
        stats.sample();
    benchmark::DoNotOptimize(stats.cpu());
}
BENCHMARK(StatsSample)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
