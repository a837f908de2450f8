/*
 * Turns planning data into the short texts and colour tones that the planning panel and its voice
 * views show. The date helpers format in the calendar's own zone and locale through ICU. They
 * compare days by DayKey strings rather than by instants, so "today", "yesterday" and "tomorrow"
 * follow the calendar's day boundaries. candidateLabel chooses between an AI slot label and the
 * item's due text. The remaining functions map a count, a flag or a voice phase to fixed wording.
 */
#include "UI/PanelParts/Plan/PlanningRules.h"

#include "Modules/AI/AIPlanning.h"
#include "Modules/Garden/DayKey.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

using corvel::SysTime;
using Phase = VoicePlanSession::Phase;

namespace PlanningRules {

namespace {

// Abbreviated weekday, day and month in the locale's own order.
QString shortDate(SysTime moment, const corvel::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    // The skeleton names only the fields wanted, and ICU picks their order and punctuation for the
    // locale, so one skeleton serves every language.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString("EEEdMMM"), icu::Locale(calendar.localeID().c_str()), status));
    // If the formatter cannot be built, the label is left empty rather than falling back to
    // another format.
    if (U_FAILURE(status) || !format)
        return {};
    // adoptTimeZone takes ownership of the created zone. Without it the formatter would use ICU's
    // default zone, and a due instant near midnight could print as the neighbouring day.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
    icu::UnicodeString out;
    // ICU takes the instant as milliseconds since the epoch in a double, so the time point is
    // converted to that unit first.
    format->format(
        double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count()),
        out);
    // UnicodeString holds UTF-16 code units, which QString takes as they are with the explicit
    // length.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

// Chooses the wording by which calendar day the due instant falls on, counted from the start of
// today. An item without a due date gets no text.
QString dueText(const TodayItem& item, SysTime now, const corvel::Calendar& calendar)
{
    if (!item.due)
        return {};
    const SysTime today = calendar.startOfDay(now);
    const std::string day = DayKey::of(*item.due, calendar);
    // Neighbouring days are found by adding whole calendar days to today's start, so a day with a
    // clock change still counts as one day.
    const auto dayAt = [&](int offset) {
        const std::optional<SysTime> moment = calendar.adding(corvel::CalendarUnit::day, offset, today);
        return moment ? DayKey::of(*moment, calendar) : std::string();
    };
    // A due date today shows only its time, or nothing when the item has no time.
    if (day == DayKey::of(today, calendar))
        return item.hasTime ? AIPlanning::shortTime(*item.due, calendar) : QString();
    // Only yesterday gets a word. Anything older falls through to the short date, even when
    // overdue.
    if (day == dayAt(-1))
        return QStringLiteral("Yesterday");
    if (day == dayAt(1))
        return item.hasTime ? QStringLiteral("Tomorrow, ") + AIPlanning::shortTime(*item.due, calendar)
                            : QStringLiteral("Tomorrow");
    // Every other day, past or future, shows as the abbreviated weekday, day and month.
    return shortDate(*item.due, calendar);
}

} // namespace

// The slot label wins only when the item is picked and a slot start exists; a picked item without
// a slot falls back to its due text. The tone is lime for the slot, coral for an overdue due text
// and secondary otherwise.
Label candidateLabel(const TodayItem& item, bool picked, const std::optional<SysTime>& slotStart,
                     const QString& slotDuration, SysTime now, const corvel::Calendar& calendar)
{
    if (picked && slotStart)
        return {AIPlanning::shortTime(*slotStart, calendar) + QStringLiteral(" · ") + slotDuration,
                Tone::lime};
    return {dueText(item, now, calendar), item.overdue ? Tone::coral : Tone::secondary};
}

// Any count above zero is shown with the count, e.g. 3 gives "3 picked. Fewer is better."; zero or
// less gives the invitation.
QString pickHint(int picked)
{
    if (picked > 0)
        return QString::number(picked) + QStringLiteral(" picked. Fewer is better.");
    return QStringLiteral("Pick a few, or type your own.");
}

// Without a focused text the sentence ends after the counts, e.g. done 2, planned 4 gives "You
// finished 2 of 4."
QString reviewLine(int done, int planned, const std::optional<QString>& focused)
{
    QString line = QStringLiteral("You finished ") + QString::number(done) + QStringLiteral(" of ") +
                   QString::number(planned);
    if (focused)
        line += QStringLiteral(" and focused ") + *focused;
    return line + QLatin1Char('.');
}

QString leaveTitle(bool planWithTasks)
{
    return planWithTasks ? QStringLiteral("Cancel") : QStringLiteral("Later");
}

QString choiceTitle(bool planWithTasks)
{
    return planWithTasks ? QStringLiteral("Change today's plan") : QStringLiteral("What needs doing today?");
}

QString voiceTitle(Phase phase)
{
    switch (phase) {
    // Idle shares the listening title, so the panel reads as listening from the moment it opens.
    case Phase::idle:
    case Phase::listening:
        return QStringLiteral("Listening");
    case Phase::needsPermission:
        return QStringLiteral("Allow the microphone");
    case Phase::thinking:
        return QStringLiteral("Making your plan");
    case Phase::confirm:
        return QStringLiteral("Is this right?");
    case Phase::failed:
        return QStringLiteral("That did not work");
    }
    // Reached only for a value outside the listed phases; it gives an empty title.
    return {};
}

QString voiceSubtitle(Phase phase, const QString& say, const QString& message)
{
    switch (phase) {
    case Phase::idle:
    case Phase::listening:
        return QStringLiteral("Say everything you want to get done today.");
    case Phase::needsPermission:
        // No system dialog asks here: the microphone is there and the speech model installed, or not.
        return QStringLiteral("Connect a microphone and install the speech model.");
    case Phase::thinking:
        return QStringLiteral("One moment.");
    case Phase::confirm:
        // The confirm and failed phases show the caller's texts unchanged.
        return say;
    case Phase::failed:
        return message;
    }
    return {};
}

} // namespace PlanningRules
