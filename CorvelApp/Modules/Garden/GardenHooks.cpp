/*
 * Connects GardenState to its sources: focus sessions, the task list, the usage tracker, the
 * coding agents and the day clock. Each callback holds the garden through a QPointer and checks it
 * first, so one that fires after the garden is destroyed does nothing. DoneTodaySum sits between
 * the two task counts and the garden. Each setter stores one count, and publish() passes any new
 * total through sumChanged into recordTasks.
 */
#include "Modules/Garden/GardenHooks.h"

#include "Base/DayClock.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/GardenState.h"
#include "Modules/Tasks/TasksState.h"

#include <QPointer>

void DoneTodaySum::setReminders(int done)
{
    m_reminders = done;
    publish();
}

void DoneTodaySum::setPlanner(int done)
{
    m_planner = done;
    publish();
}

void DoneTodaySum::publish()
{
    // m_last starts empty, so the first call emits even a sum of 0. After that, a setter that
    // leaves the total unchanged emits nothing.
    if (m_last == sum())
        return;
    m_last = sum();
    Q_EMIT sumChanged(*m_last);
}

namespace GardenHooks {

namespace {

const QString sumName = QStringLiteral("gardenDoneToday");

} // namespace

DoneTodaySum& install(GardenState& garden, FocusSession& focus, TasksState& tasks)
{
    QPointer<GardenState> weak(&garden);
    focus.onRecorded = [weak](std::int64_t minutes) {
        if (weak)
            weak->addFocus(minutes);
    };

    // One subscription at a time: a second install replaces the first.
    delete garden.findChild<DoneTodaySum*>(sumName, Qt::FindDirectChildrenOnly);
    auto* sum = new DoneTodaySum(&garden);
    sum->setObjectName(sumName);
    QObject::connect(sum, &DoneTodaySum::sumChanged, &garden,
                     [&garden](int done) { garden.recordTasks(done); });
    // The connection's context is sum, so deleting sum on a later install also drops this lambda,
    // which holds tasks by reference.
    QObject::connect(&tasks, &TasksState::doneTodayChanged, sum,
                     [sum, &tasks] { sum->setReminders(tasks.doneToday()); });
    sum->setReminders(tasks.doneToday());
    return *sum;
}

void shareStreak(GardenState& garden, FocusSession& focus)
{
    QPointer<GardenState> weak(&garden);
    focus.longestStreak = [weak] { return weak ? weak->streak().longest : std::int64_t(0); };
}

std::function<void(corvel::SysTime, corvel::SysTime)> activeTime(GardenState& garden)
{
    QPointer<GardenState> weak(&garden);
    return [weak](corvel::SysTime from, corvel::SysTime to) {
        if (weak)
            weak->addActive(from, to);
    };
}

std::function<void(const std::vector<FinishedRun>&)> runsFinished(GardenState& garden)
{
    QPointer<GardenState> weak(&garden);
    return [weak](const std::vector<FinishedRun>& finished) {
        if (!weak)
            return;
        std::vector<GardenRun> runs;
        runs.reserve(finished.size());
        for (const auto& [kind, origin] : finished)
            runs.push_back({std::string(corvel::rawValue(kind)),
                            origin ? std::optional(origin->toStdString()) : std::nullopt});
        weak->recordRuns(runs);
    };
}

void followDays(DayClock& clock, GardenState& garden, FocusSession& focus)
{
    QPointer<FocusSession> weakFocus(&focus);
    // The garden is the context, so the lambda disconnects when the garden goes. Focus is held
    // weakly and checked on its own.
    QObject::connect(&clock, &DayClock::dayChanged, &garden, [&garden, weakFocus] {
        if (weakFocus)
            weakFocus->recount();
        garden.refreshStreak();
    });
}

} // namespace GardenHooks
