// The now-playing chain against players on a private session bus: the
// library through its perl host, the bridge, and the media state.
#include "MediaBus.h"

#include "HeldPool.h"
#include "ManualDelays.h"
#include "Patience.h"
#include "TempDir.h"

#include "Modules/Media/MediaState.h"
#include "Modules/Media/NowPlayingBridge.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using corvel::test::FakePlayer;
using corvel::test::ManualDelays;
using corvel::test::PrivateBus;
using corvel::test::TempDir;

NowPlayingBridge::Paths hostPaths()
{
    NowPlayingBridge::Paths paths;
    paths.library = QStringLiteral(CORVEL_NP_LIBRARY);
    paths.script = QStringLiteral(CORVEL_NP_SCRIPT);
    return paths;
}

// Runs the host with exactly the given environment, serving the bus meanwhile.
QList<QJsonObject> runHost(const QMap<QString, QString>& environment, int waitMs = corvel::test::patienceMs)
{
    QProcess host;
    QProcessEnvironment env;
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    host.setProcessEnvironment(env);
    const NowPlayingBridge::Paths paths = hostPaths();
    host.start(paths.interpreter, {paths.script, paths.library});
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, waitMs));
    QList<QJsonObject> lines;
    for (const QByteArray& line : host.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

class NowPlayingBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(bus.address().isEmpty()) << "the private bus did not start";
    }
    QList<QJsonObject> once() { return runHost({{"CORVEL_NP_MODE", "once"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}}); }
    QList<QJsonObject> send(QMap<QString, QString> env)
    {
        env.insert(QStringLiteral("CORVEL_NP_MODE"), QStringLiteral("send"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        return runHost(env);
    }
    PrivateBus bus;
    TempDir dir;
};

TEST_F(NowPlayingBus, WithoutABusTheOneLineSaysSo)
{
    const QList<QJsonObject> lines = runHost({{"CORVEL_NP_MODE", "once"}});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QJsonObject({{"error", "no session bus"}}));
}

TEST_F(NowPlayingBus, NothingPlaying)
{
    EXPECT_EQ(once(), QList<QJsonObject>({QJsonObject({{"playing", false}, {"pid", 0}})}));
}

TEST_F(NowPlayingBus, ThePlayingPlayerOfTwoWithTitlesThatNeedEscaping)
{
    FakePlayer paused(bus, QStringLiteral("a"));
    paused.status = QStringLiteral("Paused");
    paused.title = QStringLiteral("Paused one");
    FakePlayer playing(bus, QStringLiteral("b"));
    playing.title = QStringLiteral("Line\nfeed \"quoted\" \\ back");
    playing.artists = {QStringLiteral("One"), QStringLiteral("Two")};
    const QList<QJsonObject> lines = once();
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject line = lines[0];
    EXPECT_EQ(line["title"].toString(), playing.title);
    EXPECT_EQ(line["artist"].toString(), "One, Two");
    EXPECT_EQ(line["playing"].toBool(), true);
    EXPECT_EQ(line["pid"].toInt(), QCoreApplication::applicationPid());
    EXPECT_EQ(line["duration"].toDouble(), 200);
    EXPECT_NEAR(line["elapsed"].toDouble(), 12.5, 0.5);

    playing.status = QStringLiteral("Stopped");
    EXPECT_EQ(once()[0]["title"].toString(), "Paused one") << "a stopped player is passed over";
}

TEST_F(NowPlayingBus, ArtworkFromAFileAndAHugeOneLeftOut)
{
    const QByteArray cover("\x89PNG\r\n\x1a\n small cover", 20);
    const QString small = QString::fromStdString((dir.path() / "cover.png").string());
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cover);
    }
    FakePlayer player(bus, QStringLiteral("art"));
    player.title = QStringLiteral("With cover");
    player.artUrl = QUrl::fromLocalFile(small).toString();
    EXPECT_EQ(QByteArray::fromBase64(once()[0]["artwork"].toString().toLatin1()), cover);

    const QString huge = QString::fromStdString((dir.path() / "huge.png").string());
    {
        std::ofstream f(huge.toStdString(), std::ios::binary);
        f.seekp(9 * 1024 * 1024);
        f.put('x');
    }
    player.artUrl = QUrl::fromLocalFile(huge).toString();
    const QJsonObject line = once()[0];
    EXPECT_EQ(line["title"].toString(), "With cover");
    EXPECT_FALSE(line.contains("artwork"));
}

