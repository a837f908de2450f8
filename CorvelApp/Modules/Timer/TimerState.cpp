/*
 * Runs one countdown held in two optional fields: an end date while it runs and the seconds left
 * while paused, with isActive meaning either is set. Each setter publishes its own change, then
 * isActiveChanged when the active state flipped. start(), togglePause() and systemDidWake() set an
 * end and call schedule(), which arms one delayed step through Delays that calls finish().
 * finish() clears both fields and raises the alert, which a second delayed step lowers after
 * alertSeconds. Sleep turns a running countdown into a pause marked m_sleepPaused, and only the
 * wake undoes it.
 */
#include "Modules/Timer/TimerState.h"

#include "Platform/SessionEvents.h"

#include <algorithm>

namespace {

double secondsBetween(TimerState::TimePoint from, TimerState::TimePoint to)
{
    // Negative when `to` is before `from`.
    return std::chrono::duration<double>(to - from).count();
}

TimerState::TimePoint plusSeconds(TimerState::TimePoint t, double seconds)
{
    // The cast to the clock's tick truncates any fraction finer than one tick.
    return t + std::chrono::duration_cast<TimerState::TimePoint::duration>(
                   std::chrono::duration<double>(seconds));
}

} // namespace

TimerState::TimerState(QObject* parent) : TimerState(Setup{}, parent) {}

TimerState::TimerState(Setup setup, QObject* parent)
    : QObject(parent),
      m_clock(setup.clock ? std::move(setup.clock) : [] { return std::chrono::system_clock::now(); }),
      m_ownDelays(setup.delays ? nullptr : std::make_unique<TimerDelays>()),
      m_delays(setup.delays ? setup.delays : m_ownDelays.get()), m_cue(std::move(setup.cue))
{
    if (setup.session) {
        connect(setup.session, &SessionEvents::sleepChanged, this, [this](bool asleep) {
            if (asleep)
                systemWillSleep();
            else
                systemDidWake();
        });
    }
}

TimerState::~TimerState() = default;

void TimerState::setEndDate(std::optional<TimePoint> end)
{
    // Captured before the change so publishActive can tell whether isActive flipped.
    const bool wasActive = isActive();
    if (!assignIfChanged(m_endDate, end))
        return;
    Q_EMIT endDateChanged();
    publishActive(wasActive);
}

void TimerState::setPausedRemaining(std::optional<double> seconds)
{
    const bool wasActive = isActive();
    if (!assignIfChanged(m_pausedRemaining, seconds))
        return;
    Q_EMIT pausedRemainingChanged();
    publishActive(wasActive);
}

void TimerState::setAlerting(bool alerting)
{
    if (!alerting)
        m_alertTask.reset();
    if (assignIfChanged(m_alerting, alerting))
        Q_EMIT alertingChanged();
}

void TimerState::publishActive(bool wasActive)
{
    if (wasActive != isActive())
        Q_EMIT isActiveChanged();
}

void TimerState::start(double seconds, std::optional<TimePoint> at)
{
    m_alertTask.reset();
    setAlerting(false);
    setDuration(seconds);
    setPausedRemaining(std::nullopt);
    m_sleepPaused = false;
    // E.g. start(90) at 10:00:00 sets the end to 10:01:30; zero or less gives an end not after
    // now, which schedule() fires at once.
    setEndDate(plusSeconds(at.value_or(now()), seconds));
    schedule();
}

void TimerState::schedule()
{
    m_fire.reset();
    if (!m_endDate)
        return;
    // An end already passed fires at once.
    m_fire = m_delays->after(std::max(0.0, secondsBetween(now(), *m_endDate)), [this] { finish(); });
}

void TimerState::togglePause()
{
    // A manual pause or resume clears the sleep mark, so a later wake never resumes a user's
    // pause.
    m_sleepPaused = false;
    if (!m_pausedRemaining) {
        if (!m_endDate)
            return;
        // E.g. end 10:01:30, paused at 10:00:30: 60 s kept; resumed at 11:00:00 the end becomes
        // 11:01:00.
        const double left = remaining(now());
        m_fire.reset();
        // The pause is set before the end goes, so the timer never looks idle in between.
        setPausedRemaining(left);
        setEndDate(std::nullopt);
        return;
    }
    const double left = *m_pausedRemaining;
    setEndDate(plusSeconds(now(), left));
    setPausedRemaining(std::nullopt);
    schedule();
}

void TimerState::cancel()
{
    m_sleepPaused = false;
    m_fire.reset();
    setEndDate(std::nullopt);
    setPausedRemaining(std::nullopt);
    setDuration(0);
}

double TimerState::remaining(TimePoint date) const
{
    if (m_pausedRemaining)
        return *m_pausedRemaining;
    if (!m_endDate)
        return 0;
    return std::max(0.0, secondsBetween(date, *m_endDate));
}

double TimerState::progress(TimePoint date) const
{
    // The negated test also returns 0 for a NaN duration.
    if (!(m_duration > 0))
        return 0;
    // E.g. duration 90 with 60 left gives 1 − 60/90 ≈ 0.33.
    return std::clamp(1 - remaining(date) / m_duration, 0.0, 1.0);
}

void TimerState::finish()
{
    m_fire.reset();
    setEndDate(std::nullopt);
    setPausedRemaining(std::nullopt);
    setAlerting(true);
    if (m_cue)
        m_cue();
    // A second countdown that ends while the first one's alert shows starts the 8 seconds again.
    m_alertTask = m_delays->after(alertSeconds, [this] {
        m_alertTask.reset();
        setAlerting(false);
    });
}

void TimerState::systemWillSleep()
{
    // Only a running countdown is paused; a user's pause is left unmarked, so the wake won't
    // resume it.
    if (!m_endDate || m_pausedRemaining)
        return;
    const double left = remaining(now());
    m_fire.reset();
    setPausedRemaining(left);
    setEndDate(std::nullopt);
    m_sleepPaused = true;
}

void TimerState::systemDidWake()
{
    if (!m_sleepPaused)
        return;
    m_sleepPaused = false;
    // A setter may have cleared the pause since sleep; then there is nothing to resume.
    if (!m_pausedRemaining)
        return;
    const double left = *m_pausedRemaining;
    setEndDate(plusSeconds(now(), left));
    setPausedRemaining(std::nullopt);
    schedule();
}
