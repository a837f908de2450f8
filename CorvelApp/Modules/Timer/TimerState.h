#pragma once

#include "Base/Delays.h"
#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SessionEvents;

// The panel's one countdown. It keeps the end as a date, so every view
// computes the time left for the moment it draws; one delayed step fires at
// the end, then the finished alert shows for 8 seconds. Sleep pauses it, and
// the wake resumes what sleep paused (never a pause of the user's). GUI thread only.
class TimerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(std::optional<std::chrono::system_clock::time_point> endDate READ endDate WRITE setEndDate
                   NOTIFY endDateChanged FINAL)
    Q_PROPERTY(std::optional<double> pausedRemaining READ pausedRemaining WRITE setPausedRemaining NOTIFY
                   pausedRemainingChanged FINAL)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool alerting READ alerting WRITE setAlerting NOTIFY alertingChanged FINAL)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // What the timer needs of the process; all optional.
    struct Setup {
        Clock clock;                      // none: the system clock
        Delays* delays = nullptr;         // none: Qt timers of its own
        SessionEvents* session = nullptr; // sleep and wake; none: never paused by sleep
        std::function<void()> cue;        // the finished sound; none: silent
    };

    static constexpr double alertSeconds = 8;

    explicit TimerState(QObject* parent = nullptr);
    explicit TimerState(Setup setup, QObject* parent = nullptr);
    ~TimerState() override;

    // Counts `seconds` down from `now` (the clock's when not given), replacing
    // any countdown and ending a showing alert. Zero or less finishes at once.
    void start(double seconds, std::optional<TimePoint> now = std::nullopt);
    // Pauses a running countdown or resumes a paused one.
    Q_INVOKABLE void togglePause();
    // Stops and clears the countdown; a showing alert runs out on its own.
    Q_INVOKABLE void cancel();

    // Seconds left at `date`: the paused value, 0 without an end, never below 0.
    double remaining(TimePoint date) const;
    // The part of `duration` gone by at `date`, 0 ... 1 (0 without a duration).
    double progress(TimePoint date) const;

    // The fields. Setting one only publishes it: start(), togglePause() and the
    // wake are what schedule the end.
    std::optional<TimePoint> endDate() const { return m_endDate; }
    void setEndDate(std::optional<TimePoint> end);
    std::optional<double> pausedRemaining() const { return m_pausedRemaining; }
    void setPausedRemaining(std::optional<double> seconds);
    double duration() const { return m_duration; }
    void setDuration(double seconds)
    {
        if (assignIfChanged(m_duration, seconds))
            Q_EMIT durationChanged();
    }
    // The finished alert shows. Clearing it (the alert was dismissed) also
    // ends the pending 8-second step.
    bool alerting() const { return m_alerting; }
    void setAlerting(bool alerting);

    // Running or paused.
    bool isActive() const { return m_endDate.has_value() || m_pausedRemaining.has_value(); }
    // The current pause was made by sleep.
    bool sleepPaused() const { return m_sleepPaused; }
    // The end is scheduled.
    bool scheduled() const { return m_fire != nullptr; }

    // What sleep and the wake do (the session's signals call them).
    void systemWillSleep();
    void systemDidWake();

Q_SIGNALS:
    void endDateChanged();
    void pausedRemainingChanged();
    void durationChanged();
    void alertingChanged();
    void isActiveChanged();

private:
    TimePoint now() const { return m_clock(); }
    void schedule();
    void finish();
    void publishActive(bool wasActive);

    Clock m_clock;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::function<void()> m_cue;
    std::unique_ptr<Delays::Pending> m_fire;
    std::unique_ptr<Delays::Pending> m_alertTask;

    std::optional<TimePoint> m_endDate;
    std::optional<double> m_pausedRemaining;
    double m_duration = 0;
    bool m_alerting = false;
    bool m_sleepPaused = false;
};