// Any program on the bus can claim to be a player: what it makes the library
// carry is cut to a size the app can show.
TEST_F(NowPlayingBus, TextsOfAHostilePlayerAreCapped)
{
    FakePlayer player(bus, QStringLiteral("hostile"));
    player.title = QString(200'000, QChar(0xe9)); // two bytes each in UTF-8
    player.album = QString(50'000, QLatin1Char('a'));
    for (int i = 0; i < 5'000; ++i)
        player.artists.append(QString(300, QLatin1Char('x')));
    player.artists.prepend(QString());
    player.artists.prepend(QStringLiteral("First"));
    const QList<QJsonObject> lines = once();
    ASSERT_EQ(lines.size(), 1);
    const QString title = lines[0]["title"].toString();
    EXPECT_EQ(title, QString(512, QChar(0xe9))) << "1024 bytes, cut between characters";
    EXPECT_EQ(lines[0]["album"].toString(), QString(1024, QLatin1Char('a')));
    const QStringList artists = lines[0]["artist"].toString().split(QStringLiteral(", "));
    ASSERT_EQ(artists.size(), 5) << "1024 bytes of artists, of which the last is cut";
    EXPECT_EQ(artists[4].size(), 1024 - 7 - 3 * 258) << "\"First, \" and three artists with their \", \" before it";
    EXPECT_EQ(artists[0], "First") << "an empty artist is skipped";
    EXPECT_EQ(artists[1], QString(256, QLatin1Char('x')));
    EXPECT_EQ(lines[0]["artist"].toString().toUtf8().size(), 1024);

    player.artists = QStringList(40, QStringLiteral("A"));
    EXPECT_EQ(once()[0]["artist"].toString().split(QStringLiteral(", ")).size(), 16) << "16 artists at most";
}

// The app's own poll of the bus unpacks the answers off the GUI thread and caps them too.
TEST_F(NowPlayingBus, TheAppsPollReadsAndCapsThePlayers)
{
    FakePlayer player(bus, QStringLiteral("hostile"));
    player.status = QStringLiteral("Stopped");
    player.title = QString(200'000, QLatin1Char('t'));
    player.artists = QStringList(5'000, QStringLiteral("someone"));
    player.artUrl = QStringLiteral("https://covers.example/a.jpg");
    DBusMediaPlayers players(bus.connect());
    QObject context;
    std::optional<QList<MediaPlayers::Reading>> readings;
    players.poll(&context, [&](QList<MediaPlayers::Reading> r) { readings = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings.has_value(); }, corvel::test::patienceMs));
    ASSERT_EQ(readings->size(), 1);
    const MediaPlayers::Reading& r = readings->constFirst();
    EXPECT_EQ(r.service, "org.mpris.MediaPlayer2.hostile");
    EXPECT_EQ(r.status, "Stopped");
    EXPECT_EQ(r.title, QString(MediaText::textLimit, QLatin1Char('t')));
    EXPECT_EQ(r.artist.split(QStringLiteral(", ")).size(), MediaText::artistsLimit);
    EXPECT_EQ(r.artUrl, player.artUrl);
    EXPECT_EQ(r.name, "Fake Player");
    EXPECT_EQ(r.desktopEntry, "fake-player");
}

// Polls come as often as the app asks (and a hostile player may make it ask
// often): those asked for while the players are read share that read, and
// every poll is answered, also when the app's workers are too busy to unpack
// the answers at once.
TEST_F(NowPlayingBus, PollsShareOneReadAndAreAllAnswered)
{
    FakePlayer player(bus, QStringLiteral("busy"));
    player.title = QStringLiteral("Loud");
    DBusMediaPlayers players(bus.connect());
    QObject context;
    int answers = 0;
    const auto poll = [&] {
        players.poll(&context, [&](QList<MediaPlayers::Reading> readings) {
            EXPECT_EQ(readings.size(), 1);
            ++answers;
        });
    };
    for (int i = 0; i < 200; ++i)
        poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 200; }, corvel::test::patienceMs));
    EXPECT_EQ(player.metadataReads, 1) << "one read for the whole flood";

    corvel::test::HeldPool held;
    held.fill();
    poll();
    ASSERT_TRUE(QTest::qWaitFor([] { return BackgroundWork::shared().waitingForRoom() == 1; },
                                corvel::test::patienceMs))
        << "the unpacking was refused and waits for room";
    EXPECT_EQ(answers, 200);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 201; }, corvel::test::patienceMs));
}

