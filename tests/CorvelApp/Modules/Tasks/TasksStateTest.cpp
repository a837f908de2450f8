// Today's reminders over a demonstration store: the list and its order, the
// count of the day, completing (and a completion that fails), access, and the
// day change that starts the count again at once.
#include "Modules/Tasks/TasksState.h"

#include "Platform/EventStore.h"

#include "TestCalendars.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvel::test;
using namespace std::chrono_literals;
using corvel::SysTime;

namespace {

// Builds a New York wall-clock time; the optional is dereferenced without a check, so only valid
// dates may be passed.
SysTime ny(int y, int m, int d, int hour = 0, int minute = 0)
{
    return *newYork().date({y, m, d, hour, minute, 0});
}

// Without hasTime the due value counts as a date only and is ordered with the untimed reminders.
StoreReminder reminder(QString id, QString title, std::optional<SysTime> due, bool hasTime = false)
{
    StoreReminder r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.due = due;
    r.hasTime = hasTime;
    return r;
}

std::vector<QString> ids(const std::vector<TasksState::Item>& items)
{
    std::vector<QString> out;
    for (const TasksState::Item& i : items)
        out.push_back(i.id);
    return out;
}

// store and now are declared before tasks, so both exist when tasks is built, and tasks is
// destroyed first. The clock lambda reads now on each call, so a test can move the time after
// construction.
class Reminders : public ::testing::Test {
protected:
    DemoEventStore store;
    SysTime now = ny(2025, 3, 7, 10);
    TasksState tasks{[this] {
        TasksState::Setup setup;
        setup.store = &store;
        setup.clock = [this] { return now; };
        setup.calendar = [] { return newYork(); };
        return setup;
    }()};

