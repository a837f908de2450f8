// The weather against a forecast server of the test's own on 127.0.0.1 that
// answers in the service's shape, with the position by hand and from a
// GeoClue stand-in (python3-dbusmock) on a private bus.
#include "Modules/Weather/WeatherState.h"
#include "Base/Defaults.h"
#include "Modules/Weather/ZoneTable.h"
#include "Patience.h"
#include "Platform/LocationSource.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono;
using Status = WeatherState::Status;
using Authorization = LocationSource::Authorization;
using corvel::test::patienceMs;

namespace {

// Canned reply whose numbers the assertions hang on: 24.4 is shown as "24°", the high 29 and the
// 40 percent chance appear in the spoken sentence, and the tests expect weather_code 2 to read as
// partly cloudy.
const char* forecast = R"({"latitude":52.5,"longitude":13.4,"timezone":"Europe/Berlin",
  "current":{"time":"2025-06-01T14:00","temperature_2m":24.4,"weather_code":2,"is_day":1},
  "daily":{"time":["2025-06-01"],"temperature_2m_max":[29.0],"temperature_2m_min":[19.0],
           "precipitation_probability_max":[40]}})";

// A forecast service on 127.0.0.1: answers each request with the current
// reply (status and body) or, when `hold` is set, not until released.
class ForecastServer : public QObject {
public:
    // Port 0 lets the system choose a free port, which base() reads back; each accepted socket is
    // read as data comes in and deletes itself once disconnected.
    ForecastServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Counts requests whose headers arrived in full, held ones included.
    int requests() const { return int(m_paths.size()); }
    const QStringList& paths() const { return m_paths; }

    // status and body are read when a reply is written, not when the request arrives, so changes
    // made while a request is held apply to it.
    int status = 200;
    QByteArray body = forecast;
    bool hold = false;
    void release()
    {
        hold = false;
        // hold is cleared first and the held list swapped out empty, so the loop answers each held
        // socket exactly once.
        for (QTcpSocket* s : std::exchange(m_held, {}))
            answer(s);
    }
    // Closes only the listening socket; later connections are refused, which the no-network case
    // uses.
    void stop() { m_server.close(); }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request counts only once the blank line ending its headers arrives; partial reads wait
        // in the socket's buffer.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated token, e.g. "GET /v1/forecast?latitude=52.5...
        // HTTP/1.1" gives "/v1/forecast?latitude=52.5..."; any request body is ignored.
        m_paths.append(QString::fromLatin1(buffer.split(' ').value(1)));
        m_buffers.remove(socket);
        if (hold)
            m_held.append(socket);
        else
            answer(socket);
    }
    void answer(QTcpSocket* socket)
    {
        // The Content-Length, the Connection: close header and the disconnect make each answer end
        // its own connection.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QStringList m_paths;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_held;
};

const ZoneTable& zones()
{
    // Three cities, built once and shared by every state; the nearest entry to 52.52, 13.41 is
    // Berlin and to 40.71, -74.0 is New York.
    static const ZoneTable table(
        std::vector<ZoneTable::Entry>{{52.5, 13.3666, QStringLiteral("Berlin")},
                                      {48.8667, 2.3333, QStringLiteral("Paris")},
                                      {40.7141, -74.0064, QStringLiteral("New York")}});
    return table;
}

