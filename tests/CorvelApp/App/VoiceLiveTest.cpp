// The running app hears its wake phrase through a virtual microphone: a
// PulseAudio daemon of the test's own plays the spoken clip "hey pemble, set a
// timer for twenty five minutes" into the microphone, and the app answers
// with the timer it set ("--say" prints each answer). A request handed in
// on the command line is answered where /proc is hidden, as in a sandbox.
#include "PrivatePulse.h"
#include "TempDir.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <unistd.h>

using corvel::test::PrivatePulse;

namespace {

TEST(VoiceLive, ASpokenRequestWakesTheAppAndSetsATimer)
{
    if (!PrivatePulse::installed())
        GTEST_SKIP() << "pulseaudio, pactl and paplay are not installed (scripts/install-deps.sh)";
    PrivatePulse pulse;
    QString log;
    ASSERT_TRUE(pulse.start(&log)) << log.toStdString();

    corvel::test::TempDir dir;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir.path() / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.path().string()));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quelby.voice.debug=true"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    app.setProcessEnvironment(env);
    QByteArray out;
    QByteArray err;
    QObject::connect(&app, &QProcess::readyReadStandardOutput, &app,
                     [&] { out += app.readAllStandardOutput(); });
    QObject::connect(&app, &QProcess::readyReadStandardError, &app,
                     [&] { err += app.readAllStandardError(); });
    // A signed-in (demonstration) account, so the assistant answers.
    app.start(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--allow-second"),
                                                QStringLiteral("--account=Tester"), QStringLiteral("--say")});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Speak once sound reaches the recogniser: the virtual microphone hands a
    // new recording nothing for up to two seconds, and what is played before
    // that never arrives (a real microphone starts at once).
    ASSERT_TRUE(
        PrivatePulse::waitUntil([&] { return err.contains("quelby.voice: the microphone is live"); }, 20000))
        << err.toStdString();
    // The wake phrase with the short pause a comma gives: run into the next
    // word, this voice's keyphrase scores near the wake threshold on some
    // alignments with the recogniser's 10 ms frames, and a played clip lands
    // on any of them.
    ASSERT_TRUE(pulse.playIntoMicrophone(QStringLiteral(SPEECH_CLIPS "/wake-pause-timer.wav")));
    const QByteArray answer = "PEMBLE done: Timer set for 25 minutes.";
    const bool answered = PrivatePulse::waitUntil([&] { return out.contains(answer); }, 15000);
    app.terminate();
    PrivatePulse::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000);
    if (app.state() != QProcess::NotRunning)
        app.kill();
    app.waitForFinished(2000);
    EXPECT_TRUE(answered) << "out: " << out.toStdString() << "\nerr: " << err.toStdString();
    EXPECT_TRUE(err.contains("quelby.voice: wake phrase heard"));
}

// Without /proc the launch options, the note's save and its answer still
// work: the arguments come from main(), never from /proc/self/cmdline.
TEST(VoiceLive, ANoteHandedInIsAnsweredAndSavedWithoutProc)
{
    // A mount namespace of its own, with an empty /proc over the real one.
    const QStringList hidden{QStringLiteral("-m"), QStringLiteral("--propagation"),
                             QStringLiteral("private")};
    const QStringList unshare = ::geteuid() == 0 ? hidden : QStringList{QStringLiteral("-r")} + hidden;
    const QString hideProc = QStringLiteral("mount -t tmpfs none /proc && ");
    if (QProcess::execute(QStringLiteral("unshare"),
                          unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                hideProc + QStringLiteral("test ! -e /proc/self")}) != 0)
        GTEST_SKIP() << "/proc cannot be hidden here (unshare and a mount namespace are needed)";

    corvel::test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "home");
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString((dir.path() / "home").string()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir.path() / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((dir.path() / "cache").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.path().string()));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    app.setProcessEnvironment(env);
    QByteArray out;
    QObject::connect(&app, &QProcess::readyReadStandardOutput, &app,
                     [&] { out += app.readAllStandardOutput(); });
    // The shell execs the app, so the process started is the app itself.
    app.start(QStringLiteral("unshare"),
              unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                    hideProc + QStringLiteral("exec \"$0\" \"$@\""),
                                    QStringLiteral(CORVEL_APP_PATH), QStringLiteral("--allow-second"),
                                    QStringLiteral("--quiet"), QStringLiteral("--say=note buy milk")});
    ASSERT_TRUE(app.waitForStarted(10000));
    const bool answered =
        QTest::qWaitFor([&] { return out.contains("PEMBLE done: Saved to your notes.\n"); }, 30000);
    app.terminate();
    if (!QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 5000))
        app.kill();
    app.waitForFinished(2000);
    EXPECT_TRUE(answered) << "out: " << out.toStdString()
                          << "\nerr: " << app.readAllStandardError().toStdString();
    std::ifstream notes(dir.path() / "data/Corvel/notes.json");
    const std::string saved((std::istreambuf_iterator<char>(notes)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("\"buy milk\""), std::string::npos) << saved;
}

} // namespace
