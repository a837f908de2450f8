/*
 * Computes the focus statistics for one period. start() finds the period's first instant.
 * records() keeps the records that ended inside the window, sorted by end time. bars() sums
 * focused seconds into hour, day or month buckets and labels each bucket in the calendar's locale.
 * summary() and byTag() total what they are given. Each bucket is chosen by the record's end time,
 * matched through DayKey text in the calendar. Minutes are always summed seconds divided by 60,
 * rounded toward zero.
 */
#include "Modules/Focus/FocusStats.h"

#include "Modules/Garden/DayKey.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono;

// Gives the period's text name; a value outside the four cases gives an empty view.
std::string_view rawValue(StatsPeriod period)
{
    switch (period) {
    case StatsPeriod::day:
        return "day";
    case StatsPeriod::week:
        return "week";
    case StatsPeriod::month:
        return "month";
    case StatsPeriod::year:
        return "year";
    }
    return {};
}

namespace FocusStats {

namespace {

// Formats moments with a locale's own pattern for a skeleton ("EEE", "d", "MMM").
class LabelFormat {
public:
    // On any ICU failure m_format stays null, and every label is then an empty string. The
    // formatter gets the calendar's time zone, so a label names the same day or month that the
    // DayKey bucket used.
    LabelFormat(const corvel::Calendar& calendar, const char* skeleton)
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(calendar.localeID().c_str());
        m_format.reset(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8(skeleton),
                                                                  locale, status));
        if (U_FAILURE(status))
            m_format.reset();
        if (m_format)
            m_format->adoptTimeZone(
                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    }

    QString operator()(FocusTime moment) const
    {
        if (!m_format)
            return {};
        icu::UnicodeString out;
        // ICU formats a UDate, which is milliseconds since the epoch held in a double.
        const double ms = double(duration_cast<milliseconds>(moment.time_since_epoch()).count());
        m_format->format(ms, out);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
    }

private:
    std::unique_ptr<icu::DateFormat> m_format;
};

// Integer division rounds toward zero: 119 seconds give 1 minute.
std::int64_t minutesOf(std::int64_t seconds)
{
    return seconds / 60;
}

// The first seven characters of "YYYY-MM-DD" are "YYYY-MM", so every day of one month shares a
// key.
std::string monthKey(FocusTime moment, const corvel::Calendar& calendar)
{
    return DayKey::of(moment, calendar).substr(0, 7);
}

} // namespace

// Week goes back 6 days and month goes back 29, so each window includes today: 7 and 30 days. Year
// goes to the first of this month, then back 11 months, giving 12 months. When calendar arithmetic
// fails, the result falls back to today or to the month's first day.
FocusTime start(StatsPeriod period, FocusTime now, const corvel::Calendar& calendar)
{
    const FocusTime today = calendar.startOfDay(now);
    switch (period) {
    case StatsPeriod::day:
        return today;
    case StatsPeriod::week:
        return calendar.adding(corvel::CalendarUnit::day, -6, today).value_or(today);
    case StatsPeriod::month:
        return calendar.adding(corvel::CalendarUnit::day, -29, today).value_or(today);
    case StatsPeriod::year: {
        const corvel::DateComponents c = calendar.components(today);
        const FocusTime first = calendar.date({c.year, c.month, 1, 0, 0, 0}).value_or(today);
        return calendar.adding(corvel::CalendarUnit::month, -11, first).value_or(first);
    }
    }
    return today;
}

std::vector<FocusRecord> records(const std::vector<FocusRecord>& all, StatsPeriod period, FocusTime now,
                                 const corvel::Calendar& calendar)
{
    const FocusTime from = start(period, now, calendar);
    // Both ends are inclusive, and a record ending up to 60 seconds after now still counts.
    const FocusTime to = now + seconds(60);
    std::vector<FocusRecord> out;
    for (const FocusRecord& record : all)
        if (record.end >= from && record.end <= to)
            out.push_back(record);
    // The sort is stable, so records with equal end times keep their input order.
    std::stable_sort(out.begin(), out.end(),
                     [](const FocusRecord& a, const FocusRecord& b) { return a.end < b.end; });
    return out;
}

