#pragma once

#include "Modules/Integrations/CalendarNext.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The meeting activity's view model: the meeting to show at `now` (the
// soon one, else the next to start), its texts and colours, and the button
// that joins it through its link or opens the desktop's calendar. GUI thread.
class MeetingActivityModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CalendarNext* calendar READ calendar WRITE setCalendar NOTIFY calendarChanged FINAL)
    // Seconds since the epoch the values are for.
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY nowChanged FINAL)
    Q_PROPERTY(bool hasEvent READ hasEvent NOTIFY changed FINAL)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString range READ range NOTIFY changed FINAL)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed FINAL)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed FINAL)
    // The start, seconds since the epoch; NaN without a meeting.
    Q_PROPERTY(double startsAt READ startsAt NOTIFY changed FINAL)
public:
    using OpenLink = std::function<bool(const QUrl&)>;
    using OpenCalendar = std::function<void()>;

    explicit MeetingActivityModel(QObject* parent = nullptr);

    CalendarNext* calendar() const { return m_calendar.data(); }
    void setCalendar(CalendarNext* calendar);
    double now() const { return m_now; }
    void setNow(double now);

    // The calendar's next meeting as its last refresh found it, for when no
    // meeting of the list is soon or still to come. The calendar does not
    // publish one yet; until it does this stays empty.
    void setNext(std::optional<CalendarNext::Event> next);
    // What joining and opening do: the desktop's URL handler and calendar by default.
    void setOpeners(OpenLink openLink, OpenCalendar openCalendar);

    const std::optional<CalendarNext::Event>& event() const { return m_event; }
    bool hasEvent() const { return m_event.has_value(); }
    bool hasLink() const { return m_event && m_event->link.has_value(); }
    QString title() const;
    QString range() const;
    QColor tint() const;
    QString symbol() const;
    double startsAt() const;

    // Joins the meeting through its link when it may be opened (a link of
    // any other scheme is refused and nothing happens); without a link it
    // opens the calendar. Reads the meeting as it is at the tap.
    Q_INVOKABLE void join();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void calendarChanged();
    void nowChanged();
    void changed();

private:
    QPointer<CalendarNext> m_calendar;
    QMetaObject::Connection m_eventsChanged;
    double m_now = 0;
    std::optional<CalendarNext::Event> m_next;
    std::optional<CalendarNext::Event> m_event;
    OpenLink m_openLink;
    OpenCalendar m_openCalendar;
};
