#pragma once

#include "Modules/Integrations/CalendarNext.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/OpenMeteo.h>

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// What the today page shows, from plain values and a given clock and
// calendar, so the rules are tested without a window.
namespace TodayRules {

using Event = CalendarNext::Event;
using TimePoint = CalendarNext::TimePoint;

// The page's width: max(notch width + 192, 408) - 32.
double pageWidth(double notchWidth);

// The heights of the page's blocks in its 204-point frame: the plan, meeting
// and music rows are 32 high, the tasks card takes what is left after the
// rows and the gaps between blocks.
inline constexpr double pageHeight = 204;
inline constexpr double rowHeight = 32;
inline constexpr double taskRowHeight = 30;
inline constexpr double moreRowHeight = 28;
struct Heights {
    double planRow = rowHeight;
    double meetingRow = rowHeight;
    double tasksCard = 0;
    double musicRow = 0; // 0 without a track
    bool operator==(const Heights&) const = default;
};
Heights heights(bool music, double gap);

// How many task rows fit: 3 with the music row, else 4.
int capacity(bool music);
// The rows shown of `count` items and the number left to the more row: all
// when they fit, else capacity - 1 and the rest.
struct TaskSlots {
    int shown = 0;
    int hidden = 0;
    bool operator==(const TaskSlots&) const = default;
};
TaskSlots taskSlots(int count, int capacity);
QString moreText(int hidden);

// The plan row's count, "2 of 5 done", and the ring's share done ÷ max(total, 1).
QString countText(int done, int total);
double progress(int done, int total);
// The arc the ring draws for a share: kept within 0.001 ... 1.
double ringTrim(double progress);

// The idle focus chip: "Plant 25m" and its help.
QString plantTitle(int minutes);
QString plantHelp(int minutes);

// The meeting row's line for one event at `now`.
enum class Tone { secondary, sun, coral };
struct MeetingLine {
    QString time; // "Now", "in 5m", or the start time
    Tone tone = Tone::secondary;
    bool ongoing = false;
    bool join = false; // the Join chip shows
    long long minutes = 0;
    bool operator==(const MeetingLine&) const = default;
};
// Whole minutes to the start, rounded up (positive before it).
long long minutesUntil(TimePoint start, TimePoint now);
MeetingLine meetingLine(const Event& event, TimePoint now, const corvel::Calendar& calendar);
// The meeting the row shows: the first of the calendar's list (by start) that
// has not ended at `now`. The list is as of the calendar's last refresh, so a
// meeting over since then is passed by rather than counted down to a past start.
std::optional<Event> shownEvent(const QList<Event>& events, TimePoint now);

// The short time of day in the calendar's zone and locale ("3:30 PM").
QString shortTime(TimePoint moment, const corvel::Calendar& calendar);

// A task row's due text: none without a date or for an untimed task due
// today; the time today; "Yesterday"; "Tomorrow" (with its time when timed);
// else the abbreviated weekday, day and month in the locale's order.
QString dueText(const std::optional<corvel::SysTime>& due, bool hasTime, corvel::SysTime now,
                const corvel::Calendar& calendar);
// The check circle's colour by priority: 1 accent, 2 yellow, 3 orange, 4 red, else grey.
QColor priorityColor(int priority);

// The weather chip's help, "Berlin, Clear. High 24°, low 17°" (the place left
// out when empty), and its accessible name, "Weather Clear, 21°".
QString weatherHelp(const corvel::OpenMeteo::Now& now);
QString weatherName(const corvel::OpenMeteo::Now& now);

} // namespace TodayRules
