#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// The rest of today's meetings. The event list is a field only for now (the
// calendar sources come with the calendar feature); soon() is the rule the
// panel's meeting activity uses.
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
};
