// The chain with a real player: mpv with its MPRIS plugin on a private bus,
// playing generated tones with a cover beside them; playerctl reads the bus
// independently.
#include "MediaBus.h"

#include "ManualDelays.h"
#include "Patience.h"
#include "TempDir.h"

#include "Modules/Media/MediaState.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using corvel::test::PrivateBus;
using corvel::test::TempDir;

// Path the mpv-mpris plugin is looked for at; when it is absent, SetUp skips the fixture instead
// of failing it.
const char* const mprisPlugin = "/usr/lib/mpv-mpris/mpris.so";

// A mono 16-bit WAV of a sine tone.
void writeTone(const QString& path, double seconds, double hz)
{
    // At 8000 samples a second, a 60-second tone is 480000 samples, or 960000 bytes of 16-bit
    // data.
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 bytes of "WAVE", the fmt chunk and the
    // data header, plus the samples, so 960036 for 60 seconds.
    s << quint32(36 + samples * 2);
    s.writeRawData("WAVEfmt ", 8);
    // A 16-byte fmt chunk: PCM (1), one channel, the rate, 16000 bytes a second (two per sample),
    // a block of 2 bytes and 16 bits per sample.
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(samples * 2);
    // Amplitude 8000 out of the 32767 a qint16 allows keeps every sample well inside range.
    for (int i = 0; i < samples; ++i)
        s << qint16(8000 * std::sin(2 * M_PI * hz * i / rate));
}

class RealPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each of the three programs is needed; a missing one skips the test rather than failing
        // it.
        for (const char* tool : {"dbus-daemon", "mpv", "playerctl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        if (!QFile::exists(QString::fromLatin1(mprisPlugin)))
            GTEST_SKIP() << "mpv-mpris is not installed";
        // An empty address would point mpv and playerctl at no bus, so every later wait would time
        // out.
        ASSERT_FALSE(bus.address().isEmpty());
        folder = QString::fromStdString(dir.path().string());
        // Two 60-second tones leave room to seek to half way and to step to a next track; the two
        // pitches only make the files differ.
        writeTone(folder + "/tone-one.wav", 60, 440);
        writeTone(folder + "/tone-two.wav", 60, 660);
        // The player reports this cover, saved beside the tones, as the tracks' art, which the
        // first test compares byte for byte.
        QImage cover(32, 32, QImage::Format_RGB32);
        cover.fill(QColor(30, 90, 200));
        ASSERT_TRUE(cover.save(folder + "/cover.png"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        mpv.setProcessEnvironment(env);
        // --no-config keeps the user's mpv settings out, --ao=null needs no sound device, and
        // --idle=no lets mpv exit after the second track.
        mpv.start("mpv", {"--no-config", "--script=" + QString::fromLatin1(mprisPlugin), "--no-video", "--ao=null",
                          "--no-terminal", "--idle=no", folder + "/tone-one.wav", folder + "/tone-two.wav"});
        ASSERT_TRUE(mpv.waitForStarted(corvel::test::patienceMs));
        // playerctl answers "Playing" only once the plugin has put mpv on the private bus.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return playerctl({"status"}) == "Playing"; }, corvel::test::patienceMs))
            << "mpv did not appear on the bus";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The tests compare against this length and seek by a fraction of it, so they
                // cannot start before it is known.
                return !playerctl({"metadata", "mpris:length"}).isEmpty();
            },
            corvel::test::patienceMs))
            << "mpv did not tell the track's length";
    }
    void TearDown() override
    {
        // kill rather than a polite stop, then up to three seconds for mpv to be gone before the
        // fixture's bus and folder go.
        mpv.kill();
        mpv.waitForFinished(3000);
    }

    // Runs playerctl against the private bus and returns its trimmed output, empty when it printed
    // nothing; --player=mpv keeps any other player on that bus out.
    QString playerctl(const QStringList& arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        p.setProcessEnvironment(env);
        p.start("playerctl", QStringList{"--player=mpv"} + arguments);
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
        // value.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, corvel::test::patienceMs));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Runs the script with the library in "once" mode and parses its output as one JSON object;
    // output that is no JSON object gives an empty one, so the field checks fail.
    QJsonObject once()
    {
        QProcess host;
        // A fresh environment, not the system's: the script sees only these two variables.
        QProcessEnvironment env;
        env.insert("CORVEL_NP_MODE", "once");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        host.setProcessEnvironment(env);
        host.start("/usr/bin/perl", {CORVEL_NP_SCRIPT, CORVEL_NP_LIBRARY});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, corvel::test::patienceMs));
        return QJsonDocument::fromJson(host.readAllStandardOutput()).object();
    }

    PrivateBus bus;
    TempDir dir;
    QString folder;
    QProcess mpv;
};

