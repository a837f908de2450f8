// Today's merged list: what goes in, the reminders' priorities, and an order
// that is a strict weak order for every input.
#include "Modules/Planner/TodayTasks.h"

#include "PlannerHarness.h"

#include <gtest/gtest.h>

#include <random>

using namespace corvel::test;
using Status = PlannerStore::Status;

namespace {

// Friday 7 March, 10:00 in New York: the now for every list built here.
const SysTime ten = ny(2025, 3, 7, 10);

std::vector<QString> itemTitles(const std::vector<TodayItem>& items)
{
    std::vector<QString> out;
    for (const TodayItem& i : items)
        out.push_back(i.title);
    return out;
}

TasksState::Item reminder(QString id, QString title, std::optional<SysTime> due, bool hasTime, int priority = 0)
{
    // The colour is fixed and never checked.
    return TasksState::Item{std::move(id), std::move(title), due, hasTime, QColor(Qt::red), priority};
}

TodayItem item(QString title, bool overdue, bool hasTime, std::optional<SysTime> due, int priority)
{
    // The title doubles as the reminder reference, so items with the same title share a key.
    return TodayItem{TaskRef::reminder(title), title, due, hasTime, overdue, priority, TodayItem::Source::reminders};
}

} // namespace

TEST(TodayTasks, WhatGoesIn)
{
    PlannerStore::Task doing = PlannerHarness::task(QStringLiteral("doing undated"));
    doing.status = Status::doing;
    PlannerStore::Task evening = PlannerHarness::task(QStringLiteral("today 18:00"), ny(2025, 3, 7, 18), true);
    PlannerStore::Task untimed = PlannerHarness::task(QStringLiteral("today untimed"), ny(2025, 3, 7));
    PlannerStore::Task yesterday = PlannerHarness::task(QStringLiteral("yesterday"), ny(2025, 3, 6));
    PlannerStore::Task undated = PlannerHarness::task(QStringLiteral("todo undated"));
    PlannerStore::Task tomorrow = PlannerHarness::task(QStringLiteral("tomorrow"), ny(2025, 3, 8));
    PlannerStore::Task done = PlannerHarness::task(QStringLiteral("done"), ny(2025, 3, 6));
    done.status = Status::done;
    const std::vector<PlannerStore::Task> planner{doing, evening, untimed, yesterday, undated, tomorrow, done};
    const std::vector<TasksState::Item> reminders{reminder(QStringLiteral("r1"), QStringLiteral("milk"), ny(2025, 3, 7), false, 5)};

    // Passing true allows reminders. The undated task still to do, the one due tomorrow and the
    // finished one are all left out.
    const std::vector<TodayItem> items = TodayTasks::items(planner, reminders, true, ten, newYork());
    EXPECT_EQ(itemTitles(items), (std::vector<QString>{QStringLiteral("yesterday"), QStringLiteral("today 18:00"),
                                                   QStringLiteral("milk"), QStringLiteral("doing undated"),
                                                   QStringLiteral("today untimed")}));
    EXPECT_TRUE(items[0].overdue);
    EXPECT_FALSE(items[1].overdue);
    EXPECT_FALSE(items[4].overdue) << "untimed today is not overdue";
    // The stored priority 5 maps to planner priority 2.
    EXPECT_EQ(items[2].priority, 2);
    EXPECT_EQ(items[2].key(), QStringLiteral("r:r1"));
    // Planner keys are "p:" plus the uppercase id without braces, and reminder keys are "r:" plus
    // the reminder id.
    EXPECT_EQ(items[0].key(), QStringLiteral("p:") + yesterday.id.toString(QUuid::WithoutBraces).toUpper());
    // With reminders not allowed, the four planner items remain.
    EXPECT_EQ(TodayTasks::items(planner, reminders, false, ten, newYork()).size(), 4u)
        << "no reminders unless allowed";
}

