#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The Home page's words and counts, as pure rules.
namespace HomeRules {

using Time = std::chrono::system_clock::time_point;

// "Good morning" (5-11), "Good afternoon" (12-17), "Good evening" (18-4),
// then ", " and the first name when there is one.
QString greeting(int hour, const std::optional<QString>& firstName);
// The first word of a name (blanks and tabs trimmed at both ends); none for
// no name or a blank one.
std::optional<QString> firstName(const std::optional<QString>& name);

// An item is overdue when it is due before now (with a time) or before the
// start of today (without one).
bool overdue(const std::optional<Time>& due, bool hasTime, Time now, Time startOfToday);
// "of 120m goal, 1 session" / "… 2 sessions".
QString focusLine(int goalMinutes, int sessions);
// The share of the goal reached, 0 ... 1 (a goal below 1 counts as 1).
double focusFraction(int minutes, int goalMinutes);
// "3 idle", "2 working", "1 waiting for you", "2 waiting for you, 1 working".
QString agentsSummary(int working, int waiting, int total);
// "No coding agents found on this computer yet." or "1 of 4 hook-ready tools connected, 6 found."
QString toolsLine(int connected, int hookReady, int all);

// The six tips of the day, and which one a day of the year shows (1 = first day).
const QStringList& tips();
int tipIndex(std::optional<int> dayOfYear);

} // namespace HomeRules
