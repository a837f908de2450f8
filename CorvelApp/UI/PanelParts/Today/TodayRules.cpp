/*
 * Computes the today page's sizes, counts and texts as plain functions of the values, moment and
 * corvel::Calendar passed in. Every date and time text goes through an ICU formatter built for the
 * calendar's locale and set to its time zone, so the same moment reads the same on any machine
 * given the same calendar.
 */
#include "UI/PanelParts/Today/TodayRules.h"

#include "Modules/Planner/PlannerStore.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace TodayRules {

namespace {

// Takes ownership of the formatter and returns an empty string when it is null. The formatter
// adopts the newly created zone and owns it. The moment is handed over as milliseconds since the
// epoch in a double, the form ICU dates take, and the UTF-16 result is brought back through UTF-8.
QString format(corvel::SysTime moment, const corvel::Calendar& calendar,
               std::unique_ptr<icu::DateFormat> formatter)
{
    if (!formatter)
        return {};
    formatter->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    const double ms =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
    icu::UnicodeString out;
    formatter->format(ms, out);
    std::string text;
    out.toUTF8String(text);
    return QString::fromStdString(text);
}

// The locale's own pattern for a skeleton ("EEEMMMd" gives "Mon, Jan 12" in US English).
QString skeleton(corvel::SysTime moment, const corvel::Calendar& calendar, const char* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString::fromUTF8(pattern), icu::Locale(calendar.localeID().c_str()), status));
    // A failed status passes null instead, so a skeleton the locale cannot build gives an empty
    // string rather than a wrong date.
    return format(moment, calendar, U_SUCCESS(status) ? std::move(formatter) : nullptr);
}

QString degrees(double value)
{
    return QString::fromStdString(corvel::OpenMeteo::Now::degrees(value));
}

} // namespace

// Example: a notch of 180 gives max(372, 408) - 32 = 376, and a notch of 250 gives 442 - 32 = 410.
double pageWidth(double notchWidth)
{
    return std::max(notchWidth + 192, 408.0) - 32;
}

// Example with the default gap of 6: with music, 204 - 3·32 - 3·6 = 90 for the tasks card;
// without, 204 - 2·32 - 2·6 = 128.
Heights heights(bool music, double gap)
{
    Heights h;
    const int rows = music ? 3 : 2;
    h.musicRow = music ? rowHeight : 0;
    h.tasksCard = pageHeight - rows * rowHeight - rows * gap;
    return h;
}

int capacity(bool music)
{
    return music ? 3 : 4;
}

// A negative count counts as 0. On overflow one slot goes to the more row: 6 items in 4 slots give
// 3 shown and 3 hidden, and a capacity of 0 shows none.
TaskSlots taskSlots(int count, int capacity)
{
    count = std::max(count, 0);
    if (count <= capacity)
        return {count, 0};
    const int shown = std::max(capacity - 1, 0);
    return {shown, count - shown};
}

QString moreText(int hidden)
{
    return QStringLiteral("+%1 more").arg(hidden);
}

QString countText(int done, int total)
{
    return QStringLiteral("%1 of %2 done").arg(done).arg(total);
}

// A total of 0 divides by 1, so an empty plan reads 0 rather than NaN; 2 of 5 gives 0.4.
double progress(int done, int total)
{
    return double(done) / double(std::max(total, 1));
}

// NaN or an infinite share draws the 0.001 floor, and anything above 1 draws the full ring.
double ringTrim(double progress)
{
    if (!std::isfinite(progress))
        return 0.001;
    return std::clamp(progress, 0.001, 1.0);
}

QString plantTitle(int minutes)
{
    return QStringLiteral("Plant %1m").arg(minutes);
}

QString plantHelp(int minutes)
{
    return QStringLiteral("Start a %1 minute focus session").arg(minutes);
}

// Examples: a start 90 s ahead gives ceil(1.5) = 2; 30 s past gives ceil(-0.5) = 0; 61 s past
// gives -1.
long long minutesUntil(TimePoint start, TimePoint now)
{
    const double seconds = std::chrono::duration<double>(start - now).count();
    return (long long)std::ceil(seconds / 60.0);
}

// Example: a linked meeting starting in 10 minutes reads "in 10m", shows Join and takes the sun
// tone. At 90 minutes it reads its start time with the secondary tone and no Join. Once started
// and not yet ended it reads "Now" in coral.
MeetingLine meetingLine(const Event& event, TimePoint now, const corvel::Calendar& calendar)
{
    MeetingLine line;
    line.ongoing = event.start <= now && event.end > now;
    line.minutes = minutesUntil(event.start, now);
    line.join = event.link.has_value() && (line.ongoing || line.minutes < 16);
    if (line.ongoing)
        line.time = QStringLiteral("Now");
    else if (line.minutes <= 60)
        line.time = QStringLiteral("in %1m").arg(line.minutes);
    else
        line.time = shortTime(event.start, calendar);
    line.tone = line.ongoing ? Tone::coral : line.minutes >= 16 ? Tone::secondary : Tone::sun;
    return line;
}

// Returns a copy of the first event whose end is still after now, or nothing for an empty or fully
// ended list.
std::optional<Event> shownEvent(const QList<Event>& events, TimePoint now)
{
    for (const Event& event : events) {
        if (event.end > now)
            return event;
    }
    return std::nullopt;
}

QString shortTime(TimePoint moment, const corvel::Calendar& calendar)
{
    return format(moment, calendar,
                  std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(
                      icu::DateFormat::kShort, icu::Locale(calendar.localeID().c_str()))));
}

// Days are compared by their start in the calendar's zone. Yesterday and tomorrow are found by
// adding days to today's start and taking that day's start again. If adding fails the lambda
// returns today, which can no longer match here, so the weekday date is shown. A timed task two
// days out shows only the date, without its time.
QString dueText(const std::optional<corvel::SysTime>& due, bool hasTime, corvel::SysTime now,
                const corvel::Calendar& calendar)
{
    if (!due)
        return {};
    const corvel::SysTime today = calendar.startOfDay(now);
    const corvel::SysTime day = calendar.startOfDay(*due);
    const auto shifted = [&](int days) {
        const std::optional<corvel::SysTime> moved = calendar.adding(corvel::CalendarUnit::day, days, today);
        return moved ? calendar.startOfDay(*moved) : today;
    };
    if (day == today)
        return hasTime ? shortTime(*due, calendar) : QString();
    if (day == shifted(-1))
        return QStringLiteral("Yesterday");
    if (day == shifted(1))
        return hasTime ? QStringLiteral("Tomorrow, ") + shortTime(*due, calendar)
                       : QStringLiteral("Tomorrow");
    return skeleton(*due, calendar, "EEEMMMd");
}

QColor priorityColor(int priority)
{
    return PlannerStore::priorityColor(priority);
}

QString weatherHelp(const corvel::OpenMeteo::Now& now)
{
    const QString place = QString::fromStdString(now.place);
    return (place.isEmpty() ? QString() : place + QStringLiteral(", ")) +
           QString::fromUtf8(now.condition().data(), qsizetype(now.condition().size())) +
           QStringLiteral(". High ") + degrees(now.high) + QStringLiteral(", low ") + degrees(now.low);
}

QString weatherName(const corvel::OpenMeteo::Now& now)
{
    return QStringLiteral("Weather ") +
           QString::fromUtf8(now.condition().data(), qsizetype(now.condition().size())) +
           QStringLiteral(", ") + degrees(now.temperature);
}

} // namespace TodayRules
