#pragma once

#include "Modules/Planner/PlannerStore.h"
#include "Modules/Tasks/TaskRef.h"
#include "Modules/Tasks/TasksState.h"

#include <CorvelCore/Calendar.h>

#include <QString>

#include <optional>
#include <vector>

// One entry of today's merged list: a planner task or a reminder.
struct TodayItem {
    enum class Source { planner, reminders };

    TaskRef ref = TaskRef::reminder(QString());
    QString title;
    std::optional<corvel::SysTime> due;
    bool hasTime = false;
    bool overdue = false;
    int priority = 0; // planner: 0-4 as the task has it; reminders: 0-3 (see TodayTasks)
    Source source = Source::planner;

    // "p:" and the task's id in upper case, or "r:" and the reminder's identifier.
    QString key() const;
    static QString key(const TaskRef& ref);
    bool operator==(const TodayItem&) const = default;
};

// What is on today: open planner tasks that are in progress or due by the end
// of today, then (when allowed) today's open reminders, in one order that does
// not depend on how they came in. Pure.
namespace TodayTasks {

std::vector<TodayItem> items(const std::vector<PlannerStore::Task>& planner,
                             const std::vector<TasksState::Item>& reminders, bool remindersAllowed,
                             corvel::SysTime now, const corvel::Calendar& calendar);

// A reminder's priority on the planner's scale: 1-4 high (3), 5 medium (2),
// 6-9 low (1), anything else none (0).
int reminderPriority(int priority);

// Overdue: dated and past (timed: after its moment; untimed: from the next day on).
bool overdue(const std::optional<corvel::SysTime>& due, bool hasTime, corvel::SysTime now,
             const corvel::Calendar& calendar);

// The list's order, a strict weak order over every input: overdue first, then
// timed, then (timed only) earlier due with an undated timed entry after every
// dated one, then higher priority, then titles compared as the locale reads
// them, ignoring case.
bool before(const TodayItem& a, const TodayItem& b);
// Sorts by `before`; entries equal in all of its keys keep their order.
void sort(std::vector<TodayItem>& items);

} // namespace TodayTasks
