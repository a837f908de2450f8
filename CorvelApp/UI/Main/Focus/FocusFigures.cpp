/*
 * Formats the focus section's figures into display text: durations and counts, the daily goal line
 * and progress, chart axis ends, session outcomes, the visible history, tag tints, tree-shop
 * entries, sound names and reminder steps. The functions are independent and work on their
 * arguments alone, except shop(), which asks the focus economy whether a species is owned and the
 * focus session for its price.
 */
#include "UI/Main/Focus/FocusFigures.h"

#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Planner/WelcomeBack.h"

#include <algorithm>

namespace FocusFigures {

QString duration(std::int64_t minutes)
{
    // Clamps before narrowing to int, so a negative count shows as zero and a huge one cannot
    // overflow the cast.
    return PlanFormat::duration(int(std::clamp<std::int64_t>(minutes, 0, 1'000'000'000)));
}

QString count(std::int64_t n, const char* one, const char* other)
{
    // Only exactly 1 takes the singular: 0 coins, 1 coin, 2 coins.
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : other);
}

QString todayText(int minutesToday, int goalMinutes)
{
    // A goal of 0 or less is shown as 1 minute, matching the divisor todayProgress() uses.
    return duration(minutesToday) + QStringLiteral(" of ") + duration(std::max(goalMinutes, 1)) +
           QStringLiteral(" today");
}

double todayProgress(int minutesToday, int goalMinutes)
{
    // Not capped: 90 minutes of a 60-minute goal gives 1.5, and a zero or negative goal divides by
    // 1.
    return double(minutesToday) / double(std::max(goalMinutes, 1));
}

QString periodTitle(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::day:
        return QStringLiteral("Day");
    case StatsPeriod::week:
        return QStringLiteral("Week");
    case StatsPeriod::month:
        return QStringLiteral("Month");
    case StatsPeriod::year:
        return QStringLiteral("Year");
    }
    return {};
}

std::pair<QString, QString> axis(StatsPeriod period, const std::vector<FocusStats::Bar>& bars)
{
    // The day axis has fixed hour labels and ignores the bars; other periods take their first and
    // last bar labels, or two empty strings when there are no bars.
    if (period == StatsPeriod::day)
        return {QStringLiteral("12 am"), QStringLiteral("11 pm")};
    if (bars.empty())
        return {};
    return {bars.front().label, bars.back().label};
}

QString outcome(const FocusRecord& record)
{
    switch (record.outcome) {
    case FocusOutcome::completed:
        return QStringLiteral("Tree planted");
    case FocusOutcome::gaveUp:
        return QStringLiteral("Withered");
    case FocusOutcome::interrupted:
        // An interrupted stopwatch session reads as too short, an interrupted timed one as ended
        // early.
        return record.mode == FocusMode::stopwatch ? QStringLiteral("Too short for a tree")
                                                   : QStringLiteral("Ended early");
    }
    return {};
}

QString outcomeLine(const FocusRecord& record)
{
    return record.note.isEmpty() ? outcome(record) : outcome(record) + QStringLiteral(". ") + record.note;
}

std::optional<FocusTag> tagOf(const std::vector<FocusTag>& tags, const std::optional<QString>& id)
{
    // No id, or an id matching no tag, gives no tag; among duplicate ids the first wins.
    if (!id)
        return std::nullopt;
    for (const FocusTag& tag : tags)
        if (tag.id == *id)
            return tag;
    return std::nullopt;
}

Visible history(const std::vector<FocusRecord>& periodRecords, bool showAll)
{
    Visible out;
    // Reverses the period's order and keeps at most 8 rows unless showAll, with hidden counting
    // the rest: 11 records show 8 and hidden is 3.
    out.rows.assign(periodRecords.rbegin(), periodRecords.rend());
    if (!showAll && out.rows.size() > 8) {
        out.hidden = int(out.rows.size() - 8);
        out.rows.resize(8);
    }
    return out;
}

QString showMore(int hidden)
{
    return QStringLiteral("Show ") + QString::number(hidden) + QStringLiteral(" more");
}

const std::vector<QString>& tints()
{
    static const std::vector<QString> names{
        QStringLiteral("lime"), QStringLiteral("leaf"),  QStringLiteral("teal"), QStringLiteral("sun"),
        QStringLiteral("moss"), QStringLiteral("coral"), QStringLiteral("plum")};
    return names;
}

QString tintFor(std::size_t tagCount)
{
    // Cycles through the seven names by the tag count passed in, so a count of 7 wraps back to
    // lime.
    return tints()[tagCount % tints().size()];
}

Shop shop(TreeSpecies species, std::int64_t coins, std::int64_t longestStreak,
          const std::vector<std::int64_t>& bought, std::int64_t chosen)
{
    Shop out;
    // An owned species returns early with only status set; canBuy, price and unlock keep their
    // defaults.
    out.owned = FocusEconomy::owns(species, longestStreak, bought);
    out.current = out.owned && chosen == TreeSpeciesTable::raw(species);
    if (out.owned) {
        out.status = out.current ? QStringLiteral("Planting") : QStringLiteral("Owned");
        return out;
    }
    // A species with no price counts as costing 0, so it can always be bought.
    const std::int64_t price = FocusSession::price(species).value_or(0);
    out.canBuy = coins >= price;
    // When affordable this reads like "Buy 300"; otherwise the price appears as a count, like "300
    // coins".
    out.price = out.canBuy ? QStringLiteral("Buy ") + QString::number(price) : count(price, "coin", "coins");
    out.unlock = QStringLiteral("or a ") + QString::number(TreeSpeciesTable::unlock(species)) +
                 QStringLiteral(" day streak");
    return out;
}

QString soundTitle(const QString& raw)
{
    if (raw == QStringLiteral("rain"))
        return QStringLiteral("Rain");
    if (raw == QStringLiteral("brown"))
        return QStringLiteral("Brown noise");
    if (raw == QStringLiteral("pink"))
        return QStringLiteral("Pink noise");
    if (raw == QStringLiteral("wind"))
        return QStringLiteral("Wind");
    // Any raw value not listed above reads as sound off.
    return QStringLiteral("Sound off");
}

int step(int value, int low, int high, int by)
{
    // The sign of by picks the bound: a negative step is held at low, any other at high; the other
    // bound is not applied.
    if (by < 0)
        return std::max(low, value + by);
    return std::min(high, value + by);
}

int nextReminder(const std::vector<int>& reminders)
{
    // With no reminders the result is 540; otherwise 180 after the latest, capped at 1439, so a
    // latest of 1320 gives 1439.
    const int last = reminders.empty() ? 540 - 180 : *std::max_element(reminders.begin(), reminders.end());
    return std::min(last + 180, 1439);
}

} // namespace FocusFigures