class Weather : public ::testing::Test {
protected:
    ForecastServer server;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    ManualLocationSource location;
    QNetworkAccessManager network;
    // A fixed start, 1'750'000'000 seconds after the epoch, moved only by the tests; the clock
    // lambda reads this member, so each change is seen at once.
    system_clock::time_point now = system_clock::time_point(seconds(1'750'000'000));
    std::unique_ptr<WeatherState> weather;

    void SetUp() override { make(); }
    // Rebuilding keeps the same defaults, server and location, so a fresh state reads whatever the
    // previous one cached.
    void make()
    {
        WeatherState::Setup setup;
        setup.defaults = defaults.get();
        setup.location = &location;
        setup.network = &network;
        setup.baseAddress = server.base();
        setup.zones = &zones();
        setup.clock = [this] { return now; };
        setup.fahrenheit = [] { return false; };
        weather = std::make_unique<WeatherState>(setup);
    }
    bool settled()
    {
        // False when a fetch is still running after patienceMs.
        return QTest::qWaitFor([&] { return !weather->fetching(); }, patienceMs);
    }
    // A reading at the cached coordinate, `age` seconds old.
    void readingOf(double age)
    {
        location.setAuthorization(Authorization::authorized);
        // The fix lands at 52.52, 13.41, the coordinate the tests later find cached.
        location.answer(52.52, 13.41);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(weather->hasReading());
        // Moving the clock afterwards ages both the reading and the fix by age, truncated to whole
        // seconds.
        now += seconds(static_cast<long>(age));
    }
};

TEST_F(Weather, OpeningThePageAsksForNothingUntilEnabled)
{
    weather->setActive(true);
    EXPECT_EQ(weather->status(), Status::off);
    EXPECT_EQ(location.authorizationRequests(), 0);
    EXPECT_EQ(server.requests(), 0);

    weather->enable();
    EXPECT_EQ(defaults->boolean(QStringLiteral("weather.enabled")), true);
    EXPECT_EQ(weather->status(), Status::locating);
    EXPECT_EQ(location.authorizationRequests(), 1);
}

TEST_F(Weather, AFixFetchesTheForecastNamesThePlaceAndCachesBoth)
{
    weather->enable();
    location.setAuthorization(Authorization::authorized);
    EXPECT_EQ(location.locationRequests(), 1) << "authorised while locating: one fix";
    location.answer(52.52, 13.41);
    // Still loading: the forecast request runs asynchronously, so the fix alone does not make the
    // state ready.
    EXPECT_EQ(weather->status(), Status::loading);
    ASSERT_TRUE(settled());
    EXPECT_EQ(weather->status(), Status::ready);
    ASSERT_EQ(server.paths().size(), 1);
    // The request rounds the fix to one decimal, 52.52 to 52.5 and 13.41 to 13.4, and asks for
    // just the fields the canned forecast carries.
    EXPECT_EQ(
        server.paths().first(),
        QStringLiteral("/v1/forecast?latitude=52.5&longitude=13.4&current=temperature_2m,weather_code,is_day"
                       "&daily=temperature_2m_max,temperature_2m_min,precipitation_probability_max"
                       "&timezone=auto&forecast_days=1"));
    EXPECT_EQ(weather->temperatureText(), QStringLiteral("24°"));
    EXPECT_EQ(weather->place(), QStringLiteral("Berlin")) << "the nearest city of the zone table";
    EXPECT_EQ(weather->spoken(),
              QStringLiteral("It's 24 degrees and partly cloudy in Berlin, with a high of 29, "
                             "and a 40 percent chance of rain today."));

    // The cached fix is [latitude, longitude, time of the fix in seconds], here 52.52, 13.41 and
    // the clock's 1'750'000'000.
    const std::optional<corvel::Json> fix = defaults->value(QStringLiteral("weather.coordinate"));
    ASSERT_TRUE(fix && fix->is_array() && fix->size() == 3);
    EXPECT_DOUBLE_EQ((*fix)[0].get<double>(), 52.52);
    EXPECT_DOUBLE_EQ((*fix)[2].get<double>(), 1'750'000'000);

    // A new state reads both back.
    make();
    EXPECT_EQ(weather->status(), Status::ready);
    EXPECT_EQ(weather->place(), QStringLiteral("Berlin"));
    ASSERT_TRUE(weather->coordinate());
    EXPECT_DOUBLE_EQ(weather->coordinate()->longitude, 13.41);
}

TEST_F(Weather, StaleReadingsAreRefreshedWhenThePageOpens)
{
    // Readings are stale only past 1800 seconds: at 1800 opening the page fetches nothing, at 1801
    // it fetches again.
    readingOf(1800);
    weather->setActive(true);
    EXPECT_EQ(server.requests(), 1) << "exactly 1800 seconds is not stale";
    now += 1s;
    weather->setActive(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(location.locationRequests(), 0) << "the recent fix is reused";
    weather->setActive(false);
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(Weather, FixesAreReusedForSixHoursUnlessForced)
{
    // Fixes are reused below 21600 seconds: at 21599 a refresh fetches without locating, at 21600
    // it asks for a new fix, and a forced refresh always asks.
    readingOf(21599);
    weather->refresh(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(location.locationRequests(), 0);
    EXPECT_EQ(server.requests(), 2);
    now += 1s;
    weather->refresh(false);
    EXPECT_EQ(location.locationRequests(), 1);
    weather->refresh(true);
    EXPECT_EQ(location.locationRequests(), 2);
}

TEST_F(Weather, FixedCoordinateNeedsNoPositionAndIsNotCached)
{
    // A fixed coordinate bypasses the location source; the request rounds 48.85, 2.35 to 48.9,
    // 2.4.
    weather->fixed = WeatherState::Coordinate{48.85, 2.35};
    weather->setActive(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(location.authorizationRequests() + location.locationRequests(), 0);
    EXPECT_EQ(weather->status(), Status::ready);
    EXPECT_EQ(weather->place(), QString()) << "no place is looked up for a fixed coordinate";
    EXPECT_TRUE(server.paths().first().contains(QStringLiteral("latitude=48.9&longitude=2.4")));
    EXPECT_FALSE(defaults->contains(QStringLiteral("weather.now")));
}

TEST_F(Weather, OneRequestAtATime)
{
    weather->fixed = WeatherState::Coordinate{48.85, 2.35};
    // Held requests stay unanswered, so the first refresh is still in flight when the second is
    // made.
    server.hold = true;
    weather->refresh(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests() == 1; }, patienceMs));
    weather->refresh(false);
    // Gives a stray second request time to reach the server before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(server.requests(), 1) << "dropped while one is in flight";
    server.release();
    ASSERT_TRUE(settled());
    weather->refresh(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(Weather, FailuresKeepAReadingAndOtherwiseSayUnavailableOnce)
{
    weather->fixed = WeatherState::Coordinate{48.85, 2.35};
    struct Row {
        const char* name;
        int status;
        QByteArray body;
    };
    // Both a server error and a body that is not JSON leave a fresh state failed with no reading.
    for (const Row& row : {Row{"server error", 500, "{\"error\":true}"}, Row{"not JSON", 200, "<html>"}}) {
        SCOPED_TRACE(row.name);
        // make() builds a new state, which is why fixed is set again on it.
        make();
        weather->fixed = WeatherState::Coordinate{48.85, 2.35};
        server.status = row.status;
        server.body = row.body;
        weather->setActive(true);
        ASSERT_TRUE(settled());
        EXPECT_EQ(weather->status(), Status::failed);
        EXPECT_FALSE(weather->hasReading());
    }

    server.status = 200;
    server.body = forecast;
    // Runs on the last row's state, still failed, so this refresh gives its first reading.
    weather->refresh(false);
    ASSERT_TRUE(settled());
    ASSERT_EQ(weather->status(), Status::ready);
    server.status = 500;
    weather->refresh(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(weather->status(), Status::ready) << "the reading stays";
    EXPECT_EQ(weather->temperatureText(), QStringLiteral("24°"));

    // No network at all: unavailable, and no second attempt by itself.
    server.stop();
    make();
    weather->fixed = WeatherState::Coordinate{48.85, 2.35};
    const int before = server.requests();
    weather->setActive(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(weather->status(), Status::failed);
    QTest::qWait(200);
    EXPECT_EQ(server.requests(), before);
    EXPECT_FALSE(weather->fetching());
}

TEST_F(Weather, DenialShowsOnlyWithoutAReading)
{
    weather->enable();
    location.setAuthorization(Authorization::denied);
    EXPECT_EQ(weather->status(), Status::denied);

    // readingOf authorizes again and answers a fix, so a reading exists and a later denial leaves
    // it showing.
    readingOf(0);
    location.setAuthorization(Authorization::denied);
    EXPECT_EQ(weather->status(), Status::ready);
    // Seven hours puts the fix past its six-hour reuse, so the refresh must locate and meets the
    // refusal.
    now += 7h;
    weather->refresh(false);
    EXPECT_EQ(weather->status(), Status::denied) << "locating is refused";
}

TEST_F(Weather, LocationFailureUsesTheLastCoordinate)
{
    weather->enable();
    location.fail(QStringLiteral("no fix"));
    EXPECT_EQ(weather->status(), Status::failed);
    // A seven-hour-old fix makes the refresh ask for a new one; when that fails, the forecast is
    // fetched at the cached coordinate, the second request.
    readingOf(7 * 3600);
    weather->refresh(false);
    location.fail(QStringLiteral("no fix"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests(), 2) << "fetched at the last known coordinate";
}

TEST_F(Weather, UnreadableCacheIsIgnored)
{
    defaults->setString(QStringLiteral("weather.now"), QStringLiteral("garbage"));
    // Two elements where the cache holds three make the fix unreadable, just as the plain string
    // makes "weather.now" unreadable.
    defaults->setValue(QStringLiteral("weather.coordinate"), corvel::Json::array({1, 2}));
    make();
    EXPECT_EQ(weather->status(), Status::off);
    EXPECT_FALSE(weather->coordinate());
    // A time of the fix that no clock can hold makes the fix unreadable too.
    for (const double located : {1e300, -1e300}) {
        SCOPED_TRACE(located);
        defaults->setValue(QStringLiteral("weather.coordinate"), corvel::Json::array({52.5, 13.4, located}));
        make();
        EXPECT_FALSE(weather->coordinate());
    }
}

TEST(WeatherSpoken, Sentences)
{
    corvel::OpenMeteo::Now now;
    now.temperature = 21.5;
    now.high = 29;
    now.code = 2;
    // Rain wording by chance: 60 and up says rain is likely, 30 to 59 gives the percentage, below
    // 30 or unknown says nothing.
    const std::pair<std::optional<int>, const char*> rows[] = {
        {60, ", and rain is likely later today"},
        {59, ", and a 59 percent chance of rain today"},
        {30, ", and a 30 percent chance of rain today"},
        {29, ""},
        {std::nullopt, ""},
    };
    for (const auto& [chance, tail] : rows) {
        now.rainChance = chance;
        EXPECT_EQ(WeatherState::spoken(now),
                  QStringLiteral("It's 22 degrees and partly cloudy, with a high of 29") +
                      QString::fromLatin1(tail) + QLatin1Char('.'));
    }
    // 21.5 was spoken as 22 and -3.5 is spoken as -4, so halves round away from zero.
    now.temperature = -3.5;
    now.rainChance.reset();
    // A place adds " in Oslo" after the condition.
    now.place = "Oslo";
    EXPECT_EQ(WeatherState::spoken(now),
              QStringLiteral("It's -4 degrees and partly cloudy in Oslo, with a high of 29."));
}

TEST(ZoneTableFile, ReadsTheSystemTableAndFindsTheNearestCity)
{
    // zone1970.tab lines are tab-separated: country code, coordinates, zone name, optional
    // comment; the city is the zone name's last part with underscores turned into spaces.
    EXPECT_EQ(ZoneTable::parseLine(QStringLiteral("AD\t+4230+00131\tEurope/Andorra"))->city,
              QStringLiteral("Andorra"));
    // Seconds form: +404251 is 40 + 42/60 + 51/3600 = 40.7142 and -0740023 is -(74 + 0/60 +
    // 23/3600) = -74.0064.
    const auto ny =
        ZoneTable::parseLine(QStringLiteral("US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)"));
    ASSERT_TRUE(ny);
    EXPECT_EQ(ny->city, QStringLiteral("New York"));
    EXPECT_NEAR(ny->latitude, 40.7142, 1e-3);
    EXPECT_NEAR(ny->longitude, -74.0064, 1e-3);
    // A header comment line and a latitude without its sign both parse to nothing.
    EXPECT_FALSE(ZoneTable::parseLine(QStringLiteral("#codes\tcoordinates\tTZ")));
    EXPECT_FALSE(ZoneTable::parseLine(QStringLiteral("XX\t4230+00131\tBad/Sign")));

    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/zone1970.tab")))
        GTEST_SKIP() << "no tzdata zone table";
    const ZoneTable system;
    // More than 300 entries shows the whole system table was read.
    EXPECT_GT(system.entries().size(), 300u);
    EXPECT_EQ(system.nearest(52.39, 13.06), QStringLiteral("Berlin")) << "Potsdam";
    // The nearest zone's city, not the one whose zone holds the place: Munich is nearer Zurich.
    EXPECT_EQ(system.nearest(48.14, 11.58), QStringLiteral("Zurich"));
    EXPECT_EQ(system.nearest(-33.87, 151.21), QStringLiteral("Sydney"));
    // A NaN latitude finds no city.
    EXPECT_FALSE(system.nearest(std::nan(""), 0));
}

// GeoClue through python3-dbusmock on a bus of the test's own. A source's
// signal is awaited by the count of its spy: a bus answer that comes before
// the call is awaited finishes the request at once, before QSignalSpy::wait
// would start listening.
class GeoClue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each missing dependency skips rather than fails; only a dbus-daemon that is present but
        // does not start fails the test.
        if (!QFile::exists(QStringLiteral("/usr/bin/dbus-daemon")))
            GTEST_SKIP() << "no dbus-daemon";
        QProcess check;
        check.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!check.waitForFinished(patienceMs) || check.exitCode() != 0)
            GTEST_SKIP() << "python3-dbusmock is not installed (scripts/install-deps.sh installs it)";
        m_bus = std::make_unique<corvel::test::PrivateBus>();
        m_address = m_bus->address();
        ASSERT_FALSE(m_address.isEmpty()) << "dbus-daemon could not start";
    }
    void TearDown() override
    {
        for (const QString& name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            if (!m_mock.waitForFinished(3000))
                m_mock.kill();
            m_mock.waitForFinished(1000);
        }
        m_bus.reset();
    }
    // Starts the stand-in with its parameters and waits until it owns its name.
    bool startGeoClue(const QString& parameters)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                      QStringLiteral("-t"), QStringLiteral(CORVEL_GEOCLUE_TEMPLATE), QStringLiteral("-p"),
                      parameters});
        QDBusConnection c = connection();
        return QTest::qWaitFor(
            [&] {
                return c.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.GeoClue2")).value();
            },
            patienceMs);
    }
    // A connection of its own (names are process-wide, so never reused across tests).
    QDBusConnection connection()
    {
        // The counter is shared by every fixture instance, so each connection name is new for the
        // process; the names are kept so TearDown can disconnect them.
        static int made = 0;
        m_names.append(QStringLiteral("weather-test-%1").arg(++made));
        return QDBusConnection::connectToBus(m_address, m_names.last());
    }

    std::unique_ptr<corvel::test::PrivateBus> m_bus;
    QProcess m_mock;
    QString m_address;
    QStringList m_names;
};

TEST_F(GeoClue, OneFixAtCityAccuracy)
{
    ASSERT_TRUE(startGeoClue(QStringLiteral(R"({"latitude": 48.1374, "longitude": 11.5755})")));
    GeoClueLocationSource source(connection());
    QSignalSpy located(&source, &LocationSource::located);
    EXPECT_EQ(source.authorization(), Authorization::notDetermined);
    source.requestAuthorization();
    // The two calls together yield a single located signal, which the count below checks.
    source.requestLocation(); // joins the one under way
    ASSERT_TRUE(QTest::qWaitFor([&] { return !located.isEmpty(); }, patienceMs));
    EXPECT_EQ(located.count(), 1);
    EXPECT_DOUBLE_EQ(located.first().at(0).toDouble(), 48.1374);
    EXPECT_DOUBLE_EQ(located.first().at(1).toDouble(), 11.5755);
    EXPECT_EQ(source.authorization(), Authorization::authorized);
    EXPECT_FALSE(source.busy());

    // The client was told who asks and how precisely.
    QDBusConnection c = connection();
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.GeoClue2"), QStringLiteral("/org/freedesktop/GeoClue2/Client/1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.GeoClue2.Client") << QStringLiteral("RequestedAccuracyLevel");
    const QDBusMessage level = c.call(get);
    // 4 is the level the test name calls city accuracy.
    EXPECT_EQ(level.arguments().value(0).value<QDBusVariant>().variant().toUInt(), 4u);

    // A second fix reuses the client.
    source.requestLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return located.count() == 2; }, patienceMs));
}

TEST_F(GeoClue, RefusalIsDenied)
{
    ASSERT_TRUE(startGeoClue(QStringLiteral(R"({"deny": true})")));
    GeoClueLocationSource source(connection());
    QSignalSpy failed(&source, &LocationSource::failed);
    source.requestLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, patienceMs));
    EXPECT_EQ(source.authorization(), Authorization::denied);
}

