#include "Platform/DisplayPower.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString mutter = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString mutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString powerSaveMode = QStringLiteral("PowerSaveMode");

} // namespace

LinuxDisplayPower::LinuxDisplayPower(QObject* parent) : DisplayPower(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(mutter, mutterPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onProperties(QString, QVariantMap, QStringList)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(mutter, mutterPath, propertiesInterface, QStringLiteral("Get"));
    call << mutter << powerSaveMode;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            applyMode(reply.value().variant().toInt());
        w->deleteLater();
    });
}

void LinuxDisplayPower::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != mutter)
        return;
    if (auto it = changed.find(powerSaveMode); it != changed.end())
        applyMode(it->toInt());
}

// 0 is on; 1 to 3 are standby, suspend and off; anything else is unknown.
void LinuxDisplayPower::applyMode(int mode)
{
    State state = State::unknown;
    if (mode == 0)
        state = State::on;
    else if (mode >= 1 && mode <= 3)
        state = State::off;
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