TEST(TodayTasks, ReminderPriorities)
{
    // Stored values map as follows: 1 to 4 become 3, 5 becomes 2, and 6 to 9 become 1. 0, 10 and
    // negative values become 0.
    const std::pair<int, int> rows[] = {{0, 0}, {1, 3}, {4, 3}, {5, 2}, {6, 1}, {9, 1}, {10, 0}, {-1, 0}};
    for (const auto& [store, planner] : rows)
        EXPECT_EQ(TodayTasks::reminderPriority(store), planner) << store;
}

TEST(TodayTasks, OrderRows)
{
    struct Row {
        const char* name;
        std::vector<TodayItem> in;
        std::vector<QString> out;
    };
    // The two untimed overdue items fall back to title order, so a (due 5 March) comes before b
    // (due 1 March). Within one minute, priority 2 beats 1 and then the title decides. A timed
    // item with no date goes after the dated ones.
    const Row rows[] = {
        {"untimed overdue items are never ordered by date",
         {item(QStringLiteral("b"), true, false, ny(2025, 3, 1), 0), item(QStringLiteral("a"), true, false, ny(2025, 3, 5), 0)},
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"same minute: priority, then title",
         {item(QStringLiteral("b"), false, true, ny(2025, 3, 7, 11), 1), item(QStringLiteral("c"), false, true, ny(2025, 3, 7, 11), 2),
          item(QStringLiteral("a"), false, true, ny(2025, 3, 7, 11), 1)},
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}},
        {"titles differing only in case are equal: input order stays",
         {item(QStringLiteral("Milk"), false, false, std::nullopt, 0), item(QStringLiteral("milk"), false, false, std::nullopt, 0)},
         {QStringLiteral("Milk"), QStringLiteral("milk")}},
        // Regression: with dates compared only when both exist, a < c by date,
        // c < b and b < a by priority: the answer depended on the sort.
        {"a timed item without a date comes after dated timed ones",
         {item(QStringLiteral("b"), false, true, std::nullopt, 3), item(QStringLiteral("c"), false, true, ny(2025, 3, 7, 9), 1),
          item(QStringLiteral("a"), false, true, ny(2025, 3, 7, 10), 5)},
         {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TodayItem> items = row.in;
        // The row whose titles differ only in case expects the input order back, so sort must keep
        // equal items where they were.
        TodayTasks::sort(items);
        EXPECT_EQ(itemTitles(items), row.out);
    }
}

TEST(TodayTasks, TheOrderIsAStrictWeakOrderForAnyInput)
{
    // The fixed seed gives the same 60 items on every run, so a failure can be reproduced.
    std::mt19937 random(27);
    const std::vector<std::optional<SysTime>> dues{std::nullopt, ny(2025, 3, 6), ny(2025, 3, 7, 9), ny(2025, 3, 7, 11)};
    const std::vector<QString> names{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("é")};
    std::vector<TodayItem> pool;
    for (int i = 0; i < 60; ++i)
        pool.push_back(item(names[random() % names.size()], random() % 2, random() % 2, dues[random() % dues.size()],
                            int(random() % 4)));
    // before is the comparator that sort uses. Any break of these rules makes a sort's result
    // depend on the order of its input.
    const auto less = TodayTasks::before;
    const auto equivalent = [&](const TodayItem& x, const TodayItem& y) { return !less(x, y) && !less(y, x); };
    // Every pair and triple is checked, 216,000 triples in all. ASSERT stops at the first broken
    // rule instead of flooding the output.
    for (const TodayItem& a : pool) {
        EXPECT_FALSE(less(a, a));
        for (const TodayItem& b : pool) {
            ASSERT_FALSE(less(a, b) && less(b, a)) << "asymmetric";
            for (const TodayItem& c : pool) {
                ASSERT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << "transitive";
                ASSERT_FALSE(equivalent(a, b) && equivalent(b, c) && !equivalent(a, c)) << "equivalence is transitive";
            }
        }
    }
}
