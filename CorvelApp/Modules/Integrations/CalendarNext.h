#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "Modules/Mail/GoogleLink.h"

#include <CorvelCore/Calendar.h>

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>
#include <optional>

class EventStore;
struct StoreEvent;

// The rest of today's meetings: the desktop's calendars (EventStore) read
// off the GUI thread whenever they change and when the day does, merged with
// the connected Google Calendar's events (fetched through the shared feed
// every 10 minutes, on waking and when the connections change). soon() is
// the rule the panel's meeting activity uses.
class CalendarNext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<CalendarNext::Event> events READ events WRITE setEvents NOTIFY eventsChanged FINAL)
    Q_PROPERTY(bool allowed READ allowed NOTIFY allowedChanged FINAL)
    Q_PROPERTY(bool googleConnected READ googleConnected NOTIFY googleChanged FINAL)
    Q_PROPERTY(GoogleState googleState READ googleState NOTIFY googleChanged FINAL)
public:
    enum class GoogleState { none, ready, notConnected, reconnect };
    Q_ENUM(GoogleState)

    using TimePoint = std::chrono::system_clock::time_point;

    struct Event {
        QString id;
        QString title;
        TimePoint start;
        TimePoint end;
        QColor color;
        std::optional<QUrl> link;
        QString calendar;

        bool operator==(const Event&) const = default;
    };

    // Whether a meeting's link may be handed to the desktop: http and https
    // addresses with a host, and the meeting apps' own schemes. Anything else
    // (files, scripts, other programs' schemes) is refused.
    static bool joinable(const QUrl& link);

    // An event starting within this many seconds counts as soon...
    static constexpr double leadSeconds = 600;
    // ...and one that started less than this many seconds ago still does.
    static constexpr double graceSeconds = 300;

    using QObject::QObject;
    using Clock = std::function<TimePoint()>;
    using CalendarSource = std::function<corvel::Calendar()>;

    // Reads today's events from the store now and whenever it changes; a
    // demonstration is never replaced. The store outlives this object.
    void watch(EventStore& store, Clock clock = {}, CalendarSource calendar = {});
    // The clock and calendar of the merge (watch() sets them too); none: the system's.
    void setClock(Clock clock, CalendarSource calendar = {})
    {
        m_clock = std::move(clock);
        if (calendar)
            m_calendar = std::move(calendar);
    }
    // Reads today's events again (the day changed) and merges the Google
    // events fetched last; nothing in a demonstration.
    void refresh();
    // Asks the Google feed again for every usable calendar connection.
    void refreshGoogle();
    // The dashboard shows: a refresh now and every minute while it shows.
    void setActive(bool on);
    // The Google services; none (or a provider answering none): no Google side.
    std::function<std::optional<GoogleLink>()> link;
    // Whether the machine is in use (the periodic refreshes skip otherwise).
    std::function<bool()> awake = [] { return true; };
    // Waking up asks Google again.
    void awakeChanged(bool awake);
    // Some calendar can be read: the desktop's, or Google's.
    bool allowed() const { return m_allowed; }
    bool googleConnected() const { return m_googleState == GoogleState::ready; }
    GoogleState googleState() const { return m_googleState; }

    // Today's local events merged with Google's: Google events that ended by
    // `now` or start at `windowEnd` or later are left out, and so is one with
    // the title of an event already taken and a start less than 60 s from
    // it; then ordered by start (stable, local events first).
    static QList<Event> merge(const QList<Event>& local, const QList<Event>& google, TimePoint now,
                              TimePoint windowEnd);
    // The first event that has not started at `now`.
    std::optional<Event> upcoming(TimePoint now) const;
    // The first event of the list.
    std::optional<Event> next() const;

    // The store's occurrences as today's remaining meetings at `now`: all-day
    // events and those already over left out, each occurrence its own id (the
    // event's identifier and its start in seconds), in the store's order.
    static QList<Event> localEvents(const std::vector<StoreEvent>& occurrences, TimePoint now);
    // The first video-meeting address in the event's address, location or
    // notes (in that order): an https address on a known meeting host.
    static std::optional<QUrl> meetingLink(const QString& url, const QString& location, const QString& notes);

    // Demonstration events: a meeting with a link in eight minutes, from `now`.
    void loadDemo(TimePoint now = std::chrono::system_clock::now());
    // The demonstration of connecting Google: no calendar at all.
    void loadDemoNotConnected();

    // Today's remaining events, ordered by start.
    QList<Event> events() const { return m_events; }
    void setEvents(const QList<Event>& events);

    // The first event, in list order, that starts at most 600 s after `now` or
    // started less than 300 s before it, and ends after `now`.
    std::optional<Event> soon(TimePoint now) const;

Q_SIGNALS:
    void eventsChanged();
    void allowedChanged();
    void googleChanged();

private:
    void setAllowed(bool allowed);
    void setGoogle(GoogleState state);
    void publish();

    QList<Event> m_events;
    QList<Event> m_local;  // the desktop's events of the last read
    QList<Event> m_google; // Google's events of the last successful fetch
    bool m_localAllowed = false;
    GoogleState m_googleState = GoogleState::none;
    std::uint64_t m_googleCycle = 0;
    QTimer m_activeTimer;  // every 60 s while the dashboard shows
    QTimer m_googleTimer;  // every 600 s once watching
    EventStore* m_store = nullptr;
    Clock m_clock;
    CalendarSource m_calendar;
    bool m_demo = false;
    bool m_allowed = false;
    std::uint64_t m_generation = 0;
};
