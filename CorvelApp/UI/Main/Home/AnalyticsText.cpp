/*
 * Pure helpers that turn a GardenSummary, a streak and a ledger into display text and chart
 * geometry for the analytics page. The formatting helpers (duration, hourLabel, subtitle, stats,
 * shares, history) return strings and small records. The bar and heat helpers compute sizes and
 * levels from widths and values. Apart from the constant app-name table none keeps state, so each
 * result depends only on its arguments.
 */
#include "UI/Main/Home/AnalyticsText.h"

#include "Modules/Garden/DayKey.h"
#include "Modules/Usage/UsageLedger.h"

#include <CorvelCore/AgentRegistry.h>

#include <QHash>

#include <algorithm>
#include <cmath>

namespace AnalyticsText {

namespace {

QString countText(std::int64_t n)
{
    // Plain decimal, with no digit grouping.
    return QString::number(n);
}

QString plural(std::int64_t n, const char* one, const char* other)
{
    // Only exactly 1 takes the singular; 0 and negatives use the plural.
    return QString::fromLatin1(n == 1 ? one : other);
}

} // namespace

QString duration(double minutes)
{
    // Minutes are turned into seconds for UsageFormat.
    return QString::fromStdString(UsageFormat::duration(minutes * 60));
}

QString hourLabel(int hour)
{
    // Wraps any integer into 0 to 23: -1 becomes 23, which shows as 11 PM; 0 shows as 12 AM and 12
    // as 12 PM.
    const int h = ((hour % 24) + 24) % 24;
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return countText(shown) + (h < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString subtitle(bool data, int grownDays, int range)
{
    if (!data)
        return QStringLiteral("Nothing to count yet");
    return countText(grownDays) + QLatin1Char(' ') + plural(grownDays, "tree", "trees") +
           QStringLiteral(" planted in ") + countText(range) + QStringLiteral(" days");
}

bool hasData(const GardenSummary& recent)
{
    // Active minutes count only when positive, while the other totals count whenever they are
    // non-zero.
    return recent.totalActiveMinutes > 0 || recent.totalFocusMinutes != 0 || recent.totalTasks != 0 ||
           recent.totalRuns != 0;
}

std::vector<Stat> stats(const GardenSummary& s, int range, const QString& bestDay)
{
    // Per-day figures divide by at least 1.
    const std::int64_t d = std::max(s.countedDays, 1);
    QString mostly = QStringLiteral("finished runs");
    // The detail names the first agent only when its id is a known kind; otherwise it stays
    // generic.
    if (!s.agents.empty())
        if (const auto kind = corvel::agentKindFromRaw(s.agents.front().id))
            mostly = QStringLiteral("mostly ") + QString::fromUtf8(corvel::displayName(*kind));
    // Focus per day uses integer division, so 95 minutes over 7 days reads 13 min a day; tasks
    // keep one decimal, so 10 over 4 days reads 2.5 a day.
    return {
        {QStringLiteral("Total time"), duration(s.totalActiveMinutes),
         QStringLiteral("last ") + countText(range) + QStringLiteral(" days"), Tint::leaf},
        {QStringLiteral("Daily average"), duration(s.averageActiveMinutes),
         QStringLiteral("over ") + countText(s.countedDays) + QLatin1Char(' ') +
             plural(s.countedDays, "day", "days"),
         Tint::pemble},
        {QStringLiteral("Best day"),
         s.bestDay ? duration(s.bestDay->activeMinutes) : QStringLiteral("None yet"),
         s.bestDay ? bestDay : QStringLiteral("Your busiest day shows here"), Tint::sun},
        {QStringLiteral("Focus time"), duration(double(s.totalFocusMinutes)),
         countText(s.totalFocusMinutes / d) + QStringLiteral(" min a day"), Tint::plum},
        {QStringLiteral("Tasks done"), countText(s.totalTasks),
         QString::asprintf("%.1f a day", double(s.totalTasks) / double(d)), Tint::leafLight},
        {QStringLiteral("Agent runs"), countText(s.totalRuns), mostly, Tint::coral},
    };
}

std::vector<Share> shares(const std::vector<CountItem>& items)
{
    std::int64_t total = 0;
    for (const CountItem& item : items)
        total += item.count;
    // Floored at 1 so an empty or all-zero list never divides by zero.
    total = std::max<std::int64_t>(total, 1);
    // Bar fractions are relative to the first item's count, not to the total.
    const std::int64_t top = items.empty() ? 1 : std::max<std::int64_t>(items.front().count, 1);
    std::vector<Share> out;
    // At most five items are shown.
    for (std::size_t i = 0; i < items.size() && i < 5; ++i) {
        const CountItem& item = items[i];
        // Example: counts 6, 3 and 1 give a total of 10, so the texts read 60%, 30% and 10% and
        // the fractions 1, 0.5 and about 0.17.
        const auto percent = std::llround(double(item.count) / double(total) * 100);
        // first is true for every item sharing the front item's id.
        out.push_back({QString::fromStdString(item.id),
                       countText(item.count) + QLatin1Char(' ') + plural(item.count, "run", "runs") +
                           QStringLiteral(", ") + countText(percent) + QLatin1Char('%'),
                       std::clamp(double(item.count) / double(top), 0.0, 1.0), item.id == items.front().id});
    }
    return out;
}

QString agentName(const QString& id)
{
    if (const auto kind = corvel::agentKindFromRaw(id.toStdString()))
        return QString::fromUtf8(corvel::displayName(*kind));
    // Unknown ids are shown as they are.
    return id;
}

QString appName(const QString& id, const std::optional<QString>& entryName)
{
    // The terminals and editors agents run in most, by their desktop entry ids.
    static const QHash<QString, QString> known{
        {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")},
        {QStringLiteral("org.gnome.Console"), QStringLiteral("Console")},
        {QStringLiteral("org.kde.konsole"), QStringLiteral("Konsole")},
        {QStringLiteral("code"), QStringLiteral("VS Code")},
        {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("VS Code")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("dev.warp.Warp"), QStringLiteral("Warp")},
        {QStringLiteral("dev.warp.Warp-Stable"), QStringLiteral("Warp")},
        {QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("Ghostty")},
    };
    // The fixed table wins over the desktop entry's name.
    if (const auto it = known.find(id); it != known.end())
        return it.value();
    if (entryName && !entryName->isEmpty())
        return *entryName;
    // Last resort: the last dot-separated part, so an id like org.example.Editor becomes Editor;
    // an id with no parts is returned whole.
    const QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? id : parts.last();
}

std::vector<Run> history(const StreakResult& streak, const std::function<QString(corvel::SysTime)>& format)
{
    std::vector<StreakRun> runs;
    // Walks from the end, so the output lists the most recent runs first, at most six.
    for (auto it = streak.runs.rbegin(); it != streak.runs.rend() && runs.size() < 6; ++it)
        runs.push_back(*it);
    // Starting at 1 keeps the fraction defined when every shown run has length 0.
    std::int64_t longestShown = 1;
    for (const StreakRun& run : runs)
        longestShown = std::max(longestShown, run.length);
    std::vector<Run> out;
    // best marks each shown run matching the streak's longest, so ties mark several; fractions
    // compare to the longest shown, so lengths 10 and 4 give 1 and 0.4.
    for (const StreakRun& run : runs)
        out.push_back({format(run.start) + (run.ongoing ? QStringLiteral(" to now")
                                                        : QStringLiteral(" to ") + format(run.end)),
                       run.length == streak.longest,
                       countText(run.length) + QLatin1Char(' ') + plural(run.length, "day", "days"), run.ongoing,
                       std::clamp(double(run.length) / double(longestShown), 0.0, 1.0)});
    return out;
}

double barScale(const std::vector<double>& values)
{
    double scale = 0;
    for (const double v : values)
        if (std::isfinite(v))
            scale = std::max(scale, v);
    // Scales of 1 or less become 1, so all-zero or tiny charts keep a usable divisor.
    return scale <= 1 ? 1 : scale;
}

double barHeight(double value, double height, double scale)
{
    // Example: 30 on a 100-point chart with scale 120 is 25 points.
    const double h = std::isfinite(value) && value > 0 ? value * height / scale : 0;
    // Positive values get at least 4 points and others, NaN included, 2.5, so every bar stays
    // visible.
    return std::max(h, value > 0 ? 4.0 : 2.5);
}

double barSpacing(int count, double gap)
{
    // From 46 bars on, the gap shrinks to 1.5.
    return count < 46 ? gap : 1.5;
}

int heatWeeks(double width, double side, double gap)
{
    // Example: width 400, side 12 and gap 3 give (400 - 28 + 3) / 15 = 25 weeks.
    const double fit = (width - 28 + gap) / (side + gap);
    // A zero side plus gap makes the ratio non-finite; 4 weeks is used then.
    if (!std::isfinite(fit))
        return 4;
    return int(std::clamp(std::trunc(fit), 4.0, 26.0));
}

int heatLevel(double value, double peak)
{
    if (!(value > 0))
        return 0;
    // Quarters of the peak: with peak 40, 10 is level 1, 11 is level 2 and 40 or more is 4; zero
    // or NaN is 0.
    return int(std::min(4.0, std::ceil(value / peak * 4)));
}

Heat heat(const GardenLedger& ledger, corvel::SysTime now, const corvel::Calendar& calendar, double width,
          double side, double gap)
{
    Heat out;
    out.weeks = heatWeeks(width, side, gap);
    const corvel::SysTime today = calendar.startOfDay(now);
    // Days since the calendar's first weekday: weekday 4 with a first weekday of 2 steps back 2
    // days.
    const int back = (calendar.weekday(today) - calendar.firstWeekday() + 7) % 7;
    const corvel::SysTime weekStart =
        calendar.adding(corvel::CalendarUnit::day, -back, today).value_or(today);
    // Moves back weeks - 1 whole weeks, so the last column holds the current week.
    const corvel::SysTime gridStart =
        calendar.adding(corvel::CalendarUnit::day, 7 - 7 * out.weeks, weekStart).value_or(today);
    // Row weekdays start at the first weekday and wrap: a first weekday of 2 gives 2 through 7,
    // then 1.
    for (int r = 0; r < 7; ++r)
        out.rowWeekdays.push_back((calendar.firstWeekday() - 1 + r) % 7 + 1);

    double peak = 0;
    for (int w = 0; w < out.weeks; ++w) {
        const corvel::SysTime first =
            calendar.adding(corvel::CalendarUnit::day, 7 * w, gridStart).value_or(gridStart);
        out.weekFirst.push_back(first);
        const auto before = calendar.adding(corvel::CalendarUnit::day, -7, first);
        // The first column always starts a month label; later ones only when the month differs
        // from seven days before.
        out.monthStarts.push_back(w == 0 || calendar.components(first).month !=
                                                calendar.components(before.value_or(first)).month);
        for (int r = 0; r < 7; ++r) {
            HeatCell cell{w, r, std::nullopt,
                          calendar.adding(corvel::CalendarUnit::day, 7 * w + r, gridStart), 0};
            // Days after today, and dates the calendar cannot add, keep no value and end at level
            // 0.
            if (cell.date && calendar.startOfDay(*cell.date) <= today) {
                const auto entry = ledger.days.find(DayKey::of(*cell.date, calendar));
                cell.value = entry == ledger.days.end() ? 0 : entry->second.active / 60;
                peak = std::max(peak, *cell.value);
            }
            out.cells.push_back(cell);
        }
    }
    // Levels need the final peak, hence the second pass; the peak is at least 1.
    out.peak = std::max(peak, 1.0);
    for (HeatCell& cell : out.cells)
        cell.level = cell.value ? heatLevel(*cell.value, out.peak) : 0;
    return out;
}

} // namespace AnalyticsText
