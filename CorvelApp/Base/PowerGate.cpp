/*
 * Folds session, display and power-profile signals into one awake flag and one low-power flag.
 * Each away reason is kept in a set; set() updates it, records when an absence begins and how long
 * it lasted, and emits awakeChanged only when the flag flips.
 */
#include "Base/PowerGate.h"

#include "Platform/DisplayPower.h"
#include "Platform/PowerProfile.h"
#include "Platform/SessionEvents.h"

#include <chrono>

PowerGate::PowerGate(Clock clock, SessionEvents& session, DisplayPower& display, PowerProfile& profile,
                     QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_lowPower(profile.lowPower())
{
    connect(&session, &SessionEvents::sleepChanged, this,
            [this](bool asleep) { set(Reason::sleep, asleep); });
    connect(&session, &SessionEvents::activeChanged, this,
            [this](bool active) { set(Reason::session, !active); });
    connect(&session, &SessionEvents::lockedChanged, this,
            [this](bool locked) { set(Reason::locked, locked); });
    // An unknown display state is not evidence of absence.
    connect(&display, &DisplayPower::stateChanged, this,
            [this](DisplayPower::State state) { set(Reason::display, state == DisplayPower::State::off); });
    connect(&profile, &PowerProfile::lowPowerChanged, this, [this](bool on) { setLowPower(on); });
    // The state signal reports only later changes, so a display already off at construction is
    // counted here.
    if (display.state() == DisplayPower::State::off)
        set(Reason::display, true);
}

void PowerGate::set(Reason reason, bool away)
{
    // Set insertion and erasure ignore repeats, so a reason reported twice still counts once.
    if (away)
        m_away.insert(reason);
    else
        m_away.erase(reason);

    const bool wasAwake = m_awake;
    const bool nowAwake = m_away.empty();
    if (wasAwake && !nowAwake)
        m_awaySince = m_clock();
    // Being away from 10:00:00 to 10:00:30 gives lastAwaySeconds 30 and one more wake; with no
    // recorded start the length is 0.
    if (!wasAwake && nowAwake) {
        m_lastAwaySeconds =
            m_awaySince ? std::chrono::duration<double>(m_clock() - *m_awaySince).count() : 0.0;
        m_awaySince.reset();
        ++m_wakeCount;
    }
    if (nowAwake != m_awake) {
        m_awake = nowAwake;
        Q_EMIT awakeChanged(m_awake);
    }
}

void PowerGate::setLowPower(bool lowPower)
{
    if (lowPower == m_lowPower)
        return;
    m_lowPower = lowPower;
    Q_EMIT lowPowerChanged(m_lowPower);
}
