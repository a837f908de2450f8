#pragma once

#include "Modules/AI/AIPlanning.h"
#include "Modules/Planner/PlannerStore.h"

#include <CorvelCore/Calendar.h>

#include <QString>

#include <optional>
#include <vector>

// The texts and choices of the main window's Plan section, computed from
// values with the clock and the calendar (its zone and locale) passed in, so
// they are tested without a window.
namespace PlanText {

enum class DateStyle {
    shortTime,       // the locale's short time ("5:30 PM")
    shortDay,        // abbreviated weekday, day and abbreviated month ("Mon, Jan 12")
    weekdayShortDay, // full weekday, day and abbreviated month ("Tuesday, Jan 13")
    longDay,         // full weekday, day and full month ("Thursday, December 10")
};
QString date(corvel::SysTime moment, const corvel::Calendar& calendar, DateStyle style);

// A task's due label: none without a date or for an untimed task due today;
// the time for a timed one today; "Yesterday"; "Tomorrow" (with ", " and the
// time when timed); else the short day without a time.
std::optional<QString> dueLabel(const std::optional<corvel::SysTime>& due, bool hasTime, corvel::SysTime now,
                                const corvel::Calendar& calendar);

// The plan card's empty-state line for n suggested tasks.
QString waiting(int suggested);
// The planned list's header: "All done" once every entry of a non-empty plan is, else "2 of 5 done".
QString progress(int done, int total);
// The fraction for the progress bar: 0 for an empty plan.
double fraction(int done, int total);
// The picker's advice when more than `maxPlanned` are picked; empty otherwise.
QString limitNote(int picked, int maxPlanned);
// "You finished 3 of 4." or "... and focused 1h 30m." from one focused minute on.
QString reviewLine(int done, int planned, int focusedMinutes);

// The Done tab: every done task, the latest completion first (none counts as
// the earliest), ties in the given order, at most `limit`.
std::vector<PlannerStore::Task> doneList(const std::vector<PlannerStore::Task>& tasks,
                                         std::size_t limit = 40);

// The time blocks that start on now's day, in their stored order.
std::vector<DaySlot> todaySlots(const std::vector<DaySlot>& slots, corvel::SysTime now,
                                const corvel::Calendar& calendar);
// A block's second line: its duration, then ", " and the note when there is one.
QString slotDetail(int minutes, const QString& note);
// The height of a block's bar: 0.55 points a minute, at least 26.
double slotBar(int minutes);

// What the AI card says in place of its controls; empty when the helper is usable.
QString aiUnavailable(bool enabled, bool hasKey);

} // namespace PlanText
