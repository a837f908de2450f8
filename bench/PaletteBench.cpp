// One refresh of the command palette's rows, the work every keystroke does:
// 300 installed applications with their desktop actions, every built-in
// command and each kind of row the typed text can give.
#include "Modules/Command/CommandState.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Builds count synthetic entries whose names pair two of 25 words with the index (i = 27 gives
// "Editor Text 27"); every fifth entry, from i = 0, gets two desktop actions, and every icon path
// points nowhere.
std::vector<corvel::DesktopEntry> installed(int count)
{
    const char* words[] = {"Files",   "Text",    "Editor",  "Browser", "Mail",     "Music",   "Video",
                           "Photo",   "Office",  "Writer",  "Calc",    "Terminal", "Monitor", "Settings",
                           "Weather", "Maps",    "Clock",   "Notes",   "Paint",    "Player",  "Viewer",
                           "Studio",  "Manager", "Console", "Chat"};
    std::vector<corvel::DesktopEntry> entries;
    for (int i = 0; i < count; ++i) {
        corvel::DesktopEntry e;
        e.id = "app" + std::to_string(i) + ".desktop";
        e.path = "/usr/share/applications/" + e.id;
        e.type = "Application";
        e.localizedName = e.name =
            std::string(words[i % 25]) + " " + words[(i / 25) % 25] + " " + std::to_string(i);
        e.exec = "app" + std::to_string(i);
        e.icon = "/nonexistent/icon.png";
        if (i % 5 == 0)
            e.actions = {{"new", "New Window", "", "app --new"},
                         {"private", "New Private Window", "", "app --private"}};
        entries.push_back(std::move(e));
    }
    return entries;
}

// Each case indexes 300 entries, derives shortcuts from a second identical list, and then times
// setQuery with the same text on every iteration.
void refresh(benchmark::State& state, const char* query)
{
    CommandState command;
    command.index().setEntries(AppIndex::index(installed(300)));
    command.setShortcuts(CommandState::shortcutsOf(installed(300)));
    // The snapshot callback returns an empty snapshot, so results depend only on the entries and
    // the query.
    command.snapshot = [] { return CommandSnapshot{}; };
    command.setQuery(QString::fromUtf8(query)); // the first refresh finds the icons
    const QString text = QString::fromUtf8(query);
    for (auto _ : state)
        command.setQuery(text);
    // The label reports how many rows the last refresh produced.
    state.SetLabel(std::to_string(command.results().size()) + " rows");
}

} // namespace

BENCHMARK_CAPTURE(refresh, one_letter, "f")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, app_name, "terminal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, no_match, "zzzz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, calculator, "2^10 + 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, timer, "timer 25")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, quick_add, "t: call mom tomorrow 5pm")->Unit(benchmark::kMicrosecond);
// The empty query measures the rows shown before anything is typed.
BENCHMARK_CAPTURE(refresh, suggestions, "")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The offscreen platform lets the QGuiApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
