#pragma once

#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/GardenStreak.h"
#include "Modules/Garden/Trees.h"

#include <CorvelCore/Calendar.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The texts and figures of the home page's garden cards (today's tree and its
// goals, the streak card and chip, the 60-day grid), as pure rules over the
// garden's values; the clock and the calendar are passed in.
namespace GardenCardText {

// "tree" for 1, else "trees": the texts are English, so the English rule.
QString plural(std::int64_t n, const QString& one, const QString& other);
// "a" or "an" by the word's first sound ("an oak", "a pine").
QString article(const QString& word);

QString goalTitle(GardenGoalKind kind);

// MARK: today's tree

// No history and no points today: the first-run wording.
bool fresh(bool hasHistory, double points);
QString heroTitle(double points, bool fresh);
// The "PLANTED" badge: the unrounded points reach 100.
bool planted(double points, bool fresh);
// "42 of 100 growth points, it will grow into a pine."
QString growthLine(double points, TreeSpecies species);
// "12 / 60 min".
QString valueText(const GoalProgress& goal);
// The filled width of a goal's bar of width `width`: at least 6 points for any progress.
double goalBar(double value, std::int64_t target, double width);
// "60 min", "3 tasks".
QString stepperText(GardenGoalKind kind, std::int64_t target);
// The target a minus (-1) or plus (+1) press stores, inside the kind's range.
std::int64_t stepped(GardenGoalKind kind, std::int64_t target, int direction);
QString goalFootnote(int goalsOn);

// MARK: the grid

struct Day {
    std::string key;
    corvel::SysTime date;
    bool isToday = false;
};
// The 60 days ending today, oldest first; a date the calendar cannot make is left out.
std::vector<Day> recentDays(corvel::SysTime now, const corvel::Calendar& calendar);
QString countLine(int grown);
// "Tue, Dec 9: tree planted, 25 min focus, 3 tasks"; `date` is already formatted.
QString dayTip(const QString& date, DayStatus status, const DayRollup* rollup);
QString collectionCaption(TreeSpecies species, std::int64_t longest);
bool unlockedInCollection(TreeSpecies species, std::int64_t longest);

// MARK: the streak

struct Milestone {
    bool allReached = false;
    QString title;     // "Next: One full week"
    QString remaining; // "4 days to go"
    double fraction = 0;
    QString unlocks; // "Unlocks the birch in your garden."
};
Milestone milestone(std::int64_t current);
QString daysText(std::int64_t days); // "1 day", "5 days"
QString rainTitle(std::int64_t readyIn);
QString rainDetail(std::int64_t readyIn);
QString badgeHelp(int days, bool earned);
QString chipText(std::int64_t streak);
QString chipHelp(std::int64_t streak);

} // namespace GardenCardText