// The poll knows the players from the bus's announcements: one that appears
// is read from then on, one that vanishes is no longer asked.
TEST_F(NowPlayingBus, TheAppsPollFollowsPlayersThatComeAndGo)
{
    DBusMediaPlayers players(bus.connect());
    QObject context;
    const auto poll = [&] {
        std::optional<QList<MediaPlayers::Reading>> readings;
        players.poll(&context, [&](QList<MediaPlayers::Reading> r) { readings = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return readings.has_value(); }, 15000));
        return readings.value_or(QList<MediaPlayers::Reading>());
    };
    EXPECT_TRUE(poll().isEmpty());

    FakePlayer player(bus, QStringLiteral("arriving"));
    player.title = QStringLiteral("Here now");
    QList<MediaPlayers::Reading> readings;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (readings = poll()).size() == 1; }, 10000));
    EXPECT_EQ(readings[0].service, "org.mpris.MediaPlayer2.arriving");
    EXPECT_EQ(readings[0].title, "Here now");

    player.vanish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return poll().isEmpty(); }, 10000));
}

TEST_F(NowPlayingBus, SendModeAddressesTheShownPlayerAndSeeksOnlyItsTrack)
{
    FakePlayer other(bus, QStringLiteral("other"));
    other.title = QStringLiteral("Other");
    other.status = QStringLiteral("Paused");
    FakePlayer shown(bus, QStringLiteral("shown"));
    shown.title = QStringLiteral("Shown");
    const QString pid = QString::number(QCoreApplication::applicationPid());

    EXPECT_EQ(send({{"CORVEL_NP_COMMAND", "1"}, {"CORVEL_NP_PID", pid}}),
              QList<QJsonObject>({QJsonObject({{"sent", true}})}));
    EXPECT_EQ(shown.calls, QStringList({"Pause"}));

    // A seek names the track: a title that no longer plays moves nothing.
    EXPECT_EQ(send({{"CORVEL_NP_COMMAND", "6"}, {"CORVEL_NP_PID", pid}, {"CORVEL_NP_TITLE", "Gone"},
                    {"CORVEL_NP_POSITION", "107"}})[0]["sent"].toBool(),
              false);
    EXPECT_EQ(send({{"CORVEL_NP_COMMAND", "6"}, {"CORVEL_NP_PID", pid}, {"CORVEL_NP_TITLE", "Other"},
                    {"CORVEL_NP_POSITION", "107"}})[0]["sent"].toBool(),
              true);
    EXPECT_EQ(other.calls, QStringList({"SetPosition /track/1 107000000"}));
    EXPECT_EQ(shown.calls, QStringList({"Pause"})) << "the seek went to the player with that title only";

    // Unknown numbers and a process with no player are refused.
    EXPECT_FALSE(send({{"CORVEL_NP_COMMAND", "x"}, {"CORVEL_NP_PID", "1"}})[0]["sent"].toBool());
    EXPECT_FALSE(send({{"CORVEL_NP_COMMAND", "99"}})[0]["sent"].toBool());
    EXPECT_TRUE(send({}).isEmpty()) << "without a command nothing is written";
}

