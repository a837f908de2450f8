#pragma once

#include "Modules/Focus/FocusBook.h"
#include "Modules/Focus/FocusStats.h"
#include "Modules/Garden/Trees.h"

#include <QString>

#include <optional>
#include <vector>

// The texts of the focus section's statistics, history, tags, tree shop and
// settings cards, as pure rules over the focus book's values.
namespace FocusFigures {

// "45m", "2h", "1h 30m".
QString duration(std::int64_t minutes);
// "1 coin", "2 coins": every count reads with its plural form.
QString count(std::int64_t n, const char* one, const char* other);

// "50m of 2h today"; a goal under 1 minute counts as 1.
QString todayText(int minutesToday, int goalMinutes);
double todayProgress(int minutesToday, int goalMinutes);

// "Day", "Week", "Month", "Year".
QString periodTitle(StatsPeriod period);
// The chart's two axis labels: "12 am" and "11 pm" for a day, else the first and the last bar's.
std::pair<QString, QString> axis(StatsPeriod period, const std::vector<FocusStats::Bar>& bars);

// "Tree planted", "Withered", "Too short for a tree", "Ended early".
QString outcome(const FocusRecord& record);
// The outcome, then ". " and the note when there is one.
QString outcomeLine(const FocusRecord& record);
// The first tag of the book with the record's tag id, archived ones included.
std::optional<FocusTag> tagOf(const std::vector<FocusTag>& tags, const std::optional<QString>& id);
// The history's rows: newest first, the first 8 unless all are shown.
struct Visible {
    std::vector<FocusRecord> rows;
    int hidden = 0;
};
Visible history(const std::vector<FocusRecord>& periodRecords, bool showAll);
// "Show 3 more".
QString showMore(int hidden);

// The seven tint names, in menu order; a new tag takes the one at the count of tags.
const std::vector<QString>& tints();
QString tintFor(std::size_t tagCount);

struct Shop {
    bool owned = false;
    bool current = false;
    bool canBuy = false;
    QString status; // "Planting", "Owned", or empty
    QString price;  // "Buy 150" when it can be bought, "150 coins" when not, empty when owned
    QString unlock; // "or a 3 day streak"; empty when owned
};
Shop shop(TreeSpecies species, std::int64_t coins, std::int64_t longestStreak,
          const std::vector<std::int64_t>& bought, std::int64_t chosen);

// "Sound off", "Rain", ...; an unknown text reads "Sound off".
QString soundTitle(const QString& raw);
// The stepper's next value: one step, kept in the range (a value outside it comes back in).
int step(int value, int low, int high, int by);
// The reminder "Add a time" appends: 180 minutes after the latest, at most 23:59.
int nextReminder(const std::vector<int>& reminders);

} // namespace FocusFigures