TEST_F(RealPlayer, TheLibraryReadsWhatTheBusSays)
{
    // The track plays on meanwhile: what the library read lies between two readings around it.
    const double before = playerctl({"position"}).toDouble();
    const QJsonObject line = once();
    const double after = playerctl({"position"}).toDouble();
    EXPECT_EQ(line["title"].toString(), playerctl({"metadata", "xesam:title"}));
    EXPECT_EQ(line["playing"].toBool(), true);
    EXPECT_EQ(line["pid"].toInt(), mpv.processId());
    // MPRIS length is in microseconds: 60000000 for a tone, divided by 1e6 gives the 60 seconds
    // the library reports.
    EXPECT_NEAR(line["duration"].toDouble(), playerctl({"metadata", "mpris:length"}).toDouble() / 1e6, 0.01);
    // One second of slack either side of the two playerctl readings that bracket the library's.
    EXPECT_GE(line["elapsed"].toDouble(), before - 1.0);
    EXPECT_LE(line["elapsed"].toDouble(), after + 1.0);
    QFile cover(folder + "/cover.png");
    ASSERT_TRUE(cover.open(QIODevice::ReadOnly));
    // The plugin names the cover beside the track as a file URL.
    EXPECT_EQ(playerctl({"metadata", "mpris:artUrl"}), QUrl::fromLocalFile(folder + "/cover.png").toString());
    // The artwork field is base64 of the file's exact bytes, so the cover reaches the library
    // without re-encoding.
    EXPECT_EQ(QByteArray::fromBase64(line["artwork"].toString().toLatin1()), cover.readAll());
}

TEST_F(RealPlayer, CommandsThroughTheBridgeMoveThePlayer)
{
    // Sets the variable for this process, so in-process code that reads it reaches the private
    // bus; it is unset at the test's end.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    corvel::test::ManualDelays delays;
    DBusMediaPlayers players(bus.connect());
    MediaState::Setup setup;
    setup.players = &players;
    setup.delays = &delays;
    NowPlayingBridge::Paths paths;
    paths.library = CORVEL_NP_LIBRARY;
    paths.script = CORVEL_NP_SCRIPT;
    setup.bridgePaths = paths;
    MediaState media(setup);
    media.start();
    // The bridge, not only the D-Bus reading, must have taken over, and it must already report the
    // first tone's file name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return media.bridgeOwns() && media.title() == "tone-one.wav"; },
                                corvel::test::patienceMs));
    EXPECT_FALSE(media.artworkID().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return media.sourceBundleID() == std::optional<QString>("mpv"); },
                                corvel::test::patienceMs));

    // Each toggle is checked on both sides: playerctl sees mpv's status change, and the state's
    // isPlaying follows it.
    media.playPause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return playerctl({"status"}) == "Paused"; }, corvel::test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !media.isPlaying(); }, corvel::test::patienceMs));
    media.playPause();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return playerctl({"status"}) == "Playing"; }, corvel::test::patienceMs));

    // seek takes a fraction, so the full 60-second duration must be known before it means
    // anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return media.duration() > 59; }, corvel::test::patienceMs));
    QElapsedTimer sinceSeek;
    sinceSeek.start();
    media.seek(0.5);
    // Half of the 60-second track, and on from there as it plays.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const double at = playerctl({"position"}).toDouble();
            // Half of 60 is 30; the window runs from 27 to 33 plus the seconds since the seek, so
            // 2.5 seconds later up to 35.5 passes.
            return at > 27 && at < 33 + double(sinceSeek.elapsed()) / 1000;
        },
        corvel::test::patienceMs))
        << playerctl({"position"}).toStdString();

    media.nextTrack();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return playerctl({"metadata", "xesam:title"}) == "tone-two.wav";
        },
        corvel::test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return media.title() == "tone-two.wav"; }, corvel::test::patienceMs));
    EXPECT_FALSE(media.artworkID().isEmpty()) << "the same cover comes again with the new track";
    // Restores the process environment so later tests do not inherit this bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
