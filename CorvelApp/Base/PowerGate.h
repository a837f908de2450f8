#pragma once

#include <CorvelCore/Calendar.h>

#include <QObject>

#include <functional>
#include <optional>
#include <set>

class DisplayPower;
class PowerProfile;
class SessionEvents;

// Whether the user is "awake" at the machine (not asleep, display on, session
// active, screen unlocked) and whether low-power mode is on. Polling features
// pause while it reports away. Away reasons overlap: the gate is awake again
// only when every reason has cleared. Lives on the GUI thread.
class PowerGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool awake READ awake NOTIFY awakeChanged FINAL)
    Q_PROPERTY(bool lowPower READ lowPower NOTIFY lowPowerChanged FINAL)
public:
    enum class Reason { sleep, display, session, locked };
    using Clock = std::function<corvel::SysTime()>;

    PowerGate(Clock clock, SessionEvents& session, DisplayPower& display, PowerProfile& profile,
              QObject* parent = nullptr);

    bool awake() const { return m_awake; }
    bool lowPower() const { return m_lowPower; }

    const std::set<Reason>& away() const { return m_away; }
    // When the last absence began; none while awake.
    std::optional<corvel::SysTime> awaySince() const { return m_awaySince; }
    // Length of the last completed absence, 0 before the first.
    double lastAwaySeconds() const { return m_lastAwaySeconds; }
    // Completed absences since launch.
    int wakeCount() const { return m_wakeCount; }

Q_SIGNALS:
    void awakeChanged(bool awake);
    void lowPowerChanged(bool lowPower);

private:
    void set(Reason reason, bool away);
    void setLowPower(bool lowPower);

    Clock m_clock;
    bool m_awake = true;
    bool m_lowPower = false;
    std::set<Reason> m_away;
    std::optional<corvel::SysTime> m_awaySince;
    double m_lastAwaySeconds = 0;
    int m_wakeCount = 0;
};
