/*
 * Converts between minutes since local midnight, a moment on now's day and the time field's text.
 * text goes from minutes to a date and back to minutes, so the field shows the time the calendar
 * actually settled on. parse tries the locale's short format first, then a fixed list of C-locale
 * patterns.
 */
#include "UI/Kit/Plan/MinuteClock.h"

#include <QTime>

#include <array>

namespace MinuteClock {

corvel::SysTime date(int minutes, corvel::SysTime now, const corvel::Calendar& calendar)
{
    // Truncating division, as written: -5 asks for hour 0 and minute -5,
    // which names no time, so the answer is now.
    return calendar.settingTime(minutes / 60, minutes % 60, 0, now).value_or(now);
}

int minutes(corvel::SysTime date, const corvel::Calendar& calendar)
{
    const corvel::DateComponents parts = calendar.components(date);
    return parts.hour * 60 + parts.minute;
}

QString text(int minutes, corvel::SysTime now, const corvel::Calendar& calendar, const QLocale& locale)
{
    // Going through date first means a minute that falls in a daylight-saving gap shows as the
    // time it moves to, and a minute the calendar cannot place shows now's time.
    const int shown = MinuteClock::minutes(date(minutes, now, calendar), calendar);
    return locale.toString(QTime(shown / 60, shown % 60), QLocale::ShortFormat);
}

std::optional<int> parse(const QString& typed, const QLocale& locale)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QTime time = locale.toTime(trimmed, QLocale::ShortFormat);
    static const std::array<QString, 5> formats{QStringLiteral("H:mm"), QStringLiteral("h:mm AP"),
                                                QStringLiteral("h:mmAP"), QStringLiteral("Hmm"),
                                                QStringLiteral("H.mm")};
    // The patterns are tried in order and only until one succeeds. Using the C locale keeps their
    // AP markers independent of the user's language.
    for (const QString& format : formats) {
        if (time.isValid())
            break;
        time = QLocale::c().toTime(trimmed, format);
    }
    if (!time.isValid())
        return std::nullopt;
    // For example, "9.30" that only the H.mm pattern accepts gives 9 × 60 + 30 = 570.
    return time.hour() * 60 + time.minute();
}

} // namespace MinuteClock
