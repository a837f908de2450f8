#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// The focus session as the panel sees it. Fields only for now: the session
// machine, its files and its rewards come with the focus feature.
class FocusSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(std::optional<std::chrono::system_clock::time_point> endDate READ endDate WRITE setEndDate NOTIFY endDateChanged FINAL)
    Q_PROPERTY(std::optional<double> pausedRemaining READ pausedRemaining WRITE setPausedRemaining NOTIFY pausedRemainingChanged FINAL)
public:
    enum class Phase { idle, focus, shortBreak, longBreak };
    Q_ENUM(Phase)

    using TimePoint = std::chrono::system_clock::time_point;

    using QObject::QObject;

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase)
    {
        if (assignIfChanged(m_phase, phase))
            Q_EMIT phaseChanged();
    }

    // When the running phase ends; none when idle or paused.
    std::optional<TimePoint> endDate() const { return m_endDate; }
    void setEndDate(std::optional<TimePoint> end)
    {
        if (assignIfChanged(m_endDate, end))
            Q_EMIT endDateChanged();
    }

    // Seconds left of a paused phase.
    std::optional<double> pausedRemaining() const { return m_pausedRemaining; }
    void setPausedRemaining(std::optional<double> seconds)
    {
        if (assignIfChanged(m_pausedRemaining, seconds))
            Q_EMIT pausedRemainingChanged();
    }

Q_SIGNALS:
    void phaseChanged();
    void endDateChanged();
    void pausedRemainingChanged();

private:
    Phase m_phase = Phase::idle;
    std::optional<TimePoint> m_endDate;
    std::optional<double> m_pausedRemaining;
};
