/*
 * Pure rules of the focus game, with the clock and the calendar passed in. newAchievements tallies
 * the book's records into a tree count, total focused seconds and two flags, and adds the streak
 * from treeStreak. It then keeps the table's badges that qualify and are not yet in
 * book.achievements. treeStreak walks back day by day from today through the set of days on which
 * a completed session ended. owned filters the species table through owns, and stage turns a 0–1
 * progress into a plant stage.
 */
#include "Modules/Focus/FocusEconomy.h"

#include "Modules/Garden/DayKey.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace FocusEconomy {

std::vector<FocusAchievement> allAchievements()
{
    return {
        {QStringLiteral("firstTree"), QStringLiteral("First tree"), 10},
        {QStringLiteral("trees10"), QStringLiteral("10 trees"), 30},
        {QStringLiteral("trees100"), QStringLiteral("100 trees"), 100},
        {QStringLiteral("hours4"), QStringLiteral("4 hours focused"), 20},
        {QStringLiteral("hours20"), QStringLiteral("20 hours focused"), 60},
        {QStringLiteral("streak3"), QStringLiteral("3 days in a row"), 20},
        {QStringLiteral("streak7"), QStringLiteral("7 days in a row"), 40},
        {QStringLiteral("streak15"), QStringLiteral("15 days in a row"), 80},
        {QStringLiteral("streak30"), QStringLiteral("30 days in a row"), 150},
        {QStringLiteral("longHaul"), QStringLiteral("Long haul"), 30},
        {QStringLiteral("earlyBird"), QStringLiteral("Early bird"), 15},
        {QStringLiteral("plannedDay"), QStringLiteral("Planned day done"), 20},
    };
}

std::optional<FocusAchievement> achievement(const QString& id)
{
    // Each call builds a fresh table, so moving a badge out of it touches nothing shared; an
    // unknown id gives nullopt.
    for (FocusAchievement& badge : allAchievements())
        if (badge.id == id)
            return std::move(badge);
    return std::nullopt;
}

std::vector<FocusAchievement> newAchievements(const FocusBook& book, FocusTime now,
                                              const corvel::Calendar& calendar)
{
    std::int64_t completed = 0;
    std::int64_t total = 0;
    bool longHaul = false;
    bool earlyBird = false;
    // Focused seconds of every outcome count toward the hour badges, but only completed sessions
    // count as trees. longHaul needs one completed session of at least 5400 s (90 minutes), and
    // earlyBird needs one that started before 08:00 local time.
    for (const FocusRecord& record : book.records) {
        total += record.focusedSeconds;
        if (record.outcome != FocusOutcome::completed)
            continue;
        ++completed;
        longHaul = longHaul || record.focusedSeconds >= 5400;
        earlyBird = earlyBird || calendar.components(record.start).hour < 8;
    }
    const int streak = treeStreak(book.records, now, calendar);

    std::set<QString> earned;
    const auto earn = [&earned](bool condition, const char16_t* id) {
        if (condition)
            earned.insert(QString::fromUtf16(id));
    };
    earn(completed >= 1, u"firstTree");
    earn(completed >= 10, u"trees10");
    earn(completed >= 100, u"trees100");
    // 14,400 s is 4 hours and 72,000 s is 20 hours.
    earn(total >= 14'400, u"hours4");
    earn(total >= 72'000, u"hours20");
    earn(streak >= 3, u"streak3");
    earn(streak >= 7, u"streak7");
    earn(streak >= 15, u"streak15");
    earn(streak >= 30, u"streak30");
    earn(longHaul, u"longHaul");
    earn(earlyBird, u"earlyBird");

    std::vector<FocusAchievement> out;
    // Walking the table rather than the set keeps the result in display order.
    for (FocusAchievement& badge : allAchievements())
        if (earned.count(badge.id) && !book.achievements.count(badge.id))
            out.push_back(std::move(badge));
    return out;
}

int treeStreak(const std::vector<FocusRecord>& records, FocusTime now, const corvel::Calendar& calendar)
{
    // A set of day keys, so several sessions ending on one day count once.
    std::set<std::string> days;
    for (const FocusRecord& record : records)
        if (record.outcome == FocusOutcome::completed)
            days.insert(DayKey::of(record.end, calendar));
    if (days.empty())
        return 0;
    // Calendar steps, not 24-hour ones: daylight-saving days are 23 or 25 hours long.
    FocusTime day = calendar.startOfDay(now);
    int count = 0;
    // If no completed session ended today, the result is 0 even after a long run up to yesterday.
    // For example, sessions ending today, yesterday and three days ago give 2.
    while (days.count(DayKey::of(day, calendar))) {
        ++count;
        const auto before = calendar.adding(corvel::CalendarUnit::day, -1, day);
        if (!before)
            break;
        day = calendar.startOfDay(*before);
    }
    return count;
}

bool owns(TreeSpecies species, std::int64_t longestStreak, const std::vector<std::int64_t>& bought)
{
    // Oak is always owned. Any other species is owned if the longest streak reaches its unlock
    // value or its raw value is in bought.
    if (species == TreeSpecies::oak || longestStreak >= TreeSpeciesTable::unlock(species))
        return true;
    return std::find(bought.begin(), bought.end(), TreeSpeciesTable::raw(species)) != bought.end();
}

std::vector<TreeSpecies> owned(std::int64_t longestStreak, const std::vector<std::int64_t>& bought)
{
    std::vector<TreeSpecies> out;
    for (const TreeSpecies species : TreeSpeciesTable::all)
        if (owns(species, longestStreak, bought))
            out.push_back(species);
    return out;
}

PlantStage stage(double progress, PlantStage final)
{
    // NaN counts as 0. With a final stage whose raw value is 3, a progress of 0.5 gives floor(1.5)
    // = 1, and only a progress of 1 reaches 3. A raw value that fromRaw rejects falls back to
    // seed.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const int finalRaw = PlantStages::raw(final);
    const int n = int(std::floor(p * finalRaw));
    return PlantStages::fromRaw(std::min(n, finalRaw)).value_or(PlantStage::seed);
}

} // namespace FocusEconomy
