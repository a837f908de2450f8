/*
 * Runs its own QTimer and, on each timeout, emits the seconds measured since the previous tick
 * (since start, for the first). setRunning restarts that measurement whenever the clock starts.
 */
#include "UI/Kit/Widgets/StepClock.h"

#include <algorithm>
#include <cmath>

namespace {

int milliseconds(double seconds)
{
    // Whole milliseconds, clamped to 1 ms to 24 hours.
    return std::clamp(int(std::lround(seconds * 1000)), 1, 24 * 3600 * 1000);
}

} // namespace

StepClock::StepClock(double interval, QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &StepClock::tick);
    setInterval(interval);
}

void StepClock::setInterval(double seconds)
{
    // Zero, negative, NaN or infinite seconds are ignored, and the old interval stays.
    if (m_interval == seconds || !std::isfinite(seconds) || seconds <= 0)
        return;
    m_interval = seconds;
    m_timer.setInterval(milliseconds(seconds));
}

bool StepClock::setRunning(bool running)
{
    if (running == m_timer.isActive())
        return false;
    if (running) {
        m_since.start();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    return true;
}

void StepClock::tick()
{
    const double elapsed = double(m_since.nsecsElapsed()) / 1e9;
    m_since.start();
    Q_EMIT ticked(elapsed);
}
