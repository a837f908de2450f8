#include "Platform/BluetoothRadio.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.bluez");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");

QDBusMessage managedObjectsCall()
{
    return QDBusMessage::createMethodCall(service, QStringLiteral("/"), objectManager,
                                          QStringLiteral("GetManagedObjects"));
}

} // namespace

void DemoBluetoothRadio::devices(int, DevicesAnswer answer)
{
    ++m_asked;
    if (!m_devices) {
        m_waiting.append(std::move(answer));
        return;
    }
    QTimer::singleShot(0, this, [answer = std::move(answer), list = m_devices] { answer(list); });
}

void DemoBluetoothRadio::answerDevices(const std::optional<QList<Device>>& devices)
{
    const QList<DevicesAnswer> waiting = std::exchange(m_waiting, {});
    for (const DevicesAnswer& answer : waiting)
        answer(devices);
}

BlueZRadio::BlueZRadio(QObject* parent)
    : BluetoothRadio(parent), m_reads([this](std::function<void()> done) {
          [](QPointer<BlueZRadio> self, std::function<void()> done) -> QCoro::Task<> {
              const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(managedObjectsCall(), 5000);
              if (!self)
                  co_return;
              const BusValues::ManagedObjects objects = BusValues::managedObjects(reply);
              self->m_adapter = adapterOf(objects);
              Reading reading;
              reading.available = !self->m_adapter.isEmpty();
              reading.powered =
                  reading.available && objects[self->m_adapter][adapterInterface].value(QString::fromLatin1("Powered")).toBool();
              self->publish(reading);
              done();
          }(this, std::move(done));
      })
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        publish(Reading{});
        return;
    }
    bus.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(onProperties(QString, QVariantMap, QStringList)));
    bus.connect(service, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesAdded"), this,
                SLOT(onObjectsChanged()));
    bus.connect(service, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesRemoved"), this,
                SLOT(onObjectsChanged()));
    auto* watcher = new QDBusServiceWatcher(service, bus,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { m_reads.ask(); });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { m_reads.ask(); });
    m_reads.ask();
}

QString BlueZRadio::adapterOf(const BusValues::ManagedObjects& objects)
{
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it->contains(adapterInterface))
            return it.key();
    }
    return {};
}

QList<BluetoothRadio::Device> BlueZRadio::devicesOf(const BusValues::ManagedObjects& objects)
{
    QList<Device> connected;
    QList<Device> other;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it->contains(deviceInterface))
            continue;
        const QVariantMap& device = (*it)[deviceInterface];
        Device d;
        // The alias is the name the user sees (and the sound server uses).
        d.name = device.value(QStringLiteral("Alias"), device.value(QStringLiteral("Name"))).toString();
        d.connected = device.value(QStringLiteral("Connected")).toBool();
        if (it->contains(batteryInterface)) {
            const QVariant percent = (*it)[batteryInterface].value(QStringLiteral("Percentage"));
            if (percent.isValid())
                d.battery = int(percent.toUInt());
        }
        (d.connected ? connected : other).append(d);
    }
    return connected + other;
}

void BlueZRadio::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface == adapterInterface && changed.contains(QStringLiteral("Powered")))
        m_reads.ask();
}

void BlueZRadio::onObjectsChanged()
{
    m_reads.ask();
}

void BlueZRadio::setPowered(bool on)
{
    if (m_adapter.isEmpty())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, m_adapter, propertiesInterface, QStringLiteral("Set"));
    message << adapterInterface << QStringLiteral("Powered") << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::systemBus().asyncCall(message, 5000);
}

void BlueZRadio::devices(int timeoutMs, DevicesAnswer answer)
{
    [](QPointer<BlueZRadio> self, int timeoutMs, DevicesAnswer answer) -> QCoro::Task<> {
        // Never from inside the call, even when the bus fails at once.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        const QDBusMessage reply =
            co_await QDBusConnection::systemBus().asyncCall(managedObjectsCall(), std::max(1, timeoutMs));
        if (!self)
            co_return;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            answer(std::nullopt);
            co_return;
        }
        answer(devicesOf(BusValues::managedObjects(reply)));
    }(this, timeoutMs, std::move(answer));
}

void BlueZRadio::publish(const Reading& reading)
{
    if (m_reading == reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}
