/*
 * Turns logind and screensaver D-Bus signals into SessionEvents signals. The constructor
 * subscribes to PrepareForSleep on the system bus and asks logind, asynchronously, for the
 * session's object path. Once logind answers, watchSession subscribes to that session's Lock,
 * Unlock and PropertiesChanged signals and reads all its properties once. The screensaver's
 * ActiveChanged is subscribed on the session bus. Lock state has two halves, logind's and the
 * screensaver's, which publishLocked merges and emits only when the merged value changes; Active
 * is also emitted only on change, while sleep is passed straight through.
 */
#include "Platform/SessionEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// Shared by the constructor and watchSession: logind's service, its manager path and interfaces,
// and the standard properties interface.
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LinuxSessionEvents::LinuxSessionEvents(QObject* parent) : SessionEvents(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        // Set as soon as either bus is connected, whether or not any later subscription or lookup
        // succeeds.
        m_available = true;
        system.connect(login1, login1Path, managerInterface, QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));

        // Signals come from the session's real object path, so look it up; "auto"
        // is our own session or, outside one, the user's graphical session.
        QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty())
            id = QStringLiteral("auto");
        QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, managerInterface,
                                                           QStringLiteral("GetSession"));
        call << id;
        // Asynchronous, so the constructor does not wait on logind; the watcher is parented to
        // this object and the lambda deletes it once the reply arrives.
        auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            // On an error no session signals are watched, and lock state comes from the
            // screensaver alone.
            if (!reply.isError())
                watchSession(reply.value());
            w->deleteLater();
        });
    }

    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        m_available = true;
        // Desktops export the interface at either path.
        for (const QString& path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")})
            session.connect(QString(), path, QStringLiteral("org.freedesktop.ScreenSaver"),
                            QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
    }
}

void LinuxSessionEvents::watchSession(const QDBusObjectPath& path)
{
    QDBusConnection system = QDBusConnection::systemBus();
    const QString p = path.path();
    // Subscribed before GetAll is sent, so a change made after the snapshot still arrives as a
    // signal.
    system.connect(login1, p, sessionInterface, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    system.connect(login1, p, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    system.connect(login1, p, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onSessionProperties(QString, QVariantMap, QStringList)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(login1, p, propertiesInterface, QStringLiteral("GetAll"));
    call << sessionInterface;
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError())
            applySessionProperties(reply.value());
        w->deleteLater();
    });
}

void LinuxSessionEvents::onPrepareForSleep(bool start)
{
    Q_EMIT sleepChanged(start);
}

void LinuxSessionEvents::onSessionLock()
{
    setLogindLocked(true);
}

void LinuxSessionEvents::onSessionUnlock()
{
    setLogindLocked(false);
}

void LinuxSessionEvents::onSessionProperties(const QString& interface, const QVariantMap& changed,
                                             const QStringList&)
{
    // Other interfaces on the same path are ignored, and so is the invalidated list: a property
    // that is only invalidated changes nothing.
    if (interface == sessionInterface)
        applySessionProperties(changed);
}

void LinuxSessionEvents::applySessionProperties(const QVariantMap& properties)
{
    // LockedHint shares the logind half with Lock and Unlock; whichever arrives last decides it.
    if (auto it = properties.find(QStringLiteral("LockedHint")); it != properties.end())
        setLogindLocked(it->toBool());
    if (auto it = properties.find(QStringLiteral("Active")); it != properties.end()) {
        const bool active = it->toBool();
        // m_active starts true, so a first reading of Active true emits nothing and only false is
        // reported.
        if (active != m_active) {
            m_active = active;
            Q_EMIT activeChanged(active);
        }
    }
}

void LinuxSessionEvents::onScreenSaverActive(bool active)
{
    m_screenSaverActive = active;
    publishLocked();
}

void LinuxSessionEvents::setLogindLocked(bool locked)
{
    m_logindLocked = locked;
    publishLocked();
}

// logind and the screensaver may both speak for the same lock; the screen
// counts as locked while either says so.
void LinuxSessionEvents::publishLocked()
{
    // Example: logind unlocks while the screensaver is still active, so locked stays true and
    // nothing is emitted; when ActiveChanged(false) follows, lockedChanged(false) is emitted.
    const bool locked = m_logindLocked || m_screenSaverActive;
    if (locked == m_locked)
        return;
    m_locked = locked;
    Q_EMIT lockedChanged(locked);
}
