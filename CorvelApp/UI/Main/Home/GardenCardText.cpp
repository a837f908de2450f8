/*
 * Implements GardenCardText as stateless free functions. Each one takes the garden values it needs
 * (points, goals, streak lengths, counts) and returns a card's QString or figure. Texts are
 * English and built by concatenation, and numbers print as plain integers without locale grouping.
 * recentDays is the only function that needs the calendar; milestone and the collection helpers
 * read the milestone and species tables.
 */
#include "UI/Main/Home/GardenCardText.h"

#include "UI/Kit/Garden/PlantDrawing.h"
#include "Modules/Garden/DayKey.h"

#include <algorithm>
#include <cmath>

namespace GardenCardText {

namespace {

QString number(std::int64_t n)
{
    return QString::number(n);
}

} // namespace

QString plural(std::int64_t n, const QString& one, const QString& other)
{
    // Only exactly 1 takes the singular; 0 and negative counts read as plural, as in "0 days".
    return n == 1 ? one : other;
}

QString article(const QString& word)
{
    // Only the first letter after trimming and lowercasing decides: " Oak" gives "an" and "Pine"
    // gives "a". An empty word falls back to "a".
    const QString trimmed = word.trimmed().toLower();
    if (trimmed.isEmpty())
        return QStringLiteral("a");
    // The species' names begin with plain vowels or consonants; "u" and "h"
    // words that sound otherwise never occur here.
    static const QString vowels = QStringLiteral("aeio");
    return vowels.contains(trimmed.front()) ? QStringLiteral("an") : QStringLiteral("a");
}

QString goalTitle(GardenGoalKind kind)
{
    switch (kind) {
    case GardenGoalKind::focus:
        return QStringLiteral("Focus time");
    case GardenGoalKind::tasks:
        return QStringLiteral("Tasks finished");
    case GardenGoalKind::time:
        return QStringLiteral("Time with Quelby");
    case GardenGoalKind::agents:
        return QStringLiteral("Agent runs finished");
    }
    return {};
}

bool fresh(bool hasHistory, double points)
{
    // Fresh needs both no history and exactly zero points; any history or any points today
    // switches to the normal wording.
    return !hasHistory && points == 0;
}

QString heroTitle(double points, bool isFresh)
{
    if (isFresh)
        return QStringLiteral("Plant your first seed");
    // Once the garden is past its first run, the title is the stage name for today's points.
    return PlantDrawing::stageName(PlantStages::forPoints(points));
}

bool planted(double points, bool isFresh)
{
    // Uses the unrounded points, so 99.6 gives no PLANTED badge even though growthLine prints "100
    // of 100 growth points, it will grow into".
    return !isFresh && points >= 100;
}

QString growthLine(double points, TreeSpecies species)
{
    // NaN or infinite points print as 0; other values round half away from zero, so 41.5 shows as
    // 42.
    const double shown = std::isfinite(points) ? std::round(points) : 0;
    const QString name = PlantDrawing::speciesName(species).toLower();
    // The wording switches to "growing into" at 100 or more. The lowercased species name takes its
    // article, so a name "Oak" reads "an oak".
    return number(std::int64_t(shown)) + QStringLiteral(" of 100 growth points") +
           (points >= 100 ? QStringLiteral(", growing into ") : QStringLiteral(", it will grow into ")) +
           article(name) + QLatin1Char(' ') + name;
}

QString valueText(const GoalProgress& goal)
{
    // Progress is floored, not rounded, so 59.9 of a 60-minute target shows "59 / 60 min".
    const double v = std::isfinite(goal.value) ? std::floor(goal.value) : 0;
    QString unit;
    switch (goal.kind) {
    case GardenGoalKind::focus:
    case GardenGoalKind::time:
        unit = QStringLiteral(" min");
        break;
    case GardenGoalKind::tasks:
        break;
    case GardenGoalKind::agents:
        unit = QStringLiteral(" runs");
        break;
    }
    return number(std::int64_t(v)) + QStringLiteral(" / ") + number(goal.target) + unit;
}

double goalBar(double value, std::int64_t target, double width)
{
    // A zero, negative or NaN value or width gives an empty bar; the negated comparisons are what
    // catch NaN.
    if (!(value > 0) || !(width > 0))
        return 0;
    // Targets under 2 divide by 1, so a zero target cannot divide by zero. Value 30 of target 60
    // on width 200 fills 100. Value 1 of 600 computes 0.33 and is raised to the 6-point floor,
    // which is itself capped at the width.
    const double ratio = value / double(target < 2 ? 1 : target);
    const double filled = ratio > 1 ? width : ratio * width;
    return std::min(width, std::max(filled, 6.0));
}

QString stepperText(GardenGoalKind kind, std::int64_t target)
{
    switch (kind) {
    case GardenGoalKind::focus:
    case GardenGoalKind::time:
        return number(target) + QStringLiteral(" min");
    case GardenGoalKind::tasks:
        return number(target) + QStringLiteral(" tasks");
    case GardenGoalKind::agents:
        return number(target) + QStringLiteral(" runs");
    }
    return number(target);
}

std::int64_t stepped(GardenGoalKind kind, std::int64_t target, int direction)
{
    const std::int64_t low = GardenGoalKinds::minimum(kind);
    const std::int64_t high = GardenGoalKinds::maximum(kind);
    const std::int64_t step = GardenGoalKinds::step(kind);
    // Clamped first, so a corrupt stored target near the integer limits cannot overflow.
    const std::int64_t from = std::clamp(target, low - step, high + step);
    // Suppose a kind had low 10, high 240 and step 5. A stored 1000 clamps to 245, and a minus
    // press then gives 240. A plus press at 240 stays at 240.
    return std::clamp(from + (direction < 0 ? -step : step), low, high);
}

QString goalFootnote(int goalsOn)
{
    // Fewer than two active goals, none included, ask for 1 goal met; any higher count asks for 2.
    const bool few = goalsOn < 2;
    return QStringLiteral("A tree grows when any ") + number(few ? 1 : 2) +
           QStringLiteral(" of your goals are met") +
           (few ? QStringLiteral(" (the one you picked)") : QString()) + QLatin1Char('.');
}

std::vector<Day> recentDays(corvel::SysTime now, const corvel::Calendar& calendar)
{
    std::vector<Day> days;
    days.reserve(60);
    const corvel::SysTime today = calendar.startOfDay(now);
    // Offsets -59 through 0 give the 60 days ending today, oldest first.
    for (int offset = -59; offset <= 0; ++offset) {
        const auto date = calendar.adding(corvel::CalendarUnit::day, offset, today);
        // A day the calendar cannot produce is skipped, so the list can hold fewer than 60
        // entries.
        if (!date)
            continue;
        days.push_back({DayKey::of(*date, calendar), calendar.startOfDay(*date), offset == 0});
    }
    return days;
}

QString countLine(int grown)
{
    if (grown == 0)
        return QStringLiteral("Nothing planted yet");
    return number(grown) + QLatin1Char(' ') + plural(grown, QStringLiteral("tree"), QStringLiteral("trees")) +
           QStringLiteral(" in the last 60 days");
}

QString dayTip(const QString& date, DayStatus status, const DayRollup* rollup)
{
    switch (status) {
    case DayStatus::grown:
        // A grown day with no rollup still reads 0 min focus and 0 tasks.
        return date + QStringLiteral(": tree planted, ") + number(rollup ? rollup->focusMinutes : 0) +
               QStringLiteral(" min focus, ") + number(rollup ? rollup->tasks : 0) + QStringLiteral(" tasks");
    case DayStatus::rain:
        return date + QStringLiteral(": a rain day saved your streak");
    case DayStatus::missed:
        return date + QStringLiteral(": missed");
    case DayStatus::pending:
        return date + QStringLiteral(": today, still growing");
    case DayStatus::empty:
        break;
    }
    return date;
}

bool unlockedInCollection(TreeSpecies species, std::int64_t longest)
{
    // A species unlocks once the longest streak reaches its unlock length.
    return longest >= TreeSpeciesTable::unlock(species);
}

QString collectionCaption(TreeSpecies species, std::int64_t longest)
{
    const int unlock = TreeSpeciesTable::unlock(species);
    // Species open from the start say so even before any streak, ahead of the unlocked check.
    if (unlock == 0)
        return QStringLiteral("From day 1");
    if (unlockedInCollection(species, longest))
        return QStringLiteral("Unlocked");
    return QStringLiteral("At ") + number(unlock) + QStringLiteral(" days");
}

QString daysText(std::int64_t days)
{
    return number(days) + QLatin1Char(' ') + plural(days, QStringLiteral("day"), QStringLiteral("days"));
}

Milestone milestone(std::int64_t current)
{
    Milestone out;
    const auto next = GardenMilestones::next(current);
    // No next milestone means every milestone is reached: the bar is full and there is no
    // remaining text.
    if (!next) {
        out.allReached = true;
        out.title = QStringLiteral("Every milestone reached. The golden tree is yours.");
        out.fraction = 1;
        return out;
    }
    out.title = QStringLiteral("Next: ") + QString::fromStdString(GardenMilestones::title(next->target));
    out.remaining = daysText(next->target - current) + QStringLiteral(" to go");
    const double span = double(next->target - next->previous);
    // The bar fills from the previous milestone to the next. A current streak of 10 between 7 and
    // 14 gives 3/7, about 0.43. The clamp holds values outside that span at 0 or 1.
    out.fraction = std::clamp(double(current - next->previous) / span, 0.0, 1.0);
    out.unlocks = QStringLiteral("A new badge for your shelf.");
    // The first species whose unlock length equals the next target names the unlock; if none does,
    // the badge line stays.
    for (const TreeSpecies species : TreeSpeciesTable::all)
        if (TreeSpeciesTable::unlock(species) == next->target) {
            out.unlocks = QStringLiteral("Unlocks the ") + PlantDrawing::speciesName(species).toLower() +
                          QStringLiteral(" in your garden.");
            break;
        }
    return out;
}

QString rainTitle(std::int64_t readyIn)
{
    // A nonzero readyIn means the rain day is spent and returns in that many days; 0 means it is
    // available.
    return readyIn != 0 ? QStringLiteral("Rain day used") : QStringLiteral("Rain day ready");
}

QString rainDetail(std::int64_t readyIn)
{
    if (readyIn != 0)
        return QStringLiteral("Back in ") + daysText(readyIn) + QLatin1Char('.');
    return QStringLiteral("One missed day a week will not break your streak.");
}

QString badgeHelp(int days, bool earned)
{
    return number(days) + QStringLiteral(" days: ") + QString::fromStdString(GardenMilestones::title(days)) +
           (earned ? QString() : QStringLiteral(", locked"));
}

QString chipText(std::int64_t streak)
{
    // Streaks under 1, negatives included, read as not started.
    return streak < 1 ? QStringLiteral("Start a streak") : number(streak) + QStringLiteral(" day streak");
}

QString chipHelp(std::int64_t streak)
{
    return streak < 1 ? QStringLiteral("Plant a tree today to start a streak")
                      : QStringLiteral("Days in a row with a tree planted");
}

} // namespace GardenCardText
