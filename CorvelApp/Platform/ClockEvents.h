#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSocketNotifier;

// Changes of the wall clock and of the system time zone.
class ClockEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockEvents() override = default;

Q_SIGNALS:
    // The wall clock was set (by hand, NTP stepping it, or a resume).
    void clockChanged();
    // The system time zone changed; the process's default zone already follows it.
    void timeZoneChanged();
};

// Driven by hand: demonstration runs and tests.
class DemoClockEvents final : public ClockEvents {
    Q_OBJECT
public:
    using ClockEvents::ClockEvents;

    void changeClock() { Q_EMIT clockChanged(); }
    void changeTimeZone() { Q_EMIT timeZoneChanged(); }
};

// A CLOCK_REALTIME timerfd with TFD_TIMER_CANCEL_ON_SET for clock steps, and
// timedate1's Timezone property on the system bus for zone changes.
class LinuxClockEvents final : public ClockEvents {
    Q_OBJECT
public:
    explicit LinuxClockEvents(QObject* parent = nullptr);
    ~LinuxClockEvents() override;

private Q_SLOTS:
    void onTimeDateProperties(const QString& interface, const QVariantMap& changed,
                              const QStringList& invalidated);

private:
    bool armCancelOnSet();
    void onTimerReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
