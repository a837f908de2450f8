#include "UI/PanelParts/Plan/PlanDates.h"

#include "Modules/Planner/PlannerStore.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using corvel::SysTime;

namespace {

// The moment written with the locale's best pattern for `skeleton`, in the
// calendar's zone. Building a formatter reads the locale's data, which costs
// far more than a chip may take per keystroke: each thread keeps the ones it built.
QString format(SysTime moment, const char* skeleton, const corvel::Calendar& calendar)
{
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const std::string key = calendar.localeID() + '|' + calendar.timeZoneID() + '|' + skeleton;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(calendar.localeID().c_str());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return {};
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return {};
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString::fromUTF8(icu::StringPiece(calendar.timeZoneID().c_str()))));
        found = formatters.emplace(key, std::move(formatter)).first;
    }
    const double ms =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
    icu::UnicodeString text;
    found->second->format(ms, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

namespace PlanDates {

bool sameDay(SysTime a, SysTime b, const corvel::Calendar& calendar)
{
    return calendar.startOfDay(a) == calendar.startOfDay(b);
}

QString day(SysTime date, SysTime now, const corvel::Calendar& calendar)
{
    if (sameDay(date, now, calendar))
        return QStringLiteral("Today");
    if (const auto next = calendar.adding(corvel::CalendarUnit::day, 1, now);
        next && sameDay(date, *next, calendar))
        return QStringLiteral("Tomorrow");
    if (const auto last = calendar.adding(corvel::CalendarUnit::day, -1, now);
        last && sameDay(date, *last, calendar))
        return QStringLiteral("Yesterday");
    return format(date, "EEEMMMd", calendar);
}

QString time(SysTime date, const corvel::Calendar& calendar)
{
    return format(date, "jmm", calendar);
}

QColor color(int priority)
{
    return PlannerStore::priorityColor(priority);
}

SysTime tomorrow(SysTime now, const corvel::Calendar& calendar)
{
    return calendar.adding(corvel::CalendarUnit::day, 1, calendar.startOfDay(now)).value_or(now);
}

SysTime nextWeek(SysTime now, const corvel::Calendar& calendar)
{
    // Day by day from tomorrow: the first whose weekday is Monday (2).
    SysTime day = calendar.startOfDay(now);
    for (int step = 1; step <= 7; ++step) {
        const auto next = calendar.adding(corvel::CalendarUnit::day, step, day);
        if (!next)
            break;
        const SysTime start = calendar.startOfDay(*next);
        if (calendar.weekday(start) == 2)
            return start;
    }
    return tomorrow(now, calendar);
}

double pageWidth(double notchWidth)
{
    return std::max(notchWidth + 192, 408.0) - 32;
}

} // namespace PlanDates
