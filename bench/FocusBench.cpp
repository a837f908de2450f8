// Ambient synthesis against real time, and loading a large focus book.
#include "Modules/Focus/AmbientGenerator.h"
#include "Modules/Focus/FocusStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// Samples per second on one core; "realtime" is how many times faster than playback.
void BM_AmbientSynthesis(benchmark::State& state)
{
    // The range is the sound kind as a number; DenseRange below runs kinds 1 through 4.
    const auto kind = static_cast<AmbientSound>(state.range(0));
    AmbientGenerator generator(kind, AmbientGenerator::standardRate, AmbientGenerator::standardSeed);
    generator.setTarget(0.7f);
    std::vector<float> buffer(4096);
    for (auto _ : state) {
        generator.render(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
    // Samples rendered divided by the standard rate give seconds of sound, and kIsRate divides
    // that by elapsed seconds. For example, 100 iterations render 409,600 samples, so the counter
    // reads how many seconds of playback each second of work yields.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * double(buffer.size()) /
                                                        AmbientGenerator::standardRate,
                                                    benchmark::Counter::kIsRate);
    state.SetLabel(std::string(AmbientSounds::rawValue(kind)));
}
BENCHMARK(BM_AmbientSynthesis)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// A book of `state.range(0)` records read from "focus.json" (the target: 10,000 under 50 ms).
void BM_LoadFocusBook(benchmark::State& state)
{
    std::random_device rd;
    // A random suffix keeps separate runs from sharing one folder.
    const auto dir = std::filesystem::temp_directory_path() / ("focus-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    FocusBook book;
    const FocusTime now = std::chrono::system_clock::now();
    // Records step back 90 minutes each from now and last 25 minutes, so 10,000 of them reach
    // about 625 days into the past.
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        FocusRecord r;
        r.end = now - std::chrono::minutes(90 * i);
        r.start = r.end - std::chrono::minutes(25);
        r.plannedSeconds = r.focusedSeconds = 1500;
        r.tagID = QStringLiteral("work");
        r.coins = 9;
        r.finalStage = 4;
        book.records.push_back(r);
    }
    // The book is written once, outside the timed loop, so only reading it is measured.
    FocusStore(dir).save(book, now);
    const auto calendar = corvel::Calendar::current();
    for (auto _ : state) {
        // A fresh store each iteration, so every load starts without a prior store's state.
        FocusStore store(dir);
        benchmark::DoNotOptimize(store.loadBook(nullptr, now, calendar));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadFocusBook)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
