/*
 * Collects launcher-entry announcements from the session bus into per-application entries and
 * turns them into count badges. start subscribes to Update signals from any sender, watches
 * announcers for leaving the bus, and requests the dock's name without queueing. announced unwraps
 * the D-Bus payload and hands it to announce, which merges it into the app's entry, records its
 * sender and republishes. publish recomputes the whole badge map and emits only on a real change.
 * senderLeft drops every entry whose recorded sender has left.
 */
#include "Modules/AppsHub/DockBadges.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace DockBadgeRules {

std::optional<QString> appID(const QString& appUri)
{
    static const QString scheme = QStringLiteral("application://");
    static const QString suffix = QStringLiteral(".desktop");
    if (!appUri.startsWith(scheme) || !appUri.endsWith(suffix))
        return std::nullopt;
    QString id = appUri.mid(scheme.size(), appUri.size() - scheme.size() - suffix.size());
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    return id;
}

void merge(Entry& entry, const QVariantMap& properties)
{
    const auto number = [&](const char* key, auto& field) {
        const QVariant value = properties.value(QLatin1String(key));
        bool ok = false;
        // Only numeric variants are accepted, and a string "3" is ignored. Each value passes
        // through double and is then cast to the field's type: an Int 3 becomes qint64 3, and a
        // Double count of 2.7 becomes 2.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
            value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt ||
            value.typeId() == QMetaType::Double) {
            const auto read = value.toDouble(&ok);
            if (ok)
                field = std::remove_reference_t<decltype(field)>(read);
        }
    };
    const auto flag = [&](const char* key, bool& field) {
        const QVariant value = properties.value(QLatin1String(key));
        // Only real booleans are taken. A key that is absent leaves its field as it was, which is
        // what lets partial announcements merge.
        if (value.typeId() == QMetaType::Bool)
            field = value.toBool();
    };
    number("count", entry.count);
    number("progress", entry.progress);
    flag("count-visible", entry.countVisible);
    flag("progress-visible", entry.progressVisible);
    flag("urgent", entry.urgent);
}

std::optional<QString> badge(const Entry& entry)
{
    // A visible count of 0 or below shows no badge.
    if (!entry.countVisible || entry.count <= 0)
        return std::nullopt;
    return QString::number(entry.count);
}

} // namespace DockBadgeRules

DockBadges::DockBadges(QObject* parent) : QObject(parent) {}

void DockBadges::start(QDBusConnection bus)
{
    // Later calls are ignored once a bus is held. A disconnected bus leaves m_bus empty, so a
    // later call with a connected bus can still start.
    if (m_bus || !bus.isConnected())
        return;
    m_bus = bus;
    // The empty service and path match the signal from any sender on any object path. Whether the
    // subscription succeeded becomes the listening flag.
    const bool heard = bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"), this, SLOT(announced(QDBusMessage)));
    m_senders = new QDBusServiceWatcher(this);
    m_senders->setConnection(bus);
    // Only departures are watched. A departure triggers the cleanup in senderLeft.
    m_senders->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_senders, &QDBusServiceWatcher::serviceUnregistered, this, &DockBadges::senderLeft);
    // Take the dock's name only when it is free, without waiting for the answer:
    // clients announce again when the name appears.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request.setArguments({QStringLiteral("com.canonical.Unity"), uint(4) /* DBUS_NAME_FLAG_DO_NOT_QUEUE */});
    // The reply is never awaited or inspected. Whether the name was obtained or not, the
    // subscription above still hears announcements.
    bus.asyncCall(request);
    if (heard != m_listening) {
        m_listening = heard;
        Q_EMIT listeningChanged();
    }
}

void DockBadges::announced(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // An Update needs at least the URI and the property map. Anything shorter is dropped.
    if (arguments.size() < 2)
        return;
    QVariantMap properties;
    const QVariant raw = arguments.at(1);
    // From the bus the map arrives as a QDBusArgument to demarshal. A message built locally may
    // already carry a plain map.
    if (raw.canConvert<QDBusArgument>())
        raw.value<QDBusArgument>() >> properties;
    else
        properties = raw.toMap();
    // Values arrive wrapped in variants of their own.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (it.value().userType() == qMetaTypeId<QDBusVariant>())
            it.value() = it.value().value<QDBusVariant>().variant();
    }
    // message.service() is the announcer's bus name. It is recorded so the entry can be dropped
    // when that name leaves.
    announce(arguments.at(0).toString(), properties, message.service());
}

void DockBadges::announce(const QString& appUri, const QVariantMap& properties, const QString& sender)
{
    const std::optional<QString> id = DockBadgeRules::appID(appUri);
    if (!id)
        return;
    // operator[] creates a default entry for a new id before merging. Unknown URIs return above,
    // so they never create one.
    DockBadgeRules::merge(m_entries[*id], properties);
    if (!sender.isEmpty() && m_senders) {
        // Only the latest sender per id is kept. If a second client announces for the same id,
        // only its departure clears the entry.
        m_senderOf.insert(*id, sender);
        if (!m_senders->watchedServices().contains(sender))
            m_senders->addWatchedService(sender);
    }
    publish();
}

void DockBadges::senderLeft(const QString& sender)
{
    // Every id whose recorded sender is this name loses its entry. Ids last announced by other
    // names stay.
    m_senders->removeWatchedService(sender);
    for (auto it = m_senderOf.begin(); it != m_senderOf.end();) {
        if (it.value() == sender) {
            m_entries.remove(it.key());
            it = m_senderOf.erase(it);
        } else {
            ++it;
        }
    }
    publish();
}

void DockBadges::publish()
{
    QHash<QString, QString> badges;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (const std::optional<QString> text = DockBadgeRules::badge(it.value()))
            badges.insert(it.key(), *text);
    }
    // Comparing the whole map avoids emitting when an announcement changed nothing visible, for
    // example only progress or urgency.
    if (badges == m_badges)
        return;
    m_badges = badges;
    Q_EMIT badgesChanged();
}

std::optional<QString> DockBadges::badge(const std::optional<QString>& appID) const
{
    if (!appID)
        return std::nullopt;
    const auto it = m_badges.constFind(*appID);
    if (it == m_badges.cend())
        return std::nullopt;
    return *it;
}

QVariantMap DockBadges::badgesMap() const
{
    QVariantMap map;
    // The QHash is copied into a QVariantMap because that is the type the QML property exposes.
    for (auto it = m_badges.cbegin(); it != m_badges.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