std::vector<Bar> bars(const std::vector<FocusRecord>& records, StatsPeriod period, FocusTime now,
                      const corvel::Calendar& calendar)
{
    const FocusTime s = start(period, now, calendar);
    std::vector<Bar> out;
    switch (period) {
    // Only records whose end falls on today's key count. An hour outside 0–23 is dropped. The
    // labels are "0" to "23".
    case StatsPeriod::day: {
        std::vector<std::int64_t> seconds(24, 0);
        const std::string day = DayKey::of(s, calendar);
        for (const FocusRecord& record : records) {
            if (DayKey::of(record.end, calendar) != day)
                continue;
            const int hour = calendar.components(record.end).hour;
            if (hour >= 0 && hour < 24)
                seconds[std::size_t(hour)] += record.focusedSeconds;
        }
        for (int h = 0; h < 24; ++h)
            out.push_back({QString::number(h), minutesOf(seconds[std::size_t(h)])});
        break;
    }
    case StatsPeriod::week:
    case StatsPeriod::month: {
        const int count = period == StatsPeriod::week ? 7 : 30;
        const LabelFormat label(calendar, period == StatsPeriod::week ? "EEE" : "d");
        std::map<std::string, std::int64_t> seconds;
        // Records outside the shown days are summed too, but their keys are never looked up.
        for (const FocusRecord& record : records)
            seconds[DayKey::of(record.end, calendar)] += record.focusedSeconds;
        for (int k = 0; k < count; ++k) {
            // If adding fails, d falls back to s, and that bar repeats the first day's total.
            const FocusTime d = calendar.adding(corvel::CalendarUnit::day, k, s).value_or(s);
            const auto it = seconds.find(DayKey::of(d, calendar));
            // A day with no records gets a 0-minute bar, so there are always exactly `count` bars.
            out.push_back({label(d), minutesOf(it == seconds.end() ? 0 : it->second)});
        }
        break;
    }
    case StatsPeriod::year: {
        const LabelFormat label(calendar, "MMM");
        std::map<std::string, std::int64_t> seconds;
        for (const FocusRecord& record : records)
            seconds[monthKey(record.end, calendar)] += record.focusedSeconds;
        for (int k = 0; k < 12; ++k) {
            const FocusTime m = calendar.adding(corvel::CalendarUnit::month, k, s).value_or(s);
            const auto it = seconds.find(monthKey(m, calendar));
            out.push_back({label(m), minutesOf(it == seconds.end() ? 0 : it->second)});
        }
        break;
    }
    }
    return out;
}

// Summing seconds first matters: three records of 50 seconds give 150 s, which is 2 minutes, while
// per-record minutes would give 0. The bool comparisons add 0 or 1.
Summary summary(const std::vector<FocusRecord>& records)
{
    Summary out;
    std::int64_t seconds = 0;
    for (const FocusRecord& record : records) {
        seconds += record.focusedSeconds;
        out.trees += record.outcome == FocusOutcome::completed;
        out.withered += record.outcome == FocusOutcome::gaveUp;
        out.coins += record.coins;
    }
    out.minutes = minutesOf(seconds);
    return out;
}

std::vector<TagTotal> byTag(const std::vector<FocusRecord>& records)
{
    // The empty key stands for "no tag"; a real tag may not be named "" (ids are never blank).
    std::map<std::pair<bool, QString>, std::int64_t> seconds;
    for (const FocusRecord& record : records)
        seconds[{record.tagID.has_value(), record.tagID.value_or(QString())}] += record.focusedSeconds;
    std::vector<TagTotal> out;
    for (const auto& [key, total] : seconds) {
        // A group under 60 seconds in total is left out.
        if (minutesOf(total) == 0)
            continue;
        out.push_back({key.first ? std::optional<QString>(key.second) : std::nullopt, minutesOf(total)});
    }
    // Larger minutes come first. Equal minutes sort by id, with untagged compared as "", so it
    // comes before any tag.
    std::stable_sort(out.begin(), out.end(), [](const TagTotal& a, const TagTotal& b) {
        if (a.minutes != b.minutes)
            return a.minutes > b.minutes;
        return a.tagID.value_or(QString()) < b.tagID.value_or(QString());
    });
    return out;
}

} // namespace FocusStats
