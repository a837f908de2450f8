/*
 * Reports wall-clock steps and system time-zone changes on Linux. A realtime timerfd armed with
 * cancel-on-set becomes readable when the clock is set, and its notifier drives onTimerReadable,
 * which re-arms the timer and emits clockChanged. Separately, PropertiesChanged from timedate1 on
 * the system bus makes the process reload its zone before timeZoneChanged is emitted, so listeners
 * already see the new zone.
 */
#include "Platform/ClockEvents.h"

#include <QDBusConnection>
#include <QSocketNotifier>

#include <unicode/timezone.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// Glibc and ICU both cache the zone they read at start; re-read it so that
// calendars made from now on use the new zone.
void reloadProcessTimeZone()
{
    ::tzset();
    // adoptDefault takes ownership of the detected zone, so nothing is deleted here.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

} // namespace

LinuxClockEvents::LinuxClockEvents(QObject* parent) : ClockEvents(parent)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    // When arming fails, the descriptor is closed and m_fd becomes -1, so clock steps go
    // unreported instead of being watched on a timer that never cancels.
    if (m_fd >= 0 && armCancelOnSet()) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { onTimerReadable(); });
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        system.connect(QStringLiteral("org.freedesktop.timedate1"),
                       QStringLiteral("/org/freedesktop/timedate1"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                       this, SLOT(onTimeDateProperties(QString, QVariantMap, QStringList)));
}

LinuxClockEvents::~LinuxClockEvents()
{
    // The notifier goes first so it never watches a descriptor that has already been closed.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

// A deadline that never comes; the kernel cancels the wait whenever the
// realtime clock is set, which is all this timer is for.
bool LinuxClockEvents::armCancelOnSet()
{
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void LinuxClockEvents::onTimerReadable()
{
    std::uint64_t expirations = 0;
    ssize_t n = 0;
    do {
        n = ::read(m_fd, &expirations, sizeof expirations);
    } while (n < 0 && errno == EINTR);
    // EAGAIN means a wakeup with nothing to read; the timer is still armed, so there is nothing to
    // do.
    if (n < 0 && errno == EAGAIN)
        return;
    // A read failing with ECANCELED is how the kernel reports that the clock was set; a successful
    // read is not counted as a change, but the timer is still re-armed.
    const bool changed = n < 0 && errno == ECANCELED;
    // The timer must be re-armed after each cancel; if that fails, the notifier is disabled so a
    // descriptor left readable does not wake the loop over and over.
    if (!armCancelOnSet()) {
        m_notifier->setEnabled(false);
        return;
    }
    if (changed)
        Q_EMIT clockChanged();
}

void LinuxClockEvents::onTimeDateProperties(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated)
{
    const QString key = QStringLiteral("Timezone");
    if (interface != QStringLiteral("org.freedesktop.timedate1"))
        return;
    // An invalidated Timezone counts as well, because its new value is not sent with the signal.
    if (!changed.contains(key) && !invalidated.contains(key))
        return;
    reloadProcessTimeZone();
    Q_EMIT timeZoneChanged();
}
