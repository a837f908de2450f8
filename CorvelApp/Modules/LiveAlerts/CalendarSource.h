#pragma once

#include "Modules/LiveAlerts/GoogleCalendarFeed.h"

#include <CorvelCore/Calendar.h>

// Invitations awaiting an answer and meetings whose start moved, found by
// comparing the feed's events with what the cursor remembers.
class CalendarSource final : public LiveSource {
public:
    CalendarSource(QString connectionID, GoogleCalendarFeed& feed,
                   corvel::Calendar calendar = corvel::Calendar::current())
        : m_connectionID(std::move(connectionID)), m_feed(feed), m_calendar(std::move(calendar))
    {}

    LiveKind kind() const override { return LiveKind::calendar; }
    QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) override;

    static LivePoll diff(const std::vector<GoogleEvent>& events, const LiveCursor& cursor,
                         const QString& connectionID, LiveTime now, const corvel::Calendar& calendar);
    // "Today 3:00 to 4:00 PM" in the calendar's zone and its locale's own
    // clock (12 or 24 hours, its own day-period words).
    static QString whenText(const GoogleEvent& event, const corvel::Calendar& calendar, LiveTime now);

private:
    QString m_connectionID;
    GoogleCalendarFeed& m_feed;
    corvel::Calendar m_calendar;
};
