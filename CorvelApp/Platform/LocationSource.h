#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// The machine's position at city accuracy, one fix at a time.
class LocationSource : public QObject {
    Q_OBJECT
public:
    enum class Authorization { notDetermined, denied, authorized };

    using QObject::QObject;
    ~LocationSource() override = default;

    virtual Authorization authorization() const = 0;
    // Asks the desktop for access; the answer comes as authorizationChanged
    // (and, where asking is locating, as a fix).
    virtual void requestAuthorization() = 0;
    // Asks for one fix: located() or failed() follows, once.
    virtual void requestLocation() = 0;

Q_SIGNALS:
    void authorizationChanged(LocationSource::Authorization authorization);
    void located(double latitude, double longitude);
    void failed(const QString& reason);
};

// Answers set by hand: demonstration runs and tests.
class ManualLocationSource final : public LocationSource {
    Q_OBJECT
public:
    using LocationSource::LocationSource;

    Authorization authorization() const override { return m_authorization; }
    void requestAuthorization() override { ++m_authorizationRequests; }
    void requestLocation() override { ++m_locationRequests; }

    void setAuthorization(Authorization a)
    {
        m_authorization = a;
        Q_EMIT authorizationChanged(a);
    }
    void answer(double latitude, double longitude) { Q_EMIT located(latitude, longitude); }
    void fail(const QString& reason) { Q_EMIT failed(reason); }
    int authorizationRequests() const { return m_authorizationRequests; }
    int locationRequests() const { return m_locationRequests; }

private:
    Authorization m_authorization = Authorization::notDetermined;
    int m_authorizationRequests = 0;
    int m_locationRequests = 0;
};

// GeoClue 2 on the system bus (or the bus given): a client at the "city"
// accuracy level, started for one fix and stopped again. GeoClue asks the
// user through its agent when it must, so asking for access is asking for a
// fix; access counts as given after the first fix and as denied when GeoClue
// refuses. Without GeoClue every request fails.
class GeoClueLocationSource final : public LocationSource {
    Q_OBJECT
public:
    static constexpr unsigned cityAccuracy = 4;
    static constexpr int fixTimeoutMs = 30000;

    explicit GeoClueLocationSource(QDBusConnection bus = QDBusConnection::systemBus(),
                                   QString desktopId = QStringLiteral("com.ferrolin.quelby"),
                                   QObject* parent = nullptr);
    ~GeoClueLocationSource() override;

    Authorization authorization() const override { return m_authorization; }
    void requestAuthorization() override { requestLocation(); }
    void requestLocation() override;

    bool busy() const { return m_busy; }

private Q_SLOTS:
    void onLocationUpdated(const QDBusObjectPath& oldLocation, const QDBusObjectPath& newLocation);

private:
    void start();
    void fail(const QString& error, const QString& reason);
    void finish();
    void setAuthorization(Authorization authorization);

    QDBusConnection m_bus;
    QString m_desktopId;
    QString m_client; // the client's object path once GeoClue gave one
    Authorization m_authorization = Authorization::notDetermined;
    bool m_busy = false;
    QTimer m_timeout;
};
