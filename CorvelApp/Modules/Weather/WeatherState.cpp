/*
 * Keeps one weather reading for the views. It finds a position (a fixed one, a recent cached fix,
 * or one from the location source), names it after the nearest zone-table city, fetches the
 * forecast and stores the parsed reading. Calls run refresh, then locate, then the location
 * signals, then located, then fetch, then load, then store; authorization answers arrive through
 * authorizationChanged. The last reading and fix are read back from the defaults at construction
 * and saved again on each new one, so a reading can show before any network call. The m_fetching
 * flag lets only one forecast request run at a time.
 */
#include "Modules/Weather/WeatherState.h"

#include "Base/Defaults.h"
#include "Modules/Weather/ZoneTable.h"
#include "Platform/LocationSource.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using corvel::OpenMeteo::Now;

namespace {

// Keys in the defaults: the user's opt-in flag, the last fix as [latitude, longitude, seconds
// since the epoch], and the last reading in the client's JSON form.
const QString enabledKey = QStringLiteral("weather.enabled");
const QString coordinateKey = QStringLiteral("weather.coordinate");
const QString nowKey = QStringLiteral("weather.now");

// Halves away from zero, as the spoken sentence rounds.
long long whole(double value)
{
    // llround rounds halves away from zero: 23.5 gives 24 and -2.5 gives -3.
    return std::llround(value);
}

} // namespace

// Delegates with every Setup field empty, so each service falls back to its default.
WeatherState::WeatherState(QObject* parent) : WeatherState(Setup{}, parent) {}

