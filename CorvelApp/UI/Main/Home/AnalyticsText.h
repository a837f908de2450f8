#pragma once

#include "Modules/Garden/GardenAnalytics.h"
#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/GardenStreak.h"

#include <CorvelCore/Calendar.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The figures and texts of the analytics page ("Your numbers"), its charts
// and its activity calendar, as pure rules over the garden's summary; the
// clock and the calendar are passed in.
namespace AnalyticsText {

// "1h 30m": a number of minutes as the usage format writes it.
QString duration(double minutes);
// "12 AM", "1 PM".
QString hourLabel(int hour);
// "3 trees planted in 7 days", or "Nothing to count yet" without data.
QString subtitle(bool hasData, int grownDays, int range);
// Activity in the last 90 days of any kind (active time, focus, tasks or runs).
bool hasData(const GardenSummary& recent);

enum class Tint { leaf, pemble, sun, plum, leafLight, coral };
struct Stat {
    QString label;
    QString value;
    QString detail;
    Tint tint = Tint::leaf;
    bool operator==(const Stat&) const = default;
};
// The six number tiles; `bestDay` is the best day's date already formatted.
std::vector<Stat> stats(const GardenSummary& summary, int range, const QString& bestDay);

// One row of the agents or apps card: the share of all counts, the bar
// against the first (largest) item.
struct Share {
    QString id;
    QString countText; // "3 runs, 43%"
    double fraction = 0;
    bool first = false;
    bool operator==(const Share&) const = default;
};
// The first five items; percentages over the total of all of them.
std::vector<Share> shares(const std::vector<CountItem>& items);

// "Claude Code" for an agent kind's raw value, else the identifier itself.
QString agentName(const QString& id);
// The name of an application id: the known table, else the desktop entry's
// name when `entryName` found one, else the part after the last ".", else the id.
QString appName(const QString& id, const std::optional<QString>& entryName);

struct Run {
    QString span; // "Mar 3 to now"
    bool best = false;
    QString lengthText;
    bool ongoing = false;
    double fraction = 0;
    bool operator==(const Run&) const = default;
};
// The six newest runs, newest first; `format` names a date as day and abbreviated month.
std::vector<Run> history(const StreakResult& streak, const std::function<QString(corvel::SysTime)>& format);

// MARK: charts

// The bar chart's scale: the largest value, never under 1.
double barScale(const std::vector<double>& values);
// A bar's height in a chart `height` high: 4 points at least for a value above 0, 2.5 for none.
double barHeight(double value, double height, double scale);
// The space between bars: `gap` for up to 45 bars, 1.5 from 46 on.
double barSpacing(int count, double gap);

// MARK: activity calendar

struct HeatCell {
    int week = 0;
    int row = 0;
    std::optional<double> value; // none after today
    std::optional<corvel::SysTime> date;
    int level = 0;
};
struct Heat {
    int weeks = 4;
    double peak = 1;
    std::vector<HeatCell> cells;            // week by week, rows 0-6
    std::vector<bool> monthStarts;          // per week: a month name stands over it
    std::vector<corvel::SysTime> weekFirst; // each week's first day
    std::vector<int> rowWeekdays;           // 1 = Sunday ... 7, per row
};
// Weeks that fit `width` (4 to 26); 28 points go to the weekday column.
int heatWeeks(double width, double side, double gap);
int heatLevel(double value, double peak);
Heat heat(const GardenLedger& ledger, corvel::SysTime now, const corvel::Calendar& calendar, double width,
          double side, double gap);

} // namespace AnalyticsText
