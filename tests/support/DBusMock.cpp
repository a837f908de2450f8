/*
 * Starts python3-dbusmock services on the test's own bus daemon and drives them from the test over
 * a separate connection. A Service launches the interpreter with both bus variables pointed at the
 * daemon, then polls until the requested name is registered; its destructor stops the process,
 * terminating and then killing it. call, setProperty and callCount all go through control() as
 * blocking calls bounded by patienceMs, and callCount counts the entries of the mock's
 * GetMethodCalls reply.
 */
#include "DBusMock.h"

#include "Patience.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

namespace corvel::test {

QDBusConnection MockBus::control() const
{
    // Made once per process, so every control() call asks Qt for the same connection name and gets
    // the already open connection back rather than a new one.
    static const QString name =
        QStringLiteral("control-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QDBusConnection::connectToBus(m_bus.address(), name);
}

QString MockBus::python()
{
    // Debian's own interpreter carries the module; another python3 on the path may not.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        // A candidate counts only if it exits normally with code 0 within patienceMs, that is, if
        // the import succeeded.
        if (probe.waitForFinished(patienceMs) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

MockBus::Service::Service(const MockBus& bus, const QStringList& arguments, const QString& name)
{
    const QString interpreter = python();
    // With no interpreter or no daemon the process is never started, so ready() stays false and
    // stop() returns at once.
    if (interpreter.isEmpty() || bus.address().isEmpty())
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // Both variables are set, so a template that asks for either bus lands on the same daemon.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    m_process.setProcessEnvironment(environment);
    // Merged, so log() returns stdout and stderr together.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(interpreter, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    if (!m_process.waitForStarted(patienceMs))
        return;
    QDeadlineTimer deadline(patienceMs);
    // Ends early if the process exits, for example on an unknown template, which leaves ready()
    // false.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (bus.hasName(name)) {
            m_ready = true;
            return;
        }
        // Acts as a pause of at most 50 ms that wakes early on output; the output stays buffered
        // for log().
        m_process.waitForReadyRead(50);
    }
}

MockBus::Service::~Service()
{
    stop();
}

void MockBus::Service::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Three seconds of grace after SIGTERM, then SIGKILL; the last wait reaps the process.
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

QString MockBus::Service::log()
{
    return QString::fromUtf8(m_process.readAll());
}

QDBusMessage MockBus::call(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return control().call(message, QDBus::Block, patienceMs);
}

QDBusMessage MockBus::setProperty(const QString& service, const QString& path, const QString& interface,
                                  const QString& name, const QVariant& value) const
{
    // Properties.Set takes (interface, property, variant); the QDBusVariant wrapper makes the
    // value go out with the variant signature.
    return call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

int MockBus::callCount(const QString& service, const QString& path, const QString& method) const
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                    QStringLiteral("GetMethodCalls"), {method});
    // -1 for an error reply or an empty one, so a failed query cannot be mistaken for zero calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    const QDBusArgument calls = reply.arguments().constFirst().value<QDBusArgument>();
    int count = 0;
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 when = 0;
        QVariantList arguments;
        // Each entry is a (timestamp, arguments) structure, which must be read in full to move on
        // to the next.
        calls.beginStructure();
        calls >> when >> arguments;
        calls.endStructure();
        ++count;
    }
    calls.endArray();
    return count;
}

bool MockBus::hasName(const QString& name) const
{
    QDBusConnection bus = control();
    return bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
}

} // namespace corvel::test
