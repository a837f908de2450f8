// Quick-add parsing and fuzzy scoring throughput: the palette scores every
// candidate on every keystroke, and every task field parses as the user types.
// The long-input cases show how the calculator, fuzzy scoring and voice parsing
// grow with pasted text far longer than anything typed or spoken.
#include <CorvelCore/Calculator.h>
#include <CorvelCore/Calendar.h>
#include <CorvelCore/Fuzzy.h>
#include <CorvelCore/QuickAdd.h>
#include <CorvelCore/VoiceIntent.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const corvel::Calendar& calendar()
{
    static const corvel::Calendar c = *corvel::Calendar::make("Europe/Berlin", "en_US");
    return c;
}

void QuickAddParse(benchmark::State& state)
{
    const std::vector<std::string> lines = {
        "call mom tomorrow at 5pm !high #family",
        "pay rent every month on the 1st",
        "write report next friday 9:30am #work p1",
        "buy milk",
        "dentist 2025-03-14 at 10",
        "standup every weekday at 9am",
    };
    const auto now = std::chrono::system_clock::now();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvel::QuickAdd::parse(lines[i++ % lines.size()], now, calendar()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QuickAddParse);

void FuzzyScorePalette(benchmark::State& state)
{
    // A palette's worth of application names scored against one typed query.
    const std::vector<std::string> candidates = {
        "Firefox",      "Files",          "Terminal",     "Text Editor", "Calendar",     "Calculator",
        "Settings",     "System Monitor", "Visual Studio Code", "Thunderbird", "LibreOffice Writer",
        "GIMP",         "Inkscape",       "Spotify",      "Slack",       "Zed",          "Document Viewer",
        "Image Viewer", "Weather",        "Clocks",       "Contacts",    "Maps",         "Music",
        "Videos",       "Photos",         "Software",     "Disks",       "Logs",         "Characters",
        "Fonts",        "Screenshot",     "Cheese",
    };
    const std::string query = state.range(0) == 0 ? "te" : "vis code";
    for (auto _ : state) {
        int total = 0;
        for (const auto& c : candidates)
            total += corvel::Fuzzy::score(query, c).value_or(0);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(candidates.size()));
}
BENCHMARK(FuzzyScorePalette)->Arg(0)->Arg(1);

// "1×1×1…": every "×" is rewritten before the expression is read.
void CalculatorLongExpression(benchmark::State& state)
{
    std::string text = "1";
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "\u00D71";
    for (auto _ : state)
        benchmark::DoNotOptimize(corvel::Calculator::evaluate(text));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(CalculatorLongExpression)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

// "aaa…" against "aaa…ab", half as long: the substring search's worst case.
void FuzzyLongNames(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string candidate(length, 'a');
    const std::string query = std::string(length / 2, 'a') + "b";
    for (auto _ : state)
        benchmark::DoNotOptimize(corvel::Fuzzy::score(query, candidate));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FuzzyLongNames)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Complexity();

// "show me the page page page…": every " page" is taken out of the page name.
void VoiceIntentLongRequest(benchmark::State& state)
{
    std::string text = "show me the";
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += " page";
    for (auto _ : state)
        benchmark::DoNotOptimize(corvel::VoiceIntent::parse(text));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(VoiceIntentLongRequest)->RangeMultiplier(4)->Range(1 << 14, 1 << 18)->Complexity();

} // namespace

BENCHMARK_MAIN();
