/*
 * Reads Wi-Fi state from NetworkManager on the system bus with coroutines and hands it on as a
 * Reading. The constructor subscribes to PropertiesChanged from every object of the service and to
 * the service coming and going. Each of these, and the construction itself, calls m_reads.ask(),
 * whose read function runs readTask. readTask awaits readWifi, which awaits one Properties.Get per
 * value, and passes the result to publish(), which signals only on a difference. setEnabled writes
 * WirelessEnabled and leaves the outcome to those same change signals.
 */
#include "Platform/WifiRadio.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QPointer>

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString path = QStringLiteral("/org/freedesktop/NetworkManager");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString accessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr uint deviceTypeWifi = 2;

// Each call waits at most 5000 ms for its reply; the reply message, failed or not, goes to
// BusValues::property as it is.
QCoro::Task<QVariant> get(QDBusConnection bus, QString objectPath, QString interface, QString name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QString::fromLatin1("Get"));
    message << interface << name;
    co_return BusValues::property(co_await bus.asyncCall(message, 5000));
}

QCoro::Task<WifiRadio::Reading> readWifi(QDBusConnection bus)
{
    WifiRadio::Reading reading;
    // The manager's own interface has the same name as the service, so service is passed as the
    // interface. With Wi-Fi off, the reading has no network.
    reading.on = (co_await get(bus, path, service, QString::fromLatin1("WirelessEnabled"))).toBool();
    if (!reading.on)
        co_return reading;
    QDBusMessage devicesCall = QDBusMessage::createMethodCall(service, path, service, QString::fromLatin1("GetDevices"));
    const QDBusMessage devices = co_await bus.asyncCall(devicesCall, 5000);
    // A failed or empty GetDevices answer leaves the reading on, with no network.
    if (devices.type() != QDBusMessage::ReplyMessage || devices.arguments().isEmpty())
        co_return reading;
    QList<QDBusObjectPath> paths;
    devices.arguments().constFirst().value<QDBusArgument>() >> paths;
    // The calls run one after another: each device costs one to three round trips before the next
    // device is asked.
    for (const QDBusObjectPath& device : paths) {
        if ((co_await get(bus, device.path(), deviceInterface, QString::fromLatin1("DeviceType"))).toUInt() != deviceTypeWifi)
            continue;
        const auto ap = (co_await get(bus, device.path(), wirelessInterface, QString::fromLatin1("ActiveAccessPoint")))
                            .value<QDBusObjectPath>();
        // NetworkManager uses the path "/" for no access point, so a device that has joined
        // nothing is passed over. The first non-empty SSID ends the search.
        if (ap.path().isEmpty() || ap.path() == QLatin1String("/"))
            continue;
        const QByteArray ssid = (co_await get(bus, ap.path(), accessPointInterface, QString::fromLatin1("Ssid"))).toByteArray();
        if (!ssid.isEmpty()) {
            reading.network = QString::fromUtf8(ssid);
            break;
        }
    }
    co_return reading;
}

QCoro::Task<> readTask(QPointer<NetworkManagerWifi> self, std::function<void(const WifiRadio::Reading&)> publish,
                       std::function<void()> done)
{
    const WifiRadio::Reading reading = co_await readWifi(QDBusConnection::systemBus());
    // The object may be deleted while the calls are awaited. The QPointer is null then, and
    // neither publish nor done runs.
    if (!self)
        co_return;
    publish(reading);
    done();
}

} // namespace

NetworkManagerWifi::NetworkManagerWifi(QObject* parent)
    : WifiRadio(parent), m_reads([this](std::function<void()> done) {
          readTask(this, [this](const Reading& r) { publish(r); }, std::move(done));
      })
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // No receiver can be connected while the constructor runs, so this off reading shows only
        // through reading(). No signal is subscribed and no read is asked.
        publish(Reading{});
        return;
    }
    // Every object of the service: the manager, its devices and access points.
    bus.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onProperties(QString, QVariantMap, QStringList)));
    auto* watcher = new QDBusServiceWatcher(service, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { m_reads.ask(); });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { m_reads.ask(); });
    m_reads.ask();
}

void NetworkManagerWifi::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // Signal strength and the like change all the time; only these matter.
    static const QStringList relevant{QStringLiteral("WirelessEnabled"), QStringLiteral("ActiveConnections"),
                                      QStringLiteral("PrimaryConnection"), QStringLiteral("Devices"),
                                      QStringLiteral("ActiveAccessPoint"), QStringLiteral("Ssid")};
    // The manager's interface goes by the service name. Changes on the plain Device interface are
    // ignored.
    if (interface != service && interface != wirelessInterface && interface != accessPointInterface)
        return;
    for (const QString& key : relevant) {
        if (changed.contains(key)) {
            m_reads.ask();
            return;
        }
    }
}

void NetworkManagerWifi::setEnabled(bool on)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    // Set takes its value as a variant, so the bool is wrapped in QDBusVariant to go out as one.
    message << service << QStringLiteral("WirelessEnabled") << QVariant::fromValue(QDBusVariant(on));
    // The answer is not needed: the property change (or its absence) tells.
    bus.asyncCall(message, 5000);
}

void NetworkManagerWifi::publish(const Reading& reading)
{
    // m_reading starts empty, so the first reading always differs and is signalled, even an
    // all-default one.
    if (m_reading == reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}
