/*
 * Follows the desktop's dark-style preference through the settings portal and switches it with
 * gsettings. The constructor subscribes to SettingChanged, reads again whenever the portal service
 * registers, and starts one asynchronous Read; every result passes through publish(), which emits
 * darkChanged only on a real change. Separately, a coroutine runs `gsettings range` once and turns
 * on m_canSwitch only when it exits with code 0, which setDark() requires.
 */
#include "Platform/ColorScheme.h"

#include "Platform/BusValues.h"

#include <QCoroDBusPendingCall>
#include <QCoroProcess>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString gnomeSchema = QStringLiteral("org.gnome.desktop.interface");

} // namespace

PortalColorScheme::PortalColorScheme(QObject* parent) : ColorScheme(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portal, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        auto* watcher = new QDBusServiceWatcher(portal, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &PortalColorScheme::read);
        read();
    } else {
        // Without a session bus the style is published as light at once, so dark() does not stay
        // empty.
        publish(false);
    }

    // The desktop's own setting exists when gsettings knows its range.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return;
    // The coroutine holds a QPointer, so if the object is destroyed while gsettings runs, the
    // result is dropped instead of touching a deleted object.
    [](QPointer<PortalColorScheme> self, QString program) -> QCoro::Task<> {
        QProcess process;
        process.setProgram(program);
        process.setArguments({QString::fromLatin1("range"), gnomeSchema, colorScheme});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        co_await qCoro(process).start();
        // The check is bounded to ten seconds; a gsettings that hangs simply leaves switching off.
        const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(10));
        const bool ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        // m_canSwitch only goes from false to true here, and canSwitchChanged is emitted only on
        // that change.
        if (!self || !ok || self->m_canSwitch)
            co_return;
        self->m_canSwitch = true;
        Q_EMIT self->canSwitchChanged();
    }(this, gsettings);
}

bool PortalColorScheme::isDark(const QVariant& value)
{
    // The portal sends 0 for no preference, 1 for prefer dark and 2 for prefer light; only 1 reads
    // as dark, so 2 and 0 both give false.
    return BusValues::unwrap(value).toUInt() == 1;
}

void PortalColorScheme::read()
{
    [](QPointer<PortalColorScheme> self) -> QCoro::Task<> {
        QDBusMessage call =
            QDBusMessage::createMethodCall(portal, portalPath, settingsInterface, QString::fromLatin1("Read"));
        call << appearance << colorScheme;
        // The call has a 5000 ms timeout, so an absent or stuck portal gives back an error reply
        // instead of leaving the coroutine waiting.
        const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(call, 5000);
        if (!self)
            co_return;
        // Without the portal or the setting: the light style.
        self->publish(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                      isDark(reply.arguments().constFirst()));
    }(this);
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == appearance && key == colorScheme)
        publish(isDark(value.variant()));
}

void PortalColorScheme::setDark(bool dark)
{
    if (!m_canSwitch)
        return;
    // The result is not checked here; the portal's SettingChanged later tells whether the style
    // changed, and leaving dark writes "default".
    QProcess::startDetached(QStringLiteral("gsettings"), {QStringLiteral("set"), gnomeSchema, colorScheme,
                                                          dark ? QStringLiteral("prefer-dark") : QStringLiteral("default")});
}

void PortalColorScheme::publish(bool dark)
{
    // An empty m_dark never equals a bool, so the first reading always emits.
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}
