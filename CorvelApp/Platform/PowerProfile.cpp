/*
 * Follows power-profiles-daemon's active profile on the system bus and reduces it to one flag. The
 * constructor subscribes to PropertiesChanged before it sends an asynchronous Get, so a change
 * that arrives during the startup read is not missed. Both paths feed applyProfile, which emits
 * lowPowerChanged only when the flag actually flips.
 */
#include "Platform/PowerProfile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("net.hadess.PowerProfiles");
const QString path = QStringLiteral("/net/hadess/PowerProfiles");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProfile = QStringLiteral("ActiveProfile");

} // namespace

LinuxPowerProfile::LinuxPowerProfile(QObject* parent) : PowerProfile(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus nothing is subscribed, and lowPower stays false for the object's
    // lifetime.
    if (!bus.isConnected())
        return;
    bus.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onProperties(QString, QVariantMap, QStringList)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    // Properties.Get takes the interface name, which here is the same as the service name, and
    // then the property name.
    call << service << activeProfile;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        // An error reply, such as when the daemon is absent, leaves the flag as it was.
        if (!reply.isError())
            applyProfile(reply.value().variant().toString());
        w->deleteLater();
    });
}

void LinuxPowerProfile::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != service)
        return;
    if (auto it = changed.find(activeProfile); it != changed.end())
        applyProfile(it->toString());
}

void LinuxPowerProfile::applyProfile(const QString& profile)
{
    // Any other profile, such as "balanced" or "performance", counts as not low power.
    const bool low = profile == QStringLiteral("power-saver");
    if (low == m_lowPower)
        return;
    m_lowPower = low;
    Q_EMIT lowPowerChanged(low);
}
