/*
 * Turns the events of a Google Calendar feed into live alerts for one connection. poll copies the
 * calendar and connection id, awaits the feed, and hands the events to diff. diff compares them
 * with the cursor: the first pass only records each event's start and the open invitations, and
 * later passes report invitations not yet seen and upcoming meetings whose start differs from the
 * remembered one. whenText builds each alert's day and time range in the calendar's locale.
 */
#include "Modules/LiveAlerts/CalendarSource.h"

#include <QDate>
#include <QLocale>
#include <QTime>

// The calendar and id are copied before the await, so the diff uses the values from when the poll
// began. A failed feed passes its failure straight back, and the cursor is left untouched.
QCoro::Task<LivePollResult> CalendarSource::poll(LiveCursor cursor, LiveTime now)
{
    const corvel::Calendar calendar = m_calendar;
    const QString id = m_connectionID;
    const Outcome<std::vector<GoogleEvent>, RunFailure> events = co_await m_feed.events(id, false);
    if (!events)
        co_return events.failure();
    co_return diff(events.value(), cursor, id, now, calendar);
}

LivePoll CalendarSource::diff(const std::vector<GoogleEvent>& events, const LiveCursor& incoming,
                              const QString& connectionID, LiveTime now, const corvel::Calendar& calendar)
{
    LiveCursor cursor = incoming;
    cursor.lastPoll = now;
    QMap<QString, QString> known;
    QStringList seen;
    std::vector<LiveItem> items;
    // Fills the fields both kinds of alert share. The date is the poll time, not the event's
    // start, and join is set only when the event has a link.
    const auto itemOf = [&](const GoogleEvent& event) {
        LiveItem item;
        item.connection = connectionID;
        item.kind = LiveKind::calendar;
        item.title = event.title;
        item.date = now;
        item.url = event.htmlLink;
        if (event.link)
            item.join = event.link->toString();
        return item;
    };
    for (const GoogleEvent& event : events) {
        const QString startKey = LiveParse::format(event.start);
        known.insert(event.id, startKey);
        const bool awaiting = event.response == QStringLiteral("needsAction");
        // Nothing alerts before the baseline or for a meeting already started. An open invitation
        // is still marked seen, so an invitation present on the first poll never alerts later.
        if (!incoming.baselined || event.start <= now) {
            if (awaiting)
                seen.append(QStringLiteral("inv:") + event.id);
            continue;
        }
        const QString when = whenText(event, calendar, now);
        const QString invitation = QStringLiteral("inv:") + event.id;
        // An invitation alerts once. Once its key is in the cursor's seen set, it falls through to
        // the move check below like any other event.
        if (awaiting && !incoming.seen.contains(invitation)) {
            seen.append(invitation);
            LiveItem item = itemOf(event);
            item.id = QStringLiteral("cal:") + invitation;
            item.type = QStringLiteral("calendar.invite");
            item.subtitle =
                event.organizer.isEmpty() ? when : when + QStringLiteral(", from ") + event.organizer;
            items.push_back(std::move(item));
            continue;
        }
        const auto before = incoming.known.constFind(event.id);
        // A move needs a start remembered from an earlier poll that differs from today's. The key
        // holds the new start: event e1 remembered at A and now at B gives mv:e1:B. That move
        // alerts once, and a later move to C alerts again.
        if (before != incoming.known.constEnd() && *before != startKey) {
            const QString move = QStringLiteral("mv:") + event.id + QLatin1Char(':') + startKey;
            if (!incoming.seen.contains(move)) {
                seen.append(move);
                LiveItem item = itemOf(event);
                item.id = QStringLiteral("cal:") + move;
                item.type = QStringLiteral("calendar.moved");
                item.subtitle = QStringLiteral("Moved to ") + when;
                items.push_back(std::move(item));
            }
        }
    }
    cursor.known = known;
    cursor.remember(seen);
    // Set only after the first pass, so that pass records starts and invitations without alerting.
    cursor.baselined = true;
    return LivePoll{std::move(items), 0, cursor, std::nullopt, {}};
}

QString CalendarSource::whenText(const GoogleEvent& event, const corvel::Calendar& calendar, LiveTime now)
{
    const QLocale locale(QString::fromStdString(calendar.localeID()));
    const LiveTime today = calendar.startOfDay(now);
    const LiveTime day = calendar.startOfDay(event.start);
    const std::optional<LiveTime> tomorrow = calendar.adding(corvel::CalendarUnit::day, 1, today);
    const corvel::DateComponents start = calendar.components(event.start);
    const corvel::DateComponents end = calendar.components(event.end);
    QString dayPart;
    // tomorrow is optional; when adding a day fails, tomorrow's events fall back to the short
    // weekday name.
    if (day == today)
        dayPart = QStringLiteral("Today");
    else if (tomorrow && day == *tomorrow)
        dayPart = QStringLiteral("Tomorrow");
    else
        dayPart = locale.toString(QDate(start.year, start.month, start.day), QStringLiteral("ddd"));

    // Seconds are dropped, and the end shows only its clock time, so a meeting ending on a later
    // day still reads as a plain range.
    const QTime from(start.hour, start.minute);
    const QTime to(end.hour, end.minute);
    QString fromText = locale.toString(from, QLocale::ShortFormat);
    const QString toText = locale.toString(to, QLocale::ShortFormat);
    // With a day-period word in the locale's clock, the start drops it when
    // both ends share it ("3:00 to 4:00 PM").
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // A short time format containing an 'a' or 'A' marks a locale that writes a day period. 3:00
    // PM to 4:00 PM shares PM and reads "3:00 to 4:00 PM", while 11:00 AM to 1:00 PM keeps both.
    // Hour 12 counts as PM.
    const bool twelveHour = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const QString fromPeriod = from.hour() < 12 ? locale.amText() : locale.pmText();
    const QString toPeriod = to.hour() < 12 ? locale.amText() : locale.pmText();
    // The empty check stops a locale without period words from stripping an empty string.
    if (twelveHour && fromPeriod == toPeriod && !fromPeriod.isEmpty() && fromText.contains(fromPeriod))
        fromText = fromText.remove(fromPeriod).trimmed();
    return dayPart + QLatin1Char(' ') + fromText + QStringLiteral(" to ") + toText;
}
