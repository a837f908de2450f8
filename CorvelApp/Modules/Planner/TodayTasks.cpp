/*
 * Builds the Today list from planner tasks and reminders, and gives each entry a key and a place
 * in one order. items() filters the planner tasks and adds every reminder it is given when
 * allowed. It maps both onto TodayItem through overdue() and reminderPriority(), then sort()
 * orders them with sortsBefore. sort() shares one collator of the system locale across all its
 * comparisons, while before() makes a new one on each call.
 */
#include "Modules/Planner/TodayTasks.h"

#include "Modules/Focus/LenientJson.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

using corvel::SysTime;

QString TodayItem::key(const TaskRef& ref)
{
    // A ref with a planner id always keys as "p:"; any other falls back to its reminder id, so a
    // ref with neither keys as a bare "r:".
    if (const std::optional<QUuid> id = ref.plannerID())
        return QStringLiteral("p:") + QString::fromStdString(LenientJson::uuidText(*id));
    return QStringLiteral("r:") + ref.reminderID().value_or(QString());
}

QString TodayItem::key() const
{
    return key(ref);
}

namespace TodayTasks {

int reminderPriority(int priority)
{
    if (priority >= 1 && priority <= 4)
        return 3;
    if (priority == 5)
        return 2;
    if (priority >= 6 && priority <= 9)
        return 1;
    return 0;
}

bool overdue(const std::optional<SysTime>& due, bool hasTime, SysTime now, const corvel::Calendar& calendar)
{
    if (!due)
        return false;
    // The edges are not overdue: a timed entry due exactly at now, or an untimed one dated at
    // today's start, is still on time.
    return hasTime ? *due < now : *due < calendar.startOfDay(now);
}

namespace {

bool sortsBefore(const TodayItem& a, const TodayItem& b, const QCollator& collator)
{
    if (a.overdue != b.overdue)
        return a.overdue;
    if (a.hasTime != b.hasTime)
        return a.hasTime;
    if (a.hasTime) {
        // A timed entry without a date comes after the dated ones: comparing
        // dates only when both have one would let the order depend on the
        // sort (a < c by date, c < b and b < a by priority).
        if (a.due.has_value() != b.due.has_value())
            return a.due.has_value();
        // Reached only when both have a date or neither does, so b.due is set whenever a.due is.
        if (a.due && *a.due != *b.due)
            return *a.due < *b.due;
    }
    if (a.priority != b.priority)
        return a.priority > b.priority;
    // Entries equal in every key give false both ways, which lets stable_sort keep their input
    // order.
    return collator.compare(a.title, b.title) < 0;
}

QCollator titleCollator()
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

bool before(const TodayItem& a, const TodayItem& b)
{
    return sortsBefore(a, b, titleCollator());
}

void sort(std::vector<TodayItem>& items)
{
    const QCollator collator = titleCollator();
    std::stable_sort(items.begin(), items.end(),
                     [&](const TodayItem& a, const TodayItem& b) { return sortsBefore(a, b, collator); });
}

std::vector<TodayItem> items(const std::vector<PlannerStore::Task>& planner,
                             const std::vector<TasksState::Item>& reminders, bool remindersAllowed, SysTime now,
                             const corvel::Calendar& calendar)
{
    const SysTime start = calendar.startOfDay(now);
    // End is the start of tomorrow; when the calendar cannot add a day it falls back to now, and
    // then only tasks due before this moment pass.
    const SysTime end = calendar.adding(corvel::CalendarUnit::day, 1, start).value_or(now);
    std::vector<TodayItem> out;
    for (const PlannerStore::Task& task : planner) {
        if (task.status == PlannerStore::Status::done)
            continue;
        if (task.status != PlannerStore::Status::doing && !(task.due && *task.due < end))
            continue;
        out.push_back(TodayItem{TaskRef::planner(task.id), task.title, task.due, task.hasTime,
                                overdue(task.due, task.hasTime, now, calendar), task.priority,
                                TodayItem::Source::planner});
    }
    if (remindersAllowed) {
        // Reminders are not filtered here: each one passed in is added, with only its priority
        // rescaled.
        for (const TasksState::Item& reminder : reminders)
            out.push_back(TodayItem{TaskRef::reminder(reminder.id), reminder.title, reminder.due, reminder.hasTime,
                                    overdue(reminder.due, reminder.hasTime, now, calendar),
                                    reminderPriority(reminder.priority), TodayItem::Source::reminders});
    }
    sort(out);
    return out;
}

} // namespace TodayTasks
