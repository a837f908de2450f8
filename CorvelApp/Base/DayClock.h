#pragma once

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class ClockEvents;
class SessionEvents;

// Today's local day key ("2024-03-31"), changed exactly when the local date
// changes: at midnight, when the clock or the time zone is changed, and after
// a wake. Features that keep per-day state follow `day` instead of keeping
// midnight timers of their own. Lives on the GUI thread.
class DayClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString day READ day NOTIFY dayChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;
    // Asked afresh at every recheck, so a zone change applies without a restart.
    using CalendarSource = std::function<corvel::Calendar()>;

    DayClock(Clock clock, CalendarSource calendar, ClockEvents& clockEvents, SessionEvents& sessionEvents,
             QObject* parent = nullptr);

    // The system clock and the session's current calendar.
    static Clock systemClock();
    static CalendarSource currentCalendar();

    QString day() const { return m_day; }

    // Recomputes the day now and re-arms the midnight timer.
    void recheck();
    // Moves this clock `days` whole days of 86,400 seconds on; calls add up.
    void simulate(int days);

    // How far ahead the pending midnight timer was set, none when there is none.
    std::optional<std::chrono::milliseconds> armedInterval() const;

    // "%04d-%02d-%02d" of the moment's date in the calendar.
    static QString dayKey(corvel::SysTime moment, const corvel::Calendar& calendar);
    // One second after the first moment of the next day, by calendar arithmetic
    // (days of 23 or 25 hours come out right). None when the calendar cannot add the day.
    static std::optional<corvel::SysTime> nextMidnight(corvel::SysTime after,
                                                       const corvel::Calendar& calendar);

Q_SIGNALS:
    void dayChanged(const QString& day);

private:
    void arm();
    void fire();

    Clock m_clock;
    CalendarSource m_calendar;
    QString m_day;
    QTimer m_timer;
    std::optional<std::chrono::milliseconds> m_armed;
};
