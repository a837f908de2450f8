/*
 * Gets one position fix from GeoClue 2 over D-Bus. A request first gets a client object from the
 * Manager, which is kept and reused by later requests. It then sets the client's DesktopId and
 * accuracy and calls Start. The client's LocationUpdated signal leads to reading Latitude and
 * Longitude from the new Location object. Each success or failure passes through finish(), which
 * clears the busy flag, stops the timeout and stops the client, so updates arriving after a
 * request has ended are ignored.
 */
#include "Platform/LocationSource.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString accessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

// Builds a Properties.Set call on the client interface. The value is wrapped in a QDBusVariant so
// that it goes out as a D-Bus variant, which Set expects.
QDBusMessage propertySetter(const QString& path, const QString& name, const QVariant& value)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Set"));
    call << clientInterface << name << QVariant::fromValue(QDBusVariant(value));
    return call;
}

} // namespace

GeoClueLocationSource::GeoClueLocationSource(QDBusConnection bus, QString desktopId, QObject* parent)
    : LocationSource(parent), m_bus(std::move(bus)), m_desktopId(std::move(desktopId))
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(fixTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this,
            [this] { fail(QString(), QStringLiteral("No position came within 30 seconds.")); });
}

// Sends Stop to any client still held, without waiting for the reply.
GeoClueLocationSource::~GeoClueLocationSource()
{
    if (!m_client.isEmpty() && m_bus.isConnected())
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(service, m_client, clientInterface, QStringLiteral("Stop")));
}

// Emits a signal only when the value actually changes.
void GeoClueLocationSource::setAuthorization(Authorization authorization)
{
    if (m_authorization == authorization)
        return;
    m_authorization = authorization;
    Q_EMIT authorizationChanged(authorization);
}

void GeoClueLocationSource::requestLocation()
{
    // One fix at a time: a request while one is under way joins it.
    if (m_busy)
        return;
    // With no connected bus, the request fails at once, before busy is set.
    if (!m_bus.isConnected()) {
        fail(QString(), QStringLiteral("No system bus."));
        return;
    }
    m_busy = true;
    // The timeout covers the whole request, including getting a client.
    m_timeout.start();
    // A client from an earlier request is reused. The Manager is asked only on the first request,
    // or after fail() has forgotten the client.
    if (!m_client.isEmpty()) {
        start();
        return;
    }
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage::createMethodCall(
                                        service, managerPath, managerInterface, QStringLiteral("GetClient"))),
                                    this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            fail(reply.error().name(), reply.error().message());
            return;
        }
        m_client = reply.value().path();
        // The LocationUpdated subscription is made before Start is sent.
        m_bus.connect(service, m_client, clientInterface, QStringLiteral("LocationUpdated"), this,
                      SLOT(onLocationUpdated(QDBusObjectPath, QDBusObjectPath)));
        // GeoClue needs to know who asks and how precisely before Start.
        m_bus.asyncCall(propertySetter(m_client, QStringLiteral("DesktopId"), m_desktopId));
        m_bus.asyncCall(propertySetter(m_client, QStringLiteral("RequestedAccuracyLevel"),
                                       QVariant::fromValue(cityAccuracy)));
        start();
    });
}

void GeoClueLocationSource::start()
{
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage::createMethodCall(
                                        service, m_client, clientInterface, QStringLiteral("Start"))),
                                    this);
    // Only a failing Start ends the request here; on success, the request waits for
    // LocationUpdated or the timeout.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<> reply = *w;
        if (reply.isError())
            fail(reply.error().name(), reply.error().message());
    });
}

void GeoClueLocationSource::onLocationUpdated(const QDBusObjectPath&, const QDBusObjectPath& newLocation)
{
    // Ignores updates outside a request, and ignores the root path.
    if (!m_busy || newLocation.path() == QLatin1String("/"))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, newLocation.path(), propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << locationInterface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *w;
        // A reply that arrives after the request has ended, through timeout or failure, is
        // dropped.
        if (!m_busy)
            return;
        if (reply.isError()) {
            fail(reply.error().name(), reply.error().message());
            return;
        }
        const QVariantMap properties = reply.value();
        bool latOk = false;
        bool lonOk = false;
        const double latitude = properties.value(QStringLiteral("Latitude")).toDouble(&latOk);
        const double longitude = properties.value(QStringLiteral("Longitude")).toDouble(&lonOk);
        // Both values must convert to double; a missing key gives an invalid QVariant, which fails
        // the request.
        if (!latOk || !lonOk) {
            fail(QString(), QStringLiteral("GeoClue gave no coordinates."));
            return;
        }
        // finish runs before the signals, so a handler of located can start a new request.
        finish();
        setAuthorization(Authorization::authorized);
        Q_EMIT located(latitude, longitude);
    });
}

// Stop is sent without waiting for its reply, and the client path is kept for the next request.
void GeoClueLocationSource::finish()
{
    m_busy = false;
    m_timeout.stop();
    if (!m_client.isEmpty())
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(service, m_client, clientInterface, QStringLiteral("Stop")));
}

void GeoClueLocationSource::fail(const QString& error, const QString& reason)
{
    // finish runs first, so the request is already over when failed is emitted and a handler can
    // ask again.
    finish();
    // GeoClue restarted and forgot the client: the next request asks for a new one.
    if (error.startsWith(QLatin1String("org.freedesktop.DBus.Error.Unknown")))
        m_client.clear();
    // Only AccessDenied marks access as denied; a timeout or any other error leaves authorization
    // as it was.
    if (error == accessDenied)
        setAuthorization(Authorization::denied);
    Q_EMIT failed(reason);
}