    // Five rounds of event processing let the store's queued answers reach TasksState; this loop
    // does not wait on any condition.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Reminders, TodaysOpenRemindersInOrder)
{
    // Completed at 08:00 today, so it is counted; the copy completed at 22:00 yesterday is not.
    StoreReminder doneToday = reminder(QStringLiteral("done"), QStringLiteral("d"), ny(2025, 3, 7));
    doneToday.completed = true;
    doneToday.completedAt = ny(2025, 3, 7, 8);
    StoreReminder doneYesterday = doneToday;
    doneYesterday.id = QStringLiteral("old");
    doneYesterday.completedAt = ny(2025, 3, 6, 22);
    StoreReminder cancelled = reminder(QStringLiteral("cancelled"), QStringLiteral("c"), ny(2025, 3, 7));
    cancelled.cancelled = true;
    // The list is given out of order so that the expected result shows the sorting rather than the
    // input order.
    store.setReminders({reminder(QStringLiteral("11"), QStringLiteral("at 11"), ny(2025, 3, 7, 11), true),
                        reminder(QStringLiteral("untimed"), QString(), ny(2025, 3, 7)),
                        reminder(QStringLiteral("9"), QStringLiteral("at 9"), ny(2025, 3, 7, 9), true),
                        reminder(QStringLiteral("yesterday"), QStringLiteral("y"), ny(2025, 3, 6)),
                        reminder(QStringLiteral("tomorrow"), QStringLiteral("t"), ny(2025, 3, 8)),
                        reminder(QStringLiteral("call"), QStringLiteral("call"), ny(2025, 3, 7, 12), true),
                        reminder(QStringLiteral("Call"), QStringLiteral("Call"), ny(2025, 3, 7, 12), true),
                        reminder(QStringLiteral("undated"), QStringLiteral("u"), std::nullopt),
                        doneToday, doneYesterday, cancelled});
    // The store is only read after setActive(true) or refresh().
    EXPECT_TRUE(tasks.items().empty()) << "nothing is read until asked";
    tasks.setActive(true);
    settle();
    EXPECT_TRUE(tasks.allowed());
    // Overdue first, then the timed ones by time, then the untimed. At equal times "Call" comes
    // before "call". Tomorrow's, the undated, the done and the cancelled ones are left out.
    EXPECT_EQ(ids(tasks.items()), (std::vector<QString>{QStringLiteral("yesterday"), QStringLiteral("9"), QStringLiteral("11"),
                                                        QStringLiteral("Call"), QStringLiteral("call"),
                                                        QStringLiteral("untimed")}));
    // The untitled reminder gets the title "Reminder".
    EXPECT_EQ(tasks.items().back().title, QStringLiteral("Reminder"));
    EXPECT_EQ(tasks.doneToday(), 1);
    // Only the reminder completed today counts, so the count is 1 and the set holds only "done".
    EXPECT_EQ(tasks.completedToday(), QSet<QString>{QStringLiteral("done")});

    // A change in the store is followed while active.
    store.setReminders({});
    // An empty store must empty the list while active, without calling refresh.
    settle();
    EXPECT_TRUE(tasks.items().empty());
}

TEST_F(Reminders, CompletingThroughTheApp)
{
    store.setReminders({reminder(QStringLiteral("a"), QStringLiteral("A"), ny(2025, 3, 7)),
                        reminder(QStringLiteral("b"), QStringLiteral("B"), ny(2025, 3, 7))});
    // refresh() reads the store once, without making the list active.
    tasks.refresh();
    settle();
    tasks.complete(tasks.items()[0]);
    settle();
    EXPECT_EQ(ids(tasks.items()), std::vector<QString>{QStringLiteral("b")});
    EXPECT_EQ(tasks.doneToday(), 1);
    // The completion is written to the store as well as taken off the list.
    EXPECT_TRUE(store.storedReminders()[0].completed);
    tasks.refresh();
    settle();
    // After a re-read the store reports "a" as completed today, yet the count stays 1, so it is
    // not counted twice.
    EXPECT_EQ(tasks.doneToday(), 1) << "the store counts it too";

    // A write that fails leaves the reminder listed and says so.
    store.setFailsWrites(true);
    // With writes failing, "b" stays listed, the count stays 1 and error() is set.
    tasks.complete(tasks.items()[0]);
    settle();
    EXPECT_EQ(ids(tasks.items()), std::vector<QString>{QStringLiteral("b")});
    EXPECT_EQ(tasks.doneToday(), 1);
    EXPECT_FALSE(tasks.error().isEmpty());
    store.setFailsWrites(false);

    // Gone from its list meanwhile: taken off and counted, but not seen completed.
    const TasksState::Item b = tasks.items()[0];
    // The store is emptied before completing "b".
    store.setReminders({});
    tasks.complete(b);
    settle();
    EXPECT_TRUE(tasks.items().empty());
    // The missing reminder is still taken off and counted (2), is not added to completedToday, and
    // raises no error.
    EXPECT_EQ(tasks.doneToday(), 2);
    EXPECT_FALSE(tasks.completedToday().contains(QStringLiteral("b")));
    EXPECT_TRUE(tasks.error().isEmpty());
}

TEST_F(Reminders, WithoutAccessTheLastListStays)
{
    store.setReminders({reminder(QStringLiteral("a"), QStringLiteral("A"), ny(2025, 3, 7))});
    tasks.refresh();
    settle();
    // Once access is denied, a refresh keeps the list it had (one item) and allowed() turns false.
    store.setAccess(EventStore::Kind::reminders, StoreAccess::denied);
    tasks.refresh();
    settle();
    EXPECT_FALSE(tasks.allowed());
    EXPECT_EQ(tasks.items().size(), 1u);
    // requestAccess goes to the store exactly once.
    tasks.requestAccess();
    EXPECT_EQ(store.accessRequests(), 1);
}

TEST_F(Reminders, TheDayChangeStartsTheCountAtOnceAndDropsLateAnswers)
{
    StoreReminder late = reminder(QStringLiteral("late"), QStringLiteral("L"), ny(2025, 3, 7));
    late.completed = true;
    // Completed at 23:50 on the 7th, so it counts for the 7th and not for the 8th.
    late.completedAt = ny(2025, 3, 7, 23, 50);
    store.setReminders({late});
    tasks.refresh();
    settle();
    ASSERT_EQ(tasks.doneToday(), 1);

    // A read is on its way when midnight comes: its answer is yesterday's.
    tasks.refresh();
    now = ny(2025, 3, 8, 0, 0) + 1s;
    QSignalSpy counted(&tasks, &TasksState::doneTodayChanged);
    tasks.dayChanged();
    // dayChanged() clears the count at once, without waiting for a read.
    EXPECT_EQ(tasks.doneToday(), 0) << "reset by the day change itself";
    settle();
    EXPECT_EQ(tasks.doneToday(), 0);
    // The late answer is dropped: the count stays 0 and doneTodayChanged fires only once, for the
    // reset.
    EXPECT_EQ(counted.count(), 1);
}

TEST_F(Reminders, Demonstration)
{
    // loadDemo fills five items and a count of 2 without the store, with the overdue "demo-1"
    // first.
    tasks.loadDemo();
    EXPECT_EQ(tasks.items().size(), 5u);
    EXPECT_EQ(tasks.doneToday(), 2);
    EXPECT_EQ(tasks.items()[0].id, QStringLiteral("demo-1")) << "the overdue one first";
    tasks.refresh();
    settle();
    // A refresh afterwards does not replace the demo list with the store's empty one.
    EXPECT_EQ(tasks.items().size(), 5u) << "the store is left alone";
}
