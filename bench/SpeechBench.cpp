// The always-on wake search and the request search on pocketsphinx's US
// English model: the processor time per second of audio (the share of one
// core while listening), the time from the end of the wake phrase to its
// report, and from the end of a request to its text. Audio: the tests' kal16
// clips between stretches of low noise, fed in 100 ms pieces as the
// microphone gives them.
#include "Platform/SphinxDecoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <unistd.h>

namespace {

std::vector<std::int16_t> clip(const char* name)
{
    std::ifstream file(std::string(SPEECH_CLIPS) + "/" + name, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

constexpr std::size_t piece = SphinxDecoder::sampleRate / 10;

// Room noise about 50 dB below full scale.
std::vector<std::int16_t> noise(double seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<double> sample(0, 100);
    std::vector<std::int16_t> out(std::size_t(seconds * SphinxDecoder::sampleRate));
    for (auto& s : out)
        s = std::int16_t(sample(random));
    return out;
}

// Resident memory of this process, in MB.
double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The memory the wake search adds, and what the first request adds to it (the
// language model). Registered first, so the process has loaded no model yet.
void WakeSearchMemory(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMB();
        auto decoder = SphinxDecoder::create(*SphinxDecoder::installedModel());
        decoder->listenForWake({{"hey pemble", 1e-27}, {"okay pemble", 1e-27}});
        const auto audio = noise(2);
        for (std::size_t at = 0; at + piece <= audio.size(); at += piece)
            decoder->feed(audio.data() + at, piece);
        const double wake = residentMB();
        decoder->listenForCommand();
        decoder->feed(audio.data(), piece);
        const double command = residentMB();
        state.counters["wake_MB"] = wake - before;
        state.counters["with_request_MB"] = command - before;
    }
}
BENCHMARK(WakeSearchMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One second of listening for the wake phrase: its time over one second is the
// share of a core that always-on listening takes.
void WakeSearchPerAudioSecond(benchmark::State& state)
{
    auto decoder = SphinxDecoder::create(*SphinxDecoder::installedModel());
    decoder->listenForWake({{"hey pemble", 1e-27}, {"okay pemble", 1e-27}});
    std::vector<std::int16_t> audio = noise(5);
    const auto speech = clip("near-miss.wav");
    audio.insert(audio.end(), speech.begin(), speech.end());
    std::size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            benchmark::DoNotOptimize(decoder->feed(audio.data() + at, piece));
            at = (at + piece) % (audio.size() - piece);
        }
    }
}
BENCHMARK(WakeSearchPerAudioSecond)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// From the last piece of "hey pemble" (and its trailing silence) to the report.
void WakeReportAfterPhrase(benchmark::State& state)
{
    const auto speech = clip("wake.wav");
    for (auto _ : state) {
        state.PauseTiming();
        auto decoder = SphinxDecoder::create(*SphinxDecoder::installedModel());
        decoder->listenForWake({{"hey pemble", 1e-27}});
        state.ResumeTiming();
        for (std::size_t at = 0; at + piece <= speech.size(); at += piece)
            benchmark::DoNotOptimize(decoder->feed(speech.data() + at, piece));
        state.PauseTiming();
        decoder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(WakeReportAfterPhrase)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ending a request: the final pass over "set a timer for twenty five minutes".
void RequestTextAtTheEnd(benchmark::State& state)
{
    const auto speech = clip("timer.wav");
    auto decoder = SphinxDecoder::create(*SphinxDecoder::installedModel());
    for (auto _ : state) {
        state.PauseTiming();
        decoder->listenForCommand();
        for (std::size_t at = 0; at + piece <= speech.size(); at += piece)
            decoder->feed(speech.data() + at, piece);
        state.ResumeTiming();
        benchmark::DoNotOptimize(decoder->finishCommand());
    }
}
BENCHMARK(RequestTextAtTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
