#pragma once

#include "Base/Published.h"

#include <CorvelCore/OpenMeteo.h>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Defaults;
class LocationSource;
class QNetworkAccessManager;
class ZoneTable;

// Today's weather where the machine is: a position of city accuracy (or a
// fixed one), named after the nearest city of the time-zone table, and the
// forecast of the core's Open-Meteo client. Nothing runs by itself: a reading
// comes when the weather's page opens with none or a stale one, or when
// asked. The last reading and position are kept in the user defaults. GUI thread only.
class WeatherState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)
    // For the views (this Qt reaches capitalised keys only): WeatherStatus.
    Q_PROPERTY(int state READ stateValue NOTIFY statusChanged FINAL)
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY nowChanged FINAL)
    Q_PROPERTY(QString temperatureText READ temperatureText NOTIFY nowChanged FINAL)
    Q_PROPERTY(QString condition READ condition NOTIFY nowChanged FINAL)
    Q_PROPERTY(QString symbol READ symbol NOTIFY nowChanged FINAL)
    Q_PROPERTY(QString place READ place NOTIFY nowChanged FINAL)
public:
    enum class Status { off, locating, loading, ready, denied, failed };
    Q_ENUM(Status)

    // Latitude and longitude.
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What the weather needs of the process; all optional.
    struct Setup {
        Defaults* defaults = nullptr;             // none: a store in memory
        LocationSource* location = nullptr;       // none: GeoClue on the system bus
        QNetworkAccessManager* network = nullptr; // none: one of its own
        QString baseAddress; // the forecast service; empty: $QUELBY_WEATHER_API, else the public one
        const ZoneTable* zones = nullptr; // names places; none: the system's zone table
        Clock clock;                      // none: the system clock
        std::function<bool()> fahrenheit; // none: the locale's measurement system
    };

    static constexpr double staleSeconds = 1800;
    static constexpr double fixReuseSeconds = 21600;
    static constexpr int timeoutMs = 15000;

    explicit WeatherState(QObject* parent = nullptr);
    explicit WeatherState(Setup setup, QObject* parent = nullptr);
    ~WeatherState() override;

    Status status() const { return m_status; }
    int stateValue() const { return int(m_status); }
    const std::optional<corvel::OpenMeteo::Now>& now() const { return m_now; }
    bool hasReading() const { return m_now.has_value(); }
    QString temperatureText() const;
    QString condition() const;
    QString symbol() const;
    QString place() const;
    std::optional<Coordinate> coordinate() const { return m_coordinate; }
    bool fetching() const { return m_fetching; }
    QString baseAddress() const { return m_base; }

    // Replaces the located position when set (the "weather-at" launch option).
    std::optional<Coordinate> fixed;

    // The page showing the weather became visible (true) or not (false, which does nothing).
    Q_INVOKABLE void setActive(bool active);
    // A new reading; `force` locates again instead of reusing a recent fix.
    void refresh(bool force);
    // Turns the weather on at the user's request (asking for the position when needed).
    Q_INVOKABLE void enable();
    // A fixed demonstration reading, not stored.
    void loadDemo();
    // One sentence for speech; none without a reading.
    std::optional<QString> spoken() const;
    static QString spoken(const corvel::OpenMeteo::Now& now);

Q_SIGNALS:
    void statusChanged();
    void nowChanged();

private:
    void setStatus(Status status);
    void locate();
    void located(double latitude, double longitude);
    void locationFailed();
    void authorizationChanged();
    void fetch(Coordinate coordinate, const QString& place);
    QCoro::Task<void> load(std::string url, QString place, bool fahrenheit);
    void store(corvel::OpenMeteo::Now now);
    QString currentPlace() const;
    bool authorized() const;
    bool enabledByUser() const;
    double secondsSince(std::chrono::system_clock::time_point t) const;
    const ZoneTable& zones();

    std::unique_ptr<Defaults> m_ownDefaults;
    Defaults* m_defaults;
    std::unique_ptr<LocationSource> m_ownLocation;
    LocationSource* m_location;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
    QString m_base;
    std::unique_ptr<ZoneTable> m_ownZones;
    const ZoneTable* m_zones; // none until the first place is named (then the system's table)
    Clock m_clock;
    std::function<bool()> m_fahrenheit;

    std::optional<corvel::OpenMeteo::Now> m_now;
    Status m_status = Status::off;
    std::optional<Coordinate> m_coordinate;
    std::chrono::system_clock::time_point m_located{};
    bool m_fetching = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// WeatherState::Status for the views.
namespace WeatherStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value { Off, Locating, Loading, Ready, Denied, Failed };
Q_ENUM_NS(Value)
} // namespace WeatherStatus
