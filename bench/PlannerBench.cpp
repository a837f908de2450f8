// The planner at 10,000 tasks (load, one change with its save, the views and
// today's merged list) and the calendar reader on a 5 MB calendar of weekly
// meetings over years (the read alone, and what the GUI thread feels while
// the store reads it on its worker).
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Planner/TodayTasks.h"
#include "Platform/IcsCalendar.h"
#include "Platform/LinuxEventStore.h"

#include <CorvelCore/AtomicFile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using corvel::SysTime;

namespace {

fs::path scratch(const char* name)
{
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir;
}

std::vector<PlannerStore::Task> manyTasks(int count, SysTime now)
{
    std::mt19937 random(7);
    std::vector<PlannerStore::Task> tasks;
    tasks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        PlannerStore::Task task;
        task.title = QStringLiteral("Task number %1 with a title of ordinary length").arg(i);
        task.notes = i % 3 ? QString() : QStringLiteral("Some notes about it.");
        task.status = PlannerStore::Status(random() % 3);
        if (random() % 4)
            task.due = now + std::chrono::hours(int(random() % 24 * 20) - 24 * 10);
        task.hasTime = random() % 2;
        task.priority = int(random() % 5);
        task.tags = {QStringLiteral("work")};
        task.created = now - std::chrono::hours(int(random() % 5000));
        if (task.status == PlannerStore::Status::done)
            task.completedAt = now - std::chrono::hours(int(random() % 72));
        if (i % 5 == 0)
            task.subtasks = {{QUuid::createUuid(), QStringLiteral("a step"), false}};
        tasks.push_back(std::move(task));
    }
    return tasks;
}

struct PlannerFile {
    fs::path dir = scratch("planner-bench");
    SysTime now = std::chrono::system_clock::now();

    explicit PlannerFile(int count)
    {
        PlannerStore::Payload payload{manyTasks(count, now)};
        (void)VersionedFile<PlannerStore::Payload>(dir / "planner.json").save(payload);
    }
    ~PlannerFile() { fs::remove_all(dir); }
};

