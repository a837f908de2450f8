#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <CorvelCore/Calendar.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>
#include <optional>

class EventStore;
struct StoreEvent;

// The rest of today's meetings: the desktop's calendars (EventStore) read
// off the GUI thread whenever they change and when the day does. The web
// calendars come with the live alerts; soon() is the rule the panel's meeting
// activity uses.
class CalendarNext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<CalendarNext::Event> events READ events WRITE setEvents NOTIFY eventsChanged FINAL)
public:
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
    // Reads today's events again (the day changed); nothing without a store.
    void refresh();
    // Some calendar can be read.
    bool allowed() const { return m_allowed; }

    // The store's occurrences as today's remaining meetings at `now`: all-day
    // events and those already over left out, each occurrence its own id (the
    // event's identifier and its start in seconds), in the store's order.
    static QList<Event> localEvents(const std::vector<StoreEvent>& occurrences, TimePoint now);
    // The first video-meeting address in the event's address, location or
    // notes (in that order): an https address on a known meeting host.
    static std::optional<QUrl> meetingLink(const QString& url, const QString& location, const QString& notes);

    // Demonstration events: a meeting with a link in eight minutes, from `now`.
    void loadDemo(TimePoint now = std::chrono::system_clock::now());

    // Today's remaining events, ordered by start.
    QList<Event> events() const { return m_events; }
    void setEvents(const QList<Event>& events);

    // The first event, in list order, that starts at most 600 s after `now` or
    // started less than 300 s before it, and ends after `now`.
    std::optional<Event> soon(TimePoint now) const;

Q_SIGNALS:
    void eventsChanged();

private:
    QList<Event> m_events;
    EventStore* m_store = nullptr;
    Clock m_clock;
    CalendarSource m_calendar;
    bool m_demo = false;
    bool m_allowed = false;
    std::uint64_t m_generation = 0;
};
