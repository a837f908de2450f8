#include "Base/DayClock.h"

#include "Base/TimerTrace.h"
#include "Platform/ClockEvents.h"
#include "Platform/SessionEvents.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono;

DayClock::DayClock(Clock clock, CalendarSource calendar, ClockEvents& clockEvents,
                   SessionEvents& sessionEvents, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_calendar(std::move(calendar))
{
    // Midnight must not drift by the minutes a coarse timer may add over hours.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });

    m_day = dayKey(m_clock(), m_calendar());

    connect(&clockEvents, &ClockEvents::clockChanged, this, [this] { recheck(); });
    connect(&clockEvents, &ClockEvents::timeZoneChanged, this, [this] { recheck(); });
    // The timer counts monotonic time, which stands still while the machine
    // sleeps, so a wake always rechecks.
    connect(&sessionEvents, &SessionEvents::sleepChanged, this, [this](bool asleep) {
        if (!asleep)
            recheck();
    });
    arm();
}

DayClock::Clock DayClock::systemClock()
{
    return [] { return system_clock::now(); };
}

DayClock::CalendarSource DayClock::currentCalendar()
{
    return [] { return corvel::Calendar::current(); };
}

void DayClock::recheck()
{
    const QString key = dayKey(m_clock(), m_calendar());
    if (key != m_day) {
        m_day = key;
        Q_EMIT dayChanged(m_day);
    }
    arm();
}

void DayClock::simulate(int days)
{
    m_clock = [previous = std::move(m_clock), shift = seconds(std::int64_t{days} * 86'400)] {
        return previous() + shift;
    };
    recheck();
}

std::optional<milliseconds> DayClock::armedInterval() const
{
    return m_timer.isActive() ? m_armed : std::nullopt;
}

void DayClock::arm()
{
    m_timer.stop();
    m_armed.reset();
    const corvel::SysTime now = m_clock();
    const auto next = nextMidnight(now, m_calendar());
    if (!next)
        return;
    // At least a second ahead, so a clock standing exactly on a midnight cannot spin.
    const milliseconds interval = std::max(duration_cast<milliseconds>(*next - now), milliseconds(1000));
    m_armed = interval;
    m_timer.start(interval);
}

void DayClock::fire()
{
    TimerTrace::tick(QStringLiteral("dayclock"));
    recheck();
}

QString DayClock::dayKey(corvel::SysTime moment, const corvel::Calendar& calendar)
{
    const corvel::DateComponents c = calendar.components(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return QString::fromLatin1(text);
}

// The day after is started from a moment inside it and then taken back to its
// first moment: where daylight saving begins at midnight, today starts at
// 01:00, and "today's start plus one day" would land an hour into tomorrow.
std::optional<corvel::SysTime> DayClock::nextMidnight(corvel::SysTime after, const corvel::Calendar& calendar)
{
    const auto tomorrow = calendar.adding(corvel::CalendarUnit::day, 1, calendar.startOfDay(after));
    if (!tomorrow)
        return std::nullopt;
    return calendar.startOfDay(*tomorrow) + seconds(1);
}