// Each service is either borrowed from setup or owned. The owning pointer is filled only when
// setup gives none, and the raw pointer then refers to it. This works because the header declares
// each m_own member before its raw pointer, so the owned one is built first. m_zones stays null
// when none is given, so the zone table is read only later, by zones().
WeatherState::WeatherState(Setup setup, QObject* parent)
    : QObject(parent), m_ownDefaults(setup.defaults ? nullptr : Defaults::inMemory()),
      m_defaults(setup.defaults ? setup.defaults : m_ownDefaults.get()),
      m_ownLocation(setup.location ? nullptr : std::make_unique<GeoClueLocationSource>()),
      m_location(setup.location ? setup.location : m_ownLocation.get()),
      m_ownNetwork(setup.network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      m_network(setup.network ? setup.network : m_ownNetwork.get()), m_zones(setup.zones),
      m_clock(setup.clock ? std::move(setup.clock) : [] { return std::chrono::system_clock::now(); }),
      m_fahrenheit(setup.fahrenheit ? std::move(setup.fahrenheit) : [] {
          return QLocale().measurementSystem() == QLocale::ImperialUSSystem;
      })
{
    // The base address comes from setup first, then the environment variable, then the client's
    // public default.
    m_base = setup.baseAddress;
    if (m_base.isEmpty())
        m_base = qEnvironmentVariable("QUELBY_WEATHER_API");
    if (m_base.isEmpty())
        m_base = QString::fromLatin1(corvel::OpenMeteo::defaultBaseAddress.data(),
                                     qsizetype(corvel::OpenMeteo::defaultBaseAddress.size()));

    // These connections exist before any locate() call, since the location source answers only
    // through signals.
    connect(m_location, &LocationSource::authorizationChanged, this, &WeatherState::authorizationChanged);
    connect(m_location, &LocationSource::located, this, &WeatherState::located);
    connect(m_location, &LocationSource::failed, this, &WeatherState::locationFailed);

    // Unreadable cached values are ignored.
    if (const std::optional<corvel::Json> cached = m_defaults->value(nowKey)) {
        // A cached reading sets the status to ready at once, so the views show it before any
        // fetch.
        if (std::optional<Now> reading = corvel::OpenMeteo::fromJson(*cached)) {
            m_now = std::move(reading);
            m_status = Status::ready;
        }
    }
    // A time the clock cannot hold (a hand-edited 1e300) makes the fix unreadable too.
    if (const std::optional<corvel::Json> fix = m_defaults->value(coordinateKey);
        fix && fix->is_array() && fix->size() == 3) {
        const std::optional<double> latitude = corvel::JsonText::number(&(*fix)[0]);
        const std::optional<double> longitude = corvel::JsonText::number(&(*fix)[1]);
        const auto located = corvel::JsonText::seconds(&(*fix)[2]);
        // All three parts must parse or the fix is ignored; the third is restored into m_located
        // so refresh can judge the fix's age.
        if (latitude && longitude && located) {
            m_coordinate = Coordinate{*latitude, *longitude};
            m_located = std::chrono::system_clock::time_point(*located);
        }
    }
}

WeatherState::~WeatherState() = default;

void WeatherState::setStatus(Status status)
{
    if (assignIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

double WeatherState::secondsSince(std::chrono::system_clock::time_point t) const
{
    // Positive when t lies in the past; if the clock was set back it is negative, which counts as
    // fresh against both limits.
    return std::chrono::duration<double>(m_clock() - t).count();
}

bool WeatherState::authorized() const
{
    return m_location->authorization() == LocationSource::Authorization::authorized;
}

bool WeatherState::enabledByUser() const
{
    // An unset flag reads as off.
    return m_defaults->boolean(enabledKey).value_or(false);
}

QString WeatherState::currentPlace() const
{
    return m_now ? QString::fromStdString(m_now->place) : QString();
}

void WeatherState::setActive(bool active)
{
    if (!active)
        return;
    // Opening a page never asks for the position before the user turned the weather on.
    if (!enabledByUser() && !fixed && !authorized())
        return;
    // With no reading, one is fetched; a reading older than staleSeconds (1800 s) is fetched
    // again; a fresher one is left as it is.
    if (!m_now) {
        refresh(false);
        return;
    }
    if (secondsSince(m_now->fetched) > staleSeconds)
        refresh(false);
}

void WeatherState::enable()
{
    // When the weather is already enabled, fixed or authorized, this refreshes and may reuse a
    // recent fix. Otherwise the flag is saved first and a new fix is forced, which asks for
    // authorization when that is still undetermined.
    if (enabledByUser() || fixed || authorized()) {
        refresh(false);
        return;
    }
    m_defaults->setBool(enabledKey, true);
    refresh(true);
}

void WeatherState::refresh(bool force)
{
    // A fixed position wins over every fix. It is fetched with no place, and fetch never names a
    // fixed position from the zone table.
    if (fixed) {
        fetch(*fixed, QString());
        return;
    }
    // A fix younger than fixReuseSeconds is reused unless forced: one taken 7200 s ago is below
    // 21600, so no new position is asked for.
    if (m_coordinate && !force && secondsSince(m_located) < fixReuseSeconds) {
        fetch(*m_coordinate, currentPlace());
        return;
    }
    locate();
}

void WeatherState::locate()
{
    // The status is set to locating before asking, so authorizationChanged knows a position is
    // still wanted once access is granted.
    switch (m_location->authorization()) {
    case LocationSource::Authorization::denied:
        setStatus(Status::denied);
        return;
    case LocationSource::Authorization::notDetermined:
        setStatus(Status::locating);
        m_location->requestAuthorization();
        return;
    case LocationSource::Authorization::authorized:
        setStatus(Status::locating);
        m_location->requestLocation();
        return;
    }
}

void WeatherState::authorizationChanged()
{
    // Denied with a cached reading leaves the status alone. Granted continues a locate() that was
    // waiting for the answer. Undetermined waits for the next answer.
    switch (m_location->authorization()) {
    case LocationSource::Authorization::denied:
        // A cached reading keeps showing.
        if (!m_now)
            setStatus(Status::denied);
        return;
    case LocationSource::Authorization::authorized:
        if (m_status == Status::locating)
            m_location->requestLocation();
        return;
    case LocationSource::Authorization::notDetermined:
        return;
    }
}

void WeatherState::located(double latitude, double longitude)
{
    // The fix is saved with its time so that a restart can reuse it within fixReuseSeconds.
    m_coordinate = Coordinate{latitude, longitude};
    m_located = m_clock();
    const double at = std::chrono::duration<double>(m_located.time_since_epoch()).count();
    m_defaults->setValue(coordinateKey, corvel::Json::array({latitude, longitude, at}));
    fetch(*m_coordinate, currentPlace());
    // The name of the place: the nearest city of the zone table, applied to
    // whichever reading is current.
    const std::optional<QString> name = zones().nearest(latitude, longitude);
    // This renames the reading held when it runs, and store saves and announces it. A missing or
    // empty city leaves that reading unchanged.
    if (name && !name->isEmpty() && m_now) {
        Now renamed = *m_now;
        renamed.place = name->toStdString();
        store(std::move(renamed));
    }
}

void WeatherState::locationFailed()
{
    // Any earlier fix, however old, is still fetched for when locating fails.
    if (m_coordinate) {
        fetch(*m_coordinate, currentPlace());
        return;
    }
    // A refusal already said so; a reading keeps showing.
    if (m_now)
        setStatus(Status::ready);
    else if (m_location->authorization() == LocationSource::Authorization::denied)
        setStatus(Status::denied);
    else
        setStatus(Status::failed);
}

const ZoneTable& WeatherState::zones()
{
    // The system's table is read the first time a place is named, not at start-up.
    if (!m_zones) {
        // The owned table is built on first use and then kept; a table from setup is never
        // replaced.
        m_ownZones = std::make_unique<ZoneTable>();
        m_zones = m_ownZones.get();
    }
    return *m_zones;
}

void WeatherState::fetch(Coordinate coordinate, const QString& place)
{
    // One request at a time; a later one is dropped.
    if (m_fetching)
        return;
    // The unit is read once and passed to both the URL and the parse, so the two agree even if the
    // locale changes meanwhile.
    const bool fahrenheit = m_fahrenheit();
    const std::optional<std::string> url =
        corvel::OpenMeteo::url(coordinate.latitude, coordinate.longitude, fahrenheit, m_base.toStdString());
    // When the client builds no URL, nothing is fetched and the status is left as it is.
    if (!url)
        return;
    // The place the fetch starts with; the zone table names it when none is known yet.
    QString name = place;
    // A located position without a name takes the nearest city; a fixed one never does.
    if (name.isEmpty() && !fixed) {
        if (const std::optional<QString> city = zones().nearest(coordinate.latitude, coordinate.longitude))
            name = *city;
    }
    // The flag is cleared in load only after the reply arrives and only while the object still
    // exists, so any fetch called in between is dropped.
    m_fetching = true;
    // Loading shows only when there is nothing to show; an existing reading stays ready while it
    // refreshes.
    if (!m_now)
        setStatus(Status::loading);
    load(*url, name, fahrenheit);
}

QCoro::Task<void> WeatherState::load(std::string url, QString place, bool fahrenheit)
{
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setTransferTimeout(timeoutMs);
    // The object may be destroyed while the coroutine waits; the guarded pointer tells load to
    // stop without touching members.
    QPointer<WeatherState> self(this);
    QNetworkReply* reply = m_network->get(request);
    co_await reply;
    // deleteLater keeps the reply alive until the event loop runs again, so reading it below is
    // valid.
    reply->deleteLater();
    if (!self)
        co_return;
    m_fetching = false;
    // Only error codes below ContentAccessDenied (the connection and transport range) stop here.
    // Content and protocol errors go on to the parse, which decides whether the body holds a
    // reading.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        // A transport error: a reading keeps showing; without one the weather is unavailable.
        if (!m_now)
            setStatus(Status::failed);
        co_return;
    }
    const QByteArray body = reply->readAll();
    // A place given by fetch wins; otherwise the current reading's name is carried over.
    const QString name = !place.isEmpty() ? place : currentPlace();
    std::optional<Now> reading =
        corvel::OpenMeteo::parse(std::string_view(body.constData(), std::size_t(body.size())), fahrenheit,
                                 name.toStdString(), m_clock());
    // An unreadable body keeps any reading on show and fails only when there is none.
    if (!reading) {
        if (!m_now)
            setStatus(Status::failed);
        co_return;
    }
    store(std::move(*reading));
}

void WeatherState::store(Now now)
{
    // Now's equality decides whether the views are told; the status becomes ready either way.
    const bool changed = !m_now || !(*m_now == now);
    m_now = std::move(now);
    setStatus(Status::ready);
    // A reading for a fixed position is not saved, so the cache keeps the last located reading.
    if (!fixed)
        m_defaults->setValue(nowKey, corvel::OpenMeteo::toJson(*m_now));
    if (changed)
        Q_EMIT nowChanged();
}

void WeatherState::loadDemo()
{
    Now demo;
    demo.temperature = 24;
    demo.high = 29;
    demo.low = 19;
    demo.rainChance = 40;
    demo.code = 2;
    demo.isDay = true;
    demo.fahrenheit = false;
    demo.fetched = m_clock();
    demo.place = "Lisbon";
    // Set directly instead of through store(), so nothing reaches the defaults and nowChanged is
    // emitted even when the reading is equal.
    m_now = demo;
    setStatus(Status::ready);
    Q_EMIT nowChanged();
}

QString WeatherState::spoken(const Now& now)
{
    // Example: temperature 23.5, high 28.6, place "Porto" and rain chance 40 give "It's 24 degrees
    // and <condition in lower case> in Porto, with a high of 29, and a 40 percent chance of rain
    // today."
    QString sentence =
        QStringLiteral("It's %1 degrees and %2")
            .arg(whole(now.temperature))
            .arg(QString::fromUtf8(now.condition().data(), qsizetype(now.condition().size())).toLower());
    if (!now.place.empty())
        sentence += QStringLiteral(" in ") + QString::fromStdString(now.place);
    sentence += QStringLiteral(", with a high of %1").arg(whole(now.high));
    if (now.rainChance) {
        // At 60 or more, rain is called likely. From 30 to 59 the percentage is spoken. Below 30,
        // or when unknown, rain is left out.
        if (*now.rainChance >= 60)
            sentence += QStringLiteral(", and rain is likely later today");
        else if (*now.rainChance >= 30)
            sentence += QStringLiteral(", and a %1 percent chance of rain today").arg(*now.rainChance);
    }
    return sentence + QLatin1Char('.');
}

std::optional<QString> WeatherState::spoken() const
{
    if (!m_now)
        return std::nullopt;
    return spoken(*m_now);
}

QString WeatherState::temperatureText() const
{
    return m_now ? QString::fromStdString(Now::degrees(m_now->temperature)) : QString();
}

QString WeatherState::condition() const
{
    if (!m_now)
        return {};
    const std::string_view text = m_now->condition();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString WeatherState::symbol() const
{
    if (!m_now)
        return {};
    const std::string_view text = m_now->symbol();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString WeatherState::place() const
{
    return currentPlace();
}
