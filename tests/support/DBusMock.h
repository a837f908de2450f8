#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "PrivateBus.h"

namespace corvel::test {

// A D-Bus daemon of the test's own that serves as both the session and the
// system bus of this process (set before Qt first connects), with
// python3-dbusmock services started on it from their templates.
class MockBus {
public:
    // Empty when the daemon could not be started.
    const QString& address() const { return m_bus.address(); }
    // Points both bus variables of this process at the daemon.
    void becomeTheBuses() const { m_bus.becomeTheBuses(); }
    // A connection of its own, for the test's control calls.
    QDBusConnection control() const;

    // python3 with its dbusmock module; empty when missing.
    static QString python();

    // A dbusmock process: `arguments` after "-m dbusmock" (for example
    // {"--system", "--template", "upower"}); waits until `name` is on the bus.
    class Service {
    public:
        Service(const MockBus& bus, const QStringList& arguments, const QString& name);
        ~Service();
        bool ready() const { return m_ready; }
        QString log();
        void stop();

    private:
        QProcess m_process;
        bool m_ready = false;
    };

    // A blocking call on the control connection (tests only).
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) const;
    // org.freedesktop.DBus.Properties.Set with the value wrapped as a variant.
    QDBusMessage setProperty(const QString& service, const QString& path, const QString& interface,
                             const QString& name, const QVariant& value) const;
    // The mock's recorded calls of `method` on `path`.
    int callCount(const QString& service, const QString& path, const QString& method) const;
    bool hasName(const QString& name) const;

private:
    PrivateBus m_bus;
};

} // namespace corvel::test
