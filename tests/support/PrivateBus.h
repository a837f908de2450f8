#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace corvel::test {

// A dbus-daemon of the test's own, stopped with it.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not be started.
    const QString& address() const { return m_address; }
    // A connection of its own to the bus, under a fresh name.
    QDBusConnection connect() const;
    // Points this process's session and system bus variables at the daemon
    // (before Qt first connects to either).
    void becomeTheBuses() const;

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace corvel::test
