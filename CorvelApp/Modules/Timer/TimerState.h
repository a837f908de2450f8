#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// The countdown timer. Fields only for now: counting down, pausing on sleep
// and ringing come with the timer feature.
class TimerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(std::optional<std::chrono::system_clock::time_point> endDate READ endDate WRITE setEndDate NOTIFY endDateChanged FINAL)
    Q_PROPERTY(std::optional<double> pausedRemaining READ pausedRemaining WRITE setPausedRemaining NOTIFY pausedRemainingChanged FINAL)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool alerting READ alerting WRITE setAlerting NOTIFY alertingChanged FINAL)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;

    using QObject::QObject;

    // When the running countdown reaches zero; none when idle, paused or finished.
    std::optional<TimePoint> endDate() const { return m_endDate; }
    void setEndDate(std::optional<TimePoint> end)
    {
        const bool wasActive = isActive();
        if (!assignIfChanged(m_endDate, end))
            return;
        Q_EMIT endDateChanged();
        if (wasActive != isActive())
            Q_EMIT isActiveChanged();
    }

    // Seconds left while paused; none otherwise.
    std::optional<double> pausedRemaining() const { return m_pausedRemaining; }
    void setPausedRemaining(std::optional<double> seconds)
    {
        const bool wasActive = isActive();
        if (!assignIfChanged(m_pausedRemaining, seconds))
            return;
        Q_EMIT pausedRemainingChanged();
        if (wasActive != isActive())
            Q_EMIT isActiveChanged();
    }

    // Seconds of the countdown last started.
    double duration() const { return m_duration; }
    void setDuration(double seconds)
    {
        if (assignIfChanged(m_duration, seconds))
            Q_EMIT durationChanged();
    }

    // The finished timer rings.
    bool alerting() const { return m_alerting; }
    // Counts down `seconds` from now: a ringing alarm stops, the duration is
    // kept for a restart and a paused remainder goes.
    void start(double seconds, TimePoint now = std::chrono::system_clock::now())
    {
        setAlerting(false);
        setDuration(seconds);
        setPausedRemaining(std::nullopt);
        setEndDate(now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::duration<double>(seconds)));
    }

    void setAlerting(bool alerting)
    {
        if (assignIfChanged(m_alerting, alerting))
            Q_EMIT alertingChanged();
    }

    // Running or paused.
    bool isActive() const { return m_endDate.has_value() || m_pausedRemaining.has_value(); }

Q_SIGNALS:
    void endDateChanged();
    void pausedRemainingChanged();
    void durationChanged();
    void alertingChanged();
    void isActiveChanged();

private:
    std::optional<TimePoint> m_endDate;
    std::optional<double> m_pausedRemaining;
    double m_duration = 0;
    bool m_alerting = false;
};
