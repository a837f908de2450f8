/*
 * Rules for which calendar meeting the activity shows and how its time reads. pick() tries the
 * calendar's soon meeting, then the first upcoming one, then the fallback. The countdown helpers
 * turn a start into whole minutes and a label. range() formats start and end in the locale's short
 * clock without seconds.
 */
#include "UI/PanelParts/Meeting/MeetingRules.h"

#include "Modules/Integrations/CalendarNext.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace MeetingRules {

std::optional<Event> pick(const CalendarNext& calendar, const std::optional<Event>& next, TimePoint now)
{
    if (std::optional<Event> soon = calendar.soon(now))
        return soon;
    if (std::optional<Event> later = upcoming(calendar.events(), now))
        return later;
    return next;
}

std::optional<Event> upcoming(const QList<Event>& events, TimePoint now)
{
    // The first event in list order that starts strictly after `now` is returned, not the earliest
    // one. An event starting exactly at `now` is skipped.
    for (const Event& event : events)
        if (event.start > now)
            return event;
    return std::nullopt;
}

long long minutesUntil(TimePoint start, TimePoint now)
{
    const double seconds = std::chrono::duration<double>(start - now).count();
    // Rounds up: 61 s gives 2, and exactly 60 s gives 1. At −30 s, ceil(−0.5) gives 0, which
    // countdown() shows as "Now".
    return static_cast<long long>(std::ceil(seconds / 60));
}

QString countdown(long long minutes, const QLocale& locale)
{
    if (minutes < 1)
        return QStringLiteral("Now");
    return QStringLiteral("in ") + locale.toString(minutes) + QLatin1Char('m');
}

bool urgent(long long minutes)
{
    return minutes <= 1;
}

namespace {

QString shortTime(TimePoint time, const QLocale& locale)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Some locales' short format (the C locale's among them) keeps the seconds; a meeting's never has them.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    // ":ss", ".ss" or ":s" is removed from the format, so "HH:mm:ss" becomes "HH:mm".
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    // The instant is converted to local time, and only its time of day is formatted.
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).time(), format);
}

} // namespace

QString range(const Event& event, const QLocale& locale)
{
    return shortTime(event.start, locale) + QStringLiteral(" to ") + shortTime(event.end, locale);
}

} // namespace MeetingRules
