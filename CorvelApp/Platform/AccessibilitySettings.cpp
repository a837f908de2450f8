#include "Platform/AccessibilitySettings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

using SettingsTable = QMap<QString, QVariantMap>;

QVariant unwrap(QVariant value)
{
    // Values arrive as variants inside variants, depending on the portal version.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

void FixedAccessibilitySettings::set(bool reduceMotion, bool increaseContrast, bool reduceTransparency)
{
    if (m_reduceMotion == reduceMotion && m_increaseContrast == increaseContrast &&
        m_reduceTransparency == reduceTransparency)
        return;
    m_reduceMotion = reduceMotion;
    m_increaseContrast = increaseContrast;
    m_reduceTransparency = reduceTransparency;
    Q_EMIT changed();
}

PortalAccessibilitySettings::Flags PortalAccessibilitySettings::flagsFrom(const QString& nameSpace,
                                                                          const QVariantMap& values)
{
    Flags flags;
    const auto read = [&values](const QString& key) { return unwrap(values.value(key)); };
    if (nameSpace == QLatin1String("org.gnome.desktop.interface")) {
        const QVariant v = read(QStringLiteral("enable-animations"));
        if (v.isValid())
            flags.reduceMotion = !v.toBool();
    } else if (nameSpace == QLatin1String("org.kde.kdeglobals.KDE")) {
        const QVariant v = read(QStringLiteral("AnimationDurationFactor"));
        if (v.isValid())
            flags.reduceMotion = v.toDouble() == 0.0;
    } else if (nameSpace == QLatin1String("org.gnome.desktop.a11y.interface")) {
        const QVariant v = read(QStringLiteral("high-contrast"));
        if (v.isValid())
            flags.increaseContrast = v.toBool();
    } else if (nameSpace == QLatin1String("org.freedesktop.appearance")) {
        const QVariant v = read(QStringLiteral("contrast"));
        if (v.isValid())
            flags.increaseContrast = v.toUInt() == 1;
    }
    return flags;
}

PortalAccessibilitySettings::PortalAccessibilitySettings(QObject* parent) : AccessibilitySettings(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    qDBusRegisterMetaType<SettingsTable>();
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("ReadAll"));
    call << QStringList{
        QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("org.kde.kdeglobals.KDE"),
        QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("org.freedesktop.appearance")};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<SettingsTable> reply = *w;
        if (reply.isError())
            return;
        const SettingsTable table = reply.value();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            apply(flagsFrom(it.key(), it.value()));
    });
}

void PortalAccessibilitySettings::onSettingChanged(const QString& nameSpace, const QString& key,
                                                   const QDBusVariant& value)
{
    apply(flagsFrom(nameSpace, QVariantMap{{key, value.variant()}}));
}

void PortalAccessibilitySettings::apply(const Flags& flags)
{
    bool changedAny = false;
    if (flags.reduceMotion && *flags.reduceMotion != m_reduceMotion) {
        m_reduceMotion = *flags.reduceMotion;
        changedAny = true;
    }
    if (flags.increaseContrast && *flags.increaseContrast != m_increaseContrast) {
        m_increaseContrast = *flags.increaseContrast;
        changedAny = true;
    }
    if (changedAny)
        Q_EMIT changed();
}