TEST_F(NowPlayingBus, TheBridgeFollowsAPlayerThatVanishes)
{
    FakePlayer player(bus, QStringLiteral("gone"));
    player.title = QStringLiteral("Soon gone");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    ManualDelays delays;
    NowPlayingBridge bridge(hostPaths(), delays);
    QList<std::optional<NowPlayingBridge::State>> reports;
    bridge.onUpdate = [&](const std::optional<NowPlayingBridge::State>& s) { reports.append(s); };
    bridge.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, corvel::test::patienceMs));
    ASSERT_TRUE(reports.constFirst().has_value());
    EXPECT_EQ(reports.constFirst()->title, "Soon gone");
    player.vanish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.constLast().has_value(); }, corvel::test::patienceMs));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// --- the bridge's own rules -------------------------------------------------

TEST(NowPlayingBridge, RestartsAFailingChildLessAndLessOften)
{
    TempDir dir;
    const QString script = QString::fromStdString((dir.path() / "fails.sh").string());
    std::ofstream(script.toStdString()) << "exit 3\n";
    NowPlayingBridge::Paths paths;
    paths.interpreter = QStringLiteral("/bin/sh");
    paths.script = script;
    paths.library = script; // it exists, so the bridge starts
    ManualDelays delays;
    double clock = 0;
    NowPlayingBridge bridge(paths, delays, [&] { return clock; });
    bridge.start();
    const auto nextDelay = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.running(); }, corvel::test::patienceMs));
        const double delay = bridge.restartDelay();
        delays.advance(delay); // launches again
        return delay;
    };
    QList<double> seen;
    for (int i = 0; i < 9; ++i)
        seen.append(nextDelay());
    EXPECT_EQ(seen, QList<double>({3, 6, 12, 24, 48, 96, 192, 300, 300}));

    // A run that lasted a minute starts the delays afresh.
    clock += 60;
    EXPECT_EQ(nextDelay(), 3);
}

TEST(NowPlayingBridge, AChildThatCannotStartStopsTheBridge)
{
    NowPlayingBridge::Paths paths;
    paths.interpreter = QStringLiteral("/nonexistent/perl");
    paths.script = QStringLiteral("x");
    paths.library = QStringLiteral(CORVEL_NP_LIBRARY);
    ManualDelays delays;
    NowPlayingBridge bridge(paths, delays);
    bridge.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge.available(); }, corvel::test::patienceMs));
    EXPECT_EQ(delays.pending(), 0) << "no restart";
}

TEST(NowPlayingBridge, LinesAcrossReadsJunkAndArtwork)
{
    ManualDelays delays;
    NowPlayingBridge bridge(hostPaths(), delays);
    QList<std::optional<NowPlayingBridge::State>> r;
    bridge.onUpdate = [&](const std::optional<NowPlayingBridge::State>& s) { r.append(s); };

    bridge.receive(R"({"title":"A","playing":true,"elapsed":12.5,"duration":200,"pid":501})" "\n"
                   R"({"playing":false,"pid":0})" "\n" R"({"title":"B","art)");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0]->title, "A");
    EXPECT_EQ(r[0]->artist, "");
    EXPECT_TRUE(r[0]->playing);
    EXPECT_EQ(r[0]->elapsed, 12.5);
    EXPECT_EQ(r[0]->duration, 200);
    EXPECT_EQ(r[0]->pid, 501);
    EXPECT_TRUE(r[0]->artwork.isNull());
    EXPECT_FALSE(r[1].has_value());

    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pixel.save(&buffer, "PNG");
    }
    bridge.receive("ist\":\"X\",\"artwork\":\"" + png.toBase64() + "\"}\n");
    ASSERT_EQ(r.size(), 3) << "the split line arrives whole";
    EXPECT_EQ(r[2]->artist, "X");
    EXPECT_EQ(r[2]->artwork.size(), QSize(2, 2));

    // Junk in between is dropped line by line; the artwork stays the same object for the title.
    bridge.receive("not json\n[1,2]\n\n{\"error\":\"no session bus\"}\n{\"title\":3}\n{\"title\":\"B\"}\n");
    ASSERT_EQ(r.size(), 6);
    EXPECT_FALSE(r[3].has_value());
    EXPECT_FALSE(r[4].has_value());
    EXPECT_EQ(r[5]->artwork.cacheKey(), r[2]->artwork.cacheKey());

    // A new title without artwork has none until a line brings one; bad artwork changes nothing.
    bridge.receive("{\"title\":\"C\",\"artwork\":\"@@notbase64\"}\n");
    EXPECT_TRUE(r.constLast()->artwork.isNull());
}

