/*
 * Reads battery and adapter state from UPower on the system bus and publishes it as a
 * PowerSource::Reading. Change signals from the manager and the display device, and the service
 * registering or leaving, all call m_reads.ask(). ReadAgain is built with a callback that calls
 * read, which starts readTask. That task issues the two property reads, converts the replies
 * through fromProperties and passes the result to publish. publish drops a reading equal to the
 * last one, so readingChanged fires only on real changes.
 */
#include "Platform/PowerSource.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <cmath>

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString managerPath = QStringLiteral("/org/freedesktop/UPower");
const QString displayPath = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString getAll = QStringLiteral("GetAll");
const QString get = QStringLiteral("Get");
const QString onBatteryName = QStringLiteral("OnBattery");

// UPower's device type of a battery and its charging state.
constexpr uint typeBattery = 2;
constexpr uint stateCharging = 1;

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString method, QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, propertiesInterface, method);
    message.setArguments(arguments);
    // Each call waits at most 5000 ms for UPower's reply.
    co_return co_await bus.asyncCall(message, 5000);
}

QCoro::Task<> readTask(QPointer<UPowerSource> self, std::function<void(const PowerSource::Reading&)> publish,
                       std::function<void()> done)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Arguments are built before each co_await: this compiler cannot build
    // string literals or braced lists inside one.
    QVariantList deviceArguments;
    deviceArguments << deviceInterface;
    QVariantList flagArguments;
    flagArguments << service << onBatteryName;
    // The two reads run one after the other. The object may be destroyed while either is pending,
    // which is why it is checked only after both have returned.
    const QDBusMessage device = co_await call(bus, displayPath, getAll, deviceArguments);
    const QDBusMessage onBattery = co_await call(bus, managerPath, get, flagArguments);
    if (!self)
        co_return;
    // An invalid OnBattery value is passed on as unknown, and fromProperties then turns it into
    // onAC false.
    const QVariant flag = BusValues::property(onBattery);
    publish(UPowerSource::fromProperties(BusValues::properties(device),
                                         flag.isValid() ? std::optional(flag.toBool()) : std::nullopt));
    // done runs only after a reading has been published; when self is gone, both are skipped.
    done();
}

} // namespace

UPowerSource::UPowerSource(QObject* parent)
    : PowerSource(parent), m_reads([this](std::function<void()> done) { read(std::move(done)); })
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // With no system bus, the reading becomes the defaults (no battery, percent 100, not on
        // AC), so reading() no longer returns none.
        publish(Reading{});
        return;
    }
    // The manager, which carries OnBattery, and the display device both report through
    // Properties.PropertiesChanged on their own paths.
    for (const QString& path : {managerPath, displayPath})
        bus.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onProperties(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(service, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { m_reads.ask(); });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { m_reads.ask(); });
    m_reads.ask();
}

PowerSource::Reading UPowerSource::fromProperties(const QVariantMap& device, std::optional<bool> onBattery)
{
    Reading reading;
    // Only an explicit OnBattery false sets onAC; an unknown value counts as not on AC.
    reading.onAC = onBattery.has_value() && !*onBattery;
    // A missing IsPresent counts as present. A type other than battery, or an absent battery,
    // returns with hasBattery false and percent left at 100.
    const bool present = device.value(QStringLiteral("IsPresent"), true).toBool();
    if (device.value(QStringLiteral("Type")).toUInt() != typeBattery || !present)
        return reading;
    reading.hasBattery = true;
    // Halves round away from zero.
    reading.percent = int(std::lround(device.value(QStringLiteral("Percentage")).toDouble()));
    // Only UPower's charging state value counts; every other state value gives false.
    reading.charging = device.value(QStringLiteral("State")).toUInt() == stateCharging;
    return reading;
}

void UPowerSource::onProperties(const QString& interface, const QVariantMap&, const QStringList&)
{
    // Manager changes arrive under the service's own interface name and device changes under the
    // Device interface; anything else is ignored.
    if (interface == deviceInterface || interface == service)
        m_reads.ask();
}

void UPowerSource::read(std::function<void()> done)
{
    // The task is started and not awaited. It runs on through the event loop and reaches this
    // object only through the guarded pointer it checks.
    readTask(this, [this](const Reading& r) { publish(r); }, std::move(done));
}

void UPowerSource::publish(const Reading& reading)
{
    // The first reading always passes, because m_reading starts empty.
    if (m_reading == reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}