void BM_LoadPlanner(benchmark::State& state)
{
    PlannerFile file(int(state.range(0)));
    for (auto _ : state) {
        PlannerStore store(file.dir / "planner.json");
        benchmark::DoNotOptimize(store.count());
    }
}
BENCHMARK(BM_LoadPlanner)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One change (a task ticked off and on again) as the GUI thread pays for it:
// the list is handed to the writer, which writes on its own thread.
void BM_Change(benchmark::State& state)
{
    PlannerFile file(int(state.range(0)));
    PlannerStore store(file.dir / "planner.json");
    const QUuid id = store.tasks()[store.tasks().size() / 2].id;
    for (auto _ : state)
        store.toggleDone(id);
    store.flush();
}
BENCHMARK(BM_Change)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One change and its whole-list save until the file is on disk (written
// straight into text, atomically replaced, synced); the target is under 20 ms.
void BM_ChangeAndSave(benchmark::State& state)
{
    PlannerFile file(int(state.range(0)));
    PlannerStore store(file.dir / "planner.json");
    const QUuid id = store.tasks()[store.tasks().size() / 2].id;
    for (auto _ : state) {
        store.toggleDone(id);
        store.flush();
    }
    state.counters["file_MB"] = double(fs::file_size(file.dir / "planner.json")) / 1e6;
}
BENCHMARK(BM_ChangeAndSave)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The two halves of a save: the list as text, and the atomic, synced write of that text.
void BM_ListAsText(benchmark::State& state)
{
    const std::vector<PlannerStore::Task> tasks = manyTasks(int(state.range(0)), std::chrono::system_clock::now());
    for (auto _ : state)
        benchmark::DoNotOptimize(PlannerStore::storedPayload(tasks));
}
BENCHMARK(BM_ListAsText)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_WriteText(benchmark::State& state)
{
    const fs::path dir = scratch("planner-write");
    const std::string text = *PlannerStore::storedPayload(manyTasks(int(state.range(0)), std::chrono::system_clock::now()));
    const VersionedFile<PlannerStore::Payload> file(dir / "planner.json");
    for (auto _ : state)
        benchmark::DoNotOptimize(file.saveStored(text));
    fs::remove_all(dir);
}
BENCHMARK(BM_WriteText)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Every view of the list (today, upcoming, inbox, the board, done today), computed once.
void BM_PlannerViews(benchmark::State& state)
{
    const SysTime now = std::chrono::system_clock::now();
    const std::vector<PlannerStore::Task> tasks = manyTasks(int(state.range(0)), now);
    const corvel::Calendar calendar = corvel::Calendar::current();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlannerStore::computeViews(tasks, now, calendar));
}
BENCHMARK(BM_PlannerViews)->Arg(10'000)->Unit(benchmark::kMillisecond);

// What the views cost per change when many readers read them: computed once, then kept.
void BM_ViewsPerChange(benchmark::State& state)
{
    PlannerFile file(int(state.range(0)));
    PlannerStore store(file.dir / "planner.json");
    const QUuid id = store.tasks().front().id;
    const int before = store.viewComputations();
    int changes = 0;
    for (auto _ : state) {
        PlannerStore::Task task = *store.task(id);
        task.title = QStringLiteral("renamed %1").arg(changes++);
        store.update(task);
        for (int reader = 0; reader < 8; ++reader) {
            benchmark::DoNotOptimize(store.today().size());
            benchmark::DoNotOptimize(store.inbox().size());
        }
    }
    state.counters["computations_per_change"] = double(store.viewComputations() - before) / double(changes);
}
BENCHMARK(BM_ViewsPerChange)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_TodayList(benchmark::State& state)
{
    const SysTime now = std::chrono::system_clock::now();
    const std::vector<PlannerStore::Task> tasks = manyTasks(int(state.range(0)), now);
    std::vector<TasksState::Item> reminders;
    for (int i = 0; i < 50; ++i)
        reminders.push_back({QStringLiteral("r%1").arg(i), QStringLiteral("Reminder %1").arg(i), now, i % 2 == 0,
                             QColor(Qt::red), i % 10});
    const corvel::Calendar calendar = corvel::Calendar::current();
    for (auto _ : state)
        benchmark::DoNotOptimize(TodayTasks::items(tasks, reminders, true, now, calendar));
}
BENCHMARK(BM_TodayList)->Arg(10'000)->Unit(benchmark::kMillisecond);

// About 5 MB: weekly meetings since 2015 in a zone with daylight saving, each
// with a description, some with exceptions.
std::string largeCalendar()
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quelby//bench//EN\r\n";
    std::mt19937 random(11);
    for (int i = 0; text.size() < 5'000'000; ++i) {
        const int day = 5 + int(random() % 7);
        const int hour = 8 + int(random() % 9);
        char start[64];
        std::snprintf(start, sizeof start, "201501%02dT%02d%02d00", day, hour, int(random() % 4) * 15);
        text += "BEGIN:VEVENT\r\nUID:meeting-" + std::to_string(i) + "@bench\r\nSUMMARY:Weekly meeting " +
                std::to_string(i) + "\r\nDTSTART;TZID=America/New_York:" + start +
                "\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\nDESCRIPTION:Agenda: numbers\\, plans\\, and what comes "
                "next. Join at https://meet.google.com/abc-defg-hij\r\n";
        if (i % 7 == 0)
            text += "EXDATE;TZID=America/New_York:" + std::string(start).replace(0, 8, "20230102") + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ReadLargeCalendar(benchmark::State& state)
{
    const std::string text = largeCalendar();
    const corvel::Calendar calendar = corvel::Calendar::current();
    const SysTime today = calendar.startOfDay(std::chrono::system_clock::now());
    const SysTime tomorrow = *calendar.adding(corvel::CalendarUnit::day, 1, today);
    std::size_t found = 0;
    for (auto _ : state)
        found = IcsCalendar::occurrences(text, today, tomorrow, calendar)->size();
    state.counters["bytes"] = double(text.size());
    state.counters["occurrences_today"] = double(found);
}
BENCHMARK(BM_ReadLargeCalendar)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file through the store: the read runs on its worker while the GUI
// thread's event loop keeps turning; the longest turn is what the user feels.
void BM_StoreReadKeepsTheGuiThreadFree(benchmark::State& state)
{
    const fs::path dir = scratch("calendar-bench");
    const fs::path file = dir / "calendar.ics";
    (void)corvel::AtomicFile::write(file, largeCalendar());
    LinuxEventStore store(LinuxEventStore::Sources{{{file, QStringLiteral("Bench"), {}}}, {}, {}});
    const corvel::Calendar calendar = corvel::Calendar::current();
    const SysTime today = calendar.startOfDay(std::chrono::system_clock::now());
    double longestTurn = 0;
    double read = 0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        QFuture<std::vector<StoreEvent>> future = store.events(today, today + std::chrono::hours(24), calendar);
        QElapsedTimer turn;
        while (!future.isFinished()) {
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        read = double(total.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(future.result().size());
    }
    state.counters["gui_longest_turn_ms"] = longestTurn;
    state.counters["worker_read_ms"] = read;
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreReadKeepsTheGuiThreadFree)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