TEST(NowPlayingBridge, LongTextsAreCappedAndOverlongLinesDropped)
{
    ManualDelays delays;
    NowPlayingBridge bridge(hostPaths(), delays);
    QList<std::optional<NowPlayingBridge::State>> r;
    bridge.onUpdate = [&](const std::optional<NowPlayingBridge::State>& s) { r.append(s); };

    const QByteArray longTitle(100'000, 't');
    bridge.receive("{\"title\":\"" + longTitle + "\",\"artist\":\"" + longTitle + "\",\"playing\":true}\n");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]->title, QString(MediaText::textLimit, QLatin1Char('t')));
    EXPECT_EQ(r[0]->artist, QString(MediaText::textLimit, QLatin1Char('t')));

    // A line past the limit, in chunks, is dropped up to its end; the next one counts.
    const QByteArray chunk(1024 * 1024, 'x');
    bridge.receive("{\"title\":\"");
    for (qsizetype sent = 0; sent <= NowPlayingBridge::lineLimit; sent += chunk.size())
        bridge.receive(chunk);
    bridge.receive("\"}\n{\"title\":\"After\"}\n");
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1]->title, "After");
}

TEST(MediaText, CapsKeepCharactersWhole)
{
    const QString note = QString::fromUtf8("\xf0\x9f\x8e\xb5"); // a surrogate pair
    const struct Row {
        const char* name;
        QString text;
        qsizetype limit;
        QString capped;
    } rows[] = {
        {"short", QStringLiteral("abc"), 8, QStringLiteral("abc")},
        {"cut", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"a pair is not split", QStringLiteral("abc") + note, 4, QStringLiteral("abc")},
        {"a pair that fits", QStringLiteral("ab") + note + QStringLiteral("z"), 4, QStringLiteral("ab") + note},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MediaText::capped(row.text, row.limit), row.capped);
    }
    QStringList many(40, QString(300, QLatin1Char('y')));
    many.prepend(QString());
    const QString joined = MediaText::artists(many);
    EXPECT_EQ(joined.size(), MediaText::textLimit);
    EXPECT_TRUE(joined.startsWith(QString(256, QLatin1Char('y')) + QStringLiteral(", ")));
    EXPECT_EQ(MediaText::artists(QStringList(40, QStringLiteral("A"))).count(QLatin1Char('A')), 16);
}

