/*
 * Follows the session's lock through logind on the system bus in two asynchronous steps: the
 * constructor asks the manager for the session's object path, then watch() subscribes to that
 * session's Lock, Unlock and PropertiesChanged signals and reads LockedHint once. Every report
 * goes through setState(), which clears the reason and emits stateChanged only on a real change.
 * m_reason says at each step why the state is still unknown.
 */
#include "Platform/ScreenLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString lockedHint = QStringLiteral("LockedHint");

} // namespace

LogindScreenLock::LogindScreenLock(QObject* parent) : ScreenLock(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        m_reason = QStringLiteral("The screen lock cannot be read: there is no system bus.");
        return;
    }
    // Replaced if the session cannot be found; cleared by the first report of any kind.
    m_reason = QStringLiteral("The screen lock has not been read yet.");
    QString id = qEnvironmentVariable("XDG_SESSION_ID");
    // "auto" asks logind for the session of the calling process.
    if (id.isEmpty())
        id = QStringLiteral("auto");
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, managerPath, managerInterface, QStringLiteral("GetSession"));
    call << id;
    // Parented to this object so it cannot outlive it; the handler's deleteLater frees it once
    // answered.
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            m_reason = QStringLiteral("The screen lock cannot be read: the login manager knows no session "
                                      "of this app.");
            return;
        }
        watch(reply.value().path());
    });
}

void LogindScreenLock::watch(const QString& path)
{
    QDBusConnection system = QDBusConnection::systemBus();
    // The signals are connected before the Get is sent, so a change during the read is not missed.
    system.connect(login1, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
    system.connect(login1, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
    system.connect(login1, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onProperties(QString, QVariantMap, QStringList)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, path, propertiesInterface, QStringLiteral("Get"));
    call << sessionInterface << lockedHint;
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        w->deleteLater();
        // A signal that came first is newer than this answer.
        if (reply.isError() || m_state != State::unknown)
            return;
        setState(reply.value().variant().toBool() ? State::locked : State::unlocked);
    });
}

void LogindScreenLock::onLock()
{
    setState(State::locked);
}

void LogindScreenLock::onUnlock()
{
    setState(State::unlocked);
}

void LogindScreenLock::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // PropertiesChanged names the interface whose properties changed; a session change that leaves
    // out LockedHint keeps the state.
    if (interface != sessionInterface)
        return;
    if (const auto it = changed.find(lockedHint); it != changed.end())
        setState(it->toBool() ? State::locked : State::unlocked);
}

void LogindScreenLock::setState(State state)
{
    // Any report, even one repeating the state, shows the session answers, so the reason is
    // cleared before the equality check.
    m_reason.clear();
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
