/*
 * Turns plan data into the Plan section's texts and numbers: dates formatted with ICU in the
 * calendar's locale and time zone, due labels relative to today, counts written as sentences, and
 * filters for finished tasks and today's blocks. The functions are free and keep no state; each
 * date call builds its own ICU formatter, and the other functions compare days through their day
 * keys.
 */
#include "UI/Main/Plan/PlanText.h"

#include "Modules/Garden/DayKey.h"
#include "UI/Kit/Plan/PlanKit.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

using corvel::SysTime;

namespace PlanText {

// An ICU skeleton lets the locale choose field order and punctuation; a failed or missing
// formatter gives an empty string.
QString date(SysTime moment, const corvel::Calendar& calendar, DateStyle style)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(calendar.localeID().c_str());
    std::unique_ptr<icu::DateFormat> format;
    const auto skeleton = [&](const char* pattern) {
        format.reset(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(pattern), locale, status));
    };
    switch (style) {
    case DateStyle::shortTime:
        format.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
        break;
    case DateStyle::shortDay:
        skeleton("EEEdMMM");
        break;
    case DateStyle::weekdayShortDay:
        skeleton("EEEEdMMM");
        break;
    case DateStyle::longDay:
        skeleton("EEEEdMMMM");
        break;
    }
    if (U_FAILURE(status) || !format)
        return {};
    // The formatter takes ownership of the zone, and it is set before formatting so the text shows
    // the calendar's local time.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString out;
    // ICU takes milliseconds since the epoch as a double.
    const double ms =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
    format->format(ms, out);
    // ICU's buffer is UTF-16 and its length counts UTF-16 units, which QString takes directly.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

std::optional<QString> dueLabel(const std::optional<SysTime>& due, bool hasTime, SysTime now,
                                const corvel::Calendar& calendar)
{
    if (!due)
        return std::nullopt;
    // Days compare by their keys: a day is not always 24 hours long.
    const SysTime today = calendar.startOfDay(now);
    const std::string dueDay = DayKey::of(*due, calendar);
    const auto dayAt = [&](int offset) {
        const std::optional<SysTime> day = calendar.adding(corvel::CalendarUnit::day, offset, today);
        return day ? DayKey::of(*day, calendar) : std::string();
    };
    // Due today without a time gives no label, with a time just the time; yesterday, tomorrow
    // (with its time when set) and any other day each get their own form, and days before
    // yesterday show only their date.
    if (dueDay == DayKey::of(today, calendar)) {
        if (!hasTime)
            return std::nullopt;
        return date(*due, calendar, DateStyle::shortTime);
    }
    if (dueDay == dayAt(-1))
        return QStringLiteral("Yesterday");
    if (dueDay == dayAt(1))
        return hasTime ? QStringLiteral("Tomorrow, ") + date(*due, calendar, DateStyle::shortTime)
                       : QStringLiteral("Tomorrow");
    return date(*due, calendar, DateStyle::shortDay);
}

// Example: 0 or less gives the empty-list line, 1 gives "1 task is waiting...", 3 gives "3 tasks
// are waiting...".
QString waiting(int suggested)
{
    if (suggested <= 0)
        return QStringLiteral("Nothing is waiting. Add what matters and start from there.");
    return QString::number(suggested) +
           (suggested == 1 ? QStringLiteral(" task is") : QStringLiteral(" tasks are")) +
           QStringLiteral(" waiting. Pick the few that matter.");
}

QString progress(int done, int total)
{
    // Needs a non-zero total: 0 of 0 reads "0 of 0 done".
    if (total > 0 && done == total)
        return QStringLiteral("All done");
    return QString::number(done) + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" done");
}

double fraction(int done, int total)
{
    // A zero total gives 0 instead of dividing by zero.
    return total > 0 ? double(done) / double(total) : 0.0;
}

QString limitNote(int picked, int maxPlanned)
{
    // Example: with a maximum of 5, 5 picked gives no note and 6 picked gives a note naming 5.
    if (picked <= maxPlanned)
        return {};
    return QStringLiteral("That is a lot for one day. ") + QString::number(maxPlanned) +
           QStringLiteral(" is a good number.");
}

QString reviewLine(int done, int planned, int focusedMinutes)
{
    QString line = QStringLiteral("You finished ") + QString::number(done) + QStringLiteral(" of ") +
                   QString::number(planned);
    // Under one focused minute the focus part is left out: (2, 3, 0) gives "You finished 2 of 3.".
    if (focusedMinutes >= 1)
        line += QStringLiteral(" and focused ") + PlanFormatter::duration(focusedMinutes);
    return line + QLatin1Char('.');
}

std::vector<PlannerStore::Task> doneList(const std::vector<PlannerStore::Task>& tasks, std::size_t limit)
{
    std::vector<PlannerStore::Task> done;
    for (const PlannerStore::Task& task : tasks)
        if (task.status == PlannerStore::Status::done)
            done.push_back(task);
    // Newest completion first; a task with no completion time counts as the earliest, so it sorts
    // last, and ties keep the store's order.
    std::stable_sort(done.begin(), done.end(), [](const PlannerStore::Task& a, const PlannerStore::Task& b) {
        const SysTime first = SysTime::min();
        return a.completedAt.value_or(first) > b.completedAt.value_or(first);
    });
    if (done.size() > limit)
        done.resize(limit);
    return done;
}

std::vector<DaySlot> todaySlots(const std::vector<DaySlot>& slots, SysTime now,
                                const corvel::Calendar& calendar)
{
    const std::string today = DayKey::of(now, calendar);
    std::vector<DaySlot> kept;
    // Compares day keys, so a block is kept only when it starts on today's calendar day.
    for (const DaySlot& slot : slots)
        if (DayKey::of(slot.start, calendar) == today)
            kept.push_back(slot);
    return kept;
}

QString slotDetail(int minutes, const QString& note)
{
    const QString duration = PlanFormatter::duration(minutes);
    return note.isEmpty() ? duration : duration + QStringLiteral(", ") + note;
}

double slotBar(int minutes)
{
    // 0.55 per minute with a floor of 26: 30 minutes gives 26 (16.5 lifted), 60 gives 33.
    return std::max(minutes * 0.55, 26.0);
}

QString aiUnavailable(bool enabled, bool hasKey)
{
    // A switched-off helper is reported before a missing key; both fine gives an empty string.
    if (!enabled)
        return QStringLiteral("The AI helper is switched off. Turn it on in Settings.");
    if (!hasKey)
        return QStringLiteral(
            "The AI helper has no key on this computer yet. Everything else works without it.");
    return {};
}

} // namespace PlanText