TEST(MediaPlayersReading, APlayersTextsAreCappedAndOverlongNamesDropped)
{
    QVariantMap metadata;
    metadata.insert(QStringLiteral("xesam:title"), QString(1'000'000, QLatin1Char('t')));
    metadata.insert(QStringLiteral("xesam:artist"), QStringList(100'000, QStringLiteral("someone")));
    metadata.insert(QStringLiteral("mpris:trackid"), QString(5'000, QLatin1Char('/')));
    metadata.insert(QStringLiteral("mpris:artUrl"), QStringLiteral("file:///cover.png"));
    QVariantMap properties;
    properties.insert(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing"));
    properties.insert(QStringLiteral("Metadata"), metadata);
    const MediaPlayers::Reading r = DBusMediaPlayers::reading(QStringLiteral("org.mpris.MediaPlayer2.x"), properties);
    EXPECT_EQ(r.title.size(), MediaText::textLimit);
    EXPECT_EQ(r.artist.split(QStringLiteral(", ")).size(), MediaText::artistsLimit);
    EXPECT_EQ(r.trackId, "") << "a cut track would name another";
    EXPECT_EQ(r.artUrl, "file:///cover.png");
    EXPECT_EQ(r.status, "Playing");
}

TEST(MediaStateWithoutABus, NeitherPollsNorStartsTheHost)
{
    // A host that leaves a mark when it is started.
    TempDir dir;
    const std::filesystem::path mark = dir.path() / "started";
    const QString script = QString::fromStdString((dir.path() / "host.sh").string());
    std::ofstream(script.toStdString()) << "touch '" << mark.string() << "'\nsleep 30\n";
    NowPlayingBridge::Paths paths;
    paths.interpreter = QStringLiteral("/bin/sh");
    paths.script = script;
    paths.library = script;
    DBusMediaPlayers players(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                           QStringLiteral("nowhere")));
    ASSERT_FALSE(players.reachable());
    ManualDelays delays;
    int ticks = 0;
    MediaState::Setup setup;
    setup.players = &players;
    setup.delays = &delays;
    setup.bridgePaths = paths;
    setup.awake = [&] {
        ++ticks;
        return true;
    };
    MediaState media(setup);
    media.start();
    // The poll runs every second once started.
    QTest::qWait(1300);
    EXPECT_EQ(ticks, 0) << "no poll without a bus";
    EXPECT_FALSE(std::filesystem::exists(mark)) << "no host without a bus";
    EXPECT_EQ(delays.pending(), 0);
}

// --- the media state ----------------------------------------------------------

struct StateFixture : ::testing::Test {
    DemoMediaPlayers players;
    ManualDelays delays;
    double clock = 1000;
    std::unique_ptr<MediaState> media;
    void SetUp() override
    {
        MediaState::Setup setup;
        setup.players = &players;
        setup.delays = &delays;
        setup.bridgePaths = hostPaths();
        setup.clock = [this] { return clock; };
        media = std::make_unique<MediaState>(setup);
    }
    void poll()
    {
        media->refresh();
        QCoreApplication::processEvents();
    }
    static MediaPlayers::Reading reading(const QString& service, const QString& status, const QString& title)
    {
        MediaPlayers::Reading r;
        r.service = service;
        r.status = status;
        r.title = title;
        r.trackId = QStringLiteral("/t/") + title;
        r.duration = 215;
        r.position = 30;
        return r;
    }
};

TEST_F(StateFixture, PollPrefersThePlayingPlayerAndStoppedOnesClear)
{
    players.readings = {reading("org.mpris.MediaPlayer2.a", "Paused", "A"),
                        reading("org.mpris.MediaPlayer2.b", "Playing", "B")};
    poll();
    EXPECT_EQ(media->title(), "B");
    EXPECT_TRUE(media->isPlaying());
    EXPECT_EQ(media->duration(), 215);
    EXPECT_EQ(media->position(clock), 30);

    players.readings = {reading("org.mpris.MediaPlayer2.a", "Paused", "A"),
                        reading("org.mpris.MediaPlayer2.b", "Paused", "B")};
    poll();
    EXPECT_EQ(media->title(), "A") << "none plays: the first";

    players.readings = {reading("org.mpris.MediaPlayer2.a", "Stopped", "A")};
    poll();
    EXPECT_EQ(media->title(), "");
    QSignalSpy titles(media.get(), &MediaState::titleChanged);
    QSignalSpy accents(media.get(), &MediaState::accentChanged);
    poll();
    EXPECT_EQ(titles.count() + accents.count(), 0) << "clearing what is clear publishes nothing";
}

// A player may name any file as its artwork: only an image is read, and a
// pipe never blocks the app.
TEST_F(StateFixture, PolledLocalArtworkIsReadOnlyFromImages)
{
    TempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString((dir.path() / name).string()); };
    QImage red(3, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path("cover.png"), "PNG"));
    ASSERT_TRUE(red.save(path("cover.txt"), "PNG")) << "an image under another name";
    std::ofstream(path("id_ed25519").toStdString()) << "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    ASSERT_EQ(::mkfifo(path("pipe").toLocal8Bit().constData(), 0600), 0);
    const struct Row {
        const char* name;
        bool image;
    } rows[] = {{"cover.png", true}, {"id_ed25519", false}, {"pipe", false}, {"cover.txt", true}, {"gone.png", false}};
    int track = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        players.readings = {reading("org.mpris.MediaPlayer2.a", "Playing", QString::number(++track))};
        players.readings[0].artUrl = QUrl::fromLocalFile(path(row.name)).toString();
        poll();
        EXPECT_EQ(!media->artwork().isNull(), row.image);
    }
}

TEST_F(StateFixture, PositionAndProgress)
{
    players.readings = {reading("org.mpris.MediaPlayer2.a", "Playing", "A")};
    players.readings[0].duration = 90;
    players.readings[0].position = 84;
    poll();
    EXPECT_EQ(media->position(clock + 10), 90) << "capped at the duration";
    EXPECT_NEAR(media->progress(clock + 3), 87.0 / 90, 1e-9);
    media->setPlaying(false);
    EXPECT_EQ(media->position(clock + 10), 84);
    players.readings[0].duration = 0;
    players.readings[0].title = QStringLiteral("B");
    poll();
    EXPECT_EQ(media->progress(clock), 0);
}

TEST_F(StateFixture, SeekAndTransportGoToThePolledPlayer)
{
    media->seek(0.5);
    EXPECT_TRUE(players.sent.isEmpty()) << "no player, no seek";
    players.readings = {reading("org.mpris.MediaPlayer2.a", "Playing", "A")};
    poll();
    media->seek(0.5);
    EXPECT_EQ(players.sent, QStringList({"org.mpris.MediaPlayer2.a SetPosition /t/A 107"}));
    EXPECT_EQ(media->position(clock), 107);
    media->seek(7);
    EXPECT_EQ(players.sent.constLast(), "org.mpris.MediaPlayer2.a SetPosition /t/A 215") << "clamped to the end";
    media->playPause();
    EXPECT_FALSE(media->isPlaying()) << "flipped at once";
    media->nextTrack();
    EXPECT_EQ(players.sent.mid(2), QStringList({"org.mpris.MediaPlayer2.a PlayPause", "org.mpris.MediaPlayer2.a Next"}));
    media->openSource();
    EXPECT_EQ(players.sent.constLast(), "org.mpris.MediaPlayer2.a Raise");

    players.readings.clear();
    poll();
    media->previousTrack();
    EXPECT_EQ(players.sent.constLast(), "key 18") << "no player known: the media key";
}

TEST_F(StateFixture, AccentColours)
{
    QImage grey(20, 20, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    const QColor g = *MediaState::accentColor(grey);
    EXPECT_NEAR(g.redF(), 0.88, 0.002);
    EXPECT_NEAR(g.blueF(), 0.88, 0.002);
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(QColor(100, 0, 0));
    const QColor r = *MediaState::accentColor(red);
    EXPECT_NEAR(r.hsvSaturationF(), 0.85, 0.01);
    EXPECT_NEAR(r.valueF(), 0.9, 0.01);
    EXPECT_FALSE(MediaState::accentColor(QImage()).has_value());

    media->loadDemo(QStringLiteral("Demo"));
    EXPECT_EQ(media->title(), "Demo");
    EXPECT_EQ(media->duration(), 244);
    EXPECT_EQ(media->position(clock), 84);
    EXPECT_FALSE(media->artworkID().isEmpty());
    EXPECT_NE(media->accent(), QColor(255, 55, 95));
}

} // namespace
