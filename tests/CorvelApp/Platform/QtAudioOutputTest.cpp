// The audio output against a real sound server: a private PulseAudio daemon
// whose only sink is a null sink. Skipped when PulseAudio is not installed.
#include "Platform/QtAudioOutput.h"

#include "Patience.h"
#include "TempDir.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

using corvel::test::patienceMs;
using corvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A PulseAudio daemon of our own for the life of the test.
class PrivateSoundServer {
public:
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return false;
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(m_dir.path().string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((m_dir / "run").string()));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(program,
                       {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--disable-shm=true"), QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=quelby_null"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
        return QTest::qWaitFor([this] { return fs::exists(socket().toStdString()); }, patienceMs);
    }

    ~PrivateSoundServer()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }

    QString socket() const { return QString::fromStdString((m_dir / "native").string()); }
    QString log() { return QString::fromLocal8Bit(m_daemon.readAll()); }

    // The playback streams the server has, one line each.
    QString sinkInputs() const
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("sink-inputs"), QStringLiteral("short")});
        pactl.waitForFinished(patienceMs);
        return QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
    }

private:
    TempDir m_dir;
    QProcess m_daemon;
};

struct Counter {
    std::atomic<std::size_t> frames{0};
    std::atomic<bool> finite{true};
};

} // namespace

TEST(QtAudioOutput, StreamsToARealSoundServer)
{
    PrivateSoundServer server;
    if (!server.start())
        GTEST_SKIP() << "pulseaudio is not installed or did not start (scripts/install-deps.sh installs it)";
    // Read once, when QtMultimedia first connects: this process talks to our server only.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + server.socket()).toLocal8Bit());

    auto counter = std::make_shared<Counter>();
    bool failed = false;
    QtAudioOutput output;
    auto stream = output.start(
        44'100,
        [counter](float* samples, std::size_t frames) {
            for (std::size_t i = 0; i < frames; ++i) {
                samples[i] = float(0.1 * std::sin(double(counter->frames + i) * 0.0627));
                counter->finite = counter->finite && std::isfinite(samples[i]);
            }
            counter->frames += frames;
        },
        [&failed] { failed = true; });

    // Half a second of sound is pulled by the server's clock, not all at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->frames >= 22'050 || failed; }, patienceMs))
        << server.log().toStdString();
    EXPECT_FALSE(failed);
    EXPECT_FALSE(server.sinkInputs().isEmpty());

    stream.reset();
    const std::size_t after = counter->frames;
    QTest::qWait(300);
    EXPECT_EQ(counter->frames, after); // no render call once the stream is gone
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.sinkInputs().isEmpty(); }, patienceMs));
}

// Run by its own test entry with PULSE_SERVER naming a socket where nothing listens.
TEST(QtAudioOutputWithoutServer, ReportsTheFailureAndRendersNothing)
{
    if (!qEnvironmentVariable("PULSE_SERVER").startsWith(QStringLiteral("unix:/nonexistent")))
        GTEST_SKIP() << "needs PULSE_SERVER=unix:/nonexistent/... (its own test entry sets it)";
    std::atomic<std::size_t> frames{0};
    bool failed = false;
    QtAudioOutput output;
    auto stream = output.start(
        44'100, [&frames](float*, std::size_t n) { frames += n; }, [&failed] { failed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, patienceMs));
    stream.reset();
    EXPECT_EQ(frames, 0u);
}
