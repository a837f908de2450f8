/*
 * Starts a session dbus-daemon as a child process, reads the bus address it prints as its first
 * line of output, and hands that address out for new connections or as this process's bus
 * variables; the destructor stops the daemon.
 */
#include "PrivateBus.h"

#include "Patience.h"

#include <QUuid>

namespace corvel::test {

PrivateBus::PrivateBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(patienceMs))
        return;
    // Waits until a whole line can be read; if the daemon exits first, the read yields nothing and
    // the address stays empty.
    while (m_daemon.state() == QProcess::Running && !m_daemon.canReadLine())
        m_daemon.waitForReadyRead(patienceMs);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // A polite stop first, with a kill only after three seconds.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000))
        m_daemon.kill();
    m_daemon.waitForFinished(1000);
}

QDBusConnection PrivateBus::connect() const
{
    return QDBusConnection::connectToBus(m_address, QUuid::createUuid().toString());
}

void PrivateBus::becomeTheBuses() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

} // namespace corvel::test