TEST_F(GeoClue, NoGeoClueFails)
{
    GeoClueLocationSource source(connection());
    QSignalSpy failed(&source, &LocationSource::failed);
    source.requestLocation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, patienceMs));
    EXPECT_EQ(source.authorization(), Authorization::notDetermined);
}

TEST_F(GeoClue, WeatherFromGeoClueToTheForecast)
{
    // End to end: enabling weather gets the fix over the bus, names the nearest city of the zone
    // table and sends the rounded coordinate to the forecast server.
    ASSERT_TRUE(startGeoClue(QStringLiteral(R"({"latitude": 40.71, "longitude": -74.0})")));
    ForecastServer server;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    GeoClueLocationSource source(connection());
    QNetworkAccessManager network;
    WeatherState::Setup setup;
    setup.defaults = defaults.get();
    setup.location = &source;
    setup.network = &network;
    setup.baseAddress = server.base();
    setup.zones = &zones();
    WeatherState weather(setup);
    weather.enable();
    ASSERT_TRUE(QTest::qWaitFor([&] { return weather.status() == Status::ready; }, patienceMs));
    EXPECT_EQ(weather.place(), QStringLiteral("New York"));
    EXPECT_TRUE(server.paths().first().contains(QStringLiteral("latitude=40.7&longitude=-74.0")));
}

} // namespace
