// The plan page's per-keystroke and per-change costs: the quick-add chips of
// every prefix of the sample lines (each keystroke parses the line as it
// stands and writes its chips), and the page's three lists rebuilt after one
// change of a list of 2,000 tasks. Figures only: nothing here is asserted.
#include "Modules/Planner/PlannerStore.h"
#include "UI/PanelParts/Plan/PlanPageModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

using corvel::SysTime;

namespace {

QStringList sampleLines()
{
    QFile file(QStringLiteral(CORVEL_BENCH_LINES));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                lines.append(QString::fromUtf8(line));
    return lines;
}

std::unique_ptr<PlannerStore> store(int count)
{
    PlannerStore::Setup setup;
    setup.file = std::filesystem::temp_directory_path() / "quelby-plan-bench-unused.json";
    setup.persists = false;
    auto planner = std::make_unique<PlannerStore>(setup);
    const SysTime now = std::chrono::system_clock::now();
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        PlannerStore::Task task;
        task.title = QStringLiteral("Task number %1 with a title of ordinary length").arg(i);
        task.status = PlannerStore::Status(random() % 3);
        if (random() % 4)
            task.due = now + std::chrono::hours(int(random() % (24 * 12)) - 24 * 2);
        task.hasTime = random() % 2;
        task.priority = int(random() % 5);
        if (random() % 5 == 0)
            task.subtasks = {{QUuid::createUuid(), QStringLiteral("step"), bool(random() % 2)}};
        task.created = now - std::chrono::hours(int(random() % 5000));
        planner->add(task);
    }
    return planner;
}

// One keystroke: the chips of the line typed so far, as the field asks for them.
void BM_QuickChipsPerKeystroke(benchmark::State& state)
{
    const QStringList lines = sampleLines();
    auto planner = store(0);
    PlanPageModel page;
    page.setPlanner(planner.get());
    std::vector<QString> prefixes;
    for (const QString& line : lines)
        for (qsizetype n = 1; n <= line.size(); ++n)
            prefixes.push_back(line.left(n));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.preview(prefixes[next]));
        next = (next + 1) % prefixes.size();
    }
    state.counters["keystrokes"] = double(prefixes.size());
}
BENCHMARK(BM_QuickChipsPerKeystroke)->Unit(benchmark::kMicrosecond);

// One change of a task (its priority) with 2,000 in the store: the lists the
// page shows follow, row by row.
void BM_ListsAfterOneChange(benchmark::State& state)
{
    auto planner = store(int(state.range(0)));
    PlanPageModel page;
    page.setPlanner(planner.get());
    PlannerStore::Task task = planner->tasks().front();
    for (auto _ : state) {
        task.priority = (task.priority + 1) % 5;
        planner->update(task);
    }
    state.counters["today"] = page.today()->count();
    state.counters["upcoming"] = page.upcoming()->count();
    state.counters["inbox"] = page.inbox()->count();
    state.counters["resets"] = page.today()->resets() + page.upcoming()->resets() + page.inbox()->resets();
}
BENCHMARK(BM_ListsAfterOneChange)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
