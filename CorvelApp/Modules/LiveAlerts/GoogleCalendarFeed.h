#pragma once

#include "Modules/LiveAlerts/LiveSource.h"

#include <CorvelCore/Json.h>

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

// One event of the primary Google Calendar.
struct GoogleEvent {
    QString id;
    QString title;
    LiveTime start{};
    LiveTime end{};
    std::optional<QUrl> link; // the meeting link
    QString location;
    std::optional<QString> htmlLink;
    std::optional<QString> response; // the user's own answer; none when not invited
    QString organizer;               // empty when the user organizes it
    bool operator==(const GoogleEvent&) const = default;
};

namespace GoogleEventParser {
// An https address on one of the meeting services' hosts, up to the next
// white space, double quote or angle bracket.
const QRegularExpression& meeting();
// The events of a list reply; none when the body is not a JSON object.
std::optional<std::vector<GoogleEvent>> parse(const QByteArray& body);
// None for cancelled, all-day, declined and id-less events.
std::optional<GoogleEvent> event(const corvel::Json& object);
} // namespace GoogleEventParser

// The next 36 hours of the primary calendar, shared by the calendar source,
// the next-meeting calendar and the mail page; one result per connection is
// reused for 60 seconds. GUI thread only.
class GoogleCalendarFeed : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<LiveTime()>;
    static constexpr double cacheSeconds = 60;
    static constexpr double windowSeconds = 129'600;

    explicit GoogleCalendarFeed(LiveHTTP& http, Clock clock = {}, QObject* parent = nullptr);

    QCoro::Task<Outcome<std::vector<GoogleEvent>, RunFailure>> events(QString connectionID,
                                                                      bool force = false);

private:
    struct Entry {
        LiveTime at;
        std::vector<GoogleEvent> events;
    };
    LiveHTTP& m_http;
    Clock m_clock;
    QHash<QString, Entry> m_cache;
};
